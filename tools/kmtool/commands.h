// The commands of kmtool; each returns the process exit code and reports its own errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pngio/pngio.h"

int RunMek(const std::vector<std::string>& args);
int RunMekToPng(const std::vector<std::string>& args);
int RunSprites(const std::vector<std::string>& args);
int RunSpritesToPng(const std::vector<std::string>& args);
int RunPcx(const std::vector<std::string>& args);
int RunPcxToPng(const std::vector<std::string>& args);
int RunFontSheet(const std::vector<std::string>& args);
int RunStoreBuild(const std::vector<std::string>& args);
int RunStoreExtract(const std::vector<std::string>& args);
int RunStoreKey(const std::vector<std::string>& args);
int RunPic(const std::vector<std::string>& args);
int RunPicToPng(const std::vector<std::string>& args);
int RunCheck(const std::vector<std::string>& args);
int RunDisc(const std::vector<std::string>& args);

// Shared helpers.
int Fail(const std::string& message);      // prints "kmtool: message", returns 1
int UsageError(const std::string& usage);  // prints "kmtool: usage: ...", returns 2
// The most that kmtool reads of one file: far more than any file of an issue takes.
constexpr size_t kReadLimit = size_t{256} << 20;
// Reads a whole regular file (a FIFO, device or directory is refused without waiting), no
// further than its size at the open and at most `limit` bytes. Errors name the file.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error,
              size_t limit = kReadLimit);

// The readers, on bytes in memory; false with a message that names `name`.
bool DecodePcx(const std::vector<uint8_t>& pcx, const std::string& name, pngio::Image* image,
               std::string* error);
bool DecodeMek(const std::vector<uint8_t>& mek, const std::string& name, pngio::Image* image,
               std::string* error);
// A rotozoom texture: 768 bytes of palette, then 256x256 texels (what follows is not read).
bool DecodePic(const std::vector<uint8_t>& pic, const std::string& name, pngio::Image* image,
               std::string* error);
// The six sprites of the sprite file, in the palette of a .mek picture.
bool DecodeSprites(const std::vector<uint8_t>& sprites, const std::string& spritesName,
                   const std::vector<uint8_t>& mek, const std::string& mekName,
                   std::vector<pngio::Image>* images, std::string* error);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
// Quantises a true-colour picture to at most 256 colours that the 6-bit DAC shows exactly,
// dithered; entry 0 is black, the colour a viewer clears the field around a picture with.
bool Quantise(const pngio::RgbImage& rgb, pngio::Image* image, std::string* error);

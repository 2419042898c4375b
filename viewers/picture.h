// ".mek" pictures (640 x 480 pixels and a 768-byte palette), palette files and the sprite file.
#pragma once

#include <cstdint>

#include "platform/dos.h"

constexpr uint32_t kMekPixelBytes = 307200;
constexpr uint32_t kMekFileBytes = kMekPixelBytes + 768;

// The file variable shared by the picture loaders and the viewers' probes.
extern DosFile PictureFile;

void LoadPalette(const char* fileName, uint32_t offset);
void ShowPicture(const char* fileName);
void ShowPictureRect(uint16_t x, uint16_t y, uint16_t width, uint16_t height, const char* fileName,
                     uint32_t offset);
// A menu row's picture screen, shown until a fresh left click with the pointer hidden; false,
// with nothing drawn, when the file cannot be opened.
bool ViewPicture(const char* fileName);

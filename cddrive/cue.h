// CUE sheets: the text of a sheet parsed into its files and tracks. Nothing here touches the
// files; laying the tracks out on a disc is disc.h's work.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cd {

enum class FileType : uint8_t { Binary, Motorola, Wave, Aiff, Mp3, Flac, Ogg };
enum class TrackMode : uint8_t { Audio, Mode1_2352, Mode1_2048, Mode2_2352 };

struct CueFile {
  std::string name;  // as the sheet writes it
  FileType type = FileType::Binary;
  int line = 0;
};

struct CueTrack {
  int number = 0;
  TrackMode mode = TrackMode::Audio;
  int file = 0;    // index into CueSheet::files: the file of INDEX 01
  int file0 = -1;  // the file of INDEX 00, which may be the one before
  int line = 0;
  // Frames (75 a second); indexes are positions in the track's file, -1 when absent.
  int32_t index0 = -1, index1 = -1;
  int32_t pregap = 0, postgap = 0;
  uint8_t flags = 0;  // the control bits that FLAGS sets
};

struct CueSheet {
  std::vector<CueFile> files;
  std::vector<CueTrack> tracks;
};

struct CueError {
  int line = 0;  // 0: the sheet as a whole
  std::string reason;
};

// Sheets larger than this are refused before parsing.
constexpr size_t kMaxCueBytes = 1 << 20;

bool ParseCue(std::string_view text, CueSheet* sheet, CueError* error);

// Bytes per sector in a binary file for a track of this mode.
int SectorBytes(TrackMode mode);
bool IsData(TrackMode mode);

}  // namespace cd

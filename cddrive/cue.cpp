#include "cddrive/cue.h"

#include <cctype>

#include "platform/cdrom.h"

namespace cd {

namespace {

bool Blank(char c) {
  return c == ' ' || c == '\t';
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Splits a line into words; a word in double quotes may hold blanks.
bool SplitWords(std::string_view line, std::vector<std::string>* words, std::string* reason) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && Blank(line[i])) ++i;
    if (i >= line.size()) break;
    if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) {
        *reason = "a quoted name has no closing quote";
        return false;
      }
      words->emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      if (i < line.size() && !Blank(line[i])) {
        *reason = "a quoted name runs into the next word";
        return false;
      }
    } else {
      size_t start = i;
      while (i < line.size() && !Blank(line[i])) ++i;
      words->emplace_back(line.substr(start, i - start));
    }
  }
  return true;
}

bool Digits(std::string_view s, int maxDigits, int* value) {
  if (s.empty() || static_cast<int>(s.size()) > maxDigits) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// mm:ss:ff, as a frame count.
bool ParseMsf(std::string_view s, int32_t* frames) {
  size_t a = s.find(':');
  if (a == std::string_view::npos) return false;
  size_t b = s.find(':', a + 1);
  if (b == std::string_view::npos) return false;
  int m, sec, f;
  if (!Digits(s.substr(0, a), 3, &m) || !Digits(s.substr(a + 1, b - a - 1), 2, &sec) ||
      !Digits(s.substr(b + 1), 2, &f) || sec > 59 || f > 74) {
    return false;
  }
  *frames = m * 4500 + sec * 75 + f;
  return true;
}

bool ParseFileType(const std::string& word, FileType* type) {
  static const struct {
    const char* name;
    FileType type;
  } kTypes[] = {{"BINARY", FileType::Binary}, {"MOTOROLA", FileType::Motorola},
                {"WAVE", FileType::Wave},     {"AIFF", FileType::Aiff},
                {"MP3", FileType::Mp3},       {"FLAC", FileType::Flac},
                {"OGG", FileType::Ogg}};
  for (const auto& t : kTypes) {
    if (word == t.name) {
      *type = t.type;
      return true;
    }
  }
  return false;
}

bool ParseMode(const std::string& word, TrackMode* mode) {
  static const struct {
    const char* name;
    TrackMode mode;
  } kModes[] = {{"AUDIO", TrackMode::Audio},
                {"MODE1/2352", TrackMode::Mode1_2352},
                {"MODE1/2048", TrackMode::Mode1_2048},
                {"MODE2/2352", TrackMode::Mode2_2352}};
  for (const auto& m : kModes) {
    if (word == m.name) {
      *mode = m.mode;
      return true;
    }
  }
  return false;
}

// Commands that describe the disc and change nothing of its layout.
bool Informational(const std::string& command) {
  static const char* const kNames[] = {"REM",        "CATALOG",   "CDTEXTFILE", "PERFORMER",
                                       "SONGWRITER", "TITLE",     "ISRC",       "ARRANGER",
                                       "COMPOSER",   "MESSAGE",   "DISC_ID",    "GENRE",
                                       "UPC_EAN",    "TOC_INFO1", "TOC_INFO2",  "SIZE_INFO"};
  for (const char* n : kNames) {
    if (command == n) return true;
  }
  return false;
}

struct Parser {
  CueSheet* sheet;
  CueError* error;
  int line = 0;
  bool sawIndex = false;  // in the current track
  int32_t lastPos = -1;   // of the last INDEX in the current file

  bool Fail(std::string reason) {
    error->line = line;
    error->reason = std::move(reason);
    return false;
  }

  CueTrack* Track() { return sheet->tracks.empty() ? nullptr : &sheet->tracks.back(); }
  bool Line(const std::vector<std::string>& w) {
    std::string command = Upper(w[0]);
    size_t args = w.size() - 1;
    if (Informational(command)) return true;
    if (command == "FILE") {
      if (args != 2) return Fail("FILE needs a name and a type");
      CueFile f;
      f.name = w[1];
      f.line = line;
      if (f.name.empty()) return Fail("FILE has an empty name");
      if (!ParseFileType(Upper(w[2]), &f.type)) return Fail("unknown file type '" + w[2] + "'");
      if (Track() && Track()->index0 < 0 && Track()->index1 < 0) {
        return Fail("TRACK " + std::to_string(Track()->number) + " has no INDEX");
      }
      sheet->files.push_back(std::move(f));
      lastPos = -1;
      return true;
    }
    if (command == "TRACK") {
      if (args != 2) return Fail("TRACK needs a number and a mode");
      if (sheet->files.empty()) return Fail("TRACK before any FILE");
      CueTrack t;
      if (!Digits(w[1], 2, &t.number) || t.number < 1) {
        return Fail("track number '" + w[1] + "' is not 1-99");
      }
      if (!ParseMode(Upper(w[2]), &t.mode)) return Fail("unknown track mode '" + w[2] + "'");
      if (CueTrack* prev = Track()) {
        if (prev->index1 < 0) {
          return Fail("TRACK " + std::to_string(prev->number) + " has no INDEX 01");
        }
        if (t.number != prev->number + 1) {
          return Fail("TRACK " + std::to_string(t.number) + " does not follow TRACK " +
                      std::to_string(prev->number));
        }
      }
      t.file = static_cast<int>(sheet->files.size()) - 1;
      t.line = line;
      sheet->tracks.push_back(t);
      sawIndex = false;
      return true;
    }
    if (command == "INDEX") {
      CueTrack* t = Track();
      if (!t) return Fail("INDEX outside a TRACK");
      int number;
      int32_t at;
      if (args != 2 || !Digits(w[1], 2, &number)) return Fail("INDEX needs a number and mm:ss:ff");
      if (!ParseMsf(w[2], &at)) return Fail("'" + w[2] + "' is not mm:ss:ff");
      if (t->postgap) return Fail("INDEX after POSTGAP");
      if (at < lastPos) return Fail("INDEX goes back in its file");
      int file = static_cast<int>(sheet->files.size()) - 1;
      if (number == 0) {
        if (t->index0 >= 0 || t->index1 >= 0) return Fail("INDEX 00 after another INDEX");
        t->index0 = at;
        t->file0 = file;
      } else if (number == 1) {
        if (t->index1 >= 0) return Fail("second INDEX 01");
        // A track's file is the one of its INDEX 01; its pause may lie at the end of the one
        // before.
        if (t->index0 < 0 && file != t->file)
          return Fail("INDEX 01 in another FILE than its TRACK");
        if (t->index0 >= 0 && t->file0 == file && at == t->index0) t->index0 = -1;
        t->index1 = at;
        t->file = file;
      } else {
        // Indexes 02-99 mark places inside a track; nothing is laid out by them.
        if (t->index1 < 0) return Fail("INDEX " + w[1] + " before INDEX 01");
        if (file != t->file) return Fail("INDEX " + w[1] + " in another FILE than its INDEX 01");
      }
      lastPos = at;
      sawIndex = true;
      return true;
    }
    if (command == "PREGAP" || command == "POSTGAP") {
      CueTrack* t = Track();
      if (!t) return Fail(command + " outside a TRACK");
      int32_t frames;
      if (args != 1 || !ParseMsf(w[1], &frames)) return Fail(command + " needs mm:ss:ff");
      if (command == "PREGAP") {
        if (sawIndex) return Fail("PREGAP after INDEX");
        if (t->pregap) return Fail("second PREGAP");
        t->pregap = frames;
      } else {
        if (t->index1 < 0) return Fail("POSTGAP before INDEX 01");
        if (t->postgap) return Fail("second POSTGAP");
        t->postgap = frames;
      }
      return true;
    }
    if (command == "FLAGS") {
      CueTrack* t = Track();
      if (!t) return Fail("FLAGS outside a TRACK");
      for (size_t i = 1; i < w.size(); ++i) {
        std::string f = Upper(w[i]);
        if (f == "PRE") {
          t->flags |= kCdPreEmphasis;
        } else if (f == "DCP") {
          t->flags |= kCdCopyPermitted;
        } else if (f == "4CH") {
          t->flags |= kCdFourChannels;
        } else if (f != "SCMS") {
          return Fail("unknown flag '" + w[i] + "'");
        }
      }
      return true;
    }
    return Fail("unknown command '" + w[0] + "'");
  }
};

}  // namespace

bool ParseCue(std::string_view text, CueSheet* sheet, CueError* error) {
  *sheet = CueSheet();
  *error = CueError();
  if (text.size() > kMaxCueBytes) {
    error->reason = "the sheet is larger than a CUE sheet can be";
    return false;
  }
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  Parser p{sheet, error};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    ++p.line;
    if (line.find('\0') != std::string_view::npos) return p.Fail("a NUL byte in the sheet");
    std::vector<std::string> words;
    std::string reason;
    if (!SplitWords(line, &words, &reason)) return p.Fail(reason);
    if (words.empty()) continue;
    if (!p.Line(words)) return false;
  }
  if (sheet->tracks.empty()) {
    error->line = 0;
    error->reason = "the sheet has no TRACK";
    return false;
  }
  if (sheet->tracks.back().index1 < 0) {
    p.line = sheet->tracks.back().line;
    return p.Fail("TRACK " + std::to_string(sheet->tracks.back().number) + " has no INDEX 01");
  }
  // A FILE that no track uses gives no place on the disc.
  for (size_t f = 0; f < sheet->files.size(); ++f) {
    bool used = false;
    for (const auto& t : sheet->tracks) {
      used |= t.file == static_cast<int>(f) || t.file0 == static_cast<int>(f);
    }
    if (!used) {
      p.line = sheet->files[f].line;
      return p.Fail("FILE has no TRACK");
    }
  }
  return true;
}

int SectorBytes(TrackMode mode) {
  return mode == TrackMode::Mode1_2048 ? 2048 : 2352;
}

bool IsData(TrackMode mode) {
  return mode != TrackMode::Audio;
}

}  // namespace cd

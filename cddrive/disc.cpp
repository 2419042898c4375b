#include "cddrive/disc.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "cddrive/cue.h"
#include "cddrive/sound.h"

namespace cd {

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A disc address or length as minutes:seconds.frames.
std::string Msf(uint64_t frames) {
  char s[32];
  std::snprintf(s, sizeof s, "%02llu:%02llu.%02llu", static_cast<unsigned long long>(frames / 4500),
                static_cast<unsigned long long>(frames / 75 % 60),
                static_cast<unsigned long long>(frames % 75));
  return s;
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Audio of a file, by sector from the file's start.
struct Source {
  virtual ~Source() = default;
  virtual void Read(uint32_t sector, uint32_t count, int16_t* out) = 0;
};

// Raw 2352-byte sectors of 16-bit stereo samples, little-endian (big-endian for MOTOROLA).
struct RawSource final : Source {
  int fd = -1;
  bool bigEndian = false;
  std::vector<uint8_t> buffer;
  ~RawSource() override {
    if (fd >= 0) close(fd);
  }
  void Read(uint32_t sector, uint32_t count, int16_t* out) override {
    size_t bytes = static_cast<size_t>(count) * 2352;
    buffer.assign(bytes, 0);
    size_t got = 0;
    off_t at = static_cast<off_t>(sector) * 2352;
    while (got < bytes) {
      ssize_t n = pread(fd, buffer.data() + got, bytes - got, at + static_cast<off_t>(got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    for (size_t i = 0; i < bytes / 2; ++i) {
      uint8_t lo = buffer[2 * i + (bigEndian ? 1 : 0)], hi = buffer[2 * i + (bigEndian ? 0 : 1)];
      out[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
    }
  }
};

// A sound file, decoded by the build's decoder (sound.h).
struct SoundSource final : Source {
  std::unique_ptr<SoundFile> file;
  explicit SoundSource(std::unique_ptr<SoundFile> f) : file(std::move(f)) {}
  void Read(uint32_t sector, uint32_t count, int16_t* out) override {
    file->Read(sector, count, out);
  }
};

// A stretch of the disc that a file fills.
struct Extent {
  uint32_t lba = 0, count = 0;
  int source = 0;
  uint32_t sourceSector = 0;
  bool audio = true;
};

struct ImageDisc final : Disc {
  std::vector<std::unique_ptr<Source>> sources;
  std::vector<Extent> extents;
  void ReadAudio(uint32_t frame, uint32_t sectors, int16_t* out) override {
    std::fill(out, out + static_cast<size_t>(sectors) * kSamplesPerSector, int16_t{0});
    if (frame < 150) {
      uint32_t skip = std::min(sectors, 150 - frame);
      frame += skip;
      sectors -= skip;
      out += static_cast<size_t>(skip) * kSamplesPerSector;
    }
    uint32_t lba = frame - 150, end = lba + sectors;
    for (const Extent& e : extents) {
      uint32_t from = std::max(lba, e.lba), to = std::min(end, e.lba + e.count);
      if (from >= to || !e.audio) continue;
      sources[static_cast<size_t>(e.source)]->Read(
          e.sourceSector + (from - e.lba), to - from,
          out + static_cast<size_t>(from - lba) * kSamplesPerSector);
    }
  }
};

// Where a file's content is cut to insert a pause of silence.
struct Cut {
  uint32_t pos;
  uint32_t silence;  // inserted before pos
  bool audio;        // what follows pos
};

}  // namespace

std::string FindFileNoCase(const std::string& dir, const std::string& name) {
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', '/');
  std::string path = !n.empty() && n[0] == '/' ? "" : dir;
  std::istringstream parts(n);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    std::string exact = path + "/" + part;
    struct stat st;
    if (part == "." || part == ".." || lstat(exact.c_str(), &st) == 0) {
      path = exact;
      continue;
    }
    DIR* d = opendir(path.empty() ? "/" : path.c_str());
    if (!d) return "";
    std::vector<std::string> matches;
    while (dirent* e = readdir(d)) {
      if (SameNoCase(e->d_name, part)) matches.emplace_back(e->d_name);
    }
    closedir(d);
    if (matches.empty()) return "";
    std::sort(matches.begin(), matches.end());
    path += "/" + matches[0];
  }
  return path;
}

namespace {

// A name that leaves the sheet's folder: absolute, or going up through "..".
bool OutsideFolder(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!name.empty() && name[0] == '/') return true;
  std::istringstream parts(name);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part == "..") return true;
  }
  return false;
}

// A time in a file as minutes:seconds.frames.
std::string FileTime(double seconds) {
  return Msf(static_cast<uint64_t>(std::llround(seconds * kCdFramesPerSecond)));
}

// Decodes a sound file whole, once, and tells where it is damaged or ends before its header
// says.
template <typename Warn>
void CheckSound(SoundFile* snd, const CueFile& file, const Warn& warn) {
  constexpr uint32_t kBlock = 75;
  std::vector<int16_t> samples(size_t{kBlock} * kSamplesPerSector);
  for (uint32_t s = 0; s < snd->Sectors(); s += kBlock) {
    snd->Read(s, std::min(kBlock, snd->Sectors() - s), samples.data());
  }
  for (const SoundFile::Damage& d : snd->Damaged()) {
    warn(file.line, "'" + file.name + "' is damaged from " + FileTime(d.from) + " to " +
                        FileTime(d.to) + ", which plays as silence");
  }
  if (snd->PlayableSeconds() + 1.0 / kCdFramesPerSecond < snd->ClaimedSeconds()) {
    warn(file.line, "'" + file.name + "' ends at " + FileTime(snd->PlayableSeconds()) +
                        ", before the " + FileTime(snd->ClaimedSeconds()) + " its header gives");
  }
}

// A sheet's text, with `path` the sheet's (or the image's) own path for its name and directory.
std::unique_ptr<Disc> OpenSheet(const std::string& text, const std::string& path,
                                std::string* error, std::vector<std::string>* warnings) {
  std::string sheetName = BaseOf(path);
  auto fail = [&](int line, const std::string& reason) -> std::unique_ptr<Disc> {
    *error = line > 0 ? sheetName + ":" + std::to_string(line) + ": " + reason
                      : sheetName + ": " + reason;
    return nullptr;
  };
  auto warn = [&](int line, const std::string& what) {
    if (warnings) warnings->push_back(sheetName + ":" + std::to_string(line) + ": " + what);
  };
  CueSheet sheet;
  CueError cueError;
  if (!ParseCue(text, &sheet, &cueError)) return fail(cueError.line, cueError.reason);

  auto disc = std::make_unique<ImageDisc>();
  std::string dir = DirOf(path);
  std::vector<uint32_t> fileSectors(sheet.files.size());
  for (size_t f = 0; f < sheet.files.size(); ++f) {
    const CueFile& file = sheet.files[f];
    if (OutsideFolder(file.name)) {
      warn(file.line, "'" + file.name + "' lies outside the sheet's folder");
    }
    std::string found = FindFileNoCase(dir, file.name);
    if (found.empty()) return fail(file.line, "no file '" + file.name + "' beside the sheet");
    uint64_t size = 0;
    bool notFile = false;
    int fd = OpenRegularForReading(found, &size, &notFile);
    if (fd < 0) {
      return fail(file.line, notFile ? "'" + file.name + "' is not a file"
                                     : "cannot open '" + file.name + "'");
    }
    auto raw = std::make_unique<RawSource>();
    raw->fd = fd;  // closed with the source, whichever way the file is read
    bool data = false;
    int sectorBytes = 0;
    for (const CueTrack& t : sheet.tracks) {
      if (t.file != static_cast<int>(f) && t.file0 != static_cast<int>(f)) continue;
      data |= IsData(t.mode);
      if (sectorBytes && sectorBytes != SectorBytes(t.mode)) {
        return fail(t.line, "tracks of different sector sizes in one file");
      }
      sectorBytes = SectorBytes(t.mode);
    }
    // A sound file is read as what it is, whatever type the sheet gives it.
    std::string why;
    std::unique_ptr<SoundFile> snd = data ? nullptr : OpenSoundFile(found, &why);
    if (snd) {
      if (warnings) CheckSound(snd.get(), file, warn);
      fileSectors[f] = std::min(kMaxFileSectors, snd->Sectors());
      disc->sources.push_back(std::make_unique<SoundSource>(std::move(snd)));
      continue;
    }
    if (file.type != FileType::Binary && file.type != FileType::Motorola) {
      return fail(file.line, "cannot read '" + file.name + "' as sound: " + why);
    }
    raw->bigEndian = file.type == FileType::Motorola;
    if (size % static_cast<uint64_t>(sectorBytes)) {
      warn(file.line, "'" + file.name + "' is not a whole number of " +
                          std::to_string(sectorBytes) + "-byte sectors");
    }
    fileSectors[f] = static_cast<uint32_t>(std::min<uint64_t>(
        kMaxFileSectors,
        (size + static_cast<uint64_t>(sectorBytes) - 1) / static_cast<uint64_t>(sectorBytes)));
    disc->sources.push_back(std::move(raw));
  }

  // Lay the files out one after the other, with each track's PREGAP inserted where its pause
  // begins and its POSTGAP where the next track begins (or its file ends). A file is cut where
  // each track begins, so that its data tracks read as silence and its audio tracks as audio.
  std::vector<std::vector<Cut>> cuts(sheet.files.size());
  for (size_t i = 0; i < sheet.tracks.size(); ++i) {
    const CueTrack& t = sheet.tracks[i];
    int file = t.index0 >= 0 ? t.file0 : t.file;
    uint32_t begin = static_cast<uint32_t>(t.index0 >= 0 ? t.index0 : t.index1);
    if (begin > fileSectors[static_cast<size_t>(file)] ||
        static_cast<uint32_t>(t.index1) >= fileSectors[static_cast<size_t>(t.file)]) {
      return fail(t.line, "TRACK " + std::to_string(t.number) + " starts after the end of " +
                              sheet.files[static_cast<size_t>(t.file)].name);
    }
    uint32_t silence = static_cast<uint32_t>(t.pregap + (i > 0 ? sheet.tracks[i - 1].postgap : 0));
    cuts[static_cast<size_t>(file)].push_back({begin, silence, !IsData(t.mode)});
  }
  const CueTrack& lastTrack = sheet.tracks.back();
  if (lastTrack.postgap) {
    size_t f = static_cast<size_t>(lastTrack.file);
    cuts[f].push_back({fileSectors[f], static_cast<uint32_t>(lastTrack.postgap), false});
  }
  uint64_t lba = 0;
  bool audio = !IsData(sheet.tracks.front().mode);
  std::vector<std::vector<std::pair<uint32_t, uint64_t>>> pieces(sheet.files.size());
  for (size_t f = 0; f < sheet.files.size(); ++f) {
    uint32_t pos = 0;
    auto& fileCuts = cuts[f];
    std::stable_sort(fileCuts.begin(), fileCuts.end(),
                     [](const Cut& a, const Cut& b) { return a.pos < b.pos; });
    pieces[f].push_back({0, lba});
    auto place = [&](uint32_t to) {
      if (to <= pos) return;
      if (lba + (to - pos) <= kMaxDiscFrames) {
        disc->extents.push_back(
            {static_cast<uint32_t>(lba), to - pos, static_cast<int>(f), pos, audio});
      }
      lba += to - pos;
      pos = to;
    };
    for (const Cut& c : fileCuts) {
      place(c.pos);
      lba += c.silence;
      pieces[f].push_back({pos, lba});
      audio = c.audio;
    }
    place(fileSectors[f]);
  }
  // A position in a file lands after any silence inserted at it.
  auto where = [&](int f, uint32_t pos) {
    uint64_t at = 0;
    for (const auto& [p, l] : pieces[static_cast<size_t>(f)]) {
      if (p <= pos) at = l + (pos - p);
    }
    return at;
  };
  CdDiscInfo& toc = disc->toc;
  toc.first = static_cast<uint8_t>(sheet.tracks.front().number);
  toc.last = static_cast<uint8_t>(sheet.tracks.back().number);
  if (lba + 150 > kMaxDiscFrames) {
    return fail(0, "the disc is " + Msf(lba + 150) + " long, more than a disc holds (99:59.74)");
  }
  for (const CueTrack& t : sheet.tracks) {
    CdTrackInfo& info = toc.tracks[t.number];
    info.start = static_cast<uint32_t>(where(t.file, static_cast<uint32_t>(t.index1)) + 150);
    info.control = static_cast<uint8_t>((IsData(t.mode) ? kCdDataTrack : 0) | t.flags);
  }
  toc.leadOut = static_cast<uint32_t>(lba + 150);
  for (const CueTrack& t : sheet.tracks) {
    uint32_t end = t.number == toc.last ? toc.leadOut : toc.tracks[t.number + 1].start;
    if (end - toc.tracks[t.number].start < 4 * kCdFramesPerSecond) {
      warn(t.line, "TRACK " + std::to_string(t.number) + " is shorter than 4 seconds");
    }
  }
  return disc;
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && SameNoCase(s.substr(s.size() - n), suffix);
}

// The sheet of a lone image: a sheet of the same name beside it, or one track of what it is
// (an ISO's 2048-byte data sectors, raw 2352-byte data sectors that start with a sync pattern,
// a sound file, or else raw audio sectors).
std::unique_ptr<Disc> OpenImage(const std::string& path, std::string* error,
                                std::vector<std::string>* warnings) {
  std::string name = BaseOf(path), dir = DirOf(path);
  size_t dot = name.rfind('.');
  std::string beside = FindFileNoCase(dir, name.substr(0, dot) + ".cue");
  if (dot != std::string::npos && !beside.empty()) return OpenCueDisc(beside, error, warnings);
  uint64_t size = 0;
  bool notFile = false;
  int fd = OpenRegularForReading(path, &size, &notFile);
  if (fd < 0) {
    *error = name +
             (notFile ? ": not a file" : std::string(": cannot open it: ") + std::strerror(errno));
    return nullptr;
  }
  if (size == 0) {
    close(fd);
    *error = name + ": an empty file, not a disc image";
    return nullptr;
  }
  std::string type = "BINARY", mode = "AUDIO";
  uint8_t head[16] = {};
  ssize_t got = pread(fd, head, sizeof head, 0);
  close(fd);
  if (EndsWithNoCase(name, ".iso")) {
    mode = "MODE1/2048";
  } else {
    static const uint8_t kSync[12] = {0,    0xff, 0xff, 0xff, 0xff, 0xff,
                                      0xff, 0xff, 0xff, 0xff, 0xff, 0};
    std::string why;
    if (got == 16 && std::memcmp(head, kSync, 12) == 0) {
      mode = head[15] == 2 ? "MODE2/2352" : "MODE1/2352";
    } else if (OpenSoundFile(path, &why)) {
      type = "WAVE";
    }
  }
  std::string quoted = name;
  std::replace(quoted.begin(), quoted.end(), '"', '?');
  return OpenSheet(
      "FILE \"" + quoted + "\" " + type + "\nTRACK 01 " + mode + "\nINDEX 01 00:00:00\n", path,
      error, warnings);
}

}  // namespace

int OpenRegularForReading(const std::string& path, uint64_t* size, bool* notFile) {
  *notFile = false;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *notFile = true;
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

std::unique_ptr<Disc> OpenCueDisc(const std::string& path, std::string* error,
                                  std::vector<std::string>* warnings) {
  std::string sheetName = BaseOf(path);
  uint64_t size = 0;
  bool notFile = false;
  int fd = OpenRegularForReading(path, &size, &notFile);
  if (fd < 0) {
    *error =
        sheetName + (notFile ? ": not a file"
                             : std::string(": cannot open the sheet: ") + std::strerror(errno));
    return nullptr;
  }
  if (size > kMaxCueBytes) {
    close(fd);
    *error = sheetName + ": too large for a CUE sheet";
    return nullptr;
  }
  // Read no more than the size seen at the open, whatever the file grows to meanwhile.
  std::string text(static_cast<size_t>(size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(done);
  return OpenSheet(text, path, error, warnings);
}

std::unique_ptr<Disc> OpenDiscSource(const std::string& source, std::string* error,
                                     std::vector<std::string>* warnings) {
  error->clear();
  if (source == "empty") return nullptr;
  struct stat st;
  bool exists = stat(source.c_str(), &st) == 0;
  if ((exists && S_ISBLK(st.st_mode)) || (!exists && source.rfind("/dev/", 0) == 0)) {
    return OpenCdioDisc(source, false, error);
  }
  if (exists && !S_ISREG(st.st_mode)) {
    const char* kind = S_ISDIR(st.st_mode)    ? "a directory"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                                              : "not a file";
    *error = source + ": " + kind + ", not a disc image or CUE sheet";
    return nullptr;
  }
  if (EndsWithNoCase(source, ".cue") || !exists) return OpenCueDisc(source, error, warnings);
  return OpenImage(source, error, warnings);
}

}  // namespace cd

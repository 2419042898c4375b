// CUE sheets: what each construct lays out on the disc, the files found as DOS found them,
// and bad sheets refused with their line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "cddrive/cue.h"
#include "cddrive/sound.h"
#include "tests/cddrive/discs.h"

namespace {

struct BadSheet {
  const char* what;
  const char* text;
  int line;
  const char* reason;
};

const BadSheet kBadSheets[] = {
    {"track first", "TRACK 01 AUDIO\n", 1, "TRACK before any FILE"},
    {"unknown command", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nSPEED 4\n", 4,
     "unknown command 'SPEED'"},
    {"no index 01", "FILE a.bin BINARY\nTRACK 01 AUDIO\nTRACK 02 AUDIO\n", 3,
     "TRACK 1 has no INDEX 01"},
    {"last track without index", "FILE a.bin BINARY\n\nTRACK 01 AUDIO\n", 3,
     "TRACK 1 has no INDEX 01"},
    {"gap in numbers",
     "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 01:00:00\n", 4,
     "TRACK 3 does not follow TRACK 1"},
    {"seconds past 59", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n", 3,
     "'00:60:00' is not mm:ss:ff"},
    {"frames past 74", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n", 3,
     "'00:00:75' is not mm:ss:ff"},
    {"open quote", "FILE \"a b.bin BINARY\n", 1, "a quoted name has no closing quote"},
    {"unknown mode", "FILE a.bin BINARY\nTRACK 01 MODE3/2352\n", 2,
     "unknown track mode 'MODE3/2352'"},
    {"unknown type", "FILE a.bin TAPE\n", 1, "unknown file type 'TAPE'"},
    {"track 100", "FILE a.bin BINARY\nTRACK 100 AUDIO\n", 2, "track number '100' is not 1-99"},
    {"index backwards",
     "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:10:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n", 5,
     "INDEX goes back in its file"},
    {"pregap after index",
     "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPREGAP 00:02:00\n", 4,
     "PREGAP after INDEX"},
    {"no tracks", "REM nothing here\r\nFILE a.bin BINARY\r\n", 0, "the sheet has no TRACK"},
    {"unused file", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE b.bin BINARY\n", 4,
     "FILE has no TRACK"},
    {"binary garbage", "FILE a.bin BINARY\n\x01\x02\x03\n", 2, "unknown command '\x01\x02\x03'"},
};

TEST(CueSheet, BadSheetsAreRefusedWithTheirLine) {
  for (const BadSheet& b : kBadSheets) {
    cd::CueSheet sheet;
    cd::CueError error;
    EXPECT_FALSE(cd::ParseCue(b.text, &sheet, &error)) << b.what;
    EXPECT_EQ(error.line, b.line) << b.what;
    EXPECT_EQ(error.reason, b.reason) << b.what;
  }
}

TEST(CueSheet, ParsesEachConstruct) {
  const char* text =
      "\xEF\xBB\xBFREM made by hand\r\n"
      "CATALOG 0000000000000\r\n"
      "PERFORMER \"Somebody Else\"\r\n"
      "FILE \"Data Track.bin\" BINARY\r\n"
      "  TRACK 01 MODE1/2352\r\n"
      "    INDEX 01 00:00:00\r\n"
      "    POSTGAP 00:02:00\r\n"
      "FILE music.wav WAVE\r\n"
      "  track 02 audio\r\n"
      "    FLAGS DCP PRE\r\n"
      "    PREGAP 00:01:00\r\n"
      "    INDEX 01 00:00:00\r\n"
      "    INDEX 02 00:01:00\r\n"
      "  TRACK 03 AUDIO\r\n"
      "    TITLE \"Three\"\r\n"
      "    INDEX 00 01:00:00\r\n"
      "    INDEX 01 01:02:10\r\n";
  cd::CueSheet sheet;
  cd::CueError error;
  ASSERT_TRUE(cd::ParseCue(text, &sheet, &error)) << error.line << ": " << error.reason;
  ASSERT_EQ(sheet.files.size(), 2u);
  EXPECT_EQ(sheet.files[0].name, "Data Track.bin");
  EXPECT_EQ(sheet.files[1].type, cd::FileType::Wave);
  ASSERT_EQ(sheet.tracks.size(), 3u);
  EXPECT_EQ(sheet.tracks[0].mode, cd::TrackMode::Mode1_2352);
  EXPECT_EQ(sheet.tracks[0].postgap, 150);
  EXPECT_EQ(sheet.tracks[1].pregap, 75);
  EXPECT_EQ(sheet.tracks[1].flags, kCdCopyPermitted | kCdPreEmphasis);
  EXPECT_EQ(sheet.tracks[1].file, 1);
  EXPECT_EQ(sheet.tracks[2].index0, 4500);
  EXPECT_EQ(sheet.tracks[2].index1, 4500 + 150 + 10);
}

// A sheet with its files, and the table of contents a drive reports for it.
struct Layout {
  const char* what;
  std::function<void(const ScratchDir&)> make;
  const char* sheet;
  std::vector<uint32_t> starts;  // from the first track
  uint32_t leadOut;
  std::vector<uint8_t> controls;
};

std::vector<Layout> Layouts() {
  return {
      {"mixed-mode BIN: data track, then audio in the same file",
       [](const ScratchDir& d) {
         AppendBin(d / "disc.bin", 0, 300, 2352, true);
         AppendBin(d / "disc.bin", 2, 400);
         AppendBin(d / "disc.bin", 3, 500);
       },
       "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
       "TRACK 02 AUDIO\nINDEX 00 00:04:00\nINDEX 01 00:06:00\nTRACK 03 AUDIO\nINDEX 01 00:09:25\n",
       {150, 600, 850},
       150 + 1200,
       {0x40, 0, 0}},
      {"one WAVE a track, names in another case, quoted with blanks",
       [](const ScratchDir& d) {
         WriteSound(d / "track one.wav", 1, 200);
         WriteSound(d / "TRACK02.WAV", 2, 300);
       },
       "FILE \"Track One.WAV\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
       "FILE track02.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
       {150, 350},
       650,
       {0, 0}},
      {"PREGAP and POSTGAP add silence",
       [](const ScratchDir& d) {
         WriteSound(d / "a.wav", 1, 200);
         WriteSound(d / "b.wav", 2, 300);
       },
       "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPOSTGAP 00:01:00\n"
       "FILE b.wav WAVE\nTRACK 02 AUDIO\nPREGAP 00:02:00\nINDEX 01 00:00:00\nPOSTGAP 00:00:10\n",
       {150, 150 + 200 + 75 + 150},
       150 + 200 + 75 + 150 + 300 + 10,
       {0, 0}},
      {"the pause of a track at the end of the file before",
       [](const ScratchDir& d) {
         WriteSound(d / "a.wav", 1, 200);
         WriteSound(d / "b.wav", 2, 300);
       },
       "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:02:00\n"
       "FILE b.wav WAVE\nINDEX 01 00:00:00\n",
       {150, 350},
       650,
       {0, 0}},
      {"a MODE1/2048 data file, FLAC and Ogg tracks, a WAVE that is FLAC",
       [](const ScratchDir& d) {
         AppendBin(d / "data.iso", 0, 100, 2048, true);
         WriteSound(d / "two.flac", 2, 150, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
         WriteSound(d / "three.ogg", 3, 150, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
         WriteSound(d / "four.wav", 4, 160, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
       },
       "FILE data.iso BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
       "FILE two.flac FLAC\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n"
       "FILE three.ogg OGG\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n"
       "FILE four.wav WAVE\nTRACK 04 AUDIO\nINDEX 01 00:00:00\n",
       {150, 250, 400, 550},
       710,
       {0x40, 0, 0, 0}},
      {"a disc that starts at track 3, copying permitted, MODE2 data last",
       [](const ScratchDir& d) {
         AppendBin(d / "d.bin", 3, 300);
         AppendBin(d / "d.bin", 0, 300, 2352, true);
       },
       "FILE d.bin BINARY\nTRACK 03 AUDIO\nFLAGS DCP\nINDEX 01 00:00:00\n"
       "TRACK 04 MODE2/2352\nINDEX 01 00:04:00\n",
       {150, 450},
       750,
       {0x20, 0x40}},
      {"pre-emphasis",
       [](const ScratchDir& d) { AppendBin(d / "d.bin", 1, 300); },
       "FILE d.bin BINARY\nTRACK 01 AUDIO\nFLAGS PRE\nINDEX 01 00:00:00\n",
       {150},
       450,
       {0x10}},
      {"four channels",
       [](const ScratchDir& d) { AppendBin(d / "d.bin", 1, 300); },
       "FILE d.bin BINARY\nTRACK 01 AUDIO\nFLAGS 4CH\nINDEX 01 00:00:00\n",
       {150},
       450,
       {0x80}},
      {"every flag on a data track, SCMS without a bit of its own",
       [](const ScratchDir& d) { AppendBin(d / "d.bin", 0, 300, 2352, true); },
       "FILE d.bin BINARY\nTRACK 01 MODE1/2352\nFLAGS 4CH SCMS PRE DCP\nINDEX 01 00:00:00\n",
       {150},
       450,
       {0xF0}},
      {"Opus at 48 kHz and MP3, whatever type the sheet gives them",
       [](const ScratchDir& d) {
         WriteSine(d / "one.opus", 48000, 2, 2.0, SF_FORMAT_OGG | SF_FORMAT_OPUS);
         WriteSine(d / "two.mp3", 44100, 2, 2.0, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
       },
       "FILE one.opus OGG\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
       "FILE two.mp3 WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
       {150, 300},
       450,
       {0, 0}},
      {"a 22050 Hz mono file is converted",
       [](const ScratchDir& d) { WriteSine(d / "low.wav", 22050, 1, 2.0); },
       "FILE low.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
       {150},
       300,
       {0}},
  };
}

TEST(CueDisc, TracksLieWhereARealDriveReportsThem) {
  for (const Layout& l : Layouts()) {
    ScratchDir dir;
    l.make(dir);
    dir.Write("disc.cue", l.sheet);
    std::string error;
    auto disc = cd::OpenCueDisc(dir / "disc.cue", &error);
    ASSERT_TRUE(disc) << l.what << ": " << error;
    const CdDiscInfo& toc = disc->toc;
    ASSERT_EQ(toc.last - toc.first + 1, static_cast<int>(l.starts.size())) << l.what;
    for (size_t i = 0; i < l.starts.size(); ++i) {
      EXPECT_EQ(toc.tracks[toc.first + i].start, l.starts[i]) << l.what << " track " << i;
      EXPECT_EQ(toc.tracks[toc.first + i].control, l.controls[i]) << l.what << " track " << i;
    }
    EXPECT_EQ(toc.leadOut, l.leadOut) << l.what;
  }
}

TEST(CueDisc, AudioComesFromTheFilesAndGapsAreSilent) {
  ScratchDir dir;
  AppendBin(dir / "one.bin", 0, 100, 2352, true);
  AppendBin(dir / "one.bin", 2, 100);
  WriteSound(dir / "three.flac", 3, 100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  dir.Write("disc.cue",
            "FILE one.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
            "TRACK 02 AUDIO\nINDEX 01 00:01:25\n"
            "FILE three.flac WAVE\nTRACK 03 AUDIO\nPREGAP 00:00:50\nINDEX 01 00:00:00\n");
  std::string error;
  auto disc = cd::OpenCueDisc(dir / "disc.cue", &error);
  ASSERT_TRUE(disc) << error;
  std::vector<int16_t> got(350 * cd::kSamplesPerSector);
  disc->ReadAudio(150, 350, got.data());
  auto at = [&](uint32_t sector) { return got.begin() + sector * cd::kSamplesPerSector; };
  std::vector<int16_t> silence(100 * cd::kSamplesPerSector);
  EXPECT_TRUE(std::equal(silence.begin(), silence.end(), at(0))) << "the data track is silent";
  std::vector<int16_t> two = TrackSamples(2, 100), three = TrackSamples(3, 100);
  EXPECT_TRUE(std::equal(two.begin(), two.end(), at(100)));
  EXPECT_TRUE(std::equal(silence.begin(), silence.begin() + 50 * cd::kSamplesPerSector, at(200)));
  EXPECT_TRUE(std::equal(three.begin(), three.end(), at(250)));
}

TEST(CueDisc, ALoneImageIsADiscOfOneTrackOrWhatItsSheetSays) {
  ScratchDir dir;
  AppendBin(dir / "game.iso", 0, 300, 2048, true);
  std::string sync("\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00\x00\x02\x00\x01", 16);
  dir.Write("data.bin", sync + std::string(2352 * 200 - 16, '\0'));
  AppendBin(dir / "music.raw", 1, 250);
  WriteSound(dir / "song.flac", 1, 400, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  AppendBin(dir / "two.bin", 1, 300);
  AppendBin(dir / "two.bin", 2, 300);
  dir.Write("TWO.CUE",
            "FILE two.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
            "TRACK 02 AUDIO\nINDEX 01 00:04:00\n");
  struct Case {
    const char* file;
    int tracks;
    uint32_t leadOut;
    uint8_t control;
  } cases[] = {{"game.iso", 1, 450, 0x40},
               {"data.bin", 1, 350, 0x40},
               {"music.raw", 1, 400, 0},
               {"song.flac", 1, 550, 0},
               {"two.bin", 2, 750, 0}};
  for (const Case& c : cases) {
    std::string error;
    auto disc = cd::OpenDiscSource(dir / c.file, &error);
    ASSERT_TRUE(disc) << c.file << ": " << error;
    EXPECT_EQ(disc->toc.last - disc->toc.first + 1, c.tracks) << c.file;
    EXPECT_EQ(disc->toc.leadOut, c.leadOut) << c.file;
    EXPECT_EQ(disc->toc.tracks[1].control, c.control) << c.file;
  }
  std::string error;
  EXPECT_FALSE(cd::OpenDiscSource("/dev/no-such-drive", &error));
  EXPECT_EQ(error, "/dev/no-such-drive: cannot open the drive");
}

TEST(CueDisc, ConvertedAudioKeepsItsTone) {
  ScratchDir dir;
  WriteSine(dir / "low.wav", 22050, 1, 2.0);
  dir.Write("disc.cue", "FILE low.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  std::string error;
  auto disc = cd::OpenCueDisc(dir / "disc.cue", &error);
  ASSERT_TRUE(disc) << error;
  std::vector<int16_t> got(100 * cd::kSamplesPerSector);
  disc->ReadAudio(175, 100, got.data());
  // 441 Hz at 44100 Hz: a period of 100 frames, both channels alike, about 10000 high.
  int peak = 0;
  for (size_t i = 1000; i < got.size() / 2; ++i) {
    EXPECT_EQ(got[2 * i], got[2 * i + 1]);
    EXPECT_NEAR(got[2 * i], got[2 * (i - 100)], 200);
    peak = std::max(peak, static_cast<int>(got[2 * i]));
  }
  EXPECT_NEAR(peak, 10000, 300);
}

TEST(CueDisc, ProblemsWithTheFilesNameTheSheetAndLine) {
  struct Case {
    const char* what;
    const char* sheet;
    const char* error;
  } cases[] = {
      {"missing file", "REM\nFILE gone.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
       "disc.cue:2: no file 'gone.wav' beside the sheet"},
      {"track past the end",
       "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
       "TRACK 02 AUDIO\nINDEX 01 10:00:00\n",
       "disc.cue:4: TRACK 2 starts after the end of a.wav"},
      {"not sound", "FILE junk.txt WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
       "disc.cue:1: cannot read 'junk.txt' as sound"},
      {"a directory", "FILE sub WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
       "disc.cue:1: 'sub' is not a file"},
      {"a FIFO, never waited on", "FILE pipe BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
       "disc.cue:1: 'pipe' is not a file"},
      {"bad syntax", "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 1 0:0\n",
       "disc.cue:3: '0:0' is not mm:ss:ff"},
      {"a disc of more than 100 minutes",
       "FILE long.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
       "TRACK 02 AUDIO\nINDEX 01 99:00:00\n",
       "disc.cue: the disc is 101:02.00 long, more than a disc holds (99:59.74)"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteSound(dir / "a.wav", 1, 100);
    dir.Write("junk.txt", "this is not a sound");
    std::filesystem::create_directory(dir.path / "sub");
    ASSERT_EQ(mkfifo((dir.path / "pipe").c_str(), 0600), 0);
    // 101 minutes of sectors, none of them stored.
    dir.Write("long.bin", "");
    std::filesystem::resize_file(dir.path / "long.bin", uint64_t{101} * 4500 * 2352);
    dir.Write("disc.cue", c.sheet);
    std::string error;
    EXPECT_FALSE(cd::OpenCueDisc(dir / "disc.cue", &error)) << c.what;
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.what << ": " << error;
  }
  std::string error;
  EXPECT_FALSE(cd::OpenDiscSource("/nonexistent/disc.cue", &error));
  EXPECT_NE(error.find("disc.cue: cannot open the sheet"), std::string::npos) << error;
  // A FIFO as the sheet or as a lone image is refused without waiting for a writer.
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir.path / "pipe.cue").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir.path / "feed.bin").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path / "folder");
  dir.Write("nothing.bin", "");
  // What is not a disc is named as what it is.
  const struct {
    std::string source, error;
  } notDiscs[] = {
      {dir / "pipe.cue", dir / "pipe.cue" + ": a FIFO, not a disc image or CUE sheet"},
      {dir / "feed.bin", dir / "feed.bin" + ": a FIFO, not a disc image or CUE sheet"},
      {"/dev/zero", "/dev/zero: a character device, not a disc image or CUE sheet"},
      {"/dev/null", "/dev/null: a character device, not a disc image or CUE sheet"},
      {dir / "folder", dir / "folder" + ": a directory, not a disc image or CUE sheet"},
      {"/proc/self/mem", "mem: an empty file, not a disc image"},
      {dir / "nothing.bin", "nothing.bin: an empty file, not a disc image"},
      {dir / "gone.bin", "gone.bin: cannot open the sheet: No such file or directory"},
  };
  for (const auto& n : notDiscs) {
    EXPECT_FALSE(cd::OpenDiscSource(n.source, &error)) << n.source;
    EXPECT_EQ(error, n.error);
  }
  EXPECT_FALSE(cd::OpenDiscSource("empty", &error));
  EXPECT_EQ(error, "");
}

}  // namespace

namespace {

TEST(CueDisc, DamagedAndCutSoundFilesPlayWhatCanBeDecoded) {
  ScratchDir dir;
  DamagedFlacs(dir);
  std::vector<int16_t> whole = TrackSamples(2, 1500);
  for (const char* name : {"damaged.flac", "cut.flac"}) {
    SCOPED_TRACE(name);
    dir.Write("disc.cue",
              std::string("FILE ") + name + " FLAC\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    std::string error;
    auto disc = cd::OpenCueDisc(dir / "disc.cue", &error);
    ASSERT_TRUE(disc) << error;
    uint32_t sectors = disc->toc.leadOut - 150;
    // Read as the drive plays: block after block, each going on where the last ended.
    std::vector<int16_t> got(size_t{sectors} * cd::kSamplesPerSector);
    for (uint32_t s = 0; s < sectors; s += 19) {
      disc->ReadAudio(150 + s, std::min(19u, sectors - s), &got[size_t{s} * cd::kSamplesPerSector]);
    }
    // Every sector is the original or silence, and the silence is one short stretch. (The last
    // sector of a cut file holds what is left, then silence.)
    uint32_t same = 0, silent = 0, firstSilent = sectors, lastSilent = 0;
    for (uint32_t s = 0; s + 1 < sectors; ++s) {
      auto from = got.begin() + s * cd::kSamplesPerSector;
      auto to = from + cd::kSamplesPerSector;
      if (std::equal(from, to, whole.begin() + s * cd::kSamplesPerSector)) {
        ++same;
      } else if (std::all_of(from, to, [](int16_t v) { return v == 0; })) {
        ++silent;
        firstSilent = std::min(firstSilent, s);
        lastSilent = s;
      }
    }
    EXPECT_EQ(same + silent, sectors - 1);
    if (std::string(name) == "cut.flac") {
      // The table of contents ends where the file's frames do: about 40 % of 20 seconds.
      EXPECT_NEAR(sectors, 600, 60);
      EXPECT_EQ(silent, 0u);
    } else {
      EXPECT_EQ(sectors, 1500u) << "the length is the header's";
      EXPECT_GT(firstSilent, 450u);
      EXPECT_LT(lastSilent - firstSilent, 150u) << "at most 2 seconds are lost";
      EXPECT_EQ(silent, lastSilent - firstSilent + 1);
    }
  }
}

}  // namespace

namespace {

// A lossy file read where a play starts, after reads elsewhere: what a decoder gives there from
// the file's start, sample for sample (a decoder that seeks from where it happens to stand can
// land a few samples off).
TEST(CueDisc, ALossyFileReadsTheSameSamplesWhereverAPlayStarts) {
  ScratchDir dir;
  const uint32_t sectors = 1500;  // 20 seconds of two tones in each channel
  {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open((dir / "music.ogg").c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f);
    std::vector<int16_t> tones(size_t{sectors} * cd::kSamplesPerSector);
    for (size_t i = 0; i < tones.size() / 2; ++i) {
      tones[2 * i] = static_cast<int16_t>(8000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.31));
      tones[2 * i + 1] = static_cast<int16_t>(7000 * std::sin(i * 0.07));
    }
    sf_writef_short(f, tones.data(), static_cast<sf_count_t>(tones.size() / 2));
    sf_close(f);
  }
  std::string why;
  auto whole = cd::OpenSoundFile(dir / "music.ogg", &why);
  ASSERT_TRUE(whole) << why;
  std::vector<int16_t> all(size_t{whole->Sectors()} * cd::kSamplesPerSector);
  whole->Read(0, whole->Sectors(), all.data());
  auto sound = cd::OpenSoundFile(dir / "music.ogg", &why);
  ASSERT_TRUE(sound) << why;
  std::vector<int16_t> got(8 * cd::kSamplesPerSector);
  uint32_t state = 12345;
  for (int play = 0; play < 40; ++play) {
    state = state * 1103515245 + 12345;
    const uint32_t at = (state >> 8) % (sectors - 8);
    sound->Read(at, 8, got.data());
    ASSERT_TRUE(
        std::equal(got.begin(), got.end(), all.begin() + size_t{at} * cd::kSamplesPerSector))
        << "a play from sector " << at;
  }
}

}  // namespace

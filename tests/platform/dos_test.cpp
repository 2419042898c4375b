#include "platform/dos.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/fulldisk.h"
#include "tests/support/machine.h"
#include "tests/support/nonregular.h"

namespace {

namespace fs = std::filesystem;

TEST(DosFiles, OpenErrorsCarryDosNumbers) {
  TestMachine machine;
  machine.WriteFile("present.dat", "x");
  const std::string dir = machine.directory();
  mkdir((dir + "/folder").c_str(), 0755);
  // Things that are not files: none of them may be opened, and none may make the open wait.
  ASSERT_EQ(mkfifo((dir + "/pipe.dat").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.dat").c_str()), 0);
  ASSERT_EQ(symlink("loop.dat", (dir + "/loop.dat").c_str()), 0);
  ASSERT_EQ(symlink("present.dat", (dir + "/link.dat").c_str()), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/sock.dat", dir.c_str());
  bool bound = std::strlen(address.sun_path) < sizeof address.sun_path - 1 &&
               bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  const struct {
    const char* name;
    uint16_t error;
  } kCases[] = {{"present.dat", 0},
                {"PRESENT.DAT", 0},
                {"Present.Dat", 0},
                {"missing.dat", 2},
                {"", 2},
                {"sub/present.dat", 3},
                {"c:present.dat", 3},
                {"..\\present.dat", 3},
                {"folder", 5},
                {".", 5},
                {"pipe.dat", 5},
                {"zero.dat", 5},
                {"loop.dat", 5},
                {"link.dat", 0},
                {bound ? "sock.dat" : "folder", 5}};
  for (const auto& c : kCases) {
    DosFile f;
    EXPECT_EQ(FileOpen(f, c.name), c.error) << c.name;
    if (c.error == 0) {
      EXPECT_EQ(FileClose(f), 0);
    }
  }
  close(sock);
}

// What is not a file in the place of one the program creates is error 5 and stays as it was
// (a device node of the test's own among them, where the system lets the test make one).
TEST(DosFiles, CreateRefusesWhatIsNotAFileWithoutWaiting) {
  TestMachine machine;
  for (const std::string& kind : NonRegularKinds()) {
    std::string path = machine.directory() + "/km.cfg";
    if (!MakeNonRegular(path, kind)) continue;
    DosFile f;
    EXPECT_EQ(FileCreate(f, "km.cfg"), 5) << kind;
    EXPECT_NE(std::string(LastFailure()).find("not a regular file"), std::string::npos) << kind;
    EXPECT_TRUE(StillNonRegular(path, kind)) << kind;
    EXPECT_FALSE(std::filesystem::exists(path + ".part")) << kind;
  }
}

// A file that may not be written is error 5, as DOS refused to create over a read-only file;
// a writable file in a folder that takes no new file is written in its place.
TEST(DosFiles, CreateKeepsToThePermissions) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  TestMachine machine;
  machine.WriteFile("locked.cfg", "o\r\n");
  machine.WriteFile("open.cfg", "o\r\n");
  chmod((machine.directory() + "/locked.cfg").c_str(), 0444);
  DosFile f;
  EXPECT_EQ(FileCreate(f, "locked.cfg"), 5);
  chmod(machine.directory().c_str(), 0555);
  ASSERT_EQ(FileCreate(f, "open.cfg"), 0);
  EXPECT_EQ(FileWrite(f, "e\r\n", 3), 0);
  EXPECT_EQ(FileClose(f), 0);
  chmod(machine.directory().c_str(), 0755);
  EXPECT_EQ(machine.ReadFile("open.cfg"), "e\r\n");
  EXPECT_EQ(machine.ReadFile("locked.cfg"), "o\r\n");
}

TEST(DosFiles, ReadsStopAtTheSizeAtTheOpen) {
  TestMachine machine;
  machine.WriteFile("grows.dat", "0123456789");
  DosFile f;
  FileOpenChecked(f, "grows.dat");
  std::FILE* more = std::fopen((machine.directory() + "/grows.dat").c_str(), "ab");
  ASSERT_TRUE(more);
  std::fputs("abcdef", more);
  std::fclose(more);
  char buffer[32];
  EXPECT_EQ(FileSizeChecked(f), 10u);
  EXPECT_EQ(FileReadChecked(f, buffer, sizeof buffer), 10u);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_EQ(FileReadChecked(f, buffer, sizeof buffer), 0u);
  FileCloseChecked(f);
}

TEST(DosFiles, ExactNameWinsOverOtherCase) {
  TestMachine machine;
  machine.WriteFile("A.TXT", "upper");
  machine.WriteFile("a.txt", "lower");
  char found[64];
  ASSERT_TRUE(FindFileName("a.txt", found, sizeof found));
  EXPECT_STREQ(found, "a.txt");
  ASSERT_TRUE(FindFileName("A.txt", found, sizeof found));
  EXPECT_TRUE(std::string(found) == "a.txt" || std::string(found) == "A.TXT");
}

TEST(DosFiles, ExactReadThatMeetsTheEndIsError100) {
  TestMachine machine;
  machine.WriteFile("short.bin", std::string(10, 'z'));
  DosFile f;
  FileOpenChecked(f, "short.bin");
  uint8_t buffer[16];
  FileReadExact(f, buffer, 10);
  FileSeekChecked(f, 4);
  EXPECT_EQ(FileReadChecked(f, buffer, 16), 6u);
  FileSeekChecked(f, 4);
  EXPECT_EQ(ExitCodeOf([&] { FileReadExact(f, buffer, 7); }), 100);
}

TEST(DosFiles, SeekPastTheEndReadsNothing) {
  TestMachine machine;
  machine.WriteFile("tiny.bin", "abc");
  DosFile f;
  FileOpenChecked(f, "tiny.bin");
  EXPECT_EQ(FileSizeChecked(f), 3u);
  // A position computed below zero lands far past the end.
  FileSeekChecked(f, static_cast<uint32_t>(3 - 768));
  uint8_t buffer[768];
  EXPECT_EQ(FileReadChecked(f, buffer, sizeof buffer), 0u);
  EXPECT_EQ(ExitCodeOf([&] { FileReadExact(f, buffer, sizeof buffer); }), 100);
}

TEST(DosFiles, CheckedOpenOfMissingFileEndsWithItsError) {
  TestMachine machine;
  DosFile f;
  EXPECT_EQ(ExitCodeOf([&] { FileOpenChecked(f, "napos.mek"); }), 2);
  // The host tells the user what failed; the program itself says nothing.
  EXPECT_EQ(RunTimeErrorCode(), 2);
  EXPECT_STREQ(LastFailure(), "cannot open \"napos.mek\" (file not found)");
}

TEST(DosFiles, CreateReplacesTheFileOfAnyCase) {
  TestMachine machine;
  machine.WriteFile("KM.CFG", "old contents");
  DosFile f;
  FileCreateChecked(f, "km.cfg");
  FileWriteChecked(f, "e\r\n", 3);
  FileCloseChecked(f);
  EXPECT_EQ(machine.ReadFile("KM.CFG"), "e\r\n");
}

TEST(CommandTail, WordsAreRunsAboveSpace) {
  const struct {
    const char* tail;
    int words;
  } kCases[] = {{"", 0},
                {"   ", 0},
                {"a", 1},
                {"  intro  ", 1},
                {"a b", 2},
                {"a\tb", 2},
                {"a\x01"
                 "b",
                 2},
                {"x y z", 3},
                {"\x7F", 1},
                {"-", 1}};
  for (const auto& c : kCases) {
    TestMachineOptions options;
    options.settings.commandTail = c.tail;
    TestMachine machine(options);
    EXPECT_EQ(CommandWordCount(), c.words) << '"' << c.tail << '"';
  }
}

}  // namespace

namespace {

// An installed issue is read-only: what the programs write goes to the user's data folder,
// which reads look at first.
TEST(DosFiles, WritesGoToTheDataFolderWhichReadsLookAtFirst) {
  char pattern[] = "/tmp/kolibri-data-XXXXXX";
  std::string data = mkdtemp(pattern);
  TestMachineOptions options;
  options.settings.dataDirectory = data;
  TestMachine machine(options);
  machine.WriteFile("km.cfg", "o\r\n");
  machine.WriteFile("napos.mek", "issue");

  DosFile f;
  FileCreateChecked(f, "KM.CFG");
  FileWriteChecked(f, "e\r\n", 3);
  FileCloseChecked(f);
  EXPECT_EQ(machine.ReadFile("km.cfg"), "o\r\n");  // the issue's own copy is left alone
  EXPECT_TRUE(std::filesystem::exists(data + "/KM.CFG"));

  char bytes[4] = {};
  FileOpenChecked(f, "km.cfg");
  EXPECT_EQ(FileReadChecked(f, bytes, 3), 3u);
  FileCloseChecked(f);
  EXPECT_STREQ(bytes, "e\r\n");

  FileOpenChecked(f, "napos.mek");  // not in the data folder: the issue's
  EXPECT_EQ(FileReadChecked(f, bytes, 3), 3u);
  FileCloseChecked(f);
  EXPECT_EQ(std::string(bytes, 3), "iss");
  std::filesystem::remove_all(data);
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file the program creates is written beside its name and takes its place when it is closed,
// or when the program ends with it open, as DOS closes what a program leaves open: nobody sees
// it half made.
TEST(DosFiles, ACreatedFileTakesItsPlaceWhenClosed) {
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "closed" : "left open");
    char pattern[] = "/tmp/kolibri-data-XXXXXX";
    std::string data = mkdtemp(pattern);
    std::ofstream(data + "/km.cfg", std::ios::binary) << "o\r\n";
    {
      TestMachineOptions options;
      options.settings.dataDirectory = data;
      TestMachine machine(options);
      DosFile f;
      FileCreateChecked(f, "km.cfg");
      FileWriteChecked(f, "e\r\n", 3);
      EXPECT_EQ(Contents(data + "/km.cfg"), "o\r\n");
      if (closed) {
        FileCloseChecked(f);
        EXPECT_EQ(Contents(data + "/km.cfg"), "e\r\n");
      }
    }
    EXPECT_EQ(Contents(data + "/km.cfg"), "e\r\n");
    EXPECT_FALSE(std::filesystem::exists(data + "/km.cfg.part"));
    std::filesystem::remove_all(data);
  }
}

// Runs `write` with the file size limited to one byte when `limited`.
template <typename F>
void WithSizeLimit(bool limited, F&& write) {
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  if (limited) {
    rlimit one = saved;
    one.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &one);
  }
  write();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
}

// A write that finds no room (a full disk) or that the system refuses (a file size limit) is
// the run-time error it is on DOS, named with its real cause, and leaves the file that was
// there as it was; nothing is left beside it.
TEST(DosFiles, AFailedWriteLeavesWhatWasThere) {
  const struct {
    const char* what;
    bool fullDisk;  // else a file size limit of one byte
    const char* cause;
  } kCases[] = {{"full disk", true, "No space left on device"},
                {"size limit", false, "File too large"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FullDisk disk(std::map<std::string, std::string>{{"km.cfg", "o\r\n"}});
    if (c.fullDisk && !disk.ok()) {
      std::printf("(no full disk: this system refuses the test's mount)\n");
      continue;
    }
    char pattern[] = "/tmp/kolibri-data-XXXXXX";
    std::string data = c.fullDisk ? disk.path() : mkdtemp(pattern);
    if (!c.fullDisk) std::ofstream(data + "/km.cfg", std::ios::binary) << "o\r\n";
    TestMachineOptions options;
    options.settings.dataDirectory = data;
    TestMachine machine(options);
    DosFile f;
    ASSERT_EQ(FileCreate(f, "km.cfg"), 0);
    WithSizeLimit(!c.fullDisk, [&] { EXPECT_EQ(FileWrite(f, "e\r\n", 3), kErrorDiskWrite); });
    std::string failure = LastFailure();
    EXPECT_NE(failure.find(std::string("cannot write \"km.cfg\" (") + c.cause + ")"),
              std::string::npos)
        << failure;
    EXPECT_EQ(FileClose(f), 0);
    EXPECT_EQ(Contents(data + "/km.cfg"), "o\r\n");
    EXPECT_FALSE(std::filesystem::exists(data + "/km.cfg.part"));
    // The checked write ends the program with the error's number.
    ASSERT_EQ(FileCreate(f, "km.cfg"), 0);
    WithSizeLimit(!c.fullDisk, [&] {
      EXPECT_EQ(ExitCodeOf([&] { FileWriteChecked(f, "e\r\n", 3); }), kErrorDiskWrite);
    });
    FileClose(f);
    EXPECT_EQ(Contents(data + "/km.cfg"), "o\r\n");
    EXPECT_FALSE(std::filesystem::exists(data + "/km.cfg.part"));
    if (!c.fullDisk) std::filesystem::remove_all(data);
  }
}

}  // namespace

// An install keeps the programs in a folder of their own: a program that starts another finds
// it there first (by its name without regard to case, as DOS did), then in the current
// directory; neither is error 2.
TEST(DosFiles, AProgramStartedIsFoundInTheProgramsFolderFirst) {
  const struct {
    bool inPrograms, inCurrent;
    const char* ran;  // which copy ran, or nullptr for none
  } kCases[] = {{true, false, "programs"},
                {true, true, "programs"},
                {false, true, "current"},
                {false, false, nullptr}};
  for (const auto& c : kCases) {
    char pattern[] = "/tmp/kolibri-programs-XXXXXX";
    const std::string programs = mkdtemp(pattern);
    TestMachineOptions options;
    options.settings.programDirectory = programs;
    TestMachine machine(options);
    auto place = [](const std::string& path, const char* who) {
      std::ofstream(path) << "#!/bin/sh\necho " << who << " > ran\n";
      fs::permissions(path, fs::perms::owner_all);
    };
    if (c.inPrograms) place(programs + "/KRG.PRG", "programs");
    if (c.inCurrent) place(machine.directory() + "/krg.prg", "current");
    uint16_t error = DosExecute("krg.prg", "");
    if (c.ran) {
      EXPECT_EQ(error, 0) << c.ran;
      EXPECT_EQ(machine.ReadFile("ran"), std::string(c.ran) + "\n");
    } else {
      EXPECT_EQ(error, 2);
      EXPECT_EQ(machine.ReadFile("ran"), "");
    }
    fs::remove_all(programs);
  }
}

#include "platform/crt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/video.h"
#include "tests/support/machine.h"

namespace {

// Columns `from`-`to` of row `row` (1-based) as text.
std::string Cells(int row, int from = 1, int to = 80) {
  std::string text;
  for (int c = from; c <= to; ++c)
    text += static_cast<char>(TextBuffer[(row - 1) * 160 + (c - 1) * 2]);
  return text;
}

uint8_t Attribute(int column, int row) {
  return TextBuffer[(row - 1) * 160 + (column - 1) * 2 + 1];
}

std::string Padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

// Row r starts with the letter 'A' + r - 1.
void LetterRows() {
  for (int r = 1; r <= 25; ++r) {
    GotoXY(1, r);
    std::string letter(1, static_cast<char>('A' + r - 1));
    WriteString(letter.c_str());
  }
}

struct TextScreen : ::testing::Test {
  TestMachine machine;
  void SetUp() override {
    TextAttr = 0x07;
    ClrScr();
  }
};

TEST_F(TextScreen, ColoursMakeTheAttribute) {
  const struct {
    std::vector<std::pair<bool, uint8_t>> steps;  // (background?, colour)
    uint8_t attribute;
  } kCases[] = {
      {{{false, 14}}, 0x0E},
      {{{true, 1}, {false, 14}}, 0x1E},
      {{{false, 2 + 128}}, 0x82},             // blink
      {{{false, 0x14}}, 0x84},                // above 15 blinks too
      {{{true, 9}}, 0x17},                    // eight backgrounds
      {{{false, 4 + 128}, {true, 2}}, 0xA4},  // the background keeps the blink
      {{{true, 3}, {false, 5}}, 0x35},
  };
  for (const auto& c : kCases) {
    TextAttr = 0x07;
    for (auto [background, colour] : c.steps) {
      if (background) {
        TextBackground(colour);
      } else {
        TextColor(colour);
      }
    }
    EXPECT_EQ(TextAttr, c.attribute);
    WriteString("x");
    EXPECT_EQ(Attribute(WhereX() - 1, WhereY()), c.attribute);
  }
}

TEST_F(TextScreen, ClearScreenFillsWithTheColourAndHomes) {
  GotoXY(40, 10);
  TextBackground(1);
  ClrScr();
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(Cells(r), Padded(""));
    EXPECT_EQ(Attribute(80, r), 0x17);
  }
  for (auto [x, y] : {std::pair{0, 5}, {81, 1}, {1, 0}, {1, 26}}) {
    GotoXY(x, y);  // off the screen: ignored
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
  }
  GotoXY(80, 25);
  EXPECT_EQ(WhereX(), 80);
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(TextScreen, WriteWrapsAtColumn80) {
  GotoXY(75, 3);
  WriteString("0123456789");
  EXPECT_EQ(Cells(3, 75, 80), "012345");
  EXPECT_EQ(Cells(4, 1, 5), "6789 ");
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 4);
  // CR to column 1, LF down in the same column, backspace left, bell not shown.
  GotoXY(10, 6);
  WriteString("ab\ncd\rE\a\bF");
  EXPECT_EQ(Cells(6, 10, 12), "ab ");
  EXPECT_EQ(Cells(7, 1, 14), "F          cd ");
  EXPECT_EQ(WhereX(), 2);
  WriteLine("");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 8);
}

TEST_F(TextScreen, WritingPastRow25Scrolls) {
  LetterRows();
  GotoXY(79, 25);
  TextBackground(1);
  WriteString("xyz");
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(Cells(r, 1, 1)[0], 'A' + r) << r;
  EXPECT_EQ(Cells(24, 1, 1), "Y");
  EXPECT_EQ(Cells(24, 79, 80), "xy");
  EXPECT_EQ(Cells(25), Padded("z"));
  EXPECT_EQ(Attribute(80, 25), 0x17);  // the new row is blanked in the current colours
  EXPECT_EQ(WhereY(), 25);
  WriteLine("!");
  EXPECT_EQ(Cells(24), Padded("z!"));
  EXPECT_EQ(Cells(25), Padded(""));
  EXPECT_EQ(Cells(1, 1, 1), "C");
}

TEST_F(TextScreen, DeleteLineMovesTheRowsBelowUp) {
  LetterRows();
  GotoXY(5, 12);
  TextBackground(4);
  DelLine();
  for (int r = 1; r <= 11; ++r) EXPECT_EQ(Cells(r, 1, 1)[0], 'A' + r - 1) << r;
  for (int r = 12; r <= 24; ++r) EXPECT_EQ(Cells(r, 1, 1)[0], 'A' + r) << r;
  EXPECT_EQ(Cells(25), Padded(""));
  EXPECT_EQ(Attribute(1, 25), 0x47);
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 12);
  GotoXY(1, 25);
  LetterRows();
  GotoXY(1, 25);
  DelLine();
  EXPECT_EQ(Cells(24, 1, 1), "X");
  EXPECT_EQ(Cells(25), Padded(""));
}

// A prompt on row 4, then a line typed by the script.
struct LineInput {
  std::string line;
  uint32_t length;
};
LineInput TypeLine(const std::string& script, uint32_t capacity) {
  TestMachineOptions options;
  options.script = script;
  TestMachine machine(options);
  TextAttr = 0x07;
  ClrScr();
  GotoXY(1, 4);
  WriteString("Q: ");
  TextColor(2);
  char line[256];
  uint32_t length = ReadLine(line, capacity);
  return {line, length};
}

TEST(TextScreenInput, LineInputEditing) {
  const struct {
    const char* script;
    uint32_t capacity;
    const char* line;
  } kCases[] = {
      {"type abc\nkey Backspace\ntype d\nkey Enter", 127, "abd"},
      {"type abc\nkey Esc\ntype xy\nkey Enter", 127, "xy"},
      {"type a\nkey Tab\nkey Up\nkey F1\ntype b\nkey Enter", 127, "ab"},  // ignored
      {"type abcdef\nkey Enter", 4, "abc"},                               // at most 3
      {"key Backspace\nkey Esc\ntype a\nkey Enter", 127, "a"},
      {"key Enter", 127, ""},
      {"type $0A\nkey Enter", 127, "$0A"},
  };
  for (const auto& c : kCases) {
    LineInput got = TypeLine(c.script, c.capacity);
    EXPECT_EQ(got.line, c.line) << c.script;
    EXPECT_EQ(got.length, std::string(c.line).size());
    EXPECT_EQ(Cells(4), Padded(std::string("Q: ") + c.line)) << c.script;
    for (size_t i = 0; i < got.line.size(); ++i) EXPECT_EQ(Attribute(4 + i, 4), 0x02);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 5);
  }
}

TEST(TextScreenInput, BackspaceReachesBackOverTheWrap) {
  TestMachineOptions options;
  options.script = "type abcde\nkey Backspace\nkey Backspace\nkey Backspace\nkey Enter";
  TestMachine machine(options);
  GotoXY(78, 4);
  char line[16];
  ReadLine(line, sizeof line);
  EXPECT_STREQ(line, "ab");
  EXPECT_EQ(Cells(4, 78, 80), "ab ");
  EXPECT_EQ(Cells(5), Padded(""));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 5);
}

TEST(TextScreenBreak, EchoedAtAKeyboardRead) {
  TestMachineOptions options;
  options.script = "type ab\nwait 100\nkey Ctrl-Break";
  TestMachine machine(options);
  GotoXY(1, 4);
  WriteString("Q: ");
  char line[16];
  EXPECT_EQ(ExitCodeOf([&] { ReadLine(line, sizeof line); }), 255);
  EXPECT_EQ(Cells(4), Padded("Q: ab^C"));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 5);
}

TEST(TextScreenBreak, EchoedAtAScreenWrite) {
  TestMachine machine;
  GotoXY(10, 25);
  KeyboardHostBreak();
  EXPECT_EQ(ExitCodeOf([] { WriteString("xyz"); }), 255);
  EXPECT_EQ(Cells(24, 10, 12), "^C ");  // the line end scrolled the screen
  EXPECT_EQ(Cells(25), Padded(""));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
}

}  // namespace

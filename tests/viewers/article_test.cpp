#include "viewers/article.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/draw.h"
#include "graphics/font8x16.h"
#include "graphics/framebuffer.h"
#include "graphics/layout.h"
#include "graphics/mouse.h"
#include "platform/video.h"
#include "shell/menu.h"
#include "shell/reader.h"
#include "tests/support/machine.h"

namespace {

struct Point {
  int x, y;
  int waitBefore = 300;  // ms
};
constexpr Point Centre(const ScreenArea& a) {
  return {a.CentreX(), a.CentreY()};
}
constexpr Point kNext = Centre(kNextButton), kPrev = Centre(kPrevButton),
                kBack = Centre(kBackButton), kExit = Centre(kExitButton),
                kClock = Centre(kClockButton), kCdPlayer = Centre(kCdButton),
                kRotozoomA = Centre(kRotozoomLeft), kRotozoomB = Centre(kRotozoomRight),
                kEndClock{5, 5, 3000};  // once the clock face is drawn

// Sprite colours of the two arrow buttons and the background's colour.
constexpr uint8_t kPrevSprite = 11, kNextSprite = 22, kBackground = 33;

constexpr uint32_t kOffset = 21;  // the article's offset: another article's bytes come first

// Text bytes offset by the store's constant.
std::string Keyed(const std::string& text) {
  std::string s = text;
  for (char& c : s) c = static_cast<char>(StoreByte(static_cast<uint8_t>(c)));
  return s;
}

// Lines "Line 1" ... with CR LF, after `kOffset` bytes of another article.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

std::string Article(const std::string& text) {
  return Keyed(std::string(kOffset - 2, 'z') + "\r\n" + text);
}

// The content area (rows 100-381) as it should look.
struct Content {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 282, 0);
  // Glyph `ch` at column c of page line r, as the reader draws it.
  void Glyph(int r, int c, uint8_t ch, uint8_t colour) {
    if (ch <= 13) return;
    for (int y = 0; y < 16; ++y) {
      for (int k = 0; k < 8; ++k) {
        if (Font8x16[ch * 16 + y] & (0x80 >> k))
          pixels[(88 + 16 * r + y - 100) * 640 + 8 * c + k] = colour;
      }
    }
  }
  void Line(int r, const std::string& text, uint8_t colour, int from = 0) {
    for (size_t c = 0; c < text.size(); ++c) {
      Glyph(r, from + static_cast<int>(c), static_cast<uint8_t>(text[c]), colour);
    }
  }
};

uint8_t Pixel(int x, int y) {
  return VideoMemory[y * 640 + x];
}

::testing::AssertionResult ContentIs(const Content& want) {
  for (int y = 100; y <= 381; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (Pixel(x, y) != want.pixels[(y - 100) * 640 + x]) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << int{Pixel(x, y)} << ", want "
               << int{want.pixels[(y - 100) * 640 + x]} << " (line " << (y - 88) / 16 << ", column "
               << x / 8 << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A number box: black, with `text` at (x + 2, 385) in `colour`.
::testing::AssertionResult BoxShows(int x1, const std::string& text, uint8_t colour) {
  for (int y = 383; y < 400; ++y) {  // row 400 is shared with the arrow buttons
    for (int x = x1; x <= x1 + 28; ++x) {
      int c = (x - x1 - 2) / 8, row = y - 385;
      uint8_t want = 0;
      if (x >= x1 + 2 && c < static_cast<int>(text.size()) && row >= 0 && row < 16) {
        uint8_t ch = static_cast<uint8_t>(text[c]);
        if (Font8x16[ch * 16 + row] & (0x80 >> ((x - x1 - 2) % 8))) want = colour;
      }
      if (Pixel(x, y) != want) {
        return ::testing::AssertionFailure()
               << "box at " << x1 << ": pixel (" << x << ", " << y << ") is " << int{Pixel(x, y)};
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// What the previous and next arrow buttons show: a sprite colour, the background or 0.
std::pair<int, int> Arrows() {
  return {Pixel(230, 405), Pixel(430, 405)};
}

struct Reader : ::testing::Test {
  std::unique_ptr<TestMachine> machine;
  std::string tracePath;

  // Opens an article of the store `store` and clicks the points in turn; returns the exit
  // code, or -1 when the reader returned.
  int Read(const std::string& store, int16_t lines, const std::vector<Point>& clicks,
           uint32_t offset = kOffset, bool trace = false) {
    TestMachineOptions options;
    for (const Point& p : clicks) {
      options.script += "wait " + std::to_string(p.waitBefore) + "\nclick " + std::to_string(p.x) +
                        " " + std::to_string(p.y) + "\n";
    }
    options.script += "wait 300\nmove 5 5\nwait 300\n";
    if (trace) {
      tracePath = ::testing::TempDir() + "article_trace_" + std::to_string(getpid()) + ".txt";
      options.settings.tracePath = tracePath;
    }
    machine.reset();  // one machine at a time
    machine = std::make_unique<TestMachine>(options);
    if (!store.empty()) machine->WriteFile("km06.tad", store);
    machine->WriteFile("tudhat.tad", std::string(9963, static_cast<char>(kPrevSprite)) +
                                         std::string(9963, static_cast<char>(kNextSprite)));
    std::string mek(307200, static_cast<char>(kBackground));
    mek += std::string(768, 0);
    machine->WriteFile("alap2.mek", mek);
    machine->WriteFile("ejjel.mek", mek);
    SetGraphicsMode();
    ResetMouse();
    SetMouseRange();
    BlankPrevArrow();  // as menu page 1 leaves them
    DrawNextArrow();
    MenuPage = 1;
    ArrowState = 1;
    TextColour = 245;
    return ExitCodeOf([&] { ShowArticle(lines, "any.tad", offset); });
  }

  void TearDown() override {
    machine.reset();
    if (!tracePath.empty()) std::remove(tracePath.c_str());
  }

  std::string Trace() const {
    std::ifstream in(tracePath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

constexpr int kStillReading = 124;  // the script ran out with the reader still open

TEST(ArticlePages, CountIsTheRoundedQuotientRaisedWhenShort) {
  const struct {
    int16_t lines, pages;
  } kCases[] = {{1, 1},    {8, 1},      {9, 1},      {16, 1},      {17, 1}, {18, 2},
                {25, 2},   {26, 2},     {34, 2},     {35, 3},      {43, 3}, {44, 3},
                {520, 31}, {4420, 260}, {4421, 260}, {32767, 260}, {0, 0}};
  for (const auto& c : kCases) EXPECT_EQ(ArticlePageCount(c.lines), c.pages) << c.lines;
}

TEST_F(Reader, PagesArrowsAndBoxes) {
  const struct { int16_t lines, pages; } kCases[] = {{17, 1}, {18, 2}, {34, 2}, {35, 3}};
  for (const auto& c : kCases) {
    for (int page = 1; page <= c.pages; ++page) {
      SCOPED_TRACE(std::to_string(c.lines) + " lines, page " + std::to_string(page));
      std::vector<Point> clicks(page - 1, kNext);
      if (page == c.pages) clicks.push_back(kNext);  // disabled on the last page
      if (page == 1) clicks.push_back(kPrev);        // disabled on the first
      ASSERT_EQ(Read(Article(NumberedLines(c.lines)), c.lines, clicks), kStillReading);
      EXPECT_EQ(PageCount, c.pages);
      EXPECT_EQ(PageNumber, page);
      Content want;
      for (int i = (page - 1) * 17 + 1; i <= c.lines && i <= page * 17; ++i) {
        want.Line(i - (page - 1) * 17, "Line " + std::to_string(i), 245);
      }
      EXPECT_TRUE(ContentIs(want));
      EXPECT_TRUE(BoxShows(248, std::to_string(c.pages), 245));
      EXPECT_TRUE(BoxShows(373, std::to_string(page), 245));
      EXPECT_EQ(Arrows().first, page > 1 ? kPrevSprite : 0);
      EXPECT_EQ(Arrows().second, page < c.pages ? kNextSprite : 0);
      int state = c.pages == 1 ? 0 : page == 1 ? 1 : page == c.pages ? 3 : 2;
      EXPECT_EQ(ArrowState, state);
      EXPECT_EQ(PageStarts[page], kOffset + NumberedLines((page - 1) * 17).size());
    }
  }
}

TEST_F(Reader, BackwardsShowsTheSameBytesInPlainColour) {
  // Page 1 ends in the highlight colour, which is still in force where page 2 begins.
  std::string text = NumberedLines(16) +
                     "\xAF"
                     "End of one\r\n" +
                     "Two\r\n" + NumberedLines(33);
  std::string store = Article(text);

  ASSERT_EQ(Read(store, 51, {kNext}), kStillReading);
  Content forwards;
  forwards.Line(1, "Two", 218);
  for (int i = 1; i <= 16; ++i) forwards.Line(1 + i, "Line " + std::to_string(i), 218);
  EXPECT_TRUE(ContentIs(forwards));
  EXPECT_TRUE(BoxShows(373, "2", 218));
  uint32_t start2 = PageStarts[2], start3 = PageStarts[3];

  ASSERT_EQ(Read(store, 51, {kNext, kNext, kPrev}), kStillReading);
  EXPECT_EQ(PageNumber, 2);
  EXPECT_EQ(PageStarts[2], start2);
  EXPECT_EQ(PageStarts[3], start3);
  Content backwards;
  backwards.Line(1, "Two", 245);
  for (int i = 1; i <= 16; ++i) backwards.Line(1 + i, "Line " + std::to_string(i), 245);
  EXPECT_TRUE(ContentIs(backwards));
  EXPECT_TRUE(BoxShows(248, "3", 245));
  EXPECT_TRUE(BoxShows(373, "2", 245));
  EXPECT_EQ(Arrows(), std::make_pair(int{kPrevSprite}, int{kNextSprite}));
  EXPECT_EQ(ArrowState, 2);
}

TEST_F(Reader, LinesAndColourCodes) {
  struct Glyph {
    int row, column;
    uint8_t ch, colour;
  };
  const struct {
    const char* name;
    std::string text;
    int16_t lines;
    std::vector<Glyph> glyphs;
    uint16_t colourAfter;
  } kCases[] = {
      {"highlighted word",
       "\xAF"
       "Abcde\xAE"
       "f\r\n",
       1,
       {{1, 0, 'A', 218},
        {1, 1, 'b', 218},
        {1, 2, 'c', 218},
        {1, 3, 'd', 218},
        {1, 4, 'e', 218},
        {1, 5, 'f', 245}},
       245},
      {"all five in order",
       "\xAF\xAE\xAD\xAB\xAC"
       "x\r\n",
       1,
       {{1, 0, 'x', 147}},
       147},
      {"earlier code after a later one is a character",
       "\xAE\xAF"
       "x\r\n",
       1,
       {{1, 0, 0xAF, 245}, {1, 1, 'x', 245}},
       245},
      {"light blue then green",
       "\xAC\xAB"
       "x\r\n",
       1,
       {{1, 0, 0xAB, 147}, {1, 1, 'x', 147}},
       147},
      {"the same code twice",
       "\xAF\xAF"
       "x\r\n",
       1,
       {{1, 0, 0xAF, 218}, {1, 1, 'x', 218}},
       218},
      {"code before the line end",
       "ab\xAD\r\n"
       "c\r\n",
       2,
       {{1, 0, 'a', 245}, {1, 1, 'b', 245}, {2, 0, 'c', 95}},
       95},
      {"code right before the line feed",
       "ab\xAB\n"
       "c\r\n",
       2,
       {{1, 0, 'a', 245}, {1, 1, 'b', 245}, {2, 0, 'c', 126}},
       126},
      {"undrawn bytes take columns",
       "\x01"
       "A\tB\r\n",
       1,
       {{1, 1, 'A', 245}, {1, 3, 'B', 245}},
       245},
      {"empty line", "A\r\n\r\nB\r\n", 3, {{1, 0, 'A', 245}, {3, 0, 'B', 245}}, 245},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Read(Article(c.text), c.lines, {}), kStillReading);
    Content want;
    for (const Glyph& g : c.glyphs) want.Glyph(g.row, g.column, g.ch, g.colour);
    EXPECT_TRUE(ContentIs(want));
    EXPECT_EQ(TextColour, c.colourAfter);
  }
}

TEST_F(Reader, ExcursionsComeBackToTheSamePage) {
  // Three pages; page 1 ends in red, page 2 in green.
  std::vector<std::string> lines;
  std::string text;
  for (int i = 1; i <= 51; ++i) {
    lines.push_back(i == 17 ? "End of one" : i == 34 ? "End of two" : "Line " + std::to_string(i));
    text += lines.back() + (i == 17 ? "\xAD" : i == 34 ? "\xAB" : "") + "\r\n";
  }
  const struct {
    const char* name;
    std::vector<Point> clicks;
    int16_t page;
    uint8_t colour;     // the colour the page is drawn in again
    uint8_t boxColour;  // the colour it ends in
    std::pair<int, int> arrows;
    uint16_t arrowState;
    const char* exec;  // the program started, as the trace shows it
  } kCases[] = {
      {"clock", {kNext, kClock, kEndClock}, 2, 245, 126, {kPrevSprite, kNextSprite}, 2, nullptr},
      // The background shows both arrows again; the reader blacks out what the page lacks.
      {"CD player", {kCdPlayer}, 1, 95, 95, {0, kNextSprite}, 1, "exec krg.prg \n"},
      {"rotozoom left",
       {kNext, kRotozoomA},
       2,
       126,
       126,
       {kBackground, kBackground},
       2,
       "exec durudare.v6 \n"},
      {"rotozoom right",
       {kNext, kNext, kRotozoomB},
       3,
       126,
       126,
       {kBackground, 0},
       3,
       "exec durudare.v6 a\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Read(Article(text), 51, c.clicks, kOffset, true), kStillReading);
    EXPECT_EQ(PageNumber, c.page);
    Content want;
    for (int r = 1; r <= 17; ++r) want.Line(r, lines[(c.page - 1) * 17 + r - 1], c.colour);
    EXPECT_TRUE(ContentIs(want));
    EXPECT_TRUE(BoxShows(373, std::to_string(c.page), c.boxColour));
    EXPECT_EQ(Arrows(), c.arrows);
    EXPECT_EQ(ArrowState, c.arrowState);
    std::string trace = Trace();
    if (c.exec) {
      EXPECT_NE(trace.find(c.exec), std::string::npos) << trace;
    }
  }
}

TEST_F(Reader, BackButtonReturnsToTheMenuPage) {
  EXPECT_EQ(Read(Article(NumberedLines(35)), 35, {kNext, kBack}), -1);
  EXPECT_EQ(LeaveReader, 1);
  EXPECT_EQ(ArticleStore.handle, -1);
  EXPECT_EQ(ArrowState, 1);
  EXPECT_EQ(Arrows(), std::make_pair(0, int{kNextSprite}));
  EXPECT_TRUE(BoxShows(373, "", 0));
  EXPECT_TRUE(PointerShown);
}

TEST_F(Reader, ExitButtonEndsTheProgram) {
  EXPECT_EQ(Read(Article(NumberedLines(35)), 35, {kNext, kExit}), 0);
  EXPECT_EQ(ArticleStore.handle, -1);
}

// The edges as the reader has them, inclusive; the menu's tests pin the same pixels. The mouse's
// range ends at y = 465, above the bar's bottom edge.
TEST_F(Reader, ButtonsActOnlyInsideTheirEdges) {
  const struct {
    Point click;
    int exitCode;  // kStillReading, -1 (back to the menu) or 0 (the program ended)
    int16_t page;  // while still reading
  } kCases[] = {
      {{328, 408}, kStillReading, 2},
      {{434, 465}, kStillReading, 2},
      {{327, 440}, kStillReading, 1},
      {{435, 440}, kStillReading, 1},
      {{380, 407}, kStillReading, 1},
      {{124, 408}, -1, 0},
      {{182, 465}, -1, 0},
      {{123, 440}, kStillReading, 1},
      {{183, 440}, kStillReading, 1},
      {{150, 407}, kStillReading, 1},
      {{461, 408}, 0, 0},
      {{529, 465}, 0, 0},
      {{460, 440}, kStillReading, 1},
      {{530, 440}, kStillReading, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.click.x) + "," + std::to_string(c.click.y));
    ASSERT_EQ(Read(Article(NumberedLines(35)), 35, {c.click}), c.exitCode);
    if (c.exitCode == kStillReading) {
      EXPECT_EQ(PageNumber, c.page);
    }
  }
}

TEST_F(Reader, StoreThatCannotBeOpenedChangesNothing) {
  TestMachineOptions options;
  machine = std::make_unique<TestMachine>(options);
  SetGraphicsMode();
  std::vector<uint8_t> picture(640 * 480);
  for (uint32_t a = 0; a < picture.size(); ++a) picture[a] = static_cast<uint8_t>(a % 7);
  StoreOnCard(0, picture.data(), picture.size());
  ArrowState = 1;
  TextColour = 95;
  EXPECT_EQ(ExitCodeOf([] { ShowArticle(34, "be.tad", 0); }), -1);
  for (uint32_t a = 0; a < 640 * 480; ++a) ASSERT_EQ(VideoMemory[a], a % 7) << a;
  EXPECT_EQ(ArrowState, 1);
  EXPECT_EQ(TextColour, 95);
  EXPECT_EQ(ArticleStore.handle, -1);
}

// Stores that break the format's limits: drawn as far as they go, inside every buffer.
TEST_F(Reader, PageOverItsBufferIsReadOn) {
  std::string line;
  for (int c = 0; c < 79; ++c) line += std::string(c % 2 ? "\xAE" : "\xAF") + "x";
  line += "\r\n";  // 160 bytes: 17 such lines take 2720
  std::string text;
  for (int i = 0; i < 17; ++i) text += line;
  text += "After\r\n";

  ASSERT_EQ(Read(Article(text), 18, {}), kStillReading);
  Content page1;
  for (int r = 1; r <= 17; ++r) {
    for (int c = 0; c < 79; ++c) page1.Glyph(r, c, 'x', c % 2 ? 245 : 218);
  }
  EXPECT_TRUE(ContentIs(page1));
  EXPECT_EQ(PageStarts[2], kOffset + 17 * line.size());

  ASSERT_EQ(Read(Article(text), 18, {kNext}), kStillReading);
  Content page2;  // in the colour that page 1 ended in
  page2.Line(1, "After", 218);
  EXPECT_TRUE(ContentIs(page2));
}

TEST_F(Reader, LineOverEightyColumnsStopsAtTheEdge) {
  ASSERT_EQ(Read(Article(std::string(200, 'y') + "\r\nNext\r\n"), 2, {}), kStillReading);
  Content want;
  want.Line(1, std::string(80, 'y'), 245);
  want.Line(2, "Next", 245);
  EXPECT_TRUE(ContentIs(want));
}

TEST_F(Reader, ArticleOverTwoHundredSixtyPagesStopsAtTheLast) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "L\r\n";
  ASSERT_EQ(Read(Article(text), 5000, std::vector<Point>(261, kNext)), kStillReading);
  EXPECT_EQ(PageCount, 260);
  EXPECT_EQ(PageNumber, 260);
  EXPECT_EQ(PageStarts[261], kOffset + 260 * 17 * 3);
  EXPECT_TRUE(BoxShows(248, "260", 245));
  EXPECT_EQ(Arrows(), std::make_pair(int{kPrevSprite}, 0));
}

TEST_F(Reader, PageWithoutLineFeedsReadsOneSegmentAtMost) {
  // 4 MB of letters: the first page takes 42 buffers (64512 bytes) and ends there; the next
  // page goes on from there.
  ASSERT_EQ(Read(Article(std::string(4 << 20, 'z')), 40, {kNext}), kStillReading);
  EXPECT_EQ(PageStarts[2], kOffset + 42 * 1536);
  EXPECT_EQ(PageStarts[3], kOffset + 2 * 42 * 1536);
  Content want;
  want.Line(1, std::string(80, 'z'), 245);
  EXPECT_TRUE(ContentIs(want));
}

TEST_F(Reader, StoreEndingInsideAPage) {
  const struct {
    const char* name;
    uint32_t offset;
    std::vector<std::string> lines;
    uint32_t nextStart;
  } kCases[] = {
      {"last line cut", kOffset, {"One", "Two", "Thr"}, kOffset + 13},
      {"offset past the end", 100000, {}, 100000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Read(Article("One\r\nTwo\r\nThr"), 5, {}, c.offset), kStillReading);
    Content want;
    for (size_t r = 0; r < c.lines.size(); ++r) want.Line(static_cast<int>(r + 1), c.lines[r], 245);
    EXPECT_TRUE(ContentIs(want));
    EXPECT_EQ(PageStarts[2], c.nextStart);
    EXPECT_TRUE(BoxShows(373, "1", 245));
  }
}

}  // namespace

#include "shell/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp852.h"
#include "graphics/framebuffer.h"
#include "graphics/mouse.h"
#include "platform/mouse.h"
#include "shell/dispatch.h"
#include "shell/shell.h"
#include "tests/support/machine.h"

namespace {

std::string RowText(int column, int row) {
  const uint8_t* r = MenuTables[column - 1].rows[row - 1];
  return std::string(reinterpret_cast<const char*>(r + 1), r[0]);
}

TEST(MenuTables, RowsAreAsTheMagazinePrintsThem) {
  for (int column = 1; column <= 7; ++column) {
    EXPECT_EQ(RowText(column, 1), std::string(33, '_'));
    EXPECT_EQ(RowText(column, 2).size(), 33u);
    EXPECT_EQ(RowText(column, 3), std::string(33, '-'));
  }
  for (int row = 1; row <= 14; ++row) EXPECT_EQ(RowText(8, row), "");
  constexpr auto kWhole = ToCp852<33>("A szerkesztőség & készítők .../Km");
  EXPECT_EQ(RowText(1, 5), std::string(reinterpret_cast<const char*>(kWhole.bytes + 1), 33));
  EXPECT_EQ(RowText(1, 12).size(), 23u);
  EXPECT_EQ(RowText(1, 13), "");
  EXPECT_EQ(RowText(6, 14), ".....");
  EXPECT_EQ(RowText(2, 2), std::string(12, ' ') + "Alkatg\x82p" + std::string(13, ' '));
  // Rows with a credit fill all 33 characters; picture rows end in "[Gfx]".
  for (auto [column, row] :
       {std::pair{1, 4}, {1, 11}, {2, 4}, {3, 8}, {4, 5}, {4, 8}, {4, 9}, {5, 6}, {6, 5}, {7, 4}}) {
    EXPECT_EQ(RowText(column, row).size(), 33u) << column << "/" << row;
  }
  for (int row = 6; row <= 13; ++row) EXPECT_EQ(RowText(6, row).substr(28), "[Gfx]");
  EXPECT_EQ(RowText(6, 5)[0], ' ');
  EXPECT_EQ(RowText(4, 8).substr(29), " /Km");
}

// A row's text in UTF-8.
std::string RowUtf8(int column, int row) {
  std::string out;
  for (char c : RowText(column, row)) {
    char32_t cp = Cp852ToUnicode(static_cast<uint8_t>(c));
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

TEST(MenuTables, EveryDispatchCodeNamesARowWithItsTitle) {
  for (const auto& e : kDispatchTable) {
    int column = (e.code - 1) / 14 + 1, row = (e.code - 1) % 14 + 1;
    EXPECT_GE(row, 4) << int(e.code);  // below the column's heading
    // The title begins the row, after any indent, and a space or the row's end follows it.
    std::string text = RowUtf8(column, row);
    text.erase(0, text.find_first_not_of(' '));
    std::string title = e.title;
    EXPECT_EQ(text.substr(0, title.size()), title) << int(e.code);
    EXPECT_TRUE(text.size() == title.size() || text[title.size()] == ' ')
        << int(e.code) << ": " << text;
  }
}

struct Hits : ::testing::Test {
  TestMachine machine;
  void SetUp() override {
    machine.WriteFile("tudhat.tad", std::string(190205, '\x11'));
    SetGraphicsMode();
    ResetMouse();
    SetMouseRange();
    MenuPage = 1;
    ArrowState = 1;
    QuitRequested = 0;
    DrawMenuColumns(1);
  }
  uint8_t At(int x, int y) {
    MouseHostMove(x, y);
    return MenuHit();
  }
};

// The edges below are written as pixels, not read from graphics/layout.h: they pin the table.
TEST_F(Hits, RowsAndTheGapsBetweenThem) {
  const struct {
    int page, x, y;
    uint8_t code;
  } kCases[] = {
      {1, 100, 97, 1},   {1, 100, 115, 1},  {1, 100, 116, 0},   {1, 100, 117, 2},
      {1, 100, 135, 2},  {1, 100, 136, 0},  {1, 100, 137, 3},   {1, 100, 157, 4},
      {1, 100, 175, 4},  {1, 25, 160, 4},   {1, 287, 160, 4},   {1, 24, 160, 0},
      {1, 288, 160, 0},  {1, 345, 160, 18}, {1, 607, 160, 18},  {1, 608, 160, 0},
      {1, 344, 160, 0},  {1, 300, 160, 0},  {1, 100, 96, 0},    {1, 100, 375, 14},
      {1, 100, 376, 0},  {1, 100, 377, 0},  {1, 400, 137, 17},  {2, 100, 157, 32},
      {3, 400, 357, 84}, {4, 100, 375, 98}, {4, 400, 117, 100}, {4, 607, 375, 112},
  };
  for (const auto& c : kCases) {
    MenuPage = static_cast<uint16_t>(c.page);
    DrawMenuColumns(MenuPage);
    EXPECT_EQ(At(c.x, c.y), c.code) << "page " << c.page << " at " << c.x << "," << c.y;
  }
}

TEST_F(Hits, ExitButtonSetsTheFlagOnlyInsideItsEdges) {
  const struct {
    int x, y;
    bool quits;
  } kCases[] = {
      {461, 408, true}, {529, 475, true}, {460, 440, false}, {530, 440, false}, {495, 407, false}};
  for (const auto& c : kCases) {
    QuitRequested = 0;
    EXPECT_EQ(At(c.x, c.y), 0);
    EXPECT_EQ(QuitRequested, c.quits ? 1 : 0) << c.x << "," << c.y;
  }
}

TEST_F(Hits, ArrowsPageAndStopAtTheEnds) {
  At(250, 440);  // previous on page 1
  EXPECT_EQ(MenuPage, 1);
  At(328, 408);
  EXPECT_EQ(MenuPage, 2);
  EXPECT_EQ(ArrowState, 2);
  At(434, 475);
  At(380, 440);
  EXPECT_EQ(MenuPage, 4);
  EXPECT_EQ(ArrowState, 3);
  At(380, 440);  // next on page 4
  EXPECT_EQ(MenuPage, 4);
  At(327, 440);  // just outside the next arrow
  At(204, 440);  // just outside the previous arrow
  EXPECT_EQ(MenuPage, 4);
  At(205, 440);
  At(311, 440);
  At(250, 440);
  EXPECT_EQ(MenuPage, 1);
  EXPECT_EQ(ArrowState, 1);
}

TEST_F(Hits, TopStripBetweenItsTwoAreasStartsNothing) {
  EXPECT_EQ(At(330, 40), 0);
  EXPECT_EQ(MenuPage, 1);
}

}  // namespace

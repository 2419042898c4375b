#include "shell/menu.h"

#include "base/cp852.h"
#include "graphics/draw.h"
#include "graphics/framebuffer.h"
#include "graphics/layout.h"
#include "graphics/mouse.h"
#include "shell/clockscreen.h"
#include "shell/companion.h"
#include "shell/shell.h"

uint16_t MenuPage = 1;

namespace {

using Row = Cp852Text<kMenuRowLength>;

constexpr Row Repeat(char c) {
  Row row;
  for (int i = 1; i <= kMenuRowLength; ++i) row.bytes[i] = static_cast<uint8_t>(c);
  row.bytes[0] = kMenuRowLength;
  return row;
}

// A title padded with spaces before and after.
template <size_t M>
constexpr Row Title(int before, const char (&utf8)[M], int after) {
  Row text = ToCp852<kMenuRowLength>(utf8);
  Row row;
  int n = 0;
  for (int i = 0; i < before; ++i) row.bytes[1 + n++] = ' ';
  for (int i = 1; i <= text.bytes[0]; ++i) row.bytes[1 + n++] = text.bytes[i];
  for (int i = 0; i < after; ++i) row.bytes[1 + n++] = ' ';
  if (n != kMenuRowLength) throw "a column title fills the row exactly";
  row.bytes[0] = static_cast<uint8_t>(n);
  return row;
}

// Title, a space, a dot leader and "/" with the credit, 33 characters in all.
template <size_t M>
constexpr Row Leader(const char (&utf8)[M], bool spaceBeforeSlash = false) {
  constexpr char kCredit[] = "/Km";
  Row row = ToCp852<kMenuRowLength>(utf8);
  int n = row.bytes[0];
  row.bytes[1 + n++] = ' ';
  int tail = 3 + (spaceBeforeSlash ? 1 : 0);
  while (n < kMenuRowLength - tail) row.bytes[1 + n++] = '.';
  if (spaceBeforeSlash) row.bytes[1 + n++] = ' ';
  for (int i = 0; i < 3; ++i) row.bytes[1 + n++] = static_cast<uint8_t>(kCredit[i]);
  if (n != kMenuRowLength) throw "a leader row fills the row exactly";
  row.bytes[0] = static_cast<uint8_t>(n);
  return row;
}

// A scene picture row: title, " <-" and the credit, spaces, "[Gfx]" at the end.
template <size_t M>
constexpr Row Picture(const char (&utf8)[M]) {
  constexpr char kCredit[] = " <-Km";
  constexpr char kMark[] = "[Gfx]";
  Row row = ToCp852<kMenuRowLength>(utf8);
  int n = row.bytes[0];
  for (int i = 0; i < 5; ++i) row.bytes[1 + n++] = static_cast<uint8_t>(kCredit[i]);
  while (n < kMenuRowLength - 5) row.bytes[1 + n++] = ' ';
  for (int i = 0; i < 5; ++i) row.bytes[1 + n++] = static_cast<uint8_t>(kMark[i]);
  row.bytes[0] = static_cast<uint8_t>(n);
  return row;
}

template <size_t M>
constexpr Row Text(const char (&utf8)[M]) {
  return ToCp852<kMenuRowLength>(utf8);
}

constexpr Row kEmpty{};

constexpr MenuColumn Column(const Row (&rows)[kMenuRows]) {
  MenuColumn column{};
  for (int r = 0; r < kMenuRows; ++r) {
    for (int i = 0; i <= kMenuRowLength; ++i) column.rows[r][i] = rows[r].bytes[i];
  }
  return column;
}

constexpr Row kFrame = Repeat('_');
constexpr Row kSeparator = Repeat('-');

}  // namespace

constexpr MenuColumn MenuTables[kMenuColumns] = {
    Column({kFrame, Title(13, "AlaCOOL", 13), kSeparator, Leader("Beröffenés"),
            Text("A szerkesztőség & készítők .../Km"), Text("Használat előtt elolvasandó ../Km"),
            Text("A beépített CD-lejátszóról .../Km"), Text("Feltételek ha írsz .........../Km"),
            Text("Kolibrimag logó .............[Km]"), Text("Korábbi számok .............../Km"),
            Leader("Lemezek védelmében"), Text("A következő számból ..."), kEmpty, kEmpty}),
    Column({kFrame, Title(12, "Alkatgép", 13), kSeparator, Leader("Processzor index"),
            Leader("Processzorok nevei"), Leader("Tömörítők tesztje"), kEmpty, kEmpty, kEmpty,
            kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}),
    Column({kFrame, Title(12, "Poénzóna", 13), kSeparator, Leader("Válogatott viccek 6."),
            Leader("Válogatott viccek 7."), Leader("Válogatott viccek 8."),
            Leader("Válogatott viccek 9."), Leader("Válogatott viccek 10."), kEmpty, kEmpty, kEmpty,
            kEmpty, kEmpty, kEmpty}),
    Column({kFrame, Title(10, "Hang-szín-tér", 10), kSeparator,
            Text("Kolibrimag Korong v1.21 infó ./Km"), Leader("Lemezújdonságok"),
            Leader("Új PolyGram árkódok"), Leader("Műholdas adásfrekvenciák"),
            Leader("Sztárok mondták", true), Text("Garfield 16 színben ...[KmStúdió]"), kEmpty,
            kEmpty, kEmpty, kEmpty, kEmpty}),
    Column({kFrame, Title(12, "Külvilág", 13), kSeparator, Leader("Mitől csúszik a jég ?"),
            Leader("Lélektani kenyérár"), Leader("A \"könnyű\" halál"), kEmpty, kEmpty, kEmpty,
            kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}),
    Column({kFrame, Title(14, "Scene", 14), kSeparator, Leader("Magyar lemezújságok"),
            Leader(" Scene grafikák"), Picture("Total Aggressive"), Picture("Eyeunivr"),
            Picture("Metal"), Picture("Evildick"), Picture("Naga"), Picture("Pain"),
            Picture("Smok"), Picture("Riptide"), Text(".....")}),
    Column({kFrame, Title(8, "Fraktálok világa", 9), kSeparator, Leader("Fraktálok  Olvass.El !"),
            Text("Bemelegítő fraktál"), Text("Mandelbrot-halmaz"), Text("Fraktál részlet 1."),
            Text("Fraktál részlet 2."), Text("Fraktál részlet 3."), Text("Fraktál részlet 4."),
            Text("Fraktál részlet 5."), Text("Fraktál részlet 6."), Text("Fraktál részlet 7."),
            Text("Juhla-halmaz")}),
    Column({kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
            kEmpty, kEmpty, kEmpty}),
};

namespace {

// Layout, set each time a page is drawn and read by `MenuHit`.
uint16_t leftX = kMenuLeftX, rightX = kMenuRightX, rowTop = kMenuRowTop, rowPitch = kMenuRowPitch,
         columnWidth = kMenuColumnWidth;
uint16_t rowCounts[kMenuColumns] = {14, 14, 14, 14, 14, 14, 14, 14};

constexpr uint16_t kTitleColour = 218;
constexpr uint16_t kRowColour = 245;

void DrawColumn(int column, uint16_t x) {
  for (int i = 1; i <= kMenuRows; ++i) {
    TextColour = i == 2 ? kTitleColour : kRowColour;
    DrawText(x, static_cast<uint16_t>(rowTop + rowPitch * (i - 1)),
             MenuTables[column - 1].rows[i - 1]);
  }
}

// The row of a column under y, or 0.
uint8_t RowCode(int column, uint16_t y) {
  for (int i = 1; i <= rowCounts[column - 1]; ++i) {
    int top = rowTop + rowPitch * (i - 1) - 4, bottom = rowTop + rowPitch * i - 4;
    if (top < y && y < bottom) {
      int before = 0;
      for (int c = 1; c < column; ++c) before += rowCounts[c - 1];
      return static_cast<uint8_t>(before + i);
    }
  }
  return 0;
}

}  // namespace

void DrawMenuColumns(uint16_t page) {
  leftX = kMenuLeftX;
  rightX = kMenuRightX;
  rowTop = kMenuRowTop;
  rowPitch = kMenuRowPitch;
  columnWidth = kMenuColumnWidth;
  for (auto& count : rowCounts) count = 14;
  TextColour = kRowColour;
  DrawColumn(2 * page - 1, leftX);
  DrawColumn(2 * page, rightX);
}

void ShowMenuPage() {
  HidePointer();
  ClearContentArea();
  for (const ScreenArea& box : {kPageCountBox, kPageNumberBox})
    FillBox(box.x1, box.y1, box.x2, box.y2, 0);
  switch (MenuPage) {
    case 1:
      if (ArrowState != 1) {
        BlankPrevArrow();
        DrawNextArrow();
        ArrowState = 1;
      }
      DrawMenuColumns(1);
      break;
    case 2:
    case 3:
      if (ArrowState != 2) {
        DrawPrevArrow();
        DrawNextArrow();
        ArrowState = 2;
      }
      DrawMenuColumns(MenuPage);
      break;
    default:
      if (ArrowState != 3) {
        BlankNextArrow();
        DrawPrevArrow();
        ArrowState = 3;
      }
      DrawMenuColumns(4);
      break;
  }
  ShowPointer();
}

void RedrawMenuPage() {
  switch (MenuPage) {
    case 1:
      BlankPrevArrow();
      ArrowState = 1;
      DrawMenuColumns(1);
      break;
    case 2:
    case 3:
      ArrowState = 2;
      DrawMenuColumns(MenuPage);
      break;
    default:
      BlankNextArrow();
      ArrowState = 3;
      DrawMenuColumns(4);
      break;
  }
}

uint8_t MenuHit() {
  uint16_t x = MouseX(), y = MouseY();
  if (kExitButton.Contains(x, y)) QuitRequested = 1;

  if (leftX < x && x < leftX + columnWidth) {
    if (uint8_t code = RowCode(2 * MenuPage - 1, y)) return code;
  }
  if (rightX < x && x < rightX + columnWidth) {
    if (uint8_t code = RowCode(2 * MenuPage, y)) return code;
  }

  if (kPrevButton.Contains(x, y)) {
    uint16_t page = MenuPage;
    if (MenuPage == 2) {
      MenuPage = 1;
    } else if (MenuPage == 3) {
      MenuPage = 2;
    } else if (MenuPage == 4) {
      MenuPage = 3;
    }
    if (MenuPage != page) ShowMenuPage();
  }
  if (kNextButton.Contains(x, y)) {
    uint16_t page = MenuPage;
    if (MenuPage == 3) {
      MenuPage = 4;
    } else if (MenuPage == 2) {
      MenuPage = 3;
    } else if (MenuPage == 1) {
      MenuPage = 2;
    }
    if (MenuPage != page) ShowMenuPage();
  }
  if (kCdButton.Contains(x, y)) RunCompanion("krg.prg", "", true);
  if (kRotozoomLeft.Contains(x, y)) {
    WaitForRelease();
    RunCompanion("durudare.v6", "", true);
  }
  if (kRotozoomRight.Contains(x, y)) {
    WaitForRelease();
    RunCompanion("durudare.v6", "a", true);
  }
  if (kClockButton.Contains(x, y)) OpenClockScreen();
  return 0;
}

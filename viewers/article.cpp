#include "viewers/article.h"

#include "graphics/draw.h"
#include "graphics/framebuffer.h"
#include "graphics/layout.h"
#include "graphics/mouse.h"
#include "viewers/arrows.h"

int16_t ArticleLines = 0;
int16_t PageCount = 0;
int16_t PageNumber = 0;
uint32_t PageStarts[kMaxPages + 2];
uint8_t PageText[kPageBytes];
DosFile ArticleStore;

namespace {

constexpr uint16_t kPlainColour = 245;

// Read index into `PageText`, the bytes that the last read gave, and the page's bytes consumed
// before the buffer was last filled.
uint32_t readIndex = 0;
uint32_t readCount = 0;
uint32_t pageConsumed = 0;

void ReadPage(uint32_t offset) {
  FileSeekChecked(ArticleStore, offset);
  readCount = FileReadChecked(ArticleStore, PageText, kPageBytes);
  readIndex = 0;
  pageConsumed = 0;
}

// However long its lines, a page reads at most one 64 KiB segment of the store, so that a store
// without line feeds costs no more than that; the page ends there as at the store's end.
constexpr uint32_t kMaxPageRead = 65536;

// The next text byte of the page, or -1 when the store has no more. A page longer than the
// buffer is read on in further pieces rather than past the buffer's end.
int NextByte() {
  if (readIndex == readCount) {
    if (readCount < kPageBytes || pageConsumed + readCount + kPageBytes > kMaxPageRead) return -1;
    pageConsumed += readCount;
    readCount = FileReadChecked(ArticleStore, PageText, kPageBytes);
    readIndex = 0;
    if (readCount == 0) return -1;
  }
  return TextByte(PageText[readIndex++]);
}

// Draws line r (1-17) of the page; false when the store ended before its line feed. Columns
// past the 80th take no room on the screen.
bool DrawPageLine(int r) {
  int c = 0;
  int v;
  do {
    v = NextByte();
    for (const ColourCode& code : kColourCodes) {
      if (v == code.code) {
        TextColour = code.colour;
        v = NextByte();
      }
    }
    if (v < 0) return false;
    if (v > 13 && c < kLineColumns) {
      CurrentChar = static_cast<uint8_t>(v);
      DrawChar(static_cast<uint16_t>(8 * c), static_cast<uint16_t>(88 + 16 * r));
    }
    ++c;
  } while (v != 10);
  return true;
}

void DrawPageLines(int lines) {
  for (int r = 1; r <= lines; ++r) {
    if (!DrawPageLine(r)) break;
  }
}

void AppendSigned(PString& s, int16_t value) {
  if (value < 0) AppendText(s, "-");
  AppendDecimal(s, static_cast<uint32_t>(value < 0 ? -int32_t{value} : int32_t{value}));
}

void DrawInBox(const ScreenArea& box, int16_t value) {
  FillBox(box.x1, box.y1, box.x2, box.y2, 0);
  PString text;
  AppendSigned(text, value);
  DrawText(static_cast<uint16_t>(box.x1 + 2), static_cast<uint16_t>(box.y1 + 2), text);
}

void DrawPageNumbers() {
  DrawInBox(kPageCountBox, PageCount);
  DrawInBox(kPageNumberBox, PageNumber);
}

}  // namespace

void DrawNextPage() {
  HidePointer();
  ClearContentArea();
  ++PageNumber;
  int p = PageNumber, last = PageCount;
  if (p == last && p == 1) {
    BlankPrevArrow();
    BlankNextArrow();
    ArrowState = 0;
  }
  if (p == 1 && p != last && ArrowState != 1) {
    BlankPrevArrow();
    DrawNextArrow();
    ArrowState = 1;
  }
  if (p == last && p != 1) {
    if (last == 2) DrawPrevArrow();
    BlankNextArrow();
    ArrowState = 3;
  }
  if (p != last && p != 1 && ArrowState != 2) {
    DrawPrevArrow();
    ArrowState = 2;
  }
  int lines = ArticleLines - (p - 1) * kPageLines;
  if (lines > kPageLines) lines = kPageLines;
  ReadPage(PageStarts[p]);
  DrawPageLines(lines);
  DrawPageNumbers();
  ShowPointer();
  PageStarts[p + 1] = PageStarts[p] + pageConsumed + readIndex;
}

void DrawPreviousPage() {
  HidePointer();
  ClearContentArea();
  --PageNumber;
  int p = PageNumber, last = PageCount;
  if (p == 1 && p != last) {
    if (last == 2) DrawNextArrow();
    BlankPrevArrow();
    ArrowState = 1;
  }
  if (p != last && p != 1 && ArrowState != 2) {
    DrawNextArrow();
    ArrowState = 2;
  }
  ReadPage(PageStarts[p]);
  TextColour = kPlainColour;
  DrawPageLines(kPageLines);
  DrawPageNumbers();
  ShowPointer();
}

void RedrawPage() {
  --PageNumber;
  DrawNextPage();
}

int16_t ArticlePageCount(int16_t lineCount) {
  // The quotient rounded to the nearest whole number (17 is odd: never a half), then up.
  int lines = lineCount;
  int pages = lines >= 0 ? (2 * lines + kPageLines) / (2 * kPageLines)
                         : -((-2 * lines + kPageLines) / (2 * kPageLines));
  if (pages * kPageLines < lines) ++pages;
  // `PageStarts` holds 260 pages; the lines after them cannot be reached.
  if (pages > kMaxPages) pages = kMaxPages;
  return static_cast<int16_t>(pages);
}

bool OpenArticle(int16_t lineCount, const char*, uint32_t storeOffset) {
  PageCount = ArticlePageCount(lineCount);
  ArticleLines = lineCount;
  PageNumber = 0;
  if (FileOpen(ArticleStore, kArticleStore) != 0) return false;
  FileSeekChecked(ArticleStore, storeOffset);
  PageStarts[1] = storeOffset;
  DrawNextPage();
  return true;
}

void CloseArticle() {
  FileCloseChecked(ArticleStore);
}

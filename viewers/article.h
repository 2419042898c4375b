// The text reader's pages: the article store "km06.tad" read page by page, with the page
// numbers and the arrow buttons that fit. What a click does is the program's business.
#pragma once

#include <cstdint>

#include "platform/dos.h"
#include "viewers/store.h"

// The reader's state, alive while an article is open.
extern int16_t ArticleLines;
extern int16_t PageCount;   // at most 260
extern int16_t PageNumber;  // the page shown; 0 before the first
// Entry p: store offset of page p's first byte (entry 0 unused).
extern uint32_t PageStarts[kMaxPages + 2];
extern uint8_t PageText[kPageBytes];
// The store, open from `OpenArticle` to `CloseArticle`.
extern DosFile ArticleStore;

// ceil(lines / 17) as the reader computes it, at most 260.
int16_t ArticlePageCount(int16_t lineCount);

// Opens the store and shows the article's first page; false, with nothing changed on the
// screen, when the store cannot be opened.
bool OpenArticle(int16_t lineCount, const char* articleName, uint32_t storeOffset);
void CloseArticle();
// Each clears the content area, fixes the arrow buttons and the page numbers, and draws the page
// with the pointer hidden: the next page, the previous one, or the page shown again.
void DrawNextPage();
void DrawPreviousPage();
void RedrawPage();

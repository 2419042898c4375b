// The article store "km06.tad" and the text reader.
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
// Set by the back button; 0 while reading.
extern uint16_t LeaveReader;
// The store, open from the start of `ShowArticle` to its end.
extern DosFile ArticleStore;

// ceil(lines / 17) as the reader computes it, at most 260.
int16_t ArticlePageCount(int16_t lineCount);

// Shows an article until the back button; returns at once when the store cannot be opened.
// The exit button ends the program from here.
void ShowArticle(int16_t lineCount, const char* articleName, uint32_t storeOffset);

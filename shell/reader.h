// The article reader as the magazine runs it: the pages of viewers/article.h and what a click on
// the bottom bar or the top strip does while an article is open.
#pragma once

#include <cstdint>

// Set by the back button; 0 while reading.
extern uint16_t LeaveReader;

// Shows an article until the back button, then the menu page; returns at once when the store
// cannot be opened. The exit button ends the program from here.
void ShowArticle(int16_t lineCount, const char* articleName, uint32_t storeOffset);

// The article store "km06.tad" and the text reader.
#pragma once

#include <cstdint>

// Set by the back button; 0 while reading.
extern uint16_t LeaveReader;

void ShowArticle(int16_t lineCount, const char* articleName, uint32_t storeOffset);

#include "viewers/article.h"

uint16_t LeaveReader = 0;

// The reader arrives with the article store.
void ShowArticle(int16_t, const char*, uint32_t) {}

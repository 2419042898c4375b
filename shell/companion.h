// Starting the companion programs and taking the screen back afterwards.
#pragma once

void RunCompanion(const char* fileName, const char* tail, bool redrawMenu);

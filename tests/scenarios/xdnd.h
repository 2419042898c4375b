// Drops a file on a window the way a file manager does, over the X drag-and-drop protocol:
// enter, position, drop, and the file's URI handed over through the XdndSelection.
#pragma once

#include <string>

// Drops `path` on the first window of `display` that takes drops; false when none answered.
bool DropFile(const std::string& display, const std::string& path);

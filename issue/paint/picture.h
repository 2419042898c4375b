// The pictures a generator can draw, by name: each picture's file registers its own.
#pragma once

#include <string>

namespace paint {

// Draws a picture (or a set that shares a palette) into OUTDIR; returns "" or a complaint.
using DrawPicture = std::string (*)(const std::string& outdir);

struct Picture {
  Picture(const char* name, DrawPicture draw);
};

}  // namespace paint

// A picture generator of the sample issue: draws the pictures named, or all of them.
//
//   GENERATOR OUTDIR [NAME...]
#include <cstdio>
#include <string>
#include <vector>

#include "issue/paint/picture.h"

namespace paint {

namespace {

struct Entry {
  const char* name;
  DrawPicture draw;
};
std::vector<Entry>& Pictures() {
  // Being local, the list is built on first use, so a Picture constructed during static
  // initialisation finds it ready whatever the order of the files.
  static std::vector<Entry> pictures;
  return pictures;
}

}  // namespace

Picture::Picture(const char* name, DrawPicture draw) {
  // Only the pointer is kept, so the name must outlive the list; a string literal does.
  Pictures().push_back({name, draw});
}

}  // namespace paint

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR [NAME...]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> names(argv + 2, argv + argc);
  // All names are checked before anything is drawn, so a mistyped one cannot stop the run halfway.
  for (const std::string& name : names) {
    bool known = false;
    for (const auto& p : paint::Pictures()) known = known || name == p.name;
    if (!known) {
      std::fprintf(stderr, "%s: no picture called '%s'\n", argv[0], name.c_str());
      return 2;
    }
  }
  for (const auto& p : paint::Pictures()) {
    // Pictures are drawn in registration order, and one named twice is drawn once.
    bool wanted = names.empty();
    for (const std::string& name : names) wanted = wanted || name == p.name;
    if (!wanted) continue;
    std::string error = p.draw(argv[1]);
    if (!error.empty()) {
      std::fprintf(stderr, "%s: %s: %s\n", argv[0], p.name, error.c_str());
      return 1;
    }
  }
  return 0;
}

// kmtool: makes and inspects the data files of a Kolibrimag issue.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "tools/kmtool/commands.h"

namespace {

struct Command {
  const char* name;
  const char* usage;
  const char* help;
  int (*run)(const std::vector<std::string>& args);
};

const Command kCommands[] = {
    {"check", "check ISSUE_DIR", "what in an issue directory the shell would stumble over",
     RunCheck},
    {"disc", "disc [--libcdio] DISC.cue|DEVICE",
     "a CD's table of contents as the programs see it, and any problem with its sheet or files "
     "(--libcdio: read the sheet with libcdio's own image driver)",
     RunDisc},
    {"mek", "mek PICTURE.png OUT.mek", "640x480 palette PNG to a .mek picture", RunMek},
    {"mek-png", "mek-png PICTURE.mek OUT.png", ".mek picture to a palette PNG", RunMekToPng},
    {"sprites", "sprites OUT.tad PREV.png NEXT.png INTRO1.png INTRO2.png INTRO3.png INTRO4.png",
     "the six sprite images to the sprite file", RunSprites},
    {"sprites-png", "sprites-png SPRITES.tad PALETTE.mek OUTDIR",
     "the sprite file to six PNGs, coloured with a picture's palette", RunSpritesToPng},
    {"pcx", "pcx PICTURE.png OUT.pcx",
     "PNG (palette, or true colour quantised to 256 colours) to an 8-bit PCX picture", RunPcx},
    {"pcx-png", "pcx-png PICTURE.pcx OUT.png", "8-bit one-plane PCX picture to a palette PNG",
     RunPcxToPng},
    {"pic", "pic PICTURE.png OUT.pic",
     "256x256 PNG (palette, or true colour quantised to 256 colours) to a rotozoom texture",
     RunPic},
    {"pic-png", "pic-png TEXTURE.pic OUT.png", "rotozoom texture to a 256x256 palette PNG",
     RunPicToPng},
    {"font", "font magazine|text OUT.png", "a sheet of all 256 glyphs of a font", RunFontSheet},
    {"store-build", "store-build [--allow-missing] ARTICLES_DIR OUT.tad",
     "the UTF-8 article sources to the article store (missing ones as empty lines if allowed)",
     RunStoreBuild},
    {"store-extract", "store-extract STORE.tad OUTDIR",
     "the article store to one UTF-8 source per article", RunStoreExtract},
    {"store-key", "store-key STORE.tad OUT.tad",
     "find the constant of a store made with another one and re-encode it with ours", RunStoreKey},
};

// Each command's words, then what it does in lines of at most 79 columns.
void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: kmtool COMMAND ARGS...\n       kmtool --help | --version\n\ncommands:\n");
  for (const auto& c : kCommands) {
    std::fprintf(out, "  %s\n", c.usage);
    std::string line;
    for (const char* word = c.help; *word;) {
      const char* end = std::strchr(word, ' ');
      std::string w = end ? std::string(word, end) : std::string(word);
      if (!line.empty() && 6 + line.size() + 1 + w.size() > 79) {
        std::fprintf(out, "      %s\n", line.c_str());
        line.clear();
      }
      line += (line.empty() ? "" : " ") + w;
      word = end ? end + 1 : word + w.size();
    }
    std::fprintf(out, "      %s\n", line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")) {
    Usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("kmtool (Kolibrimag 06) %s\n", KOLIBRI_VERSION);
    return 0;
  }
  for (const auto& c : kCommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    // Every error is one line and exit code 1; nothing escapes as an abort.
    try {
      std::vector<std::string> args(argv + 2, argv + argc);
      return c.run(args);
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "kmtool: %s: out of memory\n", c.name);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kmtool: %s: %s\n", c.name, e.what());
    } catch (...) {
      std::fprintf(stderr, "kmtool: %s: failed\n", c.name);
    }
    return 1;
  }
  std::fprintf(stderr, "kmtool: unknown command '%s'\n", argv[1]);
  Usage(stderr);
  return 2;
}

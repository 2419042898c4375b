// What each menu code opens: the one table that the shell and the issue builder both read.
#pragma once

#include <cstdint>

// Maps a menu code to the viewer that opens it and the data that viewer needs. A code is a row's
// position in the menu grid, eight columns of 14 rows; MenuHit works out the same number from a
// click, and RunMenuAction passes it to FindDispatchEntry and branches on the action. Rows with
// nothing to open, such as frames, titles and blanks, have no entry, and the lookup then gives
// nullptr.
enum class MenuAction : uint8_t { Article, Picture, Pcx, Fractal };

// The action decides which of the later fields count; the rest stay zero or empty. An article uses
// file, lines and offset, a picture just file, a PCX file and the rectangle, a fractal just view.
struct DispatchEntry {
  // Columns and rows both count from 1: column 4, row 4 is 3 * 14 + 4 = 46.
  uint8_t code;  // (column - 1) * 14 + row
  MenuAction action;
  // RunMenuAction doesn't use this text. The menu draws its own rows from MenuTables, so a changed
  // title has to be edited in both places.
  const char* title;            // the row's title, UTF-8
  const char* file;             // article name, picture or PCX file
  int16_t lines;                // article: line count
  // Goes to ShowArticle together with the line count, so both must be updated when the store's
  // contents move or change length.
  uint32_t offset;              // article: byte offset in the store
  // The entries below are centred on the 640 x 480 screen: a 320 x 200 picture sits at (160, 140),
  // leaving 160 pixels at either side and 140 above and below.
  int16_t x, y, width, height;  // PCX: place and size on the screen
  // In the table this equals code - 88, so code 89 is view 1 and code 98 is view 10.
  int16_t view;                 // fractal view 1-10
};

// The first entry of a column has row 4, because rows 1-3 hold the frame, title and separator.
// Codes must follow the row positions in MenuTables: moving a row there without changing its code
// here would open the wrong item. The entries are in code order, but the lookup doesn't depend on
// it.
inline constexpr DispatchEntry kDispatchTable[] = {
    {4, MenuAction::Article, "Beröffenés", "be.tad", 34, 0, 0, 0, 0, 0, 0},
    {5, MenuAction::Article, "A szerkesztőség & készítők", "szeker.tad", 27, 1769, 0, 0, 0, 0, 0},
    {6, MenuAction::Article, "Használat előtt elolvasandó", "hasznal.tad", 48, 3060, 0, 0, 0, 0, 0},
    {7, MenuAction::Article, "A beépített CD-lejátszóról", "cdhaszn.tad", 17, 4794, 0, 0, 0, 0, 0},
    {8, MenuAction::Article, "Feltételek ha írsz", "hairsz.tad", 43, 5603, 0, 0, 0, 0, 0},
    {9, MenuAction::Picture, "Kolibrimag logó", "kmlogo.mek", 0, 0, 0, 0, 0, 0, 0},
    {10, MenuAction::Article, "Korábbi számok", "korabbi.tad", 33, 7871, 0, 0, 0, 0, 0},
    {11, MenuAction::Article, "Lemezek védelmében", "lemvedel.tad", 17, 9456, 0, 0, 0, 0, 0},
    {12, MenuAction::Article, "A következő számból ...", "kovszam.tad", 153, 10507, 0, 0, 0, 0, 0},
    {18, MenuAction::Article, "Processzor index", "index6.tad", 231, 15631, 0, 0, 0, 0, 0},
    {19, MenuAction::Article, "Processzorok nevei", "internal.tad", 53, 29117, 0, 0, 0, 0, 0},
    {20, MenuAction::Article, "Tömörítők tesztje", "tomori.tad", 322, 30749, 0, 0, 0, 0, 0},
    {32, MenuAction::Article, "Válogatott viccek 6.", "vicc6.tad", 302, 47796, 0, 0, 0, 0, 0},
    {33, MenuAction::Article, "Válogatott viccek 7.", "vicc7.tad", 279, 57004, 0, 0, 0, 0, 0},
    {34, MenuAction::Article, "Válogatott viccek 8.", "vicc8.tad", 304, 67476, 0, 0, 0, 0, 0},
    {35, MenuAction::Article, "Válogatott viccek 9.", "vicc9.tad", 291, 76624, 0, 0, 0, 0, 0},
    {36, MenuAction::Article, "Válogatott viccek 10.", "vicc10.tad", 271, 87353, 0, 0, 0, 0, 0},
    {46, MenuAction::Article, "Kolibrimag Korong v1.21 infó", "krgnfo.tad", 34, 96262, 0, 0, 0, 0,
     0},
    {47, MenuAction::Article, "Lemezújdonságok", "lemez06.tad", 254, 97803, 0, 0, 0, 0, 0},
    {48, MenuAction::Article, "Új PolyGram árkódok", "poly2.tad", 17, 107901, 0, 0, 0, 0, 0},
    {49, MenuAction::Article, "Műholdas adásfrekvenciák", "muhod.tad", 520, 108654, 0, 0, 0, 0, 0},
    {50, MenuAction::Article, "Sztárok mondták", "sb2.tad", 117, 149436, 0, 0, 0, 0, 0},
    {51, MenuAction::Picture, "Garfield 16 színben", "garfield.mek", 0, 0, 0, 0, 0, 0, 0},
    {60, MenuAction::Article, "Mitől csúszik a jég ?", "mitol.tad", 49, 153710, 0, 0, 0, 0, 0},
    {61, MenuAction::Article, "Lélektani kenyérár", "kenyer.tad", 30, 157027, 0, 0, 0, 0, 0},
    {62, MenuAction::Article, "A \"könnyű\" halál", "light.tad", 50, 158266, 0, 0, 0, 0, 0},
    {74, MenuAction::Article, "Magyar lemezújságok", "hunmag.tad", 48, 161327, 0, 0, 0, 0, 0},
    {75, MenuAction::Article, "Scene grafikák", "scenegrf.tad", 17, 162479, 0, 0, 0, 0, 0},
    {76, MenuAction::Pcx, "Total Aggressive", "totalagr.pcx", 0, 0, 160, 112, 320, 256, 0},
    {77, MenuAction::Pcx, "Eyeunivr", "eyeunivr.pcx", 0, 0, 0, 0, 640, 480, 0},
    {78, MenuAction::Pcx, "Metal", "metal.pcx", 0, 0, 160, 140, 320, 200, 0},
    {79, MenuAction::Pcx, "Evildick", "evildick.pcx", 0, 0, 0, 112, 640, 256, 0},
    {80, MenuAction::Pcx, "Naga", "naga.pcx", 0, 0, 0, 0, 640, 480, 0},
    {81, MenuAction::Pcx, "Pain", "painupgr.pcx", 0, 0, 0, 0, 640, 480, 0},
    {82, MenuAction::Pcx, "Smok", "smok.pcx", 0, 0, 0, 0, 640, 480, 0},
    {83, MenuAction::Pcx, "Riptide", "riptide.pcx", 0, 0, 0, 0, 640, 480, 0},
    {88, MenuAction::Article, "Fraktálok  Olvass.El !", "frakt.tad", 51, 163302, 0, 0, 0, 0, 0},
    {89, MenuAction::Fractal, "Bemelegítő fraktál", "", 0, 0, 0, 0, 0, 0, 1},
    {90, MenuAction::Fractal, "Mandelbrot-halmaz", "", 0, 0, 0, 0, 0, 0, 2},
    {91, MenuAction::Fractal, "Fraktál részlet 1.", "", 0, 0, 0, 0, 0, 0, 3},
    {92, MenuAction::Fractal, "Fraktál részlet 2.", "", 0, 0, 0, 0, 0, 0, 4},
    {93, MenuAction::Fractal, "Fraktál részlet 3.", "", 0, 0, 0, 0, 0, 0, 5},
    {94, MenuAction::Fractal, "Fraktál részlet 4.", "", 0, 0, 0, 0, 0, 0, 6},
    {95, MenuAction::Fractal, "Fraktál részlet 5.", "", 0, 0, 0, 0, 0, 0, 7},
    {96, MenuAction::Fractal, "Fraktál részlet 6.", "", 0, 0, 0, 0, 0, 0, 8},
    {97, MenuAction::Fractal, "Fraktál részlet 7.", "", 0, 0, 0, 0, 0, 0, 9},
    {98, MenuAction::Fractal, "Juhla-halmaz", "", 0, 0, 0, 0, 0, 0, 10},
};

// The entry of a menu code, or nullptr when the code has no action.
constexpr const DispatchEntry* FindDispatchEntry(uint8_t code) {
  // A linear search in which the first match wins, so a duplicated code would hide the later
  // entry. The pointer refers to the constant table and stays valid for the whole run.
  for (const auto& e : kDispatchTable) {
    if (e.code == code) return &e;
  }
  // Code 0, which MenuHit gives for a click outside the rows, also ends here.
  return nullptr;
}

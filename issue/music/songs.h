// The six songs of the music disc, in the order of the disc, each with its file name, title,
// tempo and the settings of its effects.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "issue/music/score.h"

namespace music {

struct TrackDef {
  const char* file;
  const char* title;  // UTF-8, in the CUE sheet too
  double bpm;
  std::function<void(Song&, size_t*)> compose;
  double delayBeats;
  float feedback, room;
};

// The tracks of the disc after its data track, from 02 on.
std::span<const TrackDef> Tracks();

// The songs, written into `s`; each sets `*frames` to its length.
void Nyitany(Song& s, size_t* frames);
void Busz(Song& s, size_t* frames);
void Lebeges(Song& s, size_t* frames);
void Gyari(Song& s, size_t* frames);
void Oszi(Song& s, size_t* frames);
void Viszlat(Song& s, size_t* frames);

}  // namespace music

// The disc's running order.
#include "issue/music/songs.h"

#include <iterator>

namespace music {

namespace {

const TrackDef kTracks[] = {
    {"02-nyitany.flac", "Kolibri nyitány", 140, Nyitany, 0.75, 0.35f, 0.8f},
    {"03-busz.flac", "Éjszakai busz", 112, Busz, 0.75, 0.4f, 1.0f},
    {"04-lebeges.flac", "Lebegés", 70, Lebeges, 0.75, 0.55f, 1.5f},
    {"05-gyari.flac", "Gyári ritmus", 130, Gyari, 0.75, 0.4f, 0.9f},
    {"06-oszi.flac", "Őszi levél", 76, Oszi, 0.5, 0.35f, 1.3f},
    {"07-viszlat.flac", "Viszlát, Kolibri!", 150, Viszlat, 0.75, 0.3f, 0.8f},
};

}  // namespace

std::span<const TrackDef> Tracks() {
  return {kTracks, std::size(kTracks)};
}

}  // namespace music

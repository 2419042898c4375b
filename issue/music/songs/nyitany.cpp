#include "issue/music/songs.h"

namespace music {

// 02 Kolibri nyitány: chip tune in A minor, 140 BPM.
void Nyitany(Song& s, size_t* frames) {
  Patch lead{.wave = Wave::Pulse,
             .gain = 0.22f,
             .pan = 0.4f,
             .attack = 0.004f,
             .decay = 0.15f,
             .sustain = 0.6f,
             .release = 0.06f,
             .duty = 0.25f,
             .pwmDepth = 0.12f,
             .pwmRate = 0.7f,
             .vibDepth = 0.18f,
             .vibRate = 6,
             .vibDelay = 0.15f,
             .delaySend = 0.25f,
             .reverbSend = 0.1f};
  Patch arp{.wave = Wave::Pulse,
            .gain = 0.11f,
            .pan = -0.5f,
            .attack = 0.002f,
            .decay = 0.3f,
            .sustain = 0.5f,
            .release = 0.05f,
            .duty = 0.5f,
            .reverbSend = 0.1f};
  Patch bass{.wave = Wave::Triangle,
             .gain = 0.5f,
             .attack = 0.002f,
             .decay = 0.12f,
             .sustain = 0.7f,
             .release = 0.03f};
  s.kit = {.gain = 0.9f, .reverbSend = 0.05f};
  auto a = Progression("Am F C G Am F G E");
  auto b = Progression("F G Am Am F G E E");
  const char* melodyA[] = {"e5.4 a5.4 c6.2 b5.2 a5.4",      "a5.6 g5.2 f5.4 e5.4",
                           "g5.4 e5.2 g5.2 c6.4 b5.2 c6.2", "d6.8 b5.4 g5.4",
                           "e5.4 a5.4 c6.2 d6.2 e6.4",      "f6.4 e6.2 d6.2 c6.4 a5.4",
                           "b5.4 c6.2 d6.2 b5.4 g5.4",      "g#5.4 b5.4 e6.8"};
  const char* melodyB[] = {"c6.2 a5.2 f5.2 a5.2 c6.4 f6.4", "d6.2 b5.2 g5.2 b5.2 d6.4 g6.4",
                           "e6.6 d6.2 c6.4 b5.4",           "a5.12 -.4",
                           "a5.2 c6.2 f6.4 e6.2 d6.2 c6.4", "b5.2 d6.2 g6.4 f6.2 e6.2 d6.4",
                           "e6.4 d6.4 c6.4 b5.4",           "g#5.8 b5.4 -.4"};
  auto harmony = [&](int bar, const Chord& c, bool bassOn, bool drums) {
    Patch p = arp;
    p.arp = {};
    for (int t : c.tones) p.arp.push_back(t);
    p.arp.push_back(12);
    s.Note(p, bar * 16, 7.5, c.root + 24, 1);
    s.Note(p, bar * 16 + 8, 7.5, c.root + 24, 0.8f);
    if (bassOn) {
      const int bounce[] = {0, 0, 12, 0, 0, 12, 0, 7};
      for (int i = 0; i < 8; ++i) s.Note(bass, bar * 16 + 2 * i, 1.6, c.root - 12 + bounce[i]);
    }
    if (drums) {
      s.Beat(Drum::ChipKick, bar, "x.....x.x.......");
      s.Beat(Drum::ChipSnare, bar, "....x.......x..o");
      s.Beat(Drum::ChipHat, bar, "x.o.x.o.x.o.x.o.");
    }
  };
  int bar = 0;
  for (int i = 0; i < 8; ++i) harmony(bar + i, a[i], i >= 4, false);
  bar += 8;
  for (int rep = 0; rep < 2; ++rep, bar += 8) {
    for (int i = 0; i < 8; ++i) {
      harmony(bar + i, a[i], true, true);
      s.Line(lead, bar + i, melodyA[i]);
    }
  }
  for (int rep = 0; rep < 2; ++rep, bar += 8) {
    for (int i = 0; i < 8; ++i) {
      harmony(bar + i, b[i], true, true);
      s.Line(lead, bar + i, melodyB[i], 0, rep ? 0.85f : 1);
    }
  }
  for (int i = 0; i < 8; ++i, ++bar) {
    harmony(bar, a[i], true, true);
    s.Line(lead, bar, melodyA[i]);
  }
  // Ending: A minor, held.
  Patch end = arp;
  end.arp = {0, 3, 7, 12};
  end.release = 1.2f;
  s.Note(end, bar * 16, 16, NoteNumber("a5"));
  s.Note(lead, bar * 16, 12, NoteNumber("a5"));
  s.Note(bass, bar * 16, 12, NoteNumber("a2"));
  s.Hit(Drum::ChipKick, bar * 16);
  *frames = s.Frames(bar + 2);
}

}  // namespace music

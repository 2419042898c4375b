#include "issue/music/songs.h"

namespace music {

// 05 Gyári ritmus: techno in F minor, 130 BPM, a resonant bass line that opens and closes.
void Gyari(Song& s, size_t* frames) {
  s.kit = {.gain = 1, .reverbSend = 0.12f};
  Patch acid{.wave = Wave::Saw,
             .gain = 0.3f,
             .attack = 0.002f,
             .decay = 0.12f,
             .sustain = 0.4f,
             .release = 0.03f,
             .unison = 2,
             .detune = 6,
             .spread = 0.6f,
             .cutoff = 250,
             .resonance = 0.8f,
             .filterEnv = 900,
             .filterDecay = 0.08f,
             .delaySend = 0.3f};
  Patch stab{.wave = Wave::Saw,
             .gain = 0.08f,
             .pan = 0,
             .attack = 0.002f,
             .decay = 0.18f,
             .sustain = 0,
             .release = 0.12f,
             .unison = 3,
             .detune = 15,
             .spread = 1,
             .cutoff = 1200,
             .resonance = 0.3f,
             .filterEnv = 2500,
             .filterDecay = 0.08f,
             .delaySend = 0.45f,
             .reverbSend = 0.3f};
  const int line[16] = {0, 0, 12, 0, 3, 0, 15, 0, 0, 7, 0, 10, 0, 12, 3, 0};
  const bool on[16] = {1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1};
  auto roots = Progression("Fm Fm Db Eb");
  const int bars = 56;
  for (int bar = 0; bar < bars; ++bar) {
    bool breakdown = bar >= 32 && bar < 36;
    bool outro = bar >= 52;
    if (!breakdown) s.Beat(Drum::Kick, bar, "x...x...x...x...", 1);
    s.Beat(Drum::OpenHat, bar, "..x...x...x...x.", bar < 4 ? 0.5f : 0.8f);
    if (bar >= 4) s.Beat(Drum::ClosedHat, bar, "xoo.xoo.xoo.xoox", 0.6f);
    if (bar >= 16 && !outro) s.Beat(Drum::Clap, bar, "....x.......x...", 0.8f);
    if (bar % 8 == 7 && bar >= 8 && bar < 52) s.Beat(Drum::Snare, bar, "............xoxx", 0.6f);
    const Chord& c = roots[(bar / 2) % 4];
    if (bar >= 8 && !outro) {
      // The filter opens over sixteen bars, closes, opens again.
      double sweep = 0.5 - 0.5 * std::cos(kTwoPi * (bar - 8) / 32.0);
      Patch p = acid;
      p.cutoff = static_cast<float>(220 + 1400 * sweep);
      p.filterEnv = static_cast<float>(600 + 2000 * sweep);
      int root = bar >= 24 ? c.root - 12 : NoteNumber("f2");
      for (int i = 0; i < 16; ++i) {
        if (!on[i]) continue;
        float vel = (i % 4 == 2) ? 1.0f : 0.7f;
        s.Note(p, bar * 16 + i, i % 4 == 3 ? 1.6 : 0.8, root + line[i], vel);
      }
    }
    if ((bar >= 20 && bar < 32) || (bar >= 36 && bar < 52)) {
      for (int at : {2, 10}) {
        // The two stabs of a bar answer each other from either side.
        for (int t : c.tones)
          s.Note(stab, bar * 16 + at, 1, c.root + 12 + t, 0.9f, at == 2 ? -0.45f : 0.45f);
      }
      if (bar % 2 == 1) s.Note(stab, bar * 16 + 14, 1, c.root + 24, 0.7f);
    }
  }
  *frames = s.Frames(bars + 2);
}

}  // namespace music

#include "issue/music/songs.h"

namespace music {

// 03 Éjszakai busz: synth pop in A minor, 112 BPM.
void Busz(Song& s, size_t* frames) {
  Patch pad{.wave = Wave::Saw,
            .gain = 0.07f,
            .attack = 0.4f,
            .decay = 1,
            .sustain = 0.8f,
            .release = 0.8f,
            .unison = 3,
            .detune = 18,
            .cutoff = 1400,
            .resonance = 0.1f,
            .reverbSend = 0.35f};
  Patch bass{.wave = Wave::Saw,
             .gain = 0.32f,
             .attack = 0.003f,
             .decay = 0.25f,
             .sustain = 0.5f,
             .release = 0.05f,
             .unison = 2,
             .detune = 8,
             .cutoff = 300,
             .resonance = 0.35f,
             .filterEnv = 1800,
             .filterDecay = 0.09f};
  Patch lead{.wave = Wave::Pulse,
             .gain = 0.14f,
             .pan = 0.15f,
             .attack = 0.01f,
             .decay = 0.3f,
             .sustain = 0.7f,
             .release = 0.15f,
             .duty = 0.4f,
             .unison = 2,
             .detune = 9,
             .cutoff = 3200,
             .resonance = 0.2f,
             .filterEnv = 1500,
             .filterDecay = 0.2f,
             .vibDepth = 0.12f,
             .vibRate = 5.5f,
             .vibDelay = 0.25f,
             .delaySend = 0.35f,
             .reverbSend = 0.25f};
  Patch pluck{.wave = Wave::Saw,
              .gain = 0.06f,
              .pan = -0.4f,
              .attack = 0.002f,
              .decay = 0.15f,
              .sustain = 0,
              .release = 0.1f,
              .cutoff = 900,
              .resonance = 0.3f,
              .filterEnv = 3000,
              .filterDecay = 0.06f,
              .delaySend = 0.4f};
  s.kit = {.gain = 0.85f, .reverbSend = 0.12f};
  auto verse = Progression("Am F C G Am F C G");
  auto chorus = Progression("F G Em Am F G Em Am");
  const char* vm[] = {"a4.4 c5.4 e5.6 d5.2", "c5.4 a4.4 c5.8",      "g4.4 c5.4 e5.4 g5.4",
                      "f5.6 e5.2 d5.8",      "a4.4 c5.4 e5.6 d5.2", "c5.4 a4.4 c5.8",
                      "g4.4 c5.4 e5.4 g5.4", "d5.4 e5.4 d5.4 b4.4"};
  const char* cm[] = {
      "a5.6 g5.2 f5.4 e5.4", "d5.6 e5.2 f5.4 g5.4", "e5.6 d5.2 e5.4 g5.4", "a5.12 -.4",
      "c6.6 b5.2 a5.4 g5.4", "b5.6 a5.2 g5.4 d5.4", "e5.4 g5.4 b5.4 e6.4", "a5.16"};
  auto bar_ = [&](int bar, const Chord& c, bool drums, bool bassOn, bool plucks) {
    for (int t : c.tones) s.Note(pad, bar * 16, 15.5, c.root + 12 + t, 1);
    if (bassOn) {
      for (int i = 0; i < 8; ++i) {
        s.Note(bass, bar * 16 + 2 * i, 1.5, c.root - 12 + (i == 7 ? 12 : 0), i % 2 ? 0.75f : 1);
      }
    }
    if (plucks) {
      const int order[] = {0, 1, 2, 1, 0, 2, 1, 2};
      for (int i = 0; i < 8; ++i) {
        s.Note(pluck, bar * 16 + 2 * i + 1, 1, c.root + 24 + c.tones[order[i] % c.tones.size()],
               0.9f);
      }
    }
    if (drums) {
      s.Beat(Drum::Kick, bar, "x.....x...x.....");
      s.Beat(Drum::Snare, bar, "....x.......x...");
      s.Beat(Drum::Clap, bar, "....x.......x...", 0.5f);
      s.Beat(Drum::ClosedHat, bar, "xoxoxoxoxoxoxoxo", 0.7f);
    }
  };
  int bar = 0;
  for (int i = 0; i < 4; ++i) bar_(bar + i, verse[i], i >= 2, false, true);
  bar += 4;
  auto section = [&](const std::vector<Chord>& ch, const char* const* mel, int transpose) {
    for (int i = 0; i < 8; ++i) {
      bar_(bar + i, ch[i], true, true, true);
      s.Line(lead, bar + i, mel[i], transpose);
    }
    s.Hit(Drum::OpenHat, bar * 16 + 14 + 7 * 16, 0.8f);
    bar += 8;
  };
  section(verse, vm, 0);
  section(chorus, cm, 0);
  for (int i = 0; i < 4; ++i, ++bar) bar_(bar, verse[i], false, true, true);
  section(verse, vm, 0);
  section(chorus, cm, 0);
  section(chorus, cm, 0);
  for (int i = 0; i < 4; ++i, ++bar) bar_(bar, verse[i], i < 2, i < 3, true);
  for (int t : {0, 3, 7, 12}) s.Note(pad, bar * 16, 16, NoteNumber("a3") + t);
  *frames = s.Frames(bar + 3);
}

}  // namespace music

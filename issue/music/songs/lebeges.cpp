#include "issue/music/songs.h"

namespace music {

// 04 Lebegés: ambient in D, 70 BPM, slow chords, bells in a long echo.
void Lebeges(Song& s, size_t* frames) {
  Patch pad{.wave = Wave::Saw,
            .gain = 0.06f,
            .attack = 2.5f,
            .decay = 2,
            .sustain = 0.9f,
            .release = 3,
            .unison = 4,
            .detune = 22,
            .cutoff = 900,
            .resonance = 0.15f,
            .reverbSend = 0.6f};
  Patch bell{.wave = Wave::Fm,
             .gain = 0.12f,
             .attack = 0.002f,
             .decay = 1.8f,
             .sustain = 0,
             .release = 1.5f,
             .fmRatio = 3.5f,
             .fmIndex = 1.5f,
             .fmDecay = 0.5f,
             .delaySend = 0.5f,
             .reverbSend = 0.5f};
  Patch sub{.wave = Wave::Sine,
            .gain = 0.28f,
            .attack = 0.8f,
            .decay = 1,
            .sustain = 0.9f,
            .release = 1.5f};
  Patch air{.wave = Wave::Noise,
            .gain = 0.03f,
            .pan = 0,
            .attack = 3,
            .decay = 1,
            .sustain = 1,
            .release = 3,
            .cutoff = 700,
            .resonance = 0.6f,
            .reverbSend = 0.5f};
  auto chords = Progression("Dmaj7 Bm7 Gmaj7 Asus2");
  Noise pick;
  int bar = 0;
  const int bars = 30;
  for (; bar < bars; bar += 2) {
    const Chord& c = chords[(bar / 2) % 4];
    bool last = bar + 2 >= bars;
    const Chord& use = last ? chords[0] : c;
    for (int t : use.tones) s.Note(pad, bar * 16, last ? 40 : 31, use.root + 12 + t);
    s.Note(sub, bar * 16, last ? 40 : 31, use.root - 12);
    if (bar >= 4 && !last) {
      // Bells: chord tones high up, on a scattering of eighths.
      for (int i = 0; i < 16; ++i) {
        float r = (pick.Next() + 1) / 2;
        if (r < (bar >= 12 && bar < 24 ? 0.55f : 0.35f)) {
          int tone =
              use.tones[static_cast<size_t>((pick.Next() + 1) / 2 * 3.99) % use.tones.size()];
          int octave = r < 0.15f ? 36 : 24;
          s.Note(bell, bar * 16 + 2 * i, 2, use.root + octave + tone, 0.6f + r, pick.Next() * 0.6f);
        }
      }
    }
  }
  // A slow breath of noise through the whole piece, and a melody over the middle.
  s.Note(air, 0, bars * 16 + 16, NoteNumber("c4"));
  Patch flute{.wave = Wave::Triangle,
              .gain = 0.16f,
              .pan = 0.2f,
              .attack = 0.25f,
              .decay = 0.5f,
              .sustain = 0.8f,
              .release = 0.8f,
              .vibDepth = 0.15f,
              .vibRate = 4.5f,
              .vibDelay = 0.4f,
              .delaySend = 0.45f,
              .reverbSend = 0.5f};
  const char* tune[] = {"f#5.12 e5.4", "d5.8 c#5.4 b4.4", "d5.12 b4.4",      "a4.16",
                        "f#5.8 a5.8",  "b5.8 a5.4 f#5.4", "g5.8 f#5.4 d5.4", "e5.16"};
  for (int i = 0; i < 8; ++i) s.Line(flute, 12 + i, tune[i], 0, 0.9f, 0.98);
  *frames = s.Frames(bars + 2);
}

}  // namespace music

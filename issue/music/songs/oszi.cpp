#include "issue/music/songs.h"

namespace music {

// 06 Őszi levél: a ballad in G, 76 BPM, electric piano and a soft lead.
void Oszi(Song& s, size_t* frames) {
  s.kit = {.gain = 0.55f, .reverbSend = 0.25f};
  Patch piano{.wave = Wave::Fm,
              .gain = 0.13f,
              .attack = 0.003f,
              .decay = 1.4f,
              .sustain = 0.15f,
              .release = 0.5f,
              .fmRatio = 1,
              .fmIndex = 1.6f,
              .fmDecay = 0.35f,
              .reverbSend = 0.35f};
  Patch bass{.wave = Wave::Triangle,
             .gain = 0.4f,
             .attack = 0.01f,
             .decay = 0.6f,
             .sustain = 0.6f,
             .release = 0.2f,
             .cutoff = 600,
             .resonance = 0.1f};
  Patch lead{.wave = Wave::Sine,
             .gain = 0.2f,
             .pan = 0.1f,
             .attack = 0.06f,
             .decay = 0.4f,
             .sustain = 0.8f,
             .release = 0.35f,
             .vibDepth = 0.14f,
             .vibRate = 5,
             .vibDelay = 0.3f,
             .delaySend = 0.3f,
             .reverbSend = 0.45f};
  Patch strings{.wave = Wave::Saw,
                .gain = 0.045f,
                .attack = 0.8f,
                .decay = 1,
                .sustain = 0.9f,
                .release = 1.2f,
                .unison = 3,
                .detune = 12,
                .cutoff = 1800,
                .resonance = 0.1f,
                .reverbSend = 0.5f};
  auto verse = Progression("G D Em C G D C D");
  auto chorus = Progression("C D Bm Em C D G G");
  const char* vm[] = {
      "b4.4 d5.4 g5.6 f#5.2", "e5.4 d5.4 a4.8",  "g4.4 b4.4 e5.6 d5.2", "c5.4 e5.4 g5.8",
      "b5.6 a5.2 g5.4 d5.4",  "f#5.6 e5.2 d5.8", "e5.4 g5.4 c6.4 b5.4", "a5.12 -.4"};
  const char* cm[] = {
      "g5.6 e5.2 g5.4 c6.4", "a5.6 f#5.2 a5.4 d6.4", "b5.6 a5.2 f#5.4 d5.4", "g5.8 e5.8",
      "e5.4 g5.4 c6.6 b5.2", "a5.4 f#5.4 d6.8",      "b5.8 a5.4 g5.4",       "g5.16"};
  auto bar_ = [&](int bar, const Chord& c, bool drums, bool strOn) {
    // Broken chords in eighths: root, fifth, tenth, fifth...
    const int pattern[] = {0, 7, 16, 12, 7, 16, 12, 7};
    int third = c.tones[1];
    for (int i = 0; i < 8; ++i) {
      int t = pattern[i] == 16 ? 12 + third : pattern[i];
      s.Note(piano, bar * 16 + 2 * i, 3, c.root + 12 + t, i == 0 ? 1 : 0.75f);
    }
    s.Note(bass, bar * 16, 7.5, c.root - 12);
    s.Note(bass, bar * 16 + 8, 5.5, c.root - 12 + 7, 0.7f);
    s.Note(bass, bar * 16 + 14, 1.5, c.root - 12 + 12, 0.6f);
    if (strOn) {
      for (int t : c.tones) s.Note(strings, bar * 16, 15.8, c.root + 12 + t);
    }
    if (drums) {
      s.Beat(Drum::Kick, bar, "x.........x.....", 0.8f);
      s.Beat(Drum::Snare, bar, "....o.......o...", 0.7f);
      s.Beat(Drum::Shaker, bar, "x.o.x.o.x.o.x.oo", 0.8f);
    }
  };
  int bar = 0;
  for (int i = 0; i < 4; ++i, ++bar) bar_(bar, verse[i], false, false);
  auto section = [&](const std::vector<Chord>& ch, const char* const* mel, bool drums, bool strOn,
                     int transpose) {
    for (int i = 0; i < 8; ++i) {
      bar_(bar + i, ch[i], drums, strOn);
      s.Line(lead, bar + i, mel[i], transpose, 1, 0.95);
    }
    bar += 8;
  };
  section(verse, vm, false, false, 0);
  section(chorus, cm, true, true, 0);
  for (int i = 0; i < 4; ++i, ++bar) bar_(bar, verse[4 + i], true, false);
  section(verse, vm, true, false, 0);
  section(chorus, cm, true, true, 0);
  // The last chorus a whole tone higher, ending on A.
  auto up = chorus;
  for (Chord& c : up) c.root += 2;
  section(up, cm, true, true, 2);
  for (int t : {0, 7, 12, 16, 19, 24}) s.Note(piano, bar * 16 + t / 6.0, 16, NoteNumber("a3") + t);
  s.Note(bass, bar * 16, 16, NoteNumber("a2"));
  s.Note(lead, bar * 16, 14, NoteNumber("a5"));
  *frames = s.Frames(bar + 2);
}

}  // namespace music

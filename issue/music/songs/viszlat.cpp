#include "issue/music/songs.h"

namespace music {

// 07 Viszlát, Kolibri!: a fast demo-style finale in E minor, 150 BPM.
void Viszlat(Song& s, size_t* frames) {
  s.kit = {.gain = 0.9f, .reverbSend = 0.08f};
  Patch lead{.wave = Wave::Pulse,
             .gain = 0.18f,
             .pan = 0.1f,
             .attack = 0.003f,
             .decay = 0.12f,
             .sustain = 0.55f,
             .release = 0.05f,
             .duty = 0.3f,
             .pwmDepth = 0.15f,
             .pwmRate = 1.1f,
             .vibDepth = 0.2f,
             .vibRate = 6.5f,
             .vibDelay = 0.12f,
             .delaySend = 0.3f,
             .reverbSend = 0.1f};
  Patch echo = lead;
  echo.gain = 0.07f;
  echo.pan = -0.5f;
  Patch arp{.wave = Wave::Pulse,
            .gain = 0.1f,
            .pan = -0.3f,
            .attack = 0.002f,
            .decay = 0.2f,
            .sustain = 0.5f,
            .release = 0.04f,
            .duty = 0.5f,
            .reverbSend = 0.1f};
  Patch bass{.wave = Wave::Saw,
             .gain = 0.3f,
             .attack = 0.002f,
             .decay = 0.1f,
             .sustain = 0.5f,
             .release = 0.03f,
             .cutoff = 500,
             .resonance = 0.3f,
             .filterEnv = 1200,
             .filterDecay = 0.06f};
  auto prog = Progression("Em C D B Em C D B");
  const char* ma[] = {"b5.2 e6.2 g6.2 e6.2 b5.4 g5.4",
                      "c6.2 e6.2 g6.2 e6.2 c6.4 g5.4",
                      "d6.2 f#6.2 a6.2 f#6.2 d6.4 a5.4",
                      "d#6.4 f#6.4 b6.8",
                      "g6.4 f#6.2 e6.2 b5.8",
                      "c6.4 d6.2 e6.2 g6.8",
                      "f#6.4 e6.2 d6.2 a5.8",
                      "b5.4 d#6.4 f#6.8"};
  auto bar_ = [&](int bar, const Chord& c, bool drums, bool bassOn) {
    Patch p = arp;
    p.arp = {};
    for (int t : c.tones) p.arp.push_back(t);
    p.arp.push_back(12);
    for (int h = 0; h < 4; ++h) s.Note(p, bar * 16 + 4 * h, 3.5, c.root + 24, h ? 0.7f : 1);
    if (bassOn) {
      const int line[] = {0, 12, 0, 12, 0, 12, 7, 10};
      for (int i = 0; i < 8; ++i) s.Note(bass, bar * 16 + 2 * i, 1.2, c.root - 12 + line[i]);
    }
    if (drums) {
      s.Beat(Drum::ChipKick, bar, "x.......x.x.....");
      s.Beat(Drum::ChipSnare, bar, "....x.......x...");
      s.Beat(Drum::ChipHat, bar, "xxoxxxoxxxoxxxox", 0.7f);
    }
  };
  int bar = 0;
  for (int i = 0; i < 4; ++i, ++bar) bar_(bar, prog[i], false, i >= 2);
  auto section = [&](bool melody, int transpose) {
    for (int i = 0; i < 8; ++i) {
      bar_(bar + i, prog[i], true, true);
      if (melody) {
        s.Line(lead, bar + i, ma[i], transpose);
        // The same line a dotted eighth later, quieter, on the other side.
        int pos = 0;
        for (const Step& st : Melody(ma[i])) {
          if (st.note >= 0)
            s.Note(echo, (bar + i) * 16 + pos + 3, st.length * 0.8, st.note + transpose);
          pos += st.length;
        }
      }
    }
    bar += 8;
  };
  section(true, 0);
  section(true, 0);
  section(false, 0);
  section(true, -12);
  section(true, 0);
  Patch end = arp;
  end.arp = {0, 3, 7, 12};
  end.release = 1.5f;
  s.Note(end, bar * 16, 16, NoteNumber("e5"));
  s.Note(lead, bar * 16, 12, NoteNumber("e6"));
  s.Note(bass, bar * 16, 8, NoteNumber("e2"));
  s.Hit(Drum::ChipKick, bar * 16);
  *frames = s.Frames(bar + 2);
}

}  // namespace music

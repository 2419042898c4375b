// How the songs are written: note names, melodies of notes and rests in sixteenths, chord
// names and progressions, and a song that places notes and drum hits by bar and sixteenth.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "issue/music/synth.h"

namespace music {

// A note name such as "c4", "f#5", "bb3" as a MIDI note number.
int NoteNumber(const std::string& name);

struct Step {
  int note;    // -1 rest
  int length;  // sixteenths
};

// "e5.4 g5.2 -.2" : note (or - for a rest) and its length in sixteenths (default 2).
std::vector<Step> Melody(const std::string& text);

struct Chord {
  int root;                // MIDI note
  std::vector<int> tones;  // semitones above the root
};

// "Am", "F", "G7", "Dmaj7", "Bm7", "Asus2", "E" ... root in octave 3.
Chord MakeChord(const std::string& name);
// Chord names separated by spaces.
std::vector<Chord> Progression(const std::string& text);

// A song being written: tempo, a mix, and helpers that place notes by bar and sixteenth.
struct Song {
  double bpm;
  Mix mix;
  uint32_t seed = 1;
  DrumKit kit;

  explicit Song(double tempo) : bpm(tempo) {}
  double Sixteenth() const { return 15.0 / bpm; }
  size_t At(double sixteenths) const {
    return static_cast<size_t>(std::llround(sixteenths * Sixteenth() * kRate));
  }
  void Note(const Patch& p, double at, double length, int note, float velocity = 1,
            float panShift = 0) {
    Render(mix, p, At(at), length * Sixteenth(), note, velocity,
           std::clamp(p.pan + panShift, -1.0f, 1.0f), seed++);
  }
  void Hit(Drum d, double at, float velocity = 1) {
    RenderDrum(mix, kit, d, At(at), velocity, seed++);
  }
  // A melody from bar `bar` on, transposed; returns its length in sixteenths.
  int Line(const Patch& p, int bar, const std::string& text, int transpose = 0, float velocity = 1,
           double legato = 0.9) {
    int pos = 0;
    for (const Step& s : Melody(text)) {
      if (s.note >= 0) Note(p, bar * 16 + pos, s.length * legato, s.note + transpose, velocity);
      pos += s.length;
    }
    return pos;
  }
  // Drum pattern of one bar: one character per sixteenth, x = hit, o = soft, . = rest.
  void Beat(Drum d, int bar, const std::string& pattern, float velocity = 1) {
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == 'x') Hit(d, bar * 16 + i, velocity);
      if (pattern[i] == 'o') Hit(d, bar * 16 + i, velocity * 0.55f);
    }
  }
  size_t Frames(int bars) const { return At(bars * 16.0) + kRate * 2; }
};

}  // namespace music

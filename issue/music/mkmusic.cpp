// The sample issue's music disc: composes and renders its tracks with a small synthesizer of
// our own, writes them as FLAC (44 100 Hz, 16 bits, stereo) beside a short MODE1/2352 data
// track, and writes the disc's CUE sheet.
//
//   mkmusic OUT_DIR      writes OUT_DIR/disc.cue, data.bin and NN-name.flac
//
// Everything is computed from the notes below; the same build gives the same bytes.
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

double MidiHz(double note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12);
}

// Deterministic noise.
struct Noise {
  uint32_t s = 0x9E3779B9u;
  float Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(static_cast<int32_t>(s)) * (1.0f / 2147483648.0f);
  }
};

// Band-limited step correction for saw and pulse waves.
float PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return static_cast<float>(t + t - t * t - 1);
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return static_cast<float>(t * t + t + t + 1);
  }
  return 0;
}

// State-variable filter (Chamberlin, two passes for stability at high cutoffs).
struct Svf {
  float low = 0, band = 0;
  float Run(float in, float f, float q, float* high = nullptr) {
    float h = 0;
    for (int i = 0; i < 2; ++i) {
      low += f * band;
      h = in - low - q * band;
      band += f * h;
    }
    if (high) *high = h;
    return low;
  }
};
float SvfCoef(double hz) {
  return static_cast<float>(2 * std::sin(kPi * std::min(hz, kRate * 0.2) / (2 * kRate)));
}

enum class Wave { Sine, Triangle, Saw, Pulse, Fm, Noise };

struct Patch {
  Wave wave = Wave::Saw;
  float gain = 0.3f;
  float pan = 0;                                                        // -1 left, +1 right
  float attack = 0.005f, decay = 0.2f, sustain = 0.7f, release = 0.1f;  // seconds, level
  float duty = 0.5f, pwmDepth = 0, pwmRate = 0;
  int unison = 1;
  float detune = 0;        // cents between unison voices
  float cutoff = 0;        // Hz; 0 = no filter
  float resonance = 0.2f;  // 0-1
  float filterEnv = 0;     // Hz added at the note's start
  float filterDecay = 0.2f;
  float vibDepth = 0, vibRate = 5, vibDelay = 0.2f;  // semitones, Hz, seconds
  float fmRatio = 2, fmIndex = 0, fmDecay = 1;
  float slide = 0;            // semitones of fall at the start, over 30 ms (chip drums, plucks)
  std::vector<int> arp = {};  // chip arpeggio: semitone offsets cycled at 50 Hz
  float delaySend = 0, reverbSend = 0;
};

struct Mix {
  std::vector<float> left, right, delayL, delayR, verbL, verbR;
  void Ensure(size_t n) {
    if (left.size() >= n) return;
    for (auto* v : {&left, &right, &delayL, &delayR, &verbL, &verbR}) v->resize(n + kRate, 0);
  }
};

// Where a note goes: left and right gains and the two sends.
struct Route {
  float l, r, delay, verb;
  Route(float pan, float gain, float delaySend, float reverbSend) {
    l = gain * std::sqrt(0.5f * (1 - pan));
    r = gain * std::sqrt(0.5f * (1 + pan));
    delay = delaySend;
    verb = reverbSend;
  }
  void Put(Mix& m, size_t i, float v) const {
    float a = v * l, b = v * r;
    m.left[i] += a;
    m.right[i] += b;
    m.delayL[i] += a * delay;
    m.delayR[i] += b * delay;
    m.verbL[i] += a * verb;
    m.verbR[i] += b * verb;
  }
};

// Sine from a table, phase in turns.
struct SineTable {
  static constexpr int kSize = 4096;
  float v[kSize + 1];
  SineTable() {
    for (int i = 0; i <= kSize; ++i) v[i] = static_cast<float>(std::sin(kTwoPi * i / kSize));
  }
  float operator()(double turns) const {
    turns -= std::floor(turns);
    double x = turns * kSize;
    int i = static_cast<int>(x);
    float f = static_cast<float>(x - i);
    return v[i] + (v[i + 1] - v[i]) * f;
  }
};
const SineTable kSine;

// One note of a patch, rendered straight into the mix. Pitch and filter move at a control
// rate of one value per 32 samples.
void Render(Mix& mix, const Patch& p, size_t start, double seconds, double note, float velocity,
            float pan, uint32_t seed) {
  const size_t held = static_cast<size_t>(seconds * kRate);
  const size_t total = held + static_cast<size_t>(p.release * kRate) + 1;
  mix.Ensure(start + total);
  const Route route(pan, velocity * p.gain, p.delaySend, p.reverbSend);
  const int voices = std::clamp(p.unison, 1, 8);
  std::array<double, 8> phase{}, mod{}, spread{};
  Noise noise;
  noise.s ^= seed * 2654435761u;
  for (int v = 0; v < voices; ++v) {
    phase[v] = (noise.Next() + 1) * 0.5;
    double cents = voices > 1 ? (v / double(voices - 1) - 0.5) * p.detune : 0;
    spread[v] = std::exp2(cents / 1200);
  }
  const float norm = 1 / std::sqrt(static_cast<float>(voices));
  Svf filter[2];
  float level = 0;
  const float attackStep = 1.0f / (std::max(p.attack, 0.001f) * kRate);
  const float decayK = std::exp(-1.0f / (std::max(p.decay, 0.001f) * kRate / 5));
  const float releaseK = std::exp(-1.0f / (std::max(p.release, 0.001f) * kRate / 5));
  const float q = 2 - 1.9f * p.resonance;
  const double base = MidiHz(note);
  bool attacking = true;
  double dt = 0, duty = p.duty, fmIndex = 0;
  float f = 0;
  for (size_t i = 0; i < total; ++i) {
    if (i % 32 == 0) {
      const double t = static_cast<double>(i) / kRate;
      double semis = 0;
      if (p.vibDepth > 0 && t > p.vibDelay) {
        semis +=
            p.vibDepth * std::min(1.0, (t - p.vibDelay) * 2) * std::sin(kTwoPi * p.vibRate * t);
      }
      if (p.slide != 0) semis += p.slide * std::exp(-t / 0.03);
      if (!p.arp.empty()) semis += p.arp[(i / (kRate / 50)) % p.arp.size()];
      dt = base * std::exp2(semis / 12) / kRate;
      if (p.cutoff > 0) f = SvfCoef(p.cutoff + p.filterEnv * std::exp(-t / p.filterDecay));
      if (p.wave == Wave::Pulse) {
        duty = std::clamp(p.duty + p.pwmDepth * std::sin(kTwoPi * p.pwmRate * t), 0.05, 0.95);
      }
      if (p.wave == Wave::Fm) fmIndex = p.fmIndex * std::exp(-t / p.fmDecay);
    }
    // Envelope: linear attack, exponential decay to sustain, exponential release.
    if (i < held) {
      if (attacking) {
        level += attackStep;
        if (level >= 1) level = 1, attacking = false;
      } else {
        level = p.sustain + (level - p.sustain) * decayK;
      }
    } else {
      level *= releaseK;
      if (level < 1e-4f) break;
    }
    float s = 0;
    for (int v = 0; v < voices; ++v) {
      const double d = dt * spread[v];
      double& ph = phase[v];
      switch (p.wave) {
        case Wave::Sine:
          s += kSine(ph);
          break;
        case Wave::Triangle:
          s += static_cast<float>(4 * std::fabs(ph - 0.5) - 1);
          break;
        case Wave::Saw:
          s += static_cast<float>(2 * ph - 1) - PolyBlep(ph, d);
          break;
        case Wave::Pulse: {
          double ph2 = ph + (1 - duty);
          if (ph2 >= 1) ph2 -= 1;
          s += (ph < duty ? 1.0f : -1.0f) + PolyBlep(ph, d) - PolyBlep(ph2, d);
          break;
        }
        case Wave::Fm: {
          mod[v] += d * p.fmRatio;
          if (mod[v] >= 1) mod[v] -= std::floor(mod[v]);
          s += kSine(ph + fmIndex * kSine(mod[v]) / kTwoPi);
          break;
        }
        case Wave::Noise:
          s += noise.Next();
          break;
      }
      ph += d;
      if (ph >= 1) ph -= 1;
    }
    s *= norm;
    if (p.cutoff > 0) {
      s = filter[0].Run(s, f, q);
      s = filter[1].Run(s, f, 1.4f);
    }
    route.Put(mix, start + i, s * level);
  }
}

// Drum sounds.
enum class Drum { Kick, Snare, ClosedHat, OpenHat, Clap, ChipKick, ChipSnare, ChipHat, Shaker };

struct DrumKit {
  float gain = 1, reverbSend = 0.1f, delaySend = 0;
};

void RenderDrum(Mix& mix, const DrumKit& kit, Drum d, size_t start, float velocity, uint32_t seed) {
  double seconds = 0.3;
  if (d == Drum::Kick || d == Drum::OpenHat) seconds = 0.5;
  if (d == Drum::ClosedHat || d == Drum::ChipHat || d == Drum::Shaker) seconds = 0.15;
  const size_t n = static_cast<size_t>(kRate * seconds);
  mix.Ensure(start + n);
  Noise noise;
  noise.s ^= seed * 2246822519u + static_cast<uint32_t>(d);
  Svf f1;
  float pan = 0;
  if (d == Drum::ClosedHat || d == Drum::Shaker || d == Drum::ChipHat) pan = 0.25f;
  if (d == Drum::OpenHat) pan = -0.2f;
  const Route route(pan, velocity * kit.gain, kit.delaySend, kit.reverbSend);
  auto k = [](double tau) { return static_cast<float>(std::exp(-1.0 / (tau * kRate))); };
  double phase = 0;
  float env = 1, env2 = 1, sweep = 1;
  const float hatK = k(d == Drum::OpenHat ? 0.16 : d == Drum::Shaker ? 0.035 : 0.03);
  const float fHat = SvfCoef(d == Drum::Shaker ? 6000 : 8000);
  const float fSnare = SvfCoef(d == Drum::Snare ? 5000 : 7000);
  const float fClap = SvfCoef(1300);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    float s = 0;
    switch (d) {
      case Drum::Kick: {
        phase += (45 + 110 * sweep) / kRate;
        sweep *= k(0.035);
        s = kSine(phase) * env + 0.3f * noise.Next() * env2;
        env *= k(0.28);
        env2 *= k(0.002);
        s *= 0.9f;
        break;
      }
      case Drum::ChipKick: {
        phase += (50 + 180 * sweep) / kRate;
        sweep *= k(0.02);
        s = (phase - std::floor(phase) < 0.5 ? 0.6f : -0.6f) * env;
        env *= k(0.09);
        break;
      }
      case Drum::Snare:
      case Drum::ChipSnare: {
        float hi;
        f1.Run(noise.Next(), fSnare, 1.0f, &hi);
        phase += (d == Drum::Snare ? 185 : 220) / double(kRate);
        s = 0.55f * hi * env + 0.4f * kSine(phase) * env2;
        env *= k(d == Drum::Snare ? 0.13 : 0.07);
        env2 *= k(0.05);
        break;
      }
      case Drum::ClosedHat:
      case Drum::OpenHat:
      case Drum::ChipHat:
      case Drum::Shaker: {
        float hi;
        f1.Run(noise.Next(), fHat, 0.8f, &hi);
        float attack = d == Drum::Shaker ? std::min(1.0f, static_cast<float>(t / 0.008)) : 1;
        s = 0.35f * hi * env * attack;
        env *= hatK;
        break;
      }
      case Drum::Clap: {
        f1.Run(noise.Next(), fClap, 0.7f);
        float e = 0;
        if (t < 0.011) {
          e = static_cast<float>(std::exp(-t / 0.006));
        } else if (t < 0.022) {
          e = static_cast<float>(std::exp(-(t - 0.011) / 0.006));
        } else {
          e = env;
          env *= k(0.11);
        }
        s = 0.8f * f1.band * e;
        break;
      }
    }
    route.Put(mix, start + i, s);
  }
}

// Effects on the sends, then the track's level.
void Finish(Mix& mix, double delaySeconds, float delayFeedback, float reverbSize,
            std::vector<int16_t>* out, size_t frames) {
  mix.Ensure(frames);
  // Ping-pong delay.
  size_t dl = static_cast<size_t>(delaySeconds * kRate);
  if (dl > 0) {
    for (size_t i = dl; i < frames; ++i) {
      mix.delayL[i] += mix.delayR[i - dl] * delayFeedback;
      mix.delayR[i] += mix.delayL[i - dl] * delayFeedback;
    }
    for (size_t i = 0; i + dl < frames; ++i) {
      mix.left[i + dl] += mix.delayR[i] * 0.6f;
      mix.right[i + dl] += mix.delayL[i] * 0.6f;
    }
  }
  // Reverb: parallel combs with damping, then allpasses, per channel.
  const int combs[] = {1557, 1617, 1491, 1422, 1277, 1356};
  const int allpasses[] = {556, 441, 341};
  for (int ch = 0; ch < 2; ++ch) {
    std::vector<float>& in = ch ? mix.verbR : mix.verbL;
    std::vector<float>& dry = ch ? mix.right : mix.left;
    std::vector<float> wet(frames, 0);
    for (int c : combs) {
      size_t len = static_cast<size_t>((c + ch * 23) * reverbSize);
      std::vector<float> buf(len, 0);
      float damp = 0, fb = 0.84f;
      size_t pos = 0;
      for (size_t i = 0; i < frames; ++i) {
        float y = buf[pos];
        damp = y * 0.6f + damp * 0.4f;
        buf[pos] = in[i] + damp * fb;
        wet[i] += y;
        if (++pos == len) pos = 0;
      }
    }
    for (int a : allpasses) {
      size_t len = static_cast<size_t>((a + ch * 17) * reverbSize);
      std::vector<float> buf(len, 0);
      size_t pos = 0;
      for (size_t i = 0; i < frames; ++i) {
        float b = buf[pos];
        float y = -wet[i] + b;
        buf[pos] = wet[i] + b * 0.5f;
        wet[i] = y;
        if (++pos == len) pos = 0;
      }
    }
    for (size_t i = 0; i < frames; ++i) dry[i] += wet[i] * 0.12f;
  }
  // Level: loud enough, never above -1 dBFS; a short fade at the very end.
  double peak = 1e-9, sum = 0;
  for (size_t i = 0; i < frames; ++i) {
    peak = std::max({peak, double(std::fabs(mix.left[i])), double(std::fabs(mix.right[i]))});
    sum += double(mix.left[i]) * mix.left[i] + double(mix.right[i]) * mix.right[i];
  }
  double rms = std::sqrt(sum / (2.0 * frames)) + 1e-9;
  double gain = std::min(0.18 / rms, 0.891 / peak);
  out->resize(frames * 2);
  const size_t fade = kRate / 2;
  for (size_t i = 0; i < frames; ++i) {
    double g = gain * (i + fade > frames ? double(frames - i) / fade : 1.0);
    (*out)[2 * i] =
        static_cast<int16_t>(std::lround(std::clamp(mix.left[i] * g, -1.0, 1.0) * 32767));
    (*out)[2 * i + 1] =
        static_cast<int16_t>(std::lround(std::clamp(mix.right[i] * g, -1.0, 1.0) * 32767));
  }
}

// Notes and patterns.
int NoteNumber(const std::string& name) {
  static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  int n = kSteps[name[0] - 'a'];
  size_t i = 1;
  if (i < name.size() && name[i] == '#') n += 1, ++i;
  if (i < name.size() && name[i] == 'b' && i + 1 < name.size()) n -= 1, ++i;
  int octave = std::stoi(name.substr(i));
  return 12 * (octave + 1) + n;
}

struct Step {
  int note;    // -1 rest
  int length;  // sixteenths
};

// "e5.4 g5.2 -.2" : note (or - for a rest) and its length in sixteenths (default 2).
std::vector<Step> Melody(const std::string& text) {
  std::vector<Step> steps;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    std::string tok = text.substr(i, j - i);
    i = j;
    int length = 2;
    size_t dot = tok.find('.');
    if (dot != std::string::npos) {
      length = std::stoi(tok.substr(dot + 1));
      tok = tok.substr(0, dot);
    }
    steps.push_back({tok == "-" ? -1 : NoteNumber(tok), length});
  }
  return steps;
}

struct Chord {
  int root;                // MIDI note
  std::vector<int> tones;  // semitones above the root
};

Chord MakeChord(const std::string& name) {
  // "Am", "F", "G7", "Dmaj7", "Bm7", "Asus2", "E" ... root in octave 3.
  size_t i = 1;
  std::string root(1, static_cast<char>(name[0] - 'A' + 'a'));
  if (i < name.size() && (name[i] == '#' || name[i] == 'b')) root += name[i++];
  std::string kind = name.substr(i);
  Chord c{NoteNumber(root + "3"), {}};
  if (kind == "") c.tones = {0, 4, 7};
  if (kind == "m") c.tones = {0, 3, 7};
  if (kind == "7") c.tones = {0, 4, 7, 10};
  if (kind == "m7") c.tones = {0, 3, 7, 10};
  if (kind == "maj7") c.tones = {0, 4, 7, 11};
  if (kind == "sus2") c.tones = {0, 2, 7};
  if (kind == "sus4") c.tones = {0, 5, 7};
  if (kind == "add9") c.tones = {0, 4, 7, 14};
  return c;
}

std::vector<Chord> Progression(const std::string& text) {
  std::vector<Chord> chords;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    if (j > i) chords.push_back(MakeChord(text.substr(i, j - i)));
    i = j;
  }
  return chords;
}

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

// ---------------------------------------------------------------------------------------
// The tracks.

// 02 Kolibri nyitány: chip tune in A minor, 140 BPM.
void Nyitany(Song& s, size_t* frames) {
  Patch lead{.wave = Wave::Pulse,
             .gain = 0.22f,
             .pan = 0.1f,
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
            .pan = -0.35f,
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

// 05 Gyári ritmus: techno in F minor, 130 BPM, a resonant bass line that opens and closes.
void Gyari(Song& s, size_t* frames) {
  s.kit = {.gain = 1, .reverbSend = 0.06f};
  Patch acid{.wave = Wave::Saw,
             .gain = 0.3f,
             .attack = 0.002f,
             .decay = 0.12f,
             .sustain = 0.4f,
             .release = 0.03f,
             .cutoff = 250,
             .resonance = 0.8f,
             .filterEnv = 900,
             .filterDecay = 0.08f,
             .delaySend = 0.12f};
  Patch stab{.wave = Wave::Saw,
             .gain = 0.08f,
             .pan = -0.1f,
             .attack = 0.002f,
             .decay = 0.18f,
             .sustain = 0,
             .release = 0.12f,
             .unison = 3,
             .detune = 15,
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
        for (int t : c.tones) s.Note(stab, bar * 16 + at, 1, c.root + 12 + t, 0.9f);
      }
      if (bar % 2 == 1) s.Note(stab, bar * 16 + 14, 1, c.root + 24, 0.7f);
    }
  }
  *frames = s.Frames(bars + 2);
}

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

struct TrackDef {
  const char* file;
  const char* title;
  const char* sheetTitle;  // the title in the CUE sheet, in plain ASCII
  double bpm;
  std::function<void(Song&, size_t*)> compose;
  double delayBeats;
  float feedback, room;
};

const TrackDef kTracks[] = {
    {"02-nyitany.flac", "Kolibri nyitány", "Kolibri nyitany", 140, Nyitany, 0.75, 0.35f, 0.8f},
    {"03-busz.flac", "Éjszakai busz", "Ejszakai busz", 112, Busz, 0.75, 0.4f, 1.0f},
    {"04-lebeges.flac", "Lebegés", "Lebeges", 70, Lebeges, 0.75, 0.55f, 1.5f},
    {"05-gyari.flac", "Gyári ritmus", "Gyari ritmus", 130, Gyari, 0.75, 0.4f, 0.9f},
    {"06-oszi.flac", "Őszi levél", "Oszi level", 76, Oszi, 0.5, 0.35f, 1.3f},
    {"07-viszlat.flac", "Viszlát, Kolibri!", "Viszlat, Kolibri!", 150, Viszlat, 0.75, 0.3f, 0.8f},
};

// ---------------------------------------------------------------------------------------
// The data track: MODE1/2352 sectors with sync, header, EDC and ECC as a CD-ROM drive
// writes them.

uint32_t kEdcTable[256];
uint8_t kEccF[256], kEccB[256];

void InitCdTables() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t edc = i;
    for (int k = 0; k < 8; ++k) edc = (edc >> 1) ^ (edc & 1 ? 0xD8018001u : 0);
    kEdcTable[i] = edc;
    uint8_t f = static_cast<uint8_t>((i << 1) ^ (i & 0x80 ? 0x11D : 0));
    kEccF[i] = f;
    kEccB[i ^ f] = static_cast<uint8_t>(i);
  }
}

void EccBlock(const uint8_t* src, int majorCount, int minorCount, int majorMult, int minorInc,
              uint8_t* dest) {
  const int size = majorCount * minorCount;
  for (int major = 0; major < majorCount; ++major) {
    int index = (major >> 1) * majorMult + (major & 1);
    uint8_t a = 0, b = 0;
    for (int minor = 0; minor < minorCount; ++minor) {
      uint8_t v = src[index];
      index += minorInc;
      if (index >= size) index -= size;
      a ^= v;
      b ^= v;
      a = kEccF[a];
    }
    a = kEccB[kEccF[a] ^ b];
    dest[major] = a;
    dest[major + majorCount] = a ^ b;
  }
}

uint8_t Bcd(int v) {
  return static_cast<uint8_t>((v / 10) * 16 + v % 10);
}

std::vector<uint8_t> DataTrack(int sectors) {
  InitCdTables();
  std::string text =
      "KOLIBRIMAG 06 - ZENEI LEMEZ\r\n"
      "A Kolibrimag 06-os szamanak sajat zeneje, sajat szintetizatorral keszult.\r\n";
  for (const TrackDef& t : kTracks) text += std::string(t.file) + "\r\n";
  std::vector<uint8_t> out(static_cast<size_t>(sectors) * 2352, 0);
  for (int lba = 0; lba < sectors; ++lba) {
    uint8_t* s = &out[static_cast<size_t>(lba) * 2352];
    s[0] = 0;
    std::memset(s + 1, 0xFF, 10);
    s[11] = 0;
    int address = lba + 150;  // the two-second lead-in before the first track
    s[12] = Bcd(address / (60 * 75));
    s[13] = Bcd(address / 75 % 60);
    s[14] = Bcd(address % 75);
    s[15] = 1;
    if (lba == 0) std::memcpy(s + 16, text.data(), std::min<size_t>(text.size(), 2048));
    uint32_t edc = 0;
    for (int i = 0; i < 2064; ++i) edc = (edc >> 8) ^ kEdcTable[(edc ^ s[i]) & 0xFF];
    for (int i = 0; i < 4; ++i) s[2064 + i] = static_cast<uint8_t>(edc >> (8 * i));
    EccBlock(s + 12, 86, 24, 2, 86, s + 2076);   // P parity
    EccBlock(s + 12, 52, 43, 86, 88, s + 2248);  // Q parity
  }
  return out;
}

bool WriteFlac(const std::string& path, const std::vector<int16_t>& samples) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    std::fprintf(stderr, "mkmusic: %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  double level = 0.5;  // compression: quick, still small
  sf_command(f, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  sf_count_t frames = static_cast<sf_count_t>(samples.size() / 2);
  bool ok = sf_writef_short(f, samples.data(), frames) == frames;
  sf_close(f);
  return ok;
}

std::string Msf(size_t frames75) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02zu:%02zu:%02zu", frames75 / (60 * 75), frames75 / 75 % 60,
                frames75 % 75);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkmusic OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);

  const size_t count = std::size(kTracks);
  std::vector<std::vector<int16_t>> audio(count);
  std::vector<int> failed(count, 0);
  std::vector<std::thread> workers;
  for (size_t i = 0; i < count; ++i) {
    workers.emplace_back([&, i] {
      const TrackDef& t = kTracks[i];
      Song song(t.bpm);
      song.seed = static_cast<uint32_t>(i * 7919 + 1);
      size_t frames = 0;
      t.compose(song, &frames);
      frames = (frames + 587) / 588 * 588;  // whole CD frames
      Finish(song.mix, t.delayBeats * 60 / t.bpm, t.feedback, t.room, &audio[i], frames);
      failed[i] = !WriteFlac(dir + "/" + t.file, audio[i]);
    });
  }
  for (auto& w : workers) w.join();
  for (size_t i = 0; i < count; ++i) {
    if (failed[i]) return 1;
  }

  const int dataSectors = 300;
  std::vector<uint8_t> data = DataTrack(dataSectors);
  FILE* f = std::fopen((dir + "/data.bin").c_str(), "wb");
  if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) {
    std::fprintf(stderr, "mkmusic: cannot write %s/data.bin\n", dir.c_str());
    if (f) std::fclose(f);
    return 1;
  }
  std::fclose(f);

  std::string cue =
      "REM Kolibrimag 06 - a szam sajat zeneje\r\n"
      "PERFORMER \"Kolibrimag\"\r\n"
      "TITLE \"Kolibrimag 06\"\r\n"
      "FILE \"data.bin\" BINARY\r\n"
      "  TRACK 01 MODE1/2352\r\n"
      "    INDEX 01 00:00:00\r\n";
  size_t total75 = dataSectors + 150;
  for (size_t i = 0; i < count; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%02zu", i + 2);
    cue += std::string("FILE \"") + kTracks[i].file + "\" WAVE\r\n";
    cue += std::string("  TRACK ") + number + " AUDIO\r\n";
    cue += std::string("    TITLE \"") + kTracks[i].sheetTitle + "\"\r\n";
    if (i == 0) cue += "    PREGAP 00:02:00\r\n";
    cue += "    INDEX 01 00:00:00\r\n";
    size_t len75 = audio[i].size() / 2 / 588;
    std::printf("%s  %-20s %s\n", number, kTracks[i].title, Msf(len75).c_str());
    total75 += len75 + (i == 0 ? 150 : 0);
  }
  std::printf("lead-out at %s\n", Msf(total75).c_str());
  f = std::fopen((dir + "/disc.cue").c_str(), "wb");
  if (!f || std::fwrite(cue.data(), 1, cue.size(), f) != cue.size()) {
    std::fprintf(stderr, "mkmusic: cannot write %s/disc.cue\n", dir.c_str());
    if (f) std::fclose(f);
    return 1;
  }
  std::fclose(f);
  return 0;
}

// The synthesizer of the music disc: voices (band-limited saw and pulse, triangle, sine,
// two-operator FM, noise), filters and envelopes, drums, and the effects and level of a
// finished track. Everything is deterministic: the same notes give the same samples.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace music {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// The frequency of a MIDI note number (A4 = 69 = 440 Hz).
double MidiHz(double note);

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
float SvfCoef(double hz);

// A second-order filter section (transposed direct form II, in double precision).
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;
  double Run(double x) {
    double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};
Biquad HighPassSection(double hz, double q);
Biquad LowPassSection(double hz, double q);

enum class Wave { Sine, Triangle, Saw, Pulse, Fm, Noise };

struct Patch {
  Wave wave = Wave::Saw;
  float gain = 0.3f;
  float pan = 0;                                                        // -1 left, +1 right
  float attack = 0.005f, decay = 0.2f, sustain = 0.7f, release = 0.1f;  // seconds, level
  float duty = 0.5f, pwmDepth = 0, pwmRate = 0;
  int unison = 1;
  float detune = 0;        // cents between unison voices
  float spread = 0;        // 0-1: how far the unison voices stand apart left and right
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
  void Put(Mix& m, size_t i, float v) const { Put(m, i, v, v); }
  // A stereo voice: its left and right halves, each at its own side's gain.
  void Put(Mix& m, size_t i, float vl, float vr) const {
    float a = vl * l, b = vr * r;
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
extern const SineTable kSine;

// One note of a patch, rendered straight into the mix. Pitch and filter move at a control
// rate of one value per 32 samples.
void Render(Mix& mix, const Patch& p, size_t start, double seconds, double note, float velocity,
            float pan, uint32_t seed);

// Drum sounds.
enum class Drum { Kick, Snare, ClosedHat, OpenHat, Clap, ChipKick, ChipSnare, ChipHat, Shaker };

struct DrumKit {
  float gain = 1, reverbSend = 0.1f, delaySend = 0;
};

// One drum hit of the kit, rendered straight into the mix.
void RenderDrum(Mix& mix, const DrumKit& kit, Drum d, size_t start, float velocity, uint32_t seed);

// Runs the effects on the sends (a ping-pong delay and a reverb) into the mix, `frames` long.
void Finish(Mix& mix, double delaySeconds, float delayFeedback, float reverbSize, size_t frames);

}  // namespace music

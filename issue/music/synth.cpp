// The synthesizer's voices, drums and effects.
#include "issue/music/synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace music {

double MidiHz(double note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12);
}

namespace {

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

}  // namespace

Biquad HighPassSection(double hz, double q) {
  const double k = std::tan(kPi * hz / kRate), norm = 1 / (1 + k / q + k * k);
  Biquad s;
  s.b0 = norm;
  s.b1 = -2 * norm;
  s.b2 = norm;
  s.a1 = 2 * (k * k - 1) * norm;
  s.a2 = (1 - k / q + k * k) * norm;
  return s;
}

Biquad LowPassSection(double hz, double q) {
  const double k = std::tan(kPi * hz / kRate), norm = 1 / (1 + k / q + k * k);
  Biquad s;
  s.b0 = k * k * norm;
  s.b1 = 2 * s.b0;
  s.b2 = s.b0;
  s.a1 = 2 * (k * k - 1) * norm;
  s.a2 = (1 - k / q + k * k) * norm;
  return s;
}

float SvfCoef(double hz) {
  return static_cast<float>(2 * std::sin(kPi * std::min(hz, kRate * 0.2) / (2 * kRate)));
}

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
  // Unison voices spread across the stereo field: each voice's weight on the left and right.
  const bool stereo = p.spread > 0 && voices > 1;
  std::array<float, 8> toLeft{}, toRight{};
  for (int v = 0; v < voices; ++v) {
    const float at = stereo ? p.spread * (2 * v / float(voices - 1) - 1) : 0;
    toLeft[v] = std::sqrt(1 - at);
    toRight[v] = std::sqrt(1 + at);
  }
  Svf filter[2], filterRight[2];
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
    float s = 0, right = 0;
    for (int v = 0; v < voices; ++v) {
      const float before = s;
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
          // Less its mean, 2 duty - 1: the pulse carries no DC.
          s += (ph < duty ? 1.0f : -1.0f) + PolyBlep(ph, d) - PolyBlep(ph2, d) -
               static_cast<float>(2 * duty - 1);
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
      if (stereo) {
        const float voice = s - before;
        right += voice * toRight[v];
        s = before + voice * toLeft[v];
      }
    }
    s *= norm;
    right *= norm;
    if (p.cutoff > 0) {
      s = filter[0].Run(s, f, q);
      s = filter[1].Run(s, f, 1.4f);
      if (stereo) {
        right = filterRight[0].Run(right, f, q);
        right = filterRight[1].Run(right, f, 1.4f);
      }
    }
    if (stereo) {
      route.Put(mix, start + i, s * level, right * level);
    } else {
      route.Put(mix, start + i, s * level);
    }
  }
}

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
  if (d == Drum::ClosedHat || d == Drum::Shaker || d == Drum::ChipHat) pan = 0.4f;
  if (d == Drum::OpenHat) pan = -0.4f;
  // The noise of every drum band-limited: a fourth-order low-pass, at 9 kHz for the hats and
  // 7 kHz for the rest, so that nothing hisses above the cymbals' own band.
  const double top =
      d == Drum::ClosedHat || d == Drum::OpenHat || d == Drum::ChipHat || d == Drum::Shaker ? 10000
                                                                                            : 8000;
  Biquad lowA = LowPassSection(top, 0.54119610), lowB = LowPassSection(top, 1.30656296);
  auto band = [&](float x) { return static_cast<float>(lowB.Run(lowA.Run(x))); };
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
        s = kSine(phase) * env + 0.3f * band(noise.Next()) * env2;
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
        f1.Run(band(noise.Next()), fSnare, 1.0f, &hi);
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
        f1.Run(band(noise.Next()), fHat, 0.8f, &hi);
        float attack = d == Drum::Shaker ? std::min(1.0f, static_cast<float>(t / 0.008)) : 1;
        s = 0.35f * hi * env * attack;
        env *= hatK;
        break;
      }
      case Drum::Clap: {
        f1.Run(band(noise.Next()), fClap, 0.7f);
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
void Finish(Mix& mix, double delaySeconds, float delayFeedback, float reverbSize, size_t frames) {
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
}

}  // namespace music

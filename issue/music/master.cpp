// Mastering: high-pass, loudness, true peak and the limiter, and the track's end.
#include "issue/music/master.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "issue/music/synth.h"

namespace music {

namespace {

// The K-weighting of the loudness meter at our rate: a high shelf of +4 dB from about
// 1.7 kHz, then a high-pass at 38 Hz.
void KWeighting(Biquad* shelf, Biquad* high) {
  const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
  double k = std::tan(kPi * f0 / kRate);
  const double vh = std::pow(10.0, gain / 20), vb = std::pow(vh, 0.4996667741545416);
  double a0 = 1 + k / q + k * k;
  shelf->b0 = (vh + vb * k / q + k * k) / a0;
  shelf->b1 = 2 * (k * k - vh) / a0;
  shelf->b2 = (vh - vb * k / q + k * k) / a0;
  shelf->a1 = 2 * (k * k - 1) / a0;
  shelf->a2 = (1 - k / q + k * k) / a0;
  const double f1 = 38.13547087602444, q1 = 0.5003270373238773;
  k = std::tan(kPi * f1 / kRate);
  a0 = 1 + k / q1 + k * k;
  high->b0 = 1;
  high->b1 = -2;
  high->b2 = 1;
  high->a1 = 2 * (k * k - 1) / a0;
  high->a2 = (1 - k / q1 + k * k) / a0;
}

// Interpolation between samples for the true peak: windowed sinc, 12 taps, at a quarter, a
// half and three quarters of the way to the next sample.
struct Interpolator {
  static constexpr int kTaps = 12;
  double c[3][kTaps];
  Interpolator() {
    for (int p = 0; p < 3; ++p) {
      const double d = (p + 1) / 4.0;
      double sum = 0;
      for (int j = 0; j < kTaps; ++j) {
        const double u = d + 5 - j;  // time from sample n - 5 + j to n + d
        const double sinc = std::sin(kPi * u) / (kPi * u);
        const double w = 0.42 + 0.5 * std::cos(kPi * u / 6) + 0.08 * std::cos(2 * kPi * u / 6);
        c[p][j] = sinc * w;
        sum += c[p][j];
      }
      for (double& v : c[p]) v /= sum;
    }
  }
  // The largest magnitude at sample n and on the way to n + 1.
  double Peak(const std::vector<float>& x, size_t n, size_t frames) const {
    double peak = std::fabs(x[n]);
    if (n < 5 || n + 7 > frames) return peak;
    for (const auto& phase : c) {
      double y = 0;
      for (int j = 0; j < kTaps; ++j) y += phase[j] * x[n - 5 + j];
      peak = std::max(peak, std::fabs(y));
    }
    return peak;
  }
};
const Interpolator kInterpolator;

}  // namespace

double IntegratedLoudness(const std::vector<float>& left, const std::vector<float>& right,
                          size_t frames) {
  // Mean squares of the weighted channels over 100 ms steps; a block is four steps.
  const size_t step = kRate / 10;
  std::vector<double> steps;
  const std::vector<float>* channels[] = {&left, &right};
  steps.assign(frames / step, 0);
  for (const auto* ch : channels) {
    Biquad shelf, high;
    KWeighting(&shelf, &high);
    for (size_t s = 0; s < steps.size(); ++s) {
      double sum = 0;
      for (size_t i = s * step; i < (s + 1) * step; ++i) {
        const double y = high.Run(shelf.Run((*ch)[i]));
        sum += y * y;
      }
      steps[s] += sum / step;
    }
  }
  std::vector<double> blocks;
  for (size_t s = 0; s + 4 <= steps.size(); ++s) {
    blocks.push_back((steps[s] + steps[s + 1] + steps[s + 2] + steps[s + 3]) / 4);
  }
  auto lufs = [](double power) { return -0.691 + 10 * std::log10(power); };
  auto gated = [&](double threshold) {
    double sum = 0;
    size_t n = 0;
    for (double b : blocks) {
      if (b > 0 && lufs(b) > threshold) sum += b, ++n;
    }
    return n ? sum / n : 0.0;
  };
  const double absolute = gated(-70);
  if (absolute <= 0) return -70;
  return lufs(gated(lufs(absolute) - 10));
}

double TruePeak(const std::vector<float>& left, const std::vector<float>& right, size_t frames) {
  double peak = 0;
  for (size_t n = 0; n < frames; ++n) {
    peak =
        std::max({peak, kInterpolator.Peak(left, n, frames), kInterpolator.Peak(right, n, frames)});
  }
  return peak;
}

namespace {

// Gain and limiting: every sample times `gain`, and where that would put a peak above
// `ceiling`, a gain that falls before the peak (look-ahead) and recovers after it.
void GainAndLimit(const std::vector<float>& inL, const std::vector<float>& inR, size_t frames,
                  double gain, double ceiling, std::vector<float>* outL, std::vector<float>* outR) {
  outL->assign(inL.begin(), inL.begin() + frames);
  outR->assign(inR.begin(), inR.begin() + frames);
  for (size_t n = 0; n < frames; ++n) {
    (*outL)[n] = static_cast<float>((*outL)[n] * gain);
    (*outR)[n] = static_cast<float>((*outR)[n] * gain);
  }
  // What each sample may keep.
  std::vector<double> allowed(frames);
  for (size_t n = 0; n < frames; ++n) {
    const double peak =
        std::max(kInterpolator.Peak(*outL, n, frames), kInterpolator.Peak(*outR, n, frames));
    allowed[n] = peak > ceiling ? ceiling / peak : 1.0;
  }
  // The least of it within the look-ahead either side, recovering slowly, then averaged over
  // the same span: the gain is never above what any peak within reach allows.
  const size_t reach = 64;
  std::vector<double> least(frames);
  std::deque<size_t> window;
  for (size_t n = 0; n < frames + reach; ++n) {
    if (n < frames) {
      while (!window.empty() && allowed[window.back()] >= allowed[n]) window.pop_back();
      window.push_back(n);
    }
    if (n >= reach) {
      const size_t at = n - reach;
      while (window.front() + 2 * reach < n) window.pop_front();
      least[at] = allowed[window.front()];
    }
  }
  const double recover = 1 - std::exp(-1.0 / (0.08 * kRate));
  double held = 1;
  for (size_t n = 0; n < frames; ++n) {
    held = std::min(least[n], held + (1 - held) * recover);
    least[n] = held;
  }
  std::vector<double> sums(frames + 1, 0);
  for (size_t n = 0; n < frames; ++n) sums[n + 1] = sums[n] + least[n];
  for (size_t n = 0; n < frames; ++n) {
    const size_t a = n > reach ? n - reach : 0, b = std::min(frames, n + reach + 1);
    const double g = (sums[b] - sums[a]) / static_cast<double>(b - a);
    (*outL)[n] = static_cast<float>((*outL)[n] * g);
    (*outR)[n] = static_cast<float>((*outR)[n] * g);
  }
}

}  // namespace

void Master(std::vector<float>& left, std::vector<float>& right, size_t frames, double lufs,
            double ceilingDb) {
  // Fourth-order Butterworth high-pass at 18 Hz: no DC, nothing below hearing.
  for (auto* ch : {&left, &right}) {
    Biquad a = HighPassSection(18, 0.54119610), b = HighPassSection(18, 1.30656296);
    for (size_t n = 0; n < frames; ++n) {
      (*ch)[n] = static_cast<float>(b.Run(a.Run((*ch)[n])));
    }
  }
  // The gain that meets the loudness, found again after each limiting; the limiter aims a
  // little under the ceiling, and lower still if a peak got through.
  const double target = std::pow(10.0, ceilingDb / 20);
  double aim = target * 0.99;
  double gain = std::pow(10.0, (lufs - IntegratedLoudness(left, right, frames)) / 20);
  std::vector<float> outL, outR;
  for (int round = 0; round < 8; ++round) {
    GainAndLimit(left, right, frames, gain, aim, &outL, &outR);
    const double miss = lufs - IntegratedLoudness(outL, outR, frames);
    const double peak = TruePeak(outL, outR, frames);
    if (peak > target) aim *= target / peak * 0.999;
    if (std::fabs(miss) < 0.02 && peak <= target) break;
    gain *= std::pow(10.0, miss / 20);
  }
  std::copy(outL.begin(), outL.end(), left.begin());
  std::copy(outR.begin(), outR.end(), right.begin());
}

std::vector<int16_t> Quantise(const std::vector<float>& left, const std::vector<float>& right,
                              size_t frames, double silence) {
  std::vector<int16_t> out(frames * 2);
  const size_t fade = kRate / 2;
  size_t end = 0;
  for (size_t i = 0; i < frames; ++i) {
    const double g = i + fade > frames ? double(frames - i) / fade : 1.0;
    for (int ch = 0; ch < 2; ++ch) {
      const double v = (ch ? right[i] : left[i]) * g;
      out[2 * i + ch] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
      if (out[2 * i + ch] != 0) end = i + 1;
    }
  }
  // The sound, then the silence, in whole CD frames of 588 samples.
  size_t length = end + static_cast<size_t>(std::lround(silence * kRate));
  length = (length + 587) / 588 * 588;
  out.resize(length * 2, 0);
  return out;
}

}  // namespace music

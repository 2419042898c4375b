// The mastering of a finished mix, as a record is mastered: no DC and nothing below hearing,
// the same loudness on every track, and no peak between the samples above the ceiling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace music {

// Integrated loudness of a stereo signal in LUFS (K-weighted, gated, as EBU R 128 measures).
double IntegratedLoudness(const std::vector<float>& left, const std::vector<float>& right,
                          size_t frames);

// The highest peak of the signal between its samples too (four times oversampled), linear.
double TruePeak(const std::vector<float>& left, const std::vector<float>& right, size_t frames);

// Masters a mix in place: a fourth-order high-pass at 18 Hz, then the gain that brings it to
// `lufs`, with a look-ahead limiter that keeps the true peak under `ceilingDb` dBFS.
void Master(std::vector<float>& left, std::vector<float>& right, size_t frames, double lufs,
            double ceilingDb);

// The track as 16-bit stereo: a short fade over the last half second, then cut after its
// last sound and followed by `silence` seconds of digital silence, in whole CD frames.
std::vector<int16_t> Quantise(const std::vector<float>& left, const std::vector<float>& right,
                              size_t frames, double silence);

}  // namespace music

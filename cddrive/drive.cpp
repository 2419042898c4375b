#include "cddrive/drive.h"

#include <algorithm>

namespace cd {

void DriveCore::Insert(std::shared_ptr<Disc> disc, uint64_t nowMicros) {
  bool playing;
  Stop(nowMicros, &playing);
  disc_ = std::move(disc);
  pulled_ = endFrames_;
  restarted_ = true;
}

uint64_t DriveCore::PlayedFrames(uint64_t nowMicros) const {
  if (!active_) return endFrames_;
  uint64_t elapsed = nowMicros > startedAt_ ? nowMicros - startedAt_ : 0;
  uint64_t frames = elapsed / 1000000 * kSampleRate + elapsed % 1000000 * kSampleRate / 1000000;
  return std::min(frames, endFrames_);
}

bool DriveCore::Playing(uint64_t nowMicros) const {
  return active_ && disc_ && PlayedFrames(nowMicros) < endFrames_;
}

uint32_t DriveCore::Position(uint64_t nowMicros) const {
  return start_ + static_cast<uint32_t>(PlayedFrames(nowMicros) / kFramesPerSector);
}

CdStatus DriveCore::Toc(uint64_t nowMicros, CdDiscInfo* info, bool* playing) {
  *playing = Playing(nowMicros);
  if (!disc_) return CdStatus::NoDisc;
  *info = disc_->toc;
  return CdStatus::Ready;
}

CdStatus DriveCore::Play(uint64_t nowMicros, uint32_t start, uint32_t count, bool* playing) {
  if (!disc_) {
    *playing = false;
    return CdStatus::NoDisc;
  }
  uint32_t leadOut = disc_->toc.leadOut;
  uint32_t from = std::max<uint32_t>(start, 150);
  uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(start) + count, leadOut);
  start_ = from;
  endFrames_ = end > from ? (end - from) * kFramesPerSector : 0;
  startedAt_ = nowMicros;
  active_ = true;
  pulled_ = 0;
  restarted_ = true;
  *playing = Playing(nowMicros);
  return CdStatus::Ready;
}

CdStatus DriveCore::Stop(uint64_t nowMicros, bool* playing) {
  if (active_) {
    endFrames_ = PlayedFrames(nowMicros);
    active_ = false;
    restarted_ = true;
  }
  *playing = false;
  return disc_ ? CdStatus::Ready : CdStatus::NoDisc;
}

DriveCore::Chunk DriveCore::Pull(uint64_t untilMicros, uint32_t maxFrames, bool wholeSectors) {
  Chunk c;
  c.restarted = restarted_;
  restarted_ = false;
  if (!disc_) return c;
  uint64_t to = std::min<uint64_t>(PlayedFrames(untilMicros), pulled_ + maxFrames);
  if (!active_) to = std::min(to, endFrames_);
  if (wholeSectors && to < endFrames_) to -= to % kFramesPerSector;
  if (to <= pulled_) return c;
  c.disc = disc_;
  uint64_t base = static_cast<uint64_t>(start_) * kFramesPerSector;
  c.fromSample = base + pulled_;
  c.toSample = base + to;
  pulled_ = to;
  return c;
}

void ReadChunk(const DriveCore::Chunk& chunk, std::vector<int16_t>* samples) {
  samples->clear();
  if (!chunk.disc || chunk.toSample <= chunk.fromSample) return;
  uint64_t firstSector = chunk.fromSample / kFramesPerSector;
  uint64_t lastSector = (chunk.toSample + kFramesPerSector - 1) / kFramesPerSector;
  std::vector<int16_t> sectors((lastSector - firstSector) * kSamplesPerSector);
  chunk.disc->ReadAudio(static_cast<uint32_t>(firstSector),
                        static_cast<uint32_t>(lastSector - firstSector), sectors.data());
  size_t skip = static_cast<size_t>(chunk.fromSample - firstSector * kFramesPerSector) * 2;
  size_t n = static_cast<size_t>(chunk.toSample - chunk.fromSample) * 2;
  samples->assign(sectors.begin() + static_cast<ptrdiff_t>(skip),
                  sectors.begin() + static_cast<ptrdiff_t>(skip + n));
}

}  // namespace cd

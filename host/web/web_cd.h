// The page's CD-ROM drive: the native drive's logic, its disc's sound files fetched and decoded
// by the page as they play, its audio played through Web Audio by the page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cddrive/drive.h"
#include "platform/face.h"

class WebDrive final : public CdDrive {
 public:
  // `source` as KOLIBRI_CD names it natively; the disc is read at the first request.
  WebDrive(std::string source, std::function<uint64_t()> wallMicros)
      : source_(std::move(source)), clock_(std::move(wallMicros)) {}

  CdStatus Disc(CdDiscInfo* info, bool* playing) override;
  CdStatus Play(uint32_t start, uint32_t count, bool* playing) override;
  CdStatus Stop(bool* playing) override;

  // Hands the page the audio due soon.
  void Pump();
  // The wall time by which Pump is wanted again (kNever when nothing plays).
  uint64_t Due() const { return due_; }

 private:
  void Open();
  // The drive's clock: the wall clock, held while the audio due is still on its way to the
  // page, so that a play starts (and goes on) where the music is heard.
  uint64_t Now() const { return held_ ? heldAt_ : clock_() - behind_; }
  void Resume();
  void Restart();

  std::string source_;
  std::function<uint64_t()> clock_;
  cd::DriveCore core_;
  bool opened_ = false;
  uint64_t due_ = ~uint64_t{0};
  cd::DriveCore::Chunk pending_;  // pulled, and not yet decoded by the page
  bool held_ = false;
  uint64_t heldAt_ = 0, behind_ = 0;
  uint64_t queueStart_ = 0;  // the drive's time where the audio handed on since the play begins
  uint64_t queued_ = 0;      // and its frames
};

// The page's CD-ROM drive: the native drive's logic on the wall clock, its disc's sound files
// decoded by the browser, its audio played through Web Audio by the page.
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

  std::string source_;
  std::function<uint64_t()> clock_;
  cd::DriveCore core_;
  bool opened_ = false;
  uint64_t due_ = ~uint64_t{0};
};

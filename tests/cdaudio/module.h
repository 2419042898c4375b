// The CD request module's state as at program start, for tests that run it again.
#pragma once

#include "cdaudio/cdrequests.h"

inline void ZeroModule() {
  RequestStatus = 0;
  CdDriveNumber = 0;
  DiscInfo = DiscRecord{};
  for (auto& e : TrackTable) e = TrackEntry{};
  for (auto& l : TrackLengths) l = RedBookAddress{};
}

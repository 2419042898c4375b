// Real drives (and images libcdio reads itself) through libcdio, with the audio read digitally.
#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <cstring>

#include "base/dlopen_note.h"
#include "base/dynlib.h"
#include "cddrive/disc.h"

namespace cd {

namespace {

// libcdio, opened when a real drive or an image of its own is first asked for: the programs
// that play only our disc images, and the headless host, never load it.
struct CdioLib {
  decltype(&::cdio_log_set_handler) log_set_handler;
  decltype(&::cdio_open) open;
  decltype(&::cdio_open_cue) open_cue;
  decltype(&::cdio_destroy) destroy;
  decltype(&::cdio_get_first_track_num) get_first_track_num;
  decltype(&::cdio_get_num_tracks) get_num_tracks;
  decltype(&::cdio_get_track_lba) get_track_lba;
  decltype(&::cdio_get_track_format) get_track_format;
  decltype(&::cdio_get_track_copy_permit) get_track_copy_permit;
  decltype(&::cdio_get_track_preemphasis) get_track_preemphasis;
  decltype(&::cdio_get_track_channels) get_track_channels;
  decltype(&::cdio_read_audio_sectors) read_audio_sectors;
};

KOLIBRI_DLOPEN_NOTE(kCdioNote, "real-drives", "audio CDs in a real drive", "recommended",
                    "libcdio.so.19");

const CdioLib* Cdio(std::string* error) {
  const CdioLib* lib = dynlib::Once<CdioLib>(
      [](CdioLib* t, std::string* failure) {
        dynlib::Library cdio("libcdio.so.19", "libcdio");
        cdio.Find("cdio_log_set_handler", &t->log_set_handler);
        cdio.Find("cdio_open", &t->open);
        cdio.Find("cdio_open_cue", &t->open_cue);
        cdio.Find("cdio_destroy", &t->destroy);
        cdio.Find("cdio_get_first_track_num", &t->get_first_track_num);
        cdio.Find("cdio_get_num_tracks", &t->get_num_tracks);
        cdio.Find("cdio_get_track_lba", &t->get_track_lba);
        cdio.Find("cdio_get_track_format", &t->get_track_format);
        cdio.Find("cdio_get_track_copy_permit", &t->get_track_copy_permit);
        cdio.Find("cdio_get_track_preemphasis", &t->get_track_preemphasis);
        cdio.Find("cdio_get_track_channels", &t->get_track_channels);
        cdio.Find("cdio_read_audio_sectors", &t->read_audio_sectors);
        *failure = cdio.error();
        return cdio.ok();
      },
      error);
  if (!lib) *error = "cannot load libcdio (" + *error + ")";
  return lib;
}

struct CdioDisc final : Disc {
  const CdioLib* lib = nullptr;
  CdIo_t* cdio = nullptr;
  std::vector<uint8_t> buffer;
  ~CdioDisc() override {
    if (cdio) lib->destroy(cdio);
  }
  void ReadAudio(uint32_t frame, uint32_t sectors, int16_t* out) override {
    std::fill(out, out + static_cast<size_t>(sectors) * kSamplesPerSector, int16_t{0});
    // A few sectors a read, so that one bad spot silences only itself.
    constexpr uint32_t kBlock = 8;
    for (uint32_t done = 0; done < sectors; done += kBlock) {
      uint32_t n = std::min(kBlock, sectors - done);
      uint32_t f = frame + done;
      if (f < 150 || f + n > toc.leadOut) continue;
      buffer.resize(static_cast<size_t>(n) * CDIO_CD_FRAMESIZE_RAW);
      if (!IsAudio(f, n)) continue;
      if (lib->read_audio_sectors(cdio, buffer.data(), static_cast<lsn_t>(f - 150), n) !=
          DRIVER_OP_SUCCESS) {
        continue;
      }
      int16_t* dst = out + static_cast<size_t>(done) * kSamplesPerSector;
      for (size_t i = 0; i < static_cast<size_t>(n) * kSamplesPerSector; ++i) {
        dst[i] =
            static_cast<int16_t>(static_cast<uint16_t>(buffer[2 * i] | buffer[2 * i + 1] << 8));
      }
    }
  }
  // Whether all the sectors lie in audio tracks.
  bool IsAudio(uint32_t frame, uint32_t n) const {
    for (uint32_t f = frame; f < frame + n; ++f) {
      bool audio = false;
      for (int t = toc.first; t <= toc.last; ++t) {
        uint32_t end = t == toc.last ? toc.leadOut : toc.tracks[t + 1].start;
        if (f >= toc.tracks[t].start && f < end) audio = !(toc.tracks[t].control & kCdDataTrack);
      }
      if (!audio) return false;
    }
    return true;
  }
};

void QuietLog(cdio_log_level_t, const char*) {}

}  // namespace

std::unique_ptr<Disc> OpenCdioDisc(const std::string& device, bool image, std::string* error) {
  std::string failure;
  const CdioLib* lib = Cdio(&failure);
  if (!lib) {
    *error = device + ": " + failure;
    return nullptr;
  }
  lib->log_set_handler(QuietLog);
  auto disc = std::make_unique<CdioDisc>();
  disc->lib = lib;
  disc->cdio = image ? lib->open_cue(device.c_str()) : lib->open(device.c_str(), DRIVER_DEVICE);
  if (!disc->cdio) {
    *error = device + ": cannot open the drive";
    return nullptr;
  }
  track_t first = lib->get_first_track_num(disc->cdio);
  track_t count = lib->get_num_tracks(disc->cdio);
  if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
    *error = device + ": no disc in the drive";
    return nullptr;
  }
  int last = first + count - 1;
  if (first < 1 || last > kCdMaxTracks) {
    *error = device + ": the disc's track numbers are not within 1-99";
    return nullptr;
  }
  CdDiscInfo& toc = disc->toc;
  toc.first = static_cast<uint8_t>(first);
  toc.last = static_cast<uint8_t>(last);
  for (int t = first; t <= last; ++t) {
    lba_t lba = lib->get_track_lba(disc->cdio, static_cast<track_t>(t));
    if (lba == CDIO_INVALID_LBA) {
      *error = device + ": cannot read where track " + std::to_string(t) + " starts";
      return nullptr;
    }
    toc.tracks[t].start = static_cast<uint32_t>(lba);
    bool data = lib->get_track_format(disc->cdio, static_cast<track_t>(t)) != TRACK_FORMAT_AUDIO;
    uint8_t control = data ? kCdDataTrack : 0;
    if (lib->get_track_copy_permit(disc->cdio, static_cast<track_t>(t)) == CDIO_TRACK_FLAG_TRUE) {
      control |= kCdCopyPermitted;
    }
    if (lib->get_track_preemphasis(disc->cdio, static_cast<track_t>(t)) == CDIO_TRACK_FLAG_TRUE) {
      control |= kCdPreEmphasis;
    }
    if (!data && lib->get_track_channels(disc->cdio, static_cast<track_t>(t)) == 4) {
      control |= kCdFourChannels;
    }
    toc.tracks[t].control = control;
  }
  lba_t leadOut = lib->get_track_lba(disc->cdio, CDIO_CDROM_LEADOUT_TRACK);
  if (leadOut == CDIO_INVALID_LBA) {
    *error = device + ": cannot read where the disc ends";
    return nullptr;
  }
  toc.leadOut = static_cast<uint32_t>(leadOut);
  return disc;
}

}  // namespace cd

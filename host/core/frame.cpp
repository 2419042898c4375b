#include "host/core/frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/core/render.h"
#include "platform/face.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// a * w + b * (256 - w), channel by channel.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  uint32_t rb = ((a & 0xFF00FF) * w + (b & 0xFF00FF) * (256 - w)) >> 8;
  uint32_t g = ((a & 0x00FF00) * w + (b & 0x00FF00) * (256 - w)) >> 8;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

// A finished row into the frame. The frame is written and not read again here (the X server
// reads the window's surface), so on SSE2 the stores go straight to memory without first
// reading the lines they fill.
void StoreRow(uint32_t* out, const uint32_t* in, int n) {
#if defined(__SSE2__)
  for (; n > 0 && (reinterpret_cast<uintptr_t>(out) & 15) != 0; --n) *out++ = *in++;
  for (; n >= 4; n -= 4, in += 4, out += 4) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
  }
  for (; n > 0; --n) *out++ = *in++;
#else
  std::memcpy(out, in, static_cast<size_t>(n) * 4);
#endif
}

// Makes the rows stored above visible to whoever reads the frame next.
void RowsStored() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

// Mix over a row: a[x] * w + b[x] * (256 - w), 0 < w < 256. The channels' sums stay below
// 65536, so on SSE2 eight of them go through 16-bit lanes at once with the same result.
void MixRow(const uint32_t* a, const uint32_t* b, uint32_t w, int n, uint32_t* out) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(w));
  const __m128i wb = _mm_set1_epi16(static_cast<int16_t>(256 - w));
  for (; x + 4 <= n; x += 4) {
    __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb));
    __m128i mixed = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    // The top byte stays clear, as Mix leaves it.
    mixed = _mm_and_si128(mixed, _mm_set1_epi32(0x00FFFFFF));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), mixed);
  }
#endif
  for (; x < n; ++x) out[x] = Mix(a[x], b[x], w);
}

template <int kRepeat>
void Widen(const uint32_t* in, int n, uint32_t* out) {
  for (int x = 0; x < n; ++x) {
    for (int k = 0; k < kRepeat; ++k) out[x * kRepeat + k] = in[x];
  }
}

bool BlinkPhase(uint64_t micros, uint64_t frames) {
  return (micros * 70 / 1000000) % frames < frames / 2;
}

bool TextBlinks(const CardSource& card) {
  if (card.Display().kind != DisplayKind::Text) return false;
  for (int i = 1; i < kTextColumns * kTextRows * 2; i += 2) {
    if (card.Text()[i] & 0x80) return true;
  }
  return false;
}

}  // namespace

void Frame::Layout(int width, int height, Scaling scale, uint32_t* target, int pitch) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == width_ && height == height_ && scale == scale_ && base_ &&
      (target ? target == base_ && pitch == pitch_ : base_ == pixels_.data())) {
    return;
  }
  width_ = width;
  height_ = height;
  scale_ = scale;
  if (target) {
    pixels_.clear();
    pixels_.shrink_to_fit();
    base_ = target;
    pitch_ = pitch;
  } else {
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
    base_ = pixels_.data();
    pitch_ = width_;
  }
  full_ = true;
}

void Frame::Place() {
  int logicalW = text_ || sourceW_ != 320 ? 640 : 320;
  int logicalH = logicalW * 3 / 4;
  double scale =
      std::min(static_cast<double>(width_) / logicalW, static_cast<double>(height_) / logicalH);
  if (scale_ == Scaling::Integer && scale >= 1) scale = std::floor(scale);
  int dw = std::max(1, static_cast<int>(logicalW * scale));
  int dh = std::max(1, static_cast<int>(logicalH * scale));
  dest_ = FrameRect{(width_ - dw) / 2, (height_ - dh) / 2, dw, dh};
  Taps(sourceH_, dest_.h, &rowTaps_);
  Taps(sourceW_, dest_.w, &columnTaps_);
  // Whole multiples across: each source pixel is a run of frame pixels.
  repeat_ = dest_.w % sourceW_ == 0 ? dest_.w / sourceW_ : 0;
  for (int x = 0; repeat_ && x < dest_.w; ++x) {
    const Tap& t = columnTaps_[static_cast<size_t>(x)];
    if (t.weight != 256 || t.first != x / repeat_) repeat_ = 0;
  }
}

// Each destination pixel covers a stretch of the source: where that stretch is shorter than a
// pixel it takes the one or two pixels it overlaps, in proportion, so that whole pixels stay
// sharp and only their edges blend; where it is longer, the pixel at its middle. Smooth
// scaling blends the two pixels nearest to the destination pixel's centre instead.
void Frame::Taps(int sourceSize, int destSize, std::vector<Tap>* taps) {
  taps->resize(static_cast<size_t>(destSize));
  for (int d = 0; d < destSize; ++d) {
    if (scale_ == Scaling::Fill) {
      double u = (d + 0.5) * sourceSize / destSize - 0.5;
      Tap t;
      t.first = std::clamp(static_cast<int>(std::floor(u)), 0, sourceSize - 1);
      double f = std::clamp(u - t.first, 0.0, 1.0);
      t.weight = t.first + 1 >= sourceSize ? 256 : static_cast<int>(std::lround((1 - f) * 256));
      if (t.weight == 0) {
        t.first += 1;
        t.weight = 256;
      }
      (*taps)[static_cast<size_t>(d)] = t;
      continue;
    }
    double a = static_cast<double>(d) * sourceSize / destSize;
    double b = static_cast<double>(d + 1) * sourceSize / destSize;
    Tap t;
    if (b - a > 1) {
      t.first = std::min(sourceSize - 1, static_cast<int>((a + b) / 2));
      t.weight = 256;
    } else {
      t.first = std::min(sourceSize - 1, static_cast<int>(a));
      double edge = t.first + 1;
      t.weight = b <= edge + 1e-9 || t.first + 1 >= sourceSize
                     ? 256
                     : static_cast<int>(std::lround((edge - a) / (b - a) * 256));
    }
    (*taps)[static_cast<size_t>(d)] = t;
  }
}

void Frame::ScaledLine(const uint32_t* in, uint32_t* out) const {
  if (repeat_ == 1) {
    std::memcpy(out, in, static_cast<size_t>(dest_.w) * 4);
  } else if (repeat_ == 2) {
    Widen<2>(in, sourceW_, out);
  } else if (repeat_ == 3) {
    Widen<3>(in, sourceW_, out);
  } else if (repeat_ == 4) {
    Widen<4>(in, sourceW_, out);
  } else if (repeat_) {
    for (int x = 0; x < sourceW_; ++x, out += repeat_) std::fill(out, out + repeat_, in[x]);
  } else {
    for (int x = 0; x < dest_.w; ++x) {
      const Tap& t = columnTaps_[static_cast<size_t>(x)];
      out[x] = t.weight == 256 ? in[t.first] : Mix(in[t.first], in[t.first + 1], t.weight);
    }
  }
}

bool Frame::Capture(uint64_t micros) {
  ++counters_.looks;
  CardSource& card = *card_;
  bool text = card.Display().kind == DisplayKind::Text;
  int sw = text ? 640 : card.Display().width, sh = text ? 400 : card.Display().height;
  if (text != text_ || sw != sourceW_ || sh != sourceH_ || card.Display().mode != mode_) {
    text_ = text;
    sourceW_ = sw;
    sourceH_ = sh;
    mode_ = card.Display().mode;
    full_ = true;
  }
  if (std::memcmp(dac_, card.Dac(), sizeof dac_) != 0) {
    std::memcpy(dac_, card.Dac(), sizeof dac_);
    full_ = true;
  }
  display_ = card.Display();
  micros_ = micros;
  dirty_.resize(static_cast<size_t>(sourceH_), 0);

  // What changed in memory, a text row or a scanline at a time.
  size_t bytes = text ? kTextBufferBytes : static_cast<size_t>(sw) * sh;
  const uint8_t* memory = text ? card.Text() : card.Memory();
  // In graphics modes only the scanlines written to since the last look can differ; the text
  // buffer is small enough to compare whole.
  const uint64_t since = since_;
  since_ = card.Look();
  if (full_ || shadow_.size() != bytes) {
    shadow_.assign(memory, memory + bytes);
    full_ = true;
  } else if (text || card.LastWrite() >= since) {
    int unit = text ? kTextColumns * 2 : sw;
    int linesPerUnit = text ? 16 : 1;
    for (int u = 0; u * unit < static_cast<int>(bytes); ++u) {
      size_t at = static_cast<size_t>(u) * unit;
      if (!text && !card.WrittenSince(at, static_cast<size_t>(unit), since)) continue;
      ++counters_.compared;
      if (std::memcmp(&shadow_[at], memory + at, static_cast<size_t>(unit)) == 0) continue;
      std::memcpy(&shadow_[at], memory + at, static_cast<size_t>(unit));
      std::fill_n(dirty_.begin() + u * linesPerUnit, linesPerUnit, 1);
      anyDirty_ = true;
    }
  }
  if (text) {
    // The cursor's old and new rows, and the rows with blinking characters when they blink.
    uint8_t cursor[6] = {card.Display().cursorRow,     card.Display().cursorColumn,
                         card.Display().cursorVisible, card.Display().cursorStart,
                         card.Display().cursorEnd,     0};
    bool cursorOn = card.Display().cursorVisible && BlinkPhase(micros, 16);
    bool blinkOn = BlinkPhase(micros, 32);
    auto markRow = [&](int row) {
      if (row < 0 || row >= kTextRows) return;
      std::fill_n(dirty_.begin() + row * 16, 16, 1);
      anyDirty_ = true;
    };
    if (std::memcmp(cursor, cursor_, sizeof cursor) != 0 || cursorOn != cursorOn_) {
      markRow(cursor_[0]);
      markRow(card.Display().cursorRow);
      std::memcpy(cursor_, cursor, sizeof cursor);
      cursorOn_ = cursorOn;
    }
    if (blinkOn != blinkOn_) {
      blinkOn_ = blinkOn;
      for (int row = 0; row < kTextRows; ++row) {
        for (int c = 0; c < kTextColumns; ++c) {
          if (shadow_[static_cast<size_t>(row * kTextColumns + c) * 2 + 1] & 0x80) {
            markRow(row);
            break;
          }
        }
      }
    }
  }
  return full_ || anyDirty_;
}

bool Frame::Draw(FrameRect* changed) {
  if (!full_ && !anyDirty_) return false;
  if (full_) {
    Place();
    // Black around the picture; the picture itself is all drawn below.
    for (int y = 0; y < height_; ++y) {
      uint32_t* row = base_ + static_cast<size_t>(y) * pitch_;
      if (y < dest_.y || y >= dest_.y + dest_.h) {
        std::fill_n(row, width_, 0u);
        continue;
      }
      std::fill_n(row, dest_.x, 0u);
      std::fill(row + dest_.x + dest_.w, row + width_, 0u);
    }
    std::fill(dirty_.begin(), dirty_.end(), 1);
  }

  // The frame rows whose source stretch touches a changed scanline.
  int first = -1, last = -1;
  rowDirty_.assign(static_cast<size_t>(dest_.h), 0);
  for (int y = 0; y < dest_.h; ++y) {
    const Tap& t = rowTaps_[static_cast<size_t>(y)];
    bool d = dirty_[static_cast<size_t>(t.first)] ||
             (t.weight < 256 && dirty_[static_cast<size_t>(t.first + 1)]);
    if (!d) continue;
    rowDirty_[static_cast<size_t>(y)] = 1;
    if (first < 0) first = y;
    last = y;
  }
  bool wasFull = full_;
  full_ = false;
  anyDirty_ = false;
  std::fill(dirty_.begin(), dirty_.end(), 0);
  if (first < 0 && !wasFull) return false;

  ScanlineRenderer renderer;
  renderer.Begin(micros_, display_, dac_, shadow_.data());
  for (auto* v : {&lineA_, &lineB_, &mixed_}) v->resize(static_cast<size_t>(sourceW_));
  scaledA_.resize(static_cast<size_t>(dest_.w));
  scaledB_.resize(static_cast<size_t>(dest_.w));
  lineAt_[0] = lineAt_[1] = scaledAt_[0] = scaledAt_[1] = -1;
  // Each source line is drawn once: consecutive frame rows share their source lines, so the
  // most recent two are kept, at the card's width and scaled.
  auto source = [&](int sy) -> const uint32_t* {
    if (lineAt_[0] == sy) return lineA_.data();
    if (lineAt_[1] == sy) return lineB_.data();
    std::swap(lineA_, lineB_);
    lineAt_[1] = lineAt_[0];
    renderer.Line(sy, lineA_.data());
    ++counters_.sourceRows;
    lineAt_[0] = sy;
    return lineA_.data();
  };
  auto scaled = [&](int sy) -> const uint32_t* {
    if (scaledAt_[0] == sy) return scaledA_.data();
    if (scaledAt_[1] == sy) return scaledB_.data();
    std::swap(scaledA_, scaledB_);
    scaledAt_[1] = scaledAt_[0];
    ScaledLine(source(sy), scaledA_.data());
    scaledAt_[0] = sy;
    return scaledA_.data();
  };
  int firstSource = -1, lastSource = -1;
  plain_.resize(static_cast<size_t>(dest_.w));
  work_.resize(static_cast<size_t>(dest_.w));
  int plainSource = -1;  // the source line that `plain_` holds scaled
  for (int y = first; first >= 0 && y <= last; ++y) {
    if (!rowDirty_[static_cast<size_t>(y)]) continue;
    const Tap& t = rowTaps_[static_cast<size_t>(y)];
    uint32_t* out = base_ + static_cast<size_t>(dest_.y + y) * pitch_ + dest_.x;
    if (firstSource < 0) firstSource = t.first;
    lastSource = t.weight == 256 ? t.first : t.first + 1;
    if (t.weight == 256) {
      // A row repeated from the one above it is stored again as it is.
      if (plainSource != t.first) {
        ScaledLine(source(t.first), plain_.data());
        plainSource = t.first;
      }
      StoreRow(out, plain_.data(), dest_.w);
    } else if (repeat_) {
      // Unblended columns: the two lines are blended at the card's width, then widened.
      const uint32_t* a = source(t.first);
      const uint32_t* b = source(t.first + 1);
      MixRow(a, b, static_cast<uint32_t>(t.weight), sourceW_, mixed_.data());
      ScaledLine(mixed_.data(), work_.data());
      StoreRow(out, work_.data(), dest_.w);
    } else {
      const uint32_t* a = scaled(t.first);
      const uint32_t* b = scaled(t.first + 1);
      MixRow(a, b, static_cast<uint32_t>(t.weight), dest_.w, work_.data());
      StoreRow(out, work_.data(), dest_.w);
    }
    ++counters_.windowRows;
  }
  RowsStored();
  ++counters_.updates;
  counters_.lastSourceFirst = firstSource;
  counters_.lastSourceLast = lastSource;
  if (wasFull) {
    *changed = FrameRect{0, 0, width_, height_};
  } else {
    *changed = FrameRect{0, dest_.y + first, width_, last - first + 1};
  }
  return true;
}

bool Frame::Update(uint64_t micros, FrameRect* changed) {
  Capture(micros);
  return Draw(changed);
}

uint64_t NextVisibleBlink(uint64_t micros, const CardSource& card) {
  if (card.Display().kind != DisplayKind::Text) return ~uint64_t{0};
  if (!card.Display().cursorVisible && !TextBlinks(card)) return ~uint64_t{0};
  return NextBlinkChange(micros, card);
}

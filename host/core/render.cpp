#include "host/core/render.h"

#include <cstring>

#include "base/cp852.h"
#include "platform/face.h"
#ifndef __EMSCRIPTEN__
#include "base/output.h"
#include "pngio/pngio.h"
#endif

namespace {

constexpr uint8_t kTextDacIndex[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

#ifndef __EMSCRIPTEN__
// The dumps' compression, chosen with bench/dump-cost. Compressed, level 1: the screens
// take a ninth of the CPU time libpng's RGB pictures took, at 59 % of their size; run lengths
// alone are a tenth quicker and a fifth larger, and each level above costs more than it saves.
// Stored (level 0): a busy 640 x 480 screen in a twentieth of level 1's time, which keeps a
// headless run with its dump within three process starts of the same run without it.
constexpr pngio::Compression kSmallDump{1, pngio::Strategy::Default};
constexpr pngio::Compression kQuickDump{0, pngio::Strategy::Default};
#endif

uint32_t DacColour(const uint8_t* dac, int index) {
  const uint8_t* e = &dac[index * 3];
  return (uint32_t{DacLevel(e[0])} << 16) | (uint32_t{DacLevel(e[1])} << 8) | DacLevel(e[2]);
}

// The VGA blinks characters every 32 frames and the cursor every 16, at 70 frames a second.
bool BlinkOn(uint64_t micros, uint64_t frames) {
  return (micros * 70 / 1000000) % frames < frames / 2;
}

struct OwnCard final : CardSource {
  const DisplayState& Display() const override { return CardDisplay(); }
  const uint8_t* Dac() const override { return CardDac(); }
  const uint8_t* Text() const override { return CardText(); }
  const uint8_t* Memory() const override { return CardMemory(); }
  uint64_t Look() override { return CardLook(); }
  uint64_t LastWrite() const override { return CardLastWrite(); }
  bool WrittenSince(size_t from, size_t length, uint64_t since) const override {
    return CardWrittenSince(from, length, since);
  }
};

}  // namespace

CardSource& MachineCard() {
  static OwnCard card;
  return card;
}

void ScanlineRenderer::Begin(uint64_t micros, const CardSource& card) {
  Begin(micros, card.Display(), card.Dac(),
        card.Display().kind == DisplayKind::Text ? card.Text() : card.Memory());
}

void ScanlineRenderer::Begin(uint64_t micros, const DisplayState& display, const uint8_t* dac,
                             const uint8_t* memory) {
  display_ = display;
  memory_ = memory;
  for (int i = 0; i < 256; ++i) colours_[i] = DacColour(dac, i);
  blinkOn_ = BlinkOn(micros, 32);
  cursorOn_ = display_.cursorVisible && BlinkOn(micros, 16);
}

template <typename Pixel, typename Colour>
void ScanlineRenderer::Emit(int y, Pixel* out, Colour colour) const {
  if (display_.kind != DisplayKind::Text) {
    const uint8_t* in = &memory_[static_cast<size_t>(y) * display_.width];
    for (int x = 0; x < display_.width; ++x) out[x] = colour(in[x]);
    return;
  }
  int row = y / 16, r = y % 16;
  bool cursorRow = cursorOn_ && row == display_.cursorRow && r >= display_.cursorStart &&
                   r <= display_.cursorEnd;
  const uint8_t* cells = &memory_[row * kTextColumns * 2];
  for (int col = 0; col < kTextColumns; ++col) {
    uint8_t ch = cells[col * 2];
    uint8_t attr = cells[col * 2 + 1];
    Pixel fg = colour(kTextDacIndex[attr & 15]);
    Pixel bg = colour(kTextDacIndex[(attr >> 4) & 7]);
    bool hide = (attr & 0x80) && !blinkOn_;
    uint8_t bits = hide ? 0 : CardTextFont()[ch * 16 + r];
    if (cursorRow && col == display_.cursorColumn) bits = 0xFF;
    Pixel* o = out + col * 8;
    for (int k = 0; k < 8; ++k) o[k] = (bits & (0x80 >> k)) ? fg : bg;
  }
}

void ScanlineRenderer::Line(int y, uint32_t* out) const {
  Emit(y, out, [this](uint8_t index) { return colours_[index]; });
}

void ScanlineRenderer::Indices(int y, uint8_t* out) const {
  Emit(y, out, [](uint8_t index) { return index; });
}

void RenderScreen(uint64_t micros, ScreenImage* image, const CardSource& card) {
  bool text = card.Display().kind == DisplayKind::Text;
  image->width = text ? 640 : card.Display().width;
  image->height = text ? 400 : card.Display().height;
  image->pixels.resize(static_cast<size_t>(image->width) * image->height);
  ScanlineRenderer renderer;
  renderer.Begin(micros, card);
  for (int y = 0; y < image->height; ++y) {
    renderer.Line(y, &image->pixels[static_cast<size_t>(y) * image->width]);
  }
}

std::string TextScreenAsUtf8(const CardSource& card) {
  std::string text;
  for (int row = 0; row < kTextRows; ++row) {
    std::string line;
    for (int col = 0; col < kTextColumns; ++col) {
      char32_t cp = Cp852ToUnicode(card.Text()[(row * kTextColumns + col) * 2]);
      if (cp == 0) cp = ' ';
      if (cp < 0x80) {
        line += static_cast<char>(cp);
      } else if (cp < 0x800) {
        line += static_cast<char>(0xC0 | (cp >> 6));
        line += static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        line += static_cast<char>(0xE0 | (cp >> 12));
        line += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        line += static_cast<char>(0x80 | (cp & 0x3F));
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line;
    text += '\n';
  }
  return text;
}

namespace {

void StateOf(uint64_t micros, uint8_t* out, size_t* size) {
  size_t n = 0;
  std::memcpy(out + n, &CardDisplay().mode, sizeof CardDisplay().mode);
  n += sizeof CardDisplay().mode;
  out[n++] = static_cast<uint8_t>(CardDisplay().kind);
  out[n++] = CardDisplay().cursorRow;
  out[n++] = CardDisplay().cursorColumn;
  out[n++] = CardDisplay().cursorVisible;
  out[n++] = CardDisplay().cursorStart;
  out[n++] = CardDisplay().cursorEnd;
  bool text = CardDisplay().kind == DisplayKind::Text;
  out[n++] = text && BlinkOn(micros, 32);
  out[n++] = text && BlinkOn(micros, 16);
  std::memcpy(out + n, CardDac(), kDacBytes);
  n += kDacBytes;
  *size = n;
}

const uint8_t* VisibleMemory(size_t* size) {
  if (CardDisplay().kind == DisplayKind::Text) {
    *size = kTextBufferBytes;
    return CardText();
  }
  *size = static_cast<size_t>(CardDisplay().width) * CardDisplay().height;
  return CardMemory();
}

constexpr size_t kStateBytes = 2 + 8 + 768;

}  // namespace

bool SameScreen(const ScreenSnapshot& snapshot, uint64_t micros) {
  uint8_t state[kStateBytes];
  size_t n;
  StateOf(micros, state, &n);
  if (snapshot.state.size() != n || std::memcmp(snapshot.state.data(), state, n) != 0) {
    return false;
  }
  size_t size;
  const uint8_t* memory = VisibleMemory(&size);
  return snapshot.memory.size() == size && std::memcmp(snapshot.memory.data(), memory, size) == 0;
}

void TakeSnapshot(ScreenSnapshot* snapshot, uint64_t micros) {
  uint8_t state[kStateBytes];
  size_t n;
  StateOf(micros, state, &n);
  snapshot->state.assign(state, state + n);
  size_t size;
  const uint8_t* memory = VisibleMemory(&size);
  snapshot->memory.assign(memory, memory + size);
}

uint64_t NextBlinkChange(uint64_t micros, const CardSource& card) {
  if (card.Display().kind != DisplayKind::Text) return ~uint64_t{0};
  // The cursor's phase changes every 8 frames, the characters' every 16.
  uint64_t frame = micros * 70 / 1000000;
  uint64_t next = (frame / 8 + 1) * 8;
  return (next * 1000000 + 69) / 70;
}

std::string DumpTextPath(const std::string& pngPath) {
  std::string textPath = pngPath;
  if (textPath.size() > 4 && textPath.compare(textPath.size() - 4, 4, ".png") == 0) {
    textPath.resize(textPath.size() - 4);
  }
  return textPath + ".txt";
}

// The browser build has no PNG writer; its tests take the canvas.
#ifndef __EMSCRIPTEN__
std::string DumpScreen(const std::string& pngPath, uint64_t micros, DumpPacking packing,
                       const CardSource& card) {
  bool text = card.Display().kind == DisplayKind::Text;
  std::string textPath = DumpTextPath(pngPath);
  // Neither is written when either would replace something that is not a file.
  for (const std::string& path : {pngPath, text ? textPath : std::string()}) {
    if (std::string obstacle = output::Obstacle(path); !path.empty() && !obstacle.empty()) {
      return output::Refusal(path, obstacle);
    }
  }
  // The picture as the card holds it: its indices, with the DAC as the palette.
  ScanlineRenderer renderer;
  renderer.Begin(micros, card);
  pngio::Palette palette(256);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) palette[i][c] = DacLevel(card.Dac()[i * 3 + c]);
  }
  std::string error = pngio::WriteIndexedPng(
      pngPath, text ? 640 : card.Display().width, text ? 400 : card.Display().height, palette,
      [&renderer](uint32_t y, uint8_t* row) { renderer.Indices(static_cast<int>(y), row); },
      packing == DumpPacking::Small ? kSmallDump : kQuickDump);
  if (!error.empty() || !text) return error;
  std::string screen = TextScreenAsUtf8(card);
  return output::WriteWhole(textPath, screen.data(), screen.size());
}
#endif

#include "graphics/chipset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/framebuffer.h"
#include "platform/ports.h"
#include "platform/vbios.h"
#include "platform/video.h"
#include "tests/support/machine.h"
#include "viewers/picture.h"

namespace {

PortAccess In(uint16_t port, uint8_t value) {
  return {PortAccess::In, port, value, false};
}
PortAccess Out(uint16_t port, uint8_t value) {
  return {PortAccess::Out, port, value, false};
}
PortAccess Word(uint16_t port, uint16_t value) {
  return {PortAccess::OutWord, port, value, false};
}

std::string Describe(const PortAccess& a) {
  static const char* const kKinds[] = {"in", "out", "outw"};
  char text[48];
  std::snprintf(text, sizeof text, "%s %03Xh %02Xh%s", kKinds[a.kind], a.port, a.value,
                a.interrupts ? " (interrupts on)" : "");
  return text;
}

std::string Describe(const std::vector<PortAccess>& accesses) {
  std::string text;
  for (const auto& a : accesses) text += Describe(a) + "; ";
  return text;
}

// The port accesses of one bank selection, on a card that has no chipset registers of its own
// (the VESA card), so every value read back is the one the test put there.
struct BankSequence : ::testing::Test {
  TestMachine machine;
  PortLog log;

  void Preset() {
    Vga.miscOutput = 0x47;  // bit 5 clear
    Vga.sequencer[0x08] = 0x15;
    Vga.sequencer[0x0B] = 0x33;
    Vga.sequencer[0xF6] = 0xAA;
    Vga.graphics[0x06] = 0x09;
    Vga.crtc[0x31] = 0x30;
  }

  std::vector<PortAccess> Select(uint8_t bank, uint16_t chipset) {
    Preset();
    log = PortLog{};
    PortAccessLog = &log;
    SelectChipsetBank(bank, chipset);
    PortAccessLog = nullptr;
    EXPECT_LE(log.count, PortLog::kCapacity);
    return {log.accesses, log.accesses + log.count};
  }

  void TearDown() override { PortAccessLog = nullptr; }
};

TEST_F(BankSequence, EveryChipsetWritesItsRegistersForBankFive) {
  const struct {
    uint16_t chipset;
    std::vector<PortAccess> accesses;
  } kCases[] = {
      {1, {Word(0x3CE, 0x5009)}},
      {2, {In(0x3CC, 0x47), Out(0x3C2, 0x67), Word(0x3CE, 0x020D)}},
      {3, {Word(0x3CE, 0x550D)}},
      {4, {Word(0x1CE, 0xAAB2)}},
      {5, {Out(0x3D6, 0x05), Out(0x3D7, 0x05)}},
      {6, {Word(0x3D6, 0x1410)}},
      {7, {Word(0x3D6, 0x5010)}},
      {8, {Word(0x3CE, 0x5009)}},
      {9, {Out(0x3CE, 0x45), Out(0x3CF, 0x50), Out(0x3CE, 0x46), Out(0x3CF, 0x50)}},
      {10, {Out(0x3BF, 0x03), Out(0x3D8, 0xA0), Out(0x3CD, 0x55)}},
      {11,
       {Out(0x3C4, 0x08), In(0x3C5, 0x15), Word(0x3C4, 0x9508), In(0x3CC, 0x47), Out(0x3C2, 0x67)}},
      {12, {Word(0x3C4, 0x6D06)}},
      {13, {Word(0x3C4, 0x55C5)}},
      {14, {Out(0x3C4, 0x18), Out(0x3C5, 0x14)}},
      {15, {Word(0x3DE, 0x5511)}},
      {16, {Word(0x3CE, 0x5009), Word(0x3CE, 0x500A)}},
      {17, {Word(0x3CE, 0x5009)}},
      {18, {Out(0x3D6, 0x05), Out(0x3D7, 0x05)}},
      {19, {Out(0x3D7, 0x05)}},
      {20,
       {Out(0x3D4, 0x38), Out(0x3D5, 0x48), Out(0x3D4, 0x31), In(0x3D5, 0x30), Out(0x3D4, 0x31),
        Out(0x3D5, 0x39), Out(0x3D4, 0x35), Out(0x3D5, 0x05), Out(0x3D4, 0x38), Out(0x3D5, 0x00)}},
      {21, {Out(0x3BF, 0x03), Out(0x3D8, 0xA0), Out(0x3CD, 0x55)}},
      {22,
       {Out(0x3CE, 0x06), In(0x3CF, 0x09), Word(0x3CE, 0x0D06), Out(0x3C4, 0x0B), In(0x3C5, 0x33),
        Word(0x3C4, 0x070E)}},
      {23, {Out(0x3CD, 0x6D)}},
      {24, {Out(0x3CD, 0x55)}},
      {25,
       {Word(0x3C4, 0x01F9), Out(0x3C4, 0xF6), In(0x3C5, 0xAA), Out(0x3C5, 0xA5), In(0x3CC, 0x47),
        Out(0x3C2, 0x47)}},
      {26, {Word(0x3C4, 0x50E8), Word(0x3C4, 0x50E9)}},
  };
  for (const auto& c : kCases) {
    std::vector<PortAccess> got = Select(5, c.chipset);
    EXPECT_EQ(got, c.accesses) << "chipset " << c.chipset << ": " << Describe(got);
  }
}

TEST_F(BankSequence, OnlyTheChipsetsBitsOfTheBankAreWritten) {
  // The last accesses of the sequence, for the banks where each chipset's encoding shows.
  const struct {
    uint16_t chipset;
    uint8_t bank;
    std::vector<PortAccess> tail;
  } kCases[] = {
      {4, 1, {Word(0x1CE, 0x22B2)}},
      {4, 2, {Word(0x1CE, 0x44B2)}},
      {4, 4, {Word(0x1CE, 0x88B2)}},
      {4, 8, {Word(0x1CE, 0x11B2)}},  // bit 7 rotates to bit 0
      {4, 0x15, {Word(0x1CE, 0xAAB2)}},
      {22, 0, {Word(0x3C4, 0x020E)}},
      {22, 2, {Word(0x3C4, 0x000E)}},
      {22, 3, {Word(0x3C4, 0x010E)}},
      {2, 3, {Out(0x3C2, 0x67), Word(0x3CE, 0x010D)}},
      {2, 2, {Out(0x3C2, 0x47), Word(0x3CE, 0x010D)}},
      {2, 0, {Out(0x3C2, 0x47), Word(0x3CE, 0x000D)}},
      // Everex: bit 0 sets SEQ 08h bit 7; bit 1 clears Miscellaneous Output bit 5.
      {11, 0, {Word(0x3C4, 0x1508), In(0x3CC, 0x47), Out(0x3C2, 0x67)}},
      {11, 1, {Word(0x3C4, 0x9508), In(0x3CC, 0x47), Out(0x3C2, 0x67)}},
      {11, 2, {Word(0x3C4, 0x1508), In(0x3CC, 0x47), Out(0x3C2, 0x47)}},
      {11, 3, {Word(0x3C4, 0x9508), In(0x3CC, 0x47), Out(0x3C2, 0x47)}},
      {11, 4, {Word(0x3C4, 0x1508), In(0x3CC, 0x47), Out(0x3C2, 0x67)}},
      {11, 5, {Word(0x3C4, 0x9508), In(0x3CC, 0x47), Out(0x3C2, 0x67)}},
      {23, 0x0D, {Out(0x3CD, 0x6D)}},
      {24, 0x15, {Out(0x3CD, 0x55)}},
      {10, 0x1F, {Out(0x3CD, 0xFF)}},
      {21, 0x13, {Out(0x3CD, 0x33)}},
      {13, 0x12, {Word(0x3C4, 0x22C5)}},
      {15, 0x17, {Word(0x3DE, 0x7711)}},
      {26, 0x14, {Word(0x3C4, 0x40E9)}},
      {25, 0x1E, {In(0x3C5, 0xAA), Out(0x3C5, 0xAF), In(0x3CC, 0x47), Out(0x3C2, 0x67)}},
      {12, 0x20, {Word(0x3C4, 0x6006)}},  // (20h << 3) drops out of the byte
  };
  for (const auto& c : kCases) {
    std::vector<PortAccess> got = Select(c.bank, c.chipset);
    ASSERT_GE(got.size(), c.tail.size());
    std::vector<PortAccess> tail(got.end() - static_cast<long>(c.tail.size()), got.end());
    EXPECT_EQ(tail, c.tail) << "chipset " << c.chipset << " bank " << int(c.bank) << ": "
                            << Describe(got);
  }
}

TEST_F(BankSequence, ReadModifyWriteKeepsTheOtherBits) {
  const struct {
    uint16_t chipset;
    uint8_t bank;
    uint8_t* reg;
    uint8_t before, after;
  } kCases[] = {
      {2, 0, &Vga.miscOutput, 0xFF, 0xDF},       {2, 1, &Vga.miscOutput, 0x00, 0x20},
      {11, 2, &Vga.miscOutput, 0xFF, 0xDF},      {11, 0, &Vga.miscOutput, 0x00, 0x20},
      {11, 0, &Vga.sequencer[0x08], 0xFF, 0x7F}, {11, 1, &Vga.sequencer[0x08], 0x00, 0x80},
      {25, 0, &Vga.miscOutput, 0xFF, 0xDF},      {25, 2, &Vga.miscOutput, 0x00, 0x20},
      {25, 0, &Vga.sequencer[0xF6], 0xFF, 0xF0}, {25, 0x0C, &Vga.sequencer[0xF6], 0x00, 0x0F},
      {22, 0, &Vga.graphics[0x06], 0xFF, 0xFF},  {22, 0, &Vga.graphics[0x06], 0x00, 0x04},
      {20, 0, &Vga.crtc[0x31], 0xF6, 0xFF},      {20, 0, &Vga.crtc[0x31], 0x00, 0x09},
  };
  for (const auto& c : kCases) {
    Preset();
    *c.reg = c.before;
    SelectChipsetBank(c.bank, c.chipset);
    EXPECT_EQ(*c.reg, c.after) << "chipset " << c.chipset << " bank " << int(c.bank);
  }
  Select(3, 20);
  EXPECT_EQ(Vga.crtc[0x38], 0x00);  // S3 locks its registers again
  EXPECT_EQ(Vga.crtc[0x35], 0x03);
}

TEST_F(BankSequence, InterruptsAreOffForTheWholeSequence) {
  for (uint16_t chipset = 1; chipset <= 26; ++chipset) {
    for (uint8_t bank = 0; bank <= 5; ++bank) {
      for (const auto& a : Select(bank, chipset)) {
        EXPECT_FALSE(a.interrupts)
            << "chipset " << chipset << " bank " << int(bank) << ": " << Describe(a);
      }
      EXPECT_TRUE(InterruptsEnabled());
    }
  }
  DisableInterrupts();  // a caller that had them off gets them back off
  SelectChipsetBank(1, 24);
  EXPECT_FALSE(InterruptsEnabled());
  EnableInterrupts();
}

TEST_F(BankSequence, NumbersOutsideTheTableDoNothing) {
  for (uint16_t chipset : {0, 27, 255, 0xFFFF}) {
    uint32_t modeSets = VideoCalls.modeSet;
    EXPECT_TRUE(Select(1, chipset).empty()) << chipset;
    SetChipsetMode(chipset);
    EXPECT_EQ(VideoCalls.modeSet, modeSets) << chipset;
    EXPECT_EQ(Display.kind, DisplayKind::Text);
  }
}

// A card without a VESA BIOS that carries chipset `card`.
TestMachineOptions CardSettings(int card) {
  TestMachineOptions options;
  options.settings.vesa = false;
  options.settings.svga = card;
  return options;
}

constexpr uint16_t kEverex = 11;

TEST(ChipsetCard, EachChipsetEntersItsModeAndSelectsBanks) {
  for (uint16_t chipset = 1; chipset <= 26; ++chipset) {
    TestMachine machine(CardSettings(chipset));
    ChipsetNumber = chipset;
    FillOnCard(0x12345, 7, 1);
    SetGraphicsMode();
    EXPECT_EQ(Display.kind, DisplayKind::Graphics) << chipset;
    EXPECT_EQ(Display.width, 640);
    EXPECT_EQ(Display.height, 480);
    EXPECT_EQ(Display.bank, 0u);
    EXPECT_EQ(VideoMemory[0x12345], 0);
    for (uint8_t bank : {3, 0, 1, 2, 4, 5, 0}) {
      CurrentBank = bank;
      SetBank();
      uint32_t shown = chipset == kEverex ? bank & 3u : bank;  // two bank bits only
      EXPECT_EQ(Display.bank, shown) << "chipset " << chipset << " bank " << int(bank);
    }
  }
  ChipsetNumber = 0;
}

constexpr uint32_t kPicture = 307200;

// A .mek picture whose pixels differ from bank to bank.
std::string TestPicture() {
  std::string mek(kPicture + 768, '\0');
  for (uint32_t i = 0; i < kPicture; ++i) mek[i] = static_cast<char>(i % 251 + i / 65536);
  for (uint32_t i = 0; i < 768; ++i) mek[kPicture + i] = static_cast<char>(i % 64);
  return mek;
}

struct Drawn {
  std::vector<uint8_t> memory;  // the picture's part of display memory
  bool graphics;                // the mode was entered
};

// The picture, then a cross of single pixels that switch banks back and forth.
Drawn DrawPicture(uint16_t chipset, const TestMachineOptions& options) {
  TestMachine machine(options);
  machine.WriteFile("test.mek", TestPicture());
  ChipsetNumber = chipset;
  SetGraphicsMode();
  CurrentBank = 255;
  ShowPicture("test.mek");
  for (uint16_t y = 0; y < 480; ++y) {
    PutPixel(y, y, 0xEE);
    PutPixel(static_cast<uint16_t>(639 - y), static_cast<uint16_t>(479 - y), 0xEF);
  }
  ChipsetNumber = 0;
  return {{VideoMemory, VideoMemory + kPicture}, Display.kind == DisplayKind::Graphics};
}

TEST(ChipsetCard, PictureComesOutAsThroughTheVesaBios) {
  std::vector<uint8_t> vesa = DrawPicture(0, {}).memory;
  std::string mek = TestPicture();
  ASSERT_EQ(vesa[1000], static_cast<uint8_t>(mek[1000]));
  for (uint16_t chipset = 1; chipset <= 26; ++chipset) {
    if (chipset == kEverex) continue;
    Drawn drawn = DrawPicture(chipset, CardSettings(chipset));
    EXPECT_TRUE(drawn.graphics) << "chipset " << chipset;
    EXPECT_TRUE(drawn.memory == vesa) << "chipset " << chipset;
  }
}

TEST(ChipsetCard, EverexFoldsBanksFourAndFiveOntoZeroAndOne) {
  // What the card does with the picture: every write lands at its address modulo 256 KiB.
  std::string mek = TestPicture();
  std::vector<uint8_t> expected(kPicture, 0);
  for (uint32_t a = 0; a < kPicture; ++a) expected[a & 0x3FFFF] = static_cast<uint8_t>(mek[a]);
  for (uint32_t y = 0; y < 480; ++y) {
    expected[(y * 640 + y) & 0x3FFFF] = 0xEE;
    expected[((479 - y) * 640 + 639 - y) & 0x3FFFF] = 0xEF;
  }
  EXPECT_TRUE(DrawPicture(kEverex, CardSettings(kEverex)).memory == expected);
}

TEST(ChipsetCard, WrongChipsetGarblesThePicture) {
  std::vector<uint8_t> vesa = DrawPicture(0, {}).memory;
  const struct {
    int card;
    uint16_t chosen;
    bool graphics, sameAsVesa;
  } kCases[] = {
      {24, 23, true, false},   // ET3000 on an ET4000: same mode, bank 1 lands in bank 9
      {24, 22, false, false},  // Trident on an ET4000: its mode call does nothing
      {22, 8, false, false},   // Cirrus on a Trident
      {20, 8, false, false},   // Cirrus on an S3
      {8, 1, true, true},      // Acumos and Cirrus share their mode and registers
      {24, 21, true, true},    // the STB card is an ET4000
  };
  for (const auto& c : kCases) {
    Drawn drawn = DrawPicture(c.chosen, CardSettings(c.card));
    EXPECT_EQ(drawn.graphics, c.graphics) << "card " << c.card << " as " << c.chosen;
    EXPECT_EQ(drawn.memory == vesa, c.sameAsVesa) << "card " << c.card << " as " << c.chosen;
  }
}

}  // namespace

#include "platform/svga.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ports.h"
#include "platform/vbios.h"
#include "platform/video.h"
#include "tests/support/machine.h"

namespace {

TestMachineOptions Card(int chipset, bool vesa = false) {
  TestMachineOptions options;
  options.settings.vesa = vesa;
  options.settings.svga = chipset;
  return options;
}

// The mode calls of the chipsets' BIOSes, in menu order; S3's is the VESA call.
struct ModeCall {
  uint16_t ax, bx;
  uint16_t mode;  // the mode number the card reports
};
constexpr ModeCall kModeCalls[kSvgaChipsets + 1] = {
    {},
    {0x005F, 0, 0x5F},
    {0x0061, 0, 0x61},
    {0x0061, 0, 0x61},
    {0x0062, 0, 0x62},
    {0x002A, 0, 0x2A},
    {0x0079, 0, 0x79},
    {0x0079, 0, 0x79},
    {0x005F, 0, 0x5F},
    {0x0032, 0, 0x32},
    {0x005F, 0, 0x5F},
    {0x0070, 0x30, 0x30},
    {0x005C, 0, 0x5C},
    {0x0059, 0, 0x59},
    {0x005F, 0, 0x5F},
    {0x0053, 0, 0x53},
    {0x005F, 0, 0x5F},
    {0x005F, 0, 0x5F},
    {0x002D, 0, 0x2D},
    {0x0026, 0, 0x26},
    {0x4F02, 0x0101, 0x101},
    {0x002E, 0, 0x2E},
    {0x005D, 0, 0x5D},
    {0x002E, 0, 0x2E},
    {0x002E, 0, 0x2E},
    {0x6F05, 0x67, 0x67},
    {0x6F05, 0x67, 0x67},
};

void Call(const ModeCall& call) {
  if (call.ax == 0x4F02) {
    Int10h_VesaSetMode(call.bx);
  } else {
    Int10h_SetModeRegisters(call.ax, call.bx);
  }
}

TEST(SvgaCard, TakesItsOwnModeCallOnly) {
  for (int card = 1; card <= kSvgaChipsets; ++card) {
    TestMachine machine(Card(card));
    const ModeCall& own = kModeCalls[card];
    for (int other = 1; other <= kSvgaChipsets; ++other) {
      const ModeCall& call = kModeCalls[other];
      bool same = call.ax == own.ax && call.bx == own.bx;
      FillOnCard(0x23456, 9, 1);
      ShowBank(3);
      Call(call);
      EXPECT_EQ(Display.kind == DisplayKind::Graphics, same)
          << "card " << card << " call " << other;
      if (same) {
        EXPECT_EQ(Display.mode, own.mode);
        EXPECT_EQ(Display.width, 640);
        EXPECT_EQ(Display.height, 480);
        EXPECT_EQ(Display.bank, 0u);
        EXPECT_EQ(SvgaSelectedBank(), 0u) << "card " << card;
        EXPECT_EQ(VideoMemory[0x23456], 0);
      }
      Int10h_SetMode(0x03);
    }
  }
}

TEST(SvgaCard, EverexAndVideo7ReadTheModeFromBl) {
  for (int card : {kSvgaEverex, kSvgaVideo7}) {
    TestMachine machine(Card(card));
    const ModeCall& own = kModeCalls[card];
    Int10h_SetModeRegisters(own.ax, static_cast<uint16_t>(0xAB00 | own.bx));  // BH is not set
    EXPECT_EQ(Display.kind, DisplayKind::Graphics) << card;
    Int10h_SetMode(0x03);
    Int10h_SetModeRegisters(own.ax, static_cast<uint16_t>(own.bx + 1));
    EXPECT_EQ(Display.kind, DisplayKind::Text) << card;
  }
}

TEST(SvgaCard, S3BiosKnowsModeOneOhOneWithoutAVesaBios) {
  TestMachine machine(Card(kSvgaS3));
  uint16_t bx = 0;
  EXPECT_NE(Int10h_VesaGetMode(&bx) & 0xFF, 0x4F);
  EXPECT_EQ(Int10h_VesaSetMode(0x0103), 0x4F02);
  EXPECT_EQ(Display.kind, DisplayKind::Text);
  EXPECT_EQ(Int10h_VesaSetMode(0x0101), 0x004F);
  EXPECT_EQ(Display.mode, 0x101);
  EXPECT_EQ(Int10h_VesaSetWindow(0, 2), 0x4F05);  // no VESA windows all the same
  EXPECT_EQ(Display.bank, 0u);
}

TEST(SvgaCard, DefaultIsTheEt4000AndAVesaCardHasNone) {
  {
    TestMachine machine(Card(0));
    EXPECT_EQ(SvgaCardChipset(), kDefaultSvgaChipset);
    EXPECT_EQ(SvgaCardChipset(), kSvgaEt4000);
  }
  for (int card : {0, int{kSvgaTrident}}) {
    TestMachine machine(Card(card, true));
    EXPECT_EQ(SvgaCardChipset(), kSvgaNone);
    for (int other = 1; other <= kSvgaChipsets; ++other) {
      if (other == kSvgaS3) continue;
      Call(kModeCalls[other]);
      EXPECT_EQ(Display.kind, DisplayKind::Text) << other;
    }
    OutPort(0x3CD, 0x55);
    OutPortWord(0x3C4, 0x070E);
    EXPECT_EQ(Display.bank, 0u);
  }
}

struct Access {
  enum Kind { In, Out, Word } kind;
  uint16_t port, value;
};

void Perform(const std::vector<Access>& accesses) {
  for (const auto& a : accesses) {
    switch (a.kind) {
      case Access::In:
        InPort(a.port);
        break;
      case Access::Out:
        OutPort(a.port, static_cast<uint8_t>(a.value));
        break;
      case Access::Word:
        OutPortWord(a.port, a.value);
        break;
    }
  }
}

TEST(SvgaCard, DecodesItsOwnBankRegisters) {
  using A = Access;
  const struct {
    SvgaChipset card;
    const char* what;
    std::vector<Access> accesses;
    uint32_t bank;
  } kCases[] = {
      {kSvgaEt4000, "write bank low, read bank high", {{A::Out, 0x3CD, 0x35}}, 5},
      {kSvgaEt3000, "three bits", {{A::Out, 0x3CD, 0x4D}}, 5},
      {kSvgaEt3000, "read bank and segment size aside", {{A::Out, 0x3CD, 0x7E}}, 6},
      {kSvgaStb, "the ET4000's register", {{A::Out, 0x3CD, 0x22}}, 2},
      {kSvgaAti, "bits 1-4 of B2h", {{A::Word, 0x1CE, 0xAAB2}}, 5},
      {kSvgaAti, "another index", {{A::Word, 0x1CE, 0xAAB3}}, 0},
      {kSvgaAheadA,
       "bit 0 in Misc Output bit 5",
       {{A::Out, 0x3C2, 0xE3}, {A::Word, 0x3CE, 0x020D}},
       5},
      {kSvgaAheadB, "low nibble of GC 0Dh", {{A::Word, 0x3CE, 0x530D}}, 3},
      {kSvgaEverex, "bit 0 in SEQ 08h", {{A::Out, 0x3C2, 0xE3}, {A::Word, 0x3C4, 0x8008}}, 1},
      {kSvgaEverex,
       "bit 1 when Misc Output bit 5 is clear",
       {{A::Out, 0x3C2, 0xC3}, {A::Word, 0x3C4, 0x8008}},
       3},
      {kSvgaTrident,
       "new registers, bit 1 inverted",
       {{A::Out, 0x3C4, 0x0B}, {A::In, 0x3C5, 0}, {A::Word, 0x3C4, 0x070E}},
       5},
      {kSvgaTrident, "old registers: no bank", {{A::Word, 0x3C4, 0x070E}}, 0},
      {kSvgaTrident,
       "writing SEQ 0Bh selects the old ones",
       {{A::Out, 0x3C4, 0x0B},
        {A::In, 0x3C5, 0},
        {A::Word, 0x3C4, 0x000B},
        {A::Word, 0x3C4, 0x070E}},
       0},
      {kSvgaS3, "locked", {{A::Word, 0x3D4, 0x0931}, {A::Word, 0x3D4, 0x0535}}, 0},
      {kSvgaS3,
       "unlocked",
       {{A::Word, 0x3D4, 0x4838},
        {A::Word, 0x3D4, 0x0931},
        {A::Word, 0x3D4, 0x0535},
        {A::Word, 0x3D4, 0x0038}},
       5},
      {kSvgaS3,
       "banking off in CRTC 31h",
       {{A::Word, 0x3D4, 0x4838}, {A::Word, 0x3D4, 0x0831}, {A::Word, 0x3D4, 0x0535}},
       0},
      {kSvgaCirrus, "4 KiB units", {{A::Word, 0x3CE, 0xD009}}, 13},
      {kSvgaPvga1a, "seven bits", {{A::Word, 0x3CE, 0xD009}}, 5},
      {kSvgaCompaq, "GC 45h", {{A::Word, 0x3CE, 0x3045}}, 3},
      {kSvgaCt452, "16 KiB units", {{A::Word, 0x3D6, 0x1410}}, 5},
      {kSvgaCt453, "4 KiB units", {{A::Word, 0x3D6, 0x1410}}, 1},
      {kSvgaRealtek, "3D7h", {{A::Out, 0x3D7, 0x04}}, 4},
      {kSvgaRealtek, "3D6h alone", {{A::Out, 0x3D6, 0x04}}, 0},
      {kSvgaAvance, "3D7h", {{A::Out, 0x3D6, 0x01}, {A::Out, 0x3D7, 0x02}}, 2},
      {kSvgaGenoa, "bits 0-2 of SEQ 06h", {{A::Word, 0x3C4, 0x6D06}}, 5},
      {kSvgaMxic, "SEQ C5h", {{A::Word, 0x3C4, 0x44C5}}, 4},
      {kSvgaNcr, "16 KiB units", {{A::Word, 0x3C4, 0x0C18}}, 3},
      {kSvgaOak, "index 11h", {{A::Word, 0x3DE, 0x2211}}, 2},
      {kSvgaVideo7,
       "three registers",
       {{A::Word, 0x3C4, 0x01F9}, {A::Word, 0x3C4, 0x05F6}, {A::Out, 0x3C2, 0xC3}},
       5},
      {kSvgaVideo7v5, "SEQ E8h", {{A::Word, 0x3C4, 0x30E8}}, 3},
      // Another chipset's registers do nothing on the card.
      {kSvgaEt4000,
       "Cirrus, Realtek, ATI, Trident",
       {{A::Word, 0x3CE, 0x5009},
        {A::Out, 0x3D7, 0x05},
        {A::Word, 0x1CE, 0xAAB2},
        {A::Out, 0x3C4, 0x0B},
        {A::In, 0x3C5, 0},
        {A::Word, 0x3C4, 0x070E}},
       0},
      {kSvgaCirrus,
       "ET4000, S3",
       {{A::Out, 0x3CD, 0x55},
        {A::Word, 0x3D4, 0x4838},
        {A::Word, 0x3D4, 0x0931},
        {A::Word, 0x3D4, 0x0535}},
       0},
      {kSvgaTrident, "Video 7 version 5", {{A::Word, 0x3C4, 0x50E8}}, 0},
  };
  for (const auto& c : kCases) {
    TestMachine machine(Card(c.card));
    Call(kModeCalls[c.card]);
    ASSERT_EQ(Display.kind, DisplayKind::Graphics) << c.card;
    Perform(c.accesses);
    EXPECT_EQ(Display.bank, c.bank) << "card " << c.card << ": " << c.what;
    EXPECT_EQ(BankWindow, VideoMemory + c.bank * kBankSize);
  }
}

TEST(SvgaCard, ModeSetBringsTheBankBackToZero) {
  TestMachine machine(Card(kSvgaEt4000));
  Int10h_SetMode(0x2E);
  OutPort(0x3CD, 0x33);
  WindowWrite(5, 1);
  EXPECT_EQ(VideoMemory[3 * kBankSize + 5], 1);
  Int10h_SetMode(0x2E);
  EXPECT_EQ(Display.bank, 0u);
  EXPECT_EQ(InPort(0x3CD), 0x00);
  EXPECT_EQ(VideoMemory[3 * kBankSize + 5], 0);
  OutPort(0x3C8, 0);  // other registers leave the window where it is
  EXPECT_EQ(Display.bank, 0u);
}

}  // namespace

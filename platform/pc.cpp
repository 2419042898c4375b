#include "platform/pc.h"

#include "platform/clock.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/intr.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/mscdex.h"
#include "platform/ports.h"
#include "platform/speaker.h"
#include "platform/vbios.h"

void PowerOn(Host* host, const MachineSettings& settings) {
  AttachHost(host, settings);
  ResetPorts();
  ResetSpeaker();
  ResetVideo();
  ResetMouseHardware();
  ResetKeyboard();
  ResetClock();
  ResetDos();
  ResetConventionalMemory();
  InstallMscdex();
  ResetCrt();
}

void PowerOff() {
  ResetDos();
  DetachHost();
}

#include "platform/pc.h"

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/intr.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/mscdex.h"
#include "platform/ports.h"
#include "platform/textscreen.h"
#include "platform/video.h"

void PowerOn(Host* host, const MachineSettings& settings) {
  AttachHost(host, settings);
  ResetPorts();
  ResetVideo();
  ResetMouseHardware();
  ResetKeyboard();
  ResetClock();
  ResetDos();
  ResetConventionalMemory();
  InstallMscdex();
  ResetTextScreen();
}

void PowerOff() {
  ResetDos();
  DetachHost();
}

#include "platform/face.h"

#include "platform/clock.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/intr.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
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

int RunProgram(void (*program)()) {
  int code = 0;
  try {
    program();
    EndProgram(0);
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  // A tone the program left sounding stops with it.
  SpeakerSilence();
  return code;
}

int RunChildProgram(void (*program)(), const std::string& commandTail) {
  const MachineSettings parent = Settings();
  MachineSettings child = parent;
  child.commandTail = commandTail;
  Host* host = &CurrentHost();
  AttachHost(host, child);
  const int code = RunProgram(program);
  AttachHost(host, parent);
  return code;
}

#include "cdaudio/korong.h"
#include "platform/host/entry.h"

int main(int argc, char** argv) {
  return RunOnHost(argc, argv, "Korong", Korong);
}

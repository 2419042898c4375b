#include "cdaudio/korong.h"
#include "host/launch.h"

int main(int argc, char** argv) {
  return RunOnHost(argc, argv, "Korong", Korong);
}

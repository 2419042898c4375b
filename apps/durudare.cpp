#include "host/launch.h"
#include "rotozoom/rotozoom.h"

int main(int argc, char** argv) {
  return RunOnHost(argc, argv, "Durudare", Durudare);
}

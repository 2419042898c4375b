#include "host/launch.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  return RunOnHost(argc, argv, "Kolibrimag 06", Kolibrimag);
}

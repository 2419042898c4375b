#include "tests/scenarios/run.h"

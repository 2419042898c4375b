// The clock screen: analogue face, digital time, Hungarian date and the time since start.
#pragma once

void OpenClockScreen();
void ClockScreen();

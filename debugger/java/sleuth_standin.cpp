// Stand-in for the Java debug engine `sleuth`, until the engine is built: its two start-up exports,
// recorded (atrium/standin.h). VEInitDebug answers 0 for the interface version 34 and 1 for any
// other; a test may choose the answer with sleuth.VEInitDebug.
#include <windows.h>

#include "atrium/standin.h"
#include "sleuth.h"

int VEInitDebug(int interfaceVersion) {
  atrium::standin::Log("sleuth", "VEInitDebug %d", interfaceVersion);
  return static_cast<int>(atrium::standin::Answer("sleuth", "VEInitDebug", interfaceVersion == 34 ? 0 : 1));
}

void VEPreloadDebuggeeVM(int flag) { atrium::standin::Log("sleuth", "VEPreloadDebuggeeVM %d", flag); }

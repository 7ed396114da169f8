// Test module "appfw_extres": an extension DLL's resources (strings and a dialog) that its host
// finds through the class library's resource chain.
#include <windows.h>

extern "C" PFAPI int ExtResPresent() { return 1; }

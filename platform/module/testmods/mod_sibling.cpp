// Test module "pfmodtest_sib", built twice: beside the programs (1) and in a sub-folder (2).
#include <windows.h>

extern "C" PFAPI int WhoAmI() { return PFMODTEST_WHO; }

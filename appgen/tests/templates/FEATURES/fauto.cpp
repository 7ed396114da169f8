// _PROJECT_: the automation class @C_PRJ_Auto@.
#include "fauto.h"

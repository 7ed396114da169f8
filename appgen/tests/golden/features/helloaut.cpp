// Hello: the automation class CHelloAuto.
#include "helloaut.h"

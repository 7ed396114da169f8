// System facts: version, system information, computer and user names, debug output, beeps, console control.
#pragma once

#include "pf/types.h"

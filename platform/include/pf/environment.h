// The process environment, seen the same through the layer and through getenv.
#pragma once

#include "pf/types.h"

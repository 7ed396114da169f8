// Global, local and heap memory.
#pragma once

#include "pf/types.h"

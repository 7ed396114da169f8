// The registry: predefined roots, keys and values, persisted per user.
#pragma once

#include "pf/types.h"

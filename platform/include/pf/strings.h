// ANSI string functions, character classes and conversions, wsprintf, code-page conversions.
#pragma once

#include "pf/types.h"

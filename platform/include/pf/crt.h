// C runtime extras on Windows paths: file and directory functions, path splitting, case-insensitive compares, number texts.
#pragma once

#include "pf/types.h"

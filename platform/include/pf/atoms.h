// Local and global atoms; global atoms are shared by every process of the user through the desktop service.
#pragma once

#include "pf/types.h"

// Modules: loading libraries by their Windows names, exports by name and ordinal, module file names.
#pragma once

#include "pf/types.h"

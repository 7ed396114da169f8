// The archive encoding every one of our editor streams uses for texts (reediting/resid.h).
#pragma once

#include "reediting/resid.h"

namespace paneler {

using reedit::ReadArchiveString;
using reedit::WriteArchiveString;

}  // namespace paneler

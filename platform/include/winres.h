// The header that scripts written by resource editors include: everything of <winresrc.h> and the
// id of controls that are never addressed.
#pragma once

#include <winresrc.h>

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

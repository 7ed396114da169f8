// The common dialogs, as programs include them by name.
#pragma once

#include <windows.h>

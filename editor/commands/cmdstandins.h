// The components of this subsystem under the names the application object constructs them by:
// the verb executor and host services (verbexec.h), the key-binding manager (keymgr.h), the macro
// manager (macroman.h) and the application events (appevents.h).
#pragma once

#include "appevents.h"
#include "keymgr.h"
#include "macroman.h"
#include "quillcomp.h"
#include "verbexec.h"

using cExecutorStandin = cVerbExecutor;
using cHostServicesStandin = cModeHostServices;
using cKeyStatesStandin = cKeyBindingManager;
using cMacroManagerStandin = cMacroManager;
using cAppEventsStandin = cAppEvents;

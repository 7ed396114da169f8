// Stand-in for the settings' project configuration question (see projectdebug_standin.h).
#include "projectdebug_standin.h"

#include "atrium/standin.h"

namespace atrium::Settings {
bool IsProjectDebug() { return standin::Answer("settings", "IsProjectDebug", 1) != 0; }
}  // namespace atrium::Settings

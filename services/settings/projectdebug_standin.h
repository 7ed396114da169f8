// The least of the environment's settings that the shell's caption needs until the settings
// dialogs are built: whether the open project's debug configuration is current. A stand-in: it
// answers 1 unless ATRIUM_STANDIN sets "settings.IsProjectDebug=0".
#pragma once

namespace atrium::Settings {
bool IsProjectDebug();
}  // namespace atrium::Settings

// The least of the environment's option block that the General settings page needs until the
// configuration file is built: the block's bytes in memory, with the General page's four options
// (byte 0 save the workspace set on exit; byte 152 bit 0 open the last project on launch, bit 1
// minimise the environment on execution, bit 2 run applets in the internet browser).
#pragma once

#include <windows.h>

namespace atrium::EnvOptions {

constexpr int kBlockBytes = 172;
constexpr int kSaveWorkspaceOnExit = 0;
constexpr int kLaunchFlags = 152;
constexpr BYTE kOpenLastProject = 0x01, kMinimiseOnExecution = 0x02, kAppletInBrowser = 0x04;

BYTE* Block();
// Back to the defaults (save the workspace set on exit; the launch flags clear).
void Reset();

}  // namespace atrium::EnvOptions

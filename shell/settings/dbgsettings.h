// The Debugger Settings dialog (dialog 848): the General page (native or Java), the Exceptions
// page and, for native programs, the Multiple EXE/DLL page with the open-file dialog inside it.
// The pages keep their own records across tab switches; OK stores them into the debugger's live
// settings, the option block, the editor and the project, Cancel drops them.
#pragma once

#include <windows.h>

#include <string>

namespace atrium::SetDebug {

// Runs the dialog over `owner`; `java`: the open project is a Java project. `caption` is the
// product caption of the dialog's messages.
void Run(HWND owner, bool java, const char* caption);
// True while the dialog is open.
bool IsOpen();
// The remote agent's address for the Java debugger: "host/password" when remote debugging is on,
// else empty.
std::string RemoteAgentText();

}  // namespace atrium::SetDebug

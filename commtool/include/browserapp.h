// The tools library's own small application object (the editor library has the full one): the standard directories
// (interface 47) and the system option manager (24), and the start-up that opens the log and
// reads "quill.ini".
#pragma once

#include "optman.h"
#include "stddirs.h"

class cToolsAppObject : public iUnknown {
 public:
  cToolsAppObject();
  virtual ~cToolsAppObject();
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return --m_refs; }
  cStdDirs& StdDirs() { return m_stdDirs; }
  cSysOptMan& SysOptions() { return m_sysOptions; }

 private:
  uint32_t m_refs;
  cStdDirs m_stdDirs;
  cSysOptMan m_sysOptions;
};

// The application's start-up steps of the tools library: the log ("con:" with the
// debugger-output switch), then "quill.ini" in the writable standard directory, loaded for the
// fixed sections.
void BrowserAppStartup(cToolsAppObject& app, bool debuggerOutput);

// The stack-trace key (start-up switch "/hotdump"): a keyboard hook on the calling thread turns
// F8 pressed without Alt, and not auto-repeated, into the registered thread message
// "BrowserStackTrace" and swallows the key. Installing twice keeps the one hook.
bool InstallStackTraceKey();
void RemoveStackTraceKey();
// The registered "BrowserStackTrace" message.
UINT StackTraceMessage();
// The application's message pre-translation for that message: appends a "User stack trace" to
// the stack-trace file and answers true; any other message answers false. Either way the
// message goes on to the rest of the pre-translation.
bool HandleStackTraceMessage(const MSG& msg);

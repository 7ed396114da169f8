// The components of this subsystem as the application object constructs them: the verb
// executor, the host services and the key-binding manager are the real ones (verbexec.h,
// keymgr.h); the macro manager and the application events are still stand-ins that record their
// calls in the trace until the macro subsystem is built.
#pragma once

#include <string>
#include <vector>

#include "keymgr.h"
#include "quillcomp.h"
#include "verbexec.h"

// The names the application object uses.
using cExecutorStandin = cVerbExecutor;
using cHostServicesStandin = cModeHostServices;
using cKeyStatesStandin = cKeyBindingManager;

class cMacroManagerStandin final : public tQuillComponent<iMacroManager> {
 public:
  cMacroManagerStandin() : tQuillComponent("macro manager", kIidMacroManager) {}
  void SetHelpFile(const char* path) override;
  void ReadFiles() override { QuillTrace("macros: read files"); }
  BOOL IsReady() override { return FALSE; }
  void CompleteStartup() override { QuillTrace("macros: complete start-up"); }
  void Shutdown() override { QuillTrace("macros: shut down"); }
  const char* FindCommand(UINT commandId) override;

 private:
  char m_found[32] = {};
};

class cAppEventsStandin final : public tQuillComponent<iAppEvents> {
 public:
  cAppEventsStandin() : tQuillComponent("application events", kIidAppEvents) {}
  void RaiseStart() override { QuillTrace("events: Application.OnStart (no handler)"); }
  void RaiseExit() override { QuillTrace("events: Application.OnExit (no handler)"); }
};

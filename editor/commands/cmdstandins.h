// Stand-ins for the commands, key bindings, macros and options subsystem inside the editor
// library, until that subsystem is built: the executor, the key-state manager with its key file,
// the macro manager, the keystroke recorder, the application events, the scripting binding, the
// option sets and the standalone host services. Each records its calls in the trace; the
// key-state manager reads and writes real key files in the key directory.
#pragma once

#include <string>
#include <vector>

#include "quillcomp.h"

class cExecutorStandin final : public tQuillComponent<iExecutor> {
 public:
  cExecutorStandin() : tQuillComponent("executor", kIidExecutor) {}
  int32_t RegisterVerbSet(cVerbSet* set) override;
  BOOL HidesVerb(uint16_t verbId) override;
  BOOL RunDeferredVerb() override { return FALSE; }
  BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
  int32_t ExecuteCommand(UINT commandId) override;
  int32_t ExecuteMacro(const char* macro) override;
  uint32_t RunVerb(uint16_t verbId, const char* name, const char* arguments) override;

 private:
  std::vector<cVerbSet*> m_sets;
};

// The host services of either mode: they answer which mode runs.
class cHostServicesStandin final : public tQuillComponent<iHostServices> {
 public:
  explicit cHostServicesStandin(bool hosted)
      : tQuillComponent(hosted ? "hosted host services" : "host services", kIidHostServices), m_hosted(hosted) {}
  BOOL IsHosted() override { return m_hosted; }

 private:
  BOOL m_hosted;
};

// Key files: a first line "[Quill Keys]", then one binding a line. The current name starts as
// the stand-in answer "keystates.KeyFile" (none when unset).
class cKeyStatesStandin final : public tQuillComponent<iKeyStates> {
 public:
  cKeyStatesStandin();
  void RegisterOptions() override;
  const char* GetKeyFileName() override { return m_name.empty() ? nullptr : m_name.c_str(); }
  BOOL LoadKeyFile(const char* name) override;
  BOOL SaveKeyFile(const char* name) override;
  void OnMouseClick() override { QuillTrace("keystates: mouse click"); }
  BOOL TranslateKey(MSG*) override { return FALSE; }
  void SetKeyNames(const uint8_t* table, size_t size) override;

 private:
  std::string m_name;
};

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

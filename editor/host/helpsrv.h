// The help services of the standalone editor (interface 50): the help file, a registry of windows
// with help contexts (found through parents), F1 for the window under the focus, the Shift+F1
// help mode with its question-mark cursor, help and description texts of commands, and the
// keyword search across help files.
#pragma once

#include <map>
#include <string>

#include "filespec.h"
#include "quillcomp.h"
#include "str.h"

namespace atrium {
struct sHostRecord;
}

class cHelpServices : public tQuillComponent<iHelpServices> {
 public:
  explicit cHelpServices(const char* name = "help services");
  ~cHelpServices() override;

  // What the application and the frames call.
  const char* GetHelpFile() override { return m_helpFile.GetPathPtr() ? m_helpFile.GetPathPtr() : ""; }
  void SetEditorText(const char* text) override;
  // Every message of the application: in help mode its filter, else F1 and Shift+F1.
  BOOL FilterMessage(MSG* msg, BOOL modal) override;
  int32_t RegisterWindow(HWND window, int32_t context, uint32_t flags, iUnknown* handler) override;
  int32_t UnregisterWindow(HWND window) override;
  int32_t FilterWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  int32_t HelpOnCommand(uint32_t verbId) override;
  int32_t ShowHelp(uint32_t context) override;
  int32_t GetCommandText(uint32_t commandId, cStr* out) override;

  int32_t HandleHelpKey(const MSG* msg, bool noHelpMode);
  int32_t HandleHelpKeyFor(HWND window, UINT key) override;
  // The help mode with its question-mark cursor; the hosted services ask the main program's.
  virtual int32_t EnterHelpMode();
  virtual int32_t LeaveHelpMode();
  virtual bool IsInHelpMode() const { return m_helpMode; }
  void EnableHelp(bool on);
  static int32_t ContextForControlId(int32_t id) { return id >= 20000 && id < 30000 ? id : -1; }
  int32_t LocateHelpFile(cFileSpec* spec);
  int32_t KeywordHelp(const char* keyword) override;
  void SetKeywordHelpFiles(const char* text) override { m_keywordFiles = text ? text : ""; }
  const char* GetKeywordHelpFiles() const { return m_keywordFiles.c_str(); }
  // The name chosen by the system version ("QOV32.HLP" from version 3.51 on, else "QOV.HLP").
  static const char* ChooseHelpFileName();

 private:
  struct sRegistration {
    HWND window;
    int32_t context;
    uint32_t flags;
    iUnknown* handler;
  };
  const sRegistration* Find(HWND window) const;
  int32_t ShowFor(const MSG* msg, const sRegistration& r);
  int32_t CallHandler(const sRegistration& r, int slot, const MSG* msg, int32_t* context);

  HCURSOR m_cursor = nullptr;
  HCURSOR m_previous = nullptr;
  cFileSpec m_helpFile;
  std::string m_keywordFiles;
  bool m_enabled = true;
  bool m_helpMode = false;
  // Keyed by the whole handle value.
  std::map<uintptr_t, sRegistration> m_registry;
};

// The help services of the hosted mode: the help mode is the main program's (its callbacks turn
// it on and off and answer whether it is on); everything else is the standalone services'.
class cHostedHelpServices final : public cHelpServices {
 public:
  // `record` null: the host record the bridge keeps.
  explicit cHostedHelpServices(const atrium::sHostRecord* record = nullptr);
  int32_t EnterHelpMode() override;
  int32_t LeaveHelpMode() override;
  bool IsInHelpMode() const override;

 private:
  const atrium::sHostRecord* m_record;
};

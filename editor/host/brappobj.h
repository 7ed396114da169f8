// cBrowserAppObject: the one application object of the editor library. It owns nearly every
// component and answers them by interface id; its construction and destruction run in a fixed
// order.
#pragma once

#include "optset.h"
#include "quillcomp.h"

class cStdDirs;
class cSysOptMan;
class cModalState;
class cMessageManager;
class cAgent;
class cQuillPlaceholder;
class cMacroRecorder;
class cScriptKitHolder;
struct iLineMarkerService;
class cNotifyHolder;
class cFileLockTable;
class cWindowManager;
class cWindowSet;
class cFileOpenPath;
class cColorScheme;
class cFontStyles;
class cAppRequests;

class cBrowserAppObject : public iUnknown {
 public:
  explicit cBrowserAppObject(bool hosted);
  virtual ~cBrowserAppObject();
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return m_refs ? --m_refs : 0; }
  uint32_t RefCount() const { return m_refs; }

  cSysOptMan* SysOptions() const { return m_sysOptions; }
  cStdDirs* StdDirs() const { return m_stdDirs; }

 private:
  // Tests take a component away to see the object's answer for a known id without one.
  friend class cBrowserAppObjectProbe;
  class cAppCommandsTearOff;
  // Fields 1 to 30, in the order of the interface table.
  cWindowSet* m_appWindowSet = nullptr;           // 1: 13
  cWindowManager* m_windowManager = nullptr;      // 2: 44
  tQuillComponent<iExecutor>* m_executor = nullptr;       // 3: 14
  cStdDirs* m_stdDirs = nullptr;         // 4: 47
  cAppCommandsTearOff* m_appCommands = nullptr;     // 5: 28
  tQuillComponent<iEditorCore>* m_editorCore = nullptr;   // 6: 32, 54, 56, 57, 63
  cFileOpenPath* m_fileOpenPath = nullptr;        // 7: 48
  cColorScheme* m_colorScheme = nullptr;          // 8: 6
  cFontStyles* m_fontStyles = nullptr;            // 9: 7
  tQuillComponent<iMacroManager>* m_macros = nullptr;     // 10: 18
  cMacroRecorder* m_recorder = nullptr;          // 11: 22
  cScriptKitHolder* m_scriptEngine = nullptr;     // 12: 19
  tQuillComponent<iKeyStates>* m_keyStates = nullptr;     // 13: 23
  tQuillComponent<iAppEvents>* m_appEvents = nullptr;     // 14: 17
  cMessageManager* m_messages = nullptr;       // 15: 15
  cSysOptMan* m_sysOptions = nullptr;    // 16: 24
  cNotifyHolder* m_adviseHolder = nullptr;    // 17: 40
  cMemberOptionSet* m_memberOptions = nullptr;    // 18: 36
  cClassOptionSet* m_classOptions = nullptr;      // 19: 37
  cHierOptionSet* m_hierOptions = nullptr;        // 20: 38
  cConfirmOptionSet* m_confirmOptions = nullptr;  // 21: 34
  cFileLockTable* m_fileLocks = nullptr;       // 22: 43
  cAppRequests* m_appRequests = nullptr;          // 23: 4 (hosted only)
  class cProjectServices* m_projectServices = nullptr; // 24: 46 (hosted only)
  tQuillComponent<iHostServices>* m_hostServices = nullptr;    // 25: 33
  tQuillComponent<iHelpServices>* m_helpServices = nullptr; // 26: 50
  cAgent* m_appAgent = nullptr;        // 27: 3
  cModalState* m_modalState = nullptr;   // 28: 52
  iClassWizard* m_classWizard = nullptr;          // 29: 59
  iLineMarkerService* m_browserMarks = nullptr;    // 30: 62
  uint32_t m_refs = 0;
  bool m_hosted;
  class cClientParts;
  cClientParts* m_clients = nullptr;
  cAgent* m_frameAgent = nullptr;
};

// The class wizard's window set inside the editor library: the launcher the application object
// reaches as interface 59, the "Hookwright" frame with its six page forms, the Message Maps and
// Data Transfer pages and their dialogs. Every change to a user's files goes through the engine
// (hookwright.h); this folder only shows the model and asks the user.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "appfw/appfw.h"
#include "hookwright.h"
#include "quillcomp.h"

class cClassWizard;
class cClassWizardFrame;

constexpr int kHwPageCount = 6;
constexpr UINT kHwFirstPageId = 0xE900;

// The registered messages other modules reach the class wizard with.
struct sHookwrightMessages {
  UINT lockApp, isAppBusy, switchPage, showDialog, showCtrlId, showMenuOrAccelId, getClassInfo, cancelParse;
};
const sHookwrightMessages& HookwrightMessages();

// The record "HookwrightGetClassInfo" fills (1056 bytes).
struct sClassInfoRequest {
  char signature[32];
  char className[256];
  char headerFile[256];
  char sourceFile[256];
  char baseClass[256];
};
static_assert(sizeof(sClassInfoRequest) == 1056);

// The base of the six page forms: the page list 10151 and Close 10325 on each.
class cClassWizardPage : public CFormView {
 public:
  cClassWizardPage(cClassWizard& wizard, UINT templateId, int index);
  BOOL Create(const char* name, CWnd* frame, UINT id);
  int Index() const { return m_index; }
  virtual bool CanLeave() { return true; }
  virtual void OnActivated() {}
  virtual bool OnModelChanged(const std::string& /*className*/) { return true; }
  virtual void Refresh() {}
  virtual void OnProjectChanged(bool /*closed*/) {}
  // The page's set-up after its window exists; ends in the project-state update.
  virtual void Setup();
  void ProjectStateUpdate();
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
  void Enable(int id, bool on) const { ::EnableWindow(Item(id), on ? TRUE : FALSE); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override;
  // A command of the page's own controls; true when handled.
  virtual bool OnControl(int /*id*/, int /*code*/) { return false; }
  void OnDraw(CDC*) override {}
  void PostNcDestroy() override {}
  cClassWizard& m_wizard;
  int m_index;
};

// What the Message Maps page answers for other modules' requests; each true when found.
struct iMessageMapsRequests {
  virtual ~iMessageMapsRequests() = default;
  // Shows the class of the dialog resource.
  virtual bool ShowDialogClass(const std::string& dialogId) = 0;
  // Selects a control (of the shown class's dialog) or a command id.
  virtual bool ShowObjectId(const std::string& id) = 0;
  // Shows the application class and selects the command id.
  virtual bool ShowCommandId(const std::string& id) = 0;
};

// The launcher and the window set (one per editor application object).
class cClassWizard final : public tQuillComponent<iClassWizard>, public iHookwrightHost {
 public:
  cClassWizard();
  ~cClassWizard() override;

  // Interface 59.
  int32_t Start(int32_t show) override { return Show(show != 0) ? kQuillOk : kQuillFailed; }
  int32_t OpenProject(const char* path) override;
  int32_t CloseProject() override;
  int32_t TakeEditorRequest1(const char* dialogId, const char* controlId) override;
  int32_t TakeEditorRequest2(const char* menuId, const char* commandId) override;

  bool Show(bool show);
  cProjectParser& Model() { return *m_model; }
  // The project file the class wizard reads: the path handed to OpenProject with ".prj" for its
  // extension; empty without one.
  const std::string& ProjectPath() const { return m_projectPath; }
  void EnsureProjectLoaded();
  cClassWizardPage* Page(int index) const { return index >= 0 && index < kHwPageCount ? m_pages[index] : nullptr; }
  cClassWizardPage* SelectPage(int index);
  int CurrentPage() const { return m_current; }
  bool BroadcastToPages(const std::string& className, int skipIndex);
  void RefreshOtherPages(const cClassWizardPage* skip);
  HWND FrameWindow() const;
  // Saves every class and hides the window (the pages' Close and the system menu's Close).
  void SaveAndHide();
  // The environment's mode word (the host state, interface 33); tests put their own in.
  void SetModeWordSource(std::function<uint32_t()> source) { m_modeWord = std::move(source); }
  size_t DeferredCount() const { return m_deferred.size(); }
  // The deferred requests go out once the environment is idle.
  void RetryDeferred();
  void DestroyHiddenWindowSet();
  // Registered messages: answers what the sender expects.
  LRESULT OnRegisteredMessage(UINT message, WPARAM wp, LPARAM lp);
  void FrameDestroyed();
  bool FrameExists() const { return m_frame != nullptr; }
  // The frame became the active window (`other`: the window that was active before): once the
  // activation is over, the editor's buffers are saved and files changed since are read again.
  void FrameActivated(HWND other);
  void RefreshAfterActivation();

  // iHookwrightHost.
  int ShowMessage(const char* caption, const char* text, unsigned buttons) override;
  bool AskFunctionName(std::string& name) override;
  void OpenSourceFile(const std::string& path) override;
  void OpenFileAtSelection(const std::string& path, const std::string& search) override;
  // The platform word of the environment's current project (its parser options' target record);
  // 5, 32-bit Windows, when there is no project.
  int ProjectPlatformWord() const;

 private:
  void SetProject(const std::string& path);
  // Back to no project (the pages are told when one was loaded).
  void ForgetProject();
  bool CreateWindowSet();
  void CloseWindowSet();
  void AdjustSystemMenu();
  void ShowSplash();
  void HideSplash();
  // The editor saves its modified buffers (the untitled ones too, asking for their names, when
  // `untitledToo`), so that the sources the model reads and the class write-back rewrites are the
  // texts the user sees.
  void SaveEditorBuffers(bool untitledToo);

  cClassWizardPage* m_pages[kHwPageCount] = {};
  int m_current = 0;
  std::unique_ptr<cProjectParser> m_model;
  cClassWizardFrame* m_frame = nullptr;
  std::string m_projectPath;
  bool m_loaded = false;
  bool m_shown = false;
  bool m_oleStarted = false;
  // A refresh after activation is posted or running.
  bool m_refreshing = false;
  int m_lock = 0;
  std::function<uint32_t()> m_modeWord;
  // Files whose change the editor is told once the environment is no longer busy, by the token
  // "HookwrightCancelParse" carries.
  std::map<uint32_t, std::string> m_deferred;
  uint32_t m_nextToken = 1;
  iMessageMapsRequests* Requests() const;
  bool EnvironmentBusy() const;
  void OnDeferredOpen(uint32_t token);
  int m_broadcastGuard = 0;
  class cSplash;
  std::unique_ptr<cSplash> m_splash;
};

// A dialog item's text, and the selected row of a combo box (empty without a selection).
inline std::string HwItemText(HWND dialog, int id) {
  char text[1024] = {};
  ::GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}
inline std::string HwComboText(HWND combo) {
  const LRESULT row = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (row < 0) return {};
  char text[260] = {};
  ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
  return text;
}

// The pages.
cClassWizardPage* CreateMessageMapsPage(cClassWizard& wizard);
cClassWizardPage* CreateDataTransferPage(cClassWizard& wizard);
cClassWizardPage* CreateVbxPage(cClassWizard& wizard);
cClassWizardPage* CreateClassInfoPage(cClassWizard& wizard);
cClassWizardPage* CreateAutomationServerPage(cClassWizard& wizard);
cClassWizardPage* CreateAutomationClientPage(cClassWizard& wizard);
// Runs the Add Class dialog modally; answers its result (IDOK also when generation failed).
int RunAddClassDialog(cClassWizard& wizard);
// Fills a class-information record from the Message Maps page's model; false when refused.
bool FillClassInfoRequest(cClassWizard& wizard, sClassInfoRequest& request);
// The OLE functions the window needs, bound at run time from the layer's "ole32.dll".
HRESULT HwOleInitialize();
void HwOleUninitialize();

// Stand-in for the class wizard's launcher factory inside the editor library (application
// interface 59), until the class wizard is built: starting it the first time shows the class
// wizard's start-up notice while it "loads its data" (nothing), as the class wizard does; it
// launches nothing else, and records the resource editor's requests and the browser database's
// project changes it is handed.
#include <string>

#include "quillcomp.h"
#include "subdlg.h"
#include "yield.h"

namespace {

class cClassWizardLauncherStandin final : public tQuillComponent<iClassWizard> {
 public:
  cClassWizardLauncherStandin() : tQuillComponent("class-wizard launcher", kIidClassWizard) {}
  ~cClassWizardLauncherStandin() override { delete m_notice; }

  int32_t Start(int32_t show) override {
    QuillTrace("class wizard: start %d", show);
    if (m_loaded) return kQuillOk;
    m_loaded = true;
    m_notice = new cClassWizardInitDialog(nullptr);
    if (m_notice->Create()) {
      m_notice->ShowWindow(SW_SHOWNORMAL);
      QuillTrace("class wizard: notice \"%s\" shown", NoticeText().c_str());
      g_yield.Pump();
      g_yield.Pump();
      m_notice->ShowWindow(SW_HIDE);
    }
    delete m_notice;
    m_notice = nullptr;
    QuillTrace("class wizard: notice gone");
    return kQuillOk;
  }
  // The project is only named in the trace: the class wizard reads nothing yet.
  int32_t OpenProject(const char* path) override {
    QuillTrace("class wizard: project \"%s\"", path ? path : "");
    return kQuillOk;
  }
  int32_t CloseProject() override {
    QuillTrace("class wizard: project closed");
    return kQuillOk;
  }
  int32_t TakeEditorRequest1(const char* a, const char* b) override {
    QuillTrace("class wizard: request 1 \"%s\" \"%s\"", a ? a : "", b ? b : "");
    return kQuillOk;
  }
  int32_t TakeEditorRequest2(const char* a, const char* b) override {
    QuillTrace("class wizard: request 2 \"%s\" \"%s\"", a ? a : "", b ? b : "");
    return kQuillOk;
  }

 private:
  std::string NoticeText() const {
    char caption[64] = {}, text[64] = {};
    GetWindowTextA(m_notice->GetSafeHwnd(), caption, sizeof caption);
    if (HWND label = GetWindow(m_notice->GetSafeHwnd(), GW_CHILD)) GetWindowTextA(label, text, sizeof text);
    return std::string(caption) + ": " + text;
  }
  cClassWizardInitDialog* m_notice = nullptr;
  bool m_loaded = false;
};

}  // namespace

iClassWizard* CreateClassWizardLauncher() { return new cClassWizardLauncherStandin; }

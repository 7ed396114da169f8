// shellbench: a test program that runs the shell's document base on a .RES file. It loads the
// editor plug-ins it is given, opens the file as a shell document (one resource item per
// resource, each item's editor made by its class identifier), activates the first resource's
// editor in place in its view, and saves the document to OUTPUT on File > Save (Ctrl+S). When the
// editor leaves in-place activation the view's text becomes "hint 101"; a change the editor
// reports makes it "hint 102". Edit opens the editor again. File > Save As asks for a name (only a binary resource file is
// written; a script chosen there fails and leaves no file).
//
//   shellbench FILE.RES OUTPUT.RES PLUGIN...
#include <appfw/appfw.h>
#include <appfw/oledoc.h>

#include <string>
#include <vector>

#include "atelier/shelldoc.h"
#include "shellbench_res.h"

namespace {

using namespace atelier;

std::vector<std::string> g_args;

class CBenchDoc : public CResourceShellDoc {
  DECLARE_DYNCREATE(CBenchDoc)

 public:
  BOOL OnOpenDocument(LPCTSTR path) override { return LoadResFile(path); }
  BOOL SaveFile(LPCTSTR path, int kind) override { return kind == kKindRes && SaveResFile(path); }

 protected:
  afx_msg void OnFileSave() {
    if (g_args.size() > 1) DoSave(g_args[1].c_str(), FALSE);
  }
  afx_msg void OnFileSaveAs() { DoSave(nullptr, TRUE); }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CBenchDoc, CResourceShellDoc)

BEGIN_MESSAGE_MAP(CBenchDoc, CResourceShellDoc)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

class CBenchView : public CResourceShellView {
  DECLARE_DYNCREATE(CBenchView)

 public:
  CResourceItem* GetSelectedItem() override {
    auto* doc = static_cast<CResourceShellDoc*>(GetDocument());
    std::vector<CResourceItem*> items = doc ? doc->ResourceItems() : std::vector<CResourceItem*>{};
    return items.empty() ? nullptr : items.front();
  }
  void Layout(int width, int height) override { m_rectItem.SetRect(12, 12, width - 12, height - 12); }
  void OnInitialUpdate() override {
    CResourceShellView::OnInitialUpdate();
    CRect r;
    GetClientRect(&r);
    Layout(r.Width(), r.Height());
    PostMessage(WM_COMMAND, ID_BENCH_EDIT);
  }
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override {
    if (lHint == HINT_ITEM_DEACTIVATED) SetWindowText("hint 101");
    if (lHint == HINT_ITEM_CHANGED) SetWindowText("hint 102");
    CResourceShellView::OnUpdate(pSender, lHint, pHint);
  }

 protected:
  afx_msg void OnEdit() {
    HRESULT hr = EditItem(GetSelectedItem());
    if (FAILED(hr)) AfxMessageBox("The resource could not be opened for editing.");
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CBenchView, CResourceShellView)

BEGIN_MESSAGE_MAP(CBenchView, CResourceShellView)
  ON_COMMAND(ID_BENCH_EDIT, OnEdit)
END_MESSAGE_MAP()

class CBenchApp : public CWinApp {
 public:
  CBenchApp() : CWinApp("shellbench") {}
  BOOL InitInstance() override {
    if (g_args.size() < 3) {
      AfxMessageBox("usage: shellbench FILE.RES OUTPUT.RES PLUGIN...");
      return FALSE;
    }
    if (!AfxOleInit()) return FALSE;
    for (size_t i = 2; i < g_args.size(); ++i) {
      HMODULE module = LoadLibraryA(g_args[i].c_str());
      auto init = module ? reinterpret_cast<int (*)()>(GetProcAddress(module, "_EditorDllInitialize@0")) : nullptr;
      if (!init || init() != 0) {
        AfxMessageBox(CString("The editor could not be loaded: ") + g_args[i].c_str());
        return FALSE;
      }
    }
    auto* tmpl = new CSingleDocTemplate(IDR_BENCH, RUNTIME_CLASS(CBenchDoc), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CBenchView));
    tmpl->SetContainerInfo(IDR_BENCH_CNTR_IP);
    AddDocTemplate(tmpl);
    CDocument* doc = OpenDocumentFile(g_args[0].c_str());
    if (!doc) return FALSE;
    m_pMainWnd->SetWindowPos(nullptr, 30, 30, 420, 300, SWP_NOZORDER);
    return TRUE;
  }
};

CBenchApp theApp;

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i]);
  return AfxWinMain(::GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
}

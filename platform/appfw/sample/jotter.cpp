// Jotter, the class library's sample: an MDI text editor. Each note is a document kept as plain
// text and shown in edit views inside a dynamic splitter; the main frame has a tool bar and a
// status bar whose items follow the active note at idle; an options dialog exchanges and
// validates its fields, a property sheet shows a note's summary and statistics; the common
// dialogs open, save, choose a font and print. A note is also an OLE container: Edit Insert Object
// embeds a drawing of the Inkpot server (INKPOT.DLL, in process), drawn over the text; a double
// click edits it in place, Esc ends that. A note with drawings is saved as a compound file (the
// text in "Contents", each drawing's storage beside it); one without stays a plain text file.
#include <appfw/app.h>
#include <appfw/archive.h>
#include <appfw/bars.h>
#include <appfw/commondialogs.h>
#include <appfw/dataexchange.h>
#include <appfw/dialog.h>
#include <appfw/doctemplate.h>
#include <appfw/document.h>
#include <appfw/editview.h>
#include <appfw/file.h>
#include <appfw/frame.h>
#include <appfw/gdi.h>
#include <appfw/modulestate.h>
#include <appfw/oledoc.h>
#include <appfw/propsheet.h>
#include <appfw/splitter.h>

#include <string>
#include <vector>

#include "inkpot.h"
#include "jotter_res.h"

namespace {

// Hints of the note's views: the text changed in another view.
constexpr LPARAM kHintText = 1;

// ---- The note -----------------------------------------------------------------------------------

class CJotDoc : public COleDocument {
  DECLARE_DYNCREATE(CJotDoc)

 public:
  CString m_text;     // the note, with CR LF line ends
  CString m_subject;  // kept while the note is open
  CString m_author;

  CJotDoc() { EnableCompoundFile(FALSE); }

  BOOL OnNewDocument() override {
    EnableCompoundFile(FALSE);
    if (!COleDocument::OnNewDocument()) return FALSE;
    m_text.Empty();
    return TRUE;
  }

  BOOL OnOpenDocument(LPCTSTR lpszPathName) override {
    std::vector<OLECHAR> name;
    for (LPCTSTR p = lpszPathName; *p; ++p) name.push_back(static_cast<OLECHAR>(static_cast<BYTE>(*p)));
    name.push_back(0);
    EnableCompoundFile(::StgIsStorageFile(name.data()) == S_OK);
    return COleDocument::OnOpenDocument(lpszPathName);
  }

  BOOL OnSaveDocument(LPCTSTR lpszPathName) override {
    POSITION pos = GetStartPosition();
    EnableCompoundFile(GetNextClientItem(pos) != nullptr);
    return COleDocument::OnSaveDocument(lpszPathName);
  }

  void Serialize(CArchive& ar) override {
    if (m_bCompoundFile) {
      // The text, then the drawings' records.
      if (ar.IsStoring())
        ar << m_text;
      else
        ar >> m_text;
      COleDocument::Serialize(ar);
      return;
    }
    if (ar.IsStoring()) {
      ar.Write(static_cast<LPCSTR>(m_text), static_cast<UINT>(m_text.GetLength()));
      return;
    }
    CFile* file = ar.GetFile();
    std::string text(static_cast<size_t>(file->GetLength()), '\0');
    UINT got = text.empty() ? 0 : ar.Read(text.data(), static_cast<UINT>(text.size()));
    text.resize(got);
    m_text = text.c_str();
  }

  int LineCount() const {
    int lines = m_text.IsEmpty() ? 0 : 1;
    for (int i = 0; i < m_text.GetLength(); ++i)
      if (m_text[i] == '\n') ++lines;
    return lines;
  }

 protected:
  afx_msg void OnUpdateFileSave(CCmdUI* pCmdUI) { pCmdUI->Enable(IsModified()); }
  afx_msg void OnFileProperties();
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CJotDoc, COleDocument)

BEGIN_MESSAGE_MAP(CJotDoc, COleDocument)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
  ON_COMMAND(ID_FILE_PROPERTIES, OnFileProperties)
END_MESSAGE_MAP()

// ---- The property sheet of a note ---------------------------------------------------------------

class CSummaryPage : public CPropertyPage {
 public:
  CSummaryPage() : CPropertyPage(IDD_PAGE_SUMMARY) {}
  CString m_subject, m_author;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SUMMARY_SUBJECT, m_subject);
    DDV_MaxChars(pDX, m_subject, 60);
    DDX_Text(pDX, IDC_SUMMARY_AUTHOR, m_author);
    DDV_MaxChars(pDX, m_author, 20);
  }
};

class CStatisticsPage : public CPropertyPage {
 public:
  CStatisticsPage() : CPropertyPage(IDD_PAGE_STATISTICS) {}
  int m_lines = 0, m_chars = 0;

 protected:
  BOOL OnInitDialog() override {
    CPropertyPage::OnInitDialog();
    SetDlgItemInt(IDC_STATS_LINES, static_cast<UINT>(m_lines), FALSE);
    SetDlgItemInt(IDC_STATS_CHARS, static_cast<UINT>(m_chars), FALSE);
    return TRUE;
  }
};

void CJotDoc::OnFileProperties() {
  CPropertySheet sheet("Properties", AfxGetMainWnd());
  CSummaryPage summary;
  CStatisticsPage stats;
  summary.m_subject = m_subject;
  summary.m_author = m_author;
  stats.m_lines = LineCount();
  stats.m_chars = m_text.GetLength();
  sheet.AddPage(&summary);
  sheet.AddPage(&stats);
  if (sheet.DoModal() != IDOK) return;
  if (summary.m_subject != m_subject || summary.m_author != m_author) {
    m_subject = summary.m_subject;
    m_author = summary.m_author;
    SetModifiedFlag();
  }
}

// ---- A drawing in the note -----------------------------------------------------------------------

class CJotItem : public COleClientItem {
  DECLARE_SERIAL(CJotItem)

 public:
  explicit CJotItem(COleDocument* doc = nullptr) : COleClientItem(doc) {}
  CRect m_rect{200, 20, 360, 120};  // in the view, as large as the drawing's extent

  void OnGetItemPosition(CRect& rPosition) override { rPosition = m_rect; }
  void Serialize(CArchive& ar) override {
    COleClientItem::Serialize(ar);
    if (ar.IsStoring())
      ar << m_rect;
    else
      ar >> m_rect;
  }
};

IMPLEMENT_SERIAL(CJotItem, COleClientItem, 1)

// ---- The view: an edit control that keeps the note's text ---------------------------------------

class CJotView : public CEditView {
  DECLARE_DYNCREATE(CJotView)

 public:
  CJotDoc* GetDocument() const { return static_cast<CJotDoc*>(m_pDocument); }

  void OnInitialUpdate() override { ShowNote(); }

  void OnUpdate(CView* pSender, LPARAM lHint, CObject*) override {
    if (pSender != this && lHint == kHintText) ShowNote();
    Invalidate();  // the drawings over the text (a change of one comes with hint 0)
  }

 protected:
  BOOL m_bShowing = FALSE;

  void ShowNote() {
    if (!GetDocument()) return;
    m_bShowing = TRUE;
    SetWindowTextAll(GetDocument()->m_text);
    m_bShowing = FALSE;
  }

  // The edit's text is the note's: each change goes to the document and the other views.
  afx_msg BOOL OnTextChange() {
    if (m_bShowing || !GetDocument()) return TRUE;
    GetWindowTextAll(GetDocument()->m_text);
    GetDocument()->SetModifiedFlag();
    GetDocument()->UpdateAllViews(this, kHintText);
    return TRUE;
  }

  afx_msg void OnUpdateLine(CCmdUI* pCmdUI) {
    int line = static_cast<int>(SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)) + 1;
    char text[32];
    wsprintfA(text, "Ln %d", line);
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(text);
  }

  afx_msg void OnViewFont();

  CJotItem* ItemAt(CPoint point) {
    POSITION pos = GetDocument()->GetStartPosition();
    while (COleClientItem* item = GetDocument()->GetNextClientItem(pos))
      if (auto* jot = DYNAMIC_DOWNCAST(CJotItem, item); jot && jot->m_rect.PtInRect(point)) return jot;
    return nullptr;
  }

  // The text, then each drawing over it in its frame.
  afx_msg void OnPaint() {
    Default();
    CClientDC dc(this);
    POSITION pos = GetDocument()->GetStartPosition();
    while (COleClientItem* item = GetDocument()->GetNextClientItem(pos)) {
      auto* jot = DYNAMIC_DOWNCAST(CJotItem, item);
      if (!jot || jot->IsInPlaceActive()) continue;
      dc.FillSolidRect(&jot->m_rect, RGB(255, 255, 255));
      jot->Draw(&dc, &jot->m_rect);
      CRect frame = jot->m_rect;
      frame.InflateRect(1, 1);
      CBrush grey(RGB(128, 128, 128));
      dc.FrameRect(&frame, &grey);
    }
  }

  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point) {
    if (CJotItem* item = ItemAt(point)) {
      item->Activate(OLEIVERB_SHOW, this);
      return;
    }
    CEditView::OnLButtonDblClk(nFlags, point);
  }

  afx_msg void OnInsertObject() {
    auto* item = new CJotItem(GetDocument());
    if (!item->CreateNewItem(CLSID_InkpotDrawing)) {
      item->Delete();
      AfxMessageBox("The drawing could not be made: INKPOT.DLL is missing or refused.");
      return;
    }
    GetDocument()->SetModifiedFlag();
    Invalidate();
    item->Activate(OLEIVERB_SHOW, this);
  }

  afx_msg void OnCancelEditCntr() {
    if (COleClientItem* item = GetDocument()->GetInPlaceActiveItem(this)) item->Close();
    SetFocus();
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CJotView, CEditView)

BEGIN_MESSAGE_MAP(CJotView, CEditView)
  ON_CONTROL_REFLECT_EX(EN_CHANGE, OnTextChange)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_LINE, OnUpdateLine)
  ON_COMMAND(ID_VIEW_FONT, OnViewFont)
  ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
  ON_WM_PAINT()
  ON_WM_LBUTTONDBLCLK()
  ON_COMMAND(ID_EDIT_INSERT_OBJECT, OnInsertObject)
  ON_COMMAND(ID_CANCEL_EDIT_CNTR, OnCancelEditCntr)
END_MESSAGE_MAP()

// The font chosen for notes (every view of every note).
HFONT g_jotterFont = nullptr;

void CJotView::OnViewFont() {
  LOGFONTA lf{};
  if (g_jotterFont) ::GetObjectA(g_jotterFont, sizeof lf, &lf);
  CFontDialog dlg(g_jotterFont ? &lf : nullptr, CF_SCREENFONTS);
  if (dlg.DoModal() != IDOK) return;
  dlg.GetCurrentFont(&lf);
  HFONT font = ::CreateFontIndirectA(&lf);
  if (!font) return;
  CJotDoc* doc = GetDocument();
  POSITION pos = doc->GetFirstViewPosition();
  while (pos) doc->GetNextView(pos)->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (g_jotterFont) ::DeleteObject(g_jotterFont);
  g_jotterFont = font;
}

// ---- Frames -------------------------------------------------------------------------------------

// A note's window: its views in a splitter of up to two rows.
class CJotChildFrame : public CMDIChildWnd {
  DECLARE_DYNCREATE(CJotChildFrame)

 protected:
  CSplitterWnd m_wndSplitter;

  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override {
    return m_wndSplitter.Create(this, 2, 1, CSize(10, 10), pContext);
  }

  afx_msg void OnWindowSplit() { m_wndSplitter.DoKeyboardSplit(); }
  afx_msg void OnUpdateWindowSplit(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_wndSplitter.GetRowCount() < m_wndSplitter.GetMaxRowCount());
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CJotChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CJotChildFrame, CMDIChildWnd)
  ON_COMMAND(ID_WINDOW_SPLIT, OnWindowSplit)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_SPLIT, OnUpdateWindowSplit)
END_MESSAGE_MAP()

const UINT kJotterButtons[] = {ID_FILE_NEW,   ID_FILE_OPEN,  ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_CUT, ID_EDIT_COPY,
                               ID_EDIT_PASTE, ID_SEPARATOR, ID_FILE_PRINT, ID_APP_ABOUT};
const UINT kJotterIndicators[] = {ID_SEPARATOR, ID_INDICATOR_LINE, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                  ID_INDICATOR_SCRL};

class CMainFrame : public CMDIFrameWnd {
  DECLARE_DYNAMIC(CMainFrame)

 public:
  CToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    if (CMDIFrameWnd::OnCreate(lpcs) == -1) return -1;
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
        !m_wndToolBar.LoadBitmap(IDR_MAINFRAME) ||
        !m_wndToolBar.SetButtons(kJotterButtons, sizeof kJotterButtons / sizeof kJotterButtons[0]))
      return -1;
    if (!m_wndStatusBar.Create(this) ||
        !m_wndStatusBar.SetIndicators(kJotterIndicators, sizeof kJotterIndicators / sizeof kJotterIndicators[0]))
      return -1;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

// ---- Dialogs ------------------------------------------------------------------------------------

class COptionsDlg : public CDialog {
 public:
  COptionsDlg() : CDialog(IDD_OPTIONS) {}
  int m_nTabWidth = 4;
  CString m_strAuthor;
  int m_bWordWrap = FALSE;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TABWIDTH, m_nTabWidth);
    DDV_MinMaxInt(pDX, m_nTabWidth, 1, 16);
    DDX_Text(pDX, IDC_AUTHOR, m_strAuthor);
    DDV_MaxChars(pDX, m_strAuthor, 20);
    DDX_Check(pDX, IDC_WORDWRAP, m_bWordWrap);
  }
};

// ---- The application ----------------------------------------------------------------------------

class CJotterApp : public CWinApp {
 public:
  CJotterApp() : CWinApp("Jotter") {}

  BOOL InitInstance() override {
    SetRegistryKey("Atrium Samples");
    LoadStdProfileSettings(4);
    // Drawings come from the Inkpot server in its DLL beside the program; without it notes are text.
    if (AfxOleInit()) {
      m_hInkpot = ::LoadLibraryA("INKPOT.DLL");
      auto reg = m_hInkpot ? reinterpret_cast<INKPOT_REGISTER>(::GetProcAddress(m_hInkpot, "InkpotRegister")) : nullptr;
      if (reg) reg();
    }
    auto* notes = new CMultiDocTemplate(IDR_JOTTYPE, RUNTIME_CLASS(CJotDoc), RUNTIME_CLASS(CJotChildFrame),
                                        RUNTIME_CLASS(CJotView));
    notes->SetContainerInfo(IDR_JOTTYPE_CNTR_IP);
    AddDocTemplate(notes);
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME)) {
      delete frame;
      return FALSE;
    }
    m_pMainWnd = frame;
    frame->MoveWindow(20, 20, 560, 380);
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    // A file named on the command line is opened; otherwise a new note starts.
    CString file(m_lpCmdLine ? m_lpCmdLine : "");
    file.TrimLeft();
    file.TrimRight();
    if (!file.IsEmpty())
      OpenDocumentFile(file);
    else
      OnFileNew();
    return TRUE;
  }

  int ExitInstance() override {
    int code = CWinApp::ExitInstance();
    if (m_hInkpot) {
      if (auto revoke = reinterpret_cast<INKPOT_REVOKE>(::GetProcAddress(m_hInkpot, "InkpotRevoke"))) revoke();
    }
    AfxOleTerm();
    return code;
  }

 protected:
  HMODULE m_hInkpot = nullptr;

  afx_msg void OnAppAbout() {
    CDialog about(IDD_ABOUTBOX);
    about.DoModal();
  }

  afx_msg void OnToolsOptions() {
    COptionsDlg dlg;
    dlg.m_nTabWidth = static_cast<int>(GetProfileInt("Options", "TabWidth", 4));
    dlg.m_strAuthor = GetProfileString("Options", "Author", "");
    dlg.m_bWordWrap = static_cast<int>(GetProfileInt("Options", "WordWrap", 0));
    if (dlg.DoModal() != IDOK) return;
    WriteProfileInt("Options", "TabWidth", dlg.m_nTabWidth);
    WriteProfileString("Options", "Author", dlg.m_strAuthor);
    WriteProfileInt("Options", "WordWrap", dlg.m_bWordWrap);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CJotterApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_TOOLS_OPTIONS, OnToolsOptions)
  ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
  ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

CJotterApp theApp;

}  // namespace

int main() {
  return AfxWinMain(::GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
}

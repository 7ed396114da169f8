// Frames, bars, splitters, trackers, documents and templates through the library's public headers:
// the document string, the recent-file list, shortened path names, the tracker's hit testing, the
// bars' layout and idle updates with the message line, the save protocol with its question, and
// static and dynamic splitters.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "appfw/app.h"
#include "appfw/archive.h"
#include "appfw/bars.h"
#include "appfw/doctemplate.h"
#include "appfw/document.h"
#include "appfw/frame.h"
#include "appfw/splitter.h"
#include "appfw/tracker.h"
#include "appfw/view.h"
#include "pfi/uidriver.h"
#include "pftest.h"

namespace {

class CFramesTestApp : public CWinApp {
public:
  CFramesTestApp() : CWinApp("Frames Tests") {}
};

class FramesTest : public ::testing::Test {
protected:
  void TearDown() override {
    pf::uidriver::Pump();
    CWnd::DeleteTempMap();
  }
};

std::string FramesRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- the document string ----------------------------------------------------------------------

TEST_F(FramesTest, DocumentStringFieldsInTheirOrder) {
  const CString doc("Jot\nNote\nNote\nNote Files (*.not)\n.not\nJot.Note\nJot Note Type");
  const char* want[] = {"Jot", "Note", "Note", "Note Files (*.not)", ".not", "Jot.Note", "Jot Note Type"};
  for (int i = 0; i < 7; ++i) {
    CString field;
    EXPECT_TRUE(CDocTemplate::ExtractDocString(doc, i, field)) << i;
    EXPECT_STREQ(field, want[i]) << i;
  }
  // Missing fields come back empty; the string may stop early or leave fields out.
  CString field("x");
  EXPECT_FALSE(CDocTemplate::ExtractDocString(CString("\nText"), CDocTemplate::filterExt, field));
  EXPECT_STREQ(field, "");
  EXPECT_TRUE(CDocTemplate::ExtractDocString(CString("\nText"), CDocTemplate::docName, field));
  EXPECT_STREQ(field, "Text");
  EXPECT_TRUE(CDocTemplate::ExtractDocString(CString("\n\n\nAll (*.*)"), CDocTemplate::fileNewName, field));
  EXPECT_STREQ(field, "");
  EXPECT_TRUE(CDocTemplate::ExtractDocString(CString("\n\n\nAll (*.*)"), CDocTemplate::filterName, field));
  EXPECT_STREQ(field, "All (*.*)");
}

// The template reads the string of its resource id from the program's resources.
TEST_F(FramesTest, TemplateLoadsItsDocumentString) {
  CFramesTestApp app;
  CSingleDocTemplate tpl(4100, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CFrameWnd), nullptr);
  tpl.LoadTemplate();
  CString s;
  EXPECT_TRUE(tpl.GetDocString(s, CDocTemplate::filterName));
  EXPECT_STREQ(s, "Frame Test Files (*.ftf)");
  EXPECT_TRUE(tpl.GetDocString(s, CDocTemplate::filterExt));
  EXPECT_STREQ(s, ".ftf");
  EXPECT_TRUE(tpl.GetDocString(s, CDocTemplate::windowTitle));
  EXPECT_STREQ(s, "Frame Test");
}

// ---- names of files on menus ------------------------------------------------------------------

TEST_F(FramesTest, LongPathsAreShortenedFromTheLeft) {
  struct Case {
    const char* in;
    int max;
    BOOL atLeastName;
    const char* out;
  } cases[] = {
      {"C:\\short.txt", 30, TRUE, "C:\\short.txt"},
      {"C:\\one\\two\\three\\name.txt", 40, TRUE, "C:\\one\\two\\three\\name.txt"},
      {"C:\\one\\two\\three\\name.txt", 22, TRUE, "C:\\...\\three\\name.txt"},
      {"C:\\one\\two\\three\\name.txt", 15, TRUE, "C:\\...\\name.txt"},
      {"C:\\one\\two\\three\\name.txt", 10, TRUE, "name.txt"},
      {"C:\\one\\two\\three\\name.txt", 10, FALSE, ""},
  };
  for (const Case& c : cases) {
    char buf[MAX_PATH];
    lstrcpynA(buf, c.in, MAX_PATH);
    AfxAbbreviateName(buf, c.max, c.atLeastName);
    EXPECT_STREQ(buf, c.out) << c.in << " in " << c.max;
  }
}

TEST_F(FramesTest, RecentFilesMoveToTheTopAndSurviveInTheProfile) {
  CFramesTestApp app;
  {
    CRecentFileList list(0, "Frames Recent", "File%d", 3);
    list.Add("C:\\docs\\a.txt");
    list.Add("C:\\docs\\b.txt");
    list.Add("C:\\docs\\A.TXT");  // the same file: it moves up, it is not added twice
    EXPECT_STREQ(list[0], "C:\\docs\\A.TXT");
    EXPECT_STREQ(list[1], "C:\\docs\\b.txt");
    EXPECT_STREQ(list[2], "");
    list.Add("C:\\docs\\c.txt");
    list.Add("C:\\docs\\d.txt");  // the oldest drops off the end
    EXPECT_STREQ(list[0], "C:\\docs\\d.txt");
    EXPECT_STREQ(list[2], "C:\\docs\\A.TXT");
    CString shown;
    EXPECT_TRUE(list.GetDisplayName(shown, 0, "C:\\docs\\", 8));
    EXPECT_STREQ(shown, "d.txt");
    EXPECT_TRUE(list.GetDisplayName(shown, 1, "C:\\other\\", 9));
    EXPECT_STREQ(shown, "C:\\docs\\c.txt");
    list.Remove(1);
    EXPECT_STREQ(list[1], "C:\\docs\\A.TXT");
    EXPECT_FALSE(list.GetDisplayName(shown, 2, "C:\\docs\\", 8));
    list.WriteList();
  }
  CRecentFileList again(0, "Frames Recent", "File%d", 3);
  again.ReadList();
  EXPECT_STREQ(again[0], "C:\\docs\\d.txt");
  EXPECT_STREQ(again[1], "C:\\docs\\A.TXT");
  EXPECT_STREQ(again[2], "");
}

// ---- the rectangle tracker --------------------------------------------------------------------

TEST_F(FramesTest, TrackerHitsHandlesSidesAndTheInside) {
  CRectTracker t(CRect(10, 10, 110, 70), CRectTracker::solidLine | CRectTracker::resizeInside);
  t.m_nHandleSize = 6;
  struct Case {
    int x, y, hit;
  } cases[] = {
      {5, 5, CRectTracker::hitNothing},   {11, 11, CRectTracker::hitTopLeft},
      {108, 12, CRectTracker::hitTopRight}, {108, 68, CRectTracker::hitBottomRight},
      {12, 68, CRectTracker::hitBottomLeft}, {60, 12, CRectTracker::hitTop},
      {108, 40, CRectTracker::hitRight},  {60, 68, CRectTracker::hitBottom},
      {12, 40, CRectTracker::hitLeft},    {60, 40, CRectTracker::hitMiddle},
      {200, 40, CRectTracker::hitNothing},
  };
  for (const Case& c : cases) EXPECT_EQ(t.HitTest(CPoint(c.x, c.y)), c.hit) << c.x << "," << c.y;

  // Handles outside the rectangle widen its true rectangle by their size.
  CRectTracker out(CRect(10, 10, 110, 70), CRectTracker::resizeOutside);
  out.m_nHandleSize = 6;
  CRect trueRect;
  out.GetTrueRect(&trueRect);
  EXPECT_EQ(trueRect, CRect(4, 4, 116, 76));
  EXPECT_EQ(out.HitTest(CPoint(6, 6)), CRectTracker::hitTopLeft);

  // An inverted rectangle swaps the handles it names.
  CRectTracker inverted(CRect(110, 10, 10, 70), CRectTracker::resizeInside);
  EXPECT_EQ(inverted.NormalizeHit(CRectTracker::hitTopLeft), CRectTracker::hitTopRight);
  EXPECT_EQ(inverted.NormalizeHit(CRectTracker::hitLeft), CRectTracker::hitRight);
  EXPECT_EQ(inverted.NormalizeHit(CRectTracker::hitTop), CRectTracker::hitTop);
  EXPECT_EQ(t.NormalizeHit(CRectTracker::hitBottomLeft), CRectTracker::hitBottomLeft);
}

// ---- frames with bars -------------------------------------------------------------------------

const UINT kFramesButtons[] = {ID_FILE_NEW, ID_SEPARATOR, ID_EDIT_COPY, ID_EDIT_PASTE};
const UINT kFramesIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};

class CBarsFrame : public CFrameWnd {
public:
  CToolBar m_tools;
  CStatusBar m_status;
  CWnd m_pane;
  BOOL m_canPaste = FALSE;

  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!m_tools.Create(this) || !m_tools.SetButtons(kFramesButtons, 4)) return -1;
    if (!m_status.Create(this) || !m_status.SetIndicators(kFramesIndicators, 2)) return -1;
    if (!m_pane.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), this, AFX_IDW_PANE_FIRST)) return -1;
    return 0;
  }
  afx_msg void OnFileNew() {}
  afx_msg void OnEditPaste() {}
  afx_msg void OnUpdateEditPaste(CCmdUI* ui) { ui->Enable(m_canPaste); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBarsFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
  ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
END_MESSAGE_MAP()

CRect FramesChildRect(CWnd& parent, CWnd& child) {
  CRect r;
  child.GetWindowRect(&r);
  parent.ScreenToClient(&r);
  return r;
}

TEST_F(FramesTest, BarsTakeTheirSidesAndFollowTheCommandsAtIdle) {
  CFramesTestApp app;
  auto* frame = new CBarsFrame;  // a frame deletes itself when its window goes
  ASSERT_TRUE(frame->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 10, 410, 310)));
  app.m_pMainWnd = frame;
  pf::uidriver::Pump();  // the frame posts itself the idle message text
  frame->RecalcLayout();

  CRect client;
  frame->GetClientRect(&client);
  CRect tools = FramesChildRect(*frame, frame->m_tools), status = FramesChildRect(*frame, frame->m_status);
  CRect pane = FramesChildRect(*frame, frame->m_pane);
  EXPECT_EQ(tools.top, 0);
  EXPECT_EQ(tools.Width(), client.Width());
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.Width(), client.Width());
  EXPECT_EQ(pane, CRect(0, tools.bottom, client.right, status.top));
  EXPECT_GT(pane.Height(), 100);

  EXPECT_EQ(frame->m_tools.GetCount(), 4);
  EXPECT_EQ(frame->m_tools.CommandToIndex(ID_EDIT_COPY), 2);
  EXPECT_EQ(frame->m_tools.GetButtonStyle(1) & TBBS_SEPARATOR, (UINT)TBBS_SEPARATOR);

  // Idle: a command with a handler is enabled, one without is greyed, an update handler decides.
  app.OnIdle(0);
  HWND bar = frame->m_tools.m_hWnd;
  EXPECT_TRUE(::SendMessageA(bar, TB_ISBUTTONENABLED, ID_FILE_NEW, 0));
  EXPECT_FALSE(::SendMessageA(bar, TB_ISBUTTONENABLED, ID_EDIT_COPY, 0));
  EXPECT_FALSE(::SendMessageA(bar, TB_ISBUTTONENABLED, ID_EDIT_PASTE, 0));
  frame->m_canPaste = TRUE;
  app.OnIdle(0);
  EXPECT_TRUE(::SendMessageA(bar, TB_ISBUTTONENABLED, ID_EDIT_PASTE, 0));

  // The message line: the idle text, a command's prompt, then the idle text again.
  EXPECT_STREQ(frame->m_status.GetPaneText(0), "Ready");
  frame->SendMessage(WM_SETMESSAGESTRING, ID_FILE_NEW);
  EXPECT_STREQ(frame->m_status.GetPaneText(0), "Create a new document");
  frame->SetMessageText("Working");
  EXPECT_STREQ(frame->m_status.GetPaneText(0), "Working");
  frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
  EXPECT_STREQ(frame->m_status.GetPaneText(0), "Ready");
  // The status panes: the message line stretches, the indicator keeps its width at the right.
  CRect first, second;
  frame->m_status.GetItemRect(0, &first);
  frame->m_status.GetItemRect(1, &second);
  EXPECT_LT(first.right, second.left + 1);
  EXPECT_GT(first.Width(), second.Width());

  app.m_pMainWnd = nullptr;
  frame->DestroyWindow();
}

// A menu's prompt goes to the message line of the nearest frame up from the menu's own that has
// one: a pop-up frame owned by the main window shows it in its own status bar when it has one,
// else in the main window's; the menu closing brings "Ready" back there.
TEST_F(FramesTest, MenuPromptsGoToTheNearestFrameWithAMessageLine) {
  CFramesTestApp app;
  auto* main = new CBarsFrame;
  ASSERT_TRUE(main->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 10, 410, 310)));
  app.m_pMainWnd = main;
  auto* own = new CBarsFrame;
  ASSERT_TRUE(own->Create(nullptr, "Own", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(30, 30, 330, 230), main));
  auto* bare = new CFrameWnd;
  ASSERT_TRUE(bare->Create(nullptr, "Bare", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(50, 50, 250, 150), main));
  pf::uidriver::Pump();
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuA(menu, MF_STRING, ID_FILE_NEW, "&New");
  const WPARAM selected = MAKEWPARAM(ID_FILE_NEW, MF_STRING), closed = MAKEWPARAM(0, 0xFFFF);

  own->SendMessage(WM_MENUSELECT, selected, reinterpret_cast<LPARAM>(menu));
  EXPECT_STREQ(own->m_status.GetPaneText(0), "Create a new document");
  EXPECT_STREQ(main->m_status.GetPaneText(0), "Ready");
  own->SendMessage(WM_MENUSELECT, closed, 0);
  EXPECT_STREQ(own->m_status.GetPaneText(0), "Ready");

  bare->SendMessage(WM_MENUSELECT, selected, reinterpret_cast<LPARAM>(menu));
  EXPECT_STREQ(main->m_status.GetPaneText(0), "Create a new document");
  EXPECT_STREQ(own->m_status.GetPaneText(0), "Ready");
  bare->SendMessage(WM_MENUSELECT, closed, 0);
  EXPECT_STREQ(main->m_status.GetPaneText(0), "Ready");

  ::DestroyMenu(menu);
  bare->DestroyWindow();
  own->DestroyWindow();
  app.m_pMainWnd = nullptr;
  main->DestroyWindow();
}

// ---- the save protocol ------------------------------------------------------------------------

class CNoteDoc : public CDocument {
  DECLARE_DYNCREATE(CNoteDoc)
public:
  CString m_text;
  BOOL m_failWrite = FALSE;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteString(m_text);
      if (m_failWrite) AfxThrowFileException(CFileException::diskFull);
    } else {
      CString line;
      m_text.Empty();
      while (ar.ReadString(line)) m_text += line;
    }
  }
};
IMPLEMENT_DYNCREATE(CNoteDoc, CDocument)

TEST_F(FramesTest, SavingAsksAboutChangesAndAFailedSaveKeepsTheFile) {
  CFramesTestApp app;
  pftest::TempDir dir;
  std::string path = dir.host("note.ftf");
  CNoteDoc doc;
  doc.m_text = "first";
  ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
  EXPECT_EQ(FramesRead(path), "first");
  doc.SetPathName(path.c_str(), FALSE);
  EXPECT_STREQ(doc.GetTitle(), "note.ftf");
  EXPECT_FALSE(doc.IsModified());
  // Unmodified: nothing to ask.
  EXPECT_TRUE(doc.SaveModified());

  pf::uidriver::Session session;  // every box must be answered by the test
  std::vector<std::string> asked;
  auto answerNext = [&](int id) {
    pf::uidriver::AnswerMessageBox("", "", [&asked, id](const std::string&, const std::string& text, UINT) {
      asked.push_back(text);
      return id;
    });
  };
  doc.m_text = "second";
  doc.SetModifiedFlag();
  answerNext(IDCANCEL);
  EXPECT_FALSE(doc.SaveModified());
  answerNext(IDNO);
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_EQ(FramesRead(path), "first");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Save changes to note.ftf?");

  // Yes saves under the document's path.
  answerNext(IDYES);
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_EQ(FramesRead(path), "second");
  EXPECT_FALSE(doc.IsModified());

  // A save that fails part way reports it and leaves the file as it was.
  asked.clear();
  answerNext(IDOK);
  doc.m_text = "third, never complete";
  doc.m_failWrite = TRUE;
  doc.SetModifiedFlag();
  EXPECT_FALSE(doc.DoFileSave());
  EXPECT_EQ(FramesRead(path), "second");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(asked.size(), 1u);

  // Opening reads it back.
  CNoteDoc other;
  ASSERT_TRUE(other.OnOpenDocument(path.c_str()));
  EXPECT_STREQ(other.m_text, "second");
}

// ---- splitters --------------------------------------------------------------------------------

// A pane that goes with its window, as views do.
class CPaneWnd : public CWnd {
  DECLARE_DYNCREATE(CPaneWnd)
protected:
  void PostNcDestroy() override { delete this; }
};
IMPLEMENT_DYNCREATE(CPaneWnd, CWnd)

class CTestSplitter : public CSplitterWnd {
public:
  using CSplitterWnd::m_cxSplitterGap;
};

TEST_F(FramesTest, StaticSplitterBarsDragAndDynamicSplittersSplitAndJoin) {
  CFramesTestApp app;
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "Split", WS_POPUP | WS_VISIBLE, 20, 20, 300, 200, nullptr, nullptr));

  CTestSplitter split;
  ASSERT_TRUE(split.CreateStatic(&host, 1, 2));
  ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(CPaneWnd), CSize(100, 100), nullptr));
  ASSERT_TRUE(split.CreateView(0, 1, RUNTIME_CLASS(CPaneWnd), CSize(100, 100), nullptr));
  split.MoveWindow(0, 0, 300, 200);
  split.RecalcLayout();
  ASSERT_NE(split.GetPane(0, 0), nullptr);
  EXPECT_EQ(split.GetPane(0, 1)->GetDlgCtrlID(), split.IdFromRowCol(0, 1));
  int cx = 0, cxMin = 0;
  split.GetColumnInfo(0, cx, cxMin);
  EXPECT_EQ(cx, 100);
  CRect left, right;
  split.GetPaneRect(0, 0, left);
  split.GetPaneRect(0, 1, right);
  EXPECT_LT(left.right, right.left);
  CPoint onBar((left.right + right.left) / 2, 100);
  EXPECT_EQ(split.HitTest(onBar), (int)CSplitterWnd::colBar1);
  EXPECT_EQ(split.HitTest(CPoint(50, 100)), (int)CSplitterWnd::noHit);

  // Dragging the bar 40 pixels to the right widens the first column by as much.
  CPoint from = onBar, to(onBar.x + 40, onBar.y);
  split.ClientToScreen(&from);
  split.ClientToScreen(&to);
  pf::uidriver::MouseDown(from);
  pf::uidriver::Pump();
  EXPECT_TRUE(split.IsTracking());
  pf::uidriver::MouseMove(CPoint(from.x + 20, from.y));
  pf::uidriver::Pump();
  pf::uidriver::MouseUp(to);
  pf::uidriver::Pump();
  EXPECT_FALSE(split.IsTracking());
  split.GetColumnInfo(0, cx, cxMin);
  EXPECT_EQ(cx, 140);
  host.DestroyWindow();

  // A dynamic splitter: one pane, split into two rows with a new view of the same class, joined.
  CWnd host2;
  ASSERT_TRUE(host2.CreateEx(0, nullptr, "Dynamic", WS_POPUP | WS_VISIBLE, 20, 20, 300, 200, nullptr, nullptr));
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CPaneWnd);
  CSplitterWnd dyn;
  ASSERT_TRUE(dyn.Create(&host2, 2, 2, CSize(10, 10), &context));
  dyn.MoveWindow(0, 0, 300, 200);
  EXPECT_EQ(dyn.GetRowCount(), 1);
  EXPECT_EQ(dyn.GetColumnCount(), 1);
  ASSERT_TRUE(dyn.SplitRow(80));
  EXPECT_EQ(dyn.GetRowCount(), 2);
  ASSERT_NE(dyn.GetPane(1, 0), nullptr);
  EXPECT_TRUE(dyn.GetPane(1, 0)->IsKindOf(RUNTIME_CLASS(CPaneWnd)));
  EXPECT_FALSE(dyn.SplitRow(40));  // at most two rows
  dyn.DeleteRow(1);
  EXPECT_EQ(dyn.GetRowCount(), 1);
  host2.DestroyWindow();
}

// ---- MDI frames -------------------------------------------------------------------------------

class CPageView : public CView {
  DECLARE_DYNCREATE(CPageView)
public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CPageView, CView)

class CPageDoc : public CDocument {
  DECLARE_DYNCREATE(CPageDoc)
};
IMPLEMENT_DYNCREATE(CPageDoc, CDocument)

std::string FramesTitle(CWnd* w) {
  CString s;
  w->GetWindowText(s);
  return std::string(static_cast<LPCTSTR>(s));
}

TEST_F(FramesTest, MdiChildrenAreNamedAfterTheirDocumentsAndNumberedWhenSeveral) {
  CFramesTestApp app;
  auto* tpl = new CMultiDocTemplate(4201, RUNTIME_CLASS(CPageDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CPageView));
  app.AddDocTemplate(tpl);
  auto* frame = new CMDIFrameWnd;
  ASSERT_TRUE(frame->LoadFrame(4200));
  app.m_pMainWnd = frame;
  frame->ShowWindow(SW_SHOW);

  CDocument* first = tpl->OpenDocumentFile(nullptr);
  CDocument* second = tpl->OpenDocumentFile(nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first->GetTitle(), "Page1");
  EXPECT_STREQ(second->GetTitle(), "Page2");
  EXPECT_EQ(app.GetOpenDocumentCount(), 2);
  app.OnIdle(0);
  CMDIChildWnd* active = frame->MDIGetActive();
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->GetActiveDocument(), second);
  EXPECT_EQ(FramesTitle(active), "Page2");
  EXPECT_EQ(FramesTitle(frame), "Page2 - Frames MDI");  // the document first

  // A second window on the active document: both frames carry their numbers.
  frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW);
  app.OnIdle(0);
  CMDIChildWnd* other = frame->MDIGetActive();
  ASSERT_NE(other, active);
  EXPECT_EQ(other->GetActiveDocument(), second);
  EXPECT_EQ(FramesTitle(other), "Page2:2");
  EXPECT_EQ(FramesTitle(active), "Page2:1");
  int views = 0;
  for (POSITION pos = second->GetFirstViewPosition(); pos;) {
    second->GetNextView(pos);
    ++views;
  }
  EXPECT_EQ(views, 2);

  app.CloseAllDocuments(FALSE);
  EXPECT_EQ(app.GetOpenDocumentCount(), 0);
  app.m_pMainWnd = nullptr;
  frame->DestroyWindow();
}

}  // namespace

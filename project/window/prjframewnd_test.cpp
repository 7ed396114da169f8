// The project window frame as a user meets it: both panes side by side, closing and minimizing
// only hide it (the hidden byte set until it is shown again), moves and sizes copied into the
// view record, the splitter's bar dragged between the panes; PNG snapshots of the whole window.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pfi/clock.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "prjframewnd.h"
#include "projectdoc.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "pftest.h"
#include "roster_paths.h"

namespace prjframewnd_test {

namespace ui = pf::uidriver;

std::vector<std::string> g_pfMain;
LRESULT CALLBACK PfMainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SYSCOMMAND) {
    char t[32];
    std::snprintf(t, sizeof t, "syscommand 0x%x", static_cast<unsigned>(w));
    g_pfMain.push_back(t);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

TEST(ProjectFrameUi, PanesPlacementAndHiding) {
  ui::Session session;
  roster::SetProjectFile("C:\\w\\HELLO.PRJ");
  CProjectmDoc* doc = roster::CreateProjectDocument();
  doc->OnNewDocument();
  roster::SetProjectOpen(true);
  auto* p = new CPrjNamedItem("C:\\w\\HELLO.PRJ");
  p->AttachToParent(doc->root, false);
  for (const char* g : {"C:\\w\\ui\\UI.PRJ", "C:\\w\\lib\\LIB.PRJ"}) (new CPrjNamedItem(g))->AttachToParent(p, false);
  doc->currentGroup = p;
  for (const char* n : {"hello.c", "hello.h", "hello.rc", "hello.def", "ui\\window.cpp"})
    ASSERT_NE(roster::AddMemberItem(n, nullptr, false), nullptr) << n;
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  const std::string ini = std::string(dir) + "\\QOV.INI";
  DeleteFileA(ini.c_str());

  prjframe::ViewPlacementRec rec{20, 20, 600, 240, 0, 0};
  prjwin::ProjectFrame frame;
  HWND w = frame.Create(nullptr, &rec, doc, ini);
  ASSERT_NE(w, nullptr);
  ui::Pump();
  EXPECT_TRUE(IsWindowVisible(w));
  // Tree expanded, every column shown, sorted by name.
  frame.Tree().Toggle(0);
  EXPECT_EQ(frame.Tree().RowNames(), "HELLO.PRJ UI.PRJ LIB.PRJ ");
  for (int c = 3; c < 8; ++c) frame.Files().Layout().MoveColumn(c, 99);
  frame.Files().SetSortColumn(0);
  InvalidateRect(w, nullptr, TRUE);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ui::Pump();
  EXPECT_EQ(frame.Files().RowNames(), "hello.c hello.def hello.h hello.rc window.cpp ");
  ui::SnapshotScreen(pftest::SnapshotDir("roster_window") + "/project-window.png");

  // Alt in either pane opens the main window's menu.
  WNDCLASSA wc{};
  wc.lpfnWndProc = PfMainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Peerline Dbgr Class";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "Peerline Dbgr Class", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // (Another test of this program may have registered the class with its own procedure.)
  SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PfMainProc));
  SetForegroundWindow(w);
  ui::Pump();
  for (HWND pane : {frame.Tree().List(), frame.Files().List()}) {
    g_pfMain.clear();
    SetFocus(pane);
    ui::Pump();
    ASSERT_EQ(GetFocus(), pane);
    // The window system here turns only every other lone Alt press into a keyboard-menu command;
    // two presses make exactly one, which must reach the main window as 0x4321.
    for (int i = 0; i < 2; ++i) {
      ui::Key(VK_MENU);
      ui::Pump();
    }
    EXPECT_EQ(g_pfMain, std::vector<std::string>{"syscommand 0x4321"}) << (pane == frame.Tree().List() ? "tree" : "files");
  }
  DestroyWindow(main);
  // Closing hides it and sets the hidden byte; showing clears it at the recorded place.
  PostMessageA(w, WM_CLOSE, 0, 0);
  ui::Pump();
  EXPECT_TRUE(IsWindow(w));
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(rec.hidden, 1);
  ShowWindow(w, SW_SHOW);
  ui::Pump();
  EXPECT_EQ(rec.hidden, 0);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 20);
  // Moves and sizes go into the record.
  MoveWindow(w, 40, 50, 500, 250, TRUE);
  ui::Pump();
  EXPECT_EQ(rec.left, 40);
  EXPECT_EQ(rec.top, 50);
  EXPECT_EQ(rec.width, 500);
  EXPECT_EQ(rec.height, 250);
  // Minimizing hides it (never an icon); moves while hidden change nothing.
  SendMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ui::Pump();
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_FALSE(IsIconic(w));
  EXPECT_EQ(rec.hidden, 1);
  MoveWindow(w, 5, 5, 500, 250, FALSE);
  ui::Pump();
  EXPECT_EQ(rec.left, 40);
  EXPECT_FALSE(IsWindowVisible(w));

  // The splitter's bar between the panes: dragged, an inverted tracker follows the mouse over the
  // file view; released, the tree's column takes the width up to it; Escape leaves it as it was.
  ShowWindow(w, SW_SHOW);
  MoveWindow(w, 20, 20, 600, 240, TRUE);
  ui::Pump();
  prjwin::SplitterWnd& split = frame.Splitter();
  ASSERT_EQ(GetParent(frame.Tree().Window()), split.Window());
  ASSERT_EQ(GetDlgCtrlID(split.Window()), 0xE900);
  auto width = [](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return static_cast<int>(r.right - r.left);
  };
  auto left = [](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return static_cast<int>(r.left);
  };
  EXPECT_EQ(width(frame.Tree().Window()), prjwin::ProjectFrame::kTreeWidth);
  const int gap = left(frame.Files().Window()) - (left(frame.Tree().Window()) + width(frame.Tree().Window()));
  EXPECT_EQ(gap, prjwin::SplitLayout::kGap);
  RECT split0;
  GetClientRect(split.Window(), &split0);
  const POINT bar = ui::ClientPoint(split.Window(), 2 + prjwin::ProjectFrame::kTreeWidth + 3, split0.bottom / 2);
  const int filesWidth = width(frame.Files().Window());
  ui::MouseDown(bar);
  ui::Pump();
  ASSERT_TRUE(split.Tracking());
  ui::MouseMove(POINT{bar.x + 40, bar.y});
  ui::MouseMove(POINT{bar.x + 80, bar.y});
  ui::Pump();
  EXPECT_EQ(split.TrackerRect().left, 2 + prjwin::ProjectFrame::kTreeWidth + 80);
  // Nothing moved yet: the tracker only.
  EXPECT_EQ(width(frame.Tree().Window()), prjwin::ProjectFrame::kTreeWidth);
  ui::SnapshotScreen(pftest::SnapshotDir("roster_window") + "/project-window-splitter-drag.png");
  ui::MouseUp(POINT{bar.x + 80, bar.y});
  ui::Pump();
  EXPECT_FALSE(split.Tracking());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(width(frame.Tree().Window()), prjwin::ProjectFrame::kTreeWidth + 80);
  EXPECT_EQ(width(frame.Files().Window()), filesWidth - 80);
  EXPECT_EQ(left(frame.Files().Window()) - (left(frame.Tree().Window()) + width(frame.Tree().Window())), gap);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  ui::Pump();
  ui::SnapshotScreen(pftest::SnapshotDir("roster_window") + "/project-window-split.png");
  // Escape during a drag gives it up; the screen is as before it began.
  const POINT bar2{bar.x + 80, bar.y};
  HDC screen = GetDC(nullptr);
  const COLORREF before = GetPixel(screen, bar2.x + 30, bar2.y);
  ui::MouseDown(bar2);
  ui::MouseMove(POINT{bar2.x + 30, bar2.y});
  ui::Pump();
  ASSERT_TRUE(split.Tracking());
  ui::Key(VK_ESCAPE);
  ui::Pump();
  EXPECT_FALSE(split.Tracking());
  EXPECT_EQ(GetPixel(screen, bar2.x + 30, bar2.y), before);
  ReleaseDC(nullptr, screen);
  ui::MouseUp(POINT{bar2.x + 30, bar2.y});
  ui::Pump();
  EXPECT_EQ(width(frame.Tree().Window()), prjwin::ProjectFrame::kTreeWidth + 80);
  // Dragged to the window's left edge the tree's column shows nothing; the file view takes the rest.
  // (Lower on the bar: a press where the last one was would be a double click.)
  const POINT edge{ui::ClientPoint(split.Window(), 0, 0).x - 20, bar2.y + 40};
  ui::MouseDown(POINT{bar2.x, bar2.y + 40});
  ui::Pump();
  ui::MouseMove(edge);
  ui::Pump();
  ui::MouseUp(edge);
  ui::Pump();
  EXPECT_EQ(width(frame.Tree().Window()), 0);
  EXPECT_EQ(left(frame.Files().Window()), ui::ClientPoint(split.Window(), 2 + prjwin::SplitLayout::kGap, 0).x);

  DestroyWindow(w);
  ui::Pump();
  roster::SetProjectOpen(false);
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
}

// The caption buttons' pictures and the help cursor come from the project manager's own
// resources: every one the frame loads is there, an up and a pressed picture share one size
// (the pressed one is drawn over the up one) and fits the caption's height, and the frame's look
// holds each for its button and state.
TEST(ProjectFrameResources, CaptionButtonsAndHelpCursor) {
  HMODULE self = GetModuleHandleA("roster");
  ASSERT_NE(self, nullptr);
  auto size = [](HBITMAP b) {
    BITMAP bm{};
    GetObjectA(b, sizeof bm, &bm);
    return SIZE{bm.bmWidth, bm.bmHeight};
  };
  for (const prjwin::CaptionButtonPictures& b : prjwin::kCaptionButtonPictures) {
    for (const auto& [up, down] : {std::pair<WORD, WORD>{b.upNew, b.downNew}, {b.upOld, b.downOld}}) {
      HBITMAP u = LoadBitmapA(self, MAKEINTRESOURCEA(up));
      HBITMAP d = LoadBitmapA(self, MAKEINTRESOURCEA(down));
      EXPECT_NE(u, nullptr) << "bitmap " << up;
      EXPECT_NE(d, nullptr) << "bitmap " << down;
      if (u && d) {
        EXPECT_EQ(size(u).cx, size(d).cx) << up << " " << down;
        EXPECT_EQ(size(u).cy, size(d).cy) << up << " " << down;
        EXPECT_GT(size(u).cx, 0) << up;
        EXPECT_LE(size(u).cy, 12) << up;
      }
      DeleteObject(u);
      DeleteObject(d);
    }
  }
  EXPECT_NE(FindResourceA(self, MAKEINTRESOURCEA(prjwin::kHelpCursorId), RT_GROUP_CURSOR), nullptr);
  EXPECT_NE(LoadCursorA(self, MAKEINTRESOURCEA(prjwin::kHelpCursorId)), nullptr);

  ui::Session session;
  CProjectmDoc* doc = roster::CreateProjectDocument();
  doc->OnNewDocument();
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  prjframe::ViewPlacementRec rec{20, 20, 400, 200, 0, 0};
  {
    prjwin::ProjectFrame frame;
    HWND w = frame.Create(nullptr, &rec, doc, std::string(dir) + "\\QOV.INI");
    ASSERT_NE(w, nullptr);
    ui::Pump();
    ASSERT_NE(frame.Look(), nullptr);
    for (const prjwin::CaptionButtonPictures& b : prjwin::kCaptionButtonPictures)
      for (uint16_t state : {1, 2}) {
        const CFrameLook::Element* e = frame.Look()->Find(LookKey{b.element, 0, 0, 0, state});
        ASSERT_NE(e, nullptr) << b.element << " " << state;
        EXPECT_NE(e->bitmap, nullptr) << b.element << " " << state;
        EXPECT_TRUE(e->owned & 4) << b.element << " " << state;
        HBITMAP want = LoadBitmapA(self, MAKEINTRESOURCEA(state == 1 ? b.upNew : b.downNew));
        EXPECT_EQ(size(e->bitmap).cx, size(want).cx);
        DeleteObject(want);
      }
    ui::SnapshotScreen(pftest::SnapshotDir("roster_window") + "/project-window-caption.png");
    DestroyWindow(w);
    ui::Pump();
  }
  roster::DestroyProjectDocument();
}

}  // namespace prjframewnd_test

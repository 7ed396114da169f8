// The file view as a user meets it: a project's members listed under the header strip, sorted by
// the clicked header, typed prefixes selecting rows, a grip double-click fitting a column, the
// layout kept in the INI file; PNG snapshots of the view.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "fileview.h"
#include "pfi/clock.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "headerrules.h"
#include "prjmodules.h"
#include "projectdoc.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "pftest.h"
#include "roster_paths.h"

namespace fileview_test {

namespace ui = pf::uidriver;

class FileViewUi : public ::testing::Test {
 protected:
  void SetUp() override {
    // One virtual clock for the whole program, so that time only goes on between the tests and
    // no click of one test makes a double-click with a click of the next.
    static const bool virtualClock = pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart);
    ASSERT_TRUE(virtualClock);
    roster::SetProjectFile("C:\\w\\P.PRJ");
    doc = roster::CreateProjectDocument();
    doc->OnNewDocument();
    roster::SetProjectOpen(true);
    for (const char* n : {"main.c", "MAKEFILE.MAK", "util.cpp", "kbd.c", "res\\app.rc", "mak2.h", "app.def"})
      ASSERT_NE(roster::AddMemberItem(n, nullptr, false), nullptr) << n;
    char dir[MAX_PATH];
    GetWindowsDirectoryA(dir, sizeof dir);
    ini = std::string(dir) + "\\QOV.INI";
    DeleteFileA(ini.c_str());
    frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, 420, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(view.Create(frame, RECT{0, 0, 420, 200}, ini), nullptr);
    view.Fill(doc);
    ui::Pump();
    Pause();
  }
  void TearDown() override {
    DestroyWindow(frame);
    ui::Pump();
    roster::SetProjectOpen(false);
    roster::DestroyProjectDocument();
    roster::SetProjectFile(nullptr);
  }
  // Time for the user to think between two gestures (no double-click).
  void Pause() { ui::Advance(2000); }
  POINT HeaderPoint(int column, int dx = 10) {
    return ui::ClientPoint(view.Header(), view.Layout().LeftEdge(column) + dx, 4);
  }
  POINT RowPoint(int row) { return ui::ClientPoint(view.List(), 100, row * view.RowHeight() + 3); }
  std::string Selected() {
    std::string out;
    int n = static_cast<int>(SendMessageA(view.List(), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      if (SendMessageA(view.List(), LB_GETSEL, i, 0) > 0) out += std::to_string(i) + " ";
    return out;
  }
  ui::Session session;
  CProjectmDoc* doc = nullptr;
  HWND frame = nullptr;
  prjwin::FileView view;
  std::string ini;
};

// Without a layout in the INI file the extension column is wide enough for the extensions it
// shows in the list's own font (".CPP" once came out as ".CP" and a sliver).
TEST_F(FileViewUi, TheDefaultExtensionColumnHoldsItsExtensions) {
  const ColumnLayout& l = view.Layout();
  const int room = l.RightEdge(1) - l.LeftEdge(1);
  const int margin = 2 * (GetSystemMetrics(SM_CXFRAME) - 2 * GetSystemMetrics(SM_CXBORDER)) + 2 * GetSystemMetrics(SM_CXBORDER);
  HDC dc = GetDC(view.List());
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(view.List(), WM_GETFONT, 0, 0)));
  for (const char* ext : {".CPP", ".JAVA", ".MAK", ".DEF"}) {
    SIZE s{};
    GetTextExtentPoint32A(dc, ext, static_cast<int>(std::strlen(ext)), &s);
    EXPECT_GE(room - margin, s.cx) << ext;
  }
  SelectObject(dc, old);
  ReleaseDC(view.List(), dc);
}

// Rows never outlive their members: a closed project (a new document) or a removed file takes
// its rows at once, before any posted refill, also while refreshing is off (a paint of a stale
// row once read a freed member).
TEST_F(FileViewUi, RowsGoWithTheirMembers) {
  view.Attach(doc);
  ASSERT_EQ(SendMessageA(view.List(), LB_GETCOUNT, 0, 0), 7);
  CPrjFileItem* first = view.ItemAt(0);
  ASSERT_NE(first, nullptr);
  doc->DeleteFileItem(first);
  EXPECT_EQ(SendMessageA(view.List(), LB_GETCOUNT, 0, 0), 6);
  view.SetAutoRefresh(false);
  doc->OnNewDocument();
  EXPECT_EQ(SendMessageA(view.List(), LB_GETCOUNT, 0, 0), 0);
  InvalidateRect(view.List(), nullptr, TRUE);
  UpdateWindow(view.List());
  view.SetAutoRefresh(true);
  // The document itself going (a closed project) takes every row and the view's hold on it.
  ASSERT_TRUE(roster::AddMemberItem("again.c", nullptr, false));
  ui::Pump();
  EXPECT_EQ(SendMessageA(view.List(), LB_GETCOUNT, 0, 0), 1);
  roster::DestroyProjectDocument();
  EXPECT_EQ(SendMessageA(view.List(), LB_GETCOUNT, 0, 0), 0);
  InvalidateRect(view.List(), nullptr, TRUE);
  UpdateWindow(view.List());
  view.SetAutoRefresh(false);
  view.SetAutoRefresh(true);
  view.Detach();
}

// A project closed and another made or opened: the view lists the new document's members (it
// once stayed empty, still following the document that had gone).
TEST_F(FileViewUi, TheNextProjectsDocumentIsFollowed) {
  view.Attach(doc);
  ASSERT_EQ(SendMessageA(view.List(), LB_GETCOUNT, 0, 0), 7);
  for (int round = 0; round < 2; ++round) {
    roster::DestroyProjectDocument();
    EXPECT_EQ(SendMessageA(view.List(), LB_GETCOUNT, 0, 0), 0);
    doc = roster::CreateProjectDocument();
    doc->OnNewDocument();
    ASSERT_TRUE(roster::AddMemberItem("next.c", nullptr, false));
    ASSERT_TRUE(roster::AddMemberItem("other.cpp", nullptr, false));
    doc->Notify("update");
    ui::Pump();
    EXPECT_EQ(view.RowNames(), "next.c other.cpp ") << round;
    // The one that goes after it takes its rows too.
    CPrjFileItem* first = view.ItemAt(0);
    ASSERT_NE(first, nullptr);
    doc->DeleteFileItem(first);
    EXPECT_EQ(view.RowNames(), "other.cpp ") << round;
  }
}

TEST_F(FileViewUi, ColumnsSortingAndTyping) {
  // An empty INI file: Name, Ext and Path, sorted by the extension (equal extensions by name).
  EXPECT_EQ(view.Layout().VisibleCount(), 3);
  EXPECT_EQ(view.Layout().sortColumn, 1);
  EXPECT_EQ(view.RowNames(), "kbd.c main.c util.cpp app.def mak2.h MAKEFILE.MAK app.rc ");
  ui::SnapshotWindow(view.Window(), pftest::SnapshotDir("roster_window") + "/fileview-by-ext.png");
  // A click on the Name header sorts by name.
  ui::Click(HeaderPoint(0));
  ui::Pump();
  EXPECT_EQ(view.Layout().sortColumn, 0);
  EXPECT_EQ(view.RowNames(), "app.def app.rc kbd.c main.c mak2.h MAKEFILE.MAK util.cpp ");
  // m, a, k typed together select the first name starting with MAK.
  ui::Click(RowPoint(0));
  ui::Pump();
  ui::Type("mak");
  ui::Pump();
  EXPECT_EQ(Selected(), "4 ");
  // Typed within the second the prefix grows; after it a new prefix starts.
  ui::Advance(500);
  ui::Type("e");
  ui::Pump();
  EXPECT_EQ(Selected(), "5 ");
  ui::Advance(1100);
  ui::Type("u");
  ui::Pump();
  EXPECT_EQ(Selected(), "6 ");
  ui::SnapshotWindow(view.Window(), pftest::SnapshotDir("roster_window") + "/fileview-by-name.png");
}

// A prefix chosen for the list selects the first row whose name begins with it, that row alone
// with the caret on it; without a prefix the next match after the last one, walking round.
TEST_F(FileViewUi, SelectingByPrefix) {
  ASSERT_EQ(view.RowNames(), "kbd.c main.c util.cpp app.def mak2.h MAKEFILE.MAK app.rc ");
  ui::Click(RowPoint(0));
  ui::Click(RowPoint(2), ui::kLeft, ui::kShift);
  ui::Pump();
  ASSERT_EQ(Selected(), "0 1 2 ");
  struct Step {
    const char* prefix;  // null: the next match
    int answer;
    const char* selected;
  };
  const Step steps[] = {{"ma", 1, "1 "},   {nullptr, 4, "4 "}, {nullptr, 5, "5 "}, {nullptr, 1, "1 "},
                        {"zz", -1, "1 "}, {"APP", 3, "3 "},  {nullptr, 6, "6 "}, {nullptr, 3, "3 "}};
  for (const Step& st : steps) {
    EXPECT_EQ(view.SelectByPrefix(st.prefix), st.answer) << (st.prefix ? st.prefix : "(next)");
    EXPECT_EQ(Selected(), st.selected) << (st.prefix ? st.prefix : "(next)");
    if (st.answer >= 0) {
      EXPECT_EQ(SendMessageA(view.List(), LB_GETCARETINDEX, 0, 0), st.answer);
    }
  }
}

TEST_F(FileViewUi, FittingAColumnAndKeepingTheLayout) {
  // Show every column, then fit the Path column by double-clicking its grip.
  for (int c = 3; c < 8; ++c) view.Layout().MoveColumn(c, 99);
  InvalidateRect(view.Header(), nullptr, TRUE);
  int before = view.Layout().Width(2);
  POINT grip = ui::ClientPoint(view.Header(), view.Layout().RightEdge(2) - 2, 4);
  // Two clicks in quick succession, each delivered before the next: the first press starts a
  // width drag that ends where it began (no change), the second is the double-click that fits.
  for (int i = 0; i < 2; ++i) {
    ui::MouseDown(grip);
    ui::Pump();
    ui::MouseUp(grip);
    ui::Pump();
  }
  EXPECT_EQ(FindWindowA("ProjectDragWindow", nullptr), nullptr);
  EXPECT_NE(view.Layout().Width(2), before);
  EXPECT_GT(view.Layout().Width(2), 14);
  ui::SnapshotWindow(view.Window(), pftest::SnapshotDir("roster_window") + "/fileview-all-columns.png");
  // The layout goes to the INI file with the window.
  DestroyWindow(view.Window());
  ui::Pump();
  char text[128];
  GetPrivateProfileStringA("ViewInitialization32", "FileViewOrder", "", text, sizeof text, ini.c_str());
  EXPECT_STREQ(text, "0 1 2 3 4 5 6 7");
  EXPECT_EQ(GetPrivateProfileIntA("ViewInitialization32", "FileViewColumnSortOrder", 0, ini.c_str()), 1);
}

TEST_F(FileViewUi, DraggingHeaders) {
  const int frameX = GetSystemMetrics(SM_CXFRAME);
  ColumnLayout& l = view.Layout();
  // A move smaller than the frame width starts no drag: the release is a click (sort by Path).
  POINT p = HeaderPoint(2);
  ui::MouseDown(p);
  ui::MouseMove({p.x + frameX - 1, p.y});
  ui::MouseUp({p.x + frameX - 1, p.y});
  ui::Pump();
  EXPECT_EQ(l.OrderText(), "0 1 2 -1 -1 -1 -1 -1 ");
  EXPECT_EQ(l.sortColumn, 2);
  EXPECT_EQ(FindWindowA("ProjectDragWindow", nullptr), nullptr);
  Pause();
  // Name dragged right until its middle just enters Ext (far from Ext's middle): one place.
  p = HeaderPoint(0);
  const int step = l.Width(0) / 2 + 3;
  ui::MouseDown(p);
  ui::MouseMove({p.x + frameX, p.y});
  ui::Pump();
  ui::MouseMove({p.x + step, p.y});
  ui::Pump();
  ui::SnapshotScreen(pftest::SnapshotDir("roster_window") + "/fileview-column-drag.png");
  ui::MouseUp({p.x + step, p.y});
  ui::Pump();
  EXPECT_EQ(l.OrderText(), "1 0 2 -1 -1 -1 -1 -1 ");
  EXPECT_EQ(l.sortColumn, 2);  // a drag is no click
  Pause();
  // Ext dragged down out of the strip into the list: hidden.
  p = HeaderPoint(1);
  ui::MouseDown(p);
  ui::Pump();
  for (int dy : {10, 30, 60}) {
    ui::MouseMove({p.x, p.y + dy});
    ui::Pump();
  }
  ui::MouseUp({p.x, p.y + 60});
  ui::Pump();
  EXPECT_EQ(l.OrderText(), "0 -1 1 -1 -1 -1 -1 -1 ");
  ui::SnapshotWindow(view.Window(), pftest::SnapshotDir("roster_window") + "/fileview-ext-hidden.png");
  Pause();
  // A width drag from Path's grip: the cursor is confined while it runs and freed at its end.
  const int right = l.RightEdge(2);
  POINT grip = ui::ClientPoint(view.Header(), right - 2, 4);
  ui::MouseDown(grip);
  ui::Pump();
  RECT clip{};
  GetClipCursor(&clip);
  POINT left = ui::ClientPoint(view.Header(), l.LeftEdge(2), 0);
  EXPECT_EQ(clip.left, left.x);
  ui::MouseMove({grip.x + 30, grip.y});
  ui::Pump();
  ui::MouseUp({grip.x + 30, grip.y});
  ui::Pump();
  EXPECT_EQ(l.RightEdge(2), right - 2 + 30);  // the column now ends where the button came up
  GetClipCursor(&clip);
  EXPECT_GT(clip.right - clip.left, 420);
  EXPECT_EQ(GetCapture(), nullptr);
}

// Input that arrives all at once (press, moves and release queued before the strip sees the
// press): the moves and the release behind the drag's start reach the window holding the capture
// by then, so the column moves, hides, or changes width just as with input that comes in step by
// step.
TEST_F(FileViewUi, DraggingHeadersFromQueuedInput) {
  ColumnLayout& l = view.Layout();
  POINT p = HeaderPoint(0);
  ui::Drag(p, {p.x + l.Width(0) / 2 + 3, p.y});
  ui::Pump();
  EXPECT_EQ(l.OrderText(), "1 0 2 -1 -1 -1 -1 -1 ");
  EXPECT_EQ(FindWindowA("ProjectDragWindow", nullptr), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  Pause();
  // Ext, first now, dragged down out of the strip over the list: it hides.
  p = HeaderPoint(1);
  ui::Drag(p, {p.x, p.y + 60});
  ui::Pump();
  EXPECT_EQ(l.OrderText(), "0 -1 1 -1 -1 -1 -1 -1 ");
  EXPECT_EQ(GetCapture(), nullptr);
  Pause();
  // A click given at once is still a click: it sorts by Path and leaves no capture behind.
  ui::Click(HeaderPoint(2));
  ui::Pump();
  EXPECT_EQ(l.sortColumn, 2);
  EXPECT_EQ(GetCapture(), nullptr);
  Pause();
  const int right = l.RightEdge(2);
  POINT grip = ui::ClientPoint(view.Header(), right - 2, 4);
  ui::Drag(grip, {grip.x + 30, grip.y});
  ui::Pump();
  EXPECT_EQ(l.RightEdge(2), right - 2 + 30);
  EXPECT_EQ(FindWindowA("ProjectDragWindow", nullptr), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  RECT clip{};
  GetClipCursor(&clip);
  EXPECT_GT(clip.right - clip.left, 420);
}

TEST_F(FileViewUi, ColumnMenu) {
  ui::ModalSession modal;
  RECT client;
  GetClientRect(view.Header(), &client);
  const POINT button = ui::ClientPoint(view.Header(), client.right - 4, 4);
  // The menu's items: the shown columns grayed, the hidden ones enabled; choosing Date appends it.
  std::vector<std::string> seen;
  ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>& open) {
    HMENU m = open.back().menu;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      char text[32] = "";
      GetMenuStringA(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      seen.push_back(std::string(text) + ((GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) ? " grayed" : ""));
    }
    ui::SnapshotScreen(pftest::SnapshotDir("roster_window") + "/fileview-column-menu.png");
    return false;  // cancel
  });
  ui::Click(button);
  ui::Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"Name grayed", "Ext grayed", "Path grayed", "Date", "Time", "Parsed", "EXE/DLL",
                                            "Virtual"}));
  Pause();
  ui::PopupMenuAnswer(headerrules::kColumnCommandBase + 3);
  ui::Click(button);
  ui::Pump();
  EXPECT_EQ(view.Layout().OrderText(), "0 1 2 3 -1 -1 -1 -1 ");
}

TEST_F(FileViewUi, DebuggedModules) {
  view.Attach(doc);
  for (int c : {6, 7}) view.Layout().MoveColumn(c, 99);
  view.Layout().SetWidth(2, 60);
  InvalidateRect(view.Header(), nullptr, TRUE);
  // The debugger's refill: members become modules, the others module-only rows.
  auto rec = [](uint16_t index, const char* source, const char* image, uint8_t flags) {
    PrjModuleRec r;
    r.module = index;
    lstrcpynA(r.source, source, sizeof r.source);
    lstrcpynA(r.symbolFile, image, sizeof r.symbolFile);
    r.absent = flags;
    return r;
  };
  const PrjModuleRec recs[] = {rec(1, "C:\\W\\MAIN.C", "C:\\w\\APP.EXE", 0), rec(2, "c:\\w\\crt0.c", "C:\\w\\APP.EXE", 1),
                               rec(3, "c:\\lib\\dllmain.c", "C:\\w\\HELPER.DLL", 0)};
  CLEARMODULELIST();
  SETMODULELISTREDRAW(0);
  for (const PrjModuleRec& r : recs) ADDENTRYTOPRJMODLIST(&r);
  SETMODULELISTREDRAW(1);
  ui::Pump();
  EXPECT_EQ(view.RowNames(), "crt0.c dllmain.c kbd.c main.c util.cpp app.def mak2.h MAKEFILE.MAK app.rc ");
  ui::SnapshotWindow(view.Window(), pftest::SnapshotDir("roster_window") + "/fileview-modules.png");
  CPrjFileItem* main = doc->FindFileItem("main.c");
  EXPECT_EQ(filecols::ColumnText(*main, filecols::kModule), "C:\\w\\APP.EXE");
  EXPECT_EQ(filecols::ColumnText(*main, filecols::kVirtual), "No");
  // Debugging ends: the module-only rows go, the members are ordinary again.
  CLEARMODULELIST();
  SETMODULELISTREDRAW(1);
  ui::Pump();
  EXPECT_EQ(view.RowNames(), "kbd.c main.c util.cpp app.def mak2.h MAKEFILE.MAK app.rc ");
  EXPECT_EQ(filecols::ColumnText(*main, filecols::kModule), "N/A");
}

}  // namespace fileview_test

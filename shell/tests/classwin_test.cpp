// The class browser: the hierarchy lines' texts and pictures, the splitter's scaling and drag
// limits, and the browser as the user meets it: the class list, a class's hierarchy built by a
// double click or found by name, lines expanded and collapsed, a method's source opened, a line
// dragged onto the source view, the "Select EXE/DLL" dialog, and a picture of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "childwin.h"
#include "classlines.h"
#include "classwin.h"
#include "colors.h"
#include "dragdrop.h"
#include "menustate.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"
#include "dbg/kernel.h"
#include "pftest.h"
#include "sym/classinfo.h"
#include "sym/fileio.h"
#include "sym/modtable.h"
#include "sym/symread.h"
#include "viewcmdtable.h"
#include "viewfonts.h"
#include "viewkinds.h"
#include "wnclass.h"
#include "workspace_sets.h"

namespace {

using namespace atrium;

std::string Text(int level, int type, int open, int kind, const std::string& visible) {
  std::string t;
  t += static_cast<char>(32 + level);
  t += static_cast<char>(32 + type);
  if (type == 2) return t + " " + visible;
  t += static_cast<char>(32 + open);
  t += ' ';
  t += static_cast<char>(32 + kind);
  return t + visible;
}

TEST(ClassLineTexts, TheirPrefixGivesLevelPictureAndText) {
  struct Case {
    std::string text;
    int previous;
    int level, type, bitmap;
    const char* visible;
  };
  const Case cases[] = {
      // data 2, 3, 7, 8; methods 4, 5, 9, 10; classes 6, 12; virtual classes 13, 14; open adds 1
      {Text(1, 1, 0, 2, "Shape::name"), 5, 1, 1, 0, "Shape::name"},
      {Text(1, 1, 1, 8, "x"), 5, 1, 1, 1, "x"},
      {Text(2, 1, 0, 4, "Shape::area()"), 0, 2, 1, 2, "Shape::area()"},
      {Text(2, 1, 1, 10, "m"), 0, 2, 1, 3, "m"},
      {Text(0, 0, 1, 6, "Circle"), 0, 0, 0, 5, "Circle"},
      {Text(0, 0, 0, 12, "C"), 0, 0, 0, 4, "C"},
      {Text(1, 0, 0, 13, "Window"), 0, 1, 0, 6, "Window"},
      {Text(1, 0, 1, 14, "W"), 0, 1, 0, 7, "W"},
      // kind 11 and kinds outside 2..14 keep the picture of the line above
      {Text(1, 1, 1, 11, "k"), 4, 1, 1, 4, "k"},
      {Text(1, 1, 0, 1, "k"), 3, 1, 1, 3, "k"},
      {Text(1, 1, 0, 15, "k"), 6, 1, 1, 6, "k"},
      // a text line: no picture, its text right after the three prefix bytes
      {Text(3, 2, 0, 0, "public:"), 5, 3, 2, -1, "public:"},
      {std::string("\x21\x22 "), 5, 1, 2, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visible);
    const ClassWin::Line l = ClassWin::ParseLine(c.text, c.previous);
    EXPECT_EQ(l.level, c.level);
    EXPECT_EQ(l.type, c.type);
    EXPECT_EQ(l.bitmap, c.bitmap);
    EXPECT_EQ(l.text, c.visible);
  }
  // The picture's place: 25 per level less 15, less the columns scrolled out.
  EXPECT_EQ(ClassWin::LineX(0, 1, 8), -15);
  EXPECT_EQ(ClassWin::LineX(2, 1, 8), 35);
  EXPECT_EQ(ClassWin::LineX(2, 4, 8), 11);
  // Line height: at least 16, plus 4.
  EXPECT_EQ(ClassWin::LineHeight(10), 20);
  EXPECT_EQ(ClassWin::LineHeight(18), 22);
}

TEST(ClassSplitter, ScalesWithTheWidthAndKeepsItsDistanceFromTheEdges) {
  struct Scale {
    int splitter, oldWidth, newWidth, expect;
  };
  for (const Scale& s : {Scale{80, 400, 800, 160}, Scale{80, 400, 200, 40}, Scale{81, 400, 600, 122},
                         Scale{81, 400, 601, 122}, Scale{100, 300, 300, 100}, Scale{100, 0, 300, 100}}) {
    SCOPED_TRACE(testing::Message() << s.splitter << " " << s.oldWidth << " -> " << s.newWidth);
    EXPECT_EQ(ClassWin::ScaleSplitter(s.splitter, s.oldWidth, s.newWidth), s.expect);
  }
  struct Drag {
    int mouseX, width, last, expect;
  };
  for (const Drag& d : {Drag{69, 500, 120, 120}, Drag{70, 500, 120, 70}, Drag{431, 500, 120, 431},
                        Drag{432, 500, 120, 120}, Drag{-5, 500, 90, 90}, Drag{250, 500, 90, 250}}) {
    SCOPED_TRACE(testing::Message() << "mouse " << d.mouseX << " width " << d.width);
    EXPECT_EQ(ClassWin::DragSplitter(d.mouseX, d.width, d.last), d.expect);
  }
}

TEST(ClassScrollRanges, FollowTheLinesAndTheWindow) {
  EXPECT_EQ(ClassWin::HorizontalMax(30, 160, 8), 11);
  EXPECT_EQ(ClassWin::HorizontalMax(10, 160, 8), 1);
  EXPECT_EQ(ClassWin::VerticalMax(20, 100, 20, 1, 6), 16);
  EXPECT_EQ(ClassWin::VerticalMax(4, 100, 20, 1, 4), 1);
  // Scrolled down while everything would fit: the range keeps the top line reachable.
  EXPECT_EQ(ClassWin::VerticalMax(4, 100, 20, 3, 4), 3);
}

// The test kit's C++ program (its classes B, V : virtual B, D : V and Flags) and its C program (with
// the classes Base and D : virtual Base of shapes.cpp), as the program and a second file with
// debug information.
class KitPrograms {
 public:
  bool Open() {
    if (std::string(VW_KIT_DIR).empty()) return false;
    FileIO::Init();
    FileIO::SetCacheSize(64);
    Kernel::Init();
    dbg::TargetOps.putChar = [](uint32_t) {};
    ModTable::Init();
    uint8_t status = 0;
    ModTable::LoadSymbolFile(std::string(VW_KIT_DIR) + "/objects.exe", 1, &status);
    ModTable::LoadSymbolFile(std::string(VW_KIT_DIR) + "/hello.exe", 2, &status);
    // the program's module current, as at a stop in it
    SymRead::SelectSymbolFile(uint16_t(ModTable::GetSymbolFile(1)));
    ModTable::SetCurrentModule(1);
    return SymRead::OpenFileIds().size() == 2;
  }
  ~KitPrograms() {
    SymRead::CloseAll();
    ModTable::Reset();
    ClassInfo::DropAll();
  }
};

TEST(ClassInformation, TheOutlineItsLineTextsMethodSourcesAndTheDroppedItemsClass) {
  KitPrograms kit;
  if (!kit.Open()) GTEST_SKIP() << "the test kit is not built";
  ClassLines::Init();
  ClassLines::SetProgramLoaded(true);
  EXPECT_EQ(ClassLines::ClassNames(), (std::vector<std::string>{"B", "D", "Flags", "V"}));
  ClassLines::BuildHierarchy("D");
  // D's bases, most basic first, then D opened into its groups.
  struct Want {
    int level, type, open, kind;
    const char* text;
  };
  const Want lines[] = {{1, 0, 0, 13, "B"}, {2, 0, 0, 12, "V"}, {3, 0, 1, 12, "D"}, {4, 1, 0, 3, "Data members"},
                        {4, 1, 0, 4, "Methods"}};
  ASSERT_EQ(ClassLines::LineCount(), 5);
  for (int n = 1; n <= 5; ++n) {
    const ClassWin::Line l = ClassWin::ParseLine(ClassLines::LineText(n), 0);
    EXPECT_EQ(l.level, lines[n - 1].level) << n;
    EXPECT_EQ(l.type, lines[n - 1].type) << n;
    EXPECT_EQ(l.open, lines[n - 1].open) << n;
    EXPECT_EQ(l.memberKind, lines[n - 1].kind) << n;
    EXPECT_EQ(l.text, lines[n - 1].text) << n;
  }
  EXPECT_EQ(ClassLines::LineText(1)[3], 32 + 1);  // B is a virtual base
  EXPECT_EQ(ClassLines::LongestLine(), int(std::string("Data members").size()) + 4 * 4);
  ClassLines::Toggle(5);
  ClassLines::Toggle(4);
  // Data members, "int  d", Methods, scaled() twice, the compiler's D().
  ASSERT_EQ(ClassLines::LineCount(), 9);
  const ClassWin::Line member = ClassWin::ParseLine(ClassLines::LineText(5), 7);
  EXPECT_EQ(member.type, 2);
  EXPECT_EQ(member.text, "int  d");
  EXPECT_EQ(member.bitmap, -1);
  EXPECT_EQ(ClassLines::LineNodeType(7), ClassLines::kNodeMember);
  EXPECT_EQ(ClassLines::LineMemberKind(7), 4);
  std::string file;
  int line = 0;
  // scaled() and scaled(int) lie on lines 16 and 17 of the kit's source.
  ASSERT_EQ(ClassLines::MethodSource(7, &file, &line), 0);
  EXPECT_NE(file.find("objects.cpp"), std::string::npos) << file;
  EXPECT_EQ(line, 16);
  ASSERT_EQ(ClassLines::MethodSource(8, &file, &line), 0);
  EXPECT_EQ(line, 17);
  EXPECT_EQ(ClassLines::MethodSource(5, &file, &line), 83);  // a data member
  EXPECT_EQ(ClassLines::MethodSource(3, &file, &line), 83);  // a class
  // The program's classes read again (it was restarted): the tree of the old ones is gone.
  ClassInfo::Read(uint16_t(ModTable::GetSymbolFile(1)));
  EXPECT_EQ(ClassLines::LineCount(), 0);
  EXPECT_EQ(ClassLines::ShownClass(), "");
  EXPECT_EQ(ClassLines::MethodSource(7, &file, &line), 83);
  ClassLines::BuildHierarchy("D");
  EXPECT_EQ(ClassLines::LineCount(), 5);
  ClassLines::BuildHierarchy("Nothing");
  EXPECT_EQ(ClassLines::LineCount(), 0);
  ClassLines::SetCurrentItemType("Flags");
  EXPECT_TRUE(ClassLines::CurrentItemClass(&file));
  EXPECT_EQ(file, "Flags");
  ClassLines::SetCurrentItemType("int");
  EXPECT_FALSE(ClassLines::CurrentItemClass(&file));
  // The second file's classes (its program links the kit's shapes.cpp).
  ClassLines::UseModule(1);
  EXPECT_EQ(ClassLines::ClassNames(), (std::vector<std::string>{"Base", "D"}));
  ClassLines::Init();
  ClassLines::SetProgramLoaded(false);
  EXPECT_TRUE(ClassLines::ClassNames().empty());
}

// ---- The browser ----

struct CwOpened {
  std::string file;
  HWND target = nullptr;
  int line = 0, count = 0;
};
CwOpened g_opened;
std::vector<int> g_requests;

LRESULT CALLBACK CtMainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }
LRESULT CALLBACK CtKindProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  LRESULT r = 0;
  if (DragDrop::KindMouse(h, m, w, l, &r)) return r;
  return WnClass::WndProc(h, m, w, l);
}

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> out;
  const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[64] = {};
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

RECT ChildRect(HWND child, HWND parent) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class ClassBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CtMainProc;
    wc.lpszClassName = "Peerline Class Test Main";
    RegisterClassA(&wc);
    main = CreateWindowExA(0, wc.lpszClassName, "Main", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 40, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_TRUE(WnClass::RegisterChildClass(GetModuleHandleA(nullptr)));
    WnClass::Init();
    WnClass::SetMainWindow(main);
    ChildWin::Init(main, nullptr);
    Colors::ColorSet colours;
    Colors::InitDefaults(&colours);
    Colors::Set(colours);
    // Other tests make windows of these classes with procedures of their own.
    for (const char* name : {ClassWin::kBrowserClass, ClassWin::kNamesClass, ClassWin::kListClass,
                             ClassWin::kHierarchyClass})
      UnregisterClassA(name, GetModuleHandleA(nullptr));
    ClassWin::RegisterClasses(GetModuleHandleA(nullptr));
    ClassWin::ModuleInit();
    if (!kit.Open()) GTEST_SKIP() << "the test kit is not built";
    ClassLines::Init();
    Workspace::Reset();
    ViewFlags& f = WnClass::Flags();
    f = ViewFlags{};
    f.programLoaded = f.commandMode = f.debugMode = true;
    ViewCmdTable::Clear();
    DragDrop::Init();
    g_opened = CwOpened{};
    g_requests.clear();
    ClassWin::SetPeers(ClassWin::Peers{[](const char* file, HWND target, int line) {
                                         g_opened.file = file;
                                         g_opened.target = target;
                                         g_opened.line = line;
                                         ++g_opened.count;
                                       },
                                       [](int message) { g_requests.push_back(message); }});
    place.x = 100;
    place.y = 80;
    place.width = 420;
    place.height = 300;
    browser = ClassWin::CreateBrowser(&place);
    ASSERT_NE(browser, nullptr);
    ShowWindow(browser, SW_SHOWNORMAL);
    ClassWin::Reset();
    pf::uidriver::Pump();
  }
  void TearDown() override {
    SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
    for (HWND w : made) DestroyWindow(w);
    if (browser) DestroyWindow(browser);
    DestroyWindow(main);
    pf::uidriver::Pump();
    ClassWin::DeleteBitmaps();
    ClassWin::SetPeers(ClassWin::DefaultPeers());
    ClassLines::Init();
    WnClass::Flags() = ViewFlags{};
  }
  int ClientWidth() {
    RECT c;
    GetClientRect(browser, &c);
    return c.right;
  }
  // Double clicks the list's entry of a class.
  void ChooseClass(const std::string& name) {
    HWND list = ClassWin::List();
    const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(name.c_str()));
    ASSERT_NE(at, LB_ERR) << name;
    RECT item{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    pf::uidriver::DoubleClick(pf::uidriver::ClientPoint(list, item.left + 10, (item.top + item.bottom) / 2));
    pf::uidriver::Pump();
  }
  POINT LinePoint(int line, int x = 60) {
    const int h = ClassWin::LineHeightNow();
    return pf::uidriver::ClientPoint(ClassWin::Hierarchy(), x, (line - ClassWin::TopLine()) * h + h / 2);
  }
  void DoubleClickLine(int line) {
    pf::uidriver::DoubleClick(LinePoint(line));
    pf::uidriver::Pump();
  }
  KitPrograms kit;
  HWND main = nullptr, browser = nullptr;
  ViewPlacement place;
  std::vector<HWND> made;
  std::deque<ViewPlacement> placements;
};

TEST_F(ClassBrowser, ItsWindowsListTheClassesSortedBesideTheSplitter) {
  char cls[64];
  GetClassNameA(browser, cls, sizeof cls);
  EXPECT_STREQ(cls, ClassWin::kBrowserClass);
  char title[32];
  GetWindowTextA(browser, title, sizeof title);
  EXPECT_STREQ(title, "Class");
  EXPECT_EQ(GetWindowLongA(browser, GWL_STYLE) & 0x82840005u, 0x82840005u);
  EXPECT_EQ(GetWindowWord(browser, 0), 12);
  EXPECT_EQ(GetWindowWord(ClassWin::NamesWindow(), 0), 11);
  ASSERT_NE(ViewKinds::GetViewRec(browser), nullptr);
  EXPECT_NE(ViewKinds::GetViewRec(ClassWin::NamesWindow()), nullptr);
  GetClassNameA(ClassWin::List(), cls, sizeof cls);
  EXPECT_STREQ(cls, ClassWin::kListClass);
  GetClassNameA(ClassWin::Hierarchy(), cls, sizeof cls);
  EXPECT_STREQ(cls, ClassWin::kHierarchyClass);
  EXPECT_EQ(ListItems(ClassWin::List()),
            (std::vector<std::string>{"B", "D", "Flags", "V"}));
  EXPECT_EQ(ClassWin::Splitter(), ClassWin::kDefaultSplitter);
  EXPECT_TRUE(IsWindowVisible(ClassWin::List()));
  EXPECT_TRUE(IsWindowVisible(ClassWin::Hierarchy()));
  // The font commands reach it: the slot is kept and the list and the tree take the font.
  EXPECT_TRUE(ViewFonts::SetViewFont(browser, 4));
  EXPECT_EQ(place.fontSlot, 4);
  // Closing only hides it.
  SendMessageA(browser, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(browser));
  EXPECT_FALSE(IsWindowVisible(browser));
}

TEST_F(ClassBrowser, ItsMenuFollowsTheModeAndItsCommandsAreTheCurrentViews) {
  SetActiveWindow(browser);
  pf::uidriver::Pump();
  ASSERT_EQ(WnClass::CurrentKind(), ClassWin::kKindBrowser);
  for (UINT id : {18500u, 18501u, 18502u}) EXPECT_TRUE(ViewWin::IsCurrentViewCommand(id)) << id;
  EXPECT_FALSE(ViewWin::IsCurrentViewCommand(18499));
  EXPECT_FALSE(ViewWin::IsCurrentViewCommand(18503));
  HMENU menu = WnClass::KindMenu(ClassWin::kKindBrowser);
  ASSERT_NE(menu, nullptr);
  auto greyed = [menu](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  // Outside debugging the browser's commands follow a loaded program; the enabler is the browser's.
  ViewFlags& f = WnClass::Flags();
  f.debugMode = false;
  f.programLoaded = false;
  MenuState::UpdateViewMenu(ClassWin::kKindBrowser);
  EXPECT_EQ(WnClass::SelectedEnablerKind(), ClassWin::kKindBrowser);
  for (UINT id : {18500u, 18501u, 18502u}) EXPECT_TRUE(greyed(id)) << id;
  f.programLoaded = true;
  MenuState::UpdateViewMenu(ClassWin::kKindBrowser);
  for (UINT id : {18500u, 18501u, 18502u}) EXPECT_FALSE(greyed(id)) << id;
  // The running program's message loop greys them.
  f.editingLoop = false;
  MenuState::UpdateViewMenu(ClassWin::kKindBrowser);
  for (UINT id : {18500u, 18501u, 18502u}) EXPECT_TRUE(greyed(id)) << id;
}

TEST_F(ClassBrowser, TwiceTheWidthDoublesTheSplitterAndThePanesFollow) {
  RECT w;
  GetWindowRect(browser, &w);
  const int frame = (w.right - w.left) - ClientWidth();
  const int before = ClientWidth();
  SetWindowPos(browser, nullptr, 0, 0, 2 * before + frame, w.bottom - w.top, SWP_NOMOVE | SWP_NOZORDER);
  pf::uidriver::Pump();
  EXPECT_EQ(ClientWidth(), 2 * before);
  EXPECT_EQ(ClassWin::Splitter(), 2 * ClassWin::kDefaultSplitter);
  const RECT list = ChildRect(ClassWin::List(), browser);
  EXPECT_EQ(list.left, -1);
  EXPECT_EQ(list.right - list.left, ClassWin::Splitter() + 1);
  const RECT pane = ChildRect(ClassWin::Hierarchy(), browser);
  EXPECT_EQ(pane.left, ClassWin::Splitter());
  EXPECT_EQ(pane.right, ClientWidth());
  // The splitter is kept in the workspace.
  EXPECT_EQ(Workspace::Entry(Workspace::CurrentNumber(), Workspace::kKindClassInfo, 0)->classValue,
            2 * ClassWin::kDefaultSplitter);
  // The window's place is its placement's.
  GetWindowRect(browser, &w);
  EXPECT_EQ(place.width, w.right - w.left);
}

TEST_F(ClassBrowser, TheSplitterDraggedFromTheListsCornerStopsShortOfTheEdges) {
  HWND list = ClassWin::List();
  RECT lw;
  GetWindowRect(list, &lw);
  const POINT corner{lw.right - 4, lw.bottom - 4};
  SendMessageA(list, WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, MAKELPARAM(corner.x, corner.y));
  EXPECT_EQ(GetCapture(), list);
  // Positions in the browser's client coordinates, as the list's mouse messages give them.
  auto moveTo = [&](int x) {
    POINT pt{x, 100};
    MapWindowPoints(browser, list, &pt, 1);
    SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
  };
  const int width = ClientWidth();
  moveTo(150);
  moveTo(40);  // within 70 of the left edge: refused, the line stays at 150
  moveTo(width - 60);  // within 69 of the right edge: refused
  SendMessageA(list, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(ClassWin::Splitter(), 150);
  EXPECT_EQ(ChildRect(ClassWin::Hierarchy(), browser).left, 150);
  EXPECT_EQ(Workspace::Entry(Workspace::CurrentNumber(), Workspace::kKindClassInfo, 0)->classValue, 150);
  // The edges themselves are allowed.
  GetWindowRect(list, &lw);
  SendMessageA(list, WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, MAKELPARAM(lw.right - 4, lw.bottom - 4));
  EXPECT_EQ(GetCapture(), list);
  moveTo(width - 69);
  SendMessageA(list, WM_NCLBUTTONUP, HTBOTTOMRIGHT, 0);
  EXPECT_EQ(ClassWin::Splitter(), width - 69);
  // With the mouse: pressed in the corner where the list's scroll bars meet, moved and released.
  GetWindowRect(list, &lw);
  POINT origin{0, 0};
  ClientToScreen(browser, &origin);
  pf::uidriver::MouseDown(POINT{lw.right - 4, lw.bottom - 4});
  pf::uidriver::Pump();
  EXPECT_EQ(GetCapture(), list);
  for (int x : {20, 180, 30}) {  // 20 and 30 too near the left edge
    pf::uidriver::MouseMove(POINT{origin.x + x, lw.bottom - 4});
    pf::uidriver::Pump();
  }
  pf::uidriver::MouseUp(POINT{origin.x + 30, lw.bottom - 4});
  pf::uidriver::Pump();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(ClassWin::Splitter(), 180);
  // A press elsewhere in the frame starts no drag.
  GetWindowRect(ClassWin::List(), &lw);
  SendMessageA(ClassWin::List(), WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(lw.right - 4, lw.top + 10));
  EXPECT_NE(GetCapture(), ClassWin::List());
}

TEST_F(ClassBrowser, ADoubleClickBuildsTheHierarchyAndItsLinesExpandAndOpenSources) {
  ChooseClass("D");
  EXPECT_EQ(ViewCmdTable::Journal(), std::vector<int>{199});
  EXPECT_STREQ(ClassWin::ClassNameBuffer(), "D");
  EXPECT_EQ(ClassLines::ShownClass(), "D");
  // B, V, D, Data members, Methods.
  EXPECT_EQ(ClassLines::LineCount(), 5);
  EXPECT_EQ(ClassWin::SelectedLine(), 0);
  // The base class V opens into its two groups (v, and its constructor) and closes again.
  ViewCmdTable::Clear();
  DoubleClickLine(2);
  EXPECT_EQ(ViewCmdTable::Journal(), std::vector<int>{202});
  EXPECT_EQ(ClassLines::LineCount(), 7);
  DoubleClickLine(2);
  EXPECT_EQ(ClassLines::LineCount(), 5);
  // The methods open; a method with source opens in the editor.
  DoubleClickLine(5);
  EXPECT_EQ(ClassLines::LineCount(), 8);
  ViewCmdTable::Clear();
  DoubleClickLine(6);
  EXPECT_EQ(ViewCmdTable::Journal(), std::vector<int>{201});
  EXPECT_EQ(g_opened.count, 1);
  EXPECT_NE(g_opened.file.find("objects.cpp"), std::string::npos) << g_opened.file;
  EXPECT_EQ(g_opened.line, 16);
  EXPECT_EQ(g_opened.target, nullptr);
  // A member line that is no method: message 83, nothing opened.
  DoubleClickLine(4);
  std::string shown;
  pf::uidriver::AnswerMessageBox("Class", "", [&](const std::string&, const std::string& text, UINT) {
    shown = text;
    return IDOK;
  });
  DoubleClickLine(5);
  EXPECT_EQ(shown, "Not a method");
  EXPECT_EQ(g_opened.count, 1);
  // Keys move the selection: Home, Down, Enter on a class line opens it.
  SetFocus(browser);
  pf::uidriver::Key(VK_HOME);
  pf::uidriver::Pump();
  EXPECT_EQ(ClassWin::SelectedLine(), 1);
  pf::uidriver::Key(VK_DOWN);
  pf::uidriver::Pump();
  EXPECT_EQ(ClassWin::SelectedLine(), 2);
  const int before = ClassLines::LineCount();
  pf::uidriver::Key(VK_RETURN);
  pf::uidriver::Pump();
  EXPECT_EQ(ClassLines::LineCount(), before + 2);
}

TEST_F(ClassBrowser, FindingAClassByNameAndANameNotFoundBuildsNothing) {
  SetEnvironmentVariableA("ATRIUM_STANDIN", "prompt.answer=Fl");
  SendMessageA(browser, WM_COMMAND, 18500, 0);
  pf::uidriver::Pump();
  EXPECT_EQ(ClassWin::FindText(), "Fl");
  EXPECT_EQ(ClassLines::ShownClass(), "Flags");
  EXPECT_EQ(ViewCmdTable::Journal(), std::vector<int>{199});
  EXPECT_EQ(GetFocus(), ClassWin::List());
  // Not in the list: the selection goes, the hierarchy stays as it was and nothing is built.
  ViewCmdTable::Clear();
  SetEnvironmentVariableA("ATRIUM_STANDIN", "prompt.answer=Triangle");
  SendMessageA(browser, WM_COMMAND, 18500, 0);
  pf::uidriver::Pump();
  EXPECT_EQ(ClassWin::FindText(), "Triangle");
  EXPECT_EQ(SendMessageA(ClassWin::List(), LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_TRUE(ViewCmdTable::Journal().empty());
  EXPECT_EQ(ClassLines::ShownClass(), "Flags");
  // Cancelled: only the focus moves.
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
  SetFocus(browser);
  SendMessageA(browser, WM_COMMAND, 18500, 0);
  pf::uidriver::Pump();
  EXPECT_EQ(ClassWin::FindText(), "Triangle");
  EXPECT_EQ(GetFocus(), ClassWin::List());
  // Outside debugging and without a project nothing is asked.
  WnClass::Flags().debugMode = false;
  SetEnvironmentVariableA("ATRIUM_STANDIN", "prompt.answer=B");
  SendMessageA(browser, WM_COMMAND, 18500, 0);
  pf::uidriver::Pump();
  EXPECT_EQ(ClassWin::FindText(), "Triangle");
}

TEST_F(ClassBrowser, AHierarchyLineDraggedOntoTheSourceViewOpensItThere) {
  ViewPlacement& p = placements.emplace_back();
  p.x = 560;
  p.y = 80;
  p.width = 300;
  p.height = 250;
  HWND source = WnClass::CreateViewWindow(kKindSource, "Source", "Source", &p, CtKindProc);
  made.push_back(source);
  ShowWindow(source, SW_SHOWNORMAL);
  pf::uidriver::Pump();
  ChooseClass("D");
  DoubleClickLine(5);  // the methods opened
  ViewCmdTable::Clear();
  pf::uidriver::MouseDown(LinePoint(7));
  pf::uidriver::Pump();
  EXPECT_EQ(ClassWin::SelectedLine(), 7);
  pf::uidriver::MouseMove(LinePoint(7, 80));
  pf::uidriver::MouseMove(pf::uidriver::ClientPoint(source, 120, 120));
  pf::uidriver::Pump();
  EXPECT_TRUE(DragDrop::Dragging());
  EXPECT_EQ(DragDrop::TargetKind(), kKindSource);
  pf::uidriver::MouseUp(pf::uidriver::ClientPoint(source, 120, 120));
  pf::uidriver::Pump();
  EXPECT_FALSE(DragDrop::Dragging());
  EXPECT_EQ(ViewCmdTable::Journal(), std::vector<int>{201});
  EXPECT_EQ(g_opened.line, 17);
  EXPECT_EQ(g_opened.target, source);
  // The data view's drop onto the browser shows the item's class; a plain type asks for message 86.
  ClassLines::SetCurrentItemType("V");
  ViewCmdTable::Clear();
  ViewCmdTable::Run(198);
  pf::uidriver::Pump();
  EXPECT_EQ(ClassLines::ShownClass(), "V");
  ClassLines::SetCurrentItemType("long");
  ViewCmdTable::Run(198);
  EXPECT_EQ(g_requests, std::vector<int>{86});
  // The new hierarchy has no line selected; with no program loaded a click selects none.
  EXPECT_EQ(ClassWin::SelectedLine(), 0);
  WnClass::Flags().programLoaded = false;
  pf::uidriver::Click(LinePoint(3));
  pf::uidriver::Pump();
  EXPECT_EQ(ClassWin::SelectedLine(), 0);
}

TEST_F(ClassBrowser, SelectExeOrDllTakesAnotherModulesClasses) {
  std::vector<std::string> offered;
  pf::uidriver::AnswerDialog("Select EXE/DLL", [&](HWND dlg) {
    offered = ListItems(GetDlgItem(dlg, ClassWin::kListId));
    SendDlgItemMessageA(dlg, ClassWin::kListId, LB_SETCURSEL, 1, 0);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  SendMessageA(browser, WM_COMMAND, 18502, 0);
  pf::uidriver::Pump();
  EXPECT_EQ(offered, (std::vector<std::string>{"OBJECTS", "HELLO"}));
  EXPECT_EQ(ClassLines::CurrentModule(), 1);
  EXPECT_EQ(ListItems(ClassWin::List()), (std::vector<std::string>{"Base", "D"}));
  // Cancel keeps the module.
  pf::uidriver::AnswerDialog("Select EXE/DLL", [&](HWND dlg) { pf::uidriver::ClickItem(dlg, IDCANCEL); });
  SendMessageA(browser, WM_COMMAND, 18502, 0);
  pf::uidriver::Pump();
  EXPECT_EQ(ClassLines::CurrentModule(), 1);
}

TEST_F(ClassBrowser, SnapshotOfAHierarchy) {
  ChooseClass("D");
  DoubleClickLine(5);  // the methods opened
  DoubleClickLine(4);  // the data members opened
  pf::uidriver::Click(LinePoint(3));
  pf::uidriver::Pump();
  pftest::TempDir dir;
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shots = keep ? std::string(keep) : dir.host();
  EXPECT_TRUE(pf::uidriver::SnapshotWindow(browser, shots + "/class-browser.png"));
}

}  // namespace

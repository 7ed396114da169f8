// Tests of windows: creation, destruction, words, geometry and z-order.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Drives the window API through real windows and compares what comes back with fixed expectations.
// Most windows belong to one class whose procedure appends an entry of title, colon and message to
// a shared log before handing the message to the default handler. The fixture empties the log and
// registers that class before a test, and afterwards destroys whatever windows are left and
// unregisters it. As the log is shared by all windows of the class, a test that compares it whole
// in mid-course clears it just before the step it examines. The maximising test has a class of its
// own, whose answer is set through two globals.
std::vector<std::string> g_log;

// Doubles as the filter of the log: a message without a case gives nullptr and LogProc leaves it
// out. The tests compare whole logs, so a case added here can add entries to their expected lists.
const char* Name(UINT m) {
  switch (m) {
    case WM_GETMINMAXINFO: return "GETMINMAXINFO";
    case WM_NCCREATE: return "NCCREATE";
    case WM_NCCALCSIZE: return "NCCALCSIZE";
    case WM_CREATE: return "CREATE";
    case WM_SIZE: return "SIZE";
    case WM_MOVE: return "MOVE";
    case WM_PARENTNOTIFY: return "PARENTNOTIFY";
    case WM_SHOWWINDOW: return "SHOWWINDOW";
    case WM_WINDOWPOSCHANGING: return "POSCHANGING";
    case WM_WINDOWPOSCHANGED: return "POSCHANGED";
    case WM_DESTROY: return "DESTROY";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_STYLECHANGING: return "STYLECHANGING";
    case WM_STYLECHANGED: return "STYLECHANGED";
    case WM_SETTEXT: return "SETTEXT";
    case WM_GETTEXT: return "GETTEXT";
    case WM_GETTEXTLENGTH: return "GETTEXTLENGTH";
    case WM_CLOSE: return "CLOSE";
  }
  return nullptr;
}

// Logs under the title the window has when the message arrives, then leaves the work to
// DefWindowProcA. WM_GETMINMAXINFO comes before WM_NCCREATE, when the window has no text yet,
// hence the entry ":GETMINMAXINFO" with nothing before the colon.
LRESULT CALLBACK LogProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  char title[64] = "";
  if (m != WM_NCCREATE && m != WM_GETTEXT && m != WM_GETTEXTLENGTH) {
    // The default handler is asked directly. GetWindowTextA would send WM_GETTEXT back through
    // this procedure and put entries of its own in the log.
    LRESULT n = DefWindowProcA(h, WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title));
    title[n] = 0;
  } else if (m == WM_NCCREATE) {
    // The text is not stored in the window yet at this point, so the title comes from the creation
    // data, where it may be null.
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    snprintf(title, sizeof title, "%s", cs->lpszName ? cs->lpszName : "");
  }
  if (const char* n = Name(m)) g_log.push_back(std::string(title) + ":" + n);
  // The title "refuse" selects the failure path: -1 from WM_CREATE makes CreateWindowExA destroy
  // the window and return null. The message has been logged by then.
  if (m == WM_CREATE && std::string(title) == "refuse") return -1;
  return DefWindowProcA(h, m, wp, lp);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = LogProc;
    // Twelve bytes make three 32-bit slots at offsets 0, 4 and 8. WordsTextAndSubclassing uses all
    // three and expects offset 9 to be refused, as 9 + 4 = 13 runs past the end.
    wc.cbWndExtra = 12;
    wc.cbClsExtra = 8;
    wc.lpszClassName = "LogWindow";
    atom = RegisterClassA(&wc);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // class.
    ASSERT_NE(0, atom);
  }
  void TearDown() override {
    // The list may hold null from a refused creation and handles that went with their parent or
    // owner; IsWindow passes over both. This loop must come before the unregistering, which fails
    // while a window of the class exists.
    for (HWND h : made)
      if (IsWindow(h)) DestroyWindow(h);
    UnregisterClassA("LogWindow", nullptr);
  }
  // Places every window at (10, 20) with size 200 by 100, so the restored rectangle checked in
  // later tests is (10, 20, 210, 120). For a child these are parent client coordinates, and the
  // menu argument carries its id. The handle is noted for TearDown even when creation failed.
  HWND Make(const char* title, DWORD style, HWND parent = nullptr, int id = 0) {
    HWND h = CreateWindowExA(0, "LogWindow", title, style, 10, 20, 200, 100, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    made.push_back(h);
    return h;
  }
  ATOM atom = 0;
  std::vector<HWND> made;
};

TEST_F(Windows, CreationSendsItsMessagesInOrder) {
  HWND top = Make("top", WS_OVERLAPPEDWINDOW);
  ASSERT_NE(nullptr, top);
  // The window is created without WS_VISIBLE, so no show or position messages follow WM_MOVE.
  EXPECT_EQ(g_log, (std::vector<std::string>{":GETMINMAXINFO", "top:NCCREATE", "top:NCCALCSIZE", "top:CREATE",
                                             "top:SIZE", "top:MOVE"}));
  g_log.clear();
  HWND child = Make("kid", WS_CHILD | WS_VISIBLE, top, 7);
  ASSERT_NE(nullptr, child);
  // A child gets no WM_GETMINMAXINFO here. Its parent hears of it only after the child's own
  // creation messages, and WS_VISIBLE then adds the show and position messages.
  EXPECT_EQ(g_log, (std::vector<std::string>{"kid:NCCREATE", "kid:NCCALCSIZE", "kid:CREATE", "kid:SIZE", "kid:MOVE",
                                             "top:PARENTNOTIFY", "kid:SHOWWINDOW", "kid:POSCHANGING",
                                             "kid:POSCHANGED"}));
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetDlgItem(top, 7), child);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_TRUE(IsChild(top, child));
  EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(Windows, RefusedCreationFailsAndDestroys) {
  HWND h = Make("refuse", WS_POPUP);
  EXPECT_EQ(nullptr, h);
  // Refusing in WM_CREATE still runs the destruction messages, so a window procedure can release
  // in WM_NCDESTROY what it set up earlier.
  EXPECT_EQ(g_log.back(), "refuse:NCDESTROY");
  EXPECT_EQ(nullptr, CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS), GetLastError());
  // WS_CHILD without a parent is refused with an error of its own, although the class exists.
  EXPECT_EQ(nullptr, CreateWindowExA(0, "LogWindow", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD), GetLastError());
}

TEST_F(Windows, DestructionOrderCoversChildrenAndOwnedWindows) {
  HWND top = Make("top", WS_OVERLAPPEDWINDOW);
  HWND a = Make("a", WS_CHILD, top, 1);
  Make("a1", WS_CHILD, a, 2);
  HWND owned = Make("owned", WS_POPUP, top);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  EXPECT_EQ(GetParent(owned), top) << "a popup's parent is its owner";
  g_log.clear();
  ASSERT_TRUE(DestroyWindow(top));
  // Owned windows go first and completely. Then WM_DESTROY runs from parent to child and
  // WM_NCDESTROY from child to parent, so a parent's WM_DESTROY still finds its children alive.
  EXPECT_EQ(g_log, (std::vector<std::string>{"owned:DESTROY", "owned:NCDESTROY", "top:DESTROY", "a:DESTROY",
                                             "a1:DESTROY", "a1:NCDESTROY", "a:NCDESTROY", "top:NCDESTROY"}));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(owned));
  // Succeeds only because no window of the class is left; registering the same name again then
  // shows that it was freed.
  EXPECT_TRUE(UnregisterClassA("LogWindow", nullptr));
  // The structure is static so that the pointer the lambda returns is still valid when
  // RegisterClassA reads it.
  ASSERT_NE(0, RegisterClassA([] {
              static WNDCLASSA wc{};
              wc.lpfnWndProc = LogProc;
              wc.lpszClassName = "LogWindow";
              return &wc;
            }()));
}

// Answers the text length itself and forwards the rest to the procedure kept in the "old"
// property. That property must be set whenever a message to be forwarded can arrive.
LRESULT CALLBACK Subclass(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_GETTEXTLENGTH) return 99;
  return CallWindowProcA(reinterpret_cast<WNDPROC>(GetPropA(h, "old")), h, m, wp, lp);
}

TEST_F(Windows, WordsTextAndSubclassing) {
  HWND h = Make("first", WS_POPUP);
  char buf[32];
  EXPECT_EQ(5, GetWindowTextA(h, buf, sizeof buf));
  EXPECT_STREQ(buf, "first");
  EXPECT_TRUE(SetWindowTextA(h, "second title"));
  // A size of 7 leaves room for six characters and the terminator, so "second title" comes back as
  // "second" and the count is 6.
  EXPECT_EQ(6, GetWindowTextA(h, buf, 7)) << "cut to the buffer";
  EXPECT_STREQ(buf, "second");

  // Pointer-wide words at 32-bit offsets keep both pointers whole.
  int x = 0, y = 0;
  SetWindowLongA(h, 0, reinterpret_cast<LONG_PTR>(&x));
  // With 8-byte pointers, a value laid flat at offset 0 would reach into the slot at 4. Offset 0
  // is therefore read back after both writes.
  SetWindowLongA(h, 4, reinterpret_cast<LONG_PTR>(&y));
  EXPECT_EQ(GetWindowLongA(h, 4), reinterpret_cast<LONG_PTR>(&y));
  EXPECT_EQ(GetWindowLongA(h, 0), reinterpret_cast<LONG_PTR>(&x));
  // A word written over the low half leaves what a 32-bit program would read.
  SetWindowWord(h, 0, 0x5678);
  // The word replaces the low 16 bits of the low 32, and the result is sign-extended. If the low
  // half of the address is 0xF7A41230, it becomes 0xF7A45678 and reads back as the negative
  // 0xFFFFFFFFF7A45678; the upper half of the pointer is gone.
  LONG_PTR low = static_cast<int32_t>((static_cast<uint32_t>(reinterpret_cast<LONG_PTR>(&x)) & 0xFFFF0000u) | 0x5678u);
  EXPECT_EQ(GetWindowLongA(h, 0), low);
  SetWindowWord(h, 8, 0x1234);
  EXPECT_EQ(GetWindowLongA(h, 8), 0x1234);
  // Zero is also a legal stored value, so only the last error tells a refused index from an empty
  // slot. It is cleared first to keep an older error from counting.
  SetLastError(0);
  EXPECT_EQ(0, GetWindowLongA(h, 9));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_INDEX), GetLastError());
  SetClassLongA(h, 4, 77);
  EXPECT_EQ(77, GetClassLongA(h, 4));
  EXPECT_EQ(static_cast<WORD>(atom), GetClassWord(h, GCW_ATOM));
  EXPECT_EQ(GetClassNameA(h, buf, sizeof buf), 9);
  EXPECT_STREQ(buf, "LogWindow");

  // The call returns the procedure it replaces, which Subclass needs for forwarding.
  LONG_PTR old = SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass));
  EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(LogProc));
  SetPropA(h, "old", reinterpret_cast<HANDLE>(old));
  EXPECT_EQ(99, GetWindowTextLengthA(h));
  EXPECT_EQ(12, GetWindowTextA(h, buf, sizeof buf)) << "other messages reach the old procedure";
  // Property names ignore case, so "OLD" removes what was stored as "old" and hands back its
  // value.
  EXPECT_EQ(reinterpret_cast<HANDLE>(old), RemovePropA(h, "OLD"));
  EXPECT_EQ(nullptr, GetPropA(h, "old"));

  g_log.clear();
  // The property is gone, so Subclass has nothing to forward to. LogProc goes back in before the
  // style change below sends its messages.
  SetWindowLongA(h, GWL_WNDPROC, old);
  SetWindowLongA(h, GWL_STYLE, WS_POPUP | WS_BORDER);
  EXPECT_EQ(g_log, (std::vector<std::string>{"second title:STYLECHANGING", "second title:STYLECHANGED"}));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_BORDER));
}

TEST_F(Windows, GeometryZOrderAndFinding) {
  HWND top = Make("frame", WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME);
  RECT r, c;
  GetWindowRect(top, &r);
  GetClientRect(top, &c);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  // The sizing frame takes 4 pixels on each side and the caption 19 more from the height, which
  // leaves a client area of 192 by 73.
  EXPECT_EQ(c.right, 200 - 8);
  EXPECT_EQ(c.bottom, 100 - 8 - 19);
  HWND child = Make("c", WS_CHILD, top, 3);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // The child's (10, 20) counts from the parent's client origin, which lies 4 right and 23 down
  // from the parent's corner at (10, 20). That gives (24, 63); the child has no border to add.
  EXPECT_EQ(p.x, 10 + 4 + 10);
  EXPECT_EQ(p.y, 20 + 4 + 19 + 20);
  POINT q{5, 5};
  // Between the two client areas only the child's offset matters: (5, 5) plus (10, 20) is (15,
  // 25).
  MapWindowPoints(child, top, &q, 1);
  EXPECT_EQ(q.x, 15);
  EXPECT_EQ(q.y, 25);
  // Hit-test points are screen coordinates. The frame starts at (10, 20), so the caption covers y
  // from 24 up to 43 and takes y = 30, while y = 60 is client area. x = 11 falls in the left
  // border, which ends at 14.
  EXPECT_EQ(HTCAPTION, DefWindowProcA(top, WM_NCHITTEST, 0, MAKELPARAM(60, 30)));
  EXPECT_EQ(HTCLIENT, DefWindowProcA(top, WM_NCHITTEST, 0, MAKELPARAM(60, 60)));
  EXPECT_EQ(HTLEFT, DefWindowProcA(top, WM_NCHITTEST, 0, MAKELPARAM(11, 70)));

  HWND a = Make("a", WS_POPUP);
  HWND b = Make("b", WS_POPUP);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a) << "newer top-level windows are on top";
  // SWP_NOMOVE and SWP_NOSIZE make the four zeros meaningless, so only the z-order changes.
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  HWND c2 = Make("c2", WS_POPUP);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c2) << "a new window stays below the topmost band";
  // The class name is matched without regard to case, and a null class below leaves the title
  // alone to decide.
  EXPECT_EQ(FindWindowA("logwindow", "b"), b);
  EXPECT_EQ(FindWindowA(nullptr, "frame"), top);
  EXPECT_EQ(FindWindowA("LogWindow", "nobody"), nullptr);

  g_log.clear();
  ShowWindow(top, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(top));
  GetWindowRect(top, &r);
  // A maximised window overhangs the screen by its 4-pixel border, so its left edge is at -4.
  EXPECT_EQ(r.left, -4);
  ShowWindow(top, SW_RESTORE);
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.right, 210);
  EXPECT_FALSE(IsZoomed(top));
}

// The maximised place a top-level window gives in WM_GETMINMAXINFO, its size held to the largest
// tracking size; without an answer of its own the screen and its border.
MINMAXINFO g_maxInfo;
// While false, MaxProc leaves WM_GETMINMAXINFO to the default handler, and g_maxInfo has no
// effect.
bool g_maxAnswer = false;
LRESULT CALLBACK MaxProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_GETMINMAXINFO && g_maxAnswer) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lp);
    info->ptMaxPosition = g_maxInfo.ptMaxPosition;
    info->ptMaxSize = g_maxInfo.ptMaxSize;
    // A zero width means the case sets no tracking limit, and the limit already in the structure
    // stays.
    if (g_maxInfo.ptMaxTrackSize.x) info->ptMaxTrackSize = g_maxInfo.ptMaxTrackSize;
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

TEST_F(Windows, MaximisingATopLevelWindowTakesTheSizeItGives) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = MaxProc;
  wc.lpszClassName = "MaxWindow";
  ASSERT_NE(0, RegisterClassA(&wc));
  struct Case {
    bool answer;
    POINT position, size, track;
    RECT want;
  };
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  // The wanted rectangle is position plus size: (30, 40) with 300 by 200 ends at (330, 240). In
  // the last row 900 by 700 is cut to 500 by 400. The first row gives no answer and gets the
  // screen widened by 4 on each side.
  const Case cases[] = {
      {false, {}, {}, {}, {-4, -4, w + 4, h + 4}},
      {true, {30, 40}, {300, 200}, {}, {30, 40, 330, 240}},
      {true, {0, 0}, {900, 700}, {500, 400}, {0, 0, 500, 400}},  // held to the tracking size
  };
  for (const Case& c : cases) {
    // The answer is set before the window is created, because creation also sends WM_GETMINMAXINFO
    // to a window of this style.
    g_maxAnswer = c.answer;
    g_maxInfo = {};
    g_maxInfo.ptMaxPosition = c.position;
    g_maxInfo.ptMaxSize = c.size;
    g_maxInfo.ptMaxTrackSize = c.track;
    HWND win = CreateWindowExA(0, "MaxWindow", "max", WS_OVERLAPPEDWINDOW, 10, 20, 200, 100, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_TRUE(win);
    ShowWindow(win, SW_MAXIMIZE);
    RECT r;
    GetWindowRect(win, &r);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.right, c.want.right);
    EXPECT_EQ(r.bottom, c.want.bottom);
    EXPECT_TRUE(IsZoomed(win));
    // Restoring goes back to the rectangle from creation, whatever the window answered: left 10,
    // right 10 + 200 = 210.
    ShowWindow(win, SW_RESTORE);
    GetWindowRect(win, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 210);
    DestroyWindow(win);
  }
  // The flag is global and outlives the test, so it is put back to its default.
  g_maxAnswer = false;
  UnregisterClassA("MaxWindow", nullptr);
}

// A window created with WS_MAXIMIZE (or WS_MINIMIZE) comes up in that state: a top-level one
// over the screen, a child over its parent's client area, shown or not; neither is activated by
// it (WS_VISIBLE shows a top-level one as SW_SHOW does), and the restore gives back the rectangle
// it was created with.
TEST_F(Windows, CreatedMaximisedOrMinimisedTakesThatState) {
  // Serves as the active window, so that a case which wrongly activates its new window shows up.
  HWND other = Make("other", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  SetActiveWindow(other);
  HWND parent = Make("parent", WS_OVERLAPPEDWINDOW);
  RECT pc;
  GetClientRect(parent, &pc);
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  // The maximised child lets its client area cover the parent's, with the frame outside: 4 at the
  // sides and 4 + 19 = 23 at the top. For a parent client area of 192 by 73 that is (-4, -23, 196,
  // 77). The minimised window is 160 by 24, parked at (-32000, -32000).
  struct Case {
    const char* what;
    DWORD style;
    bool child;
    bool zoomed, iconic;
    RECT want;  // window rectangle: screen for a top-level window, parent client for a child
  } cases[] = {
      {"top-level, hidden", WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, false, true, false, {-4, -4, w + 4, h + 4}},
      {"top-level, visible", WS_OVERLAPPEDWINDOW | WS_MAXIMIZE | WS_VISIBLE, false, true, false, {-4, -4, w + 4, h + 4}},
      {"child", WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZE | WS_VISIBLE, true, true, false,
       {-4, -23, pc.right + 4, pc.bottom + 4}},
      {"top-level, minimised", WS_OVERLAPPEDWINDOW | WS_MINIMIZE, false, false, true, {-32000, -32000, -31840, -31976}},
  };
  for (const Case& c : cases) {
    g_log.clear();
    HWND win = Make("made", c.style, c.child ? parent : nullptr);
    ASSERT_TRUE(win) << c.what;
    EXPECT_EQ(IsZoomed(win) != 0, c.zoomed) << c.what;
    EXPECT_EQ(IsIconic(win) != 0, c.iconic) << c.what;
    EXPECT_EQ(GetWindowLongA(win, GWL_STYLE) & WS_VISIBLE, static_cast<LONG>(c.style & WS_VISIBLE)) << c.what;
    RECT r;
    GetWindowRect(win, &r);
    // GetWindowRect answers in screen coordinates, while a child's expectation is in parent client
    // coordinates. The rectangle is mapped as its two corner points.
    if (c.child) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, c.want.left) << c.what;
    EXPECT_EQ(r.top, c.want.top) << c.what;
    EXPECT_EQ(r.right, c.want.right) << c.what;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.what;
    // A visible top-level window is left out, since showing it may activate it.
    if (!(c.style & WS_VISIBLE) || c.child) {
      EXPECT_NE(GetActiveWindow(), win) << c.what << ": not activated";
    }
    ShowWindow(win, SW_SHOWNOACTIVATE);
    EXPECT_FALSE(IsZoomed(win) || IsIconic(win)) << c.what;
    GetWindowRect(win, &r);
    if (c.child) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 10) << c.what << ": restored to where it was created";
    EXPECT_EQ(r.top, 20) << c.what;
    EXPECT_EQ(r.right - r.left, 200) << c.what;
    EXPECT_EQ(r.bottom - r.top, 100) << c.what;
    DestroyWindow(win);
    // The case may have moved the activation, so the next one starts again from the same active
    // window.
    SetActiveWindow(other);
  }
}

// The show commands on a minimised (or maximised) window: the restoring ones give back its normal
// size and place, SW_SHOWNOACTIVATE without activating it; the others leave the state.
TEST_F(Windows, ShowCommandsOnAMinimisedWindow) {
  struct Case {
    int cmd;
    bool fromMaximised;
    bool restored;
    bool activated;
  } cases[] = {
      {SW_SHOWNOACTIVATE, false, true, false}, {SW_SHOWNORMAL, false, true, true}, {SW_RESTORE, false, true, true},
      {SW_SHOWNA, false, false, false},        {SW_SHOW, false, false, true},      {SW_SHOWNOACTIVATE, true, true, false},
  };
  HWND other = Make("other", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  for (const Case& c : cases) {
    const std::string what = "command " + std::to_string(c.cmd) + (c.fromMaximised ? " on a maximised window" : "");
    HWND win = Make("win", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ShowWindow(win, c.fromMaximised ? SW_MAXIMIZE : SW_MINIMIZE);
    ASSERT_TRUE(c.fromMaximised ? IsZoomed(win) : IsIconic(win)) << what;
    // Activation is taken away after the window was minimised or maximised, so that what is active
    // at the end depends on the tested command alone.
    SetActiveWindow(other);
    ASSERT_EQ(GetActiveWindow(), other) << what;
    ShowWindow(win, c.cmd);
    RECT r;
    GetWindowRect(win, &r);
    if (c.restored) {
      EXPECT_FALSE(IsIconic(win) || IsZoomed(win)) << what;
      EXPECT_EQ(r.left, 10) << what;
      EXPECT_EQ(r.top, 20) << what;
      EXPECT_EQ(r.right, 210) << what;
      EXPECT_EQ(r.bottom, 120) << what;
    } else {
      // The rows that do not restore all start minimised, so staying minimised is the whole check.
      EXPECT_TRUE(IsIconic(win)) << what;
    }
    // A minimised window still counts as visible, because IsWindowVisible looks at WS_VISIBLE and
    // not at the place on screen.
    EXPECT_TRUE(IsWindowVisible(win)) << what;
    EXPECT_EQ(GetActiveWindow() == win, c.activated) << what;
    DestroyWindow(win);
  }
}

TEST_F(Windows, CloseDestroysByDefault) {
  HWND h = Make("bye", WS_OVERLAPPEDWINDOW);
  // LogProc handles none of this itself: the default handler turns SC_CLOSE into WM_CLOSE, and
  // WM_CLOSE into DestroyWindow.
  SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(g_log.back(), "bye:NCDESTROY");
}

}  // namespace

namespace {
// The parameter carries the address of the caller's vector. Names longer than 15 characters would
// be cut, and TRUE keeps the enumeration going.
BOOL CALLBACK CollectNames(HWND h, LPARAM lp) {
  char text[16] = {};
  GetWindowTextA(h, text, sizeof text);
  reinterpret_cast<std::vector<std::string>*>(lp)->push_back(text);
  return TRUE;
}
}  // namespace

// Child windows are enumerated depth first in Z order: each window is followed by its own
// descendants before its next sibling; children lie in the order they were made, a change of Z
// order changes the enumeration; a window that answers FALSE ends it.
TEST_F(Windows, ChildEnumerationIsDepthFirstInZOrder) {
  HWND top = Make("top", WS_OVERLAPPED);
  auto child = [this](HWND parent, const char* name) { return Make(name, WS_CHILD | WS_VISIBLE, parent); };
  HWND a = child(top, "a");
  HWND b = child(top, "b");
  child(a, "a1");
  HWND a2 = child(a, "a2");
  child(a2, "a2x");
  child(b, "b1");
  // Children lie in the order they were made: a, then b; a1 above a2.
  std::vector<std::string> got;
  EnumChildWindows(top, CollectNames, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got, (std::vector<std::string>{"a", "a1", "a2", "a2x", "b", "b1"}));
  // Moving a to the bottom takes its whole subtree along, and the order inside the subtree stays
  // as it was.
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  got.clear();
  EnumChildWindows(top, CollectNames, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got, (std::vector<std::string>{"b", "b1", "a", "a1", "a2", "a2x"}));
  got.clear();
  EnumChildWindows(
      top,
      [](HWND h, LPARAM lp) -> BOOL {
        CollectNames(h, lp);
        // The name is added before the count is tested: the third window makes 3 < 3 false, so it
        // is still listed and nothing follows it.
        return reinterpret_cast<std::vector<std::string>*>(lp)->size() < 3;
      },
      reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got, (std::vector<std::string>{"b", "b1", "a"}));
}

// The names of a window's children from GW_CHILD down GW_HWNDNEXT, checked against the walk back
// from GW_HWNDLAST up GW_HWNDPREV.
std::string SiblingWalk(HWND parent) {
  std::string down, up;
  char t[16];
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    GetWindowTextA(h, t, sizeof t);
    down += t;
  }
  HWND first = GetWindow(parent, GW_CHILD);
  // GW_HWNDLAST needs some sibling to start from. Without children both walks stay empty and
  // agree.
  for (HWND h = first ? GetWindow(first, GW_HWNDLAST) : nullptr; h; h = GetWindow(h, GW_HWNDPREV)) {
    GetWindowTextA(h, t, sizeof t);
    // Inserting at the front turns the upward walk into top-to-bottom order, so the two strings
    // can be compared directly.
    up.insert(0, t);
  }
  // On a mismatch both walks are returned, so the failed comparison shows where the links
  // disagree.
  return down == up ? down : down + " but back up " + up;
}

// A new child goes below its siblings, a new top-level window above the others; only explicit
// reordering changes the order afterwards, and hit testing finds the uppermost of overlapping
// children.
TEST_F(Windows, ChildrenLieInCreationOrderUntilReordered) {
  struct Case {
    const char* what;
    std::function<void(HWND, HWND, HWND, HWND)> step;  // parent, a, b, c
    const char* order;                                 // the children from the top
  } cases[] = {
      {"as made", [](HWND, HWND, HWND, HWND) {}, "abc"},
      {"HWND_TOP", [](HWND, HWND, HWND, HWND c) { SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, "cab"},
      {"BringWindowToTop", [](HWND, HWND, HWND b, HWND) { BringWindowToTop(b); }, "bac"},
      {"HWND_BOTTOM", [](HWND, HWND a, HWND, HWND) { SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, "bca"},
      {"after a sibling", [](HWND, HWND a, HWND, HWND c) { SetWindowPos(a, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, "bca"},
      {"SWP_NOZORDER keeps it",
       [](HWND, HWND a, HWND, HWND) { SetWindowPos(a, HWND_BOTTOM, 5, 5, 50, 50, SWP_NOZORDER); }, "abc"},
      {"focus and activation keep it", [](HWND, HWND, HWND, HWND c) { SetFocus(c); }, "abc"},
      {"a child made later goes last",
       [this](HWND p, HWND, HWND, HWND) { CreateWindowExA(0, "LogWindow", "d", WS_CHILD | WS_VISIBLE, 0, 0, 9, 9, p, nullptr, nullptr, nullptr); },
       "abcd"},
      {"SetParent puts it on top",
       [this](HWND p, HWND, HWND, HWND) {
         // Made as a top-level popup, it gets the child style before it is hung under its new
         // parent.
         HWND d = Make("d", WS_POPUP);
         SetWindowLongA(d, GWL_STYLE, WS_CHILD | WS_VISIBLE);
         SetParent(d, p);
       },
       "dabc"},
  };
  for (const Case& c : cases) {
    // The tree is built anew for each case, so every step starts from the order abc.
    HWND top = Make("top", WS_POPUP | WS_VISIBLE);
    HWND a = Make("a", WS_CHILD | WS_VISIBLE, top, 1);
    HWND b = Make("b", WS_CHILD | WS_VISIBLE, top, 2);
    HWND k = Make("c", WS_CHILD | WS_VISIBLE, top, 3);
    c.step(top, a, b, k);
    EXPECT_EQ(SiblingWalk(top), c.order) << c.what;
    // All three children overlap at (20, 30): the one on top is hit.
    std::string hit(1, '?');
    // Size 2 takes one letter and the terminator, which lands on the string's own. Without a hit
    // the '?' stays and the check fails. The point also lies inside a when a case has moved it to
    // (5, 5) with size 50 by 50.
    if (HWND h = ChildWindowFromPoint(top, POINT{20, 30})) GetWindowTextA(h, hit.data(), 2);
    if (c.order[0] != 'd') {
      EXPECT_EQ(hit[0], c.order[0]) << c.what;
    }
    DestroyWindow(top);
  }
}

TEST_F(Windows, NewTopLevelWindowsGoOnTopOfEachOther) {
  HWND a = Make("a", WS_POPUP);
  HWND b = Make("b", WS_POPUP);
  EXPECT_EQ(GetTopWindow(nullptr), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  // Their children still lie in creation order.
  HWND b1 = Make("b1", WS_CHILD, b);
  HWND b2 = Make("b2", WS_CHILD, b);
  // GW_CHILD gives the uppermost child, which is the first one made, the opposite of the top-level
  // order checked above.
  EXPECT_EQ(GetWindow(b, GW_CHILD), b1);
  EXPECT_EQ(GetWindow(b1, GW_HWNDNEXT), b2);
  EXPECT_EQ(GetWindow(b2, GW_HWNDPREV), b1);
}

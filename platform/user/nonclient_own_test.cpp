// Windows that run their own non-client area: the default procedure draws non-client pixels only
// for WM_NCPAINT, the menu bar and its keys, hit testing, mouse routing and cursors follow the
// window's own answers, TrackPopupMenu's message filter; and the keyboard and wide-character
// window functions these windows use.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "pfi/clock.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"

namespace ui = pf::uidriver;

namespace {

// Tests compare pixels with this colour exactly, so a single default drawing call over a probed
// pixel makes them fail.
constexpr COLORREF kOwnPixels = RGB(200, 0, 200);
// Shared by all windows of the class, so a test clears it just before the step whose messages it
// checks.
std::vector<UINT> g_ownSeen;
int g_ownInset = 0;             // WM_NCCALCSIZE insets of "OwnNc" windows (0: the default answer)
LRESULT g_ownHit = HTNOWHERE;   // a fixed WM_NCHITTEST answer (HTNOWHERE: the default answer)

// Paints its whole non-client area in one colour when WM_NCPAINT arrives, and nothing else.
LRESULT CALLBACK OwnNcProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  g_ownSeen.push_back(m);
  switch (m) {
    case WM_NCPAINT: {
      // The window DC has its origin at the window's corner, hence the rectangle from (0, 0). It
      // covers the client area too, which is filled as well.
      HDC dc = GetWindowDC(h);
      RECT wr;
      GetWindowRect(h, &wr);
      RECT all{0, 0, wr.right - wr.left, wr.bottom - wr.top};
      HBRUSH b = CreateSolidBrush(kOwnPixels);
      FillRect(dc, &all, b);
      DeleteObject(b);
      ReleaseDC(h, dc);
      return 0;
    }
    case WM_NCCALCSIZE:
      if (g_ownInset) {
        // lp points to a RECT or to an NCCALCSIZE_PARAMS, whose first member is a RECT, so one
        // cast serves both forms.
        RECT* r = reinterpret_cast<RECT*>(lp);
        InflateRect(r, -g_ownInset, -g_ownInset);
        return 0;
      }
      break;
    case WM_NCHITTEST:
      if (g_ownHit != HTNOWHERE) return g_ownHit;
      break;
  }
  return DefWindowProcA(h, m, wp, lp);
}

// Reads one pixel in window coordinates, so points on the frame, caption and menu bar can be
// probed.
COLORREF At(HWND w, int x, int y) {
  HDC dc = GetWindowDC(w);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return c;
}

class OwnNonClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnNcProc;
    // A system colour stands in for a brush as its index plus one, which keeps index 0 apart from
    // a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = "OwnNc";
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    ASSERT_NE(0, RegisterClassA(&wc));
    g_ownSeen.clear();
    g_ownInset = 0;
    g_ownHit = HTNOWHERE;
  }
  void TearDown() override {
    // Newest first, so children and owned windows go before the windows they depend on. IsWindow
    // skips those already gone and null handles from a failed creation. The class can be
    // unregistered only once its windows are destroyed, and the next SetUp registers the same name
    // again.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    ui::Pump();
    UnregisterClassA("OwnNc", nullptr);
    pf::clock::UseReal();
  }
  HWND Make(DWORD style, int x, int y, int w, int h, HMENU menu = nullptr, HWND parent = nullptr) {
    HWND hwnd = CreateWindowExA(0, "OwnNc", "Own", style, x, y, w, h, parent, menu, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    made.push_back(hwnd);
    ui::Pump();
    return hwnd;
  }
  std::vector<HWND> made;
  ui::ModalSession modal;
};

// The popup belongs to the bar once appended, and a bar attached to a window is destroyed with it,
// so callers that pass it to Make free nothing.
HMENU FileMenu() {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 101, "&Open");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  return bar;
}

TEST_F(OwnNonClient, AWindowPaintingItsOwnFrameKeepsItsPixels) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, FileMenu());
  HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 100, 200, 150);
  const int f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION);
  // By LayoutFrame the frame is 4 wide, the caption with its line takes rows 4 to 22 and the menu
  // bar rows 23 to 41. Row 7 is thus in the caption and row 28 in the bar. Column 150 lies between
  // the system box and the buttons, which start at 244.
  const POINT caption{150, f + 3}, bar{30, f + cap + 5};
  auto Own = [&](const char* when) {
    EXPECT_EQ(At(w, caption.x, caption.y), kOwnPixels) << "caption, " << when;
    EXPECT_EQ(At(w, bar.x, bar.y), kOwnPixels) << "menu bar, " << when;
  };
  SetActiveWindow(w);
  ui::Pump();
  Own("activated");
  SetActiveWindow(other);
  ui::Pump();
  Own("deactivated");
  SetActiveWindow(w);
  SetWindowTextA(w, "A new caption");
  ui::Pump();
  Own("after a text change");
  // A press on the minimise button that leaves it before the release: pushed and released again.
  RECT wr;
  GetWindowRect(w, &wr);
  // LayoutOf answers in window coordinates, so the window's origin is added for the mouse. In this
  // 300-wide window the button spans columns 244 to 260, or 344 to 360 on screen.
  POINT minButton = ui::Centre(pf::user::LayoutOf(w).minButton);
  minButton.x += wr.left;
  minButton.y += wr.top;
  ASSERT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(minButton.x, minButton.y)), HTMINBUTTON);
  // TrackCaptionButton redraws through WM_NCPAINT when the button goes down and again when the
  // mouse leaves it. A release off the button makes it answer false, so no SC_MINIMIZE is sent and
  // the window stays open.
  ui::MouseDown(minButton);
  ui::MouseMove(POINT{wr.left + 150, wr.top + 120});
  ui::MouseUp(POINT{wr.left + 150, wr.top + 120});
  ui::Pump();
  EXPECT_FALSE(IsIconic(w));
  Own("after a caption-button press");
  // The menu bar's item is highlighted while its popup is open, then the command is chosen.
  g_ownSeen.clear();
  ASSERT_TRUE(ui::ChooseMenu(w, {"File", "Open"}));
  Own("after a popup menu");
  EXPECT_NE(std::find(g_ownSeen.begin(), g_ownSeen.end(), static_cast<UINT>(WM_NCPAINT)), g_ownSeen.end());
}

TEST_F(OwnNonClient, MenuKeysArriveAsSystemCommandsAndTheBarNeedsAnAttachedMenu) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  SetActiveWindow(w);
  ui::Pump();
  RECT c;
  GetClientRect(w, &c);
  const int f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION);
  // With a frame of 4 and a caption of 19 this is 200 - 8 - 19 = 173; a menu bar would take
  // another 19 rows.
  EXPECT_EQ(c.bottom, 200 - 2 * f - cap) << "no menu attached: no menu bar";
  EXPECT_EQ(GetMenu(w), nullptr);
  struct Sys {
    UINT cmd;
    LPARAM lp;
  };
  std::vector<Sys> seen;
  // The window answers the menu commands itself, so no menu loop starts.
  SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
  // Static because a lambda turned into a plain function pointer can't capture. It must be read
  // before the procedure is replaced, or the new one would call itself.
  static WNDPROC base = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC));
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // The low four bits of a system command carry extra data, such as the hit code in SC_MOUSEMENU
    // + hit, so they are masked off before comparing.
    if (m == WM_SYSCOMMAND && ((wp & 0xFFF0) == SC_KEYMENU || (wp & 0xFFF0) == SC_MOUSEMENU)) {
      reinterpret_cast<std::vector<Sys>*>(GetWindowLongPtrA(h, GWLP_USERDATA))->push_back({static_cast<UINT>(wp & 0xFFF0), lp});
      return 0;
    }
    return CallWindowProcA(base, h, m, wp, lp);
  }));
  ui::Key(VK_MENU);
  ui::Key(VK_F10);
  ui::Key('F', ui::kAlt);
  RECT wr;
  GetWindowRect(w, &wr);
  // With a frame of 4 this is (9, 9) in the window, inside the box that LayoutFrame puts at 5 to
  // 21.
  ui::Click(POINT{wr.left + f + 5, wr.top + f + 5});  // the system box
  ui::Pump();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].cmd, static_cast<UINT>(SC_KEYMENU));
  EXPECT_EQ(seen[0].lp, 0);
  EXPECT_EQ(seen[1].cmd, static_cast<UINT>(SC_KEYMENU));
  EXPECT_EQ(seen[2].cmd, static_cast<UINT>(SC_KEYMENU));
  EXPECT_EQ(seen[2].lp, 'f');
  EXPECT_EQ(seen[3].cmd, static_cast<UINT>(SC_MOUSEMENU));
}

TEST_F(OwnNonClient, ClientAreaHitsRoutingAndCursorsFollowTheWindowsAnswers) {
  // Set before Make, since WM_NCCALCSIZE arrives during creation. Ten pixels off each side turn
  // 200 by 150 into 180 by 130 and move the client origin from 100 to 110.
  g_ownInset = 10;
  HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
  RECT c;
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 180);
  EXPECT_EQ(c.bottom, 130);
  POINT o{0, 0};
  ClientToScreen(w, &o);
  EXPECT_EQ(o.x, 110);
  EXPECT_EQ(o.y, 110);
  // A window below and a transparent one above it: the click reaches the one below.
  g_ownInset = 0;
  HWND below = Make(WS_POPUP | WS_VISIBLE, 400, 100, 100, 100);
  HWND above = Make(WS_POPUP | WS_VISIBLE, 400, 100, 100, 100);
  g_ownHit = HTTRANSPARENT;
  EXPECT_EQ(WindowFromPoint(POINT{450, 150}), nullptr) << "both answer HTTRANSPARENT";
  g_ownHit = HTNOWHERE;
  // Only the upper window stays transparent now; the lower one is back to the default hit test.
  SetWindowLongPtrA(above, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_NCHITTEST) return HTTRANSPARENT;
    return OwnNcProc(h, m, wp, lp);
  }));
  EXPECT_EQ(WindowFromPoint(POINT{450, 150}), below);
  g_ownSeen.clear();
  ui::Click(POINT{450, 150});
  ui::Pump();
  EXPECT_NE(std::find(g_ownSeen.begin(), g_ownSeen.end(), static_cast<UINT>(WM_LBUTTONDOWN)), g_ownSeen.end());
  // Cursors by hit code: sizing borders get the sizing cursors, the client the class cursor.
  struct Cur {
    LRESULT hit;
    LPCSTR cursor;
  } cursors[] = {{HTLEFT, IDC_SIZEWE},      {HTBOTTOM, IDC_SIZENS},       {HTTOPLEFT, IDC_SIZENWSE},
                 {HTBOTTOMLEFT, IDC_SIZENESW}, {HTCAPTION, IDC_ARROW},   {HTCLIENT, IDC_IBEAM}};
  for (const Cur& k : cursors) {
    // Cleared for each row, so a cursor left by the row before can't satisfy the check.
    SetCursor(nullptr);
    SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(k.hit, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, k.cursor)) << k.hit;
  }
}

// The message filter rewrites Right into a press at (0, 0), which closes the popup.
HHOOK g_filter;
std::vector<int> g_filterCodes;
// The hook gets a pointer to the menu loop's own MSG, so edits made here are what the loop sees
// next. The position must change along with the message, as a press is judged by where it falls.
LRESULT CALLBACK RewriteRight(int code, WPARAM wp, LPARAM lp) {
  auto* m = reinterpret_cast<MSG*>(lp);
  if (code == MSGF_MENU && m->message == WM_KEYDOWN && m->wParam == VK_RIGHT) {
    g_filterCodes.push_back(code);
    m->message = WM_LBUTTONDOWN;
    m->wParam = 0;
    m->lParam = 0;
    m->pt = POINT{0, 0};
  }
  return CallNextHookEx(g_filter, code, wp, lp);
}

TEST_F(OwnNonClient, TrackPopupMenuActsOnTheMessageAsTheFilterHookChangedIt) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  SetActiveWindow(w);
  ui::Pump();
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 7, "&Seven");
  g_filterCodes.clear();
  g_filter = SetWindowsHookExA(WH_MSGFILTER, RewriteRight, nullptr, GetCurrentThreadId());
  int idle = 0;
  // The first idle call queues the key and lets the loop go on; a second call means the popup is
  // still open. An idle count of 1 therefore shows that the rewritten press ended the loop.
  ui::PopupMenuAnswer([&](const std::vector<pf::user::OpenMenu>&) {
    if (idle++ > 0) return false;  // not closed by the rewritten message: cancel
    ui::Key(VK_RIGHT);
    return true;
  });
  UINT id = static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD, 600, 400, 0, w, nullptr));
  UnhookWindowsHookEx(g_filter);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(idle, 1) << "the press outside the popup closed it";
  EXPECT_EQ(g_filterCodes, std::vector<int>{MSGF_MENU});
  DestroyMenu(popup);
}

TEST_F(OwnNonClient, KeyboardLookupsAndWideCreation) {
  // The low word is the scan code and bit 16 means Shift is needed: 'a' gives 0x1E and 'A'
  // 0x1001E. Characters without a key give all ones.
  struct Oem {
    char ch;
    DWORD result;
  } oems[] = {{'a', 0x1E}, {'A', 0x1001E}, {'[', 0x1A}, {'{', 0x1001A}, {'|', 0x1002B}, {'<', 0x10033},
              {'\x01', 0xFFFFFFFF}, {'\xE9', 0xFFFFFFFF}};
  // The cast to unsigned char keeps '\xE9' from being sign-extended where char is signed.
  for (const Oem& k : oems) EXPECT_EQ(OemKeyScan(static_cast<unsigned char>(k.ch)), k.result) << int(k.ch);
  BYTE keys[256] = {};
  WORD ch = 0;
  EXPECT_EQ(ToAscii('F', 0x21, keys, &ch, 0), 1);
  EXPECT_EQ(ch, 'f');
  // The high bit of an entry marks the key as held; it stays set for the calls below, so the '['
  // key gives '{'.
  keys[VK_SHIFT] = 0x80;
  EXPECT_EQ(ToAscii('F', 0x21, keys, &ch, 0), 1);
  EXPECT_EQ(ch, 'F');
  EXPECT_EQ(ToAscii(VK_OEM_4, 0x1A, keys, &ch, 0), 1);
  EXPECT_EQ(ch, '{');
  EXPECT_EQ(ToAscii(VK_SHIFT, 0x2A, keys, &ch, 0), 0);
  EXPECT_EQ(ToAscii('F', 0x21, keys, nullptr, 0), 0);

  const WCHAR title[] = {'C', 'a', 'f', 0xE9, 0};
  const WCHAR own[] = {'O', 'w', 'n', 'N', 'c', 0}, none[] = {'N', 'o', 'n', 'e', 0}, x[] = {'x', 0};
  HWND w = CreateWindowExW(0, own, title, WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  made.push_back(w);
  char text[16] = {};
  GetWindowTextA(w, text, sizeof text);
  EXPECT_EQ(std::string(text), "Caf\xE9");
  char cls[16] = {};
  GetClassNameA(w, cls, sizeof cls);
  EXPECT_EQ(std::string(cls), "OwnNc");
  ATOM atom = static_cast<ATOM>(GetClassLongA(w, GCW_ATOM));
  // An atom travels in the low word of the name pointer, so the wide call must not read it as a
  // string.
  HWND byAtom = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(atom)), nullptr, WS_POPUP, 0, 0,
                                10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(byAtom, nullptr) << "a class atom passes unchanged";
  made.push_back(byAtom);
  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, none, x, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

}  // namespace

// Tests of the first half of the common controls: a shown parent window that records the
// notifications and commands its controls send, and answers them as a test says.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pfi/clock.h"
#include "pfi/paint.h"
#include "pfi/uidriver.h"
#include "pftest.h"

namespace cc1test {

struct Event {
  UINT msg;   // WM_NOTIFY, WM_COMMAND, WM_HSCROLL, WM_VSCROLL
  UINT code;  // notification code, or the scroll code / command's notification
  UINT_PTR id;
  HWND from;
  int value;  // scroll position, NMUPDOWN iPos ...
};

inline std::vector<Event> g_events;
inline std::function<LRESULT(NMHDR*)> g_onNotify;

inline LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<NMHDR*>(lp);
      int value = 0;
      if (n->code == UDN_DELTAPOS) value = reinterpret_cast<NMUPDOWN*>(n)->iPos;
      g_events.push_back({m, n->code, n->idFrom, n->hwndFrom, value});
      return g_onNotify ? g_onNotify(n) : 0;
    }
    case WM_COMMAND:
      g_events.push_back({m, HIWORD(wp), LOWORD(wp), reinterpret_cast<HWND>(lp), 0});
      return 0;
    case WM_PAINT:
      if (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) {  // children of this class show their text
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        char text[64] = {};
        GetWindowTextA(h, text, sizeof text);
        SetBkMode(dc, TRANSPARENT);
        r.left += 3;
        DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
        EndPaint(h, &ps);
        return 0;
      }
      break;
    case WM_SETTEXT:
      InvalidateRect(h, nullptr, TRUE);
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      g_events.push_back({m, LOWORD(wp), 0, reinterpret_cast<HWND>(lp), static_cast<short>(HIWORD(wp))});
      return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = ParentProc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1));
      wc.lpszClassName = "Cc1Parent";
      ASSERT_TRUE(RegisterClassA(&wc));
      registered = true;
    }
    parent_ = CreateWindowExA(0, "Cc1Parent", "Controls", WS_OVERLAPPEDWINDOW, 20, 20, 480, 360, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_TRUE(parent_);
    ShowWindow(parent_, SW_SHOW);
    pf::uidriver::Pump();
    g_events.clear();
  }
  void TearDown() override {
    g_onNotify = nullptr;
    if (IsWindow(parent_)) DestroyWindow(parent_);
    pf::uidriver::Pump();
    g_events.clear();
  }
  HWND Make(const char* cls, DWORD style, int x, int y, int w, int h, int id, const char* text = nullptr) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // Codes of the recorded events of one kind of message.
  std::vector<UINT> Codes(UINT msg) const {
    std::vector<UINT> out;
    for (const Event& e : g_events)
      if (e.msg == msg) out.push_back(e.code);
    return out;
  }
  HWND parent_ = nullptr;
};

}  // namespace cc1test

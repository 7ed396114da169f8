// How fast the real display is, on a private X server (not a test; run bin/pfx11_bench):
//  - a full-screen repaint: a screen-sized window painted anew until its pixels are on the server;
//  - typing: a key event sent to the X window until the edit control's new character is on the
//    server (the server's event, the layer's input path, the edit's painting, the composition).
// Each is measured 100 times; the median, the 90th percentile and the worst are printed, in ms.
#include <stdlib.h>
#include <windows.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pfi/display.h"
#include "xvfb_session.h"

namespace {

COLORREF g_fill = RGB(0, 0, 128);

LRESULT CALLBACK BenchProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HBRUSH b = CreateSolidBrush(g_fill);
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

// Empties the thread's message queue and returns without waiting; the null window handle takes
// messages for every window of this thread.
void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

double Ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Takes its own copy of the times because it sorts them; the list must not be empty. With 100 runs
// the sorted entries printed are v[50], v[90] and v[99].
void Report(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("%-44s median %6.2f ms   90%% %6.2f ms   worst %6.2f ms   (%zu runs)\n", what, v[v.size() / 2],
              v[v.size() * 9 / 10], v.back(), v.size());
}

// Looks only at the root's direct children for a WM_NAME of exactly "Atrium", the title OpenX
// gives its window. Returns 0 when there is none.
xcb_window_t FindScreenWindow(xcb_connection_t* c) {
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t found = 0;
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, s->root), nullptr);
  xcb_window_t* kids = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    // The 64 counts four-byte units, so up to 256 bytes of the title are read. The value has no
    // terminating zero, hence the explicit length below.
    auto* p = xcb_get_property_reply(c, xcb_get_property(c, 0, kids[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
    if (p && std::string(static_cast<const char*>(xcb_get_property_value(p)), xcb_get_property_value_length(p)) == "Atrium")
      found = kids[i];
    free(p);
  }
  free(tree);
  return found;
}

}  // namespace

int main() {
  pf::x11test::XvfbSession xvfb;
  std::string why;
  // Without a private server there is nothing to measure, which counts as a skip and not as a
  // failure.
  if (!xvfb.Start(why)) {
    std::printf("skipped: %s\n", why.c_str());
    return 0;
  }
  char home[] = "/tmp/pfx11bench.XXXXXX";
  if (!mkdtemp(home)) return 1;
  // Set before the first window is made: the back end takes the server's name from DISPLAY when it
  // starts, and so does the xcb_connect below.
  setenv("PF_HOME", home, 1);
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("PF_DISPLAY", "x11", 1);
  volatile auto keepControls = &DefDlgProcA;  // the Edit class comes with the dialog library
  (void)keepControls;

  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = BenchProc;
  wc.lpszClassName = "X11Bench";
  RegisterClassExA(&wc);
  HWND full = CreateWindowExA(0, "X11Bench", "", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                              GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
  UpdateWindow(full);
  Pump();
  pf::user::DisplayBackend* d = pf::user::CurrentDisplay();
  // Flush returns true only after the owner has presented this program's composed layer, so
  // success shows that the X window is open and drawn.
  if (!d || !d->Flush(5000)) {
    std::printf("the X back end did not start\n");
    return 1;
  }
  std::vector<double> repaint;
  for (int i = 0; i < 100; ++i) {
    // The colour must change on each run: ComposeOwn publishes only tiles that differ from the
    // layer, so the same colour again would send nothing to the server.
    g_fill = (i & 1) ? RGB(0, 128, 128) : RGB(128, 0, 64);
    auto t0 = std::chrono::steady_clock::now();
    InvalidateRect(full, nullptr, TRUE);
    // Sends WM_PAINT straight to BenchProc, so the timed part needs no message pump.
    UpdateWindow(full);
    d->Flush(1000);
    repaint.push_back(Ms(t0, std::chrono::steady_clock::now()));
  }
  Report("full-screen repaint (1024x768) to the server", repaint);
  DestroyWindow(full);
  Pump();

  HWND top = CreateWindowExA(0, "#32770", "Typing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 200, nullptr,
                             nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 560, 24,
                              top, nullptr, nullptr, nullptr);
  SetFocus(edit);
  UpdateWindow(top);
  Pump();
  d->Flush(2000);
  // A second connection makes the bench an ordinary X client, so its keys reach the back end
  // through the server.
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  xcb_window_t target = FindScreenWindow(c);
  xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, 'a');
  xcb_keycode_t code = codes ? codes[0] : 0;
  free(codes);
  if (!target || !code) {
    std::printf("no X window or no key code for 'a'\n");
    return 1;
  }
  std::vector<double> typing;
  for (int i = 0; i < 100; ++i) {
    int before = GetWindowTextLengthA(edit);
    auto t0 = std::chrono::steady_clock::now();
    // The press goes first: Run drops a release queued just before a press of the same key and
    // time, and all these events carry time 0.
    for (uint8_t type : {uint8_t{XCB_KEY_PRESS}, uint8_t{XCB_KEY_RELEASE}}) {
      xcb_key_press_event_t k{};
      k.response_type = type;
      k.detail = code;
      k.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      k.event = target;
      k.same_screen = 1;
      // The mask matches events the back end's window selects. The server marks sent events with
      // the top bit of the type, which HandleEvent masks off.
      xcb_send_event(c, 0, target, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE, reinterpret_cast<const char*>(&k));
    }
    // Requests are only buffered until here; without the flush the loop below would wait for keys
    // never sent.
    xcb_flush(c);
    while (GetWindowTextLengthA(edit) == before) {
      // The 5 ms limit makes the text length be checked again even when no message arrives.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      Pump();
    }
    Pump();
    d->Flush(1000);
    typing.push_back(Ms(t0, std::chrono::steady_clock::now()));
    // Clears the edit after runs 40 and 80, outside the timed part, so the text stays at 40
    // characters or fewer.
    if (i % 40 == 39) SetWindowTextA(edit, "");
  }
  Report("a typed character in an edit, to the server", typing);
  xcb_key_symbols_free(syms);
  xcb_disconnect(c);
  std::string rm = std::string("rm -rf ") + home;
  return std::system(rm.c_str()) == 0 ? 0 : 1;
}

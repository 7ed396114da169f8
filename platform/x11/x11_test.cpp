// The real display on a private X server: what the X window shows against the layer's own
// snapshot, keys and clicks sent through the server reaching controls, the clipboard both ways,
// closing the window ending the session, and a second program sharing the screen.
#include <gtest/gtest.h>
#include <windows.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pfi/display.h"
#include "pfi/gdi_internal.h"
#include "pfi/paint.h"
#include "pfi/window.h"
#include "pftest.h"
#include "xvfb_session.h"

namespace xt = pf::x11test;

namespace {

xt::XvfbSession* g_xvfb = nullptr;
std::string g_skip;
std::vector<std::pair<UINT, WPARAM>> g_endSession;
LRESULT g_queryAnswer = TRUE;

LRESULT CALLBACK TopProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_QUERYENDSESSION) {
    g_endSession.push_back({m, wp});
    return g_queryAnswer;
  }
  if (m == WM_ENDSESSION) g_endSession.push_back({m, wp});
  return DefWindowProcA(h, m, wp, lp);
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Pumps messages until `done` holds or 120 s pass.
template <typename F>
bool PumpUntil(F done) {
  // The bound only keeps a broken display from hanging the test: a loaded machine may be slow.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs host tools written as a line: commands joined by "&&", each an argument vector split at
// blanks (quotes group), leading NAME=value words setting its environment. No shell reads it.
int Shell(const std::string& line) {
  size_t at = 0;
  while (at <= line.size()) {
    size_t end = line.find("&&", at);
    if (end == std::string::npos) end = line.size();
    std::vector<std::string> words = pftest::Words(line.substr(at, end - at));
    at = end + 2;
    pftest::RunOptions o;
    while (!words.empty() && words[0].find('=') != std::string::npos && words[0][0] != '-') {
      o.env.push_back(words[0]);
      words.erase(words.begin());
    }
    if (words.empty()) continue;
    int rc = pftest::Run(words, o).code;
    if (rc != 0) return rc;
  }
  return 0;
}

std::string WindowTextOf(HWND h) {
  char buf[256] = "";
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

// A peer program run on a thread of its own, its output and error output into `out`; one still
// running when the object goes (a test that stopped early) is ended by the process id it wrote to
// `pidFile`.
class PeerProcess {
 public:
  PeerProcess(std::vector<std::string> argv, std::vector<std::string> env, std::string out, std::string pidFile)
      : pidFile_(std::move(pidFile)) {
    thread_ = std::thread([this, argv = std::move(argv), env = std::move(env), out = std::move(out)] {
      pftest::RunOptions o;
      o.env = env;
      o.out = out;
      o.err = pftest::RunOptions::kWithOut;
      status_ = pftest::Run(argv, o).code;
    });
  }
  ~PeerProcess() {
    if (!thread_.joinable()) return;
    End();
    thread_.join();
  }
  void End() {
    std::ifstream f(pidFile_);
    int pid = 0;
    if (f >> pid && pid > 0) kill(pid, SIGTERM);
  }
  int Wait() {
    if (thread_.joinable()) thread_.join();
    return status_;
  }

 private:
  std::string pidFile_;
  std::thread thread_;
  int status_ = -1;
};

class X11Display : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_xvfb = new xt::XvfbSession;
    std::string why;
    if (!g_xvfb->Start(why)) {
      g_skip = why;
      return;
    }
    if (!xt::OnPath("xdotool") || !xt::OnPath("xwd")) {
      g_skip = "xdotool or xwd is not installed (Debian packages xdotool, x11-apps)";
      return;
    }
    setenv("DISPLAY", g_xvfb->display().c_str(), 1);
    setenv("PF_DISPLAY", "x11", 1);
    unsetenv("PF_SCREEN");
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TopProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "X11TestTop";
    RegisterClassExA(&wc);
    volatile auto keepControls = &DefDlgProcA;  // the control classes come with the dialog library
    (void)keepControls;
  }
  static void TearDownTestSuite() {
    delete g_xvfb;
    g_xvfb = nullptr;
  }
  void SetUp() override {
    if (!g_skip.empty()) GTEST_SKIP() << g_skip;
  }
  void TearDown() override {
    for (HWND h : made_) DestroyWindow(h);
    Pump();
  }

  HWND Top(const char* title, int x, int y, int w, int h) {
    HWND t = CreateWindowExA(0, "X11TestTop", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                             nullptr, nullptr);
    made_.push_back(t);
    return t;
  }
  HWND Edit(HWND parent, int id, const char* text, int x, int y) {
    return CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, x, y, 200,
                           24, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // Everything painted and on the X server.
  void Settle() {
    Pump();
    pf::user::DisplayBackend* d = pf::user::CurrentDisplay();
    ASSERT_NE(nullptr, d) << "the X back end did not start";
    ASSERT_TRUE(d->Flush(5000));
  }
  // The X window as xwd dumps it.
  xt::XwdPicture Screenshot(const std::string& name) {
    std::string file = pftest::LayerHome() + "/" + name + ".xwd";
    EXPECT_EQ(0, Shell("xwd -silent -name Atrium -out " + file));
    xt::XwdPicture p;
    std::string why;
    EXPECT_TRUE(xt::ReadXwd(file, p, why)) << why;
    return p;
  }

  std::vector<HWND> made_;
};

// Compares the X window's pixels with the layer's own picture of the screen; on a difference the
// two are left as PNG files in the layer home and the first differing pixel is named.
void ExpectSameAsLayer(const xt::XwdPicture& x, const std::string& name) {
  std::string layerPng = pftest::LayerHome() + "/" + name + "-layer.png";
  ASSERT_TRUE(pf::user::SnapshotScreen(layerPng));
  std::ifstream f(layerPng, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  std::vector<uint32_t> layer;
  ASSERT_TRUE(pf::gdi::DecodePng(bytes, w, h, layer));
  ASSERT_EQ(w, x.width);
  ASSERT_EQ(h, x.height);
  size_t diff = 0, first = 0;
  for (size_t i = 0; i < layer.size(); ++i)
    if ((layer[i] & 0xFFFFFF) != x.bgrx[i] && !diff++) first = i;
  if (diff) {
    auto s = pf::gdi::NewSurface(x.width, x.height);
    std::copy(x.bgrx.begin(), x.bgrx.end(), s->bits);
    std::ofstream o(pftest::LayerHome() + "/" + name + "-x.png", std::ios::binary);
    auto png = pf::gdi::EncodePng(*s);
    o.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  EXPECT_EQ(0u, diff) << diff << " pixels differ, the first at (" << first % w << ", " << first / w << "): layer "
                      << std::hex << (layer[first] & 0xFFFFFF) << ", X " << x.bgrx[first];
}

TEST_F(X11Display, ScreenshotMatchesTheLayersPictureAfterChanges) {
  HWND a = Top("First window", 40, 30, 420, 260);
  Edit(a, 101, "Some text in an edit", 20, 20);
  CreateWindowExA(0, "Button", "&Push me", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 60, 100, 28, a, nullptr, nullptr,
                  nullptr);
  HWND b = Top("Second window", 300, 200, 380, 240);
  Edit(b, 102, "Over the first one", 10, 10);
  UpdateWindow(a);
  UpdateWindow(b);
  Settle();
  ExpectSameAsLayer(Screenshot("two-windows"), "two-windows");

  // Moves, a window coming to the top and one going away all reach the X window.
  SetWindowPos(a, HWND_TOP, 120, 90, 0, 0, SWP_NOSIZE);
  SetWindowTextA(b, "Second window, renamed");
  Settle();
  ExpectSameAsLayer(Screenshot("moved"), "moved");
  ShowWindow(b, SW_HIDE);
  Settle();
  ExpectSameAsLayer(Screenshot("hidden"), "hidden");
}

// The screenshot tool: the screen window as a PNG with the layer's own picture; a clear error,
// with its connection to the server closed, where no screen window appears or the file cannot be
// written.
TEST_F(X11Display, TheScreenshotToolWritesTheScreenWindowOrSaysWhyNot) {
  HWND a = Top("Shot window", 60, 40, 400, 240);
  Edit(a, 301, "Taken by the tool", 20, 20);
  UpdateWindow(a);
  Settle();
  xt::XvfbSession bare;  // a server of its own, where no program shows a screen window
  std::string why;
  ASSERT_TRUE(bare.Start(why)) << why;
  const std::string home = pftest::LayerHome();
  const struct {
    std::string display, out, seconds;
    int code;
    const char* said;  // how the error message starts (null: it succeeds)
  } cases[] = {
      {g_xvfb->display(), home + "/tool-shot.png", "20", 0, nullptr},
      {bare.display(), home + "/tool-none.png", "0.5", 1, "pfxshot: no screen window appeared"},
      {g_xvfb->display(), home + "/no-such-folder/tool-shot.png", "20", 1, "pfxshot: cannot write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    pftest::RunOptions o;
    o.env = {"DISPLAY=" + c.display};
    o.err = pftest::RunOptions::kWithOut;
    pftest::RunResult r = pftest::Run({pftest::ProgramDir() + "/pfxshot", c.out, c.seconds}, o);
    EXPECT_EQ(r.code, c.code) << r.out;
    // The sanitizer builds report whatever the tool left open (a leak, not a different code).
    EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
    std::ifstream f(c.out, std::ios::binary);
    if (c.said) {
      EXPECT_EQ(r.out.rfind(c.said, 0), 0u) << r.out;
      EXPECT_FALSE(f.good()) << "a picture was written";
      continue;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    xt::XwdPicture shot;
    std::vector<uint32_t> px;
    ASSERT_TRUE(pf::gdi::DecodePng(bytes, shot.width, shot.height, px)) << bytes.size() << " bytes";
    for (uint32_t v : px) shot.bgrx.push_back(v & 0xFFFFFF);
    ExpectSameAsLayer(shot, "tool-shot");
  }
}

TEST_F(X11Display, KeysAndClicksThroughTheServerReachTheRightControl) {
  HWND t = Top("Input", 0, 0, 500, 300);
  HWND first = Edit(t, 201, "", 20, 20);
  HWND second = Edit(t, 202, "", 20, 80);
  std::atomic<int> clicks{0};
  SetFocus(first);
  UpdateWindow(t);
  Settle();
  RECT r;
  GetWindowRect(second, &r);
  // A click into the second edit moves the focus there; typed keys then fill it.
  std::string at = std::to_string(r.left + 30) + " " + std::to_string(r.top + 10);
  ASSERT_EQ(0, Shell("xdotool mousemove " + at + " click 1"));
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == second; }));
  ASSERT_EQ(0, Shell("xdotool type --delay 5 'Hi there' && xdotool key shift+1 BackSpace exclam"));
  EXPECT_TRUE(PumpUntil([&] { return WindowTextOf(second) == "Hi there!"; })) << WindowTextOf(second);
  EXPECT_EQ("", WindowTextOf(first));
  // A double click by the layer's own rule selects the word under the pointer; typing replaces it.
  ASSERT_EQ(0, Shell("xdotool mousemove " + std::to_string(r.left + 8) + " " + std::to_string(r.top + 10) +
                   " click --repeat 2 --delay 40 1"));
  ASSERT_EQ(0, Shell("xdotool type 'Oh '"));
  EXPECT_TRUE(PumpUntil([&] { return WindowTextOf(second) == "Oh there!"; })) << WindowTextOf(second);
  // The wheel goes to the focus window, a notch at a time.
  std::vector<int> wheel;
  int watch = pf::user::AddMessageObserver([&](HWND h, UINT m, WPARAM wp, LPARAM) {
    if (m == WM_MOUSEWHEEL && h == second) wheel.push_back(static_cast<short>(HIWORD(wp)));
  });
  ASSERT_EQ(0, Shell("xdotool click 4 click 5 click 5"));
  EXPECT_TRUE(PumpUntil([&] { return wheel.size() >= 3; }));
  pf::user::RemoveMessageObserver(watch);
  EXPECT_EQ((std::vector<int>{120, -120, -120}), wheel);
  (void)clicks;
  Settle();
  ExpectSameAsLayer(Screenshot("typed"), "typed");
}

// The test's own X program on the clipboard: it takes or reads the CLIPBOARD selection.
class XClipboardPeer {
 public:
  XClipboardPeer() {
    c_ = xcb_connect(nullptr, nullptr);
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    w_ = xcb_generate_id(c_);
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, 0, w_, s->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual, XCB_CW_EVENT_MASK,
                      &mask);
    clip_ = Atom("CLIPBOARD");
    utf8_ = Atom("UTF8_STRING");
    prop_ = Atom("TEST_PROP");
    xcb_flush(c_);
  }
  ~XClipboardPeer() {
    stop_ = true;
    if (server_.joinable()) server_.join();
    xcb_disconnect(c_);
  }
  xcb_atom_t Atom(const char* n) {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(strlen(n)), n), nullptr);
    xcb_atom_t a = r->atom;
    free(r);
    return a;
  }
  xcb_window_t Window() const { return w_; }
  // Waits (bounded) until the clipboard has an owner other than `old` (none, or a peer that went).
  bool WaitForOwnerOtherThan(xcb_window_t old) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      auto* r = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clip_), nullptr);
      xcb_window_t owner = r ? r->owner : XCB_NONE;
      free(r);
      if (owner != XCB_NONE && owner != old) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Asks the selection's owner for UTF-8 text; "<none>" when refused or unanswered.
  std::string Read() {
    xcb_convert_selection(c_, w_, clip_, utf8_, prop_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      xcb_generic_event_t* e = xcb_poll_for_event(c_);
      if (!e) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      bool notify = (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
      xcb_atom_t prop = notify ? reinterpret_cast<xcb_selection_notify_event_t*>(e)->property : 0;
      free(e);
      if (!notify) continue;
      if (prop == XCB_ATOM_NONE) return "<none>";
      auto* p = xcb_get_property_reply(c_, xcb_get_property(c_, 1, w_, prop_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
      std::string text(static_cast<const char*>(xcb_get_property_value(p)), static_cast<size_t>(xcb_get_property_value_length(p)));
      free(p);
      return text;
    }
    return "<none>";
  }
  // Takes the selection with `text` (UTF-8) and serves requests for it on a thread of its own.
  void Own(const std::string& text) {
    xcb_set_selection_owner(c_, w_, clip_, XCB_CURRENT_TIME);
    free(xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, clip_), nullptr));  // done on the server
    server_ = std::thread([this, text] {
      while (!stop_) {
        xcb_generic_event_t* e = xcb_poll_for_event(c_);
        if (!e) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
          auto* q = reinterpret_cast<xcb_selection_request_event_t*>(e);
          xcb_selection_notify_event_t n{};
          n.response_type = XCB_SELECTION_NOTIFY;
          n.requestor = q->requestor;
          n.selection = q->selection;
          n.target = q->target;
          n.time = q->time;
          n.property = XCB_ATOM_NONE;
          if (q->target == utf8_) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, q->requestor, q->property, utf8_, 8,
                                static_cast<uint32_t>(text.size()), text.data());
            n.property = q->property;
          }
          xcb_send_event(c_, 0, q->requestor, 0, reinterpret_cast<const char*>(&n));
          xcb_flush(c_);
          ++served_;
        }
        free(e);
      }
    });
  }
  int served() const { return served_; }

 private:
  xcb_connection_t* c_;
  xcb_window_t w_;
  xcb_atom_t clip_, utf8_, prop_;
  std::thread server_;
  std::atomic<bool> stop_{false};
  std::atomic<int> served_{0};
};

bool SetLayerText(HWND owner, const std::string& text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  SetClipboardData(CF_TEXT, h);
  return CloseClipboard();
}

std::string LayerText() {
  if (!OpenClipboard(nullptr)) return "<not open>";
  std::string s = "<none>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    s = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return s;
}

TEST_F(X11Display, ClipboardTextTravelsBothWays) {
  HWND t = Top("Clipboard", 10, 10, 300, 200);
  Settle();
  // The layer's text offered to X programs: lines end in LF, Windows-1252 becomes UTF-8.
  ASSERT_TRUE(SetLayerText(t, "from the layer\r\ncaf\xE9"));
  Settle();  // the display has taken the selection by the time everything is on the server
  xcb_window_t peerWindow = XCB_NONE;
  {
    XClipboardPeer x;
    peerWindow = x.Window();
    ASSERT_TRUE(x.WaitForOwnerOtherThan(XCB_NONE)) << "the display never took the clipboard";
    EXPECT_EQ("from the layer\ncaf\xC3\xA9", x.Read());

    // Text an X program copied comes into the layer as CF_TEXT.
    x.Own("from X\nna\xC3\xAFve \xE2\x82\xAC 5");
    EXPECT_EQ("from X\r\nna\xEFve \x80 5", LayerText());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_GE(x.served(), 1);
  }
  // Once the layer copies again, X programs get the layer's text, not the old X text.
  ASSERT_TRUE(SetLayerText(t, "second copy"));
  Settle();
  XClipboardPeer y;
  // The display takes the clipboard back from the X program (which has gone) in its own time.
  ASSERT_TRUE(y.WaitForOwnerOtherThan(peerWindow)) << "the display never took the clipboard back";
  EXPECT_EQ("second copy", y.Read());
  EXPECT_EQ("second copy", LayerText());
}

// The window manager's close: WM_DELETE_WINDOW to the X window.
void CloseXWindow() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  auto atom = [&](const char* n) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(n)), n), nullptr);
    xcb_atom_t a = r->atom;
    free(r);
    return a;
  };
  xcb_window_t target = 0;
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, s->root), nullptr);
  xcb_window_t* kids = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    auto* p = xcb_get_property_reply(c, xcb_get_property(c, 0, kids[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
    if (p && std::string(static_cast<const char*>(xcb_get_property_value(p)), xcb_get_property_value_length(p)) == "Atrium")
      target = kids[i];
    free(p);
  }
  free(tree);
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = target;
  m.type = atom("WM_PROTOCOLS");
  m.data.data32[0] = atom("WM_DELETE_WINDOW");
  xcb_send_event(c, 0, target, 0, reinterpret_cast<const char*>(&m));
  // A round trip before letting go: the server then surely has the event.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
}

TEST_F(X11Display, ClosingTheXWindowEndsTheSessionUnlessAProgramRefuses) {
  Top("Session", 50, 50, 300, 200);
  Settle();
  g_endSession.clear();
  g_queryAnswer = FALSE;
  CloseXWindow();
  ASSERT_TRUE(PumpUntil([] { return g_endSession.size() >= 2; }));
  EXPECT_EQ(WM_QUERYENDSESSION, g_endSession[0].first);
  EXPECT_EQ(WM_ENDSESSION, g_endSession[1].first);
  EXPECT_EQ(static_cast<WPARAM>(FALSE), g_endSession[1].second);

  g_endSession.clear();
  g_queryAnswer = TRUE;
  CloseXWindow();
  MSG msg;
  bool quit = false;
  // The bound only keeps a broken back end from hanging the test.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!quit && std::chrono::steady_clock::now() < end) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) quit = true;
      DispatchMessageA(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(quit) << "no WM_QUIT after the session ended";
  ASSERT_EQ(2u, g_endSession.size());
  EXPECT_EQ(static_cast<WPARAM>(TRUE), g_endSession[1].second);
}

TEST_F(X11Display, ASecondProgramSharesTheScreenTheInputAndTheSessionsEnd) {
  HWND t = Top("First program", 0, 0, 400, 300);
  Settle();
  // The peer shows an edit at (500, 300), says "ready" and ends with 0 once its edit says "peer".
  std::string shot = pftest::LayerHome() + "/peer.png";
  PeerProcess peer({pftest::ProgramDir() + "/pfx11_peer", shot}, {}, pftest::LayerHome() + "/peer.out", shot + ".pid");
  std::string out;
  ASSERT_TRUE(PumpUntil([&] {
    std::ifstream f(pftest::LayerHome() + "/peer.out");
    std::getline(f, out);
    return out == "ready";
  })) << out;
  Settle();
  xt::XwdPicture x = Screenshot("shared");
  // The peer's window is where it said, pixel for pixel; this program's window is still there too.
  std::ifstream f(shot, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  std::vector<uint32_t> pic;
  ASSERT_TRUE(pf::gdi::DecodePng(bytes, w, h, pic));
  size_t diff = 0;
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w; ++i)
      if ((pic[static_cast<size_t>(y) * w + i] & 0xFFFFFF) != x.bgrx[static_cast<size_t>(y + 300) * x.width + 500 + i]) ++diff;
  EXPECT_EQ(0u, diff) << "pixels of the peer's window differ";
  RECT r;
  GetWindowRect(t, &r);
  pf::gdi::SurfaceRef mine = pf::user::WindowSurface(t);
  EXPECT_EQ(mine->row(10)[10] & 0xFFFFFF, x.bgrx[static_cast<size_t>(10) * x.width + 10]);

  // The keys are typed once the peer took the click on its edit.
  auto peerSaid = [&](const std::string& line) {
    return PumpUntil([&] {
      std::ifstream f(pftest::LayerHome() + "/peer.out");
      while (std::getline(f, out))
        if (out == line) return true;
      return false;
    });
  };
  ASSERT_EQ(0, Shell("xdotool mousemove 560 350 click 1"));
  ASSERT_TRUE(peerSaid("clicked")) << "the peer did not get the click: " << out;
  ASSERT_EQ(0, Shell("xdotool type peer"));
  EXPECT_TRUE(peerSaid("typed")) << "the peer did not get its keys: " << out;

  // Closing the X window ends the session of both programs.
  g_queryAnswer = TRUE;
  g_endSession.clear();
  CloseXWindow();
  bool quit = false;
  PumpUntil([&] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) quit = true;
      DispatchMessageA(&msg);
    }
    return quit;
  });
  EXPECT_TRUE(quit);
  EXPECT_EQ(0, peer.Wait()) << "the peer's session did not end (see " << pftest::LayerHome() << "/peer.out)";
}

}  // namespace

namespace {

// Whether the screen window of `display` shows the picture `png` at (x, y).
bool ShowsAt(const std::string& display, const std::string& png, int x, int y, std::string& why) {
  std::string file = pftest::LayerHome() + "/handover.xwd";
  if (Shell("DISPLAY=" + display + " xwd -silent -name Atrium -out " + file) != 0) {
    why = "no screen window";
    return false;
  }
  xt::XwdPicture shot;
  if (!xt::ReadXwd(file, shot, why)) return false;
  std::ifstream f(png, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  int w = 0, h = 0;
  std::vector<uint32_t> pic;
  if (!pf::gdi::DecodePng(bytes, w, h, pic)) {
    why = "no picture in " + png;
    return false;
  }
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      if ((pic[static_cast<size_t>(r) * w + c] & 0xFFFFFF) != shot.bgrx[static_cast<size_t>(r + y) * shot.width + x + c]) {
        why = "the window's pixels differ";
        return false;
      }
  return true;
}


TEST_F(X11Display, WhenTheProgramOwningTheScreenEndsAnotherOpensIt) {
  // Two programs on a server of their own (this program's screen stays on the suite's server).
  xt::XvfbSession server;
  std::string why;
  ASSERT_TRUE(server.Start(why)) << why;
  std::string home = pftest::LayerHome();
  std::vector<std::string> env = {"DISPLAY=" + server.display(), "PF_DESKTOP=" + home + "/handover-desk"};
  std::string peer = pftest::ProgramDir() + "/pfx11_peer";
  PeerProcess first({peer, home + "/first.png", "500", "300"}, env, home + "/first.out", home + "/first.png.pid");
  auto said = [&](const std::string& file, const std::string& line) {
    return PumpUntil([&] {
      std::ifstream f(home + "/" + file);
      std::string l;
      while (std::getline(f, l))
        if (l == line) return true;
      return false;
    });
  };
  ASSERT_TRUE(said("first.out", "ready"));
  PeerProcess second({peer, home + "/second.png", "100", "100"}, env, home + "/second.out", home + "/second.png.pid");
  ASSERT_TRUE(said("second.out", "ready"));
  EXPECT_TRUE(PumpUntil([&] { return ShowsAt(server.display(), home + "/second.png", 100, 100, why); })) << why;

  // The first program (the owner) ends; the second opens a new screen window within moments.
  ASSERT_EQ(0, Shell("DISPLAY=" + server.display() + " xdotool mousemove 560 350 click 1"));
  ASSERT_TRUE(said("first.out", "clicked"));
  ASSERT_EQ(0, Shell("DISPLAY=" + server.display() + " xdotool type peer"));
  ASSERT_TRUE(said("first.out", "typed"));
  first.End();
  first.Wait();
  EXPECT_TRUE(PumpUntil([&] { return ShowsAt(server.display(), home + "/second.png", 100, 100, why); })) << why;
  ASSERT_EQ(0, Shell("DISPLAY=" + server.display() + " xdotool mousemove 160 150 click 1"));
  ASSERT_TRUE(said("second.out", "clicked")) << "the second program gets no input after the hand-over";
  ASSERT_EQ(0, Shell("DISPLAY=" + server.display() + " xdotool type peer"));
  EXPECT_TRUE(said("second.out", "typed")) << "the second program gets no input after the hand-over";
}

}  // namespace

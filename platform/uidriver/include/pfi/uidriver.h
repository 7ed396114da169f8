// The test driver of the window system: tests work windows through the real input path, pump
// the queue, move the virtual clock, answer message boxes, read window state and record message
// traces.
//
// Rules:
//  - Input goes in as the devices give it (pf::user::InjectKey/InjectMouse): hit testing, the
//    mouse-activation answer, WM_SETCURSOR, capture, hooks and TranslateMessage all take part.
//    Nothing is delivered until the test pumps.
//  - Pump() retrieves, translates and dispatches until the calling thread's queue is empty (at
//    most `limit` messages, so that a window that keeps posting to itself fails the test instead
//    of hanging it). Advance(ms) moves the virtual clock (which must be on) and pumps.
//  - A Session makes message boxes nobody answered fail the test with their caption and text
//    (the box answers IDCANCEL) and fails at its end for answers no box used.
//  - "Fails the test" means a report through the failure reporter (pfi/uidriver_report.h): a
//    GoogleTest failure in programs that link pfuser_driver; scripted sessions link only the core
//    (pfuser_driver_core) and fail their run instead.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pfi/msgbox_driver.h"
#include "pfi/uidriver_report.h"

namespace pf::uidriver {

// Modifier keys held around a key or click.
enum Mods : UINT { kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4 };

void KeyDown(BYTE vk);
void KeyUp(BYTE vk);
// A press and release with modifiers held around it.
void Key(BYTE vk, UINT mods = kNone);
// Each character as its US-layout keys (Shift or Ctrl as VkKeyScanA answers); fails the test for
// a character the layout has no key for.
void Type(const std::string& text);

enum Button { kLeft, kRight, kMiddle };
void MouseMove(POINT screen);
void MouseDown(POINT screen, Button b = kLeft, UINT mods = kNone);
void MouseUp(POINT screen, Button b = kLeft, UINT mods = kNone);
void Click(POINT screen, Button b = kLeft, UINT mods = kNone);
void DoubleClick(POINT screen, Button b = kLeft);
// Press at `from`, moves in `steps` steps, release at `to`.
void Drag(POINT from, POINT to, int steps = 4);
// A point of a window's client area on the screen.
POINT ClientPoint(HWND hwnd, int x, int y);

// Dispatches until the queue is empty; answers how many messages it handled.
int Pump(int limit = 10000);
// Advances the virtual clock and pumps.
void Advance(ULONGLONG ms);

// Message boxes.
void AnswerMessageBox(const std::string& caption, const std::string& text, int id);
void AnswerMessageBox(const std::string& caption, const std::string& text, pf::user::MessageBoxWorker worker);

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // The boxes seen without an answer, as "<caption>|<text>".
  const std::vector<std::string>& Unanswered() const { return unanswered_; }

 private:
  std::vector<std::string> unanswered_;
};

// Window state.
struct WindowInfo {
  HWND hwnd = nullptr;
  int depth = 0;  // 0 for the root of the walk
  std::string className;
  std::string text;
  DWORD style = 0, exStyle = 0;
  int id = 0;
  RECT window{};  // screen coordinates
  RECT client{};  // client coordinates
  bool visible = false, enabled = false, focus = false, active = false, capture = false;
};
// The window and its descendants in z-order, topmost first (null: every top-level window).
std::vector<WindowInfo> WindowTree(HWND root = nullptr);
// One line per window: indentation, class, "text", rectangle and flags.
std::string DescribeTree(HWND root = nullptr);

// Message traces: every window procedure call the layer makes while the trace lives.
struct TraceEntry {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

class Trace {
 public:
  Trace();
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  // Names a window for Lines(); only named windows are shown there.
  void Name(HWND hwnd, const std::string& name);
  // "<name>:<MESSAGE>" per message of named windows, leaving out `skip`.
  std::vector<std::string> Lines(const std::vector<UINT>& skip = {}) const;
  std::vector<UINT> Messages(HWND hwnd) const;
  std::vector<TraceEntry> Entries() const;
  void Clear();

 private:
  int id_;
  mutable std::mutex lock_;
  std::vector<TraceEntry> entries_;
  std::map<HWND, std::string> names_;
};

// The message's name without "WM_" ("ACTIVATE"), or its number in hex.
std::string MessageName(UINT msg);

}  // namespace pf::uidriver

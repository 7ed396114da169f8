// Test support for the list view, tree view, header and property sheet tests: a parent window
// that records the WM_NOTIFY codes it gets and answers them as a test says.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pfi/clock.h"
#include "pfi/paint.h"
#include "pfi/uidriver.h"

namespace cc2test {

struct Note {
  UINT code;
  int item;  // the record's item where the test's decoder put one, else -1
  std::vector<char> raw;  // the record as sent
};

class Parent {
 public:
  Parent(int w = 400, int h = 300) {
    InitCommonControls();
    // Virtual time, so that gestures a test makes one after another are not double clicks.
    if (!pf::clock::IsVirtual()) {
      pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart);
      ownClock_ = true;
    }
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &Proc;
      wc.lpszClassName = "Cc2TestParent";
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
      RegisterClassA(&wc);
      registered = true;
    }
    current() = this;
    hwnd = CreateWindowExA(0, "Cc2TestParent", "Test", WS_POPUP | WS_VISIBLE, 20, 20, w, h, nullptr, nullptr,
                           nullptr, nullptr);
  }
  ~Parent() {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    current() = nullptr;
    if (ownClock_) pf::clock::UseReal();
  }
  Parent(const Parent&) = delete;
  Parent& operator=(const Parent&) = delete;

  HWND hwnd = nullptr;
  std::vector<Note> notes;
  // Answers a notification (return true with `answer` set to take over the answer).
  std::function<bool(NMHDR*, LRESULT& answer)> onNotify;
  // The item a record carries, for the log.
  std::function<int(NMHDR*)> itemOf;

  std::vector<UINT> Codes() const {
    std::vector<UINT> out;
    for (const Note& n : notes) out.push_back(n.code);
    return out;
  }
  std::vector<UINT> Codes(std::initializer_list<UINT> only) const {
    std::vector<UINT> out;
    for (const Note& n : notes)
      for (UINT c : only)
        if (n.code == c) out.push_back(n.code);
    return out;
  }
  int Count(UINT code) const {
    int k = 0;
    for (const Note& n : notes) k += n.code == code;
    return k;
  }
  template <class T>
  const T& Last(UINT code) const {
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
      if (it->code == code) return *reinterpret_cast<const T*>(it->raw.data());
    static T none{};
    ADD_FAILURE() << "no notification " << static_cast<int>(code);
    return none;
  }

  static Parent*& current() {
    static Parent* p = nullptr;
    return p;
  }

 private:
  bool ownClock_ = false;
  static size_t RecordSize(UINT c) {
    if (c == LVN_GETDISPINFOA || c == LVN_SETDISPINFOA || c == LVN_BEGINLABELEDITA || c == LVN_ENDLABELEDITA)
      return sizeof(NMLVDISPINFOA);
    if (c == LVN_KEYDOWN) return sizeof(NMLVKEYDOWN);
    if (c <= LVN_FIRST && c >= LVN_LAST) return sizeof(NMLISTVIEW);
    if (c == TVN_GETDISPINFOA || c == TVN_SETDISPINFOA || c == TVN_BEGINLABELEDITA || c == TVN_ENDLABELEDITA)
      return sizeof(NMTVDISPINFOA);
    if (c == TVN_KEYDOWN) return sizeof(NMTVKEYDOWN);
    if (c <= TVN_FIRST && c >= TVN_LAST) return sizeof(NMTREEVIEWA);
    if (c <= HDN_FIRST && c >= HDN_LAST) return sizeof(NMHEADERA);
    if (c <= PSN_FIRST && c >= PSN_LAST) return sizeof(PSHNOTIFY);
    return sizeof(NMHDR);
  }
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    Parent* self = current();
    if (m == WM_NOTIFY && self) {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      Note n{nm->code, self->itemOf ? self->itemOf(nm) : -1, {}};
      n.raw.assign(reinterpret_cast<char*>(nm), reinterpret_cast<char*>(nm) + RecordSize(nm->code));
      self->notes.push_back(n);
      LRESULT answer = 0;
      if (self->onNotify && self->onNotify(nm, answer)) return answer;
      return 0;
    }
    return DefWindowProcA(h, m, wp, lp);
  }
};

// A drag that pumps after every step, so that the capture a control takes on the press routes the
// moves and the release that follow (input is routed when it comes in).
inline void DragPumped(POINT from, POINT to, int steps = 4, pf::uidriver::Button b = pf::uidriver::kLeft) {
  using namespace pf::uidriver;
  MouseMove(from);
  MouseDown(from, b);
  Pump();
  for (int i = 1; i <= steps; ++i) {
    MouseMove(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    Pump();
  }
  MouseUp(to, b);
  Pump();
}

// Lets the double-click time pass between two gestures.
inline void Later() {
  pf::uidriver::Pump();
  pf::uidriver::Advance(1000);
}

// Saves a snapshot of a window under the test's output folder (PF_SNAPSHOT_DIR, else the
// current folder) and answers its path.
inline std::string Snapshot(HWND hwnd, const std::string& name) {
  const char* dir = std::getenv("PF_SNAPSHOT_DIR");
  std::string path = std::string(dir ? dir : ".") + "/" + name + ".png";
  pf::uidriver::Pump();
  EXPECT_TRUE(pf::user::SnapshotWindow(hwnd, path));
  return path;
}

}  // namespace cc2test

// What the frame painting library's tests share: a window class whose procedure records what it
// receives and answers the library's questions as a test asks, and helpers for pixels and the
// library's own windows.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "bevel.h"
#include "pfi/clock.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"

namespace bevel_test {

namespace ui = pf::uidriver;

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// What the test windows do: everything recorded; answers set per test.
struct Answers {
  std::vector<Seen> seen;
  std::function<void(HWND, const NcPaintQuery&)> query;  // NCM_QUERYPAINT
  std::function<HWND(HWND container, int vertical)> scrollControl;
  std::function<void(HWND, UINT, WPARAM, LPARAM)> hook;  // called for every message first
  DWORD registerInCreate = 0xFFFFFFFFu;                  // a library style: register in WM_CREATE
};
Answers& A();

LRESULT CALLBACK TestProc(HWND h, UINT m, WPARAM wp, LPARAM lp);

// The messages of one window, in order, from `which`.
std::vector<UINT> MessagesOf(HWND h, const std::vector<UINT>& which);
size_t CountOf(HWND h, UINT msg);

COLORREF At(HWND w, int x, int y);
// The scroll-bar container windows of a registered window: vertical first.
std::vector<HWND> Containers(HWND owner);
void Reframe(HWND w);

class BevelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, const char* text = "Frame",
            const char* cls = "BevelTest");
  std::vector<HWND> made;
  ui::ModalSession modal;
};

// The directory the snapshots go to (made on first use).
std::string SnapshotDir();

}  // namespace bevel_test

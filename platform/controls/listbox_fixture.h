// What the list, combo and scroll-bar tests share: a visible parent window of a class of the
// test's own procedure, on the virtual clock, made active for input.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include "pfi/clock.h"
#include "pfi/uidriver.h"

namespace lbtest {

class ParentFixture : public ::testing::Test {
 protected:
  // Registers `cls` with `proc` once per program and makes the parent window.
  void MakeParent(const char* cls, WNDPROC proc, const char* title, int x, int y, int w, int h) {
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
    WNDCLASSA known{};
    if (!GetClassInfoA(nullptr, cls, &known)) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = proc;
      wc.lpszClassName = cls;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
      ASSERT_NE(0, RegisterClassA(&wc));
    }
    parent_ = CreateWindowExA(0, cls, title, WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent_);
    SetActiveWindow(parent_);
    pf::uidriver::Pump();
  }
  void TearDown() override {
    ReleaseCapture();
    DestroyWindow(parent_);
    pf::uidriver::Pump();
    pf::clock::UseReal();
  }
  HWND parent_ = nullptr;
};

}  // namespace lbtest

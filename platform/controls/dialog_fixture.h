// What the dialog manager's tests share: an owner window that records what it gets, dialog
// procedures given as lambdas, and pixel reading.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "testdata/dialog_test.h"

namespace dlgtest {

using Proc = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;

// A dialog procedure running `proc`: pass ProcParam(&proc) as the dialog's init parameter; the
// lambda sees every message from WM_INITDIALOG on (it gets the real lParam, not the pointer).
INT_PTR CALLBACK Thunk(HWND, UINT, WPARAM, LPARAM);
struct ProcBox {
  Proc proc;
  LPARAM param = 0;
};
inline LPARAM ProcParam(ProcBox* b) { return reinterpret_cast<LPARAM>(b); }

// A dialog procedure that ends the dialog with the id of any WM_COMMAND from a button.
INT_PTR CALLBACK EndOnCommand(HWND, UINT, WPARAM, LPARAM);

struct Recorded {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static HINSTANCE Module() { return GetModuleHandleA(nullptr); }
  // Messages the owner window got.
  static std::vector<Recorded>& OwnerLog();
 public:
  static void Record(HWND h, UINT msg, WPARAM wp, LPARAM lp) { OwnerLog().push_back(Recorded{h, msg, wp, lp}); }

 protected:
  // WM_COMMAND codes the owner got, as (id, code).
  std::vector<std::pair<int, int>> OwnerCommands() const;
  bool HasClass(const char* name) const;

  HWND owner_ = nullptr;
  pf::uidriver::DialogSession session_;
};

COLORREF PixelAt(HWND hwnd, int x, int y);  // client coordinates, after painting is done

}  // namespace dlgtest

namespace dlgtest {

// The sample dialog with every standard control, filled with items and states; null (with the
// test skipped) while a control class is missing.
HWND OpenSample(HWND owner, ProcBox* box);

}  // namespace dlgtest

// What the dialog manager's tests share: a recording owner window and dialogs (see
// dialog_fixture.h).
#include "dialog_fixture.h"

#include <unistd.h>

#include <climits>

namespace dlgtest {

INT_PTR CALLBACK Thunk(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ProcBox* box;
  if (msg == WM_INITDIALOG) {
    box = reinterpret_cast<ProcBox*>(lp);
    SetWindowLongA(h, DWL_USER, lp);
    lp = box->param;
  } else {
    box = reinterpret_cast<ProcBox*>(GetWindowLongA(h, DWL_USER));
  }
  if (!box || !box->proc) return FALSE;
  return box->proc(h, msg, wp, lp);
}

INT_PTR CALLBACK EndOnCommand(HWND h, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    EndDialog(h, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

std::vector<Recorded>& DialogTest::OwnerLog() {
  static auto* v = new std::vector<Recorded>;
  return *v;
}

namespace {
LRESULT CALLBACK RecordingOwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DialogTest::Record(h, msg, wp, lp);
  return DefWindowProcA(h, msg, wp, lp);
}
}  // namespace

void DialogTest::SetUp() {
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingOwnerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "DlgTestOwner";
    return RegisterClassA(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  OwnerLog().clear();
  owner_ = CreateWindowExA(0, "DlgTestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                           nullptr, Module(), nullptr);
  ASSERT_TRUE(owner_);
  pf::uidriver::PumpDialogs();
}

void DialogTest::TearDown() {
  if (IsWindow(owner_)) DestroyWindow(owner_);
  pf::uidriver::PumpDialogs();
}

std::vector<std::pair<int, int>> DialogTest::OwnerCommands() const {
  std::vector<std::pair<int, int>> out;
  for (const Recorded& r : OwnerLog())
    if (r.msg == WM_COMMAND) out.emplace_back(LOWORD(r.wp), HIWORD(r.wp));
  return out;
}

bool DialogTest::HasClass(const char* name) const {
  WNDCLASSA wc;
  return GetClassInfoA(nullptr, name, &wc) != 0;
}

COLORREF PixelAt(HWND hwnd, int x, int y) {
  UpdateWindow(GetAncestor(hwnd, GA_ROOT));
  HDC dc = GetDC(hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

}  // namespace dlgtest

namespace dlgtest {

HWND OpenSample(HWND owner, ProcBox* box) {
  for (const char* cls : {"Edit", "ListBox", "ComboBox", "ScrollBar"}) {
    WNDCLASSA wc;
    if (!GetClassInfoA(nullptr, cls, &wc)) return nullptr;
  }
  box->proc = [](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m != WM_INITDIALOG) return FALSE;
    SetDlgItemTextA(d, IDC_NAME, "Sample text");
    for (const char* s : {"First item", "Second item", "Third item"}) {
      SendDlgItemMessageA(d, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      SendDlgItemMessageA(d, IDC_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    SendDlgItemMessageA(d, IDC_LIST, LB_SETCURSEL, 1, 0);
    SendDlgItemMessageA(d, IDC_COMBO, CB_SETCURSEL, 0, 0);
    HWND bar = GetDlgItem(d, IDC_SCROLL);
    SetScrollRange(bar, SB_CTL, 0, 100, FALSE);
    SetScrollPos(bar, SB_CTL, 30, TRUE);
    CheckRadioButton(d, IDC_RED, IDC_BLUE, IDC_GREEN);
    CheckDlgButton(d, IDC_CHECK, BST_CHECKED);
    CheckDlgButton(d, IDC_THREE, BST_INDETERMINATE);
    return TRUE;
  };
  HWND d = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SAMPLE), owner, Thunk, ProcParam(box));
  if (d) {
    ShowWindow(d, SW_SHOW);
    pf::uidriver::PumpDialogs();
    UpdateWindow(d);
  }
  return d;
}

}  // namespace dlgtest

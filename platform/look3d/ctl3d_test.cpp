// The 3-D controls library: the look given and taken back, colours, frames, ordinals.
#include <ctl3d.h>

#include "dialog_fixture.h"
#include "pftest.h"
#include "pfi/control_look.h"
#include "pfi/paint.h"

using namespace dlgtest;
using pf::uidriver::PumpDialogs;

namespace {

// Runs the library on real dialogs and judges it by pixels, properties, window procedures and
// returned brushes. Probe samples five points whose colours tell the plain look from the 3-D one,
// so a test can compare a dialog before, during and after the look. TearDown unregisters until the
// library refuses, even after a failed assertion, so that each test starts with the look off; this
// comes before the base class cleans up.
class Look3d : public DialogTest {
 protected:
  void TearDown() override {
    while (Ctl3dUnregister(Module())) {
    }
    DialogTest::TearDown();
  }
  // Pixels where the plain and 3-D looks differ, in the order of Probe's points.
  std::vector<COLORREF> Probe(HWND d) {
    // Paints what is pending first, or the samples could still show the former look.
    UpdateWindow(d);
    std::vector<COLORREF> v;
    RECT r;
    HWND check = GetDlgItem(d, IDC_CHECK);
    GetClientRect(check, &r);
    // The box is 13 pixels high and centred: a client height of 21 puts its top at row 4.
    v.push_back(PixelAt(check, 0, (r.bottom - 13) / 2));  // the box's corner
    HWND group = GetDlgItem(d, IDC_GROUP);
    GetClientRect(group, &r);
    v.push_back(PixelAt(group, 1, r.bottom - 1));  // the frame's bottom line
    HWND frame = GetDlgItem(d, IDC_FRAME);
    v.push_back(PixelAt(frame, 0, 0));
    HWND edit = GetDlgItem(d, IDC_NAME);
    // The border is outside the client area, so it is read through the window DC.
    HDC dc = GetWindowDC(edit);
    v.push_back(GetPixel(dc, 0, 0));  // the edit's own border
    ReleaseDC(edit, dc);
    GetWindowRect(edit, &r);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
    // One pixel left of the edit is where PaintOuterBorders draws its shadow line; three rows down
    // keeps clear of the corner.
    v.push_back(PixelAt(d, r.left - 1, r.top + 3));  // outside it, on the dialog
    return v;
  }
};

TEST_F(Look3d, SubclassingADialogGivesItsControlsTheLookAndUnregisteringTakesItBack) {
  ProcBox box;
  HWND d = OpenSample(owner_, &box);
  if (!d) GTEST_SKIP() << "a control class of the sample is missing";
  std::vector<COLORREF> plain = Probe(d);
  EXPECT_EQ(plain, (std::vector<COLORREF>{GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME),
                                          GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME),
                                          GetSysColor(COLOR_3DFACE)}));
  EXPECT_TRUE(pf::user::SnapshotWindow(d, pftest::SnapshotDir("pflook3d") + "/dialog-sample-plain.png"));
  // Kept to show at the end that the edit has its own procedure back, not just its old colours.
  auto editProc = GetWindowLongA(GetDlgItem(d, IDC_NAME), GWL_WNDPROC);

  EXPECT_FALSE(Ctl3dSubclassDlg(d, CTL3D_ALL));  // nothing registered: no look
  ASSERT_TRUE(Ctl3dRegister(Module()));
  EXPECT_TRUE(Ctl3dEnabled());
  ASSERT_TRUE(Ctl3dSubclassDlg(d, CTL3D_ALL));
  // Subclassing merely invalidates the windows; the painting comes with the pumped messages.
  PumpDialogs();
  std::vector<COLORREF> look = Probe(d);
  // The fourth colour comes from PaintInnerBorder and the fifth from PaintOuterBorders; the first
  // three come from the controls' own painting once they carry the property.
  EXPECT_EQ(look, (std::vector<COLORREF>{GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT),
                                         GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DDKSHADOW),
                                         GetSysColor(COLOR_3DSHADOW)}));
  EXPECT_TRUE(pf::user::SnapshotWindow(d, pftest::SnapshotDir("pflook3d") + "/dialog-sample-3d.png"));

  // The one registered module leaves, so this call also runs RestoreAll.
  EXPECT_TRUE(Ctl3dUnregister(Module()));
  EXPECT_FALSE(Ctl3dEnabled());
  PumpDialogs();
  EXPECT_EQ(Probe(d), plain);
  EXPECT_EQ(GetWindowLongA(GetDlgItem(d, IDC_NAME), GWL_WNDPROC), editProc);
  DestroyWindow(d);
}

TEST_F(Look3d, OnlyTheKindsAskedForGetTheLook) {
  ProcBox box;
  box.proc = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
  HWND d = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_KEYS), owner_, Thunk, ProcParam(&box));
  ASSERT_TRUE(d);
  ASSERT_TRUE(Ctl3dRegister(Module()));
  // The label is a text static and matches the mask; the check box is a button and does not.
  Ctl3dSubclassDlg(d, CTL3D_STATICTEXTS);
  EXPECT_TRUE(pf::ctl::Uses3dLook(GetDlgItem(d, IDC_LABEL)));
  EXPECT_FALSE(pf::ctl::Uses3dLook(GetDlgItem(d, IDC_CHECK)));
  // A direct call has no mask, so the kinds chosen for the dialog do not hold it back.
  Ctl3dSubclassCtl(GetDlgItem(d, IDC_CHECK));
  EXPECT_TRUE(pf::ctl::Uses3dLook(GetDlgItem(d, IDC_CHECK)));
  Ctl3dUnsubclassCtl(GetDlgItem(d, IDC_CHECK));
  EXPECT_FALSE(pf::ctl::Uses3dLook(GetDlgItem(d, IDC_CHECK)));
  DestroyWindow(d);
}

TEST_F(Look3d, AutoSubclassingReachesEveryNewDialog) {
  EXPECT_FALSE(Ctl3dAutoSubclass(Module()));
  ASSERT_TRUE(Ctl3dRegister(Module()));
  ASSERT_TRUE(Ctl3dAutoSubclass(Module()));
  EXPECT_TRUE(Ctl3dIsAutoSubclass());
  // Starts as true, so the false expected below also proves that the WM_INITDIALOG branch ran.
  bool lookInInit = true;
  ProcBox box;
  box.proc = [&](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) lookInInit = pf::ctl::Uses3dLook(GetDlgItem(d, IDC_CHECK));
    return m == WM_INITDIALOG;
  };
  HWND d = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_KEYS), owner_, Thunk, ProcParam(&box));
  ASSERT_TRUE(d);
  EXPECT_FALSE(lookInInit);  // given once the dialog procedure has answered
  EXPECT_TRUE(pf::ctl::Uses3dLook(GetDlgItem(d, IDC_CHECK)));
  EXPECT_TRUE(pf::ctl::Uses3dLook(GetDlgItem(d, IDC_GROUP)));
  // No dialog call is needed: the last unregister removes both the creation hook and the look of
  // the open dialog.
  Ctl3dUnregister(Module());
  EXPECT_FALSE(Ctl3dIsAutoSubclass());
  EXPECT_FALSE(pf::ctl::Uses3dLook(GetDlgItem(d, IDC_CHECK)));
  DestroyWindow(d);
}

TEST_F(Look3d, ControlColoursAreTheButtonFaceAndTheFramePaints) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(Ctl3dCtlColorEx(WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), 0), nullptr);  // look off
  ASSERT_TRUE(Ctl3dRegister(Module()));
  for (UINT m : {WM_CTLCOLORDLG, WM_CTLCOLORBTN, WM_CTLCOLORSTATIC, WM_CTLCOLORMSGBOX}) {
    // An unlikely colour first, so the one left by the previous message cannot satisfy the check.
    SetBkColor(dc, RGB(1, 2, 3));
    EXPECT_EQ(Ctl3dCtlColorEx(m, reinterpret_cast<WPARAM>(dc), 0), GetSysColorBrush(COLOR_BTNFACE)) << m;
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE)) << m;
  }
  EXPECT_EQ(Ctl3dCtlColorEx(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), 0), GetSysColorBrush(COLOR_WINDOW));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
  DeleteDC(dc);

  // A dialog procedure that hands its frame messages to the library, as the editor's do.
  ProcBox box;
  // A start value the paint is not expected to return, so the 0 checked below shows that the
  // branch was reached.
  LRESULT paintResult = -1;
  box.proc = [&](HWND d, UINT m, WPARAM wp, LPARAM lp) -> INT_PTR {
    if (m == WM_NCPAINT || m == WM_NCACTIVATE) {
      paintResult = Ctl3dDlgFramePaint(d, m, wp, lp);
      // A dialog procedure's return value just says that the message was handled; the result for
      // the sender goes through DWL_MSGRESULT.
      SetWindowLongA(d, DWL_MSGRESULT, paintResult);
      return TRUE;
    }
    // The colour messages are an exception to that rule: the brush itself is the return value.
    if (m >= WM_CTLCOLORMSGBOX && m <= WM_CTLCOLORSTATIC) return reinterpret_cast<INT_PTR>(Ctl3dCtlColorEx(m, wp, lp));
    return m == WM_INITDIALOG;
  };
  HWND d = CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_NESTED), owner_, Thunk, ProcParam(&box));
  ASSERT_TRUE(d);
  ShowWindow(d, SW_SHOW);
  PumpDialogs();
  HDC w = GetWindowDC(d);
  RECT all{0, 0, 8, 8};
  // Blackens the frame's corner, so the highlight found afterwards must come from the WM_NCPAINT
  // sent below and not from the first showing.
  FillRect(w, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(w, 1, 1), RGB(0, 0, 0));
  // A wParam of 1 asks for the whole frame instead of a region.
  SendMessageA(d, WM_NCPAINT, 1, 0);
  EXPECT_EQ(GetPixel(w, 1, 1), GetSysColor(COLOR_3DHILIGHT));  // the raised frame again
  ReleaseDC(d, w);
  EXPECT_EQ(paintResult, 0);
  EXPECT_TRUE(SendMessageA(d, WM_NCACTIVATE, TRUE, 0));
  EXPECT_EQ(PixelAt(d, 2, 2), GetSysColor(COLOR_BTNFACE));
  DestroyWindow(d);
}

TEST_F(Look3d, TheLibraryAnswersByOrdinal) {
  // Finds the module already loaded and adds no reference, so there is nothing to free.
  HMODULE m = GetModuleHandleA("pflook3d");
  ASSERT_TRUE(m);
  // Ordinals are part of the interface: 21 and 12 must match the export table, as programs may
  // import by number alone.
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(21)), reinterpret_cast<FARPROC>(&Ctl3dSubclassDlgEx));
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(12)), reinterpret_cast<FARPROC>(&Ctl3dRegister));
  EXPECT_EQ(GetProcAddress(m, "Ctl3dCtlColorEx"), reinterpret_cast<FARPROC>(&Ctl3dCtlColorEx));
  EXPECT_EQ(Ctl3dGetVer(), 0x0231);
}

TEST_F(Look3d, ProgramsLoadItByTheLibrarysNames) {
  // The names differ in case, extension and stem, yet each must lead to the same library.
  for (const char* name : {"CTL3D32.DLL", "ctl3d32", "QNT3D32.DLL"}) {
    HMODULE m = LoadLibraryA(name);
    ASSERT_TRUE(m) << name;
    // Comparing with the function linked into the test shows that no second copy was loaded, which
    // would have its own registrations.
    EXPECT_EQ(GetProcAddress(m, "Ctl3dRegister"), reinterpret_cast<FARPROC>(&Ctl3dRegister)) << name;
    FreeLibrary(m);
  }
}

}  // namespace

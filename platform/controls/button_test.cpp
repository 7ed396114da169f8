// The "Button" class: clicks with the mouse and the keyboard, check states, notifications,
// owner drawing and painting.
#include <algorithm>

#include "dialog_fixture.h"

using namespace dlgtest;
using pf::uidriver::PumpDialogs;

namespace {

// Values copied out of a DRAWITEMSTRUCT during WM_DRAWITEM. The structure belongs to the sender
// and serves only for that message, while the tests read the record afterwards.
struct DrawRecord {
  UINT action, state, type, id;
  HWND item;
};

class Buttons : public DialogTest {
 protected:
  // The button is a visible child of owner_, so its WM_COMMAND notifications go there. For a child
  // window the HMENU argument carries the control id, which is what Codes() selects by; tests that
  // keep the default look for 10.
  HWND Make(DWORD style, const char* text = "Button", int id = 10, int x = 10, int y = 10, int w = 100, int h = 24) {
    HWND b = CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, owner_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Module(), nullptr);
    PumpDialogs();
    return b;
  }
  // A client rectangle starts at 0,0, so right and bottom are its width and height: the default
  // 100 by 24 button gives 50,12 before the conversion.
  POINT Centre(HWND b) {
    RECT r;
    GetClientRect(b, &r);
    return pf::uidriver::ClientPoint(b, r.right / 2, r.bottom / 2);
  }
  void ClickOn(HWND b) {
    pf::uidriver::Click(Centre(b));
    PumpDialogs();
  }
  // Notification codes from one control, in the order they were recorded. Reading does not clear
  // them, so within a test later expectations count the earlier clicks too.
  std::vector<int> Codes(int id) {
    std::vector<int> v;
    for (auto [i, c] : OwnerCommands())
      if (i == id) v.push_back(c);
    return v;
  }
};

TEST_F(Buttons, APushButtonShowsPressedWhileHeldAndClicksOnReleaseOverIt) {
  HWND b = Make(BS_PUSHBUTTON);
  POINT c = Centre(b);
  pf::uidriver::MouseMove(c);
  pf::uidriver::MouseDown(c);
  PumpDialogs();
  EXPECT_EQ(GetCapture(), b);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // 300 to the right of the centre is well outside a button 100 wide. The capture still brings the
  // move to the button, which is how it learns to show itself raised.
  pf::uidriver::MouseMove(POINT{c.x + 300, c.y});
  PumpDialogs();
  EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // Coming back with the mouse button still held arms the click again, so this release counts.
  pf::uidriver::MouseMove(c);
  pf::uidriver::MouseUp(c);
  PumpDialogs();
  EXPECT_EQ(Codes(10), std::vector<int>{BN_CLICKED});
  EXPECT_FALSE(GetCapture());
  // Released away from the button: no click. (Input is routed as it comes: pump so that the
  // capture is there for what follows the press.)
  pf::uidriver::MouseDown(c);
  PumpDialogs();
  pf::uidriver::MouseMove(POINT{c.x + 300, c.y});
  pf::uidriver::MouseUp(POINT{c.x + 300, c.y});
  PumpDialogs();
  // Still the one click from the first half; a second entry would mean the release outside had
  // clicked.
  EXPECT_EQ(Codes(10).size(), 1u);
  EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
}

TEST_F(Buttons, SpaceAndBmClickPressButtons) {
  HWND b = Make(BS_PUSHBUTTON);
  SetFocus(b);
  pf::uidriver::KeyDown(VK_SPACE);
  PumpDialogs();
  EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // Space only presses on the way down. The click waits for the key to come up, as with the mouse.
  EXPECT_TRUE(Codes(10).empty());
  pf::uidriver::KeyUp(VK_SPACE);
  PumpDialogs();
  SendMessageA(b, BM_CLICK, 0, 0);
  EXPECT_EQ(Codes(10), (std::vector<int>{BN_CLICKED, BN_CLICKED}));
  EnableWindow(b, FALSE);
  SendMessageA(b, BM_CLICK, 0, 0);
  // A disabled button ignores BM_CLICK, so the count stays at the two clicks from Space and the
  // first BM_CLICK.
  EXPECT_EQ(Codes(10).size(), 2u);
}

TEST_F(Buttons, CheckStatesStepByKind) {
  struct Case {
    DWORD style;
    // BM_GETCHECK after each of three clicks on a fresh button. BS_AUTO3STATE goes 0, 1, 2, 0,
    // while the kinds that are not automatic stay at 0 because the program must set their check
    // itself.
    std::vector<LRESULT> afterClicks;
  } cases[] = {
      {BS_CHECKBOX, {0, 0, 0}},
      {BS_AUTOCHECKBOX, {1, 0, 1}},
      {BS_AUTO3STATE, {1, 2, 0}},
      {BS_3STATE, {0, 0, 0}},
      {BS_RADIOBUTTON, {0, 0, 0}},
      {BS_AUTORADIOBUTTON, {1, 1, 1}},
      {BS_PUSHBUTTON, {0, 0, 0}},
  };
  int id = 100;
  for (const Case& c : cases) {
    // Each button has a group and an id of its own, so no earlier case can alter its check or add
    // to its codes.
    HWND b = Make(c.style | WS_GROUP, "Box", id);
    std::vector<LRESULT> got;
    for (int i = 0; i < 3; ++i) {
      ClickOn(b);
      got.push_back(SendMessageA(b, BM_GETCHECK, 0, 0));
    }
    EXPECT_EQ(got, c.afterClicks) << "style " << c.style;
    // Every click is reported, even when the check does not change.
    EXPECT_EQ(Codes(id).size(), 3u) << "style " << c.style;
    DestroyWindow(b);
    ++id;
  }
  HWND three = Make(BS_3STATE, "Three", 200);
  SendMessageA(three, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessageA(three, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  HWND two = Make(BS_CHECKBOX, "Two", 201);
  // A two-state box has no third state, so a request for 2 is stored as 1.
  SendMessageA(two, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Buttons, AnAutoRadioButtonClearsTheOthersOfItsGroupOnly) {
  HWND a = Make(BS_AUTORADIOBUTTON | WS_GROUP, "A", 1, 10, 10);
  HWND b = Make(BS_AUTORADIOBUTTON, "B", 2, 10, 40);
  HWND c = Make(BS_AUTORADIOBUTTON, "C", 3, 10, 70);
  HWND d = Make(BS_AUTORADIOBUTTON | WS_GROUP, "D", 4, 10, 100);
  // D starts the next group and is checked beforehand, so it would show if the clicks on A or C
  // cleared beyond their own group of A, B and C.
  SendMessageA(d, BM_SETCHECK, BST_CHECKED, 0);
  ClickOn(a);
  ClickOn(c);
  EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(d, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Make() was given no WS_TABSTOP, so the buttons set this bit themselves: it follows the check,
  // and Tab enters the group at the checked button.
  EXPECT_TRUE(GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongA(a, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(Buttons, DoubleClicksNotifyRadioOwnerDrawnAndNotifyButtons) {
  HWND push = Make(BS_PUSHBUTTON, "Push", 1, 10, 10);
  HWND notify = Make(BS_PUSHBUTTON | BS_NOTIFY, "Notify", 2, 10, 40);
  HWND radio = Make(BS_RADIOBUTTON, "Radio", 3, 10, 70);
  for (HWND h : {push, notify, radio}) {
    pf::uidriver::DoubleClick(Centre(h));
    PumpDialogs();
  }
  // Without BS_NOTIFY a push button treats the second press as an ordinary one, giving two clicks.
  EXPECT_EQ(Codes(1), (std::vector<int>{BN_CLICKED, BN_CLICKED}));
  // BS_NOTIFY adds other codes, such as those for focus, so only the presence of the double click
  // is tested.
  auto n = Codes(2);
  EXPECT_NE(std::find(n.begin(), n.end(), BN_DOUBLECLICKED), n.end());
  EXPECT_EQ(Codes(3), (std::vector<int>{BN_CLICKED, BN_DOUBLECLICKED}));
}

// Global because a window procedure is a plain function without access to the fixture. The records
// outlast a test, hence the clear at its start.
std::vector<DrawRecord> g_draws;
WNDPROC g_ownerBase;
LRESULT CALLBACK DrawOwner(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    g_draws.push_back(DrawRecord{d->itemAction, d->itemState, d->CtlType, d->CtlID, d->hwndItem});
    // The fill depends on the selected state, so a pixel read later shows which state was drawn.
    FillRect(d->hDC, &d->rcItem, GetSysColorBrush((d->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    return TRUE;
  }
  return CallWindowProcA(g_ownerBase, h, m, wp, lp);
}

TEST_F(Buttons, OwnerDrawnButtonsAskTheParentToDrawEachChange) {
  g_draws.clear();
  // The owner is subclassed before the button exists, so that even its first WM_DRAWITEM is
  // recorded.
  g_ownerBase = reinterpret_cast<WNDPROC>(SetWindowLongA(owner_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(DrawOwner)));
  HWND b = Make(BS_OWNERDRAW, "Drawn", 33);
  UpdateWindow(b);
  ASSERT_FALSE(g_draws.empty());
  EXPECT_EQ(g_draws.back().action, static_cast<UINT>(ODA_DRAWENTIRE));
  EXPECT_EQ(g_draws.back().type, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(g_draws.back().id, 33u);
  EXPECT_EQ(g_draws.back().item, b);
  g_draws.clear();
  SetFocus(b);
  PumpDialogs();
  ASSERT_FALSE(g_draws.empty());
  EXPECT_EQ(g_draws[0].action, static_cast<UINT>(ODA_FOCUS));
  EXPECT_TRUE(g_draws[0].state & ODS_FOCUS);
  g_draws.clear();
  SendMessageA(b, BM_SETSTATE, TRUE, 0);
  // BM_SETSTATE redraws before it returns, with no pumping, and asks exactly once.
  ASSERT_EQ(g_draws.size(), 1u);
  EXPECT_EQ(g_draws[0].action, static_cast<UINT>(ODA_SELECT));
  EXPECT_EQ(g_draws[0].state & (ODS_SELECTED | ODS_FOCUS), static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
  EXPECT_EQ(PixelAt(b, 5, 5), GetSysColor(COLOR_HIGHLIGHT));
  SendMessageA(b, BM_SETSTATE, FALSE, 0);
  EnableWindow(b, FALSE);
  // Drops the record of the release above, leaving only the repaint that disabling the button
  // calls for.
  g_draws.clear();
  UpdateWindow(b);
  ASSERT_FALSE(g_draws.empty());
  EXPECT_TRUE(g_draws.back().state & ODS_DISABLED);
  EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON);
  SetWindowLongA(owner_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_ownerBase));
}

TEST_F(Buttons, DialogCodesAndStyleChanges) {
  struct Case {
    DWORD style;
    LRESULT code;
  } cases[] = {
      {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON}, {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {BS_CHECKBOX, DLGC_BUTTON},                          {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
      {BS_GROUPBOX, DLGC_STATIC},
  };
  for (const Case& c : cases) {
    HWND b = Make(c.style);
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), c.code) << c.style;
    DestroyWindow(b);
  }
  HWND b = Make(BS_PUSHBUTTON | BS_NOTIFY);
  SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON | BS_NOTIFY, TRUE);
  // BM_SETSTYLE must replace the type bits and keep BS_NOTIFY; the dialog code then follows the
  // new type.
  EXPECT_EQ(GetWindowLongA(b, GWL_STYLE) & (BS_TYPEMASK | BS_NOTIFY), BS_DEFPUSHBUTTON | BS_NOTIFY);
  EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

TEST_F(Buttons, GroupBoxesAreTransparentToTheMouse) {
  HWND g = Make(BS_GROUPBOX, "Group", 5, 10, 10, 200, 100);
  POINT p = pf::uidriver::ClientPoint(g, 100, 50);
  // The middle of the 200 by 100 box hits the window behind it, so the click below goes to the
  // owner.
  EXPECT_EQ(WindowFromPoint(p), owner_);
  ClickOn(g);
  EXPECT_TRUE(Codes(5).empty());
}

TEST_F(Buttons, PaintingUsesTheSystemColoursAndShowsTheCheck) {
  HWND push = Make(BS_PUSHBUTTON, "", 1, 10, 10, 80, 24);
  HWND check = Make(BS_AUTOCHECKBOX, "", 2, 10, 50, 80, 20);
  UpdateWindow(owner_);
  // Face, lit top-left edge (inside the light outer line), dark bottom-right edge.
  EXPECT_EQ(PixelAt(push, 40, 12), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(PixelAt(push, 0, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(PixelAt(push, 1, 1), GetSysColor(COLOR_3DHILIGHT));
  // The last pixel of an 80 by 24 button is 79,23.
  EXPECT_EQ(PixelAt(push, 79, 23), GetSysColor(COLOR_3DDKSHADOW));
  // The flat look: a window-coloured box in a frame; the checked box has ink in it.
  RECT r;
  GetClientRect(check, &r);
  // The box is 13 high and centred in the control: (20 - 13) / 2 = 3, so the probes are at 0,3 on
  // the frame and 6,9 in the middle, where the check mark passes.
  int top = (r.bottom - 13) / 2;
  EXPECT_EQ(PixelAt(check, 0, top), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(PixelAt(check, 6, top + 6), GetSysColor(COLOR_WINDOW));
  SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
  UpdateWindow(check);
  EXPECT_EQ(PixelAt(check, 6, top + 6), GetSysColor(COLOR_WINDOWTEXT));
  SendMessageA(push, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(PixelAt(push, 0, 0), GetSysColor(COLOR_3DSHADOW));
}

}  // namespace

// The options sheet as a user meets it: the tabs each mode offers and the one it opens with,
// the tab remembered per mode, clicks and keys on the tab row, the tab and page-frame drawing,
// and the option file written at close; the colour list's snapping and order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "agent.h"
#include "browpages.h"
#include "edoptbas.h"
#include "optdlg.h"
#include "mbroptdl.h"
#include "optman.h"
#include "openpath.h"
#include "optset.h"
#include "pf/module.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"
#include "pftest.h"
#include "verbexec.h"

namespace {

// The editor state the pages ask for (its record is not read by these tests).
struct OsStateStub : tQuillComponent<iEditorState> {
  OsStateStub() : tQuillComponent("editor state", kIidEditorState) {}
  const char* GetHelpText() override { return ""; }
};

// The least application object: host services, the system options and the option sets by id.
struct OsApp : iUnknown {
  // Passes `this` to the option sets while later members are not yet built, so a set's constructor
  // can count only on members declared above it.
  OsApp(bool hosted, const std::string& ini)
      : host(hosted), options(this, ini.c_str()), members(this), classes(this), hierarchy(this), confirm(this) {
    // Comes last, when all members exist, so a caller that looks up the application object never
    // gets a half-built one.
    SetAppObject(this);
  }
  // The destructor body runs before the members are destroyed, so the global pointer is gone
  // before the services it leads to.
  ~OsApp() { SetAppObject(nullptr); }
  // Clears the answer first, so an unknown id leaves null and returns kQuillUnknownId. The casts
  // matter: the caller gets a bare void pointer and must find exactly the interface it asked for.
  // No reference is counted for the caller.
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = nullptr;
    if (id == kIidHostServices) *out = static_cast<iUnknown*>(&host);
    if (id == kIidSysOptions) *out = static_cast<iOptionManager*>(&options);
    if (id == kIidMemberOptions) *out = static_cast<iOptionSet*>(&members);
    if (id == kIidClassOptions) *out = static_cast<iOptionSet*>(&classes);
    if (id == kIidHierOptions) *out = static_cast<iOptionSet*>(&hierarchy);
    if (id == kIidConfirmOptions) *out = static_cast<iUnknown*>(&confirm);
    if (id == kIidFileOpenPath) *out = static_cast<iUnknown*>(&openPath);
    if (id == kIidEditorState) *out = static_cast<iUnknown*>(&state);
    return *out ? kQuillOk : kQuillUnknownId;
  }
  // The count is constant because each OsApp lives on a test's stack; a Release must not delete
  // it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // Members are built in this order and destroyed in reverse, so `options` exists before the sets
  // and outlives them.
  cModeHostServices host;
  cSysOptMan options;
  cMemberOptionSet members;
  cClassOptionSet classes;
  cHierOptionSet hierarchy;
  cConfirmOptionSet confirm;
  cFileOpenPath openPath{this};
  OsStateStub state;
};

// A listener that writes down what it is told.
struct OsListener : iOptionSetSink {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return kQuillUnknownId;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // Writes "set id:bits", such as "36:3", and adds " no source" for a null source. A plain "36:3"
  // in an expectation therefore also proves that the source was passed.
  void OnChange(iOptionSet* source, uint16_t setId, uint32_t bits) override {
    seen.push_back(std::to_string(setId) + ":" + std::to_string(bits) + (source ? "" : " no source"));
  }
  std::vector<std::string> seen;
};

// Two application objects take turns on one file: the first changes and saves, the second starts
// from defaults and loads. Only the file can carry the values from one to the other.
TEST(OsOptionSets, TheRecordsGoToTheOptionFileAndComeBackAndListenersAreTold) {
  pftest::TempDir dir;
  {
    OsApp app(false, dir.win("a.ini"));
    // Defaults before the file is read.
    EXPECT_EQ(app.members.Record().sortOrder, 1);
    EXPECT_EQ(app.members.Record().groupByKind, 1);
    EXPECT_EQ(app.members.Record().font.GetKind(), 6);
    EXPECT_EQ(app.hierarchy.Record().font.GetKind(), cFontDesc::kNamed);
    EXPECT_EQ(app.hierarchy.Record().font.GetSize(), 8);
    sMemberViewOptions m;
    // Takes a copy of the whole record, changes two fields and stores it back, so the fields not
    // named here keep their values.
    app.members.GetValues(&m);
    m.sortOrder = 0;
    m.groupByAccess = 1;
    app.members.SetValues(&m);
    sConfirmOptions c;
    app.confirm.GetValues(&c);
    EXPECT_EQ(c.confirmMultiples, 2);
    EXPECT_EQ(c.undoLevel, 100);
    c.undoLevel = 7;
    app.confirm.SetValues(&c);
    // With null, Save writes the file named when `options` was built, here a.ini.
    app.options.Save(nullptr);
  }
  std::string ini = dir.read("a.ini");
  // Looks for each line anywhere in the text, so the section a key stands under is not checked.
  // ClassListing and HierShowEditor were never changed here: records at their defaults are written
  // too.
  for (const char* line : {"[Symbolic]", "MemberSortOrder = 0", "GroupMembersByAccess = 1", "ClassListing = 0",
                           "[Confirmation]", "ConfirmMultiples = 2", "[General Options]", "UndoLevel = 7",
                           "HierShowEditor = 0"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
  {
    OsApp app(false, dir.win("a.ini"));
    // The loaded values differ from the defaults: sortOrder is 0 against 1, and undoLevel 7
    // against 100. A match therefore means that the file was read.
    app.options.Load(0, nullptr);
    EXPECT_EQ(app.members.Record().sortOrder, 0);
    EXPECT_EQ(app.members.Record().groupByAccess, 1);
    sConfirmOptions c;
    app.confirm.GetValues(&c);
    EXPECT_EQ(c.undoLevel, 7);

    // The set's own id and the option-set id answer the set, 25 its listener, others the owner.
    void* out = nullptr;
    EXPECT_EQ(app.members.QueryInterface(kIidMemberOptions, &out), kQuillOk);
    EXPECT_EQ(out, static_cast<iOptionSet*>(&app.members));
    EXPECT_EQ(app.members.QueryInterface(kIidOptionSet, &out), kQuillOk);
    EXPECT_EQ(app.members.QueryInterface(kIidOptionSetSink, &out), kQuillOk);
    EXPECT_EQ(out, app.members.Listener());
    // The member set does not serve this id itself; it passes the question to its owner, whose
    // host object comes back.
    EXPECT_EQ(app.members.QueryInterface(kIidHostServices, &out), kQuillOk);
    EXPECT_EQ(out, static_cast<iUnknown*>(&app.host));

    OsListener first, second;
    EXPECT_EQ(app.members.Advise(&first), 0);
    EXPECT_EQ(app.members.Advise(&second), 0);
    // A listener already on the list is refused and not added again, so the notice below reaches
    // `first` once.
    EXPECT_EQ(app.members.Advise(&first), kOptionSetListenerKnown);
    EXPECT_EQ(app.members.NotifyChange(3), 0);
    EXPECT_EQ(app.members.Unadvise(&second), 0);
    // Removing a listener that is not on the list gives the same code as adding one twice.
    EXPECT_EQ(app.members.Unadvise(&second), kOptionSetListenerKnown);
    app.members.NotifyChange(1);
    // The notice with bits 3 went out while both were listed, the one with bits 1 after `second`
    // had left, so `first` has two entries and `second` one.
    EXPECT_EQ(first.seen, (std::vector<std::string>{"36:3", "36:1"}));
    EXPECT_EQ(second.seen, (std::vector<std::string>{"36:3"}));
    // The listener is a local object, so it has to leave the list before its scope ends.
    EXPECT_EQ(app.members.Unadvise(&first), 0);

    // A view's private copy follows the shared set through its listener while it lives.
    {
      cMemberOptionSet copy(nullptr);
      copy.AttachToSource(&app.members);
      // An answer of 0 proves that AttachToSource had put the copy's listener on the shared list;
      // an unlisted one would give kOptionSetListenerKnown.
      EXPECT_EQ(app.members.Unadvise(copy.Listener()), 0);
      // Puts the listener back, so that the copy is destroyed while still attached.
      EXPECT_EQ(app.members.Advise(copy.Listener()), 0);
    }
    // The shared set's own listener is not on its own list, so there is nothing to remove.
    EXPECT_EQ(app.members.Unadvise(app.members.Listener()), kOptionSetListenerKnown);
  }
}

TEST(OsColors, SnappingAndTheListOrder) {
  struct {
    COLORREF in, out;
  } const snaps[] = {
      {0x00C000C0, 0x00C0C0C0}, {0x000000C0, 0x000000FF}, {0x003F4041, 0x00008080}, {0x00A0A1E1, 0x0080FFFF},
      {0x00C0C0C0, 0x00C0C0C0}, {0x00E0E0E0, 0x00C0C0C0}, {0x00FFFFFF, 0x00FFFFFF}, {0x00102030, 0x00000000},
  };
  // The pairs probe the limits. In 0x003F4041 the byte 3F drops to 00 while 40 and 41 become 80;
  // in 0x00A0A1E1 the byte A0 becomes 80 while A1 and E1 become FF. 0x00C000C0 and 0x00E0E0E0 both
  // end at the light grey 0x00C0C0C0.
  for (const auto& s : snaps) EXPECT_EQ(SnapColor(s.in), s.out) << std::hex << s.in;

  // A sorted owner-drawn list of the standard colours and "(none)", as the Display page fills it.
  WNDCLASSA wc{};
  // Windows sends the compare and measure messages of an owner-drawn combo box to its parent, so
  // the parent class must answer them. The measure message can arrive while the combo box is being
  // created, so the handler has to be in place first.
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_COMPAREITEM) return cColorComboBox::CompareItem(reinterpret_cast<COMPAREITEMSTRUCT*>(lp));
    if (msg == WM_MEASUREITEM) {
      cColorComboBox::MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
      return TRUE;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  };
  wc.hInstance = pf::ThisModule();
  wc.lpszClassName = "OsColorOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowA("OsColorOwner", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  // Without CBS_HASSTRINGS the items are plain values, the colours themselves, and CBS_SORT asks
  // the parent where each new one belongs.
  HWND combo = CreateWindowA("ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT, 0, 0, 100, 200,
                             owner, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  cColorComboBox colors(combo);
  colors.FillStandardColors();
  colors.AddColor(kColorNone);
  std::vector<COLORREF> shown;
  // Reads the items from top to bottom; the item data of such a list is the colour that was added.
  // The order follows the byte sums: 0xFF0000 adds up to 255 and so stands before 0x808000 with
  // 256, and 0xC0C0C0 with 576 comes after 0x00FFFF with 510.
  for (int i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i)
    shown.push_back(static_cast<COLORREF>(SendMessageA(combo, CB_GETITEMDATA, i, 0)));
  // By sum; at equal sums blue before green before red.
  EXPECT_EQ(shown, (std::vector<COLORREF>{kColorNone, 0x000000, 0x800000, 0x008000, 0x000080, 0xFF0000, 0x00FF00,
                                          0x0000FF, 0x808000, 0x800080, 0x008080, 0x808080, 0xFFFF00, 0xFF00FF,
                                          0x00FFFF, 0xC0C0C0, 0xFFFFFF}));
  // Filling the list selects nothing, and -1 says so.
  EXPECT_EQ(colors.GetSelectedColor(), -1);
  // The colour asked for is not in the list; it is snapped first, as in the table above, and the
  // grey entry is selected.
  EXPECT_TRUE(colors.SelectColor(0x00C000C0));
  EXPECT_EQ(colors.GetSelectedColor(), 0x00C0C0C0);
  // kColorNone is matched as it is, not snapped to one of the real colours.
  EXPECT_TRUE(colors.SelectColor(kColorNone));
  EXPECT_EQ(colors.GetSelectedColor(), static_cast<LONG>(kColorNone));
  // Destroying the owner also destroys the combo box. A window class can be unregistered only once
  // no window of it is left.
  DestroyWindow(owner);
  UnregisterClassA("OsColorOwner", pf::ThisModule());
}

// The page of the sheet that holds the control, or null.
HWND OsPageWith(HWND sheet, int id) {
  // Searches inside each child of the sheet because page controls reuse the tabs' ids: asked for
  // 110, the sheet itself would answer with the Display tab button, not the control on the Member
  // page. GetDlgItem looks at direct children only.
  HWND page = GetWindow(sheet, GW_CHILD);
  while (page && GetDlgItem(page, id) == nullptr) page = GetWindow(page, GW_HWNDNEXT);
  return page;
}

struct OsSheet : ::testing::Test {
  // The remembered tabs last as long as the process, so without this a test would open on the tab
  // an earlier test left.
  OsSheet() { cOptionsSheet::ForgetRememberedTabs(); }
  pftest::TempDir dir;
};

// The rows share the remembered tabs, so their order counts. Row three leaves mode 1 on 103; row
// four is hosted, where 103 is not offered, and opens 102. A tab asked for but not offered gives
// way to the mode's own: mode 2 asked for 105 opens 104.
TEST_F(OsSheet, EachModeOffersItsTabsAndOpensWithTheTabItChooses) {
  struct {
    int mode;
    bool hosted;
    int asked;
    std::vector<int> tabs;
    int opened;
  } const cases[] = {
      {0, false, 0, {102, 104, 111, 105, 106, 109, 107, 110, 108, 103}, 102},
      {0, true, 103, {102, 104, 111, 105, 106, 109, 107, 110, 108}, 102},
      {1, false, 0, {102, 104, 111, 105, 106, 109, 107, 110, 108, 103}, 103},
      {1, true, 0, {102, 104, 111, 105, 106, 109, 107, 110, 108}, 102},
      {2, false, 105, {102, 104, 111, 106, 109, 107, 110, 108, 103}, 104},
      {2, false, 110, {102, 104, 111, 106, 109, 107, 110, 108, 103}, 110},
      {3, false, 104, {102, 105, 111, 106, 109, 107, 110, 108, 103}, 105},
      {4, false, 111, {102, 106, 109, 107, 110, 108}, 106},
      {4, false, 103, {102, 106, 109, 107, 110, 108}, 106},
      {4, false, 108, {102, 106, 109, 107, 110, 108}, 108},
  };
  for (const auto& c : cases) {
    OsApp app(c.hosted, dir.win("a.ini"));
    cOptionsSheet sheet(c.asked, c.mode);
    EXPECT_EQ(sheet.OfferedTabs(), c.tabs) << "mode " << c.mode << " asked " << c.asked;
    EXPECT_EQ(sheet.CurrentTab(), c.opened) << "mode " << c.mode << " asked " << c.asked;
    // Building the sheet already records its tab; DoModal is not needed for that.
    EXPECT_EQ(cOptionsSheet::RememberedTab(c.mode), c.opened);
  }
  EXPECT_EQ(OptionsModeOfViewKind(6), 2);
  EXPECT_EQ(OptionsModeOfViewKind(7), 1);
  // Kinds 8 and 9 share mode 3, the one that offers Hierarchy and leaves out Class.
  EXPECT_EQ(OptionsModeOfViewKind(8), 3);
  EXPECT_EQ(OptionsModeOfViewKind(9), 3);
  EXPECT_EQ(OptionsModeOfViewKind(12), 4);
  EXPECT_EQ(OptionsModeOfViewKind(3), 0);
}

// The page on show: the one page window that exists.
int OsShownTab(const cOptionsSheet& sheet) {
  // Gives 0 when no page is visible, the tab id for exactly one, and -1 for more. A third visible
  // page keeps the -1, since -1 counts as true in the test below.
  int shown = 0;
  for (int t = 102; t <= 111; ++t)
    if (sheet.Page(t)->Window() && IsWindowVisible(sheet.Page(t)->Window())) shown = shown ? -1 : t;
  return shown;
}

// Converts from screen to dialog coordinates, treating the rectangle as two points, so that
// results can be compared wherever the dialog stands.
RECT OsTabRect(HWND dlg, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dlg, id), &r);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(OsSheet, TheMainOptionsOpenGeneralAndAfterKeysAndOkOpenKeysAgain) {
  OsApp app(false, dir.win("a.ini"));
  pf::uidriver::DialogSession session;
  // The answer below is set up before the sheet exists, so it reaches the sheet through this
  // pointer, which must be filled before DoModal.
  cOptionsSheet* running = nullptr;
  int firstShown = 0, afterClick = 0;
  RECT generalBefore{}, generalAfter{}, keysAfter{};
  int keysWidth = 0;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    firstShown = OsShownTab(*running);
    generalBefore = OsTabRect(dlg, 102);
    keysWidth = OsTabRect(dlg, 107).right - OsTabRect(dlg, 107).left;
    // Clicks at a screen position as a mouse would, so the rectangle is left in screen coordinates
    // here.
    pf::uidriver::Click(pf::uidriver::Centre([&] {
      RECT r{};
      GetWindowRect(GetDlgItem(dlg, 107), &r);
      return r;
    }()));
    // Lets the click be handled before the page and the tab sizes are read.
    pf::uidriver::PumpDialogs();
    afterClick = OsShownTab(*running);
    generalAfter = OsTabRect(dlg, 102);
    keysAfter = OsTabRect(dlg, 107);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  {
    cOptionsSheet sheet(0, 0);
    running = &sheet;
    EXPECT_EQ(sheet.DoModal(), 1);
  }
  EXPECT_EQ(firstShown, 102);
  EXPECT_EQ(afterClick, 107);
  // The current tab is two pixels wider on each side; the former one is narrowed back.
  EXPECT_EQ(generalAfter.left, generalBefore.left + 2);
  EXPECT_EQ(generalAfter.right, generalBefore.right - 2);
  // The new current tab overlaps both neighbours by two pixels.
  EXPECT_EQ(keysAfter.right - keysAfter.left, keysWidth + 4);

  int reopened = 0;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    reopened = OsShownTab(*running);
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  // A new sheet that asks for no tab can open on Keys only through the tab remembered for mode 0.
  cOptionsSheet again(0, 0);
  running = &again;
  EXPECT_EQ(again.DoModal(), 2);
  EXPECT_EQ(reopened, 107);
}

TEST_F(OsSheet, ArrowsMoveAlongTheTabRowAndStopAtBothEnds) {
  OsApp app(true, dir.win("a.ini"));
  pf::uidriver::DialogSession session;
  cOptionsSheet sheet(0, 0);
  std::vector<int> seen;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    // Focus and visible page are noted separately, since an arrow key can move one without the
    // other.
    auto focusId = [] { return GetDlgCtrlID(GetFocus()); };
    SetFocus(GetDlgItem(dlg, 102));
    pf::uidriver::PressKey(VK_LEFT);
    seen.push_back(OsShownTab(sheet));
    pf::uidriver::PressKey(VK_RIGHT);
    seen.push_back(OsShownTab(sheet));
    seen.push_back(focusId());
    // Up leaves the page as it is, so 104 is noted once more.
    pf::uidriver::PressKey(VK_UP);
    seen.push_back(OsShownTab(sheet));
    // Hosted, Backup is the last tab: Right there changes nothing.
    SetFocus(GetDlgItem(dlg, 102));
    pf::uidriver::Click(pf::uidriver::Centre([&] {
      RECT r{};
      GetWindowRect(GetDlgItem(dlg, 108), &r);
      return r;
    }()));
    pf::uidriver::PressKey(VK_RIGHT);
    seen.push_back(OsShownTab(sheet));
    // From OK an arrow moves through the sheet's stops, over the current tab.
    SetFocus(GetDlgItem(dlg, IDOK));
    pf::uidriver::PressKey(VK_RIGHT);
    seen.push_back(focusId());
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), 1);
  // In order: Left at General stays on 102; Right shows 104 and takes the focus there; Up keeps
  // 104; Right on Backup keeps 108; from OK, Right moves the focus to Cancel.
  EXPECT_EQ(seen, (std::vector<int>{102, 104, 104, 104, 108, IDCANCEL}));
  EXPECT_FALSE(IsWindow(sheet.Window()));
}

TEST_F(OsSheet, ModesHideTheirTabsAndTheFrameJoinsTheCurrentTab) {
  struct {
    int mode;
    bool hosted;
    std::vector<int> hidden;
    const char* png;
  } const cases[] = {
      {0, false, {}, "sheet-mode0.png"},
      {2, false, {105}, "sheet-mode2.png"},
      {3, false, {104}, "sheet-mode3.png"},
      {4, false, {103, 104, 105, 111}, "sheet-mode4.png"},
      {1, true, {103}, "sheet-hosted.png"},
  };
  for (const auto& c : cases) {
    OsApp app(c.hosted, dir.win("a.ini"));
    pf::uidriver::DialogSession session;
    std::vector<int> hidden;
    COLORREF bottom = 0, top = 0, right = 0;
    pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
      // Asks the buttons while the dialog is open; IsWindowVisible would report them all hidden if
      // the sheet itself were not showing.
      for (int t = 102; t <= 111; ++t)
        if (!IsWindowVisible(GetDlgItem(dlg, t))) hidden.push_back(t);
      // Forces the pending paint now, otherwise the pixels read below might not be drawn yet.
      UpdateWindow(dlg);
      RECT place{};
      // The rectangle of control 9999 is the one whose edges are sampled as the page frame.
      GetWindowRect(GetDlgItem(dlg, 9999), &place);
      MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&place), 2);
      RECT tab{};
      GetWindowRect(GetFocus() ? GetFocus() : GetDlgItem(dlg, 102), &tab);
      MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&tab), 2);
      HDC dc = GetDC(dlg);
      // A rectangle's right and bottom lie one pixel outside it, hence the - 1. Ten pixels along
      // the edge keeps clear of the corner.
      bottom = GetPixel(dc, place.left + 10, place.bottom - 1);
      right = GetPixel(dc, place.right - 1, place.top + 10);
      // Read near the right end, but inside the dark column at right - 1.
      top = GetPixel(dc, place.right - 3, place.top);
      ReleaseDC(dlg, dc);
      EXPECT_TRUE(pf::uidriver::SnapshotWindow(dlg, dir.host(c.png)));
      // A folder named in the environment keeps the pictures for looking at.
      if (const char* keep = getenv("QUILLCMDS_SNAPSHOTS")) pf::uidriver::SnapshotWindow(dlg, std::string(keep) + "/" + c.png);
      pf::uidriver::ClickItem(dlg, IDCANCEL);
    });
    cOptionsSheet sheet(0, c.mode);
    EXPECT_EQ(sheet.DoModal(), 2);
    EXPECT_EQ(hidden, c.hidden) << "mode " << c.mode;
    // Dark edges at the bottom and right with a white one on top give the frame its raised look.
    EXPECT_EQ(bottom, 0x404040u);
    EXPECT_EQ(right, 0x404040u);
    EXPECT_EQ(top, 0xFFFFFFu);
  }
}

TEST_F(OsSheet, TheOptionFileIsWrittenAtCloseAfterCancelToo) {
  OsApp app(false, dir.win("a.ini"));
  int32_t order = 1;
  // The option is registered by address, so the value at the time of writing counts: it is 1 here
  // and 0 by the time the file is written.
  app.options.RegisterIntOption(OptionId(12, 1204), &order);
  order = 0;
  pf::uidriver::DialogSession session;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings",
                             [&](HWND dlg) { pf::uidriver::ClickItem(dlg, IDCANCEL); });
  // Nothing here calls Save, so the file read below comes from the sheet's own closing, even
  // though it was cancelled.
  EXPECT_EQ(RunOptionsSheet(0, 0), 2);
  std::string ini = dir.read("a.ini");
  EXPECT_NE(ini.find("[Symbolic]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("MemberSortOrder = 0"), std::string::npos) << ini;
}

TEST_F(OsSheet, TheMemberPageStoresIntoTheSharedSetAndCancelKeepsWhatALeftPageStored) {
  OsApp app(false, dir.win("a.ini"));
  OsListener listener;
  app.members.Advise(&listener);
  pf::uidriver::DialogSession session;
  // Starts as true so that the expected false can come only from the callback having run.
  bool hereOnlyEnabled = true;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = OsPageWith(dlg, 110);
    ASSERT_TRUE(page);
    // With no view handed to the sheet there is no private set to store into, and control 1001 is
    // disabled.
    hereOnlyEnabled = IsWindowEnabled(GetDlgItem(page, 1001));
    pf::uidriver::ClickItem(page, 110);  // "Order &Defined"
    pf::uidriver::ClickItem(page, 101);  // "By &Access"
    if (const char* keep = getenv("QUILLCMDS_SNAPSHOTS")) pf::uidriver::SnapshotWindow(dlg, std::string(keep) + "/member-page.png");
    // Leaving the page stores it; Cancel then keeps what it stored.
    pf::uidriver::Click(pf::uidriver::Centre([&] {
      RECT r{};
      GetWindowRect(GetDlgItem(dlg, 102), &r);
      return r;
    }()));
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  EXPECT_EQ(RunOptionsSheet(kTabMember, 0), 2);
  EXPECT_FALSE(hereOnlyEnabled);
  EXPECT_EQ(app.members.Record().sortOrder, 0);
  EXPECT_EQ(app.members.Record().groupByAccess, 1);
  // Both changes reach the set in a single store, so the listener hears one notice with bits 3,
  // not two.
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"36:3"}));
  std::string ini = dir.read("a.ini");
  EXPECT_NE(ini.find("MemberSortOrder = 0"), std::string::npos) << ini;
  EXPECT_NE(ini.find("GroupMembersByAccess = 1"), std::string::npos) << ini;
  // The listener is destroyed before `app`, so it must leave the list first.
  app.members.Unadvise(&listener);
}

// A class view with its own copy of the class settings, following the shared set.
struct OsClassView : cAgent {
  // The private set has no owner; it is tied to the shared set only by AttachToSource.
  explicit OsClassView(iOptionSet* shared) : own(nullptr) { own.AttachToSource(shared); }
  int32_t QueryInterface(uint16_t id, void** out) override {
    // Answers with the view's own set, which lets a page given this view reach the private
    // settings instead of the shared ones.
    if (id == kIidClassOptions) return own.QueryInterface(id, out);
    return cAgent::QueryInterface(id, out);
  }
  cClassOptionSet own;
};

TEST_F(OsSheet, TheClassPageStoresIntoTheViewsOwnSetWhenAskedTo) {
  OsApp app(false, dir.win("a.ini"));
  OsClassView view(&app.classes);
  // Values carry over from row to row. Row one gives the view 0 and 1; row two gives the shared
  // set 1 and 0 while the view keeps 0 and 1; row three gives the view 0 and 0 while the shared
  // set keeps 1 and 0.
  struct {
    int radio;
    bool hereOnly;
    int listing, sortByPackage;
  } const cases[] = {{104, true, 0, 1}, {102, false, 1, 0}, {103, true, 0, 0}};
  for (const auto& c : cases) {
    // Taken afresh for each row, as copies, so that the set not chosen can be compared with its
    // state just before the sheet ran.
    sClassViewOptions sharedBefore, viewBefore;
    app.classes.GetValues(&sharedBefore);
    view.own.GetValues(&viewBefore);
    pf::uidriver::DialogSession session;
    bool hereOnlyEnabled = false;
    pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
      HWND page = OsPageWith(dlg, 104);
      ASSERT_TRUE(page);
      hereOnlyEnabled = IsWindowEnabled(GetDlgItem(page, 1001));
      pf::uidriver::ClickItem(page, c.radio);
      if (c.hereOnly) pf::uidriver::ClickItem(page, 1001);
      pf::uidriver::ClickItem(dlg, IDOK);
    });
    // Opened from a class view: mode 2 opens Class.
    EXPECT_EQ(RunOptionsSheet(0, OptionsModeOfViewKind(6), &view), 1);
    EXPECT_TRUE(hereOnlyEnabled);
    const sClassViewOptions& changed = c.hereOnly ? view.own.Record() : app.classes.Record();
    EXPECT_EQ(changed.listing, c.listing) << c.radio;
    EXPECT_EQ(changed.sortByPackage, c.sortByPackage) << c.radio;
    // The other set must not move. In row two that is the view's: being attached to the shared set
    // does not make it take over the new values.
    const sClassViewOptions& kept = c.hereOnly ? app.classes.Record() : view.own.Record();
    const sClassViewOptions& keptBefore = c.hereOnly ? sharedBefore : viewBefore;
    EXPECT_EQ(kept.listing, keptBefore.listing) << c.radio;
    EXPECT_EQ(kept.sortByPackage, keptBefore.sortByPackage) << c.radio;
  }
}

// The hierarchy view's Settings... opens the Hierarchy page (its tab on offer, the Class tab not),
// and the page's Members popup choice reaches the shared hierarchy set.
TEST_F(OsSheet, TheHierarchyViewsSettingsOpenTheHierarchyPage) {
  OsApp app(false, dir.win("a.ini"));
  const int mode = OptionsModeOfViewKind(8);
  {
    // Built but never run: the choice of tabs is complete after construction.
    cOptionsSheet sheet(105, mode);
    EXPECT_EQ(sheet.CurrentTab(), 105);
    const std::vector<int> tabs = sheet.OfferedTabs();
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), 105), tabs.end());
    EXPECT_EQ(std::find(tabs.begin(), tabs.end(), 104), tabs.end());
  }
  sHierViewOptions before;
  app.hierarchy.GetValues(&before);
  pf::uidriver::DialogSession session;
  bool found = false;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = OsPageWith(dlg, 1011);
    found = page != nullptr;
    // If the page is not found, the click is skipped but OK is still pressed, so the dialog closes
    // and the failure shows up in `found`.
    if (page) pf::uidriver::ClickItem(page, 1011);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(RunOptionsSheet(105, mode, nullptr), 1);
  EXPECT_TRUE(found);
  // The click flips the setting, so the expectation is the opposite of the starting value,
  // whichever that was.
  EXPECT_EQ(app.hierarchy.Record().showMember, before.showMember ? 0 : 1);
}

}  // namespace

// Tests of property sheets: switching pages, apply and cancel, wizards, modeless sheets and bad
// input.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pfi/cc2test.h"
#include "pfi/uidriver_dialog.h"
#include "propsheet_test.h"

namespace {

using namespace pf::uidriver;

// What each test page does: its name in the log, and answers to notifications by code.
struct PageRec {
  // Explicit, so a bare string never turns into a record by accident. The tests keep these objects
  // as locals and hand out their addresses, so a record must stay in place for as long as its
  // sheet exists.
  explicit PageRec(std::string n) : name(std::move(n)) {}
  std::string name;
  // Looked up afresh at each notification, so a test may add or change an answer while the sheet
  // is open. A code with no entry is answered with 0.
  std::map<UINT, std::function<LRESULT()>> answers;
  // Null until the page's dialog gets WM_INITDIALOG, which lets a test tell that a page has not
  // been made yet. It is not reset when the page is destroyed.
  HWND hwnd = nullptr;
  const PROPSHEETPAGEA* initParam = nullptr;
};

// Shared by all pages, so it records the order of events across pages and not just within one.
// Tests clear it just before the step they check, then compare the whole list.
std::vector<std::string> g_log;

std::string CodeName(UINT code) {
  static const std::map<UINT, const char*> names = {
      {PSN_SETACTIVE, "SETACTIVE"}, {PSN_KILLACTIVE, "KILLACTIVE"}, {PSN_APPLY, "APPLY"},
      {PSN_RESET, "RESET"},         {PSN_HELP, "HELP"},             {PSN_WIZBACK, "WIZBACK"},
      {PSN_WIZNEXT, "WIZNEXT"},     {PSN_WIZFINISH, "WIZFINISH"},   {PSN_QUERYCANCEL, "QUERYCANCEL"}};
  auto it = names.find(code);
  // Notification codes are negative numbers held in an unsigned type. The cast makes an unlisted
  // one readable: 4294967092 is logged as -204.
  return it == names.end() ? std::to_string(static_cast<int>(code)) : it->second;
}

// Dialog procedure of every test page. It finds the page's PageRec, logs what arrives and replies
// from the record. Replies go through DWL_MSGRESULT with TRUE returned, because a dialog
// procedure's own return value only says whether the message was handled.
INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    // For a property page, lParam of WM_INITDIALOG points to its PROPSHEETPAGE, whose own lParam
    // carries the record put there by Page().
    auto* psp = reinterpret_cast<const PROPSHEETPAGEA*>(lp);
    auto* rec = reinterpret_cast<PageRec*>(psp->lParam);
    rec->hwnd = h;
    rec->initParam = psp;
    // Later messages do not carry the page structure, so the record is kept in the window itself.
    SetWindowLongA(h, DWL_USER, reinterpret_cast<LONG_PTR>(rec));
    g_log.push_back(rec->name + ":INIT");
    return TRUE;
  }
  auto* rec = reinterpret_cast<PageRec*>(GetWindowLongA(h, DWL_USER));
  // Some messages reach a dialog before WM_INITDIALOG, when no record is stored yet.
  if (!rec) return FALSE;
  if (m == WM_NOTIFY) {
    auto* n = reinterpret_cast<PSHNOTIFY*>(lp);
    std::string entry = rec->name + ":" + CodeName(n->hdr.code);
    // For PSN_APPLY, lParam is nonzero when the sheet is closing through OK and zero for Apply.
    if (n->hdr.code == PSN_APPLY) entry += n->lParam ? "(ok)" : "(apply)";
    g_log.push_back(entry);
    auto it = rec->answers.find(n->hdr.code);
    // The entry is logged before the answer runs, so anything the answer sets off is logged after
    // it.
    SetWindowLongA(h, DWL_MSGRESULT, it == rec->answers.end() ? 0 : it->second());
    return TRUE;
  }
  if (m == PSM_QUERYSIBLINGS) {
    g_log.push_back(rec->name + ":QUERY " + std::to_string(wp));
    // Zero means "no answer" and lets the query go on to the next page; 77 is an arbitrary nonzero
    // value that stops it.
    SetWindowLongA(h, DWL_MSGRESULT, rec->name == "advanced" ? 77 : 0);
    return TRUE;
  }
  return FALSE;
}

// Describes a page built from dialog template id. Only the pointer to rec is stored, so the record
// must outlive the sheet. A caller that uses PSP_DLGINDIRECT passes 0 and then sets pResource,
// which shares its storage with pszTemplate.
PROPSHEETPAGEA Page(int id, PageRec* rec, DWORD flags = 0) {
  PROPSHEETPAGEA p{};
  p.dwSize = sizeof p;
  p.dwFlags = flags;
  p.hInstance = GetModuleHandleA(nullptr);
  p.pszTemplate = MAKEINTRESOURCEA(id);
  p.pfnDlgProc = PageProc;
  p.lParam = reinterpret_cast<LPARAM>(rec);
  return p;
}

class PropSheetTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  // Fills a header for n pages, owned by the fixture's parent window. PSH_PROPSHEETPAGE says that
  // ppsp, not an array of page handles, is in use. The caption and page array are not copied here,
  // so they must live until PropertySheetA is called.
  PROPSHEETHEADERA Header(const char* caption, const PROPSHEETPAGEA* pages, UINT n, DWORD flags = 0) {
    PROPSHEETHEADERA h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | flags;
    h.hwndParent = parent_.hwnd;
    h.hInstance = GetModuleHandleA(nullptr);
    h.pszCaption = caption;
    h.nPages = n;
    h.ppsp = pages;
    return h;
  }
  static HWND Current(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }
  // A missing control also reads as disabled, so a test that must tell the two apart checks
  // GetDlgItem as well.
  static bool Enabled(HWND sheet, int id) { return IsWindowEnabled(GetDlgItem(sheet, id)) != FALSE; }

  // Declared before session_, so it is constructed first and destroyed last.
  cc2test::Parent parent_;
  DialogSession session_;
};

TEST_F(PropSheetTest, SwitchingPagesApplyAndOk) {
  PageRec general{"general"}, advanced{"advanced"};
  bool refuseLeave = false;
  advanced.answers[PSN_KILLACTIVE] = [&] { return refuseLeave ? TRUE : FALSE; };
  PROPSHEETPAGEA pages[] = {Page(IDD_PS_GENERAL, &general), Page(IDD_PS_ADVANCED, &advanced)};
  PROPSHEETHEADERA h = Header("Options", pages, 2);
  // A modal PropertySheetA does not return until the sheet closes, so the steps are handed over
  // beforehand, matched by caption. They must end by closing the sheet.
  AnswerDialog("Options", [&](HWND sheet) {
    // Only the first page is made at first; it got its record.
    EXPECT_EQ(Current(sheet), general.hwnd);
    EXPECT_EQ(advanced.hwnd, nullptr);
    ASSERT_NE(general.initParam, nullptr);
    EXPECT_EQ(general.initParam->lParam, reinterpret_cast<LPARAM>(&general));
    EXPECT_EQ(GetParent(general.hwnd), sheet);
    EXPECT_TRUE(GetWindowLongA(general.hwnd, GWL_STYLE) & WS_CHILD);
    EXPECT_NE(GetDlgItem(general.hwnd, IDC_PS_NAME), nullptr);
    EXPECT_FALSE(Enabled(sheet, IDC_PS_APPLYNOW));

    PropSheet_Changed(sheet, general.hwnd);
    EXPECT_TRUE(Enabled(sheet, IDC_PS_APPLYNOW));
    PropSheet_UnChanged(sheet, general.hwnd);
    EXPECT_FALSE(Enabled(sheet, IDC_PS_APPLYNOW));
    PropSheet_Changed(sheet, general.hwnd);

    g_log.clear();
    // With a null page handle the index decides, here 1 for the second page.
    EXPECT_TRUE(PropSheet_SetCurSel(sheet, nullptr, 1));
    EXPECT_EQ(Current(sheet), advanced.hwnd);
    EXPECT_TRUE(IsWindowVisible(advanced.hwnd));
    EXPECT_FALSE(IsWindowVisible(general.hwnd));
    // The old page is asked to leave before the new one is even created, so a refusal costs
    // nothing.
    EXPECT_EQ(g_log, (std::vector<std::string>{"general:KILLACTIVE", "advanced:INIT", "advanced:SETACTIVE"}));

    // A page that keeps the focus on KILLACTIVE stays current.
    refuseLeave = true;
    g_log.clear();
    EXPECT_FALSE(PropSheet_SetCurSel(sheet, nullptr, 0));
    EXPECT_EQ(Current(sheet), advanced.hwnd);
    EXPECT_EQ(g_log, (std::vector<std::string>{"advanced:KILLACTIVE"}));
    refuseLeave = false;

    // OK: the current page is left, then every page made applies.
    g_log.clear();
    ClickItem(sheet, IDOK);
  });
  EXPECT_EQ(PropertySheetA(&h), 1);
  // Only the current page gets KILLACTIVE, while APPLY goes to both pages in sheet order, not
  // starting with the current one.
  EXPECT_EQ(g_log, (std::vector<std::string>{"advanced:KILLACTIVE", "general:APPLY(ok)", "advanced:APPLY(ok)"}));
}

TEST_F(PropSheetTest, ApplyButtonRefusalsAndCancel) {
  PageRec general{"general"}, advanced{"advanced"};
  int applyAnswer = PSNRET_NOERROR;
  // The answers capture by reference, so changing these variables changes a page's reply while the
  // sheet is open.
  general.answers[PSN_APPLY] = [&] { return applyAnswer; };
  bool refuseCancel = true;
  advanced.answers[PSN_QUERYCANCEL] = [&] { return refuseCancel ? TRUE : FALSE; };
  PROPSHEETPAGEA pages[] = {Page(IDD_PS_GENERAL, &general), Page(IDD_PS_ADVANCED, &advanced)};
  PROPSHEETHEADERA h = Header("Settings", pages, 2, PSH_HASHELP);
  AnswerDialog("Settings", [&](HWND sheet) {
    EXPECT_NE(GetDlgItem(sheet, IDHELP), nullptr);
    PropSheet_SetCurSel(sheet, nullptr, 1);
    PropSheet_Changed(sheet, advanced.hwnd);

    // The first page refuses its data and becomes current; Apply stays enabled.
    applyAnswer = PSNRET_INVALID;
    ClickItem(sheet, IDC_PS_APPLYNOW);
    EXPECT_EQ(Current(sheet), general.hwnd);
    EXPECT_TRUE(Enabled(sheet, IDC_PS_APPLYNOW));

    // OK refused without changing the page.
    applyAnswer = PSNRET_INVALID_NOCHANGEPAGE;
    // Back to the second page first, so that staying there shows that this refusal, unlike
    // PSNRET_INVALID, does not move to the refusing page.
    PropSheet_SetCurSel(sheet, nullptr, 1);
    ClickItem(sheet, IDOK);
    EXPECT_TRUE(IsWindow(sheet));
    EXPECT_EQ(Current(sheet), advanced.hwnd);

    applyAnswer = PSNRET_NOERROR;
    // Applies without closing and yields TRUE as both pages now accept. This success is what turns
    // the final result into 1 although the sheet is cancelled.
    EXPECT_TRUE(SendMessageA(sheet, PSM_APPLY, 0, 0));
    EXPECT_FALSE(Enabled(sheet, IDC_PS_APPLYNOW));

    g_log.clear();
    ClickItem(sheet, IDHELP);
    EXPECT_EQ(g_log, (std::vector<std::string>{"advanced:HELP"}));

    // The current page may refuse to be cancelled.
    ClickItem(sheet, IDCANCEL);
    EXPECT_TRUE(IsWindow(sheet));
    refuseCancel = false;
    g_log.clear();
    PressKey(VK_ESCAPE);
  });
  // Something was applied before the cancel: the answer says so.
  EXPECT_EQ(PropertySheetA(&h), 1);
  // Only the current page is asked, then both created pages are told to reset.
  EXPECT_EQ(g_log, (std::vector<std::string>{"advanced:QUERYCANCEL", "general:RESET", "advanced:RESET"}));
}

TEST_F(PropSheetTest, CancelWithNothingAppliedAnswersZero) {
  PageRec general{"general"};
  PROPSHEETPAGEA pages[] = {Page(IDD_PS_GENERAL, &general)};
  // The caption may be a string resource id, loaded through the header's hInstance; PSH_PROPTITLE
  // adds the word "Properties" to it.
  PROPSHEETHEADERA h = Header(MAKEINTRESOURCEA(IDS_PS_TITLE), pages, 1, PSH_PROPTITLE | PSH_NOAPPLYNOW);
  AnswerDialog("Project Properties", [&](HWND sheet) {
    EXPECT_EQ(GetDlgItem(sheet, IDC_PS_APPLYNOW), nullptr);
    ClickItem(sheet, IDCANCEL);
  });
  EXPECT_EQ(PropertySheetA(&h), 0);
}

TEST_F(PropSheetTest, WizardGoesNextBackAndFinish) {
  PageRec one{"one"}, two{"two"}, three{"three"};
  HWND sheetSeen = nullptr;
  // Each wizard page chooses its buttons as it becomes active. By then WM_INITDIALOG has stored
  // its hwnd, and the parent of a page is the sheet.
  one.answers[PSN_SETACTIVE] = [&] {
    PropSheet_SetWizButtons(GetParent(one.hwnd), PSWIZB_NEXT);
    return 0;
  };
  bool stayOnTwo = true;
  two.answers[PSN_SETACTIVE] = [&] {
    PropSheet_SetWizButtons(GetParent(two.hwnd), PSWIZB_BACK | PSWIZB_NEXT);
    return 0;
  };
  // -1 keeps the wizard on this page and 0 lets it move on.
  two.answers[PSN_WIZNEXT] = [&] { return stayOnTwo ? -1 : 0; };
  three.answers[PSN_SETACTIVE] = [&] {
    PropSheet_SetWizButtons(GetParent(three.hwnd), PSWIZB_BACK | PSWIZB_FINISH);
    return 0;
  };
  PROPSHEETPAGEA pages[] = {Page(IDD_WIZ_ONE, &one), Page(IDD_WIZ_TWO, &two), Page(IDD_WIZ_THREE, &three)};
  PROPSHEETHEADERA h = Header("New Application", pages, 3, PSH_WIZARD);
  AnswerDialog("New Application", [&](HWND sheet) {
    sheetSeen = sheet;
    // PropSheet_SetWizButtons posts its message, so the buttons change only once the queue has
    // been pumped.
    PumpDialogs();
    EXPECT_EQ(Current(sheet), one.hwnd);
    EXPECT_FALSE(Enabled(sheet, IDC_PS_BACK));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(sheet, IDC_PS_NEXT)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet, IDC_PS_FINISH)));
    EXPECT_EQ(GetDlgItem(sheet, IDOK), nullptr);

    ClickItem(sheet, IDC_PS_NEXT);
    EXPECT_EQ(Current(sheet), two.hwnd);
    EXPECT_TRUE(Enabled(sheet, IDC_PS_BACK));
    ClickItem(sheet, IDC_PS_NEXT);  // the page says -1: stay
    EXPECT_EQ(Current(sheet), two.hwnd);
    ClickItem(sheet, IDC_PS_BACK);
    EXPECT_EQ(Current(sheet), one.hwnd);
    PressKey(VK_RETURN);  // Enter presses Next
    EXPECT_EQ(Current(sheet), two.hwnd);
    stayOnTwo = false;
    ClickItem(sheet, IDC_PS_NEXT);
    EXPECT_EQ(Current(sheet), three.hwnd);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(sheet, IDC_PS_FINISH)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet, IDC_PS_NEXT)));
    g_log.clear();
    ClickItem(sheet, IDC_PS_FINISH);
  });
  EXPECT_EQ(PropertySheetA(&h), 1);
  // Proves that the steps above really ran.
  EXPECT_NE(sheetSeen, nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"three:WIZFINISH"}));
}

TEST_F(PropSheetTest, WizardPagesMaySkipAndJump) {
  PageRec one{"one"}, two{"two"}, three{"three"};
  // Answering -1 to SETACTIVE passes the wizard on to the next page in the direction of travel, so
  // Next on page one lands on page three.
  two.answers[PSN_SETACTIVE] = [] { return -1; };  // never shown
  one.answers[PSN_WIZNEXT] = [] { return 0; };
  PROPSHEETPAGEA pages[] = {Page(IDD_WIZ_ONE, &one), Page(IDD_WIZ_TWO, &two), Page(IDD_WIZ_THREE, &three)};
  PROPSHEETHEADERA h = Header("Skipper", pages, 3, PSH_WIZARD);
  AnswerDialog("Skipper", [&](HWND sheet) {
    ClickItem(sheet, IDC_PS_NEXT);
    EXPECT_EQ(Current(sheet), three.hwnd);
    // Back from the third page jumps to a page named by its template id.
    three.answers[PSN_WIZBACK] = [] { return IDD_WIZ_ONE; };
    ClickItem(sheet, IDC_PS_BACK);
    EXPECT_EQ(Current(sheet), one.hwnd);
    ClickItem(sheet, IDCANCEL);
  });
  EXPECT_EQ(PropertySheetA(&h), 0);
}

TEST_F(PropSheetTest, ModelessSheetWithAddedRemovedAndIndirectPages) {
  PageRec general{"general"}, advanced{"advanced"}, extra{"extra"};
  int created = 0, released = 0;
  // A callback must be a plain function pointer, so its lambda cannot capture. The statics give it
  // a way to the counters, and are set again on each run because the locals move.
  static int* s_created;
  static int* s_released;
  s_created = &created;
  s_released = &released;
  LPFNPSPCALLBACKA cb = [](HWND, UINT msg, PROPSHEETPAGEA*) -> UINT {
    if (msg == PSPCB_CREATE) ++*s_created;
    if (msg == PSPCB_RELEASE) ++*s_released;
    // Nonzero allows the page to be created; zero at PSPCB_CREATE would prevent it.
    return 1;
  };
  // The third page comes from a template in memory, with its own title.
  HRSRC r = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PS_ADVANCED), RT_DIALOG);
  ASSERT_NE(r, nullptr);
  const void* mem = LockResource(LoadResource(GetModuleHandleA(nullptr), r));
  PROPSHEETPAGEA ind = Page(0, &extra, PSP_DLGINDIRECT | PSP_USETITLE | PSP_USECALLBACK);
  ind.pResource = mem;
  ind.pszTitle = "Extra";
  ind.pfnCallback = cb;
  HPROPSHEETPAGE extraPage = CreatePropertySheetPageA(&ind);
  ASSERT_NE(extraPage, nullptr);

  static std::vector<UINT> s_sheetCalls;
  s_sheetCalls.clear();
  PROPSHEETPAGEA pages[] = {Page(IDD_PS_GENERAL, &general), Page(IDD_PS_ADVANCED, &advanced)};
  PROPSHEETHEADERA h = Header("Modeless", pages, 2, PSH_MODELESS | PSH_USECALLBACK);
  h.pfnCallback = [](HWND, UINT msg, LPARAM) -> int {
    s_sheetCalls.push_back(msg);
    return 0;
  };
  // With PSH_MODELESS the call returns at once, and its result is the sheet's window handle
  // instead of 1, 0 or -1.
  HWND sheet = reinterpret_cast<HWND>(PropertySheetA(&h));
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(IsWindow(sheet));
  PumpDialogs();
  EXPECT_EQ(s_sheetCalls, (std::vector<UINT>{PSCB_PRECREATE, PSCB_INITIALIZED}));
  EXPECT_TRUE(IsWindowVisible(sheet));
  char caption[64];
  GetWindowTextA(sheet, caption, sizeof caption);
  EXPECT_STREQ(caption, "Modeless");
  PropSheet_SetTitle(sheet, PSH_PROPTITLE, "Build");
  GetWindowTextA(sheet, caption, sizeof caption);
  EXPECT_STREQ(caption, "Build Properties");

  ASSERT_TRUE(PropSheet_AddPage(sheet, extraPage));
  // When a page handle is given it wins over the index: 0 would otherwise select "general".
  EXPECT_TRUE(PropSheet_SetCurSel(sheet, extraPage, 0));
  EXPECT_EQ(Current(sheet), extra.hwnd);
  EXPECT_EQ(created, 1);
  // Selects by template id. The extra page uses the same template but from memory, so it has no id
  // to match.
  EXPECT_TRUE(SendMessageA(sheet, PSM_SETCURSELID, 0, IDD_PS_ADVANCED));
  EXPECT_EQ(Current(sheet), advanced.hwnd);

  // Siblings are asked in order until one answers.
  g_log.clear();
  EXPECT_EQ(PropSheet_QuerySiblings(sheet, 5, 0), 77);
  // "general" answers 0, "advanced" answers 77, and "extra" is not asked although it exists.
  EXPECT_EQ(g_log, (std::vector<std::string>{"general:QUERY 5", "advanced:QUERY 5"}));

  // Again the handle wins over index 0. The next removal passes no handle, so index 1 takes away
  // "advanced", the current page, and "general" takes over.
  PropSheet_RemovePage(sheet, 0, extraPage);
  EXPECT_EQ(released, 1);
  PropSheet_RemovePage(sheet, 1, nullptr);
  EXPECT_EQ(Current(sheet), general.hwnd);

  // Pressing OK by message; the sheet then says it is done, and its owner destroys it.
  g_log.clear();
  PropSheet_PressButton(sheet, PSBTN_OK);
  // The button press is posted, so nothing has happened until the queue is pumped.
  PumpDialogs();
  EXPECT_EQ(g_log, (std::vector<std::string>{"general:KILLACTIVE", "general:APPLY(ok)"}));
  // A null current page is how a modeless sheet tells its owner that it is finished.
  EXPECT_EQ(Current(sheet), nullptr);
  DestroyWindow(sheet);
}

TEST_F(PropSheetTest, BadInput) {
  EXPECT_EQ(PropertySheetA(nullptr), -1);
  PROPSHEETHEADERA h{};
  // Too small for any header, so the call fails with -1 before pages matter.
  h.dwSize = 4;
  EXPECT_EQ(PropertySheetA(&h), -1);
  PROPSHEETPAGEA p{};
  p.dwSize = 8;
  EXPECT_EQ(CreatePropertySheetPageA(&p), nullptr);
  EXPECT_FALSE(DestroyPropertySheetPage(nullptr));
  // A page record that is too small fails the whole sheet.
  PROPSHEETHEADERA bad{};
  // This header is well formed, so the failure below comes from p, whose dwSize is still 8.
  bad.dwSize = sizeof bad;
  bad.dwFlags = PSH_PROPSHEETPAGE;
  bad.nPages = 1;
  bad.ppsp = &p;
  EXPECT_EQ(PropertySheetA(&bad), -1);
}

TEST_F(PropSheetTest, Snapshot) {
  PageRec general{"general"}, advanced{"advanced"};
  PROPSHEETPAGEA pages[] = {Page(IDD_PS_GENERAL, &general), Page(IDD_PS_ADVANCED, &advanced)};
  PROPSHEETHEADERA h = Header("Project", pages, 2, PSH_MODELESS | PSH_PROPTITLE);
  HWND sheet = reinterpret_cast<HWND>(PropertySheetA(&h));
  ASSERT_NE(sheet, nullptr);
  // The first page already exists when PropertySheetA returns, so its controls can be filled
  // directly.
  SetDlgItemTextA(general.hwnd, IDC_PS_NAME, "hello");
  CheckDlgButton(general.hwnd, IDC_PS_CHECK, BST_CHECKED);
  // Enables Apply, so the picture shows the sheet with unsaved changes.
  PropSheet_Changed(sheet, general.hwnd);
  PumpDialogs();
  cc2test::Snapshot(sheet, "propsheet");
  // Must come before the records go out of scope, because the page windows hold pointers to them.
  DestroyWindow(sheet);
}

}  // namespace

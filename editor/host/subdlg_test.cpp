// Tests of the dialog panes: the modal run on the library's own loop with the modal state, the
// owner and the help registration it keeps; OK refused by a failing data exchange; embedded panes
// handing OK and Cancel to their container and Tab moving across panes; the sub-dialog host's
// pages and mnemonics; and the signals the message view turns into boxes.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "apphost.h"
#include "brappobj.h"
#include "errorman.h"
#include "helphome_testkit.h"
#include "helpsrv.h"
#include "msgview.h"
#include "pfi/journal.h"
#include "pfi/msgbox_driver.h"
#include "pfi/uidriver.h"
#include "sigmsg.h"
#include "subdlg.h"
#include "testutil.h"
#include "yield.h"

namespace subdlgtest {

namespace ui = pf::uidriver;

constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;
constexpr UINT kStep = WM_APP + 7;

// A dialog template in memory, built as the resource compiler lays it out.
class DlgTemplate {
 public:
  DlgTemplate(DWORD style, const char* caption, short cx, short cy) {
    style |= DS_SETFONT;
    Dword(style);
    Dword(0);
    m_count = m_words.size();
    m_words.push_back(0);
    for (short v : {short(0), short(0), cx, cy}) m_words.push_back(static_cast<WORD>(v));
    m_words.push_back(0);  // no menu
    m_words.push_back(0);  // the dialog class
    Text(caption);
    m_words.push_back(8);
    Text("MS Sans Serif");
  }
  DlgTemplate& Item(WORD cls, DWORD style, const char* text, int id, short x, short y, short cx, short cy) {
    if (m_words.size() % 2) m_words.push_back(0);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    for (short v : {x, y, cx, cy}) m_words.push_back(static_cast<WORD>(v));
    m_words.push_back(static_cast<WORD>(id));
    m_words.push_back(0xFFFF);
    m_words.push_back(cls);
    Text(text);
    m_words.push_back(0);
    ++m_words[m_count];
    return *this;
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

 private:
  void Dword(DWORD v) {
    m_words.push_back(static_cast<WORD>(v & 0xFFFF));
    m_words.push_back(static_cast<WORD>(v >> 16));
  }
  void Text(const char* s) {
    for (; *s; ++s) m_words.push_back(static_cast<unsigned char>(*s));
    m_words.push_back(0);
  }
  std::vector<WORD> m_words;
  size_t m_count = 0;
};

// A pane that runs a list of steps from inside its own modal loop, one posted message each, and
// records what OK and Cancel reach.
class ScriptedPane : public cPane {
 public:
  ScriptedPane(UINT id, CWnd* parent, const DLGTEMPLATE* t) : cPane(id, parent, nullptr) { UseTemplate(t); }
  bool ValidateData() override {
    ++validations;
    return valid;
  }
  BOOL OnInitDialog() override {
    BOOL r = cPane::OnInitDialog();
    if (!steps.empty()) PostMessage(kStep, 0, 0);
    return r;
  }
  LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp) override {
    if (message == kStep) {
      size_t i = next++;
      if (i < steps.size()) steps[i]();
      if (next < steps.size()) {
        PostMessage(kStep, 0, 0);
      } else if (!IsDone()) {
        ADD_FAILURE() << "the steps did not end the pane";
        EndWithResult(IDCANCEL);
      }
      return 0;
    }
    return cPane::WindowProc(message, wp, lp);
  }
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  bool valid = true;
  int validations = 0;
};

// A container that only counts the OK and Cancel its embedded panes hand it.
class CountingPane : public cSubDialogHost {
 public:
  CountingPane(const DLGTEMPLATE* t) : cSubDialogHost(20300, nullptr, nullptr) { UseTemplate(t); }
  void OnOK() override {
    if (counting)
      ++oks;
    else
      cSubDialogHost::OnOK();
  }
  void OnCancel() override { ++cancels; }
  bool counting = true;
  int oks = 0, cancels = 0;
};

class Page : public cChildPane {
 public:
  Page(cPane* container, const DLGTEMPLATE* t) : cChildPane(20400, container) { UseTemplate(t); }
  bool ValidateData() override { return valid; }
  bool valid = true;
};

class PaneTest : public testing::Test {
 protected:
  void SetUp() override {
    help = home.Open("quill-panes-");
    ASSERT_NE(help, nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SdOwner";
    RegisterClassA(&wc);
    owner = CreateWindowExA(0, "SdOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    pf::ClearJournal("help");
  }
  void TearDown() override {
    DestroyWindow(owner);
    home.Close();
  }
  static std::vector<std::string> HelpCalls() { return cHelpHome::HelpCalls(); }
  static MSG Key(HWND w, UINT message, WPARAM vk) { return MSG{w, message, vk, 0, 0, {}}; }

  cHelpHome home;
  cHelpServices* help = nullptr;
  HWND owner = nullptr;
};

DlgTemplate OkCancelDialog(const char* caption) {
  DlgTemplate t(DS_MODALFRAME | WS_POPUP | WS_CAPTION, caption, 120, 60);
  t.Item(kEdit, WS_TABSTOP | WS_BORDER, "", 100, 4, 4, 100, 12)
      .Item(kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", IDOK, 4, 40, 40, 14)
      .Item(kButton, BS_PUSHBUTTON | WS_TABSTOP, "Cancel", IDCANCEL, 60, 40, 40, 14);
  return t;
}

TEST_F(PaneTest, AModalPaneRunsOnTheLibraryLoopAndEndsWithItsResult) {
  const DlgTemplate t = OkCancelDialog("Pane");
  auto* modal = static_cast<iModalState*>(GetAppInterface(kIidModalState));
  ASSERT_NE(modal, nullptr);
  modal->Release();
  struct Case {
    const char* what;
    int button;            // the button clicked last
    bool failFirstOk;      // a first OK whose data exchange fails
    INT_PTR result;
    int validations;
  };
  const Case cases[] = {
      {"OK", IDOK, false, IDOK, 1},
      {"Cancel", IDCANCEL, false, IDCANCEL, 0},
      {"OK refused, then Cancel", IDCANCEL, true, IDCANCEL, 1},
      {"OK refused, then OK", IDOK, true, IDOK, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pf::ClearJournal("help");
    ScriptedPane pane(20100, CWnd::FromHandle(owner), t.Get());
    HWND seen = nullptr;
    pane.steps.push_back([&] {
      // While it runs: its window shows, the owner is disabled, the modal state is on and F1
      // finds the pane's help context.
      seen = pane.GetSafeHwnd();
      EXPECT_TRUE(IsWindowVisible(seen));
      EXPECT_FALSE(IsWindowEnabled(owner));
      EXPECT_EQ(modal->IsModal(), 1);
      EXPECT_TRUE(pane.InModalLoop());
      MSG f1 = Key(GetDlgItem(seen, 100), WM_KEYDOWN, VK_F1);
      EXPECT_EQ(help->FilterMessage(&f1, TRUE), 1);
    });
    if (c.failFirstOk) {
      pane.steps.push_back([&] {
        pane.valid = false;
        SendMessageA(GetDlgItem(seen, IDOK), BM_CLICK, 0, 0);
        // Refused: still open, the result already says OK.
        EXPECT_FALSE(pane.IsDone());
        EXPECT_TRUE(IsWindow(seen));
        EXPECT_EQ(pane.ResultCode(), IDOK);
        pane.valid = true;
      });
    }
    pane.steps.push_back([&] { SendMessageA(GetDlgItem(seen, c.button), BM_CLICK, 0, 0); });
    EXPECT_EQ(pane.DoModal(), c.result);
    EXPECT_EQ(pane.validations, c.validations);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(modal->IsModal(), 0);
    EXPECT_FALSE(pane.InModalLoop());
    ASSERT_EQ(HelpCalls().size(), 1u);
    EXPECT_EQ(HelpCalls()[0], home.HelpFile() + "|1|4E84");
  }
}

TEST_F(PaneTest, APaneWithoutItsTemplateEndsAtOnceAndLeavesTheOwnerEnabled) {
  AssertCatcher reports;
  cPane pane(29999, CWnd::FromHandle(owner), nullptr);
  EXPECT_EQ(pane.DoModal(), -1);
  EXPECT_TRUE(reports.saw("subdlg", 120));
  EXPECT_TRUE(IsWindowEnabled(owner));
  auto* modal = static_cast<iModalState*>(GetAppInterface(kIidModalState));
  EXPECT_EQ(modal->IsModal(), 0);
  modal->Release();
}

TEST_F(PaneTest, AModelessPaneClosesItselfAndGoesFromTheHelpRegistry) {
  const DlgTemplate t = OkCancelDialog("Modeless");
  cPane pane(20101, CWnd::FromHandle(owner), nullptr);
  pane.UseTemplate(t.Get());
  ASSERT_TRUE(pane.Create());
  HWND w = pane.GetSafeHwnd();
  MSG f1 = Key(w, WM_KEYDOWN, VK_F1);
  EXPECT_EQ(help->FilterMessage(&f1, FALSE), 1);
  ASSERT_EQ(HelpCalls().size(), 1u);
  EXPECT_NE(HelpCalls()[0].find("4E85"), std::string::npos) << HelpCalls()[0];
  SendMessageA(GetDlgItem(w, IDCANCEL), BM_CLICK, 0, 0);
  EXPECT_TRUE(pane.IsDone());
  EXPECT_EQ(pane.ResultCode(), IDCANCEL);
  EXPECT_FALSE(IsWindow(w));
  // Its registration went with the window: F1 for the old handle finds no help.
  pf::ClearJournal("help");
  help->HandleHelpKeyFor(w, VK_F1);
  for (const std::string& call : HelpCalls()) EXPECT_EQ(call.find("4E85"), std::string::npos) << call;
}

TEST_F(PaneTest, AModelessPaneShowsItselfAndClearsItsOwnersPointerWhenItGoes) {
  const DlgTemplate t = OkCancelDialog("Modeless pane");
  struct Case {
    const char* how;
    std::function<void(HWND)> close;
  };
  const Case cases[] = {
      {"Cancel", [](HWND w) { SendMessageA(GetDlgItem(w, IDCANCEL), BM_CLICK, 0, 0); }},
      {"OK", [](HWND w) { SendMessageA(GetDlgItem(w, IDOK), BM_CLICK, 0, 0); }},
      {"its window destroyed", [](HWND w) { DestroyWindow(w); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    cModelessPane* held = nullptr;
    auto* pane = new cModelessPane(20102, &held, CWnd::FromHandle(owner), nullptr);
    EXPECT_EQ(held, pane);
    pane->UseTemplate(t.Get());
    ASSERT_TRUE(pane->Create());
    EXPECT_TRUE(pane->IsShown());
    HWND w = pane->GetSafeHwnd();
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetWindow(w, GW_OWNER), owner);
    c.close(w);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(held, nullptr);
  }
}

DlgTemplate HostDialog() {
  DlgTemplate t(WS_POPUP | WS_CAPTION | WS_VISIBLE, "Host", 200, 120);
  t.Item(kStatic, SS_LEFT, "&Search:", -1, 4, 4, 40, 8)
      .Item(kEdit, WS_TABSTOP | WS_BORDER, "", 200, 50, 4, 100, 12)
      .Item(kButton, BS_PUSHBUTTON | WS_TABSTOP, "&OK", IDOK, 4, 100, 40, 14)
      .Item(kStatic, SS_LEFT, "&size", -1, 60, 100, 40, 8)
      .Item(kEdit, WS_TABSTOP | WS_BORDER, "", 201, 110, 100, 40, 12)
      .Item(kStatic, SS_LEFT, "", 9999, 4, 20, 190, 70);
  return t;
}

DlgTemplate PageDialog(const char* first) {
  DlgTemplate t(WS_CHILD | DS_CONTROL, "", 150, 50);
  t.Item(kEdit, WS_TABSTOP | WS_BORDER, first, 300, 4, 4, 60, 12)
      .Item(kEdit, WS_TABSTOP | WS_BORDER, "", 301, 70, 4, 60, 12)
      .Item(kButton, BS_PUSHBUTTON | WS_TABSTOP, "&Apply", 302, 4, 30, 40, 14);
  return t;
}

TEST_F(PaneTest, EmbeddedPanesHandOkAndCancelToTheirContainerAndTabLeavesThem) {
  const DlgTemplate ht = HostDialog(), pt = PageDialog("page");
  CountingPane host(ht.Get());
  ASSERT_TRUE(host.Create());
  Page page(&host, pt.Get());
  host.SelectPage(1, &page);
  ASSERT_EQ(host.CurrentPage(), &page);
  HWND pw = page.GetSafeHwnd();
  ASSERT_TRUE(IsWindow(pw));
  EXPECT_EQ(GetParent(pw), host.GetSafeHwnd());
  EXPECT_TRUE(page.IsEmbedded());

  page.OnCancel();
  page.OnOK();
  EXPECT_EQ(host.cancels, 1);
  EXPECT_EQ(host.oks, 1);
  EXPECT_TRUE(IsWindow(pw));
  EXPECT_FALSE(page.IsDone());

  // Tab on the page's last tab stop goes to the host's first; Shift+Tab on its first to the
  // host's last (the page itself is no tab stop of the host).
  struct TabCase {
    int from;
    bool shift;
    int to;
  };
  const TabCase tabs[] = {{302, false, 200}, {300, true, 201}};
  for (const TabCase& c : tabs) {
    SCOPED_TRACE(c.from);
    SetFocus(GetDlgItem(pw, c.from));
    BYTE keys[256] = {};
    if (c.shift) keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    MSG tab = Key(GetDlgItem(pw, c.from), WM_KEYDOWN, VK_TAB);
    EXPECT_TRUE(page.PreTranslateMessage(&tab));
    BYTE none[256] = {};
    SetKeyboardState(none);
    EXPECT_EQ(GetFocus(), GetDlgItem(host.GetSafeHwnd(), c.to));
  }
  // Tab inside the page is the dialog manager's.
  SetFocus(GetDlgItem(pw, 300));
  MSG inner = Key(GetDlgItem(pw, 300), WM_KEYDOWN, VK_TAB);
  page.PreTranslateMessage(&inner);
  EXPECT_EQ(GetFocus(), GetDlgItem(pw, 301));
  host.DestroyWindow();
}

TEST_F(PaneTest, TheHostShowsOnePageInItsPlaceholderAndKeepsAPageThatFailsValidation) {
  const DlgTemplate ht = HostDialog(), at = PageDialog("a"), bt = PageDialog("b");
  CountingPane host(ht.Get());
  ASSERT_TRUE(host.Create());
  Page a(&host, at.Get()), b(&host, bt.Get());
  host.SelectPage(1, &a);
  HWND aw = a.GetSafeHwnd();
  RECT slot{}, placed{};
  GetWindowRect(GetDlgItem(host.GetSafeHwnd(), 9999), &slot);
  GetWindowRect(aw, &placed);
  EXPECT_EQ(placed.left, slot.left + 1);
  EXPECT_EQ(placed.top, slot.top + 1);
  EXPECT_EQ(placed.right, slot.right - 1);
  EXPECT_EQ(placed.bottom, slot.bottom - 1);
  EXPECT_TRUE(IsWindowVisible(aw));

  // The same id again changes nothing, even with another page object.
  host.SelectPage(1, &b);
  EXPECT_EQ(host.CurrentPage(), &a);
  EXPECT_EQ(b.GetSafeHwnd(), nullptr);

  // A page that fails validation stays; OK on the host is refused with it.
  a.valid = false;
  host.SelectPage(2, &b);
  EXPECT_EQ(host.CurrentPage(), &a);
  EXPECT_EQ(host.CurrentPageId(), 1);
  host.counting = false;
  host.OnOK();
  EXPECT_FALSE(host.IsDone());
  EXPECT_TRUE(IsWindow(aw));

  a.valid = true;
  host.SelectPage(2, &b);
  EXPECT_EQ(host.CurrentPage(), &b);
  EXPECT_EQ(host.CurrentPageId(), 2);
  EXPECT_FALSE(IsWindow(aw));

  // Leaving keeps the id but no page.
  EXPECT_TRUE(host.LeavePage());
  EXPECT_EQ(host.CurrentPage(), nullptr);
  EXPECT_EQ(host.CurrentPageId(), 2);
  host.DestroyWindow();
}

TEST_F(PaneTest, AltKeysFindTheControlTheirMnemonicNames) {
  const DlgTemplate ht = HostDialog(), pt = PageDialog("p");
  CountingPane host(ht.Get());
  ASSERT_TRUE(host.Create());
  Page page(&host, pt.Get());
  host.SelectPage(1, &page);
  HWND hw = host.GetSafeHwnd();
  // The page's "&Apply" button is found among the host's descendants.
  struct Case {
    WPARAM key;
    HWND target;
    bool button;
  };
  const Case cases[] = {
      {'S', GetDlgItem(hw, 200), false},               // a static's mnemonic focuses the control after it
      {'O', GetDlgItem(hw, IDOK), true},               // a button's is clicked
      {'A', GetDlgItem(page.GetSafeHwnd(), 302), true},  // buttons of the page too
      {'Z', nullptr, false},                            // nothing has it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.key));
    bool button = false;
    EXPECT_EQ(host.FindMnemonic(static_cast<UINT>(c.key), &button), c.target);
    EXPECT_EQ(button, c.button);
  }
  // "&size" marks a lower-case s: Alt+S still finds "&Search:".
  EXPECT_EQ(host.FindMnemonic('S', nullptr), GetDlgItem(hw, 200));

  // Alt+S through the host's key handling moves the focus; Alt+O clicks OK, which the host
  // here only counts.
  SetFocus(GetDlgItem(hw, 201));
  MSG altS = Key(GetDlgItem(hw, 201), WM_SYSKEYDOWN, 'S');
  EXPECT_TRUE(host.PreTranslateMessage(&altS));
  EXPECT_EQ(GetFocus(), GetDlgItem(hw, 200));
  MSG altO = Key(GetDlgItem(hw, 201), WM_SYSKEYDOWN, 'O');
  EXPECT_TRUE(host.PreTranslateMessage(&altO));
  EXPECT_EQ(host.oks, 1);
  // The Alt key alone and letters nothing has pass on to the dialog's own key handling: no
  // control is clicked or focused for them.
  for (WPARAM key : {WPARAM(VK_MENU), WPARAM('Z')}) {
    SetFocus(GetDlgItem(hw, 201));
    MSG other = Key(GetDlgItem(hw, 201), WM_SYSKEYDOWN, key);
    host.PreTranslateMessage(&other);
    EXPECT_EQ(GetFocus(), GetDlgItem(hw, 201));
    EXPECT_EQ(host.oks, 1);
  }
  host.DestroyWindow();
}

TEST_F(PaneTest, TheDefaultParentIsTheTopWindowOrWhatCanBeActivatedWhileItIsDisabled) {
  HWND savedTop = g_yield.m_topWindow;
  g_yield.m_topWindow = owner;
  EXPECT_EQ(cPane::GetDefaultParentWnd(nullptr)->GetSafeHwnd(), owner);
  HWND other = CreateWindowExA(0, "SdOwner", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, owner, nullptr, nullptr,
                               nullptr);
  EnableWindow(owner, FALSE);
  CWnd* chosen = cPane::GetDefaultParentWnd(nullptr);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->GetSafeHwnd(), other);
  CWnd given;
  EXPECT_EQ(cPane::GetDefaultParentWnd(&given), &given);
  EnableWindow(owner, TRUE);
  DestroyWindow(other);
  g_yield.m_topWindow = savedTop;
}

TEST_F(PaneTest, TheClassWizardNoticeIsCentredOnTheScreen) {
  // The notice's template is the library's: here only its place, from an equal template.
  DlgTemplate t(DS_MODALFRAME | DS_SYSMODAL | WS_POPUP | WS_CAPTION, "Hookwright", 117, 24);
  t.Item(kStatic, SS_CENTER, "Initializing...", -1, 39, 9, 41, 8);
  cClassWizardInitDialog notice(nullptr);
  EXPECT_EQ(notice.TemplateId(), 10301u);
  notice.UseTemplate(t.Get());
  ASSERT_TRUE(notice.Create());
  RECT r{}, screen{};
  GetWindowRect(notice.GetSafeHwnd(), &r);
  GetWindowRect(GetDesktopWindow(), &screen);
  const int w = r.right - r.left, h = r.bottom - r.top;
  EXPECT_EQ(r.left, screen.right / 2 - w / 2);
  EXPECT_EQ(r.top, ((screen.bottom / 2 - h / 2) * 66) / 100);
  EXPECT_FALSE(IsWindowVisible(notice.GetSafeHwnd()));
  notice.DestroyWindow();
}

// ---- the message view ----

TEST_F(PaneTest, TheMessageViewShowsSignalsWithASeverityAsBoxes) {
  auto* messages = static_cast<cMessageManager*>(static_cast<iMessages*>(GetAppInterface(kIidMessages)));
  ASSERT_NE(messages, nullptr);
  messages->Release();
  ASSERT_NE(messages->MessageView(), nullptr);
  EXPECT_EQ(messages->MessageView()->GetWindow(), nullptr);
  EXPECT_TRUE(messages->MessageView()->IsConnected());
  struct Case {
    uint32_t kind;
    const char* box;  // null: no box
  };
  const Case cases[] = {
      {2, "Error: Invalid file name: a?.cpp"},
      {1, "Warning: Invalid file name: a?.cpp"},
      {3, "Fatal Error: Invalid file name: a?.cpp"},
      {0, nullptr},
      {7, nullptr},
  };
  std::vector<std::string> boxes;
  pf::user::SetUnansweredMessageBoxHandler([&](const std::string&, const std::string& text, UINT type) {
    boxes.push_back(text);
    EXPECT_EQ(type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    return IDOK;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    boxes.clear();
    cSignalMsg s;
    s.templateId = 3003;
    s.kind = c.kind;
    s.args.AddString("a?.cpp");
    EXPECT_EQ(PostSignal(&s), 1);
    if (c.box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], c.box);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    // Routing mode 1: nothing goes to the list.
    EXPECT_EQ(messages->GetCount(), 0u);
  }
  pf::user::SetUnansweredMessageBoxHandler(nullptr);
  // In routing mode 0 the same signal is listed and no box shows.
  int old = messages->SetRouting(0);
  cSignalMsg s;
  s.templateId = 3003;
  s.kind = 2;
  s.args.AddString("b.cpp");
  PostSignal(&s);
  EXPECT_EQ(messages->GetCount(), 1u);
  messages->SetRouting(old);
}

}  // namespace subdlgtest

// The spy view's window side (spywin.h).
#include "spywin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "childwin.h"
#include "cmdtable.h"
#include "commondlg.h"
#include "dbg/session.h"
#include "dbg/viewmgr.h"
#include "spy.h"
#include "viewout.h"
#include "viewscroll.h"
#include "wnclass.h"
#include "workarea.h"

namespace atrium::SpyWin {
namespace {

// Dialog controls.
enum : int {
  kMsgCancel = 13101, kMsgAll = 13102, kMsgNone = 13109, kMsgSelectAll = 13114, kMsgClearSel = 13115,
  kMsgList = 13116, kMsgSearch = 13117, kMsgNumber = 13118, kMsgOk = 13113,
  kWinAdd = 13119, kWinAvailable = 13120, kWinCancel = 13121, kWinChildren = 13122, kWinClear = 13123,
  kWinOk = 13124, kWinRemove = 13125, kWinSpied = 13126, kWinUpdate = 13129,
  kPostExit = 13140, kPostCancel = 13141, kPostWindow = 13142, kPostWindows = 13143, kPostMessage = 13144,
  kPostWParam = 13145, kPostLParam = 13146, kPostMessages = 13147, kPostChildren = 13148, kPostQueue = 13149,
  kBptWindow = 13160, kBptWindows = 13161, kBptChildren = 13162, kBptMessage = 13163, kBptMessages = 13164,
  kBptAdd = 13165, kBptRemove = 13166, kBptClear = 13167, kBptOk = 13168, kBptCancel = 13169, kBptChosen = 13170,
};
// The category check boxes by bit: Mouse, Windows, Input, System, Clipboard, DDE, Init,
// Non-Client, Other.
constexpr int kCategoryBoxes[] = {13107, 13112, 13106, 13111, 13103, 13104, 13105, 13108, 13110};
// The spy view's command codes.
enum : int {
  kOpenLog = 213, kCloseLog = 214, kPauseLog = 215, kProcSource = 216, kLParamMemory = 217, kSpyOnOff = 218, kMessages = 219,
  kWindows = 220, kPost = 221, kClear = 222, kBreakOnMessages = 223, kBreakHere = 224, kClearBreakpoints = 225,
};
// At most this many messages in one message breakpoint.
constexpr int kMaxBreakMessages = 128;
constexpr UINT kMenuPause = 15503, kMenuSpy = 15701;
// Messages of the debugger's message table: no procedure for the window, an address that cannot
// be read, no procedure for a message breakpoint.
constexpr int kNoProcedure = 75, kAddressNotValid = 48, kNoBreakpoint = 80;

HWND g_view = nullptr;
std::set<uint16_t> g_lastChosen;  // the Spy Messages selection at the last OK
// The last state of each dialog's children box. It is stored whenever the window list is filled,
// so it carries over to the next run even after Cancel.
bool g_winChildren = false, g_postChildren = false, g_bptChildren = false;

// ---- the view's lines ----

int SwLineCount() { return SpyRing::GetCount(); }
void SwHeader(ViewText::LineContext& ctx) { ViewOut::PutText(ctx, SpyText::kHeader); }
void SwLine(int n, ViewText::LineContext& ctx) {
  SpyRing::Entry e;
  if (SpyRing::EntryAt(n - 1, &e)) ViewOut::PutText(ctx, SpyText::Line(e));
}

// The spy log's name: the common Save As dialog of the spy logs' filter, with the prompt's title.
bool SwLogPrompt(const std::string& title, const std::string&, std::string* path) {
  OPENFILENAMEA record;
  // Prepare has to come first: the record is not initialised here, and the Flags line below adds
  // to what is already there.
  CommonDlg::Prepare(CommonDlg::kSpyLog, &record, nullptr);
  char file[MAX_PATH] = "";
  record.lpstrFile = file;
  record.nMaxFile = sizeof file;
  record.lpstrTitle = title.c_str();
  // A name typed without an extension gets this one, so "run1" becomes "run1.spy".
  record.lpstrDefExt = "spy";
  record.Flags |= OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  if (!GetSaveFileNameA(&record)) {
    // GetSaveFileNameA fails on a plain cancel too; the extended error is then 0, which tells the
    // two cases apart.
    CommonDlg::ReportError(CommDlgExtendedError());
    return false;
  }
  *path = file;
  return true;
}

// Tells whether a window belongs to the debugger's own process. For a handle that is no longer a
// window the id stays 0, which does not match, so the answer is false.
bool OwnWindow(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  return pid == GetCurrentProcessId();
}

// Marks each spy view for update and asks Windows to repaint those that have a window. Nothing is
// painted here; the paint comes with a later WM_PAINT or an UpdateWindow.
void Redraw() {
  for (ViewRec* rec = ViewKinds::FirstOfKind(kKind); rec; rec = rec->next) {
    rec->updateFlags[0] |= 2;
    if (rec->window) InvalidateRect(rec->window, nullptr, FALSE);
  }
}

// Brackets a dialog with the modal state and brings the views up to date afterwards, whichever way
// it was closed. The dialog procedures run through here therefore call EndDialog alone and leave
// the modal state to it.
INT_PTR RunDialog(const char* name, DLGPROC proc, LPARAM param = 0) {
  HWND main = WnClass::MainWindow();
  ChildWin::BeginModal(main);
  const INT_PTR answer = DialogBoxParamA(GetModuleHandleA(nullptr), name, main, proc, param);
  ChildWin::EndModal();
  ViewMgr::FlushAndUpdate();
  return answer;
}

// Asks for the length first, so an entry of any size is read whole. The extra character takes the
// null that LB_GETTEXT writes and is cut off again; a bad index gives an empty string.
std::string ItemText(HWND list, int i) {
  const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n == LB_ERR) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

// The data is attached through the index that LB_ADDSTRING returns, because a sorted list may put
// the entry anywhere. A negative result means that nothing was added.
int AddItem(HWND list, const std::string& text, LPARAM data) {
  const int i = static_cast<int>(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
  if (i >= 0) SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(i), data);
  return i;
}

// The buffer holds 159 characters and the null, more than the largest limit of 128 that the
// dialogs set on a field.
std::string FieldText(HWND dlg, int id) {
  char text[160] = "";
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// The windows of the tree into a list, with their children when asked; `skip` already chosen.
void FillWindows(HWND list, bool children, const std::vector<HWND>& skip = {}) {
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  auto add = [&](HWND w) {
    // The test is made for each window by its handle, so a child can be listed although its parent
    // is skipped, and the other way round.
    if (std::find(skip.begin(), skip.end(), w) == skip.end())
      AddItem(list, SpyText::WindowEntry(w), static_cast<LPARAM>(reinterpret_cast<uintptr_t>(w)));
  };
  for (const SpyHooks::TreeEntry& t : SpyHooks::Tree()) {
    add(t.window);
    if (children)
      for (HWND c : t.children) add(c);
  }
}

// ---- Spy Messages ----

struct MsgDialog {
  // Bit n stands for the box at kCategoryBoxes[n]. This is the dialog's own copy; Spy gets it only
  // on OK.
  uint16_t categories = 0;
  int searchHit = -1, numberHit = -1;  // the entries the last searches selected
  bool numberUnknown = false;           // the number field names a number no entry has
  bool filling = false;                 // the dialog sets a field's text itself
};
// Shared by the Md functions and reset at each WM_INITDIALOG. One record is enough because the
// dialog is modal.
MsgDialog g_md;

void MdCheckBoxes(HWND dlg) {
  // With categories 0x0005, bits 0 and 2 are set, and boxes 13107 and 13106 get the ticks.
  for (int bit = 0; bit < 9; ++bit)
    CheckDlgButton(dlg, kCategoryBoxes[bit], (g_md.categories & (1u << bit)) ? BST_CHECKED : BST_UNCHECKED);
}

// Rebuilds the list from the categories, keeping the numbers selected that are still listed.
void MdFill(HWND dlg, const std::set<uint16_t>& keep) {
  HWND list = GetDlgItem(dlg, kMsgList);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const SpyMsgs::Item& m : SpyMsgs::List(g_md.categories)) {
    const int i = AddItem(list, m.name, m.number);
    if (keep.count(m.number)) SendMessageA(list, LB_SETSEL, TRUE, i);
  }
  // The remembered hits are indexes into the list just emptied, so they would now point at
  // unrelated entries.
  g_md.searchHit = g_md.numberHit = -1;
}

// Reads the numbers from the item data rather than from the names, so entries added by
// MdAddUnknown are collected like the others.
std::set<uint16_t> MdSelected(HWND dlg) {
  HWND list = GetDlgItem(dlg, kMsgList);
  std::set<uint16_t> out;
  const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
      out.insert(static_cast<uint16_t>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
  return out;
}

// Moves a search's selection from its previous hit to the new one. Without the deselect, each
// typed letter could leave one more entry selected; entries selected elsewhere in the list stay as
// they are.
void MdSelectHit(HWND list, int& previous, int found) {
  if (previous >= 0 && previous != found) SendMessageA(list, LB_SETSEL, FALSE, previous);
  SendMessageA(list, LB_SETSEL, TRUE, found);
  SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(found), 0);
  previous = found;
}

void MdSetField(HWND dlg, int id, const std::string& text) {
  // SetDlgItemTextA sends EN_CHANGE before it returns, so the flag is up just while that notice is
  // handled. It keeps the search and number fields from answering each other's updates.
  g_md.filling = true;
  SetDlgItemTextA(dlg, id, text.c_str());
  g_md.filling = false;
}

// Looks for the first entry that begins with the typed text, ignoring case, and shows its number
// in the other field. Without a match the number field is emptied and the last hit stays selected.
void MdSearchChanged(HWND dlg) {
  const std::string text = FieldText(dlg, kMsgSearch);
  if (text.empty()) return;
  HWND list = GetDlgItem(dlg, kMsgList);
  const int found = static_cast<int>(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())));
  if (found < 0) return MdSetField(dlg, kMsgNumber, "");
  MdSelectHit(list, g_md.searchHit, found);
  char number[8];
  // Four hex digits with leading zeros: an entry with number 15 shows as "000F".
  snprintf(number, sizeof number, "%04X", unsigned(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(found), 0)));
  MdSetField(dlg, kMsgNumber, number);
}

void MdNumberChanged(HWND dlg) {
  const std::string text = FieldText(dlg, kMsgNumber);
  // Cleared before the checks, so an emptied or malformed field does not leave an earlier number
  // waiting to be added.
  g_md.numberUnknown = false;
  if (text.empty()) return;
  char* end = nullptr;
  // The field is read as hexadecimal: "10" means 16. Any character left over after the digits
  // makes the text invalid.
  const unsigned long number = std::strtoul(text.c_str(), &end, 16);
  if (*end || number > 0xFFFF) return;
  HWND list = GetDlgItem(dlg, kMsgList);
  const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    if (static_cast<unsigned long>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) != number) continue;
    MdSelectHit(list, g_md.numberHit, i);
    return MdSetField(dlg, kMsgSearch, ItemText(list, i));
  }
  // An unlisted number gets a made-up name: "1F5" gives "01F5#". MdAddUnknown later takes this
  // name from the search field.
  char shown[8];
  snprintf(shown, sizeof shown, "%04lX#", number);
  MdSetField(dlg, kMsgSearch, shown);
  g_md.numberUnknown = true;
}

// The number field lost the focus naming a number no entry has: it is added to the list.
void MdAddUnknown(HWND dlg) {
  if (!g_md.numberUnknown) return;
  // Cleared first, so leaving the field and then pressing OK adds the entry once. The entry exists
  // only in the list box and goes when a category change rebuilds the list.
  g_md.numberUnknown = false;
  const std::string text = FieldText(dlg, kMsgSearch);
  const unsigned long number = std::strtoul(FieldText(dlg, kMsgNumber).c_str(), nullptr, 16);
  HWND list = GetDlgItem(dlg, kMsgList);
  const int i = AddItem(list, text, static_cast<LPARAM>(number));
  if (i < 0) return;
  SendMessageA(list, LB_SETSEL, TRUE, i);
  SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(i), 0);
}

// Only a change of category gets past the inner switch to the rebuild at the end; the other
// handled controls return early. Nothing outside the dialog changes until OK.
INT_PTR CALLBACK MessageProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      Frame::CenterWindow(WnClass::MainWindow(), dlg);
      g_md = MsgDialog{};
      g_md.categories = Spy::Categories();
      MdCheckBoxes(dlg);
      MdFill(dlg, g_lastChosen);
      SendDlgItemMessageA(dlg, kMsgSearch, EM_LIMITTEXT, 64, 0);
      SendDlgItemMessageA(dlg, kMsgNumber, EM_LIMITTEXT, 4, 0);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      const uint16_t before = g_md.categories;
      switch (id) {
        case kMsgAll: g_md.categories = SpyMsgs::kAllCategories; break;
        case kMsgNone: g_md.categories = SpyMsgs::kNoCategories; break;
        // An index of -1 applies LB_SETSEL to all entries at once.
        case kMsgSelectAll: SendDlgItemMessageA(dlg, kMsgList, LB_SETSEL, TRUE, -1); return TRUE;
        case kMsgClearSel: SendDlgItemMessageA(dlg, kMsgList, LB_SETSEL, FALSE, -1); return TRUE;
        case kMsgSearch:
          // The focus test lets only typing in this field start a search, not text that the dialog
          // puts there.
          if (code == EN_CHANGE && !g_md.filling && GetFocus() == GetDlgItem(dlg, kMsgSearch)) MdSearchChanged(dlg);
          return TRUE;
        case kMsgNumber:
          if (code == EN_CHANGE && !g_md.filling && GetFocus() == GetDlgItem(dlg, kMsgNumber)) MdNumberChanged(dlg);
          if (code == EN_KILLFOCUS) MdAddUnknown(dlg);
          return TRUE;
        case kMsgOk:
        case IDOK: {
          // Enter can press OK while the number field still has the focus, so a number waiting
          // there is added before the selection is read.
          MdAddUnknown(dlg);
          g_lastChosen = MdSelected(dlg);
          // The old selection is dropped first, so the chosen messages replace it rather than add
          // to it.
          SpyHooks::ClearMessages();
          for (uint16_t m : g_lastChosen) SpyHooks::SelectMessage(m);
          Spy::SetCategories(g_md.categories);
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case kMsgCancel:
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        default:
          for (int bit = 0; bit < 9; ++bit)
            if (id == kCategoryBoxes[bit]) g_md.categories ^= static_cast<uint16_t>(1u << bit);
          break;
      }
      if (g_md.categories != before) {
        MdCheckBoxes(dlg);
        // The selection is read before MdFill empties the list, and entries still listed keep it.
        // With no category left it is dropped altogether.
        MdFill(dlg, g_md.categories ? MdSelected(dlg) : std::set<uint16_t>{});
      }
      return TRUE;
    }
  }
  return FALSE;
}

// ---- Specify Windows ----

std::vector<HWND> WdChosen(HWND dlg) {
  // The handles are worked out from the entries' text, not from their item data; an entry that
  // yields no window is left out.
  HWND list = GetDlgItem(dlg, kWinSpied);
  std::vector<HWND> out;
  const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (HWND w = SpyText::WindowOfEntry(ItemText(list, i))) out.push_back(w);
  return out;
}

void WdFillAvailable(HWND dlg) {
  // The spied list must be up to date before this runs, since the windows in it are left out of
  // the available ones.
  g_winChildren = IsDlgButtonChecked(dlg, kWinChildren) == BST_CHECKED;
  FillWindows(GetDlgItem(dlg, kWinAvailable), g_winChildren, WdChosen(dlg));
}

// Moves the selected entries of one list to the other.
void WdMove(HWND dlg, int from, int to) {
  HWND src = GetDlgItem(dlg, from), dst = GetDlgItem(dlg, to);
  const int n = static_cast<int>(SendMessageA(src, LB_GETCOUNT, 0, 0));
  // Runs from the bottom up because a deletion shifts the entries below it: with 1 and 3 selected,
  // removing 3 first leaves 1 in place. Text and data are copied before the entry goes.
  for (int i = n - 1; i >= 0; --i) {
    if (SendMessageA(src, LB_GETSEL, static_cast<WPARAM>(i), 0) <= 0) continue;
    AddItem(dst, ItemText(src, i), SendMessageA(src, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    SendMessageA(src, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
  }
}

INT_PTR CALLBACK WindowProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      Frame::CenterWindow(WnClass::MainWindow(), dlg);
      HWND spied = GetDlgItem(dlg, kWinSpied);
      // The spied windows are listed before WdFillAvailable runs at the end, otherwise they would
      // show up in both lists.
      SpyHooks::Refresh();
      for (HWND w : SpyHooks::Windows())
        AddItem(spied, SpyText::WindowEntry(w), static_cast<LPARAM>(reinterpret_cast<uintptr_t>(w)));
      CheckDlgButton(dlg, kWinChildren, g_winChildren ? BST_CHECKED : BST_UNCHECKED);
      WdFillAvailable(dlg);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kWinAdd: WdMove(dlg, kWinAvailable, kWinSpied); return TRUE;
        case kWinRemove: WdMove(dlg, kWinSpied, kWinAvailable); return TRUE;
        case kWinClear:
          // Emptied first, so that the refill offers these windows as available again.
          SendDlgItemMessageA(dlg, kWinSpied, LB_RESETCONTENT, 0, 0);
          WdFillAvailable(dlg);
          return TRUE;
        case kWinUpdate:
          // Only the tree and the available list are renewed; the spied list keeps its entries.
          SpyHooks::BuildWindowTree();
          WdFillAvailable(dlg);
          return TRUE;
        case kWinChildren:
          WdFillAvailable(dlg);
          return TRUE;
        case kWinOk:
        case IDOK: {
          const std::vector<HWND> chosen = WdChosen(dlg);
          // The new set replaces the old one. Until this point the buttons have changed list boxes
          // only, so Cancel has no spied windows to restore.
          SpyHooks::ClearWindows();
          for (HWND w : chosen) SpyHooks::AddWindow(w);
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case kWinCancel:
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
      }
      return TRUE;
  }
  return FALSE;
}

// ---- Post Message ----

struct PostDialog {
  // Bits 2 and 3 are set when the dialog opens and stay set; the two numbers themselves are
  // checked when a message is queued.
  uint8_t valid = 0;  // 0 window, 1 message, 2 wParam, 3 lParam
  // A complete message held back until kPostExit posts the whole queue.
  struct Queued {
    HWND window;
    UINT message;
    WPARAM wp;
    LPARAM lp;
  };
  std::vector<Queued> queue;
};
PostDialog g_pd;

// The entry of a list whose text the field holds exactly (-1: none).
int PdExact(HWND dlg, int field, int list) {
  const std::string text = FieldText(dlg, field);
  // An empty field counts as no match without asking the list.
  if (text.empty()) return -1;
  return static_cast<int>(SendDlgItemMessageA(dlg, list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(text.c_str())));
}

void PdCheck(HWND dlg) {
  // Keeps the two number bits and works out the others afresh: a listed window and a listed
  // message give 0x0F, the message alone gives 0x0E.
  g_pd.valid = static_cast<uint8_t>((g_pd.valid & 0x0C) | (PdExact(dlg, kPostWindow, kPostWindows) >= 0 ? 1 : 0) |
                                    (PdExact(dlg, kPostMessage, kPostMessages) >= 0 ? 2 : 0));
  EnableWindow(GetDlgItem(dlg, kPostQueue), g_pd.valid == SpyHooks::kPostComplete);
}

// Base 0 follows the C prefixes: "0x10" is 16, "010" is 8 and "10" is 10. On empty or malformed
// text the focus goes to the field and *out is left untouched.
bool PdNumber(HWND dlg, int field, uint32_t* out) {
  const std::string text = FieldText(dlg, field);
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end) {
    SetFocus(GetDlgItem(dlg, field));
    return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

void PdFillWindows(HWND dlg) {
  g_postChildren = IsDlgButtonChecked(dlg, kPostChildren) == BST_CHECKED;
  FillWindows(GetDlgItem(dlg, kPostWindows), g_postChildren);
}

INT_PTR CALLBACK PostProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      Frame::CenterWindow(WnClass::MainWindow(), dlg);
      g_pd = PostDialog{};
      g_pd.valid = 0x0C;
      SendDlgItemMessageA(dlg, kPostWindow, EM_LIMITTEXT, 128, 0);
      SendDlgItemMessageA(dlg, kPostMessage, EM_LIMITTEXT, 128, 0);
      SetDlgItemTextA(dlg, kPostWParam, "0");
      SetDlgItemTextA(dlg, kPostLParam, "0");
      CheckDlgButton(dlg, kPostChildren, g_postChildren ? BST_CHECKED : BST_UNCHECKED);
      // The tree is rebuilt before the fill, which only reads it.
      SpyHooks::BuildWindowTree();
      PdFillWindows(dlg);
      HWND list = GetDlgItem(dlg, kPostMessages);
      for (const SpyMsgs::Item& m : SpyMsgs::All()) AddItem(list, m.name, m.number);
      EnableWindow(GetDlgItem(dlg, kPostQueue), FALSE);
      // Stays off until the queue holds at least one message.
      EnableWindow(GetDlgItem(dlg, kPostExit), FALSE);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        case kPostWindows:
        case kPostMessages:
          if (code == LBN_SELCHANGE) {
            HWND list = GetDlgItem(dlg, id);
            const int i = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
            // Setting the text raises EN_CHANGE, so a picked entry goes through the same PdCheck
            // as a typed one.
            if (i >= 0) SetDlgItemTextA(dlg, id == kPostWindows ? kPostWindow : kPostMessage, ItemText(list, i).c_str());
          }
          return TRUE;
        case kPostWindow:
        case kPostMessage:
          if (code == EN_CHANGE) PdCheck(dlg);
          return TRUE;
        case kPostChildren:
          PdFillWindows(dlg);
          // The refilled list may no longer hold the window named in the field, so the Queue
          // button has to be judged again.
          PdCheck(dlg);
          return TRUE;
        case kPostQueue: {
          const int w = PdExact(dlg, kPostWindow, kPostWindows), m = PdExact(dlg, kPostMessage, kPostMessages);
          uint32_t wParam = 0, lParam = 0;
          // The checks stop at the first failure, so with two bad numbers the focus goes to
          // wParam.
          if (w < 0 || m < 0 || !PdNumber(dlg, kPostWParam, &wParam) || !PdNumber(dlg, kPostLParam, &lParam)) return TRUE;
          const auto window = reinterpret_cast<HWND>(SendDlgItemMessageA(dlg, kPostWindows, LB_GETITEMDATA, static_cast<WPARAM>(w), 0));
          const auto message = static_cast<UINT>(SendDlgItemMessageA(dlg, kPostMessages, LB_GETITEMDATA, static_cast<WPARAM>(m), 0));
          // The dialog stays open after this, so several messages can be queued before they are
          // sent.
          g_pd.queue.push_back({window, message, wParam, static_cast<LPARAM>(lParam)});
          EnableWindow(GetDlgItem(dlg, kPostExit), TRUE);
          return TRUE;
        }
        case kPostExit:
          // Posts in the order of queueing. PostMessageA does not wait for the receiver, so the
          // dialog closes without knowing how the messages were handled.
          for (const PostDialog::Queued& q : g_pd.queue) PostMessageA(q.window, q.message, q.wp, q.lp);
          g_pd.queue.clear();
          EndDialog(dlg, IDOK);
          return TRUE;
        case kPostCancel:
        case IDCANCEL:
          g_pd.queue.clear();
          EndDialog(dlg, IDCANCEL);
          return TRUE;
      }
      return TRUE;
    }
  }
  return FALSE;
}

// ---- Set Message Breakpoint ----

struct BptDialog {
  uint8_t valid = 0;  // 0 window field valid, 1 messages chosen
  // The caller's record, written only on OK.
  BreakChoice* result = nullptr;
};
BptDialog g_bd;

// Lists every message that SpyMsgs gives, with no regard to those already chosen. It is therefore
// called only while the chosen list is empty: at the start and after Clear.
void BdFillMessages(HWND dlg) {
  HWND list = GetDlgItem(dlg, kBptMessages);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const SpyMsgs::Item& m : SpyMsgs::List(SpyMsgs::kAllCategories, true)) AddItem(list, m.name, m.number);
}

int BdChosenCount(HWND dlg) { return static_cast<int>(SendDlgItemMessageA(dlg, kBptChosen, LB_GETCOUNT, 0, 0)); }

void BdCheck(HWND dlg) {
  // Bit 0 needs a listed window and bit 1 at least one chosen message: messages without a window
  // give 2, and OK stays off.
  g_bd.valid = static_cast<uint8_t>((PdExact(dlg, kBptWindow, kBptWindows) >= 0 ? 1 : 0) | (BdChosenCount(dlg) > 0 ? 2 : 0));
  EnableWindow(GetDlgItem(dlg, kBptOk), g_bd.valid == SpyHooks::kBreakComplete);
  EnableWindow(GetDlgItem(dlg, kBptClear), BdChosenCount(dlg) > 0);
}

void BdFillWindows(HWND dlg) {
  g_bptChildren = IsDlgButtonChecked(dlg, kBptChildren) == BST_CHECKED;
  FillWindows(GetDlgItem(dlg, kBptWindows), g_bptChildren);
}

// Moves the selected entry of one list, with its number, into the other; false when none is.
bool BdMove(HWND dlg, int from, int to) {
  HWND src = GetDlgItem(dlg, from);
  const int i = static_cast<int>(SendMessageA(src, LB_GETCURSEL, 0, 0));
  if (i < 0) return false;
  AddItem(GetDlgItem(dlg, to), ItemText(src, i), SendMessageA(src, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  SendMessageA(src, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
  return true;
}

// A message name in the field selects its entry, Add moves that entry to the chosen list, and
// BdCheck then decides on OK and Clear. Remove goes the other way.
INT_PTR CALLBACK BptProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      Frame::CenterWindow(WnClass::MainWindow(), dlg);
      g_bd = BptDialog{};
      g_bd.result = reinterpret_cast<BreakChoice*>(lp);
      SendDlgItemMessageA(dlg, kBptWindow, EM_LIMITTEXT, 128, 0);
      SendDlgItemMessageA(dlg, kBptMessage, EM_LIMITTEXT, 128, 0);
      CheckDlgButton(dlg, kBptChildren, g_bptChildren ? BST_CHECKED : BST_UNCHECKED);
      SpyHooks::BuildWindowTree();
      BdFillWindows(dlg);
      BdFillMessages(dlg);
      for (int id : {kBptAdd, kBptRemove, kBptClear, kBptOk}) EnableWindow(GetDlgItem(dlg, id), FALSE);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        case kBptWindows:
        case kBptMessages:
          if (code == LBN_SELCHANGE) {
            HWND list = GetDlgItem(dlg, id);
            const int i = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
            if (i >= 0) SetDlgItemTextA(dlg, id == kBptWindows ? kBptWindow : kBptMessage, ItemText(list, i).c_str());
          }
          return TRUE;
        case kBptWindow:
          if (code == EN_CHANGE) BdCheck(dlg);
          return TRUE;
        case kBptMessage:
          if (code == EN_CHANGE) {
            // A listed name typed or picked selects its entry for Add.
            const int i = PdExact(dlg, kBptMessage, kBptMessages);
            // BdMove works on the list's selection, so a typed name has to become one.
            // LB_SETCURSEL sends no LBN_SELCHANGE, so this does not write back to the field.
            if (i >= 0) SendDlgItemMessageA(dlg, kBptMessages, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            EnableWindow(GetDlgItem(dlg, kBptAdd), i >= 0 && BdChosenCount(dlg) < kMaxBreakMessages);
          }
          return TRUE;
        case kBptChildren:
          BdFillWindows(dlg);
          BdCheck(dlg);
          return TRUE;
        case kBptAdd:
          if (BdChosenCount(dlg) < kMaxBreakMessages) BdMove(dlg, kBptMessages, kBptChosen);
          // The move took the selected entry away, so Add waits until the field changes to a
          // listed name again.
          EnableWindow(GetDlgItem(dlg, kBptAdd), FALSE);
          BdCheck(dlg);
          return TRUE;
        case kBptChosen:
          if (code == LBN_SELCHANGE) EnableWindow(GetDlgItem(dlg, kBptRemove), TRUE);
          return TRUE;
        case kBptRemove:
          BdMove(dlg, kBptChosen, kBptMessages);
          SetDlgItemTextA(dlg, kBptMessage, "");
          // Emptying the field above does not touch the list's selection, because the edit handler
          // sets one only for a listed name. It is dropped here.
          SendDlgItemMessageA(dlg, kBptMessages, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
          EnableWindow(GetDlgItem(dlg, kBptRemove), FALSE);
          EnableWindow(GetDlgItem(dlg, kBptAdd), FALSE);
          BdCheck(dlg);
          return TRUE;
        case kBptClear:
          // Must come before the refill, otherwise the chosen messages would stand in both lists.
          SendDlgItemMessageA(dlg, kBptChosen, LB_RESETCONTENT, 0, 0);
          BdFillMessages(dlg);
          SetDlgItemTextA(dlg, kBptMessage, "");
          EnableWindow(GetDlgItem(dlg, kBptRemove), FALSE);
          BdCheck(dlg);
          return TRUE;
        case kBptOk:
        case IDOK: {
          // Enter arrives as IDOK even while the dialog's own OK button, which has another id, is
          // disabled.
          if (g_bd.valid != SpyHooks::kBreakComplete) return TRUE;
          const int w = PdExact(dlg, kBptWindow, kBptWindows);
          BreakChoice& r = *g_bd.result;
          // Window handles carry 32 significant bits on 64-bit Windows too, so the cast loses
          // nothing.
          r.window = static_cast<uint32_t>(SendDlgItemMessageA(dlg, kBptWindows, LB_GETITEMDATA, static_cast<WPARAM>(w), 0));
          r.messages.clear();
          for (int i = 0; i < BdChosenCount(dlg); ++i)
            r.messages.push_back(static_cast<uint16_t>(SendDlgItemMessageA(dlg, kBptChosen, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case kBptCancel:
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
      }
      return TRUE;
    }
  }
  return FALSE;
}

void Install(int code, void (*proc)()) { ViewCmdTable::Install(code, proc); }

}  // namespace

// Connects the spy view to the shell: its line procedures, the log's file prompt, the test for the
// debugger's own windows and the command procedures. The commands are lambdas without captures, as
// ViewCmdTable is given plain function pointers.
void Init() {
  Spy::Init();
  ViewOut::Content c;
  c.update = SwLineCount;
  c.header = SwHeader;
  c.line = SwLine;
  ViewOut::InstallContent(kKind, c);
  SpyLog::SetFilePrompt(SwLogPrompt);
  SpyHooks::SetExcluded(OwnWindow);
  Install(kOpenLog, [] {
    // The views are redrawn whether or not a log was opened.
    SpyLog::Open();
    Redraw();
  });
  Install(kCloseLog, SpyLog::Close);
  Install(kPauseLog, SpyLog::TogglePause);
  Install(kSpyOnOff, [] { Spy::SetHooks(!Spy::HooksOn()); });
  Install(kMessages, [] { ShowMessageDialog(); });
  Install(kWindows, [] { ShowWindowDialog(); });
  Install(kPost, [] { ShowPostDialog(); });
  Install(kClear, [] {
    Spy::Clear();
    for (ViewRec* rec = ViewKinds::FirstOfKind(kKind); rec; rec = rec->next) rec->currentLine = 1;
    Redraw();
  });
  // The spied windows are another program's: the window procedure of one is not known here (no
  // address of it is asked of the program), and an lParam that points somewhere points into that
  // program, whose memory the debugger does not read. Commands of a line do nothing on an empty
  // view.
  Install(kProcSource, [] {
    if (SpyRing::GetCount()) ::ViewMgr::RequestUpdate(true, kNoProcedure);
  });
  Install(kLParamMemory, [] {
    if (SpyRing::GetCount()) ::ViewMgr::RequestUpdate(true, kAddressNotValid);
  });
  Install(kBreakHere, [] {
    if (SpyRing::GetCount()) ::ViewMgr::RequestUpdate(true, kNoBreakpoint);
  });
  Install(kBreakOnMessages, [] {
    BreakChoice choice;
    if (ShowBreakDialog(&choice) && !choice.messages.empty()) ::ViewMgr::RequestUpdate(true, kNoBreakpoint);
  });
  Install(kClearBreakpoints, [] {
    Breakpoints::DeleteAllCode();
    ::ViewMgr::RefreshKinds((1u << 6) | (1u << 10) | (1u << 14));
  });
}

// Called with a message already in the ring: writes the log, moves every spy view to the newest
// line and repaints.
void OnRecorded(HWND view) {
  SpyLog::WriteNew();
  // The newest message becomes the current line, kept in sight.
  const int count = SpyRing::GetCount();
  // Lines count from 1, so the count is also the number of the newest line. The old line is kept
  // in previousLine before it is overwritten.
  for (ViewRec* rec = ViewKinds::FirstOfKind(kKind); rec; rec = rec->next) {
    rec->previousLine = rec->currentLine;
    rec->currentLine = count;
    if (rec->window) ViewWin::EnsureVisible(rec->window, count, 0);
  }
  SpyRing::ConsumeOne();
  Redraw();
  // Paints the given view at once instead of leaving it to a later WM_PAINT.
  if (view) UpdateWindow(view);
}

void SetWindow(HWND view) {
  g_view = view;
  SpyHooks::SetSpyWindow(view);
}

void SessionEnded() {
  // The hooks go first, because CheckMenu reads their state for the tick.
  Spy::RemoveHooks();
  CheckMenu(WnClass::KindMenu(kKind));
}

// Sets both ticks from the current state rather than toggling them, so it can be called at any
// time; a null menu is ignored.
void CheckMenu(HMENU menu) {
  if (!menu) return;
  CheckMenuItem(menu, kMenuPause, MF_BYCOMMAND | (SpyLog::IsPaused() ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(menu, kMenuSpy, MF_BYCOMMAND | (Spy::HooksOn() ? MF_CHECKED : MF_UNCHECKED));
}

// The Show functions answer true only for OK. Cancel and a dialog that could not be created both
// give false.
bool ShowMessageDialog() { return RunDialog("SPYDLGMSG", MessageProc) == IDOK; }
bool ShowWindowDialog() { return RunDialog("SPYDLGWIN", WindowProc) == IDOK; }
bool ShowPostDialog() { return RunDialog("SPYDLGPOST", PostProc) == IDOK; }
// `out` is filled only when the answer is true; otherwise it keeps what the caller had in it.
bool ShowBreakDialog(BreakChoice* out) {
  return RunDialog("SPYDLGBPT", BptProc, reinterpret_cast<LPARAM>(out)) == IDOK;
}

}  // namespace atrium::SpyWin

// The make pages of the Build tab: "Make" (the environment's own make or an outside makefile,
// dependency tracking, error handling, how often the build yields, the distributed build with its
// control directory and password, and the Build Order and Link Order dialogs) and "External Make"
// (the outside make's command line and initial directory). Each page keeps its own copy of the
// edited set's make block, loaded when it starts and written back whole when it goes.
//
// The distributed build's password never enters an option set: the page shows a masked
// placeholder as long as the stored one, and only a password the user typed is handed to the
// per-user store, when the dialog ends with OK.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "concierge.h"
#include "order.h"
#include "projpage.h"
#include "projset.h"
#include "roster_deps.h"
#include "roster_members.h"
#include "roster_options.h"
#include "svc.h"
#include "tabdlg.h"

namespace svc::projset {
namespace make_pages {

// kOwnMake and kExternalMake appear on both pages, so both message procedures handle these two
// ids.
constexpr int kOwnMake = 710, kExternalMake = 711, kOwnGroup = 717, kTrack = 725, kTrackSystem = 741,
              kBuildOrder = 726, kLinkOrder = 735, kContinue = 728, kIgnore = 727, kYieldGroup = 718,
              kFrequent = 719, kModerate = 720, kNone = 721, kFanout = 731, kRemoteHeaders = 732,
              kWorkingLabel = 729, kWorking = 730, kPasswordLabel = 734, kPassword = 733, kFanoutGroup = 740;
constexpr int kExternalGroup = 712, kCommand = 713, kDirectory = 714, kCommandLabel = 715, kDirectoryLabel = 716;
constexpr uint32_t kTrackBit = 1u << 0, kFanoutBit = 1u << 1, kIgnoreBit = 1u << 2, kContinueBit = 1u << 3,
                   kRemoteBit = 1u << 4, kTrackSystemBit = 1u << 5;
// MakeChanges compares only these bits, so a difference in another bit of makeFlags is not
// reported as a change of this page.
constexpr uint32_t kPageBits = kTrackBit | kFanoutBit | kIgnoreBit | kContinueBit | kRemoteBit | kTrackSystemBit;
constexpr Radio kYield[] = {{kFrequent, 3}, {kModerate, 2}, {kNone, 0}};
// kTrack and kFanout are left out because a click on them must also enable or disable other
// controls.
constexpr Box kBoxes[] = {{kIgnore, kIgnoreBit}, {kContinue, kContinueBit}, {kRemoteHeaders, kRemoteBit}};
constexpr int kFanoutFields[] = {kWorkingLabel, kWorking, kPassword, kPasswordLabel, kRemoteHeaders};
constexpr int kOwnMakeOnly[] = {kOwnGroup, kTrack,      kYieldGroup,    kNone,     kModerate,
                                kFrequent, kBuildOrder, kFanout,        kWorkingLabel, kWorking,
                                kPassword, kPasswordLabel, kRemoteHeaders, kContinue, kIgnore};
constexpr int kExternalFields[] = {kCommand, kDirectory, kExternalGroup, kCommandLabel, kDirectoryLabel};

// The Make page.
tagMAKE_OPT g_make;
// Owns its two order blocks, which FreeOrders releases with std::free, so a block put in here must
// come from malloc or calloc.
LinkOrderCopies g_orders{};
bool g_loaded = false;         // the page started with its copies: only then does it store
bool g_passwordTyped = false;  // the user typed into the password box
std::string g_password;        // what was typed, until the dialog ends
// SetDlgItemTextA raises EN_CHANGE while it runs; this flag keeps the placeholder from counting as
// typed.
bool g_filling = false;
int g_makeFocus = 0;
// The External Make page.
tagMAKE_OPT g_make2;
int g_make2Focus = 0;

// The pointers are set to null so that a repeated call does not free a block twice.
void FreeOrders() {
  std::free(g_orders.libraryOrder);
  std::free(g_orders.objectOrder);
  g_orders.libraryOrder = g_orders.objectOrder = nullptr;
}

// A name block of a text field, copied into a block of its own.
char* CopyBlock(const char* block) {
  const size_t size = MultiStringSize(block);
  // The block is zeroed and takes at most 1024 bytes, so its last two bytes stay NUL and end the
  // list even when a longer one is cut. Null means that memory ran out.
  auto* copy = static_cast<char*>(std::calloc(1026, 1));
  if (copy) std::memcpy(copy, block, size < 1024 ? size : 1024);
  return copy;
}

// A name block into a text field, whole when it fits (two NULs end an empty one).
void StoreBlock(tagALL_VAROPT& var, int offset, const char* block) {
  char* field = var.Text(offset);
  const size_t room = static_cast<size_t>(var.TextRoom(offset));
  std::memset(field, 0, room);
  if (!block) return;
  size_t size = MultiStringSize(block);
  // Keeps the last two bytes of the cleared field NUL: with a room of 512, at most 510 bytes are
  // copied. A block that fills the room exactly loses only its last two bytes, which the clearing
  // has already supplied as NULs.
  if (size > room - 2) size = room - 2;
  std::memcpy(field, block, size);
}

// The length comes from b alone, and bytes of a beyond it are not looked at. MakeChanges passes
// the original set's block as b.
bool SameBlock(const char* a, const char* b) {
  const size_t size = MultiStringSize(b);
  return std::memcmp(a, b, size) == 0;
}

std::string PasswordPlaceholder() {
  size_t n = roster::PasswordLength();
  // The cap of 31 matches the box's text limit. Only the length of the stored password is used,
  // and a length of 0 gives an empty box.
  return std::string(n > 31 ? 31 : n, '*');
}

void ShowBuildOrder(HWND page) { Enable(page, kBuildOrder, GETORDERED() != FALSE); }

void ShowFanout(HWND page) {
  for (int id : kFanoutFields) Enable(page, id, (g_make.makeFlags & kFanoutBit) != 0);
}

// Enables the whole group first and then lets the two narrower rules disable part of it again. In
// the reverse order, the distributed build's fields would end up enabled with that option off.
void ShowOwnMake(HWND page) {
  for (int id : kOwnMakeOnly) Enable(page, id, true);
  ShowBuildOrder(page);
  ShowFanout(page);
}

void ShowExternalMake(HWND page) {
  for (int id : kOwnMakeOnly) Enable(page, id, false);
}

// g_loaded stays false until the last step. If the copies fail, the page remains but ignores
// commands and stores nothing, so empty lists cannot replace the edited set's.
bool MakeStart(HWND page) {
  g_loaded = false;
  g_make = EditedOpt().make;
  lstrcpynA(g_orders.prepended, EditedVarOpt().Text(varopt::kLinkList1), sizeof g_orders.prepended);
  // MakeStore does not free the copies, so a page shown again within the same dialog still holds
  // the previous ones.
  FreeOrders();
  g_orders.libraryOrder = CopyBlock(EditedVarOpt().Text(varopt::kLinkList2));
  // The second copy is made only if the first succeeded, so testing objectOrder alone covers both
  // failures.
  g_orders.objectOrder = g_orders.libraryOrder ? CopyBlock(EditedVarOpt().Text(varopt::kLinkObjects)) : nullptr;
  if (!g_orders.objectOrder) {
    FreeOrders();
    MessageBoxA(page, "Insufficient memory to complete operation.", ProductCaption(), MB_OK | MB_TASKMODAL);
    return false;
  }
  g_filling = true;
  Check(page, kIgnore, (g_make.makeFlags & kIgnoreBit) != 0);
  Check(page, kContinue, (g_make.makeFlags & kContinueBit) != 0);
  Check(page, kTrack, (g_make.makeFlags & kTrackBit) != 0);
  Check(page, kTrackSystem, (g_make.makeFlags & kTrackSystemBit) != 0);
  Check(page, kFanout, (g_make.makeFlags & kFanoutBit) != 0);
  Check(page, kRemoteHeaders, (g_make.makeFlags & kRemoteBit) != 0);
  Check(page, kOwnMake, g_make.makeMode == 0);
  Check(page, kExternalMake, g_make.makeMode == 1);
  ShowRadios(page, kYield, g_make.yieldMode);
  // The system box follows the tracking box, as it does after a click on kTrack.
  Enable(page, kTrackSystem, (g_make.makeFlags & kTrackBit) != 0);
  SendDlgItemMessageA(page, kPassword, EM_LIMITTEXT, 31, 0);
  SendDlgItemMessageA(page, kWorking, EM_LIMITTEXT, 259, 0);
  // A password typed on an earlier showing of the page stays what the box holds.
  SetDlgItemTextA(page, kPassword, g_passwordTyped ? g_password.c_str() : PasswordPlaceholder().c_str());
  SetDlgItemTextA(page, kWorking, EditedVarOpt().Text(varopt::kRemoteDirectory));
  g_filling = false;
  // In external mode the whole own-make group goes off. Otherwise the distributed build's fields
  // need attention only when that option is off, and are left as the dialog made them when it is
  // on.
  if (g_make.makeMode == 1) {
    ShowExternalMake(page);
  } else {
    ShowBuildOrder(page);
    if (!(g_make.makeFlags & kFanoutBit)) ShowFanout(page);
  }
  g_loaded = true;
  return true;
}

void MakeCommand(HWND page, int id, int code) {
  // Drops the notifications that arrive while MakeStart fills the controls, and those of a page
  // whose start failed.
  if (!g_loaded) return;
  if (id == kPassword) {
    // An edit that empties the box also counts as typing. The text itself is read later, by
    // MakeStore.
    if (code == EN_CHANGE && !g_filling) g_passwordTyped = true;
    return;
  }
  if (code != BN_CLICKED) return;
  uint32_t& flags = g_make.makeFlags;
  if (ToggleBox(page, kBoxes, id, &flags)) return;
  int32_t yield;
  switch (id) {
    case kTrack:
      // Turning tracking off disables the system box but keeps its bit, so the earlier choice is
      // back when tracking is turned on again.
      flags ^= kTrackBit;
      Check(page, id, (flags & kTrackBit) != 0);
      Enable(page, kTrackSystem, (flags & kTrackBit) != 0);
      return;
    case kTrackSystem:
      flags ^= kTrackSystemBit;
      Check(page, id, (flags & kTrackSystemBit) != 0);
      return;
    case kFanout:
      flags ^= kFanoutBit;
      Check(page, id, (flags & kFanoutBit) != 0);
      ShowFanout(page);
      return;
    case kOwnMake:
      g_make.makeMode = 0;
      Check(page, kOwnMake, true);
      Check(page, kExternalMake, false);
      ShowOwnMake(page);
      return;
    case kExternalMake:
      g_make.makeMode = 1;
      Check(page, kExternalMake, true);
      Check(page, kOwnMake, false);
      ShowExternalMake(page);
      return;
    case kBuildOrder:
      DialogBoxParamA(S().moduleInstance, "DLG_ORDER", page, OrderMsgProc, 0);
      return;
    case kLinkOrder:
      // The dialog gets the address of g_orders itself, so what it changes there goes into the
      // edited set with MakeStore.
      DialogBoxParamA(S().moduleInstance, "DLGLINKORDER", page, LinkOrderDlgProc, reinterpret_cast<LPARAM>(&g_orders));
      SetFocus(page);
      return;
    default:
      // RadioValue fills yield only for an id found in the table; other ids fall through without
      // effect.
      if (RadioValue(kYield, id, &yield)) {
        g_make.yieldMode = yield;
        ShowRadios(page, kYield, yield);
      }
      return;
  }
}

// Runs from WM_DESTROY, while the child controls still exist. A null page skips the controls and
// stores the copies alone.
void MakeStore(HWND page) {
  if (!g_loaded || !HaveWorkingSets()) return;
  if (page) {
    // The box is read only after typing; otherwise the placeholder's asterisks would be taken for
    // a password.
    if (g_passwordTyped) g_password = ItemText(page, kPassword, 31);
    EditedVarOpt().SetText(varopt::kRemoteDirectory, ItemText(page, kWorking, 259).c_str());
  }
  // Blanked before the block is copied, so the edited set receives an empty password field
  // whatever was loaded.
  g_make.remotePassword[0] = '\0';
  EditedOpt().make = g_make;
  EditedVarOpt().SetText(varopt::kLinkList1, g_orders.prepended);
  StoreBlock(EditedVarOpt(), varopt::kLinkObjects, g_orders.objectOrder);
  StoreBlock(EditedVarOpt(), varopt::kLinkList2, g_orders.libraryOrder);
}

// Compares the edited set with the original, so edits count once MakeStore has run; a typed
// password counts at once. The directory is compared without case: "C:\Obj" and "c:\obj" are
// equal.
LRESULT MakeChanges() {
  if (!HaveWorkingSets()) return 0;
  const tagMAKE_OPT& now = EditedOpt().make;
  const tagMAKE_OPT& was = OriginalSet().opt.make;
  const tagALL_VAROPT& v = EditedVarOpt();
  const tagALL_VAROPT& w = OriginalSet().var;
  const bool differs = now.makeMode != was.makeMode || now.yieldMode != was.yieldMode ||
                       now.reportMode != was.reportMode || (now.makeFlags & kPageBits) != (was.makeFlags & kPageBits) ||
                       g_passwordTyped ||
                       lstrcmpiA(v.Text(varopt::kRemoteDirectory), w.Text(varopt::kRemoteDirectory)) != 0 ||
                       lstrcmpiA(v.Text(varopt::kLinkList1), w.Text(varopt::kLinkList1)) != 0 ||
                       !SameBlock(v.Text(varopt::kLinkObjects), w.Text(varopt::kLinkObjects)) ||
                       !SameBlock(v.Text(varopt::kLinkList2), w.Text(varopt::kLinkList2));
  return differs ? 0x3000 : 0;
}

// The working directory matters only for the distributed build, so with that option off it is not
// checked. A refused one leaves its box as the pending focus for the next start.
bool MakeQueryEnd() {
  if (!HaveWorkingSets() || !(EditedOpt().make.makeFlags & kFanoutBit)) return true;
  char directory[MAX_PATH + 2];
  lstrcpynA(directory, EditedVarOpt().Text(varopt::kRemoteDirectory), sizeof directory);
  if (CheckDirectory(S().mainWindow, directory)) return true;
  g_makeFocus = kWorking;
  return false;
}

// MakeStore must have run before this: afterwards g_loaded is false and the order copies are gone,
// so a later store does nothing until the page starts again.
LRESULT MakeEnd(WPARAM wp) {
  LRESULT changes = 0;
  if (wp == 1) {
    // Has to come before g_passwordTyped is reset below, since a typed password alone already
    // makes a change.
    changes = MakeChanges();
    if (changes) UPDATECURRENTPROJECT(0x14);
    if (g_passwordTyped) {
      Trace("make page: password stored (***)");
      if (!roster::StorePassword(g_password.c_str()))
        MessageBoxA(S().mainWindow, "The password could not be stored.", ProductCaption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    }
  }
  // Overwrites the characters first, because clear by itself only resets the length and leaves
  // them in the buffer. This happens on every end, not just with wp 1.
  g_password.assign(g_password.size(), '\0');
  g_password.clear();
  g_passwordTyped = false;
  g_loaded = false;
  FreeOrders();
  return changes;
}

// ---- External Make ----

void ExternalShow(HWND page) {
  for (int id : kExternalFields) Enable(page, id, g_make2.makeMode == 1);
}

void ExternalStart(HWND page) {
  g_make2 = EditedOpt().make;
  Check(page, kOwnMake, g_make2.makeMode == 0);
  Check(page, kExternalMake, g_make2.makeMode == 1);
  // One less than the field's room leaves space for the closing NUL; ExternalStore reads with the
  // same limit.
  SendDlgItemMessageA(page, kCommand, EM_LIMITTEXT, static_cast<WPARAM>(EditedVarOpt().TextRoom(varopt::kMakeCommand) - 1), 0);
  SendDlgItemMessageA(page, kDirectory, EM_LIMITTEXT, 259, 0);
  SetDlgItemTextA(page, kCommand, EditedVarOpt().Text(varopt::kMakeCommand));
  SetDlgItemTextA(page, kDirectory, EditedVarOpt().Text(varopt::kMakeDirectory));
  ExternalShow(page);
}

// Stores only the mode when page is null. The texts are read whichever make is chosen, so a
// command line survives a switch to the environment's own make.
void ExternalStore(HWND page) {
  if (!HaveWorkingSets()) return;
  // The make choice is the only field this page changes: the Make page's store of the rest stays.
  EditedOpt().make.makeMode = g_make2.makeMode;
  if (!page) return;
  const int room = EditedVarOpt().TextRoom(varopt::kMakeCommand) - 1;
  EditedVarOpt().SetText(varopt::kMakeDirectory, ItemText(page, kDirectory, 259).c_str());
  EditedVarOpt().SetText(varopt::kMakeCommand, ItemText(page, kCommand, room).c_str());
}

// The command line is compared with case, since a switch may depend on it, and the directory
// without, as Windows paths usually ignore it.
LRESULT ExternalChanges() {
  if (!HaveWorkingSets()) return 0;
  const tagALL_VAROPT& v = EditedVarOpt();
  const tagALL_VAROPT& w = OriginalSet().var;
  const bool differs = EditedOpt().make.makeMode != OriginalSet().opt.make.makeMode ||
                       std::strcmp(v.Text(varopt::kMakeCommand), w.Text(varopt::kMakeCommand)) != 0 ||
                       lstrcmpiA(v.Text(varopt::kMakeDirectory), w.Text(varopt::kMakeDirectory)) != 0;
  return differs ? 0x3000 : 0;
}

// Checks the stored directory rather than the box, so ExternalStore has to run first for new
// typing to be judged.
bool ExternalQueryEnd() {
  if (!HaveWorkingSets()) return true;
  char directory[MAX_PATH + 2];
  lstrcpynA(directory, EditedVarOpt().Text(varopt::kMakeDirectory), sizeof directory);
  if (CheckDirectory(S().mainWindow, directory)) return true;
  g_make2Focus = kDirectory;
  return false;
}

}  // namespace make_pages
}  // namespace svc::projset

namespace mp = svc::projset::make_pages;

INT_PTR CALLBACK MakeOptMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  using svc::projset::Answer;
  switch (msg) {
    case WM_INITDIALOG:
      // The pending focus is used only if the start succeeded; after a failed one it stays for the
      // next showing.
      if (svc::projset::HaveWorkingSets() && mp::MakeStart(page)) svc::projset::FocusPending(page, mp::g_makeFocus);
      return FALSE;
    case WM_COMMAND:
      mp::MakeCommand(page, LOWORD(wp), HIWORD(wp));
      return TRUE;
    case WM_DESTROY:
      mp::MakeStore(page);
      return TRUE;
    case WM_TD_ANYCHANGES:
      return Answer(page, mp::MakeChanges());
    case WM_TD_QUERYEND:
      return Answer(page, mp::MakeQueryEnd() ? 1 : 0);
    case WM_TD_END:
      // Called for a cancelled dialog too, because the typed password and the order copies must be
      // dropped either way.
      return Answer(page, mp::MakeEnd(wp));
    default:
      return svc::projset::PageTail(page, msg, wp);
  }
}

INT_PTR CALLBACK MakeOpt2MsgProc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  using svc::projset::Answer;
  switch (msg) {
    case WM_INITDIALOG:
      if (svc::projset::HaveWorkingSets()) {
        mp::ExternalStart(page);
        svc::projset::FocusPending(page, mp::g_make2Focus);
      }
      return FALSE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED && (LOWORD(wp) == mp::kOwnMake || LOWORD(wp) == mp::kExternalMake)) {
        // Only g_make2 changes here; the edited set, and with it the Make page's next load, gets
        // the mode when ExternalStore runs.
        mp::g_make2.makeMode = LOWORD(wp) == mp::kExternalMake ? 1 : 0;
        svc::projset::Check(page, mp::kOwnMake, mp::g_make2.makeMode == 0);
        svc::projset::Check(page, mp::kExternalMake, mp::g_make2.makeMode == 1);
        mp::ExternalShow(page);
      }
      return TRUE;
    case WM_DESTROY:
      mp::ExternalStore(page);
      return TRUE;
    case WM_TD_ANYCHANGES:
      return Answer(page, mp::ExternalChanges());
    case WM_TD_QUERYEND:
      return Answer(page, mp::ExternalQueryEnd() ? 1 : 0);
    case WM_TD_END: {
      // Counts changes only when the dialog ends with wp 1; otherwise the project is left alone
      // and the answer is 0.
      const LRESULT changes = wp == 1 ? mp::ExternalChanges() : 0;
      if (changes) UPDATECURRENTPROJECT(0x14);
      return Answer(page, changes);
    }
    default:
      return svc::projset::PageTail(page, msg, wp);
  }
}

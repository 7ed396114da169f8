// Two small option pages of the Build tab: "Windows Prolog/Epilog" (how the compiler makes the
// prolog and epilog of Windows functions: presets that fill the block at once, or each choice on
// its own, which makes the preset Custom) and "Librarian" (the options of the librarian that
// builds a static library; greyed for other targets).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "projpage.h"
#include "projset.h"
#include "roster_members.h"
#include "roster_options.h"
#include "svc.h"
#include "tabdlg.h"

namespace svc::projset {
namespace prolog_page {

// The numbering is part of the logic: Command gets the stored values by subtraction, so 1000-1005
// give modes 0-5, 1006-1009 generations 0-3 and 1010-1013 styles 0-3. Each group has to stay
// contiguous and in this order.
constexpr int kExe = 1000, kDll = 1001, kFull = 1002, kReduced = 1003, kSmart = 1004, kCustom = 1005;
constexpr int kExportOnly = 1006, kAllFar = 1007, kLoadds = 1008, kNoProlog = 1009;
constexpr int kStyleFirst = 1010, kStyleLast = 1013, kMarkFar = 1014, kFirst = 1000, kLast = 1022;
constexpr uint32_t kMarkFarBit = 1u << 0, kExportMarked = 1u << 1, kDsNotSs = 1u << 2, kDsNotDgroup = 1u << 3,
                   kStackFrames = 1u << 4, kFixups = 1u << 5, kWindowsCode = 1u << 6, kWindll = 1u << 7,
                   kWindows = 1u << 8;
// The check boxes 1014-1022 stand for flag bits 0, 1, 3, 2, 4, 5, 6, 7, 8.
constexpr Box kFlagBoxes[] = {{1014, kMarkFarBit}, {1015, kExportMarked}, {1016, kDsNotDgroup},
                              {1017, kDsNotSs},    {1018, kStackFrames},  {1019, kFixups},
                              {1020, kWindowsCode}, {1021, kWindll},      {1022, kWindows}};

// The page's own copy of the record: Start loads it from the edited option set, clicks change it,
// and WM_DESTROY writes it back.
tagPROLOG_OPT g_prolog;

int Type() { return EditedOpt().targetType; }
bool DosTarget(int t) { return t == 6 || t == 7 || t == 8 || t == 14 || t == 15; }

// A chosen id outside first..last matches no button and so clears the whole group.
void CheckGroup(HWND page, int first, int last, int chosen) {
  for (int id = first; id <= last; ++id) Check(page, id, id == chosen);
}

void Fill(HWND page) {
  const int t = Type();
  // A stored mode outside 0-5 is shown as Custom, for example 7 gives 1005, while g_prolog keeps
  // the stored value.
  CheckGroup(page, kExe, kCustom, kExe + (g_prolog.prologMode > 5 || g_prolog.prologMode < 0 ? 5 : g_prolog.prologMode));
  if (Win32Any(t)) {
    // Id 0 matches nothing here, so a Win32 target shows no generation and no style as chosen.
    CheckGroup(page, kExportOnly, kStyleLast, 0);
  } else {
    const int generation = g_prolog.prologGeneration > 3 || g_prolog.prologGeneration < 0 ? 3 : g_prolog.prologGeneration;
    const int style = g_prolog.prologStyle > 3 || g_prolog.prologStyle < 0 ? 3 : g_prolog.prologStyle;
    CheckGroup(page, kExportOnly, kNoProlog, kExportOnly + generation);
    CheckGroup(page, kStyleFirst, kStyleLast, kStyleFirst + style);
  }
  ShowBoxes(page, kFlagBoxes, g_prolog.prologFlags);
}

// Style 3 or the far mark rules out generation 0. With generation 0 stored, a click on 1013 sets
// style 3, greys 1006 and moves the generation to 1, so 1007 becomes checked. Lifting the
// condition enables 1006 again but leaves the generation at 1.
void ExportOnlyRule(HWND page) {
  if (g_prolog.prologStyle == 3 || (g_prolog.prologFlags & kMarkFarBit)) {
    Enable(page, kExportOnly, false);
    if (g_prolog.prologGeneration == 0) {
      g_prolog.prologGeneration = 1;
      CheckGroup(page, kExportOnly, kNoProlog, kAllFar);
    }
  } else {
    Enable(page, kExportOnly, true);
  }
}

// This greys controls but enables none, so a caller that needs some back must enable them first.
// For Win32 targets 1000, 1001, 1005, 1021 and 1022 are left as they were.
void GreyByType(HWND page) {
  const int t = Type();
  if (Win32Any(t)) {
    for (int id = kFull; id <= kSmart; ++id) Enable(page, id, false);
    for (int id = kExportOnly; id <= 1020; ++id) Enable(page, id, false);
  } else if (DosTarget(t)) {
    for (int id = kFirst; id <= kLast; ++id) Enable(page, id, false);
  }
}

void EnableAll(HWND page) {
  for (int id = kFirst; id <= kLast; ++id) Enable(page, id, true);
}

void Refresh(HWND page) {
  // The order matters: EnableAll would undo the greying of the two steps after it, and
  // ExportOnlyRule may change the generation that Fill then shows. A Win32 target skips the
  // enabling and keeps the greying Start gave it.
  if (!Win32Any(Type())) {
    EnableAll(page);
    ExportOnlyRule(page);
  }
  GreyByType(page);
  Fill(page);
}

// The common base of the presets; the mode is left for the caller to set. Starting from flags 0, a
// Win32 target ends with 0x100 and another target with 0x162 (bits 1, 5, 6 and 8). Bits above 8
// keep their values.
void Reset() {
  g_prolog.prologGeneration = 0;
  g_prolog.prologStyle = 0;
  uint32_t& f = g_prolog.prologFlags;
  if (Win32Any(Type()))
    f &= ~0x7Fu;
  else
    f = (f | kExportMarked | kFixups | kWindowsCode) & ~(kMarkFarBit | kDsNotSs | kDsNotDgroup | kStackFrames);
  f = (f & ~kWindll) | kWindows;
}

void Custom(HWND page) {
  g_prolog.prologMode = 5;
  CheckGroup(page, kExe, kCustom, kCustom);
}

void EnableStyles(HWND page, bool on) {
  for (int id = kStyleFirst; id <= kStyleLast; ++id) Enable(page, id, on);
}

// A preset runs Reset, then its own deviations, then Refresh to redraw the page; the deviations
// must follow Reset, which would overwrite them. A single choice changes its own field and then
// calls Custom, which sets the mode to 5 and leaves the other settings alone.
void Command(HWND page, int id) {
  const bool win32 = Win32Any(Type());
  uint32_t& f = g_prolog.prologFlags;
  switch (id) {
    case kExe:
      Reset();
      g_prolog.prologMode = 0;
      if (!win32) f &= ~kExportMarked;
      Refresh(page);
      return;
    case kDll:
      Reset();
      g_prolog.prologMode = 1;
      g_prolog.prologGeneration = 0;
      // Outside Win32, flags that were 0 before Reset become 0x162 there and end as 0x1E6, with
      // bits 2 and 7 added.
      if (!win32) {
        g_prolog.prologStyle = 1;
        f |= kDsNotSs;
      }
      f |= kWindll;
      Refresh(page);
      return;
    case kFull:
    case kReduced:
    case kSmart:
      Reset();
      // The mode is 2, 3 or 4. Style and generation follow from the two tests below: kFull gives
      // style 2 with generation 1, kReduced style 2 with generation 0, kSmart style 0 with
      // generation 1.
      g_prolog.prologMode = id - kExe;
      if (id != kSmart) g_prolog.prologStyle = 2;
      if (id != kReduced) g_prolog.prologGeneration = 1;
      f |= kStackFrames;
      Refresh(page);
      return;
    case kCustom:
      // The current values stay as they are and become the starting point for single changes.
      g_prolog.prologMode = 5;
      CheckGroup(page, kExe, kCustom, kCustom);
      Fill(page);
      return;
    case kExportOnly:
    case kAllFar: {
      g_prolog.prologGeneration = id - kExportOnly;
      // The styles may still be greyed from kLoadds or kNoProlog. The style chosen before is
      // replaced by the target's default, 1 for the two DLL types and 0 for others.
      EnableStyles(page, true);
      const int t = Type();
      g_prolog.prologStyle = t == PTWindowsDLL || t == PTNTDLL ? 1 : 0;
      CheckGroup(page, kStyleFirst, kStyleLast, kStyleFirst + g_prolog.prologStyle);
      Custom(page);
      return;
    }
    case kLoadds:
    case kNoProlog:
      g_prolog.prologGeneration = id - kExportOnly;
      // These two generations take no style: the buttons are greyed, but prologStyle keeps its
      // value.
      EnableStyles(page, false);
      Custom(page);
      return;
    // Handled apart from the other flag boxes because this bit also decides whether kExportOnly
    // may be chosen.
    case kMarkFar:
      f ^= kMarkFarBit;
      Check(page, id, (f & kMarkFarBit) != 0);
      ExportOnlyRule(page);
      Custom(page);
      return;
    default:
      if (id >= kStyleFirst && id <= kStyleLast) {
        g_prolog.prologStyle = id - kStyleFirst;
        ExportOnlyRule(page);
        Custom(page);
      } else if (ToggleBox(page, kFlagBoxes, id, &f)) {
        Custom(page);
      }
      return;
  }
}

void Start(HWND page) {
  g_prolog = EditedOpt().prolog;
  EnableAll(page);
  // This must follow EnableAll, which would enable kExportOnly again. It can already raise a
  // loaded generation from 0 to 1, so Fill comes last.
  ExportOnlyRule(page);
  GreyByType(page);
  // Restores the greying that a click on kLoadds or kNoProlog gives, for a record loaded with
  // generation 2 or 3.
  if (g_prolog.prologGeneration == 2 || g_prolog.prologGeneration == 3) EnableStyles(page, false);
  Fill(page);
}

// Compares the edited option set, not g_prolog, with the original, so clicks count once WM_DESTROY
// has stored them. The answer is the page's change flag, 32, or 0.
LRESULT Changes() {
  if (!HaveWorkingSets()) return 0;
  return std::memcmp(&EditedOpt().prolog, &OriginalSet().opt.prolog, sizeof(tagPROLOG_OPT)) != 0 ? 32 : 0;
}

}  // namespace prolog_page

namespace librarian_page {

constexpr int kNoIgnoreCase = 101, kNoBackup = 102, kPageSize = 103, kPageLabel = 104;
constexpr uint32_t kIgnoreCase = 1u << 1, kNoBackupBit = 1u << 2;
tagLIB_OPT g_lib;

bool LibraryType(int t) { return t == 9 || t == 12 || t == 13 || t == 14 || t == 15 || t == 18 || t == 22; }

void Fill(HWND page) {
  // This box shows its bit inverted: libFlags 0 checks it, and bit 1 set clears it.
  Check(page, kNoIgnoreCase, !(g_lib.libFlags & kIgnoreCase));
  Check(page, kNoBackup, (g_lib.libFlags & kNoBackupBit) != 0);
  SetDlgItemTextA(page, kPageSize, std::to_string(g_lib.libPageSize).c_str());
  const bool on = LibraryType(EditedOpt().targetType);
  for (int id : {kNoIgnoreCase, kNoBackup, kPageSize, kPageLabel}) Enable(page, id, on);
}

// The page size as typed: blanks, one sign, digits up to the first other character (none: 0),
// taken as 32 bits.
uint32_t ReadPageSize(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  // One sign is consumed at most, so "+-5" stops at the second sign and gives 0.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  // Unsigned arithmetic wraps at 32 bits: "4294967296" gives 0 and "-1" gives 4294967295. "16k"
  // stops at the letter and gives 16.
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
  return negative ? 0u - value : value;
}

LRESULT Changes() {
  if (!HaveWorkingSets()) return 0;
  return std::memcmp(&EditedOpt().lib, &OriginalSet().opt.lib, sizeof(tagLIB_OPT)) != 0 ? 0x4000 : 0;
}

}  // namespace librarian_page

}  // namespace svc::projset

namespace pp = svc::projset::prolog_page;
namespace lb = svc::projset::librarian_page;

INT_PTR CALLBACK CompPrologMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  using svc::projset::Answer;
  // Without working sets there is no record to edit. The destroy messages still pass, and so
  // WM_DESTROY tests again before it stores.
  if (!svc::projset::HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      pp::Start(page);
      return FALSE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) pp::Command(page, LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      if (svc::projset::HaveWorkingSets()) svc::projset::EditedOpt().prolog = pp::g_prolog;
      return TRUE;
    case WM_TD_ANYCHANGES:
      return Answer(page, pp::Changes());
    case WM_TD_QUERYEND:
      return Answer(page, 1);
    case WM_TD_END:
      return Answer(page, svc::projset::EndPage(wp, pp::Changes(), 20));
    default:
      return svc::projset::PageTail(page, msg, wp);
  }
}

INT_PTR CALLBACK LIBOPTMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  using svc::projset::Answer;
  if (!svc::projset::HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      lb::g_lib = svc::projset::EditedOpt().lib;
      lb::Fill(page);
      return FALSE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) == lb::kNoIgnoreCase) {
        // The bit is flipped first and the box then set from it, so the two cannot drift apart.
        lb::g_lib.libFlags ^= lb::kIgnoreCase;
        svc::projset::Check(page, lb::kNoIgnoreCase, !(lb::g_lib.libFlags & lb::kIgnoreCase));
      } else if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) == lb::kNoBackup) {
        lb::g_lib.libFlags ^= lb::kNoBackupBit;
        svc::projset::Check(page, lb::kNoBackup, (lb::g_lib.libFlags & lb::kNoBackupBit) != 0);
      }
      return TRUE;
    case WM_DESTROY:
      if (!svc::projset::HaveWorkingSets()) return TRUE;
      // The typed size is read here, not while the user types; the child controls still exist
      // during WM_DESTROY. With a null page the size loaded at the start is kept.
      if (page) lb::g_lib.libPageSize = lb::ReadPageSize(svc::projset::ItemText(page, lb::kPageSize, 254));
      svc::projset::EditedOpt().lib = lb::g_lib;
      return TRUE;
    case WM_TD_ANYCHANGES:
      return Answer(page, lb::Changes());
    case WM_TD_QUERYEND:
      return Answer(page, 1);
    case WM_TD_END: {
      // With wp other than 1 the page answers 0 and the project is left alone, even if the records
      // differ.
      const LRESULT changes = wp == 1 ? lb::Changes() : 0;
      if (changes) {
        QUERYSAVEIDEOPTIONS();
        UPDATECURRENTPROJECT(0x10);
      }
      return Answer(page, changes);
    }
    default:
      return svc::projset::PageTail(page, msg, wp);
  }
}

// The linker's option pages of the Build tab: "Linker" and "Packing & Map File". Both edit one
// working copy of the edited set's linker block, loaded whenever either page starts and written
// back whole when it goes; the linker's command line is composed from that block by the project
// manager, so each box here stands for one of its switches.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "projpage.h"
#include "projset.h"
#include "roster_options.h"
#include "svc.h"
#include "tabdlg.h"

namespace svc::projset {
namespace linker_pages {

// Both pages load this at WM_INITDIALOG and copy it whole into the edited set at WM_DESTROY, so a
// page started before the other has stored would overwrite the other's unsaved edits.
tagLINK_OPT g_link;   // the working copy both pages edit
// While the Packing page is up, this value holds the map choice, not bit 3 of linkFlags and bit 2
// of linkFlags2; PackingStore turns it back into those two bits.
int g_mapKind = 0;    // 0 no map, 1 segment map, 2 detailed segment map
// A failed end check puts a control id here, and the page's next WM_INITDIALOG moves the focus
// there through FocusPending; 0 means nothing is waiting.
int g_linkFocus = 0;  // the pending-focus control of each page
int g_link2Focus = 0;

constexpr uint32_t Bit(int n) { return 1u << n; }

int Type() { return EditedOpt().targetType; }
bool DllTarget(int t) { return ptype::IsDll(t); }
bool DosTarget(int t) { return ptype::IsDos(t); }
// For these types the start functions disable the page's controls, and the stores and end checks
// return at once, so the edited linker block stays as it was.
bool LibraryTarget(int t) {
  return t == PTWindowsLIB || t == PTNTLIB || t == PTDOSLIB || t == PTDOSXLIB || t == PTWin95LIB || t == PTWin32sLIB;
}

// A text whose first character is a blank counts as empty.
bool Filled(const char* text) { return text[0] && text[0] != ' '; }

// Clears a bit of the copy, unchecks its box and disables it.
void ClearOff(HWND page, uint32_t& word, int bit, int id) {
  // The bit leaves the working copy, not just the display, so merely opening a page can make the
  // stored block differ from the original.
  word &= ~Bit(bit);
  Check(page, id, false);
  Enable(page, id, false);
}

// EM_LIMITTEXT limits only what the user types, not what SetDlgItemTextA puts in. A blank text
// leaves the box as it is.
void ShowField(HWND page, int id, int limit, const char* text) {
  SendDlgItemMessageA(page, id, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  if (Filled(text)) SetDlgItemTextA(page, id, text);
}

// The size counts the closing NUL: a field of 6 takes five characters, enough for "65530".
void ReadField(HWND page, int id, char* field, size_t size) {
  const std::string text = ItemText(page, id, static_cast<int>(size) - 1);
  lstrcpynA(field, text.c_str(), static_cast<int>(size));
}

// The import library's page size as typed: blanks, an optional sign, digits up to the first other
// character; no digits give 0. Values too large for the field answer above the range so that the
// check refuses them.
long ReadPageSize(HWND page) {
  const std::string text = ItemText(page, 234, 254);
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  unsigned long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    // Clamping after each digit keeps the next multiplication far below the 64-bit limit, however
    // many digits are typed.
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  }
  // A negative number of any size becomes -1, so "-5" falls below the range while "-0" counts as
  // 0.
  if (negative) return value ? -1 : 0;
  // A long has 32 bits on Windows: "70000" comes back as 70000, but the clamped 0xFFFFFFFF as -1.
  // Both lie outside 0 to 65530.
  return static_cast<long>(value);
}
// Keeps the number as typed for LinkerQueryEnd, because the block's own field has only 16 bits and
// receives a clamped value.
long g_pageSizeTyped = 0;

// Compares the edited set, not g_link, so edits show only after a store. The memcmp covers the
// whole block, including bytes behind the closing NUL of a text field.
LRESULT Changes() {
  if (!HaveWorkingSets()) return 0;
  return std::memcmp(&EditedOpt().link, &OriginalSet().opt.link, sizeof(tagLINK_OPT)) != 0 ? 0x400 : 0;
}

INT_PTR Common(HWND page, UINT msg, WPARAM wp) {
  switch (msg) {
    case WM_TD_ANYCHANGES:
      return Answer(page, Changes());
    case WM_TD_END: {
      // Only an end with wp 1 reports changes; otherwise the answer is 0 and the project is not
      // updated.
      const LRESULT changes = wp == 1 ? Changes() : 0;
      if (changes) {
        QUERYSAVEIDEOPTIONS();
        UPDATECURRENTPROJECT(0x11);
      }
      return Answer(page, changes);
    }
    default:
      return PageTail(page, msg, wp);
  }
}

// ---- Linker ----

constexpr Box kLinkBoxes[] = {{216, Bit(0)}, {209, Bit(5)}, {210, Bit(6)}, {211, Bit(7)}, {213, Bit(10)},
                              {214, Bit(11)}, {215, Bit(12)}, {262, Bit(13)}, {263, Bit(14)}};
// Bit numbers repeat across the two flag words: Bit(0) is box 216 in linkFlags but box 227 in
// linkFlags2. This table therefore goes with linkFlags2 and kLinkBoxes with linkFlags.
constexpr Box kLink2Boxes[] = {{227, Bit(0)}, {228, Bit(1)}, {235, Bit(7)}, {237, Bit(9)},
                               {255, Bit(15)}, {256, Bit(16)}, {257, Bit(17)}};

// The target branches first drop bits from the copy, and the loops at the end show what is left.
// Run earlier, the loops could check a box whose bit is then removed.
void LinkerStart(HWND page) {
  g_link = EditedOpt().link;
  g_pageSizeTyped = g_link.implibPageSize;
  const int t = Type();
  uint32_t& lf = g_link.linkFlags;
  uint32_t& l2 = g_link.linkFlags2;
  if (LibraryTarget(t)) {
    DisableAllChildren(page);
    return;
  }
  if (DosTarget(t)) {
    ClearOff(page, lf, 12, 215);
    ClearOff(page, lf, 16, 218);
    for (int id : {224, 225, 201, 200, 260, 261}) Enable(page, id, false);
    l2 &= ~Bit(13);
  } else {
    ShowField(page, 201, 14, g_link.segmentAlign);
    ShowField(page, 224, 10, g_link.baseAddress);
    SendDlgItemMessageA(page, 224, EM_SETSEL, 0, -1);
    if (Win31(t)) {
      Enable(page, 224, false);
      Enable(page, 225, false);
    }
    if (DllTarget(t)) {
      Check(page, 218, (lf & Bit(16)) != 0);
      ClearOff(page, l2, 15, 255);
    } else {
      ClearOff(page, lf, 16, 218);
      Enable(page, 233, false);
      Check(page, 255, (l2 & Bit(15)) != 0);
    }
    // Bits 12 and 13 exclude each other. If both are set, 12 wins and 13 is cleared; if neither
    // is, 13 is set, so exactly one of the two gets its box checked.
    if (l2 & Bit(12)) {
      Check(page, 260, true);
      l2 &= ~Bit(13);
    } else {
      Check(page, 261, true);
      l2 |= Bit(13);
    }
  }
  // Comes after the DLL test, so a Win32 program whose box 255 was checked above has it unchecked
  // and disabled here.
  if (Win32Any(t)) {
    ClearOff(page, lf, 13, 262);
    ClearOff(page, lf, 14, 263);
    ClearOff(page, lf, 12, 215);
    ShowField(page, 258, 32, g_link.entryPoint);
    ClearOff(page, l2, 15, 255);
    ClearOff(page, lf, 7, 211);
  } else {
    Check(page, 262, (lf & Bit(13)) != 0);
    Check(page, 263, (lf & Bit(14)) != 0);
    Check(page, 215, (lf & Bit(12)) != 0);
    // Emptying the box also empties the stored entry point, since LinkerStore reads it back
    // without asking whether the target is Win32.
    SetDlgItemTextA(page, 258, "");
    Enable(page, 258, false);
    Enable(page, 259, false);
    Check(page, 255, (l2 & Bit(15)) != 0);
    Check(page, 211, (lf & Bit(7)) != 0);
  }
  for (const Box& b : {Box{216, Bit(0)}, Box{209, Bit(5)}, Box{210, Bit(6)}, Box{213, Bit(10)}, Box{214, Bit(11)},
                       Box{215, Bit(12)}})
    Check(page, b.id, (lf & b.bit) != 0);
  // Box 233 is shown here but missing from kLink2Boxes, because a click on it must also enable or
  // disable field 234.
  for (const Box& b : {Box{227, Bit(0)}, Box{228, Bit(1)}, Box{233, Bit(6)}, Box{235, Bit(7)}, Box{237, Bit(9)},
                       Box{256, Bit(16)}, Box{257, Bit(17)}})
    Check(page, b.id, (l2 & b.bit) != 0);
  SetDlgItemTextA(page, 234, std::to_string(g_link.implibPageSize).c_str());
  Enable(page, 234, (l2 & Bit(6)) != 0);
}

void LinkerCommand(HWND page, int id) {
  uint32_t& lf = g_link.linkFlags;
  uint32_t& l2 = g_link.linkFlags2;
  if (ToggleBox(page, kLinkBoxes, id, &lf) || ToggleBox(page, kLink2Boxes, id, &l2)) return;
  switch (id) {
    case 218:
      lf ^= Bit(16);
      Check(page, id, (lf & Bit(16)) != 0);
      Enable(page, 233, (lf & Bit(16)) != 0);
      // The page size needs both bits. Switching box 218 off leaves bit 6 set, so switching it on
      // again reopens field 234 if it was open before.
      Enable(page, 234, (lf & Bit(16)) && (l2 & Bit(6)));
      return;
    case 233:
      l2 ^= Bit(6);
      Check(page, id, (l2 & Bit(6)) != 0);
      Enable(page, 234, (l2 & Bit(6)) != 0);
      return;
    case 260:
      Check(page, 260, true);
      Check(page, 261, false);
      l2 = (l2 | Bit(12)) & ~Bit(13);
      return;
    case 261:
      Check(page, 261, true);
      Check(page, 260, false);
      l2 = (l2 | Bit(13)) & ~Bit(12);
      return;
    default:
      return;
  }
}

// Windows sends WM_DESTROY to a dialog before its child windows are destroyed, so the boxes can
// still be read. With a null page the copy is stored with the values it already holds.
void LinkerStore(HWND page) {
  if (!HaveWorkingSets() || LibraryTarget(Type())) return;
  if (page) {
    ReadField(page, 201, g_link.segmentAlign, 14);
    ReadField(page, 224, g_link.baseAddress, 14);
    ReadField(page, 258, g_link.entryPoint, 32);
    g_pageSizeTyped = ReadPageSize(page);
    // Cast straight to 16 bits, 70000 would become 4464 and look valid. The clamp stores 65535,
    // which is still above 65530 when the page is loaded again.
    g_link.implibPageSize = static_cast<uint16_t>(g_pageSizeTyped >= 0 && g_pageSizeTyped <= 0xFFFF ? g_pageSizeTyped : 0xFFFF);
  }
  EditedOpt().link = g_link;
}

// Judges the stored alignment and the page size last read, so LinkerStore must have run for new
// typing to count. Both checks run; if both fail, the alignment box gets the focus.
bool LinkerQueryEnd(HWND page) {
  if (!HaveWorkingSets() || LibraryTarget(Type())) return true;
  bool ok = true;
  if (CheckRangeOrReport(page, g_pageSizeTyped, 0, 65530, "page size")) {  // answers 1 when refused
    g_linkFocus = 234;
    ok = false;
  }
  if (Filled(EditedOpt().link.segmentAlign) &&
      !CheckNumberText(page, EditedOpt().link.segmentAlign, 1, 65530, "alignment")) {
    g_linkFocus = 201;
    ok = false;
  }
  return ok;
}

// ---- Packing & Map File ----

constexpr int kNoMap = 245, kSegmentMap = 246, kDetailedMap = 247;
// The order is tied to NoMap, which pairs these ids by index with bits 4, 1 and 17, the same pairs
// as in kMapBoxes.
constexpr int kMapOptions[] = {251, 252, 248};
constexpr Box kMapBoxes[] = {{251, Bit(4)}, {252, Bit(1)}, {248, Bit(17)}};
constexpr Box kPackBoxes[] = {{230, Bit(3)}, {239, Bit(11)}, {232, Bit(5)}};

void ShowMapChoice(HWND page) {
  Check(page, kNoMap, g_mapKind == 0);
  Check(page, kSegmentMap, g_mapKind == 1);
  Check(page, kDetailedMap, g_mapKind == 2);
}

// Bit 18 is left alone: choosing a map again enables the three options unchecked but keeps the
// earlier choice between 249 and 250.
void NoMap(HWND page) {
  g_mapKind = 0;
  for (int i = 0; i < 3; ++i) ClearOff(page, g_link.linkFlags, i == 0 ? 4 : i == 1 ? 1 : 17, kMapOptions[i]);
  Enable(page, 249, false);
  Enable(page, 250, false);
}

void PackingStart(HWND page) {
  g_link = EditedOpt().link;
  uint32_t& lf = g_link.linkFlags;
  uint32_t& l2 = g_link.linkFlags2;
  // Bit 2 of linkFlags2 counts only if bit 3 of linkFlags is set: both give 2, bit 3 alone gives
  // 1, and bit 2 alone gives 0, after which PackingStore clears it.
  g_mapKind = !(lf & Bit(3)) ? 0 : (l2 & Bit(2)) ? 2 : 1;
  const int t = Type();
  if (LibraryTarget(t)) {
    DisableAllChildren(page);
    return;
  }
  Check(page, 212, (lf & Bit(8)) != 0);
  Check(page, 223, (lf & Bit(9)) != 0);
  Enable(page, 221, (lf & Bit(8)) != 0);
  Enable(page, 222, (lf & Bit(9)) != 0);
  ShowField(page, 221, 6, g_link.packCodeSize);
  ShowField(page, 222, 6, g_link.packDataSize);
  Check(page, 232, (l2 & Bit(5)) != 0);
  if (Win32ExeDll(t) || t == PTDOSXEXE) {
    ClearOff(page, l2, 11, 239);
    ClearOff(page, l2, 3, 230);
    ClearOff(page, lf, 8, 212);
    ClearOff(page, lf, 9, 223);
  } else {
    Check(page, 239, (l2 & Bit(11)) != 0);
    Check(page, 230, (l2 & Bit(3)) != 0);
  }
  if (g_mapKind == 0) {
    NoMap(page);
    // Without a map, bit 18 is preset so that a map chosen later starts with 250 selected.
    lf |= Bit(18);
    Check(page, 249, false);
    Check(page, 250, true);
  } else {
    ShowBoxes(page, kMapBoxes, lf);
    Check(page, 249, !(lf & Bit(18)));
    Check(page, 250, (lf & Bit(18)) != 0);
  }
  ShowMapChoice(page);
}

void PackingCommand(HWND page, int id) {
  uint32_t& lf = g_link.linkFlags;
  uint32_t& l2 = g_link.linkFlags2;
  if (ToggleBox(page, kPackBoxes, id, &l2) || ToggleBox(page, kMapBoxes, id, &lf)) return;
  switch (id) {
    case 212:
    case 223: {
      const uint32_t bit = id == 212 ? Bit(8) : Bit(9);
      lf ^= bit;
      Check(page, id, (lf & bit) != 0);
      Enable(page, id == 212 ? 221 : 222, (lf & bit) != 0);
      return;
    }
    case kNoMap:
      NoMap(page);
      ShowMapChoice(page);
      return;
    case kSegmentMap:
    case kDetailedMap:
      g_mapKind = id == kSegmentMap ? 1 : 2;
      // Enables again what NoMap disabled. Moving between the two map kinds leaves the option bits
      // as they are.
      for (int option : {251, 252, 248, 249, 250}) Enable(page, option, true);
      ShowMapChoice(page);
      return;
    case 249:
      lf &= ~Bit(18);
      return;
    case 250:
      lf |= Bit(18);
      return;
    default:
      return;
  }
}

void PackingStore(HWND page) {
  if (!HaveWorkingSets() || LibraryTarget(Type())) return;
  if (page) {
    ReadField(page, 222, g_link.packDataSize, 6);
    ReadField(page, 221, g_link.packCodeSize, 6);
  }
  uint32_t& lf = g_link.linkFlags;
  uint32_t& l2 = g_link.linkFlags2;
  // Kind 0 clears both bits, kind 1 sets only bit 3 of linkFlags, and kind 2 sets both.
  lf = g_mapKind ? lf | Bit(3) : lf & ~Bit(3);
  l2 = g_mapKind == 2 ? l2 | Bit(2) : l2 & ~Bit(2);
  EditedOpt().link = g_link;
}

// Both sizes are checked even if the first fails; the code size comes last, so its box wins the
// focus.
bool PackingQueryEnd(HWND page) {
  if (!HaveWorkingSets() || LibraryTarget(Type())) return true;
  bool ok = true;
  char text[8];
  lstrcpynA(text, EditedOpt().link.packDataSize, sizeof text);
  if (!CheckNumberText(page, text, 0, 65530, "pack data size")) {
    g_link2Focus = 222;
    ok = false;
  }
  lstrcpynA(text, EditedOpt().link.packCodeSize, sizeof text);
  if (!CheckNumberText(page, text, 0, 65530, "pack code size")) {
    g_link2Focus = 221;
    ok = false;
  }
  return ok;
}

}  // namespace linker_pages

INT_PTR PageTail(HWND page, UINT msg, WPARAM wp) {
  switch (msg) {
    case WM_ENTERIDLE:
      if (S().mainWindow) SendMessageA(S().mainWindow, WM_ENTERIDLE, wp, 0);
      return TRUE;
    case WM_CLOSE:
      // Destroying the page sends it WM_DESTROY, so closing it this way still stores its edits.
      DestroyWindow(page);
      return TRUE;
    default:
      return FALSE;
  }
}

// The callers return FALSE from WM_INITDIALOG, which keeps Windows from putting the default focus
// over this one. Clearing the id makes it work once.
void FocusPending(HWND page, int& pending) {
  if (!pending) return;
  SetFocus(GetDlgItem(page, pending));
  pending = 0;
}

// Hands out the live copy: a change made through it reaches the edited set only with a page's
// store, and the next page start overwrites it.
tagLINK_OPT& LinkerCopy() { return linker_pages::g_link; }

}  // namespace svc::projset

namespace lp = svc::projset::linker_pages;

INT_PTR CALLBACK LinkOptMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  // The destroy messages pass even without working sets, so LinkerStore tests for them again.
  if (!svc::projset::HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      lp::LinkerStart(page);
      svc::projset::FocusPending(page, lp::g_linkFocus);
      return FALSE;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED) lp::LinkerCommand(page, LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      lp::LinkerStore(page);
      return TRUE;
    case WM_TD_QUERYEND:
      return svc::projset::Answer(page, lp::LinkerQueryEnd(page) ? 1 : 0);
    default:
      return lp::Common(page, msg, wp);
  }
}

INT_PTR CALLBACK LinkOpt2MsgProc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  if (!svc::projset::HaveWorkingSets() && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      lp::PackingStart(page);
      svc::projset::FocusPending(page, lp::g_link2Focus);
      return FALSE;
    case WM_COMMAND:
      // Notifications from the edit boxes are ignored; PackingStore reads their texts at
      // WM_DESTROY.
      if (HIWORD(wp) == BN_CLICKED) lp::PackingCommand(page, LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      lp::PackingStore(page);
      return TRUE;
    case WM_TD_QUERYEND:
      return svc::projset::Answer(page, lp::PackingQueryEnd(page) ? 1 : 0);
    default:
      return lp::Common(page, msg, wp);
  }
}

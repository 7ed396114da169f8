// What a target type requires of its option set (the defines of the class library, the character
// type and the platform, and the class library's presets), and which of the "Uses" choices a
// target type offers.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "roster_options.h"
#include "tabdlg.h"

namespace {

// Control states of a choice: 0 unchecked and disabled, 1 checked and disabled, 2 enabled with its
// check unchanged, 3 unchecked and enabled, 4 checked and enabled.
enum : unsigned char { kOff = 0, kOn = 2 };
// Columns: MFC, MFC (.LIB), MFC (.DLL), OLE, (unused), OCX, ODBC.
struct ChoiceRow {
  // Indexed by the column number TargetChoiceState takes, 0 to 6. UpdateTypeControls skips column
  // 4.
  unsigned char state[7];
};
constexpr ChoiceRow kAll = {{kOn, kOn, kOn, kOn, kOn, kOn, kOn}};
constexpr ChoiceRow kNoSpare = {{kOn, kOn, kOn, kOn, kOff, kOn, kOn}};
constexpr ChoiceRow kConsole = {{kOn, kOn, kOn, kOff, kOff, kOff, kOn}};
// The static class library without the DLL one; UpdateTypeControls checks the static variant
// itself for such a row.
constexpr ChoiceRow kDos = {{kOn, kOn, kOff, kOff, kOff, kOff, kOn}};
constexpr ChoiceRow kNone = {{kOff, kOff, kOff, kOff, kOff, kOff, kOff}};
// Indexed by target type, so the order is fixed and a new type needs its row at its own number.
// Type 4, for instance, gets kConsole: the class library in both variants and ODBC, but neither
// OLE nor OCX.
constexpr ChoiceRow kChoices[26] = {
    kAll,     kAll,     kNoSpare, kNoSpare, kConsole, kConsole, kDos,     kNone,    kNone,
    kDos,     kNone,    kNone,    kAll,     kNoSpare, kDos,     kNone,    kNoSpare, kNoSpare,
    kNoSpare, kConsole, kNoSpare, kNoSpare, kNoSpare, kConsole, kNone,    kNone,
};
constexpr int kMfc = 102, kMfcLib = 103, kMfcDll = 104, kOle = 105, kOcx = 107, kOdbc = 119;

inline void Bit(uint32_t& word, int bit, bool on) { word = on ? word | (1u << bit) : word & ~(1u << bit); }
bool In(int t, std::initializer_list<int> types) {
  for (int x : types)
    if (x == t) return true;
  return false;
}
bool Win32(int t) { return In(t, {2, 3, 4, 13, 16, 17, 18, 19, 20, 21, 22, 23}); }

// Raises the number at the start of the text to the minimum and keeps what follows the last comma:
// with a minimum of 10240, "4096,512" becomes "10240,512". A text without a leading number counts
// as 0 and is replaced. The result is cut to fit the buffer, terminator included.
void RaiseStack(char* text, std::size_t size, long minimum) {
  if (std::atol(text) >= minimum) return;
  std::string out = std::to_string(minimum);
  if (const char* comma = std::strrchr(text, ',')) out += comma;
  if (out.size() >= size) out.resize(size - 1);
  std::memcpy(text, out.c_str(), out.size() + 1);
}

// Applies only with the class library chosen, bit 0 of libraryFlags; bit 1 selects its DLL
// variant. The prolog is set for the DLL variant on any target, but for the static one only
// outside the Win32 types, and the memory model is set only there too.
void MfcPresets(tagALL_OPT& o) {
  if (!(o.libraryFlags & 1u)) return;
  Bit(o.link.linkFlags, 12, true);
  RaiseStack(o.link.stackSize, sizeof o.link.stackSize, 10240);
  const bool dll = (o.libraryFlags & 2u) != 0;
  if (dll) o.prolog.prologMode = 5, o.prolog.prologGeneration = 1;
  if (Win32(o.targetType)) {
    Bit(o.source.sourceFlags, 8, true);
  } else {
    o.model.memoryModel = 4;
    if (!dll) o.prolog.prologMode = 5, o.prolog.prologGeneration = 0;
  }
}

// Removes the defines of that name (with valued, only those given a value) from a defines text
// whose items are separated by blanks or semicolons, as the Compiler page stores them (a quoted
// value may hold either). The kept items stay in order, one blank apart; a text without the name
// is left as it is.
void RemoveDefine(tagALL_VAROPT* v, const char* name, bool valued) {
  char* text = v->Text(varopt::kDefines);
  // The kept items are collected apart, because the scan still walks the stored text; SetText
  // comes only after the loop.
  std::string kept;
  bool removed = false;
  const std::size_t n = std::strlen(name);
  for (const char* p = text; *p;) {
    while (*p == ' ' || *p == ';') ++p;
    if (!*p) break;
    const char* start = p;
    bool quoted = false;
    // A blank or semicolon inside quotes does not end the item, so a value such as "a b" stays
    // whole.
    for (; *p && (quoted || (*p != ' ' && *p != ';')); ++p)
      if (*p == '"') quoted = !quoted;
    const std::string item(start, p);
    // The name must be followed by the end of the item or an equals sign, so removing _DLL leaves
    // _DLLX=1 alone.
    const bool named = item.compare(0, n, name) == 0 && (item.size() == n || item[n] == '=');
    // With valued set, _MT=1 goes but a bare _MT stays. The scan runs on after a match, so
    // repeated defines go as well.
    if (named && (!valued || item.size() > n)) {
      removed = true;
      continue;
    }
    kept += (kept.empty() ? "" : " ") + item;
  }
  if (removed) v->SetText(varopt::kDefines, kept.c_str());
}

// State 2 changes only the enabling, so the user's check survives a change of target type. A
// dialog without the control is passed over.
void SetChoice(HWND dialog, int id, int state) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return;
  if (state == 0 || state == 3) CheckDlgButton(dialog, id, BST_UNCHECKED);
  if (state == 1 || state == 4) CheckDlgButton(dialog, id, BST_CHECKED);
  EnableWindow(control, state >= 2 ? TRUE : FALSE);
}

}  // namespace

// A type outside 0 to 25 is no class library project.
int IsAMFCProject(int targetType) {
  return targetType >= 0 && targetType <= 25 && kChoices[targetType].state[0] == kOn ? 1 : 0;
}

int TargetChoiceState(int targetType, int column) {
  // Out of range gives 0, which reads as unchecked and disabled.
  if (targetType < 0 || targetType > 25 || column < 0 || column > 6) return 0;
  return kChoices[targetType].state[column];
}

// Brings the options in line with the target type: the presets if asked for, then the defines of
// earlier choices are removed, then those that fit now are added. The removal must come first, or
// a change of type or character set would leave both sets behind.
void SetTargetRequiredValues(tagALL_OPT* options, tagALL_VAROPT* varOptions, int presets) {
  if (!options || !varOptions) return;
  tagALL_OPT& o = *options;
  const int t = o.targetType;
  const uint32_t uses = o.libraryFlags;
  if (In(t, {0, 2, 4, 5, 6, 7, 8, 10, 11, 16, 19, 20, 23})) Bit(o.link.linkFlags, 16, false);
  if (t == PTWindowsDLL) Bit(o.model.modelFlags, 0, true);
  if (presets && IsAMFCProject(t)) MfcPresets(o);
  // Only defines with a value are removed, the form in which they are added below; a bare one
  // typed by hand stays.
  for (const char* name : {"_X86_", "_MT", "_MBCS", "_UNICODE", "_AFX_OLD_EXCEPTIONS", "_DLL", "_WINDLL", "_USRDLL",
                           "_AFXEXT", "_AFXDLL", "_AFXCTL", "_DOS"})
    RemoveDefine(varOptions, name, true);
  if (o.charSet == 1) ADDGIVENDEFINE(varOptions, "_MBCS=1");
  if (o.charSet == 2) ADDGIVENDEFINE(varOptions, "_UNICODE=1");
  if (uses & 1u) {
    const bool dll = (uses & 2u) != 0, ocx = (uses & 16u) != 0;
    uint32_t& refs = o.codeGen.libraryRefs;
    // Cleared first and set again only in the branches that use the class library as a DLL, so a
    // former choice does not linger.
    Bit(refs, 2, false);
    if (o.isDebugSet)
      ADDGIVENDEFINE(varOptions, "_DEBUG=1");
    else
      RemoveDefine(varOptions, "_DEBUG", false);
    if (In(t, {2, 3, 4, 16, 17, 19, 20, 21, 23, 13})) ADDGIVENDEFINE(varOptions, "_X86_=1; _MT=1");
    if (In(t, {3, 17, 21})) {
      if (ocx || dll) Bit(refs, 2, true);
      // The OCX choice outranks the DLL one. Type 3 with uses 3 gets _AFXEXT=1, with uses 17
      // _AFXDLL=1, and with uses 1 _WINDLL=1 and _USRDLL=1, the last with bit 2 of the references
      // left clear.
      ADDGIVENDEFINE(varOptions, ocx ? "_AFXDLL=1" : dll ? "_AFXEXT=1" : "_WINDLL=1; _USRDLL=1");
    } else if (In(t, {2, 16, 20, 13, 18, 22, 4, 19, 23})) {
      if (dll) {
        ADDGIVENDEFINE(varOptions, "_AFXDLL=1");
        Bit(refs, 2, true);
      }
    } else if (t == PTWindowsDLL) {
      ADDGIVENDEFINE(varOptions, "_WINDLL=1");
      ADDGIVENDEFINE(varOptions, dll ? "_DLL=1; _AFXDLL=1" : "_USRDLL=1");
    } else if (In(t, {0, 5, 9, 12})) {
      if (dll) ADDGIVENDEFINE(varOptions, "_AFXDLL=1");
    } else if (In(t, {6, 7, 8, 14, 15})) {
      ADDGIVENDEFINE(varOptions, "_DOS=1");
    }
  }
  // Tested apart from bit 0, so the control settings apply even without the class library bit.
  if (uses & 16u) {
    ADDGIVENDEFINE(varOptions, "_AFXCTL=1");
    o.prolog.prologGeneration = 1;
    Bit(o.link.linkFlags2, 7, true);
  }
}

void UpdateTypeControls(int targetType, HWND dialog) {
  if (targetType < 0 || targetType > 25) return;
  const ChoiceRow& row = kChoices[targetType];
  // The class library box comes first: its check is read back on the next line and decides about
  // both variants.
  SetChoice(dialog, kMfc, row.state[0]);
  const bool mfc = IsDlgButtonChecked(dialog, kMfc) == BST_CHECKED;
  int lib = row.state[1];
  // Where only the static variant exists, it is checked as well as enabled, since there is nothing
  // to choose between.
  if (lib == kOn && row.state[2] == kOff) lib = 4;
  // Without the class library both variants are unchecked and disabled.
  SetChoice(dialog, kMfcLib, mfc ? lib : 0);
  SetChoice(dialog, kMfcDll, mfc ? row.state[2] : 0);
  SetChoice(dialog, kOle, row.state[3]);
  SetChoice(dialog, kOcx, row.state[5]);
  SetChoice(dialog, kOdbc, row.state[6]);
  const int show = ptype::IsJava(targetType) ? SW_HIDE : SW_SHOW;
  for (int id : {kMfc, kMfcLib, kMfcDll, kOcx, kOle, kOdbc, 130, 121, 122, 124, 125})
    if (HWND control = GetDlgItem(dialog, id)) ShowWindow(control, show);
}

void UpdateMfcVariantButtons(HWND dialog, int mfcChecked, int targetType) {
  HWND lib = GetDlgItem(dialog, kMfcLib), dll = GetDlgItem(dialog, kMfcDll);
  // Only disables the variants; their checks stay and show again when the class library is
  // switched back on.
  if (!mfcChecked) {
    if (lib) EnableWindow(lib, FALSE);
    if (dll) EnableWindow(dll, FALSE);
    return;
  }
  const bool libAllowed = TargetChoiceState(targetType, 1) >= 2, dllAllowed = TargetChoiceState(targetType, 2) >= 2;
  if (lib) EnableWindow(lib, libAllowed ? TRUE : FALSE);
  if (dll) EnableWindow(dll, dllAllowed ? TRUE : FALSE);
  const bool libChecked = IsDlgButtonChecked(dialog, kMfcLib) == BST_CHECKED;
  const bool dllChecked = IsDlgButtonChecked(dialog, kMfcDll) == BST_CHECKED;
  // With both variants allowed, an existing choice is kept and the static one fills in for none.
  // With just one allowed, that one is forced and the other cleared. With none, the checks stay as
  // they are.
  if (libAllowed && dllAllowed) {
    if (!libChecked && !dllChecked) CheckDlgButton(dialog, kMfcLib, BST_CHECKED);
  } else if (libAllowed) {
    CheckDlgButton(dialog, kMfcLib, BST_CHECKED);
    CheckDlgButton(dialog, kMfcDll, BST_UNCHECKED);
  } else if (dllAllowed) {
    CheckDlgButton(dialog, kMfcDll, BST_CHECKED);
    CheckDlgButton(dialog, kMfcLib, BST_UNCHECKED);
  }
}

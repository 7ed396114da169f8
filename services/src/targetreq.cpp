// What a project type requires of an option set: the defines of its platform, character type and
// class-library use, the link, code and model flags they go with, and the class library's presets.
// The Project Settings pages and the project wizard apply them when the target choice changes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "combo.h"
#include "roster_options.h"
#include "svc.h"
#include "tabdlg.h"
#include "tabdlg_internal.h"

namespace {

// The option record's bits this module sets or clears.
constexpr int kExceptionHandling = 8;         // source flags
constexpr int kSsNotEqualDs = 0;              // memory model flags
constexpr int kKeepSegmentsInDefOrder = 12;   // linker flags
constexpr int kGenerateImportLibrary = 16;    // linker flags
constexpr int kReorderSegments = 7;           // second linker flag word
constexpr int kUseDllRunTimeLibrary = 2;      // code generation's second flag word
// The uses bits.
constexpr uint32_t kUsesMfc = 1u << 0, kUsesMfcDll = 1u << 1, kUsesOle = 1u << 2, kUsesOcx = 1u << 4, kUsesOdbc = 1u << 5;
constexpr uint32_t kUsesBits = kUsesMfc | kUsesMfcDll | kUsesOle | kUsesOcx | kUsesOdbc;

constexpr int kCustomProlog = 5;
constexpr int kLargeModel = 4;
constexpr long kMfcStack = 10240;

void SetBit(uint32_t& word, int bit, bool on) {
  if (on)
    word |= 1u << bit;
  else
    word &= ~(1u << bit);
}

bool OneOf(int t, std::initializer_list<int> types) {
  for (int x : types)
    if (x == t) return true;
  return false;
}

bool IsExecutable(int t) { return OneOf(t, {0, 2, 4, 5, 6, 7, 8, 10, 11, 16, 19, 20, 23}); }
bool Is32Bit(int t) { return OneOf(t, {2, 3, 4, 13, 16, 17, 18, 19, 20, 21, 22, 23}); }

// The stack size text is a decimal number, optionally followed by a comma and a second number:
// the first is raised to the minimum and the part from the last comma on kept. When the result
// would not fit the field, the minimum alone is stored.
void RaiseStackSize(char* text, std::size_t size, long minimum) {
  if (std::atol(text) >= minimum) return;
  const char* comma = std::strrchr(text, ',');
  char out[64];
  int n = std::snprintf(out, sizeof out, "%ld%s", minimum, comma ? comma : "");
  if (n < 0 || static_cast<std::size_t>(n) >= size) std::snprintf(out, sizeof out, "%ld", minimum);
  lstrcpynA(text, out, static_cast<int>(size));
}

void ApplyMfcPresets(tagALL_OPT& o) {
  if (!(o.libraryFlags & kUsesMfc)) return;
  const bool dll = (o.libraryFlags & kUsesMfcDll) != 0;
  SetBit(o.link.linkFlags, kKeepSegmentsInDefOrder, true);
  RaiseStackSize(o.link.stackSize, sizeof o.link.stackSize, kMfcStack);
  if (dll) {
    o.prolog.prologMode = kCustomProlog;
    o.prolog.prologGeneration = 1;
  }
  if (Is32Bit(o.targetType)) {
    SetBit(o.source.sourceFlags, kExceptionHandling, true);
  } else {
    o.model.memoryModel = kLargeModel;
    if (!dll) {
      o.prolog.prologMode = kCustomProlog;
      o.prolog.prologGeneration = 0;
    }
  }
}

// The class-library defines of step by type; answers whether the DLL run-time library goes with
// them.
bool AddMfcTypeDefines(int t, uint32_t uses, tagALL_VAROPT* v) {
  const bool dll = (uses & kUsesMfcDll) != 0;
  if (OneOf(t, {3, 17, 21})) {
    if (uses & kUsesOcx) {
      ADDGIVENDEFINE(v, "_AFXDLL=1");
      return true;
    }
    if (dll) {
      ADDGIVENDEFINE(v, "_AFXEXT=1");
      return true;
    }
    ADDGIVENDEFINE(v, "_WINDLL=1; _USRDLL=1");
    return false;
  }
  if (OneOf(t, {2, 16, 20, 13, 18, 22, 4, 19, 23})) {
    if (dll) ADDGIVENDEFINE(v, "_AFXDLL=1");
    return dll;
  }
  if (t == 1) {
    ADDGIVENDEFINE(v, "_WINDLL=1");
    ADDGIVENDEFINE(v, dll ? "_DLL=1; _AFXDLL=1" : "_USRDLL=1");
    return false;
  }
  if (OneOf(t, {0, 5, 9, 12})) {
    if (dll) ADDGIVENDEFINE(v, "_AFXDLL=1");
    return false;
  }
  if (OneOf(t, {6, 7, 8, 14, 15})) ADDGIVENDEFINE(v, "_DOS=1");
  return false;
}

// Per project type, the state of each choice control: "M&FC", "MFC (.LIB)", "MFC (.DLL)",
// "&OLE", a column no control uses, the OCX check box and "OD&BC" (the states of SetChoiceControl).
constexpr BYTE kAll[7] = {2, 2, 2, 2, 2, 2, 2};
constexpr BYTE k32[7] = {2, 2, 2, 2, 0, 2, 2};
constexpr BYTE kNoOle[7] = {2, 2, 2, 0, 0, 0, 2};
constexpr BYTE kNoDll[7] = {2, 2, 0, 0, 0, 0, 2};
constexpr BYTE kNone[7] = {0, 0, 0, 0, 0, 0, 0};
constexpr const BYTE* kChoices[26] = {kAll,   kAll,   k32,    k32,  kNoOle, kNoOle, kNoDll, kNone, kNone,
                                      kNoDll, kNone,  kNone,  kAll, k32,    kNoDll, kNone,  k32,   k32,
                                      k32,    kNoOle, k32,    k32,  k32,    kNoOle, kNone,  kNone};

const BYTE* ChoicesOf(int t) { return t >= 0 && t < 26 ? kChoices[t] : nullptr; }

// Removes the defines of that name (with valued, only those given a value) from a defines text
// whose items are separated by blanks or semicolons, as the Compiler page stores them (a quoted
// value may hold either). The kept items stay in order, one blank apart; a text without the name
// is left as it is.
void RemoveDefine(tagALL_VAROPT* v, const char* name, bool valued) {
  char* text = v->Text(varopt::kDefines);
  std::string kept;
  bool removed = false;
  const std::size_t n = std::strlen(name);
  for (const char* p = text; *p;) {
    while (*p == ' ' || *p == ';') ++p;
    if (!*p) break;
    const char* start = p;
    bool quoted = false;
    for (; *p && (quoted || (*p != ' ' && *p != ';')); ++p)
      if (*p == '"') quoted = !quoted;
    const std::string item(start, p);
    const bool named = item.compare(0, n, name) == 0 && (item.size() == n || item[n] == '=');
    if (named && (!valued || item.size() > n)) {
      removed = true;
      continue;
    }
    kept += (kept.empty() ? "" : " ") + item;
  }
  if (removed) v->SetText(varopt::kDefines, kept.c_str());
}


}  // namespace

int IsAMFCProject(int targetType) {
  const BYTE* row = ChoicesOf(targetType);
  return row && row[0] == 2 ? 1 : 0;
}

int TargetChoiceState(int targetType, int column) {
  const BYTE* row = ChoicesOf(targetType);
  return row && column >= 0 && column <= 6 ? row[column] : 0;
}

void SetTargetRequiredValues(tagALL_OPT* options, tagALL_VAROPT* varOptions, int presets) {
  if (!options || !varOptions) {
    svc::Trace("SetTargetRequiredValues: an option record is missing");
    return;
  }
  tagALL_OPT& o = *options;
  tagALL_VAROPT* v = varOptions;
  const int t = o.targetType;
  if (IsExecutable(t)) SetBit(o.link.linkFlags, kGenerateImportLibrary, false);
  if (t == 1) SetBit(o.model.modelFlags, kSsNotEqualDs, true);
  if (presets && IsAMFCProject(t)) ApplyMfcPresets(o);

  for (const char* name : {"_X86_", "_MT", "_MBCS", "_UNICODE", "_AFX_OLD_EXCEPTIONS", "_DLL", "_WINDLL", "_USRDLL",
                           "_AFXEXT", "_AFXDLL", "_AFXCTL", "_DOS"})
    RemoveDefine(v, name, true);
  if (o.charSet == 1) ADDGIVENDEFINE(v, "_MBCS=1");
  if (o.charSet == 2) ADDGIVENDEFINE(v, "_UNICODE=1");

  if (o.libraryFlags & kUsesMfc) {
    SetBit(o.codeGen.libraryRefs, kUseDllRunTimeLibrary, false);
    if (o.isDebugSet)
      ADDGIVENDEFINE(v, "_DEBUG=1");
    else
      RemoveDefine(v, "_DEBUG", false);
    if (OneOf(t, {2, 3, 4, 16, 17, 19, 20, 21, 23, 13})) ADDGIVENDEFINE(v, "_X86_=1; _MT=1");
    if (AddMfcTypeDefines(t, o.libraryFlags, v)) SetBit(o.codeGen.libraryRefs, kUseDllRunTimeLibrary, true);
  }

  if (o.libraryFlags & kUsesOcx) {
    ADDGIVENDEFINE(v, "_AFXCTL=1");
    o.prolog.prologGeneration = 1;
    SetBit(o.link.linkFlags2, kReorderSegments, true);
  }
}

// ---- The choice controls of the Target page and the wizard's type page ----

namespace {

// Control ids of the choice controls.
constexpr int kMfcBox = 102, kMfcLib = 103, kMfcDll = 104, kOleBox = 105, kOcxBox = 107, kOdbcBox = 119;
constexpr int kUsesGroup = 130, kCharGroup = 121, kSingleByte = 122, kMultiByte = 124, kUnicode = 125;
constexpr int kReleaseButton = 109, kBuildableBox = 110, kAutoParseBox = 111, kParseSystemBox = 277;

// The target choice of the page being read, one per process.
TargetChoice g_choice;

bool Allows(BYTE state) { return state >= 2; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

}  // namespace

void SetChoiceControl(HWND dialog, int control, int state) {
  HWND item = GetDlgItem(dialog, control);
  if (!item) {
    svc::Trace("SetChoiceControl: no control %d", control);
    return;
  }
  if (state < 0 || state > 4) {
    svc::Trace("SetChoiceControl: state %d of control %d", state, control);
    return;
  }
  if (state != 2) CheckDlgButton(dialog, control, state == 1 || state == 4 ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(item, state >= 2);
}

void ShowDlgItem(HWND dialog, int control, int show) {
  if (HWND item = GetDlgItem(dialog, control)) ShowWindow(item, show);
}

void UpdateTypeControls(int targetType, HWND dialog) {
  const BYTE* row = ChoicesOf(targetType);
  if (!row) {
    svc::Trace("UpdateTypeControls: target type %d out of range", targetType);
    return;
  }
  SetChoiceControl(dialog, kMfcBox, row[0]);
  const bool mfc = Checked(dialog, kMfcBox);
  // A type whose class library comes only as a library gets that choice checked.
  SetChoiceControl(dialog, kMfcLib, !mfc ? 0 : row[1] == 2 && row[2] == 0 ? 4 : row[1]);
  SetChoiceControl(dialog, kMfcDll, mfc ? row[2] : 0);
  SetChoiceControl(dialog, kOleBox, row[3]);
  SetChoiceControl(dialog, kOcxBox, row[5]);
  SetChoiceControl(dialog, kOdbcBox, row[6]);
  const int show = targetType == PTJAVAAPPLICATION || targetType == PTJAVAAPPLET ? SW_HIDE : SW_SHOW;
  for (int id : {kMfcBox, kMfcLib, kMfcDll, kOcxBox, kOleBox, kOdbcBox, kUsesGroup, kCharGroup, kSingleByte, kMultiByte,
                 kUnicode})
    ShowDlgItem(dialog, id, show);
}

void ShowTargetControls(HWND dialog, CCombo* platforms, CCombo* targets) {
  if (!platforms || !targets) return;
  const int type = ProjTypeOfButtons(platforms->GetSelValue(), targets->GetSelValue());
  if (type < 0) {
    svc::Trace("ShowTargetControls: the lists name no project type");
    return;
  }
  UpdateTypeControls(type, dialog);
}

void UpdateMfcVariantButtons(HWND dialog, int mfcChecked, int targetType) {
  bool lib = false, dll = false;
  if (mfcChecked) {
    if (const BYTE* row = ChoicesOf(targetType)) {
      lib = Allows(row[1]);
      dll = Allows(row[2]);
    }
  }
  EnableWindow(GetDlgItem(dialog, kMfcLib), lib);
  EnableWindow(GetDlgItem(dialog, kMfcDll), dll);
  if (lib && dll) {
    if (!Checked(dialog, kMfcLib) && !Checked(dialog, kMfcDll)) CheckDlgButton(dialog, kMfcLib, BST_CHECKED);
  } else if (lib || dll) {
    // The one variant the type allows; the other, disabled now, must not stay checked beside it.
    CheckDlgButton(dialog, kMfcLib, lib ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kMfcDll, dll ? BST_CHECKED : BST_UNCHECKED);
  }
}

void UpdateMfcVariantButtons(HWND dialog, int mfcChecked, CCombo* platforms, CCombo* targets) {
  const int type = platforms && targets ? ProjTypeOfButtons(platforms->GetSelValue(), targets->GetSelValue()) : -1;
  UpdateMfcVariantButtons(dialog, mfcChecked, type);
}

void ReadTargetChoice(HWND page, CCombo* platforms, CCombo* targets) {
  short os = 0, target = 0;
  const int type = GetProjTypeFromButtons(page, &os, &target, platforms, targets, -1);
  if (type >= 0) g_choice.targetType = type;
  g_choice.osButton = os;
  g_choice.characterType = Checked(page, kMultiByte) ? 1 : Checked(page, kUnicode) ? 2 : 0;
  g_choice.uses = (Checked(page, kMfcBox) ? kUsesMfc : 0) | (Checked(page, kMfcDll) ? kUsesMfcDll : 0) |
                  (Checked(page, kOleBox) ? kUsesOle : 0) | (Checked(page, kOcxBox) ? kUsesOcx : 0) |
                  (Checked(page, kOdbcBox) ? kUsesOdbc : 0);
  g_choice.release = Checked(page, kReleaseButton) ? 1 : 0;
  g_choice.allowProjectToBeBuilt = Checked(page, kBuildableBox) ? 1 : 0;
  g_choice.automaticallyParse = Checked(page, kAutoParseBox) ? 1 : 0;
  g_choice.skipSystemFiles = Checked(page, kParseSystemBox) ? 0 : 1;
}

void LoadTargetChoice(const tagALL_OPT* options, int debug) {
  if (!options) {
    svc::Trace("LoadTargetChoice: no option record");
    return;
  }
  g_choice.targetType = options->targetType;
  g_choice.uses = options->libraryFlags & kUsesBits;
  g_choice.allowProjectToBeBuilt = options->buildable;
  g_choice.automaticallyParse = options->autoParse;
  // The record keeps whether system files are parsed; the choice whether they are skipped.
  g_choice.skipSystemFiles = options->parseSystemFiles ? 0 : 1;
  g_choice.characterType = options->charSet;
  g_choice.release = debug ? 0 : 1;
}

int GetChosenTargetType(void) { return g_choice.targetType; }

const TargetChoice& CurrentTargetChoice() { return g_choice; }

void ResetTargetChoiceForTests() { g_choice = TargetChoice{}; }

void ResizeWindowBy(HWND window, int dx, int dy) {
  RECT r;
  if (!GetWindowRect(window, &r)) return;
  POINT corner{r.left, r.top};
  if (HWND parent = GetParent(window); parent && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
    ScreenToClient(parent, &corner);
  MoveWindow(window, corner.x, corner.y, r.right - r.left + dx, r.bottom - r.top + dy, TRUE);
}

// What a project type requires of an option set: the defines of its platform, character type and
// class-library use, the link, code and model flags they go with, and the class library's presets.
// The Project Settings pages and the project wizard apply them when the target choice changes.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "roster_options.h"
#include "svc.h"
#include "tabdlg.h"

namespace {

// The option record's bits this module sets or clears.
constexpr int kExceptionHandling = 8;         // source flags
constexpr int kSsNotEqualDs = 0;              // memory model flags
constexpr int kKeepSegmentsInDefOrder = 12;   // linker flags
constexpr int kGenerateImportLibrary = 16;    // linker flags
constexpr int kReorderSegments = 7;           // second linker flag word
constexpr int kUseDllRunTimeLibrary = 2;      // code generation's second flag word
// The uses bits.
constexpr uint32_t kMfc = 1u << 0, kMfcDll = 1u << 1, kOcx = 1u << 4;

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
  if (!(o.libraryFlags & kMfc)) return;
  const bool dll = (o.libraryFlags & kMfcDll) != 0;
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
  const bool dll = (uses & kMfcDll) != 0;
  if (OneOf(t, {3, 17, 21})) {
    if (uses & kOcx) {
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

}  // namespace

int IsAMFCProject(int targetType) {
  // The types whose class-library choice is offered.
  return OneOf(targetType, {0, 1, 2, 3, 4, 5, 6, 9, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23}) ? 1 : 0;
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

  for (const char* name : {"=_X86_", "=_MT", "=_MBCS", "=_UNICODE", "=_AFX_OLD_EXCEPTIONS", "=_DLL", "=_WINDLL",
                           "=_USRDLL", "=_AFXEXT", "=_AFXDLL", "=_AFXCTL", "=_DOS"})
    REMOVEGIVENDEFINE(v, name);
  if (o.charSet == 1) ADDGIVENDEFINE(v, "_MBCS=1");
  if (o.charSet == 2) ADDGIVENDEFINE(v, "_UNICODE=1");

  if (o.libraryFlags & kMfc) {
    SetBit(o.codeGen.libraryRefs, kUseDllRunTimeLibrary, false);
    if (o.isDebugSet)
      ADDGIVENDEFINE(v, "_DEBUG=1");
    else
      REMOVEGIVENDEFINE(v, "_DEBUG");
    if (OneOf(t, {2, 3, 4, 16, 17, 19, 20, 21, 23, 13})) ADDGIVENDEFINE(v, "_X86_=1; _MT=1");
    if (AddMfcTypeDefines(t, o.libraryFlags, v)) SetBit(o.codeGen.libraryRefs, kUseDllRunTimeLibrary, true);
  }

  if (o.libraryFlags & kOcx) {
    ADDGIVENDEFINE(v, "_AFXCTL=1");
    o.prolog.prologGeneration = 1;
    SetBit(o.link.linkFlags2, kReorderSegments, true);
  }
}

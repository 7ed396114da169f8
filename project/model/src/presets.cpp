// Target presets, class-library adjustments, console and derived defines, and the editing of the
// defines text of an option set.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "roster_def.h"
#include "roster_options.h"

namespace presets {

// This text and the next are 13 characters long and, with the terminator, fill the 14-byte size
// fields. The padding does no harm to RaiseStack, whose number parsing stops at the first blank.
constexpr char kBlank13[] = "4096         ";
constexpr char kBig[] = "1048576,4096 ";

inline void Bit(uint32_t& word, int bit, bool on) {
  if (on)
    word |= (1u << bit);
  else
    word &= ~(1u << bit);
}

// Writes bits 0 to 8 completely, so nothing of the former target type survives and ApplyProlog has
// to state just the differences. The nine bits come to 2 + 32 + 64 + 256 = 354.
void PrologBase(tagALL_OPT& o) {
  o.prolog.prologMode = 5;
  o.prolog.prologGeneration = 3;
  o.prolog.prologStyle = 0;
  for (int b : {1, 5, 6, 8}) Bit(o.prolog.prologFlags, b, true);
  for (int b : {0, 2, 3, 4, 7}) Bit(o.prolog.prologFlags, b, false);
}

enum class Prolog { Exe32, Dll32, Dos, WinExe, WinDll, BaseOnly };

void ApplyProlog(tagALL_OPT& o, Prolog p) {
  PrologBase(o);
  // Both low bits of libraryFlags must be set, so bit 1 without bit 0 has no effect here. The two
  // Win cases are the ones that use the result.
  bool mfcDll = (o.libraryFlags & 3u) == 3u;
  switch (p) {
    case Prolog::Exe32:
      o.prolog.prologMode = 0;
      o.prolog.prologGeneration = 0;
      // Of the base bits this leaves bit 8 alone; the Dll32 case ends with bits 7 and 8.
      for (int b : {1, 5, 6}) Bit(o.prolog.prologFlags, b, false);
      break;
    case Prolog::Dll32:
      o.prolog.prologMode = 1;
      o.prolog.prologGeneration = 0;
      for (int b : {1, 5, 6}) Bit(o.prolog.prologFlags, b, false);
      Bit(o.prolog.prologFlags, 7, true);
      break;
    case Prolog::Dos:
      // Mode 5 and generation 3 stay as the base set them, and of the flags bit 5 remains.
      for (int b : {1, 6, 8}) Bit(o.prolog.prologFlags, b, false);
      break;
    case Prolog::WinExe:
      o.prolog.prologMode = 0;
      o.prolog.prologGeneration = 0;
      Bit(o.prolog.prologFlags, 1, false);
      if (mfcDll) o.prolog.prologMode = 5, o.prolog.prologGeneration = 1;
      break;
    case Prolog::WinDll:
      o.prolog.prologMode = 1;
      o.prolog.prologGeneration = 0;
      o.prolog.prologStyle = 1;
      Bit(o.prolog.prologFlags, 2, true);
      Bit(o.prolog.prologFlags, 7, true);
      // Replaces the mode and generation set a few lines up, so it has to come after them; the
      // style and the two flags are kept.
      if (mfcDll) o.prolog.prologMode = 5, o.prolog.prologGeneration = 1;
      break;
    case Prolog::BaseOnly:
      break;
  }
}

void Text(char* field, std::size_t size, const char* text) { roster::CopyField(field, size, text); }

// Shared by types 0 and 1. It clears bit 0 of modelFlags and writes the heap size, so the caller
// must apply its own changes to these afterwards.
void CommonWin16(tagALL_OPT& o) {
  o.model.memoryModel = 4;
  Bit(o.model.modelFlags, 0, false);
  o.codeGen.structAlign = 1;
  Bit(o.link.linkFlags2, 13, true);
  Bit(o.link.linkFlags2, 12, false);
  Bit(o.link.linkFlags, 6, false);
  o.link.implibPageSize = 16;
  Text(o.link.stackSize, 14, kBlank13);
  Text(o.link.segmentAlign, 14, "16");
  Text(o.link.baseAddress, 14, "1048576");
  Text(o.def.heapSize, 14, kBlank13);
  Bit(o.lib.libFlags, 0, false);
  Bit(o.rc.rcTarget, 0, false);
}

// Serves the 32-bit programs and is also the starting point for the 32-bit DLL types, which then
// override the base address and some link bits. Bits 12 and 13 of linkFlags2 are the reverse of
// CommonWin16.
void Win32Exe(tagALL_OPT& o) {
  o.model.memoryModel = 11;
  Bit(o.model.modelFlags, 0, false);
  o.codeGen.targetCpu = 2;
  o.codeGen.structAlign = 3;
  Bit(o.link.linkFlags2, 13, false);
  Bit(o.link.linkFlags2, 12, true);
  Bit(o.link.linkFlags2, 11, false);
  Bit(o.link.linkFlags2, 7, false);
  Bit(o.link.linkFlags, 6, true);
  Bit(o.link.linkFlags, 7, false);
  o.link.implibPageSize = 16;
  Text(o.link.stackSize, 14, kBig);
  Text(o.link.segmentAlign, 14, "512");
  // The address is decimal text: 4194304 is 0x400000, and the 268435456 of the DLL types is
  // 0x10000000.
  Text(o.link.baseAddress, 14, "4194304");
  Text(o.def.heapSize, 14, kBig);
  Bit(o.libraryFlags, 3, false);
  Bit(o.lib.libFlags, 0, false);
  Bit(o.rc.rcTarget, 0, true);
}

// With sizes off, the stack text keeps its former value, while the heap size is the one the caller
// has just copied from the release defaults.
void DosCommon(tagALL_OPT& o, bool sizes) {
  Bit(o.model.modelFlags, 0, false);
  o.codeGen.structAlign = 1;
  Bit(o.link.linkFlags, 4, false);
  Bit(o.link.linkFlags, 6, false);
  o.link.implibPageSize = 16;
  Bit(o.link.linkFlags2, 11, false);
  if (sizes) {
    Text(o.link.stackSize, 14, kBlank13);
    Text(o.def.heapSize, 14, kBlank13);
  }
}

// Raises the leading number of a stack text to at least the minimum, keeping what followed the
// last comma.
void RaiseStack(char* text, std::size_t size, long minimum) {
  // atol reads up to the first character that is no digit, so "1048576,4096 " counts as 1048576
  // and stays. "4096,512" with a minimum of 10240 becomes "10240,512", and an empty text counts as
  // 0.
  if (std::atol(text) >= minimum) return;
  std::string rest;
  if (const char* comma = std::strrchr(text, ',')) rest = comma;
  std::string out = std::to_string(minimum) + rest;
  roster::CopyField(text, size, out.c_str());
}

// Runs after the preset and overrides parts of it, also when the target type did not change. Bit 0
// of libraryFlags is the main switch; without it nothing happens.
void ClassLibrary(tagALL_OPT& o) {
  if (!(o.libraryFlags & 1u)) return;
  Bit(o.link.linkFlags, 12, true);
  RaiseStack(o.link.stackSize, 14, 10240);
  // Either of the two options forces bit 1 on; it is not cleared here when both are off.
  if ((o.source.sourceFlags & (1u << 7)) || (o.output.outputFlags & (1u << 1))) Bit(o.source.sourceFlags, 1, true);
  if (o.libraryFlags & 2u) o.prolog.prologMode = 5, o.prolog.prologGeneration = 1;
  int t = o.targetType;
  bool win32 = t == 2 || t == 3 || t == 4 || t == 13 || (t >= 16 && t <= 23);
  if (win32) {
    Bit(o.source.sourceFlags, 8, true);
    // Follows bit 1 of libraryFlags in both directions, so switching that option off also removes
    // the reference.
    Bit(o.codeGen.libraryRefs, 2, (o.libraryFlags & 2u) != 0);
    // Bit 12 was set at the top for any type, and for the 32-bit types it is taken back here.
    for (int b : {12, 13, 14}) Bit(o.link.linkFlags, b, false);
  } else {
    // The other types get memory model 4 whatever their preset chose. Type 7, for instance, loses
    // model 0, and GETEXEORCOMNAME then names an .EXE and not a .COM.
    o.model.memoryModel = 4;
    if (!(o.libraryFlags & 2u)) o.prolog.prologMode = 5, o.prolog.prologGeneration = 0;
  }
}

// Acts on the main menu and not on an option record. Without a menu there is nothing to do.
void MenuUpdates(int t) {
  HMENU menu = roster::MainMenu();
  if (menu) {
    UINT dll = ptype::IsDll(t) ? MF_GRAYED : MF_ENABLED;
    EnableMenuItem(menu, 6050, MF_BYCOMMAND | dll);
    EnableMenuItem(menu, 6100, MF_BYCOMMAND | dll);
    EnableMenuItem(menu, 101, MF_BYCOMMAND | (t == 8 ? MF_GRAYED : MF_ENABLED));
  }
}

void TargetMenu(bool enabled) {
  HMENU menu = roster::MainMenu();
  if (menu) EnableMenuItem(menu, 7425, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// Replaces the whole def block, so changes to it must be made after this call or they are lost.
void CopyDefBlock(tagALL_OPT& o) { o.def = roster::ReleaseDefaults().def; }

}  // namespace presets

// The preset runs only when the type really changes and lies between 0 and 25, so repeating the
// current type does not reset settings edited since. The class-library and menu steps run in any
// case.
void ALTERGIVENPROJECTOPTIONS(int targetType, tagALL_OPT* record) {
  using namespace presets;
  if (!record) return;
  tagALL_OPT& o = *record;
  if (o.targetType != targetType && targetType >= 0 && targetType <= 25) {
    o.targetType = targetType;
    // Cleared for the new type in general; case 5 sets it again, and so does DeriveDefines when
    // bit 4 of libraryFlags is on.
    Bit(o.link.linkFlags, 5, false);
    // Must come before the switch, because the cases write heap sizes and segment flags into this
    // block.
    CopyDefBlock(o);
    o.link.exeVersion[0] = '\0';
    switch (targetType) {
      case 0:
        CommonWin16(o);
        o.def.dataInstance = 2;
        ApplyProlog(o, Prolog::WinExe);
        TargetMenu(true);
        break;
      case 1:
        CopyDefBlock(o);
        // Follows the copy of the defaults, which would wipe it out. CommonWin16 changes nothing
        // but the heap size in this block, so the bit survives.
        Bit(o.def.dataSegFlags, 6, true);
        CommonWin16(o);
        // Has to follow CommonWin16, which clears this bit.
        Bit(o.model.modelFlags, 0, true);
        ApplyProlog(o, Prolog::WinDll);
        TargetMenu(true);
        break;
      case 2: case 4: case 16: case 19: case 20: case 23:
        Win32Exe(o);
        // The segment-order switch the 32-bit DLL presets turn on goes again, so that a program
        // that was a DLL, or whose type list was stepped through the DLL entry on the way to its
        // own type, links with its own type's switches only.
        Bit(o.link.linkFlags, 10, false);
        ApplyProlog(o, Prolog::Exe32);
        TargetMenu(true);
        break;
      case 3: case 17: case 21:
        Win32Exe(o);
        Bit(o.link.linkFlags, 10, true);
        Bit(o.link.linkFlags, 12, false);
        // Overrides the address that Win32Exe has just written, so the order matters.
        Text(o.link.baseAddress, 14, "268435456");
        ApplyProlog(o, Prolog::Dll32);
        TargetMenu(true);
        break;
      case 5:
        o.model.memoryModel = 1;
        Bit(o.model.modelFlags, 0, false);
        o.codeGen.structAlign = 1;
        Bit(o.link.linkFlags2, 13, true);
        Bit(o.link.linkFlags2, 12, false);
        Bit(o.link.linkFlags, 6, false);
        Bit(o.link.linkFlags, 5, true);
        Bit(o.link.linkFlags, 4, false);
        Text(o.link.stackSize, 14, "8192         ");
        Text(o.def.heapSize, 14, kBlank13);
        // The two loops together write bits 0 to 8, so the result does not depend on the defaults:
        // 1 + 4 + 64 + 128 + 256 = 453. The code segment loops do the same and give 103.
        for (int b : {0, 2, 6, 7, 8}) Bit(o.def.dataSegFlags, b, true);
        for (int b : {1, 3, 4, 5}) Bit(o.def.dataSegFlags, b, false);
        o.def.dataInstance = 2;
        for (int b : {0, 1, 2, 5, 6}) Bit(o.def.codeSegFlags, b, true);
        for (int b : {3, 4, 7, 8}) Bit(o.def.codeSegFlags, b, false);
        o.def.codeSegMode = 2;
        Bit(o.lib.libFlags, 0, false);
        ApplyProlog(o, Prolog::WinExe);
        // These calls take no record and so are not tied to the one being altered.
        // ALTERPROJECTOPTIONS can come through here once per slot, which is why the lists are
        // freed before the entry is added.
        FREEDEFIMPLIST();
        FREEDEFEXPLIST();
        if (DEFENTRY* e = ADDEXTMODULE()) roster::CopyField(e->text, sizeof e->text, "WMHANDLER_WNDPROC");
        TargetMenu(false);
        break;
      case 6:
        o.model.memoryModel = 1;
        DosCommon(o, true);
        Bit(o.lib.libFlags, 0, false);
        ApplyProlog(o, Prolog::Dos);
        TargetMenu(false);
        break;
      case 7:
        o.model.memoryModel = 0;
        DosCommon(o, false);
        Bit(o.lib.libFlags, 0, false);
        ApplyProlog(o, Prolog::Dos);
        TargetMenu(false);
        break;
      case 8: case 15:
        o.model.memoryModel = 8;
        Bit(o.model.modelFlags, 0, false);
        Bit(o.model.modelFlags, 1, false);
        o.codeGen.targetCpu = 2;
        o.codeGen.structAlign = 2;
        o.link.implibPageSize = 16;
        Bit(o.link.linkFlags, 6, false);
        Bit(o.link.linkFlags, 7, false);
        Bit(o.link.linkFlags2, 7, false);
        Bit(o.link.linkFlags2, 11, false);
        // Type 15 shares the rest of this preset but keeps the bit as it was.
        if (targetType == 8) Bit(o.lib.libFlags, 0, false);
        ApplyProlog(o, Prolog::Dos);
        TargetMenu(false);
        break;
      case 12:
        o.model.memoryModel = 1;
        Bit(o.model.modelFlags, 0, false);
        o.codeGen.structAlign = 1;
        Bit(o.link.linkFlags2, 13, true);
        Bit(o.link.linkFlags2, 12, false);
        Bit(o.link.linkFlags, 6, false);
        o.link.implibPageSize = 16;
        Text(o.link.stackSize, 14, kBlank13);
        Text(o.link.baseAddress, 14, "1048576");
        Text(o.def.heapSize, 14, kBlank13);
        ApplyProlog(o, Prolog::WinExe);
        TargetMenu(true);
        break;
      case 13: case 18: case 22:
        // Much like Win32Exe, but the segment alignment, bits 12 and 13 of linkFlags2, and the lib
        // and rc bits are left as the former type had them.
        o.model.memoryModel = 11;
        Bit(o.model.modelFlags, 0, false);
        o.codeGen.targetCpu = 2;
        o.codeGen.structAlign = 3;
        o.link.implibPageSize = 16;
        Bit(o.link.linkFlags, 7, false);
        Bit(o.link.linkFlags, 6, true);
        Bit(o.link.linkFlags2, 11, false);
        Bit(o.link.linkFlags2, 7, false);
        Text(o.link.stackSize, 14, kBig);
        Text(o.link.baseAddress, 14, "4194304");
        Text(o.def.heapSize, 14, kBig);
        Bit(o.libraryFlags, 3, false);
        ApplyProlog(o, Prolog::BaseOnly);
        TargetMenu(false);
        break;
      case 14:
        o.model.memoryModel = 1;
        DosCommon(o, true);
        ApplyProlog(o, Prolog::Dos);
        TargetMenu(false);
        break;
      case 24: case 25:
        // These two types write the Java block and leave the compiler and linker settings of the
        // former type standing. Of flags 0 to 6, bit 4 alone stays on.
        Text(o.java.javaCStack, 14, "128k");
        Text(o.java.javaStack, 14, "400k");
        Text(o.java.javaInitialHeap, 14, "1m");
        Text(o.java.javaMaxHeap, 14, "16m");
        for (int b : {0, 1, 2, 3, 5, 6}) Bit(o.java.javaFlags, b, false);
        Bit(o.java.javaFlags, 4, true);
        break;
      default:
        break;
    }
  }
  // Must follow the switch, since it replaces prolog, memory model and stack values that the
  // preset has just written.
  ClassLibrary(o);
  MenuUpdates(targetType);
}

void ALTERGIVENVARIABLEOPTIONS(int targetType, tagALL_VAROPT* record) {
  if (!record) return;
  // The leading "=" limits removal to entries that carry a value, so a bare _CONSOLE typed by the
  // user stays. Removing first also drops the define when the new type no longer calls for it.
  REMOVEGIVENDEFINE(record, "=_CONSOLE");
  REMOVEGIVENDEFINE(record, "=_WINIO");
  if (ptype::IsConsole(targetType)) ADDGIVENDEFINE(record, "_CONSOLE=1");
  if (targetType == 5) ADDGIVENDEFINE(record, "_WINIO=1");
}

// Both slots get the type, so switching between the sets does not change the kind of target. Any
// setIndex other than 1 selects set 0.
void ALTERPROJECTOPTIONS(int targetType, int setIndex) {
  tagOPTION_SETS& s = roster::Options();
  for (int i = 0; i < 2; ++i) {
    ALTERGIVENPROJECTOPTIONS(targetType, &s.slot[i].opt);
    ALTERGIVENVARIABLEOPTIONS(targetType, &s.slot[i].var);
  }
  roster::SelectSynced(setIndex == 1 ? 1 : 0);
}

namespace presets {

// Takes the derived defines out and puts back those the current options call for, so it can be
// repeated after any option change without leaving stale entries.
void DeriveDefines(tagOPTION_SET& set, bool debugSet) {
  tagALL_VAROPT* v = &set.var;
  tagALL_OPT& o = set.opt;
  for (const char* n : {"=_X86_", "=_MT", "=_MBCS", "=_AFX_OLD_EXCEPTIONS", "=_DLL", "=_WINDLL", "=_USRDLL", "=_AFXEXT",
                        "=_AFXDLL", "=_AFXCTL", "=_DOS", "=_UNICODE"})
    REMOVEGIVENDEFINE(v, n);
  if (o.charSet == 1) ADDGIVENDEFINE(v, "_MBCS=1");
  if (o.charSet == 2) ADDGIVENDEFINE(v, "_UNICODE=1");
  int t = o.targetType;
  bool bit1 = (o.libraryFlags & 2u) != 0;
  if (o.libraryFlags & 1u) {
    // _DEBUG is touched only with the class library switched on. It is removed without the "="
    // prefix, so the bare form goes as well as the valued one.
    if (debugSet)
      ADDGIVENDEFINE(v, "_DEBUG=1");
    else
      REMOVEGIVENDEFINE(v, "_DEBUG");
    // Two defines are passed as one text and also looked up as one. That works because both were
    // removed at the top of the function.
    if (ptype::IsWin32Program(t) || t == 13) ADDGIVENDEFINE(v, "_X86_=1; _MT=1");
    switch (t) {
      case 0: case 5: case 9: case 12:
        if (bit1) ADDGIVENDEFINE(v, "_AFXDLL=1");
        break;
      case 1:
        ADDGIVENDEFINE(v, "_WINDLL=1");
        ADDGIVENDEFINE(v, bit1 ? "_DLL=1;_AFXDLL=1" : "_USRDLL=1");
        break;
      case 2: case 13: case 16: case 18: case 20: case 22:
      case 4: case 19: case 23:
        if (bit1) {
          ADDGIVENDEFINE(v, "_AFXDLL=1");
          Bit(o.codeGen.libraryRefs, 2, true);
        }
        break;
      case 3: case 17: case 21:
        // Bit 4 is asked first and so wins over bit 1; the plain DLL defines remain for the case
        // that neither is set.
        if (o.libraryFlags & 16u) {
          ADDGIVENDEFINE(v, "_AFXDLL=1");
          Bit(o.codeGen.libraryRefs, 2, true);
        } else if (bit1) {
          ADDGIVENDEFINE(v, "_AFXEXT=1");
          Bit(o.codeGen.libraryRefs, 2, true);
        } else {
          ADDGIVENDEFINE(v, "_WINDLL=1; _USRDLL=1");
        }
        break;
      case 6: case 7: case 8: case 14: case 15:
        ADDGIVENDEFINE(v, "_DOS=1");
        break;
      default:
        break;
    }
  }
  // Stands outside the test of bit 0 and after the switch, so it applies to any target type and
  // can take back the _USRDLL added above. An _AFXDLL that is already present is not added twice.
  if (o.libraryFlags & 16u) {
    REMOVEGIVENDEFINE(v, "=_USRDLL");
    ADDGIVENDEFINE(v, "_AFXCTL=1");
    ADDGIVENDEFINE(v, "_AFXDLL=1");
    Bit(o.codeGen.libraryRefs, 2, true);
    o.prolog.prologMode = 5;
    o.prolog.prologGeneration = 1;
    Bit(o.link.linkFlags2, 7, true);
    // A change of target type clears this bit, so the derivation has to run after
    // ALTERPROJECTOPTIONS to bring it back.
    Bit(o.link.linkFlags, 5, true);
  }
}

}  // namespace presets

void UPDATEVARIABLEOPTIONS(void) {
  tagOPTION_SETS& s = roster::Options();
  // Read before the first selection, which changes the index; the last line uses it to restore the
  // user's set.
  int remembered = static_cast<int>(s.currentIndex);
  roster::SelectSynced(1);
  presets::DeriveDefines(*s.current, true);
  roster::SelectSynced(0);
  presets::DeriveDefines(*s.current, false);
  roster::SelectSynced(remembered);
}

// Appends to the defines in place. The text may hold several entries, which are added together or
// not at all.
void ADDGIVENDEFINE(tagALL_VAROPT* record, const char* text) {
  if (!record || !text || !*text) return;
  char* defs = record->Text(varopt::kDefines);
  // A plain substring search: the text counts as present if it occurs anywhere in the defines.
  if (std::strstr(defs, text)) return;
  const std::size_t limit = 255;
  std::size_t len = std::strlen(defs);
  // The sizes are unsigned, so without this test a text already longer than the limit would give a
  // huge room.
  std::size_t room = len < limit ? limit - len : 0;
  bool joined = false;
  // With 200 characters and no closing semicolon, room is 55, less 2 for the separator leaves 53,
  // and up to 52 characters fit. The result then has at most 254.
  if (len > 0 && defs[len - 1] != ';' && room > 2) {
    joined = true;
    room -= 2;
  }
  std::size_t add = std::strlen(text);
  if (add >= room) {
    // Does not fit: nothing is added, and no separator is left dangling.
    roster::StatusText(("Define \"" + std::string(text) + "\" does not fit into the defines").c_str(), 3);
    return;
  }
  // The separator is written only after the size check has passed.
  if (joined) std::strcat(defs, "; ");
  std::strcat(defs, text);
}

int REMOVEGIVENDEFINE(tagALL_VAROPT* record, const char* name) {
  if (!record) return 0;
  return RemoveGivenDefineStr(record->Text(varopt::kDefines), name);
}

// Edits the text in place and removes every match. Taking "B" out of "A=1; B=2; C" gives "A=1;C".
// The answer is 1 if anything was removed.
int RemoveGivenDefineStr(char* defines, const char* name) {
  if (!defines || !name) return 0;
  bool valuedOnly = name[0] == '=';
  if (valuedOnly) ++name;
  std::size_t n = std::strlen(name);
  // An empty name, or "=" alone, would match at every position, so it is refused before the
  // search.
  if (n == 0) return 0;
  int removed = 0;
  std::size_t from = 0;
  for (;;) {
    char* hit = std::strstr(defines + from, name);
    if (!hit) break;
    std::size_t at = static_cast<std::size_t>(hit - defines);
    // The name must begin an entry, so "_DLL" is not found inside "_AFX_DLL".
    bool startOk = at == 0 || defines[at - 1] == ' ' || defines[at - 1] == ';';
    std::size_t p = at + n;
    while (defines[p] == ' ') ++p;
    bool match = false;
    if (startOk) {
      // The valued form accepts blanks before the equals sign, as in "A = 1". The plain form
      // checks the character right after the name, so "_DEBUG" does not match "_DEBUGX".
      if (valuedOnly)
        match = defines[p] == '=';
      else
        match = defines[at + n] == '\0' || defines[at + n] == ' ' || defines[at + n] == '=' || defines[at + n] == ';';
    }
    if (!match) {
      // Moves on by one character, so a real entry later in the text is still found after a false
      // hit.
      from = at + 1;
      continue;
    }
    std::size_t end = p;
    // The value runs to the next semicolon and may therefore contain blanks.
    if (defines[end] == '=') {
      while (defines[end] && defines[end] != ';') ++end;
    }
    if (defines[end] == ';') {
      ++end;
      while (defines[end] == ' ') ++end;
    }
    // Blanks before the entry go with it, while the semicolon of the preceding entry stays as the
    // separator.
    std::size_t begin = at;
    while (begin > 0 && defines[begin - 1] == ' ') --begin;
    // The ranges overlap, hence memmove; the extra byte carries the terminator along.
    std::memmove(defines + begin, defines + end, std::strlen(defines + end) + 1);
    removed = 1;
    // The remaining text has moved down to begin, so the search goes on from there and catches an
    // entry that directly follows.
    from = begin;
  }
  return removed;
}

// The two option sets of the project manager: default records, resets, selection by swapping slot
// contents (slot 0 keeps its address), per-file synchronisation, the debugger block and DLL list.
#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "fileopts.h"
#include "roster_options.h"

namespace varopt {
// Every text field of the body with its header and default text.
const Field kFields[kFieldCount] = {
    {kIncludeHeader, 262, 0x82, 2, "", true},   {kTemplates, 130, 0x82, 2, "", true},
    {kCodeSegment, 66, 0x42, 7, "_TEXT", true}, {kPchDirectory, 262, 0x82, 3, ".", true},
    {kStored720, 130, 0x82, 2, "", false},      {kStored850, 130, 0x82, 2, "", false},
    {kDefStub, 130, 0x82, 13, "WINSTUB.EXE", false}, {kMakeCommand, 1026, 0x82, 2, "", false},
    {kMakeDirectory, 262, 0x82, 2, "", false},  {kRemoteDirectory, 262, 0x82, 2, "", false},
    {kIncludeDirs, 1026, 0x82, 2, "", false},   {kLibraryDirs, 1026, 0x82, 2, "", false},
    {kTargetDir, 262, 0x82, 2, "", false},      {kOutputDir, 262, 0x82, 2, "", false},
    {kStored5236, 66, 0x42, 2, "", false},      {kDefModuleName, 262, 0x82, 2, "", false},
    {kDefDescription, 130, 0x82, 2, "", false}, {kStored5694, 130, 0x82, 2, "", false},
    {kArguments, 1026, 0x82, 2, "", false},     {kStored6850, 130, 0x82, 2, "", false},
    {kRcDefines, 130, 0x82, 1, "", false},      {kRcListing, 262, 0x82, 1, "", false},
    {kSearchPath, 130, 0x82, 2, "", false},     {kProgramName, 130, 0x82, 1, "", false},
    {kStored7632, 1026, 0, 0, "", false},       {kParserText, 1026, 0x82, 2, "", false},
    {kDefines, 257, 1, 0, "", true},            {kLinkList1, 1026, 1, 0, "", false},
    {kPchName, 262, 0x82, 0, "", true},         {kLinkList2, 1026, 2, 0, "", false},
    {kLinkObjects, 1026, 2, 0, "", false},      {kExecutablePath, 262, 0x82, 1, "", false},
    {kEmbedLibrary, 262, 0, 0, "", true},
};
// Matches the start of a field exactly; an offset inside a field or outside the table gives null,
// which callers have to expect.
const Field* FieldAt(int offset) {
  for (const Field& f : kFields)
    if (f.offset == offset) return &f;
  return nullptr;
}
}  // namespace varopt

namespace roster {

// Cuts a text that is too long, still terminates it, and reports the cut by returning false. With
// size 6, "65530" fits, while "655360" is stored as "65536". A null source counts as empty; a null
// or zero-sized target is refused untouched.
bool CopyField(char* dst, std::size_t size, const char* src) {
  if (!dst || size == 0) return false;
  if (!src) src = "";
  std::size_t n = std::strlen(src);
  bool fits = n < size;
  if (!fits) n = size - 1;
  std::memcpy(dst, src, n);
  dst[n] = '\0';
  return fits;
}

}  // namespace roster

tagALL_VAROPT::tagALL_VAROPT() { std::memset(body, 0, sizeof body); }
tagALL_VAROPT::tagALL_VAROPT(const tagALL_VAROPT& other) { std::memcpy(body, other.body, sizeof body); }
tagALL_VAROPT& tagALL_VAROPT::operator=(const tagALL_VAROPT& other) {
  if (this != &other) std::memcpy(body, other.body, sizeof body);
  return *this;
}
// The room is the field less its two header bytes and includes the terminator: a 130-byte field
// has room 128, so 127 characters. An unknown offset gives 0.
int tagALL_VAROPT::TextRoom(int offset) const {
  const varopt::Field* f = varopt::FieldAt(offset);
  return f ? f->size - 2 : 0;
}
// False means either an unknown offset, with nothing changed, or a text that was cut to fit and
// stored. The header bytes are not touched.
bool tagALL_VAROPT::SetText(int offset, const char* text) {
  int room = TextRoom(offset);
  if (room <= 0) return false;
  return roster::CopyField(Text(offset), static_cast<std::size_t>(room), text);
}

namespace optsets {

// Builds one complete default record. Clearing it first matters: members not named below are meant
// to be zero, and ResetOpt copies the record byte for byte.
tagALL_OPT MakeDefaults(bool debug) {
  tagALL_OPT o;
  std::memset(&o, 0, sizeof o);
  o.source.prototypeMode = 1;
  o.model.memoryModel = 11;
  o.optimize.optimizeFlags = debug ? 0x2000 : 0x0FFF;
  o.optimize.optimizeMode = debug ? 0 : 4;
  o.prolog.prologFlags = 0x160;
  // One block serves both forms: its first 16 bytes become the old code generation block and the
  // full 20 bytes the present one, so the two agree in a fresh set.
  tagCODEGEN_OPT cg{debug ? 0x410u : 0x400u, 2, 3, 0xFFFF, 0, 0};
  std::memcpy(o.oldCodeGen, &cg, 16);
  o.output.warningMode = 1;
  o.oldWarningMask = 0x0FFF;
  o.debug.debugInfo = debug ? 3 : 0;
  o.link.linkFlags = debug ? 0x56041 : 0x56040;
  roster::CopyField(o.link.packCodeSize, 6, "65530");
  roster::CopyField(o.link.packDataSize, 6, "65530");
  roster::CopyField(o.link.stackSize, 14, "4096         ");
  roster::CopyField(o.link.baseAddress, 14, "4194304");
  roster::CopyField(o.link.exeVersion, 14, "1.0");
  roster::CopyField(o.link.segmentAlign, 14, "512");
  o.link.linkFlags2 = debug ? 0x2 : 0x4082A;
  o.link.implibPageSize = 16;
  roster::CopyField(o.java.javaCStack, 14, "128k");
  roster::CopyField(o.java.javaStack, 14, "400k");
  roster::CopyField(o.java.javaInitialHeap, 14, "1m");
  roster::CopyField(o.java.javaMaxHeap, 14, "16m");
  o.def.defLibFlags = 1;
  o.def.codeSegFlags = 0x82;
  o.def.dataSegFlags = 0x180;
  o.def.dataInstance = 1;
  roster::CopyField(o.def.heapSize, 14, "4096         ");
  o.make.yieldMode = 2;
  o.make.reportMode = 2;
  o.make.makeFlags = 1;
  o.rc.rcFlags = 5;
  o.rc.rcTarget = 1;
  o.rc.rcLanguage = 0x409;
  o.debugger.dbgBaud = 5;
  roster::CopyField(o.debugger.dbgNode, 23, "PEERLINE           ");
  o.targetType = 2;
  o.autoParse = 1;
  o.buildable = 1;
  o.lib.libFlags = 3;
  o.lib.libPageSize = 16;
  o.isDebugSet = debug ? 1 : 0;
  o.warningMask = 0x3FFFF;
  o.codeGen = cg;
  o.parseSystemFiles = 1;
  return o;
}

// Not constant: ResetOpt adjusts these two records to the system and the edition, and the adjusted
// values are what later readers of the defaults see.
tagALL_OPT g_releaseDefaults = MakeDefaults(false);
tagALL_OPT g_debugDefaults = MakeDefaults(true);
tagOPTION_SETS* g_sets = nullptr;
// One list for both sets, allocated on first use; Select does not swap it.
unsigned char* g_dllList = nullptr;
constexpr std::size_t kDllListSize = 4096;

void ComposeDerivedLists() {
  // The switch lists derived from the current set are composed when the project writes its
  // makefile; nothing is cached between selections.
}

}  // namespace optsets

namespace roster {

tagOPTION_SETS& Options() {
  if (!optsets::g_sets) {
    // Lives as long as the library. Both sets start from the defaults (release in slot 0,
    // debug in slot 1), so a project created before any option file is read is well formed.
    optsets::g_sets = new tagOPTION_SETS();
    for (int i = 0; i < 2; ++i) {
      // The reset functions must not call Options() themselves, since the fields below that
      // complete the object are not set yet.
      ResetOpt(optsets::g_sets->slot[i].opt, i == 1);
      ResetVarOpt(optsets::g_sets->slot[i].var, i == 1);
    }
    optsets::g_sets->currentIndex = 0;
    optsets::g_sets->current = &optsets::g_sets->slot[0];
  }
  return *optsets::g_sets;
}
const tagALL_OPT& ReleaseDefaults() { return optsets::g_releaseDefaults; }
const tagALL_OPT& DebugDefaults() { return optsets::g_debugDefaults; }

// Corrects the default record itself and then copies it, so the defaults returned by
// ReleaseDefaults and DebugDefaults change with the first reset.
void ResetOpt(tagALL_OPT& record, bool debug) {
  tagALL_OPT& d = debug ? optsets::g_debugDefaults : optsets::g_releaseDefaults;
  DWORD v = GetVersion();
  // GetVersion sets both top bits on Windows 95 and has the major version in the low byte, so
  // 0xC3B60004 passes. The edition test comes after it and overrides the target type where both
  // apply.
  if ((v & 0xC0000000u) == 0xC0000000u && (v & 0xFF) >= 4) d.targetType = PTWin95EXE;
  if (!IsCppEdition()) d.targetType = PTJAVAAPPLET;
  if (IsJavaEdition() && IsLimitedEdition()) d.project.projectFlags |= 1;
  std::memcpy(&record, &d, sizeof record);
}

void EnsureDllList() {
  // The trailing parentheses zero the block, so a new list reads as empty.
  if (!optsets::g_dllList) optsets::g_dllList = new unsigned char[optsets::kDllListSize]();
}

unsigned char* DllList() {
  EnsureDllList();
  return optsets::g_dllList;
}

void ResetVarOpt(tagALL_VAROPT& record, bool) {
  for (const varopt::Field& f : varopt::kFields) {
    // Each field starts with a kind byte and a hint byte, and its text follows. The old text is
    // cleared in full, so no remains of a longer one stay behind the default and end up in the
    // file.
    record.body[f.offset] = f.kind;
    record.body[f.offset + 1] = f.hint;
    std::memset(record.body + f.offset + 2, 0, static_cast<std::size_t>(f.size - 2));
    CopyField(record.Text(f.offset), static_cast<std::size_t>(f.size - 2), f.text);
  }
  EnsureDllList();
  // Three zero bytes at the front are what EntryUsed takes for the end of the list. The list is
  // shared, so resetting one set empties it for both.
  std::memset(optsets::g_dllList, 0, 3);
}

// Slot 0 holds the current set and slot 1 the other, whatever their index. After Select(1) from
// index 0 the debug options lie in slot 0 and the release options in slot 1. A pointer into slot 0
// stays valid but shows the newly selected set, so code that needs one particular set must select
// it first. Other indexes count as 0.
void Select(int index) {
  tagOPTION_SETS& s = Options();
  if (index != 0 && index != 1) index = 0;
  if (static_cast<uint32_t>(index) != s.currentIndex) {
    // Swap the contents in place, so that the address of slot 0 (the current set that other
    // libraries hold) never changes and nothing is allocated.
    tagOPTION_SET& a = s.slot[0];
    tagOPTION_SET& b = s.slot[1];
    unsigned char tmp[sizeof(tagALL_OPT)];
    std::memcpy(tmp, &a.opt, sizeof tmp);
    std::memcpy(&a.opt, &b.opt, sizeof tmp);
    std::memcpy(&b.opt, tmp, sizeof tmp);
    for (int i = 0; i < varopt::kBodySize; ++i) std::swap(a.var.body[i], b.var.body[i]);
    // Only the list heads change places; the records stay where they are, so pointers to them
    // survive a switch.
    std::swap(a.fileOptions, b.fileOptions);
    s.currentIndex = static_cast<uint32_t>(index);
  }
  s.current = &s.slot[0];
  optsets::ComposeDerivedLists();
}

// Gives the other set a record for each file that has one in the current set, then selects
// `index`. It works in one direction: records found only in the other set stay there and are not
// copied back.
void SelectSynced(int index) {
  tagOPTION_SETS& s = Options();
  int remembered = static_cast<int>(s.currentIndex);
  // Taken before the switch, because afterwards the same member leads to the other set's list.
  sFileLevelOptions* mine = s.current->fileOptions;
  Select(1 - remembered);
  std::map<std::string, sFileLevelOptions*> other;
  // With repeated names the first record in the list is kept. The comparison is exact, so names
  // differing in case count as two files.
  for (sFileLevelOptions* r = s.current->fileOptions; r; r = r->next) other.emplace(r->fileName, r);
  for (sFileLevelOptions* r = mine; r; r = r->next) {
    auto it = other.find(r->fileName);
    if (it != other.end()) {
      // An existing record keeps its own options; only the number is brought into line.
      it->second->number = r->number;
      continue;
    }
    sFileLevelOptions* n = AddNewFileLevelOptionsStruct(r->fileName);
    if (!n) continue;
    // A new record takes the options of the set it joins, not those of the record it answers to: a
    // file added to the debug set starts with the debug options.
    const tagALL_OPT& o = s.current->opt;
    n->mark = 0;
    n->number = r->number;
    n->source = o.source;
    n->optimize = o.optimize;
    n->codeGen = o.codeGen;
    n->output = o.output;
    n->warningMask = o.warningMask;
    n->debug = o.debug;
    *n->textOptions = s.current->var;
  }
  Select(remembered);
  Select(index);
}

void FreeFileOptionRecords() {
  for (tagOPTION_SET& set : Options().slot) {
    while (sFileLevelOptions* r = set.fileOptions) {
      // The head moves on before the record is deleted, so the list is valid at each step and ends
      // as null.
      set.fileOptions = r->next;
      delete r;
    }
  }
}

}  // namespace roster

sFileLevelOptions::sFileLevelOptions() : next(nullptr), number(0), mark(0), warningMask(0) {
  std::memset(fileName, 0, sizeof fileName);
  std::memset(&source, 0, sizeof source);
  std::memset(&optimize, 0, sizeof optimize);
  std::memset(&codeGen, 0, sizeof codeGen);
  std::memset(&output, 0, sizeof output);
  std::memset(&debug, 0, sizeof debug);
  // The record owns this block for its whole life and the destructor frees it. Callers, such as
  // the option file reader with its scratch record, use it without a null test.
  textOptions = new tagFILE_VAROPT();
  for (const varopt::Field& f : varopt::kFields)
    if (f.offset <= varopt::kExecutablePath) textOptions->body[f.offset] = 0;
}
sFileLevelOptions::~sFileLevelOptions() { delete textOptions; }

// Resets both sets to the defaults, applies the presets of the target type and selects `setIndex`,
// where anything but 1 means release. The per-file lists are kept, and SelectSynced evens them out
// at the end. The shared DLL list is emptied on the way by ResetVarOpt.
void SETPROJECTOPTIONS(int targetType, int setIndex) {
  tagOPTION_SETS& s = roster::Options();
  int remembered = static_cast<int>(s.currentIndex);
  for (int i = 0; i < 2; ++i) {
    // Needed here because the defaults differ by index: release must land in set 0 and debug in
    // set 1. The second loop treats both alike, so it can take the slots in whatever order they
    // lie.
    roster::Select(i);
    roster::ResetOpt(s.current->opt, i == 1);
    roster::ResetVarOpt(s.current->var, i == 1);
  }
  roster::EnsureDllList();
  for (int i = 0; i < 2; ++i) {
    ALTERGIVENPROJECTOPTIONS(targetType, &s.slot[i].opt);
    ALTERGIVENVARIABLEOPTIONS(targetType, &s.slot[i].var);
  }
  roster::Select(remembered);
  roster::SelectSynced(setIndex == 1 ? 1 : 0);
}

// Returns the index that was selected before, so a caller can switch, work and switch back.
int SETCURRENTOPTIONINDEX(int index) {
  int previous = static_cast<int>(roster::Options().currentIndex);
  roster::Select(index);
  return previous;
}
int GetCurrentOptionIndex(void) { return static_cast<int>(roster::Options().currentIndex); }
// The address is that of slot 0 and does not change, but the content follows each Select.
tagALL_VAROPT* GETPROJECTALLVAROPTIONS(void) { return &roster::Options().current->var; }
sFileLevelOptions** GETFILELEVELOPTIONSHEAD(void) { return &roster::Options().current->fileOptions; }
void* GETDLLLIST(void) { return roster::DllList(); }

namespace optsets {
// An entry counts as used when its first three bytes are all nonzero; a zero in one of them ends
// the list.
bool EntryUsed(const unsigned char* e) { return e[0] && e[1] && e[2]; }
}  // namespace optsets

// Takes over the debugger block of the current set and the shared DLL list. A null block leaves
// the debugger options alone, while a null or empty list clears the stored one.
int SETDEBUGGINGOPTIONS(const void* block48, const void* dllList) {
  tagOPTION_SETS& s = roster::Options();
  if (block48) std::memcpy(&s.current->opt.debugger, block48, sizeof(tagDEBUGGER_OPT));
  unsigned char* list = roster::DllList();
  const unsigned char* in = static_cast<const unsigned char*>(dllList);
  std::size_t at = 0;
  if (in && optsets::EntryUsed(in)) {
    // At most 31 entries of 130 bytes are taken, 4030 bytes, which leaves room in the 4096-byte
    // list for the three zero bytes that end it.
    for (int i = 0; i < 31 && optsets::EntryUsed(in + at); ++i, at += 130) std::memcpy(list + at, in + at, 130);
  }
  std::memset(list + at, 0, 3);
  // With a project open the change is only marked, for the project to save later; without one it
  // goes straight to the default option file.
  if (roster::ProjectOpen()) {
    roster::MarkProjectUpdate(16);
    return 1;
  }
  roster::SaveOptionFile(roster::DefaultOptionPath());
  return 1;
}

void GETDEBUGGINGOPTIONS(void* block48, void** dllList) {
  tagOPTION_SETS& s = roster::Options();
  if (block48) std::memcpy(block48, &s.current->opt.debugger, sizeof(tagDEBUGGER_OPT));
  // Hands out the list itself, not a copy as with the debugger block, so changes made through the
  // pointer take effect at once.
  if (dllList) *dllList = roster::DllList();
}

int QUERYSAVEIDEOPTIONS(void) { return 1; }

namespace ptype {
// The groups overlap: 3, 17 and 21 count both here and as DLLs, and the console types 4, 19 and 23
// are all in this group. Type 1 is a DLL but not in this group, so the order of tests matters to
// callers that pick a single answer.
bool IsWin32Program(int t) {
  switch (t) {
    case 2: case 3: case 4: case 16: case 17: case 19: case 20: case 21: case 23: return true;
    default: return false;
  }
}
bool IsWin32Library(int t) { return t == 13 || t == 18 || t == 22; }
bool IsDll(int t) { return t == 1 || t == 3 || t == 17 || t == 21; }
bool IsDos(int t) { return (t >= 6 && t <= 9) || t == 14 || t == 15; }
bool IsJava(int t) { return t == 24 || t == 25; }
bool IsConsole(int t) { return t == 4 || t == 19 || t == 23; }
}  // namespace ptype

// The Project Settings dialog: a tabbed dialog over working copies of the open project's two
// option sets (release, set 0; debug, set 1). The pages edit the copies; OK asks every page
// whether it agrees, collects the pages' change flags and applies them: the copies become the
// project's option sets and the project manager is told what to regenerate.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "concierge.h"
#include "fileopts.h"
#include "projpage.h"
#include "projset.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_deps.h"
#include "roster_parser.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "svc.h"
#include "tabdlg.h"
#include "tabdlg_internal.h"

namespace svc::projset {
namespace {

// ---- Working records ----

struct WorkingSets {
  // Index 0 is the release set and 1 the debug set, whichever of them is current in the project.
  // SetOf translates between this numbering and the project's slots, so the two must not be mixed.
  tagALL_OPT opt[2];
  tagALL_VAROPT var[2];
};
// Owned by the dialog: CreateWorkingOptionSets allocates it and FreeWorkingOptionSets deletes it
// and clears it again. Null therefore means that no dialog is being edited, and the functions here
// test it before they touch a pair.
WorkingSets* g_work = nullptr;
// Which pair of g_work the pages edit, 0 or 1. Edited and EditedVar follow it at every call, so a
// reference taken from them before WPO_SetCurrent still points into the set edited before.
int g_workIndex = 0;
// Set by WPO_SetCurrent when the user moves to the other set, and turned into change flags by
// ApplyProjectSettings. Moving back does not clear it; a new opening of the dialog does.
bool g_optionSetSwitched = false;
// The target word's bits the two sets share (class library, its DLL form, OLE, bit 3, OCX, ODBC)
// and those a change of which must be applied (bit 3 is kept by the pages).
constexpr uint32_t kSharedUses = 0x3Fu, kComparedUses = 0x37u;
// The tab and the Build page to show at the next opening. They outlive the dialog, while the
// number of tabs or pages can be smaller next time, so both are clamped before use.
int g_lastSettingsTab = 0;
int g_lastBuildPage = 0;

// Dereferences g_work without a test, so a caller must know that the working sets exist.
tagALL_OPT& Edited() { return g_work->opt[g_workIndex]; }
tagALL_VAROPT& EditedVar() { return g_work->var[g_workIndex]; }
// The project manager keeps the current set in slot 0 and the other in slot 1.
tagOPTION_SET& SetOf(int index) {
  // Example: with currentIndex 1 the debug set lies in slot 0, so SetOf(1) gives slot 0 and
  // SetOf(0) gives slot 1. With currentIndex 0 the index and the slot agree. The answer changes as
  // soon as currentIndex does.
  tagOPTION_SETS& sets = roster::Options();
  return sets.slot[static_cast<uint32_t>(index) == sets.currentIndex ? 0 : 1];
}
// The project's option set the dialog started from (the set the edited pair was copied from).
const tagOPTION_SET& Original() { return SetOf(g_workIndex); }

}  // namespace

bool HaveWorkingSets() { return g_work != nullptr; }
// Valid while HaveWorkingSets answers true; the reference dies with the working sets and does not
// follow a later switch between debug and release.
tagALL_OPT& EditedOpt() { return Edited(); }
tagALL_VAROPT& EditedVarOpt() { return EditedVar(); }
const tagOPTION_SET& OriginalSet() { return Original(); }

// The parameter wp is 1 for OK and 2 for a cancelled dialog. Anything but OK, or a page without
// changes, answers 0 and leaves the project unmarked. Otherwise the answer is the page's flags,
// which the dialog passes to ApplyProjectSettings.
LRESULT EndPage(WPARAM wp, LRESULT changes, unsigned updateBits) {
  if (wp != 1 || !changes) return 0;
  UPDATECURRENTPROJECT(updateBits);
  QUERYSAVEIDEOPTIONS();
  return changes;
}

// ---- File-level mode ----

namespace {
// True exactly when SetFileLevelFiles was given at least one file. It is set before the dialog
// opens, because the choice of tabs, pages and option blocks depends on it.
bool g_fileLevel = false;
std::vector<std::string> g_selectedFiles;
// Owned here and deleted by EndFileLevelWork. The pages write into this copy, so the files'
// records stay as they were until ApplyFileLevel copies it out.
sFileLevelOptions* g_fileWork = nullptr;  // the working record the pages edit
// Not owned: it points to the record found for the first selected file. It must be cleared when
// that record is removed, or the change tests would read freed options.
sFileLevelOptions* g_fileOrig = nullptr;  // the first selected file's record
// The selected files whose records this dialog made: they go again when the dialog ends leaving
// them as the project's options (the files then follow the project's options as before).
std::vector<std::string> g_madeRecords;

// Both overloads return pointers into the record they are given, not copies. That lets one page
// edit a file's options or a project set without knowing which, but the blocks are good only as
// long as the record lives.
Blocks BlocksOf(sFileLevelOptions& r) {
  return {&r.source, &r.optimize, &r.codeGen, &r.output, &r.warningMask, &r.debug, r.textOptions};
}
Blocks BlocksOf(tagALL_OPT& o, tagALL_VAROPT& v) {
  return {&o.source, &o.optimize, &o.codeGen, &o.output, &o.warningMask, &o.debug, &v};
}

// The texts a file's options may have of their own, and whether letter case counts.
struct TextRule {
  // The offset is the one Text and SetText of the variable options take. Where exact is false the
  // comparison ignores case, as suits file names, which Windows does not distinguish by case.
  int offset;
  bool exact;
};
// A text missing from this table does not count as a difference between file-level records, so a
// text that a file may hold for itself needs a row here.
constexpr TextRule kFileTexts[] = {{varopt::kDefines, true},       {varopt::kIncludeHeader, false},
                                   {varopt::kTemplates, true},     {varopt::kPchDirectory, false},
                                   {varopt::kPchName, false},      {varopt::kEmbedLibrary, false},
                                   {varopt::kCodeSegment, false}};

// Stops at the first differing text. For example, defines "Debug" and "DEBUG" differ, because that
// row is exact, while header names "Stdafx.h" and "STDAFX.H" are taken as the same.
bool TextsDiffer(const tagALL_VAROPT& a, const tagALL_VAROPT& b) {
  for (const TextRule& t : kFileTexts) {
    const int differs = t.exact ? std::strcmp(a.Text(t.offset), b.Text(t.offset)) : lstrcmpiA(a.Text(t.offset), b.Text(t.offset));
    if (differs != 0) return true;
  }
  return false;
}

// The option blocks are compared byte by byte, padding included, so they have to be copied whole
// for equal options to compare equal. The texts go through TextsDiffer instead, since bytes behind
// the end of a text do not matter.
bool BlocksDiffer(const Blocks& a, const Blocks& b) {
  return std::memcmp(a.source, b.source, sizeof *a.source) != 0 || std::memcmp(a.optimize, b.optimize, sizeof *a.optimize) != 0 ||
         std::memcmp(a.codeGen, b.codeGen, sizeof *a.codeGen) != 0 || std::memcmp(a.output, b.output, sizeof *a.output) != 0 ||
         *a.warningMask != *b.warningMask || std::memcmp(a.debug, b.debug, sizeof *a.debug) != 0 || TextsDiffer(*a.var, *b.var);
}

// Removes by name, not by pointer, so the list stays usable whatever became of the records in the
// meantime. The names are forgotten afterwards so that a second call removes nothing.
void RemoveMadeRecords() {
  for (const std::string& name : g_madeRecords) RemoveFileLevelOptionsStruct(name.c_str());
  g_madeRecords.clear();
}
}  // namespace

bool FileLevelMode() { return g_fileLevel; }

// Falls back to the edited project pair when file-level mode is on but BeginFileLevelWork has not
// made the record yet. In that case, and outside file-level mode, the working sets must exist.
Blocks PageBlocks() {
  if (g_fileLevel && g_fileWork) return BlocksOf(*g_fileWork);
  return BlocksOf(Edited(), EditedVar());
}

// The counterpart of PageBlocks: the pages' change tests read both and compare block with block.
// The casts exist only because Blocks holds plain pointers; the result is meant for reading, since
// writing through it would alter the project's options directly.
Blocks OriginalBlocks() {
  if (g_fileLevel && g_fileOrig) return BlocksOf(*g_fileOrig);
  const tagOPTION_SET& was = Original();
  return BlocksOf(const_cast<tagALL_OPT&>(was.opt), const_cast<tagALL_VAROPT&>(was.var));
}

// An empty list turns file-level mode off. ProjectSettingsDialog calls this before the dialog
// opens and again with an empty list after it closes, so that the mode does not leak into the next
// opening.
void SetFileLevelFiles(const std::vector<std::string>& files) {
  g_fileLevel = !files.empty();
  g_selectedFiles = files;
}

const std::vector<std::string>& FileLevelFiles() { return g_selectedFiles; }

// Needs the working sets, since the option blocks come from the edited pair. The texts come from
// the project's own variable options. FileLevelDiffersFromProject compares against the same two
// sources, so a record filled here counts as not differing as long as neither source changes.
void InitFileLevelFromProject(sFileLevelOptions* record) {
  if (!record || !g_work) return;
  const Blocks to = BlocksOf(*record);
  tagALL_OPT& o = Edited();
  *to.source = o.source;
  *to.optimize = o.optimize;
  *to.codeGen = o.codeGen;
  *to.output = o.output;
  *to.warningMask = o.warningMask;
  *to.debug = o.debug;
  // Copies the contents into the record's existing text block and leaves the pointer alone, so
  // each record keeps its own block.
  if (const tagALL_VAROPT* project = GETPROJECTALLVAROPTIONS()) *to.var = *project;
}

// Answers false when there is nothing to compare with: no record, no working sets or no project
// texts. ApplyFileLevel takes false as the sign that the files can drop their own records.
bool FileLevelDiffersFromProject(const sFileLevelOptions* record) {
  if (!record || !g_work) return false;
  const tagALL_VAROPT* project = GETPROJECTALLVAROPTIONS();
  if (!project) return false;
  return BlocksDiffer(BlocksOf(const_cast<sFileLevelOptions&>(*record)), BlocksOf(Edited(), const_cast<tagALL_VAROPT&>(*project)));
}

// Copies options and texts but not the file name, so one record can be spread over many files
// without renaming them. A null on either side or copying onto itself does nothing, which lets
// callers pass the result of a failed lookup.
void CopyFileLevelOptions(sFileLevelOptions* to, const sFileLevelOptions* from) {
  if (!to || !from || to == from) return;
  to->source = from->source;
  to->optimize = from->optimize;
  to->codeGen = from->codeGen;
  to->output = from->output;
  to->warningMask = from->warningMask;
  to->debug = from->debug;
  *to->textOptions = *from->textOptions;
}

// Some files with a record and some without count as a difference at once, without comparing
// options. With three files, no records gives false and one or two records give true; only with
// three are the second and third compared with the first.
bool FileLevelDiffersBetweenFiles() {
  if (g_selectedFiles.size() < 2) return false;
  std::vector<const sFileLevelOptions*> records;
  for (const std::string& name : g_selectedFiles) records.push_back(FindFileLevelOptionsStruct(name.c_str()));
  size_t with = 0;
  for (const sFileLevelOptions* r : records) with += r ? 1 : 0;
  if (with == 0) return false;
  // Past this point every entry in records is non-null, which the dereferences below rely on.
  if (with != records.size()) return true;
  const Blocks first = BlocksOf(const_cast<sFileLevelOptions&>(*records[0]));
  for (size_t i = 1; i < records.size(); ++i)
    if (BlocksDiffer(first, BlocksOf(const_cast<sFileLevelOptions&>(*records[i])))) return true;
  return false;
}

// Answers 1 when the user accepts that the first file's options replace the others', 0 otherwise.
// The Build tab calls it before any record is made, so a refusal leaves nothing to undo.
int ConfirmFileLevelDifferences(HWND owner) {
  // The file as the project names it (relative to the project's folder).
  char name[MAX_PATH] = "";
  // The name is cut to the buffer, terminator included, before RELATIVEBASE rewrites it in place.
  // The vector's own string stays as it was and still serves as the key for the record lookups.
  lstrcpynA(name, g_selectedFiles.empty() ? "" : g_selectedFiles.front().c_str(), sizeof name);
  RELATIVEBASE(name);
  char text[600];
  std::snprintf(text, sizeof text,
                "There are differences between the file level options of the selected files. Only \"%s\"'s options "
                "will be used, all others will be ignored and overwritten.",
                name);
  return MessageBoxA(owner ? owner : S().mainWindow, text, ProductCaption(), MB_OKCANCEL) == IDOK ? 1 : 0;
}

// Makes the missing records and returns the first file's, or null with an empty selection or a
// failed allocation. Records made before a failure stay listed in g_madeRecords, so the caller can
// take them back with EndFileLevelWork(false).
sFileLevelOptions* GetFileLevelRecords() {
  for (const std::string& name : g_selectedFiles) {
    if (FindFileLevelOptionsStruct(name.c_str())) continue;
    sFileLevelOptions* made = AddNewFileLevelOptionsStruct(name.c_str());
    if (!made) return nullptr;
    // Noted before the record is filled, so that leaving the dialog without applying removes
    // exactly the records it added and none the file had before.
    g_madeRecords.push_back(name);
    InitFileLevelFromProject(made);
  }
  return g_selectedFiles.empty() ? nullptr : FindFileLevelOptionsStruct(g_selectedFiles.front().c_str());
}

// Sets up the original and the working record, or neither. Each failure, be it no record, no
// memory or no text block, goes through EndFileLevelWork(false), which also removes records made a
// moment earlier.
bool BeginFileLevelWork() {
  g_fileOrig = GetFileLevelRecords();
  g_fileWork = g_fileOrig ? new (std::nothrow) sFileLevelOptions() : nullptr;
  if (!g_fileWork || !g_fileWork->textOptions) {
    EndFileLevelWork(false);
    return false;
  }
  // CopyFileLevelOptions leaves the name out, so it is copied separately here.
  std::memcpy(g_fileWork->fileName, g_fileOrig->fileName, sizeof g_fileWork->fileName);
  CopyFileLevelOptions(g_fileWork, g_fileOrig);
  return true;
}

sFileLevelOptions* FileLevelWorking() { return g_fileWork; }

// Safe to call when nothing was begun, since deleting null does nothing and the list is then
// empty. The dialog passes false when it is destroyed; after a successful apply the list of made
// records is already empty, so the files keep what was applied.
void EndFileLevelWork(bool keepMadeRecords) {
  if (!keepMadeRecords) RemoveMadeRecords();
  g_madeRecords.clear();
  delete g_fileWork;
  g_fileWork = nullptr;
  g_fileOrig = nullptr;
}

// Refills the working record and then tells each page to read it again. Without the reload, a page
// would later store its old private copy over the inherited options.
void InheritFromProject(TABDLG* pages) {
  InitFileLevelFromProject(g_fileWork);
  if (!pages) return;
  for (int i = pages->numTabs - 1; i >= 0; --i) {
    const TABINFO& tab = pages->tabInfo[i];
    // Only the selected page has a window; the others get a null one and refresh just their
    // private copies. The page's state goes along as the last parameter, because a page without a
    // window cannot keep it there.
    if (tab.dlgProc) tab.dlgProc(i == pages->curSel ? pages->hwndSubDlg : nullptr, WM_TD_RELOAD, 0, tab.dlgState);
  }
}

// Replaces the extension by ".obj": "src\main.cpp" becomes "src\main.obj". When an output
// directory other than the project's is set, the result is placed in that directory instead.
std::string ObjectFileOf(const char* name) {
  std::string object = name ? name : "";
  const size_t slash = object.find_last_of("\\/:"), dot = object.rfind('.');
  // A dot counts as the start of an extension only behind the last separator. In "lib.v2\main" the
  // dot belongs to the directory, so nothing is cut and the name becomes "lib.v2\main.obj".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) object.resize(dot);
  object += ".obj";
  std::string outputDir = GETOUTPUTDIRECTORY();
  std::string projectDir = GETPROJECTDIRECTORY();
  // Trailing separators are dropped so that "C:\proj\" and "C:\proj" compare equal. The limit of 3
  // characters keeps a root such as "C:\" whole.
  auto trimmed = [](std::string d) {
    while (d.size() > 3 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
    return d;
  };
  if (!outputDir.empty() && lstrcmpiA(trimmed(outputDir).c_str(), trimmed(projectDir).c_str()) != 0) {
    if (outputDir.back() != '\\') outputDir += '\\';
    object = outputDir + BASEOF(object.c_str());
  }
  return object;
}

namespace {
// The file-level pages, asked in this order whether anything changed.
bool AnyFileLevelPageChanged() {
  // These are the same seven pages that kCppPages marks as file-level; a page marked there and
  // missing here would not lead to the question about the OBJ files. They are called with a null
  // window, so each must answer from the stored blocks.
  const DLGPROC pages[] = {::CompSrcMsgProc, ::CompCGMsgProc, ::HeaderMsgProc, ::CompOptMsgProc,
                           ::CompOutMsgProc, ::CompWarnMsgProc, ::CompDebMsgProc};
  for (DLGPROC proc : pages)
    if (proc(nullptr, WM_TD_ANYCHANGES, 0, 0)) return true;
  return false;
}
}  // namespace

// Must run while the working record and the working sets still exist. It offers to delete the
// object files, then either removes the files' records or writes the edited options to all of
// them. The deletion is optional and does not affect which options are stored.
void ApplyFileLevel(HWND owner) {
  if (!g_fileWork) return;
  if (AnyFileLevelPageChanged()) {
    bool anyObject = false;
    // The question appears only if at least one object file exists; once one is found, the
    // remaining files are not looked up.
    for (const std::string& name : g_selectedFiles) anyObject = anyObject || FileReallyExists(ObjectFileOf(name.c_str()).c_str());
    if (anyObject && MessageBoxA(owner ? owner : S().mainWindow,
                                 "The File level options have changed.  Would you like the OBJ files to be deleted?",
                                 "Notice", MB_YESNO) == IDYES)
      for (const std::string& name : g_selectedFiles) DeleteFileA(ObjectFileOf(name.c_str()).c_str());
  }
  if (!FileLevelDiffersFromProject(g_fileWork)) {
    // The files take the project's options again, in both sets.
    for (int pass = 0; pass < 2; ++pass) {
      // The records are removed, the project is switched to its other set, and the same is done
      // there. The second switch brings the set that was current before back, so the loop must run
      // an even number of times.
      for (const std::string& name : g_selectedFiles) RemoveFileLevelOptionsStruct(name.c_str());
      SWITCHPROJECTSET();
    }
    // The record it pointed to has just been removed, so OriginalBlocks must not use it any more.
    g_fileOrig = nullptr;
  } else {
    for (const std::string& name : g_selectedFiles) CopyFileLevelOptions(FindFileLevelOptionsStruct(name.c_str()), g_fileWork);
  }
  // What this dialog made is now the files' own.
  g_madeRecords.clear();
}

// Copies both sets and starts editing the project's current one; an index other than 0 or 1 is
// taken as 0. Answers 0 without memory. It does not free an earlier copy, so FreeWorkingOptionSets
// has to run between two calls.
int CreateWorkingOptionSets() {
  g_work = new (std::nothrow) WorkingSets;
  if (!g_work) return 0;
  tagOPTION_SETS& sets = roster::Options();
  int index = static_cast<int>(sets.currentIndex);
  if (index != 0 && index != 1) index = 0;
  for (int i = 0; i < 2; ++i) {
    // Whole-record copies: the record's padding is zero in the project's sets and stays so here.
    std::memcpy(&g_work->opt[i], &SetOf(i).opt, sizeof(tagALL_OPT));
    g_work->var[i] = SetOf(i).var;
  }
  g_workIndex = index;
  return 1;
}

void FreeWorkingOptionSets() {
  delete g_work;
  g_work = nullptr;
}

// Writes both pairs back, including the one not shown. SetOf depends on the project's current
// index, so both copies must be finished before Select changes it; selecting first could redirect
// the writes to the wrong slots.
void CommitWorkingOptionSets() {
  if (!g_work) return;
  for (int i = 0; i < 2; ++i) {
    std::memcpy(&SetOf(i).opt, &g_work->opt[i], sizeof(tagALL_OPT));
    SetOf(i).var = g_work->var[i];
  }
  // The set edited last becomes the current one; the lists the project manager derives from the
  // current set follow it.
  roster::Select(g_workIndex);
}

// Unlike EditedOpt this one may be called at any time and answers null outside the dialog.
tagALL_OPT* WorkingOpt() { return g_work ? &Edited() : nullptr; }
tagALL_VAROPT* WorkingVarOpt() { return g_work ? &EditedVar() : nullptr; }
void SetOptionSetSwitched(bool on) { g_optionSetSwitched = on; }

namespace {
// While the dialog is open the target type comes from the edited set, otherwise from the project's
// options. The external-make choice matters only for an open project, and the DLL command is
// offered only for the four DLL types.
void EnableBuildMenus() {
  const bool open = S().projectIsOpen != 0;
  AllowBuildCommands(open ? 1 : 0, open && !UsesExternalMake() ? 1 : 0);
  const int type = g_work ? Edited().targetType : Opt().targetType;
  DllCommand(open && (type == PTWindowsDLL || type == PTNTDLL || type == PTWin95DLL || type == PTWin32sDLL));
}
}  // namespace

namespace {
void ProjectSteps(unsigned flags, const ApplyHooks& hooks, bool* regenerate);
void FinalSteps(unsigned flags, const ApplyHooks& hooks, bool regenerateNow);
}  // namespace

// The Apply table: the pages' change flags, ORed, decide which steps run and what the project
// manager regenerates.
unsigned ApplyProjectSettings(unsigned flags, const ApplyHooks& hooks) {
  // Whether step 18 regenerates the project. ProjectSteps may set or clear it, and FinalSteps can
  // still set it again, so the order of the steps decides the outcome.
  bool regenerateNow = false;
  // A switch of sets counts as a change even if no option differs. 0x4000000 starts step 5, and
  // 0x80000000 makes that step update with 0x1C instead of 0x10. This has to come before the test
  // for no flags.
  if (g_optionSetSwitched) flags |= 0x4000000u | 0x80000000u;  // step 1
  if (flags == 0) return 0;                                     // step 2
  // In file-level mode only the flags in 0x3D6 count, for example 2 from the Compiler page and 16
  // from Code Optimizations; without one of them nothing is applied. The project's sets are not
  // committed in this mode, only the files' records are written.
  if (g_fileLevel) {                                            // step 3
    if (!g_fileWork || !(flags & 0x3D6u)) return 0;
    if (hooks.fileLevel) hooks.fileLevel();
    hooks.querySave();
  } else {
    ProjectSteps(flags, hooks, &regenerateNow);
  }
  // Example with flags 2 from the Compiler page: step 4 commits, steps 5 to 14 are passed over,
  // step 16 updates with 0x10 and then 4, and step 18 regenerates. Step 19 sets the menus, and
  // step 20 is skipped because 0x40000000 is not set.
  FinalSteps(flags, hooks, regenerateNow);
  return flags;
}

namespace {
void ProjectSteps(unsigned flags, const ApplyHooks& hooks, bool* regenerate) {
  bool& regenerateNow = *regenerate;
  // The commit comes first because later hooks read the project's options and not the working
  // copies; freeDeps, for one, tests the make flags of the current set.
  hooks.commit();                                               // step 4
  // Bit 0 comes from the Target page and 0x4000000 from a switch of sets. A changed target type
  // gives 0x80400001, so it takes the 0x1C branch here and also runs step 14.
  if (flags & 0x4000001u) {                                     // step 5
    hooks.update(flags & 0x80000000u ? 0x1C : 0x10);
    hooks.querySave();
    regenerateNow = true;
    hooks.menus(5);
  }
  if (flags & 0x3000u) {  // step 6
    hooks.update(0x14);
    regenerateNow = true;
    if (hooks.freeDeps) hooks.freeDeps();
  }
  if (flags & 0x800u) {  // step 7
    hooks.update(0x40);
    regenerateNow = false;
  }
  if (flags & 0x10000u) {  // step 8
    hooks.update(0x10);
    regenerateNow = true;
  }
  if (flags & 0x4u) {  // step 9
    hooks.update(0x1C);
    regenerateNow = false;
  }
  // 0x3E0000 covers bits 17 to 21. Example with 0x20000 alone: update 0x10, the browser's include
  // path, then update 5, a regeneration at once and a recommendation of 1. The final regeneration
  // is then not needed for this step.
  if (flags & 0x3E0000u) {  // step 10: the Directories page
    hooks.update(0x10);
    // Which directories changed decides whether rebuilding every file is recommended.
    auto rebuildNow = [&](int recommended) {
      // Regenerates on the spot and clears the pending regeneration, so the same change is not
      // worked off again in step 18 unless a later step asks for it. A negative argument
      // regenerates without touching the recommendation.
      hooks.update(5);
      hooks.regenerate();
      regenerateNow = false;
      if (recommended >= 0 && hooks.rebuildRecommended) hooks.rebuildRecommended(recommended);
    };
    if (flags & 0x80000u) {
      hooks.update(0x124);
      regenerateNow = true;
    }
    if ((flags & 0x40000u) && !(flags & 0xA0000u)) rebuildNow(0);
    if (flags & 0x260000u) {
      if (hooks.browserIncludes) hooks.browserIncludes();
      if (flags & 0x20000u) rebuildNow(1);
      if (flags & 0x40000u) rebuildNow(-1);
    }
    hooks.querySave();
  }
  if ((flags & 0x8000000u) && hooks.searchPath) hooks.searchPath();  // step 11
  // The lists are replaced first and the project marked afterwards, so the mark covers the new
  // lines. The hooks are optional; without one the step is left out entirely, including its mark.
  if ((flags & 0x1000000u) && hooks.imports) {                      // step 12
    hooks.imports();
    hooks.update(2);
  }
  if ((flags & 0x2000000u) && hooks.exports) {  // step 13
    hooks.exports();
    hooks.update(2);
  }
}

void FinalSteps(unsigned flags, const ApplyHooks& hooks, bool regenerateNow) {
  // Asked for by a changed target type, or by OnOk when a loaded option set left the
  // module-definition file to be made again. With 0x8000 the update bits are 0x1B, which adds 8 to
  // the 0x13 used otherwise.
  if (flags & 0x400000u) {  // step 14: a new target type needs a new module-definition file
    hooks.update(flags & 0x8000u ? 0x1B : 0x13);
    regenerateNow = true;
    hooks.querySave();
  }
  // The mask covers bits 1 to 14. That includes 0x4 and 0x800, so although steps 9 and 7 clear the
  // pending regeneration, changes with those flags still end in step 18.
  if (flags & 0x7FFEu) {  // step 16
    hooks.update(0x10);
    if (flags & 0x2u) hooks.update(4);
    regenerateNow = true;
    hooks.querySave();
  }
  if (flags & 0x4000u) {  // step 17
    hooks.update(0x14);
    regenerateNow = true;
  }
  // One regeneration serves all the steps that asked for it, after every update mark has been set.
  if (regenerateNow) {  // step 18
    hooks.regenerate();
    hooks.querySave();
  }
  hooks.menus(19);                         // step 19
  if (flags & 0x40000000u) hooks.refresh();  // step 20
}
}  // namespace

namespace {

// Binds the Apply table to the real project manager. ApplyProjectSettings itself reaches the
// project only through these hooks, so the order of its steps can be followed without the calls
// behind them.
ApplyHooks ProjectHooks() {
  ApplyHooks h;
  h.commit = [] { CommitWorkingOptionSets(); };
  h.update = [](unsigned bits) { UPDATECURRENTPROJECT(bits); };
  h.querySave = [] { QUERYSAVEIDEOPTIONS(); };
  h.regenerate = [] { UPDATEPROJECT(); };
  h.rebuildRecommended = [](int flag) { SETREBUILDRECOMMENDED(flag); };
  h.freeDeps = [] {
    // Looks at the committed current set, so it gives the right answer only after commit has run.
    if (!(roster::Options().current->opt.make.makeFlags & 1u)) FREEDEPS();
  };
  h.browserIncludes = [] { UPDATEPILVOINCLUDES(); };
  h.searchPath = [] { PilvoSetSearchPath(DirectoriesSearchPath().c_str()); };
  // The project's DEF lines become the dialog's, in order.
  h.imports = [] {
    // The old list is emptied before the dialog's lines are appended one by one, which keeps their
    // order. A line for which no entry could be added is left out, and the text is cut to the size
    // of the entry.
    FREEDEFIMPLIST();
    for (const DEFENTRY* e = DialogImportList(); e; e = e->next)
      if (ADDINTMODULE()) lstrcpynA(GETCURRINTMODULE()->text, e->text, sizeof e->text);
  };
  h.exports = [] {
    FREEDEFEXPLIST();
    for (const DEFENTRY* e = DialogExportList(); e; e = e->next)
      if (ADDEXTMODULE()) lstrcpynA(GETCURREXTMODULE()->text, e->text, sizeof e->text);
  };
  h.menus = [](int step) {
    if (step == 5) Command7054();
    // Without working sets the target counts as something other than a DOS program, and the
    // command gets true.
    if (step == 19) Command7425(!g_work || Edited().targetType != PTDOSEXE);
    EnableBuildMenus();
  };
  h.refresh = [] { REFRESHDISPLAY(); };
  h.fileLevel = [] { ApplyFileLevel(S().mainWindow); };
  return h;
}

void BeginModal(HWND dialog) { BeginHostModal(dialog); }
void EndModal(HWND dialog) { EndHostModal(dialog); }

HINSTANCE Instance() { return S().moduleInstance; }

// ---- Option pages ----

constexpr Radio kCharBehavior[] = {{615, 0}, {616, 1}, {617, 2}};
// In these tables the first number is a control id of the page's template and the second the value
// stored in the option record. The two have to change together, since ShowRadios and RadioValue
// read the same table in opposite directions.
constexpr Radio kPrototyping[] = {{610, 0}, {611, 1}, {613, 2}};
constexpr Radio kIntlChars[] = {{620, 0}, {621, 1}, {622, 2}, {623, 3}};
constexpr Box kSourceBoxes[] = {{601, 1u << 0}, {602, 1u << 1}, {603, 1u << 2}, {604, 1u << 3},
                                {626, 1u << 8}, {627, 1u << 9}, {628, 1u << 11}};
// These two bits have no check box of their own. CompSrcStore derives them from whether the
// matching text field is empty.
constexpr uint32_t kHasIncludeFilename = 1u << 5, kHasInstantiateTemplate = 1u << 6;
// The flag bits a change of which counts, together 0xB6F. Bits 4, 7 and 10 are left out, so a
// difference there alone does not mark the Compiler page as changed.
constexpr uint32_t kSourceCompared = 0x1u | 0x2u | 0x4u | 0x8u | 0x20u | 0x40u | 0x100u | 0x200u | 0x800u;

// The Compiler page keeps a whole working copy of the text options, copied at its start and
// back at its end.
tagSOURCE_OPT g_source;
// Made by CompSrcLoad and deleted when the page ends. Null means that the page has nothing to
// store, which CompSrcStore checks.
tagALL_VAROPT* g_sourceVar = nullptr;

void CompSrcFill(HWND page) {
  for (const Box& b : kSourceBoxes) Check(page, b.id, (g_source.sourceFlags & b.bit) != 0);
  ShowRadios(page, kCharBehavior, g_source.charBehavior);
  ShowRadios(page, kPrototyping, g_source.prototypeMode);
  ShowRadios(page, kIntlChars, g_source.intlCharSet);
  SetDlgItemTextA(page, 625, g_sourceVar->Text(varopt::kDefines));
  SetDlgItemTextA(page, 106, g_sourceVar->Text(varopt::kIncludeHeader));
  SetDlgItemTextA(page, 108, g_sourceVar->Text(varopt::kTemplates));
}

// Moves the page's private copy into the shared blocks, which is what the change test reads. A
// change is therefore not visible to CompSrcChanges until the page has been stored, normally when
// its window is destroyed.
void CompSrcStore(HWND page) {
  if (!g_sourceVar || !g_work) return;
  if (page) {
    std::string defines = ItemText(page, 625, 254);
    // Works in place and cannot lengthen the text, so the string's own buffer is enough. The
    // string keeps its old length afterwards, hence the resize to the new end.
    NormalizeDefines(defines.data());
    defines.resize(std::strlen(defines.c_str()));
    const std::string include = ItemText(page, 106, 259), templ = ItemText(page, 108, 127);
    g_sourceVar->SetText(varopt::kDefines, defines.c_str());
    g_sourceVar->SetText(varopt::kIncludeHeader, include.c_str());
    g_sourceVar->SetText(varopt::kTemplates, templ.c_str());
    g_source.sourceFlags = include.empty() ? g_source.sourceFlags & ~kHasIncludeFilename : g_source.sourceFlags | kHasIncludeFilename;
    g_source.sourceFlags = templ.empty() ? g_source.sourceFlags & ~kHasInstantiateTemplate : g_source.sourceFlags | kHasInstantiateTemplate;
  }
  const Blocks to = PageBlocks();
  *to.source = g_source;
  *to.var = *g_sourceVar;
}

// Reads the stored blocks and not g_source, so it works for a page that was put away. Defines and
// templates are compared exactly, the header name without regard to case. The answer is 2, the
// flag step 16 of the Apply table looks for.
LRESULT CompSrcChanges() {
  if (!g_work) return 0;
  const tagSOURCE_OPT& now = *PageBlocks().source;
  const tagSOURCE_OPT& was = *OriginalBlocks().source;
  const tagALL_VAROPT& v = *PageBlocks().var;
  const tagALL_VAROPT& w = *OriginalBlocks().var;
  const bool differs = (now.sourceFlags & kSourceCompared) != (was.sourceFlags & kSourceCompared) ||
                       now.charBehavior != was.charBehavior || now.prototypeMode != was.prototypeMode ||
                       now.intlCharSet != was.intlCharSet ||
                       std::strcmp(v.Text(varopt::kDefines), w.Text(varopt::kDefines)) != 0 ||
                       std::strcmp(v.Text(varopt::kTemplates), w.Text(varopt::kTemplates)) != 0 ||
                       lstrcmpiA(v.Text(varopt::kIncludeHeader), w.Text(varopt::kIncludeHeader)) != 0;
  return differs ? 2 : 0;
}

// Takes fresh copies of the block and of all the text options. The earlier copy is deleted first,
// which makes this usable both for a first showing and for a reload. False means no memory, and
// g_sourceVar is then null.
bool CompSrcLoad() {
  g_source = *PageBlocks().source;
  delete g_sourceVar;
  g_sourceVar = new (std::nothrow) tagALL_VAROPT(*PageBlocks().var);
  return g_sourceVar != nullptr;
}

INT_PTR CompSrcPage(HWND page, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      if (!g_work) return FALSE;
      if (!CompSrcLoad()) {
        SubDialogCancelInit(page, TD_NOMEMORY);
        return FALSE;
      }
      SendDlgItemMessageA(page, 625, EM_LIMITTEXT, 255, 0);
      SendDlgItemMessageA(page, 106, EM_LIMITTEXT, 259, 0);
      SendDlgItemMessageA(page, 108, EM_LIMITTEXT, 128, 0);
      SetWindowLongPtrA(page, DWLP_USER, 1);
      CompSrcFill(page);
      // A file's own options cannot differ in how exceptions and run-time type information work.
      if (FileLevelMode()) {
        EnableWindow(GetDlgItem(page, 626), FALSE);
        EnableWindow(GetDlgItem(page, 627), FALSE);
      }
      return TRUE;
    // May come with a null window when the page is not the one shown. The copies are renewed
    // either way; only the controls need a window.
    case WM_TD_RELOAD:
      if (!g_work || !CompSrcLoad()) return FALSE;
      if (page) CompSrcFill(page);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (HIWORD(wp) != BN_CLICKED) return FALSE;
      for (const Box& b : kSourceBoxes)
        if (b.id == id) {
          // The bit is inverted in the record and the box is then set from it, so the two cannot
          // drift apart even if the box does not change by itself.
          g_source.sourceFlags ^= b.bit;
          Check(page, id, (g_source.sourceFlags & b.bit) != 0);
          return TRUE;
        }
      if (RadioValue(kCharBehavior, id, &g_source.charBehavior) || RadioValue(kPrototyping, id, &g_source.prototypeMode) ||
          RadioValue(kIntlChars, id, &g_source.intlCharSet))
        return TRUE;
      return FALSE;
    }
    case WM_DESTROY:
      CompSrcStore(page);
      return FALSE;
    case WM_TD_ANYCHANGES:
      if (page) SetWindowLongPtrA(page, DWLP_MSGRESULT, CompSrcChanges());
      return static_cast<INT_PTR>(CompSrcChanges());
    case WM_TD_QUERYEND:
      if (page) SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_TD_END: {
      // The changes are taken while the blocks still exist and before the text copy is deleted.
      // Once it is null, a later store does nothing, so an ended page cannot overwrite the
      // options. This clean-up also runs when the dialog is cancelled.
      const LRESULT answer = EndPage(wp, CompSrcChanges(), 20);
      delete g_sourceVar;
      g_sourceVar = nullptr;
      return static_cast<INT_PTR>(answer);
    }
    default:
      return FALSE;
  }
}

// Code Optimizations page.
constexpr int kOptSpace = 820, kOptSpeed = 821, kOptNone = 822, kOptCustom = 823, kOptInline = 825;
// 0x7FF is bits 0 to 10, one for each box from 800 to 810. The inlining bit 11 and the
// no-optimization bit 13 lie outside it, so choosing space, speed or none leaves inlining as the
// user set it.
constexpr uint32_t kOptBoxes = 0x7FFu, kNoOptimization = 1u << 13, kCppInlining = 1u << 11;
tagOPTIMIZE_OPT g_optimize;
// The choice to return to once all the boxes are checked again; see the box handling in
// CompOptPage.
int32_t g_rememberedChoice = 0;

// Brings the record into agreement with itself before showing it: no optimization clears the
// eleven boxes, modes 3 and 4 set them all, and any other mode becomes custom (1). This happens
// even without a window, so a reload of a hidden page leaves the same state.
void CompOptFill(HWND page) {
  tagOPTIMIZE_OPT& o = g_optimize;
  if (o.optimizeFlags & kNoOptimization) {
    o.optimizeFlags &= ~kOptBoxes;
  } else if (o.optimizeMode == 3 || o.optimizeMode == 4) {
    o.optimizeFlags |= kOptBoxes;
  } else {
    o.optimizeMode = 1;
  }
  if (!page) return;
  const bool none = (o.optimizeFlags & kNoOptimization) != 0;
  Check(page, kOptNone, none);
  Check(page, kOptSpace, !none && o.optimizeMode == 3);
  Check(page, kOptSpeed, !none && o.optimizeMode == 4);
  Check(page, kOptCustom, !none && o.optimizeMode == 1);
  for (int i = 0; i < 11; ++i) Check(page, 800 + i, (o.optimizeFlags & (1u << i)) != 0);
  Check(page, kOptInline, (o.optimizeFlags & kCppInlining) != 0);
}

// Shows only the four choices and leaves the boxes alone, for use after a single box was clicked
// and the record already agrees with it.
void CompOptShowChoice(HWND page) {
  const bool none = (g_optimize.optimizeFlags & kNoOptimization) != 0;
  Check(page, kOptNone, none);
  Check(page, kOptSpace, !none && g_optimize.optimizeMode == 3);
  Check(page, kOptSpeed, !none && g_optimize.optimizeMode == 4);
  Check(page, kOptCustom, !none && g_optimize.optimizeMode == 1);
}

// Compares the stored block, so the page's own copy has to be written back by WM_DESTROY first.
// The answer is 16, or 0 when the bytes are equal.
LRESULT CompOptChanges() {
  if (!g_work) return 0;
  return std::memcmp(PageBlocks().optimize, OriginalBlocks().optimize, sizeof(tagOPTIMIZE_OPT)) != 0 ? 16 : 0;
}

INT_PTR CompOptPage(HWND page, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      if (!g_work) return FALSE;
      g_optimize = *PageBlocks().optimize;
      CompOptFill(page);
      g_rememberedChoice = g_optimize.optimizeMode;
      SetWindowLongPtrA(page, DWLP_USER, 1);
      return TRUE;
    case WM_TD_RELOAD:
      if (!g_work) return FALSE;
      g_optimize = *PageBlocks().optimize;
      CompOptFill(page);
      g_rememberedChoice = g_optimize.optimizeMode;
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (HIWORD(wp) != BN_CLICKED) return FALSE;
      tagOPTIMIZE_OPT& o = g_optimize;
      if (id == kOptSpace || id == kOptSpeed || id == kOptCustom) {
        o.optimizeMode = id == kOptSpace ? 3 : id == kOptSpeed ? 4 : 1;
        g_rememberedChoice = o.optimizeMode;
        o.optimizeFlags &= ~kNoOptimization;
        CompOptFill(page);
      } else if (id == kOptNone) {
        // The mode is kept in the record and remembered; the no-optimization bit alone makes it
        // ineffective. CompOptFill then clears the boxes.
        g_rememberedChoice = o.optimizeMode;
        o.optimizeFlags |= kNoOptimization;
        CompOptFill(page);
      } else if (id >= 800 && id <= 810) {
        const uint32_t bit = 1u << (id - 800);
        o.optimizeFlags ^= bit;
        Check(page, id, (o.optimizeFlags & bit) != 0);
        // The boxes decide the choice. Example: speed is chosen (mode 4, boxes 0x7FF) and box 800
        // is clicked, which leaves 0x7FE and mode 1, custom. A second click gives 0x7FF again, and
        // the remembered choice 4 returns. Clearing the last box switches to no optimization.
        const uint32_t set = o.optimizeFlags & kOptBoxes;
        if (set == 0) {
          o.optimizeMode = 0;
          o.optimizeFlags |= kNoOptimization;
        } else if (set == kOptBoxes) {
          // A remembered value that is none of the three choices is replaced by speed, so the
          // record does not get a mode that the radio buttons cannot show.
          if (g_rememberedChoice != 3 && g_rememberedChoice != 4 && g_rememberedChoice != 1) g_rememberedChoice = 4;
          o.optimizeMode = g_rememberedChoice;
          o.optimizeFlags &= ~kNoOptimization;
        } else {
          o.optimizeMode = 1;
          o.optimizeFlags &= ~kNoOptimization;
        }
        CompOptShowChoice(page);
      } else if (id == kOptInline) {
        o.optimizeFlags ^= kCppInlining;
        Check(page, id, (o.optimizeFlags & kCppInlining) != 0);
      } else {
        return FALSE;
      }
      return TRUE;
    }
    case WM_DESTROY:
      // The working sets may be gone by the time the window is destroyed, and PageBlocks would
      // then have nothing to point to.
      if (g_work) *PageBlocks().optimize = g_optimize;
      return FALSE;
    case WM_TD_ANYCHANGES:
      if (page) SetWindowLongPtrA(page, DWLP_MSGRESULT, CompOptChanges());
      return static_cast<INT_PTR>(CompOptChanges());
    case WM_TD_QUERYEND:
      if (page) SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_TD_END:
      return static_cast<INT_PTR>(EndPage(wp, CompOptChanges(), 16));
    default:
      return FALSE;
  }
}

// ---- Working-set operations ----

}  // namespace

// True for the debug set. Without working sets it answers false, which cannot be told apart from
// the release set.
bool WPO_GetCurrent() { return g_work && g_workIndex == 1; }

// Returns the set edited before. The shared fields must be copied while g_workIndex still names
// the old set; after the switch they would be copied the wrong way and the user's target choice
// would be lost. The required values are then applied to the newly edited set.
bool WPO_SetCurrent(bool debug) {
  const bool previous = WPO_GetCurrent();
  if (!g_work || previous == debug) return previous;
  g_optionSetSwitched = true;
  WPO_SyncShared();
  g_workIndex = debug ? 1 : 0;
  SetTargetRequiredValues(&Edited(), &EditedVar(), FALSE);
  return previous;
}

// Copies from the edited set to the other one the fields both must agree on, so the edited set
// wins. It must therefore run after a change to the edited set and before a switch of sets.
void WPO_SyncShared() {
  if (!g_work) return;
  const tagALL_OPT& from = Edited();
  tagALL_OPT& to = g_work->opt[1 - g_workIndex];
  to.targetType = from.targetType;
  // Only bits 0 to 5 are shared, and each set keeps the rest. Example: 0xC1 in the other set and
  // 0x06 in the edited one give 0xC0 | 0x06 = 0xC6.
  to.libraryFlags = (to.libraryFlags & ~kSharedUses) | (from.libraryFlags & kSharedUses);
  to.buildable = from.buildable;
  to.charSet = from.charSet;
  to.autoParse = from.autoParse;
  to.parseSystemFiles = from.parseSystemFiles;
  to.projectHalf1 = from.projectHalf1;
  to.projectHalf2 = from.projectHalf2;
  std::memcpy(to.java.javaText, from.java.javaText, sizeof to.java.javaText);
}

// Returns the former type, or -1 without working sets; choosing the type already set changes
// nothing. The new type goes to both sets, first with its required values and then with the
// presets for options and texts.
int WPO_ChangeTarget(int newType) {
  if (!g_work) return -1;
  const int old = Edited().targetType;
  if (old == newType) return old;
  const int remembered = g_workIndex;
  Edited().targetType = newType;
  SetTargetRequiredValues(&Edited(), &EditedVar(), TRUE);
  WPO_SyncShared();
  // No type first (the presets take a type out of range as none), so that the presets of the new
  // type are applied although the records already hold it.
  for (int i = 0; i < 2; ++i) {
    g_work->opt[i].targetType = 0xFFFF;
    ALTERGIVENPROJECTOPTIONS(newType, &g_work->opt[i]);
    ALTERGIVENVARIABLEOPTIONS(newType, &g_work->var[i]);
  }
  g_workIndex = remembered;
  return old;
}

// Called after a click on the Target page. The sync comes first, so that the required values are
// worked out in both sets from the same target and library choices.
void WPO_ApplyRequired() {
  if (!g_work) return;
  WPO_SyncShared();
  SetTargetRequiredValues(&g_work->opt[0], &g_work->var[0], TRUE);
  SetTargetRequiredValues(&g_work->opt[1], &g_work->var[1], TRUE);
}

// Gives a pair by its fixed number, 0 release and 1 debug, and null for any other index or without
// working sets.
tagALL_OPT* WorkingSetOpt(int index) { return g_work && (index == 0 || index == 1) ? &g_work->opt[index] : nullptr; }
tagALL_VAROPT* WorkingSetVarOpt(int index) { return g_work && (index == 0 || index == 1) ? &g_work->var[index] : nullptr; }

// Compares the edited set with the project's set of the same index. Several differences add up: a
// new target type together with a changed Java text gives 0x80400001 | 0x40000001 = 0xC0400001,
// which runs steps 5, 14 and 20 of the Apply table.
unsigned TargetChanges() {
  if (!g_work) return 0;
  const tagALL_OPT& now = Edited();
  const tagALL_OPT& was = Original().opt;
  unsigned flags = 0;
  if (now.targetType != was.targetType) flags |= 0x80400001u;
  if (now.projectHalf1 != was.projectHalf1) flags |= 0x90000000u;
  if ((now.libraryFlags & kComparedUses) != (was.libraryFlags & kComparedUses)) flags |= 0x80000001u;
  if (now.buildable != was.buildable || now.charSet != was.charSet) flags |= 0x80000001u;
  if (now.autoParse != was.autoParse || now.parseSystemFiles != was.parseSystemFiles) flags |= 0x1u;
  if (std::strncmp(now.java.javaText, was.java.javaText, sizeof now.java.javaText) != 0) flags |= 0x40000001u;
  return flags;
}

namespace {

// ---- Target page ----

void TargetFill(HWND page) { FillTargetControls(page, Edited(), Edited().isDebugSet != 0); }

// Reads the controls into the set edited at this moment. Without a window or working sets there is
// nothing to read or to fill.
void TargetStore(HWND page) {
  if (!g_work || !page) return;
  tagALL_OPT& o = Edited();
  const int os = SelectedData(page, kPlatformList), target = SelectedData(page, kTargetList);
  // A pair of list choices that gives no type leaves the stored type and both halves untouched, so
  // the three continue to belong together.
  if (ProjTypeOfButtons(os, target) >= 0) {
    o.targetType = ProjTypeOfButtons(os, target);
    o.projectHalf1 = static_cast<uint16_t>(os);
    o.projectHalf2 = static_cast<uint16_t>(target);
  }
  for (const Box& b : kUsesBoxes)
    o.libraryFlags = IsDlgButtonChecked(page, b.id) == BST_CHECKED ? o.libraryFlags | b.bit : o.libraryFlags & ~b.bit;
  o.buildable = IsDlgButtonChecked(page, kBuildable) == BST_CHECKED ? 1 : 0;
  o.autoParse = IsDlgButtonChecked(page, kAutoParse) == BST_CHECKED ? 1 : 0;
  o.parseSystemFiles = IsDlgButtonChecked(page, kParseSystem) == BST_CHECKED ? 1 : 0;
  // Multi-byte gives 1, Unicode 2, and anything else, including no button checked, 0 for single
  // byte.
  o.charSet = IsDlgButtonChecked(page, kMultiByte) == BST_CHECKED ? 1 : IsDlgButtonChecked(page, kUnicode) == BST_CHECKED ? 2 : 0;
  const std::string main = ItemText(page, kJavaField, 259);
  // The field is cleared before the text goes in, since the copy below does not write a
  // terminator. ItemText returns at most 259 characters.
  std::memset(o.java.javaText, 0, sizeof o.java.javaText);
  std::memcpy(o.java.javaText, main.c_str(), main.size());
}

// The halves are written before WPO_ChangeTarget because its sync copies them to the other set.
// The controls that depend on the type are refreshed last, from the new type.
void TargetTypeChosen(HWND page) {
  const int os = SelectedData(page, kPlatformList), target = SelectedData(page, kTargetList);
  const int type = ProjTypeOfButtons(os, target);
  if (type < 0) return;
  Edited().projectHalf1 = static_cast<uint16_t>(os);
  Edited().projectHalf2 = static_cast<uint16_t>(target);
  WPO_ChangeTarget(type);
  UpdateTypeControls(type, page);
  ShowJavaField(page, type);
  ShowCharacterTypes(page, type);
}

void TargetCommand(HWND page, int id, int code) {
  tagALL_OPT& o = Edited();
  if (id == kPlatformList || id == kTargetList) {
    if (code != CBN_SELCHANGE) return;
    if (id == kPlatformList) {
      // The target list belongs to the platform and is refilled with its first entry chosen.
      // Setting a combo box selection by message sends no CBN_SELCHANGE, so the new type is taken
      // over by the direct call below.
      FillTargets(page, SelectedData(page, kPlatformList));
      SendDlgItemMessageA(page, kTargetList, CB_SETCURSEL, 0, 0);
      // A new platform's system headers are not parsed until asked for; the box shows it, so that
      // the store-back keeps both sets alike.
      o.parseSystemFiles = 0;
      Check(page, kParseSystem, false);
    }
    TargetTypeChosen(page);
    return;
  }
  if (code != BN_CLICKED) return;
  const bool checked = IsDlgButtonChecked(page, id) == BST_CHECKED;
  switch (id) {
    case kMfcBox:
      UpdateMfcVariantButtons(page, checked, SelectedType(page));
      o.libraryFlags = checked ? o.libraryFlags | 1u : o.libraryFlags & ~1u;
      // The DLL bit is read back from its button after UpdateMfcVariantButtons has run, so the
      // record holds what the page shows then and not what it showed before the click.
      o.libraryFlags = IsDlgButtonChecked(page, kMfcDllBox) == BST_CHECKED ? o.libraryFlags | 2u : o.libraryFlags & ~2u;
      // Turning the library on also chooses multi-byte characters and sets the C++ and
      // exception-handling bits. Turning it off leaves these as they are.
      if (checked) {
        o.charSet = 1;
        ShowRadios(page, kCharacterTypes, 1);
        o.source.sourceFlags |= kTreatSourceAsCpp | kExceptionHandling;
      }
      WPO_ApplyRequired();
      return;
    case kMfcLibBox:
    case kMfcDllBox: {
      const bool dll = IsDlgButtonChecked(page, kMfcDllBox) == BST_CHECKED;
      o.libraryFlags = dll ? o.libraryFlags | 2u : o.libraryFlags & ~2u;
      WPO_ApplyRequired();
      return;
    }
    case 105:
    case 107:
    case 119:
      for (const Box& b : kUsesBoxes)
        if (b.id == id) o.libraryFlags = checked ? o.libraryFlags | b.bit : o.libraryFlags & ~b.bit;
      WPO_ApplyRequired();
      return;
    case kDebug:
    case kRelease:
      // Both buttons end here and the state of the debug button decides. After this call Edited
      // names the other set, while the reference taken at the top of this function still means the
      // former one, so it must not be used any further.
      WPO_SetCurrent(IsDlgButtonChecked(page, kDebug) == BST_CHECKED);
      if (atrium::sIDEServices* r = S().services; r && r->pfnRebuildCaption) r->pfnRebuildCaption(1, 0, 0, 0, 0);
      return;
    case kSingleByte:
    case kMultiByte:
    case kUnicode: {
      int32_t value = 0;
      if (checked && RadioValue(kCharacterTypes, id, &value)) o.charSet = static_cast<uint16_t>(value);
      WPO_ApplyRequired();
      return;
    }
    default:
      return;
  }
}

INT_PTR CALLBACK NewTargetSubDlgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  // Without working sets there is nothing to show or compare. The two destroy messages still pass,
  // and TargetStore makes its own test.
  if (!g_work && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(page, kJavaField, EM_LIMITTEXT, 259, 0);
      TargetFill(page);
      return FALSE;
    case WM_COMMAND:
      TargetCommand(page, LOWORD(wp), HIWORD(wp));
      return TRUE;
    case WM_DESTROY:
      TargetStore(page);
      return FALSE;
    case WM_TD_ANYCHANGES:
      if (page) SetWindowLongPtrA(page, DWLP_MSGRESULT, static_cast<LONG_PTR>(TargetChanges()));
      return static_cast<INT_PTR>(TargetChanges());
    case WM_TD_QUERYEND:
      if (page) SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_TD_END: {
      if (wp != 1) return 0;
      // The flags are taken before the required values are applied, so adjustments made by that
      // call do not appear as changes of the user. A new target type, flag 0x400000, passes TRUE;
      // other changes pass FALSE.
      const unsigned flags = TargetChanges();
      if (flags) SetTargetRequiredValues(&Edited(), &EditedVar(), (flags & 0x400000u) ? TRUE : FALSE);
      if (page) SetWindowLongPtrA(page, DWLP_MSGRESULT, static_cast<LONG_PTR>(flags));
      return static_cast<INT_PTR>(flags);
    }
    case WM_ENTERIDLE:
      if (S().mainWindow) SendMessageA(S().mainWindow, WM_ENTERIDLE, wp, lp);
      return FALSE;
    case WM_CLOSE:
      DestroyWindow(page);
      return TRUE;
    default:
      return FALSE;
  }
}

// Resource Compiler page.
constexpr Box kRcBoxes[] = {{107, 1u << 1}, {102, 1u << 2}, {103, 1u << 0}, {104, 1u << 3}};
constexpr Radio kRcIntlChars[] = {{108, 0}, {109, 1}, {110, 2}, {111, 3}};
constexpr int kRc32Bit = 123, kRcDefines = 106, kRcListing = 114, kRcLanguage = 125, kRcCodePage = 127;
constexpr uint32_t kHasRcDefines = 1u << 5, kHasRcListing = 1u << 6;
tagRC_OPT g_rc;
// Kept up to date with each message from the two edit fields, so RcQueryEnd can check the listing
// name without a window.
std::string g_rcDefines, g_rcListing;
// The control that should get the focus when the page is next shown, or 0. RcQueryEnd sets it when
// it refuses, and WM_INITDIALOG uses it once.
int g_rcFocus = 0;

bool LibraryTarget(int t) { return t == PTWindowsLIB || t == PTNTLIB || t == PTDOSLIB || t == PTDOSXLIB || t == 18 || t == 22; }

// The 32-bit box is usable for Win32 programs only, and the controls 124 to 127, which include
// language and code page, only while that box is set.
void RcGrey(HWND page) {
  EnableWindow(GetDlgItem(page, kRc32Bit), ptype::IsWin32Program(Edited().targetType) ? TRUE : FALSE);
  for (int id = 124; id <= 127; ++id) EnableWindow(GetDlgItem(page, id), (g_rc.rcTarget & 1u) ? TRUE : FALSE);
}

void RcFill(HWND page) {
  for (const Box& b : kRcBoxes) Check(page, b.id, (g_rc.rcFlags & b.bit) != 0);
  Check(page, kRc32Bit, (g_rc.rcTarget & 1u) != 0);
  ShowRadios(page, kRcIntlChars, g_rc.rcIntlCharSet);
  SetDlgItemTextA(page, kRcDefines, g_rcDefines.c_str());
  SetDlgItemTextA(page, kRcListing, g_rcListing.c_str());
  char number[16];
  // The language is shown in hexadecimal and the code page in decimal; ReadResourceNumbers reads
  // them back the same way.
  std::snprintf(number, sizeof number, "%x", static_cast<unsigned>(g_rc.rcLanguage));
  SetDlgItemTextA(page, kRcLanguage, number);
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(g_rc.rcCodePage));
  SetDlgItemTextA(page, kRcCodePage, number);
}

void RcReadNumbers(HWND page) {
  const std::string language = ItemText(page, kRcLanguage, 386), codePage = ItemText(page, kRcCodePage, 32);
  ReadResourceNumbers(language.c_str(), codePage.c_str(), &g_rc);
}

void RcStore() {
  if (!g_work) return;
  Edited().rc = g_rc;
  EditedVar().SetText(varopt::kRcDefines, g_rcDefines.c_str());
  EditedVar().SetText(varopt::kRcListing, g_rcListing.c_str());
}

// Compares the stored record, so RcStore must have run for the page's edits to count. Defines are
// compared exactly and the listing name without case. The answer 2048 is 0x800, the flag of step
// 7.
LRESULT RcChanges() {
  if (!g_work) return 0;
  const bool differs = std::memcmp(&Edited().rc, &Original().opt.rc, sizeof(tagRC_OPT)) != 0 ||
                       std::strcmp(EditedVar().Text(varopt::kRcDefines), Original().var.Text(varopt::kRcDefines)) != 0 ||
                       lstrcmpiA(EditedVar().Text(varopt::kRcListing), Original().var.Text(varopt::kRcListing)) != 0;
  return differs ? 2048 : 0;
}

// A listing file must exist or at least be a name a file can have.
bool ValidFileName(const std::string& name) {
  // Refuses control characters and the characters Windows forbids in names, but lets separators
  // and the colon through, since the listing may be given with a path. For example, "out\app.lst"
  // passes and "app?.lst" does not.
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c < 32 || std::strchr("<>|\"*?", c)) return false;
  return true;
}

// An empty name means no listing and is accepted. A refusal keeps the dialog open and remembers
// the listing field, so the page puts the focus there when it is made again.
bool RcQueryEnd(HWND page) {
  if (g_rcListing.empty() || FileReallyExists(g_rcListing.c_str()) || ValidFileName(g_rcListing)) return true;
  char text[400];
  std::snprintf(text, sizeof text, "\"%s\" is an invalid file name.", g_rcListing.c_str());
  MessageBoxA(page ? page : S().mainWindow, text, ProductCaption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  g_rcFocus = kRcListing;
  return false;
}

INT_PTR RcPage(HWND page, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      if (!g_work) return FALSE;
      g_rc = Edited().rc;
      g_rcDefines = EditedVar().Text(varopt::kRcDefines);
      g_rcListing = EditedVar().Text(varopt::kRcListing);
      SetWindowLongPtrA(page, DWLP_USER, 1);
      // A library target has no use for this page: its controls are disabled and left unfilled.
      if (LibraryTarget(Edited().targetType)) {
        DisableAllChildren(page);
        return TRUE;
      }
      SendDlgItemMessageA(page, kRcDefines, EM_LIMITTEXT, 127, 0);
      SendDlgItemMessageA(page, kRcListing, EM_LIMITTEXT, 259, 0);
      RcFill(page);
      RcGrey(page);
      if (g_rcFocus) {
        SetFocus(GetDlgItem(page, g_rcFocus));
        g_rcFocus = 0;
      }
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id == kRcDefines || id == kRcListing) {
        std::string& text = id == kRcDefines ? g_rcDefines : g_rcListing;
        text = ItemText(page, id, id == kRcDefines ? 127 : 259);
        const uint32_t bit = id == kRcDefines ? kHasRcDefines : kHasRcListing;
        // The flag follows the text, so it is set exactly while the field holds something.
        g_rc.rcFlags = text.empty() ? g_rc.rcFlags & ~bit : g_rc.rcFlags | bit;
        return TRUE;
      }
      if (HIWORD(wp) != BN_CLICKED) return FALSE;
      for (const Box& b : kRcBoxes)
        if (b.id == id) {
          g_rc.rcFlags ^= b.bit;
          Check(page, id, (g_rc.rcFlags & b.bit) != 0);
          return TRUE;
        }
      if (id == kRc32Bit) {
        g_rc.rcTarget ^= 1u;
        Check(page, id, (g_rc.rcTarget & 1u) != 0);
        RcGrey(page);
        return TRUE;
      }
      if (RadioValue(kRcIntlChars, id, &g_rc.rcIntlCharSet)) {
        ShowRadios(page, kRcIntlChars, g_rc.rcIntlCharSet);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      // For a library the fields were not filled at the start, so reading them now would replace
      // the stored texts with empty ones.
      if (g_work && !LibraryTarget(Edited().targetType)) {
        g_rcDefines = ItemText(page, kRcDefines, 127);
        g_rcListing = ItemText(page, kRcListing, 259);
        RcReadNumbers(page);
        RcStore();
      }
      return FALSE;
    case WM_TD_ANYCHANGES:
      if (page) SetWindowLongPtrA(page, DWLP_MSGRESULT, RcChanges());
      return static_cast<INT_PTR>(RcChanges());
    case WM_TD_QUERYEND: {
      const bool ok = RcQueryEnd(page);
      if (page) SetWindowLongPtrA(page, DWLP_MSGRESULT, ok ? 1 : 0);
      return ok ? TRUE : FALSE;
    }
    case WM_TD_END:
      if (wp != 1) return 0;
      if (!RcChanges()) return 0;
      // The project is marked here only if a listing is wanted. The flag 2048 goes to the Apply
      // table in either case.
      if (!g_rcListing.empty()) {
        UPDATECURRENTPROJECT(68);
        QUERYSAVEIDEOPTIONS();
      }
      return static_cast<INT_PTR>(RcChanges());
    default:
      return FALSE;
  }
}

// ---- Build tab ----

struct PageRow {
  // Leading blanks in the text show a page as lying under the one above it; the list itself is
  // flat.
  const char* text;
  const char* dlgTemplate;
  DLGPROC proc;
  // Whether the page is offered when the options of selected files are edited.
  bool fileLevel;
};
// One row per option page, in list order; Java targets have their own list.
constexpr PageRow kCppPages[] = {
    {"Compiler", "DLG_COMPSRCOPTIONS", ::CompSrcMsgProc, true},
    {"   Code Generation", "DLG_COMPCODEGENOPTIONS", ::CompCGMsgProc, true},
    {"   Header Files", "DLG_COMPINCLUDEOPTIONS", ::HeaderMsgProc, true},
    {"   Memory Models", "DLG_COMPMMODELOPTIONS", ::CompMMMsgProc, false},
    {"   Code Optimizations", "DLG_COMPOPTIMIZATION", ::CompOptMsgProc, true},
    {"   Windows Prolog/Epilog", "DLG_COMPPROLOGEPILOG", ::CompPrologMsgProc, false},
    {"   Output", "DLG_COMPOUTPUTOPTIONS", ::CompOutMsgProc, true},
    {"   Warnings", "DLG_COMPWARNINGSOPTIONS", ::CompWarnMsgProc, true},
    {"   Debug Information", "DLG_COMPDEBINFO", ::CompDebMsgProc, true},
    {"Linker", "DLG_LINKEROPTIONS", ::LinkOptMsgProc, false},
    {"   Packing & Map File", "DLG_LINKEROPTIONS2", ::LinkOpt2MsgProc, false},
    {"   Definitions", "DLG_DEFOPTIONS", ::DefOptMsgProc, false},
    {"       Segments", "DLG_DEFSEGS", ::DEFOPTSegMsgProc, false},
    {"       Imports/Exports", "DLG_DEFIMPORTS", ::DefImpMsgProc, false},
    {"Resource Compiler", "DLG_RCOPTIONS", ::RCMsgProc, false},
    {"Make", "DLG_MAKEOPT", ::MakeOptMsgProc, false},
    {"External Make", "DLG_MAKEOPT2", ::MakeOpt2MsgProc, false},
    {"Librarian", "DLG_LIBOPT", ::LIBOPTMsgProc, false},
};

// Room for the pages of the inner tab record. It must not be less than the number of rows in
// kCppPages, which is 18.
constexpr int kBuildPages = 22;
constexpr int kInheritButton = 1030;

// A Java target's one compiler page.
constexpr PageRow kJavaPages[] = {
    {"Compiler", "DLG_COMPJAVAOPTIONS", ::CompJavaMsgProc, true},
};

// The rows the Build tab lists: a Java target's, or all of a C or C++ target's, in file-level mode
// those a file can have.
std::vector<const PageRow*> BuildRows() {
  // The result depends on the target type at the moment of the call, and a row's place in it is
  // the page number that g_lastBuildPage remembers.
  std::vector<const PageRow*> rows;
  if (g_work && ptype::IsJava(Edited().targetType)) {
    for (const PageRow& row : kJavaPages) rows.push_back(&row);
    return rows;
  }
  for (const PageRow& row : kCppPages)
    if (!FileLevelMode() || row.fileLevel) rows.push_back(&row);
  return rows;
}

// The Build tab is itself a host of pages. Its record is made at the first showing and lives on
// while the tab is hidden; with a window it is found in the window's data, and without one it
// comes in the last parameter. WM_TD_END frees it.
INT_PTR CALLBACK BuildPageMsgProc(HWND tab, UINT msg, WPARAM wp, LPARAM lp) {
  auto* inner = reinterpret_cast<TABDLG*>(tab ? GetWindowLongPtrA(tab, DWLP_USER) : lp);
  switch (msg) {
    case WM_INITDIALOG: {
      inner = reinterpret_cast<TABDLG*>(lp);
      const bool first = inner == nullptr;
      if (first) {
        // The selected files' options differ: only the first file's are edited, if the user agrees.
        if (FileLevelMode() && FileLevelDiffersBetweenFiles() && !ConfirmFileLevelDifferences(tab)) {
          SubDialogCancelInit(tab, TD_CANCELLED);
          return FALSE;
        }
        inner = static_cast<TABDLG*>(std::calloc(1, TABDLG_SIZE(kBuildPages)));
        // The page record and the file-level work are set up together. If either fails the record
        // is freed, and freeing null does no harm.
        if (!inner || (FileLevelMode() && !BeginFileLevelWork())) {
          std::free(inner);
          SubDialogCancelInit(tab, TD_NOMEMORY);
          return FALSE;
        }
        inner->maxTabs = kBuildPages;
        inner->yOffset = 12;
        inner->xOffset = 5;
      }
      inner->hwndSelf = tab;
      // No page has a window yet, also when the tab is shown again with its old record.
      inner->curSel = -1;
      inner->hwndSubDlg = nullptr;
      SetWindowLongPtrA(tab, DWLP_USER, reinterpret_cast<LONG_PTR>(inner));
      if (FileLevelMode()) EnableWindow(GetDlgItem(tab, kInheritButton), TRUE);
      if (S().optionFileCurrent) SetDlgItemTextA(tab, 1020, CurrentSetName().c_str());
      const std::vector<const PageRow*> rows = BuildRows();
      if (first) {
        for (const PageRow* row : rows) SubDialogCreateTab(inner, row->text, row->dlgTemplate, row->proc, 0);
      } else {
        // Shown again: the pages keep their states and visited marks (so a page changed before is
        // still asked at the end); only the list is filled again.
        for (int i = 0; i < inner->numTabs && i < static_cast<int>(rows.size()); ++i)
          SendDlgItemMessageA(tab, IDC_TD_STRIP, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows[i]->text));
      }
      if (g_lastBuildPage < 0) g_lastBuildPage = 0;
      // The number of pages varies: a remembered page 10 from a C++ project becomes page 0 for a
      // Java target, which has one page.
      if (g_lastBuildPage >= inner->numTabs) g_lastBuildPage = inner->numTabs - 1;
      SubDialogSwitch(inner, g_lastBuildPage, Instance());
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_TD_STRIP && HIWORD(wp) == LBN_SELCHANGE) {
        const int sel = static_cast<int>(SendDlgItemMessageA(tab, IDC_TD_STRIP, LB_GETCURSEL, 0, 0));
        g_lastBuildPage = sel;
        SubDialogSwitch(inner, sel, Instance());
        return TRUE;
      }
      if (LOWORD(wp) == kInheritButton && HIWORD(wp) == BN_CLICKED && FileLevelMode()) {
        InheritFromProject(inner);
        return TRUE;
      }
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) return FALSE;
      return TRUE;
    case WM_DESTROY:
      // After WM_TD_END the window's pointer is null, so destroying the window later does not
      // touch the freed record.
      if (!inner) return FALSE;
      // The tab is being saved and not closed, so only the page's contents are stored, and the
      // choice of the next page stays as it is.
      if (tabdlg_internal::SaveCurrentInProgress()) {
        SubDialogSaveCurrent(inner);
        return FALSE;
      }
      // The list's choice and a page's refusal set the page to show next; only a first showing
      // that nothing chose yet leaves it to the page shown.
      if (g_lastBuildPage == 0 && inner->curSel >= 0) g_lastBuildPage = inner->curSel;
      SubDialogSwitch(inner, -1, Instance());
      return FALSE;
    case WM_TD_ANYCHANGES: {
      const LRESULT r = inner ? SubDialogBAnyChanges(inner) : 0;
      if (tab) SetWindowLongPtrA(tab, DWLP_MSGRESULT, r);
      return static_cast<INT_PTR>(r);
    }
    case WM_TD_QUERYEND: {
      // The number of the page that refused, or -1 when all agree. It becomes the page to show, so
      // the user lands on the one with the problem. The answer is the other way round: 1 for
      // agreement.
      int refused = inner ? SubDialogQueryEndAll(inner) : -1;
      if (refused >= 0) g_lastBuildPage = refused;
      if (tab) SetWindowLongPtrA(tab, DWLP_MSGRESULT, refused < 0 ? 1 : 0);
      return refused < 0 ? TRUE : FALSE;
    }
    case WM_TD_END: {
      const LRESULT r = inner ? SubDialogEndAll(inner, wp) : 0;
      // The pages have given their flags and released their own data before the record goes.
      // Clearing the window's pointer keeps later messages away from it.
      std::free(inner);
      if (tab) SetWindowLongPtrA(tab, DWLP_USER, 0);
      return static_cast<INT_PTR>(r);
    }
    case WM_ENTERIDLE:
      if (S().mainWindow) SendMessageA(S().mainWindow, WM_ENTERIDLE, wp, lp);
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(tab);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- The dialog ----

struct TabRow {
  // For each tab: its caption, the dialog template, the procedure that runs it, and the conditions
  // under which it is offered.
  const char* text;
  const char* dlgTemplate;
  DLGPROC proc;
  bool fileLevel;
  bool javaEditionOnly;
  bool cppEditionOnly;
};
// The tabs, in order.
const TabRow kTabs[] = {
    {"Target", "NEWTARGETSUBDIALOG", NewTargetSubDlgProc, false, false, false},
    {"Build", "DLG_TOOLSOPTIONS", BuildPageMsgProc, true, false, false},
    {"Interpreter", "DLG_INTPOPTIONS", ::InterpMsgProc, false, true, false},
    {"Option Sets", "DLG_PROJOPTEDIT", ::ProjOptFMsgProc, false, false, true},
    {"Directories", MAKEINTRESOURCEA(100), ::DirectorMsgProc, false, false, false},
};
// In file-level mode only the Build tab remains. The Interpreter tab needs the Java edition and
// the Option Sets tab the C++ edition.
bool TabShown(const TabRow& row) {
  if (FileLevelMode() && !row.fileLevel) return false;
  if (row.cppEditionOnly && !roster::IsCppEdition()) return false;
  return !row.javaEditionOnly || roster::IsJavaEdition();
}
// The dialog is being rebuilt after an option set was loaded: its window, tab control and modal
// state stay.
bool g_rebuilding = false;
// A loaded option set of a project with a module-definition file: the next apply makes that file
// again.
bool g_defFileChangePending = false;
// Equal to the number of rows in kTabs, and the size the tab record is allocated with.
constexpr int kMaxTabs = 5;

// On OK the pages have already been ended by OnOk, so only a cancelled dialog ends them here, with
// 2, which makes them drop their changes and free their copies. The shown page is put away first.
void EndDialog(HWND dialog, TABDLG* tabs, bool ok) {
  SubDialogSwitch(tabs, -1, Instance());
  if (!ok) SubDialogEndAll(tabs, 2);
  EndModal(dialog);
  TabDialogEnd(dialog, ok ? TD_OK : TD_CANCELLED);
}

// The order matters: the shown page is stored, every page is asked, and only when all agree are
// they ended and their flags applied. Applying needs the working records, so it comes before the
// dialog is ended.
void OnOk(HWND dialog, TABDLG* tabs) {
  // A project that cannot be written is treated as cancelled, so the edits are dropped and nothing
  // is marked.
  if (!ISWRITABLEPROJECT(0)) {
    EndDialog(dialog, tabs, false);
    return;
  }
  // File-level mode shows a single tab, and its index must not replace the tab remembered for the
  // full dialog.
  if (!FileLevelMode()) g_lastSettingsTab = tabs->curSel;
  SubDialogSaveCurrent(tabs);
  const int refused = SubDialogQueryEndAll(tabs);
  if (refused >= 0) {
    // Switching to no page and back makes the refusing page anew even when it is the one shown, so
    // its start code runs and can place the focus on the faulty field.
    SubDialogSwitch(tabs, -1, Instance());
    SubDialogSwitch(tabs, refused, Instance());
    return;
  }
  unsigned flags = static_cast<unsigned>(SubDialogEndAll(tabs, 1));
  if (g_defFileChangePending) {
    flags |= 0x400000u;
    g_defFileChangePending = false;
  }
  const unsigned applied = ApplyProjectSettings(flags, ProjectHooks());
  Trace("project settings: OK, flags 0x%X", applied);
  EndDialog(dialog, tabs, true);
}

INT_PTR CALLBACK PROJECTSETTINGSMsgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);

// The Option Sets tab loaded a set: the pending changes of the pages are applied first (or
// dropped when there are none to keep), the set is loaded, and the pages are made again from the
// loaded options on the same tab.
void OnOptionSetLoaded(HWND dialog, TABDLG* tabs) {
  const int shown = tabs->curSel;
  SubDialogSaveCurrent(tabs);
  auto rebuild = [dialog](bool loadFirst) {
    // While this is set the procedure keeps the window and its modal state and remakes only the
    // records and tabs. The load must happen before WM_INITDIALOG, because that message copies the
    // project's sets into the new working sets.
    g_rebuilding = true;
    if (loadFirst && LoadOptionSet()) g_defFileChangePending = true;
    PROJECTSETTINGSMsgProc(dialog, WM_DESTROY, 0, 0);
    if (!loadFirst && LoadOptionSet()) g_defFileChangePending = true;
    PROJECTSETTINGSMsgProc(dialog, WM_INITDIALOG, 0, 0);
    g_rebuilding = false;
  };
  // Changes are kept only if the project is writable and there is something to keep: a changed
  // page, or a project already marked with update bit 16. If a page refuses, the set is not
  // loaded.
  if (ISWRITABLEPROJECT(0) && (SubDialogBAnyChanges(tabs) || (NEEDTOUPDATEPROJECT() & 16))) {
    const int refused = SubDialogQueryEndAll(tabs);
    if (refused >= 0) {
      SubDialogSwitch(tabs, -1, Instance());
      SubDialogSwitch(tabs, refused, Instance());
      return;
    }
    g_lastSettingsTab = shown;
    // The old edits go into the project before the new set is loaded, so they are stored with the
    // set they belong to.
    ApplyProjectSettings(static_cast<unsigned>(SubDialogEndAll(tabs, 1)), ProjectHooks());
    SubDialogSwitch(tabs, -1, Instance());
    rebuild(true);
    return;
  }
  g_lastSettingsTab = shown;
  SubDialogSwitch(tabs, -1, Instance());
  // Ending with 2 discards the edits, and the load then follows the release of the old working
  // sets.
  SubDialogEndAll(tabs, 2);
  rebuild(false);
}

INT_PTR CALLBACK PROJECTSETTINGSMsgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  auto* tabs = reinterpret_cast<TABDLG*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      tabs = static_cast<TABDLG*>(std::calloc(1, TABDLG_SIZE(kMaxTabs)));
      g_optionSetSwitched = false;
      // Either allocation may fail. Both releases accept null, so one path serves both cases.
      if (!tabs || !CreateWorkingOptionSets()) {
        std::free(tabs);
        FreeWorkingOptionSets();
        TabDialogEnd(dialog, TD_NOMEMORY);
        return TRUE;
      }
      tabs->maxTabs = kMaxTabs;
      tabs->hwndSelf = dialog;
      tabs->yOffset = 1;
      tabs->xOffset = 1;
      tabs->curSel = -1;
      // Stored before the first tab is shown, because messages from the tabs look for the record
      // there.
      SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(tabs));
      if (!g_rebuilding) {
        BeginModal(dialog);
        CenterDialog(dialog);
      }
      for (const TabRow& row : kTabs)
        if (TabShown(row)) SubDialogCreateTab(tabs, row.text, row.dlgTemplate, row.proc, g_rebuilding ? 1 : 0);
      if (FileLevelMode()) {
        // The remembered tab is neither used nor changed, since there is only one tab here.
        SubDialogSwitch(tabs, 0, Instance());
        return TRUE;
      }
      if (g_lastSettingsTab < 0) g_lastSettingsTab = 0;
      if (g_lastSettingsTab >= tabs->numTabs) g_lastSettingsTab = tabs->numTabs - 1;
      SubDialogSwitch(tabs, g_lastSettingsTab, Instance());
      return TRUE;
    }
    case WM_COMMAND:
      if (!tabs) return TRUE;
      if (LOWORD(wp) == IDC_TD_STRIP && HIWORD(wp) == 1) {
        SubDialogSwitch(tabs, static_cast<int>(SendDlgItemMessageA(dialog, IDC_TD_STRIP, LB_GETCURSEL, 0, 0)),
                        Instance());
      } else if (LOWORD(wp) == IDOK) {
        OnOk(dialog, tabs);
      } else if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dialog, tabs, false);
      }
      return TRUE;
    case WM_ENTERIDLE:
      if (S().mainWindow) SendMessageA(S().mainWindow, WM_ENTERIDLE, wp, lp);
      return TRUE;
    case WM_CLOSE:
      // Closing the window takes the same way as the Cancel button, so the pages are ended
      // properly.
      SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_DESTROY:
      FreeDialogModuleLists();
      // Records made for the selected files and left as the project's options go again.
      EndFileLevelWork(false);
      FreeWorkingOptionSets();
      std::free(tabs);
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      // In a rebuild the dialog goes on living, so its end must not be announced.
      if (!g_rebuilding) SetMultiDialogDone();
      return TRUE;
    case WM_TD_OPTIONSETCHANGED:
      if (tabs && wp == 1) OnOptionSetLoaded(dialog, tabs);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Example: language "409" is read as hexadecimal and gives 0x409. Only the low 16 bits are kept,
// so "12345" gives 0x2345. A language without hexadecimal digits gives 0, but a code page that
// does not begin with a digit leaves the former value in place.
void ReadResourceNumbers(const char* language, const char* codePage, tagRC_OPT* rc) {
  rc->rcLanguage = static_cast<uint16_t>(std::strtoul(language, nullptr, 16) & 0xFFFFu);
  const char* p = codePage;
  while (*p == ' ') ++p;
  if (*p >= '0' && *p <= '9') rc->rcCodePage = static_cast<int32_t>(std::strtoul(p, nullptr, 10));
}

// Brings a list of defines into one form, separated by single blanks and without blanks around
// "=". Example: "A, B = 1;C" becomes "A B=1 C". Each character read adds at most one, so the
// result fits in the caller's buffer.
void NormalizeDefines(char* text) {
  if (!text) return;
  std::string out;
  for (const char* p = text; *p; ++p) {
    char c = *p == ',' || *p == ';' ? ' ' : *p;
    // Drops a blank at the start, after another blank or after "=". The blank before "=" was
    // already written when the sign is met, so the next line takes it back.
    if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '=')) continue;
    if (c == '=' && !out.empty() && out.back() == ' ') out.pop_back();
    out += c;
  }
  // Leading blanks were never written; a trailing one goes.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  std::strcpy(text, out.c_str());
}

// Finds the page procedure for a template, looking through the compiler pages, the Java page and
// the tabs in this order. It answers null for an unknown template or a null name.
DLGPROC OptionPageProc(const char* dlgTemplate) {
  if (!dlgTemplate) return nullptr;
  // A template named by number (the Directories tab's) is compared as a number.
  const auto named = [dlgTemplate](const char* rowTemplate) {
    // A resource number passed as a pointer is not an address, so it must not reach strcmp. If
    // either side is a number, the two values are compared directly.
    if (IS_INTRESOURCE(rowTemplate) || IS_INTRESOURCE(dlgTemplate)) return rowTemplate == dlgTemplate;
    return std::strcmp(rowTemplate, dlgTemplate) == 0;
  };
  for (const PageRow& row : kCppPages)
    if (named(row.dlgTemplate)) return row.proc;
  for (const PageRow& row : kJavaPages)
    if (named(row.dlgTemplate)) return row.proc;
  for (const TabRow& row : kTabs)
    if (named(row.dlgTemplate)) return row.proc;
  return nullptr;
}

void ClearDefFileChangePending() { g_defFileChangePending = false; }

void ResetForTests() {
  // Passing true forgets the list of made records without removing them from the project.
  EndFileLevelWork(true);
  SetFileLevelFiles({});
  FreeWorkingOptionSets();
  FreeDialogModuleLists();
  g_optionSetSwitched = false;
  g_lastSettingsTab = 0;
  g_lastBuildPage = 0;
  ResetOptionSetPage();  // the Option Sets tab's selection is kept between openings too
}

}  // namespace svc::projset

INT_PTR CALLBACK CompSrcMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  return svc::projset::CompSrcPage(page, msg, wp, lp);
}
INT_PTR CALLBACK CompOptMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  return svc::projset::CompOptPage(page, msg, wp, lp);
}
INT_PTR CALLBACK RCMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) { return svc::projset::RcPage(page, msg, wp, lp); }

namespace atrium::Settings {
// While the dialog is open this follows the set being edited, even before it is applied; otherwise
// it is the project's current set.
bool IsProjectDebug() {
  if (svc::projset::g_work) return svc::projset::WPO_GetCurrent();
  return roster::Options().currentIndex == 1;
}
}  // namespace atrium::Settings

namespace svc {

namespace projset {

// Example: "C:\Work\Hello" gives "C:\WORK\HELLO.DEF". The extension is appended and not exchanged,
// so the name must come without one. The cast to unsigned char is needed because toupper is not
// defined for negative values.
std::string ModuleDefinitionCandidate(const char* projectBase) {
  std::string name = projectBase ? projectBase : "";
  name += ".DEF";
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// False means that the project's definition file could not be read and that the main window was
// told to close the project; the caller must not open the dialog then. Having no definition file,
// or no project open, is not an error.
bool RefreshModuleDefinition(HWND owner) {
  auto caption = [](intptr_t force) {
    if (atrium::sIDEServices* r = S().services; r && r->pfnRebuildCaption) r->pfnRebuildCaption(force, 0, 0, 0, 0);
  };
  if (!*roster::ProjectDefFile()) {
    // A module-definition file named after the project, beside it, becomes the project's.
    char base[MAX_PATH] = "";
    GETPROJECTNAME(base);
    if (!S().projectIsOpen || !*base) return true;
    const std::string candidate = ModuleDefinitionCandidate(base);
    if (!FileExistsOrLibrary(candidate.c_str())) return true;
    ShowCaptionStatus("Parsing def file.", 1);
    SETDEFFILEFOUND(1);
    roster::SetProjectDefFile(candidate.c_str());
    PARSEDEFFILE(candidate.c_str());
    caption(0);
    return true;
  }
  // Reached when the project already has a definition file. The caption is rebuilt whether or not
  // the reading succeeded.
  const int parsed = PARSECURDEFFILEIFEXTERNALLYCHANGED();
  caption(1);
  if (parsed) return true;
  // The project's module-definition file no longer reads: the project is closed instead.
  SendMessageA(owner ? owner : S().mainWindow, WM_COMMAND, 5150, 0);
  return false;
}

}  // namespace projset

// With flag 1 it edits the options of the selected files, otherwise those of the project. Answers
// 1 only when the dialog was ended with OK, and 0 for a cancelled dialog or any failure.
int ProjectSettingsDialog(HWND owner, int flag) {
  std::vector<std::string> files;
  if (flag == 1) {
    // The options of the compiler inputs selected in the project window.
    char name[MAX_PATH] = "";
    for (BOOL more = GETFIRSTSELECTEDFILENODEBASE(name, 1); more; more = GETNEXTSELECTEDFILENODEBASE(name, 1))
      files.emplace_back(name);
    if (files.empty()) {
      Trace("project settings dialog (flag 1): no compiler input selected");
      MessageBoxA(owner ? owner : S().mainWindow, "No source file is selected.", ProductCaption(), MB_OK | MB_ICONINFORMATION);
      return 0;
    }
  }
  Trace("project settings dialog (flag %d)", flag);
  // The definition file does not concern file-level options, so it is checked only for the
  // project's own dialog.
  if (flag != 1 && !projset::RefreshModuleDefinition(owner)) return 0;
  // A project whose files cannot be written is reported now: OK will keep nothing.
  ISWRITABLEPROJECT(S().mainWindow ? 1 : 0);
  HINSTANCE instance = S().moduleInstance;
  if (TabCtrlInit(instance) <= 0) return 0;
  // The mode, the set's name and the pending flag must be in place before the dialog is made,
  // because its start code reads them to choose the tabs and fill the pages.
  projset::SetFileLevelFiles(files);
  projset::SetCurrentSetName(GETPROJECTOPTIONSNAME());
  projset::ClearDefFileChangePending();
  const int result = MultiDialogBox(instance, "DLG_PROJECTSETTINGS", owner ? owner : S().mainWindow,
                                    projset::PROJECTSETTINGSMsgProc);
  // Clears file-level mode whatever the result was, and the tab control set up above is released
  // in step with it.
  projset::SetFileLevelFiles({});
  TabCtrlUninit(instance);
  if (result == TD_DISPLAYFAILED) SubDialogErrMessage(owner, TD_DISPLAYFAILED);
  // The caption names the current set again (a set chosen in the dialog and then dropped).
  if (atrium::sIDEServices* r = S().services; r && r->pfnRebuildCaption) r->pfnRebuildCaption(1, 0, 0, 0, 0);
  ShowThreadButtonFor(GETPROJECTTYPE());
  return result == TD_OK ? 1 : 0;
}

}  // namespace svc

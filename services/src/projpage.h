// What the option pages of the Project Settings dialog share (projset.cpp, compages.cpp): the
// working record of the set being edited, the project's set it was copied from, the end of a page
// with OK, and small control helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "concierge.h"
#include "roster_def.h"
#include "roster_options.h"

namespace svc::projset {

// Whether the dialog's working records exist; the edited set's pair; the project's option set the
// edited pair was copied from (the pages' change tests compare against it).
bool HaveWorkingSets();
tagALL_OPT& EditedOpt();
tagALL_VAROPT& EditedVarOpt();
const tagOPTION_SET& OriginalSet();

// The blocks a compiler page shows: those of the working per-file record and its text options in
// file-level mode, else those of the edited set's pair; and what its change test compares them
// with: the per-file record as the dialog found it, else the project's option set.
struct Blocks {
  tagSOURCE_OPT* source;
  tagOPTIMIZE_OPT* optimize;
  tagCODEGEN_OPT* codeGen;
  tagOUTPUT_OPT* output;
  uint32_t* warningMask;
  tagDEBUG_OPT* debug;
  tagALL_VAROPT* var;
};
Blocks PageBlocks();
Blocks OriginalBlocks();
// Whether the dialog edits the options of the selected files.
bool FileLevelMode();

// Sent to a page after the working per-file record was replaced: the page loads its blocks again
// and refills its controls when it has a window.
constexpr UINT WM_TD_RELOAD = 2057;

// A page's end: with OK, a page that changed something marks the project for regeneration with
// its update bits and answers its change bits.
LRESULT EndPage(WPARAM wp, LRESULT changes, unsigned updateBits);

// A page's answer to a framework notification: in its result word when it has a window, and as
// the procedure's value (the framework calls pages put away with a null window).
inline INT_PTR Answer(HWND page, LRESULT value) {
  if (page) SetWindowLongPtrA(page, DWLP_MSGRESULT, value);
  return static_cast<INT_PTR>(value);
}

// The end of a page procedure: the idle report goes to the main window, a close destroys the
// page, other messages are not the page's.
INT_PTR PageTail(HWND page, UINT msg, WPARAM wp);
// Gives the pending-focus control the focus and clears it (nothing when none is pending).
void FocusPending(HWND page, int& pending);

inline void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
inline void Enable(HWND page, int id, bool on) { EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE); }

// Radio groups: the ids and the values they store; check boxes: the ids and their bits.
struct Radio {
  int id;
  int32_t value;
};
struct Box {
  int id;
  uint32_t bit;
};

template <size_t N>
void ShowRadios(HWND page, const Radio (&group)[N], int32_t value) {
  for (const Radio& r : group) Check(page, r.id, r.value == value);
}
template <size_t N>
bool RadioValue(const Radio (&group)[N], int id, int32_t* value) {
  for (const Radio& r : group)
    if (r.id == id) {
      *value = r.value;
      return true;
    }
  return false;
}
// Inverts the bit of the box with the id and shows it; false when no box has the id.
template <size_t N>
bool ToggleBox(HWND page, const Box (&boxes)[N], int id, uint32_t* word) {
  for (const Box& b : boxes)
    if (b.id == id) {
      *word ^= b.bit;
      Check(page, id, (*word & b.bit) != 0);
      return true;
    }
  return false;
}
template <size_t N>
void ShowBoxes(HWND page, const Box (&boxes)[N], uint32_t word) {
  for (const Box& b : boxes) Check(page, b.id, (word & b.bit) != 0);
}

inline std::string ItemText(HWND page, int id, int room) {
  std::string text(static_cast<size_t>(room) + 1, '\0');
  const int n = GetDlgItemTextA(page, id, text.data(), room + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// The target-type classes the pages grey by.
inline bool Win32ExeDll(int t) { return ptype::IsWin32Program(t); }
inline bool Win32Any(int t) { return ptype::IsWin32Program(t) || ptype::IsWin32Library(t); }
inline bool Win31(int t) { return t == PTWindowsEXE || t == PTWindowsDLL || t == PTWinIO; }

// The target controls the Project Settings dialog's Target page and the project wizard's type page
// share (targetctl.cpp): ids, the "Uses" boxes and their bits, the character types.
constexpr int kPlatformList = 185, kTargetList = 120, kDebug = 108, kRelease = 109, kBuildable = 110,
              kAutoParse = 111, kParseSystem = 277, kSingleByte = 122, kMultiByte = 124, kUnicode = 125,
              kJavaLabel = 137, kJavaField = 106, kMfcBox = 102, kMfcLibBox = 103, kMfcDllBox = 104;
constexpr Box kUsesBoxes[] = {{kMfcBox, 1u << 0}, {kMfcDllBox, 1u << 1}, {105, 1u << 2}, {107, 1u << 4}, {119, 1u << 5}};
constexpr Radio kCharacterTypes[] = {{122, 0}, {124, 1}, {125, 2}};
constexpr uint32_t kTreatSourceAsCpp = 1u << 1, kExceptionHandling = 1u << 8;
// Whether a type builds for Windows NT or 95 (the Unicode character type).
bool NtOr95(int t);
// The platform and target lists: an entry's value, choosing an entry by value (the first when none
// has it), the edition's platforms, a platform's targets, the type the two choices give (-1 none).
int SelectedData(HWND page, int list);
void SelectData(HWND page, int list, int value);
void FillPlatforms(HWND page);
void FillTargets(HWND page, int os);
int SelectedType(HWND page);
// The Java field for a type ("Ma&in Class" for an application, "HTML F&ile" for an applet, hidden
// for others) and the character types it allows.
void ShowJavaField(HWND page, int type);
void ShowCharacterTypes(HWND page, int type);
// The target controls shown from an option record (the debug choice given apart).
void FillTargetControls(HWND page, const tagALL_OPT& options, bool debug);

}  // namespace svc::projset

// The option pages (exported under these names).
PF_BEGIN_C
PFAPI INT_PTR CALLBACK CompSrcMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK CompCGMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK HeaderMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK CompMMMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK CompOptMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK CompOutMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK CompWarnMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK CompDebMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK RCMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK CompJavaMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK InterpMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK LinkOptMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK LinkOpt2MsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK MakeOptMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK MakeOpt2MsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK DirectorMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK CompPrologMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK LIBOPTMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK ProjOptFMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK OpNameMsgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK DefOptMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK DEFOPTSegMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK DefImpMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
// Asks whether to create a missing directory ("Create directory: ...?") and makes it level by
// level; 1 when it exists now.
PFAPI int AskCreateDirectory(HWND window, const char* path);
PF_END_C

namespace svc::projset {
// The source browser's search path the Directories page took over last (handed on at Apply).
const std::string& DirectoriesSearchPath();
// The Option Sets tab's work: the Debug set copied over the Release set (or back) in the working
// pairs; the list entry naming a path (the whole text, or the text after the project directory;
// -1 none); the set the tab chose loaded into the project (true when the project's
// module-definition file must be made again); the project's option-file name as the dialog
// opens.
PFAPI void CopyOptionSection(bool toRelease);
// The change flags of the copies made since the dialog opened (0 when none).
PFAPI unsigned CopiedSectionChanges();
PFAPI int FindOptionSetEntry(HWND list, const char* path, const char* projectDirectory);
PFAPI bool LoadOptionSet();
PFAPI void SetCurrentSetName(const char* name);
const std::string& CurrentSetName();
// The tab as before it was first shown: no set chosen, loaded or created, none selected.
void ResetOptionSetPage();

// The working copy of the edited set's linker block the linker pages and the Definitions page
// share.
tagLINK_OPT& LinkerCopy();

// Lines of a module-definition file's EXPORTS and IMPORTS sections, split into their fields and
// built from them (a built line holds at most 511 characters; a part that does not fit is cut).
constexpr size_t kMaxBuiltLine = 511;
struct ExportLine {
  std::string external, internal, ordinal, parameters;
  bool noName = false, residentName = false, noData = false, isPrivate = false;
};
struct ImportLine {
  std::string internal, file, external, ordinal;
};
// The text after its leading blanks (tabs stay); null stays null.
PFAPI const char* SkipSpaces(const char* text);
PFAPI ExportLine ParseExportLine(const char* lineSrc);
PFAPI std::string FormatExportLine(const ExportLine& fields);
PFAPI ImportLine ParseImportLine(const char* lineSrc);
PFAPI std::string FormatImportLine(const ImportLine& fields);
// A line list: an entry appended behind the last one (false without memory), and all freed.
PFAPI bool AppendModuleEntry(DEFENTRY** mList, DEFENTRY** lastEntry, const char* text);
PFAPI void FreeModuleList(DEFENTRY** mList);
// The dialog's copies of the IMPORTS and EXPORTS lines (empty until the Imports/Exports page was
// shown), freed when the dialog ends.
PFAPI DEFENTRY* DialogImportList();
PFAPI DEFENTRY* DialogExportList();
PFAPI void FreeDialogModuleLists();
}  // namespace svc::projset

// The Option Sets tab of the Project Settings dialog: the project's options replaced by a named
// standard configuration or by an option-set file, saved into the selected file, a new option-set
// file created, and the Debug set copied over the Release set or back. Save, Create and the copies
// act at once; Load is carried out by the dialog (LoadOptionSet), which rebuilds its pages.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "concierge.h"
#include "projpage.h"
#include "projset.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "svc.h"
#include "tabdlg.h"

namespace svc::projset {
namespace optset_page {

// kNameEdit belongs to the name dialog run by OpNameMsgProc; the other ids are controls of the
// page.
constexpr int kCurrentName = 1045, kList = 1120, kLoad = 1091, kSave = 1092, kCreate = 1093, kBrowse = 1046,
              kToRelease = 1095, kToDebug = 1096, kNameEdit = 1001;

// The named configurations in list order: the release half, then the debug half, each by type.
constexpr const char* kNamed[] = {"Release Windows EXE", "Release Windows DLL", "Release Win32 EXE",
                                  "Release Win32 DLL",   "Release Win32 Console", "Release DOS EXE",
                                  "Debug Windows EXE",   "Debug Windows DLL",   "Debug Win32 EXE",
                                  "Debug Win32 DLL",     "Debug Win32 Console", "Debug DOS EXE"};
// Parallel to both halves of kNamed, so index modulo 6 finds the type: entry 8, "Debug Win32 EXE",
// gives 8 % 6 = 2, PTNTEXE. A reordering of either table must be made in the other too.
constexpr int kNamedTypes[] = {PTWindowsEXE, PTWindowsDLL, PTNTEXE, PTNTDLL, PTNTConsole, PTDOSEXE};
constexpr int kNamedCount = 12;

std::string g_currentSetName;
// This name and g_loadIndex form the request that Load leaves for LoadOptionSet. An index of 0 or
// more picks a named configuration; -1 means that the name is an option-set file.
std::string g_loadSetName;
int g_loadIndex = -1;
// Outlives the page window: WM_DESTROY stores the selection here and Fill applies it when the page
// is built again. A negative value means no selection.
int g_selectedSetIndex = -1;
// Entries below this index are named configurations and those from it on are files; ShowSave, Load
// and LoadOptionSet depend on that split.
int g_namedSetCount = 0;
// The working sets a copy between the sections wrote over in this opening of the dialog (bit 0
// release, bit 1 debug): the page reports them, so that OK gives the copy to the project.
unsigned g_copiedSets = 0;
std::string g_createdName;  // the name the Set Option Name dialog was ended with

// The kind of a target type in the current-set label, or null for none.
const char* KindLabel(int t) {
  // Targets of several platforms share a label. Fill puts "Debug " or "Release " before it and
  // looks for the whole text in the list, so a label selects an entry only where it is spelled as
  // in kNamed; "LIB", for one, is shown without selecting anything.
  switch (t) {
    case PTWindowsEXE: return "Windows EXE";
    case PTWindowsDLL: return "Windows DLL";
    case PTNTEXE: case PTWin95EXE: case PTWin32sEXE: return "Win32 EXE";
    case PTNTDLL: case PTWin95DLL: case PTWin32sDLL: return "Win32 DLL";
    case PTNTConsole: case PTWin95Console: case PTWin32sConsole: return "Win32 Console";
    case PTWinIO: return "WINIO EXE";
    case PTDOSEXE: return "DOS EXE";
    case PTDOSCOM: return "DOS COM";
    case PTDOSXEXE: return "DOSX EXE";
    case PTLIB: return "LIB";
    case PTOS2EXE: return "OS/2 EXE";
    case PTOS2DLL: return "OS/2 DLL";
    case PTWindowsLIB: return "Windows LIB";
    case PTNTLIB: case PTWin95LIB: case PTWin32sLIB: return "NT LIB";
    case PTDOSLIB: return "DOS LIB";
    case PTDOSXLIB: return "DOSX LIB";
    default: return nullptr;
  }
}

// Gives an empty string when the index has no entry, which covers a selection of -1. The buffer
// has one character more than the length for the NUL that LB_GETTEXT writes, and is then cut back
// to the text.
std::string EntryText(HWND list, int index) {
  const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == LB_ERR || n < 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

int Selection(HWND page) { return static_cast<int>(SendDlgItemMessageA(page, kList, LB_GETCURSEL, 0, 0)); }

// The named configurations have no file behind them, so Save is enabled from the first file entry
// on.
void ShowSave(HWND page) { Enable(page, kSave, g_selectedSetIndex >= g_namedSetCount); }

void Fill(HWND page) {
  HWND list = GetDlgItem(page, kList);
  g_namedSetCount = 0;
  const std::string optionFile = GETPROJECTOPTIONSNAME();
  const size_t slash = optionFile.rfind('\\');
  char current[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof current, current);
  // LB_DIR lists the current directory alone. An option file kept in another directory is
  // therefore put in with its full path; one without a directory part, or in the current
  // directory, is left to LB_DIR.
  if (slash != std::string::npos && lstrcmpiA(optionFile.substr(0, slash).c_str(), current) != 0)
    SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(optionFile.c_str()));
  SendMessageA(list, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>("*.OPN"));
  // Inserting at 0 from the last name to the first leaves the names at indexes 0 to 11 in table
  // order and pushes the files below them. LoadOptionSet uses the list index as an index into the
  // table, so nothing may be inserted above them later.
  for (int i = kNamedCount - 1; i >= 0; --i) {
    SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(kNamed[i]));
    ++g_namedSetCount;
  }
  // With an option file in use its entry is selected; otherwise the label is built from the target
  // type and the debug information setting, such as "Debug Win32 DLL". A search without a match
  // gives -1, which clears the selection.
  if (S().optionFileCurrent) {
    const int at = FindOptionSetEntry(list, g_currentSetName.c_str(), GETPROJECTDIRECTORY());
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SetDlgItemTextA(page, kCurrentName, g_currentSetName.c_str());
    g_selectedSetIndex = at;
  } else if (const char* kind = KindLabel(EditedOpt().targetType)) {
    const bool debug = EditedOpt().debug.debugInfo != 0;
    // No debug label exists for an OS/2 DLL: its debug set is shown as its release one.
    const std::string label = std::string(debug && EditedOpt().targetType != PTOS2DLL ? "Debug " : "Release ") + kind;
    const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(label.c_str()));
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SetDlgItemTextA(page, kCurrentName, label.c_str());
  }
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // Without a remembered index the selection just made is taken over. A remembered one wins over
  // the label's entry and is cut to the list's end, as there may be fewer files than before: index
  // 17 in a list of 15 becomes 14.
  if (g_selectedSetIndex < 0) {
    g_selectedSetIndex = Selection(page);
  } else {
    if (g_selectedSetIndex >= count) g_selectedSetIndex = count - 1;
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(g_selectedSetIndex), 0);
  }
  ShowSave(page);
}

// Changes no options itself: it records what was picked and notifies the dialog. LoadOptionSet
// later reads g_loadIndex and g_loadSetName, so both must be set before the message goes out.
void Load(HWND page) {
  g_selectedSetIndex = Selection(page);
  if (g_selectedSetIndex < 0) return;
  g_loadIndex = g_selectedSetIndex < g_namedSetCount ? g_selectedSetIndex : -1;
  g_loadSetName = EntryText(GetDlgItem(page, kList), g_selectedSetIndex);
  SetDlgItemTextA(page, kCurrentName, g_loadSetName.c_str());
  // Posted and not sent, so that this page's own message handler has returned before the dialog
  // starts to rebuild the pages.
  PostMessageA(GetParent(page), WM_TD_OPTIONSETCHANGED, 1, 0);
}

// The text of the selected entry is used as the file name, whether it came from LB_DIR as a bare
// name or was added as a full path.
void Save(HWND page) {
  const int sel = Selection(page);
  if (sel < 0) return;
  const std::string name = EntryText(GetDlgItem(page, kList), sel);
  if (name.empty()) return;
  const bool saved = roster::SaveOptionFile(name.c_str());
  S().optionFileCurrent = 1;
  ShowCaptionStatus(saved ? "Options saved." : "Options not saved.", saved ? 1 : 3);
}

void Create(HWND page) {
  // The name dialog leaves its result in g_createdName and ends with 1 for OK. Any other result,
  // or an empty name, creates nothing.
  const INT_PTR ok = DialogBoxParamA(S().moduleInstance, "DLG_OPSETNAME", page, OpNameMsgProc, 0);
  g_currentSetName = GETPROJECTOPTIONSNAME();
  if (ok != 1 || g_createdName.empty()) return;
  HWND list = GetDlgItem(page, kList);
  // A name that is already an entry's (compared whole, without case) makes nothing.
  if (SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(g_createdName.c_str())) != LB_ERR) {
    ShowCaptionStatus("Options not saved.", 3);
    return;
  }
  // The index the list box returns is used for the selection, since a sorting list may place the
  // string elsewhere than at the end.
  const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_createdName.c_str()));
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  g_selectedSetIndex = static_cast<int>(at);
  ShowSave(page);
  SetDlgItemTextA(page, kCurrentName, g_createdName.c_str());
  if (!roster::SaveOptionFile(g_createdName.c_str())) {
    ShowCaptionStatus("Options not saved.", 3);
    return;
  }
  // Only a file that was written becomes the project's option file.
  S().optionFileCurrent = 1;
  SETPROJECTOPTIONSNAME(g_createdName.c_str());
  g_currentSetName = g_createdName;
  UPDATECURRENTPROJECT(8);
  UPDATEPROJECT();
  ShowCaptionStatus("Options created and saved.", 1);
}

// A chosen file goes the same way as a selected one: its entry is found or added, selected, and
// handed to Load.
void Browse(HWND page) {
  char path[MAX_PATH] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = page;
  // Pairs of description and pattern, each ended by a NUL. The literal's own terminator supplies
  // the second NUL that closes the filter.
  ofn.lpstrFilter = "Option Sets (*.OPN)\0*.OPN\0All Files (*.*)\0*.*\0";
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  ofn.lpstrTitle = "Option Set";
  if (!GetOpenFileNameA(&ofn) || !FileReallyExists(path)) return;
  HWND list = GetDlgItem(page, kList);
  // Finds a file of the project directory even where LB_DIR listed it by its bare name, which
  // avoids a second entry for it.
  int at = FindOptionSetEntry(list, path, GETPROJECTDIRECTORY());
  if (at < 0) {
    at = static_cast<int>(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path)));
    SetDlgItemTextA(page, kCurrentName, path);
  }
  // Load reads the list's selection, so the entry must be selected first.
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  Load(page);
}

}  // namespace optset_page

// Removes every define "_DEBUG" given with a value, whole, from a defines text whose entries are
// separated by blanks or ";" (the entries after it stay).
void RemoveValuedDebugDefine(char* defines) {
  std::string out;
  const char* p = defines;
  while (*p) {
    // Each entry is taken with the separators after it, and both are dropped together:
    // "WIN32;_DEBUG=1;STRICT" becomes "WIN32;STRICT". A plain "_DEBUG" and a name such as
    // "MY_DEBUG=1" do not start with "_DEBUG=" and stay.
    const char* start = p;
    while (*p && *p != ' ' && *p != ';') ++p;
    const std::string token(start, p);
    const char* separators = p;
    while (*p == ' ' || *p == ';') ++p;
    if (token.rfind("_DEBUG=", 0) == 0) continue;
    out += token;
    out.append(separators, p);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == ';')) out.pop_back();
  // Fits the caller's buffer, because text is only left out and the result cannot be longer than
  // what was there.
  std::strcpy(defines, out.c_str());
}

// Copies the whole option set and its variable part in one direction, then adjusts the _DEBUG
// define to suit the target. It works on the dialog's working sets and does nothing unless all
// four parts exist.
void CopyOptionSection(bool toRelease) {
  tagALL_OPT* release = WorkingSetOpt(0);
  tagALL_OPT* debug = WorkingSetOpt(1);
  tagALL_VAROPT* releaseVar = WorkingSetVarOpt(0);
  tagALL_VAROPT* debugVar = WorkingSetVarOpt(1);
  if (!release || !debug || !releaseVar || !debugVar) return;
  // The structure copies overwrite this field too. Both values are kept from before the copy and
  // put back afterwards, so each set still says which section it is.
  const uint16_t releaseWord = release->isDebugSet, debugWord = debug->isDebugSet;
  if (toRelease) {
    *release = *debug;
    *releaseVar = *debugVar;
    RemoveValuedDebugDefine(releaseVar->Text(varopt::kDefines));
  } else {
    *debug = *release;
    *debugVar = *releaseVar;
    ADDGIVENDEFINE(debugVar, "_DEBUG=1");
  }
  release->isDebugSet = releaseWord;
  debug->isDebugSet = debugWord;
  // The mark collects over several copies, so copying one way and then the other reports both
  // sets.
  optset_page::g_copiedSets |= toRelease ? 1u : 2u;
}

// A copied section changed the options; when it is the set being edited (the project's current
// one), what was built with it is out of date too.
unsigned CopiedSectionChanges() {
  using optset_page::g_copiedSets;
  if (!g_copiedSets) return 0;
  // A copy to the release set gives 0x80000001 while the release set is being edited, but 0x1
  // while the debug set is.
  const unsigned edited = WPO_GetCurrent() ? 2u : 1u;
  return 0x1u | (g_copiedSets & edited ? 0x80000000u : 0u);
}

// Looks for the path as an entry's own text first, then as the project directory joined with an
// entry. With "C:\APP\" as the directory, the entry "TEST.OPN" matches "c:\app\test.opn". The
// result -1 can be passed to LB_SETCURSEL as it is, where it clears the selection.
int FindOptionSetEntry(HWND list, const char* path, const char* projectDirectory) {
  if (!path) return -1;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (lstrcmpiA(optset_page::EntryText(list, i).c_str(), path) == 0) return i;
  const std::string base = projectDirectory ? projectDirectory : "";
  // The join adds no separator, so the directory must bring its own backslash at the end; the
  // shortest accepted is a root such as "C:\".
  if (base.size() < 3 || base.back() != '\\') return -1;
  for (int i = 0; i < count; ++i) {
    const std::string joined = base + optset_page::EntryText(list, i);
    // A longer path would not fit into MAX_PATH together with its NUL.
    if (joined.size() > 259) continue;
    if (lstrcmpiA(joined.c_str(), path) == 0) return i;
  }
  return -1;
}

// Carries out the request that Load recorded, either a named configuration or a file. The result
// is true only when the options were loaded and DEFFILEFOUND agrees as well; after a failed load
// DEFFILEFOUND is not asked.
bool LoadOptionSet() {
  using namespace optset_page;
  bool loaded = true;
  if (g_loadIndex >= 0 && g_namedSetCount > 0) {
    // The first half of the named entries is release and the second debug. Of 12, index 8 is not
    // below 6, so set 1 is altered, with the type at 8 % 6 = 2.
    const int half = g_namedSetCount / 2;
    const int set = g_loadIndex < half ? 0 : 1;
    ALTERPROJECTOPTIONS(0xFFFF, set);
    ALTERPROJECTOPTIONS(kNamedTypes[g_loadIndex % half], set);
    SETDEFAULTPROJECTOPTIONSNAME();
    // A named configuration has no option file, so the flag is cleared and Fill labels the set by
    // its target type.
    S().optionFileCurrent = 0;
    ShowCaptionStatus("Options set.", 1);
  } else if (FileReallyExists(g_loadSetName.c_str()) && PARSEMAKE(g_loadSetName.c_str()) == 0) {
    S().optionFileCurrent = 1;
    SETPROJECTOPTIONSNAME(g_loadSetName.c_str());
    // Read back from the project, so that this name is the one GETPROJECTOPTIONSNAME reports.
    g_currentSetName = GETPROJECTOPTIONSNAME();
    ShowCaptionStatus("Options loaded.", 1);
  } else {
    S().optionFileCurrent = 0;
    ShowCaptionStatus("Options not loaded.", 3);
    loaded = false;
  }
  if (loaded) QUERYSAVEIDEOPTIONS();
  return loaded && DEFFILEFOUND();
}

void SetCurrentSetName(const char* name) { optset_page::g_currentSetName = name ? name : ""; }
const std::string& CurrentSetName() { return optset_page::g_currentSetName; }

// Clears what the page keeps between its windows. The indexes go back to -1 because 0 would stand
// for the first named configuration.
void ResetOptionSetPage() {
  using namespace optset_page;
  g_currentSetName.clear();
  g_loadSetName.clear();
  g_loadIndex = -1;
  g_selectedSetIndex = -1;
  g_namedSetCount = 0;
  g_copiedSets = 0;
  g_createdName.clear();
}

}  // namespace svc::projset

namespace os = svc::projset::optset_page;

INT_PTR CALLBACK ProjOptFMsgProc(HWND page, UINT msg, WPARAM wp, LPARAM) {
  using svc::projset::Answer;
  switch (msg) {
    case WM_INITDIALOG:
      // Fill reads the edited options, so the list stays empty while there are no working sets.
      if (svc::projset::HaveWorkingSets()) os::Fill(page);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case os::kList:
          // Load only posts its request, so the list still exists when the selection is read after
          // it.
          if (HIWORD(wp) == LBN_DBLCLK) os::Load(page);
          os::g_selectedSetIndex = os::Selection(page);
          os::ShowSave(page);
          break;
        case os::kLoad: os::Load(page); break;
        case os::kBrowse: os::Browse(page); break;
        case os::kSave: os::Save(page); break;
        case os::kCreate: os::Create(page); break;
        case os::kToRelease: svc::projset::CopyOptionSection(true); break;
        case os::kToDebug: svc::projset::CopyOptionSection(false); break;
        default: break;
      }
      return TRUE;
    case WM_DESTROY:
      // The parent receives WM_DESTROY before its child windows are destroyed, so the list can
      // still be asked for its selection.
      if (page) os::g_selectedSetIndex = os::Selection(page);
      return TRUE;
    case WM_TD_ANYCHANGES:
      return Answer(page, static_cast<LRESULT>(svc::projset::CopiedSectionChanges()));
    case WM_TD_END: {
      // The copies are reported when wp is 1 and 0 is answered otherwise. The mark is read before
      // it is cleared, and it is cleared in both cases so that the next opening starts without it.
      const unsigned changes = wp == 1 ? svc::projset::CopiedSectionChanges() : 0;
      os::g_copiedSets = 0;
      return Answer(page, static_cast<LRESULT>(changes));
    }
    case WM_TD_QUERYEND:
      return Answer(page, 1);
    default:
      return svc::projset::PageTail(page, msg, wp);
  }
}

INT_PTR CALLBACK OpNameMsgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      // Every way out of the dialog must call EndHostModal before EndDialog to match this call.
      svc::BeginHostModal(dialog);
      CenterDialog(dialog);
      // The same limit of 127 is used when the text is read at OK.
      SendDlgItemMessageA(dialog, os::kNameEdit, EM_LIMITTEXT, 127, 0);
      SetDlgItemTextA(dialog, os::kNameEdit, GETPROJECTOPTIONSNAME());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        // The name is kept here: the project's option file changes only once a file was written.
        os::g_createdName = svc::projset::ItemText(dialog, os::kNameEdit, 127);
        svc::EndHostModal(dialog);
        EndDialog(dialog, 1);
      } else if (LOWORD(wp) == IDCANCEL) {
        // Emptied so that a name from an earlier use of the dialog cannot be taken for a new one.
        os::g_createdName.clear();
        svc::EndHostModal(dialog);
        EndDialog(dialog, 0);
      }
      return TRUE;
    case WM_CLOSE:
      // Closing goes through the Cancel branch, which keeps the clean-up in one place.
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_ENTERIDLE:
      if (svc::S().mainWindow) SendMessageA(svc::S().mainWindow, WM_ENTERIDLE, wp, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

// The New Project wizard "Planwright": four steps (name, type, files, initial settings) on the
// tabbed-dialog framework, whose strip is an owner-drawn list of numbered steps. Finish creates
// the project from what the pages collected, or starts the application generator and waits for
// the project it hands over.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "combo.h"
#include "concierge.h"
#include "fnamutil.h"
#include "projpage.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "svc.h"
#include "tabdlg.h"
#include "tabdlg_internal.h"

PF_BEGIN_C
PFAPI INT_PTR CALLBACK PlanwrightSettingsDlgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
// The two UINT_PTR procedures are hooks that run inside an Explorer-less file dialog, so their
// return value tells that dialog whether to go on with a message; the INT_PTR ones serve ordinary
// dialog templates. InitWizard registers each kind through its own call.
PFAPI UINT_PTR CALLBACK PlanwrightNameCDSubDlgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK PlanwrightNewTypeSubDlgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI UINT_PTR CALLBACK AddFilesCDSubDlgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PFAPI INT_PTR CALLBACK DefineStuffSubDlgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp);
PF_END_C

namespace svc::wizard {
namespace {

// kFinish shares the value IDOK with kListFiles below: sent to the wizard it means Finish, sent to
// a file-dialog page it is that dialog's own OK. Which window gets the command decides the
// meaning.
constexpr int kSteps = 1235, kPageArea = 1234, kFinish = IDOK, kPrevious = 111, kNext = 110, kHint = 139;
// These numbers are the old-style file dialog's standard control ids (edt1, lst1, lst2, cmb1,
// cmb2). The dialog's own code finds its controls by them, so they cannot be renumbered here.
constexpr int kName = 1152, kFileList = 1120, kDirList = 1121, kTypes = 1136, kDrives = 1137, kListFiles = IDOK;
constexpr int kNewDirectory = 104, kUseGenerator = 101, kNameNext = 201, kNameFinish = 200;
constexpr int kProjectList = 2001;
constexpr int kDefines = 625, kDefinesLabel = 628, kIncludes = 251, kIncludesLabel = 280, kExcludes = 256,
              kExcludesLabel = 289;
constexpr int kLastStep = 3;
constexpr UINT kRedrawPage = WM_APP + 0x52;
// Posted to the wizard when the generator's window is gone: the wizard ends outside the message
// that noticed it (a control's paint may be sending that one).
constexpr UINT kGeneratorGone = WM_APP + 0x53;
// While the generator runs the wizard looks for its window at this timer too, as nothing else may
// come to the wizard once that window has gone.
constexpr UINT_PTR kGeneratorTimer = 0x5EED;
constexpr UINT kGeneratorCheckMs = 250;

// The index is the step number and must agree with the order in which InitWizard creates the tabs
// and with kHints. DrawStep fetches a text into 80 bytes with a message that takes no length, so a
// text with its leading '!' must stay below 80 characters.
constexpr const char* kStepTexts[] = {"1. Name project", "2. Set project type", "3. Add files to project", "4. Initial settings"};
constexpr const char* kHints[] = {
    "Type a name for your project and either press Next, or check Use Seedwright and press Finish.",
    "Choose the type of project you would like to create and press Next.",
    "If you would like to add existing files to the project, add them here.  When done, press Next.",
    "Set your include path, specify any defines, and press Finish",
};

// The state of the one wizard that can be open.
struct Wizard {
  HWND window = nullptr;
  // A heap copy of the current project's options, made by InitWizard and freed at WM_DESTROY. The
  // type page edits this copy, and the project's own options stay as they were until Finish, which
  // is what lets TypeChanges compare the two.
  tagALL_OPT* allOpt = nullptr;
  // The configuration chosen on the type page, held beside allOpt because TypeStore writes it here
  // and not into allOpt->isDebugSet.
  int debug = 0;
  LBSaveRecord fileList{};
  char defFile[260] = "";
  char includeText[1024] = "";
  char excludeText[1024] = "";
  char definesText[256] = "";
  char projectPath[260] = "";
  bool projectExists = false;
  // Kept up to date while the user types and worked out again from the stored path when the name
  // page is destroyed; the end-of-wizard questions read the later value.
  bool nameIsPattern = false;
  bool useGenerator = false;
  bool generatorRunning = false;
  HBITMAP logo = nullptr;  // loaded at the first paint, deleted when the wizard closes
  // An id rather than a handle: StartGenerator closes its handles before it returns, and
  // FindGeneratorWindow needs just the id to match windows.
  DWORD generatorProcess = 0;
  int itemHeight = 0;
  char nameFilter[1025] = "";
  char addFilter[1025] = "";
  CDSTATE nameCd{};
  CDSTATE addCd{};
  // The pages' own state.
  int namePendingFocus = 0;
  // The control that gets the focus when the page is next built. A refused Finish sets it, since
  // the page may not exist at that moment, and WM_INITDIALOG uses it once and clears it.
  int definesPendingFocus = 0;
  // At 0 or below the exclude field follows the include field; at 1 the user has edited it and it
  // is left alone. It dips to -1 while the page itself writes the exclude field.
  int excludeEdited = 0;
  // True just while the add-files page passes an OK on to the file dialog, so that its hook does
  // not turn that OK into Add again.
  bool forwardingOk = false;
};
Wizard W;

HINSTANCE Instance() { return S().moduleInstance; }
void BeginModal(HWND dialog) { BeginHostModal(dialog); }
void EndModal(HWND dialog) { EndHostModal(dialog); }
// Null before InitWizard has stored the pointer and again after WM_DESTROY has cleared it, so
// callers test the result before they use it.
TABDLG* Tabs(HWND wizard) { return wizard ? reinterpret_cast<TABDLG*>(GetWindowLongPtrA(wizard, DWLP_USER)) : nullptr; }
bool IsJava(int type) { return type == PTJAVAAPPLICATION || type == PTJAVAAPPLET; }
// Editions other than the C++ one count as Java whatever the type; in the C++ edition the type
// chosen so far decides.
bool JavaWizard() { return !roster::IsCppEdition() || (W.allOpt && IsJava(W.allOpt->targetType)); }
const tagALL_OPT* CurrentOptions() { return static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS()); }
void Box(const char* text, UINT style) {
  MessageBoxA(S().mainWindow, text, ProductCaption(), style | MB_TASKMODAL);
}
// Room counts characters without the terminator, so longer text is cut to exactly that many. A
// caller that must know whether text was cut compares the size with the room it gave.
std::string Text(HWND page, int id, int room) {
  std::string text(static_cast<size_t>(room) + 1, '\0');
  const int n = GetDlgItemTextA(page, id, text.data(), room + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// The hint is painted on the wizard's own surface by PaintHint and can run past its control, so
// the area reaches from the left edge to 200 pixels beyond the control and starts 20 above it. The
// background is erased because the text is drawn transparently and would otherwise overlay the
// previous hint.
void InvalidateStepHint() {
  if (!W.window) return;
  RECT r;
  HWND hint = GetDlgItem(W.window, kHint);
  if (!hint || !GetWindowRect(hint, &r)) return;
  POINT a{r.left, r.top - 20}, b{r.right + 200, r.bottom};
  ScreenToClient(W.window, &a);
  ScreenToClient(W.window, &b);
  RECT area{0, a.y, b.x, b.y};
  InvalidateRect(W.window, &area, TRUE);
}

// Steps 2 to 4 disabled ('!' before their text) while the generator box is checked.
void SetGeneratorMode(HWND wizard, bool on) {
  HWND steps = GetDlgItem(wizard, kSteps);
  // Deleting the selected entry drops the list box's selection, so it is read before the texts are
  // exchanged and set again afterwards.
  const LRESULT sel = SendMessageA(steps, LB_GETCURSEL, 0, 0);
  for (int i = 1; i <= kLastStep; ++i) {
    const std::string text = on ? std::string("!") + kStepTexts[i] : kStepTexts[i];
    // A list box cannot change a text in place. Deleting and inserting at the same index keeps the
    // order, on which the match between strip index and step number depends.
    SendMessageA(steps, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
    SendMessageA(steps, LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (sel != LB_ERR) SendMessageA(steps, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
  TABDLG* tabs = Tabs(wizard);
  EnableWindow(GetDlgItem(wizard, kNext), !on && tabs && tabs->curSel < kLastStep ? TRUE : FALSE);
}

// The wizard goes to the middle of the screen, or of the main window when that is at least as
// large in both directions. With a main window from 100 to 1100 and a wizard 600 wide, left is 100
// + (1001 - 600) / 2 = 300.
void CenterWizard(HWND wizard) {
  RECT me, main{};
  GetWindowRect(wizard, &me);
  const int w = me.right - me.left, h = me.bottom - me.top;
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int left = (sw - w) / 2, top = (sh - h) / 2;
  if (S().mainWindow && GetWindowRect(S().mainWindow, &main) && sh > 200 && main.right - main.left >= w &&
      main.bottom - main.top >= h) {
    left = main.left + (main.right - main.left + 1 - w) / 2;
    top = main.top + (main.bottom - main.top + 1 - h) / 2;
  }
  SetWindowPos(wizard, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the name page's rules ----

bool IsPatternName(const char* text) {
  if (!text || !*text) return false;
  // A wildcard or a bare drive such as "C:" names a place to list and not a project;
  // "C:\work\demo.prj" passes as a name, since its colon is not the last character.
  return std::strpbrk(text, "*?") || text[std::strlen(text) - 1] == ':';
}
bool IsDirectoryName(const char* path) {
  const DWORD a = path && *path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The path of the directory list's entries from the first to the selected one.
std::string DirectoryListPath(HWND page) {
  HWND list = GetDlgItem(page, kDirList);
  const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
  std::string path;
  // With no selection sel is LB_ERR, which is -1, so the loop does not run and the path stays
  // empty.
  for (LRESULT i = 0; i <= sel; ++i) {
    const LRESULT len = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    // LB_GETTEXT takes no buffer size, so the length is checked before the text goes into the
    // 40-byte buffer; a longer entry ends the path there.
    if (len < 0 || len > 32) break;
    char entry[40] = "";
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
    if (path.size() + std::strlen(entry) + 1 > 259) break;
    path += entry;
    // The first entry is the root and brings its own backslash, and the selected one ends the
    // path. "c:\", "work" and a selected "app" therefore give "c:\work\app".
    if (i != 0 && i != sel) path += '\\';
  }
  return path;
}

// Tells whether OK belongs to the control with the focus and not to the typed name: a directory is
// selected that is not the current one, or the type or drive list is dropped down. Both
// file-dialog pages ask this before they treat OK as an answer.
bool OkShouldNavigate(HWND page) {
  HWND focus = GetFocus();
  const int id = focus && GetParent(focus) == page ? GetDlgCtrlID(focus) : 0;
  if (id == kDirList) {
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof current, current);
    return lstrcmpiA(DirectoryListPath(page).c_str(), current) != 0;
  }
  if (id == kTypes || id == kDrives) return SendMessageA(focus, CB_GETDROPPEDSTATE, 0, 0) != 0;
  return false;
}

// Runs on each change that can alter the meaning of the name, and refreshes the two flags and the
// default button together. The generator box is looked at first: checked, it makes the page's
// Finish the default even for "*.prj"; unchecked, "*.prj" selects the list button and "demo"
// selects Next.
void UpdateNameDefaults(HWND page) {
  const std::string name = Text(page, kName, 259);
  W.nameIsPattern = IsPatternName(name.c_str()) || IsDirectoryName(name.c_str()) || OkShouldNavigate(page);
  W.useGenerator = Checked(page, kUseGenerator);
  EnableWindow(GetDlgItem(page, kListFiles), W.nameIsPattern ? TRUE : FALSE);
  const int id = W.useGenerator ? kNameFinish : W.nameIsPattern ? kListFiles : kNameNext;
  PostMessageA(page, DM_SETDEFID, static_cast<WPARAM>(id), 0);
  // Enter may also be handled by the wizard around the page, so its default moves to Next unless
  // the page is about to list files.
  if (id != kListFiles && W.window) PostMessageA(W.window, DM_SETDEFID, kNext, 0);
}

// Compares the bare name, without folder, drive and last extension and in lower case:
// "C:\work\CON.prj" becomes "con" and matches, while "console.prj" does not.
bool ReservedDeviceName(const char* path) {
  static const char* const kDevices[] = {"con", "aux", "com1", "com2", "com3", "com4", "lpt1", "lpt2", "lpt3", "prn", "nul", "clock$"};
  std::string base = path ? path : "";
  const size_t slash = base.find_last_of("\\/:");
  if (slash != std::string::npos) base.erase(0, slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* d : kDevices)
    if (base == d) return true;
  return false;
}

bool AskOverwrite(const char* format, const char* path) {
  // Holds the question and a path of up to 259 characters; snprintf cuts anything beyond that. The
  // format must have exactly one %s.
  char text[400];
  std::snprintf(text, sizeof text, format, path);
  return MessageBoxA(S().mainWindow, text, ProductCaption(), MB_OKCANCEL | MB_ICONQUESTION | MB_TASKMODAL) != IDCANCEL;
}

// Asks about the makefile first and the project second; Cancel on either one stops Finish and
// leaves both files untouched, as nothing has been written yet.
bool ConfirmOverwrite() {
  std::string makefile = W.projectPath;
  // The dot counts as the start of an extension just when it follows the last backslash.
  // "C:\v1.2\demo.prj" gives "C:\v1.2\demo.mak", and the dot in the folder is never taken for one.
  const size_t dot = makefile.rfind('.');
  const size_t slash = makefile.find_last_of('\\');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) makefile = makefile.substr(0, dot) + ".mak";
  if (GetFileAttributesA(makefile.c_str()) != INVALID_FILE_ATTRIBUTES &&
      !AskOverwrite("Make file \"%s\" already exists. Overwrite?", makefile.c_str()))
    return false;
  if (W.projectExists && !AskOverwrite("Project \"%s\" already exists. Overwrite?", W.projectPath)) return false;
  return true;
}

// A file-dialog page's start in its holder (both file-dialog pages).
CDSTATE* StartFilePage(HWND page, LPARAM lp, bool* first) {
  // The file dialog hands its OPENFILENAME to the hook with WM_INITDIALOG, and lCustData in it
  // leads to the state of this tab, which outlives the page window.
  auto* cd = reinterpret_cast<CDSTATE*>(reinterpret_cast<OPENFILENAMEA*>(lp)->lCustData);
  HWND holder = cd->tabDlg->hwndSubDlg;
  // A page is a plain child: neither the caption nor the modal frame of the file dialog's
  // template (the frame is in the extended style too; left there it draws its edges inside the
  // page area).
  SetWindowLongA(page, GWL_STYLE,
                 (GetWindowLongA(page, GWL_STYLE) & ~static_cast<LONG>(WS_POPUP | WS_CAPTION | DS_MODALFRAME)) | WS_CHILD);
  SetWindowLongA(page, GWL_EXSTYLE, GetWindowLongA(page, GWL_EXSTYLE) & ~static_cast<LONG>(WS_EX_DLGMODALFRAME));
  SetParent(page, holder);
  *first = cd->pageData == 0;
  // pageData is 0 until the page has been shown for the first time. The state's own address then
  // serves as the nonzero mark, which the WM_DESTROY handlers also test before they store
  // anything.
  if (*first) {
    SubDialogCDBegin(cd, page);
    cd->pageData = reinterpret_cast<LONG_PTR>(cd);
  } else {
    SubDialogCDResume(cd, page);
  }
  SetWindowLongPtrA(page, DWLP_USER, cd->pageData);
  RECT r;
  GetWindowRect(page, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  // The file dialog's template is taller than the page area: the page stays inside the area
  // (whatever lies beyond is hidden), off the wizard's buttons below it.
  if (HWND area = GetDlgItem(cd->tabDlg->hwndSelf, kPageArea)) {
    RECT a;
    GetWindowRect(area, &a);
    width = std::min(width, static_cast<int>(a.right - a.left) - cd->tabDlg->xOffset);
    height = std::min(height, static_cast<int>(a.bottom - a.top) - cd->tabDlg->yOffset);
  }
  SubDialogSize(page, width, height);
  SubDialogPosition(cd->tabDlg, holder);
  // Moves the page to its holder's origin. SWP_FRAMECHANGED is needed because Windows keeps using
  // the old frame measurements after a style change until it is told to recompute them.
  SetWindowPos(page, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // Drawn whole once the file dialog shows it in its new place.
  PostMessageA(page, kRedrawPage, 0, 0);
  InvalidateStepHint();
  return cd;
}

// ---- the add-files page's rules ----

int CheckWizardFile(const char* name) {
  // An answer of 0 keeps the file out of the project list, 1 lets it in. Files other than .def
  // need no more than this first check; a .def file is also parsed, and refused when the wizard's
  // type is Java or the parse fails.
  if (!CheckProjectFile(name)) return 0;
  const char* dot = std::strrchr(name, '.');
  if (!dot || lstrcmpiA(dot, ".def") != 0) return 1;
  if (!W.allOpt || IsJava(W.allOpt->targetType)) return 0;
  ShowCaptionStatus("Parsing def file.", 1);
  SETDEFFILEFOUND(1);
  roster::SetProjectDefFile(name);
  const int parsed = PARSEDEFFILE(name);
  if (atrium::sIDEServices* r = S().services; r && r->pfnRebuildCaption) r->pfnRebuildCaption(0, 0, 0, 0, 0);
  if (!parsed) return 0;
  const tagALL_OPT* current = CurrentOptions();
  // Parsing can change the type of the current project's options. The wizard's copy then takes the
  // new type over and the target choice is reloaded from it, otherwise Finish would commit the
  // type selected before.
  if (current && current->targetType != W.allOpt->targetType) {
    W.allOpt->targetType = current->targetType;
    LoadTargetChoice(W.allOpt, W.debug);
    ShowCaptionStatus("Changed project type.", 1);
  }
  return 1;
}

// Searches from the end, so with several .def files the one lowest in the list wins. defFile is
// reset first and stays so when none is found.
void FindLastDefFile(HWND page) {
  W.defFile[0] = 0;
  HWND list = GetDlgItem(page, kProjectList);
  for (LRESULT i = SendMessageA(list, LB_GETCOUNT, 0, 0) - 1; i >= 0; --i) {
    char entry[260] = "";
    // LB_GETTEXT copies without a limit, so an entry that would not fit the buffer with its
    // terminator is passed over.
    if (SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof entry)) continue;
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
    const char* dot = std::strrchr(entry, '.');
    if (dot && lstrcmpiA(dot, ".DEF") == 0) {
      lstrcpynA(W.defFile, entry, sizeof W.defFile);
      return;
    }
  }
}

bool FileListHasEntries() { return W.fileList.count > 0; }

// The folder keeps its trailing backslash: "C:\work\demo.prj" gives "C:\work\". The name page must
// have stored its path before this is asked.
std::string ProjectDirectory() {
  std::string dir = W.projectPath;
  const size_t slash = dir.find_last_of('\\');
  return slash == std::string::npos ? dir : dir.substr(0, slash + 1);
}

// ---- the defines page's rules ----

int DotEntriesRemoved(char* list) {
  // Edits the list in place and drops entries that are a lone dot, with or without blanks around
  // it. The result is 1 when the last entry was one and was cut off, else 0. For ".;inc;." the
  // first dot goes by shifting, leaving "inc;.", then the last is cut, leaving "inc;" and the
  // answer 1; the next call answers 0.
  if (!list || !*list) return 0;
  char* entry = list;
  for (;;) {
    char* end = std::strchr(entry, ';');
    char* p = entry;
    while (*p == ' ' || *p == '\t') ++p;
    bool dot = *p == '.';
    if (dot) {
      ++p;
      while (*p == ' ' || *p == '\t') ++p;
      // An entry counts just when nothing but blanks follows its dot up to the semicolon or the
      // end, so ".\inc" and ".." stay.
      dot = end ? p == end : *p == 0;
    }
    if (dot && end) {
      // The ranges overlap, hence memmove, and the extra byte carries the terminator. The entry
      // pointer stays put, as the next entry now begins at the same place.
      std::memmove(entry, end + 1, std::strlen(end + 1) + 1);
      continue;
    }
    if (dot) {
      *entry = 0;
      return 1;
    }
    if (!end) return 0;
    entry = end + 1;
  }
}

// Bit 8 asks Finish to store the three texts. Changed defines add 16, for which
// CreateWizardProject makes one more update call. Without an option record to compare with,
// nothing counts as changed.
unsigned DefinesChanges() {
  const tagALL_VAROPT* v = GETPROJECTALLVAROPTIONS();
  if (!v) return 0;
  unsigned bits = 0;
  if (lstrcmpiA(W.includeText, v->Text(varopt::kIncludeDirs)) != 0) bits |= 8;
  if (lstrcmpiA(W.excludeText, v->Text(varopt::kParserText)) != 0) bits |= 8;
  if (lstrcmpiA(W.definesText, v->Text(varopt::kDefines)) != 0) bits |= 8 | 16;
  return bits;
}

// ---- the type page's rules ----

unsigned TypeChanges() {
  const tagALL_OPT* c = CurrentOptions();
  if (!c || !W.allOpt) return 0;
  const tagALL_OPT& o = *W.allOpt;
  unsigned bits = 0;
  // Bit 2 inside this value is what makes Finish commit the target choice, so a changed type alone
  // is enough for that.
  if (o.targetType != c->targetType) bits |= 0x100002;
  // Only these library bits, together 0x37, are set by the wizard. A difference in another bit of
  // the word is not a change made here, and CommitTargetChoice masks the same five.
  constexpr uint32_t kUses = 1u | 2u | 4u | 16u | 32u;
  if ((o.libraryFlags & kUses) != (c->libraryFlags & kUses)) bits |= 2;
  if (o.buildable != c->buildable || o.autoParse != c->autoParse || o.parseSystemFiles != c->parseSystemFiles ||
      o.charSet != c->charSet || (c->isDebugSet != 0) != (W.debug != 0) ||
      std::strncmp(o.java.javaText, c->java.javaText, sizeof o.java.javaText) != 0)
    bits |= 2;
  return bits;
}

// ---- Finish ----

// The target choice record committed to both option sets of the new project.
void CommitTargetChoice() {
  const TargetChoice& choice = CurrentTargetChoice();
  const int previous = GetCurrentOptionIndex();
  for (int set = 0; set < 2; ++set) {
    // The index decides which option set the calls below return, so it is set before the options
    // are fetched.
    SETCURRENTOPTIONINDEX(set);
    auto* o = const_cast<tagALL_OPT*>(CurrentOptions());
    if (!o) continue;
    const int oldType = o->targetType;
    o->targetType = choice.targetType;
    // Replaces the five library bits and keeps the rest: flags 0x0A with uses 5 become 0x08 | 5 =
    // 0x0D.
    o->libraryFlags = (o->libraryFlags & ~(1u | 2u | 4u | 16u | 32u)) | choice.uses;
    o->buildable = choice.allowProjectToBeBuilt;
    o->autoParse = choice.automaticallyParse;
    // The choice records skipping and the option records parsing, so the value is turned round.
    o->parseSystemFiles = choice.skipSystemFiles ? 0 : 1;
    o->charSet = static_cast<uint16_t>(choice.characterType);
    short os = 0, target = 0;
    GetButtonsFromProjType(choice.targetType, &os, &target);
    o->projectHalf1 = static_cast<uint16_t>(os);
    o->projectHalf2 = static_cast<uint16_t>(target);
    // The old type was saved before targetType was overwritten, as this comparison needs it. The
    // further adjustment runs just for a set whose type really changed.
    if (oldType != choice.targetType) ALTERPROJECTOPTIONS(choice.targetType, set);
    SetTargetRequiredValues(o, GETPROJECTALLVAROPTIONS(), 0);
  }
  // Set 0 is release and set 1 is debug. The project is left on the configuration the user chose,
  // not on the one that was current before.
  SETCURRENTOPTIONINDEX(choice.release ? 0 : 1);
  (void)previous;
  UPDATECURRENTPROJECT(0x1C);
}

void AddWizardFiles(bool defFound) {
  // The module-definition file is added after the listed files: the one found in the list if there
  // is one, else the one the project model names, if any.
  std::string def = W.defFile;
  if (!defFound) def = roster::ProjectDefFile() ? roster::ProjectDefFile() : "";
  Trace("MARKPROJECTFILES");
  MARKPROJECTFILES();
  for (int i = 0; i < W.fileList.count; ++i)
    if (W.fileList.items[i]) {
      Trace("ADDPROJECTFILE \"%s\"", W.fileList.items[i]);
      ADDPROJECTFILE(W.fileList.items[i]);
    }
  if (!def.empty()) {
    Trace("ADDPROJECTFILE \"%s\"", def.c_str());
    ADDPROJECTFILE(def.c_str());
  }
  Trace("SWEEPPROJECTFILES");
  SWEEPPROJECTFILES();
}

// The flags are the pages' answers combined: 1 creates the project, 2 commits the target choice, 4
// adds the files, 8 stores the texts and 16 reports changed defines. The project has to be created
// first, because everything after it writes to the options of the current project.
void CreateWizardProject(unsigned flags) {
  Trace("project wizard: finish, flags 0x%X", flags);
  if (flags == 0) return;
  bool defFound = false;
  // The name was noted when the add-files page was put away, so it counts just while the file is
  // still in the list.
  if (W.defFile[0] && LBFind(&W.fileList, W.defFile) >= 0) {
    defFound = true;
    SETDEFFILEFOUND(1);
  } else {
    W.defFile[0] = 0;
  }
  roster::SetProjectDefFile(W.defFile);
  if (flags & 1) {
    const int java = IsJava(GetChosenTargetType()) ? 1 : 0;
    char path[260];
    lstrcpynA(path, W.projectPath, sizeof path);
    Trace("CREATENEWPROJECT(\"%s\", 0, 1, 0, 0, %d)", path, java);
    // Without a new project the current options would still be those of another one, so a failure
    // returns before anything is written to them.
    if (!CREATENEWPROJECT(path, 0, 1, 0, 0, java)) {
      LBDestruct(&W.fileList);
      return;
    }
    // The makefile links a C/C++ project with its module-definition file: the new project's is
    // written with the project, or the project could not be built.
    if (!java && !W.defFile[0]) UPDATECURRENTPROJECT(2);
  }
  // The two halves hold the platform and target that belong to the type. They are derived from it
  // again here, so that they agree even when the target choice is not committed below.
  if (auto* o = const_cast<tagALL_OPT*>(CurrentOptions())) {
    short os = 0, target = 0;
    GetButtonsFromProjType(o->targetType, &os, &target);
    o->projectHalf1 = static_cast<uint16_t>(os);
    o->projectHalf2 = static_cast<uint16_t>(target);
  }
  const int previous = GetCurrentOptionIndex();
  if (flags & 8) {
    // The texts go into both the release and the debug set; the index is put back afterwards
    // because the steps that follow work on the current set.
    for (int set = 0; set < 2; ++set) {
      SETCURRENTOPTIONINDEX(set);
      if (tagALL_VAROPT* v = GETPROJECTALLVAROPTIONS()) {
        v->SetText(varopt::kIncludeDirs, W.includeText);
        v->SetText(varopt::kParserText, W.excludeText);
        v->SetText(varopt::kDefines, W.definesText);
      }
    }
    SETCURRENTOPTIONINDEX(previous);
    if (flags & 16) UPDATECURRENTPROJECT(4);
  }
  // Editions other than the C++ one commit their choice even when no page reported a change, since
  // InitWizard may have replaced the type itself.
  if ((flags & 2) || !roster::IsCppEdition()) {
    CommitTargetChoice();
    if (auto* o = const_cast<tagALL_OPT*>(CurrentOptions()); o && W.allOpt)
      std::memcpy(o->java.javaText, W.allOpt->java.javaText, sizeof o->java.javaText);
  }
  if (flags & 4) AddWizardFiles(defFound);
  // Read again here, as CommitTargetChoice may have moved the index to the chosen configuration;
  // restoring the earlier one would undo that.
  const int now = GetCurrentOptionIndex();
  for (int set = 0; set < 2; ++set) {
    SETCURRENTOPTIONINDEX(set);
    if (auto* o = const_cast<tagALL_OPT*>(CurrentOptions())) o->projectWord3 = 1;
  }
  SETCURRENTOPTIONINDEX(now);
  Trace("UPDATECURRENTPROJECT(16)");
  UPDATECURRENTPROJECT(16);
  LBDestruct(&W.fileList);
}

// The application generator beside the services library, given the project's path; 1 when it
// runs (and has become idle), 0 after telling the user it could not be started.
int StartGenerator(HWND owner) {
  char module[MAX_PATH] = "";
  GetModuleFileNameA(Instance(), module, sizeof module);
  char* slash = std::strrchr(module, '\\');
  if (!slash) {
    Trace("project wizard: the services library's folder is unknown");
    return 0;
  }
  // Ends the text after the last backslash, so "C:\App\svc.dll" leaves "C:\App\" and the program's
  // name can simply be appended.
  slash[1] = 0;
  const std::string program = std::string(module) + "sprout.exe";
  char full[MAX_PATH] = "";
  char* filePart = nullptr;
  std::string path = GetFullPathNameA(W.projectPath, sizeof full, full, &filePart) ? full : W.projectPath;
  // A pattern stands for its folder: in "C:\work\*.prj" the star is at index 8 and the backslash
  // before it at 7, so everything from 8 on is erased and "C:\work\" remains.
  if (W.nameIsPattern) {
    const size_t star = path.find('*');
    if (star != std::string::npos && star > 0) {
      const size_t cut = path.rfind('\\', star);
      if (cut != std::string::npos) path.erase(cut + 1);
    }
  }
  // The program by its full path, the project one argument whatever blanks it holds.
  std::string argument = "/PROJECTNAME:" + path;
  std::string command = "\"" + program + "\" \"" + argument + "\"";
  if (command.size() > 535) command.resize(535);
  Trace("project wizard: start \"%s\" with \"%s\"", program.c_str(), argument.c_str());
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_FORCEONFEEDBACK;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
    MessageBoxA(owner, "Cannot run Seedwright", "Error", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return 0;
  }
  W.generatorProcess = process.dwProcessId;
  // Idle within a bounded time (a minute); this thread's messages are served as they come
  // meanwhile, not once a poll ends. The program's quit message (its main window closed
  // meanwhile) ends the wait and is put back for the program's own loop.
  const DWORD started = GetTickCount();
  bool quit = false;
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100 it
  // gives 0x200, which is 512 milliseconds.
  while (!quit && GetTickCount() - started < 60000) {
    // Wakes when the process ends, when a message arrives, or after 50 milliseconds; the last of
    // these lets the idle test below run even when no message comes.
    const DWORD woke = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 50, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) break;  // the generator has already ended
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        Trace("project wizard: quit while the generator starts");
        PostQuitMessage(static_cast<int>(msg.wParam));
        quit = true;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // A zero timeout makes this a poll. WAIT_TIMEOUT means the program is still starting; idle and
    // failure both end the wait, so a process that cannot be waited on does not hold the wizard
    // for the full minute.
    if (!quit && WaitForInputIdle(process.hProcess, 0) != WAIT_TIMEOUT) break;
  }
  // Closing the handles does not end the generator; from here on it is followed by its process id.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}

// Whether the generator's window is still there: a top-level window of the started process whose
// class begins with "Afx:" and whose title is "Seedwright".
BOOL CALLBACK FindGeneratorWindow(HWND window, LPARAM found) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != W.generatorProcess) return TRUE;
  char cls[64] = "", title[64] = "";
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, title, sizeof title);
  if (std::strncmp(cls, "Afx:", 4) == 0 && std::strcmp(title, "Seedwright") == 0) {
    *reinterpret_cast<bool*>(found) = true;
    // FALSE stops EnumWindows at the first match, TRUE goes on to the next window.
    return FALSE;
  }
  return TRUE;
}

// The one way out for Finish, Cancel and the generator. The page is put away while the tab record
// is still reachable, and the dialog is ended last. KillTimer does no harm on the paths that never
// started the timer.
void EndWizard(HWND wizard) {
  KillTimer(wizard, kGeneratorTimer);
  SubDialogSwitch(Tabs(wizard), -1, Instance());
  EndModal(wizard);
  TabDialogEnd(wizard, 1);
}

void CheckGenerator(HWND wizard) {
  if (!W.generatorRunning) return;
  bool found = false;
  EnumWindows(FindGeneratorWindow, reinterpret_cast<LPARAM>(&found));
  if (found) return;
  Trace("project wizard: the generator's window is gone");
  // Cleared before the post, so that messages arriving in between return at the top and the end is
  // posted once.
  W.generatorRunning = false;
  PostMessageA(wizard, kGeneratorGone, 0, 0);
}

// Post is true for Next and Previous, where the strip has to follow the step, and false for a
// click in the strip, which has moved already. LB_SETCURSEL sends no selection notice, so the
// posted message does not come back here.
void ShowStep(HWND wizard, int step, bool post) {
  TABDLG* tabs = Tabs(wizard);
  if (!tabs) return;
  if (post) PostMessageA(GetDlgItem(wizard, kSteps), LB_SETCURSEL, static_cast<WPARAM>(step), 0);
  // Next is off on the last step and also while the generator box is checked, as the remaining
  // steps do not apply then.
  EnableWindow(GetDlgItem(wizard, kNext), step < kLastStep && !W.useGenerator ? TRUE : FALSE);
  EnableWindow(GetDlgItem(wizard, kPrevious), step > 0 ? TRUE : FALSE);
  const int r = SubDialogSwitch(tabs, step, Instance());
  if (r > TD_CANCELLED) SubDialogErrMessage(wizard, r);
}

BOOL CALLBACK DisableChild(HWND child, LPARAM) {
  EnableWindow(child, FALSE);
  return TRUE;
}

// Whether the page shown is a file-dialog page whose dialog runs: a command for the wizard then
// waits until the switch away from it has unwound that dialog's loop.
bool DeferredWhileFileDialogRuns(TABDLG* tabs, WPARAM wp, LPARAM lp) {
  const int shown = tabs->curSel;
  // A tab without a dialog template is a file-dialog page. With no page shown, or an ordinary one,
  // the answer is false and the caller goes on at once.
  if (shown < 0 || shown >= tabs->numTabs || tabs->tabInfo[shown].dlgTemplate || !tabs->hwndSubDlg) return false;
  SubDialogSwitch(tabs, -1, Instance());
  // The whole command is kept in the tab record so that it can be delivered again. By then no page
  // is shown, so the second call gets past this function and does the work.
  tabs->pendingMsg = WM_COMMAND;
  tabs->pendingWParam = wp;
  tabs->pendingLParam = lp;
  return true;
}

void Finish(HWND wizard, WPARAM wp, LPARAM lp) {
  TABDLG* tabs = Tabs(wizard);
  if (!tabs) return;
  // A file-dialog page stores when it is put away; the command comes back once its dialog unwound.
  if (DeferredWhileFileDialogRuns(tabs, wp, lp)) return;
  // The current page's fields have to be stored before the pages are asked, as their answers come
  // from the stored state and not from the controls.
  SubDialogSaveCurrent(tabs);
  // The answer is the index of the page that refuses, or a negative number when all agree.
  const int refused = SubDialogQueryEndAll(tabs);
  if (refused >= 0) {
    PostMessageA(GetDlgItem(wizard, kSteps), LB_SETCURSEL, static_cast<WPARAM>(refused), 0);
    // Switching to no page and then to the refused one builds that page anew, and its
    // WM_INITDIALOG puts the focus on the control its refusal named.
    SubDialogSwitch(tabs, -1, Instance());
    SubDialogSwitch(tabs, refused, Instance());
    return;
  }
  const bool generator = W.useGenerator;
  // The pages get this value as wParam and report changes for 1 alone. With 2, for the generator
  // or Cancel, they end without asking for anything to be written.
  const unsigned flags = static_cast<unsigned>(SubDialogEndAll(tabs, generator ? 2 : 1));
  RememberProjectDirectory(W.nameCd.fileBuffer, W.nameCd.of.nFileOffset);
  if (!generator) {
    CreateWizardProject(flags);
    EndWizard(wizard);
    return;
  }
  SubDialogSwitch(tabs, -1, Instance());
  // The wizard stays open while the generator runs, but its controls are switched off and its
  // procedure ignores commands, so no step can be changed meanwhile.
  EnumChildWindows(wizard, DisableChild, 0);
  W.generatorRunning = StartGenerator(wizard) != 0;
  // Without a generator nothing would ever end the wizard, so a failed start closes it here.
  if (!W.generatorRunning) EndWizard(wizard);
  else SetTimer(wizard, kGeneratorTimer, kGeneratorCheckMs, nullptr);
}

void Cancel(HWND wizard, WPARAM wp, LPARAM lp) {
  TABDLG* tabs = Tabs(wizard);
  if (!tabs) return;
  // The switch away from a running file dialog only ends that dialog: the command comes back once
  // it unwound, and then finds no page shown.
  if (DeferredWhileFileDialogRuns(tabs, wp, lp)) return;
  SubDialogSwitch(tabs, -1, Instance());
  Trace("project wizard: Cancel");
  SubDialogEndAll(tabs, 2);
  W.generatorRunning = false;
  EndWizard(wizard);
}

void PaintHint(HWND wizard) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(wizard, &ps);
  TABDLG* tabs = Tabs(wizard);
  if (tabs) {
    int step = tabs->curSel;
    // Between pages curSel is -1; the hint of the first step is shown then, and the table is never
    // read outside its four entries.
    if (step < 0 || step > kLastStep) step = 0;
    const char* hint = kHints[step];
    if (step == kLastStep && JavaWizard()) hint = "Set your class path, specify any defines, and press Finish";
    RECT r;
    GetWindowRect(GetDlgItem(wizard, kHint), &r);
    POINT p{r.left + 3, r.bottom - 15};
    ScreenToClient(wizard, &p);
    const int mode = SetBkMode(dc, TRANSPARENT);
    HGDIOBJ font = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    TextOutA(dc, p.x, p.y, hint, static_cast<int>(std::strlen(hint)));
    SelectObject(dc, font);
    SetBkMode(dc, mode);
  }
  // The logo at its own size, 12 pixels below the step list.
  if (!W.logo) W.logo = static_cast<HBITMAP>(LoadImageA(Instance(), "PRJLOGO", IMAGE_BITMAP, 0, 0, 0));
  if (W.logo) {
    BITMAP bm{};
    GetObjectA(W.logo, sizeof bm, &bm);
    RECT list;
    GetWindowRect(GetDlgItem(wizard, kSteps), &list);
    POINT at{list.left, list.bottom + 12};
    ScreenToClient(wizard, &at);
    if (HDC memory = CreateCompatibleDC(dc)) {
      HGDIOBJ old = SelectObject(memory, W.logo);
      BitBlt(dc, at.x, at.y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
      // A bitmap must not be selected in a device context that is being deleted, so the old one is
      // put back first.
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  }
  EndPaint(wizard, &ps);
}

void DrawStep(const DRAWITEMSTRUCT* d) {
  // An empty list box asks for its focus to be drawn with item -1, for which there is no text to
  // fetch.
  if (static_cast<int>(d->itemID) < 0) return;
  char text[80] = "";
  SendMessageA(d->hwndItem, LB_GETTEXT, d->itemID, reinterpret_cast<LPARAM>(text));
  // The mark set by SetGeneratorMode is not shown; it turns the text grey and is skipped when
  // drawing.
  const bool disabled = text[0] == '!';
  const char* shown = disabled ? text + 1 : text;
  if (d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const bool selected = (d->itemState & ODS_SELECTED) != 0;
    HBRUSH back = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(d->hDC, &d->rcItem, back);
    DeleteObject(back);
    const COLORREF color = SetTextColor(d->hDC, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int mode = SetBkMode(d->hDC, TRANSPARENT);
    TextOutA(d->hDC, d->rcItem.left, d->rcItem.top, shown, static_cast<int>(std::strlen(shown)));
    SetBkMode(d->hDC, mode);
    SetTextColor(d->hDC, color);
  }
  // DrawFocusRect inverts pixels, so the call for losing the focus removes the frame the earlier
  // one drew. After a full redraw the background has covered the frame, and the focus state brings
  // it back.
  if ((d->itemAction & ODA_FOCUS) || (d->itemState & ODS_FOCUS)) DrawFocusRect(d->hDC, &d->rcItem);
}

bool InitWizard(HWND wizard) {
  W.window = wizard;
  // W is a global that outlives each wizard, so what the last one left behind is reset before any
  // page can read it.
  W.useGenerator = W.nameIsPattern = W.generatorRunning = false;
  W.namePendingFocus = W.definesPendingFocus = W.excludeEdited = 0;
  auto* tabs = static_cast<TABDLG*>(std::calloc(1, TABDLG_SIZE(4)));
  W.allOpt = static_cast<tagALL_OPT*>(std::calloc(1, sizeof(tagALL_OPT)));
  W.includeText[0] = W.excludeText[0] = W.definesText[0] = W.defFile[0] = 0;
  // Either allocation may have failed; free accepts null, so both are released without looking
  // which. allOpt is cleared because the type page tests it before use.
  if (!tabs || !W.allOpt) {
    std::free(tabs);
    std::free(W.allOpt);
    W.allOpt = nullptr;
    SubDialogCancelInit(wizard, TD_NOMEMORY);
    return false;
  }
  tabs->maxTabs = 4;
  tabs->hwndSelf = wizard;
  // No page is shown yet. The value 0 left by calloc would claim that the first one is.
  tabs->curSel = -1;
  tabs->yOffset = 1;
  tabs->xOffset = 1;
  // Without a current project the copy keeps the zeros from calloc.
  if (const tagALL_OPT* current = CurrentOptions()) *W.allOpt = *current;
  LBConstruct(&W.fileList);
  W.debug = W.allOpt->isDebugSet != 0;
  LoadTargetChoice(W.allOpt, W.debug);
  // The Java editions cannot start from a C/C++ type, so the type becomes an applet and the target
  // choice, loaded a moment ago from the old type, is loaded again.
  if (!roster::IsCppEdition() && !IsJava(W.allOpt->targetType)) {
    W.allOpt->targetType = PTJAVAAPPLET;
    LoadTargetChoice(W.allOpt, W.debug);
  }
  SetWindowLongPtrA(wizard, DWLP_USER, reinterpret_cast<LONG_PTR>(tabs));
  BeginModal(wizard);
  CenterWizard(wizard);
  W.nameCd.initialized = 0;
  W.addCd.initialized = 0;
  constexpr DWORD kFlags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST;
  BuildFilterText(W.nameFilter, sizeof W.nameFilter, {42});
  SubDialogCDStateInit(Instance(), tabs, "PLANWRIGHTR_NAME", PlanwrightNameCDSubDlgProc, W.nameFilter, nullptr, kFlags, "PRJ",
                       &W.nameCd);
  SubDialogCreateCDTab(tabs, kStepTexts[0], &W.nameCd);
  if (HDC dc = GetDC(wizard)) {
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(wizard, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // Measured here with the wizard's font because the type page's lists ask for their item height
    // through WM_MEASUREITEM.
    W.itemHeight = tm.tmHeight - 2;
    SelectObject(dc, old);
    ReleaseDC(wizard, dc);
  }
  SubDialogCreateTab(tabs, kStepTexts[1], "PLANWRIGHT_TYPE", PlanwrightNewTypeSubDlgProc, 0);
  if (roster::IsCppEdition())
    BuildFilterText(W.addFilter, sizeof W.addFilter, {56, 42, 38, 39, 40, 41, 43, 44, 48, 49, 45});
  else
    BuildFilterText(W.addFilter, sizeof W.addFilter, {58, 59, 42, 44, 38, 45});
  SubDialogCDStateInit(Instance(), tabs, "PLANWRIGHTR_ADDFILES", AddFilesCDSubDlgProc, W.addFilter, nullptr, kFlags, nullptr,
                       &W.addCd);
  SubDialogCreateCDTab(tabs, kStepTexts[2], &W.addCd);
  SubDialogCreateTab(tabs, kStepTexts[3], "PLANWRIGHTR_DEFINESTUFF", DefineStuffSubDlgProc, 0);
  PostMessageA(GetDlgItem(wizard, kSteps), LB_SETCURSEL, 0, 0);
  // Stands in for a click on step 1: code 1 is LBN_SELCHANGE, so the first page opens by the same
  // path as later ones. Both messages are posted and so handled after initialization has finished,
  // the selection first.
  PostMessageA(wizard, WM_COMMAND, MAKEWPARAM(kSteps, 1), 0);
  return true;
}

}  // namespace
}  // namespace svc::wizard

using namespace svc::wizard;
using svc::S;

// ---- the wizard ----

INT_PTR CALLBACK PlanwrightSettingsDlgProc(HWND wizard, UINT msg, WPARAM wp, LPARAM lp) {
  // Nearly any message is used to notice that the generator has gone. The first and last are left
  // out, as the state is not set up yet or is being taken down.
  if (msg != WM_INITDIALOG && msg != WM_DESTROY && W.window == wizard) CheckGenerator(wizard);
  switch (msg) {
    case WM_INITDIALOG:
      InitWizard(wizard);
      return TRUE;
    case WM_COMMAND: {
      TABDLG* tabs = Tabs(wizard);
      // Swallows commands while the generator runs, which also keeps Cancel and the close box from
      // ending the wizard under it.
      if (!tabs || W.generatorRunning) return TRUE;
      const int id = LOWORD(wp);
      if (id == kSteps && HIWORD(wp) == 1) {
        const LRESULT sel = SendDlgItemMessageA(wizard, kSteps, LB_GETCURSEL, 0, 0);
        if (sel >= 0) ShowStep(wizard, static_cast<int>(sel), false);
      } else if (id == kNext) {
        // Clamped to the last tab, as the lower end is to 0 for Previous, so a command that
        // arrives with its button disabled cannot leave the range.
        ShowStep(wizard, std::min(tabs->curSel + 1, tabs->numTabs - 1), true);
      } else if (id == kPrevious) {
        ShowStep(wizard, std::max(tabs->curSel - 1, 0), true);
      } else if (id == kFinish) {
        Finish(wizard, wp, lp);
      } else if (id == IDCANCEL) {
        Cancel(wizard, wp, lp);
      }
      return TRUE;
    }
    case kGeneratorGone:
      // The message was posted, so the wizard may have been taken down before it arrives; a null
      // tab record means there is nothing left to end.
      if (Tabs(wizard)) EndWizard(wizard);
      return TRUE;
    case WM_TIMER:
      return wp == kGeneratorTimer ? TRUE : FALSE;
    case WM_CLOSE:
      SendMessageA(wizard, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_DESTROY: {
      // The file-dialog states hold a pointer to the tab record, so they are finished before it is
      // freed.
      SubDialogCDDone(&W.nameCd);
      SubDialogCDDone(&W.addCd);
      std::free(Tabs(wizard));
      std::free(W.allOpt);
      W.allOpt = nullptr;
      SetWindowLongPtrA(wizard, DWLP_USER, 0);
      if (W.logo) DeleteObject(W.logo);
      W.logo = nullptr;
      W.window = nullptr;
      SetMultiDialogDone();
      return FALSE;
    }
    case WM_PAINT:
      PaintHint(wizard);
      return TRUE;
    case WM_DRAWITEM:
      if (wp == kSteps) {
        DrawStep(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
      }
      return FALSE;
    case WM_ENTERIDLE:
      if (S().mainWindow) SendMessageA(S().mainWindow, WM_ENTERIDLE, wp, lp);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- step 1: the name ----

UINT_PTR CALLBACK PlanwrightNameCDSubDlgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      bool first = false;
      StartFilePage(page, lp, &first);
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      CheckDlgButton(page, kUseGenerator, W.useGenerator ? BST_CHECKED : BST_UNCHECKED);
      if (W.namePendingFocus) {
        SetFocus(GetDlgItem(page, W.namePendingFocus));
        W.namePendingFocus = 0;
        return FALSE;
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        case kName:
          if (code == EN_CHANGE || code == EN_SETFOCUS) UpdateNameDefaults(page);
          return FALSE;
        // Posted and not sent, because the wizard will put this page away and the page must have
        // returned from its own message first.
        case kNameNext:
          PostMessageA(W.window, WM_COMMAND, kNext, 0);
          return TRUE;
        case kNameFinish:
          PostMessageA(W.window, WM_COMMAND, kFinish, 0);
          return TRUE;
        case kTypes:
          SendDlgItemMessageA(page, kFileList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
          UpdateNameDefaults(page);
          return FALSE;
        case kDrives:
          UpdateNameDefaults(page);
          SendDlgItemMessageA(page, kFileList, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
          return FALSE;
        case kDirList:
          UpdateNameDefaults(page);
          return FALSE;
        case kUseGenerator:
          UpdateNameDefaults(page);
          SetGeneratorMode(W.window, W.useGenerator);
          return FALSE;
        case kNewDirectory: {
          if (!svc::CreateDirectoryDialog(S().mainWindow)) return FALSE;
          char current[MAX_PATH] = "";
          GetCurrentDirectoryA(sizeof current, current);
          // Typing a pattern and pressing OK is how the file dialog is moved to the new directory:
          // "C:\work" becomes "C:\work\*.prj", while the root "C:\" gets no second backslash.
          std::string pattern = current;
          if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
          pattern += "*.prj";
          const std::string kept = Text(page, kName, 258);
          SetDlgItemTextA(page, kName, pattern.c_str());
          SendMessageA(page, WM_COMMAND, IDOK, 0);
          // The name typed before goes back into the field. A text that fills all 258 characters
          // may have been cut, so it is not restored.
          if (!kept.empty() && kept.size() < 258) SetDlgItemTextA(page, kName, kept.c_str());
          return FALSE;
        }
        // FALSE lets the file dialog act on OK, which is wanted for listing or changing directory.
        // A complete name gets TRUE, otherwise the dialog would accept the file and close the
        // page.
        case kListFiles: {
          if (OkShouldNavigate(page)) return FALSE;
          const std::string name = Text(page, kName, 260);
          if (name.empty()) return TRUE;
          return IsPatternName(name.c_str()) || IsDirectoryName(name.c_str()) ? FALSE : TRUE;
        }
        case IDCANCEL:
          return TRUE;
        default:
          return FALSE;
      }
    }
    case kRedrawPage:
      RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return TRUE;
    // The state is taken from the file-dialog record, not from the edit control. The path is made
    // full now, while the current directory is still the one the user was browsing.
    case WM_DESTROY: {
      if (!W.nameCd.pageData) return TRUE;
      char full[MAX_PATH] = "";
      lstrcpynA(W.projectPath, W.nameCd.fileBuffer, sizeof W.projectPath);
      if (GetFullPathNameA(W.projectPath, sizeof full, full, nullptr)) lstrcpynA(W.projectPath, full, sizeof W.projectPath);
      W.nameIsPattern = IsPatternName(W.projectPath);
      // Patterns and folders never count as an existing project, so they bring no overwrite
      // question.
      W.projectExists = !W.nameIsPattern && !IsDirectoryName(W.projectPath) && FileReallyExists(W.projectPath);
      if (page && IsWindow(page)) W.useGenerator = Checked(page, kUseGenerator);
      return TRUE;
    }
    // The page window may be gone when this is asked, so the checks use the stored text. Each
    // refusal names the field for the next WM_INITDIALOG. A name without an extension is accepted;
    // a pattern is refused without a box, unless the generator will run.
    case WM_TD_QUERYEND: {
      const char* text = W.nameCd.editText;
      if (svc::IsReservedDeviceName(text)) {
        const std::string box = std::string(text) + "\nThis file name is a reserved device name.\nPlease choose another name.";
        Box(box.c_str(), MB_OK | MB_ICONEXCLAMATION);
        W.namePendingFocus = kName;
        return 0;
      }
      const char* dot = std::strrchr(text, '.');
      if (dot && lstrcmpiA(dot, ".prj") != 0) {
        Box("Projects must use .prj extension", MB_OK | MB_ICONEXCLAMATION);
        W.namePendingFocus = kName;
        return 0;
      }
      if (W.nameIsPattern && !W.useGenerator) {
        W.namePendingFocus = kName;
        return 0;
      }
      if (!W.useGenerator && !ConfirmOverwrite()) {
        W.namePendingFocus = kName;
        return 0;
      }
      return 1;
    }
    case WM_TD_END: {
      // Flag 1 makes Finish create the project; a pattern never asks for that.
      const UINT_PTR answer = wp == 1 && !W.nameIsPattern ? 1 : 0;
      if (page && IsWindow(page)) SetWindowLongPtrA(page, DWLP_USER, 0);
      return answer;
    }
    case WM_CLOSE:
      DestroyWindow(page);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- step 2: the type ----

namespace {
namespace ps = svc::projset;

void UpdateJavaField(HWND page) { ps::ShowJavaField(page, W.allOpt->targetType); }

void TypeFill(HWND page) {
  SendDlgItemMessageA(page, ps::kJavaField, EM_LIMITTEXT, 259, 0);
  ps::FillTargetControls(page, *W.allOpt, W.debug != 0);
  InvalidateStepHint();
}

void TypeStore(HWND page) {
  tagALL_OPT& o = *W.allOpt;
  const int os = ps::SelectedData(page, ps::kPlatformList), target = ps::SelectedData(page, ps::kTargetList);
  // A pair of selections that makes no type is ignored, and the type stored before remains.
  if (ProjTypeOfButtons(os, target) >= 0) {
    o.targetType = ProjTypeOfButtons(os, target);
    o.projectHalf1 = static_cast<uint16_t>(os);
    o.projectHalf2 = static_cast<uint16_t>(target);
  }
  for (const ps::Box& b : ps::kUsesBoxes) o.libraryFlags = Checked(page, b.id) ? o.libraryFlags | b.bit : o.libraryFlags & ~b.bit;
  W.debug = Checked(page, ps::kDebug) ? 1 : 0;
  o.buildable = Checked(page, ps::kBuildable) ? 1 : 0;
  o.autoParse = Checked(page, ps::kAutoParse) ? 1 : 0;
  o.parseSystemFiles = Checked(page, ps::kParseSystem) ? 1 : 0;
  o.charSet = Checked(page, ps::kMultiByte) ? 1 : Checked(page, ps::kUnicode) ? 2 : 0;
  const std::string main = Text(page, ps::kJavaField, 259);
  // The copy below leaves out the terminator, so the field is zeroed first. This also removes the
  // tail of a longer name entered earlier.
  std::memset(o.java.javaText, 0, sizeof o.java.javaText);
  std::memcpy(o.java.javaText, main.c_str(), main.size());
  // The target choice the wizard commits at Finish follows the page.
  LoadTargetChoice(&o, W.debug);
}

void TypeCommand(HWND page, int id, int code) {
  tagALL_OPT& o = *W.allOpt;
  if (id == ps::kPlatformList || id == ps::kTargetList) {
    if (code != CBN_SELCHANGE) return;
    if (id == ps::kPlatformList) {
      ps::FillTargets(page, ps::SelectedData(page, ps::kPlatformList));
      // The new platform has its own targets, so the first is selected and the old position is not
      // carried over; the type is then worked out from that pair.
      SendDlgItemMessageA(page, ps::kTargetList, CB_SETCURSEL, 0, 0);
      o.parseSystemFiles = 0;
    }
    const int os = ps::SelectedData(page, ps::kPlatformList), target = ps::SelectedData(page, ps::kTargetList);
    const int type = ProjTypeOfButtons(os, target);
    if (type < 0) return;
    o.targetType = type;
    o.projectHalf1 = static_cast<uint16_t>(os);
    o.projectHalf2 = static_cast<uint16_t>(target);
    UpdateTypeControls(type, page);
    UpdateJavaField(page);
    ps::ShowCharacterTypes(page, type);
    return;
  }
  // Checking the MFC box also moves the character set to multi-byte, in the options and on the
  // page. Unchecking it changes the variant buttons and leaves these settings alone.
  if (id == ps::kMfcBox && code == BN_CLICKED) {
    const bool checked = Checked(page, ps::kMfcBox);
    UpdateMfcVariantButtons(page, checked, ps::SelectedType(page));
    if (checked) {
      o.charSet = 1;
      ps::ShowRadios(page, ps::kCharacterTypes, 1);
      o.source.sourceFlags |= ps::kTreatSourceAsCpp | ps::kExceptionHandling;
    }
    return;
  }
  if (id == ps::kDebug || id == ps::kRelease) W.debug = Checked(page, ps::kDebug) ? 1 : 0;
}
}  // namespace

INT_PTR CALLBACK PlanwrightNewTypeSubDlgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages may come when the options are not there, and nearly every handler below dereferences
  // them.
  if (!W.allOpt && msg != WM_DESTROY && msg != WM_NCDESTROY) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(page, DWLP_USER, 1);
      TypeFill(page);
      return FALSE;
    case WM_COMMAND:
      TypeCommand(page, LOWORD(wp), HIWORD(wp));
      return TRUE;
    case WM_DESTROY:
      // The controls are read while they still exist; the question and end messages that follow
      // rely on the stored options alone.
      if (W.allOpt && page) TypeStore(page);
      return TRUE;
    case WM_TD_ANYCHANGES:
      return ps::Answer(page, TypeChanges());
    case WM_TD_QUERYEND:
      return ps::Answer(page, 1);
    case WM_TD_END:
      return ps::Answer(page, wp == 1 ? TypeChanges() : 0);
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = static_cast<UINT>(W.itemHeight);
      return TRUE;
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

// ---- step 3: the files ----

UINT_PTR CALLBACK AddFilesCDSubDlgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      W.forwardingOk = false;
      bool first = false;
      StartFilePage(page, lp, &first);
      HWND project = GetDlgItem(page, kProjectList);
      // On a first visit there is nothing to put back. Later the list comes from the entries that
      // LBSuspend saved when the page was last destroyed.
      if (!first) LBRestore(&W.fileList, 0, project);
      svc::BeginProjectList(page, CheckWizardFile, ProjectDirectory().c_str());
      if (!FileListHasEntries()) {
        EnableWindow(GetDlgItem(page, 2004), FALSE);
        EnableWindow(GetDlgItem(page, 2003), FALSE);
      }
      PostMessageA(page, DM_SETDEFID, 2002, 0);
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      if (id == IDOK) {
        if (W.forwardingOk) {
          W.forwardingOk = false;
          return FALSE;
        }
        // Enter arrives as OK, which would close the file dialog. It is posted on as the Add
        // command, which decides whether to list or to add.
        PostMessageA(page, WM_COMMAND, 2002, 0);
        return TRUE;
      }
      if (id == IDCANCEL) return TRUE;
      if (id == 2002) {
        const std::string typed = Text(page, kName, 260);
        if (IsPatternName(typed.c_str()) || IsDirectoryName(typed.c_str()) || OkShouldNavigate(page)) {
          // The dialog must handle this OK itself to change directory. The call goes through the
          // window procedure and back into this hook, where the flag lets it pass; it is cleared
          // afterwards in case the hook never saw the command.
          W.forwardingOk = true;
          if (auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(page, GWLP_WNDPROC)))
            CallWindowProcA(proc, page, WM_COMMAND, IDOK, 0);
          W.forwardingOk = false;
          return TRUE;
        }
      }
      // A typed name makes Add the default button, as in the project's own file dialog.
      if (id == kName && code == EN_CHANGE) svc::ProjectListCommand(page, id, code);
      // FALSE leaves these controls to the file dialog, whose own lists depend on their notices.
      if (id == kName || id == kTypes || id == kDrives || id == kDirList) return FALSE;
      return svc::ProjectListCommand(page, id, code);
    }
    case kRedrawPage:
      RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return TRUE;
    case svc::kProjectFileListFilled:
      svc::ProjectListFilled(page);
      return TRUE;
    case WM_DESTROY:
      if (!W.addCd.pageData) return TRUE;
      if (page) {
        LBSuspend(&W.fileList, 0, GetDlgItem(page, kProjectList));
        FindLastDefFile(page);
      }
      svc::EndProjectList();
      return TRUE;
    case WM_TD_ANYCHANGES:
    case WM_TD_END: {
      if (msg == WM_TD_END && wp != 1) return 0;
      unsigned bits = FileListHasEntries() ? 4 : 0;
      const tagALL_OPT* c = CurrentOptions();
      // A .def file added here can change the wizard's type after the type page was left, so this
      // page reports the target choice as changed too.
      if (c && W.allOpt && c->targetType != W.allOpt->targetType) bits |= 2;
      return bits;
    }
    case WM_TD_QUERYEND:
      return 1;
    case WM_VKEYTOITEM:
      // The answer -1 makes the list box handle the key in its usual way.
      return static_cast<UINT_PTR>(-1);
    case WM_CLOSE:
      DestroyWindow(page);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- step 4: the initial settings ----

INT_PTR CALLBACK DefineStuffSubDlgProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      SendDlgItemMessageA(page, kIncludes, EM_LIMITTEXT, 1024, 0);
      SetDlgItemTextA(page, kIncludes, W.includeText);
      if (roster::IsLimitedEdition()) {
        EnableWindow(GetDlgItem(page, kExcludes), FALSE);
        EnableWindow(GetDlgItem(page, kExcludesLabel), FALSE);
      } else {
        SendDlgItemMessageA(page, kExcludes, EM_LIMITTEXT, 1023, 0);
        SetDlgItemTextA(page, kExcludes, W.excludeText);
      }
      SendDlgItemMessageA(page, kDefines, EM_LIMITTEXT, 255, 0);
      SetDlgItemTextA(page, kDefines, W.definesText);
      if (!lp) W.excludeEdited = 0;
      SetWindowLongPtrA(page, DWLP_USER, 1);
      PostMessageA(GetParent(page), DM_SETDEFID, IDOK, 0);
      if (JavaWizard()) {
        for (int id : {kDefines, kDefinesLabel}) {
          EnableWindow(GetDlgItem(page, id), FALSE);
          ShowWindow(GetDlgItem(page, id), SW_HIDE);
        }
        SetDlgItemTextA(page, kIncludesLabel, "&Class Path");
      }
      InvalidateStepHint();
      if (W.definesPendingFocus) {
        SetFocus(GetDlgItem(page, W.definesPendingFocus));
        W.definesPendingFocus = 0;
        return FALSE;
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (HIWORD(wp) == EN_UPDATE && id == kIncludes) {
        // The counter drops before the write because that write raises EN_UPDATE on the exclude
        // field: 0 goes to -1 and the notice brings it back to 0. A user's edit there takes 0 to
        // 1, which ends the copying.
        if (W.excludeEdited <= 0 && !JavaWizard()) {
          char text[1024] = "";
          GetDlgItemTextA(page, kIncludes, text, 1023);
          while (svc::RemoveDotEntries(text)) {
          }
          --W.excludeEdited;
          SetDlgItemTextA(page, kExcludes, text);
        }
        return TRUE;
      }
      if (HIWORD(wp) == EN_UPDATE && id == kExcludes) {
        if (W.excludeEdited <= 0) ++W.excludeEdited;
        return TRUE;
      }
      return id == IDOK || id == IDCANCEL ? TRUE : FALSE;
    }
    case WM_DESTROY:
      // The mark set at WM_INITDIALOG shows that the fields were filled. It is cleared here so
      // that a second call does not store them again.
      if (page && GetWindowLongPtrA(page, DWLP_USER)) {
        SetWindowLongPtrA(page, DWLP_USER, 0);
        GetDlgItemTextA(page, kIncludes, W.includeText, 1024);
        if (!roster::IsLimitedEdition()) GetDlgItemTextA(page, kExcludes, W.excludeText, 1024);
        GetDlgItemTextA(page, kDefines, W.definesText, 255);
      }
      return TRUE;
    case WM_TD_ANYCHANGES:
      return ps::Answer(page, DefinesChanges());
    case WM_TD_QUERYEND: {
      // Relative entries are checked against the new project's directory (the project model's
      // when the name gives none); the current directory is the file pages' and comes back.
      char here[MAX_PATH] = "";
      GetCurrentDirectoryA(sizeof here, here);
      const std::string projectDir = ProjectDirectory();
      if (!projectDir.empty()) SetCurrentDirectoryA(projectDir.c_str());
      else if (const char* dir = GETPROJECTDIRECTORY(); dir && *dir) CHDRIVEANDDIR(dir);
      int refused = 0;
      // The page may not exist when Finish asks, and the wizard then takes its place. The include
      // list is checked first, and the first bad list decides where the focus goes.
      if (!CheckDirectoryList(page ? page : W.window, W.includeText)) refused = kIncludes;
      else if (!CheckDirectoryList(page ? page : W.window, W.excludeText)) refused = kExcludes;
      SetCurrentDirectoryA(here);
      W.definesPendingFocus = refused;
      return ps::Answer(page, refused ? 0 : 1);
    }
    case WM_TD_END: {
      const unsigned bits = wp == 1 ? DefinesChanges() : 0;
      if (page && IsWindow(page)) SetWindowLongPtrA(page, DWLP_USER, 0);
      return ps::Answer(page, bits);
    }
    case WM_CLOSE:
      DestroyWindow(page);
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- the services' side ----

namespace svc {

// Path must have room for 260 characters; it and exists may be null. The result 1 says that the
// wizard was shown, not that a project was created.
int RunProjectWizard(HWND, char* path, int* exists) {
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  const int shown = MultiDialogBox(Instance(), "PLANWRIGHT", S().mainWindow, PlanwrightSettingsDlgProc);
  if (shown == TD_DISPLAYFAILED) return 0;
  if (path) lstrcpynA(path, W.projectPath, 260);
  if (exists) *exists = W.projectExists ? 1 : 0;
  return 1;
}

bool IsReservedDeviceName(const char* path) { return wizard::ReservedDeviceName(path); }
int RemoveDotEntries(char* list) { return wizard::DotEntriesRemoved(list); }

void EndWizardForGenerator() {
  if (!W.generatorRunning || !W.window) return;
  // Cleared first, so that CheckGenerator does not notice the closing window and post a second end
  // while this one runs.
  W.generatorRunning = false;
  if (!Tabs(W.window)) return;
  Trace("project wizard: the generator's project arrived");
  EndWizard(W.window);
}

}  // namespace svc

// The file list's context menu and its commands (filemenu.h).
#include "filemenu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "atrium/hostrec.h"
#include "filecmds.h"
#include "fileview.h"
#include "prjframewnd.h"
#include "projectdoc.h"
#include "quillids.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"

namespace prjwin {

namespace {

int g_fmNoLines = 0, g_fmKeepComments = 0;

// The "Don't Show" commands and the option word each switches (bytes 1748, 1756 and 1752).
struct FmDontShow {
  UINT command;
  int32_t tagALL_OPT::*word;
};
constexpr FmDontShow kFmDontShow[] = {
    {32821, &tagALL_OPT::projectWord1},  // "&Modules"
    {32822, &tagALL_OPT::projectWord3},  // "&Parsed"
    {32823, &tagALL_OPT::projectWord2},  // "&Dependencies"
};

bool FmBuildRunning() {
  HMODULE services = GetModuleHandleA("concierge");
  auto building = services ? reinterpret_cast<int (*)()>(GetProcAddress(services, "IsBuildInProgress")) : nullptr;
  return building && building() != 0;
}

// The preprocessor options dialog (template 134): the check boxes start from the remembered
// choices and are read back when it closes.
struct FmPreprocessDlg {
  int noLines, keepComments;
};
INT_PTR CALLBACK FmPreprocessProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<FmPreprocessDlg*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      d = reinterpret_cast<FmPreprocessDlg*>(lp);
      CheckDlgButton(dlg, 1004, d->noLines ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dlg, 1005, d->keepComments ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        d->noLines = IsDlgButtonChecked(dlg, 1004) == BST_CHECKED;
        d->keepComments = IsDlgButtonChecked(dlg, 1005) == BST_CHECKED;
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// The project document's selection (what the project model answers for the selected files)
// becomes the list's, in list order.
void FmShareSelection(const FileView& view) {
  CProjectmDoc* doc = roster::ProjectDocument();
  if (!doc) return;
  doc->selection.clear();
  doc->selectionCursor = 0;
  HWND list = view.List();
  const int n = static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
  if (n <= 0) return;
  std::vector<int> rows(static_cast<size_t>(n));
  SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(rows.data()));
  for (int r : rows)
    if (CPrjFileItem* item = view.ItemAt(r)) doc->selection.push_back(item);
}

// Each selected file to the main window with one private message.
void FmSendEach(const FileView& view, HWND main, UINT msg) {
  if (!main) return;
  for (const std::string& f : SelectedFiles(view)) SendMessageA(main, msg, 0, reinterpret_cast<LPARAM>(f.c_str()));
}

// The editor's application notification holder hears of a changed attribute: (1, name, 7).
void FmTellEditor(iUnknown* editor, const std::string& file) {
  void* holder = nullptr;
  if (!editor || editor->QueryInterface(kIidAppAdviseHolderId, &holder) < 0 || !holder) return;
  auto* h = static_cast<iAppAdviseHolder*>(holder);
  h->BroadcastEvent(1, reinterpret_cast<intptr_t>(file.c_str()), 7);
  h->Release();
}

// Removes the selected files from the project (each with its confirmation), from the last to the
// first; the module-definition file named after the project is read when one turns up, and the
// editor's parser (when its command interface is held) brings its file list in line.
void FmRemoveSelected(FileView& view, iUnknown* editor) {
  HWND list = view.List();
  const int n = static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
  if (n <= 0) return;
  std::vector<int> rows(static_cast<size_t>(n));
  SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(rows.data()));
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  CProjectmDoc* doc = roster::ProjectDocument();
  // The rows' items first: removing one refills the list.
  std::vector<CPrjFileItem*> items;
  for (int r : rows) items.push_back(view.ItemAt(r));
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!*it || !doc) continue;
    doc->cursor = *it;
    DeleteCurrentFileNode(1);
  }
  if (roster::ProjectOpen()) {
    char name[MAX_PATH];
    GETPROJECTNAME(name);
    std::string def = std::string(GETPROJECTDIRECTORY()) + name + ".DEF";
    if (!DEFFILEFOUND() && GetFileAttributesA(def.c_str()) != INVALID_FILE_ATTRIBUTES) {
      roster::StatusText("Parsing def file.", 1);
      PARSEDEFFILE(def.c_str());
    }
    UPDATECURRENTPROJECT(10);
    if (roster::ParserLink* link = editor ? roster::CurrentParserLink() : nullptr)
      if (roster::ParserProject* parser = link->AcquireProject()) {
        parser->Commit();
        parser->Release();
      }
    UPDATECURRENTPROJECT(13);
    roster::StatusText("Project edited.", 1);
  }
  REFRESHDISPLAY();
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  if (count > 0) SendMessageA(list, LB_SETSEL, TRUE, rows.front() < count ? rows.front() : count - 1);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// The package a Java source declares ("" for the unnamed package): the first word after comments
// and blanks must be "package".
std::string FmJavaPackage(const std::string& path) {
  FILE* f = pf_fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < 65536;) text.append(buf, n);
  std::fclose(f);
  size_t i = 0;
  for (;;) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (text.compare(i, 2, "//") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) return {};
    } else if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) return {};
      i += 2;
    } else {
      break;
    }
  }
  if (text.compare(i, 7, "package") != 0 || i + 7 >= text.size() || !std::isspace(static_cast<unsigned char>(text[i + 7]))) return {};
  size_t end = text.find(';', i + 7);
  if (end == std::string::npos) return {};
  std::string package;
  for (size_t k = i + 7; k < end; ++k)
    if (!std::isspace(static_cast<unsigned char>(text[k]))) package += text[k];
  return package;
}

// A file the project may take as its main class: ".java" for an application, ".html" otherwise.
bool FmMainCandidate(const std::string& name) {
  return EXTCMPI(name.c_str(), GETPROJECTTYPE() == 24 ? ".java" : ".html") == 0;
}

// Mark as Main: the first selected file becomes the main class of every option set (an
// application's as package.Class, otherwise the name relative to the project).
void FmMarkAsMain(const FileView& view) {
  const std::vector<std::string> files = SelectedFiles(view);
  if (files.empty()) return;
  const std::string& file = files.front();
  std::string main;
  if (GETPROJECTTYPE() == 24) {
    std::string name = file.substr(file.find_last_of("\\/:") + 1);
    if (EXTCMPI(name.c_str(), ".java") == 0) name.resize(name.size() - 5);
    const std::string package = FmJavaPackage(file);
    main = package.empty() ? name : package + "." + name;
  } else {
    char relative[MAX_PATH];
    lstrcpynA(relative, file.c_str(), sizeof relative);
    main = RELATIVEBASE(relative);
  }
  for (tagOPTION_SET& set : roster::Options().slot) set.var.SetText(varopt::kProgramName, main.c_str());
  REFRESHDISPLAY();
  UPDATECURRENTPROJECT(0x10);
}

// The items of the selected rows, first to last.
std::vector<CPrjFileItem*> FmSelectedItems(const FileView& view) {
  std::vector<CPrjFileItem*> out;
  HWND list = view.List();
  const int n = list ? static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0)) : 0;
  if (n <= 0) return out;
  std::vector<int> rows(static_cast<size_t>(n));
  SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(rows.data()));
  for (int r : rows)
    if (CPrjFileItem* item = view.ItemAt(r)) out.push_back(item);
  return out;
}

// Parse File and Unparse File: a project is open, the first selected file has a parser object,
// neither a parse nor a build runs, and a limited edition without C/C++ has no parser.
bool FmParseEnabled(const FileView& view) {
  if (!roster::ProjectOpen() || ((roster::KelmMode() & (1 | 4)) != 0) || FmBuildRunning()) return false;
  if (!roster::IsCppEdition() && roster::IsLimitedEdition()) return false;
  const std::vector<CPrjFileItem*> items = FmSelectedItems(view);
  return !items.empty() && items.front()->parserFile;
}

// Unparse (parse false) or parse again (parse true) the selected files that have a parser object.
// A parse undoes the files' parse first and commits, so that the parser reads them anew, then asks
// for each file and commits again; the Parsed column follows each file.
void FmParseSelected(FileView& view, bool parse, iUnknown* editor) {
  roster::ParserLink* link = editor ? roster::CurrentParserLink() : nullptr;
  roster::ParserProject* parser = link ? link->AcquireProject() : nullptr;
  if (!parser) return;
  std::vector<CPrjFileItem*> items = FmSelectedItems(view);
  std::erase_if(items, [](const CPrjFileItem* i) { return !i->parserFile; });
  for (CPrjFileItem* item : items) {
    parser->UnparseFile(item->parserFile);
    item->node.flags &= ~kNodeParsed;
  }
  parser->Commit();
  if (parse) {
    for (CPrjFileItem* item : items) {
      parser->ParseFile(item->parserFile);
      item->node.flags |= kNodeParsed;
      InvalidateRect(view.List(), nullptr, FALSE);
    }
    parser->Commit();
  } else {
    InvalidateRect(view.List(), nullptr, FALSE);
  }
  parser->Release();
}

// The debugged program's modules. A row is a module while its node has a module state (a member
// that is a loaded module, or a module-only row).
bool FmIsModule(const CPrjFileItem* item) { return item->node.moduleState != 0 && item->node.moduleId > 0; }

bool FmDebugging() {
  const atrium::PROJECTHOSTINFO* host = FrameHost();
  return host && host->pbDebugActive && *host->pbDebugActive;
}

// The module views of View: Source, Global Data, Functions, All, Assembly and Code Address, each
// the host's command procedure of that number.
struct FmModuleView {
  UINT command;
  int procedure;
};
constexpr FmModuleView kFmModuleViews[] = {{14101, 101}, {14102, 102}, {14106, 103}, {14103, 104}, {14104, 105}, {14105, 106}};
constexpr int kFmTraceOn = 114, kFmTraceOff = 115, kFmTraceOffAll = 116, kFmTraceOnAll = 117;

const FmModuleView* FmModuleViewOf(UINT id) {
  for (const FmModuleView& v : kFmModuleViews)
    if (v.command == id) return &v;
  return nullptr;
}

// The View commands need a module first in the selection (Assembly also a debug session); Enable
// and Disable need a debug session and modules only; Enable All and Disable All a debug session.
// -1: not a module command.
int FmModuleCommandEnabled(const FileView& view, UINT id) {
  if (const FmModuleView* v = FmModuleViewOf(id)) {
    const std::vector<CPrjFileItem*> items = FmSelectedItems(view);
    const bool moduleViews = !items.empty() && FmIsModule(items.front());
    return moduleViews && (v->command != 14104 || FmDebugging());
  }
  switch (id) {
    case 32772:
    case 32773: {
      const std::vector<CPrjFileItem*> items = FmSelectedItems(view);
      return FmDebugging() && !items.empty() && std::all_of(items.begin(), items.end(), FmIsModule);
    }
    case 32787:
    case 32788:
      return FmDebugging();
    default:
      return -1;
  }
}

// Compile, Preprocess, Disassemble and Precompile work on the first selected file: a member that
// is neither a dependency nor a module-only row, a compiler input (a header for Precompile), while
// no build runs (Compile also not while debugging). -1: not one of these commands.
int FmFileToolEnabled(const FileView& view, UINT id) {
  if (id != 32801 && id != 32818 && id != 32819 && id != 32820) return -1;
  if (FmBuildRunning() || (id == 32801 && FmDebugging())) return 0;
  const std::vector<CPrjFileItem*> items = FmSelectedItems(view);
  if (items.empty()) return 0;
  const FILENODE& node = items.front()->node;
  if ((node.flags & (kNodeParserDep | kNodeCompilerDep)) != 0 || node.moduleState == 1 || !node.name) return 0;
  return id == 32820 ? ISAHEADERFILE(node.name) != 0 : ISACOMPILERINPUTFILE(node.name) != 0;
}

// Runs the host's command procedure on the project window's view entry, with `module` stored in
// its view state first (0: none stored).
void FmHostProcedure(const FileView& view, int procedure, int module) {
  atrium::PROJECTHOSTINFO* host = FrameHost();
  if (!host || !host->pfnDebugOperation) return;
  if (module > 0 && host->pfnGetWindowRecord) {
    HWND frame = GetAncestor(view.Window(), GA_ROOT);
    auto** entry = reinterpret_cast<prjframe::HostViewEntry**>(host->pfnGetWindowRecord(reinterpret_cast<intptr_t>(frame), 0, 0, 0, 0));
    if (entry && *entry && (*entry)->state) {
      (*entry)->state->moduleIndex = static_cast<int16_t>(module);
      (*entry)->state->traceModule = static_cast<int16_t>(module);
    }
  }
  host->pfnDebugOperation(procedure, 0, 0, 0, 0);
}

void FmModuleCommand(FileView& view, UINT id) {
  atrium::PROJECTHOSTINFO* host = FrameHost();
  if (const FmModuleView* v = FmModuleViewOf(id)) {
    const std::vector<CPrjFileItem*> items = FmSelectedItems(view);
    FmHostProcedure(view, v->procedure, items.empty() ? 0 : items.front()->node.moduleId);
    if (host && host->pfnFlushViews) host->pfnFlushViews(0, 0, 0, 0, 0);
    return;
  }
  if (id == 32772 || id == 32773) {
    for (CPrjFileItem* item : FmSelectedItems(view)) FmHostProcedure(view, id == 32772 ? kFmTraceOn : kFmTraceOff, item->node.moduleId);
  } else {
    FmHostProcedure(view, id == 32787 ? kFmTraceOnAll : kFmTraceOffAll, 0);
  }
  InvalidateRect(view.List(), nullptr, FALSE);
}

}  // namespace

std::vector<std::string> SelectedFiles(const FileView& view) {
  std::vector<std::string> out;
  HWND list = view.List();
  const int n = list ? static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0)) : 0;
  if (n <= 0) return out;
  std::vector<int> rows(static_cast<size_t>(n));
  SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(rows.data()));
  for (int r : rows)
    if (CPrjFileItem* item = view.ItemAt(r)) out.push_back(item->node.name ? item->node.name : "");
  return out;
}

void PreprocessChoices(int& noLines, int& keepComments) {
  noLines = g_fmNoLines;
  keepComments = g_fmKeepComments;
}

void ShowFileListMenu(FileView& view, HWND owner, POINT screen) {
  HWND list = view.List();
  POINT client = screen;
  ScreenToClient(list, &client);
  const LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(client.x, client.y));
  const int row = HIWORD(hit) == 0 ? LOWORD(hit) : -1;
  if (row >= 0 && SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(row), 0) <= 0) {
    // The clicked row alone, the way a left click selects it (no help is asked for it).
    SuspendContextHelp();
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    ResumeContextHelp();
  }
  HMENU bar = LoadMenuA(pf::ThisModule(), MAKEINTRESOURCEA(120));
  if (!bar) return;
  HMENU menu = GetSubMenu(bar, 0);
  if (ISJAVAPROJECT()) {
    RemoveMenu(menu, 3, MF_BYPOSITION);  // "Other"
    RemoveMenu(menu, 1, MF_BYPOSITION);  // "P&arse"
  } else {
    RemoveMenu(menu, 2, MF_BYPOSITION);  // "&Mark as Main"
  }
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
  DestroyMenu(bar);
}

void UpdateFileListMenu(const FileView& view, HMENU popup) {
  const std::vector<std::string> files = SelectedFiles(view);
  const filecmds::AttributeStates st = filecmds::AttributeMenuStates(files);
  auto set = [popup](UINT id, bool enabled, bool checked) {
    if (GetMenuState(popup, id, MF_BYCOMMAND) == static_cast<UINT>(-1)) return;
    EnableMenuItem(popup, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(popup, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
  };
  set(32805, st.readOnlyEnabled, st.readOnlyChecked);
  set(32806, st.readWriteEnabled, st.readWriteChecked);
  const bool building = FmBuildRunning(), parsing = (roster::KelmMode() & (1 | 4)) != 0;
  set(32786, !files.empty() && !building && !parsing && !FmDebugging(), false);
  for (UINT id : {32801u, 32818u, 32819u, 32820u}) set(id, FmFileToolEnabled(view, id) == 1, false);
  set(32795, !files.empty() && !building && roster::IsCppEdition(), false);
  set(32828, files.size() == 1 && FmMainCandidate(files.front()) && !building, false);
  const bool parseOn = FmParseEnabled(view);
  set(32810, parseOn, false);
  set(32785, parseOn, false);
  for (UINT id : {14101u, 14102u, 14103u, 14104u, 14105u, 14106u, 32772u, 32773u, 32787u, 32788u})
    set(id, FmModuleCommandEnabled(view, id) == 1, false);
  // Don't Show: checked while that kind of file is left out.
  for (const FmDontShow& d : kFmDontShow) set(d.command, true, roster::Options().current->opt.*d.word != 0);
}

bool FileListCommand(FileView& view, UINT id, HWND main, iUnknown* editor) {
  for (const FmDontShow& d : kFmDontShow) {
    if (d.command != id) continue;
    int32_t& word = roster::Options().current->opt.*d.word;
    word = word ? 0 : 1;
    view.Fill(roster::ProjectDocument());
    UPDATECURRENTPROJECT(0x10);
    return true;
  }
  if (const int on = FmModuleCommandEnabled(view, id); on >= 0) {
    // The accelerators (Ctrl+R, Ctrl+E, ...) reach here without the menu's states.
    if (on) FmModuleCommand(view, id);
    return true;
  }
  // An accelerator reaches here without the menu's states.
  if (FmFileToolEnabled(view, id) == 0) return true;
  switch (id) {
    case 32805:
    case 32806:
      filecmds::SetReadOnly(SelectedFiles(view), id == 32805, [editor](const std::string& f) { FmTellEditor(editor, f); });
      InvalidateRect(view.List(), nullptr, FALSE);
      return true;
    case 32828:
      FmMarkAsMain(view);
      return true;
    case 32810:
    case 32785:
      // An accelerator or the frame's Parse menu reaches here without the menu's states.
      if (FmParseEnabled(view)) FmParseSelected(view, id == 32810, editor);
      return true;
    case 32801:
      FmSendEach(view, main, kMsgBuildFile);
      return true;
    case 32819:
      FmSendEach(view, main, kMsgDisassembleFile);
      return true;
    case 32820:
      FmSendEach(view, main, kMsgPrecompileFile);
      return true;
    case 32795:
      // The settings of the selected files: the dialog asks the project model which they are.
      FmShareSelection(view);
      if (main) SendMessageA(main, kMsgProjectSettings, 0, 1);
      return true;
    case 32786:
      FmRemoveSelected(view, editor);
      roster::ResourceCommands();
      return true;
    case 32818: {
      FmPreprocessDlg d{g_fmNoLines, g_fmKeepComments};
      SuspendContextHelp();
      INT_PTR answer = DialogBoxParamA(pf::ThisModule(), MAKEINTRESOURCEA(134), GetAncestor(view.Window(), GA_ROOT), FmPreprocessProc,
                                       reinterpret_cast<LPARAM>(&d));
      ResumeContextHelp();
      if (answer != IDOK) return true;
      g_fmNoLines = d.noLines;
      g_fmKeepComments = d.keepComments;
      // The switches the option composition reads, only around the sends.
      roster::g_preprocessListing = g_fmNoLines;
      roster::g_preprocessComments = g_fmKeepComments;
      UPDATECURRENTPROJECT(0x14);
      FmSendEach(view, main, kMsgPreprocessFile);
      roster::g_preprocessListing = 0;
      roster::g_preprocessComments = 0;
      UPDATECURRENTPROJECT(0x14);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace prjwin

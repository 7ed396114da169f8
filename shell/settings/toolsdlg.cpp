// The Tools module's dialogs (see tools.h): "Tool Settings" over the tool table, its "Add" file
// dialog, and the File menu's open dialog of the preferred editor.
#include <windows.h>
#include <commdlg.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "childwin.h"
#include "tools.h"
#include "workarea.h"

namespace atrium::Tools {
namespace {

// Controls of template 813.
constexpr int kTsList = 801, kTsUp = 802, kTsDown = 803, kTsDelete = 804, kTsAdd = 805, kTsPreferred = 806,
              kTsArguments = 808, kTsDirectory = 809, kTsMenuText = 810, kTsProgram = 811;
// The controls that mirror a string of ToolRec. Each id here needs its case in TsField, whose
// answer TsRefresh and TsFieldTyped use without a null check.
constexpr int kTsEdits[] = {kTsProgram, kTsArguments, kTsMenuText, kTsDirectory};

// The dialog's state: the tool being shown, whether its fields were typed in since, and the copy
// that Cancel puts back.
struct TsState {
  int current = 0;
  // Only TsAdd reads this, to ask before moving on. Typed text is already in the table by then, so
  // the flag does not mark anything as waiting to be stored.
  bool edited = false;
  bool filling = false;  // the fields are being set from the tool: their changes are not typing
  std::vector<ToolRec> saved;
};

// Points to RunSettings' local state from WM_INITDIALOG until the dialog has returned.
TsState* g_tsState = nullptr;

std::string* TsField(ToolRec& t, int id) {
  switch (id) {
    case kTsProgram:
      return &t.program;
    case kTsArguments:
      return &t.arguments;
    case kTsMenuText:
      return &t.menuText;
    case kTsDirectory:
      return &t.initialDir;
    default:
      return nullptr;
  }
}

// Null without a dialog or when `current` is outside the table, as 0 is for an empty one. The
// pointer goes stale once tools are added or erased.
ToolRec* TsCurrent() {
  std::vector<ToolRec>& table = Table();
  if (!g_tsState || g_tsState->current < 0 || g_tsState->current >= static_cast<int>(table.size())) return nullptr;
  return &table[static_cast<size_t>(g_tsState->current)];
}

// The list from the menu texts, the current tool selected, its fields shown (all empty without
// tools), and the controls that have nothing to act on greyed.
void TsRefresh(HWND dlg) {
  const std::vector<ToolRec>& table = Table();
  const int count = static_cast<int>(table.size());
  HWND list = GetDlgItem(dlg, kTsList);
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // Row n has to be table entry n, because the selected row is used as the table index; the list
  // must therefore not sort its strings.
  for (const ToolRec& t : table) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.menuText.c_str()));
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  ToolRec* tool = TsCurrent();
  SendMessageA(list, LB_SETCURSEL, tool ? static_cast<WPARAM>(g_tsState->current) : static_cast<WPARAM>(-1), 0);
  // SetDlgItemTextA makes an edit control send EN_CHANGE before it returns. Without this flag
  // TsFieldTyped would take the filling for typing and set `edited`.
  g_tsState->filling = true;
  for (int id : kTsEdits) {
    SetDlgItemTextA(dlg, id, tool ? TsField(*tool, id)->c_str() : "");
    EnableWindow(GetDlgItem(dlg, id), tool != nullptr);
  }
  CheckDlgButton(dlg, kTsPreferred, tool && tool->preferred ? BST_CHECKED : BST_UNCHECKED);
  g_tsState->filling = false;
  EnableWindow(GetDlgItem(dlg, kTsPreferred), tool != nullptr);
  EnableWindow(GetDlgItem(dlg, kTsDelete), tool != nullptr);
  EnableWindow(GetDlgItem(dlg, kTsUp), tool && g_tsState->current > 0);
  EnableWindow(GetDlgItem(dlg, kTsDown), tool && g_tsState->current < count - 1);
}

// Each change goes straight into the table, so there is no separate step that applies the fields;
// only Cancel undoes it.
void TsFieldTyped(HWND dlg, int id) {
  ToolRec* tool = TsCurrent();
  if (!tool || g_tsState->filling) return;
  char text[kFieldChars] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  *TsField(*tool, id) = text;
  g_tsState->edited = true;
  if (id != kTsMenuText) return;
  // The list shows the menu texts: the current one's row follows the typing.
  HWND list = GetDlgItem(dlg, kTsList);
  const WPARAM row = static_cast<WPARAM>(g_tsState->current);
  // A list box cannot change a row's text in place, so the row is deleted and inserted again. That
  // loses the selection, which is set once more.
  SendMessageA(list, LB_DELETESTRING, row, 0);
  SendMessageA(list, LB_INSERTSTRING, row, reinterpret_cast<LPARAM>(text));
  SendMessageA(list, LB_SETCURSEL, row, 0);
}

void TsPreferredClicked(HWND dlg) {
  ToolRec* tool = TsCurrent();
  if (!tool) return;
  tool->preferred = IsDlgButtonChecked(dlg, kTsPreferred) == BST_CHECKED;
  g_tsState->edited = true;
  // The count includes the tool just flagged, so 2 means that another one had the flag. The tool
  // clicked last keeps it and the others lose it.
  if (!tool->preferred || CountPreferred() <= 1) return;
  MessageBoxA(dlg, "More than one preferred editor detected. Others will be ignored.", "Warning",
              MB_OK | MB_ICONEXCLAMATION);
  for (ToolRec& t : Table())
    if (&t != tool) t.preferred = false;
}

void TsMove(HWND dlg, int by) {
  std::vector<ToolRec>& table = Table();
  const int from = g_tsState->current, to = from + by;
  if (!TsCurrent() || to < 0 || to >= static_cast<int>(table.size())) return;
  std::swap(table[static_cast<size_t>(from)], table[static_cast<size_t>(to)]);
  // The moved tool stays the current one.
  g_tsState->current = to;
  g_tsState->edited = false;
  TsRefresh(dlg);
}

void TsDelete(HWND dlg) {
  std::vector<ToolRec>& table = Table();
  if (!TsCurrent()) return;
  table.erase(table.begin() + g_tsState->current);
  // The tool before the deleted one becomes current: deleting entry 2 selects entry 1. At entry 0
  // the index stays and the next tool moves into it.
  if (g_tsState->current > 0) --g_tsState->current;
  g_tsState->edited = false;
  TsRefresh(dlg);
}

// Open-file dialogs of the Tools module hold the environment's other windows disabled while they
// are open and stand centred on the main window, as the shell's other file dialogs do.
UINT_PTR CALLBACK TsFileHook(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    // Paired with the EndModal on WM_DESTROY, which comes however the dialog is closed; without it
    // the other windows would stay disabled.
    ChildWin::BeginModal(dlg);
    if (HWND main = ChildWin::MainWindow()) Frame::CenterWindow(main, dlg);
    return 1;
  }
  if (msg == WM_DESTROY) ChildWin::EndModal();
  return 0;
}

void TsAdd(HWND dlg) {
  if (Table().size() >= static_cast<size_t>(kMaxTools)) {
    MessageBoxA(dlg, "Maximum number of tools reached.", "Error", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Pairs of label and pattern, each ended by a NUL. The list must end with two, and the literal's
  // own terminator is the second.
  static const char kFilter[] = "Program Files\0*.exe\0PIF Files\0*.pif\0Batch Files\0*.bat\0Executables\0*.com\0";
  char file[kFieldChars] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dlg;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "Add";
  ofn.Flags = OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
  ofn.lpfnHook = TsFileHook;
  if (!GetOpenFileNameA(&ofn)) return;
  // Asked only after a file was chosen. Declining drops that choice and leaves the table as it is;
  // otherwise the new tool is appended and becomes current.
  if (g_tsState->edited && MessageBoxA(dlg, "Overwrite current tool information ?", "Warning",
                                       MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
    return;
  Table().push_back(ToolForFile(file));
  g_tsState->current = static_cast<int>(Table().size()) - 1;
  g_tsState->edited = false;
  TsRefresh(dlg);
}

// OK keeps the table unless a tool cannot be written as it stands: that one is shown with the
// reason, and the dialog stays.
void TsOk(HWND dlg) {
  std::vector<ToolRec>& table = Table();
  for (size_t i = 0; i < table.size(); ++i) {
    const std::string why = RefusedTool(table[i]);
    if (why.empty()) continue;
    g_tsState->current = static_cast<int>(i);
    g_tsState->edited = false;
    TsRefresh(dlg);
    MessageBoxA(dlg, why.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  EndDialog(dlg, IDOK);
}

}  // namespace

// "C:\BIN\GREP.EXE" keeps its full path as the program and gets the menu text "Grep".
// "C:\src\.txt" gives the program ".txt", which BuildArgv later looks up as an extension, and the
// same menu text, since a leading dot does not start a suffix here.
ToolRec ToolForFile(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  ToolRec tool;
  tool.program = !name.empty() && name[0] == '.' ? name : path;
  const size_t dot = name.rfind('.');
  std::string title = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  for (size_t i = 0; i < title.size(); ++i) {
    // toupper and tolower are undefined for negative values, which a plain char can hold for
    // letters beyond ASCII.
    const unsigned char c = static_cast<unsigned char>(title[i]);
    title[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  tool.menuText = title;
  return tool;
}

// The handlers work directly on the shared table, and those that change which tool is current end
// in TsRefresh. WM_INITDIALOG must come first, as it takes the TsState from `lp` and saves the
// copy for Cancel before anything can change.
INT_PTR CALLBACK SettingsDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      g_tsState = reinterpret_cast<TsState*>(lp);
      ChildWin::BeginModal(dlg);
      if (HWND main = ChildWin::MainWindow()) Frame::CenterWindow(main, dlg);
      g_tsState->current = 0;
      g_tsState->edited = false;
      // Limits typing to 259 characters, so that the text fits the buffer of TsFieldTyped with its
      // NUL.
      for (int id : kTsEdits) SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, kFieldChars - 1, 0);
      g_tsState->saved = Table();
      TsRefresh(dlg);
      return TRUE;
    case WM_DESTROY:
      ChildWin::EndModal();
      return FALSE;
    case WM_COMMAND: {
      // Controls can send WM_COMMAND while the dialog is still being created, before WM_INITDIALOG
      // has set the state.
      if (!g_tsState) return FALSE;
      const int id = LOWORD(wp), code = HIWORD(wp);
      switch (id) {
        case kTsList:
          if (code == LBN_SELCHANGE) {
            const LRESULT row = SendDlgItemMessageA(dlg, kTsList, LB_GETCURSEL, 0, 0);
            if (row != LB_ERR) {
              g_tsState->current = static_cast<int>(row);
              g_tsState->edited = false;
              TsRefresh(dlg);
            }
          }
          return TRUE;
        case kTsProgram:
        case kTsArguments:
        case kTsMenuText:
        case kTsDirectory:
          if (code == EN_CHANGE) TsFieldTyped(dlg, id);
          return TRUE;
        case kTsPreferred:
          if (code == BN_CLICKED) TsPreferredClicked(dlg);
          return TRUE;
        case kTsUp:
          TsMove(dlg, -1);
          return TRUE;
        case kTsDown:
          TsMove(dlg, 1);
          return TRUE;
        case kTsDelete:
          TsDelete(dlg);
          return TRUE;
        case kTsAdd:
          TsAdd(dlg);
          return TRUE;
        case IDOK:
          TsOk(dlg);
          return TRUE;
        case IDCANCEL:
          // Puts back the whole table, so additions, deletions and moves are undone along with the
          // typing.
          Table() = g_tsState->saved;
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// The state lives on this stack frame, so the global pointer is put back as soon as the dialog
// returns. Only OK writes the INI file; a dialog that could not be opened counts as Cancel. The
// old menu items go before the new ones are inserted, or they would appear twice.
bool RunSettings(HWND owner, HMENU toolsMenu, const std::string& iniPath) {
  TsState state;
  TsState* outer = g_tsState;
  const INT_PTR answer = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(813), owner, SettingsDialogProc,
                                         reinterpret_cast<LPARAM>(&state));
  g_tsState = outer;
  if (answer == IDOK) SaveTools(iniPath);
  RemoveMenuItems(toolsMenu);
  InsertMenuItems(toolsMenu);
  return answer == IDOK;
}

bool AskSourceFile(HWND owner, std::string* path) {
  static const char kFilter[] =
      "C++ Files (*.CPP)\0*.CPP\0C Files (*.C)\0*.C\0Header Files (*.H)\0*.H\0All Files (*.*)\0*.*\0";
  char file[kFieldChars] = {}, title[kFieldChars] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  // Added to a name typed without an extension: "main" becomes "main.CPP".
  ofn.lpstrDefExt = "CPP";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_ENABLEHOOK;
  ofn.lpfnHook = TsFileHook;
  if (!GetOpenFileNameA(&ofn)) return false;
  *path = file;
  return true;
}

}  // namespace atrium::Tools

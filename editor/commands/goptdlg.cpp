// The General page of the options sheet: confirmations, undo, key file and search path (see
// edpages.h).
#include "edpages.h"

#include <algorithm>
#include <cctype>

#include "dbgutil.h"
#include "keymgr.h"
#include "openpath.h"
#include "stddirs.h"

namespace goptdlg_local {

// Moves the general settings between several application services and the controls of one options
// page. The constructor copies the settings into members, OnInitDialog shows them, and
// ValidateData checks the controls and writes the new values straight back to the services. A
// service that cannot be had is skipped, and its setting is then neither loaded nor stored. Key
// file names are compared without regard to case, because the list spells them in its own way.
constexpr char kGOptModule[] = "goptdlg";
constexpr int kSearchPath = 100, kKeyFiles = 101, kMultiples = 104, kMemberDelete = 106, kBrowserUndo = 107;
constexpr int kBufferUndo = 108, kOutputWindow = 109, kInheritance = 201;

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The key files of the key directory, each as "Name.key" (the name lower-cased, its first
// letter upper-cased); the extension matches in any letter case.
std::vector<std::string> KeyFileNames() {
  std::vector<std::string> names;
  auto* dirs = static_cast<cStdDirs*>(GetAppInterface(kIidStdDirsId));
  // A missing directory service or a failed search gives an empty list, which the page shows as a
  // list without entries.
  if (!dirs) return names;
  cFilePath dir;
  dirs->GetKeyDirectory(&dir);
  dirs->Release();
  std::string pattern(static_cast<const char*>(dir));
  if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
  pattern += "*";
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // In a do-while loop, continue goes to the FindNextFileA condition, so skipped entries still
    // advance the search.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string name = Lower(found.cFileName);
    // Five characters is one letter plus ".key", so a file named just ".key" is left out.
    // "DEFAULT.KEY" passes and is listed as "Default.key".
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".key") != 0) continue;
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

}  // namespace goptdlg_local

cGeneralOptionsPage::cGeneralOptionsPage() : cOptionPage(20034, 20034) {
  using namespace goptdlg_local;
  auto* confirm = dynamic_cast<cConfirmOptionSet*>(static_cast<iUnknown*>(GetAppInterface(kIidConfirmOptions)));
  if (!confirm) AssertionFailed("No confirmation options", kGOptModule, 25);
  auto* path = static_cast<iFileOpenPath*>(GetAppInterface(kIidFileOpenPath));
  if (!path) AssertionFailed("No file-open path", kGOptModule, 26);
  if (!TheKeyBindingManager()) AssertionFailed("No key-binding manager", kGOptModule, 28);
  if (confirm) {
    confirm->GetValues(&m_confirm);
    confirm->Release();
  }
  // The browser's undo depth is kept among the confirmation options, while the buffer's comes from
  // the editor state below.
  m_browserUndo = m_confirm.undoLevel;
  sEditorState state;
  EditorState().GetState(&state);
  m_bufferUndo = state.undoLimit;
  if (path) {
    // GetUserPath hands over allocated text, which is copied and then freed with MemFree.
    char* text = nullptr;
    path->GetUserPath(&text);
    if (text) {
      m_searchPath = text;
      MemFree(text);
    }
    path->Release();
  }
  if (cKeyBindingManager* keys = TheKeyBindingManager())
    if (const char* name = keys->GetKeyFileName()) m_keyFile = name;
}

void cGeneralOptionsPage::OnInitDialog() {
  using namespace goptdlg_local;
  HWND dlg = Window();
  // The name is read again because another key file may have been loaded since the constructor
  // ran.
  if (cKeyBindingManager* keys = TheKeyBindingManager()) {
    const char* name = keys->GetKeyFileName();
    m_keyFile = name ? name : "";
  }
  HWND list = GetDlgItem(dlg, kKeyFiles);
  for (const std::string& name : KeyFileNames()) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  // The list holds the names in its own spelling: the current file is found without regard to case.
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  // The selection was cleared first, so a current file that is not in the folder leaves nothing
  // selected.
  for (int i = 0, n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0)); i < n; ++i) {
    char text[MAX_PATH] = {};
    SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    if (SameName(text, m_keyFile)) SendMessageA(list, CB_SETCURSEL, i, 0);
  }
  int autoShow = 0;
  if (auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages))) {
    autoShow = messages->GetAutoShow();
    messages->Release();
  }
  SetCheckBox(dlg, kOutputWindow, autoShow);
  HWND multiples = GetDlgItem(dlg, kMultiples);
  // The stored choice is used as the list position, so this order matters: 0 selects string 131, 1
  // selects 130 and 2 selects 132.
  for (UINT id : {131u, 130u, 132u}) {
    std::string text = LoadOptionString(id);
    if (text.empty()) AssertionFailed("Missing string", kGOptModule, 180);
    SendMessageA(multiples, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessageA(multiples, CB_SETCURSEL, static_cast<WPARAM>(m_confirm.confirmMultiples), 0);
  SetDlgItemTextA(dlg, kSearchPath, m_searchPath.c_str());
  SetCheckBox(dlg, kMemberDelete, m_confirm.confirmMemberDelete);
  SetCheckBox(dlg, kInheritance, m_confirm.confirmInheritance);
  SetDlgItemInt(dlg, kBrowserUndo, static_cast<UINT>(m_browserUndo), TRUE);
  SetDlgItemInt(dlg, kBufferUndo, static_cast<UINT>(m_bufferUndo), TRUE);
}

bool cGeneralOptionsPage::ValidateData() {
  using namespace goptdlg_local;
  HWND dlg = Window();
  // Without a window there are no controls to read, so the page counts as valid and stores
  // nothing.
  if (!dlg) return true;
  int32_t browserUndo = 0, bufferUndo = 0;
  // Both numbers are checked before any member or service is changed, so a refused field leaves
  // the settings as they were.
  if (!GetIntField(dlg, kBrowserUndo, 1, 1000, &browserUndo)) return false;
  if (!GetIntField(dlg, kBufferUndo, 1, 300, &bufferUndo)) return false;
  HWND list = GetDlgItem(dlg, kKeyFiles);
  int chosen = static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
  std::string keyFile;
  if (chosen >= 0) {
    char text[MAX_PATH] = {};
    SendMessageA(list, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(text));
    keyFile = text;
  }
  m_keyFile = keyFile;
  m_searchPath = GetFieldText(dlg, kSearchPath);
  int multiples = static_cast<int>(SendDlgItemMessageA(dlg, kMultiples, CB_GETCURSEL, 0, 0));
  // With nothing selected the list answers -1, and the earlier choice is kept.
  if (multiples >= 0) m_confirm.confirmMultiples = multiples;
  m_confirm.confirmMemberDelete = GetCheckBox(dlg, kMemberDelete);
  m_confirm.confirmInheritance = GetCheckBox(dlg, kInheritance);
  m_browserUndo = browserUndo;
  m_bufferUndo = bufferUndo;

  // The range check above limits the value to 1..1000, so it fits into 16 bits.
  m_confirm.undoLevel = static_cast<uint16_t>(m_browserUndo);
  if (auto* confirm = dynamic_cast<cConfirmOptionSet*>(static_cast<iUnknown*>(GetAppInterface(kIidConfirmOptions)))) {
    confirm->SetValues(&m_confirm);
    confirm->Release();
  }
  if (auto* path = static_cast<iFileOpenPath*>(GetAppInterface(kIidFileOpenPath))) {
    path->SetUserPath(m_searchPath.c_str());
    path->Release();
  }
  if (cKeyBindingManager* keys = TheKeyBindingManager()) {
    const char* current = keys->GetKeyFileName();
    // The key file is loaded only when another name was chosen; a difference in letter case alone
    // does not count.
    if (!SameName(current ? current : "", m_keyFile)) {
      sEditorState before;
      EditorState().GetState(&before);
      keys->LoadKeyFile(m_keyFile.c_str());
      sEditorState after;
      EditorState().GetState(&after);
      // Loading a key file can change the menu mnemonics, so the states before and after are
      // compared as on or off, and the change is broadcast only when that differs.
      if ((before.menuMnemonics != 0) != (after.menuMnemonics != 0))
        if (auto* advise = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId))) {
          advise->BroadcastChange(0x20);
          advise->Release();
        }
    }
  }
  if (auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages))) {
    messages->SetAutoShow(GetCheckBox(dlg, kOutputWindow));
    messages->Release();
  }
  sEditorState state;
  // The state is fetched anew after the key file may have altered it, and only the undo limit is
  // replaced. Writing back an earlier copy would undo what the key file set.
  EditorState().GetState(&state);
  state.undoLimit = m_bufferUndo;
  EditorState().SetState(state);
  return true;
}

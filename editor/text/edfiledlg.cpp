// The editor's file dialog for opening and saving (see edfiledlg.h).
#include "edfiledlg.h"

#include <dlgs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "apphost.h"
#include "crest.h"
#include "dbgutil.h"
#include "edbufcmd.h"
#include "filepath.h"
#include "filespec.h"
#include "linesrv.h"
#include "pf/module.h"
#include "quillids.h"

namespace edfiledlg_local {

constexpr const char* kSection = "Text Editor";
constexpr const char* kProp = "quill.FileTypeDialog";
constexpr int kNameBox = edt1;      // 1152: the name combo box
constexpr int kFileList = lst1;     // 1120
constexpr int kTypeLabel = stc2;    // 1089
constexpr int kTypeCombo = cmb1;    // 1136
constexpr int kTemplate = 132;
// This template is chosen by AddCheckBox. Its check boxes carry the control ids 100 to 103, one
// for each slot.
constexpr int kTemplateWithBoxes = 133;
// The top bit is set, so the value is negative as an int32_t and can't be confused with the 0
// RunOpen returns for a chosen file.
constexpr int32_t kCancelled = static_cast<int32_t>(0x80000008u);

// The pattern behind the "Custom (...)" entry. It is shared by all dialogs, replaced in OnOk when
// an unknown pattern is typed, and kept in the ini file between sessions.
std::string g_customFilter;
// Numbered like nFilterIndex: 0 is the custom entry, 1 the first pair of the filter string. Code
// that reads a combo box index has to convert it first, because the combo box counts from 0.
int32_t g_lastFilter = 1;
// The edition answers set for a test (-1: the edition library's).
int g_javaEdition = -1, g_cppEdition = -1;

// An answer of the edition library by its export number; without the library every edition is
// present.
bool EditionAnswer(WORD ordinal, int forced) {
  // 0 forces "no" and a positive value forces "yes". A negative value goes on to ask the library.
  if (forced >= 0) return forced != 0;
  using AnswerProc = int (*)();
  // Loaded on the first unforced question and kept for the life of the process. A failed load
  // isn't tried again either.
  static HMODULE crest = LoadLibraryA("crest");
  auto answer = crest ? reinterpret_cast<AnswerProc>(GetProcAddress(crest, MAKEINTRESOURCEA(ordinal))) : nullptr;
  return answer ? answer() != 0 : true;
}

// Reads at most limit characters of the name box; longer text is cut. The extra byte holds the
// terminator, which the resize then drops.
std::string NameText(HWND dlg, int limit) {
  std::string text(static_cast<size_t>(limit) + 1, '\0');
  int n = GetDlgItemTextA(dlg, kNameBox, text.data(), limit + 1);
  text.resize(static_cast<size_t>(std::max(n, 0)));
  return text;
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // characters above 127 have where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool HasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }
bool HasSeparators(const std::string& s) { return s.find_first_of("\\:") != std::string::npos; }

// Returns an empty string for id 0 or a missing resource, so callers can pass 0 for "none". Text
// beyond 255 characters is cut.
std::string LoadString_(UINT id) {
  if (!id) return {};
  char text[256] = {};
  int n = LoadStringA(pf::ThisModule(), id, text, sizeof text);
  return std::string(text, static_cast<size_t>(std::max(n, 0)));
}

// The file name with its extension of a path.
std::string FileNameOf(const std::string& path) {
  // For "C:\src\a.cpp" the last separator is at 6, so the name starts at 7 and is "a.cpp". The
  // colon covers "C:a.cpp". A path ending in a separator gives an empty name.
  size_t at = path.find_last_of("\\/:");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string ListItem(HWND list, int index) {
  // The length excludes the terminator, so the buffer needs one byte more. An invalid index
  // answers LB_ERR, which is negative and gives an empty string.
  int n = static_cast<int>(SendMessageA(list, LB_GETTEXTLEN, index, 0));
  if (n < 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

}  // namespace edfiledlg_local

namespace edfiledlg {

using namespace edfiledlg_local;

std::string& CustomFilter() { return g_customFilter; }
int32_t& LastFilter() { return g_lastFilter; }
// Passing -1 for an edition hands the question back to the library.
void SetEditions(int java, int cpp) {
  g_javaEdition = java;
  g_cppEdition = cpp;
}

bool IsJavaEdition() { return EditionAnswer(kCrestIsJavaEdition, g_javaEdition); }
bool IsCppEdition() { return EditionAnswer(kCrestIsCppEdition, g_cppEdition); }

// Picks the filter string resource. When both editions are present, or neither is, the common one
// (123) is used; that is also the result when the library can't be loaded, as both answers are
// then yes.
UINT DefaultFileFilter() {
  const bool cpp = IsCppEdition(), java = IsJavaEdition();
  if (cpp && !java) return 125;
  if (java && !cpp) return 126;
  return 123;
}

void InstallOpenDialog() {
  // The history is a local copy that outlives the dialog, which only holds a pointer to it. No
  // buffer is asked for, so the caller gets just a path, and *chosen stays untouched on cancel.
  edbufcmd::SetOpenDialog([](const std::string& preset, std::string* chosen) {
    std::vector<std::string> history = edbufcmd::FileHistory();
    cFileTypeDialog dialog(true, &history, 0, DefaultFileFilter(), nullptr, 0);
    dialog.SetInitialName(preset);
    std::string path;
    if (dialog.RunOpen(&path, nullptr, kRunIgnorePath) != 0) return false;
    *chosen = path;
    return true;
  });
}

void LoadOpenFilterSettings(const std::string& iniPath) {
  if (iniPath.empty()) return;
  char text[256] = {};
  GetPrivateProfileStringA(kSection, "OpenFileCustomFilter", "", text, sizeof text, iniPath.c_str());
  g_customFilter = text;
  // Without a stored value the first pair of the filter string is selected. RunOpen raises
  // negative values to 0 before using them.
  g_lastFilter = static_cast<int32_t>(GetPrivateProfileIntA(kSection, "OpenFileLastFilter", 1, iniPath.c_str()));
}

void SaveOpenFilterSettings(const std::string& iniPath) {
  if (iniPath.empty()) return;
  WritePrivateProfileStringA(kSection, "OpenFileCustomFilter", g_customFilter.c_str(), iniPath.c_str());
  // The profile API has no call for writing integers, so the number goes out as decimal text,
  // which GetPrivateProfileIntA parses on loading.
  WritePrivateProfileStringA(kSection, "OpenFileLastFilter", std::to_string(g_lastFilter).c_str(), iniPath.c_str());
}

// Returns the 1-based number of the first description and pattern pair whose pattern list contains
// the text, ignoring case, or 0 if none does. In "C++\0*.cpp\0Java\0*.java\0\0", "java" gives 2.
// Only the first 15 characters of the text and the first 63 of each list are compared.
int FindFilterIndex(const char* pattern, const char* filter) {
  if (!pattern || !filter) return 0;
  std::string wanted = Lower(std::string(pattern).substr(0, 15));
  int index = 1;
  for (const char* p = filter; *p; ++index) {
    const char* patterns = p + std::strlen(p) + 1;  // after the description
    if (!*patterns) break;
    std::string list = Lower(std::string(patterns).substr(0, 63));
    if (list.find(wanted) != std::string::npos) return index;
    // Steps over the pattern list and its terminator to the next description. An empty description
    // is the double null that ends the filter.
    p = patterns + std::strlen(patterns) + 1;
  }
  return 0;
}

}  // namespace edfiledlg

// Fills the OPENFILENAME structure with pointers into this object's own members (title, filter,
// file buffer, and the object itself in lCustData), so the object must stay at its address until
// the dialog has closed.
cFileTypeDialog::cFileTypeDialog(bool open, std::vector<std::string>* history, UINT initialNameId, UINT filterId,
                                 const char* title, UINT /*helpContext*/)
    : m_history(history) {
  using namespace edfiledlg_local;
  m_ofn.lStructSize = sizeof m_ofn;
  DWORD flags = open ? (OFN_HIDEREADONLY | OFN_FILEMUSTEXIST) : (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
  flags |= OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
  // Without this flag, but with a hook and template, Windows shows the old-style dialog. The hook
  // then gets that dialog's own messages, and the edt1, lst1 and cmb1 controls can be reached
  // directly.
  flags &= ~static_cast<DWORD>(OFN_EXPLORER);
  m_constructionFlags = flags;
  m_ofn.Flags = flags;
  m_ofn.hInstance = pf::ThisModule();
  m_ofn.lpTemplateName = MAKEINTRESOURCEA(kTemplate);
  m_ofn.lpfnHook = &Hook;
  m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
  m_title = title ? title : (open ? "Open" : "Save As");
  m_ofn.lpstrTitle = m_title.c_str();
  std::string filter = LoadString_(filterId);
  if (!filter.empty()) {
    // The resource separates descriptions and patterns with '|', while the API wants nulls, with a
    // double null at the end; the next line appends that ending.
    std::replace(filter.begin(), filter.end(), '|', '\0');
    m_filter = filter + std::string(2, '\0');
    m_ofn.lpstrFilter = m_filter.c_str();
  }
  m_initialName = LoadString_(initialNameId);
  m_ofn.lpstrFile = m_file;
  m_ofn.nMaxFile = sizeof m_file;
  m_ofn.hwndOwner = GetActiveWindow();
}

// Closes a file search still open and releases a buffer no caller has taken over.
cFileTypeDialog::~cFileTypeDialog() {
  EndCompletion();
  ReleaseOpened();
}

void cFileTypeDialog::ReleaseOpened() {
  if (m_opened) linesrv::ReleaseBuffer(m_opened);
  // Clearing the pointer makes a second call do nothing, so each opened buffer is released once.
  m_opened = nullptr;
}

// Must be called before the dialog runs, because it switches the template. Returns 0 for a slot
// outside 0 to 3 or for empty text. The value sets the initial tick and receives the final one, so
// it must outlive the dialog; with null the box starts clear and its state isn't reported.
int cFileTypeDialog::AddCheckBox(int slot, const char* text, int32_t* value) {
  if (slot < 0 || slot > 3 || !text || !*text) return 0;
  m_boxes[slot].text = text;
  m_boxes[slot].value = value;
  m_hasBoxes = true;
  m_ofn.lpTemplateName = MAKEINTRESOURCEA(edfiledlg_local::kTemplateWithBoxes);
  return 1;
}

INT_PTR cFileTypeDialog::DoModal() {
  auto* modal = static_cast<iModalState*>(GetAppInterface(kIidModalState));
  if (modal) modal->BeginModal();
  // A name already in m_file wins over the initial name, as when RunOpen was given a path.
  if (!m_initialName.empty() && !m_file[0]) lstrcpynA(m_file, m_initialName.c_str(), sizeof m_file);
  // The constructor sets OFN_FILEMUSTEXIST for opening only, so this flag tells the two kinds of
  // dialog apart.
  BOOL ok = (m_constructionFlags & OFN_FILEMUSTEXIST) ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  if (modal) {
    modal->EndModal();
    modal->Release();
  }
  // The dialog can be cancelled in the middle of a name completion, which would leave the search
  // handle open.
  EndCompletion();
  return ok ? IDOK : IDCANCEL;
}

int32_t cFileTypeDialog::RunOpen(std::string* path, cEditBuffer** opened, uint32_t runFlags) {
  using namespace edfiledlg_local;
  m_running = true;
  // True when the caller names a file and doesn't ask for it to be ignored. The dialog is then
  // narrowed to that file and the type list is hidden in OnInit.
  m_givenFile = !path->empty() && !(runFlags & edfiledlg::kRunIgnorePath);
  m_addToHistory = (runFlags & edfiledlg::kRunAddToHistory) != 0;
  m_runFlags = runFlags & ~0x18u;
  if (!path->empty()) m_workingPath = *path;

  std::string desc, pattern;
  if (m_givenFile) {
    desc = "x";
    // The file's own name serves as the pattern of the custom filter, and filter index 0 selects
    // that filter, so the list shows only matching names.
    pattern = FileNameOf(*path);
    lstrcpynA(m_file, path->c_str(), sizeof m_file);
    m_ofn.nFilterIndex = 0;
  } else {
    pattern = g_customFilter;
    if (pattern.size() > 41) pattern.resize(40);
    if (pattern.empty()) pattern = edfiledlg::IsCppEdition() ? "*.cpp;*.c;*.h;*.def;*.rc;*.dlg" : "*.java;*.html";
    desc = "Custom (" + pattern + ")";
    m_ofn.nFilterIndex = static_cast<DWORD>(std::max(g_lastFilter, 0));
  }
  std::memset(m_custom, 0, sizeof m_custom);
  // The layout is description, null, pattern, double null, hence 3 extra bytes. For "*.txt" the
  // description "Custom (*.txt)" takes 14, so 14 + 5 + 3 = 22 bytes. The memset above supplies the
  // nulls.
  if (desc.size() + pattern.size() + 3 <= sizeof m_custom) {
    std::memcpy(m_custom, desc.data(), desc.size());
    std::memcpy(m_custom + desc.size() + 1, pattern.data(), pattern.size());
    m_ofn.lpstrCustomFilter = m_custom;
    m_ofn.nMaxCustFilter = sizeof m_custom;
  }
  INT_PTR result = DoModal();
  m_running = false;
  m_givenFile = false;
  if (result == IDOK) {
    m_workingPath = m_file;
    *path = m_workingPath;
  }
  // A caller that passes a pointer takes over the opened buffer, and clearing m_opened keeps the
  // destructor from releasing it. Otherwise the buffer is released here.
  if (opened) {
    *opened = m_opened;
    m_opened = nullptr;
  } else {
    ReleaseOpened();
  }
  return result == IDOK ? 0 : kCancelled;
}

int cFileTypeDialog::RunSave(std::string* path, const std::string& defaultName) {
  // A path that is set and differs from the default name counts as already chosen, so it is
  // accepted without showing the dialog.
  if (!path->empty() && *path != defaultName) return 1;
  m_initialName = defaultName;
  size_t dot = defaultName.find_last_of('.');
  size_t slash = defaultName.find_last_of("\\/:");
  // The dot must come after the last separator to start an extension. In "C:\a.b\file" the dot is
  // at 4 and the separator at 6, so there is none and the filter index stays as it is.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && !m_filter.empty()) {
    std::string ext = defaultName.substr(dot + 1);
    if (int index = edfiledlg::FindFilterIndex(ext.c_str(), m_filter.c_str())) m_ofn.nFilterIndex = static_cast<DWORD>(index);
  }
  lstrcpynA(m_file, defaultName.c_str(), sizeof m_file);
  if (DoModal() != IDOK) return 0;
  *path = m_file;
  return 1;
}

UINT_PTR CALLBACK cFileTypeDialog::Hook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  using namespace edfiledlg_local;
  static const UINT fileOk = RegisterWindowMessageA(FILEOKSTRINGA);
  if (msg == WM_INITDIALOG) {
    // On WM_INITDIALOG lParam points to the OPENFILENAME structure, whose lCustData holds the
    // object. It is stored as a window property because later messages don't carry it.
    auto* self = reinterpret_cast<cFileTypeDialog*>(reinterpret_cast<OPENFILENAMEA*>(lp)->lCustData);
    SetPropA(dlg, kProp, self);
    self->OnInit(dlg);
    return TRUE;
  }
  auto* self = static_cast<cFileTypeDialog*>(GetPropA(dlg, kProp));
  // Messages sent before WM_INITDIALOG find no property and are left to the dialog.
  if (!self) return 0;
  // The dialog sends this registered message once it has accepted a name. A nonzero answer keeps
  // the dialog open, so a failed CheckName lets the user choose again.
  if (msg == fileOk) return self->CheckName(dlg) ? 0 : 1;
  if (msg == WM_NCDESTROY) {
    RemovePropA(dlg, kProp);
    self->m_dlg = nullptr;
    return 0;
  }
  if (msg != WM_COMMAND) return 0;
  int id = LOWORD(wp), code = HIWORD(wp);
  if (id == kNameBox && code == CBN_EDITCHANGE) {
    self->OnNameEdited(dlg);
    return 0;
  }
  // This runs before the dialog's own handling of OK. Returning 1 stops that handling; 0 lets it
  // go on to its checks and then to the file-OK message above.
  if (id == IDOK && code == BN_CLICKED) return self->OnOk(dlg) ? 0 : 1;
  if (id == kTypeCombo && code == CBN_SELCHANGE) {
    int index = static_cast<int>(SendDlgItemMessageA(dlg, kTypeCombo, CB_GETCURSEL, 0, 0));
    // Converts the combo box index to filter numbering. With a custom entry at the top the two
    // agree; without one, index 0 is filter 1.
    if (index >= 0) g_lastFilter = index + (self->HasCustomFilter() ? 0 : 1);
  }
  // Another list's selection while the name box has the focus: its text is selected whole.
  bool selection = (id == kFileList && code == LBN_SELCHANGE) || (id == lst2 && code == LBN_SELCHANGE) ||
                   ((id == kTypeCombo || id == cmb2 || id == kNameBox) && code == CBN_SELCHANGE);
  if (selection) {
    HWND box = GetDlgItem(dlg, kNameBox);
    HWND focus = GetFocus();
    // Posted rather than sent, so the selection is made after the dialog has finished with this
    // notification. The focus is normally on the edit control inside the combo box, hence the
    // IsChild test.
    if (focus && (focus == box || IsChild(box, focus))) PostMessageA(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  }
  return 0;
}

void cFileTypeDialog::OnInit(HWND dlg) {
  using namespace edfiledlg_local;
  m_dlg = dlg;
  EndCompletion();
  RECT desk{}, rect{};
  GetWindowRect(GetDesktopWindow(), &desk);
  GetWindowRect(dlg, &rect);
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  int screenW = desk.right - desk.left, screenH = desk.bottom - desk.top;
  // Centres the dialog across the screen but puts it at 66 percent of the centred height. A dialog
  // 400 high on a screen of 1080 gets (540 - 200) * 66 / 100 = 224 instead of 340.
  SetWindowPos(dlg, nullptr, (screenW - w) / 2, (screenH / 2 - h / 2) * 66 / 100, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_hasBoxes) {
    for (int i = 0; i < 4; ++i) {
      HWND box = GetDlgItem(dlg, 100 + i);
      if (!box) {
        AssertionFailed("Check box missing from the file dialog", "fcombocd", 394);
        continue;
      }
      // The template has all four boxes, so slots without text are hidden.
      if (m_boxes[i].text.empty()) {
        ShowWindow(box, SW_HIDE);
        continue;
      }
      SetWindowTextA(box, m_boxes[i].text.c_str());
      CheckDlgButton(dlg, 100 + i, m_boxes[i].value && *m_boxes[i].value ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  HWND names = GetDlgItem(dlg, kNameBox);
  // Read before the history is added, so that the text the dialog put there can be written back
  // when no initial name applies.
  std::string shown = NameText(dlg, 259);
  if (m_history)
    for (const std::string& entry : *m_history) SendMessageA(names, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  SetWindowTextA(names, !m_initialName.empty() && !m_givenFile ? m_initialName.c_str() : shown.c_str());
  if (m_givenFile) {
    ShowWindow(GetDlgItem(dlg, kTypeLabel), SW_HIDE);
    ShowWindow(GetDlgItem(dlg, kTypeCombo), SW_HIDE);
  }
}

// Ends the walk through the directory, if one is under way. A null m_walk means there is none, so
// the next completion starts from the first file.
void cFileTypeDialog::EndCompletion() {
  if (m_walk) FindClose(m_walk);
  m_walk = nullptr;
  m_walkPrefix.clear();
}

// Puts the next file of the current directory that matches the typed text into the name box.
// Repeated calls go on from the last match. On success text becomes the found name; when the files
// run out, the walk ends and false is returned.
bool cFileTypeDialog::CompleteFileName(HWND dlg, std::string& text) {
  using namespace edfiledlg_local;
  std::string pattern = text + (!text.empty() && text[0] == '.' ? "*.*" : "*");
  WIN32_FIND_DATAA data;
  bool have;
  if (!m_walk) {
    cFilePath here(".");
    here.MakeFull();
    std::string all = std::string(here.GetText()) + "*.*";
    m_walk = FindFirstFileA(all.c_str(), &data);
    // A failed search is turned into null, the value that stands for "no walk" here and in
    // EndCompletion.
    if (m_walk == INVALID_HANDLE_VALUE) m_walk = nullptr;
    have = m_walk != nullptr;
    m_walkPrefix = text;
  } else {
    // The stored handle stands at the previous match, so the search moves on past it.
    have = FindNextFileA(m_walk, &data) != 0;
  }
  while (have) {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      cFileSpec spec(data.cFileName);
      if (spec.Matches(pattern.c_str())) {
        // While this is set, OnNameEdited ignores changes. Otherwise a notification caused by this
        // text would end the walk just started.
        m_completing = true;
        SetDlgItemTextA(dlg, kNameBox, data.cFileName);
        // Selects the part that was completed. For "ma" and "main.cpp" the selection starts at 2,
        // so another apostrophe replaces "in.cpp", leaves "ma'" and asks for the next match.
        SendDlgItemMessageA(dlg, kNameBox, CB_SETEDITSEL, 0,
                            MAKELPARAM(static_cast<WORD>(text.size()), static_cast<WORD>(-1)));
        m_completing = false;
        text = data.cFileName;
        return true;
      }
    }
    have = FindNextFileA(m_walk, &data) != 0;
  }
  EndCompletion();
  return false;
}

void cFileTypeDialog::OnNameEdited(HWND dlg) {
  using namespace edfiledlg_local;
  if (m_completing) return;
  std::string text = NameText(dlg, 126);
  // A trailing apostrophe is the completion key. Text with a path in it is left alone, as the walk
  // covers the current directory only.
  if (!text.empty() && text.back() == '\'' && !HasSeparators(text)) {
    std::string typed = text;
    while (!typed.empty() && typed.back() == '\'') typed.pop_back();
    if (!CompleteFileName(dlg, typed)) {
      // Nothing (more) matches: the walk is over and the apostrophes go.
      m_completing = true;
      SetDlgItemTextA(dlg, kNameBox, typed.c_str());
      SendDlgItemMessageA(dlg, kNameBox, CB_SETEDITSEL, 0,
                          MAKELPARAM(static_cast<WORD>(typed.size()), static_cast<WORD>(typed.size())));
      m_completing = false;
    }
    text = typed;
  } else {
    // Any other edit changes what is being looked for, so the walk is dropped.
    EndCompletion();
  }
  HWND files = GetDlgItem(dlg, kFileList);
  if (!files) return;
  int found = text.empty() ? LB_ERR
                           : static_cast<int>(SendMessageA(files, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                                           reinterpret_cast<LPARAM>(text.c_str())));
  // The file list follows the typed text by its first entry with that beginning; -1 clears the
  // selection when there is none.
  SendMessageA(files, LB_SETCURSEL, found == LB_ERR ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(found), 0);
}

bool cFileTypeDialog::OnOk(HWND dlg) {
  using namespace edfiledlg_local;
  EndCompletion();
  std::string text = NameText(dlg, 259);
  bool wild = HasWildcards(text), separators = HasSeparators(text);
  // A bare name without a dot is completed from the file list, so "main" can become "main.cpp".
  // The exact search comes first so that a file with just that name wins over one that merely
  // begins with it.
  if (!wild && !separators && text.find('.') == std::string::npos && !text.empty()) {
    if (HWND files = GetDlgItem(dlg, kFileList)) {
      auto key = reinterpret_cast<LPARAM>(text.c_str());
      int found = static_cast<int>(SendMessageA(files, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), key));
      if (found == LB_ERR) found = static_cast<int>(SendMessageA(files, LB_FINDSTRING, static_cast<WPARAM>(-1), key));
      if (found != LB_ERR) {
        text = ListItem(files, found);
        SetDlgItemTextA(dlg, kNameBox, text.c_str());
      }
    }
  } else if (wild && !separators) {
    HWND types = GetDlgItem(dlg, kTypeCombo);
    bool custom = HasCustomFilter();
    int index = m_filter.empty() ? 0 : edfiledlg::FindFilterIndex(text.c_str(), m_filter.c_str());
    int comboIndex = -1;
    if (index > 0) {
      // The filter number counts from 1 and the combo box from 0, with a custom entry shifting the
      // rest down by one. Filter 2 is therefore index 1 without a custom entry and 2 with it.
      comboIndex = index - 1 + (custom ? 1 : 0);
    } else {
      // A pattern that no listed type contains becomes the new custom pattern. Without a custom
      // entry in the list, the current type stays selected.
      g_customFilter = text;
      if (custom) {
        // The custom entry takes the pattern and becomes current.
        std::string desc = "Custom (" + text + ")";
        if (desc.size() + text.size() + 3 <= sizeof m_custom) {
          // RunOpen gave the dialog a pointer to this buffer, so it is rewritten in place with the
          // same layout.
          std::memset(m_custom, 0, sizeof m_custom);
          std::memcpy(m_custom, desc.data(), desc.size());
          std::memcpy(m_custom + desc.size() + 1, text.data(), text.size());
          if (types) {
            SendMessageA(types, CB_DELETESTRING, 0, 0);
            SendMessageA(types, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(desc.c_str()));
          }
        }
        comboIndex = 0;
      }
    }
    if (types && comboIndex >= 0) {
      // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification has to be sent by hand.
      SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(comboIndex), 0);
      // The dialog follows the file type as after a choice in the list; the name keeps the
      // typed pattern for the dialog's own OK, which lists it.
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kTypeCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
      SetDlgItemTextA(dlg, kNameBox, text.c_str());
    }
    int current = types ? static_cast<int>(SendMessageA(types, CB_GETCURSEL, 0, 0)) : -1;
    if (current >= 0) g_lastFilter = current + (custom ? 0 : 1);
  }
  // A pattern is left out because it only changes what is listed. For a file name, a failure
  // returns false and keeps the dialog open.
  if ((m_runFlags & edfiledlg::kRunOpenInDialog) && m_running && !wild) {
    char full[MAX_PATH] = {};
    if (!GetFullPathNameA(text.c_str(), sizeof full, full, nullptr)) return false;
    m_workingPath = full;
    if (!OpenInDialog(dlg, m_runFlags & 0x803)) return false;
  }
  SendDlgItemMessageA(dlg, kNameBox, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  return true;
}

// Opens m_workingPath and keeps the buffer in m_opened for RunOpen to hand over. Returns false
// only when opening fails; having nothing to open counts as success.
bool cFileTypeDialog::OpenInDialog(HWND dlg, uint32_t flags) {
  // Run flags without the load bit open nothing: such a run only picks a name.
  if (!m_running || !(flags & edbufcmd::kOpenLoad)) return true;
  cEditBuffer* buffer = nullptr;
  std::string full;
  int32_t result = edbufcmd::OpenBuffer(m_workingPath, flags, &buffer, &full);
  if (result < 0) return false;
  // The earlier buffer is released only after the new one has opened, so a failure leaves it in
  // place. One press of OK can come here twice, from OnOk and then from CheckName.
  ReleaseOpened();
  m_opened = buffer;
  if (!full.empty()) {
    m_workingPath = full;
    SetDlgItemTextA(dlg, edfiledlg_local::kNameBox, full.c_str());
  }
  return true;
}

// The last check before the dialog closes. By now the dialog has written the accepted name to
// m_file, which replaces the path worked out in OnOk.
bool cFileTypeDialog::CheckName(HWND dlg) {
  if (m_running) {
    m_workingPath = m_file;
    if (!OpenInDialog(dlg, m_runFlags)) return false;
  }
  // The ticks are written back only here, after any opening has succeeded, so a cancelled dialog
  // leaves the caller's values as they were.
  for (int i = 0; i < 4; ++i)
    if (!m_boxes[i].text.empty() && m_boxes[i].value)
      *m_boxes[i].value = IsDlgButtonChecked(dlg, 100 + i) == BST_CHECKED ? 1 : 0;
  if (m_addToHistory && !m_running && m_history && GetFileAttributesA(m_file) != INVALID_FILE_ATTRIBUTES) {
    std::vector<std::string>& h = *m_history;
    h.erase(std::remove_if(h.begin(), h.end(), [&](const std::string& e) { return _stricmp(e.c_str(), m_file) == 0; }),
            h.end());
    h.insert(h.begin(), m_file);
  }
  return true;
}

// Directory listings in dialogs: a list box filled with a folder's files, folders and drives, the
// folder shown in a static control, and the selected entry read back as a name.
#include <cstring>
#include <string>

#include "pfi/dialog_internal.h"

namespace {

bool DdHasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool DdIsFolder(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Changes to a folder named with or without a closing separator ("C:" alone is that drive's root).
bool DdChangeTo(std::string folder) {
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') && folder[folder.size() - 2] != ':')
    folder.pop_back();
  return SetCurrentDirectoryA(folder.c_str()) != FALSE;
}

}  // namespace

PF_BEGIN_C

int WINAPI DlgDirListA(HWND dlg, LPSTR pathSpec, int listId, int staticId, UINT fileType) {
  std::string spec = pathSpec && *pathSpec ? pathSpec : "*.*";
  std::string folder, pattern = spec;
  // A folder named without a pattern lists all of that folder.
  if (!DdHasWildcards(spec) && DdIsFolder(spec)) {
    folder = spec;
    pattern = "*.*";
  } else {
    const size_t cut = spec.find_last_of("\\/:");
    if (cut != std::string::npos) {
      folder = spec.substr(0, cut + 1);
      pattern = spec.substr(cut + 1);
    }
    if (pattern.empty()) pattern = "*.*";
  }
  if (!folder.empty() && !DdChangeTo(folder)) return 0;
  // The pattern is never longer than the text it came from, so it fits the caller's buffer.
  if (pathSpec) std::memcpy(pathSpec, pattern.c_str(), pattern.size() + 1);
  if (listId) {
    HWND list = GetDlgItem(dlg, listId);
    if (!list) return 0;
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    const UINT types = fileType & ~UINT(DDL_POSTMSGS);
    const UINT places = types & (DDL_DIRECTORY | DDL_DRIVES);
    // The files match the pattern; every folder and drive is listed whatever the pattern.
    if (!(types & DDL_EXCLUSIVE) || !places)
      SendMessageA(list, LB_DIR, types & ~places, reinterpret_cast<LPARAM>(pattern.c_str()));
    if (places) SendMessageA(list, LB_DIR, places | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>("*.*"));
  }
  if (staticId) {
    char current[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof current, current);
    SetDlgItemTextA(dlg, staticId, current);
  }
  return 1;
}

BOOL WINAPI DlgDirSelectExA(HWND dlg, LPSTR out, int count, int listId) {
  if (out && count > 0) out[0] = 0;
  HWND list = GetDlgItem(dlg, listId);
  if (!list) return FALSE;
  const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (sel < 0) return FALSE;
  const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0);
  if (length < 0) return FALSE;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  bool folder = false;
  if (text.size() == 5 && text.compare(0, 2, "[-") == 0 && text.compare(3, 2, "-]") == 0) {
    text = std::string(1, text[2]) + ":";  // a drive: "[-c-]" is "c:"
    folder = true;
  } else if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2) + "\\";  // a folder: "[sub]" is "sub\"
    folder = true;
  }
  if (out && count > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(count - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
  }
  return folder ? TRUE : FALSE;
}

PF_END_C

// Opening a file name into a buffer by the open flags (see edbufcmd.h).
#include "edbufcmd.h"

#include <windows.h>

#include <cstring>

#include "editprompt.h"
#include "linesrv.h"

namespace edbufcmd {

namespace {

OpenDialog g_dialog;
int (*g_binaryExt)(const char*) = nullptr;
std::string g_historyIni = "quill.ini";
constexpr int kHistorySize = 10;
constexpr char kHistorySection[] = "HistoryTextFile";

std::string FullPathOf(const std::string& path) {
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n && n < sizeof full ? std::string(full, n) : std::string();
}

// A name the file system cannot take: control characters, wildcards and the other reserved
// characters, or nothing but blanks.
bool IsValidName(const std::string& name) {
  if (name.find_first_not_of(' ') == std::string::npos) return false;
  for (unsigned char c : name)
    if (c < 32 || std::strchr("<>\"|*?", c)) return false;
  return true;
}

bool FileExists(const std::string& full) {
  DWORD a = GetFileAttributesA(full.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Until the editor's file dialog with its file types is installed (SetOpenDialog), an open that
// would offer the dialog ends as if the user had cancelled it.
bool NoDialog(const std::string&, std::string*) { return false; }

bool g_historyLoaded = false;

// The list, read from the options file when it is first needed after the file was named.
std::vector<std::string>& History() {
  static std::vector<std::string> history;
  if (!g_historyLoaded) {
    g_historyLoaded = true;
    history.clear();
    for (int i = 0; i < kHistorySize; ++i) {
      char key[16], value[MAX_PATH * 2];
      snprintf(key, sizeof key, "Item%d", i);
      if (GetPrivateProfileStringA(kHistorySection, key, "", value, sizeof value, g_historyIni.c_str()) && *value)
        history.push_back(value);
    }
  }
  return history;
}

}  // namespace

void SetOpenDialog(OpenDialog dialog) { g_dialog = std::move(dialog); }
void SetBinaryExtensionTest(int (*test)(const char*)) { g_binaryExt = test; }
void SetHistoryIniFile(const std::string& iniPath) {
  g_historyIni = iniPath;
  g_historyLoaded = false;
}

void RememberFile(const std::string& fullPath) {
  std::vector<std::string>& h = History();
  for (auto it = h.begin(); it != h.end(); ++it) {
    if (_stricmp(it->c_str(), fullPath.c_str()) == 0) {
      h.erase(it);
      break;
    }
  }
  h.insert(h.begin(), fullPath);
  if (h.size() > kHistorySize) h.resize(kHistorySize);
  for (int i = 0; i < kHistorySize; ++i) {
    char key[16];
    snprintf(key, sizeof key, "Item%d", i);
    WritePrivateProfileStringA(kHistorySection, key, i < static_cast<int>(h.size()) ? h[i].c_str() : nullptr,
                               g_historyIni.c_str());
  }
}

std::vector<std::string> FileHistory() { return History(); }

int32_t CheckTextFile(const std::string& fullPath, uint32_t flags) {
  if (!FileExists(fullPath)) return kOpenBadFile;
  bool binary = false;
  std::size_t dot = fullPath.find_last_of(".\\/");
  if (dot != std::string::npos && fullPath[dot] == '.' && g_binaryExt && g_binaryExt(fullPath.c_str() + dot))
    binary = true;
  if (!binary) {
    // The first line of the first 1024 bytes: a control character other than tab, form feed and
    // Ctrl-Z makes the file binary.
    HANDLE h = CreateFileA(fullPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return kOpenBadFile;
    unsigned char head[1024];
    DWORD n = 0;
    BOOL ok = ReadFile(h, head, sizeof head, &n, nullptr);
    CloseHandle(h);
    if (!ok) return kOpenBadFile;
    for (DWORD i = 0; i < n && head[i] != '\r' && head[i] != '\n'; ++i) {
      unsigned char c = head[i];
      if (c < 32 && c != 9 && c != 12 && c != 26) {
        binary = true;
        break;
      }
    }
  }
  if (!binary || (flags & kOpenAcceptBinary)) return kOpenOk;
  if (flags & kOpenReportBinary)
    GetEditPrompts()->Message("The file " + fullPath + " is probably not a text file.", MB_ICONEXCLAMATION);
  return kOpenBadFile;
}

int32_t OpenBuffer(const std::string& path, uint32_t flags, cEditBuffer** out, std::string* fullPath) {
  *out = nullptr;
  if (flags & kOpenAlwaysDialog) flags |= kOpenOfferDialog;
  bool invalid = false, found = false, create = false;
  std::string full;
  cEditBuffer* buffer = nullptr;
  if (!path.empty()) {
    if (!IsValidName(path)) {
      invalid = true;
    } else {
      full = FullPathOf(path);
      if (full.empty()) invalid = true;
      else found = FileExists(full);
    }
    if (!invalid) {
      buffer = linesrv::FindBuffer(full);
      if (!buffer && !(flags & kOpenLoad)) return kOpenFailed;
      if (buffer) found = true;
    }
  }
  if (!found || (flags & kOpenAlwaysDialog)) {
    if (flags & kOpenOfferDialog) {
      std::string chosen;
      OpenDialog dialog = g_dialog ? g_dialog : OpenDialog(NoDialog);
      if (!dialog(found ? full : path, &chosen)) return kOpenFailed;
      if (chosen.empty()) {
        GetEditPrompts()->Message(
            "An error has occurred retrieving the selected file name from the common dialog box.  An incompatible "
            "common dialog extension may be enabled.",
            MB_ICONSTOP);
        return kOpenFailed;
      }
      return OpenBuffer(chosen, flags & ~(kOpenAlwaysDialog | kOpenOfferDialog | kOpenDebugSearch), out, fullPath);
    }
    if (invalid || path.empty()) {
      if (flags & kOpenReportInvalid) GetEditPrompts()->Message("\"" + path + "\" is an invalid filename.", MB_ICONEXCLAMATION);
      return kOpenBadFile;
    }
    if (!(flags & kOpenMayCreate)) {
      if (flags & kOpenReportMissing) GetEditPrompts()->Message("File \"" + path + "\" not found.", MB_ICONEXCLAMATION);
      return kOpenFailed;
    }
    if ((flags & kOpenReportMissing) && !GetEditPrompts()->AskYesNo("File \"" + path + "\" not found; create?"))
      return kOpenDeclined;
    create = true;
  }
  if (buffer) {
    linesrv::AddRefBuffer(buffer);
  } else {
    if (found) {
      int32_t check = CheckTextFile(full, flags);
      if (check != kOpenOk) return check;
    }
    buffer = create ? linesrv::CreateBuffer(full) : linesrv::OpenBuffer(full);
    if (!buffer) return kOpenFailed;
  }
  *out = buffer;
  *fullPath = buffer->Path();
  if (flags & kOpenRemember) RememberFile(buffer->Path());
  return kOpenOk;
}

}  // namespace edbufcmd

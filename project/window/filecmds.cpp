// Commands of the file list on the selected files (filecmds.h).
#include "filecmds.h"

#include "roster_options.h"

namespace filecmds {

namespace {
// Works from file names alone: the attribute functions read each file's state from disk on every
// call and pass over names whose attributes cannot be read, and the name check settles or refuses
// the extension.
DWORD FcAttributes(const std::string& f) { return GetFileAttributesA(f.c_str()); }
}  // namespace

AttributeStates AttributeMenuStates(const std::vector<std::string>& files) {
  AttributeStates s;
  for (const std::string& f : files) {
    DWORD a = FcAttributes(f);
    if (a == INVALID_FILE_ATTRIBUTES) continue;
    if (a & FILE_ATTRIBUTE_READONLY) {
      s.readOnlyChecked = true;
      // A mixed selection ends with both commands checked and disabled.
      s.readOnlyEnabled = false;
    } else {
      s.readWriteChecked = true;
      s.readWriteEnabled = false;
    }
  }
  return s;
}

int SetReadOnly(const std::vector<std::string>& files, bool readOnly, const std::function<void(const std::string&)>& notify) {
  int changed = 0;
  for (const std::string& f : files) {
    DWORD a = FcAttributes(f);
    if (a == INVALID_FILE_ATTRIBUTES) continue;
    DWORD want = readOnly ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // Clearing the only bit set leaves 0 (0x1 becomes 0x0); Windows expresses "no attributes" as
    // FILE_ATTRIBUTE_NORMAL.
    if (want == 0) want = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileAttributesA(f.c_str(), want)) continue;
    // Counts successful writes, including files that already had the wanted state.
    ++changed;
    if (notify) notify(f);
  }
  return changed;
}

bool SubProjectNameRefused(const std::string& typed, std::string& chosen) {
  chosen = typed;
  std::size_t slash = chosen.find_last_of("\\/:");
  std::size_t dot = chosen.rfind('.');
  // Only a dot after the last separator starts an extension: "a.b\main" has its dot at 1 and slash
  // at 3, so it becomes "a.b\main.prj".
  bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  if (!hasExt) {
    chosen += ".prj";
    return false;
  }
  if (lstrcmpiA(chosen.c_str() + dot + 1, "PRJ") == 0) return false;
  roster::ShowBox("Project names must have .PRJ extension", nullptr, MB_OK | MB_ICONINFORMATION);
  return true;
}

}  // namespace filecmds

// Backups made before a save (see ebmback.h).
#include "ebmback.h"

#include <windows.h>

#include <vector>

#include "optman.h"

namespace ebmback_local {

cBackupMaker* g_maker = nullptr;
uint32_t g_copyCounter = 0;

std::string FullOf(const std::string& path) {
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n && n < sizeof full ? std::string(full, n) : std::string();
}

// Position of the extension's dot in the file-name part, or npos.
std::size_t ExtensionAt(const std::string& path) {
  std::size_t name = path.find_last_of("\\/:");
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (name != std::string::npos && dot < name)) return std::string::npos;
  return dot;
}

std::string WithExtension(const std::string& path, const char* ext) {
  std::size_t dot = ExtensionAt(path);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

}  // namespace ebmback_local

void cBackupMaker::SetDirectory(const std::string& folder) {
  m_directory = folder.empty() ? "." : folder;
  m_directoryOption.Set(m_directory.c_str());
}

void cBackupMaker::RegisterOptions(iOptionManager* options) {
  if (!options) return;
  options->RegisterPathOption(OptionId(kBackupSection, kKeyBackupDirectory), &m_directoryOption);
  options->RegisterIntOption(OptionId(kBackupSection, kKeyBackupType), &m_type);
  options->RegisterIntOption(OptionId(kBackupSection, kKeyBackupOnSave), &m_onSave);
}

void cBackupMaker::OptionsRead() {
  const char* text = m_directoryOption.GetText();
  m_directory = text && *text ? text : ".";
}

cBackupMaker* GetBufferBackupMaker() { return ebmback_local::g_maker; }
void SetBufferBackupMaker(cBackupMaker* maker) { ebmback_local::g_maker = maker; }

bool CopyFileContents(const std::string& from, const std::string& to) {
  HANDLE in = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  std::size_t cut = to.find_last_of("\\/:");
  std::string folder = cut == std::string::npos ? std::string() : to.substr(0, cut + 1);
  HANDLE out = INVALID_HANDLE_VALUE;
  std::string temp;
  for (int tries = 0; tries < 100 && out == INVALID_HANDLE_VALUE; ++tries) {
    char name[40];
    wsprintfA(name, "~bk%05lx%03x.tmp", static_cast<unsigned long>(GetCurrentProcessId() & 0xfffff),
              (++ebmback_local::g_copyCounter) & 0xfff);
    temp = folder + name;
    out = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      break;
  }
  if (out == INVALID_HANDLE_VALUE) {
    CloseHandle(in);
    return false;
  }
  std::vector<char> buffer(16384);
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    DWORD put = 0;
    if (!WriteFile(out, buffer.data(), got, &put, nullptr) || put != got) {
      ok = false;
      break;
    }
  }
  CloseHandle(in);
  if (!CloseHandle(out)) ok = false;
  if (ok && !MoveFileExA(temp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) ok = false;
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

std::string cBackupMaker::BackupPathFor(const std::string& path) const {
  using namespace ebmback_local;
  std::string full = FullOf(path);
  if (full.empty()) return std::string();
  if (m_type == 0) {
    std::size_t dot = ExtensionAt(full);
    bool isBak = dot != std::string::npos && _stricmp(full.c_str() + dot, ".BAK") == 0;
    return WithExtension(full, isBak ? ".BK1" : ".BAK");
  }
  if (m_type == 1) {
    std::size_t cut = full.find_last_of("\\/:");
    std::string name = full.substr(cut + 1);
    std::string folder = m_directory;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    std::string target = FullOf(folder + name);
    if (target.empty()) return std::string();
    if (_stricmp(target.c_str(), full.c_str()) == 0) {
      target = WithExtension(target, ".BAK");
      if (_stricmp(target.c_str(), full.c_str()) == 0) return std::string();
    }
    return target;
  }
  return std::string();
}

int32_t cBackupMaker::MakeBackup(const std::string& path) {
  std::string full = ebmback_local::FullOf(path);
  if (full.empty() || GetFileAttributesA(full.c_str()) == INVALID_FILE_ATTRIBUTES) return 1;
  if (m_type == 2) {
    if (!m_events) return 0;
    std::size_t cut = full.find_last_of("\\/:");
    m_events->OnBackupFile(full.substr(0, cut + 1), full.substr(cut + 1));
    return 1;
  }
  if (m_type != 0 && m_type != 1) return 1;
  std::string target = BackupPathFor(full);
  if (target.empty()) return 0;
  DWORD attrs = GetFileAttributesA(target.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) return 0;
  return CopyFileContents(full, target) ? 1 : 0;
}

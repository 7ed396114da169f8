// cStdDirs: program, Windows, writable and temporary directories, the search paths of "qn.ini"
// and the environment, and the macro and key sub-directories.
#include "stddirs.h"

#include <cstring>

#include "dbgutil.h"

static const char kSrcStddirs[] = "stddirs.cpp";

namespace {

cStr Env(const char* name) {
  char buf[2048];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return cStr();
  return cStr(buf);
}

char* Copy(const cStr& s) { return MemStrDup(s); }

}  // namespace

// The probe file is made exclusively, so a file or link planted under its name is never opened,
// truncated or removed; when the name is taken, a fresh unique name is tried instead.
bool ProbeWritable(const cFilePath& directory) {
  cStr probe(directory);
  probe += "~eraseme.tmp";
  HANDLE h = CreateFileA(probe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    bool existed = GetFileAttributesA(probe) != INVALID_FILE_ATTRIBUTES;
    if (existed) DeleteFileA(probe);
    return existed;
  }
  if (GetLastError() != ERROR_FILE_EXISTS) return false;
  char unique[MAX_PATH];
  if (!GetTempFileNameA(directory, "~er", 0, unique)) return false;
  DeleteFileA(unique);
  return true;
}

void GetTempPathFromEnvironment(cFilePath& out) {
  cStr dir = Env("TMP");
  if (dir.IsEmpty()) dir = Env("TEMP");
  if (dir.IsEmpty()) dir = "C:\\TEMP";
  out.Set(dir);
  if (!out.Exists()) out.Set("C:\\");
}

cStdDirs::cStdDirs(iUnknown* owner) : m_owner(owner) {
  char name[MAX_PATH];
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&GetTempPathFromEnvironment), &self);
  DWORD n = GetModuleFileNameA(self, name, sizeof name);
  if (n == 0 || n >= sizeof name)
    AssertionFailed(nullptr, kSrcStddirs, 67);
  else
    m_programDirectory.SetFromFileSpec(name);
  RefreshWindowsDirectory();
  // The program directory holds the installed programs, shared by every user and every run: the
  // editor's own files (its settings, macros and key files) go to the user's Windows directory, as
  // they do beside a program directory that cannot be written.
  m_writableDirectory = m_windowsDirectory;
  cFilePath windows(m_windowsDirectory);
  cFileSpec inWindows(windows, "qn.ini");
  if (inWindows.Exists())
    m_settingsFile = inWindows;
  else
    m_settingsFile = cFileSpec(m_programDirectory, "qn.ini");
  ReadEnvironmentKey(m_includePath, "INCLUDE", nullptr);
  ReadEnvironmentKey(m_javaIncludePath, "JAVAINC", nullptr);
  ReadEnvironmentKey(m_helpPath, "HELP", nullptr);
  ReadEnvironmentKey(m_sourcePath, "SOURCE", "SRC");
  cStr temp;
  if (ReadEnvironmentKey(temp, "TMP", "TEMP") && cFilePath(temp).Exists())
    m_tempDirectory = temp;
  else
    m_tempDirectory = m_windowsDirectory;
}

void cStdDirs::RefreshWindowsDirectory() {
  char buf[2048];
  UINT n = ::GetWindowsDirectoryA(buf, 2047);
  m_windowsDirectory = (n == 0 || n >= 2047) ? "C:\\" : buf;
}

int cStdDirs::ReadEnvironmentKey(cStr& field, const char* key, const char* fallback) {
  RefreshWindowsDirectory();
  char buf[2048] = "";
  cStr value;
  if (m_settingsFile.GetPathPtr())
    GetPrivateProfileStringA("Environment", key, "", buf, 2047, m_settingsFile.GetPathPtr());
  value = buf;
  if (value.IsEmpty()) value = Env(key);
  if (value.IsEmpty() && fallback) value = Env(fallback);
  if (value.IsEmpty()) return 0;
  field = ExpandVariables(value, 1);
  return 1;
}

cStr cStdDirs::LookupVariable(const cStr& name) const {
  if (_stricmp(name, "@P") == 0) {
    cStr dir(m_programDirectory);
    if (!dir.IsEmpty() && dir[dir.GetLength() - 1] == '\\') dir.Delete(dir.GetLength() - 1, 1);
    return dir;
  }
  cStr value = Env(name);
  if (value.IsEmpty()) return value;
  return ExpandVariables(value, 0);
}

cStr cStdDirs::ExpandVariables(const char* text, int expand) const {
  cStr s(text);
  int pos = 0;
  for (;;) {
    int open = s.FindChar('%', pos);
    if (open < 0) break;
    int close = s.FindChar('%', open + 1);
    if (close < 0) break;
    int refLength = close - open + 1;
    cStr name;
    s.Mid(name, close - open - 1, open + 1);
    cStr replacement = expand ? LookupVariable(name) : cStr();
    if (expand && close + 1 < s.GetLength() && s[close + 1] == '\\' && !replacement.IsEmpty() &&
        replacement[replacement.GetLength() - 1] == '\\')
      replacement.Delete(replacement.GetLength() - 1, 1);
    cStr reference;
    s.Mid(reference, refLength, open);
    if (replacement.GetLength() == refLength && _stricmp(replacement, reference) == 0) {
      pos = close + 1;
      continue;
    }
    s.Delete(open, refLength);
    if (!replacement.IsEmpty()) s.Insert(replacement, open);
    pos = open;
  }
  return s;
}

int32_t cStdDirs::GetProgramDirectory(cFilePath* out) {
  *out = m_programDirectory;
  return CT_S_OK;
}

int32_t cStdDirs::GetMacroDirectory(cFilePath* out) {
  out->Set(m_writableDirectory);
  if (strcmp(m_writableDirectory, m_windowsDirectory) == 0) return CT_S_OK;
  out->Append("MACS\\");
  if (!out->Exists() && !out->Create()) return CT_E_FAIL;
  return CT_S_OK;
}

// The user's key directory ("KEYS" in the writable directory) starts as a copy of the key files
// installed with the programs (the program directory's "KEYS"); after that it is the user's own.
int32_t cStdDirs::GetKeyDirectory(cFilePath* out) {
  out->Set(m_writableDirectory);
  out->Append("KEYS\\");
  if (out->Exists() || !out->Create()) return CT_S_OK;
  cFilePath installed(m_programDirectory);
  installed.Append("KEYS\\");
  cStr pattern(installed);
  pattern += "*.*";
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return CT_S_OK;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    cStr from(installed), to(*out);
    from += found.cFileName;
    to += found.cFileName;
    CopyFileA(from, to, TRUE);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return CT_S_OK;
}

int32_t cStdDirs::GetTempDirectory(cFilePath* out) {
  out->Set(m_tempDirectory);
  return CT_S_OK;
}

int32_t cStdDirs::GetWindowsDirectory(char** out) {
  *out = Copy(m_windowsDirectory);
  return CT_S_OK;
}
int32_t cStdDirs::GetIncludePath(char** out) {
  *out = Copy(m_includePath);
  return CT_S_OK;
}
int32_t cStdDirs::GetJavaIncludePath(char** out) {
  *out = Copy(m_javaIncludePath);
  return CT_S_OK;
}
int32_t cStdDirs::GetHelpPath(char** out) {
  *out = Copy(m_helpPath);
  return CT_S_OK;
}
int32_t cStdDirs::GetSourcePath(char** out) {
  *out = Copy(m_sourcePath);
  return CT_S_OK;
}
int32_t cStdDirs::GetWritableDirectory(char** out) {
  *out = Copy(m_writableDirectory);
  return CT_S_OK;
}

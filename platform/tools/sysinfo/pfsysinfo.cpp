// pfsysinfo: shows what a program running on the platform layer sees of its system — identity,
// drives and directories, modules, time, environment, settings — and checks a few round trips
// through the layer's services (a profile file, the registry, a global atom, a child process).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Prints what the system calls answer as label and value lines, then runs round trips that write
// something, read it back and print ok or FAILED. Check counts the failures here, and main turns a
// count above zero into exit code 1; a value shown as "?" does not count. The program is also its
// own test child: started with /echo it writes its command line to standard output and exits with
// 7, which RoundTrips compares.
int g_failures = 0;

void Line(const char* label, const std::string& value) { std::printf("%-22s %s\n", label, value.c_str()); }

void Check(const char* what, bool ok) {
  std::printf("%-22s %s\n", what, ok ? "ok" : "FAILED");
  if (!ok) ++g_failures;
}

// The wrapped calls answer the length without the null on success, 0 on failure, and the buffer
// size or more when the text does not fit. So a result of 0, or of sizeof buf and up, becomes "?".
std::string Buffer(DWORD (*fn)(LPSTR, DWORD)) {
  char buf[MAX_PATH];
  DWORD n = fn(buf, sizeof buf);
  return n && n < sizeof buf ? std::string(buf, n) : std::string("?");
}

DWORD WindowsDir(LPSTR b, DWORD n) { return GetWindowsDirectoryA(b, n); }
DWORD SystemDir(LPSTR b, DWORD n) { return GetSystemDirectoryA(b, n); }
// The real call takes the size first; the wrapper swaps the arguments so that Buffer can use one
// function type for all of them.
DWORD CurrentDir(LPSTR b, DWORD n) { return GetCurrentDirectoryA(n, b); }
DWORD TempDir(LPSTR b, DWORD n) { return GetTempPathA(n, b); }
DWORD ProgramFile(LPSTR b, DWORD n) { return GetModuleFileNameA(nullptr, b, n); }

std::string Version() {
  OSVERSIONINFOA vi;
  std::memset(&vi, 0, sizeof vi);
  // GetVersionExA checks this size to learn which structure it was given, so it must be set before
  // the call.
  vi.dwOSVersionInfoSize = sizeof vi;
  if (!GetVersionExA(&vi)) return "?";
  const char* kind = vi.dwPlatformId == VER_PLATFORM_WIN32_NT        ? "Windows NT"
                     : vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? "Windows 95 family"
                                                                     : "Win32s";
  char buf[128];
  // The Windows 95 family keeps the version numbers in the high word of dwBuildNumber, so just the
  // low word is printed as the build.
  wsprintfA(buf, "%s %lu.%lu build %lu (GetVersion %08lx)", kind, vi.dwMajorVersion, vi.dwMinorVersion,
            vi.dwBuildNumber & 0xFFFF, GetVersion());
  return buf;
}

std::string Drives() {
  std::string out;
  DWORD mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    char root[4] = {static_cast<char>('A' + i), ':', '\\', 0};
    if (!out.empty()) out += ' ';
    out += root;
    UINT type = GetDriveTypeA(root);
    out += type == DRIVE_FIXED ? "(fixed)" : type == DRIVE_REMOTE ? "(remote)" : "(other)";
  }
  return out;
}

std::string Names() {
  char computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = sizeof computer;
  std::string c = GetComputerNameA(computer, &n) ? computer : "?";
  char user[256];
  // The first call overwrote n with the length of the computer name, so the capacity must be set
  // again.
  n = sizeof user;
  std::string u = GetUserNameA(user, &n) ? user : "?";
  return c + " / " + u;
}

std::string Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[64];
  wsprintfA(buf, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return buf;
}

void RoundTrips() {
  char temp[MAX_PATH], ini[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // With 0 as the unique number the call also creates the file, which is why it is deleted after
  // the check.
  GetTempFileNameA(temp, "ini", 0, ini);
  // Reading must strip the outer blanks and then the pair of quotes, leaving 42. The section and
  // key are read back in other letter cases to show that case does not matter.
  WritePrivateProfileStringA("Probe", "Answer", "  \"42\"  ", ini);
  char value[16] = "";
  GetPrivateProfileStringA("PROBE", "answer", "", value, sizeof value, ini);
  Check("profile file", std::strcmp(value, "42") == 0 && GetPrivateProfileIntA("probe", "ANSWER", 0, ini) == 42);
  DeleteFileA(ini);

  HKEY key;
  bool reg = RegCreateKeyA(HKEY_CURRENT_USER, "Software\\pfsysinfo", &key) == ERROR_SUCCESS;
  if (reg) {
    // size goes in as the room in out and comes back as the bytes stored.
    DWORD in = 0x1234, out = 0, size = sizeof out, type = 0;
    reg = RegSetValueExA(key, "Probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&in), sizeof in) == ERROR_SUCCESS &&
          RegQueryValueExA(key, "probe", nullptr, &type, reinterpret_cast<BYTE*>(&out), &size) == ERROR_SUCCESS &&
          type == REG_DWORD && out == in;
    RegCloseKey(key);
    // Removes the test key again, so a run leaves no entry behind.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\pfsysinfo");
  }
  Check("registry", reg);

  ATOM atom = GlobalAddAtomA("C:\\pfsysinfo\\probe.txt");
  char name[64] = "";
  GlobalGetAtomNameA(atom, name, sizeof name);
  // String atoms start at 0xC000; lower values are integer atoms. The name must come back in its
  // original case, yet be found in any case.
  Check("global atom", atom >= 0xC000 && std::strcmp(name, "C:\\pfsysinfo\\probe.txt") == 0 &&
                           GlobalFindAtomA("c:\\PFSYSINFO\\probe.txt") == atom);
  GlobalDeleteAtom(atom);

  // A child process (this program again) writing its command line into a pipe, with an exit code.
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  // The program path is quoted because it may hold spaces. The quoted argument shows whether the
  // child sees the command line unchanged, quotes included.
  std::string cmd = std::string("\"") + self + "\" /echo \"two words\"";
  // TRUE makes the pipe handles inheritable, which the child needs to write to writeEnd.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  bool child = CreatePipe(&readEnd, &writeEnd, &sa, 0);
  if (child) {
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi;
    child = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The parent's copy must be closed before reading: while a write end is open, ReadFile waits
    // for more instead of reporting the end of the pipe.
    CloseHandle(writeEnd);
    std::string out;
    char buf[256];
    DWORD got = 0;
    while (child && ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
    DWORD code = 0;
    if (child) {
      // Waits after the pipe is drained, so a child blocked on a full pipe cannot hold up the
      // wait. The exit code 7 and the text must both match what main does for /echo.
      child = WaitForSingleObject(pi.hProcess, 10000) == WAIT_OBJECT_0 && GetExitCodeProcess(pi.hProcess, &code) &&
              code == 7 && out == cmd;
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
    CloseHandle(readEnd);
  }
  Check("child process", child);

  char env[32] = "";
  SetEnvironmentVariableA("PFSYSINFO_PROBE", "yes");
  // 3 is the length of "yes" without its null; the lookup uses another case on purpose.
  Check("environment", GetEnvironmentVariableA("pfsysinfo_probe", env, sizeof env) == 3 &&
                           std::strcmp(env, "yes") == 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Handled before any other output, since the parent compares everything in the pipe with the
  // command line. The terminating null is not written for the same reason.
  if (argc > 1 && std::strcmp(argv[1], "/echo") == 0) {
    DWORD written = 0;
    LPSTR line = GetCommandLineA();
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, lstrlenA(line), &written, nullptr);
    return 7;
  }
  Line("platform", Version());
  Line("computer / user", Names());
  Line("program", Buffer(ProgramFile));
  Line("current directory", Buffer(CurrentDir));
  Line("Windows directory", Buffer(WindowsDir));
  Line("system directory", Buffer(SystemDir));
  Line("temporary files", Buffer(TempDir));
  Line("drives", Drives());
  Line("local time", Now());
  RoundTrips();
  return g_failures ? 1 : 0;
}

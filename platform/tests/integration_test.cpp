// The layer as one: handles made by one area and used by another, waits that mix object kinds,
// and the C runtime's standard names on Windows paths.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "pfi/paths.h"
#include "pftest.h"

namespace {

std::string ChildProgram() { return pf::ToWindows(pftest::ProgramDir() + "/pfproc_child"); }

struct Child {
  PROCESS_INFORMATION pi{};
  HANDLE input = nullptr;  // write end of the child's standard input
};

// Starts the helper child in "hold" mode: it runs until its standard input is closed.
bool StartHeld(Child& c, DWORD flags) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd;
  if (!CreatePipe(&readEnd, &c.input, &sa, 0)) return false;
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = readEnd;
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::string cmd = "\"" + ChildProgram() + "\" hold";
  BOOL ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &si, &c.pi);
  CloseHandle(readEnd);
  return ok;
}

// Lets the child end and checks its exit code; the handles stay open.
void Release(Child& c) {
  CloseHandle(c.input);
  EXPECT_EQ(WaitForSingleObject(c.pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeProcess(c.pi.hProcess, &code));
  EXPECT_EQ(code, 0u);
}

void Finish(Child& c) {
  Release(c);
  CloseHandle(c.pi.hThread);
  CloseHandle(c.pi.hProcess);
}

TEST(Integration, ResumeThreadReleasesAChildStartedSuspended) {
  Child c;
  ASSERT_TRUE(StartHeld(c, CREATE_SUSPENDED));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(c.pi.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(ResumeThread(c.pi.hThread), 1u);
  EXPECT_EQ(ResumeThread(c.pi.hThread), 0u);
  Finish(c);
}

TEST(Integration, AFailedWaitForAllGivesNamedUnitsBack) {
  // A wait for all of a named semaphore and a running process must not keep the semaphore's unit
  // while it sleeps or after it times out: another thread can take it meanwhile.
  HANDLE sem = CreateSemaphoreA(nullptr, 1, 1, "pf-integration-wait-all");
  ASSERT_NE(sem, nullptr);
  Child c;
  ASSERT_TRUE(StartHeld(c, 0));
  HANDLE both[2] = {sem, c.pi.hProcess};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 30), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD other = WAIT_FAILED;
  std::thread t([&] { other = WaitForSingleObject(sem, 0); });
  t.join();
  EXPECT_EQ(other, WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseSemaphore(sem, 1, nullptr));
  Release(c);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0) << "both signalled now";
  EXPECT_EQ(WaitForSingleObject(sem, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "and the unit was taken";
  CloseHandle(c.pi.hThread);
  CloseHandle(c.pi.hProcess);
  CloseHandle(sem);
}

TEST(Integration, HandleFlagsAreKeptPerHandle) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE r, w;
  ASSERT_TRUE(CreatePipe(&r, &w, &sa, 0));
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(r, &flags));
  EXPECT_EQ(flags, static_cast<DWORD>(HANDLE_FLAG_INHERIT));
  HANDLE dup;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), r, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
  ASSERT_TRUE(GetHandleInformation(dup, &flags));
  EXPECT_EQ(flags, 0u);
  ASSERT_TRUE(SetHandleInformation(dup, HANDLE_FLAG_PROTECT_FROM_CLOSE, HANDLE_FLAG_PROTECT_FROM_CLOSE));
  EXPECT_FALSE(CloseHandle(dup));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  ASSERT_TRUE(SetHandleInformation(dup, HANDLE_FLAG_PROTECT_FROM_CLOSE, 0));
  EXPECT_TRUE(CloseHandle(dup));
  CloseHandle(r);
  CloseHandle(w);

  HANDLE heap = GetProcessHeap();
  EXPECT_FALSE(CloseHandle(heap)) << "the process heap cannot be closed";
  void* p = HeapAlloc(heap, HEAP_ZERO_MEMORY, 16);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(HeapFree(heap, 0, p));
}

TEST(Integration, DriveKindsFollowTheDriveTable) {
  pftest::TempDir dir;
  pf::SetConnection("Box", "Share", dir.host());
  pf::SetRemoteDrive('N', "\\\\BOX\\SHARE");
  EXPECT_EQ(GetDriveTypeA("N:\\"), static_cast<UINT>(DRIVE_REMOTE));
  EXPECT_EQ(GetDriveTypeA("\\\\box\\share\\"), static_cast<UINT>(DRIVE_REMOTE));
  EXPECT_EQ(GetDriveTypeA("C:\\"), static_cast<UINT>(DRIVE_FIXED));
  EXPECT_EQ(GetDriveTypeA("Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  pf::SetDrive('N', "");
  pf::SetConnection("Box", "Share", "");
}

TEST(Integration, SettingsBesideTheProgramAreFoundThroughItsPath) {
  // The program's own path, in Windows form, locates a settings file beside it.
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  ASSERT_GT(n, 3u);
  EXPECT_EQ(self[1], ':');
  std::string path(self, n);
  EXPECT_EQ(path.substr(path.rfind('\\') + 1), "platform_tests");
  std::string ini = path.substr(0, path.rfind('\\') + 1) + "pfint_" + std::to_string(GetCurrentProcessId()) + ".ini";
  ASSERT_TRUE(WritePrivateProfileStringA("Environment", "INCLUDE", "C:\\inc", ini.c_str()));
  char value[32];
  EXPECT_EQ(GetPrivateProfileStringA("environment", "include", "", value, sizeof value, ini.c_str()), 6u);
  EXPECT_STREQ(value, "C:\\inc");
  EXPECT_TRUE(DeleteFileA(ini.c_str()));
}

TEST(Integration, StandardFileNamesTakeWindowsPaths) {
  pftest::TempDir dir;
  dir.write("Notes.TXT", "abc");
  std::string win = dir.win("NOTES.txt");
  FILE* f = fopen(win.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 3u);
  EXPECT_STREQ(buf, "abc");
  fclose(f);
  EXPECT_EQ(rename(win.c_str(), dir.win("renamed.txt").c_str()), 0);
  EXPECT_TRUE(dir.exists("renamed.txt"));
  EXPECT_EQ(remove(dir.win("RENAMED.TXT").c_str()), 0);
  EXPECT_FALSE(dir.exists("renamed.txt"));
}

}  // namespace

// Pipes through the file functions: what a parent does with a child's input and output.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "pfi/paths.h"
#include "pftest.h"

namespace {

TEST(PipeFiles, ChildInputAndOutputThroughReadFileAndWriteFile) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE inR, inW, outR, outW;
  ASSERT_TRUE(CreatePipe(&inR, &inW, &sa, 0));
  ASSERT_TRUE(CreatePipe(&outR, &outW, &sa, 0));
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inR;
  si.hStdOutput = outW;
  si.hStdError = outW;
  PROCESS_INFORMATION pi = {};
  std::string line = "\"" + pf::ToWindows(pftest::ProgramDir() + "/pfproc_child") + "\" cat";
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(inR);
  CloseHandle(outW);

  DWORD n = 0;
  ASSERT_TRUE(WriteFile(inW, "through the child\n", 18, &n, nullptr));
  EXPECT_EQ(n, 18u);
  CloseHandle(inW);

  std::string out;
  char buf[256];
  for (;;) {
    if (!ReadFile(outR, buf, sizeof buf, &n, nullptr)) {
      // The platform reports the end of a pipe whose writers are gone as a broken pipe.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
      break;
    }
    ASSERT_GT(n, 0u);
    out.append(buf, n);
  }
  EXPECT_EQ(out, "through the child\ndone");
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);

  // Writing into a pipe whose reader is gone fails instead of ending the process.
  HANDLE r, w;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  CloseHandle(r);
  EXPECT_FALSE(WriteFile(w, "x", 1, &n, nullptr));
  for (HANDLE h : {w, outR, pi.hThread, pi.hProcess}) CloseHandle(h);
}

}  // namespace

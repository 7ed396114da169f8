// intercom-offline FOLDER: the outside-tool library's offline lists, written into FOLDER (a host
// path) with no environment running, for a byte-for-byte comparison with the kept files:
//   new.PRJ    a stamp list where no project file was
//   stamp.PRJ  a stamp list that replaces an older one
//   real.PRJ   a real project file, left as it was, and real.DEP its pending list after two runs
#include <windows.h>

#include <cstdio>
#include <string>

#include "intercom.h"

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD n = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  char win[MAX_PATH];
  if (!GetFullPathNameA(argv[1], sizeof win, win, nullptr)) return 2;
  std::string dir = std::string(win) + "\\";
  char a[] = "C:\\gen\\main.cpp", b[] = "C:\\gen\\main.h", c[] = "resource.rc";
  _NameList third = {c, nullptr}, second = {b, &third}, first = {a, &second};
  _NameList later = {c, nullptr};
  int ok = 1;
  ok &= FindKelm() == 0;
  ok &= StartCodeGeneration(1, (dir + "new.mak").c_str(), &first);
  WriteBytes(dir + "stamp.PRJ", "72993\r\nold.c\r\n");
  ok &= StartCodeGeneration(0, (dir + "stamp.prj").c_str(), &later);
  WriteBytes(dir + "real.PRJ", "[Project]\r\nName=real\r\n");
  ok &= StartCodeGeneration(0, (dir + "real.prj").c_str(), &second);
  ok &= StartCodeGeneration(0, (dir + "real.prj").c_str(), &first);
  ok &= IsFlushOver((dir + "real.prj").c_str()) == 1;
  std::printf("%s\n", ok ? "written" : "a call failed");
  return ok ? 0 : 1;
}

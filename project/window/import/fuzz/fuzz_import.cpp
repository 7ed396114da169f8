// Fuzz target: a foreign makefile imported as a project, as the project manager's import reads it
// into a project just created: the first byte chooses the reader (odd: a Borland IDE makefile,
// even: an NMAKE-style one), the rest is the makefile. Every file the import writes goes to a
// private temporary folder, emptied after each input.
#include <windows.h>

#include <pf/crt.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_options.h"
#include "rosterimport.h"

namespace {

const std::string& Folder() {
  static std::string folder = [] {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    std::string f = std::string(tmp) + "importfuzz-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(f.c_str(), nullptr);
    return f;
  }();
  return folder;
}

void Empty(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = fd.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "\\" + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Empty(path);
      RemoveDirectoryA(path.c_str());
    } else {
      DeleteFileA(path.c_str());
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

}  // namespace

int PfFuzzMakefileImport(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool borland = (data[0] & 1) != 0;
  roster::SetBoxHook([](const char*, const char*, UINT) { return IDOK; });
  roster::SetStatusHook([](const char*, int) {});
  roster::SetErrorViewHook([](const char*, const char*, int, const char*, int) {});
  rimp::SetRenameHook([](const char*) { return std::string(); });
  // The import works in the makefile's folder: the fuzzer's own folders are named relative to
  // the one it started in.
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string dir = Folder();
  const std::string mak = dir + "\\IN.MAK";
  if (FILE* f = pf_fopen(mak.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  char prj[MAX_PATH];
  roster::CopyField(prj, sizeof prj, (dir + "\\ALL.PRJ").c_str());
  SETPROJECTOPTIONS(2, 0);
  if (CREATENEWPROJECT(prj, 0, 1, 1, 1, 0)) {
    if (borland)
      parseBCMake(mak.c_str(), prj, 1);
    else
      parseMSMake(mak.c_str(), prj, 1);
    CLOSECURRENTPROJECT(0);
  }
  SetCurrentDirectoryA(cwd);
  Empty(dir);
  rimp::SetRenameHook(nullptr);
  roster::SetErrorViewHook(nullptr);
  roster::SetStatusHook(nullptr);
  roster::SetBoxHook(nullptr);
  return 0;
}

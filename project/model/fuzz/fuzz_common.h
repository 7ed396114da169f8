// What the project manager's fuzz bodies share: the bytes written to a file of the kind in a
// private temporary folder (the readers take paths), and a project set up once, with message
// boxes, status texts and the error view kept quiet.
#pragma once

#include <windows.h>

#include <pf/crt.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fileopts.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_options.h"
#include "roster_paths.h"

namespace roster_fuzz {

// The folder the inputs are written in, made once per process.
inline const std::string& Folder() {
  static std::string folder = [] {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    std::string f = std::string(tmp) + "rosterfuzz-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(f.c_str(), nullptr);
    return f;
  }();
  return folder;
}

// One input's run: message boxes, status texts and the error view quiet, and the project's file
// in the folder; all as they were (none) afterwards, for the test programs' other tests.
struct Quiet {
  Quiet() {
    roster::SetBoxHook([](const char*, const char*, UINT) { return IDOK; });
    roster::SetStatusHook([](const char*, int) {});
    roster::SetErrorViewHook([](const char*, const char*, int, const char*, int) {});
    roster::SetProjectFile((Folder() + "\\P.PRJ").c_str());
  }
  ~Quiet() {
    roster::SetProjectFile(nullptr);
    roster::SetErrorViewHook(nullptr);
    roster::SetStatusHook(nullptr);
    roster::SetBoxHook(nullptr);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
};

// Empties the per-file option records of both sets (a body's reads add to them).
inline void ClearFileRecords() {
  for (int i = 0; i < 2; ++i) {
    SETCURRENTOPTIONINDEX(i);
    FreeFileLevelOptionsList();
  }
  SETCURRENTOPTIONINDEX(0);
}

// `name` in the folder holding the bytes; its full path.
inline std::string WriteInput(const char* name, const uint8_t* data, size_t size) {
  const std::string path = Folder() + "\\" + name;
  if (FILE* f = pf_fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

}  // namespace roster_fuzz

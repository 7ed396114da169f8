// The project API's answers about the current option set: target type, option records, run path,
// program name and the extension compare.
#include <windows.h>

#include <cstring>

#include "roster.h"
#include "roster_options.h"

int GETPROJECTTYPE(void) { return roster::Options().current->opt.targetType; }
const void* GETPROJECTALLOPTIONS(void) { return &roster::Options().current->opt; }

const char* GETEXECUTABLEPATH(void) { return roster::Options().current->var.Text(varopt::kExecutablePath); }
void SETEXECUTABLEPATH(const char* path) {
  // The field holds 260 characters and the terminator.
  roster::Options().current->var.SetText(varopt::kExecutablePath, path ? path : "");
}

void GETPROGRAMNAME(char* out) {
  if (out) roster::CopyField(out, 128, roster::Options().current->var.Text(varopt::kProgramName));
}
void SETPROGRAMNAME(const char* name) {
  roster::Options().current->var.SetText(varopt::kProgramName, name ? name : "");
  roster::MarkProjectUpdate(16);
}

int EXTCMPI(const char* path, const char* ext) {
  if (!path || !ext) return -1;
  const char* dot = std::strrchr(path, '.');
  if (!dot) return -1;
  return lstrcmpiA(dot, ext) == 0 ? 0 : (lstrcmpiA(dot, ext) < 0 ? -1 : 1);
}

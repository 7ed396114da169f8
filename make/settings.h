// Settings the make utility takes before it reads a makefile: the [NMAKE] and [TINKER] sections of
// TOOLS.INI files (macros, inference rules, .SUFFIXES, .LONGCOMMANDLINE) and the [Environment]
// section of the compiler settings file, whose entries go into the process environment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "targets.h"

namespace tinker {

// The lines of the section read last, each trimmed, in file order.
class SectionLines {
 public:
  static constexpr size_t kMaxLines = 255;

  // Reads section `section` (compared without regard to case) of the INI file `path`; a path with
  // a folder is used as given, a plain name is looked for in the current directory and along PATH.
  // True when the file was read and at least one line was collected.
  pf::Result<bool> Read(std::string_view section, std::string_view path);

  const std::string* First();
  const std::string* Next();
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  size_t cursor_ = 0;
};

// The process-wide section reader and its cursor.
SectionLines& Sections();
pf::Result<bool> ReadSection(std::string_view section, std::string_view path);
const std::string* FirstLine();
const std::string* NextLine();

// Applies one TOOLS.INI file to the macro table and to `tables`; false when it does not exist.
pf::Result<bool> ApplyToolsIni(std::string_view path, TargetTables& tables);

// Applies every TOOLS.INI in lookup order: the program's folder (when `programPath` is absolute),
// the current directory, and only when that has none the folder named by macro INIT.
pf::Status ApplyToolsIniFiles(std::string_view programPath, TargetTables& tables);

// Puts the [Environment] entries of settings file `fileName` (looked for beside `programPath`
// unless it names a folder itself) into the process environment. A missing file changes nothing.
pf::Status ApplySettingsEnvironment(std::string_view programPath, std::string_view fileName);

// Whether a path counts as absolute: "\", "/" or a drive letter, ":" and a separator at its start.
bool IsAbsolutePath(std::string_view path);

}  // namespace tinker

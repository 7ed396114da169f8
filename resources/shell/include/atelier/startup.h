// The shell's start-up rules that need no window: the command line, the compiler settings file's
// environment, the project file's resource script, the help file, platform names, and the table
// of editor plug-ins.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace atelier {

// The command line after the program name: switches ("-" or "/" words) first, the file name the
// rest. `byEnvironment` is set when a switch begins with "KELM" (the K in either case).
struct ShellCommandLine {
  bool byEnvironment = false;
  std::string fileName;
};
ShellCommandLine ParseShellCommandLine(const char* line);

// Copies the [Environment] section of the settings file into the process environment. A relative
// `fileName` is read beside `modulePath`. Answers 1 when the file cannot be opened, else 0.
int LoadIniEnvironment(const char* modulePath, const char* fileName);
// %NAME% references replaced by their values (`expand`) or removed; "@P" is the settings file's
// directory. Exposed for the tests.
std::string ExpandEnvVars(const std::string& text, bool expand, const std::string& settingsDir);

// The first member of the project file whose name ends in ".rc": into `scriptPath` (260
// characters), with the project's drive and directory in front unless it names a drive itself.
BOOL FindScriptInProject(LPCSTR projectPath, char* scriptPath);

// The help file: "ATELIER.HLP" below version 3.51 (major * 256 + minor), else "ATELIER32.HLP",
// searched along `helpPath` (';'-separated); else <parent of the program's folder>\HELP\<program
// name>.HLP; empty when the program path has fewer than two backslashes.
std::string ChooseHelpFile(unsigned version, const std::string& helpPath, const std::string& programPath);

// Platform codes and their names ("Windows 3.1" 210, "Windows NT" 211, "Windows 95" 212); a name
// compares without regard to case; 0 for anything else, "" for another code.
int PlatformFromName(const char* name);
const char* PlatformName(int platform);

// One row of the plug-in table: display-name and file-name string IDs.
struct EditorDllRow {
  UINT nameId;
  UINT fileId;
  HMODULE module;
};
constexpr int kEditorDllCount = 10;
extern EditorDllRow g_editorDlls[kEditorDllCount];

}  // namespace atelier

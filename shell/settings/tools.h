// The Tools menu's user tools: up to 32 programs with argument lines in which macros stand for the
// current file and the open project, kept in section [Tools] of the environment INI file, shown
// as the Tools menu's items 815 and up, and started with an argument vector (never through a
// shell). A tool's program may be an extension: the program registered for it is started.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace atrium::Tools {

constexpr int kMaxTools = 32;
constexpr UINT kFirstToolId = 815;
constexpr size_t kFieldChars = 260;  // with the terminating NUL: 259 characters of text
constexpr size_t kIniValueChars = 512;  // of a tool's INI line, read back

struct ToolRec {
  std::string program, arguments, menuText, initialDir;
  bool preferred = false;
};

// What the macros stand for at one launch.
struct ArgumentRecord {
  std::string currentFile;  // $Q
  std::string projectName;  // $T ($M with ".prj")
  std::string projectDir;   // $D (with its trailing backslash)
  bool projectOpen = false;
  std::string htmlPage;     // $H, already expanded to a full path ("" when none)
};

std::vector<ToolRec>& Table();
// [Tools] of the INI file: "Total" and "Tool00".. as five fields joined by "," ("^" for empty).
int LoadTools(const std::string& iniPath);
void SaveTools(const std::string& iniPath);
// A tool that can be written: none of its fields holds "," or "^" (they would change its fields
// when read back). Answers the offending field's name, or "" when the tool is fine.
std::string RefusedField(const ToolRec& tool);

void InsertMenuItems(HMENU toolsMenu);
void RemoveMenuItems(HMENU toolsMenu);
int CountPreferred();

// The macro values substituted inside the words of an argument template: each macro's first
// occurrence only, every other character as it stands. False with `error` set when the line
// would grow beyond 260 characters.
bool ExpandArguments(const std::string& line, const ArgumentRecord& args, std::string* out, std::string* error);
// Splits an argument template into words at blanks; double quotes group blanks into a word.
std::vector<std::string> SplitWords(const std::string& text);
// The words of the program registered for an extension, up to its "%1" (false and the message
// when the registry has none).
bool FindAssociatedProgram(const std::string& extension, std::vector<std::string>* words, std::string* error);
// The argument vector of a tool: the program (or its extension's program), then each word of the
// argument template with its macros expanded, then the extra file as one argument.
bool BuildArgv(const ToolRec& tool, const ArgumentRecord& args, const std::string* extra,
               std::vector<std::string>* argv, std::string* error);
// A command line that hands each element over as one argument (quoted as the C runtime splits).
std::string QuoteArgv(const std::vector<std::string>& argv);
// Starts a tool; failures show their message box ("Error") and change nothing.
bool Launch(const ToolRec& tool, const ArgumentRecord& args, const std::string* extra);
bool RunTool(UINT id, const ArgumentRecord& args);
bool RunPreferredEditor(const std::string& file, const ArgumentRecord& args);

// The application generator of the Tools menu, started by its full path in the environment's
// program folder (`programDir` ends in a backslash); one already running (a top-level window
// titled "Seedwright") is brought to the top instead. A failed start shows "Error Launching
// Program.".
std::vector<std::string> AppGeneratorArgv(const std::string& programDir);
bool RunAppGenerator(const std::string& programDir);
// The class wizard is the hosted editor's (its Launch Hookwright takes the Tools command before
// this is reached); here its window, titled "Hookwright", is only brought to the top. Without one
// (the editor is not loaded) "Error Launching Program." is shown and nothing else is started.
bool RunClassWizard();

// The File menu's Open while a preferred editor is set: the open-file dialog for an existing
// source file ("C++ Files (*.CPP)" first, default extension "CPP"). False when cancelled.
bool AskSourceFile(HWND owner, std::string* path);

// The "Tool Settings" dialog (template 813) over the tool table, then the Tools menu's items put
// anew. OK keeps the changes and writes [Tools] of `iniPath`; Cancel puts the table back as it
// was. True for OK.
bool RunSettings(HWND owner, HMENU toolsMenu, const std::string& iniPath);
INT_PTR CALLBACK SettingsDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// The tool a new entry of the dialog makes of a chosen file: the full path as the program (only
// the file's name when it begins with ".", an extension), the name without its extension as the
// menu text with the first letter in upper case and the rest in lower case.
ToolRec ToolForFile(const std::string& path);
// Why the dialog cannot keep a tool ("" when it can): a field holding "," or "^", or fields too
// long together for the 512 characters an INI line is read back with.
std::string RefusedTool(const ToolRec& tool);

}  // namespace atrium::Tools

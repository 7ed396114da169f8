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
constexpr size_t kFieldChars = 260;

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

}  // namespace atrium::Tools

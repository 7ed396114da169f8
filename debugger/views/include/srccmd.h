// The source windows' debugger commands: find a function, go to a line, find a string (and find
// the next), open a file, and show the assembly, code address, memory, functions or data of the
// statement on the editor's cursor line, or make it the next statement. The source text and the
// windows are the editor's: what the commands need of them the host gives (`SrcCmd::Host`).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbg/addr.h"

namespace CursorLine {
// The line at the editor's cursor (1 the first), set by the editor for the commands.
void Set(uint16_t line);
uint16_t Get();
// The statement of the cursor line: 0 when the line has no code ("No statement in this line"), 1
// for a line with one; on a line with more the number is asked (prompt "Statement", clamped to
// the count) and a cancelled prompt gives 0. *statement is the chosen number.
int AskStatement(uint16_t* statement);
// The chosen statement's address; false (no address) when none was chosen.
bool StatementAddr(uint16_t* statement, dbg::TargetAddrRec* address);
}  // namespace CursorLine

namespace SrcView {
// The first line after `*line` whose text (at most 79 characters of it) holds `pattern` in any
// case: 0 with *line that line, 2 when no later line holds it (an empty pattern finds nothing).
// `text` answers line n (1 the first) and false past the last line.
using LineText = std::function<bool(uint16_t n, std::string* text)>;
int FindString(std::string_view pattern, uint16_t* line, const LineText& text);
// The statements of a line of a module's source file (named as its line table names it, any
// case, with or without a folder), by the module's line table: each piece of the line's code that
// starts where the code before it (or nothing, at a segment's start) belongs to another line is
// one statement; their addresses in address order. Empty for a line without code.
std::vector<dbg::TargetAddrRec> LineStatements(uint16_t module, const std::string& file, uint16_t line);
}  // namespace SrcView

namespace SrcCmd {
struct Host {
  // The current source window: whether there is one, whether it shows a module of the program
  // (and that module is loaded), its line count, current line and line texts; a line made
  // current there (shown at the editor's cursor).
  std::function<bool()> hasView;
  std::function<bool()> showsModule;
  std::function<bool()> moduleLoaded;
  std::function<uint16_t()> module;  // the module the window shows (0 none)
  std::function<uint16_t()> lineCount;
  std::function<uint16_t()> currentLine;
  SrcView::LineText lineText;
  std::function<void(uint16_t line)> showLine;
  // The addresses of the statements of a line of the window's module (none for a line without
  // code).
  std::function<std::vector<dbg::TargetAddrRec>(uint16_t line)> statements;
  // The count-th procedure (1 the first) whose name matches a wildcard pattern in the window's
  // module: 0 with its line, 1 without procedures, 2 when none matched.
  std::function<int(const std::string& pattern, uint16_t count, uint16_t* line)> findProcedure;
  // Opens a file as source: 0 opened, 2 not found. The default filter is "*." and the module's
  // language extension, or "*.*".
  std::function<int(const std::string& path)> openFile;
  std::function<std::string()> fileFilter;
  std::function<bool(const std::string& title, const std::string& filter, std::string* path)> askFile;
  // The program's state and the views the commands bring forward (the main window's Goto View
  // commands 205 assembly, 208 data, 212 memory, 217 functions).
  std::function<bool()> programLoaded;
  std::function<void(unsigned id)> sendCommand;
  // The program's next statement moved to an address (false when it cannot be).
  std::function<bool(uint32_t address)> setProgramCounter;
  // The prompts (by default the debugger's own prompts).
  std::function<bool(int prompt, uint16_t* value)> askNumber;
  std::function<bool(int prompt, std::string* text)> askText;
};
void SetHost(Host host);
// Forgets the find state (the strings, the last line 1, no last find).
void Reset();

void FindFunction(bool repeating = false);
void GoToLine(bool repeating = false);
void FindString(bool repeating = false);
void FindNext();
void OpenFile();
void ShowAssembly();
void ShowCodeAddress();
void ShowMemory();
void ShowFunctions();
void ShowData();
// Set next statement: the cursor line's statement becomes the program's next one.
void SetNextStatement();
}  // namespace SrcCmd

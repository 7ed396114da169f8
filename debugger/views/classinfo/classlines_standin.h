// STAND-IN for the debugger views' class information, as the class browser uses it, until the
// debugger views are built: the class list of the class-information view (kind 11), the class
// tree of the browser (kind 12) with the texts of its lines, the tree's two commands (build the
// hierarchy of a named class, expand or collapse a line), a method's source place, the class of
// the current data item, the loaded modules with debug information and the choice of the one
// that supplies the classes, and the texts of the browser's messages. It serves a fixed program
// of a few classes in two modules; the real module reads them from the program's symbols.
//
// Line texts: byte 0 = 32 + indentation level, byte 1 = 32 + line type (0 class, 1 member,
// 2 text line); for a text line the visible text starts at byte 3; otherwise byte 2 = 32 + open
// flag, byte 3 a blank, byte 4 = 32 + member kind (2 data, 4 method, 6 class, 13 virtual base
// class) and the visible text starts at byte 5.
#pragma once

#include <string>
#include <vector>

namespace ClassLines {

// Tree node types (what a double click on the line does).
enum NodeType { kNodeNone = 0, kNodeClass = 1, kNodeMethod = 2, kNodeData = 3, kNodeText = 4 };

// Back to the first module, no hierarchy, the class list to be read again.
void Init();

// The class-information view: live while a program is loaded (the shell's flag is handed in);
// it reports a change once after each reset.
void SetProgramLoaded(bool loaded);
bool Live();
void ResetView();
bool TakeChanged();
// The class names of the current module (unsorted; the browser's list sorts them).
std::vector<std::string> ClassNames();

// The class tree: `Rebuild` frees it; `BuildHierarchy` makes the tree of the named class (an
// unknown name leaves no tree); `Toggle` expands or collapses line n (1-based).
void Rebuild();
void BuildHierarchy(const char* className);
void Toggle(int line);
int LineCount();
// The longest line in characters (its visible text).
int LongestLine();
// The text of line n with its prefix bytes ("" outside the tree).
std::string LineText(int line);
int LineNodeType(int line);
int LineMemberKind(int line);
// The class shown ("" when none).
std::string ShownClass();

// The source place of the method on line n: 0 and the file and line; 83 not a method line,
// 84 a method without source, 85 a method without code.
int MethodSource(int line, std::string* file, int* sourceLine);

// The class of the debugger's current data item (the one dropped): true with its name when its
// type is a class; `SetCurrentItemType` chooses the item (a class name, or a plain type).
void SetCurrentItemType(const std::string& type);
bool CurrentItemClass(std::string* name);

// The loaded modules with debug information (full paths) and the one that supplies the classes.
std::vector<std::string> DebugModules();
void UseModule(int index);
int CurrentModule();

// The browser's procedures that show the data view and the source view (the class information
// calls them after it changed what they show).
void SetShowProcs(void (*showData)(), void (*showSource)());
void ShowDataView();
void ShowSourceView();

// The text of message n of the debugger's message file (83 to 86 here).
std::string Message(int n);

}  // namespace ClassLines

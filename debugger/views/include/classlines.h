// The class information as the class browser shows it: the class list of the class-information
// view (kind 11), read from the symbol files of the loaded program (sym/classinfo.h), the class
// tree of the browser (kind 12) with the texts of its lines (the outline of sym/classoutline.h),
// the tree's two commands (build the outline of a named class, expand or collapse a line), a
// method's source place, the class of the current data item, the loaded files with debug
// information and the choice of the one that supplies the classes, and the texts of the
// browser's messages.
//
// Line texts: byte 0 = 32 + depth, byte 1 = 32 + line type (0 a class, 1 a group of members, 2 a
// member); for a member line byte 2 = 32 + its member kind and the visible text starts at byte 3;
// otherwise byte 2 = 32 + open flag, byte 3 = 32 + virtual flag for a class (a blank for a group),
// byte 4 = 32 + member kind (12 a plain base or the class, 13 a virtual base, 14 an indirect
// virtual base; groups their members' kind) and the visible text starts at byte 5.
#pragma once

#include <string>
#include <vector>

namespace ClassLines {

// Tree node types: the line types (a double click on a member line opens a method's source).
enum NodeType { kNodeNone = -1, kNodeClass = 0, kNodeGroup = 1, kNodeMember = 2 };

// Back to the first module, no hierarchy, the class list to be read again.
void Init();

// The class-information view: live while a program is loaded (the shell's flag is handed in);
// it reports a change once after each reset, after the program is loaded or ended, and after a
// symbol file whose classes are not read yet was opened.
void SetProgramLoaded(bool loaded);
bool Live();
void ResetView();
bool TakeChanged();
// The class names of the chosen file (read first when its classes are queued); a class declared
// inside a module or scope is named "(qualifier)name".
std::vector<std::string> ClassNames();

// The class tree: `Rebuild` frees it; `BuildHierarchy` makes the outline of the named class (an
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
// 84 a method without source, 85 a method without code. The program's modules (the module table)
// give the lines.
int MethodSource(int line, std::string* file, int* sourceLine);

// The class of the debugger's current data item (the one dropped): true with its name when its
// type names a class of the chosen file. The data view installs the source of the item's class
// name (`SetItemSource`); without one, or when it answers "", the type name `SetCurrentItemType`
// gave is taken.
void SetItemSource(std::string (*classOfCurrentItem)());
void SetCurrentItemType(const std::string& type);
bool CurrentItemClass(std::string* name);

// The open symbol files (full paths) and the one that supplies the classes (the program's first).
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

// The data view (kind 5): the variables of a data context, one a line with its name, type and
// value. The native form shows the data tree of the innermost call (its parameters and locals)
// one level at a time: a line is the name padded to 20, a blank, the value padded to 20, two
// blanks and the type padded to 30; Child enters the current line (a pointer's target, an array's
// elements, an object's parts), Parent goes back up. After a stop the same path is entered again.
// The Java form lists the data of the Java program's current frame as the Java debug engine
// gives it (its title the frame's method); Child opens an object or an array local, level by
// level, entered again after each stop in the same method.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbg/viewmgr.h"
#include "graphgrid.h"
#include "sym/datatree.h"

namespace DataWin {
// One item of the Java data list.
struct JavaItem {
  std::string name, type, value;
  bool inScope = true;
  bool members = false;    // an object or an array: its members can be entered
  bool reference = false;  // of a reference kind (an object, an array or null)
};
// The Java program's data now: whether it stands (stopped), the method shown and its items. An
// array's level holds only the elements fetched: `length` elements in all, the items from
// element `first` (counted from 0) on; its lines are its elements.
struct JavaData {
  bool stopped = false;
  std::string title;
  std::vector<JavaItem> items;
  bool array = false;
  uint32_t length = 0, first = 0;
  bool ended = false;  // not stopped: the program has ended (its session not yet), the view is an empty line
};
// The elements a level that is an array is asked for (first to last, counted from 0): the view
// fetches at most 513 at a time around the lines it shows.
struct JavaRange {
  uint32_t first = 0, last = 1;
};
// The host's Java session: whether the session is a Java one, and the current frame's data.
// Without a source the view takes the native form. The members of the frame's objects and arrays
// are listed by the path of lines entered: path[0] a line of the frame's list, each further
// number a line of the level before (0: the list of that level; 1: the last line has no members;
// 2: the path cannot be walked now); a step into an array's level takes line n as its element
// n - 1, and a level that is an array lists the range asked for.
using JavaMembers = std::function<int(const std::vector<uint16_t>& path, const JavaRange& range, JavaData* level)>;
struct JavaSource {
  std::function<bool()> active;
  std::function<JavaData()> data;
  JavaMembers members{};  // none: no level can be opened
};
void SetJavaSource(JavaSource source);
// The data view's Java levels forgotten: the next rebuild lists the frame's data from its first
// line (the call view chose another call's data).
void ResetJavaLevels();
// The host's Java watches, which the inspector (kind 19) lists in a Java session as the watch
// window: one item per watch, named by its expression, out of scope when it cannot be evaluated
// at the current stop (stopped false: no program stands); and Clear Watch (n counted from 1).
// A watch's members are listed by the path of lines entered: path[0] the watch, each further
// number a line of the level before (0: the list of that level; 1: the last line has no members;
// 2: the path cannot be walked now), arrays as the data view's.
struct JavaWatchSource {
  std::function<bool()> active;
  std::function<JavaData()> watches;
  std::function<void(uint16_t n)> remove;
  JavaMembers members;
};
void SetJavaWatchSource(JavaWatchSource source);
// The Java watch window's levels: Child enters the current line's object or array ("This data is
// not structured" when it has no members; a null reference only beeps), Parent goes back to the
// level above ("Already at top level" on the watch list), Variable Level back to the watch list.
// The levels entered are entered again after each stop, as far as they can be.
void WatchChild();
void WatchParent();
void WatchTop();

void Setup(ViewRec& view);
void Rebuild(ViewRec& view);

// The commands of the current data view (native form): enter the current line ("This data is
// not structured", "Address not valid"), go up a level ("Already at top level"), and show the
// current integer in hex or in its own type again ("Type must be integer or character"). In the
// Java form Child enters the current item's object or array ("This data is not structured" when
// it has no members, only a beep for a null reference; at most 128 levels), Parent goes back a
// level ("Already at top level" on the frame's list) and Variable Level back to the frame's list;
// the header names the method and the items entered ("main.args").
void Child();
void Parent();
void ToggleHex();
// The expression that reaches the data view's current level ("d.b", "*(p)").
std::string PathText();
// Inspect!: the data view's current line becomes an item of the inspector (kind 19), named by
// the expression that reaches it ("flags.mid"). The inspector shows its items in the data view's
// form, re-read at every stop; Child, Parent and hex display work in it as in the data view.
void Inspect();
// Delete! in the inspector: removes the current item (only while its top level is shown); in the
// Java watch window, Clear Watch of the current watch.
void DeleteInspected();
// Local/Global Data: the root shows the global data of the module the program stands in ("No
// global data in this module" when it has none), or the innermost call's locals again.
void ToggleGlobal();
// Right and Left (next and previous element): on an array's level the next or previous line;
// below an element the same levels for the next or previous element.
void NextElement();
void PreviousElement();
// Examine String Pointer: the characters the current line's pointer points to, at most 79 of
// them between double quotes, as a note ("Address not valid" for an unreadable or null target).
void ExamineString();
// Show Char Ptrs as Strings: character pointers show the text they point to (a double quote and
// at most 13 characters), or their address again; both data view kinds are repainted.
void ToggleCharPtrs();
void SetupInspector(ViewRec& view);
// The class the current line of the data view shows (the current view when it is a data view or
// the inspector, else the first data view): its class, or the class its pointer leads to; ""
// when none. The class browser takes it for an item dropped on it.
std::string CurrentItemClass();

// Graphic Data Structure: the current line's item drawn as boxes and lines (the data graphic
// builder, graph/datagraphic.h), handed to the host's graphic window; "Address not valid" when
// its value cannot be read. The host shows the grid (null: the graphic was dropped) and the
// builder's warnings.
struct GraphicHost {
  std::function<void(const GraphGrid::Grid*)> show;
  std::function<void(const std::string& title, const std::string& text)> warn;
};
void SetGraphicHost(GraphicHost host);
void Graphic();
// Set Conditional Breakpoint on Method and Set/Clear Breakpoint on Method: the current line must
// be a method ("Not a method") with code of its own ("Cannot perform command on inline method");
// the first asks the breakpoint details for the method's code address, the second takes the
// breakpoint there away or sets one. The views that show breakpoints show the change.
void MethodBreakpoint();
void ToggleMethodBreakpoint();
// The current line's node of the current data or inspector view (native form), and its line;
// false when there is none.
bool CurrentNode(DataTree::Node* out, uint16_t* line);
// The data and inspector views read their values again (after a value was changed).
void Reread();
// The call of the call list whose data the native view shows (1 the innermost, the one a stop
// shows); another call's data is built afresh at the next rebuild.
void SelectCall(uint16_t n);
// The native view shows the global data of a module (from its first line), built afresh at the
// next rebuild; SelectCall goes back to a call's locals.
void SelectGlobals(uint16_t module);
// The program ended: the view goes back to the innermost call's locals and the find in all
// modules starts again at the first module (the ended program's module numbers mean nothing to
// the next one); until a program is loaded again the native view shows an empty line.
void ProgramEnded();
// The views' start: no program has ended yet (the native view without one says that no data
// context is selected).
void Init();

// The host's prompts for the commands that ask: `ask` shows prompt n of the debugger's prompt
// table with a text offered and gives the answer (false: cancelled); `evaluate` gives the integer
// value of an index expression at the current execution position and its size in bytes (size 0:
// not an integer or character); false when it cannot be evaluated, the evaluator's error shown by
// the host. Without a host the asking commands do nothing.
struct AskHost {
  std::function<bool(int prompt, const std::string& offered, std::string* answer)> ask;
  std::function<bool(const std::string& text, int64_t* value, unsigned* size)> evaluate;
};
void SetAskHost(AskHost host);
// Specific Index: the element of the nearest array level whose index the expression typed gives
// ("Types incompatible" for an index wider than the array's index type or no integer, "Index out
// of range" outside its bounds); the levels below the element are entered again for the new one.
void SpecificIndex();
// Show Value with Type: the current line shown as another type, a basic type of the module's
// language ("unsigned char") or a user-defined type of the program ("Type transfer not allowed",
// "Type not found"); marked "/" and kept over the next stops. Show as Original Type undoes it.
void TypeTransfer();
void OriginalType();
// Show Pointer as Array: the current line's pointer shown as an array of its target type at the
// address it holds, marked "/" and kept over the next stops; again (or Show as Original Type)
// shows the pointer ("Address not valid" when it or its target cannot be read, "Variable must
// not be in a register", "Not a pointer type" for any other line).
void PointerAsArray();
// Methods in Class: records and classes list their member functions too, or no longer.
void ToggleMethods();
bool MethodsShown();
// Find: In Current Scope asks a variable's name and makes its line of the current level current
// (the same name again: its next line of that name; "Variable not found" when none is left); In
// All Modules looks for a global of that name in the modules, the root switched to the global
// data of the module that holds it (again: the next module); Next repeats the last find.
// Variable Level: up to the nearest level that lists variables (the root, or a nested block's
// level); "Already at top level" at the top.
void VariableLevel();
// Address: the current line's address as a note ("register EAX" for a register variable;
// "Address not valid" when it has none).
void ShowAddress();
// Memory: the memory views show the memory at the current line's address, and the host brings
// the memory view forward ("register EAX" for a register variable; "Cannot perform command on
// inline method" for a method without code; "Address not valid" without an address).
void ShowMemory();
// The host's Goto View (the id of a view's Goto command: 212 the memory view).
void SetGotoView(std::function<void(unsigned id)> go);
// Source of Method: the current line's method opened at its source line through the host ("Not a
// method" for any other line, "Cannot perform command on inline method" without code, "Method
// source not found" when the host finds no line).
void SourceOfMethod();
void SetMethodSourceHost(std::function<bool(dbg::TargetAddrRec code)> open);
void FindInScope();
void FindInModules();
void FindNext();

// The data module's global commands. Convert Decimal to Hex asks a 16-bit unsigned number,
// Convert Hex to Decimal a hexadecimal word; each logs its command and shows the number in both
// bases as a note ("255 => FFh", "FFh => 255"). A cancelled prompt shows nothing.
void ConvertDecimalToHex();
void ConvertHexToDecimal();
// The tab width of view text (8 at the start): Tab Width asks for it with the current width
// offered; 0 is refused with "Tab width must be greater than zero" and keeps the width. A new
// width is logged, and the source views, and the assembly view when it shows source lines, are
// marked for repainting; true then.
uint16_t TabWidth();
void SetTabWidth(uint16_t width);  // 0 keeps the width
bool AskTabWidth();
}  // namespace DataWin

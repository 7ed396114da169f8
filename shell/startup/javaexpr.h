// Expressions of the Java session (javaexpr.cpp): each is compiled by the expression compiler "qj"
// into the class "$debug$", loaded into the stopped virtual machine by the Java engine and
// evaluated there in the current frame. The editor's data tips are evaluated on a thread of their
// own; the watches are evaluated at every stop; Evaluate Expression is a dialog with the value's
// tree.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "sleuth.h"

namespace atrium::JavaDbg {

// Held by whoever talks to the engine: the session's runs and lists on the user-interface thread,
// the tip thread's evaluations.
std::recursive_mutex& RunLock();

// Where the stopped program stands: frame 0's source file and line (an empty file while it runs,
// when it stands where no source is known, or without a program). Taken under the run lock.
void SetStop(const std::string& file, int line);
// True when nothing can be evaluated now.
bool IsUnavailable();
// The program has ended (its session stands until it is stopped or started again): what needs a
// standing program is refused with the log's note that the program ended.
void SetEnded(bool ended);
bool HasEnded();

// "qj" on the source file's line: 0 when it wrote "$debug$.class" into the current folder, else 1
// with the error text. The source is found as given, else through the editor's search path, else
// in the folders of JAVAINC; the project's class path goes to the compiler.
int Compile(const std::string& source, int line, const std::string& expression, std::string* error);
// The expression compiled for the current stop and loaded: 0 with its handle and the lines it may
// be evaluated in, else 1 with the error text.
int LoadExpressionClass(const std::string& expression, std::string* error, VEObjHandleRec** handle, int* first,
                        int* last);
// The texts shown: an expression longer than 63 characters as its first 59 and "..."; a value in at
// most size - 1 characters (a longer one as its first size - 5 and "..."); a tip "EXPR = VALUE" with
// both cut so (a value of a 64-byte text).
std::string ShownExpression(const std::string& expression);
std::string FitValue(const std::string& value, size_t size);
std::string TipText(const std::string& expression, const std::string& value);

// The editor's data-tip request (its expression and the word under the mouse): evaluated on the
// tip thread, which posts "EXPRESSION = VALUE" to the main window (0x849) for its tip window.
// A request made while an earlier one is still evaluated waits for it (the newest one only).
void RequestTip(const std::string& expression, const std::string& word);
// The pending tip is dropped and the tip window hidden.
void CancelTip();
// Whether a posted tip text (its wParam) is the value of the newest request, neither cancelled
// nor overtaken by a later request: only that one is shown.
bool IsCurrentTip(WPARAM serial);
// The serial number of the newest request (or cancel): a tip text posted with it is shown.
WPARAM CurrentTipSerial();

// A line for the error view, posted to the main window (0x846), which adds it from its own thread
// and frees it: false when it could not be posted (no main window, an empty text). A data item
// goes as "NAME=VALUE".
bool PostErrorText(const std::string& text);
bool PostNameValue(const std::string& name, const std::string& value);

// The watches, in the order added: each keeps its loaded expression, the source file it was added
// in and the lines it may be evaluated in.
void AddWatch(const std::string& expression, VEObjHandleRec* handle, int first, int last);
// One watch's value now: the expression, and its type and value when the program stands in the
// watch's file within its lines and the evaluation succeeds (else it is not evaluable).
struct WatchResult {
  std::string expression, type, value;
  bool evaluable = false;
  bool members = false;  // the value is an object or an array, whose members can be listed
  bool reference = false;  // the value is of a reference kind (an object, an array or null)
};
std::vector<WatchResult> EvaluateWatches();
// A level of members: the items listed; for an array, its element count and the index of the
// element the first item is (an array's level lists only the elements asked for).
struct MemberList {
  std::vector<WatchResult> items;
  bool array = false;
  uint32_t length = 0, first = 0;
};
// The elements asked for when a walk ends on an array (first to last, from 0; held to the
// array's end, at most 513 of them).
struct ElementRange {
  uint32_t first = 0, last = 1;
};
// The members of a watch's value, level by level: path[0] is the watch (counted from 1), each
// further number a line of the level before; each result is named by its member's name. 0 with
// the list of the level the path reaches; 1 when the last step's item has no members; 2 when the
// path cannot be walked now (the watch is not evaluable here, a line is beyond its list).
// A step into an array's level takes line n as its element n - 1, fetched alone.
int WatchMembers(const std::vector<uint16_t>& path, ElementRange range, MemberList* out);
// The members reached from an object's (or a frame's) data list by entering, in turn, line
// path[0] of that list, line path[1] of the level it opens, and so on for `steps` lines (none: the
// list itself); the codes as WatchMembers gives them (1 also for no context). A context that is
// an array (length elements) lists the elements of the range.
int DataMembers(const VEObjHandleRec* context, bool array, uint32_t length, const uint16_t* path, size_t steps,
                ElementRange range, MemberList* out);
// Removes watch n (counted from 1; 0 or beyond the list: nothing); all of them (their loaded
// classes let go of) at the session's end.
void DeleteWatch(size_t n);
void FreeWatches();
size_t WatchCount();
// Evaluate Expression in a Java session ("TREEEXPRDLG"): the expression's value as the root of a
// tree whose objects open level by level, Recalculate, Add Watch; the initial text is evaluated
// at once. Refused with a beep while nothing can be evaluated.
void EvaluateDialog(const std::string& initial);
// Add Expression Watch: the dialog with no text (Add Watch adds the expression).
void AddWatchCommand();
// Evaluate Expression (command 400) in a Java session: the dialog with no text.
void EvaluateCommand();

}  // namespace atrium::JavaDbg

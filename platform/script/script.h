// Scripts of user actions for scripted sessions: one step a line, read into steps before the
// session starts (a script with a bad line never starts). The step language is described in
// platform/script/README.md.
#pragma once

#include <string>
#include <vector>

namespace pf::script {

// One part of a window path: a class (a word, or <a name with blanks> in angle brackets) and/or a
// title, or a control id.
struct PathPart {
  std::string cls;  // empty or "*": any class
  bool hasTitle = false;
  std::string title;
  int id = -1;  // a control id (then cls and title are unused)
};

// A window named by a path. The first part names one of the program's top-level windows, unless
// the path starts with "." or a control id: then it starts at the active window. Each further
// part names a descendant of the window before it.
struct WindowPath {
  bool fromActive = false;
  std::vector<PathPart> parts;
  std::string written;  // as the script has it, for messages
};

enum class StepKind {
  Key,          // key Alt+F Down Return
  Type,         // type "text"
  Click,        // click PATH [at X Y] | click at X Y   (also dclick, rclick, move)
  Drag,         // drag at X Y to X Y
  Menu,         // menu "&File" "&Open..."
  AnswerBox,    // answer box ["caption" ["text"]] BUTTON
  AnswerDialog, // answer dialog ["caption" | template N] BUTTON
  SetText,      // set text PATH "text"
  Advance,      // advance MS
  WaitWindow,   // wait window PATH [MS]
  WaitText,     // wait text PATH "text" [MS]
  WaitFile,     // wait file FILE "text" [MS]
  SnapScreen,   // snapshot screen FILE
  SnapWindow,   // snapshot window PATH FILE
  Tree,         // tree [PATH]
  ExpectWindow, // expect window PATH | expect no window PATH
  ExpectText,   // expect text PATH "text"
  ExpectFile,   // expect file PATH ["text"]
  Timeout,      // timeout MS
  Quit,         // quit
};

enum class Mouse { Left, Right, Double, Move };

struct Key {
  unsigned vk = 0;
  unsigned mods = 0;  // pf::uidriver::Mods
};

struct Step {
  int line = 0;
  std::string text;  // the line as written, without leading and trailing blanks
  StepKind kind = StepKind::Quit;
  std::vector<Key> keys;
  std::string str;                 // text typed, set or expected; caption; file
  std::string str2;                // message box text; button text of a dialog answer
  std::vector<std::string> items;  // menu item texts
  bool hasPath = false;
  WindowPath path;
  bool hasPoint = false;
  int x = 0, y = 0, x2 = 0, y2 = 0;
  bool hasPath2 = false;  // drag ... to PATH at X Y: the window of the second point
  WindowPath path2;
  Mouse mouse = Mouse::Left;
  int number = 0;        // milliseconds; button id; template id
  bool negate = false;   // expect no window
  bool hasText = false;  // expect file ... "text"
  // busy click ...: the click goes in while the program works (at a look for input that finds
  // none, once its window is there), as a user's click on a Stop button during long work;
  // busy menu ... and busy key ...: the menu choice or the keys, given at such a look while no
  // menu is open.
  bool whileBusy = false;
};

// Reads a script's text. Answers false with `error` ("line N: ...") for the first bad line.
bool ParseScript(const std::string& text, std::vector<Step>& steps, std::string& error);

// The virtual key of a key name ("Return", "F10", "A", "Left" ...), or 0.
unsigned KeyByName(const std::string& name);
// The id of a button word (OK, Cancel, Yes, No, Abort, Retry, Ignore, Close, Help), or 0.
int ButtonByName(const std::string& name);
// The name of a button id ("IDYES"), or the number.
std::string ButtonName(int id);

// A class name as paths and transcripts write it: as it stands, or in <> when it holds blanks,
// slashes or quotes, is empty or is all digits.
std::string ClassText(const std::string& cls);

// A text in the transcript's quoted form: backslash, double quote and control characters escaped.
std::string Quote(const std::string& text);

}  // namespace pf::script

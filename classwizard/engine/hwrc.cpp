// The resource script's dialogs, menu and accelerator command ids, read by the class wizard's own
// line scanner (no preprocessor: every branch of a conditional counts, included files are not read).
#include <windows.h>

#include <cstring>
#include <map>

#include "hookwright.h"
#include "hwtext.h"

using namespace hwtext;

namespace {

// The first word behind the blanks at `i` (up to a blank or tab; a line feed is part of it).
std::string NextWord(const std::string& s, size_t& i) {
  // Leaves `i` just behind the word, so repeated calls walk along a line: `IDD_ABOUT DIALOG 0, 0`
  // gives `IDD_ABOUT`, then `DIALOG`. With nothing left the answer is empty and `i` stands at the
  // end of the text.
  i = SkipBlanks(s, i);
  size_t end = i;
  while (end < s.size() && !IsBlank(s[end])) ++end;
  std::string w = s.substr(i, end - i);
  i = end;
  return w;
}

bool IsJustLineFeed(const std::string& line) { return line == "\n"; }

// The id ends at a blank, comma or line feed: ` ID_FILE_OPEN, GRAYED` gives `ID_FILE_OPEN`. It is
// empty when none of its characters come first.
std::string CommandIdAt(const std::string& line, size_t i) {
  i = SkipBlanks(line, i);
  size_t end = i;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != ',' && line[end] != '\n') ++end;
  return line.substr(i, end - i);
}

// Keeps the order of first appearance. Menu and accelerator ids share one list, so a command found
// in both is listed once.
void AddUnique(std::vector<std::string>& ids, const std::string& id) {
  for (const std::string& known : ids)
    if (known == id) return;
  ids.push_back(id);
}

struct Keyword {
  const char* word;
  int kind;
};
// Serves two lookups: IsControlStatementStart tests the words as case-sensitive prefixes,
// GetControlKindByKeyword compares whole words without case. CONTROL carries ckNone because its
// kind comes from the class name in the statement.
const Keyword kKeywords[] = {{"DEFPUSHBUTTON", ckButton}, {"PUSHBUTTON", ckButton}, {"RADIOBUTTON", ckRadio},
                             {"CHECKBOX", ckCheck},       {"LTEXT", ckStatic},      {"CTEXT", ckStatic},
                             {"RTEXT", ckStatic},         {"EDITTEXT", ckEdit},     {"GROUPBOX", ckStatic},
                             {"LISTBOX", ckListBox},      {"SCROLLBAR", ckScrollBar}, {"COMBOBOX", ckComboBox},
                             {"ICON", ckNone},            {"CONTROL", ckNone}};

struct ClassKind {
  const char* name;
  int kind;
};
// BUTTON is left out on purpose: its kind depends on the style flags, which GetControlKindByClass
// examines itself.
const ClassKind kClasses[] = {{"STATIC", ckStatic},
                              {"EDIT", ckEdit},
                              {"GROUPBOX", ckStatic},
                              {"LISTBOX", ckListBox},
                              {"SCROLLBAR", ckScrollBar},
                              {"COMBOBOX", ckComboBox},
                              {"VBControl", ckVbx},
                              {"SysHeader32", ckHeader},
                              {"ToolbarWindow32", ckToolbar},
                              {"tooltips_class32", ckToolTips},
                              {"msctls_updown32", ckUpDown},
                              {"msctls_progress32", ckProgress},
                              {"msctls_hotkey32", ckHotKey},
                              {"SysListView32", ckListView},
                              {"SysTreeView32", ckTreeView},
                              {"SysTabControl32", ckTab},
                              {"SysAnimate32", ckAnimate},
                              {"msctls_trackbar32", ckTrackBar},
                              {"msctls_statusbar32", ckStatusBar}};

// Parses one control statement into its id and kind; answers the problem's message, or "".
std::string ParseControl(const std::string& statement, std::string& id, int& kind) {
  size_t at = 0;
  std::string keyword = NextWord(statement, at);
  size_t rest = at;
  size_t after = SkipBlanks(statement, rest);
  const bool quotedIcon = keyword == "ICON" && after < statement.size() && statement[after] == '"';
  if (quotedIcon) {
    size_t open = statement.find('"', rest);
    if (open == std::string::npos) return "Missing opening quote.";
    size_t close = statement.find('"', open + 1);
    if (close == std::string::npos) return "Missing closing quote.";
    id = statement.substr(open + 1, close - open - 1);
    kind = ckNone;
    return "";
  }
  // These keywords carry no caption, so the id is the first argument: `EDITTEXT
  // IDC_NAME,10,10,80,12` gives `IDC_NAME`.
  if (keyword == "COMBOBOX" || keyword == "EDITTEXT" || keyword == "LISTBOX" || keyword == "SCROLLBAR" ||
      keyword == "ICON") {
    size_t comma = statement.find(',', rest);
    if (comma == std::string::npos) return "Control ID not found.";
    size_t start = SkipBlanks(statement, rest);
    id = start < comma ? statement.substr(start, comma - start) : std::string();
    kind = cProjectParser::GetControlKindByKeyword(keyword);
    return "";
  }
  // The remaining keywords have a quoted caption before the id. The comma is searched for behind
  // the closing quote, so commas inside the caption do not count: `LTEXT "Name, first", IDC_LABEL,
  // 5, 5, 40, 8` gives `IDC_LABEL`.
  size_t open = statement.find('"', rest);
  if (open == std::string::npos) return "Missing opening quote.";
  size_t close = statement.find('"', open + 1);
  if (close == std::string::npos) return "Missing closing quote.";
  size_t comma = statement.find(',', close + 1);
  if (comma == std::string::npos) return "Control ID not found.";
  size_t start = SkipBlanks(statement, comma + 1);
  size_t end = statement.find(',', start);
  if (end == std::string::npos) return "Control ID terminator not found.";
  id = statement.substr(start, end - start);
  if (keyword != "CONTROL") {
    kind = cProjectParser::GetControlKindByKeyword(keyword);
    return "";
  }
  // Only CONTROL gets here, with its window class as the second quoted text. In `CONTROL "Show",
  // IDC_SHOW, "Button", BS_AUTOCHECKBOX, 5, 5, 60, 10` the class is `Button` and everything behind
  // it is passed on as styles, which makes it ckCheck. The coordinates in that text do no harm, as
  // the styles are only searched for flag names.
  size_t classOpen = statement.find('"', end);
  if (classOpen == std::string::npos) return "Control style not found..";
  size_t classClose = statement.find('"', classOpen + 1);
  if (classClose == std::string::npos) return "Control style matching '\"' not found.";
  kind = cProjectParser::GetControlKindByClass(statement.substr(classOpen + 1, classClose - classOpen - 1),
                                               statement.substr(classClose + 1));
  return "";
}

}  // namespace

// Decides where ReadDialogBody cuts statements: a line that begins with neither a keyword nor END
// is joined to the statement above it.
bool cProjectParser::IsControlStatementStart(const std::string& line) {
  for (const Keyword& k : kKeywords)
    if (StartsAfterBlanks(line, k.word)) return true;
  return false;
}

int cProjectParser::GetControlKindByKeyword(const std::string& keyword) {
  size_t at = 0;
  std::string word = NextWord(keyword, at);
  for (const Keyword& k : kKeywords)
    if (HwEqualNoCase(word, k.word)) return k.kind;
  return ckNone;
}

// The class name decides alone, except for BUTTON, which the styles refine. Unlisted classes
// answer ckOther.
int cProjectParser::GetControlKindByClass(const std::string& windowClass, const std::string& styles) {
  std::string name = windowClass.substr(SkipBlanks(windowClass, 0));
  if (!HwEqualNoCase(name, "BUTTON")) {
    for (const ClassKind& c : kClasses)
      if (HwEqualNoCase(name, c.name)) return c.kind;
    return ckOther;
  }
  // Both spellings have to be tested, since `BS_AUTORADIOBUTTON` does not contain
  // `BS_RADIOBUTTON`. The same holds for the two check box flags below.
  if (styles.find("BS_RADIOBUTTON") != std::string::npos || styles.find("BS_AUTORADIOBUTTON") != std::string::npos)
    return ckRadio;
  if (styles.find("BS_CHECKBOX") != std::string::npos) return ckCheck;
  if (styles.find("BS_AUTOCHECKBOX") != std::string::npos) return ckCheck;
  return ckButton;
}

bool cProjectParser::IsEndLine(const std::string& line) { return StartsAfterBlanks(line, "END"); }

// The first match in the order of `files` wins. `path` is written only when a script is found.
bool cProjectParser::FindResourceScript(std::string& path) {
  for (auto& f : files) {
    if (f->fileName.find(".rc") != std::string::npos || f->fileName.find(".RC") != std::string::npos) {
      path = MakeProjectPath(f->fileName);
      return true;
    }
  }
  return false;
}

bool cProjectParser::ReadScript(const std::string& path, std::vector<std::string>& lines) {
  std::string raw;
  if (!HwReadFile(path, raw)) {
    Message("Error : opening resource file.");
    return false;
  }
  lines = HwTextLines(raw);
  return true;
}

// Rebuilds `dialogs` from the script. The script is read before the list is touched, so one that
// cannot be opened leaves the old dialogs in place.
bool cProjectParser::ReadDialogs(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadScript(path, lines)) return false;
  // The class tied to a dialog is not taken from the script, so it is saved by dialog id before
  // the list is cleared and put back at the end.
  std::map<std::string, std::string> kept;
  for (auto& d : dialogs)
    if (d->className != kHwNotSet) kept[d->dialogId] = d->className;
  dialogs.clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (IsCommentLine(line) || IsJustLineFeed(line)) continue;
    // A quick filter only: an id such as `IDD_DIALOG1` passes it too, so the second word is
    // checked exactly below.
    if (line.find("DIALOG") == std::string::npos) continue;
    size_t at = 0;
    std::string id = NextWord(line, at);
    std::string type = NextWord(line, at);
    if (type != "DIALOG" && type != "DIALOGEX") continue;
    ++i;
    ReadDialogBody(id, lines, i);
    --i;
  }
  for (auto& d : dialogs) {
    auto k = kept.find(d->dialogId);
    if (k != kept.end()) d->className = k->second;
  }
  return true;
}

// Reads the body of one dialog from line `at` on; `at` ends behind the lines it consumed.
bool cProjectParser::ReadDialogBody(const std::string& id, const std::vector<std::string>& lines, size_t& at) {
  // The dialog joins the list only at the very end, so a control that cannot be parsed discards
  // the whole dialog. A script that ends too early still keeps the controls read so far.
  auto dialog = std::make_unique<cDialogInfo>();
  dialog->dialogId = id;
  while (at < lines.size() && lines[at].rfind("BEGIN", 0) != 0) ++at;
  if (at >= lines.size()) {
    Message("Missing BEGIN in resource file.");
    return false;
  }
  ++at;
  // The statement reader: one look-ahead line, continuation lines joined to the statement above.
  bool pending = false;
  // `look` holds the line already read but not yet used, valid while `pending` is set. It must
  // outlive the outer loop's rounds, because the line that ends one statement is the first line of
  // the next.
  std::string look;
  for (;;) {
    std::string statement;
    bool done = false, complete = false;
    while (!done && !complete) {
      if (!pending) {
        if (at >= lines.size()) {
          Message("Unexpected end of resource file.");
          done = true;
          break;
        }
        look = StripLf(lines[at++]);
        pending = true;
      } else if (statement.empty() && IsEndLine(look)) {
        pending = false;
        done = true;
        break;
      }
      statement += look;
      // Text past 511 characters is dropped, so ParseControl sees only the front of a very long
      // statement.
      if (statement.size() > 511) statement.resize(511);
      // Catches an END directly behind BEGIN. That line was only just fetched, so the look-ahead
      // test above has not seen it.
      if (StartsAfterBlanks(statement, "END")) {
        pending = false;
        done = true;
        break;
      }
      // The statement gathered so far is given up unparsed here, as `done` leaves the outer loop
      // before ParseControl.
      if (at >= lines.size()) {
        Message("Unexpected end of resource file.");
        pending = false;
        done = true;
        break;
      }
      look = StripLf(lines[at++]);
      pending = true;
      if (IsControlStatementStart(look) || IsEndLine(look)) complete = true;
    }
    if (done) break;
    std::string controlId;
    int kind = 0;
    std::string problem = ParseControl(statement, controlId, kind);
    if (!problem.empty()) {
      Message(problem);
      return false;
    }
    // Id and kind together identify a control. An LTEXT and a GROUPBOX that are both `IDC_STATIC`
    // are both ckStatic and become one entry, while the same id with another kind gets its own.
    bool known = false;
    for (auto& c : dialog->controls)
      if (c->controlId == controlId && c->kind == kind) known = true;
    if (!known) {
      auto control = std::make_unique<cControlInfo>();
      control->controlId = controlId;
      control->kind = kind;
      dialog->controls.push_back(std::move(control));
    }
  }
  dialogs.push_back(std::move(dialog));
  return true;
}

bool cProjectParser::ReadMenuCommandIds(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadScript(path, lines)) return false;
  // Starts the list afresh, whereas ReadAcceleratorCommandIds only appends. The menu therefore has
  // to be read first, or the accelerator ids are lost.
  commandIds.clear();
  for (const std::string& raw : lines) {
    if (IsCommentLine(raw) || IsJustLineFeed(raw)) continue;
    std::string line = StripLf(raw);
    if (!StartsAfterBlanks(line, "MENUITEM")) continue;
    size_t open = line.find('"');
    // Skips `MENUITEM SEPARATOR`, which has neither caption nor id.
    if (open == std::string::npos) continue;
    size_t close = line.find('"', open + 1);
    if (close == std::string::npos) {
      Message("Missing closing quote.");
      continue;
    }
    size_t comma = line.find(',', close + 1);
    if (comma == std::string::npos) continue;
    std::string id = CommandIdAt(line, comma + 1);
    if (!id.empty()) AddUnique(commandIds, id);
  }
  return true;
}

bool cProjectParser::ReadAcceleratorCommandIds(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadScript(path, lines)) return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (IsCommentLine(lines[i]) || IsJustLineFeed(lines[i])) continue;
    // The line feed must go before the words are compared, since NextWord would otherwise return
    // it as part of `ACCELERATORS` at the end of a line.
    std::string line = StripLf(lines[i]);
    if (line.find("ACCELERATORS") == std::string::npos) continue;
    size_t at = 0;
    NextWord(line, at);
    if (NextWord(line, at) != "ACCELERATORS") continue;
    ++i;
    ReadAcceleratorTable(lines, i);
    // Offsets the loop's own increment, as in ReadDialogs.
    --i;
  }
  return true;
}

// Adds the ids of one table to `commandIds` and moves `at` behind its END. A table cut off by the
// end of the script keeps its ids and still answers true.
bool cProjectParser::ReadAcceleratorTable(const std::vector<std::string>& lines, size_t& at) {
  while (at < lines.size() && !StartsAfterBlanks(lines[at], "BEGIN")) ++at;
  if (at >= lines.size()) {
    Message("Missing BEGIN in resource file.");
    return false;
  }
  for (++at; at < lines.size(); ++at) {
    const std::string& raw = lines[at];
    if (IsCommentLine(raw) || IsJustLineFeed(raw)) continue;
    if (StartsAfterBlanks(raw, "END")) {
      ++at;
      return true;
    }
    std::string line = StripLf(raw);
    size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    // The id follows the key: `"O", ID_FILE_OPEN, VIRTKEY, CONTROL` gives `ID_FILE_OPEN`.
    std::string id = CommandIdAt(line, comma + 1);
    // Shortened before AddUnique, so ids that agree in their first 131 characters count as one.
    if (id.size() > 131) id.resize(131);
    AddUnique(commandIds, id);
  }
  return true;
}

// The editor's text search: the engine that finds a plain text or a pattern of the editor's own
// pattern syntax in the lines of an edit buffer (forward or backward, with the case and
// whole-word rules), the editor-wide find settings with the engine built from them and the
// operations that search an edit pane and select the match, the repeat-search verbs, and the
// file-content test of find in files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edblock.h"
#include "histlist.h"

class cEditPane;

// A text position as the engine sees it: a line and an offset into its text. The engine keeps
// lineIndex in step as it moves from line to line (so a caller that knows the index of the line
// it starts on learns the index of the line of the match without renumbering).
struct sTextPos {
  sLineRec* line = nullptr;
  uint16_t offset = 0;
  uint32_t lineIndex = 0;
};

// Compiled pattern code: elements of a byte string of at most 255 bytes.
namespace patcode {
constexpr char kLiteral = 'c';
constexpr char kAny = '?';
constexpr char kClass = '[';
constexpr char kNegClass = '!';
constexpr char kClosure = '@';
constexpr char kLineStart = '<';
constexpr char kLineEnd = '>';
constexpr std::size_t kMaxCode = 255;
}  // namespace patcode

// Compiles pattern text into code; false when the text does not compile (a class without its
// closing ']', a closure after a line start, a line end or another closure, code longer than 255
// bytes). On failure *code holds what was emitted before the fault.
bool CompilePatternText(const char* text, std::size_t length, std::string* code);

class cLineSearcher {
 public:
  cLineSearcher() = default;
  virtual ~cLineSearcher() = default;

  // Takes a pattern: plain text (folded to lower case when case is ignored) or, with pattern
  // syntax, compiled code. Returns 1; Valid() tells whether the pattern compiled.
  int Setup(const char* text, bool exact, bool wholeWord, bool patternSyntax);
  // Searches from *pos forward or backward along the lines. Answers the match length (0 or more)
  // with *pos on the first character of the match, or -1 with *pos unchanged when there is no
  // match, the pattern is empty or it did not compile. Never wraps round.
  int Search(sTextPos* pos, bool backward);

  // Whether the pattern compiled (a plain pattern always does).
  bool Valid() const { return m_valid; }
  bool Empty() const { return m_pattern.empty(); }
  bool PatternSyntax() const { return m_patternSyntax; }
  const std::string& Code() const { return m_pattern; }
  // Bytes every match holds as they stand in the text (empty when the pattern gives none).
  const std::string& Probe() const { return m_probe; }

 private:
  int PlainForward(const sLineRec* line, uint16_t* offset) const;
  int PlainBackward(const sLineRec* line, uint16_t* offset) const;
  bool IsWholeWord(const sLineRec* line, uint32_t start, uint32_t n) const;
  int PatternForward(const sLineRec* line, uint16_t* offset);
  int PatternBackward(const sLineRec* line, uint16_t* offset);
  bool MatchAt(const sLineRec* line, uint32_t offset, std::size_t code);
  bool MatchOne(const sLineRec* line, uint32_t* offset, std::size_t code) const;
  bool InClass(unsigned char c, std::size_t members, std::size_t count) const;
  std::size_t ElementLength(std::size_t code) const;
  // The bytes every forward match holds at m_probeAt from its start, as they stand in the text
  // (empty when the pattern gives none); and the first line from `line` on whose text may hold a
  // match, found by one search for them over lines that lie one after another in memory.
  void SetProbe();
  sLineRec* NextCandidate(sLineRec* line, uint32_t* index) const;

  std::string m_pattern;
  std::string m_probe;
  uint32_t m_probeAt = 0;
  bool m_exact = false;
  bool m_wholeWord = false;
  bool m_patternSyntax = false;
  bool m_valid = true;
  // Where the pattern matcher's last matched character ended.
  uint32_t m_matchEnd = 0;
  // Whether the line being matched is the last line of its buffer (an empty match at its end is
  // not a match).
  bool m_lastLine = false;
};

// The editor-wide find settings (all zero at start-up).
struct sFindSettings {
  uint32_t exact = 0;
  uint32_t wholeWords = 0;
  uint32_t patternSyntax = 0;
  uint32_t backward = 0;
  char pattern[258] = {};
};
sFindSettings& FindSettings();

// The find commands' view of a list of the editor-wide history set: entered texts, newest first,
// each once (compared without case), at most ten; an empty text is not added.
class cFindHistory {
 public:
  // section: the options file's section the entries persist in ("Item0" ... "Item9").
  cFindHistory(eEditorHistory list, const char* section) : m_list(list), m_section(section) {}
  void Add(const std::string& text) { EditorHistory(m_list).AddText(text.c_str(), 0); }
  // Entry i (0 the newest); empty past the end.
  std::string At(std::size_t i) const;
  std::size_t Count() const { return static_cast<std::size_t>(EditorHistory(m_list).GetCount()); }
  std::vector<std::string> Items() const { return EditorHistory(m_list).Items(); }
  void Clear() { EditorHistory(m_list).Assign({}); }
  // Reads the entries from an options file / writes them into it.
  void Load(const std::string& iniPath);
  void Save(const std::string& iniPath) const;

 private:
  eEditorHistory m_list;
  const char* m_section;
};
// The pattern history ("HistorySearchPattern") and the replacement history
// ("HistoryReplaceString") of the find commands.
cFindHistory& PatternHistory();
cFindHistory& ReplaceHistory();
// The options file the find switches ("Text Editor": "FindExact", "FindMagic", "FindDirection")
// and the two histories persist in; naming it reads them, empty: nothing persists.
void SetFindOptionsFile(const std::string& iniPath);
// Writes the three switches and the histories (the commands call it after changing them).
void SaveFindOptions();
// Registers the three switches with an option manager (section "Text Editor"), so that the
// application's options file keeps them; the histories are lists of the history set.
void RegisterFindOptions(iOptionManager* options);

// What the find operations work on: a buffer and the cursor and selection of the pane showing it;
// the pane window, when there is one, is repainted and shows the messages.
struct sFindTarget {
  cEditBuffer* buffer = nullptr;
  cEditPaneState* state = nullptr;
  cEditPane* pane = nullptr;
  // Pending update bits of the pane display, carried out by RefreshFindTarget.
  uint32_t updateBits = 0;
  // Set when the text changed (the buffer's other panes repaint too).
  bool textChanged = false;
  bool Valid() const { return buffer && state; }
};
// The current edit pane as a target (not Valid() without one).
sFindTarget CurrentFindTarget();
// Repaints the target's pane for the pending bits and clears them.
void RefreshFindTarget(sFindTarget& target);

// Copies at most 256 characters of the text into the settings (the rest of the area zeroed).
void SetFindPattern(const char* text);
// Creates the global engine if needed and sets it up from the settings.
void RebuildFindSearcher();
// The global engine (null before the first search).
cLineSearcher* FindSearcher();
// The text a not-found or invalid message shows for a pattern: longer than 43 characters, the
// first 40 and "...".
std::string PatternForMessage(const std::string& pattern);
void ReportPatternNotFound(const std::string& pattern);
void ReportNoPattern();
// "Invalid pattern" in the message field (a pattern that does not compile searches nothing).
void ReportInvalidPattern();

// The marked block of a target, normalised; false when none.
bool TargetBlock(const sFindTarget& target, sEditBlock* block);
// Removes the target's block (cursor and anchor stay).
void RemoveTargetBlock(sFindTarget& target);
// Moves the target's cursor one character right (to the next line at a line end).
void TargetCharRight(sFindTarget& target);

// Puts the cursor on the match and selects it; flags 0 mean 0x29.
void SelectMatch(sFindTarget& target, const sTextPos& pos, int length, uint32_t flags);
// Searches the target with an engine from the cursor (or the block), selects the match; true
// when found. *length (if given) receives the match length.
bool FindInPane(sFindTarget& target, cLineSearcher* engine, bool backward, int* length = nullptr);
// Searches again with the global engine and reports failure.
bool FindAgainCore(sFindTarget& target, bool backward, bool useSelection);
// Finds a "//" at or after the start of the cursor line and puts the cursor on its first slash.
bool FindLineComment(sFindTarget& target);

// The repeat-search verbs, on the current edit pane.
void FindAgain();
void FindSelection();
void FindNext();
void FindPrev();

// The find state as other components read and set it.
std::string GetFindStatePattern();
void SetFindState(const char* pattern, bool ignoreCase, bool wholeWords, bool patternSyntax);

// The file-content test of find in files: whether a file's text (its editor buffer when it is
// open, unsaved changes included) contains a pattern.
struct sSearchSource {
  uint32_t kind = 0;  // 0 none, 2 a file
  sTextPos position;
  std::string file;
  cEditBuffer* buffer = nullptr;
};

class cTextSearcher {
 public:
  static constexpr uint32_t kIgnoreCase = 1, kWholeWords = 2, kPatternSyntax = 4;
  cTextSearcher();
  ~cTextSearcher();
  cTextSearcher(const cTextSearcher&) = delete;
  cTextSearcher& operator=(const cTextSearcher&) = delete;

  int SetPattern(const std::string& text);
  void Configure(const std::string& pattern, bool ignoreCase, bool wholeWords, bool patternSyntax);
  void SetFile(const std::string& file);
  void Reset();
  bool Matches();
  // Whether the pattern compiled (find in files refuses one that does not).
  bool PatternValid() const { return !m_engine || m_engine->Valid(); }

 private:
  std::string m_pattern;
  uint32_t m_flags = 0;
  sSearchSource* m_source = nullptr;
  cLineSearcher* m_engine = nullptr;
};

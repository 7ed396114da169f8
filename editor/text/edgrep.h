// Find in files: the search request, the line test it runs on every line of a file, the walker
// that picks the files (name patterns, date, time and attribute criteria, sub-directories; never
// a FIFO, a device or a directory that is its own ancestor through a link), the Global Find
// dialog's fields with their seeding and checks, the progress outcomes and the result rows (one
// per file), and the search run that ties them together the way the search results view drives
// it. Open files are searched in their buffers, unsaved changes included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filefind.h"
#include "filespec.h"

class cEditBuffer;

// The refusal of a file-names text that is empty or holds a character no pattern may hold.
extern const char kFilePatternRefusal[];

// Splits a file-names text into its patterns at space, comma and semicolon (at most 16 kept);
// false when the text is empty or holds '=', '+', a tab, '/', '"', '[', ']', '<', '>' or '|'.
bool SplitFilePatterns(const std::string& text, std::vector<std::string>* patterns);

// What is searched for. A real pattern is one that is not empty and is not "*" with pattern
// syntax on; any other lists the files only.
struct sSearchRequest {
  std::string pattern;
  uint32_t ignoreCase = 0;
  uint32_t wholeWords = 0;
  uint32_t patternSyntax = 0;
  uint32_t patternTaken = 0;
  bool IsRealPattern() const { return !pattern.empty() && !(patternSyntax && pattern == "*"); }
};

// The editor's find state as find in files exchanges it (the find verbs' pattern and options, and
// the current pane's marked block of at most 256 bytes when that pane has the focus).
struct sEditorFindState {
  std::string pattern;
  bool ignoreCase = false, wholeWords = false, patternSyntax = false;
};
struct iEditorFindState {
  // The current pattern when it starts with a printable character, else the newest history entry.
  virtual sEditorFindState Get() = 0;
  // Sets the state (the direction becomes forward).
  virtual void Set(const sEditorFindState& state) = 0;
  virtual bool SelectedText(std::string* text) = 0;

 protected:
  ~iEditorFindState() = default;
};
// Unless the request already took a pattern and holds no real one, it takes the editor's.
void InitFromEditorFind(sSearchRequest& request, iEditorFindState& editor);
// The marked block, when the editor gives one, becomes the pattern.
void TakeSelection(sSearchRequest& request, iEditorFindState& editor);
// A real pattern becomes the editor's find pattern (so the repeat-search verbs find it).
void SaveToEditor(const sSearchRequest& request, iEditorFindState& editor);

// The line test: whether a line's text holds a match and where (start and length in bytes).
// lastLine is set for the buffer's last line, where the pattern engine refuses an empty match at
// the line's end.
using LineMatchFn = std::function<bool(const char* text, uint32_t used, bool lastLine, uint32_t* start, uint32_t* length)>;

// Builds the line test for a request: the installed maker when one is set (tests), else the
// editor's own search engine (cLineSearcher) with the request's case, word and pattern choices. An engine that searches along linked lines answers for
// one line when it is handed a record of that line whose next is null for the last line and an
// empty record otherwise, a match counting only when it lies on the line itself. Null when the request has no real pattern or the engine
// refuses the pattern (*error then holds "Invalid pattern").
using LineMatchMaker = std::function<LineMatchFn(const sSearchRequest& request, std::string* error)>;
void SetLineMatchMaker(LineMatchMaker maker);
LineMatchFn MakeLineMatch(const sSearchRequest& request, std::string* error);
// The line test of the editor's own search engine, whatever maker is installed.
LineMatchFn EngineLineMatch(const sSearchRequest& request, std::string* error);

// Whether a buffer's lines hold a match, from the first line on.
bool BufferHoldsMatch(cEditBuffer& buffer, const LineMatchFn& match);

// The file test: the open buffer of the file when the editor has one (its unsaved text), else the
// file loaded into a buffer of the test's own, without messages to the user. Files that cannot be
// read do not match.
class cFileTextTest {
 public:
  explicit cFileTextTest(LineMatchFn match) : m_match(std::move(match)) {}
  // regular: the caller knows the file is a regular one (the walker looked). `folder` and `name`,
  // when given: the open folder the file was listed in and its name there (the walker's).
  bool Matches(const cFileSpec& file, bool regular = false, HANDLE folder = INVALID_HANDLE_VALUE,
               const char* name = nullptr);

 private:
  LineMatchFn m_match;
  std::string m_scratch;  // a small file's bytes, read whole
};

// The walker of find in files. Its criteria are cFileFinder's fields; Walk hands every regular
// file that matches one of the patterns and passes the criteria to the visitor, the start
// directory's files first (in the order the directory lists them), then each sub-directory in
// turn when m_recurse is set. FIFOs, sockets and devices are passed over, and so is a directory
// reached through a link that is one of its own ancestors. The visitor answers 0 to stop.
class cFindInFilesWalker : public cFileFinder {
 public:
  using Visitor = std::function<int(const cFileSpec& file)>;
  // Told of each sub-directory before the walk enters it; 0 ends the walk there.
  using DirectoryVisitor = std::function<int(const cFilePath& directory)>;
  // Answers 0 when the visitor stopped the walk, else 1.
  int Walk(const Visitor& visit, const DirectoryVisitor& enter = nullptr);
  int EnterDirectory(const cFilePath& directory) override { return m_enter && *m_enter ? (*m_enter)(directory) : 1; }
  // Directories passed over as loops during the last walk.
  uint32_t LoopsSkipped() const { return m_loopsSkipped; }
  // Non-regular files (FIFOs, devices, sockets, links that lead nowhere) passed over.
  uint32_t OthersSkipped() const { return m_othersSkipped; }
  // While the visitor looks at a file: the folder it was listed in, open (INVALID_HANDLE_VALUE
  // when the folder could not be opened), and the file's name there; else INVALID_HANDLE_VALUE
  // and null.
  HANDLE VisitedFolder() const { return m_folder; }
  const char* VisitedName() const { return m_name; }

 private:
  struct sDirId {
    uint32_t volume;
    uint64_t index;
  };
  int WalkDirectory(const cFilePath& directory, std::vector<sDirId>& ancestors, const Visitor& visit);
  bool FiltersSet() const;
  uint32_t m_loopsSkipped = 0;
  uint32_t m_othersSkipped = 0;
  const DirectoryVisitor* m_enter = nullptr;  // during a walk
  HANDLE m_folder = INVALID_HANDLE_VALUE;      // during a visit
  const char* m_name = nullptr;
};

// The Global Find dialog's fields (data side): the scope, the texts of its boxes and the
// histories they come from. Load fills the fields the way the dialog opens; Save checks them and
// moves them into the walker and the request as its OK does.
enum eSearchScope { kScopeNone = -1, kScopeProject = 1, kScopeListed = 2, kScopeCriteria = 3 };

struct sGlobalFindHistories {
  std::vector<std::string> fileNames;    // newest first, 10 at most, compared without case
  std::vector<std::string> directories;  // likewise
  std::vector<std::string> patterns;     // compared with case
};

// The editor-wide state of find in files: the first-open flag (cleared by the first successful
// OK) and the stop flag the progress window sets. The dialog's histories are lists of the
// editor-wide history set (find-in-files file names and directories, search patterns).
extern int32_t kStopSearch;
bool& GlobalFindFirstOpen();
// Adds a text at the front of a history of ten, dropping an older equal entry.
void AddToHistory(std::vector<std::string>& history, const std::string& text, bool ignoreCase);

struct sGlobalFindFields {
  int scope = kScopeCriteria;
  bool projectAvailable = false;  // "In the &Current Project" enabled
  bool resultsExist = false;      // "Currently &Listed ..." enabled
  std::string fileNames;
  std::string directory;
  std::string pattern;
  uint32_t ignoreCase = 0, wholeWords = 0, patternSyntax = 0;
  bool includeSubdirectories = false;
  // Criteria, as their boxes hold them.
  int dateRelation = 0, month = 1, day = 1, year = 80;
  int timeRelation = 0, hour = 0, minute = 0, afternoon = 0;
  bool hour24 = false;
  int readOnly = 2, hidden = 2, archive = 2, system = 2;
};

// Opening: seeds the histories, fills the fields from them and from the walker, and applies the
// first-open rule (the current directory, sub-directories on).
void LoadGlobalFindFields(sGlobalFindFields& fields, const cFindInFilesWalker& walker, sGlobalFindHistories& histories);

// OK: the directory made full (refusals "Specified directory is invalid." and "Specified
// directory does not exist."), the histories updated, the first-open flag cleared, then the
// checks (the file-names refusal, the criteria ranges, "Invalid pattern" for a pattern the
// engine refuses) and the move into walker and request.
// Answers true when the dialog may close; else *message holds what the user is told ("" for a
// silent refusal) and *field the offending box.
enum eGlobalFindField {
  kFieldNone, kFieldFileNames, kFieldDirectory, kFieldMonth, kFieldDay, kFieldYear, kFieldHour, kFieldMinute, kFieldPattern
};
bool SaveGlobalFindFields(sGlobalFindFields& fields, cFindInFilesWalker& walker, sSearchRequest& request,
                          sGlobalFindHistories& histories, std::string* message, eGlobalFindField* field);

// The progress window's outcomes.
enum eSearchOutcome { kSearchRunning = 0, kSearchHalted = 1, kSearchCancelled = 2 };

// What the progress window shows and how it ends ("&Stop": halted, "&Revert": cancelled). The
// window side puts the texts into its controls; tests read them here.
class cSearchProgress {
 public:
  virtual ~cSearchProgress() = default;
  void ShowPattern(const std::string& pattern);
  void ShowSearching(const cFileSpec& file);
  void ShowFound(const cFileSpec& file);
  // The window title "Searching %s" with the scope searched ("In Project", ...).
  void ShowScope(const std::string& scope);
  void Stop();
  void Revert();
  int Outcome() const { return m_outcome; }
  // How the search ends: 0 while it may go on (and when it ran to its end), 1 after "&Stop" (what
  // was found stays), 0x80000007 after "&Revert".
  int32_t GetEndState() const;
  uint32_t FoundCount() const { return m_found; }
  const std::string& Caption() const { return m_caption; }
  const std::string& SearchingText() const { return m_searching; }
  const std::string& PatternText() const { return m_pattern; }
  const std::string& FoundText() const { return m_foundText; }
  // Lets queued window messages through once (after each row).
  virtual void Pump() {}

 protected:
  virtual void Changed() {}

 private:
  uint32_t m_found = 0;
  int m_outcome = kSearchRunning;
  std::string m_caption = "Search Progress";
  std::string m_searching, m_pattern, m_foundText;
};

// The result rows: one file each, at most kMaxResultRows (the outline list's row counts are
// 16-bit).
constexpr uint32_t kMaxResultRows = 32767;

// The result rows of the search view (one per file). The outline list shows them through
// cSearchResultsOutline (edgreplist.h), which follows onRowAdded and onCleared.
class cSearchResultsLevel {
 public:
  // Appends a row; false when the list is full.
  bool AddResultRow(const cFileSpec& file);
  void Clear();
  uint32_t RowCount() const { return static_cast<uint32_t>(m_files.size()); }
  // The row's full path, or "?invalid row".
  std::string RowText(int32_t row) const;
  const cFileSpec* FileAt(int32_t row) const;
  const std::vector<cFileSpec>& Files() const { return m_files; }
  // Called after each added row, and after Clear with the number of rows there were.
  std::function<void(uint32_t row)> onRowAdded;
  std::function<void(uint32_t rows)> onCleared;

 private:
  std::vector<cFileSpec> m_files;
};

// One Global Find search as the search results view runs it: the rows are cleared, then the
// files of the scope (the walker's for kScopeCriteria; the given list for the project and the
// listed scopes) are tested one by one, kStopSearch looked at between files. Found files become
// rows. A cancelled search (Revert) empties the rows; a halted one (Stop, or a full list) keeps
// them. Answers the outcome: kSearchRunning when the search ran to its end.
struct sGlobalFindRun {
  uint32_t filesSearched = 0;
  uint32_t rowsFound = 0;
  int outcome = kSearchRunning;
  std::string error;  // "Invalid pattern" when the line test could not be built
};
sGlobalFindRun RunGlobalFind(const sSearchRequest& request, int scope, cFindInFilesWalker& walker,
                             const std::vector<cFileSpec>* scopeFiles, cSearchResultsLevel& results,
                             cSearchProgress& progress);

// The search view's verbs (table 208 "Search") and their states: 1 disabled, 2 enabled. Refine is
// always enabled; ShowFile while rows are selected; AddSelected and AddAll while there are rows
// and a project is open.
enum eSearchVerb { kVerbRefine = 2601, kVerbShowFile = 2602, kVerbAddSelected = 2603, kVerbAddAll = 2604 };
int SearchVerbState(int verb, uint32_t selectedRows, uint32_t rowCount, bool projectOpen);

// What adding result files to the project needs of the application: the file kinds by extension,
// the project's additions and their batch, and the source-file notification when it is offered.
struct iResultProject {
  virtual bool IsBinaryFileExt(const char* extension) = 0;
  virtual bool IsSourceFileExt(const char* extension) = 0;
  virtual void AddFile(const std::string& path) = 0;
  // False when the application does not offer the notification.
  virtual bool NotifySourceFile(const std::string& path, bool isNew) = 0;
  virtual void CloseBatch() = 0;

 protected:
  ~iResultProject() = default;
};
// AddSelected (the rows given) or AddAll (rows null): every row's file that is not of a binary
// kind; source files are added to the project and told to the notification (not new). The batch
// closes after the loop. Answers the number of files added.
uint32_t AddResultsToProject(const cSearchResultsLevel& results, const std::vector<int32_t>* rows, iResultProject& project);

// Find in files: request, line test, walker, Global Find fields, progress, result rows and the
// search run.
#include "edgrep.h"

#include <windows.h>

#include <pf/crt.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "edbuffer.h"
#include "edsearch.h"
#include "editprompt.h"
#include "linesrv.h"

const char kFilePatternRefusal[] = "Please enter one or more file patterns separated by ; , or space.";

namespace {

const char kPatternSeparators[] = " ,;";
const char kPatternForbidden[] = "=+\t/\"[]<>|";

LineMatchMaker& Maker() {
  static LineMatchMaker maker;
  return maker;
}

// Whether a path names a regular file (following links); FIFOs, sockets, devices and links that
// lead nowhere do not. Opening a FIFO would wait for a writer.
bool IsRegularFile(const char* path) {
  struct _stat st;
  return path && _stat(path, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}

// Loads of files for the test tell the user nothing (a long line or a failed read is no reason
// to stop a search with a message box per file).
class QuietPrompts final : public iEditPrompts {
 public:
  QuietPrompts() : m_previous(SetEditPrompts(this)) {}
  ~QuietPrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string&, UINT) override {}
  bool AskYesNo(const std::string&) override { return false; }
  void Beep(UINT) override {}
  void PaneMessage(const std::string&) override {}

 private:
  iEditPrompts* m_previous;
};

std::string CurrentDirectoryFull() {
  char buffer[MAX_PATH * 2];
  DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  if (!n || n >= sizeof buffer) return std::string();
  std::string dir(buffer, n);
  if (!(cFilePath::GetVolumeFlags(dir.c_str()) & FS_CASE_SENSITIVE)) CharLowerBuffA(dir.data(), static_cast<DWORD>(dir.size()));
  return dir;
}

bool MakeFullPath(const std::string& text, std::string* out) {
  char buffer[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(text.c_str(), sizeof buffer, buffer, nullptr);
  if (!n || n >= sizeof buffer) return false;
  out->assign(buffer, n);
  return true;
}

bool CheckRange(int value, int low, int high, std::string* message) {
  if (value >= low && value <= high) return true;
  *message = "Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".";
  return false;
}

}  // namespace

bool SplitFilePatterns(const std::string& text, std::vector<std::string>* patterns) {
  if (patterns) patterns->clear();
  if (text.empty() || text.find_first_of(kPatternForbidden) != std::string::npos) return false;
  std::vector<std::string> found;
  size_t at = 0;
  while (at < text.size() && found.size() < cFileFinder::kMaxPatterns) {
    at = text.find_first_not_of(kPatternSeparators, at);
    if (at == std::string::npos) break;
    size_t end = text.find_first_of(kPatternSeparators, at);
    if (end == std::string::npos) end = text.size();
    found.push_back(text.substr(at, end - at));
    at = end;
  }
  // Separators alone name no file at all.
  if (found.empty()) return false;
  if (patterns) *patterns = std::move(found);
  return true;
}

// --- the request and the editor's find state ---------------------------------------------------

void InitFromEditorFind(sSearchRequest& request, iEditorFindState& editor) {
  if (!(request.patternTaken && !request.IsRealPattern())) {
    sEditorFindState s = editor.Get();
    request.pattern = s.pattern;
    request.ignoreCase = s.ignoreCase;
    request.wholeWords = s.wholeWords;
    request.patternSyntax = s.patternSyntax;
  }
  request.patternTaken = 1;
}

void TakeSelection(sSearchRequest& request, iEditorFindState& editor) {
  std::string text;
  if (!editor.SelectedText(&text) || text.size() > 256) return;
  request.pattern = text;
  request.patternTaken = 1;
}

void SaveToEditor(const sSearchRequest& request, iEditorFindState& editor) {
  if (!request.IsRealPattern()) return;
  editor.Set(sEditorFindState{request.pattern, request.ignoreCase != 0, request.wholeWords != 0, request.patternSyntax != 0});
}

// --- the line test ----------------------------------------------------------------------------

void SetLineMatchMaker(LineMatchMaker maker) { Maker() = std::move(maker); }

LineMatchFn MakeLineMatch(const sSearchRequest& request, std::string* error) {
  if (!request.IsRealPattern()) return nullptr;
  if (Maker()) {
    LineMatchFn fn = Maker()(request, error);
    if (!fn && error && error->empty()) *error = "Invalid pattern";
    return fn;
  }
  return EngineLineMatch(request, error);
}

namespace {

// The engine's line test. The engine walks linked lines: it is handed the one line, followed by an
// empty record unless it is the buffer's last, and a match counts only on the line itself. The two
// records live in a line list of their own, the text copied into its heap (a record reaches only
// texts of its own heap).
struct sEngineLineMatch {
  struct sScratch {
    cLineList list;
    sLineRec* line = nullptr;
    sLineRec* after = nullptr;
  };
  std::shared_ptr<cLineSearcher> searcher;
  std::shared_ptr<sScratch> scratch;

  bool operator()(const char* text, uint32_t used, bool lastLine, uint32_t* start, uint32_t* length) const {
    if (used > kMaxLineBytes || !scratch->line) return false;
    sLineRec& line = *scratch->line;
    if (!scratch->list.SetText(&line, text ? text : "", used)) return false;
    line.next = lastLine ? nullptr : scratch->after;
    sTextPos pos;
    pos.line = &line;
    const int n = searcher->Search(&pos, false);
    if (n < 0 || pos.line != &line) return false;
    if (start) *start = pos.offset;
    if (length) *length = static_cast<uint32_t>(n);
    return true;
  }
};

}  // namespace

LineMatchFn EngineLineMatch(const sSearchRequest& request, std::string* error) {
  if (!request.IsRealPattern()) return nullptr;
  auto searcher = std::make_shared<cLineSearcher>();
  searcher->Setup(request.pattern.c_str(), request.ignoreCase == 0, request.wholeWords != 0, request.patternSyntax != 0);
  if (!searcher->Valid()) {
    if (error) *error = "Invalid pattern";
    return nullptr;
  }
  auto scratch = std::make_shared<sEngineLineMatch::sScratch>();
  scratch->line = scratch->list.NewLine();
  scratch->after = scratch->list.NewLine();
  if (scratch->line && scratch->after) {
    scratch->list.Append(scratch->line);
    scratch->list.Append(scratch->after);
  } else {
    scratch->line = nullptr;
  }
  return sEngineLineMatch{searcher, scratch};
}

bool BufferHoldsMatch(cEditBuffer& buffer, const LineMatchFn& match) {
  if (!match) return true;
  // The engine's test holds on some line exactly when one forward search of the buffer from its
  // start finds a match: each line is matched on its own either way, its last line alone without
  // an empty match at its end.
  if (const sEngineLineMatch* engine = match.target<sEngineLineMatch>()) {
    sTextPos pos;
    pos.line = buffer.Lines().First();
    return pos.line && engine->searcher->Search(&pos, false) >= 0;
  }
  for (sLineRec* line = buffer.Lines().First(); line; line = line->next) {
    uint32_t start, length;
    if (match(line->text ? line->text : "", line->used, line->next == nullptr, &start, &length)) return true;
  }
  return false;
}

bool cFileTextTest::Matches(const cFileSpec& file, bool regular, HANDLE folder, const char* name) {
  if (file.GetKind() != cFileSpec::kFile || !file.GetPathPtr()) return false;
  const std::string path = file.GetPathPtr();
  if (cEditBuffer* open = linesrv::FindBuffer(path)) {
    linesrv::AddRefBuffer(open);
    bool hit = BufferHoldsMatch(*open, m_match);
    linesrv::ReleaseBuffer(open);
    return hit;
  }
  if (!regular && !IsRegularFile(path.c_str())) return false;
  // The text as the editor would load it (line ends, binary files as their dump, Ctrl-Z ending
  // the text), read straight from the path the walker gave: no time stamp, no read-only flag.
  std::optional<cEditBuffer> buffer;
  {
    QuietPrompts quiet;
    cFileInStore store = folder != INVALID_HANDLE_VALUE && name ? cFileInStore(folder, name, m_scratch) : cFileInStore(path);
    if (!store.Good()) return false;
    // A file whose bytes lack what every match holds is passed over without making its lines; a
    // small one is read whole in one read, which also gives its size.
    int64_t size = -1;
    const sEngineLineMatch* engine = m_match.target<sEngineLineMatch>();
    if (engine && cEditBuffer::TextCannotHold(store, size, engine->searcher->Probe(), m_scratch)) return false;
    if (size < 0) size = store.Size();
    buffer.emplace();
    if (!buffer->LoadFromStore(store, 1, size)) return false;
  }
  return BufferHoldsMatch(*buffer, m_match);
}

// --- the walker -------------------------------------------------------------------------------

bool cFindInFilesWalker::FiltersSet() const {
  return m_dateRelation || m_timeRelation || m_readOnly != 2 || m_invisible != 2 || m_archive != 2 || m_system != 2;
}

int cFindInFilesWalker::Walk(const Visitor& visit, const DirectoryVisitor& enter) {
  m_loopsSkipped = 0;
  m_othersSkipped = 0;
  std::vector<sDirId> ancestors;
  m_enter = &enter;
  int result = m_patternCount ? WalkDirectory(m_start, ancestors, visit) : 1;
  m_enter = nullptr;
  Finished();
  return result;
}

int cFindInFilesWalker::WalkDirectory(const cFilePath& directory, std::vector<sDirId>& ancestors, const Visitor& visit) {
  // The directory's identity (volume and file index): a directory met again among its own
  // ancestors came round through a link and is not walked a second time.
  bool known = false;
  HANDLE folder = INVALID_HANDLE_VALUE;
  {
    std::string name(directory.GetText() ? directory.GetText() : "");
    if (name.size() > 1 && name.back() == '\\' && name[name.size() - 2] != ':') name.pop_back();
    if (name.empty()) name = ".";
    folder = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    if (folder != INVALID_HANDLE_VALUE && GetFileInformationByHandle(folder, &info)) {
      sDirId id{info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
      for (const sDirId& a : ancestors) {
        if (a.volume == id.volume && a.index == id.index) {
          CloseHandle(folder);
          ++m_loopsSkipped;
          return 1;
        }
      }
      ancestors.push_back(id);
      known = true;
    }
  }
  // The folder stays open while its files are searched (they are opened in it), and no longer.
  struct PopOnExit {
    std::vector<sDirId>& list;
    bool on;
    HANDLE& folder;
    ~PopOnExit() {
      if (on) list.pop_back();
      if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
    }
  } pop{ancestors, known, folder};

  // The folder is listed once: its files in listing order, and its sub-directories (but "." and
  // "..") kept for afterwards. Without filters the listing tells names and kinds only (no call per
  // entry where the folder's listing knows the kind); with them it is the full one, where a file
  // the listing gives a size is a regular file (the listing follows links, and gives other kinds
  // no size) and only an empty one is looked at again.
  const bool filters = FiltersSet();
  struct sEntry {
    std::string name;
    int kind;  // 1 regular, 0 not known yet, -1 not a regular file
  };
  std::vector<sEntry> files;
  std::vector<std::string> subNames;
  {
    cStr pattern(directory);
    pattern += "*.*";
    WIN32_FIND_DATAA data;
    HANDLE h = filters ? FindFirstFileA(pattern, &data)
                       : FindFirstFileExA(pattern, FindExInfoNamesAndKinds, &data, FindExSearchNameMatch, nullptr, 0);
    for (bool have = h != INVALID_HANDLE_VALUE; have; have = FindNextFileA(h, &data) != 0) {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        int kind = 0;
        if (!filters)
          kind = data.dwFileAttributes == FILE_ATTRIBUTE_NORMAL ? 1 : -1;
        else if (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0)
          kind = 1;
        files.push_back({data.cFileName, kind});
      } else if (m_recurse && std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0) {
        subNames.emplace_back(data.cFileName);
      }
    }
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
  }
  cFileSpec file;
  for (const sEntry& entry : files) {
    file.Clear();
    file.SetPath(directory, entry.name.c_str());
    bool named = false;
    for (uint32_t i = 0; i < m_patternCount && !named; ++i) named = file.Matches(m_patterns[i]);
    if (!named || (filters && !Passes(file))) continue;
    if (entry.kind < 0 || (entry.kind == 0 && !IsRegularFile(file.GetPathPtr()))) {
      ++m_othersSkipped;
      continue;
    }
    m_current = file;
    m_folder = folder;
    m_name = entry.name.c_str();
    const int go = visit(file);
    m_folder = INVALID_HANDLE_VALUE;
    m_name = nullptr;
    if (!go) return 0;
  }
  if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
  folder = INVALID_HANDLE_VALUE;
  if (!m_recurse) return 1;
  // The sub-directories in listing order, each walked after this folder's files.
  for (const std::string& name : subNames) {
    cStr path(directory);
    path += name.c_str();
    cFilePath sub;
    sub.Set(path);
    if (!EnterDirectory(sub) || !WalkDirectory(sub, ancestors, visit)) return 0;
  }
  return 1;
}

// --- editor-wide state and the dialog's fields ---------------------------------------------------

int32_t kStopSearch = 0;

bool& GlobalFindFirstOpen() {
  static bool firstOpen = true;
  return firstOpen;
}

void AddToHistory(std::vector<std::string>& history, const std::string& text, bool ignoreCase) {
  for (size_t i = 0; i < history.size(); ++i) {
    bool same = ignoreCase ? _stricmp(history[i].c_str(), text.c_str()) == 0 : history[i] == text;
    if (same) {
      history.erase(history.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  history.insert(history.begin(), text);
  if (history.size() > 10) history.resize(10);
}

void LoadGlobalFindFields(sGlobalFindFields& f, const cFindInFilesWalker& walker, sGlobalFindHistories& h) {
  if (f.scope == kScopeListed && !f.resultsExist) f.scope = kScopeCriteria;
  if (f.scope == kScopeProject && !f.projectAvailable) f.scope = kScopeCriteria;
  // File names: seeded so that the newest entry is "*.cpp".
  if (h.fileNames.empty() || h.fileNames.front().empty()) {
    cStr present;
    if (walker.GetPatterns(present) && !present.IsEmpty()) AddToHistory(h.fileNames, present.GetText(), true);
    AddToHistory(h.fileNames, "*.cpp;*.h", true);
    AddToHistory(h.fileNames, "*.h", true);
    AddToHistory(h.fileNames, "*.cpp", true);
  }
  if (h.directories.empty()) {
    AddToHistory(h.directories, "c:\\", true);
    cFilePath start;
    std::string full;
    if (walker.GetDirectory(start) && MakeFullPath(start.GetText(), &full))
      AddToHistory(h.directories, full, true);
    else
      AddToHistory(h.directories, ".", true);
  }
  if (f.fileNames.empty()) f.fileNames = h.fileNames.front();
  if (f.directory.empty()) f.directory = h.directories.front();
  f.dateRelation = walker.m_dateRelation;
  f.day = walker.m_day;
  f.month = walker.m_month;
  f.year = walker.m_year;
  f.timeRelation = walker.m_timeRelation;
  f.hour = walker.m_hour;
  f.minute = walker.m_minute;
  f.afternoon = walker.m_afternoon;
  f.hour24 = walker.m_24hour != 0;
  f.readOnly = walker.m_readOnly;
  f.hidden = walker.m_invisible;
  f.archive = walker.m_archive;
  f.system = walker.m_system;
  f.includeSubdirectories = walker.m_recurse != 0;
  if (GlobalFindFirstOpen() || f.directory == "." || f.directory == ".\\") {
    std::string current = CurrentDirectoryFull();
    if (!current.empty()) f.directory = current;
    f.includeSubdirectories = true;
  }
}

bool SaveGlobalFindFields(sGlobalFindFields& f, cFindInFilesWalker& walker, sSearchRequest& request,
                          sGlobalFindHistories& h, std::string* message, eGlobalFindField* field) {
  std::string dummyMessage;
  eGlobalFindField dummyField;
  if (!message) message = &dummyMessage;
  if (!field) field = &dummyField;
  message->clear();
  *field = kFieldNone;
  if (f.directory.empty()) {
    *field = kFieldDirectory;
    return false;
  }
  std::string full;
  if (f.directory == "." || f.directory == ".\\") {
    full = CurrentDirectoryFull();
  } else if (!MakeFullPath(f.directory, &full)) {
    full.clear();
  }
  if (full.empty()) {
    *message = "Specified directory is invalid.";
    *field = kFieldDirectory;
    return false;
  }
  f.directory = full;
  DWORD attrs = GetFileAttributesA(full.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    *message = "Specified directory does not exist.";
    *field = kFieldDirectory;
    return false;
  }
  AddToHistory(h.fileNames, f.fileNames, true);
  AddToHistory(h.directories, f.directory, true);
  AddToHistory(h.patterns, f.pattern, false);
  GlobalFindFirstOpen() = false;

  // The exchange, in the order of the dialog's boxes; the first failed check ends it.
  const bool criteria = f.scope == kScopeCriteria;
  walker.m_dateRelation = f.dateRelation;
  if (criteria && f.dateRelation) {
    if (!CheckRange(f.month, 1, 12, message)) return *field = kFieldMonth, false;
    if (!CheckRange(f.day, 1, 31, message)) return *field = kFieldDay, false;
    if (!CheckRange(f.year, 80, 99, message)) return *field = kFieldYear, false;
  }
  walker.m_month = f.month;
  walker.m_day = f.day;
  walker.m_year = f.year;
  walker.m_timeRelation = f.timeRelation;
  if (criteria && f.timeRelation) {
    if (!CheckRange(f.hour, 0, f.hour24 ? 23 : 12, message)) return *field = kFieldHour, false;
    if (!CheckRange(f.minute, 0, 59, message)) return *field = kFieldMinute, false;
  }
  walker.m_hour = f.hour;
  walker.m_minute = f.minute;
  walker.m_24hour = f.hour24 ? 1 : 0;
  if (!f.hour24) walker.m_afternoon = f.afternoon;
  cFilePath start(f.directory.c_str());
  walker.SetDirectory(start);
  walker.m_recurse = f.includeSubdirectories ? 1 : 0;
  if (!SplitFilePatterns(f.fileNames, nullptr)) {
    *message = kFilePatternRefusal;
    *field = kFieldFileNames;
    return false;
  }
  walker.SetPatterns(f.fileNames.c_str(), kPatternSeparators);
  walker.m_archive = f.archive;
  walker.m_invisible = f.hidden;
  walker.m_readOnly = f.readOnly;
  walker.m_system = f.system;
  request.pattern = f.pattern;
  request.wholeWords = f.wholeWords;
  request.ignoreCase = f.ignoreCase;
  request.patternSyntax = f.patternSyntax;
  // A pattern that does not compile is refused here, before anything is searched.
  std::string error;
  if (request.IsRealPattern() && !MakeLineMatch(request, &error)) {
    *message = error.empty() ? "Invalid pattern" : error;
    *field = kFieldPattern;
    return false;
  }
  return true;
}

// --- progress and rows ---------------------------------------------------------------------------

void cSearchProgress::ShowPattern(const std::string& pattern) {
  m_pattern = pattern;
  Changed();
}

void cSearchProgress::ShowSearching(const cFileSpec& file) {
  m_searching = file.GetPathPtr() ? file.GetPathPtr() : "";
  Changed();
}

void cSearchProgress::ShowFound(const cFileSpec& file) {
  m_foundText = file.GetPathPtr() ? file.GetPathPtr() : "";
  ++m_found;
  Changed();
}

void cSearchProgress::ShowScope(const std::string& scope) {
  m_caption = "Searching " + scope;
  Changed();
}

int32_t cSearchProgress::GetEndState() const {
  if (m_outcome == kSearchRunning) return 0;
  if (m_outcome == kSearchHalted) return 1;
  return static_cast<int32_t>(0x80000007u);
}

void cSearchProgress::Stop() {
  kStopSearch = 1;
  m_outcome = kSearchHalted;
  m_caption = "Halted Search";
  Changed();
}

void cSearchProgress::Revert() {
  kStopSearch = 1;
  m_outcome = kSearchCancelled;
  m_caption = "Cancelled Search";
  Changed();
}

bool cSearchResultsLevel::AddResultRow(const cFileSpec& file) {
  if (m_files.size() >= kMaxResultRows) return false;
  m_files.push_back(file);
  if (onRowAdded) onRowAdded(static_cast<uint32_t>(m_files.size() - 1));
  return true;
}

void cSearchResultsLevel::Clear() {
  const uint32_t rows = static_cast<uint32_t>(m_files.size());
  m_files.clear();
  if (onCleared) onCleared(rows);
}

const cFileSpec* cSearchResultsLevel::FileAt(int32_t row) const {
  if (row < 0 || static_cast<size_t>(row) >= m_files.size()) return nullptr;
  return &m_files[static_cast<size_t>(row)];
}

std::string cSearchResultsLevel::RowText(int32_t row) const {
  const cFileSpec* file = FileAt(row);
  if (!file || !file->GetPathPtr()) return "?invalid row";
  return file->GetPathPtr();
}

// --- the search run ------------------------------------------------------------------------------

sGlobalFindRun RunGlobalFind(const sSearchRequest& request, int scope, cFindInFilesWalker& walker,
                             const std::vector<cFileSpec>* scopeFiles, cSearchResultsLevel& results,
                             cSearchProgress& progress) {
  sGlobalFindRun run;
  // The listed scope searches the rows of the previous search: take them before they go.
  std::vector<cFileSpec> listed;
  if (scope == kScopeListed) listed = results.Files();
  results.Clear();
  kStopSearch = 0;
  progress.ShowPattern(request.pattern);
  const bool real = request.IsRealPattern();
  LineMatchFn match;
  if (real) {
    match = MakeLineMatch(request, &run.error);
    if (!match) {
      if (run.error.empty()) run.error = "Invalid pattern";
      return run;
    }
  }
  cFileTextTest test(match);
  bool full = false;
  const bool walked = scope == kScopeCriteria;
  auto visit = [&](const cFileSpec& file) -> int {
    // The queued messages go through before each file, so that Stop and Revert (and everything
    // else the user does meanwhile) work while the search runs.
    progress.Pump();
    if (kStopSearch) return 0;
    progress.ShowSearching(file);
    ++run.filesSearched;
    if (!real || test.Matches(file, walked, walker.VisitedFolder(), walker.VisitedName())) {
      if (!results.AddResultRow(file)) {
        full = true;
        return 0;
      }
      ++run.rowsFound;
      progress.ShowFound(file);
    }
    return kStopSearch ? 0 : 1;
  };
  // "Searching:" names each sub-directory (with the name patterns) as the walk enters it.
  cStr patterns;
  walker.GetPatterns(patterns);
  auto enter = [&](const cFilePath& directory) -> int {
    progress.Pump();
    if (kStopSearch) return 0;
    cFileSpec spec;
    spec.SetPath(directory, patterns);
    progress.ShowSearching(spec);
    return 1;
  };
  if (scope == kScopeCriteria) {
    walker.Walk(visit, enter);
  } else {
    const std::vector<cFileSpec>& files = scope == kScopeListed ? listed : (scopeFiles ? *scopeFiles : listed);
    for (const cFileSpec& file : files) {
      if (!visit(file)) break;
    }
  }
  run.outcome = full ? kSearchHalted : progress.Outcome();
  if (run.outcome == kSearchCancelled) results.Clear();
  kStopSearch = 0;
  return run;
}

// --- the search view's verbs ---------------------------------------------------------------------

int SearchVerbState(int verb, uint32_t selectedRows, uint32_t rowCount, bool projectOpen) {
  switch (verb) {
    case kVerbRefine: return 2;
    case kVerbShowFile: return selectedRows ? 2 : 1;
    case kVerbAddSelected:
    case kVerbAddAll: return rowCount && projectOpen ? 2 : 1;
    default: return 1;
  }
}

uint32_t AddResultsToProject(const cSearchResultsLevel& results, const std::vector<int32_t>* rows, iResultProject& project) {
  uint32_t added = 0;
  bool notifications = true;
  auto add = [&](const cFileSpec* file) {
    if (!file || file->GetKind() != cFileSpec::kFile || !file->GetPathPtr()) return;
    const char* extension = file->GetExtensionPtr();
    if (!extension) extension = "";
    if (project.IsBinaryFileExt(extension)) return;
    const std::string path = file->GetPathPtr();
    if (project.IsSourceFileExt(extension)) {
      project.AddFile(path);
      ++added;
    }
    if (notifications) notifications = project.NotifySourceFile(path, false);
  };
  if (rows) {
    for (int32_t row : *rows) add(results.FileAt(row));
  } else {
    for (const cFileSpec& file : results.Files()) add(&file);
  }
  project.CloseBatch();
  return added;
}

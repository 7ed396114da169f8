// The search view's search: request, directory walk and result rows (see edgrepview.h).
#include "edgrepview.h"

#include "dbgutil.h"
#include "edblock.h"
#include "edgrepwin.h"
#include "edpane.h"
#include "editprompt.h"
#include "edsearch.h"
#include "quilltrace.h"

// Takes a global search from the user's question to the listed rows. GlobalFind alternates between
// the dialog and the search until something is listed or the user gives up, while GlobalSearch can
// also run straight from recorded arguments. Both work on the same request, scope, walker and
// results, so each dialog starts from what the last search left. A busy bit, set for the length of
// a search, refuses a second one. The editor's own find state supplies the first pattern and gets
// the accepted one back.
QUILL_DEFINE_MSG_CLASS(cGlobalSearchMsg)

sEditorFindState cEditorFindLink::Get() {
  // The editor stores "exact" case, the opposite of ignoreCase, so the value is turned round here.
  const sFindSettings& s = FindSettings();
  return sEditorFindState{GetFindStatePattern(), s.exact == 0, s.wholeWords != 0, s.patternSyntax != 0};
}

void cEditorFindLink::Set(const sEditorFindState& state) {
  SetFindState(state.pattern.c_str(), state.ignoreCase, state.wholeWords, state.patternSyntax);
}

bool cEditorFindLink::SelectedText(std::string* text) {
  sFindTarget target = CurrentFindTarget();
  // A selection counts only while its pane has the keyboard focus.
  if (!target.Valid() || !target.pane || GetFocus() != target.pane->Window()) return false;
  sEditBlock block;
  if (!TargetBlock(target, &block)) return false;
  std::string selected = edblock::GetBlockText(*target.buffer, block);
  // Up to 256 characters are accepted; an empty or longer selection is refused and *text stays
  // untouched.
  if (selected.empty() || selected.size() > 256) return false;
  *text = selected;
  return true;
}

namespace {

// A long pattern is shown by its first 40 characters, as the editor's own not-found message does.
std::string ShownPattern(const std::string& pattern) {
  // The limit is 43 because 40 characters and the dots make 43. A pattern of 43 is shown whole,
  // and one of 44 becomes 43 characters long.
  return pattern.size() > 43 ? pattern.substr(0, 40) + "..." : pattern;
}

}  // namespace

cGlobalSearch::cGlobalSearch() : m_editor(&m_editorLink) {
  // Ask runs the dialog through this function, and anything but IDOK from it counts as a cancel.
  m_runner = [](cGlobalFindDialog& dialog, HWND owner) { return dialog.DoModal(owner); };
}

bool cGlobalSearch::Searching() const {
  // When a getter is supplied, its word decides and m_ownBusy is not looked at; Search sets the
  // bit in both.
  const uint32_t word = m_busy.get ? m_busy.get() : m_ownBusy;
  return (word & kBusySearching) != 0;
}

// Returns true only when a search of this call has listed files. After a cancel or a refused
// search it returns false, even if earlier rows are still listed.
bool cGlobalSearch::GlobalFind(bool refine) {
  // No dialog while a search runs.
  if (Searching()) {
    AssertionFailed("Attempt to search while already searching", "searchpv", 648);
    m_lastAnswer = kSearchRunRefused;
    return false;
  }
  // The previous search, restored when this one lists nothing.
  const sSearchRequest previousRequest = m_request;
  const std::vector<cFileSpec> previousRows = m_results.Files();
  InitFromEditorFind(m_request, *m_editor);
  if (!m_ownFocus || !m_ownFocus()) TakeSelection(m_request, *m_editor);
  // Refining without listed rows turns into an ordinary find.
  const bool refining = refine && !previousRows.empty();
  // The window the user asked from (a text window, the main window, the search view) is active
  // again when the dialog is cancelled: the dialog and the progress window belong to the main
  // window, and their going hands the activation to whichever window comes next.
  const HWND opener = GetActiveWindow();
  // A search that lists nothing brings the dialog back, with the request just tried in its fields.
  // The loop ends when the dialog is cancelled, a search is refused or rows are listed.
  while (Ask(refining)) {
    const int32_t answer = Search();
    if (answer == kSearchRunRefused) break;
    if (m_results.RowCount()) return true;
    // A search that ran to its end without a file says so before the dialog comes again (a
    // stopped or reverted one does not: the user ended it).
    if (answer == kSearchRunNothing && m_lastEndState != kSearchEndStopped)
      GetEditPrompts()->Message(m_request.IsRealPattern() ? "Pattern \"" + ShownPattern(m_request.pattern) + "\" not found in any file"
                                                          : std::string("No file matches the criteria"),
                                MB_ICONINFORMATION);
  }
  // Needed only when a search has emptied a list that had rows. If the first dialog is cancelled,
  // the rows are still there and nothing is rebuilt.
  if (!m_results.RowCount() && !previousRows.empty()) {
    m_results.Clear();
    for (const cFileSpec& file : previousRows) m_results.AddResultRow(file);
    m_request = previousRequest;
    ShowRows();
  }
  // The opener may have been closed, hidden or disabled in the meantime, in which case the
  // activation stays where it is.
  if (opener && opener != GetActiveWindow() && IsWindow(opener) && IsWindowVisible(opener) && IsWindowEnabled(opener))
    SetActiveWindow(opener);
  return false;
}

bool cGlobalSearch::Refine() { return GlobalFind(true); }

// Without arguments this runs the dialog and records the outcome. With arguments it searches at
// once, shows no dialog and records nothing.
bool cGlobalSearch::GlobalSearch(const cArgs* args, cArgs* recorded) {
  if (!args || args->GetCount() == 0) {
    if (!GlobalFind(false)) return false;
    Record(recorded);
    return true;
  }
  if (args->GetCount() != 23) AssertionFailed("GlobalSearch takes 23 arguments", "searchpv", 328);
  cStr pattern, directory, names;
  int v[23] = {};
  // Arguments 0, 5 and 6 are the pattern, the directory and the file names; the others are read as
  // integers into v at their own index.
  for (int i = 0; i < 23; ++i) {
    bool read = i == 0 ? args->GetString(0, pattern) != 0 : i == 5 ? args->GetString(5, directory) != 0
                : i == 6                                 ? args->GetString(6, names) != 0
                                                         : args->GetInt(i, v[i]) != 0;
    if (!read) AssertionFailed("Unreadable GlobalSearch argument", "searchpv", 328);
  }
  m_request.pattern = pattern.GetText() ? pattern.GetText() : "";
  m_request.ignoreCase = v[1] ? 1 : 0;
  m_request.patternSyntax = v[2] ? 1 : 0;
  m_request.wholeWords = v[3] ? 1 : 0;
  m_request.patternTaken = 1;
  m_scope = v[4];
  std::vector<cFileSpec> project;
  // A scope that can't be served falls back to the criteria: the listed files when there are no
  // rows, the project when no callback delivers one. The project list read here only answers that
  // question, as Search fetches its own.
  if (m_scope == kScopeListed && !m_results.RowCount()) m_scope = kScopeCriteria;
  if (m_scope == kScopeProject && !(m_project && m_project(&project))) m_scope = kScopeCriteria;
  if (m_scope != kScopeProject && m_scope != kScopeListed) m_scope = kScopeCriteria;
  m_walker.SetDirectory(cFilePath(directory.GetText() ? directory.GetText() : ""));
  m_walker.SetPatterns(names.GetText() ? names.GetText() : "", " ,;");
  m_walker.m_recurse = v[7];
  m_walker.m_dateRelation = v[8];
  m_walker.m_month = v[9];
  m_walker.m_day = v[10];
  m_walker.m_year = v[11];
  m_walker.m_timeRelation = v[12];
  m_walker.m_hour = v[13];
  m_walker.m_minute = v[14];
  m_walker.m_second = v[15];
  m_walker.m_afternoon = v[16];
  // Arguments 17 and 18 are read but not used, so the attribute filters start at 19.
  m_walker.m_readOnly = v[19];
  m_walker.m_invisible = v[20];
  m_walker.m_archive = v[21];
  m_walker.m_system = v[22];
  Search();
  return m_results.RowCount() > 0;
}

// Writes the 23 arguments in the order GlobalSearch reads them, so a change in one must be made in
// the other. A null target records nothing.
void cGlobalSearch::Record(cArgs* recorded) const {
  if (!recorded) return;
  // The dialog's OK made the directory a full path.
  cFilePath start;
  std::string full;
  if (m_walker.GetDirectory(start) && start.GetText()) full = start.GetText();
  cStr names;
  m_walker.GetPatterns(names);
  recorded->AddString(m_request.pattern.c_str());
  recorded->AddInt(static_cast<int>(m_request.ignoreCase));
  recorded->AddInt(static_cast<int>(m_request.patternSyntax));
  recorded->AddInt(static_cast<int>(m_request.wholeWords));
  recorded->AddInt(m_scope);
  recorded->AddString(full.c_str());
  recorded->AddString(names.GetText() ? names.GetText() : "");
  for (int32_t value : {m_walker.m_recurse, m_walker.m_dateRelation, m_walker.m_month, m_walker.m_day, m_walker.m_year,
                        m_walker.m_timeRelation, m_walker.m_hour, m_walker.m_minute, m_walker.m_second, m_walker.m_afternoon})
    recorded->AddInt(value);
  // These two zeros hold places 17 and 18 and keep the filters at 19 to 22.
  recorded->AddInt(0);
  recorded->AddLong(0);
  for (int32_t value : {m_walker.m_readOnly, m_walker.m_invisible, m_walker.m_archive, m_walker.m_system}) recorded->AddInt(value);
}

// Runs after each completed search, also one that found nothing, and after the old rows are
// restored, so m_searched hears of both.
void cGlobalSearch::ShowRows() const {
  QuillTrace("search view: %u files listed", m_results.RowCount());
  for (uint32_t i = 0; i < m_results.RowCount(); ++i) QuillTrace("search view: %s", m_results.RowText(static_cast<int32_t>(i)).c_str());
  if (m_searched) m_searched();
}

// Gives the dialog the walker but no histories, so it uses the editor-wide lists. Unless the
// answer is IDOK, the request and the scope keep their values.
bool cGlobalSearch::Ask(bool refine) {
  cGlobalFindDialog dialog(&m_walker);
  sGlobalFindFields& f = dialog.fields;
  f.pattern = m_request.pattern;
  f.ignoreCase = m_request.ignoreCase;
  f.wholeWords = m_request.wholeWords;
  f.patternSyntax = m_request.patternSyntax;
  f.resultsExist = m_results.RowCount() > 0;
  std::vector<cFileSpec> project;
  f.projectAvailable = m_project && m_project(&project);
  // The listed files are preselected only for refining. If the last search used that scope and
  // this one does not refine, the dialog opens on the criteria.
  if (refine && f.resultsExist)
    f.scope = kScopeListed;
  else if (m_scope == kScopeProject)
    f.scope = kScopeProject;
  else
    f.scope = kScopeCriteria;
  if (m_runner(dialog, m_main) != IDOK) return false;
  m_request = dialog.request;
  m_request.patternTaken = 1;
  m_scope = dialog.fields.scope;
  SaveToEditor(m_request, *m_editor);
  return true;
}

int32_t cGlobalSearch::Search() {
  if (Searching()) {
    AssertionFailed("Attempt to search while already searching", "searchpv", 648);
    m_lastAnswer = kSearchRunRefused;
    return m_lastAnswer;
  }
  if (m_busy.set) m_busy.set(kBusySearching);
  // The own bit is set as well, so that Searching also works without the callbacks.
  m_ownBusy |= kBusySearching;
  std::vector<cFileSpec> files;
  if (m_scope == kScopeProject && m_project) m_project(&files);
  // The main window is enabled again at the end only if it was enabled here, so a disabled state
  // set by someone else survives.
  const bool wasEnabled = m_main && IsWindowEnabled(m_main);
  if (wasEnabled) EnableWindow(m_main, FALSE);
  // The first file listed shows the view.
  std::function<void(uint32_t)> added = m_results.onRowAdded;
  // The earlier callback runs first, so its handling of row 0 is done before m_firstFound. It is
  // put back after the run, otherwise each search would wrap the one before.
  m_results.onRowAdded = [this, added](uint32_t row) {
    if (added) added(row);
    if (row == 0 && m_firstFound) m_firstFound();
  };
  // The maker may be absent or return null; a progress window of our own is then used. One that
  // came from the maker is not deleted here but handed back through done.
  cSearchProgress* progress = m_progressMaker.make ? m_progressMaker.make(m_main) : nullptr;
  std::unique_ptr<cSearchProgressWindow> ownProgress;
  if (!progress) {
    ownProgress = std::make_unique<cSearchProgressWindow>(m_main);
    progress = ownProgress.get();
  }
  if (m_scope == kScopeProject) progress->ShowScope("In Project");
  else if (m_scope == kScopeListed) progress->ShowScope("Previous Search Results");
  m_lastRun = RunGlobalFind(m_request, m_scope, m_walker, m_scope == kScopeProject ? &files : nullptr, m_results, *progress);
  // Facility bits aside, as the progress window answers them.
  const int32_t endState = static_cast<int32_t>(static_cast<uint32_t>(progress->GetEndState()) & 0x800FFFFFu);
  if (ownProgress) ownProgress.reset();
  else if (m_progressMaker.done) m_progressMaker.done(progress);
  m_results.onRowAdded = added;
  if (wasEnabled) EnableWindow(m_main, TRUE);
  // A stop asked for during this search must not halt the next one.
  kStopSearch = 0;
  m_ownBusy &= ~kBusySearching;
  if (m_busy.clear) m_busy.clear(kBusySearching);
  // A list that filled up halts the search as Stop does.
  m_lastEndState = m_lastRun.outcome == kSearchHalted ? kSearchEndStopped : endState;
  // Reverted is tested first and wins even when rows are listed. A stopped search that has listed
  // files still counts as found.
  m_lastAnswer = m_lastEndState == kSearchEndReverted ? kSearchRunReverted
                 : m_results.RowCount() == 0          ? kSearchRunNothing
                                                      : kSearchRunFound;
  ShowRows();
  return m_lastAnswer;
}

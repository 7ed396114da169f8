/*
 * Runs find in files as a loop: the editor's find state and selection fill a request, a dialog
 * edits it, and the accepted request is saved back to the editor and searched. The request, scope
 * and results live in the view, so each new dialog starts from the previous answers. The searching
 * flag is raised only during the search itself and turns away a nested call.
 */
#include "srchview_standin.h"

#include "dbgutil.h"
#include "edblock.h"
#include "edgrepwin.h"
#include "edpane.h"
#include "edsearch.h"

sEditorFindState cEditorFindLink::Get() {
  const sFindSettings& s = FindSettings();
  // The editor stores exact matching, the opposite of ignoreCase, so this field is inverted.
  return sEditorFindState{GetFindStatePattern(), s.exact == 0, s.wholeWords != 0, s.patternSyntax != 0};
}

void cEditorFindLink::Set(const sEditorFindState& state) {
  SetFindState(state.pattern.c_str(), state.ignoreCase, state.wholeWords, state.patternSyntax);
}

bool cEditorFindLink::SelectedText(std::string* text) {
  sFindTarget target = CurrentFindTarget();
  if (!target.Valid() || !target.pane || GetFocus() != target.pane->Window()) return false;
  sEditBlock block;
  if (!TargetBlock(target, &block)) return false;
  std::string selected = edblock::GetBlockText(*target.buffer, block);
  // A block of 256 bytes is accepted and one of 257 refused; on refusal *text is left untouched.
  if (selected.empty() || selected.size() > 256) return false;
  *text = selected;
  return true;
}

// m_editor starts out pointing at a member of this same object, so a copied view would point into
// the original.
cSearchViewStandin::cSearchViewStandin() : m_editor(&m_editorLink) {
  m_runner = [](cGlobalFindDialog& dialog, HWND owner) { return dialog.DoModal(owner); };
}

bool cSearchViewStandin::GlobalFind(bool refine) {
  if (m_searching) {
    AssertionFailed("Attempt to search while already searching", "srchview", 1);
    return false;
  }
  InitFromEditorFind(m_request, *m_editor);
  // Without an m_ownFocus function the editor's selection is tried every time.
  if (!m_ownFocus || !m_ownFocus()) TakeSelection(m_request, *m_editor);
  for (;;) {
    cGlobalFindDialog dialog(&m_walker);
    sGlobalFindFields& f = dialog.fields;
    f.pattern = m_request.pattern;
    f.ignoreCase = m_request.ignoreCase;
    f.wholeWords = m_request.wholeWords;
    f.patternSyntax = m_request.patternSyntax;
    f.resultsExist = m_results.RowCount() > 0;
    std::vector<cFileSpec> project;
    f.projectAvailable = m_project && m_project(&project);
    // Refining takes precedence over the remembered scope, but only while there are rows to
    // refine.
    if (refine && f.resultsExist)
      f.scope = kScopeListed;
    else if (m_scope != kScopeNone)
      f.scope = m_scope;
    if (m_runner(dialog, m_main) != IDOK) return false;
    m_request = dialog.request;
    m_request.patternTaken = 1;
    m_scope = dialog.fields.scope;
    SaveToEditor(m_request, *m_editor);
    // The dialog returns only if no rows were found, the outcome is still kSearchRunning and there
    // is no error text.
    m_lastRun = Search();
    // A search that finds nothing (and was not stopped) offers the dialog again.
    if (m_lastRun.rowsFound || m_lastRun.outcome != kSearchRunning || !m_lastRun.error.empty()) return true;
    // From the second round on, the scope just chosen in the dialog is offered instead of the
    // listed files.
    refine = false;
  }
}

sGlobalFindRun cSearchViewStandin::Search() {
  m_searching = true;
  std::vector<cFileSpec> files;
  if (m_scope == kScopeProject && m_project) m_project(&files);
  // Remembered so that a main window that was already disabled stays disabled afterwards.
  const bool wasEnabled = m_main && IsWindowEnabled(m_main);
  if (wasEnabled) EnableWindow(m_main, FALSE);
  sGlobalFindRun run;
  {
    // The inner block destroys the progress window before the main window is enabled again.
    cSearchProgressWindow progress(m_main);
    run = RunGlobalFind(m_request, m_scope, m_walker, m_scope == kScopeProject ? &files : nullptr, m_results, progress);
  }
  if (wasEnabled) EnableWindow(m_main, TRUE);
  kStopSearch = 0;
  m_searching = false;
  return run;
}

cSearchViewStandin& SearchView() {
  // Allocated once and never deleted, so no destructor runs at process exit.
  static cSearchViewStandin* view = new cSearchViewStandin;
  return *view;
}

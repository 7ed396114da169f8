// Stands in for the browser's search results view until the browser views build it: it owns the
// search request, the directory walker, the result rows and the scope, and runs the Global Find
// sequence (the request prepared from the editor's find state and selection, the Global Find
// dialog, the search with its progress window while the main window is disabled, the dialog
// again while a search finds nothing).
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "args.h"
#include "edgrep.h"
#include "edgrepdlg.h"

// The editor's find state as find in files exchanges it: the find settings and pattern, and the
// current edit pane's marked block (of at most 256 bytes) when that pane has the focus.
class cEditorFindLink final : public iEditorFindState {
 public:
  sEditorFindState Get() override;
  void Set(const sEditorFindState& state) override;
  bool SelectedText(std::string* text) override;
};

class cSearchViewStandin {
 public:
  // Runs the dialog and answers IDOK or IDCANCEL (the dialog modal by default).
  using DialogRunner = std::function<int(cGlobalFindDialog& dialog, HWND owner)>;
  // The current project's files; false when no project is open.
  using ProjectFiles = std::function<bool(std::vector<cFileSpec>* files)>;

  cSearchViewStandin();
  cSearchViewStandin(const cSearchViewStandin&) = delete;
  cSearchViewStandin& operator=(const cSearchViewStandin&) = delete;

  void SetDialogRunner(DialogRunner runner) { m_runner = std::move(runner); }
  void SetProjectFiles(ProjectFiles files) { m_project = std::move(files); }
  // The window disabled while a search runs and owning the dialog (none: no window).
  void SetMainWindow(HWND window) { m_main = window; }
  // Whether the view's own windows have the focus (then the editor's selection is not taken).
  void SetOwnFocus(std::function<bool()> ownFocus) { m_ownFocus = std::move(ownFocus); }
  void SetEditorFindState(iEditorFindState* editor) { m_editor = editor; }
  // Where the listed files are shown once a search listed any (the application's message list,
  // until the browser's own results view exists); none: the rows are only traced.
  using ResultsShower = std::function<void(const cSearchViewStandin& view)>;
  void SetResultsShower(ResultsShower shower) { m_shower = std::move(shower); }

  // The GlobalSearch command. Interactive (no arguments): the dialog asks (again while a search
  // lists nothing) until the user cancels; when nothing is listed in the end the previous results
  // come back, otherwise *recorded (if given) receives the 23 arguments of the search that ran.
  // With the 23 arguments of a recorded search ("siiiissiiiiiiiiiiiliiii") it searches at once.
  // Answers whether files are listed.
  bool GlobalSearch(const cArgs* args, cArgs* recorded = nullptr);
  // The Refine verb: as the interactive command, the dialog opening on the listed files while
  // there are any.
  bool Refine();
  // The interactive sequence with refine chosen by the caller (GlobalSearch uses false).
  bool GlobalFind(bool refine);

  const cSearchResultsLevel& Results() const { return m_results; }
  cSearchResultsLevel& Results() { return m_results; }
  cFindInFilesWalker& Walker() { return m_walker; }
  const sSearchRequest& Request() const { return m_request; }
  int Scope() const { return m_scope; }
  const sGlobalFindRun& LastRun() const { return m_lastRun; }
  bool Searching() const { return m_searching; }

 private:
  // The dialog; false when it was cancelled.
  bool Ask(bool refine);
  sGlobalFindRun Search();
  void Record(cArgs* recorded) const;
  void ShowRows() const;

  sSearchRequest m_request;
  cFindInFilesWalker m_walker;
  cSearchResultsLevel m_results;
  int m_scope = kScopeNone;
  sGlobalFindRun m_lastRun;
  bool m_searching = false;
  DialogRunner m_runner;
  ProjectFiles m_project;
  HWND m_main = nullptr;
  std::function<bool()> m_ownFocus;
  cEditorFindLink m_editorLink;
  iEditorFindState* m_editor;
  ResultsShower m_shower;
};

// The editor's one search view (made on first use).
cSearchViewStandin& SearchView();

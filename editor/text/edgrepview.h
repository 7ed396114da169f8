// The search view's search: it owns the search request, the directory walker, the result rows and
// the scope, and runs the Global Find sequence (the request prepared from the editor's find state
// and selection, the Global Find dialog, the search with its progress window while the main
// window is disabled, the dialog again while a search finds nothing) and the recorded
// `GlobalSearch` with its 23 arguments. The search view ("Search", browser/views/searchpv.*) shows
// its rows; cGlobalSearchMsg is what the `GlobalSearch` command sends the view.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "agent.h"
#include "args.h"
#include "edgrep.h"
#include "edgrepdlg.h"

// The `GlobalSearch` command's message to the search view: the command's arguments (none: ask the
// user) and, for an interactive search that listed files, where the 23 arguments of the search
// that ran go (the macro recorder records the command with them).
class cGlobalSearchMsg : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cGlobalSearchMsg)
 public:
  const cArgs* args = nullptr;
  cArgs* recorded = nullptr;
  // Whether files are listed after the command.
  bool listed = false;
  bool handled = false;
};

// The editor's find state as find in files exchanges it: the find settings and pattern, and the
// current edit pane's marked block (of at most 256 bytes) when that pane has the focus.
class cEditorFindLink final : public iEditorFindState {
 public:
  sEditorFindState Get() override;
  void Set(const sEditorFindState& state) override;
  bool SelectedText(std::string* text) override;
};

// Answers of one search run.
enum : int32_t {
  kSearchRunFound = 0,                                           // files were listed
  kSearchRunNothing = 1,                                         // nothing was found
  kSearchRunReverted = static_cast<int32_t>(0x80000007u),        // cancelled: the rows emptied
  kSearchRunRefused = static_cast<int32_t>(0x8000FFFFu),         // a search was running already
};

// The progress view's end states: ran to its end, stopped with what was found kept, reverted.
enum : int32_t { kSearchEndRan = 0, kSearchEndStopped = 1, kSearchEndReverted = static_cast<int32_t>(0x80000007u) };

class cGlobalSearch {
 public:
  // Runs the dialog and answers IDOK or IDCANCEL (the dialog modal by default).
  using DialogRunner = std::function<int(cGlobalFindDialog& dialog, HWND owner)>;
  // The current project's files; false when no project is open.
  using ProjectFiles = std::function<bool(std::vector<cFileSpec>* files)>;
  // The application's busy word: whether a global search runs (bit 2), and setting or clearing
  // that bit. Without one the search keeps the bit itself.
  struct sBusyWord {
    std::function<uint32_t()> get;
    std::function<void(uint32_t)> set;
    std::function<void(uint32_t)> clear;
  };
  static constexpr uint32_t kBusySearching = 2;

  cGlobalSearch();
  cGlobalSearch(const cGlobalSearch&) = delete;
  cGlobalSearch& operator=(const cGlobalSearch&) = delete;

  void SetDialogRunner(DialogRunner runner) { m_runner = std::move(runner); }
  void SetProjectFiles(ProjectFiles files) { m_project = std::move(files); }
  void SetBusyWord(sBusyWord busy) { m_busy = std::move(busy); }
  // The window disabled while a search runs and owning the dialog (none: no window).
  void SetMainWindow(HWND window) { m_main = window; }
  // Whether the view's own windows have the focus (then the editor's selection is not taken).
  void SetOwnFocus(std::function<bool()> ownFocus) { m_ownFocus = std::move(ownFocus); }
  void SetEditorFindState(iEditorFindState* editor) { m_editor = editor; }
  // Told when a search lists its first file (the view shows itself then), and after every search
  // that ran (the view shows the rows).
  void SetFirstFound(std::function<void()> firstFound) { m_firstFound = std::move(firstFound); }
  void SetSearched(std::function<void()> searched) { m_searched = std::move(searched); }
  // The progress window of each search: `make` gives it (owned by the window given; null: the
  // editor's own "Search Progress" window is used), `done` takes it back when the search ends.
  struct sProgressMaker {
    std::function<cSearchProgress*(HWND owner)> make;
    std::function<void(cSearchProgress* progress)> done;
  };
  void SetProgressMaker(sProgressMaker maker) { m_progressMaker = std::move(maker); }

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
  // The answer of the last run (kSearchRun...) and the progress window's end state then.
  int32_t LastAnswer() const { return m_lastAnswer; }
  int32_t LastEndState() const { return m_lastEndState; }
  bool Searching() const;

 private:
  // The dialog; false when it was cancelled.
  bool Ask(bool refine);
  // One run; answers kSearchRun...
  int32_t Search();
  void Record(cArgs* recorded) const;
  void ShowRows() const;

  sSearchRequest m_request;
  cFindInFilesWalker m_walker;
  cSearchResultsLevel m_results;
  int m_scope = kScopeCriteria;
  sGlobalFindRun m_lastRun;
  int32_t m_lastAnswer = kSearchRunNothing;
  int32_t m_lastEndState = kSearchEndRan;
  uint32_t m_ownBusy = 0;
  sBusyWord m_busy;
  DialogRunner m_runner;
  ProjectFiles m_project;
  HWND m_main = nullptr;
  std::function<bool()> m_ownFocus;
  std::function<void()> m_firstFound;
  std::function<void()> m_searched;
  sProgressMaker m_progressMaker;
  cEditorFindLink m_editorLink;
  iEditorFindState* m_editor;
};

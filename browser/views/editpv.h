// The source view: the pluggable view that shows one editor buffer in one edit pane, made by the
// descriptors "Text" (a window of its own with the editor's menu and tool bar) and "Source" (the
// source pane of a class frame). Frames and the other views never touch its pane: they send it
// agent messages, and the view opens the right buffer, moves the caret, marks the debugger's
// execution line or answers the word under the caret.
//
// This header is also what the editor's commands call of the view: the save of the buffer a pane
// shows (with the project's add-and-parse), the view's debugger lock, whether the project's entry
// of a file can be compiled, and the view that holds a pane.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "edpane.h"
#include "msappreq.h"
#include "plugview.h"

class cEditBuffer;
class cFileSpec;
class cSrcLocation;
struct iProjectCommands;

// The execution-position interface of a source view is the source-position window of the
// application requests (msappreq.h, id 8): the debugger shows where the program stopped, and the
// margin markers repaint when the debug state changes.
// Asks for the word at the caret: a query (execute 0) finds the view to answer (a source view
// offers itself with priority 1); executed, the view puts the word into `text` and sets `success`
// when it is not empty.
class cQueryWordMsg : public cQueryMsg {
  QUILL_DECLARE_MSG_CLASS(cQueryWordMsg)
 public:
  int execute = 0;
  std::string text;
  int success = 0;
};

// Loads a file into the view and repeats the last search in it.
class cLoadFileMsg : public cCommandMsg {
  QUILL_DECLARE_MSG_CLASS(cLoadFileMsg)
 public:
  const cFileSpec* file = nullptr;
};

// Save flag: the file also joins the project and is parsed.
constexpr uint32_t kEditPVAddAndParse = 0x1;

class EditPV final : public PlugView, private iEditPaneView {
 public:
  EditPV();
  ~EditPV() override;

  int32_t QueryInterface(uint16_t id, void** out) override;
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  // The pane on a new empty buffer, inside a window of the view's own.
  int CreateNormal(HWND parent) override;
  // The status fields the pane fills: four of the width of "Mmm", then "Line 09876" and
  // "Col 098", measured in the accessory's font.
  void SetStatusAccessory(cStatusAccessory* accessory) override;
  // Hosted: 6015 for a C/C++ source index (or when the index cannot be asked), 6016 for a Java
  // one; else the descriptor's.
  uint32_t GetToolbarId() override;
  // Before each activation: a buffer whose file became writable on disk is made writable.
  void BeforeActivation() override;
  // A file that another program changed on disk defers the activation to QueryActivate.
  int WantsDeferredActivation() override;
  // Asks whether another program changed the file (reloading it when the user says so) and
  // activates.
  int QueryActivate() override;
  // The frame connects the view the first time: the document of the frame (its subject) becomes
  // the view's container.
  void OnFirstConnect() override;

  // The view's pane (null before CreateNormal and once its window is gone).
  cEditPane* Pane() const { return m_pane; }
  // The source view that holds the pane; null when none holds it.
  static EditPV* Of(const cEditPane* pane);
  // A press of Shift+F10 (without Ctrl and Alt) for the pane window of a source view.
  static bool TakesContextMenuKey(const MSG& msg);
  // The browser document of the frame holding the view; null for a stand-alone view.
  iUnknown* Container() const { return m_container; }

  // Shows the location's file (opening its buffer) with the caret on its line; false when the
  // file cannot be opened or the user kept the current text.
  bool ShowLocation(const cSrcLocation& location);
  // Shows the file's buffer in the pane (another open buffer, the view's own buffer loaded with
  // the file, or a new one); answers whether the pane shows another buffer now.
  bool OpenFileInView(const cFileSpec& spec);
  // The caret's place: the file and the caret line (from 1) for a named file on disk; false for
  // other buffers.
  bool GetSrcLocation(cSrcLocation* out) const;
  // Opens the buffer's own file again.
  bool ReopenFile();
  // Saves the view's buffer (see SavePane).
  bool Save(bool saveAs, const char* target = nullptr, uint32_t flags = 0) { return SavePane(m_pane, saveAs, target, flags); }
  // The closing question about the buffer shown here alone; 1 and the proceed flag cleared when
  // the text stays.
  int QueryClose(cQueryCloseMsg* ask) {
    bool asked = false;
    return AskToClose(ask, &asked);
  }
  // Whether the container may close: always for a stand-alone view, else when the container's
  // project has no parse to finish first.
  int QueryContainerClose(int* out);

  // The execution marker: shown on a line (from 1) of the file the pane shows, taken away for
  // another file. Answers 1 when marked.
  int32_t SetExecPosition(const cFileSpec& file, uint32_t line, int activate);
  void RepaintText();
  void RefreshToolbar();
  uint32_t ExecLine() const { return m_execLine; }

  int OnVerbRequest(cAgentMessage* msg);
  int OnGoToLocation(cAgentMessage* msg);
  int OnGoToCarriedLocation(cAgentMessage* msg);
  int OnShowMessage(cAgentMessage* msg);
  int OnOpenFileCommand(cAgentMessage* msg);
  int OnLoadFile(cAgentMessage* msg);
  int OnShowObjectText(cAgentMessage* msg);
  int OnQueryClose(cAgentMessage* msg);
  int OnShowSource(cAgentMessage* msg);
  int OnQueryWord(cAgentMessage* msg);

  // Closes the windows of every source view (the application exits; a floating view's frame
  // takes its view along).
  static void CloseAll();
  // The environment is about to end: every view asks its closing question (" has changed. Save
  // changes?") about the buffer it shows with changes, once for a buffer that several windows
  // show. False when the user cancelled; the buffers the user chose not to save are added to
  // `declined`.
  static bool QueryCloseAll(std::vector<cEditBuffer*>* declined);

  // ---- what the editor's commands call ----

  // Saves the buffer a pane shows: without `saveAs` a file or member buffer that is not modified
  // shows "Buffer not modified" and answers false; otherwise "Saving <name>", the buffer commands'
  // save (an untitled buffer asks for a name) or save-as, then "Saved <name>" with the name it now
  // has, or the status text cleared on failure. `target`: the name a plain save goes to (null: the
  // buffer's own). Flag kEditPVAddAndParse adds a saved file to the project and parses it.
  static bool SavePane(cEditPane* pane, bool saveAs, const char* target = nullptr, uint32_t flags = 0);
  // True while the debugger-lock word of the pane's view is not positive: the debugger commands
  // may act on it.
  static bool IsDebugLocked(const cEditPane* pane);
  static void SetDebugLockWord(const cEditPane* pane, int32_t word);

  // The registered messages a test host sends the view's window: "QuillSourceViewDump" (wParam:
  // at most that many lines, 0 all) records the buffer in the trace; "QuillSourceViewFields"
  // (wParam: buffer size, lParam: the buffer) writes the status fields as
  // "[Mod][Ovr][Rd][Line N][Col N]", then, after a tab, the message text.
  static UINT DumpMessage();
  static UINT FieldsMessage();
  // Records the pane's buffer (file, line-end mode, flags, cursor, at most `most` lines, 0 all).
  static void DumpPane(cEditPane* pane, uint32_t most);

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  class cExecPosition final : public iSourcePositionWindow {
   public:
    explicit cExecPosition(EditPV* view) : m_view(view) {}
    int32_t QueryInterface(uint16_t id, void** out) override { return m_view->QueryInterface(id, out); }
    uint32_t AddRef() override { return m_view->AddRef(); }
    uint32_t Release() override { return m_view->Release(); }
    // The position's file at the line (from 1); non-zero when this view shows it.
    int32_t ShowPosition(cDebugSourcePosition* position, int32_t line, int32_t show) override;
    void RepaintMarkers() override { m_view->RepaintText(); }

   private:
    EditPV* m_view;
  };

  void SetStatusField(int index, const std::string& text) override;
  void SetStatusText(const std::string& text) override;
  // While the pane of a view inside a frame has the focus, the view's keys are the local key set
  // (the frame stays the command target); when the focus goes to another window of the frame the
  // frame's keys are back. A floating view gets its keys from its frame's activation.
  void SetActive(bool active) override;
  void SetPaneTitle(const std::string& title) override;
  // Drops on the pane that are not a pane's text: a stand-alone view takes a file (format 2) or a
  // file and a line (format 3) while no text drag of an editor pane runs, and shows it; a view in a
  // browser frame takes none of them (its frame's items are the class views').
  bool AcceptsForeignDrop(iUnknown* data) override;
  bool TakeForeignDrop(iUnknown* data, POINT point, uint32_t effect) override;
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // The screen point where a context menu asked for from the keyboard opens.
  POINT KeyboardMenuPoint() const;
  // Whether the buffer is one the view may let go without asking (an untitled one without changes
  // or an empty one).
  bool HoldsDisposableBuffer() const;
  // Shows the buffer in the pane; an untitled buffer of the view's own goes.
  void ShowBuffer(cEditBuffer* buffer);
  // The view's own untitled text, unless it was saved under a name since: then it is its file's
  // shared buffer, which the panes showing it hold and close, and no longer the view's to delete.
  cEditBuffer* OwnedBuffer();
  void UpdateTitle();
  // Shows the file from its start and repeats the last search in it.
  void LoadFile(const cFileSpec& file);
  // The closing question; `asked` tells whether it was put to the user. A buffer that other
  // windows show too is asked about only when they all close (`allClosing`).
  int AskToClose(cQueryCloseMsg* ask, bool* asked, bool allClosing = false);
  // The container's project commands with a reference added; null without a container.
  iProjectCommands* ContainerProject() const;
  void RepaintLine(uint32_t line);

  cExecPosition m_exec{this};
  std::string m_fields[6];
  std::string m_message;
  HWND m_own = nullptr;
  cEditPane* m_pane = nullptr;
  cEditBuffer* m_owned = nullptr;  // the untitled buffer the view made
  iUnknown* m_container = nullptr;
  uint32_t m_execLine = 0;
};

// Makes sure the descriptors "Text" and "Source" are part of the program (they register
// themselves).
void LinkEditPV();

// ---- the project, as the view's save and the editor's commands ask it ----

// Adds a saved file to the project and parses it; true when done.
using ProjectAddAndParse = std::function<bool(const std::string& path)>;
void SetProjectAddAndParse(ProjectAddAndParse fn);
bool AddToProjectAndParse(const std::string& path);

// Whether the project already holds a file (its add-and-parse then only parses it).
using ProjectHoldsFileFn = std::function<bool(const std::string& path)>;
void SetProjectHoldsFile(ProjectHoldsFileFn fn);
bool ProjectHoldsFile(const std::string& path);

// Whether the project's entry of a file answers that it can be compiled.
using ProjectEntryCompilableFn = std::function<bool(const std::string& path)>;
void SetProjectEntryCompilable(ProjectEntryCompilableFn fn);
bool ProjectEntryCompilable(const std::string& path);

// The edit pane: the child window that shows one edit buffer with its own cursor, block and
// scroll position. Several panes may show one buffer. The pane paints the buffer's lines in the
// colours of their kinds (keywords, comments, preprocessor lines, the marked block), keeps a
// caret, scroll bars and the status fields of the view that hosts it, and handles typed
// characters, the mouse (clicks, drag selection with automatic scrolling, double clicks) and the
// scroll bars. Keys other than typed characters reach the pane through the editor's commands
// (motions, editing, blocks, undo, save), which the key bindings call; the pane also offers a
// built-in set of those bindings for hosts without a key-binding layer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "edblock.h"
#include "unknown.h"
#include "edcolour.h"

// What the view hosting a pane does for it: its status fields and message text.
struct iEditPaneView {
  // Status fields: 0 "Mod", 1 "Ovr", 3 "!Ed"/"Lck"/"Rd", 4 "Line N", 5 "Col N".
  virtual void SetStatusField(int index, const std::string& text) = 0;
  // The status message ("" clears it).
  virtual void SetStatusText(const std::string& text) = 0;
  // The pane took or lost the focus.
  virtual void SetActive(bool /*active*/) {}
  // The pane's title for the view's caption: the buffer's name, ": N" behind it while the buffer
  // shows in more than one pane (the view changes its caption only when the text differs).
  virtual void SetPaneTitle(const std::string& /*title*/) {}
  // Data other than a pane's text dragged over the pane (a file, a file and a line): whether the
  // view takes it, and the drop (screen point, the effect asked: 1 copy, 2 move), true when the
  // view took it. The view of a plain pane takes nothing.
  virtual bool AcceptsForeignDrop(iUnknown* /*data*/) { return false; }
  virtual bool TakeForeignDrop(iUnknown* /*data*/, POINT /*point*/, uint32_t /*effect*/) { return false; }

 protected:
  ~iEditPaneView() = default;
};

// Editor-wide options the panes read.
struct sEditPaneOptions {
  int32_t caretInsert = 2;     // 0 block, 1 underline, 2 vertical bar
  int32_t caretOverwrite = 0;  // same codes
  int32_t showHScrollBar = 1;
  // The editing switches, in the settings record's order.
  int32_t typingReplaces = 1;  // typing replaces a marked block
  int32_t briefSelect = 0;     // a toggled select mode makes a sticky block that motions extend
  int32_t cutCopyLine = 0;     // cut and copy without a block take the cursor line
  int32_t virtualCursor = 0;   // the cursor may stand right of its line's end
  // While debugging, a press selects as usual (a press left of the text without a block, or in
  // a block, drags the file and line instead); off: every press drags them.
  int32_t debugNormalSelect = 1;
};
sEditPaneOptions& EditPaneOptions();

// The text kinds a painted run can have, and their colour indexes of the colour scheme.
enum eEditColour : int {
  kEdColBackground = 2,
  kEdColText = 3,
  kEdColSelectedText = 4,
  kEdColSelectedBackground = 5,
  kEdColError = 6,
  kEdColComment = 7,
  kEdColKeyword = 8,
  kEdColCurrentLine = 9,
  kEdColPreprocessor = 10,
  kEdColCustomKeyword = 11,
};
constexpr int kEditColourCount = 18;
// The value meaning "not set": drawing falls back to the text colours.
constexpr COLORREF kEditColourUnset = RGB(1, 1, 1);
// The 18 colours (defaults until a scheme sets them); changing them repaints every pane.
void SetEditColours(const COLORREF (&colours)[kEditColourCount]);
COLORREF EditColour(int index);
// The font styles of the text kinds, as the colour scheme's style part orders them. Each is 0 (the
// text font), 1 (bold toggled), 2 (italic toggled) or 3 (both); any other value changes no font.
enum eEditStyle : int {
  kEdStyleComment = 0,
  kEdStyleKeyword = 1,
  kEdStyleCurrentLine = 2,
  kEdStylePreprocessor = 3,
  kEdStyleCustomKeyword = 4,
};
constexpr int kEditStyleCount = 5;
// Sets the styles: the fonts and the cell geometry follow (styled fonts in use average the cell
// sizes of the fonts they use); every pane repaints.
void SetEditStyles(const uint32_t (&styles)[kEditStyleCount]);
uint32_t EditStyle(int index);

// One run of painted text as the painter drew it: row, first window column, the characters, the
// kind's name ("Text", "Keyword", "Comment", "Preprocessor", "String", "Selected") and colours.
struct sEditPaintRun {
  int row;
  int column;
  std::string text;
  const char* kind;
  COLORREF fore;
  COLORREF back;
  // The font it was drawn in: 0 the text font, 1 bold toggled, 2 italic toggled, 3 both.
  int font = 0;
};

// Repaint flags of a pane's display.
constexpr uint32_t kRepCursorIntoView = 0x001;
constexpr uint32_t kRepCursorLine = 0x002;
constexpr uint32_t kRepComments = 0x004;
constexpr uint32_t kRepVScroll = 0x008;
constexpr uint32_t kRepHScroll = 0x010;
constexpr uint32_t kRepNow = 0x020;
constexpr uint32_t kRepLater = 0x040;
constexpr uint32_t kRepMargin = 0x080;
constexpr uint32_t kRepNoFocus = 0x100;
constexpr uint32_t kRepStatus = 0x200;
constexpr uint32_t kRepAll = 0x2bf;

// A pane's status bits, the state its status fields show: the buffer's read-only test, its lock,
// its modified flag, overwrite typing, and (apart, for "!Ed") a buffer that is not editable.
constexpr uint32_t kStatusReadOnly = 0x1;
constexpr uint32_t kStatusLocked = 0x2;
constexpr uint32_t kStatusModified = 0x4;
constexpr uint32_t kStatusOverwrite = 0x8;
constexpr uint32_t kStatusNotEditable = 0x10;

// The most columns the view scrolls to the right.
constexpr int32_t kMaxLeftColumn = 512;

class cEditPaneHelpClient;
class cPaneDragData;

class cEditPane {
 public:
  // Creates the pane window as a child of parent showing buffer (not null). The pane holds a
  // reference on a buffer shared by file (linesrv); other buffers stay the caller's.
  cEditPane(iEditPaneView* view, cEditBuffer* buffer, HWND parent);
  ~cEditPane();
  cEditPane(const cEditPane&) = delete;
  cEditPane& operator=(const cEditPane&) = delete;

  HWND Window() const { return m_hwnd; }
  cEditBuffer* Buffer() const { return m_buffer; }
  cEditPaneState& State() { return m_state; }
  const cEditPaneState& State() const { return m_state; }
  iEditPaneView* View() const { return m_view; }

  // Shows another buffer (or the same one again, which keeps the cursor).
  bool SetBuffer(cEditBuffer* buffer);
  // Lets go of the buffer; answers it when keep is false, else null.
  cEditBuffer* ReleaseBuffer(bool keep);
  // Takes the pane's reference on its buffer once the buffer became its file's shared one (an
  // untitled text saved under a name), as a pane on a loaded file holds one.
  void TakeSharedReference();
  // The pane's window text: the member's title, the buffer's file name, its untitled name, or
  // "Source" for a buffer without a name. Propagated, every pane of the buffer gets its title
  // (UpdatePaneTitles).
  void UpdateTitle(bool propagate);
  std::string Title() const;
  // This pane becomes the current pane.
  void MakeCurrent();
  static cEditPane* Current();
  // The file of the current pane's buffer; empty without a current pane or for a buffer without
  // a file name.
  static std::string CurrentFileName();
  // The panes of a buffer (null: every pane), in creation order.
  static cEditPane* FirstPaneOf(cEditBuffer* buffer);
  static cEditPane* NextPaneOf(const cEditPane* pane, cEditBuffer* buffer);
  static int PaneCountOf(cEditBuffer* buffer);
  // The buffer's name changed, or its panes did: every pane of the buffer gives its view its
  // title (numbered ": 1", ": 2"... while there are several) and clears its status message.
  static void UpdatePaneTitles(cEditBuffer* buffer);
  // The buffer went away: its panes let go of it and only pass messages on.
  static void OrphanPanesOf(cEditBuffer* buffer);
  // The buffers' window hook: what a buffer's notices do to the panes that show it (status fields,
  // titles, positions kept over a reload, the panes attached again to new contents), and the
  // buffer's end while panes still show it (an internal error, the log line, the panes orphaned).
  static void OnBufferNotice(cEditBuffer* buffer, int code);
  // Outside changes to the lines (trailing blanks trimmed): every pane keeps its cursor inside
  // them and repaints.
  static void RefreshPanesAfterChange(cEditBuffer* buffer);
  // A change by the buffer splice: while several panes show the buffer, each repaints its text,
  // its cursor line and its status.
  static void MarkPanesForRepaint(cEditBuffer* buffer);
  // A buffer read-only while its file became writable on disk (a check-out) becomes writable,
  // unless its read-only state was chosen by hand; a member buffer follows its source file (its
  // open buffer, else the file). The source view calls it when it is activated.
  void RefreshReadOnly();
  // The editor-wide settings changed: every pane shows or hides its horizontal scroll bar by
  // them and repaints.
  static void SettingsChangedForAll();
  bool Orphaned() const { return m_orphaned; }

  // When another program changed the buffer's file on disk: asks whether to reload it and
  // reloads it into every pane of the buffer, keeping their positions. Answers whether it asked.
  bool CheckChangedOnDisk();
  // Loads the buffer's file again without asking, every pane of the buffer keeping its place over
  // the new contents; false when the file cannot be read.
  static bool ReloadBuffer(cEditBuffer* buffer);
  // Closes the frame window of every pane on the buffer (WM_CLOSE; a frame that answers non-zero
  // is destroyed), which takes its panes along.
  static void ClosePanesOf(cEditBuffer* buffer);
  // Asks whether to load the buffer's file again, which another program changed (saying so when
  // the buffer has changes of its own): Yes reloads it ("Reloaded file from disk." in the asking
  // pane, when one asks), No leaves it and this change of the file is not asked about again.
  // Answers whether it was reloaded.
  static bool AskAndReload(cEditBuffer* buffer, cEditPane* asking);

  // Outside changes (the buffer splice): the buffer's panes keep their places and draw nothing
  // until the last resume, after which each restores its place at its next message. Nested.
  static void SuspendPanesOf(cEditBuffer* buffer);
  static void ResumePanesOf(cEditBuffer* buffer);

  // Keeping the cursor over a reload of the buffer from disk.
  void SavePositionForReload(bool clear, bool propagate);
  void RestorePosition(bool propagate, bool defer);
  bool HoldsReloadPosition() const { return m_savedCursorLine >= 0; }

  // The view.
  uint32_t TopLine() const { return m_topLine; }
  int32_t LeftColumn() const { return m_leftColumn; }
  int VisibleRows() const { return m_visibleRows; }
  int VisibleColumns() const { return m_visibleCols; }
  void SetViewRowHint(int32_t hint) { m_viewRowHint = hint; }
  void ScrollViewDown(int32_t n);
  void ScrollViewUp(int32_t n);
  void HScrollBy(int32_t n);
  // Puts the cursor on a line (0-based) and offset, keeping it in view.
  void MoveCursorTo(uint32_t line, uint16_t offset);
  // The same, repainting only the line the caret leaves and the one it reaches when the line is
  // in view already (the view stays where it is); otherwise as MoveCursorTo.
  void MoveCaretInView(uint32_t line, uint16_t offset);
  // Puts a line at the top of the view.
  void GoToLine(uint32_t line);

  // Display: repaint requests, collected as flags and carried out by Update.
  void Invalidate(int mode, bool defer, bool others, bool othersDeferred);
  void Update(uint32_t options = 0);
  uint32_t RepaintFlags() const { return m_flags; }
  void ShowStatusMessage(const std::string& text);
  void UpdateStatusFields(bool propagate);
  // The vertical scroll range and position the pane set last.
  void GetVScroll(int* minPos, int* maxPos, int* pos) const;

  // Motions (the cursor keys' commands); extend marks a stream block as the cursor moves.
  void CursorUp(bool extend = false);
  void CursorDown(bool extend = false);
  void CursorLeft(bool extend = false);
  void CursorRight(bool extend = false);
  void LineStart(bool extend = false);
  void LineEnd(bool extend = false);
  void PageUp(bool extend = false);
  void PageDown(bool extend = false);
  void BufferStart(bool extend = false);
  void BufferEnd(bool extend = false);
  // By words: to the start of the next word (stopping at line ends), to the start of this or the
  // previous word; extend marks as the cursor moves (a column block growing to the right keeps the
  // cursor's column in it).
  void WordRight(bool extend = false);
  void WordLeft(bool extend = false);
  // Marks the word under the cursor (nothing off a word), the cursor line as a line block, the
  // whole buffer.
  void SelectWord();
  void SelectLine();
  void SelectAll();
  // The cursor to the top line of the view or the line in its last row, on its column.
  void TopOfWindow();
  void BottomOfWindow();
  // The view scrolls so that the cursor line is its top line, in its middle row, in its last row.
  void ToTop();
  void ToCenter();
  void ToBottom();
  // The view moves by one line (the text up, the text down); the cursor stays in it. A beep at
  // the buffer's edges.
  void WindowUp();
  void WindowDown();
  // Key release: a run of held line motions ends.
  void KeyReleased();

  // Editing at the cursor.
  void TypeCharacter(char c);
  void Enter();
  void DeleteKey();
  void BackspaceKey();
  void Undo();
  void ToggleOverwrite();
  static bool Overwriting();

  // Blocks: marking starts at the cursor (anchor) in a select mode.
  void BeginMark(int32_t mode);
  // Removes the block; without force a sticky block stays. Answers whether it went.
  bool UnmarkBlock(bool force);
  // The select-mode verbs (modes 1 to 4): the same mode again ends marking, another one changes
  // the block's mode, from none marking begins. Answers whether a block is marked afterwards.
  bool ToggleSelectMode(int32_t mode);
  // Ends any marking (a sticky block too).
  void ClearSelection();
  // Changes the select mode; the column mode switches the virtual cursor on while it lasts.
  void SetSelectMode(int32_t mode);
  // A sticky block under Brief-compatible selection.
  bool IsStickyBlock() const;
  bool BlockMarked() const { return m_state.selectionShown; }
  // The marked block, normalised; false when none.
  bool GetBlock(sEditBlock* out) const;
  // Marks from (line, column) to (line, column) in display columns.
  void MarkBlock(int32_t mode, uint32_t anchorLine, int32_t anchorColumn, uint32_t cursorLine, int32_t cursorColumn);
  bool CopyBlock();
  bool CutBlock();
  bool DeleteBlock();
  bool Paste();
  // Inserts text (line feeds or CR LF between lines) at the cursor as a stream, as pasting does.
  bool InsertTextAtCursor(const std::string& text);
  // The text commands on the block or the cursor line (edpfmt.cpp). Case changes change the
  // block's letters, or the one under the cursor without a block (column blocks refused).
  enum eCaseChange { kCaseToggle, kCaseUpper, kCaseLower };
  bool ChangeCase(int how);
  // The cursor line with its line end to the clipboard (as a stream); cut takes it out.
  bool CopyLine();
  bool CutLine();
  // Doubles the cursor line (the clipboard then holds it); the cursor goes to the lower copy.
  bool DupLine();
  // Every line of the block (its last one only when the block reaches into it) gains a tab, or
  // the tab width in spaces with "Expand Tabs"; unindenting takes one tab or up to a tab width of
  // leading spaces.
  bool IndentBlock();
  bool UnindentBlock();
  // Without a block: a tab (or spaces to the next tab stop) at the cursor, or the cursor back to
  // the previous tab stop.
  bool IndentOrTab();
  bool UnindentOrBackTab();
  void TabLeft();
  // Tabs to spaces or spaces to tabs on the block's lines (the block becomes a line block), or
  // on every line without a block; false when a line could not be converted.
  bool ConvertTabs(bool toSpaces);
  // The cursor and the block's anchor change places.
  void SwapMark();

  // Saves the buffer; false when the save failed or was refused.
  bool Save();
  // After the buffer was saved (or given another name) elsewhere: the status fields again, and
  // every pane of the buffer repainted with its cursor kept inside the trimmed lines.
  void RefreshAfterSave();

  // The built-in key bindings: motions, Delete, Ctrl+Z, Ctrl+C/X/V, Ctrl+S, Insert, Enter and
  // Backspace (which arrive as keys, not characters). Answers whether the key was bound.
  bool RunKey(UINT vk, bool shift, bool ctrl);
  // Whether panes run the built-in bindings for WM_KEYDOWN (off: a key-binding layer does).
  static void UseBuiltInKeys(bool on);

  // Geometry shared by every pane.
  static int CharWidth();
  static int LineHeight();
  static int LeftMargin();
  // The display's set-up: the colours and font styles of the application's colour scheme
  // (interfaces 6 and 7; the defaults without them) and the fonts; every pane repaints.
  static void StartDisplay();
  // The display options changed: bits 1 or 2 reload the colours, 4 or 8 the styles (with the
  // fonts and geometry); every pane repaints whole.
  static void DisplayOptionsChanged(uint32_t bits);
  // The text font every pane draws in (null: the system's ANSI fixed font): its bold and italic
  // variants are made with it, the cell geometry follows, the panes repaint. The panes answer
  // WM_GETFONT with it.
  static void SetTextFont(const LOGFONTA* font);
  // Where the display takes its text font whenever it sets up its fonts (the editor state's
  // record; false: none, the ANSI fixed font); while one is set it decides instead of SetTextFont.
  static void SetTextFontSource(std::function<bool(LOGFONTA*)> source);
  // The source's font changed: the fonts are made again, the panes follow.
  static void TextFontChanged();
  static HFONT TextFont();
  // The highlighted ("error") line of the whole editor: the pane's cursor line, drawn in the
  // `Error` colour by the current pane while it shows it, until a key or button press in a pane
  // or a change of its buffer clears it.
  static void SetHighlightedLine(cEditPane* pane);
  static void ClearHighlightedLine();
  static const sLineRec* HighlightedLine();
  // Every painted run goes to the recorder while one is set (null: none).
  static void SetPaintRecorder(std::function<void(const cEditPane*, const sEditPaintRun&)> recorder);

  // Called after every step of drag selection's automatic scrolling (null: none).
  static void SetDragScrollHook(std::function<void(cEditPane*)> hook);

  // Every character of code 32 or more typed into the current pane goes to the keystroke recorder
  // before it is inserted, while one is set (null: none).
  static void SetTypedKeyRecorder(std::function<void(char)> recorder);

  // The left margin's cells, where the debugger draws its markers: called for every painted row
  // after the cell got the background (null: the background only).
  using MarginPainter = std::function<void(const cEditPane*, HDC, const RECT& cell, uint32_t lineIndex)>;
  static void SetMarginPainter(MarginPainter painter);
  // Whether a line is the debugger's execution line, drawn in the execution-line colours (null:
  // none is).
  using ExecutionLineTest = std::function<bool(const cEditPane*, uint32_t lineIndex)>;
  static void SetExecutionLineTest(ExecutionLineTest test);
  // Every message of a pane passes the tracker before the pane handles it, as a program's
  // pre-translate step would show it (the debugger's data tips watch the mouse and the keys;
  // null: none).
  using MessageTracker = std::function<void(cEditPane*, UINT msg, WPARAM wp, LPARAM lp)>;
  static void SetMessageTracker(MessageTracker tracker);
  // Dragging the marked block's text out of a pane: the drag loop gets the text and whether
  // Control asks for a copy, and answers what became of it. Without a runner, or when it answers
  // kTextDragNotStarted, a press inside the block is a plain click.
  enum eTextDrag { kTextDragNotStarted = 0, kTextDragCancelled = 1, kTextDragMoved = 2, kTextDragCopied = 3 };
  using TextDragRunner = std::function<int(cEditPane*, const std::string& text, bool copy)>;
  static void SetTextDragRunner(TextDragRunner runner);
  // Whether a client point lies inside the marked block (stream and line blocks).
  bool IsPointInBlock(int x, int y) const;
  // Whether text dragged from a pane may drop here: not into the read-only buffer it came from.
  bool CanAcceptDrop() const;
  // Text dragged from a pane dropped at a screen point with an effect (1 copy, 2 move): it goes
  // in at the point in this pane's select mode and stays marked; moved within this pane, it
  // leaves its old place, and the effect given back is none (the source deletes nothing). A drop
  // on the block it came from, or into a read-only buffer, changes nothing. False when no drag
  // from a pane runs or the data holds no text.
  bool DropText(cPaneDragData* data, POINT screen, uint32_t* effect);

  // Tabs shown as the font's tab glyph in every pane: flips the switch, tells it in this pane's
  // message field and repaints every pane.
  void ToggleTabsVisible();
  static bool TabsVisible();

  // The cursor's display column.
  int32_t CursorColumn() const;
  // The identifier at the cursor (or at the block's start); empty when none.
  std::string GetWordAtCursor() const;

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  void Paint();
  void DrawRow(HDC dc, int row, sLineRec* line, uint32_t index, const sColourSetup& setup);
  void ComputeGeometry();
  void BringCursorIntoView();
  void PlaceCaret();
  void CreatePaneCaret();
  void UpdateScrollBars();
  void ComputeStatusBits(bool propagate);
  void LineMotion(int direction, bool extend);
  // The buffer's contents were loaded anew: the pane attaches again, from the start.
  void ReattachBuffer();
  // The motions' steps over the text: one character left or right across line ends (false at the
  // buffer's edges), the character under the cursor a word character, the cursor at its line end.
  bool CharLeftStep();
  bool CharRightStep();
  bool OnWordCharacter() const;
  bool AtLineEnd() const;
  void WordMotion(bool right, bool extend);
  void WindowEdgeMotion(bool bottom);
  void PlaceCursorRow(int rowsAbove);
  // Answers whether the motion extends the block (a sticky block is extended by every motion).
  bool BeforeMotion(bool extend, bool vertical);
  void AfterMotion(bool extend);
  void SetCursorColumn(int32_t column);
  void ClampCursor();
  void AfterEdit(uint32_t line, int64_t lineDelta, bool comments);
  void CommonEnding();
  void PointToPosition(int x, int y, bool nearestGap, uint32_t* line, int32_t* column) const;
  void PlaceCursorAt(int x, int y);
  void EndPressDrag();
  void DragSelectTo(int x, int y);
  void OnLButtonDown(WPARAM wp, int x, int y);
  void OnChar(char c);
  void OnVScroll(int code);
  void OnHScroll(int code, int pos);
  void FollowOtherPanes(uint32_t line, int64_t lineDelta);
  void SelectWordAtCursor();
  // A read-only buffer: the beep, and true.
  bool RefuseReadOnly();
  // After a text command changed lines from `line` on: display columns, the change counted,
  // every pane of the buffer repainted.
  void AfterTextCommand(uint32_t line, int64_t lineDelta);
  // Takes a tab, or up to the tab width and `limit` leading spaces, from the line; the count.
  uint32_t UnindentLine(uint32_t index, uint32_t limit);
  // A cursor right of its line's end (virtual cursor) becomes real: the line is padded with
  // blanks up to it.
  void MakeCursorReal();
  // Deletes the marked block into the undo group in force.
  void DeleteBlockInGroup();

  HWND m_hwnd = nullptr;
  // F1 on the pane's window (edpanehelp.h); one reference.
  cEditPaneHelpClient* m_help = nullptr;
  iEditPaneView* m_view;
  cEditBuffer* m_buffer = nullptr;
  bool m_ownsReference = false;
  cEditPaneState m_state;
  uint32_t m_topLine = 0;
  int32_t m_leftColumn = 0;
  int m_visibleRows = 0;
  int m_visibleCols = 0;
  int32_t m_viewRowHint = 0;
  bool m_paintingEnabled = true;
  uint32_t m_flags = 0;
  uint32_t m_statusBits = 0;
  uint32_t m_shownStatusBits = 0xFFFFFFFF;
  bool m_orphaned = false;
  bool m_restorePending = false;
  bool m_restorePropagate = false;
  int64_t m_savedTopLine = -1;
  int64_t m_savedCursorLine = -1;
  uint16_t m_savedCursorOffset = 0;
  bool m_caretVisible = false;
  bool m_hasCaret = false;
  bool m_captured = false;
  bool m_dragArmed = false;
  int m_vMin = 0, m_vMax = 0, m_vPos = 0;
  cEditPane* m_next = nullptr;
};

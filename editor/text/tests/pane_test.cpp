// Edit panes as a user meets them: each script of tests/pane/ opens files in panes inside frame
// windows and works them through the window system's input path (typed text, keys, clicks,
// drags, scroll bars), printing the buffer's lines, the status fields, the painted runs, saved
// files and the clipboard; the transcript must equal the golden one beside the script
// (PF_UPDATE_GOLDEN=1 writes them anew). Snapshots go to $QUILLTEXT_SNAPSHOTS (default
// /tmp/quilltext-snapshots).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bufsplc.h"
#include "ebundo.h"
#include "editprompt.h"
#include "edpane.h"
#include "linesrv.h"
#include "pfi/clock.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "panescript.h"
#include "pftest.h"

namespace panetest {

namespace ui = pf::uidriver;

// What the user is told: message boxes, questions (answered from the script) and beeps.
class ScriptPrompts final : public iEditPrompts {
 public:
  // Every prompt becomes a transcript line, so out has to outlive this object. The displaced
  // prompts are kept for the destructor and for PaneMessage.
  explicit ScriptPrompts(std::vector<std::string>* out) : m_out(out), m_previous(SetEditPrompts(this)) {}
  ~ScriptPrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string& text, UINT) override { m_out->push_back("  message: " + Escaped(text)); }
  // Uses up the scripted answers in order. With none left the reply is no, so a script queues its
  // answer before the command that asks.
  bool AskYesNo(const std::string& text) override {
    bool yes = answers.empty() ? false : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    m_out->push_back("  question: " + Escaped(text) + (yes ? " -> yes" : " -> no"));
    return yes;
  }
  void Beep(UINT) override { m_out->push_back("  beep"); }
  // Logs the text and passes it on to the displaced prompts. They are reinstalled around the call
  // because GetEditPrompts would otherwise return this object and the call would recurse without
  // end; afterwards this object takes over again.
  void PaneMessage(const std::string& text) override {
    m_out->push_back("  pane message: " + text);
    // Where the editor's own prompts put it.
    SetEditPrompts(m_previous);
    GetEditPrompts()->PaneMessage(text);
    SetEditPrompts(this);
  }
  std::vector<bool> answers;

 private:
  std::vector<std::string>* m_out;
  iEditPrompts* m_previous;
};

// The frame around one pane, standing in for the source view: its caption is the pane's title
// (with ": N" while the buffer has several panes) and it keeps the status fields.
class TestView final : public iEditPaneView {
 public:
  // Indexes outside 0 to 5 are dropped, as fields has six entries.
  void SetStatusField(int index, const std::string& text) override {
    if (index >= 0 && index < 6) fields[index] = text;
  }
  void SetStatusText(const std::string& text) override { message = text; }
  std::string fields[6];
  std::string message;
  // Null once the script has closed the view; loops over the views test this or pane before using
  // them.
  HWND frame = nullptr;
  std::unique_ptr<cEditPane> pane;
  // The N of the caption, fixed when the pane is opened.
  int number = 1;
};

// Keeps the pane filling the client area and gives it the focus. Both messages can arrive before
// the pane exists, so the child is looked up each time and may be missing.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The frame hands the focus on to its pane, as a view's frame does.
  if (msg == WM_SETFOCUS) {
    if (HWND child = GetWindow(hwnd, GW_CHILD)) SetFocus(child);
    return 0;
  }
  if (msg == WM_SIZE) {
    if (HWND child = GetWindow(hwnd, GW_CHILD)) MoveWindow(child, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// Carries out one script: Run splits it into lines, Do performs each command on the current pane,
// and out collects what they print. Views stay in m_views after closing, so pane numbers hold for
// the whole script. Keys, colours, undo depth and hooks are shared by all panes, so the
// constructor sets a known start and the destructor clears up for the next script.
class Runner {
 public:
  Runner(const pftest::TempDir& dir, const std::string& snapshots) : m_dir(dir), m_snapshots(snapshots) {
    // The window class lasts as long as the process, and registering the same name again would
    // fail, so later runners skip this.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = FrameProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "EditTestFrame";
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      RegisterClassA(&wc);
      registered = true;
    }
    cEditPane::UseBuiltInKeys(true);
    // Undo depth and pane options are reset here, as an earlier script may have changed them with
    // the option command.
    SetUndoLevels(300);
    EditPaneOptions() = sEditPaneOptions{};
    // Kept so that the destructor can undo the script's colour commands.
    for (int i = 0; i < kEditColourCount; ++i) m_colours[i] = EditColour(i);
  }
  // Hooks go first, since their closures may refer to this runner. Each pane is deleted before its
  // frame, because destroying the frame would destroy the pane's window with it. Untitled buffers
  // are deleted last, when no pane shows them.
  ~Runner() {
    cEditPane::SetPaintRecorder(nullptr);
    cEditPane::SetDragScrollHook(nullptr);
    cEditPane::SetMarginPainter(nullptr);
    for (auto& v : m_views) {
      v->pane.reset();
      // Null if the script closed this view itself.
      if (v->frame) DestroyWindow(v->frame);
    }
    for (cEditBuffer* b : m_untitled) delete b;
    cEditPane::UseBuiltInKeys(false);
    // The display as the next script expects it.
    SetEditColours(m_colours);
    SetEditStyles({0, 0, 0, 0, 0});
    cEditPane::ClearHighlightedLine();
  }

  // Echoes each command before carrying it out, so its output stands under it; blank lines and #
  // lines are skipped. The result is a copy, so whatever the destructor still logs is not part of
  // the transcript.
  std::vector<std::string> Run(const std::string& script) {
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      out.push_back("> " + line);
      Do(line);
    }
    return out;
  }

  std::vector<std::string> out;

 private:
  COLORREF m_colours[kEditColourCount];
  // Falls back on the view opened last when the current one was closed. Closed views stay in the
  // list, so Pane() is null if that one is closed too.
  TestView* View() { return m_current ? m_current : (m_views.empty() ? nullptr : m_views.back().get()); }
  cEditPane* Pane() { return View() ? View()->pane.get() : nullptr; }

  // The number appears only from the second pane on, so opening or closing one changes the
  // captions of the others: callers redo them for each pane on the buffer.
  void Caption(TestView* v) {
    std::string t = v->pane->Title();
    if (cEditPane::PaneCountOf(v->pane->Buffer()) > 1) t += ": " + std::to_string(v->number);
    SetWindowTextA(v->frame, t.c_str());
  }

  // A cell's point on the screen: column and row of the text area (col -1: the margin).
  POINT CellPoint(int col, int row, int part = 1, int parts = 2) {
    // Measured for each point, so that a styles command between two clicks cannot leave the second
    // one aiming with the old cell size.
    const panetext::sPaneGeometry geometry = panetext::MeasurePaneGeometry(Pane()->Window());
    POINT p = panetext::CellClientPoint(geometry, col, row, part, parts);
    return ui::ClientPoint(Pane()->Window(), p.x, p.y);
  }

  // Opens a frame whose client area holds rows by cols cells plus the margin and both scroll bars,
  // puts a pane in it and makes it current. The buffer stays the caller's to release or own.
  void OpenPane(cEditBuffer* buffer, int rows, int cols) {
    auto v = std::make_unique<TestView>();
    int cw = cEditPane::CharWidth(), lh = cEditPane::LineHeight();
    int width = cEditPane::LeftMargin() + cols * cw + GetSystemMetrics(SM_CXVSCROLL);
    int height = rows * lh + GetSystemMetrics(SM_CYHSCROLL);
    // Frames stand side by side, so that a click meant for one pane never lands on another.
    int left = 10;
    // The next frame starts 10 pixels right of the rightmost open one: with right edges at 400 and
    // 700 it goes to 710. Closed frames are null and leave their room free.
    for (auto& each : m_views) {
      RECT r;
      if (each->frame && GetWindowRect(each->frame, &r)) left = std::max(left, static_cast<int>(r.right) + 10);
    }
    v->frame = CreateWindowExA(0, "EditTestFrame", "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, left, 10, width, height,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // The frame grows by its borders and caption so that the client area holds the pane.
    RECT wr, cr;
    GetWindowRect(v->frame, &wr);
    GetClientRect(v->frame, &cr);
    // Adds the difference between window and client size. If a width of 300 leaves a client area
    // of 284, the frame becomes 300 + 16 = 316 wide and the client area 300.
    MoveWindow(v->frame, wr.left, wr.top, width + (wr.right - wr.left - cr.right), height + (wr.bottom - wr.top - cr.bottom),
               FALSE);
    v->pane = std::make_unique<cEditPane>(v.get(), buffer, v->frame);
    // Counted after the pane is made, so the pane itself is included and the first one gets 1.
    v->number = cEditPane::PaneCountOf(buffer);
    RECT client;
    GetClientRect(v->frame, &client);
    MoveWindow(v->pane->Window(), 0, 0, client.right, client.bottom, TRUE);
    ShowWindow(v->pane->Window(), SW_SHOW);
    ShowWindow(v->frame, SW_SHOW);
    SetFocus(v->pane->Window());
    // Taken before the move below; the view is on the heap, so the pointer stays good when the
    // list takes it over or grows.
    m_current = v.get();
    m_views.push_back(std::move(v));
    for (auto& each : m_views)
      if (each->pane && each->pane->Buffer() == buffer) Caption(each.get());
    ui::Pump();
    // The number printed is the one that pane, clickin, runs and close take. It counts closed
    // views too: after two panes, one of them closed, the next is pane 3.
    out.push_back("  pane " + std::to_string(m_views.size()) + ": \"" + WindowText(m_current->frame) + "\" rows " +
                  std::to_string(Pane()->VisibleRows()) + " columns " + std::to_string(Pane()->VisibleColumns()));
  }

  static std::string WindowText(HWND hwnd) {
    char text[512];
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
  }

  // Splits off the first word as the command. rest keeps the remaining text as written, less one
  // blank, for commands that take text; args reads the same text word by word. An unknown command
  // adds a line to the transcript, so it shows up as a difference from the golden one.
  void Do(const std::string& line) {
    std::istringstream ws(line);
    std::string cmd;
    ws >> cmd;
    std::string rest;
    std::getline(ws, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    std::istringstream args(rest);
    if (cmd == "file") {
      // The name ends at the first blank and everything after it is the content; with no blank the
      // file is empty.
      std::string name = rest.substr(0, rest.find(' '));
      std::string text = rest.find(' ') == std::string::npos ? "" : Unescaped(rest.substr(rest.find(' ') + 1));
      m_dir.write(name, text);
    } else if (cmd == "change") {
      // Another program writes the file: its time stamp moves a minute on.
      std::string name = rest.substr(0, rest.find(' '));
      std::string text = rest.find(' ') == std::string::npos ? "" : Unescaped(rest.substr(rest.find(' ') + 1));
      m_dir.write(name, text);
      struct timeval times[2];
      gettimeofday(&times[0], nullptr);
      // m_changes grows with every change, so the stamps are 60, 120, 180 seconds ahead of the
      // clock and two changes in quick succession still differ.
      times[0].tv_sec += 60 * ++m_changes;
      times[1] = times[0];
      utimes(m_dir.host(name).c_str(), times);
    } else if (cmd == "splice") {
      // An outside change through the buffer splice while the panes show the buffer: the file
      // lock, the panes standing still, and their places afterwards.
      int32_t start = 0, length = 0;
      args >> start >> length;
      std::string text;
      std::getline(args, text);
      if (!text.empty() && text[0] == ' ') text.erase(0, 1);
      // Prints each lock and unlock request and grants it, so the transcript shows when the file
      // is locked.
      SetSpliceFileLock([this](const std::string& path, bool lock) {
        out.push_back(std::string(lock ? "  lock " : "  unlock ") + path);
        return true;
      });
      {
        // Lives in a block of its own so that it is destroyed while the lock hook is still in
        // place; what its destructor does with the lock is printed too.
        cBufferSplice splice;
        if (!splice.Open(Pane()->Buffer()->Path(), false)) out.push_back("  splice not opened");
        splice.extentStart = start;
        splice.extentLength = length;
        if (!splice.ReplaceWithText(Unescaped(text))) out.push_back("  not replaced");
        // Asked while the splice is still open, because the state during the change is the point.
        out.push_back(std::string("  during the change: ") +
                      (Pane()->HoldsReloadPosition() ? "panes still" : "panes moving"));
        ui::Pump();
      }
      SetSpliceFileLock(nullptr);
      ui::Pump();
    } else if (cmd == "margin") {
      // The debugger's margin: a marker drawn beside one line.
      int marked = 0;
      args >> marked;
      cEditPane::SetMarginPainter([marked](const cEditPane*, HDC dc, const RECT& cell, uint32_t line) {
        if (static_cast<int>(line) + 1 != marked) return;
        HBRUSH red = CreateSolidBrush(RGB(192, 0, 0));
        RECT dot{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
        FillRect(dc, &dot, red);
        DeleteObject(red);
      });
      InvalidateRect(Pane()->Window(), nullptr, FALSE);
      // Paints now, so that the marker is there before the next command.
      UpdateWindow(Pane()->Window());
    } else if (cmd == "dragtext") {
      // A press inside the block with a drag loop that answers as given (none, cancel, move,
      // copy), then the release.
      int col = 0, row = 0;
      std::string answer;
      args >> col >> row >> answer;
      // A missing or unknown answer counts as a drag that did not start.
      int result = answer == "move" ? cEditPane::kTextDragMoved : answer == "copy" ? cEditPane::kTextDragCopied
                   : answer == "cancel" ? cEditPane::kTextDragCancelled : cEditPane::kTextDragNotStarted;
      cEditPane::SetTextDragRunner([this, result](cEditPane*, const std::string& text, bool copy) {
        out.push_back("  drag \"" + Escaped(text) + "\"" + (copy ? " copy" : ""));
        return result;
      });
      // The runner must be in place before the click: the press is what may start a drag, and the
      // release follows in the same call.
      ui::Click(CellPoint(col, row));
      ui::Pump();
      // Moves the clock on so that the next press is not joined to this click as a double click.
      ui::Advance(1000);
      cEditPane::SetTextDragRunner(nullptr);
    } else if (cmd == "held") {
      // How the buffer holds its text: the file seen in place, its text taken into memory, or read.
      cEditBuffer* b = Pane()->Buffer();
      cBufferHeap& heap = b->Lines().Heap();
      // The mapped view is tested first, so "taken into memory" means that the heap still holds
      // the file's view but no longer has it mapped.
      out.push_back("  " + std::to_string(b->Lines().Count()) + " lines, the last \"" + Escaped(b->Lines().Last()->Text()) +
                    "\", " +
                    (heap.FileViewMapped()    ? "the file seen in place"
                     : heap.HoldsFileView() ? "the file's text taken into memory"
                                            : "read into memory"));
    } else if (cmd == "ondisk") {
      out.push_back(Pane()->CheckChangedOnDisk() ? "  asked" : "  not asked");
    } else if (cmd == "numbered") {
      // A file of N numbered lines with CR LF line ends.
      std::string name;
      int n = 0;
      args >> name >> n;
      std::string text;
      for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + (i < n ? "\r\n" : "");
      m_dir.write(name, text);
    } else if (cmd == "open" || cmd == "new") {
      std::string name;
      // Sizes left out of the script keep these values, since a read at the end of args leaves its
      // variable alone.
      int rows = 8, cols = 30;
      args >> name >> rows >> cols;
      std::string path = m_dir.win(name);
      cEditBuffer* b = cmd == "open" ? linesrv::OpenBuffer(path) : linesrv::CreateBuffer(path);
      if (!b) {
        out.push_back("  cannot open " + name);
        return;
      }
      sFileTypeOptions o = b->Options();
      // -1, the start value, keeps the buffer's own language; a language command overrides it for
      // the panes opened after it.
      if (m_language >= 0) o.language = m_language;
      b->ImportRecord(o);
      OpenPane(b, rows, cols);
      linesrv::ReleaseBuffer(b);  // the pane holds its own reference
    } else if (cmd == "switch") {
      // The current pane shows another file, as a view does when it opens one; what the pane
      // paints on its own (without a message from the script) is printed.
      cEditBuffer* b = linesrv::OpenBuffer(m_dir.win(rest));
      if (!b) {
        out.push_back("  cannot open " + rest);
        return;
      }
      // The recorder is on only during SetBuffer and is removed before the pump, so paints that
      // come through messages afterwards are not printed.
      cEditPane::SetPaintRecorder([this](const cEditPane*, const sEditPaintRun& r) {
        out.push_back("  row " + std::to_string(r.row) + " col " + std::to_string(r.column) + " " + r.kind + " \"" +
                      Escaped(r.text) + "\"");
      });
      Pane()->SetBuffer(b);
      cEditPane::SetPaintRecorder(nullptr);
      // After SetBuffer, when the pane holds its own reference; released earlier, the buffer could
      // close before the pane had it.
      linesrv::ReleaseBuffer(b);
      ui::Pump();
    } else if (cmd == "again") {
      int rows = 8, cols = 30;
      args >> rows >> cols;
      // A second pane on the same buffer, so both show the same text.
      OpenPane(Pane()->Buffer(), rows, cols);
    } else if (cmd == "untitled") {
      auto* b = new cEditBuffer;
      b->EmptyContents();
      // Made directly and not through the line server, so the runner has to delete it.
      m_untitled.push_back(b);
      OpenPane(b, 4, 20);
    } else if (cmd == "language") {
      args >> m_language;
    } else if (cmd == "option") {
      std::string name;
      int value = 0;
      args >> name >> value;
      // File-type options belong to the buffer, so its record is copied, changed and handed back
      // whole. For the names further down, the record goes back unchanged.
      sFileTypeOptions o = Pane()->Buffer()->Options();
      if (name == "autoIndent") o.autoIndent = value;
      else if (name == "indentAfterBrace") o.indentAfterBrace = value;
      else if (name == "expandTabs") o.expandTabs = value;
      else if (name == "tabSize") o.tabSize = value;
      Pane()->Buffer()->ImportRecord(o);
      // From here on the settings are shared by all panes, not kept per buffer; the next runner's
      // constructor resets them.
      if (name == "UndoMax") SetUndoLevels(static_cast<uint32_t>(value));
      if (name == "typingReplaces") EditPaneOptions().typingReplaces = value;
      if (name == "caretInsert") EditPaneOptions().caretInsert = value;
      if (name == "briefSelect") EditPaneOptions().briefSelect = value;
      if (name == "virtualCursor") EditPaneOptions().virtualCursor = value;
    } else if (cmd == "select") {
      // select normal|exclusive|lines|columns: the select-mode verb; select clear: ClearSelect.
      std::string mode;
      args >> mode;
      if (mode == "clear") {
        Pane()->ClearSelection();
      } else {
        // A word that is not recognised selects column mode.
        int32_t m = mode == "normal" ? kSelectNormal : mode == "exclusive" ? kSelectExclusive
                    : mode == "lines" ? kSelectLine : kSelectColumn;
        Pane()->ToggleSelectMode(m);
      }
      ui::Pump();
      out.push_back(std::string("  mode ") + std::to_string(Pane()->State().selectMode) + " virtual " +
                    std::to_string(EditPaneOptions().virtualCursor) + (Pane()->BlockMarked() ? " marked" : ""));
    } else if (cmd == "pane") {
      int n = 1;
      args >> n;
      // Pane numbers start at 1; at() throws for a number that was not handed out, which fails the
      // test.
      m_current = m_views.at(static_cast<std::size_t>(n - 1)).get();
      SetFocus(Pane()->Window());
      ui::Pump();
    } else if (cmd == "type") {
      ui::Type(Unescaped(rest));
      // Commands end by pumping so that their messages are handled before the next command looks
      // at the pane.
      ui::Pump();
    } else if (cmd == "char") {
      // A character message straight to the pane, as another program could send it.
      for (char c : Unescaped(rest)) SendMessageA(Pane()->Window(), WM_CHAR, static_cast<unsigned char>(c), 1);
    } else if (cmd == "motion") {
      // A motion verb of the pane by its name, as the key bindings run it.
      std::string name;
      args >> name;
      // Lambdas without captures convert to plain function pointers. The Select variants of the
      // word motions pass true to the same methods; a new verb needs only an entry here.
      static const std::map<std::string, void (*)(cEditPane*)> kMotions = {
          {"WordRight", [](cEditPane* p) { p->WordRight(); }},
          {"WordLeft", [](cEditPane* p) { p->WordLeft(); }},
          {"SelectWordRight", [](cEditPane* p) { p->WordRight(true); }},
          {"SelectWordLeft", [](cEditPane* p) { p->WordLeft(true); }},
          {"SelectWord", [](cEditPane* p) { p->SelectWord(); }},
          {"SelectLine", [](cEditPane* p) { p->SelectLine(); }},
          {"SelectAll", [](cEditPane* p) { p->SelectAll(); }},
          {"TopOfWindow", [](cEditPane* p) { p->TopOfWindow(); }},
          {"BottomOfWindow", [](cEditPane* p) { p->BottomOfWindow(); }},
          {"ToTop", [](cEditPane* p) { p->ToTop(); }},
          {"ToCenter", [](cEditPane* p) { p->ToCenter(); }},
          {"ToBottom", [](cEditPane* p) { p->ToBottom(); }},
          {"WindowUp", [](cEditPane* p) { p->WindowUp(); }},
          {"WindowDown", [](cEditPane* p) { p->WindowDown(); }},
      };
      auto it = kMotions.find(name);
      // Leaves Do alone: the test is marked failed and the script goes on with its next line.
      ASSERT_NE(it, kMotions.end()) << "no motion " << name;
      it->second(Pane());
      ui::Pump();
    } else if (cmd == "key" || cmd == "hold") {
      std::string name, word;
      args >> name;
      int repeat = 1;
      UINT mods = 0;
      // Words may come in any order; one that is neither shift nor ctrl has to be a number, the
      // repeat count. "key down shift 3" presses Shift+Down three times.
      while (args >> word) {
        if (word == "shift") mods |= ui::kShift;
        else if (word == "ctrl") mods |= ui::kCtrl;
        else repeat = std::stoi(word);
      }
      BYTE vk = panetext::KeyCode(name);
      if (cmd == "hold") {
        // Held down: the first press and its repeats, each followed by a look at the view.
        for (int i = 0; i < repeat; ++i) {
          // No key-up between the presses, which makes them repeats of one held key; the release
          // follows after the loop. Modifiers are not used here.
          ui::KeyDown(vk);
          ui::Pump();
          out.push_back("  top " + std::to_string(Pane()->TopLine() + 1) + " cursor " +
                        std::to_string(Pane()->State().cursorLine + 1));
        }
        ui::KeyUp(vk);
        ui::Pump();
      } else {
        for (int i = 0; i < repeat; ++i) ui::Key(vk, mods);
        ui::Pump();
      }
    } else if (cmd == "click" || cmd == "rclick" || cmd == "dblclick" || cmd == "clickin") {
      // clickin N ...: a click into pane N, which need not have the focus.
      if (cmd == "clickin") {
        // Makes the pane current without SetFocus, so that the click itself has to bring the focus
        // over.
        int n = 1;
        args >> n;
        m_current = m_views.at(static_cast<std::size_t>(n - 1)).get();
      }
      int col = 0, row = 0, part = 1, parts = 2;
      std::string word;
      // Column first, then row; after them come shift and a fraction in any order.
      args >> col >> row;
      UINT mods = 0;
      while (args >> word) {
        if (word == "shift") mods |= ui::kShift;
        else if (word.find('/') != std::string::npos) {
          // "1/4" gives part 1 of 4, a point inside the cell; without it the default is 1 of 2.
          part = std::stoi(word.substr(0, word.find('/')));
          parts = std::stoi(word.substr(word.find('/') + 1));
        }
      }
      POINT p = CellPoint(col, row, part, parts);
      if (cmd == "dblclick") ui::DoubleClick(p);
      else ui::Click(p, cmd == "rclick" ? ui::kRight : ui::kLeft, mods);
      ui::Pump();
      // Clicks of later commands are never taken for double clicks.
      ui::Advance(1000);
    } else if (cmd == "drag") {
      int c1, r1, c2, r2;
      args >> c1 >> r1 >> c2 >> r2;
      ui::Drag(CellPoint(c1, r1), CellPoint(c2, r2));
      ui::Pump();
      ui::Advance(1000);
    } else if (cmd == "dragout") {
      // Press on a cell, then hold the mouse above (up) or below the window: every scrolling
      // step is shown, and the virtual clock moves 800 ms between steps; steps ends it.
      int c, r, steps;
      std::string where;
      args >> c >> r >> where >> steps;
      POINT from = CellPoint(c, r);
      RECT wr;
      GetWindowRect(Pane()->Window(), &wr);
      // 10 pixels beyond the window's edge and in the same column, so the pointer is outside while
      // the button stays down.
      POINT to{from.x, where == "up" ? wr.top - 10 : wr.bottom + 10};
      int seen = 0;
      HWND pw = Pane()->Window();
      // Called at each scrolling step, while the pump below is running. It refers to locals of
      // this command, so it has to be removed before the command ends.
      cEditPane::SetDragScrollHook([&](cEditPane* p) {
        out.push_back("  step top " + std::to_string(p->TopLine() + 1) + " cursor " +
                      std::to_string(p->State().cursorLine + 1));
        // After the last step wanted, the release is posted, not sent, so that it is handled after
        // the hook has returned. The message carries client coordinates, hence the conversion from
        // the screen point.
        if (++seen >= steps) {
          POINT client = to;
          ScreenToClient(pw, &client);
          PostMessageA(pw, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
        }
        // Moves the clock itself, so the steps do not depend on how fast the test runs.
        pf::clock::Advance(800);
      });
      ui::MouseDown(from);
      ui::Pump();
      ui::MouseMove(to);
      ui::Pump();
      cEditPane::SetDragScrollHook(nullptr);
      // The posted message went only to the window; this matches the driver's own MouseDown, so
      // that no button stays pressed for later commands.
      ui::MouseUp(to);
      ui::Pump();
      ui::Advance(1000);
    } else if (cmd == "vscroll") {
      std::string code;
      args >> code;
      int c = code == "linedown" ? SB_LINEDOWN : code == "lineup" ? SB_LINEUP : code == "pagedown" ? SB_PAGEDOWN
              : code == "pageup" ? SB_PAGEUP : SB_ENDSCROLL;
      SendMessageA(Pane()->Window(), WM_VSCROLL, static_cast<WPARAM>(c), 0);
      ui::Pump();
    } else if (cmd == "colblock") {
      int l1, c1, l2, c2;
      args >> l1 >> c1 >> l2 >> c2;
      // Scripts count lines from 1 and the pane from 0; columns are passed on as written.
      Pane()->MarkBlock(kSelectColumn, static_cast<uint32_t>(l1 - 1), c1, static_cast<uint32_t>(l2 - 1), c2);
      ui::Pump();
    } else if (cmd == "lines") {
      cLineList& lines = Pane()->Buffer()->Lines();
      int n = 1;
      for (sLineRec* l = lines.First(); l; l = l->next, ++n)
        out.push_back("  " + std::to_string(n) + "|" + Escaped(l->Text()) + "|");
    } else if (cmd == "fields") {
      TestView* v = View();
      // Refreshes the fields first, so that what is printed belongs to the present cursor. Field 2
      // is left out of the output.
      Pane()->UpdateStatusFields(false);
      std::string s = "  fields";
      for (int i : {0, 1, 3, 4, 5}) s += " [" + v->fields[i] + "]";
      if (!v->message.empty()) s += " message [" + v->message + "]";
      out.push_back(s);
    } else if (cmd == "cursor") {
      cEditPane* p = Pane();
      const cEditPaneState& s = p->State();
      // Lines are printed from 1, columns as the pane holds them. The number after the colon is
      // the position in the state; "column" is CursorColumn, a separate value.
      std::string t = "  cursor " + std::to_string(s.cursorLine + 1) + ":" + std::to_string(s.cursorCol) + " column " +
                      std::to_string(p->CursorColumn()) + " top " + std::to_string(p->TopLine() + 1) + " left " +
                      std::to_string(p->LeftColumn());
      sEditBlock b;
      if (p->GetBlock(&b))
        t += " block " + std::to_string(b.mode) + " " + std::to_string(b.startLine + 1) + ":" + std::to_string(b.startCol) +
             "-" + std::to_string(b.endLine + 1) + ":" + std::to_string(b.endCol);
      out.push_back(t + (p->Buffer()->IsModified() ? " modified" : ""));
    } else if (cmd == "scrollbar") {
      int mn, mx, pos;
      Pane()->GetVScroll(&mn, &mx, &pos);
      int wmn = 0, wmx = 0;
      GetScrollRange(Pane()->Window(), SB_VERT, &wmn, &wmx);
      // Compares the pane's own range and position with those of the window's scroll bar, so a bar
      // that was not updated appears in the transcript as "not on the bar".
      out.push_back("  vertical " + std::to_string(mn) + "-" + std::to_string(mx) + " at " + std::to_string(pos) +
                    (wmn == mn && wmx == mx && GetScrollPos(Pane()->Window(), SB_VERT) == pos ? "" : " (not on the bar)") +
                    ((GetWindowLongA(Pane()->Window(), GWL_STYLE) & WS_VSCROLL) ? "" : " (hidden)"));
    } else if (cmd == "runs") {
      // Paints the whole pane (or pane N, the focus staying where it is) at once and prints what
      // the painter drew.
      int n = 0;
      args >> n;
      cEditPane* painted = n > 0 ? m_views.at(static_cast<std::size_t>(n - 1))->pane.get() : Pane();
      cEditPane::SetPaintRecorder([this](const cEditPane*, const sEditPaintRun& r) {
        char colours[64];
        // Prints COLORREF values, whose bytes run blue, green, red: pure red shows as 0000ff,
        // although the colour command takes it as ff0000.
        snprintf(colours, sizeof colours, "%06lx/%06lx", static_cast<unsigned long>(r.fore),
                 static_cast<unsigned long>(r.back));
        out.push_back("  row " + std::to_string(r.row) + " col " + std::to_string(r.column) + " " + r.kind + " " +
                      colours + " \"" + Escaped(r.text) + "\"" + (r.font ? " font " + std::to_string(r.font) : ""));
      });
      InvalidateRect(painted->Window(), nullptr, FALSE);
      // UpdateWindow paints before it returns, so the recorder can be removed right after it.
      UpdateWindow(painted->Window());
      cEditPane::SetPaintRecorder(nullptr);
    } else if (cmd == "colour") {
      // A colour of the display as the colour scheme hands it over: index, then RRGGBB or unset.
      int index = 0;
      std::string value;
      args >> index >> value;
      COLORREF colours[kEditColourCount];
      // SetEditColours takes the whole table, so the present colours are read first and one entry
      // is replaced.
      for (int i = 0; i < kEditColourCount; ++i) colours[i] = EditColour(i);
      if (index >= 0 && index < kEditColourCount) {
        const unsigned long rgb = value == "unset" ? 0x010101 : std::stoul(value, nullptr, 16);
        // ff8000 splits into red ff, green 80 and blue 00; "unset" becomes RGB(1, 1, 1).
        colours[index] = RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
      }
      SetEditColours(colours);
      ui::Pump();
    } else if (cmd == "styles") {
      // The five font styles: Comment, Keyword, CurrentLine, Preprocessor, CustomKeyword.
      uint32_t styles[kEditStyleCount] = {};
      // Styles left out of the script stay 0.
      for (uint32_t& st : styles) args >> st;
      SetEditStyles(styles);
      ui::Pump();
      // Printed because the styles can change the cell size, on which all cell positions depend.
      out.push_back("  cell " + std::to_string(cEditPane::CharWidth()) + "x" + std::to_string(cEditPane::LineHeight()));
    } else if (cmd == "highlight") {
      // The pane's cursor line becomes the editor's highlighted line.
      cEditPane::SetHighlightedLine(Pane());
      ui::Pump();
    } else if (cmd == "save") {
      out.push_back(Pane()->Save() ? "  saved" : "  not saved");
    } else if (cmd == "show") {
      std::string name = rest;
      // Opened in binary so that line ends are shown as they are in the file.
      std::ifstream f(m_dir.host(name), std::ios::binary);
      if (!f) {
        out.push_back("  (missing)");
        return;
      }
      std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      out.push_back("  \"" + Escaped(bytes) + "\"");
    } else if (cmd == "clipboard") {
      ClipboardLines();
    } else if (cmd == "setclip") {
      // Text another program put on the clipboard.
      std::string text = Unescaped(rest);
      OpenClipboard(nullptr);
      EmptyClipboard();
      // One byte more than the text, for the ending zero that CF_TEXT needs. Once SetClipboardData
      // has taken the block it belongs to the system, so it is not freed here.
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
      memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
      GlobalUnlock(h);
      SetClipboardData(CF_TEXT, h);
      CloseClipboard();
    } else if (cmd == "answer") {
      // Anything but exactly "yes" is queued as no.
      m_prompts.answers.push_back(rest == "yes");
    } else if (cmd == "close") {
      int n = 1;
      args >> n;
      TestView* v = m_views.at(static_cast<std::size_t>(n - 1)).get();
      // Remembered before the pane goes, since that may close the buffer. Afterwards the pointer
      // is only compared, to find other panes on the same text, and not followed.
      cEditBuffer* b = v->pane->Buffer();
      v->pane.reset();
      DestroyWindow(v->frame);
      // The view stays in the list with its frame cleared, which keeps the other pane numbers as
      // they were.
      v->frame = nullptr;
      if (m_current == v) m_current = nullptr;
      out.push_back("  open buffers " + std::to_string(linesrv::OpenBufferCount()));
      for (auto& each : m_views)
        if (each->pane && each->pane->Buffer() == b) Caption(each.get());
    } else if (cmd == "shot") {
      // Fails without effect when the folder is already there.
      mkdir(m_snapshots.c_str(), 0755);
      bool ok = ui::SnapshotWindow(View()->frame, m_snapshots + "/" + rest + ".png");
      out.push_back(ok ? "  snapshot" : "  no snapshot");
    } else if (cmd == "screen") {
      mkdir(m_snapshots.c_str(), 0755);
      out.push_back(ui::SnapshotScreen(m_snapshots + "/" + rest + ".png") ? "  snapshot" : "  no snapshot");
    } else if (cmd == "focus") {
      HWND f = GetFocus();
      std::string who = "  focus: other";
      for (std::size_t i = 0; i < m_views.size(); ++i)
        if (m_views[i]->pane && m_views[i]->pane->Window() == f) who = "  focus: pane " + std::to_string(i + 1);
      out.push_back(who);
    } else if (cmd == "currentfile") {
      out.push_back("  current file \"" + cEditPane::CurrentFileName() + "\"");
    } else if (cmd == "caption") {
      for (auto& v : m_views)
        if (v->frame) out.push_back("  \"" + WindowText(v->frame) + "\"");
    } else if (auto extra = ExtraCommands().find(cmd); extra != ExtraCommands().end()) {
      // Gives the command the current pane, the transcript, the folder, a way to open panes and
      // the frame. The pane and frame are null while nothing is open. This lookup comes last, so
      // an extra command cannot replace a built-in one.
      sScriptContext context{Pane(), &out, &m_dir,
                             [this](cEditBuffer* b, int rows, int cols) { OpenPane(b, rows, cols); },
                             View() ? View()->frame : nullptr};
      extra->second(context, args, rest);
    } else {
      out.push_back("  unknown command");
    }
  }

  void ClipboardLines() {
    if (!OpenClipboard(nullptr)) {
      out.push_back("  (clipboard busy)");
      return;
    }
    // The handle remains the clipboard's: it is locked for reading and unlocked, but not freed.
    HANDLE text = GetClipboardData(CF_TEXT);
    std::string s = "  text ";
    if (text) {
      s += "\"" + Escaped(static_cast<const char*>(GlobalLock(text))) + "\"";
      GlobalUnlock(text);
    } else {
      s += "(none)";
    }
    if (HANDLE mode = GetClipboardData(edblock::PrivateClipFormat())) {
      // The private data begins with a 32-bit number, and that number is what gets printed.
      s += " private " + std::to_string(*static_cast<const uint32_t*>(GlobalLock(mode)));
      GlobalUnlock(mode);
    }
    CloseClipboard();
    out.push_back(s);
  }

  // A reference: the folder has to outlive the runner.
  const pftest::TempDir& m_dir;
  std::string m_snapshots;
  std::vector<std::unique_ptr<TestView>> m_views;
  std::vector<cEditBuffer*> m_untitled;
  TestView* m_current = nullptr;
  int m_language = -1;
  int m_changes = 0;
  // Declared after out, so the transcript exists when the prompts take its address, and the
  // prompts are gone before it is.
  ScriptPrompts m_prompts{&out};
};

// A file that cannot be opened reads as an empty string; RunScriptFile relies on this to notice a
// missing script.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class PaneScript : public ::testing::TestWithParam<const char*> {};

// Built on first use, so commands can be registered while static objects are still being set up,
// whatever their order.
std::map<std::string, ScriptCommand>& ExtraCommands() {
  static std::map<std::string, ScriptCommand> commands;
  return commands;
}

TEST_P(PaneScript, TranscriptMatchesGolden) { RunScriptFile(GetParam()); }

// Runs the script in a fresh folder, joins the lines, replaces the folder's name and compares the
// result with the .out file of the same name. The .txt file must exist and not be empty.
void RunScriptFile(const std::string& name) {
  // The case's own test clock, given back when it ends (the cases after it run on the real one).
  struct OwnClock {
    // True only if the clock was still real, so a virtual clock started by a caller is left
    // running.
    bool own = !pf::clock::IsVirtual();
    ~OwnClock() {
      if (own) pf::clock::UseReal();
    }
  } ownClock;
  if (ownClock.own) {
    ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  }
  const std::string base = std::string(QUILLTEXT_TESTS_DIR) + "/pane/" + name;
  const std::string script = ReadFile(base + ".txt");
  ASSERT_FALSE(script.empty()) << base << ".txt";
  pftest::TempDir dir;
  const char* env = std::getenv("QUILLTEXT_SNAPSHOTS");
  // Outside the block, so the transcript outlives the runner and the session.
  std::vector<std::string> lines;
  {
    // Before the runner, so that it ends after it: the runner's destructor still has windows to
    // destroy.
    ui::Session session;
    // With the variable unset or empty, snapshots go to "snapshots" inside the test's own
    // temporary folder.
    Runner runner(dir, env && *env ? std::string(env) : dir.host("snapshots"));
    lines = runner.Run(script);
  }
  std::string transcript;
  for (const std::string& l : lines) transcript += l + "\n";
  // Temporary folders differ from run to run.
  // File specs show the drive in lower case.
  std::string lower = dir.win();
  if (!lower.empty()) lower[0] = static_cast<char>(tolower(static_cast<unsigned char>(lower[0])));
  // Text printed through Escaped holds the folder in its escaped spelling, other lines in the
  // plain one, and either may have a lower-case drive: four spellings in all. Each is replaced
  // until none is found.
  for (const std::string& folder : {Escaped(dir.win()), dir.win(), Escaped(lower), lower})
    for (std::size_t at; (at = transcript.find(folder)) != std::string::npos;) transcript.replace(at, folder.size(), "%DIR%");
  // In this mode the golden is written and nothing is compared, so the test passes whatever the
  // transcript says.
  if (pftest::UpdatingGoldens()) {
    std::ofstream(base + ".out", std::ios::binary) << transcript;
    return;
  }
  EXPECT_EQ(transcript, ReadFile(base + ".out")) << "script " << name;
}

// Each name needs a .txt script and a .out golden in the pane folder. It also becomes part of the
// test's name, so it has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Panes, PaneScript,
                         ::testing::Values("typing", "blocks", "colours", "motions", "wordmotions", "switching", "mouse", "twopanes", "scrolling", "ondisk", "splice", "seams", "selection", "display", "inplace"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace panetest

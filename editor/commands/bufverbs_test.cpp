// The editor's buffer and edit verbs: the buffer verbs' argument orders turned into save and close
// flags, the by-index runners recorded and replayed with the same flags, BufferOptions direct and
// through its dialog (recorded, then replayed without it), InsertFile, the panes by number, and
// the Edit Buffers dialog driven as a user does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apphost.h"
#include "edappcom.h"
#include "edbuffer.h"
#include "edbufcmd.h"
#include "edbkmark.h"
#include "edbuflst.h"
#include "edfiledlg.h"
#include "editpv.h"
#include "edmarkers.h"
#include "edpane.h"
#include "edstate.h"
#include "edvwcmds.h"
#include "ebwrec.h"
#include "ebwscrpt.h"
#include "linesrv.h"
#include "filespec.h"
#include "brdocobj.h"
#include "filelock.h"
#include "msappreq.h"
#include "pfi/journal.h"
#include "projcmds.h"
#include "pf/module.h"
#include "plugview.h"
#include "quillids.h"
#include "winman.h"
#include "pfi/msgbox_driver.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"
#include "pftest.h"
#include "verbexec.h"

namespace {

class BvSet : public cVerbSet {
 public:
  BvSet(uint32_t table, const sVerbHandler* rows) : cVerbSet(table, pf::ThisModule(), rows) {}
  void* GetHandlerObject() override { return this; }
};

// The buffer commands as the verbs call them, recorded.
struct BvOps : iBufferCommandOps {
  std::vector<std::string> calls;
  static std::string Hex(uint32_t v) {
    char t[16];
    snprintf(t, sizeof t, "0x%x", v);
    return t;
  }
  static std::string Name(cEditBuffer* b) {
    std::string p = b->Path();
    return p.substr(p.find_last_of('\\') + 1);
  }
  int32_t SaveAll(uint32_t mask, uint32_t flags) override {
    calls.push_back("SaveAll(" + std::to_string(mask) + ", " + Hex(flags) + ")");
    return 0;
  }
  int32_t CloseAll(uint32_t mask, uint32_t flags) override {
    calls.push_back("CloseAll(" + std::to_string(mask) + ", " + Hex(flags) + ")");
    return 0;
  }
  int32_t ShowBuffer(cEditBuffer* b) override {
    calls.push_back("ShowBuffer(" + Name(b) + ")");
    return 1;
  }
  int32_t SaveBufferAsked(cEditBuffer* b, const char*, uint32_t flags) override {
    calls.push_back("SaveBufferAsked(" + Name(b) + ", " + Hex(flags) + ")");
    return 1;
  }
  int32_t CloseBufferAsked(cEditBuffer* b, uint32_t flags) override {
    calls.push_back("CloseBufferAsked(" + Name(b) + ", " + Hex(flags) + ")");
    return 1;
  }
  int32_t SaveBufferAs(cEditBuffer* b, int32_t*, const char*, std::string*) override {
    calls.push_back("SaveBufferAs(" + Name(b) + ")");
    return 1;
  }
};

struct BvView : iEditPaneView {
  void SetStatusField(int, const std::string&) override {}
  void SetStatusText(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

LRESULT CALLBACK BvProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SETFOCUS) {
    if (HWND child = GetWindow(h, GW_CHILD)) SetFocus(child);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

std::string Text(cEditBuffer* b) {
  std::string out;
  for (sLineRec* l = b->Lines().First(); l; l = l->next) out += l->Text() + (l->next ? "\n" : "");
  return out;
}

struct BvFixture : ::testing::Test {
  BvFixture() : text(204, EditorTextVerbHandlers()), view(205, EditViewVerbHandlers()), buffers(206, BufferVerbHandlers()) {
    executor.RegisterVerbSet(&text);
    executor.RegisterVerbSet(&view);
    executor.RegisterVerbSet(&buffers);
    EditorState().Reset();
    pf::user::ClearMessageBoxAnswers();  // the cases count the answers they queue
    WNDCLASSA wc = {};
    wc.lpfnWndProc = BvProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "BvFrame";
    RegisterClassA(&wc);
    for (const char* name : {"a.cpp", "b.txt", "c.h"}) {
      dir.write(name, std::string("line of ") + name + "\nsecond\n");
      cEditBuffer* b = linesrv::OpenBuffer(dir.win(name));
      files.push_back(b);
    }
  }
  ~BvFixture() override {
    SetBufferCommandOps(nullptr);
    SetInsertFileDialog(nullptr);
    panes.clear();
    for (HWND f : frames) DestroyWindow(f);
    for (cEditBuffer* b : files) linesrv::ReleaseBuffer(b);
    linesrv::UnholdAll();  // the buffers a case made persistent
    UnregisterClassA("BvFrame", GetModuleHandleA(nullptr));
  }
  cEditPane* Show(cEditBuffer* b) {
    HWND frame = CreateWindowExA(0, "BvFrame", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 240, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    frames.push_back(frame);
    panes.push_back(std::make_unique<cEditPane>(&paneView, b, frame));
    cEditPane* pane = panes.back().get();
    ShowWindow(pane->Window(), SW_SHOW);
    SetFocus(pane->Window());
    pane->MakeCurrent();
    return pane;
  }
  // Replays a recorded verb line ("\tName a, b, c") through the executor as a macro does.
  uint32_t Replay(const std::string& line) {
    std::string body = line.substr(line.find_first_not_of('\t'));
    size_t blank = body.find(' ');
    std::string name = body.substr(0, blank), args = blank == std::string::npos ? "" : body.substr(blank + 1);
    std::string joined;
    for (char c : args) {
      if (c == ',') joined += '|';
      else if (c != ' ') joined += c;
    }
    return executor.RunVerb(0, name.c_str(), joined.c_str());
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find("\r\n", at);
      out.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 2;
    }
    return out;
  }
  static void Keep(HWND dlg, const char* png) {
    pf::uidriver::PumpDialogs();  // the repaints of what changed first
    if (const char* dir = getenv("QUILLCMDS_SNAPSHOTS")) pf::uidriver::SnapshotWindow(dlg, std::string(dir) + "/" + png);
  }
  static void Type(HWND dlg, int id, const std::string& t) {
    SetFocus(GetDlgItem(dlg, id));
    SendDlgItemMessageA(dlg, id, EM_SETSEL, 0, -1);
    if (t.empty())
      pf::uidriver::PressKey(VK_DELETE);
    else
      pf::uidriver::TypeKeys(t);
  }
  pftest::TempDir dir;
  BvSet text, view, buffers;
  cVerbExecutor executor;
  BvView paneView;
  std::vector<cEditBuffer*> files;
  std::vector<HWND> frames;
  std::vector<std::unique_ptr<cEditPane>> panes;
};

cArgs* Ints(std::initializer_list<int> values) {
  auto* args = new cArgs;
  for (int v : values) args->AddInt(v);
  return args;
}

TEST_F(BvFixture, BufferVerbsTurnTheirArgumentsIntoSaveAndCloseFlags) {
  BvOps ops;
  SetBufferCommandOps(&ops);
  const struct {
    uint16_t verb;
    std::vector<int> args;  // empty: no argument list
    const char* call;
  } cases[] = {
      {128, {}, "SaveAll(7, 0x6)"},
      {128, {3, 1, 0}, "SaveAll(3, 0x6)"},
      {128, {3, 0, 1}, "SaveAll(3, 0x9)"},
      {128, {4, 1, 1}, "SaveAll(4, 0xa)"},
      {130, {}, "CloseAll(3, 0xa)"},
      {130, {3, 1, 0}, "CloseAll(3, 0xa)"},
      {130, {7, 0, 1}, "CloseAll(7, 0x5)"},
      {129, {1}, "ShowBuffer(b.txt)"},
      {132, {0, 1}, "SaveBufferAsked(a.cpp, 0x6)"},
      {132, {2, 0}, "SaveBufferAsked(c.h, 0x5)"},
      {133, {1, 1, 0}, "CloseBufferAsked(b.txt, 0xa)"},
      {133, {1, 0, 1}, "CloseBufferAsked(b.txt, 0x5)"},
      {134, {2}, "SaveBufferAs(c.h)"},
  };
  for (const auto& c : cases) {
    ops.calls.clear();
    cArgs args;
    for (int v : c.args) args.AddInt(v);
    EXPECT_EQ(executor.ExecuteVerb(c.verb, c.args.empty() ? nullptr : &args), 2u) << c.call;
    EXPECT_EQ(ops.calls, std::vector<std::string>{c.call});
  }
}

TEST_F(BvFixture, AnIndexPastTheLastBufferShowsTheBoxAndRunsNothing) {
  BvOps ops;
  SetBufferCommandOps(&ops);
  pf::uidriver::Session session;
  int n = static_cast<int>(BuffersOf(kBufMaskAll).size());
  ASSERT_EQ(n, 3);
  EXPECT_EQ(BufferAtIndex(-1, kBufMaskAll), nullptr);
  EXPECT_EQ(IndexOfBuffer(files[2], kBufMaskAll), 2);
  EXPECT_EQ(IndexOfBuffer(files[2], kBufMaskMembers), -1);
  pf::uidriver::AnswerMessageBox("", "No buffer exists at index 3", IDOK);
  cArgs args;
  args.AddInt(n);
  EXPECT_EQ(executor.ExecuteVerb(129, &args), 2u);
  EXPECT_TRUE(ops.calls.empty());
  EXPECT_TRUE(session.Unanswered().empty());
  cArgs first;
  first.AddInt(0);
  EXPECT_EQ(executor.ExecuteVerb(129, &first), 2u);
  EXPECT_EQ(ops.calls, std::vector<std::string>{"ShowBuffer(a.cpp)"});
}

TEST_F(BvFixture, RecordedRunnersReplayWithTheSameFlags) {
  BvOps ops;
  SetBufferCommandOps(&ops);
  cMacroRecorder recorder;
  ASSERT_EQ(TheMacroRecorder(), &recorder);
  ASSERT_TRUE(recorder.Start());
  cBufferIndexCommands& runners = BufferIndexCommands();
  runners.Connect(&executor);
  EXPECT_EQ(runners.RunIndexClose(files[0], kCloseDiscard), 1);
  EXPECT_EQ(runners.RunIndexClose(files[1], kCloseAsk | kCloseKeep), 1);
  EXPECT_EQ(runners.RunSaveAll(3, kSaveInteractive | kSaveDontAsk), 1);
  EXPECT_EQ(runners.RunCloseAll(4, kCloseQuiet | kCloseKeep), 1);
  EXPECT_EQ(runners.RunIndexSave(files[2], kSaveQuiet | kSaveDontAsk), 1);
  EXPECT_EQ(runners.RunSwitchToBuffer(files[2]), 1);
  EXPECT_EQ(runners.RunIndexSaveAs(files[1], nullptr, nullptr), 1);
  std::vector<std::string> first = ops.calls;
  EXPECT_EQ(first, (std::vector<std::string>{"CloseBufferAsked(a.cpp, 0x9)", "CloseBufferAsked(b.txt, 0x6)",
                                             "SaveAll(3, 0x6)", "CloseAll(4, 0x5)", "SaveBufferAsked(c.h, 0x5)",
                                             "ShowBuffer(c.h)", "SaveBufferAs(b.txt)"}));
  std::vector<std::string> lines = Lines(recorder.Text());
  EXPECT_EQ(lines, (std::vector<std::string>{"\tBufferIndexClose 0, 0, 0", "\tBufferIndexClose 1, 1, 1",
                                             "\tBufferSaveAllFiles 3, 1, 0", "\tBufferCloseAllFiles 4, 0, 1",
                                             "\tBufferIndexSave 2, 0", "\tBufferSwitchToIndex 2",
                                             "\tBufferIndexSaveAs 1"}));
  delete recorder.Stop();  // the script is the caller's
  ops.calls.clear();
  for (const std::string& line : lines) EXPECT_EQ(Replay(line), 2u) << line;
  EXPECT_EQ(ops.calls, first);
  runners.Disconnect();
}

TEST_F(BvFixture, BufferOptionsDirectAppliesTheFourteenValuesButNotTheCommentColumn) {
  cEditPane* pane = Show(files[0]);
  cEditBuffer* b = pane->Buffer();
  int32_t column = b->Options().commentColumn;
  // tab 40, margin 600, wrap, no autoindent, expand, read-only, kept, reserved, C++, delimiters,
  // indent after brace left as it is (2), align, column 33, custom keywords.
  std::unique_ptr<cArgs> args(Ints({40, 600, 1, 0, 1, 1, 1, 0, 3, 1, 2, 1, 33, 1}));
  int32_t brace = b->Options().indentAfterBrace;
  EXPECT_EQ(executor.ExecuteVerb(1233, args.get()), 2u);
  sBufferOptionValues v = GetBufferOptionValues(*b);
  EXPECT_EQ(std::vector<int32_t>(v.v, v.v + kBovCount),
            (std::vector<int32_t>{16, 512, 1, 0, 1, 1, 1, 0, 3, 1, brace, 1, column, 1}));
  EXPECT_TRUE(b->IsReadOnly());
  EXPECT_TRUE(b->Has(kBufReadOnlySetByHand));
  EXPECT_EQ(b->TabSize(), 16u);
  // A tab width of 2 is a value like any other.
  std::unique_ptr<cArgs> two(Ints({2, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}));
  EXPECT_EQ(executor.ExecuteVerb(1233, two.get()), 2u);
  EXPECT_EQ(b->TabSize(), 2u);
  EXPECT_FALSE(b->IsReadOnly());
}

TEST_F(BvFixture, BufferOptionsFromTheDialogIsRecordedAndReplaysWithoutIt) {
  edfiledlg::SetEditions(0, 1);
  cEditPane* pane = Show(files[0]);
  cMacroRecorder recorder;
  ASSERT_TRUE(recorder.Start());
  pf::uidriver::DialogSession session;
  bool refused = false;
  std::vector<std::string> languages;
  std::string name, status;
  pf::uidriver::AnswerDialog("Current Buffer Options", [&](HWND dlg) {
    for (int i = 0, n = static_cast<int>(SendDlgItemMessageA(dlg, 274, CB_GETCOUNT, 0, 0)); i < n; ++i) {
      char t[64] = {};
      SendDlgItemMessageA(dlg, 274, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
      languages.push_back(t);
    }
    char t[512] = {};
    GetDlgItemTextA(dlg, 453, t, sizeof t);
    status = t;
    GetDlgItemTextA(dlg, 451, t, sizeof t);
    name = t;
    Keep(dlg, "buffer-options.png");
    Type(dlg, 109, "0");
    pf::uidriver::AnswerMessageBox("", "Please enter an integer between 1 and 512.", IDOK);
    pf::uidriver::ClickItem(dlg, IDOK);
    refused = IsWindow(dlg) && GetFocus() == GetDlgItem(dlg, 109);
    Type(dlg, 109, "100");
    Type(dlg, 108, "3");
    Type(dlg, 276, "41");
    pf::uidriver::ClickItem(dlg, 450);  // word wrap on
    pf::uidriver::ClickItem(dlg, 264);  // persistent on
    SendDlgItemMessageA(dlg, 274, CB_SETCURSEL, 1, 0);  // "MFC"
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(executor.ExecuteVerb(1233, nullptr), 2u);
  EXPECT_TRUE(session.Unanswered().empty());
  EXPECT_TRUE(refused);
  EXPECT_EQ(languages, (std::vector<std::string>{"C++", "MFC", "None"}));
  EXPECT_EQ(status.rfind("Not modified; last saved ", 0), 0u) << status;
  EXPECT_EQ(name, "&Use as Default for .cpp");
  sBufferOptionValues chosen = GetBufferOptionValues(*pane->Buffer());
  EXPECT_EQ(chosen.v[kBovTabWidth], 3);
  EXPECT_EQ(chosen.v[kBovRightMargin], 100);
  EXPECT_EQ(chosen.v[kBovWordWrap], 1);
  EXPECT_EQ(chosen.v[kBovKept], 1);
  EXPECT_EQ(chosen.v[kBovLanguage], 4);
  EXPECT_EQ(chosen.v[kBovCommentColumn], 41);
  std::vector<std::string> lines = Lines(recorder.Text());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("\tTextBufferOptions 3, 100, 1, ", 0), 0u) << lines[0];
  delete recorder.Stop();  // the script is the caller's
  // Replayed on another buffer: the same options, no dialog, the comment column its own.
  cEditPane* other = Show(files[1]);
  int32_t column = other->Buffer()->Options().commentColumn;
  EXPECT_EQ(Replay(lines[0]), 2u);
  sBufferOptionValues replayed = GetBufferOptionValues(*other->Buffer());
  chosen.v[kBovCommentColumn] = column;
  EXPECT_EQ(std::vector<int32_t>(replayed.v, replayed.v + kBovCount), std::vector<int32_t>(chosen.v, chosen.v + kBovCount));
  edfiledlg::SetEditions(-1, -1);
}

TEST_F(BvFixture, InsertFileSplicesAnotherBufferAndRefusesTheBufferItself) {
  cEditPane* pane = Show(files[0]);
  std::string answer;
  SetInsertFileDialog([&](std::string* chosen) {
    *chosen = answer;
    return true;
  });
  answer = dir.win("a.cpp");
  EXPECT_EQ(executor.ExecuteVerb(1241, nullptr), 2u);
  EXPECT_EQ(Text(files[0]), "line of a.cpp\nsecond\n");
  EXPECT_EQ(paneView.messages.back(), "Cannot insert a buffer into itself");
  // A missing file and an empty one end quietly.
  size_t before = paneView.messages.size();
  answer = dir.win("none.txt");
  EXPECT_EQ(executor.ExecuteVerb(1241, nullptr), 2u);
  dir.write("empty.txt", "");
  answer = dir.win("empty.txt");
  EXPECT_EQ(executor.ExecuteVerb(1241, nullptr), 2u);
  EXPECT_EQ(paneView.messages.size(), before);
  EXPECT_FALSE(files[0]->IsModified());
  // Another file: its whole text at the cursor.
  pane->MoveCursorTo(1, 3);
  answer = dir.win("b.txt");
  EXPECT_EQ(executor.ExecuteVerb(1241, nullptr), 2u);
  EXPECT_EQ(Text(files[0]), "line of a.cpp\nsecline of b.txt\nsecond\nond\n");
  EXPECT_TRUE(files[0]->IsModified());
  // Cancel: the command failed.
  SetInsertFileDialog([](std::string*) { return false; });
  EXPECT_EQ(executor.ExecuteVerb(1241, nullptr), 1u);
}

TEST_F(BvFixture, PanesByNumberAndThePaneVerbsOnTheRealPane) {
  cEditPane* first = Show(files[0]);
  cEditPane* second = Show(files[1]);
  EXPECT_EQ(cEditPane::Current(), second);
  EXPECT_EQ(executor.ExecuteVerb(2113, nullptr), 2u);  // GotoBufferPane3 with two panes
  EXPECT_EQ(cEditPane::Current(), second);
  EXPECT_EQ(executor.ExecuteVerb(2111, nullptr), 2u);
  EXPECT_EQ(cEditPane::Current(), first);
  EXPECT_EQ(GetFocus(), first->Window());
  // Motions and typing through their verbs.
  executor.ExecuteVerb(2040, nullptr);  // EndOfBuffer
  EXPECT_EQ(first->State().cursorLine, 2u);
  executor.ExecuteVerb(2008, nullptr);  // BeginningOfBuffer
  executor.ExecuteVerb(2017, nullptr);  // CursorRight
  executor.ExecuteVerb(2072, nullptr);  // SelectToEol
  EXPECT_TRUE(first->BlockMarked());
  executor.ExecuteVerb(2022, nullptr);  // Delete: the block goes
  EXPECT_EQ(Text(files[0]).substr(0, 2), "l\n");
  executor.ExecuteVerb(2086, nullptr);  // Undo
  EXPECT_EQ(Text(files[0]), "line of a.cpp\nsecond\n");
}

// Edit Buffers with a.cpp wrapping and b.txt not: Word Wrap shows mixed; OK keeps both; one click
// and OK clears it in both; tab spacing 40 becomes 16; the context is remembered.
TEST_F(BvFixture, EditBuffersMergesMixedValuesAndAppliesToEverySelectedBuffer) {
  sBufferOptionValues wrap = GetBufferOptionValues(*files[0]);
  wrap.v[kBovWordWrap] = 1;
  ApplyBufferOptionValues(*files[0], wrap, true);
  sBufferOptionValues nowrap = GetBufferOptionValues(*files[1]);
  nowrap.v[kBovWordWrap] = 0;
  ApplyBufferOptionValues(*files[1], nowrap, true);
  files[1]->NoteChange();
  Show(files[0]);
  cBufferListDialog::SetRememberedContext(0);
  pf::uidriver::DialogSession session;
  std::vector<std::string> rows;
  UINT mixed = 0, afterClick = 0;
  std::string tabs;
  bool switchEnabled = true;
  auto selectBoth = [](HWND dlg) {
    SendDlgItemMessageA(dlg, 265, LB_SETSEL, TRUE, 1);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(265, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 265)));
  };
  pf::uidriver::AnswerDialog("Edit Buffers", [&](HWND dlg) {
    for (int i = 0, n = static_cast<int>(SendDlgItemMessageA(dlg, 265, LB_GETCOUNT, 0, 0)); i < n; ++i) {
      char t[512] = {};
      SendDlgItemMessageA(dlg, 265, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
      rows.push_back(t);
    }
    selectBoth(dlg);
    mixed = IsDlgButtonChecked(dlg, 450);
    switchEnabled = IsWindowEnabled(GetDlgItem(dlg, 255));
    Keep(dlg, "edit-buffers-mixed.png");
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  cBufferListDialog dialog;
  dialog.SetChosenBuffer(files[0]);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(mixed, static_cast<UINT>(BST_INDETERMINATE));
  EXPECT_FALSE(switchEnabled);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[1].find("b.txt, modified"), std::string::npos) << rows[1];
  EXPECT_EQ(rows[0].find(", modified"), std::string::npos) << rows[0];
  EXPECT_EQ(files[0]->Options().wordWrap, 1);
  EXPECT_EQ(files[1]->Options().wordWrap, 0);

  pf::uidriver::AnswerDialog("Edit Buffers", [&](HWND dlg) {
    selectBoth(dlg);
    pf::uidriver::ClickItem(dlg, 450);
    afterClick = IsDlgButtonChecked(dlg, 450);
    Type(dlg, 108, "40");
    Keep(dlg, "edit-buffers-cleared.png");
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  cBufferListDialog again;
  again.SetChosenBuffer(files[0]);
  EXPECT_EQ(again.DoModal(), IDOK);
  EXPECT_EQ(afterClick, static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(files[0]->Options().wordWrap, 0);
  EXPECT_EQ(files[1]->Options().wordWrap, 0);
  EXPECT_EQ(files[0]->TabSize(), 16u);
  EXPECT_EQ(files[1]->TabSize(), 16u);
  tabs.clear();

  // The member context is remembered for the next opening; it disables what members cannot do.
  bool saveAsEnabled = true, persistentEnabled = true;
  pf::uidriver::AnswerDialog("Edit Buffers", [&](HWND dlg) {
    SendDlgItemMessageA(dlg, 268, CB_SETCURSEL, 1, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(268, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 268)));
    saveAsEnabled = IsWindowEnabled(GetDlgItem(dlg, 262));
    persistentEnabled = IsWindowEnabled(GetDlgItem(dlg, 264));
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  cBufferListDialog members;
  EXPECT_EQ(members.DoModal(), IDCANCEL);
  EXPECT_FALSE(saveAsEnabled);
  EXPECT_FALSE(persistentEnabled);
  EXPECT_EQ(cBufferListDialog::RememberedContext(), 1);
  int context = -1;
  pf::uidriver::AnswerDialog("Edit Buffers", [&](HWND dlg) {
    context = static_cast<int>(SendDlgItemMessageA(dlg, 268, CB_GETCURSEL, 0, 0));
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  cBufferListDialog reopened;
  reopened.DoModal();
  EXPECT_EQ(context, 1);
  EXPECT_TRUE(session.Unanswered().empty());
  cBufferListDialog::SetRememberedContext(0);
}

TEST_F(BvFixture, RevertAsksThenReadsTheFileAgain) {
  cEditPane* pane = Show(files[0]);
  EXPECT_EQ(executor.ExecuteVerb(1230, nullptr), 1u);  // not modified: not available
  pane->TypeCharacter('x');
  pf::uidriver::Session session;
  pf::uidriver::AnswerMessageBox("", "Abandon changes to " + dir.win("a.cpp") + "?", IDNO);
  EXPECT_EQ(executor.ExecuteVerb(1230, nullptr), 2u);
  EXPECT_EQ(Text(files[0]), "xline of a.cpp\nsecond\n");
  pf::uidriver::AnswerMessageBox("", "Abandon changes to " + dir.win("a.cpp") + "?", IDYES);
  EXPECT_EQ(executor.ExecuteVerb(1230, nullptr), 2u);
  EXPECT_EQ(Text(files[0]), "line of a.cpp\nsecond\n");
  EXPECT_FALSE(files[0]->IsModified());
  EXPECT_TRUE(session.Unanswered().empty());
}

// Tab spacing typed into Edit Buffers: 0 sets 1, letters leave it and empty the field.
TEST_F(BvFixture, EditBuffersLimitsTabSpacingAndIgnoresLetters) {
  Show(files[2]);
  cBufferListDialog::SetRememberedContext(0);
  pf::uidriver::DialogSession session;
  std::string field;
  uint32_t afterZero = 0;
  pf::uidriver::AnswerDialog("Edit Buffers", [&](HWND dlg) {
    Type(dlg, 108, "0");
    // Another selection applies the values to the buffers selected so far.
    SendDlgItemMessageA(dlg, 265, LB_SETSEL, TRUE, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(265, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 265)));
    afterZero = files[2]->TabSize();
    SendDlgItemMessageA(dlg, 265, LB_SETSEL, FALSE, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(265, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 265)));
    Type(dlg, 108, "ab");
    pf::uidriver::ClickItem(dlg, IDOK);
    char t[32] = {};
    GetDlgItemTextA(dlg, 108, t, sizeof t);
    field = t;
  });
  cBufferListDialog dialog;
  dialog.SetChosenBuffer(files[2]);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(afterZero, 1u);
  EXPECT_EQ(files[2]->TabSize(), 1u);
  EXPECT_EQ(field, "");
  EXPECT_TRUE(session.Unanswered().empty());
}

// The default buffer commands: save all asks with kSaveAsk (No skips, Cancel stops the walk);
// Save in Edit Buffers writes the selected buffer through the verb and relists it unmodified.
TEST_F(BvFixture, SavesAskWhenToldAndEditBuffersRelistsWhatItSaved) {
  pf::uidriver::Session session;
  Show(files[1])->TypeCharacter('y');
  const std::string question = dir.win("b.txt") + " has been changed. Save changes?";
  std::unique_ptr<cArgs> asking(Ints({3, 0, 1}));
  pf::uidriver::AnswerMessageBox("", question, IDNO);
  EXPECT_EQ(executor.ExecuteVerb(128, asking.get()), 2u);
  EXPECT_TRUE(files[1]->IsModified());
  pf::uidriver::AnswerMessageBox("", question, IDCANCEL);
  EXPECT_EQ(executor.ExecuteVerb(128, asking.get()), 1u);
  EXPECT_TRUE(files[1]->IsModified());
  EXPECT_TRUE(session.Unanswered().empty());

  cBufferListDialog::SetRememberedContext(0);
  pf::uidriver::DialogSession dialogs;
  std::string before, after;
  auto row = [](HWND dlg, int i) {
    char t[512] = {};
    SendDlgItemMessageA(dlg, 265, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
    return std::string(t);
  };
  pf::uidriver::AnswerDialog("Edit Buffers", [&](HWND dlg) {
    before = row(dlg, 1);
    pf::uidriver::ClickItem(dlg, 257);  // Save: b.txt is selected
    after = row(dlg, 1);
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  cBufferListDialog dialog;
  dialog.SetChosenBuffer(files[1]);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(before.substr(before.size() - 10), ", modified");
  EXPECT_EQ(after.find(", modified"), std::string::npos) << after;
  EXPECT_FALSE(files[1]->IsModified());
  EXPECT_EQ(dir.read("b.txt").substr(0, 9), "yline of ");
  EXPECT_TRUE(dialogs.Unanswered().empty());
}

// BufferList: the dialog on the current buffer; Switch To then runs BufferSwitchToIndex for the
// chosen one; Switch To without a selection only beeps.
TEST_F(BvFixture, BufferListSwitchesToTheChosenBufferThroughItsVerb) {
  BvOps ops;
  SetBufferCommandOps(&ops);
  Show(files[0]);
  cBufferListDialog::SetRememberedContext(0);
  pf::uidriver::DialogSession session;
  int preselected = -1;
  bool stayed = false;
  pf::uidriver::AnswerDialog("Edit Buffers", [&](HWND dlg) {
    SendDlgItemMessageA(dlg, 265, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&preselected));
    SendDlgItemMessageA(dlg, 265, LB_SETSEL, FALSE, -1);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(255, BN_CLICKED), 0);
    stayed = IsWindow(dlg) != FALSE;
    SendDlgItemMessageA(dlg, 265, LB_SETSEL, TRUE, 2);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(265, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 265)));
    pf::uidriver::ClickItem(dlg, 255);
  });
  EXPECT_EQ(executor.ExecuteVerb(131, nullptr), 2u);
  EXPECT_EQ(preselected, 0);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(ops.calls, std::vector<std::string>{"ShowBuffer(c.h)"});
  EXPECT_TRUE(session.Unanswered().empty());
}

// OpenRecent2 opens the second file of the history, which moves to the front; an empty entry
// does nothing.
TEST_F(BvFixture, OpenRecentOpensTheHistoryEntryAndMovesItToTheFront) {
  edbufcmd::SetHistoryIniFile(dir.win("history.ini"));
  dir.write("d.cpp", "int d;\n");
  edbufcmd::RememberFile(dir.win("d.cpp"));
  edbufcmd::RememberFile(dir.win("a.cpp"));
  EXPECT_EQ(executor.ExecuteVerb(2107, nullptr), 2u);
  cEditBuffer* d = linesrv::FindBuffer(dir.win("d.cpp"));
  ASSERT_TRUE(d);
  EXPECT_EQ(Text(d), "int d;\n");
  EXPECT_EQ(edbufcmd::FileHistory(), (std::vector<std::string>{dir.win("d.cpp"), dir.win("a.cpp")}));
  EXPECT_EQ(executor.ExecuteVerb(2109, nullptr), 2u);  // OpenRecent4: no such entry
  EXPECT_EQ(edbufcmd::FileHistory().size(), 2u);
  linesrv::AddRefBuffer(d);
  linesrv::ReleaseBuffer(d);  // the kept-open buffer closes with the reference taken later
  EXPECT_FALSE(linesrv::FindBuffer(dir.win("d.cpp")));
  edbufcmd::SetHistoryIniFile("quill.ini");
}

TEST_F(BvFixture, ToggleBackupFlipsTheSaveBackupAndTwiceLeavesIt) {
  auto onSave = [] {
    int32_t on = 0, method = 0;
    std::string folder;
    EditorState().GetBackup(&on, &method, &folder);
    return on;
  };
  int32_t was = onSave();
  EXPECT_EQ(executor.ExecuteVerb(138, nullptr), 2u);
  EXPECT_EQ(onSave(), was ? 0 : 1);
  EXPECT_EQ(executor.ExecuteVerb(138, nullptr), 2u);
  EXPECT_EQ(onSave(), was);
}

TEST(BvParse, DigitsOnlyAndTheStatusOfANewFile) {
  EXPECT_EQ(ParseDigits(""), -1);
  EXPECT_EQ(ParseDigits("12"), 12);
  EXPECT_EQ(ParseDigits("0"), 0);
  EXPECT_EQ(ParseDigits("1x"), -1);
  EXPECT_EQ(ParseDigits(" 1"), -1);
  EXPECT_EQ(ParseDigits("-3"), -1);
  EXPECT_EQ(ParseDigits("99999999999999"), 999999999);
  cEditBuffer fresh;
  fresh.SetPath("c:\\no\\such\\file.cpp");
  EXPECT_EQ(BufferStatusText(&fresh), "Not modified; new file");
}

// The search and tool verbs through the executor: Find and Replace from their arguments, the
// repeat search, a bookmark dropped and gone back to.
TEST_F(BvFixture, SearchAndToolVerbsRunFromTheirArguments) {
  cEditPane* pane = Show(files[0]);
  auto findArgs = [](const char* pattern) {
    auto* args = new cArgs;
    args->AddString(pattern);
    for (int v : {0, 0, 1, 1}) args->AddInt(v);  // not whole words, no pattern syntax, any case, forward
    return args;
  };
  std::unique_ptr<cArgs> find(findArgs("SECOND"));
  EXPECT_EQ(executor.ExecuteVerb(1234, find.get()), 2u);
  EXPECT_EQ(pane->State().cursorLine, 1u);
  EXPECT_TRUE(pane->BlockMarked());
  executor.ExecuteVerb(2008, nullptr);  // BeginningOfBuffer
  std::unique_ptr<cArgs> o(findArgs("o"));
  EXPECT_EQ(executor.ExecuteVerb(1234, o.get()), 2u);
  EXPECT_EQ(pane->State().cursorLine, 0u);
  EXPECT_EQ(executor.ExecuteVerb(2042, nullptr), 2u);  // FindAgain: the "o" of "second"
  EXPECT_EQ(pane->State().cursorLine, 1u);

  auto* replace = new cArgs;
  replace->AddString("second");
  for (int v : {0, 0, 1}) replace->AddInt(v);
  replace->AddString("2nd");
  for (int v : {0, 0}) replace->AddInt(v);  // not restricted, no confirmation
  std::unique_ptr<cArgs> replaceArgs(replace);
  executor.ExecuteVerb(2008, nullptr);  // from the top
  EXPECT_EQ(executor.ExecuteVerb(1237, replaceArgs.get()), 2u);
  EXPECT_EQ(Text(files[0]), "line of a.cpp\n2nd\n");

  executor.ExecuteVerb(2040, nullptr);  // EndOfBuffer
  const uint32_t end = pane->State().cursorLine;
  EXPECT_EQ(executor.ExecuteVerb(1254, nullptr), 2u);  // DropBookmark1
  executor.ExecuteVerb(2008, nullptr);
  EXPECT_EQ(pane->State().cursorLine, 0u);
  EXPECT_EQ(executor.ExecuteVerb(1264, nullptr), 2u);  // GotoBookmark1
  EXPECT_EQ(pane->State().cursorLine, end);
  Bookmarks().ClearBookmark(0, true);

  std::unique_ptr<cArgs> line(Ints({2}));
  EXPECT_EQ(executor.ExecuteVerb(1235, line.get()), 2u);  // GotoLine 2
  EXPECT_EQ(pane->State().cursorLine, 1u);
  EXPECT_EQ(pane->State().cursorCol, 0u);
}

// QueryValue: the word at the cursor goes to the debugger with the cursor's line (from 1) while
// a session of kind 2 runs and the buffer has a source link; without a session nothing is passed
// on and the verb is not carried out.
TEST_F(BvFixture, QueryValueEvaluatesTheWordAtTheCursorWhileDebugging) {
  struct Link final : iSourceLink {
    int32_t Request(int32_t, int32_t, const std::string&, int32_t) override { return 0; }
    int32_t Evaluate(const std::string& text, int32_t line) override {
      seen.push_back(text + "@" + std::to_string(line));
      return 0;
    }
    int32_t ExecutionKind(int32_t) override { return 0; }
    int32_t BreakpointKind(int32_t) override { return 0; }
    std::vector<std::string> seen;
  } link;
  cEditPane* pane = Show(files[0]);
  edmarkers::SetSourceLink(files[0], &link);
  pane->MoveCursorTo(1, 2);  // inside "second"
  cVerbRequest state;
  state.kind = 3;
  state.verbId = 1248;
  edmarkers::SetDebugSessionActive(2, false);
  executor.QueryCommandState(0, &state);
  EXPECT_EQ(state.result, 2);
  EXPECT_EQ(executor.ExecuteVerb(1248, nullptr), 2u);
  EXPECT_EQ(link.seen, (std::vector<std::string>{"second@2"}));
  edmarkers::SetDebugSessionActive(1, false);
  cVerbRequest other;
  other.kind = 3;
  other.verbId = 1248;
  executor.QueryCommandState(0, &other);
  EXPECT_EQ(other.result, 1);
  edmarkers::SetDebugSessionActive(0, false);
  EXPECT_EQ(executor.ExecuteVerb(1248, nullptr), 1u);
  EXPECT_EQ(link.seen.size(), 1u);
  edmarkers::SetSourceLink(files[0], nullptr);
}

// Save through the source view: a file that is not modified is not written ("Buffer not
// modified", the verb not available); a modified one is written byte for byte in its own line
// ends, with "Saving" and "Saved" in the status area; a file read-only on disk is refused and
// stays as it was, the status cleared.
TEST_F(BvFixture, SaveWritesTheFileInItsLineEndsAndRefusesAReadOnlyFile) {
  const std::string crlf = "int a;\r\n\r\nint b;   \r\nend";
  dir.write("crlf.cpp", crlf);
  cEditBuffer* b = linesrv::OpenBuffer(dir.win("crlf.cpp"));
  ASSERT_TRUE(b);
  files.push_back(b);
  cEditPane* pane = Show(b);
  EXPECT_EQ(executor.ExecuteVerb(1231, nullptr), 1u);  // not modified: not available
  EXPECT_FALSE(EditPV::SavePane(pane, false));
  EXPECT_EQ(paneView.messages.back(), "Buffer not modified");

  pane->TypeCharacter('x');
  paneView.messages.clear();
  EXPECT_EQ(executor.ExecuteVerb(1231, nullptr), 2u);
  // Trailing blanks go on saving; the line ends and the missing last one stay.
  EXPECT_EQ(dir.read("crlf.cpp"), "xint a;\r\n\r\nint b;\r\nend");
  EXPECT_FALSE(b->IsModified());
  ASSERT_GE(paneView.messages.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(paneView.messages.end() - 2, paneView.messages.end()),
            (std::vector<std::string>{"Saving " + dir.win("crlf.cpp"), "Saved " + dir.win("crlf.cpp")}));

  pane->TypeCharacter('y');
  SetFileAttributesA(dir.win("crlf.cpp").c_str(), FILE_ATTRIBUTE_READONLY);
  pf::uidriver::Session session;
  pf::uidriver::AnswerMessageBox("", dir.win("crlf.cpp") + " could not be saved.\nThe file is read only on disk.", IDOK);
  EXPECT_EQ(executor.ExecuteVerb(1231, nullptr), 1u);
  EXPECT_EQ(dir.read("crlf.cpp"), "xint a;\r\n\r\nint b;\r\nend");
  EXPECT_TRUE(b->IsModified());
  EXPECT_EQ(paneView.messages.back(), "");
  EXPECT_TRUE(session.Unanswered().empty());
  SetFileAttributesA(dir.win("crlf.cpp").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Save As: a name another buffer has is refused and asked again; the buffer then lives under the
// new name (found by it, not by the old one), the new file holds the text byte for byte and the
// old file is untouched. A save that fails leaves the buffer under its old name, still modified;
// a cancelled dialog saves nothing.
TEST_F(BvFixture, SaveAsMovesTheBufferToTheNewNameAndAFailureKeepsTheOldOne) {
  std::vector<std::string> picks, presets;
  SetSaveAsDialog([&](const std::string& preset, bool, int32_t*, std::string* chosen) {
    presets.push_back(preset);
    if (picks.empty()) return false;
    *chosen = picks.front();
    picks.erase(picks.begin());
    return true;
  });
  cEditPane* pane = Show(files[1]);
  pane->TypeCharacter('y');
  picks = {dir.win("a.cpp"), dir.win("new.txt")};
  pf::uidriver::Session session;
  pf::uidriver::AnswerMessageBox("Editor", dir.win("a.cpp") + " cannot be used as it\nis a name used by another buffer",
                                 IDOK);
  EXPECT_EQ(executor.ExecuteVerb(1232, nullptr), 2u);
  EXPECT_EQ(presets, (std::vector<std::string>{dir.win("b.txt"), dir.win("b.txt")}));
  EXPECT_EQ(dir.read("new.txt"), "yline of b.txt\nsecond\n");
  EXPECT_EQ(dir.read("b.txt"), "line of b.txt\nsecond\n");
  EXPECT_EQ(files[1]->Path(), dir.win("new.txt"));
  EXPECT_EQ(linesrv::FindBuffer(dir.win("new.txt")), files[1]);
  EXPECT_EQ(linesrv::FindBuffer(dir.win("b.txt")), nullptr);
  EXPECT_FALSE(files[1]->IsModified());
  EXPECT_EQ(paneView.messages.back(), "Saved " + dir.win("new.txt"));

  // Into a folder that does not exist: the write fails and nothing moves.
  pane->TypeCharacter('z');
  const std::string nowhere = dir.win("missing\\x.txt");
  picks = {nowhere};
  pf::uidriver::AnswerMessageBox("", nowhere + " could not be saved.\nFailed to open the file.", IDOK);
  EXPECT_EQ(executor.ExecuteVerb(1232, nullptr), 1u);
  EXPECT_EQ(files[1]->Path(), dir.win("new.txt"));
  EXPECT_EQ(linesrv::FindBuffer(dir.win("new.txt")), files[1]);
  EXPECT_TRUE(files[1]->IsModified());
  EXPECT_EQ(paneView.messages.back(), "");
  EXPECT_EQ(dir.read("new.txt"), "yline of b.txt\nsecond\n");

  picks.clear();  // cancelled
  EXPECT_EQ(executor.ExecuteVerb(1232, nullptr), 1u);
  EXPECT_TRUE(files[1]->IsModified());
  EXPECT_TRUE(session.Unanswered().empty());
  SetSaveAsDialog(nullptr);
}

// While the Save As dialog asks, every window showing the buffer is disabled, so none of them can
// be closed under the waiting save; the dialog's own parent (the active window) is left to the
// dialog. Afterwards, saved or cancelled, each window works again.
TEST_F(BvFixture, SaveAsHoldsTheBuffersWindowsWhileTheDialogAsks) {
  auto untitled = std::make_unique<cEditBuffer>();
  cEditPane* first = Show(untitled.get());
  first->TypeCharacter('q');
  Show(untitled.get());
  Show(files[0]);  // another buffer's window
  HWND one = frames[0], two = frames[1], other = frames[2];
  HWND main = CreateWindowExA(0, "BvFrame", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  frames.push_back(main);
  struct Seen {
    bool one, two, other, main;
  };
  std::vector<Seen> seen;
  std::string picked;
  SetSaveAsDialog([&](const std::string&, bool, int32_t*, std::string* chosen) {
    seen.push_back({IsWindowEnabled(one) != 0, IsWindowEnabled(two) != 0, IsWindowEnabled(other) != 0,
                    IsWindowEnabled(main) != 0});
    *chosen = picked;
    return !picked.empty();
  });
  const struct {
    HWND active;
    std::string pick;
    Seen during;
  } cases[] = {
      {main, "", {false, false, true, true}},             // the environment's File / Save, cancelled
      {two, "", {false, true, true, true}},               // the text window's own menu, cancelled
      {main, dir.win("held.txt"), {false, false, true, true}},  // named and saved
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pick);
    seen.clear();
    picked = c.pick;
    SetActiveWindow(c.active);
    ASSERT_EQ(GetActiveWindow(), c.active);
    GetBufferCommandOps()->SaveBufferAs(untitled.get(), nullptr, nullptr, nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].one, c.during.one);
    EXPECT_EQ(seen[0].two, c.during.two);
    EXPECT_EQ(seen[0].other, c.during.other);
    EXPECT_EQ(seen[0].main, c.during.main);
    for (HWND h : {one, two, other, main}) EXPECT_TRUE(IsWindowEnabled(h));
  }
  EXPECT_EQ(dir.read("held.txt"), "q");
  SetSaveAsDialog(nullptr);
  // Named, the text is its file's shared buffer, which closes with its last pane.
  EXPECT_EQ(linesrv::FindBuffer(dir.win("held.txt")), untitled.get());
  untitled.release();
  panes.clear();
  EXPECT_FALSE(linesrv::FindBuffer(dir.win("held.txt")));
}

// An untitled buffer is saved by naming it, and a binary file's dump is never written under
// another name.
TEST_F(BvFixture, SavingAnUntitledBufferAsksForItsNameAndADumpIsNotSavedAs) {
  std::string picked = dir.win("u.txt");
  SetSaveAsDialog([&](const std::string&, bool, int32_t*, std::string* chosen) {
    *chosen = picked;
    return true;
  });
  auto untitled = std::make_unique<cEditBuffer>();
  cEditPane* pane = Show(untitled.get());
  for (char c : std::string("ab")) pane->TypeCharacter(c);
  pane->Enter();
  pane->TypeCharacter('c');
  EXPECT_EQ(executor.ExecuteVerb(1231, nullptr), 2u);
  EXPECT_EQ(dir.read("u.txt"), "ab\r\nc");
  EXPECT_EQ(untitled->Path(), dir.win("u.txt"));
  EXPECT_EQ(BufferKind(untitled.get()), 1);
  EXPECT_EQ(paneView.messages.back(), "Saved " + dir.win("u.txt"));
  // The named text is the one an open of its file finds (a second window, File / Open), not a
  // second copy loaded from the disk; it closes with its last pane.
  EXPECT_EQ(linesrv::FindBuffer(dir.win("u.txt")), untitled.get());
  untitled.release();
  panes.clear();
  EXPECT_FALSE(linesrv::FindBuffer(dir.win("u.txt")));

  std::string bytes(40, '\0');
  for (int i = 0; i < 40; ++i) bytes[i] = static_cast<char>(i * 7);
  dir.write("data.bin", bytes);
  cEditBuffer* dump = linesrv::OpenBuffer(dir.win("data.bin"));
  ASSERT_TRUE(dump);
  files.push_back(dump);
  Show(dump);
  picked = dir.win("dump.txt");
  pf::uidriver::Session session;
  pf::uidriver::AnswerMessageBox("", dir.win("data.bin") + " is not editable.\nCannot save under another name", IDOK);
  EXPECT_EQ(executor.ExecuteVerb(1232, nullptr), 1u);
  EXPECT_EQ(GetFileAttributesA(dir.win("dump.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(dump->Path(), dir.win("data.bin"));
  EXPECT_EQ(dir.read("data.bin"), bytes);
  EXPECT_TRUE(session.Unanswered().empty());
  SetSaveAsDialog(nullptr);
}

// SaveAddAndParse: a modified buffer is saved, then its file joins the project; one that is not
// modified joins it without being written; while debugging the verb is not available.
TEST_F(BvFixture, SaveAddAndParseSavesFirstOnlyWhenModified) {
  std::vector<std::string> added;
  SetProjectAddAndParse([&](const std::string& path) {
    added.push_back(path);
    return true;
  });
  cEditPane* pane = Show(files[2]);
  pane->TypeCharacter('q');
  EXPECT_EQ(executor.ExecuteVerb(1246, nullptr), 2u);
  EXPECT_EQ(dir.read("c.h"), "qline of c.h\nsecond\n");
  EXPECT_EQ(added, std::vector<std::string>{dir.win("c.h")});
  EXPECT_EQ(paneView.messages.back(), "Saved " + dir.win("c.h"));

  SetFileAttributesA(dir.win("c.h").c_str(), FILE_ATTRIBUTE_READONLY);  // written, it would be refused
  EXPECT_EQ(executor.ExecuteVerb(1246, nullptr), 2u);
  EXPECT_EQ(added.size(), 2u);
  SetFileAttributesA(dir.win("c.h").c_str(), FILE_ATTRIBUTE_NORMAL);

  edmarkers::SetDebugSessionActive(1, false);
  EXPECT_EQ(executor.ExecuteVerb(1246, nullptr), 1u);
  edmarkers::SetDebugSessionActive(0, false);
  EXPECT_EQ(added.size(), 2u);
  SetProjectAddAndParse(nullptr);
}

// Save As through the editor's own file dialog, as a user meets it: the buffer's name preset,
// another name typed, "&Add to Project" checked, which adds the saved file to the project.
TEST_F(BvFixture, SaveAsThroughTheFileDialogAddsToTheProjectWhenChecked) {
  std::vector<std::string> added;
  SetProjectAddAndParse([&](const std::string& path) {
    added.push_back(path);
    return true;
  });
  cEditPane* pane = Show(files[0]);
  pane->TypeCharacter('w');
  pf::uidriver::DialogSession session;
  std::string preset;
  bool boxFound = false;
  pf::uidriver::AnswerDialog("Save As", [&](HWND dlg) {
    char text[MAX_PATH] = {};
    GetDlgItemTextA(dlg, 1152, text, sizeof text);
    preset = text;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char caption[64] = {};
      GetWindowTextA(c, caption, sizeof caption);
      if (std::string(caption) == "&Add to Project") {
        boxFound = true;
        pf::uidriver::ClickItem(dlg, GetDlgCtrlID(c));
      }
    }
    SetFocus(GetDlgItem(dlg, 1152));
    SendDlgItemMessageA(dlg, 1152, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    pf::uidriver::PressKey(VK_DELETE);
    pf::uidriver::TypeKeys(dir.win("saved.cpp"));
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(executor.ExecuteVerb(1232, nullptr), 2u);
  EXPECT_NE(preset.find("a.cpp"), std::string::npos) << preset;
  EXPECT_TRUE(boxFound);
  EXPECT_EQ(dir.read("saved.cpp"), "wline of a.cpp\nsecond\n");
  EXPECT_EQ(dir.read("a.cpp"), "line of a.cpp\nsecond\n");
  EXPECT_EQ(added, std::vector<std::string>{dir.win("saved.cpp")});
  EXPECT_TRUE(session.Unanswered().empty());
  SetProjectAddAndParse(nullptr);
}

// The application's window set as NewWindow reaches it: a text view asked for opens a pane on
// the file's open buffer, as the source view does.
struct BvWindowSet : iWindowSet {
  explicit BvWindowSet(BvFixture* f) : fixture(f) {}
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = this;
    return kQuillOk;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  int32_t ShowView(cShowViewMsg*) override { return kQuillFailed; }
  int32_t ShowSource(cShowSourceMsg* msg) override {
    asked.push_back(std::string(msg->file ? msg->file->GetPathPtr() : "") + (msg->createNew ? " new" : ""));
    cEditBuffer* b = msg->file ? linesrv::FindBuffer(msg->file->GetPathPtr()) : nullptr;
    if (!b) return kQuillFailed;
    cEditPane* current = cEditPane::Current();
    fixture->Show(b);
    if (current) current->MakeCurrent();
    return kQuillOk;
  }
  HWND GetMainWindow() override { return nullptr; }
  cAgent* GetAgent() override { return nullptr; }
  void SetMainWindow(HWND) override {}
  iUnknown* Enumerate(uint16_t) override { return nullptr; }
  PlugView* CreateView(uint16_t, const RECT*) override { return nullptr; }
  PlugView* CreateTextView(const cFileSpec*, const RECT*) override { return nullptr; }
  int32_t Remove(iViewInterface*) override { return kQuillFailed; }
  void Destroy() override {}
  BvFixture* fixture;
  std::vector<std::string> asked;
};

struct BvApp : iUnknown {
  explicit BvApp(iWindowSet* s) : set(s) { SetAppObject(this); }
  ~BvApp() { SetAppObject(nullptr); }
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == kIidAppWindowSet ? set : nullptr;
    return *out ? kQuillOk : kQuillUnknownId;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  iWindowSet* set;
};

// NewWindow asks the window set for a new text view of the view's file; the pane it opens starts
// on the cursor's line. An untitled buffer has no file to show again, and without a window set
// nothing opens.
TEST_F(BvFixture, NewWindowOpensAnotherViewOnTheFileAtTheCursorLine) {
  cEditPane* pane = Show(files[0]);
  EXPECT_EQ(executor.ExecuteVerb(1247, nullptr), 1u);  // no application window set
  BvWindowSet set(this);
  BvApp app(&set);
  pane->MoveCursorTo(1, 3);
  EXPECT_EQ(executor.ExecuteVerb(1247, nullptr), 2u);
  EXPECT_EQ(set.asked, std::vector<std::string>{dir.win("a.cpp") + " new"});
  ASSERT_EQ(cEditPane::PaneCountOf(files[0]), 2);
  cEditPane* second = panes.back().get();
  EXPECT_NE(second, pane);
  EXPECT_EQ(second->State().cursorLine, 1u);
  EXPECT_EQ(pane->State().cursorLine, 1u);
  EXPECT_EQ(pane->State().cursorCol, 3u);

  auto untitled = std::make_unique<cEditBuffer>();
  Show(untitled.get());
  EXPECT_EQ(executor.ExecuteVerb(1247, nullptr), 1u);
  EXPECT_EQ(set.asked.size(), 1u);
  panes.clear();
}


// The application as the project-side checks reach it: the host services (hosted or not), the
// application commands with a project that has a name or none, and the file-lock table.
struct BvProject final : iProjectCommands {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = this;
    return kQuillOk;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  int32_t CancelParse() override { return 1; }
  void UpdateDatabase(int32_t) override {}
  int32_t Update(int32_t) override { return 0; }
  int32_t MarkAllForParse(int32_t) override { return 0; }
  void GetFileName(cStr* out) override { *out = name.c_str(); }
  int32_t Save(const char*, int32_t, cArgs*) override { return 0; }
  int32_t CloseProject() override { return 0; }
  int32_t TakeDroppedObject(int32_t, iUnknown*, POINT) override { return 0; }
  int32_t AddFiles(cArgs*, int32_t) override { return 0; }
  int32_t GetBusyState(int32_t) override { return 0; }
  int32_t CheckParseInfo(int32_t) override { return 0; }
  int32_t ParseProject(int32_t) override { return 0; }
  int32_t DiscardParseInfo(int32_t) override { return 0; }
  int32_t CheckFileParse(const char*) override { return 0; }
  int32_t RefreshViews() override { return 0; }
  std::string name;
};

struct BvAppCommands final : iAppCommands {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = this;
    return kQuillOk;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  int32_t OpenDatabase(const char*) override { return 0; }
  int32_t SwitchDatabase(const char*) override { return 0; }
  int32_t GetProjectCommands(iUnknown** out) override {
    *out = &project;
    return kQuillOk;
  }
  BvProject project;
};

// The build side as the Compile command reaches it: the files it was asked to compile.
struct BvBuild final : iProjectServices {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = this;
    return kQuillOk;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  int32_t AddFileToProject(const char*, intptr_t) override { return kQuillOk; }
  int32_t RemoveProjectEntry(const char*) override { return kQuillOk; }
  int32_t BuildFile(const char* path) override {
    built.push_back(path ? path : "");
    return kQuillOk;
  }
  int32_t GetProjectOptionWord() override { return 1; }
  std::vector<std::string> built;
};

struct BvProjectApp final : iUnknown {
  explicit BvProjectApp(bool hosted) : host(hosted) {
    SetAppObject(this);
    locks = std::make_unique<cFileLockTable>(this);
  }
  ~BvProjectApp() {
    locks.reset();
    SetAppObject(nullptr);
  }
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == kIidHostServices ? static_cast<iUnknown*>(static_cast<iHostServices*>(&host))
           : id == kIidAppCommands ? static_cast<iUnknown*>(&commands)
           : id == kIidFileLocks   ? static_cast<iUnknown*>(locks.get())
           : id == kIidProjectServices ? static_cast<iUnknown*>(&build)
                                   : nullptr;
    if (*out) static_cast<iUnknown*>(*out)->AddRef();
    return *out ? kQuillOk : kQuillUnknownId;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  cModeHostServices host;
  BvAppCommands commands;
  BvBuild build;
  std::unique_ptr<cFileLockTable> locks;
};

const sVerbHandler* ViewRow(uint16_t verb) {
  for (const sVerbHandler* row = EditViewVerbHandlers(); row->verbId; ++row)
    if (row->verbId == verb) return row;
  return nullptr;
}

// SaveAddAndParse is offered unless a debug session runs or, inside the main program, no project
// is open; its menu text says whether the buffer is saved first and whether the file is new to the
// project.
TEST_F(BvFixture, SaveAddAndParseFollowsTheProjectFacilityAndNamesWhatItWillDo) {
  const sVerbHandler* row = ViewRow(1246);
  ASSERT_TRUE(row && row->state);
  std::string held;
  SetProjectHoldsFile([&](const std::string& path) { return path == held; });
  cEditPane* pane = Show(files[2]);
  struct {
    bool hosted;
    const char* project;
    int debugging;
    bool modified, holds;
    uint32_t result;
    const char* text;
  } const cases[] = {
      {false, "", 0, false, false, 2, "Add to P&roject"},
      {false, "", 0, true, false, 2, "Save and Add to P&roject"},
      {false, "", 0, true, true, 2, "Save and Pa&rse"},
      {false, "", 1, false, true, 1, "Pa&rse"},
      {true, "", 0, false, false, 1, "Add to P&roject"},
      {true, "C:\\work\\app.prj", 0, false, false, 2, "Add to P&roject"},
      {true, "C:\\work\\app.prj", 2, true, false, 1, "Save and Add to P&roject"},
  };
  for (const auto& c : cases) {
    BvProjectApp app(c.hosted);
    app.commands.project.name = c.project;
    edmarkers::SetDebugSessionActive(c.debugging, false);
    files[2]->SetModified(c.modified);
    held = c.holds ? dir.win("c.h") : "";
    cVerbRequest request;
    row->state(nullptr, &request);
    EXPECT_EQ(request.result, c.result) << c.hosted << c.project << c.debugging;
    EXPECT_STREQ(request.text.GetText(), c.text) << c.modified << c.holds;
  }
  edmarkers::SetDebugSessionActive(0, false);
  files[2]->SetModified(false);
  SetProjectHoldsFile(nullptr);
  (void)pane;
}

// A buffer whose file is locked keeps its name: Save As refuses it; a locked name chosen in the
// dialog is refused and the dialog asked again. Save and Revert are not offered for a locked
// buffer, which Edit Buffers lists as locked.
TEST_F(BvFixture, LockedFilesAreNeitherSavedUnderAnotherNameNorChosenAsOne) {
  BvProjectApp app(false);
  std::vector<std::string> picks;
  int asked = 0;
  SetSaveAsDialog([&](const std::string&, bool, int32_t*, std::string* chosen) {
    ++asked;
    if (picks.empty()) return false;
    *chosen = picks.front();
    picks.erase(picks.begin());
    return true;
  });
  cEditPane* pane = Show(files[1]);
  pane->TypeCharacter('y');
  const cFileSpec own(cFileSpec::kFile, dir.win("b.txt").c_str());
  app.locks->Lock(own, 0);
  pf::uidriver::Session session;
  pf::uidriver::AnswerMessageBox("", dir.win("b.txt") + " is presently locked.\nCannot save under another name", IDOK);
  picks = {dir.win("elsewhere.txt")};
  EXPECT_EQ(executor.ExecuteVerb(1232, nullptr), 1u);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(files[1]->Path(), dir.win("b.txt"));
  app.locks->Unlock(own);

  const cFileSpec taken(cFileSpec::kFile, dir.win("taken.txt").c_str());
  app.locks->Lock(taken, 0);
  picks = {dir.win("taken.txt"), dir.win("free.txt")};
  pf::uidriver::AnswerMessageBox("", dir.win("taken.txt") + " is presently locked.\nPlease select another name or cancel.",
                                 IDOK);
  EXPECT_EQ(executor.ExecuteVerb(1232, nullptr), 2u);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(files[1]->Path(), dir.win("free.txt"));
  EXPECT_EQ(GetFileAttributesA(dir.win("taken.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(dir.read("free.txt"), "yline of b.txt\nsecond\n");
  app.locks->Unlock(taken);
  EXPECT_TRUE(session.Unanswered().empty());
  SetSaveAsDialog(nullptr);

  // The verb states of a modified, locked file buffer.
  pane->TypeCharacter('z');
  for (bool locked : {false, true}) {
    files[1]->SetFlag(kBufLocked, locked);
    for (uint16_t verb : {1230, 1231}) {
      cVerbRequest request;
      ViewRow(verb)->state(nullptr, &request);
      EXPECT_EQ(request.result, locked ? 1u : 2u) << verb << " locked " << locked;
    }
  }
  std::string listed;
  pf::uidriver::DialogSession dialogs;
  pf::uidriver::AnswerDialog("Edit Buffers", [&](HWND dlg) {
    char t[512] = {};
    for (int i = 0; i < 3; ++i) {
      SendDlgItemMessageA(dlg, 265, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
      if (std::string(t).find("free.txt") != std::string::npos) listed = t;
    }
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  cBufferListDialog::SetRememberedContext(0);
  cBufferListDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(listed.substr(listed.size() - 18), ", modified, locked") << listed;
  files[1]->SetFlag(kBufLocked, false);
  files[1]->SetModified(false);
}


// A frame window around one pane on a buffer, as a source view holds it: closing the buffer's
// panes closes the frame, which takes its pane along.
struct BvFrame final : iEditPaneView {
  void SetStatusField(int, const std::string&) override {}
  void SetStatusText(const std::string&) override {}
  HWND frame = nullptr;
  std::unique_ptr<cEditPane> pane;
};
std::vector<BvFrame*>& BvFrames() {
  static std::vector<BvFrame*> frames;
  return frames;
}
LRESULT CALLBACK BvFrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    auto& frames = BvFrames();
    for (auto it = frames.begin(); it != frames.end(); ++it)
      if ((*it)->frame == hwnd) {
        BvFrame* f = *it;
        frames.erase(it);
        f->pane.reset();
        delete f;
        break;
      }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}
void BvOpenFrame(cEditBuffer* buffer) {
  WNDCLASSA wc{};
  if (!GetClassInfoA(nullptr, "BvViewFrame", &wc)) {
    wc.lpfnWndProc = BvFrameProc;
    wc.lpszClassName = "BvViewFrame";
    RegisterClassA(&wc);
  }
  auto* f = new BvFrame;
  f->frame = CreateWindowExA(0, "BvViewFrame", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  f->pane = std::make_unique<cEditPane>(f, buffer, f->frame);
  BvFrames().push_back(f);
}
int BvFrameCount() { return static_cast<int>(BvFrames().size()); }

// Closing a buffer as the buffer commands do: a modified one asks (OK/Cancel for a locked one);
// Cancel, and a save that fails, keep the buffer and its view; No and a good save close the view
// and let the buffer go; a held buffer goes only when the close lets it.
TEST_F(BvFixture, ClosingABufferAsksSavesClosesItsViewsAndLetsItGo) {
  iBufferCommandOps* ops = GetBufferCommandOps();
  auto openShown = [&](const char* name) {
    dir.write(name, "text\n");
    cEditBuffer* b = linesrv::OpenBuffer(dir.win(name));
    BvOpenFrame(b);
    linesrv::ReleaseBuffer(b);  // the view's pane holds the buffer now
    BvOpenFrame(b);
    cEditPane::FirstPaneOf(b)->TypeCharacter('x');
    return b;
  };
  std::vector<UINT> styles;
  auto answer = [&](const std::string& name, int id) {
    pf::user::QueueMessageBoxWorker("Editor", dir.win(name) + " has been changed. \nSave changes before closing?",
                                    [&styles, id](const std::string&, const std::string&, UINT type) {
                                      styles.push_back(type & 0xf);
                                      return id;
                                    });
  };
  const int views = BvFrameCount();
  cEditBuffer* b = openShown("close.txt");
  EXPECT_EQ(BvFrameCount(), views + 2);
  answer("close.txt", IDCANCEL);
  EXPECT_EQ(ops->CloseBufferAsked(b, kCloseAsk | kCloseDiscard), 0);
  SetFileAttributesA(dir.win("close.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  answer("close.txt", IDYES);
  pf::user::QueueMessageBoxAnswer("", dir.win("close.txt") + " could not be saved.\nThe file is read only on disk.", IDOK);
  EXPECT_EQ(ops->CloseBufferAsked(b, kCloseAsk | kCloseDiscard), 0);
  SetFileAttributesA(dir.win("close.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(BvFrameCount(), views + 2);
  EXPECT_EQ(linesrv::FindBuffer(dir.win("close.txt")), b);
  EXPECT_TRUE(b->IsModified());
  answer("close.txt", IDNO);
  EXPECT_EQ(ops->CloseBufferAsked(b, kCloseAsk | kCloseDiscard), 1);
  EXPECT_EQ(BvFrameCount(), views);
  EXPECT_EQ(linesrv::FindBuffer(dir.win("close.txt")), nullptr);
  EXPECT_EQ(dir.read("close.txt"), "text\n");

  // A locked buffer offers OK (save) and Cancel; OK saves and closes.
  b = openShown("locked.txt");
  b->SetFlag(kBufLocked, true);
  answer("locked.txt", IDOK);
  EXPECT_EQ(ops->CloseBufferAsked(b, kCloseAsk | kCloseDiscard), 1);
  EXPECT_EQ(dir.read("locked.txt"), "xtext\n");
  EXPECT_EQ(linesrv::FindBuffer(dir.win("locked.txt")), nullptr);
  EXPECT_EQ(styles, (std::vector<UINT>{MB_YESNOCANCEL, MB_YESNOCANCEL, MB_YESNOCANCEL, MB_OKCANCEL}));
  EXPECT_EQ(pf::user::PendingMessageBoxAnswers(), 0);

  // Without asking, a held buffer keeps its text loaded unless the close lets it go.
  for (uint32_t how : {kCloseKeep, kCloseDiscard}) {
    b = openShown("held.txt");
    linesrv::Hold(b);
    EXPECT_EQ(ops->CloseBufferAsked(b, kCloseQuiet | how), 1);
    EXPECT_EQ(BvFrameCount(), views) << how;
    EXPECT_EQ(linesrv::FindBuffer(dir.win("held.txt")), how == kCloseKeep ? b : nullptr) << how;
    if (how == kCloseKeep) {
      b->SetModified(false);
      linesrv::Unhold(b);
    }
  }
  pf::user::ClearMessageBoxAnswers();
}

}  // namespace

// Compile is offered inside the main program only, for a file of the open project that its entry
// can compile, while nothing is being debugged; it hands the file to the build side.
TEST_F(BvFixture, CompileHandsAProjectFileToTheBuildSideOnlyWhenItCanBeCompiled) {
  std::string held;
  SetProjectHoldsFile([&](const std::string& path) { return path == held; });
  cEditPane* pane = Show(files[0]);  // a.cpp
  struct {
    bool hosted;
    const char* project;
    int debugging;
    bool holds;
    uint32_t result;
  } const cases[] = {
      {true, "C:\\work\\app.prj", 0, true, 2},  {false, "C:\\work\\app.prj", 0, true, 1},
      {true, "", 0, true, 1},                     {true, "C:\\work\\app.prj", 2, true, 1},
      {true, "C:\\work\\app.prj", 0, false, 1},
  };
  for (const auto& c : cases) {
    BvProjectApp app(c.hosted);
    app.commands.project.name = c.project;
    edmarkers::SetDebugSessionActive(c.debugging, false);
    held = c.holds ? dir.win("a.cpp") : "";
    EXPECT_EQ(executor.ExecuteVerb(1249, nullptr), c.result) << c.hosted << c.project << c.debugging << c.holds;
    EXPECT_EQ(app.build.built, c.result == 2 ? std::vector<std::string>{dir.win("a.cpp")} : std::vector<std::string>{});
  }
  edmarkers::SetDebugSessionActive(0, false);
  // A header the project holds is no compiler input: not offered.
  BvProjectApp app(true);
  app.commands.project.name = "C:\\work\\app.prj";
  Show(files[2]);
  held = dir.win("c.h");
  EXPECT_EQ(executor.ExecuteVerb(1249, nullptr), 1u);
  EXPECT_TRUE(app.build.built.empty());
  // The project's own answer for the entry holds over the extension.
  SetProjectEntryCompilable([](const std::string&) { return true; });
  EXPECT_EQ(executor.ExecuteVerb(1249, nullptr), 2u);
  EXPECT_EQ(app.build.built, std::vector<std::string>{dir.win("c.h")});
  SetProjectEntryCompilable(nullptr);
  SetProjectHoldsFile(nullptr);
  (void)pane;
}

// The debugger commands of the pane: each is sent for the cursor's line (from 1) only while its
// condition on the debugging flag holds and the pane has the focus, otherwise the asterisk beep;
// the state rules follow the same conditions and the view's debugger-lock word.
TEST_F(BvFixture, DebuggerVerbsActOnTheCursorLineUnderTheirConditions) {
  struct Link final : iSourceLink {
    int32_t Request(int32_t command, int32_t line, const std::string&, int32_t) override {
      seen.push_back(std::to_string(command) + "@" + std::to_string(line));
      return 0;
    }
    int32_t Evaluate(const std::string& text, int32_t line) override {
      seen.push_back(text + "@" + std::to_string(line));
      return 0;
    }
    int32_t ExecutionKind(int32_t) override { return 0; }
    int32_t BreakpointKind(int32_t line) override { return line == breakpoint ? 1 : 0; }
    std::vector<std::string> seen;
    int32_t breakpoint = 0;
  } link;
  cEditPane* pane = Show(files[0]);
  edmarkers::SetSourceLink(files[0], &link);
  pane->MoveCursorTo(1, 2);  // inside "second", line 2
  // verb, what it sends with flag 0, 1 and 2 ("" beeps).
  struct {
    uint16_t verb;
    const char* sent[3];
  } const cases[] = {
      {2127, {"4496@2", "4496@2", "4496@2"}}, {2128, {"", "4505@2", "4505@2"}}, {2129, {"", "", "4504@2"}},
      {2130, {"", "4496@2", "4496@2"}},       {2134, {"", "", "4500@2"}},       {2135, {"", "", "4501@2"}},
      {2136, {"", "second@2", "4503@2"}},     {2137, {"", "", "4502@2"}},       {2138, {"", "", "4499@2"}},
      {2139, {"", "4498@2", "4498@2"}},
  };
  for (int flag = 0; flag < 3; ++flag) {
    edmarkers::SetDebugSessionActive(flag, false);
    for (const auto& c : cases) {
      link.seen.clear();
      pf::ClearJournal("beep");
      cVerbRequest state;
      state.kind = 3;
      state.verbId = c.verb;
      executor.QueryCommandState(0, &state);
      const bool runs = *c.sent[flag] != 0;
      // 2127 and 2139 share the first rule (enabled whatever the flag).
      const bool enabled = runs || c.verb == 2139;
      EXPECT_EQ(state.result, enabled ? 2 : 1) << c.verb << " flag " << flag;
      if (!enabled) continue;
      EXPECT_EQ(executor.ExecuteVerb(c.verb, nullptr), 2u);
      EXPECT_EQ(link.seen, runs ? std::vector<std::string>{c.sent[flag]} : std::vector<std::string>{}) << c.verb << " " << flag;
      EXPECT_EQ(pf::JournalEntries("beep"), runs ? std::vector<std::string>{} : std::vector<std::string>{"64"}) << c.verb;
    }
  }
  // Set and clear follow what the line has: a breakpoint already there is not set again.
  edmarkers::SetDebugSessionActive(2, false);
  link.breakpoint = 2;
  link.seen.clear();
  EXPECT_EQ(executor.ExecuteVerb(2130, nullptr), 2u);
  EXPECT_TRUE(link.seen.empty());
  EXPECT_EQ(executor.ExecuteVerb(2131, nullptr), 2u);
  EXPECT_EQ(link.seen, std::vector<std::string>{"4496@2"});
  // Without the focus the pane's commands only beep.
  link.seen.clear();
  pf::ClearJournal("beep");
  SetFocus(nullptr);
  EXPECT_EQ(executor.ExecuteVerb(2127, nullptr), 2u);
  EXPECT_TRUE(link.seen.empty());
  EXPECT_EQ(pf::JournalEntries("beep"), std::vector<std::string>{"64"});
  SetFocus(pane->Window());
  // A positive debugger-lock word of the view turns them all off.
  EditPV::SetDebugLockWord(pane, 1);
  cVerbRequest locked;
  locked.kind = 3;
  locked.verbId = 2127;
  executor.QueryCommandState(0, &locked);
  EXPECT_EQ(locked.result, 1);
  EditPV::SetDebugLockWord(pane, 0);
  edmarkers::SetDebugSessionActive(0, false);
  edmarkers::SetSourceLink(files[0], nullptr);
}

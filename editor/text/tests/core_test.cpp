// The editor core's requests and openings as the bridge and the application call them: the
// current file name (with room for its terminator), saving all files by kind, the debug state,
// and the go-to-location message an open sends to an agent.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "agent.h"
#include "apphost.h"
#include "bufsplc.h"
#include "colors.h"
#include "dbgutil.h"
#include "edappcom.h"
#include "edbufcmd.h"
#include "edbufmenu.h"
#include "edbuffer.h"
#include "ededit.h"
#include "editorcore.h"
#include "edmarkers.h"
#include "edpane.h"
#include "edsearch.h"
#include "edstate.h"
#include "filelock.h"
#include "editpv.h"
#include "relay.h"
#include "linesrv.h"
#include "ntfyhold.h"
#include "panetext.h"
#include "pfi/msgbox_driver.h"
#include "pftest.h"
#include "textfixture.h"
#include "winutil.h"

namespace {

std::vector<std::string> g_reports;
void RecordReport(const char* text, const char*, long) { g_reports.emplace_back(text ? text : ""); }

struct CoreView final : iEditPaneView {
  void SetStatusField(int, const std::string&) override {}
  void SetStatusText(const std::string&) override {}
};

struct EditorCore : ::testing::Test {
  EditorCore() : core(nullptr) {
    g_reports.clear();
    oldHook = SetLogHook(RecordReport);
  }
  ~EditorCore() override {
    SetLogHook(oldHook);
  }
  iEditorRequests& Requests() { return core; }
  iBufferOpening* Buffers() {
    return static_cast<iBufferOpening*>(static_cast<iUnknown*>(core.Lookup(kIidBufferCommands)));
  }
  // A path text of the allocator the core hands paths back with.
  static char* PathText(const std::string& path) {
    char* text = static_cast<char*>(GetAllocator()->Alloc(path.size() + 1));
    std::memcpy(text, path.c_str(), path.size() + 1);
    return text;
  }
  // A file loaded and changed in memory, and an untitled text with a change of its own.
  void ChangedFileAndUntitled(const char* name, cEditBuffer& file, int number, cEditBuffer& untitled) {
    dir.write(name, "old\r\n");
    ASSERT_TRUE(file.LoadFromFile(dir.win(name), 0));
    file.Lines().SetText(file.Lines().First(), "new", 3);
    file.NoteChange();
    untitled.SetUntitledNumber(number);
    untitled.NoteChange();
  }

  cEditorCore core;
  texttest::TestFrame frameWindow{"EditorCoreTestFrame"};
  HWND frame = frameWindow.hwnd;
  CoreView view;
  LogHook oldHook = nullptr;
  pftest::TempDir dir;
};

TEST_F(EditorCore, TheCurrentFileNameNeedsRoomForItsTerminator) {
  ASSERT_TRUE(frame);
  const std::string path = "C:\\work\\prog.cpp";
  const int n = static_cast<int>(path.size());
  char out[64];
  // No current pane: no name, no report.
  ASSERT_EQ(cEditPane::Current(), nullptr);
  EXPECT_EQ(Requests().GetCurrentFileName(out, sizeof out), static_cast<int32_t>(0x80000008u));
  EXPECT_TRUE(g_reports.empty());

  cEditBuffer file, untitled;
  file.SetPath(path);
  untitled.SetUntitledNumber(2);
  {
    cEditPane filePane(&view, &file, frame), untitledPane(&view, &untitled, frame);
    filePane.MakeCurrent();
    struct {
      int size;
      int32_t result;
      const char* text;
      bool reported;
    } const cases[] = {
        {n + 1, 0, path.c_str(), false},
        {n + 20, 0, path.c_str(), false},
        {n, static_cast<int32_t>(0x80000008u), "", true},
        {1, static_cast<int32_t>(0x80000008u), "", true},
    };
    for (const auto& c : cases) {
      g_reports.clear();
      std::memset(out, 'x', sizeof out);
      EXPECT_EQ(Requests().GetCurrentFileName(out, c.size), c.result) << c.size;
      EXPECT_STREQ(out, c.text) << c.size;
      EXPECT_EQ(g_reports, c.reported ? std::vector<std::string>{"File name too long"} : std::vector<std::string>{})
          << c.size;
    }
    // An untitled text has no file name to give.
    g_reports.clear();
    untitledPane.MakeCurrent();
    EXPECT_EQ(Requests().GetCurrentFileName(out, sizeof out), static_cast<int32_t>(0x80000008u));
    EXPECT_STREQ(out, "");
    EXPECT_TRUE(g_reports.empty());
  }
}

// The buffer commands' save-all as the core calls it.
struct RecordingSaves final : iBufferCommandOps {
  int32_t SaveAll(uint32_t mask, uint32_t flags) override {
    calls.push_back({mask, flags});
    return answer;
  }
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  int32_t answer = 0;
};

TEST_F(EditorCore, SaveAllFilesPicksTheBufferKindsByTheAskFlag) {
  RecordingSaves saves;
  iBufferCommandOps* previous = SetBufferCommandOps(&saves);
  struct {
    BOOL ask;
    int32_t answer;
    uint32_t mask;
  } const cases[] = {
      {0, 0, 5},  // named files and class members
      {1, 0, 7},  // every kind, untitled texts too
      {4, 1, 7},  // any non-zero flag; a failed save is answered as such
  };
  for (const auto& c : cases) {
    saves.calls.clear();
    saves.answer = c.answer;
    EXPECT_EQ(Requests().SaveAllFiles(c.ask), c.answer) << c.ask;
    // Interactive in both cases: untitled texts are offered Save As.
    EXPECT_EQ(saves.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{c.mask, 6u}})) << c.ask;
  }
  SetBufferCommandOps(previous);
}

TEST_F(EditorCore, SaveAllFilesOffersSaveAsForUntitledTextsOnlyWhenAsked) {
  cEditBuffer file, untitled;
  ASSERT_NO_FATAL_FAILURE(ChangedFileAndUntitled("a.cpp", file, 5, untitled));
  int offered = 0;
  SetSaveAsDialog([&](const std::string&, bool, int32_t*, std::string*) {
    ++offered;
    return false;  // cancelled
  });
  EXPECT_EQ(Requests().SaveAllFiles(0), 0);
  EXPECT_EQ(offered, 0);
  EXPECT_EQ(dir.read("a.cpp"), "new\r\n");
  EXPECT_FALSE(file.IsModified());
  EXPECT_TRUE(untitled.IsModified());
  // Asked: the untitled text is offered Save As; its cancelled dialog stops the walk.
  EXPECT_EQ(Requests().SaveAllFiles(1), 1);
  EXPECT_EQ(offered, 1);
  EXPECT_TRUE(untitled.IsModified());
  SetSaveAsDialog(nullptr);
}

TEST_F(EditorCore, TheDebugStateReachesThePanesThroughTheRequests) {
  for (int32_t state : {1, 2, 0}) {
    EXPECT_EQ(Requests().SetDebugState(state), 0);
    EXPECT_EQ(edmarkers::IsDebugSessionActive(), state);
  }
  EXPECT_EQ(Requests().RefreshSourceLinks(), 0);
}

TEST_F(EditorCore, TheNotificationSinkFollowsTheFilesOfOpenBuffers) {
  iNotifySink* sink = cEditorCore::AppSink();
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sink->GetVersion(), 3);
  iUnknown* answer = sink;
  EXPECT_EQ(sink->OnCollect(0, 0, &answer), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(answer, nullptr);

  dir.write("watched.cpp", "one\r\n");
  const std::string full = dir.win("watched.cpp");
  cEditBuffer* buffer = linesrv::OpenBuffer(full);
  ASSERT_NE(buffer, nullptr);
  auto notice = [&](const std::string& path, intptr_t event) {
    return sink->OnEvent(1, reinterpret_cast<intptr_t>(path.c_str()), event);
  };
  auto firstLine = [&] { return buffer->Lines().First()->Text(); };
  buffer->Lines().SetText(buffer->Lines().First(), "mine", 4);
  buffer->NoteChange();
  dir.write("watched.cpp", "two\r\n");
  // Notices that change nothing: the other kinds, a null path, a file without a buffer.
  for (intptr_t event : {1, 2, 3, 6, 9}) EXPECT_EQ(notice(full, event), 0) << event;
  EXPECT_EQ(sink->OnEvent(1, 0, 0), 0);
  EXPECT_EQ(notice(dir.win("other.cpp"), 4), 0);
  EXPECT_EQ(linesrv::FindBuffer(dir.win("other.cpp")), nullptr);
  EXPECT_EQ(firstLine(), "mine");
  EXPECT_EQ(buffer->Flags() & (kBufLocked | kBufReadOnly), 0u);
  // Saved elsewhere: not while the buffer itself is being saved; a buffer with changes of its own
  // asks first (No keeps them); one without is taken at once.
  buffer->SetFlag(kBufSaving, true);
  notice(full, 0);
  EXPECT_EQ(firstLine(), "mine");
  buffer->SetFlag(kBufSaving, false);
  const std::string question = "Another application has modified the file '" + full +
                               "'. The file has also been changed in memory. Do you want to reload the file from disk?";
  for (int answer : {IDNO, IDYES}) {
    pf::user::ClearMessageBoxAnswers();
    pf::user::QueueMessageBoxAnswer("Editor", question, answer);
    notice(full, 0);
    EXPECT_EQ(pf::user::PendingMessageBoxAnswers(), 0) << answer;
    EXPECT_EQ(firstLine(), answer == IDYES ? "two" : "mine");
    EXPECT_EQ(buffer->IsModified(), answer == IDNO);
  }
  dir.write("watched.cpp", "three\r\n");
  notice(full, 0);
  EXPECT_EQ(firstLine(), "three");
  pf::user::ClearMessageBoxAnswers();
  // Locked and unlocked; the read-only mark follows the file's attribute.
  struct {
    intptr_t event;
    DWORD attributes;
    uint32_t flags;
  } const steps[] = {
      {4, FILE_ATTRIBUTE_NORMAL, kBufLocked},
      {5, FILE_ATTRIBUTE_NORMAL, 0},
      {7, FILE_ATTRIBUTE_READONLY, kBufReadOnly},
      {4, FILE_ATTRIBUTE_READONLY, kBufLocked | kBufReadOnly},
      {7, FILE_ATTRIBUTE_NORMAL, kBufLocked},
      {5, FILE_ATTRIBUTE_NORMAL, 0},
  };
  for (const auto& step : steps) {
    SetFileAttributesA(full.c_str(), step.attributes);
    notice(full, step.event);
    EXPECT_EQ(buffer->Flags() & (kBufLocked | kBufReadOnly), step.flags) << step.event;
  }
  linesrv::ReleaseBuffer(buffer);
}

TEST_F(EditorCore, TheExitQueryAsksForEachModifiedBufferAndCancelStopsTheExit) {
  cEditBuffer file, untitled;
  ASSERT_NO_FATAL_FAILURE(ChangedFileAndUntitled("kept.cpp", file, 9, untitled));
  struct {
    int fileAnswer, untitledAnswer;
    int32_t result;
  } const cases[] = {
      {IDNO, IDNO, 0},      // nothing saved, the exit goes on
      {IDNO, IDCANCEL, 1},  // the exit is cancelled
      {IDCANCEL, IDNO, 1},  // the walk stops at the first Cancel
  };
  for (const auto& c : cases) {
    pf::user::ClearMessageBoxAnswers();
    pf::user::QueueMessageBoxAnswer("", "kept.cpp has been changed. Save changes?", c.fileAnswer);
    pf::user::QueueMessageBoxAnswer("", "Untitled-9 has been changed. Save changes?", c.untitledAnswer);
    EXPECT_EQ(cEditorCore::AppSink()->OnQuery(), c.result);
    EXPECT_EQ(dir.read("kept.cpp"), "old\r\n");
    EXPECT_TRUE(file.IsModified() && untitled.IsModified());
  }
  pf::user::ClearMessageBoxAnswers();
}

TEST_F(EditorCore, TheExitQuerySavesEveryKindAskingFirst) {
  RecordingSaves saves;
  iBufferCommandOps* previous = SetBufferCommandOps(&saves);
  for (int32_t answer : {0, 1}) {
    saves.calls.clear();
    saves.answer = answer;
    EXPECT_EQ(cEditorCore::AppSink()->OnQuery(), answer);
    EXPECT_EQ(saves.calls, (std::vector<std::pair<uint32_t, uint32_t>>{{7u, 10u}}));
  }
  SetBufferCommandOps(previous);
}

iEditorStateSettings* StateOf(cEditorCore& core) {
  return dynamic_cast<iEditorStateSettings*>(static_cast<iUnknown*>(core.Lookup(kIidEditorState)));
}

TEST_F(EditorCore, TheStateHandsOutTheBackupAndAutosaveSettingsItWasGiven) {
  iEditorStateSettings* state = StateOf(core);
  ASSERT_NE(state, nullptr);
  EditorState().Reset();
  const std::string folder = dir.win("keep") + "\\";
  state->SetBackupSettings(1, 2, folder.c_str());
  int32_t onSave = -1, method = -1;
  char out[260];
  state->GetBackupSettings(&onSave, &method, out, sizeof out);
  EXPECT_EQ(onSave, 1);
  EXPECT_EQ(method, 2);
  EXPECT_EQ(std::string(out), folder);
  // No directory given: the folder stays; an area too small for it is left empty.
  state->SetBackupSettings(0, 1, nullptr);
  state->GetBackupSettings(&onSave, &method, out, static_cast<int>(folder.size()));
  EXPECT_EQ(onSave, 0);
  EXPECT_EQ(method, 1);
  EXPECT_STREQ(out, "");
  state->GetBackupSettings(nullptr, nullptr, out, sizeof out);
  EXPECT_EQ(std::string(out), folder);

  int32_t enabled = -1, type = -1;
  uint16_t count = 0;
  state->SetAutosaveSettings(1, 1, 65535);
  state->GetAutosaveSettings(&enabled, &type, &count);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(count, 65535);
  EditorState().Reset();
}

TEST_F(EditorCore, TheStateWalksTheLanguagesAndKeepsTheFindSettings) {
  iEditorStateSettings* state = StateOf(core);
  ASSERT_NE(state, nullptr);
  struct Walk final : iLanguageCallback {
    void Language(const char* name, int32_t* number) override { seen.push_back(std::string(name) + "=" + std::to_string(*number)); }
    std::vector<std::string> seen;
  } walk;
  state->EnumLanguages(&walk);
  EXPECT_EQ(walk.seen, (std::vector<std::string>{"Java=1", "C++=3", "MFC=4", "HTML=2", "None=0"}));

  struct {
    int32_t ignoreCase, wholeWord, pattern;
    const char* text;
  } const cases[] = {{1, 0, 1, "needle"}, {0, 1, 0, "Other"}};
  for (const auto& c : cases) {
    FindSettings().backward = 1;
    state->SetFindSettings(c.ignoreCase, c.wholeWord, c.pattern, c.text);
    EXPECT_EQ(FindSettings().backward, 0u) << c.text;
    EXPECT_EQ(FindSettings().exact, c.ignoreCase ? 0u : 1u) << c.text;
    int32_t i = -1, w = -1, p = -1;
    char text[64];
    state->GetFindSettings(&i, &w, &p, text, sizeof text);
    EXPECT_EQ(i, c.ignoreCase);
    EXPECT_EQ(w, c.wholeWord);
    EXPECT_EQ(p, c.pattern);
    EXPECT_STREQ(text, c.text);
  }
  // No search text yet: the newest pattern of the history.
  PatternHistory().Clear();
  PatternHistory().Add("older");
  PatternHistory().Add("newest");
  state->SetFindSettings(0, 0, 0, "");
  char text[64];
  state->GetFindSettings(nullptr, nullptr, nullptr, text, sizeof text);
  EXPECT_STREQ(text, "newest");
  PatternHistory().Clear();
  state->GetFindSettings(nullptr, nullptr, nullptr, text, sizeof text);
  EXPECT_STREQ(text, "");

  // The word at the cursor only while a pane has the focus.
  EXPECT_EQ(state->GetWordAtCursor(), nullptr);
}

TEST_F(EditorCore, TheWordAtTheCursorComesFromThePaneWithTheFocus) {
  iEditorStateSettings* state = StateOf(core);
  ASSERT_TRUE(state && frame);
  cEditBuffer buffer;
  const std::string longWord(300, 'w');
  texttest::FillLines(buffer, {"alpha beta", longWord});
  cEditPane pane(&view, &buffer, frame);
  MoveWindow(pane.Window(), 0, 0, 280, 150, TRUE);
  ShowWindow(pane.Window(), SW_SHOW);
  ShowWindow(frame, SW_SHOW);
  pane.MakeCurrent();
  SetFocus(nullptr);
  EXPECT_EQ(state->GetWordAtCursor(), nullptr);
  SetFocus(pane.Window());
  struct {
    uint32_t line;
    uint16_t offset;
    std::string word;
  } const cases[] = {{0, 7, "beta"}, {0, 1, "alpha"}, {1, 10, longWord.substr(0, 256)}};
  for (const auto& c : cases) {
    pane.MoveCursorTo(c.line, c.offset);
    const char* word = state->GetWordAtCursor();
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(std::string(word), c.word) << c.line << ":" << c.offset;
  }
}

TEST_F(EditorCore, TheStateWalksTheCustomKeywordsOneByOne) {
  iEditorStateSettings* state = StateOf(core);
  ASSERT_NE(state, nullptr);
  struct {
    const char* text;
    std::vector<std::string> words;
  } const cases[] = {{"abc, abc; xyz", {"abc", "abc", "xyz"}}, {"", {}}, {"only", {"only"}}};
  for (const auto& c : cases) {
    state->SetCustomKeywords(c.text);
    EXPECT_STREQ(state->GetCustomKeywords(), c.text);
    std::vector<std::string> words;
    for (const char* w = state->GetCustomKeywordList(); w; w = state->NextInList(w)) words.emplace_back(w);
    EXPECT_EQ(words, c.words) << c.text;
  }
  state->SetCustomKeywords(nullptr);
  EXPECT_EQ(state->GetCustomKeywordList(), nullptr);
}

// An agent that records the go-to-location messages it gets.
class RecordingAgent final : public cAgent {
 public:
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  int OnGoto(cAgentMessage* msg) {
    const cSrcLocation* l = static_cast<cGotoLocationMsg*>(msg)->location;
    got.push_back(std::string(l ? l->GetPath() : "(none)") + " mode " + std::to_string(l ? l->GetMode() : -1) +
                  " line " + std::to_string(l ? l->GetLine() : -1));
    return 1;
  }
  std::vector<std::string> got;
  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;
};
const sAgentMapEntry RecordingAgent::entries[] = {
    {&cGotoLocationMsg::classRecord, static_cast<tAgentHandler>(&RecordingAgent::OnGoto)},
    {nullptr, nullptr},
};
const sAgentMessageMap RecordingAgent::map = {&cAgent::rootMap, RecordingAgent::entries};

TEST_F(EditorCore, OpenInAgentSendsTheFileAndLineOnlyAfterASuccessfulOpen) {
  dir.write("shown.cpp", "a\r\nb\r\nc\r\n");
  const std::string full = dir.win("shown.cpp");
  struct {
    const char* name;
    uint32_t flags;
    int32_t line;
    int32_t result;
    std::vector<std::string> got;
  } const cases[] = {
      {"shown.cpp", 0x001, 2, 0, {full + " mode 1 line 2"}},
      {"shown.cpp", 0x001, -1, 0, {full + " mode 0 line 0"}},
      // A missing file that may not be made: the failure is answered and nothing is sent.
      {"missing.cpp", 0x001, 2, static_cast<int32_t>(0x80000008u), {}},
  };
  for (const auto& c : cases) {
    RecordingAgent agent;
    char* path = PathText(dir.win(c.name));
    EXPECT_EQ(Buffers()->OpenInAgent(&agent, &path, c.flags, c.line), c.result) << c.name;
    EXPECT_EQ(agent.got, c.got) << c.name << " " << c.line;
    GetAllocator()->Free(path);
  }
  // Without an agent the file is opened all the same.
  char* path = PathText(full);
  EXPECT_EQ(Buffers()->OpenInAgent(nullptr, &path, 0x001, 3), 0);
  GetAllocator()->Free(path);
  cEditBuffer* opened = linesrv::FindBuffer(full);
  ASSERT_NE(opened, nullptr);
  // Opened for showing, the buffer stays without a holder until a reference taken later goes.
  linesrv::AddRefBuffer(opened);
  linesrv::ReleaseBuffer(opened);
  EXPECT_EQ(linesrv::FindBuffer(full), nullptr);
}

TEST_F(EditorCore, TheSourceViewPutsTheCaretOnTheLocationsLine) {
  dir.write("lines.cpp", "1\r\n2\r\n3\r\n4\r\n");
  dir.write("other.cpp", "a\r\nb\r\n");
  const std::string full = dir.win("lines.cpp");
  cEditBuffer* buffer = linesrv::OpenBuffer(full);
  cEditBuffer* other = linesrv::OpenBuffer(dir.win("other.cpp"));
  ASSERT_NE(buffer, nullptr);
  ASSERT_NE(other, nullptr);
  const cFileSpec spec(cFileSpec::kFile, full.c_str());
  auto* view = new EditPV;
  ASSERT_EQ(view->CreateNormal(frame), 0);
  cEditPane* pane = view->Pane();
  ASSERT_NE(pane, nullptr);
  struct {
    long line;  // 0: a location without a line
    uint32_t cursor;
  } const steps[] = {{3, 2}, {0, 2}, {1, 0}, {99, 4}};
  for (const auto& s : steps) {
    cSrcLocation location;
    location.SetFile(spec);
    if (s.line) location.SetLine(s.line);
    cGotoLocationMsg msg;
    msg.location = &location;
    EXPECT_EQ(view->HandleMessage(&msg), 1);
    EXPECT_EQ(pane->Buffer(), buffer);
    EXPECT_EQ(pane->State().cursorLine, s.cursor) << s.line;
  }
  cSrcLocation here;
  ASSERT_TRUE(view->GetSrcLocation(&here));
  EXPECT_EQ(here.GetLine(), 5);
  // Another open file: the view shows its buffer from now on.
  cSrcLocation there;
  there.SetFile(cFileSpec(cFileSpec::kFile, dir.win("other.cpp").c_str()));
  there.SetLine(2);
  EXPECT_TRUE(view->ShowLocation(there));
  EXPECT_EQ(pane->Buffer(), other);
  EXPECT_EQ(pane->State().cursorLine, 1u);
  EXPECT_EQ(EditPV::Of(pane), view);
  DestroyWindow(view->GetWindow());
  EXPECT_EQ(EditPV::Of(pane), nullptr);
  delete view;
  linesrv::ReleaseBuffer(other);
  linesrv::ReleaseBuffer(buffer);
}

}  // namespace

// The application's file-lock table and notification holder, as the application object hands
// them out (interfaces 43 and 40): a lock reaches the buffers through the editor's sink.
struct LockingApp final : iUnknown {
  LockingApp() {
    SetAppObject(this);
    locks = std::make_unique<cFileLockTable>(this);
  }
  ~LockingApp() {
    locks.reset();
    SetAppObject(nullptr);
  }
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == kIidAppAdviseHolderId ? static_cast<iUnknown*>(&holder)
           : id == kIidFileLocks      ? static_cast<iUnknown*>(locks.get())
                                      : nullptr;
    return *out ? kQuillOk : kQuillNotAvailable;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  cNotifyHolder holder{this};
  std::unique_ptr<cFileLockTable> locks;
};

// What the application's listeners hear, one "kind path code" line an event, while it lives.
struct EventRecorder final : cNotifySinkBase {
  explicit EventRecorder(LockingApp& app) : app(app) { app.holder.Advise(this); }
  ~EventRecorder() { app.holder.Unadvise(this); }
  int32_t OnEvent(intptr_t kind, intptr_t path, intptr_t code) override {
    seen.push_back(std::to_string(kind) + " " + reinterpret_cast<const char*>(path) + " " + std::to_string(code));
    return kQuillOk;
  }
  LockingApp& app;
  std::vector<std::string> seen;
};

struct FieldsView final : iEditPaneView {
  void SetStatusField(int n, const std::string& text) override { fields[n] = text; }
  void SetStatusText(const std::string&) override {}
  std::map<int, std::string> fields;
};

TEST_F(EditorCore, ALockedFileRefusesTheUsersEditsWhileTheSpliceHoldingTheLockChangesIt) {
  ASSERT_TRUE(frame);
  LockingApp app;
  ASSERT_NE(app.locks, nullptr);
  app.holder.Advise(cEditorCore::AppSink());
  dir.write("locked.cpp", "one\r\n");
  const std::string full = dir.win("locked.cpp");
  cEditBuffer* buffer = linesrv::OpenBuffer(full);
  ASSERT_NE(buffer, nullptr);
  FieldsView fields;
  {
    cEditPane pane(&fields, buffer, frame);
    MoveWindow(pane.Window(), 0, 0, 280, 150, TRUE);
    ShowWindow(pane.Window(), SW_SHOW);
    ShowWindow(frame, SW_SHOW);
    pane.UpdateStatusFields(false);
    EXPECT_EQ(fields.fields[3], "");
    auto text = [&] { return buffer->Lines().First()->Text(); };
    {
      cBufferSplice splice;
      ASSERT_TRUE(splice.Open(full, false));
      // The lock's notice: the buffer is locked and its pane says so.
      EXPECT_TRUE(buffer->IsLocked());
      EXPECT_TRUE(buffer->IsReadOnly());
      EXPECT_EQ(fields.fields[3], "Lck");
      // The user's typing, undo and emptying are refused; the text stays.
      pane.MoveCursorTo(0, 0);
      pane.TypeCharacter('x');
      EXPECT_FALSE(ededit::TypeChar(*buffer, &pane.State(), 'y'));
      g_reports.clear();
      EXPECT_FALSE(buffer->EmptyContents());
      EXPECT_EQ(g_reports, std::vector<std::string>{"EmtpyContents on Locked buffer."});
      EXPECT_EQ(text(), "one");
      EXPECT_FALSE(buffer->IsModified());
      // Another writer's time stamp raises no question while the lock is held.
      dir.write("locked.cpp", "two\r\n");
      FILETIME later = {};
      SYSTEMTIME st = {2030, 1, 2, 1, 0, 0, 0, 0};
      SystemTimeToFileTime(&st, &later);
      HANDLE h = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      SetFileTime(h, nullptr, nullptr, &later);
      CloseHandle(h);
      EXPECT_FALSE(buffer->IsChangedOnDisk());
      // The splice itself may change the buffer: it holds the lock.
      EXPECT_FALSE(splice.IsBufferReadOnly());
      splice.extentStart = 0;
      splice.extentLength = 3;
      EXPECT_TRUE(splice.ReplaceWithText("spliced"));
      EXPECT_EQ(text(), "spliced");
    }
    // The splice let go: unlocked, editable again, and the disk change is seen again.
    for (MSG msg; PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&msg);
    EXPECT_FALSE(buffer->IsLocked());
    EXPECT_EQ(fields.fields[3], "");
    EXPECT_TRUE(buffer->IsChangedOnDisk());
    EXPECT_TRUE(ededit::TypeChar(*buffer, &pane.State(), 'z'));
    EXPECT_EQ(text(), "zspliced");
  }
  // A buffer opened while its file is locked comes up locked; one renamed onto a locked file too.
  dir.write("held.cpp", "held\r\n");
  const std::string held = dir.win("held.cpp");
  app.locks->Lock(cFileSpec(cFileSpec::kFile, held.c_str()), 0);
  cEditBuffer* second = linesrv::OpenBuffer(held);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->IsLocked());
  app.locks->Unlock(cFileSpec(cFileSpec::kFile, held.c_str()));
  EXPECT_FALSE(second->IsLocked());
  app.locks->Lock(cFileSpec(cFileSpec::kFile, dir.win("target.cpp").c_str()), 0);
  EXPECT_TRUE(linesrv::RenameBuffer(second, dir.win("target.cpp")));
  EXPECT_TRUE(second->IsLocked());
  app.locks->Unlock(cFileSpec(cFileSpec::kFile, dir.win("target.cpp").c_str()));
  second->SetModified(false);
  buffer->SetModified(false);
  linesrv::ReleaseBuffer(second);
  linesrv::ReleaseBuffer(buffer);
  app.holder.Unadvise(cEditorCore::AppSink());
}

// Taking another program's text for a buffer drops what the listeners were told of it: they
// hear the buffer is clean again once, whether it had changes (its reload says so) or not (the
// question does); a declined reload tells them nothing. Undoing back to the loaded text does too.
TEST_F(EditorCore, AReloadFromDiskOrAnUndoToTheLoadedTextTellsTheListenersTheBufferIsClean) {
  LockingApp app;
  EventRecorder recorder(app);
  dir.write("reload.cpp", "one\r\n");
  const std::string full = dir.win("reload.cpp");
  cEditBuffer* buffer = linesrv::OpenBuffer(full);
  ASSERT_NE(buffer, nullptr);
  const std::string clean = "1 " + full + " 3", modified = "1 " + full + " 1";
  struct {
    bool change;
    int answer;
    std::vector<std::string> heard;
  } const cases[] = {
      {false, IDYES, {clean}},
      {true, IDNO, {modified}},
      {false, IDYES, {clean}},  // still modified from the case before
      {true, IDYES, {modified, clean}},
      {false, IDNO, {}},
  };
  for (const auto& c : cases) {
    recorder.seen.clear();
    if (c.change) {
      buffer->Lines().SetText(buffer->Lines().First(), "mine", 4);
      buffer->NoteChange();
    }
    const std::string question = "Another application has modified the file '" + full + "'. " +
                                 (buffer->IsModified() ? "The file has also been changed in memory. " : "") +
                                 "Do you want to reload the file from disk?";
    pf::user::ClearMessageBoxAnswers();
    pf::user::QueueMessageBoxAnswer("Editor", question, c.answer);
    EXPECT_EQ(cEditPane::AskAndReload(buffer, nullptr), c.answer == IDYES);
    EXPECT_EQ(pf::user::PendingMessageBoxAnswers(), 0);
    EXPECT_EQ(recorder.seen, c.heard) << c.change << " " << c.answer;
  }
  pf::user::ClearMessageBoxAnswers();
  // Undoing every change since the load is the clean text again: announced so, and the next
  // change is announced once more.
  recorder.seen.clear();
  cEditPaneState pane;
  ASSERT_TRUE(ededit::TypeChar(*buffer, &pane, 'a'));
  ASSERT_TRUE(ededit::TypeChar(*buffer, &pane, 'b'));
  EXPECT_EQ(recorder.seen, std::vector<std::string>{modified});
  while (buffer->IsModified() && buffer->Lines().Undo().RecordCount()) ededit::UndoGroup(*buffer, &pane);
  EXPECT_FALSE(buffer->IsModified());
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{modified, clean}));
  ASSERT_TRUE(ededit::TypeChar(*buffer, &pane, 'c'));
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{modified, clean, modified}));
  linesrv::ReleaseBuffer(buffer);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{modified, clean, modified, clean, "1 " + full + " 6"}));
}

// Each save tells the listeners the text is on disk, and the first change after it is announced
// again: a listener that reparses a changed file hears of every edit that a save writes.
TEST_F(EditorCore, TheFirstChangeAfterASaveIsAnnouncedAgain) {
  LockingApp app;
  EventRecorder recorder(app);
  dir.write("saved.cpp", "one\r\n");
  const std::string full = dir.win("saved.cpp");
  cEditBuffer* buffer = linesrv::OpenBuffer(full);
  ASSERT_NE(buffer, nullptr);
  const std::string saved = "1 " + full + " 0", modified = "1 " + full + " 1";
  cEditPaneState pane;
  std::vector<std::string> expected;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(ededit::TypeChar(*buffer, &pane, 'a'));
    ASSERT_TRUE(ededit::TypeChar(*buffer, &pane, 'b'));
    ASSERT_TRUE(buffer->SaveBuffer());
    expected.insert(expected.end(), {modified, saved});
    EXPECT_EQ(recorder.seen, expected) << round;
  }
  linesrv::ReleaseBuffer(buffer);
}

// The colour scheme and its font styles as the application hands them out (interfaces 6 and 7).
struct SchemeApp final : iUnknown {
  SchemeApp() { SetAppObject(this); }
  ~SchemeApp() { SetAppObject(nullptr); }
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == kIidColorSchemeId ? static_cast<iUnknown*>(static_cast<iColorScheme*>(&scheme))
           : id == kIidFontStyles  ? static_cast<iUnknown*>(static_cast<iFontStyles*>(&styles))
                                   : nullptr;
    return *out ? kQuillOk : kQuillNotAvailable;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  cColorScheme scheme{this};
  cFontStyles styles{this};
};

TEST_F(EditorCore, TheDisplayTakesTheSchemesColoursAndStylesAndTheRecordsTextFont) {
  ASSERT_TRUE(frame);
  const COLORREF defaults[] = {EditColour(kEdColComment), EditColour(kEdColKeyword)};
  SchemeApp app;
  cEditBuffer buffer;
  texttest::FillLines(buffer, {"x"});
  cEditPane pane(&view, &buffer, frame);
  ShowWindow(pane.Window(), SW_SHOW);
  // The scheme's words reach the display at its start and when the display options change.
  app.scheme.SetColor8(RGB(1, 2, 3));
  cEditPane::StartDisplay();
  EXPECT_EQ(EditColour(kEdColComment), RGB(1, 2, 3));
  // The application reads the options file after the display started: the first pane made then
  // takes the scheme's words again.
  app.scheme.SetColor8(RGB(4, 5, 6));
  EXPECT_EQ(EditColour(kEdColComment), RGB(1, 2, 3));
  { cEditPane later(&view, &buffer, frame); }
  EXPECT_EQ(EditColour(kEdColComment), RGB(4, 5, 6));
  // Later changes come with the change notice, not with new panes.
  app.scheme.SetColor8(RGB(7, 8, 9));
  { cEditPane another(&view, &buffer, frame); }
  EXPECT_EQ(EditColour(kEdColComment), RGB(4, 5, 6));
  struct {
    uint32_t bits;
    bool colours, styles;
  } const changes[] = {{0x20, false, false}, {1, true, false}, {2, true, false}, {4, false, true}, {8, false, true}};
  uint32_t round = 0;
  for (const auto& c : changes) {
    ++round;
    app.scheme.SetColor9(RGB(0, 0, round));
    app.styles.SetStyle2(round % 3 + 1);
    const COLORREF before = EditColour(kEdColKeyword);
    const uint32_t styleBefore = EditStyle(kEdStyleKeyword);
    cEditorCore::AppSink()->OnChange(c.bits);
    EXPECT_EQ(EditColour(kEdColKeyword), c.colours ? RGB(0, 0, round) : before) << c.bits;
    EXPECT_EQ(EditStyle(kEdStyleKeyword), c.styles ? round % 3 + 1 : styleBefore) << c.bits;
  }
  app.styles.SetStyle2(0);
  cEditorCore::AppSink()->OnChange(0xc);
  // The record's text font: a named face of 20 points gives taller cells than the stock font, and
  // the panes answer for it.
  sEditorState before;
  EditorState().GetState(&before);
  const cFontDesc original = before.textFont;
  EditorState().SetTextFont(cFontDesc());
  const int stockHeight = cEditPane::LineHeight();
  cFontDesc big;
  big.Set(cFontDesc::kNamed, "Courier New", 20, 0, 1);
  EditorState().SetTextFont(big);
  EXPECT_GT(cEditPane::LineHeight(), stockHeight);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(pane.Window(), WM_GETFONT, 0, 0)), cEditPane::TextFont());
  const panetext::sPaneGeometry measured = panetext::MeasurePaneGeometry(pane.Window());
  EXPECT_EQ(measured.lineHeight, cEditPane::LineHeight());
  EXPECT_EQ(measured.charWidth, cEditPane::CharWidth());
  // A description without a font falls back to the stock one.
  EditorState().SetTextFont(cFontDesc());
  EXPECT_EQ(cEditPane::LineHeight(), stockHeight);
  EditorState().SetTextFont(original);
  // Back to what the other tests expect.
  app.scheme.SetColor8(defaults[0]);
  app.scheme.SetColor9(defaults[1]);
  app.styles.SetStyle2(0);
  cEditPane::DisplayOptionsChanged(0xf);
}

namespace {

std::vector<std::string> MenuItems(HMENU menu) {
  std::vector<std::string> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[128] = "";
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    std::string item = (state & MF_SEPARATOR) ? std::string("-") : std::to_string(GetMenuItemID(menu, i)) + " " + text;
    if (state & MF_GRAYED) item += " (grey)";
    if (state & MF_CHECKED) item += " (checked)";
    items.push_back(item);
  }
  return items;
}

}  // namespace

// Slot 8: the items from the position on give way to a separator and at most four recent files,
// numbered, long paths shortened; a missing file is greyed unless a buffer has it open.
TEST_F(EditorCore, RecentFilesReplaceTheMenuFromThePosition) {
  const std::string ini = dir.win("quill.ini");
  edbufcmd::SetHistoryIniFile(ini);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "&New");
  AppendMenuA(menu, MF_STRING, 2, "E&xit");
  AppendMenuA(menu, MF_STRING, 3, "stale");
  // An empty history: only the removal.
  Buffers()->FillRecentFiles(menu, 2);
  EXPECT_EQ(MenuItems(menu), (std::vector<std::string>{"1 &New", "2 E&xit"}));

  dir.write("kept.cpp", "1\r\n");
  const std::string kept = dir.win("kept.cpp"), gone = dir.win("gone.cpp"), openGone = dir.win("open.cpp");
  const std::string longName = dir.win("a_directory_with_a_long_name\\another_one\\file.cpp");
  for (const std::string& path : {dir.win("fifth.cpp"), longName, openGone, gone, kept}) edbufcmd::RememberFile(path);
  cEditBuffer open;
  open.SetPath(openGone);
  Buffers()->FillRecentFiles(menu, 2);
  const std::vector<std::string> items = MenuItems(menu);
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[2], "-");
  EXPECT_EQ(items[3], "4354 &1 " + kept);
  EXPECT_EQ(items[4], "4355 &2 " + gone + " (grey)");
  EXPECT_EQ(items[5], "4356 &3 " + openGone);
  cStr shortened(longName.c_str());
  CompactPath(shortened, 40, 0, 0);
  EXPECT_NE(std::string(shortened.GetText()), longName);
  EXPECT_EQ(items[6], "4357 &4 " + std::string(shortened.GetText()) + " (grey)");
  // Filled again from its own separator: the same list, not a second one.
  Buffers()->FillRecentFiles(menu, 2);
  EXPECT_EQ(MenuItems(menu), items);
  DestroyMenu(menu);
  edbufcmd::SetHistoryIniFile("quill.ini");
}

// Slot 9: one numbered item per edit pane that shows a buffer, in creation order, the current
// pane's checked; the buffer-pane commands take the panes in the same order.
TEST_F(EditorCore, BufferWindowsListThePanesInCreationOrder) {
  cEditBuffer file, untitled;
  file.SetPath("C:\\work\\prog.cpp");
  untitled.SetUntitledNumber(2);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 226, "&Windows...");
  Buffers()->FillBufferWindows(menu, 1);
  EXPECT_EQ(MenuItems(menu), (std::vector<std::string>{"226 &Windows..."}));
  {
    cEditPane filePane(&view, &file, frame), untitledPane(&view, &untitled, frame);
    untitledPane.MakeCurrent();
    Buffers()->FillBufferWindows(menu, 1);
    EXPECT_EQ(MenuItems(menu), (std::vector<std::string>{"226 &Windows...", "-", "4358 &1 C:\\work\\prog.cpp",
                                                         "4359 &2 " + untitledPane.Title() + " (checked)"}));
    EXPECT_EQ(edbufmenu::BufferPanes(), (std::vector<cEditPane*>{&filePane, &untitledPane}));
  }
  DestroyMenu(menu);
}

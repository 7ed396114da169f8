// Recording a macro from typed characters and a verb run through its key, storing it as the
// default macro, and playing it back into a fresh text pane with the real scripting kit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ebwrec.h"
#include "keymgr.h"
#include "macroman.h"
#include "pf/module.h"
#include "pfi/uidriver.h"
#include "pftest.h"
#include "verbexec.h"

namespace {

// The text pane of the test: what it was typed, and the typing path's hand-over to the recorder.
std::string g_rcPaneText;

LRESULT CALLBACK RcPaneProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR && wp >= 0x20) {
    if (cMacroRecorder* recorder = TheMacroRecorder()) recorder->RecordKey(static_cast<char>(wp));
    g_rcPaneText += static_cast<char>(wp);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

struct RcCalls {
  std::vector<int> lines;
  static void Toggle(void*, cVerbRequest*) { ToggleRecording(nullptr); }
  static void Play(void*, cVerbRequest*) { PlayDefaultMacro(); }
  // GotoLine asks for its line when a call brings none, and attaches the answer to the call.
  static void GotoLine(void* self, cVerbRequest* r) {
    if (!r->args) {
      r->args = new cArgs;
      r->args->AddInt(12);
    }
    int line = 0;
    r->args->GetInt(0, line);
    static_cast<RcCalls*>(self)->lines.push_back(line);
  }
};

class RcVerbSet : public cVerbSet {
 public:
  RcVerbSet(uint32_t table, const sVerbHandler* handlers, RcCalls* calls)
      : cVerbSet(table, pf::ThisModule(), handlers), m_calls(calls) {}
  void* GetHandlerObject() override { return m_calls; }

 private:
  RcCalls* m_calls;
};

constexpr sVerbHandler kRcAppHandlers[] = {
    {107, &RcCalls::Toggle, nullptr}, {109, &RcCalls::Play, nullptr}, {0, nullptr, nullptr}};
constexpr sVerbHandler kRcTextHandlers[] = {{1235, &RcCalls::GotoLine, nullptr}, {0, nullptr, nullptr}};

struct RcRecording : ::testing::Test {
  RcRecording()
      : app(201, kRcAppHandlers, &calls), text(205, kRcTextHandlers, &calls), kit(pftest::ProgramDir()),
        macros(dir.win("")) {
    executor.RegisterVerbSet(&text);
    executor.RegisterVerbSet(&app);
  }
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RcPaneProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RcPane";
    RegisterClassA(&wc);
    pane = CreateWindowExA(0, "RcPane", "text", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                           wc.hInstance, nullptr);
    SetFocus(pane);
    g_rcPaneText.clear();
    keys.GlobalSet()->AssignVerb({0x0247}, 1235);  // Ctrl+G runs TextGotoLine
  }
  void TearDown() override {
    DestroyWindow(pane);
    UnregisterClassA("RcPane", GetModuleHandleA(nullptr));
  }
  void Loop() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (keys.ProcessKeyMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  pftest::TempDir dir;
  RcCalls calls;
  RcVerbSet app, text;
  cVerbExecutor executor;
  cScriptKitHolder kit;
  cMacroManager macros;
  cKeyBindingManager keys;
  HWND pane = nullptr;
};

TEST_F(RcRecording, TypedCharactersAndAKeyedVerbBecomeTheDefaultMacroThatPlaysBack) {
  macros.ResetDefaultMacro();  // an earlier default macro: the user is asked
  pf::uidriver::AnswerMessageBox("", "Record over existing default macro?", IDOK);
  EXPECT_EQ(executor.ExecuteVerb(107, nullptr), 2u);
  cMacroRecorder* recorder = TheMacroRecorder();
  ASSERT_TRUE(recorder);
  EXPECT_EQ(recorder->GetMode(), kRecorderRecording);
  pf::uidriver::Type("a(");
  pf::uidriver::Key('G', pf::uidriver::kCtrl);
  Loop();
  EXPECT_EQ(g_rcPaneText, "a(");
  EXPECT_EQ(calls.lines, std::vector<int>{12});
  EXPECT_EQ(executor.ExecuteVerb(107, nullptr), 2u);
  EXPECT_EQ(recorder->GetMode(), kRecorderIdle);

  // default.mac: format 258, the source as recorded, then the image a fresh compile gives.
  const std::string source = "sub main()\r\n\tSendKeys \"a\"\r\n\tSendKeys \"{(}\"\r\n\tTextGotoLine 12\r\nend sub\r\n";
  std::string bytes = dir.read("default.mac");
  ASSERT_GT(bytes.size(), 37 + source.size());
  std::string header = bytes.substr(0, 2) + bytes.substr(14, 4) + bytes.substr(18, 2);
  std::string size(4, '\0');
  uint32_t n = static_cast<uint32_t>(source.size() + 1);
  for (int i = 0; i < 4; ++i) size[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  EXPECT_EQ(header, std::string("\x02\x01", 2) + size + std::string("\x09\x00", 2));
  EXPECT_EQ(bytes.substr(20, 9), "<Default>");
  EXPECT_EQ(bytes.substr(33, source.size() + 1), source + std::string(1, '\0'));
  cMacroScript fresh;
  ASSERT_EQ(fresh.SetSource(source.c_str(), false), 0);
  std::string image;
  for (int i = 0; i < 3; ++i)
    image.append(static_cast<const char*>(fresh.Image().blocks[i]), fresh.Image().sizes[i]);
  EXPECT_EQ(bytes.substr(33 + source.size() + 1), image);

  // Played on a new buffer: the characters arrive and the verb runs with its recorded line.
  g_rcPaneText.clear();
  calls.lines.clear();
  EXPECT_TRUE(CanPlayDefaultMacro());
  EXPECT_EQ(executor.ExecuteVerb(109, nullptr), 2u);
  Loop();
  EXPECT_EQ(g_rcPaneText, "a(");
  EXPECT_EQ(calls.lines, std::vector<int>{12});
}

// The empty default macro made at start-up cannot be played; a default macro with a body can,
// also after it was read back from its file.
TEST_F(RcRecording, PlayDefaultIsGreyWhileTheDefaultMacroIsEmpty) {
  macros.ResetDefaultMacro();
  EXPECT_FALSE(CanPlayDefaultMacro());
  const struct {
    const char* body;
    bool playable;
  } cases[] = {
      {"", false},
      {"' nothing yet\r\n\r\n", false},
      {"\tSendKeys \"a\"\r\n", true},
      {"\tTextGotoLine 12 ' the line\r\n", true},
  };
  for (const auto& c : cases) {
    auto* script = new cMacroScript;
    ASSERT_EQ(script->SetSource(c.body, true), 0) << c.body;
    macros.SetDefaultMacro(script, true);
    EXPECT_EQ(CanPlayDefaultMacro(), c.playable) << c.body;
    ASSERT_TRUE(script->Save(dir.win("").c_str(), true));
    cMacroScript reread;
    reread.SetFileName(script->GetFileName().c_str());
    ASSERT_TRUE(reread.Load(dir.win("").c_str(), false)) << c.body;
    EXPECT_EQ(!reread.IsEmptyMain(), c.playable) << "read back: " << c.body;
  }
  // A second procedure is something to run.
  cMacroScript two;
  ASSERT_EQ(two.SetSource("sub main()\r\nend sub\r\nsub OnStart()\r\n\tSendKeys \"a\"\r\nend sub\r\n", false), 0);
  EXPECT_FALSE(two.IsEmptyMain());
}

TEST(RcRecorder, StatesAndTheLinesTheyRecord) {
  cMacroRecorder recorder;
  EXPECT_FALSE(recorder.Pause());
  EXPECT_FALSE(recorder.Resume());
  EXPECT_EQ(recorder.Stop(), nullptr);
  ASSERT_TRUE(recorder.Start());
  for (char c : std::string("{}\"+x")) recorder.RecordKey(c);
  cArgs args;
  args.AddString("a\"b");
  args.AddInt(7);
  recorder.RecordVerb(&args, "TextFind");
  cArgs empty;
  empty.AddString("");
  recorder.RecordVerb(&empty, "OpenText");
  recorder.RecordVerb(nullptr, "AppAbout");
  EXPECT_FALSE(recorder.Start());  // already recording: the text stays
  recorder.Pause();
  EXPECT_FALSE(recorder.RecordKey('z'));
  EXPECT_EQ(recorder.RecordLine("Rem paused"), 0);
  recorder.Resume();
  EXPECT_EQ(recorder.Text(),
            "\tSendKeys \"{{}\"\r\n\tSendKeys \"{}}\"\r\n\tSendKeys \"\"\"\"\r\n\tSendKeys \"{+}\"\r\n\tSendKeys \"x\"\r\n"
            "\tTextFind \"a\"\"b\", 7\r\n\tOpenText \"\"\r\n\tAppAbout \r\n\tRem paused\r\n");
}

}  // namespace

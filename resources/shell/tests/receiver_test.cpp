// The environment's commands against a recording host: answers, the settings living for one
// opening only, the one argument slot, the flush handshake, the modal refusal, the exit rules and
// payloads that are not terminated where they should be.
#include "atelier/receiver.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using atelier::CShellReceiver;

// Stands in for the program's side of the commands. Work is logged in calls in the order it
// happens, so a test can compare whole sequences, and deferred codes go to posted, where they wait
// until a test pumps them. The flags are set before a command is sent to steer refusals, failures
// and exceptions.
struct Host : atelier::ShellCommandHost {
  int modal = 0;
  bool byEnvironment = true;
  bool documentsStay = false;  // the user cancels the exit's save question
  bool throwOnExit = false;
  bool openSucceeds = true;
  bool throwOnOpen = false;
  std::vector<std::string> calls;
  std::deque<int> posted;

  int ModalCounter() const override { return modal; }
  void Beep() override { calls.push_back("beep"); }
  bool StartedByEnvironment() const override { return byEnvironment; }
  bool OpenDocumentForCommand(const std::string& path, int platform, const std::string& include,
                          const std::string& defines) override {
    calls.push_back("open " + path + " " + std::to_string(platform) + " [" + include + "] [" + defines + "]");
    // Thrown after the call is logged, so a test still sees the attempted opening in calls.
    if (throwOnOpen) throw std::runtime_error("open");
    return openSucceeds;
  }
  void OpenDialogForCommand(int platform, const std::string& include, const std::string& defines) override {
    calls.push_back("dialog " + std::to_string(platform) + " [" + include + "] [" + defines + "]");
  }
  bool FindProjectScript(const std::string& project, std::string& script) override {
    // The project's name picks the outcome: a path containing EMPTY has no script, and other paths
    // yield the same fixed APP.RC.
    if (project.find("EMPTY") != std::string::npos) return false;
    script = "C:\\PRJ\\APP.RC";
    return true;
  }
  bool FileExists(const std::string& path) override { return path.find("MISSING") == std::string::npos; }
  void CreateResourceInActiveDocument() override { calls.push_back("create resource"); }
  long OpenForEnvironment(const std::string& path, long id) override {
    calls.push_back("resource " + path + " " + std::to_string(id));
    // A nonzero value distinct from the refusal's 0, so a test can tell that the host's own answer
    // was passed back.
    return 7;
  }
  void PostPreferencesCommand() override { calls.push_back("preferences"); }
  void ForegroundMainWindow() override { calls.push_back("foreground"); }
  void RunExitCommand() override {
    // Thrown before logging, unlike the opening above, so a failed exit leaves no "exit" entry.
    if (throwOnExit) throw std::runtime_error("exit");
    calls.push_back("exit");
  }
  // A nonzero modal counter also reports documents as open.
  bool HasOpenDocuments() override { return documentsStay || modal != 0; }
  void PostQuit() override { calls.push_back("quit"); }
  void SendMinimize() override { calls.push_back("minimise"); }
  void SendQueryOpenAndRestore() override { calls.push_back("query open, restore"); }
  void SaveAllForCommand(bool ask) override { calls.push_back(ask ? "save all, asking" : "save all"); }
  void PostDeferred(int code) override { posted.push_back(code); }
};

// Ties one receiver to one host and one argument slot. The host must be declared before the
// receiver, which is constructed from it. Sending and pumping are separate steps, so a test can
// change the host or send more commands between a command's arrival and its deferred work.
struct Fixture {
  Host host;
  CShellReceiver receiver{host};
  std::string slot;

  // The size counts the terminating NUL, as a well-behaved sender would; a null text goes with
  // size 0.
  LRESULT Send(int code, const char* text) { return receiver.OnCopyData(code, text, text ? std::strlen(text) + 1 : 0, slot); }
  // The main window's queue runs its posted deferred commands.
  void Pump() {
    while (!host.posted.empty()) {
      const int code = host.posted.front();
      // Removed before it runs, so a code posted by the handler itself joins the queue cleanly and
      // is run by the same loop.
      host.posted.pop_front();
      receiver.OnDeferredCommand(code, slot);
    }
  }
};

// Codes that answer 1 here also post themselves once and do no work yet; the others post nothing.
// Code 13 answers 2 because no flush is pending, and the unknown codes 15 and -1 answer 0 without
// effect. Code 9 has its own table in ExitRules.
TEST(ShellReceiver, AnswersAndImmediateWorkByCode) {
  struct Case {
    int code;
    const char* text;
    LRESULT answer;
    size_t posted;
    const char* call;  // what ran at once, "" for nothing
  } cases[] = {
      {0, "C:\\INC", 0, 0, ""},     {1, "_DEBUG", 0, 0, ""},       {2, "1", 0, 0, ""},
      {3, "A.RES", 1, 1, ""},       {4, nullptr, 1, 1, ""},         {5, "A.RES", 0, 0, ""},
      {6, "A.RES", 1, 1, ""},       {7, "A.RES", 1, 1, ""},         {8, nullptr, 0, 0, "preferences"},
      {10, nullptr, 0, 0, "minimise"}, {11, nullptr, 0, 0, "query open, restore"},
      {12, "", 1, 1, ""},           {13, nullptr, 2, 0, ""},        {14, "", 1, 1, ""},
      {15, "x", 0, 0, ""},          {-1, nullptr, 0, 0, ""},
  };
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_EQ(f.Send(c.code, c.text), c.answer) << c.code;
    EXPECT_EQ(f.host.posted.size(), c.posted) << c.code;
    if (c.posted) {
      // Guarded by the count, since front() on an empty deque is undefined.
      EXPECT_EQ(f.host.posted.front(), c.code);
    }
    EXPECT_EQ(f.host.calls.empty() ? std::string() : f.host.calls.front(), c.call) << c.code;
  }
}

// '2' gives 3, '1' gives 1, and anything else, including empty or null text, gives 2. "12" gives 1
// because the second character is ignored. The value 0 is what openings receive when code 2 was
// not sent.
TEST(ShellReceiver, Set32BitByFirstCharacter) {
  struct Case {
    const char* text;
    int platform;
  } cases[] = {{"2", 3}, {"1", 1}, {"0", 2}, {"", 2}, {nullptr, 2}, {"12", 1}, {"x", 2}};
  for (const Case& c : cases) {
    Fixture f;
    f.Send(2, c.text);
    EXPECT_EQ(f.receiver.Platform(), c.platform) << (c.text ? c.text : "(none)");
  }
}

TEST(ShellReceiver, SettingsServeTheNextOpeningOnly) {
  Fixture f;
  f.Send(0, "C:\\INC");
  f.Send(1, "_DEBUG");
  f.Send(2, "2");
  f.Send(3, "C:\\A.RES");
  f.Pump();
  // Sent after the first opening has run, because that is when the settings are emptied: A.RES
  // gets platform 3 and both texts, B.RES gets 0 and two empty strings.
  f.Send(3, "C:\\B.RES");
  f.Pump();
  ASSERT_EQ(f.host.calls.size(), 2u);
  EXPECT_EQ(f.host.calls[0], "open C:\\A.RES 3 [C:\\INC] [_DEBUG]");
  EXPECT_EQ(f.host.calls[1], "open C:\\B.RES 0 [] []");

  // The dialog and a refused opening empty them as well.
  f.host.calls.clear();
  f.Send(0, "X");
  f.Send(4, nullptr);
  f.Pump();
  // The opening of C.RES now ends in a beep. "Y" must be dropped with it, otherwise it would turn
  // up as the defines of D.RES.
  f.host.modal = 1;
  f.Send(1, "Y");
  f.Send(7, "C:\\C.RES");
  f.Pump();
  f.host.modal = 0;
  f.Send(3, "C:\\D.RES");
  f.Pump();
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"dialog 0 [X] []", "beep", "open C:\\D.RES 0 [] []"}));
}

TEST(ShellReceiver, TwoDeferredCommandsShareTheSecondArgument) {
  Fixture f;
  f.Send(3, "C:\\FIRST.RES");
  f.Send(7, "C:\\SECOND.RES");
  f.Pump();
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"open C:\\SECOND.RES 0 [] []", "open C:\\SECOND.RES 0 [] []"}));
}

// Code 13 polls the flush state: 2 means nothing is outstanding, 1 means a save is posted but has
// not run. Polling does not change the state, so a sender can repeat it until it reads 2.
TEST(ShellReceiver, FlushHandshake) {
  Fixture f;
  EXPECT_EQ(f.Send(13, nullptr), 2);  // before any flush
  EXPECT_EQ(f.Send(12, ""), 1);
  EXPECT_EQ(f.Send(13, nullptr), 1);
  EXPECT_EQ(f.Send(13, nullptr), 1);
  f.Pump();
  EXPECT_EQ(f.Send(13, nullptr), 2);
  EXPECT_EQ(f.host.calls, std::vector<std::string>{"save all"});

  // The asking flush; the save runs in a modal state as well, and the state still reaches 2.
  f.host.calls.clear();
  f.host.modal = 1;
  EXPECT_EQ(f.Send(14, ""), 1);
  EXPECT_EQ(f.Send(13, nullptr), 1);
  f.Pump();
  EXPECT_EQ(f.Send(13, nullptr), 2);
  EXPECT_EQ(f.host.calls, std::vector<std::string>{"save all, asking"});

  // A second flush while one is pending saves again.
  f.host.calls.clear();
  f.Send(12, "");
  f.Send(12, "");
  f.Pump();
  EXPECT_EQ(f.host.calls.size(), 2u);
  EXPECT_EQ(f.receiver.GetFlushState(), 2);
}

// A .PRJ extension, in any case, is replaced by the script the host finds for the project; another
// path is used as it stands if the file exists. Without a script or a file nothing is called, not
// even a beep. In PRJ.D\APP the dot belongs to the directory. The resource is created only after a
// successful opening, so BAD.RES stops at "open".
TEST(ShellReceiver, NewResourceByProjectOrExistingFile) {
  struct Case {
    const char* path;
    bool opens;
    std::vector<std::string> calls;
  } cases[] = {
      {"C:\\PRJ\\HELLO.PRJ", true, {"open C:\\PRJ\\APP.RC 0 [] []", "create resource"}},
      {"C:\\PRJ\\hello.Prj", true, {"open C:\\PRJ\\APP.RC 0 [] []", "create resource"}},
      {"C:\\PRJ\\EMPTY.PRJ", true, {}},
      {"C:\\PRJ\\APP.RC", true, {"open C:\\PRJ\\APP.RC 0 [] []", "create resource"}},
      {"C:\\PRJ\\MISSING.RC", true, {}},
      {"C:\\PRJ.D\\APP", true, {"open C:\\PRJ.D\\APP 0 [] []", "create resource"}},
      {"C:\\PRJ\\BAD.RES", false, {"open C:\\PRJ\\BAD.RES 0 [] []"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.host.openSucceeds = c.opens;
    f.Send(6, c.path);
    f.Pump();
    EXPECT_EQ(f.host.calls, c.calls) << c.path;
  }
}

// Exit runs during the send, so no pump is needed. Answer 1 means the shell stays: documents are
// still open, a modal state turned the exit into a beep, or the exit threw. In the throwing row
// documentsStay is false, so the 1 comes from the exception alone. A shell not started by the
// environment answers 0 and does nothing.
TEST(ShellReceiver, ExitRules) {
  struct Case {
    bool byEnvironment;
    int modal;
    bool documentsStay;
    bool throws;
    LRESULT answer;
    std::vector<std::string> calls;
  } cases[] = {
      {false, 0, false, false, 0, {}},
      {true, 0, false, false, 0, {"foreground", "exit", "quit"}},
      {true, 0, true, false, 1, {"foreground", "exit"}},
      {true, 1, true, false, 1, {"foreground", "beep"}},
      {true, 0, false, true, 1, {"foreground"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.host.byEnvironment = c.byEnvironment;
    f.host.modal = c.modal;
    f.host.documentsStay = c.documentsStay;
    f.host.throwOnExit = c.throws;
    EXPECT_EQ(f.Send(9, nullptr), c.answer);
    EXPECT_EQ(f.host.calls, c.calls);
  }
  // Minimise and restore only for the environment's shell.
  Fixture alone;
  alone.host.byEnvironment = false;
  alone.Send(10, nullptr);
  alone.Send(11, nullptr);
  EXPECT_TRUE(alone.host.calls.empty());
}

// The first opening gets platform 1 and the include path, then throws. B.RES must still see 0 and
// empty texts, which shows that the emptying does not depend on the opening returning normally.
TEST(ShellReceiver, AnExceptionInsideAnOpeningIsDroppedAndTheSettingsStillGo) {
  Fixture f;
  f.host.throwOnOpen = true;
  f.Send(0, "C:\\INC");
  f.Send(2, "1");
  f.Send(6, "C:\\APP.RC");  // the Create Resource step is not reached
  f.Pump();
  f.host.throwOnOpen = false;
  f.Send(3, "C:\\B.RES");
  f.Pump();
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"open C:\\APP.RC 1 [C:\\INC] []", "open C:\\B.RES 0 [] []"}));
}

TEST(ShellReceiver, ModalStateRefusesSettingsAndResourceOpening) {
  Fixture f;
  f.host.modal = 2;
  EXPECT_EQ(f.Send(8, nullptr), 0);
  EXPECT_EQ(f.receiver.OnOpenResource("C:\\A.RES", 5), 0);
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"beep", "beep"}));
  f.host.modal = 0;
  EXPECT_EQ(f.receiver.OnOpenResource("C:\\A.RES", 5), 7);
}

// The text ends at the first NUL or at the given size, whichever comes first, and a null pointer
// gives an empty text whatever the size. Rows with an embedded NUL pass an explicit length, as the
// plain std::string constructor would cut them there.
TEST(ShellReceiver, PayloadIsBoundedByItsSize) {
  struct Case {
    std::string bytes;
    std::size_t size;
    std::string text;
  } cases[] = {
      {std::string("ABC\0DEF", 7), 7, "ABC"},  // stops at the first NUL
      {"ABCDEF", 3, "ABC"},                     // no NUL within the size: the size bounds it
      {"ABC", 0, ""},                           // size 0 is no text
      {std::string("\0X", 2), 2, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(atelier::CommandArgument(c.bytes.data(), c.size), c.text);
  EXPECT_EQ(atelier::CommandArgument(nullptr, 10), "");

  Fixture f;
  const char unterminated[4] = {'C', ':', '\\', 'X'};
  // Bypasses Send, whose strlen would read past this unterminated array.
  f.receiver.OnCopyData(3, unterminated, sizeof unterminated, f.slot);
  f.Pump();
  EXPECT_EQ(f.host.calls, std::vector<std::string>{"open C:\\X 0 [] []"});
}

// ---- Requests to the environment's class wizard ----

using atelier::ClassWizardPayload;
using atelier::LocateEnvironmentWindow;
using atelier::SendClassWizardSignal;
using atelier::SendToEnvironment;

// What the window procedure saw in the last WM_COPYDATA. hadData keeps a null pointer apart from
// an empty block, and the bytes are copied because the sender's data is valid only while the
// message is handled.
struct CopyDataSeen {
  WPARAM wParam = 0;
  ULONG_PTR code = 0;
  bool hadData = false;
  std::string bytes;
  int count = 0;
};
// Global because a window procedure is a plain callback with no access to a test's locals.
CopyDataSeen g_seen;

LRESULT CALLBACK EnvironmentProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    g_seen.wParam = wp;
    g_seen.code = record->dwData;
    g_seen.hadData = record->lpData != nullptr;
    g_seen.bytes = record->lpData ? std::string(static_cast<const char*>(record->lpData), record->cbData) : "";
    ++g_seen.count;
    return 1;
  }
  // Creation messages must reach the default handler, or CreateWindowA would fail.
  return DefWindowProcA(w, msg, wp, lp);
}

TEST(ClassWizardRequests, GoToTheEnvironmentsWindowWithTheTwoTexts) {
  // Both texts keep their NUL, even an empty one: 9 + 1 + 6 + 1 = 17 bytes, and 9 + 1 + 0 + 1 =
  // 11.
  EXPECT_EQ(ClassWizardPayload("IDD_ABOUT", "IDC_OK"), std::string("IDD_ABOUT\0IDC_OK\0", 17));
  EXPECT_EQ(ClassWizardPayload("IDD_ABOUT", ""), std::string("IDD_ABOUT\0\0", 11));
  // None yet: nothing is sent.
  EXPECT_FALSE(SendClassWizardSignal());
  WNDCLASSA wc{};
  wc.lpfnWndProc = EnvironmentProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Peerline Dbgr Class";
  RegisterClassA(&wc);
  // The class alone is not enough: the title must begin with the whole "Vantorix C++".
  HWND other = CreateWindowA("Peerline Dbgr Class", "Vantorix C+", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                             wc.hInstance, nullptr);
  EXPECT_EQ(LocateEnvironmentWindow(), nullptr);
  HWND environment = CreateWindowA("Peerline Dbgr Class", "Vantorix C++ - DEMO.PRJ", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                   100, nullptr, nullptr, wc.hInstance, nullptr);
  // The near-miss window of the same class still exists here, so the lookup has to choose by
  // title. Neither window is ever shown; visibility is not required.
  EXPECT_EQ(LocateEnvironmentWindow(), environment);
  struct Case {
    int code;
    const char* first;
    const char* second;
    bool data;
    std::string bytes;
  };
  const Case cases[] = {
      {1, "IDD_ABOUT", "IDC_OK", true, std::string("IDD_ABOUT\0IDC_OK\0", 17)},
      {2, "IDR_MAIN", "", true, std::string("IDR_MAIN\0\0", 10)},
      {3, nullptr, nullptr, false, ""},
  };
  for (const Case& c : cases) {
    // Reset per row, so a count of 1 proves a single message for this call. The code travels
    // twice, in wParam and in the record, and two null texts send no data block at all.
    g_seen = {};
    EXPECT_TRUE(SendToEnvironment(c.code, c.first, c.second));
    EXPECT_EQ(g_seen.count, 1);
    EXPECT_EQ(g_seen.wParam, static_cast<WPARAM>(c.code));
    EXPECT_EQ(g_seen.code, static_cast<ULONG_PTR>(c.code));
    EXPECT_EQ(g_seen.hadData, c.data);
    EXPECT_EQ(g_seen.bytes, c.bytes);
  }
  // Destroyed so that a later lookup in this process cannot find them.
  DestroyWindow(environment);
  DestroyWindow(other);
}

}  // namespace

// The tool runner without its debug switches: the tool table, loading, the version checks and
// their messages, return codes, the program path a tool sees, the compiler flag and the shared words.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "pftest.h"
#include "runhouse_binding.h"

namespace runhouse_test {  // the file's helpers and tests keep their names to themselves
namespace {

// One runner serves the whole suite, so its table rows, flags and hooks carry over from test to
// test. SetUp resets the cancel flag and the loaded table rows; a test that changes anything else
// has to put it back itself.
RunnerBinding g_runner;

// The runner is loaded for the suite and freed after it: the trace test loads it afresh with its
// settings changed.
class RunhouseTest : public testing::Test {
 protected:
  // Load also points the rows of the separately delivered tools at the test folder, once every
  // export in the binding is found. A failed load shows up again in SetUp, where a null module
  // stops the test.
  static void SetUpTestSuite() { EXPECT_TRUE(g_runner.Load()); }
  static void TearDownTestSuite() { g_runner.Unload(); }
  // The recording callbacks write through g_reports without a null check, so it must point at this
  // test's reports before the first run. Freeing the tools here makes the null module checks below
  // independent of test order.
  void SetUp() override {
    rh = &g_runner;
    ASSERT_NE(rh->module, nullptr);
    rh->SetCancelFalse();
    rh->FreeAllDlls();
    g_reports = &reports;
  }
  // The reports are a member of the fixture and die with it, so the global pointer must not
  // outlive this call.
  void TearDown() override {
    rh->SetCancelFalse();
    g_reports = nullptr;
  }
  // Answers the runner's own result code. The number the tool returned is kept apart from it and
  // read through GetDllReturnCode. The words and the callbacks record live just for this call.
  int Run(const char* tool, std::vector<std::string> words) {
    Args args(std::move(words));
    tToolCallbacks cb = RecordingCallbacks();
    int rc = rh->RunDll(rh->FindDll(tool), args.argc(), args.argv(), &cb);
    EXPECT_EQ(args.argv()[0], args.ptrs[0]);  // the caller's path is back
    return rc;
  }
  RunnerBinding* rh = nullptr;
  Reports reports;
};

TEST_F(RunhouseTest, FindDllMapsWordsToRows) {
  struct Case {
    const char* word;
    const char* dll;  // nullptr: the default row
    int toolClass;
  };
  // A word is cut at its first dot, lower-cased, and must then equal a table name as a whole.
  // "LINK32.EXE.old" becomes "link32" and matches; "bin/lib.exe" becomes "bin/lib" and does not,
  // since no folder is stripped. ".lib" becomes empty text, which names no table row, so it ends
  // at the default row.
  const Case cases[] = {
      {"qn", "QND.DLL", 0},          {"qnc", "QNCND.DLL", 0},         {"qnpp", "QNPPND.DLL", 0},
      {"qpp", "QPPND.DLL", 3},       {"link", "bindtool.DLL", 1},     {"link32", "bindtool.DLL", 1},
      {"daz", "kilntool.DLL", 0},    {"unasm", "unasm.DLL", 2},       {"lib", "archivist.DLL", 7},
      {"tinker", "tinkertool.dll", 6}, {"javac", "brewtool.DLL", 8}, {"qj", "qj.dll", 8},
      {"implib", "stubsmith.DLL", 7}, {"IMPLIB.EXE", "stubsmith.DLL", 7},
      {"LIB", "archivist.DLL", 7},   {"Lib.exe", "archivist.DLL", 7}, {"lib.", "archivist.DLL", 7},
      {"LINK32.EXE.old", "bindtool.DLL", 1},
      {"c:\\bin\\lib", nullptr, 4},  {"bin/lib.exe", nullptr, 4},     {"libx", nullptr, 4},
      {"", nullptr, 4},              {"echo", nullptr, 4},            {".lib", nullptr, 4},
  };
  tToolRow* def = rh->FindDll("no-such-tool");
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(def->toolName, "");
  EXPECT_STREQ(def->dllName, "conch.DLL");
  EXPECT_STREQ(def->entryName, "_ShellEntry");
  EXPECT_STREQ(def->versionName, "_ShellVersion");
  for (const Case& c : cases) {
    tToolRow* row = rh->FindDll(c.word);
    ASSERT_NE(row, nullptr) << c.word;
    if (!c.dll) {
      EXPECT_EQ(row, def) << c.word;
      continue;
    }
    // The rows of the separately delivered tools point at the test folder (the name behind it is
    // the table's).
    std::string name = row->dllName;
    // Rows such as "lib" and "tinker" are not redirected and still hold the bare file name, so the
    // folder is taken off only where it is present.
    const std::string folder = RunnerBinding::FixtureFolder();
    if (name.rfind(folder, 0) == 0) name.erase(0, folder.size());
    EXPECT_EQ(name, c.dll) << c.word;
    EXPECT_EQ(row->toolClass, c.toolClass) << c.word;
    EXPECT_STREQ(row->reserved, "") << c.word;
  }
  // Both words load the same DLL but need rows of their own: each row keeps its own module
  // reference, and its name becomes the program name the tool sees.
  EXPECT_NE(rh->FindDll("link"), rh->FindDll("link32"));
  EXPECT_STREQ(rh->FindDll("daz")->entryName, "_DAZEntry");
  EXPECT_STREQ(rh->FindDll("tinker")->versionName, "_MakeVersion");
}

// GetProcAddress matches the exact spelling, so the names with and without the leading underscore
// are separate exports and are looked up separately.
TEST_F(RunhouseTest, EveryExportNameIsBound) {
  const char* names[] = {
      "_FindDll", "_LoadDll", "_RunDll", "_GetDllReturnCode", "_FreeAllDlls",
      "_SetCancelFlagTrueForDLL", "SetCancelFlagTrueForDLL", "_SetCancelFlagFalseForDLL",
      "SetCancelFlagFalseForDLL", "_GetCancelFlagFromDLL", "GetCancelFlagFromDLL",
      "_RegisterTranslateCallback", "RegisterTranslateCallback", "RetrieveTranslateCallback",
      "_RegisterDisposeCallback", "_RetrieveDisposeCallback", "RetrieveDisposeCallback",
      "_GetCompilerFlags", "GetCompilerFlags", "_SetCompilerFlags", "SetCompilerFlags", "_GetShellFlags",
      "_SetShellFlags", "SetShellFlags", "_GetDllMessageFilter", "_SetDllMessageFilter", "SetDllMessageFilter",
      "_GetRTLEnvironmentVariable", "_SetRTLEnvironmentVariable", "SetRTLEnvironmentVariable",
  };
  for (const char* name : names) EXPECT_NE(GetProcAddress(rh->module, name), nullptr) << name;
}

// The cases stop at successive stages: the file is not found, the file loads but lacks its entry,
// and the versions disagree. LoadDll has no result for the last one, so it comes from RunDll. The
// code 7E is hexadecimal for 126, the Windows error for a module that cannot be found.
TEST_F(RunhouseTest, LoadFailuresAndVersionChecksReportFatalMessages) {
  struct Case {
    const char* tool;
    int rc;
    std::string text;
  };
  // The test folder holds no brewtool.DLL.
  const Case cases[] = {
      {"javac", RUNDLL_NOT_LOADED, "System error loading " + RunnerBinding::FixtureName("brewtool.DLL") + " (code 0000007E)"},
      {"qpp", RUNDLL_NO_ENTRY, "Missing entry point in " + RunnerBinding::FixtureName("QPPND.DLL")},
      {"unasm", RUNDLL_VERSION_MISMATCH, "Version mismatch in " + RunnerBinding::FixtureName("unasm.DLL")},
      {"qj", RUNDLL_VERSION_MISMATCH, "Version mismatch in " + RunnerBinding::FixtureName("qj.dll")},
  };
  for (const Case& c : cases) {
    // Assigned in place because g_reports keeps pointing at this same object.
    reports = Reports{};
    EXPECT_EQ(Run(c.tool, {"C:\\x.exe", "echo"}), c.rc) << c.tool;
    // A DLL that is not there at all is also said so in words, on a line of its own.
    const bool missing = c.rc == RUNDLL_NOT_LOADED;
    ASSERT_EQ(reports.texts.size(), missing ? 2u : 1u) << c.tool;
    EXPECT_EQ(reports.texts[0], c.text);
    if (missing) {
      EXPECT_EQ(reports.texts[1], RunnerBinding::FixtureName("brewtool.DLL") +
                                      " is not installed: it is not beside the environment's programs, in the system "
                                      "folders or on the PATH");
      EXPECT_EQ(reports.messages[1].msgType, eMsgContinue);
    }
    // The fatal message comes first and the plain-words line follows it. The recorder turns an
    // empty file name into null, which is why null is expected below.
    const tToolMsg& m = reports.messages[0];
    EXPECT_EQ(m.version, 2);
    EXPECT_EQ(m.msgType, eMsgFatalError);
    EXPECT_EQ(m.fileName, nullptr);  // given as empty text
    EXPECT_EQ(m.lineNumber, -1);
    EXPECT_EQ(m.colNumber, -1);
    EXPECT_EQ(m.msgNumber, 0);
    EXPECT_TRUE(reports.output.empty()) << c.tool;
  }
  // The failed loads leave their rows clear.
  for (const char* tool : {"javac", "qpp"}) {
    // LoadDll looks up the version before the entry, so a missing entry has to clear that field
    // too. A null module is what makes the next LoadDll try again.
    tToolRow* row = rh->FindDll(tool);
    EXPECT_EQ(row->module, nullptr);
    EXPECT_EQ(row->entry, nullptr);
    EXPECT_EQ(row->version, nullptr);
  }

  // A callbacks record of another version is refused before anything is loaded.
  reports = Reports{};
  // Run always builds a record with the right version, so the wrong one has to be passed by hand.
  // SetUp freed the row, so its module still being null afterwards shows the refusal came before
  // the load.
  Args args({"C:\\x.exe", "echo"});
  tToolCallbacks cb = RecordingCallbacks();
  cb.version = 2;
  EXPECT_EQ(rh->RunDll(rh->FindDll("qn"), args.argc(), args.argv(), &cb), RUNDLL_VERSION_MISMATCH);
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_EQ(reports.texts[0], "Version mismatch in runhouse.DLL");
  EXPECT_EQ(rh->FindDll("qn")->module, nullptr);

  // Without a message callback the failures stay silent.
  cb = RecordingCallbacks();
  cb.ReportMessage = nullptr;
  EXPECT_EQ(rh->RunDll(rh->FindDll("javac"), args.argc(), args.argv(), &cb), RUNDLL_NOT_LOADED);
}

// A non-null module marks a row as loaded, and a second LoadDll returns at once without taking
// another reference. That keeps the single FreeLibrary per row in FreeAllDlls enough.
TEST_F(RunhouseTest, LoadDllBindsOnceAndFreeAllDllsClears) {
  tToolRow* row = rh->FindDll("qn");
  EXPECT_EQ(rh->LoadDll(row), RUNDLL_OK);
  ASSERT_NE(row->module, nullptr);
  EXPECT_NE(row->entry, nullptr);
  EXPECT_EQ(row->version, nullptr);  // the test tool has no "_QNDVersion"
  HMODULE first = row->module;
  EXPECT_EQ(rh->LoadDll(row), RUNDLL_OK);
  EXPECT_EQ(row->module, first);
  // Two rows load one DLL, which gives it two references. Both must be dropped before the module
  // handle lookup at the end can answer null.
  EXPECT_EQ(rh->LoadDll(rh->FindDll("link")), RUNDLL_OK);
  EXPECT_EQ(rh->LoadDll(rh->FindDll("link32")), RUNDLL_OK);
  rh->FreeAllDlls();
  for (const char* tool : {"qn", "link", "link32"}) {
    EXPECT_EQ(rh->FindDll(tool)->module, nullptr) << tool;
    EXPECT_EQ(rh->FindDll(tool)->entry, nullptr) << tool;
  }
  EXPECT_EQ(GetModuleHandleA("bindtool.DLL"), nullptr);
}

// The first argument is replaced by the tool DLL's folder, the row's table name and ".EXE", so
// "LINK" is seen as "link.EXE". The caller's spelling and path do not reach the tool.
TEST_F(RunhouseTest, ToolSeesItsOwnProgramPathAndArguments) {
  struct Case {
    const char* tool;
    const char* exe;
  };
  const Case cases[] = {{"qn", "qn.EXE"}, {"LINK", "link.EXE"}, {"link32.exe", "link32.EXE"}};
  for (const Case& c : cases) {
    reports = Reports{};
    EXPECT_EQ(Run(c.tool, {"C:\\caller\\prog.exe", "echo", "a b", "-x"}), RUNDLL_OK) << c.tool;
    // The row stays loaded after the run, so its module can still be asked for its path. The cut
    // keeps the last backslash.
    tToolRow* row = rh->FindDll(c.tool);
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(row->module, path, sizeof path);
    ASSERT_GT(n, 0u);
    std::string dir(path, n);
    dir.resize(dir.find_last_of('\\') + 1);
    ASSERT_EQ(reports.output.size(), 1u) << c.tool;
    // The leading 4 is the argument count, and "a b" arrives as one argument. The tool would
    // append "|(no end)" if the vector were not ended by null, so this match checks that as well.
    EXPECT_EQ(reports.output[0], "4:" + dir + c.exe + "|echo|a b|-x");
    EXPECT_TRUE(reports.texts.empty());  // no trace lines unless switched on
  }
}

// Cancelling wins over the tool's own number: "ret 2" with the flag set answers RUNDLL_CANCELLED,
// yet the return code is 2, so the tool did run. In the last case the tool sets the flag itself
// during its run.
TEST_F(RunhouseTest, ReturnCodesAndCancelFlag) {
  struct Case {
    std::vector<std::string> args;
    bool cancelBefore;
    int rc;
    int toolRc;
    int cancelAfter;
  };
  const Case cases[] = {
      {{"p", "ret", "0"}, false, RUNDLL_OK, 0, 0},
      {{"p", "ret", "7"}, false, RUNDLL_TOOL_FAILED, 7, 0},
      {{"p", "ret", "-1"}, false, RUNDLL_TOOL_FAILED, -1, 0},
      {{"p", "ret", "0"}, true, RUNDLL_CANCELLED, 0, 1},
      {{"p", "ret", "2"}, true, RUNDLL_CANCELLED, 2, 1},
      {{"p", "cancel", "0"}, false, RUNDLL_CANCELLED, 0, 1},
  };
  for (const Case& c : cases) {
    // The flag left by the case before would otherwise turn this one into a cancelled run.
    rh->SetCancelFalse();
    if (c.cancelBefore) rh->SetCancelTrue();
    EXPECT_EQ(Run("qn", c.args), c.rc) << c.args[1] << c.args[2];
    EXPECT_EQ(rh->GetDllReturnCode(), c.toolRc);
    EXPECT_EQ(rh->GetCancel(), c.cancelAfter);  // stays set until cleared
  }
}

// The tool calls _FreeAllDlls from inside its own entry. The running count is above zero then, so
// the call returns early; freeing would unload the code that is still executing.
TEST_F(RunhouseTest, FreeAllDllsInsideARunDoesNothing) {
  EXPECT_EQ(Run("qn", {"p", "free"}), RUNDLL_OK);
  EXPECT_NE(rh->FindDll("qn")->module, nullptr);
  EXPECT_NE(rh->FindDll("qn")->entry, nullptr);
  // The same call works once the run is over, which shows that the running count went back to
  // zero.
  rh->FreeAllDlls();
  EXPECT_EQ(rh->FindDll("qn")->module, nullptr);
}

TEST_F(RunhouseTest, CompilerRunsFlagADirectoryChange) {
  // The current directory belongs to the whole process, so it is saved here and restored at the
  // end.
  char start[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(sizeof start, start), 0u);
  // Fresh folders no earlier run of this process has used.
  pftest::TempDir tmp;
  tmp.mkdir("one");
  tmp.mkdir("two");
  const std::string one = tmp.win("one"), two = tmp.win("two");

  struct Step {
    const char* tool;
    const char* dir;
    int flag2;
  };
  // The first class-0 run counts as a change; class 1 runs never look at the directory.
  const Step steps[] = {
      {"qn", one.c_str(), 2}, {"qn", one.c_str(), 0}, {"link", two.c_str(), 0}, {"qn", two.c_str(), 2},
      {"qn", two.c_str(), 0}, {"qn", one.c_str(), 2}, {"link", two.c_str(), 0}, {"qn", two.c_str(), 2},
  };
  // A "link" run neither reports a change nor updates the remembered directory. After "qn" ran in
  // one, "link" in two gives 0, and the next "qn" in two still gives 2 because the last class 0
  // run was in one.
  for (const Step& s : steps) {
    ASSERT_TRUE(SetCurrentDirectoryA(s.dir));
    // Setting the whole word drops a change bit left by the step before. The expected value then
    // also shows that the caller's own bit survives the run.
    rh->SetCompilerFlags(COMPILER_FLAG_NEW_BUILD);
    EXPECT_EQ(Run(s.tool, {"p", "ret", "0"}), RUNDLL_OK);
    EXPECT_EQ(rh->GetCompilerFlags(), COMPILER_FLAG_NEW_BUILD | s.flag2) << s.tool << " " << s.dir;
  }
  // Done before tmp goes out of scope, so the process is not left standing in a temporary folder.
  ASSERT_TRUE(SetCurrentDirectoryA(start));
}

using HookSet = tTranslateCallback (*)(tTranslateCallback);
// This hook and the two functions after it serve as recognisable addresses; the test compares them
// and does not call them.
char* UpperTranslate(const char* name, int) { return strdup("UPPER"); }
void KeepDispose(char*) {}
int Filter(struct tagMSG*) { return 1; }

TEST_F(RunhouseTest, SharedWordsAndHooks) {
  // The casts below must state each export's exact signature, since nothing checks a function
  // bound by name.
  auto bind = [&](const char* name) { return GetProcAddress(rh->module, name); };
  // Flag words: each setter answers its argument, under both names.
  for (const char* setter : {"_SetCompilerFlags", "SetCompilerFlags"}) {
    auto set = reinterpret_cast<int (*)(int)>(bind(setter));
    EXPECT_EQ(set(3), 3);
    EXPECT_EQ(reinterpret_cast<int (*)(void)>(bind("GetCompilerFlags"))(), 3);
    EXPECT_EQ(set(0), 0);
  }
  for (const char* setter : {"_SetShellFlags", "SetShellFlags"}) {
    auto set = reinterpret_cast<int (*)(int)>(bind(setter));
    EXPECT_EQ(set(SHELL_FLAG_NEW_BUILD), SHELL_FLAG_NEW_BUILD);
    EXPECT_EQ(reinterpret_cast<int (*)(void)>(bind("_GetShellFlags"))(), SHELL_FLAG_NEW_BUILD);
    EXPECT_EQ(set(0), 0);
  }
  // Cancel flag under both names.
  reinterpret_cast<void (*)(void)>(bind("SetCancelFlagTrueForDLL"))();
  EXPECT_EQ(reinterpret_cast<int (*)(void)>(bind("GetCancelFlagFromDLL"))(), 1);
  reinterpret_cast<void (*)(void)>(bind("SetCancelFlagFalseForDLL"))();
  // The binding's getter is the underscored export, so this also shows that it shares the flag
  // with the plain names.
  EXPECT_EQ(rh->GetCancel(), 0);

  // Default hooks: a heap copy of the name, freed by the default dispose.
  auto retrieveT = reinterpret_cast<tTranslateCallback (*)(void)>(bind("RetrieveTranslateCallback"));
  auto retrieveD = reinterpret_cast<tDisposeCallback (*)(void)>(bind("RetrieveDisposeCallback"));
  const char name[] = "C:\\src\\a.c";
  // The caller owns the copy and has to hand it to the dispose hook, not free it directly. A null
  // name gives null back.
  char* copy = retrieveT()(name, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, name);
  EXPECT_STREQ(copy, name);
  retrieveD()(copy);
  EXPECT_EQ(retrieveT()(nullptr, 0), nullptr);

  auto registerT = reinterpret_cast<HookSet>(bind("RegisterTranslateCallback"));
  auto registerD = reinterpret_cast<tDisposeCallback (*)(tDisposeCallback)>(bind("_RegisterDisposeCallback"));
  // Registering answers the new hook, not the one it replaced, so a caller that wants to restore
  // the old hook must retrieve it first.
  EXPECT_EQ(registerT(&UpperTranslate), &UpperTranslate);
  EXPECT_EQ(retrieveT(), &UpperTranslate);
  EXPECT_EQ(registerD(&KeepDispose), &KeepDispose);
  EXPECT_EQ(reinterpret_cast<tDisposeCallback (*)(void)>(bind("_RetrieveDisposeCallback"))(), &KeepDispose);
  // Null takes the test's hooks out again, as the runner lives on after this test.
  registerT(nullptr);
  registerD(nullptr);
  EXPECT_NE(retrieveT(), &UpperTranslate);
  EXPECT_NE(retrieveD(), &KeepDispose);

  // Message filter and tool environment: stored addresses, null at first.
  auto getF = reinterpret_cast<tDllMessageFilterProc (*)(void)>(bind("_GetDllMessageFilter"));
  auto setF = reinterpret_cast<tDllMessageFilterProc (*)(tDllMessageFilterProc)>(bind("SetDllMessageFilter"));
  EXPECT_EQ(getF(), nullptr);
  EXPECT_EQ(setF(&Filter), &Filter);
  EXPECT_EQ(getF(), &Filter);
  setF(nullptr);
  auto getE = reinterpret_cast<void* (*)(void)>(bind("_GetRTLEnvironmentVariable"));
  auto setE = reinterpret_cast<void* (*)(void*)>(bind("SetRTLEnvironmentVariable"));
  // The literal's own terminator follows the written one, so the block ends in two nulls, as an
  // environment block does.
  char block[] = "A=1\0";
  EXPECT_EQ(getE(), nullptr);
  EXPECT_EQ(setE(block), block);
  EXPECT_EQ(getE(), block);
  // The runner keeps the bare address of a local array, so it must be cleared before the array
  // goes away. It also makes the null check above hold if the test is repeated.
  setE(nullptr);
}

}  // namespace
}  // namespace runhouse_test

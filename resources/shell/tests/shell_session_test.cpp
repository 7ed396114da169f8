// The resource editor shell started as a user starts it, under pfrun with a scripted session, the
// test plug-in registered in this test's own layer home under the ten plug-in names: the editors
// load in table order with their status texts, the main window shows, a second shell ends without
// a window, a missing or failing plug-in is reported once and ends the start-up, the environment's
// switch gives the invisible main window, and the preferences and the window position are kept
// in the profile.
#include <windows.h>

#include <gtest/gtest.h>

#include <pf/hostpath.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <cctype>
#include <sstream>
#include <thread>

#include "pftest.h"

namespace {

const char* const kPlugins[10] = {"EMBLEM", "PIXELRY", "PANELER", "ARROWSMITH", "TRELLIS",
                                  "TYPECASE", "PHRASEBOOK", "NIBBLER", "KEYRING", "STAMPER"};

std::string ShRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Registers a plug-in file for its name under HKEY_CLASSES_ROOT\VantorixFormwright.
void ShRegister(const std::string& name, const std::string& hostPath) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ("VantorixFormwright\\" + name + ".DLL").c_str(), &key), ERROR_SUCCESS);
  std::string win = pf::WindowsFileName(hostPath);
  ASSERT_EQ(RegSetValueA(key, nullptr, REG_SZ, win.c_str(), static_cast<DWORD>(win.size())), ERROR_SUCCESS);
  RegCloseKey(key);
}

// The fixture under every name but `except`.
void ShRegisterFixture(const std::string& except = "") {
  for (const char* name : kPlugins)
    if (except != name) ShRegister(name, std::string(ATELIER_FIXTURE_DIR) + "/" + name + ".so");
}

std::string ShProfileString(const char* section, const char* entry) {
  HKEY key = nullptr;
  std::string path = std::string("Software\\Vantorixland\\Formwright\\") + section;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "(no key)";
  char value[256] = {};
  DWORD size = sizeof value, type = 0;
  LONG rc = RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return "(none)";
  if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(value));
  return std::string(value, strnlen(value, sizeof value));
}

void ShSetProfileInt(const char* section, const char* entry, DWORD value) {
  HKEY key = nullptr;
  std::string path = std::string("Software\\Vantorixland\\Formwright\\") + section;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
  RegCloseKey(key);
}

void ShSetProfileString(const char* section, const char* entry, const char* text) {
  HKEY key = nullptr;
  std::string path = std::string("Software\\Vantorixland\\Formwright\\") + section;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(strlen(text) + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Removes a key with everything below it.
void ShDeleteTree(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyA(root, path.c_str(), &key) != ERROR_SUCCESS) return;
  char name[256];
  std::vector<std::string> children;
  for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) children.push_back(name);
  RegCloseKey(key);
  for (const std::string& child : children) ShDeleteTree(root, path + "\\" + child);
  RegDeleteKeyA(root, path.c_str());
}

// Each case starts with no plug-in registered and no profile, whichever ran before it.
class ShellStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    ShDeleteTree(HKEY_CLASSES_ROOT, "VantorixFormwright");
    ShDeleteTree(HKEY_CURRENT_USER, "Software\\Vantorixland");
  }
};

struct ShSession {
  int code = -1;
  std::string transcript;
  std::string log;     // what the plug-ins saw while they were initialised
  std::string output;  // the programs' own output (sanitizer reports)
};

// Runs the shell under pfrun with the script (text) in a folder of its own; the transcript has the
// window classes the library names after handles normalised.
ShSession ShRun(const pftest::TempDir& dir, const std::string& script, const std::vector<std::string>& args = {},
                const char* program = ATELIER_SHELL_PATH, const std::vector<std::string>& env = {}) {
  dir.write("session.pfs", script);
  std::vector<std::string> argv = {PFRUN_PATH, "--script", dir.host("session.pfs"), "--transcript",
                                   dir.host("transcript.txt"), "--", program};
  argv.insert(argv.end(), args.begin(), args.end());
  pftest::RunOptions options;
  options.cwd = dir.host();
  options.env = {"ATELIER_FIXTURE_LOG=" + dir.host("fixture.log")};
  options.env.insert(options.env.end(), env.begin(), env.end());
  options.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run(argv, options);
  ShSession s;
  s.code = r.code;
  s.output = r.out;
  s.transcript = std::regex_replace(ShRead(dir.host("transcript.txt")), std::regex("Afx:[0-9a-f:]+"), "Afx:*");
  s.log = ShRead(dir.host("fixture.log"));
  return s;
}

std::string ShGolden(const char* name) { return std::string(ATELIER_SHELL_TESTDATA) + "/" + name; }

// Every plug-in in table order while the status bar named it.
const char* const kAllLoaded =
    "EMBLEM.DLL initialised, status \"Loading: Icon editor...\"\n"
    "PIXELRY.DLL initialised, status \"Loading: Bitmap editor...\"\n"
    "PANELER.DLL initialised, status \"Loading: Dialog editor...\"\n"
    "ARROWSMITH.DLL initialised, status \"Loading: Cursor editor...\"\n"
    "TRELLIS.DLL initialised, status \"Loading: Menu editor...\"\n"
    "TYPECASE.DLL initialised, status \"Loading: Font editor...\"\n"
    "PHRASEBOOK.DLL initialised, status \"Loading: String editor...\"\n"
    "NIBBLER.DLL initialised, status \"Loading: Hex/custom type editor...\"\n"
    "KEYRING.DLL initialised, status \"Loading: Accelerator table editor...\"\n"
    "STAMPER.DLL initialised, status \"Loading: Version info editor...\"\n";

TEST_F(ShellStartup, AloneLoadsTheEditorsInOrderAndShowsTheMainWindowAtItsPlace) {
  ShRegisterFixture();
  pftest::TempDir dir;
  ShSession s = ShRun(dir, "tree\nsnapshot window \"Formwright\" main.png\nquit\n");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  EXPECT_EQ(s.log, kAllLoaded);
  pftest::ExpectGolden(s.transcript, ShGolden("alone.transcript"));
  std::string shot = ShRead(dir.host("main.png"));
  ASSERT_GT(shot.size(), 8u);
  EXPECT_EQ(shot.substr(1, 3), "PNG");
  std::ofstream(pftest::SnapshotDir("atelier") + "/main.png", std::ios::binary) << shot;

  // The position and the preferences went to the profile at exit; with none stored before, the
  // definitions are the one "APSTUDIO_INVOKED" and new files are for the default platform.
  EXPECT_EQ(ShProfileString("MainWindow", "Left"), "20");
  EXPECT_EQ(ShProfileString("MainWindow", "Top"), "12");
  EXPECT_EQ(ShProfileString("Preferences", "Define List Count"), "1");
  EXPECT_EQ(ShProfileString("Preferences", "Define 1"), "APSTUDIO_INVOKED");
  EXPECT_EQ(ShProfileString("Preferences", "File New Platform"), "Windows 95");
}

TEST_F(ShellStartup, HelpGoesToTheHelpFileFoundAlongHELPAlsoWithShiftF1InAMenu) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("help/ATELIER32.HLP", "");
  ShSession s = ShRun(dir,
                      "key Alt+F\n"
                      "key Shift+F1\n"
                      "key Escape\n"
                      "key Escape\n"
                      "menu \"Help\" \"Index\"\n"
                      "menu \"Help\" \"Using Help\"\n"
                      "quit\n",
                      {}, ATELIER_SHELL_PATH, {"HELP=" + dir.win("nothing") + ";" + dir.win("help")});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  // The help file's folder is the test's own: shown as HELPDIR.
  std::string transcript = s.transcript;
  std::string folder;  // as the transcript quotes it
  for (char c : dir.win("help")) folder += c == '\\' ? std::string("\\\\") : std::string(1, c);
  for (size_t at; (at = transcript.find(folder)) != std::string::npos;) transcript.replace(at, folder.size(), "HELPDIR");
  pftest::ExpectGolden(transcript, ShGolden("help.transcript"));
}

TEST_F(ShellStartup, StoredPreferencesAndPositionAreReadAndWrittenBack) {
  ShRegisterFixture();
  ShSetProfileString("Preferences", "File Open Platform", "windows nt");
  ShSetProfileString("Preferences", "File New Platform", "Windows 3.2");  // not a platform: the default
  ShSetProfileInt("Preferences", "Define List Count", 3);
  ShSetProfileString("Preferences", "Define 1", "FIRST");
  ShSetProfileString("Preferences", "Define 2", "");
  ShSetProfileString("Preferences", "Define 3", "THIRD=3");
  ShSetProfileInt("MainWindow", "Left", 100);
  ShSetProfileInt("MainWindow", "Top", 80);
  pftest::TempDir dir;
  ShSession s = ShRun(dir, "expect window \"Formwright\"\nquit\n");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  EXPECT_NE(s.transcript.find("\"Formwright\" (100,80)-"), std::string::npos) << s.transcript << s.output;
  EXPECT_EQ(ShProfileString("Preferences", "File Open Platform"), "Windows NT");
  EXPECT_EQ(ShProfileString("Preferences", "File New Platform"), "Windows 95");
  EXPECT_EQ(ShProfileString("Preferences", "Define List Count"), "2");
  EXPECT_EQ(ShProfileString("Preferences", "Define 1"), "FIRST");
  EXPECT_EQ(ShProfileString("Preferences", "Define 2"), "THIRD=3");
}

TEST_F(ShellStartup, NearTheScreenEdgeTheMainWindowMovesToTheCorner) {
  ShRegisterFixture();
  ShSetProfileInt("MainWindow", "Left", 5000);
  ShSetProfileInt("MainWindow", "Top", 12);
  pftest::TempDir dir;
  ShSession s = ShRun(dir, "expect window \"Formwright\"\nquit\n");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  EXPECT_NE(s.transcript.find("show Afx:* \"Formwright\" (0,0)-"), std::string::npos) << s.transcript << s.output;
}

TEST_F(ShellStartup, ASecondShellEndsWithoutAWindow) {
  // A window titled "Formwright" in this layer home: a shell runs already.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ShellTestRunning";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND running = CreateWindowExA(0, "ShellTestRunning", "Formwright", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 wc.hInstance, nullptr);
  ASSERT_NE(running, nullptr);
  ShRegisterFixture();
  pftest::TempDir dir;
  pftest::RunOptions options;
  options.cwd = dir.host();
  options.env = {"ATELIER_FIXTURE_LOG=" + dir.host("fixture.log"), "PF_SCRIPT=" + dir.write("s.pfs", "quit\n"),
                 "PF_TRANSCRIPT=" + dir.host("transcript.txt")};
  pftest::RunResult r = pftest::Run({ATELIER_SHELL_PATH}, options);
  DestroyWindow(running);
  EXPECT_EQ(r.code, 1);
  // No window was made, no plug-in loaded, the running shell's profile untouched.
  EXPECT_EQ(ShRead(dir.host("transcript.txt")).find("create "), std::string::npos);
  EXPECT_EQ(ShRead(dir.host("fixture.log")), "");
  EXPECT_EQ(ShProfileString("Preferences", "Define List Count"), "(no key)");
}

TEST_F(ShellStartup, AMissingDialogEditorIsReportedAndEndsTheStartUp) {
  ShRegisterFixture("PANELER");
  pftest::TempDir dir;
  // A copy of the program in a folder of its own: no plug-in beside it either.
  std::filesystem::create_directories(dir.host("program"));
  std::filesystem::copy_file(ATELIER_SHELL_PATH, dir.host("program/ATELIER.EXE"));
  ShSession s = ShRun(dir, "answer box \"Formwright\" \"Could not find the Dialog editor (PANELER.DLL)\" OK\n", {},
                      dir.host("program/ATELIER.EXE").c_str());
  EXPECT_EQ(s.code, 1) << s.transcript << s.output;
  EXPECT_EQ(s.log,
            "EMBLEM.DLL initialised, status \"Loading: Icon editor...\"\n"
            "PIXELRY.DLL initialised, status \"Loading: Bitmap editor...\"\n");
  pftest::ExpectGolden(s.transcript, ShGolden("paneler_missing.transcript"));
}

TEST_F(ShellStartup, AFailingOrInvalidPluginShowsOneMessageAndEndsTheStartUp) {
  struct Case {
    const char* folder;
    const char* message;
  };
  for (const Case& c : {Case{"failing", "The Version info editor (STAMPER.DLL) failed to initialize"},
                        Case{"noentry", "Invlaid editor: STAMPER.DLL (Version info editor)"}}) {
    SCOPED_TRACE(c.folder);
    ShRegisterFixture();
    ShRegister("STAMPER", std::string(ATELIER_FIXTURE_DIR) + "/" + c.folder + "/STAMPER.so");
    pftest::TempDir dir;
    ShSession s = ShRun(dir, std::string("answer box \"Formwright\" \"") + c.message + "\" OK\n");
    EXPECT_EQ(s.code, 1) << s.transcript << s.output;
    std::string nine = kAllLoaded;
    nine.erase(nine.find("STAMPER"));
    EXPECT_EQ(s.log, nine);
    // Exactly one message.
    EXPECT_EQ(s.transcript.find("\nbox "), s.transcript.rfind("\nbox "))
        << s.transcript << s.output;
  }
}

TEST_F(ShellStartup, StartedByTheEnvironmentTheMainWindowIsInvisibleAtTheScreenCentre) {
  ShRegisterFixture();
  pftest::TempDir dir;
  ShSession s = ShRun(dir, "expect window TeskbenchMainFrame \"Formwright\"\ntree\nquit\n", {"/KELM"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  EXPECT_EQ(s.log, kAllLoaded);
  pftest::ExpectGolden(s.transcript, ShGolden("environment.transcript"));
}

TEST_F(ShellStartup, OnlyTheKelmPrefixCountsAsTheEnvironmentSwitch) {
  struct Case {
    const char* arg;
    bool environment;
  };
  for (const Case& c : {Case{"/kELM", true}, Case{"-KELMx", true}, Case{"/KELm", false}}) {
    SCOPED_TRACE(c.arg);
    ShRegisterFixture();
    pftest::TempDir dir;
    ShSession s = ShRun(dir, c.environment ? "expect window TeskbenchMainFrame\nquit\n" : "expect no window TeskbenchMainFrame\nquit\n",
                        {c.arg}, ATELIER32_SHELL_PATH);
    EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  }
}

// A .RES file in the 32-bit form with one RCDATA resource (ID 1, four bytes).
std::string ShSmallRes() {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string empty = u32(0) + u32(32) + u16(0xFFFF) + u16(0) + u16(0xFFFF) + u16(0) + u32(0) + u16(0) + u16(0) + u32(0) + u32(0);
  std::string rcdata = u32(4) + u32(32) + u16(0xFFFF) + u16(10) + u16(0xFFFF) + u16(1) + u32(0) + u16(0x30) + u16(0x409) +
                       u32(0) + u32(0) + "\x01\x02\x03\x04";
  return empty + rcdata;
}

// The environment's side in a second process: the editor runs started with "/KELM" and the
// sender, pumping its own queue, sends the settings, an opening, the same opening again (the
// document is activated, not opened twice), unknown codes, a payload without its NUL, minimise and
// restore, and the exit command, which ends the editor. Each deferred opening is followed by a
// flush the sender waits for: the editor's queue runs its commands in order, so once the flush has
// run the opening has too.
TEST_F(ShellStartup, TheEnvironmentsCommandsReachTheEditorFromASecondProcess) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("APP.RES", ShSmallRes());
  const std::string res = dir.win("APP.RES");
  pftest::RunOptions editorOptions;
  editorOptions.cwd = dir.host();
  editorOptions.env = {"ATELIER_FIXTURE_LOG=" + dir.host("fixture.log")};
  editorOptions.err = pftest::RunOptions::kWithOut;
  editorOptions.timeoutSeconds = 120;
  pftest::RunResult editor;
  std::thread running([&] { editor = pftest::Run({ATELIER_SHELL_PATH, "/KELM"}, editorOptions); });

  pftest::RunOptions senderOptions;
  senderOptions.cwd = dir.host();
  senderOptions.timeoutSeconds = 120;
  senderOptions.err = pftest::RunOptions::kWithOut;
  pftest::RunResult sender = pftest::Run({SHELLSENDER_PATH, "Formwright", "13", "0=" + dir.win("inc"), "1=_DEBUG", "2=2",
                                          "3=" + res, "12=", "flushwait", "windows", "3=" + res, "12=", "flushwait", "windows",
                                          "5=" + res, "15=x", "7#" + res, "12=", "flushwait", "windows", "10", "11", "9",
                                          "gone"},
                                         senderOptions);
  running.join();
  std::string out = sender.out;
  for (size_t at; (at = out.find(res)) != std::string::npos;) out.replace(at, res.size(), "APP.RES");
  const std::string inc = dir.win("inc");
  for (size_t at; (at = out.find(inc)) != std::string::npos;) out.replace(at, inc.size(), "INC");
  EXPECT_EQ(sender.code, 0) << out;
  EXPECT_EQ(out,
            "13 -> 2\n"
            "0=\"INC\" -> 0\n"
            "1=\"_DEBUG\" -> 0\n"
            "2=\"2\" -> 0\n"
            "3=\"APP.RES\" -> 1\n"
            "12=\"\" -> 1\n"
            "flushwait -> 2\n"
            "window \"APP.RES [ Binary resource for Windows 95 ]\"\n"
            "window \"FM_PSheet\"\n"  // the property window, showing the document's first resource
            "window \"Formwright\"\n"
            "3=\"APP.RES\" -> 1\n"
            "12=\"\" -> 1\n"
            "flushwait -> 2\n"
            "window \"APP.RES [ Binary resource for Windows 95 ]\"\n"
            "window \"FM_PSheet\"\n"  // the property window, showing the document's first resource
            "window \"Formwright\"\n"
            "5=\"APP.RES\" -> 0\n"
            "15=\"x\" -> 0\n"
            "7#\"APP.RES\" -> 1\n"
            "12=\"\" -> 1\n"
            "flushwait -> 2\n"
            "window \"APP.RES [ Binary resource for Windows 95 ]\"\n"
            "window \"FM_PSheet\"\n"  // the property window, showing the document's first resource
            "window \"Formwright\"\n"
            "10 -> 0\n"
            "11 -> 0\n"
            "9 -> 0\n"
            "gone -> yes\n");
  EXPECT_EQ(editor.code, 0) << editor.out;
  // Nothing was modified: the flush wrote nothing.
  EXPECT_EQ(ShRead(dir.host("APP.RES")), ShSmallRes());
}

// Runs a tool of the test in the folder; its output with its errors.
pftest::RunResult ShTool(const pftest::TempDir& dir, const std::vector<std::string>& argv) {
  pftest::RunOptions o;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kWithOut;
  return pftest::Run(argv, o);
}

// The editor started alone with a .RES file made by llvm-rc: the document window lists the
// resources under their types in the document's order (the standard types first, the custom
// ones after the string table, in the order the file first uses them); Down twice chooses the
// RCDATA resource, Enter opens the test
// plug-in's editor in place, "+" adds one to its first byte, Esc closes it and Ctrl+S saves the
// file, which windres reads with that one byte changed.
TEST_F(ShellStartup, AResFileOpensWithItsResourcesListedByTypeAndIsSavedAfterAnEdit) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc",
            "1 RCDATA { 0x1211, 0x1413 }\n"
            "TEXT1 TEXT { \"abc\" }\n"
            "STRINGTABLE { 100, \"hello\" }\n"
            "IDR_MAIN MENU { POPUP \"&File\" { MENUITEM \"E&xit\", 100 } }\n");
  pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  pftest::RunResult before = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("app.res"),
                                          "-o", dir.host("before.rc")});
  ASSERT_TRUE(before.ok()) << before.out;
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "tree " + window + "\n"
                      "snapshot window " + window + " browser.png\n"
                      "key Down\n"
                      "key Down\n"
                      "key Return\n"
                      "type \"+\"\n"
                      "snapshot window " + window + " inplace.png\n"
                      "key Esc\n"
                      // The resource's look again in the preview rectangle, with the change.
                      "snapshot window " + window + " previewed.png\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("browser.transcript"));
  for (const char* png : {"browser.png", "inplace.png", "previewed.png"}) {
    std::string shot = ShRead(dir.host(png));
    ASSERT_GT(shot.size(), 8u) << png;
    std::ofstream(pftest::SnapshotDir("atelier") + "/" + png, std::ios::binary) << shot;
  }
  pftest::RunResult after = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("app.res"),
                                         "-o", dir.host("after.rc")});
  ASSERT_TRUE(after.ok()) << after.out;
  const std::regex language("LANGUAGE [0-9]+, [0-9]+");
  const std::string was = std::regex_replace(ShRead(dir.host("before.rc")), language, "LANGUAGE *");
  const std::string now = std::regex_replace(ShRead(dir.host("after.rc")), language, "LANGUAGE *");
  ASSERT_NE(was.find("\\x1211"), std::string::npos) << was;
  EXPECT_EQ(now, std::regex_replace(was, std::regex("\\\\x1211"), "\\x1212")) << "before:\n" << was << "after:\n" << now;
}

// The property window follows the selection in the document window: Down chooses the RCDATA
// resource, whose Resource page shows its ID and memory flags; ticking Preload gives the resource
// the flag, and the saved file has it (windres writes the resource's memory options).
TEST_F(ShellStartup, TheSelectedResourcesMemoryFlagsChangeInThePropertyWindow) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc",
            "1 RCDATA { 0x1211, 0x1413 }\n"
            "TEXT1 TEXT { \"abc\" }\n"
            "IDR_MAIN MENU { POPUP \"&File\" { MENUITEM \"E&xit\", 100 } }\n");
  pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "expect window \"FM_PSheet\"\n"
                      "key Down\n"
                      "tree \"FM_PSheet\"\n"
                      "snapshot window \"FM_PSheet\" resource_page.png\n"
                      // The document window lies over the property window: a click on its caption
                      // brings it up.
                      "click \"FM_PSheet\" at 200 10\n"
                      "click \"FM_PSheet\"/10005\n"
                      "snapshot window \"FM_PSheet\" preload.png\n"
                      "click " + window + " at 600 200\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("properties.transcript"));
  for (const char* png : {"resource_page.png", "preload.png"}) {
    std::string shot = ShRead(dir.host(png));
    ASSERT_GT(shot.size(), 8u) << png;
    std::ofstream(pftest::SnapshotDir("atelier") + "/" + png, std::ios::binary) << shot;
  }
  pftest::RunResult after = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("app.res"),
                                         "-o", dir.host("after.rc")});
  ASSERT_TRUE(after.ok()) << after.out;
  const std::string now = ShRead(dir.host("after.rc"));
  EXPECT_NE(now.find("1 RCDATA MOVEABLE PURE PRELOAD"), std::string::npos) << now;
  // The others as they were.
  EXPECT_NE(now.find("\"TEXT1\" \"TEXT\" MOVEABLE PURE\n"), std::string::npos) << now;
  EXPECT_NE(now.find("\"IDR_MAIN\" MENU MOVEABLE PURE DISCARDABLE\n"), std::string::npos) << now;
}

// The session's screenshots, each a picture, kept among the tests' snapshots.
void ShKeepSnapshots(const pftest::TempDir& dir, std::initializer_list<const char*> pngs) {
  for (const char* png : pngs) {
    std::string shot = ShRead(dir.host(png));
    ASSERT_GT(shot.size(), 8u) << png;
    EXPECT_EQ(shot.substr(1, 3), "PNG") << png;
    std::ofstream(pftest::SnapshotDir("atelier") + "/" + png, std::ios::binary) << shot;
  }
}

// A .RES saved twice in one session, its dialog's ID typed anew on the Resource page and saved a
// third time, then saved under another name and edited and saved again: each save holds every edit
// made before it; the browser lists the dialog under its new ID and the files store it so
// (windres), the other resources as llvm-rc wrote them but for the edited bytes.
TEST_F(ShellStartup, AResFileIsSavedAgainAfterEditsAnIDChangeAndSaveAs) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc",
            "101 DIALOG 0, 0, 100, 50 { PUSHBUTTON \"OK\", 1, 10, 10, 40, 14 }\n"
            "1 RCDATA { 0x1211, 0x1413 }\n"
            "2 RCDATA { 0x2221 }\n");
  pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  pftest::RunResult before = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("app.res"),
                                          "-o", dir.host("before.rc")});
  ASSERT_TRUE(before.ok()) << before.out;
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  const std::string copy = "\"copy.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      "wait window " + window + "\n"
                      // RCDATA 1 edited and saved, then RCDATA 2 edited and saved.
                      "key Down\n"
                      "key Return\n"
                      "type \"+\"\n"
                      "key Esc\n"
                      "key Ctrl+S\n"
                      "key Down\n"
                      "key Return\n"
                      "type \"+\"\n"
                      "key Esc\n"
                      "key Ctrl+S\n"
                      // DIALOG 101 becomes 200 on the Resource page.
                      "key Up\n"
                      "key Up\n"
                      "click \"FM_PSheet\" at 200 10\n"
                      "click \"FM_PSheet\"/1001\n"
                      "key Home\n"
                      "key Shift+End\n"
                      "type \"200\"\n"
                      "key Return\n"
                      "snapshot window " + window + " renamed_id.png\n"
                      "click " + window + " at 600 200\n"
                      "key Ctrl+S\n"
                      // Save As, then RCDATA 1 once more and a save of the copy.
                      "menu \"File\" \"Save As...\"\n"
                      "wait window #32770 \"Save As\"\n"
                      "set text #32770 \"Save As\"/1152 \"copy.res\"\n"
                      "click #32770 \"Save As\"/1\n"
                      "wait window " + copy + "\n"
                      "key Down\n"
                      "key Return\n"
                      "type \"+\"\n"
                      "key Esc\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("save_again.transcript"));
  ShKeepSnapshots(dir, {"renamed_id.png"});
  const std::regex language("LANGUAGE [0-9]+, [0-9]+");
  const std::string was = std::regex_replace(ShRead(dir.host("before.rc")), language, "LANGUAGE *");
  ASSERT_NE(was.find("101 DIALOG"), std::string::npos) << was;
  ASSERT_NE(was.find("\\x1211"), std::string::npos) << was;
  ASSERT_NE(was.find("\\x2221"), std::string::npos) << was;
  std::string saved = std::regex_replace(was, std::regex("Name: 101\\.  \\*/"), "Name: 200.  */");
  saved = std::regex_replace(saved, std::regex("101 DIALOG"), "200 DIALOG");
  saved = std::regex_replace(saved, std::regex("\\\\x2221"), "\\x2222");
  struct Case {
    const char* file;
    const char* first;  // RCDATA 1's first word
  };
  for (const Case& c : {Case{"app.res", "\\x1212"}, Case{"copy.res", "\\x1213"}}) {
    pftest::RunResult w = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host(c.file)});
    ASSERT_TRUE(w.ok()) << c.file << ": " << w.out;
    const std::string now = std::regex_replace(w.out, language, "LANGUAGE *");
    EXPECT_EQ(now, std::regex_replace(saved, std::regex("\\\\x1211"), c.first))
        << c.file << "\nbefore:\n" << was << "after:\n" << now;
  }
}

// A resource script with its symbol header, two STRINGTABLE statements, a dialog with its
// initialisation data, comments and a conditional block.
const char kAppHeader[] =
    "//{{NO_DEPENDENCIES}}\r\n"
    "#define IDD_ABOUT                       100\r\n"
    "#define IDR_MAIN                        101\r\n"
    "#define IDR_EXTRA                       102\r\n"
    "#define IDS_HELLO                       1000\r\n"
    "#define IDS_BYE                         1001\r\n"
    "#define IDC_OK                          1002\r\n"
    "#define IDS_QUOTED                      \"text\"\r\n";
const char kMainStatement[] = "IDR_MAIN RCDATA\r\nBEGIN\r\n    0x1211\r\nEND";
const char kExtraStatement[] = "IDR_EXTRA RCDATA\r\nBEGIN\r\n    0x0001, 0x0002\r\nEND";
std::string AppScript() {
  return std::string("// The application's resources (kept by hand).\r\n"
                     "#include \"resource.h\"\r\n"
                     "\r\n"
                     "#if 0\r\n"
                     "this text is never compiled\r\n"
                     "#endif\r\n"
                     "\r\n"
                     "/* the greeting */\r\n"
                     "STRINGTABLE\r\n"
                     "BEGIN\r\n"
                     "    IDS_HELLO \"Hello\"\r\n"
                     "END\r\n"
                     "\r\n"
                     "IDD_ABOUT DIALOG 0, 0, 100, 50\r\n"
                     "BEGIN\r\n"
                     "    PUSHBUTTON \"OK\", IDC_OK, 10, 10, 40, 14\r\n"
                     "END\r\n"
                     "\r\n"
                     "IDD_ABOUT DLGINIT\r\n"
                     "BEGIN\r\n"
                     "    IDC_OK, 0x403, 2, 0,\r\n"
                     "    0x0041,\r\n"
                     "    0\r\n"
                     "END\r\n"
                     "\r\n") +
         kMainStatement + "\r\n\r\n// kept apart\r\n" + kExtraStatement +
         "\r\n"
         "\r\n"
         "STRINGTABLE\r\n"
         "BEGIN\r\n"
         "    IDS_BYE \"Bye\"\r\n"
         "END\r\n";
}

// The script opens in the browser; RCDATA IDR_MAIN is edited in place and IDR_EXTRA deleted; the
// save patches the script in place: only those two spans differ (the editor's statements end in
// their own line end), comments, the conditional block, both string tables and the dialog with its
// DLGINIT block stay byte for byte. A second save after a change of the string table (from the
// spans the first save moved) writes its strings into the first STRINGTABLE statement's place and
// removes the second statement.
TEST_F(ShellStartup, AScriptOpensThroughTheCompilerAndIsPatchedInPlaceOnSave) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", AppScript());
  dir.write("resource.h", kAppHeader);
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "tree " + window + "\n"
                      "snapshot window " + window + " script.png\n"
                      "key Down\n"
                      "key Down\n"
                      "key Return\n"
                      "type \"+\"\n"
                      "key Esc\n"
                      "click " + window + "/59648 at 60 124\n"
                      "menu \"Edit\" \"Delete\"\n"
                      "snapshot window " + window + " deleted.png\n"
                      "key Ctrl+S\n"
                      // Then the string table: its first statement takes both statements' strings.
                      "dclick " + window + "/59648 at 60 71\n"
                      "key Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\n"
                      "type \"+\"\n"
                      "snapshot window " + window + " strings.png\n"
                      "key Esc\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.rc"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("script_inplace.transcript"));
  ShKeepSnapshots(dir, {"script.png", "deleted.png", "strings.png"});
  std::string expected = AppScript();
  expected.replace(expected.find(kExtraStatement), std::strlen(kExtraStatement), "");
  expected.replace(expected.find(kMainStatement), std::strlen(kMainStatement),
                   "IDR_MAIN 10 MOVEABLE PURE LOADONCALL\r\nBEGIN\r\n    0x1212\r\nEND\r\n");
  const std::string hello = "STRINGTABLE\r\nBEGIN\r\n    IDS_HELLO \"Hello\"\r\nEND";
  const std::string bye = "STRINGTABLE\r\nBEGIN\r\n    IDS_BYE \"Bye\"\r\nEND";
  expected.replace(expected.find(hello), hello.size(),
                   "STRINGTABLE MOVEABLE PURE LOADONCALL DISCARDABLE\r\nBEGIN\r\n    1000, \"Iello\"\r\n    1001, \"Bye\"\r\nEND\r\n");
  expected.replace(expected.find(bye), bye.size(), "");
  EXPECT_EQ(ShRead(dir.host("app.rc")), expected);
  EXPECT_EQ(ShRead(dir.host("resource.h")), kAppHeader);
  for (const auto& entry : std::filesystem::directory_iterator(dir.host()))
    EXPECT_EQ(entry.path().filename().string().rfind("RES", 0), std::string::npos) << entry.path();
}

// Ctrl+I on a script's selected dialog opens the symbol browser on the dialog's symbol; Esc (Cancel)
// closes it and the keyboard goes back to the document's list. A binary file has no symbols to
// browse: the command is grey there and Ctrl+I opens nothing.
TEST_F(ShellStartup, CtrlIBrowsesTheSymbolOfTheSelectedResourceOnlyInAScript) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", AppScript());
  dir.write("resource.h", kAppHeader);
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "snapshot window " + window + " list_ids.png\n"
                      "snapshot window \"FM_PSheet\" props_ids.png\n"
                      "key Ctrl+I\n"
                      "wait window \"Resource ID Browser\"\n"
                      "tree \"Resource ID Browser\"\n"
                      "snapshot window \"Resource ID Browser\" browser_ids.png\n"
                      "key Esc\n"
                      "expect no window \"Resource ID Browser\"\n"
                      "tree " + window + "\n"
                      "quit\n",
                      {"app.rc"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("resource_ids.transcript"));
  ShKeepSnapshots(dir, {"list_ids.png", "props_ids.png", "browser_ids.png"});

  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  pftest::TempDir bin;
  bin.write("app.rc", "IDD_ABOUT DIALOG 0, 0, 100, 50\nBEGIN\nEND\n");
  pftest::RunResult rc = ShTool(bin, {"llvm-rc-14", "/fo", bin.host("app.res"), "--", bin.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  const char* res = "\"app.res [ Binary resource for Windows 95 ]\"";
  ShSession r = ShRun(bin,
                      std::string("wait window ") + res + "\n"
                      "key Down\n"
                      "key Ctrl+I\n"
                      "expect no window \"Resource ID Browser\"\n"
                      "snapshot window " + res + " res_ids.png\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(r.code, 0) << r.transcript << r.output;
  EXPECT_EQ(r.transcript.find("#32770 \"Resource ID Browser\""), std::string::npos) << r.transcript;
  ShKeepSnapshots(bin, {"res_ids.png"});
}

// A symbol renamed in the property window and a resource deleted: the save patches the script and
// the header in place, and a line-by-line comparison of old and new files shows only those spans
// (the renamed resource's statement, the deleted one's, the header's definition); comments, the
// conditional block, both string tables and the dialog with its DLGINIT block stay byte for byte.
TEST_F(ShellStartup, ASymbolRenamedInThePropertyWindowAndADeletedResourceChangeOnlyTheirSpans) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", AppScript());
  dir.write("resource.h", kAppHeader);
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "key Down\n"
                      "key Down\n"
                      "click \"FM_PSheet\" at 200 10\n"
                      "tree \"FM_PSheet\"\n"
                      "click \"FM_PSheet\"/1001\n"
                      "key Home\n"
                      "key Shift+End\n"
                      "type \"IDR_FIRST=101\"\n"
                      "key Return\n"
                      "snapshot window \"FM_PSheet\" renamed.png\n"
                      "click " + window + "/59648 at 60 124\n"
                      "menu \"Edit\" \"Delete\"\n"
                      "snapshot window " + window + " renamed-list.png\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.rc"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("script_rename.transcript"));
  ShKeepSnapshots(dir, {"renamed.png", "renamed-list.png"});
  std::string script = AppScript();
  script.replace(script.find(kExtraStatement), std::strlen(kExtraStatement), "");
  script.replace(script.find(kMainStatement), std::strlen(kMainStatement),
                 "IDR_FIRST 10 MOVEABLE PURE LOADONCALL\r\nBEGIN\r\n    0x1211\r\nEND\r\n");
  EXPECT_EQ(ShRead(dir.host("app.rc")), script);
  // The new name's definition follows the header's last one, its value ending in column 59; the
  // old name is the header's still.
  EXPECT_EQ(ShRead(dir.host("resource.h")),
            std::string(kAppHeader) + "#define IDR_FIRST" + std::string(59 - 17 - 3, ' ') + "101\r\n");
  // What a user sees comparing the files: one changed line per span, nothing else.
  if (!pftest::HaveTool("diff")) GTEST_SKIP() << "diff is not installed";
  dir.write("before.rc", AppScript());
  pftest::RunResult diff = ShTool(dir, {"diff", dir.host("before.rc"), dir.host("app.rc")});
  std::string hunks;
  std::istringstream lines(diff.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) hunks += line + " ";
  EXPECT_EQ(hunks, "26c26 30a31 32,35c33 ") << diff.out;
}

// The first error of a script that does not compile is shown when the editor is next idle, with
// the file and the line; nothing opens.
TEST_F(ShellStartup, AScriptThatDoesNotCompileShowsTheFirstErrorWithItsFileAndLine) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("bad.rc", "// two errors\r\n1 RCDATA\r\nBEGIN\r\n  0x1\r\nEND\r\n\r\n2 RCDATA BEGIN 0x2\r\n3 WHATEVER {\r\n");
  ShSession s = ShRun(dir,
                      "wait window \"Error!\"\n"
                      "tree \"Error!\"\n"
                      "snapshot window \"Error!\" error.png\n"
                      "click \"Error!\"/Button \"&Abort\"\n"
                      "quit\n",
                      {"bad.rc"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  // The test's own folder is shown as DIR.
  const std::string transcript = std::regex_replace(s.transcript, std::regex("C:\\\\\\\\pf-tmp\\\\\\\\t\\.[A-Za-z0-9]+"), "DIR");
  EXPECT_NE(transcript.find("DIR\\\\bad.rc"), std::string::npos) << transcript;
  pftest::ExpectGolden(transcript, ShGolden("script_error.transcript"));
  ShKeepSnapshots(dir, {"error.png"});
}

// Stand-ins for the system headers the written script's banner includes, for every compiler.
void ShWriteStubHeaders(const pftest::TempDir& dir) {
  dir.write("inc/afxres.h", "#define IDC_STATIC (-1)\r\n");
  dir.write("inc/ver.h", "");
  dir.write("inc/windows.h", "#define IDOK 1\r\n");
}

// The resources of a .RES file as resdump prints them, one line each, sorted (the languages the
// compilers give differ and are left out).
std::string ShResources(const pftest::TempDir& dir, const std::string& res) {
  pftest::RunResult dump = ShTool(dir, {std::string(RESDUMP_PATH), dir.host(res)});
  EXPECT_TRUE(dump.ok()) << dump.out;
  std::vector<std::string> lines;
  std::istringstream in(std::regex_replace(dump.out, std::regex(" lang=0x[0-9A-F]+"), ""));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Save As writes the script anew with its header "resource.k", and an edit saved after it patches
// the new script at the spans the write recorded: the script compiles with our compiler, llvm-rc
// and windres to the same resources as the edited original with each of them, and the
// preprocessor reads every symbol and value from the header.
TEST_F(ShellStartup, SaveAsWritesAScriptAndHeaderThatCompileToTheSameResources) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", AppScript());
  dir.write("resource.h", kAppHeader);
  dir.mkdir("out");
  ShWriteStubHeaders(dir);
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "menu \"File\" \"Save As...\"\n"
                      "wait window #32770 \"Save As\"\n"
                      "set text #32770 \"Save As\"/1152 \"" +
                          std::regex_replace(dir.win("out\\new.rc"), std::regex("\\\\"), "\\\\") + "\"\n"
                      "click #32770 \"Save As\"/1\n"
                      "wait window \"new.rc [ MFC Resource script for Windows 95 ]\"\n"
                      // The spans the write recorded serve the next save, in place: IDR_MAIN edited.
                      "key Down\n"
                      "key Down\n"
                      "key Return\n"
                      "type \"+\"\n"
                      "key Esc\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.rc"});

  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  const std::string script = ShRead(dir.host("out/new.rc")), header = ShRead(dir.host("out/resource.k"));
  // The banner, the include line, CR LF throughout, the header's definitions.
  EXPECT_EQ(script.rfind("//\r\n// Vantorixland Formwright generated header file\r\n//\r\n"
                         "// This file is intended for use with Windows 95\r\n//\r\n\r\n"
                         "#define APSTUDIO_READONLY_SYMBOLS\r\n#include <afxres.h>\r\n#include <ver.h>\r\n"
                         "#undef APSTUDIO_READONLY_SYMBOLS\r\n\r\n#include \"resource.k\"\r\n\r\n", 0), 0u)
      << script;
  EXPECT_EQ(std::regex_replace(script + header, std::regex("\r\n"), "").find('\n'), std::string::npos);
  // A blank line after every resource, and one more at the end.
  EXPECT_NE(script.find("END\r\n\r\nIDR_MAIN 10 MOVEABLE PURE LOADONCALL\r\nBEGIN\r\n    0x1212\r\nEND\r\n\r\nIDR_EXTRA 10"),
            std::string::npos) << script << s.transcript;
  EXPECT_EQ(script.substr(script.size() - 9), "END\r\n\r\n\r\n");
  // Each definition with its value ending in column 59.
  for (const auto& [name, value] : {std::pair<std::string, std::string>{"IDD_ABOUT", "100"}, {"IDS_HELLO", "1000"}}) {
    std::string line = "#define " + name;
    line += std::string(59 - line.size() - value.size(), ' ') + value;
    EXPECT_NE(header.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << header;
  }
  // The original is untouched.
  EXPECT_EQ(ShRead(dir.host("app.rc")), AppScript());
  // The original with the edit, for the compilers.
  std::string edited = AppScript();
  edited.replace(edited.find(kMainStatement), std::strlen(kMainStatement), "IDR_MAIN RCDATA\r\nBEGIN\r\n    0x1212\r\nEND");
  dir.write("edited.rc", edited);

  if (pftest::HaveTool("cpp")) {
    pftest::RunResult defines = ShTool(dir, {"cpp", "-dM", dir.host("out/resource.k")});
    ASSERT_TRUE(defines.ok()) << defines.out;
    for (const char* d : {"#define IDD_ABOUT 100", "#define IDR_MAIN 101", "#define IDR_EXTRA 102", "#define IDS_HELLO 1000",
                          "#define IDS_BYE 1001", "#define IDC_OK 1002"})
      EXPECT_NE(defines.out.find(std::string(d) + "\n"), std::string::npos) << d << "\n" << defines.out;
    EXPECT_EQ(defines.out.find("IDS_QUOTED"), std::string::npos);
  }

  struct Compiler {
    const char* tool;
    std::vector<std::string> (*argv)(const pftest::TempDir&, const std::string&, const std::string&);
  };
  const Compiler compilers[] = {
      {KILNC_PATH,
       [](const pftest::TempDir& d, const std::string& rc, const std::string& res) {
         return std::vector<std::string>{KILNC_PATH, "-32", "-I" + d.win("inc"), "-o" + d.win(res), d.win(rc)};
       }},
      {"llvm-rc-14",
       [](const pftest::TempDir& d, const std::string& rc, const std::string& res) {
         return std::vector<std::string>{"llvm-rc-14", "/I", d.host("inc"), "/fo", d.host(res), d.host(rc)};
       }},
      {"i686-w64-mingw32-windres",
       [](const pftest::TempDir& d, const std::string& rc, const std::string& res) {
         return std::vector<std::string>{"i686-w64-mingw32-windres", "--preprocessor=cpp", "--include-dir=" + d.host("inc"),
                                         "-O", "res", d.host(rc), "-o", d.host(res)};
       }},
  };
  for (const Compiler& c : compilers) {
    if (c.tool != std::string(KILNC_PATH) && !pftest::HaveTool(c.tool)) {
      std::printf("[  SKIPPED ] %s is not installed\n", c.tool);
      continue;
    }
    if (std::string(c.tool).find("windres") != std::string::npos && !pftest::HaveTool("cpp")) continue;
    pftest::RunResult a = ShTool(dir, c.argv(dir, "edited.rc", "was.res"));
    ASSERT_TRUE(a.ok()) << c.tool << " " << a.out;
    pftest::RunResult b = ShTool(dir, c.argv(dir, "out/new.rc", "now.res"));
    ASSERT_TRUE(b.ok()) << c.tool << " " << b.out << "\n" << script;
    EXPECT_EQ(ShResources(dir, "now.res"), ShResources(dir, "was.res")) << c.tool << "\n" << script;
  }
}

// The environment's open command reaches the editor started by it ("/KELM") from a second program:
// the script does not compile, and its first error shows with the file and the line.
TEST_F(ShellStartup, AScriptTheEnvironmentOpensThatDoesNotCompileShowsItsFirstError) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("APP.RC", "// the project's script\r\n1 RCDATA\r\nBEGIN\r\n  0x1\r\nEND\r\n2 RCDATA { 2 }\r\n3 NOSUCH {\r\n4 ALSOBAD {\r\n");
  ShSession s;
  std::thread running([&] {
    s = ShRun(dir,
              "wait window \"Error!\"\n"
              "tree \"Error!\"\n"
              "click \"Error!\"/Button \"&Abort\"\n"
              "quit\n",
              {"/KELM"});
  });
  pftest::RunOptions senderOptions;
  senderOptions.cwd = dir.host();
  senderOptions.timeoutSeconds = 120;
  senderOptions.err = pftest::RunOptions::kWithOut;
  pftest::RunResult sender = pftest::Run({SHELLSENDER_PATH, "Formwright", "2=2", "3=" + dir.win("APP.RC")}, senderOptions);
  running.join();
  EXPECT_EQ(sender.code, 0) << sender.out;
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  std::string transcript = std::regex_replace(s.transcript, std::regex("C:\\\\\\\\pf-tmp\\\\\\\\t\\.[A-Za-z0-9]+"), "DIR");
  // The open comes from the other program whenever it runs: the kept part starts at the dialog.
  ASSERT_NE(transcript.find("> tree"), std::string::npos) << transcript;
  transcript = transcript.substr(transcript.find("> tree"));
  pftest::ExpectGolden(transcript, ShGolden("script_environment_error.transcript"));
  EXPECT_NE(transcript.find("Static \"DIR\\\\APP.RC\""), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("Static \"8\""), std::string::npos) << transcript;
}

// Edit Code starts the configured editor with the file as one argument of its own (a blank in
// the path included, no shell between); a command that cannot start gives 568 and the dialog
// stays; the command typed is kept in the profile.
TEST_F(ShellStartup, EditCodeStartsTheConfiguredEditorOnTheFile) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("my files/bad.rc", "1 RCDATA { 1 }\r\n2 NOSUCH {\r\n3 ALSOBAD {\r\n");
  const std::string recorder = pf::WindowsFileName(ARGRECORDER_PATH);
  auto quoted = [](std::string text) { return std::regex_replace(text, std::regex("\\\\"), "\\\\"); };
  ShSession s = ShRun(dir,
                      "wait window \"Error!\"\n"
                      "expect text \"Error!\"/10047 \"notepad.exe\"\n"
                      "set text \"Error!\"/10047 \"" + quoted(dir.win("nowhere\\ed.exe")) + "\"\n"
                      "answer box \"Formwright\" \"Could not execute command line\" OK\n"
                      "click \"Error!\"/Button \"Edit &Code\"\n"
                      "expect window \"Error!\"\n"
                      "set text \"Error!\"/10047 \"\\\"" + quoted(recorder) + "\\\" -n\"\n"
                      "click \"Error!\"/Button \"Edit &Code\"\n"
                      "quit\n",
                      {dir.win("my files\\bad.rc")}, ATELIER_SHELL_PATH, {"ATELIER_ARGS_LOG=" + dir.host("args.log")});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  const std::string transcript = std::regex_replace(s.transcript, std::regex("C:\\\\\\\\pf-tmp\\\\\\\\t\\.[A-Za-z0-9]+"), "DIR");
  EXPECT_NE(transcript.find("Could not execute command line: DIR\\\\nowhere\\\\ed.exe DIR\\\\my files\\\\bad.rc.\\n"
                            "Please specify a valid file name for the editor."),
            std::string::npos)
      << transcript;
  // The recorder ran (it is waited for: its log appears when it has ended).
  std::string args;
  for (int i = 0; i < 500 && (args = ShRead(dir.host("args.log"))).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(args, "-n\n" + dir.win("my files\\bad.rc") + "\n");
  EXPECT_EQ(ShProfileString("RCCompile", "Editor"), "\"" + recorder + "\" -n");
}

// A stand-in for the environment's main window in the test's own process: a window of its class
// and title that records the first WM_COPYDATA it receives.
struct ShEnvironmentWindow {
  struct Request {
    WPARAM wParam = 0;
    ULONG_PTR dwData = 0;
    DWORD cbData = 0;
    std::string bytes;
    bool hadData = false;
  };
  static Request& Received() {
    static Request r;
    return r;
  }
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COPYDATA) {
      const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      Request& r = Received();
      r.wParam = wp;
      r.dwData = record->dwData;
      r.cbData = record->cbData;
      r.hadData = record->lpData != nullptr;
      if (record->lpData) r.bytes.assign(static_cast<const char*>(record->lpData), record->cbData);
      PostQuitMessage(0);
      return 1;
    }
    if (msg == WM_TIMER) PostQuitMessage(1);
    return DefWindowProcA(w, msg, wp, lp);
  }
  // Runs the window until a request came or 60 seconds passed.
  static void Run(const char* title, std::atomic<bool>* ready) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Peerline Dbgr Class";
    RegisterClassA(&wc);
    HWND w = CreateWindowA("Peerline Dbgr Class", title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
    SetTimer(w, 1, 60000, nullptr);
    *ready = true;
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    DestroyWindow(w);
  }
};

// Started by the environment, a document window opens below the environment's main window and
// clear of its tool bar: both live in another program, here the test's own process.
TEST_F(ShellStartup, UnderTheEnvironmentADocumentWindowKeepsClearOfItsWindowAndToolBar) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", AppScript());
  dir.write("resource.h", kAppHeader);
  std::atomic<DWORD> thread{0};
  std::thread environment([&] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Peerline Dbgr Class";
    RegisterClassA(&wc);
    wc.lpszClassName = "Peerline Tool Bar";
    RegisterClassA(&wc);
    HWND main = CreateWindowA("Peerline Dbgr Class", "Vantorix C++ - DEMO.PRJ", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 1024,
                              120, nullptr, nullptr, wc.hInstance, nullptr);
    HWND bar = CreateWindowA("Peerline Tool Bar", "", WS_POPUP | WS_VISIBLE, 300, 200, 30, 400, main, nullptr,
                             wc.hInstance, nullptr);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    thread = GetCurrentThreadId();
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    DestroyWindow(bar);
    DestroyWindow(main);
    // The other sessions of this program register the environment's class with their own procedure.
    UnregisterClassA("Peerline Tool Bar", wc.hInstance);
    UnregisterClassA("Peerline Dbgr Class", wc.hInstance);
  });
  while (!thread) std::this_thread::yield();
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  ShSession s = ShRun(dir, std::string("wait window ") + window + "\nquit\n", {"/KELM", "app.rc"});
  PostThreadMessageA(thread, WM_QUIT, 0, 0);
  environment.join();
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(s.transcript, m, std::regex("create Afx:\\* \"\" \\((-?[0-9]+),(-?[0-9]+)\\)-\\((-?[0-9]+),(-?[0-9]+)\\) style 80CF8000")))
      << s.transcript;
  const int left = std::stoi(m[1]), top = std::stoi(m[2]);
  EXPECT_GE(top, 120) << s.transcript;  // below the environment's main window
  EXPECT_GE(left, 330) << s.transcript;  // right of the tool bar on the left half of the screen
}

// Hookwright... in the browser (Ctrl+W) asks the environment's class wizard for the selected dialog:
// the request reaches the environment's window with code 1 and the two ID texts.
TEST_F(ShellStartup, TheClassWizardRequestOfADialogReachesTheEnvironmentsWindow) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", AppScript());
  dir.write("resource.h", kAppHeader);
  std::atomic<bool> ready{false};
  std::thread environment(ShEnvironmentWindow::Run, "Vantorix C++ - DEMO.PRJ", &ready);
  while (!ready) std::this_thread::yield();
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "key Ctrl+W\n"
                      "quit\n",
                      {"app.rc"});
  environment.join();
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  const ShEnvironmentWindow::Request& r = ShEnvironmentWindow::Received();
  EXPECT_EQ(r.wParam, 1u);
  EXPECT_EQ(r.dwData, 1u);
  EXPECT_EQ(r.cbData, 17u);
  EXPECT_EQ(r.bytes, std::string("IDD_ABOUT\0IDC_OK\0", 17));
}

// Save As with the binary kind chosen writes the script's resources as a .RES file: the same
// resources as the compiler makes of the script (memory flags aside: a dialog's initialisation
// data takes its dialog's), and the document keeps its script.
TEST_F(ShellStartup, SaveAsABinaryFileWritesTheScriptsResources) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", AppScript());
  dir.write("resource.h", kAppHeader);
  dir.mkdir("out");
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "menu \"File\" \"Save As...\"\n"
                      "wait window #32770 \"Save As\"\n"
                      "click #32770 \"Save As\"/1136\n"
                      "key Down\n"
                      "key Return\n"
                      "set text #32770 \"Save As\"/1152 \"" +
                          std::regex_replace(dir.win("out\\new.res"), std::regex("\\\\"), "\\\\") + "\"\n"
                      "click #32770 \"Save As\"/1\n"
                      "expect window " + window + "\n"
                      "quit\n",
                      {"app.rc"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::RunResult compiled = ShTool(dir, {KILNC_PATH, "-32", "-o" + dir.win("was.res"), dir.win("app.rc")});
  ASSERT_TRUE(compiled.ok()) << compiled.out;
  auto noFlags = [](const std::string& text) { return std::regex_replace(text, std::regex(" flags=0x[0-9A-F]+"), ""); };
  EXPECT_EQ(noFlags(ShResources(dir, "out/new.res")), noFlags(ShResources(dir, "was.res")));
}

// A binary file's document saved as a script (the script kind chosen in Save As) writes the script
// and its header; the document stays the binary file's. Our compiler makes the same .RES of the
// script as the one opened, and llvm-rc and windres make of it what each makes of the script the
// .RES was compiled from.
TEST_F(ShellStartup, SaveAsAScriptWritesABinaryFilesResourcesAsAScript) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.mkdir("out");
  ShWriteStubHeaders(dir);
  const std::string original =
      "STRINGTABLE\r\nBEGIN\r\n    7 \"Seven\"\r\n    8 \"Eight, \"\"quoted\"\"\"\r\n    9 \"C:\\\\dir\"\r\nEND\r\n\r\n"
      "100 DIALOG 0, 0, 100, 50\r\nCAPTION \"About\"\r\nBEGIN\r\n    PUSHBUTTON \"OK\", 1, 10, 10, 40, 14\r\nEND\r\n\r\n"
      "101 RCDATA\r\nBEGIN\r\n    0x1211, 0x2221\r\nEND\r\n\r\n"
      "PICTURE RCDATA\r\nBEGIN\r\n    \"ab\"\r\nEND\r\n";
  dir.write("app.rc", original);
  pftest::RunResult compiled = ShTool(dir, {KILNC_PATH, "-32", "-o" + dir.win("app.res"), dir.win("app.rc")});
  ASSERT_TRUE(compiled.ok()) << compiled.out;
  const std::string opened = ShRead(dir.host("app.res"));
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "menu \"File\" \"Save As...\"\n"
                      "wait window #32770 \"Save As\"\n"
                      "expect text #32770 \"Save As\"/1152 \"app.res\"\n"
                      "click #32770 \"Save As\"/1136\n"
                      "key Down\n"
                      "key Return\n"
                      // The script type gives the name its extension.
                      "expect text #32770 \"Save As\"/1152 \"app.rc\"\n"
                      // Relative to the document's folder, where the dialog starts.
                      "set text #32770 \"Save As\"/1152 \"out\\\\new.rc\"\n"
                      "click #32770 \"Save As\"/1\n"
                      "expect window " + window + "\n"
                      "snapshot window " + window + " saved.png\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("res_saveas_script.transcript"));
  const std::string script = ShRead(dir.host("out/new.rc"));
  EXPECT_NE(script.find("#include \"resource.k\"\r\n"), std::string::npos) << script;
  EXPECT_TRUE(std::filesystem::exists(dir.host("out/resource.k")));
  EXPECT_EQ(std::regex_replace(script, std::regex("\r\n"), "").find('\n'), std::string::npos) << script;
  // The binary file is not touched.
  EXPECT_EQ(ShRead(dir.host("app.res")), opened);

  pftest::RunResult ours = ShTool(dir, {KILNC_PATH, "-32", "-I" + dir.win("inc"), "-o" + dir.win("now.res"), dir.win("out\\new.rc")});
  ASSERT_TRUE(ours.ok()) << ours.out << "\n" << script;
  EXPECT_EQ(ShResources(dir, "now.res"), ShResources(dir, "app.res")) << script;

  struct Compiler {
    const char* tool;
    std::vector<std::string> (*argv)(const pftest::TempDir&, const std::string&, const std::string&);
  };
  const Compiler others[] = {
      {"llvm-rc-14",
       [](const pftest::TempDir& d, const std::string& rc, const std::string& res) {
         return std::vector<std::string>{"llvm-rc-14", "/I", d.host("inc"), "/fo", d.host(res), d.host(rc)};
       }},
      {"i686-w64-mingw32-windres",
       [](const pftest::TempDir& d, const std::string& rc, const std::string& res) {
         return std::vector<std::string>{"i686-w64-mingw32-windres", "--preprocessor=cpp", "--include-dir=" + d.host("inc"),
                                         "-O", "res", d.host(rc), "-o", d.host(res)};
       }},
  };
  for (const Compiler& c : others) {
    if (!pftest::HaveTool(c.tool) || (std::string(c.tool).find("windres") != std::string::npos && !pftest::HaveTool("cpp"))) {
      std::printf("[  SKIPPED ] %s is not installed\n", c.tool);
      continue;
    }
    pftest::RunResult a = ShTool(dir, c.argv(dir, "app.rc", "was.res"));
    ASSERT_TRUE(a.ok()) << c.tool << " " << a.out;
    pftest::RunResult b = ShTool(dir, c.argv(dir, "out/new.rc", "then.res"));
    ASSERT_TRUE(b.ok()) << c.tool << " " << b.out << "\n" << script;
    EXPECT_EQ(ShResources(dir, "then.res"), ShResources(dir, "was.res")) << c.tool << "\n" << script;
  }
}

// Delete in a binary file's document takes the resource out of the file the next save writes.
TEST_F(ShellStartup, ADeletedResourceOfABinaryFileIsGoneAfterSave) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", "1 RCDATA { 0x1211 }\r\n2 RCDATA { 0x2221 }\r\n");
  pftest::RunResult compiled = ShTool(dir, {KILNC_PATH, "-32", "-o" + dir.win("app.res"), dir.win("app.rc")});
  ASSERT_TRUE(compiled.ok()) << compiled.out;
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "key Down\n"
                      "menu \"Edit\" \"Delete\"\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  const std::string now = ShResources(dir, "app.res");
  EXPECT_NE(now.find("name=1 "), std::string::npos) << now;
  EXPECT_EQ(now.find("name=2 "), std::string::npos) << now;
}

// Edit > Preferences: 9 undo levels are refused with the range message, 100 taken; the definitions
// ZETA and ALPHA=1 are listed sorted, Add gives "kNewDefine=?", which becomes DEBUG without a value;
// OK stores the definitions in the list's order, the platforms and the 3-D look (written by OK
// only: a second Preferences cancelled leaves it).
TEST_F(ShellStartup, PreferencesKeepUndoLevelsPlatformsDefinitionsAndTheLook) {
  ShRegisterFixture();
  pftest::TempDir dir;
  ShSetProfileInt("Preferences", "Define List Count", 2);
  ShSetProfileString("Preferences", "Define 1", "ZETA");
  ShSetProfileString("Preferences", "Define 2", "ALPHA=1");
  ShSetProfileString("Preferences", "File New Platform", "Windows 95");
  ShSetProfileString("Preferences", "File Open Platform", "Windows NT");
  ShSession s = ShRun(dir,
                      "menu \"Edit\" \"Preferences...\"\n"
                      "wait window \"Preferences\"\n"
                      "tree \"Preferences\"\n"
                      "snapshot window \"Preferences\" prefs-general.png\n"
                      "set text \"Preferences\"/10006 \"9\"\n"
                      "answer box \"Formwright\" \"between 10 and 100\" OK\n"
                      "click \"Preferences\"/\"General\"/1\n"
                      "expect window \"Preferences\"\n"
                      "set text \"Preferences\"/10006 \"100\"\n"
                      "click \"Preferences\"/10052\n"
                      "key Alt+R\n"
                      "wait window \"Preferences\"/10038\n"
                      "tree \"Preferences\"/10038\n"
                      "click \"Preferences\"/10039\n"
                      "tree \"Preferences\"/10038\n"
                      "expect text \"Preferences\"/10042 \"kNewDefine\"\n"
                      "expect text \"Preferences\"/10043 \"?\"\n"
                      "set text \"Preferences\"/10042 \"DEBUG\"\n"
                      "set text \"Preferences\"/10043 \"\"\n"
                      "snapshot window \"Preferences\" prefs-definitions.png\n"
                      "click \"Preferences\"/\"RC Script\"/1\n"
                      "menu \"Edit\" \"Preferences...\"\n"
                      "wait window \"Preferences\"\n"
                      "expect text \"Preferences\"/10006 \"100\"\n"
                      "click \"Preferences\"/10052\n"
                      "click \"Preferences\"/\"General\"/2\n"
                      "quit\n");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("preferences.transcript"));
  ShKeepSnapshots(dir, {"prefs-general.png", "prefs-definitions.png"});
  EXPECT_EQ(ShProfileString("Preferences", "Undo Levels"), "100");
  EXPECT_EQ(ShProfileString("Preferences", "Define List Count"), "3");
  EXPECT_EQ(ShProfileString("Preferences", "Define 1"), "ALPHA=1");
  EXPECT_EQ(ShProfileString("Preferences", "Define 2"), "DEBUG");
  EXPECT_EQ(ShProfileString("Preferences", "Define 3"), "ZETA");
  EXPECT_EQ(ShProfileString("Preferences", "File New Platform"), "Windows 95");
  EXPECT_EQ(ShProfileString("Preferences", "File Open Platform"), "Windows NT");
  EXPECT_EQ(ShProfileString("DialogEditor", "Use CTL3D"), "0");
}

// Edit > Preferences, the General page: the "When Creating Files" list dropped with a click, Up
// goes from "Windows 95" to "Windows NT" and Enter chooses it: the list closes and the dialog stays open on the
// page; Esc with the list dropped again takes only the list away; OK stores the chosen platform.
TEST_F(ShellStartup, EnterInADroppedPreferencesListChoosesItsItem) {
  ShRegisterFixture();
  pftest::TempDir dir;
  ShSetProfileString("Preferences", "File New Platform", "Windows 95");
  ShSetProfileString("Preferences", "File Open Platform", "Windows 95");
  ShSession s = ShRun(dir,
                      "menu \"Edit\" \"Preferences...\"\n"
                      "wait window \"Preferences\"\n"
                      "click \"Preferences\"/\"General\"/10055\n"
                      "key Up\n"
                      "key Return\n"
                      "expect window \"Preferences\"\n"
                      "expect text \"Preferences\"/\"General\"/10055 \"Windows NT\"\n"
                      "snapshot window \"Preferences\" prefs-chosen.png\n"
                      "click \"Preferences\"/\"General\"/10055\n"
                      "key Escape\n"
                      "expect window \"Preferences\"\n"
                      "expect text \"Preferences\"/\"General\"/10055 \"Windows NT\"\n"
                      "click \"Preferences\"/\"General\"/1\n"
                      "quit\n");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("preferences_dropped_enter.transcript"));
  ShKeepSnapshots(dir, {"prefs-chosen.png"});
  EXPECT_EQ(ShProfileString("Preferences", "File New Platform"), "Windows NT");
  EXPECT_EQ(ShProfileString("Preferences", "File Open Platform"), "Windows 95");
}

// A script another program holds open cannot be patched: 538, the file stays as it was and the
// document stays modified (Save asks again on closing).
TEST_F(ShellStartup, AScriptHeldByAnotherProgramIsNotSavedAndSays538) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", AppScript());
  dir.write("resource.h", kAppHeader);
  // Others may read it (the compiler does), nobody may write it.
  HANDLE held = CreateFileA(dir.win("app.rc").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "key Down\n"
                      "key Down\n"
                      "key Return\n"
                      "type \"+\"\n"
                      "key Esc\n"
                      "answer box \"Formwright\" \"is already open by another application\" OK\n"
                      "key Ctrl+S\n"
                      "answer box \"Formwright\" \"Save changes\" No\n"
                      "quit\n",
                      {"app.rc"});
  CloseHandle(held);
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  EXPECT_NE(s.transcript.find("Could not open file "), std::string::npos) << s.transcript;
  EXPECT_NE(s.transcript.find("Save changes to app.rc?"), std::string::npos) << s.transcript;
  EXPECT_EQ(ShRead(dir.host("app.rc")), AppScript());
}

// A header deleted after the load: the next save says 560, writes the header again from scratch
// (its banner and every symbol) and still patches the script. The header goes while the session
// waits for a second document, which a second program opens once it is gone; the edit comes after
// it is closed again (the second document would otherwise take the keys meant for the first).
TEST_F(ShellStartup, AHeaderDeletedSinceTheLoadIsWrittenAgainOnSave) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", AppScript());
  dir.write("resource.h", kAppHeader);
  dir.write("other.res", ShSmallRes());
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  std::thread remover([&] {
    for (int i = 0; i < 3000 && !FindWindowA(nullptr, "app.rc [ MFC Resource script for Windows 95 ]"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    DeleteFileA(dir.win("resource.h").c_str());
    pftest::RunOptions o;
    o.cwd = dir.host();
    o.timeoutSeconds = 120;
    pftest::Run({SHELLSENDER_PATH, "Formwright", "3=" + dir.win("other.res")}, o);
  });
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "wait window \"other.res [ Binary resource for Windows 95 ]\"\n"
                      "menu \"File\" \"Close\"\n"
                      "click " + window + "/59648 at 60 200\n"
                      "key Down\n"
                      "key Down\n"
                      "key Return\n"
                      "type \"+\"\n"
                      "key Esc\n"
                      "answer box \"Formwright\" \"has been deleted after it's been loaded\" OK\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.rc"});
  remover.join();
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  EXPECT_NE(s.transcript.find("resource.h has been deleted after it's been loaded;\\nIt will be re-created"),
            std::string::npos) << s.transcript;
  const std::string header = ShRead(dir.host("resource.h"));
  EXPECT_EQ(header.rfind("//\r\n// Vantorixland Formwright generated header file\r\n", 0), 0u) << header;
  for (const char* name : {"IDD_ABOUT", "IDR_MAIN", "IDR_EXTRA", "IDS_HELLO", "IDS_BYE", "IDC_OK"})
    EXPECT_NE(header.find(std::string("\r\n#define ") + name + " "), std::string::npos) << name << "\n" << header;
  std::string expected = AppScript();
  expected.replace(expected.find(kMainStatement), std::strlen(kMainStatement),
                   "IDR_MAIN 10 MOVEABLE PURE LOADONCALL\r\nBEGIN\r\n    0x1212\r\nEND\r\n");
  EXPECT_EQ(ShRead(dir.host("app.rc")), expected);
}

}  // namespace

// File > New: the New File dialog starts at the resource script; Binary Resource for Windows 95
// makes an untitled .RES document. Resource > New String Table and New Other (the custom form of
// the Create Resource dialog, a type added by number) make resources with symbols of their own,
// each opened in place; a second New String Table opens the one there is. Save writes the file,
// which windres and llvm-readobj (on an llvm-cvtres object) read.
TEST_F(ShellStartup, FileNewMakesABinaryFileWhoseNewResourcesAreSaved) {
  ShRegisterFixture();
  pftest::TempDir dir;
  const std::string window = "\"Resource1 [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      "wait window \"Formwright\"\n"
                      "menu \"File\" \"New...\"\n"
                      "wait window #32770 \"New File\"\n"
                      "tree #32770 \"New File\"\n"
                      "click #32770 \"New File\"/10025\n"
                      "click #32770 \"New File\"/10033\n"
                      "snapshot window #32770 \"New File\" newfile.png\n"
                      "click #32770 \"New File\"/1\n"
                      "wait window " + window + "\n"
                      "menu \"Resource\" \"New String Table\"\n"
                      "key Alt+R\n"
                      "menu \"New Other...\"\n"
                      "wait window #32770 \"Create Custom Resource\"\n"
                      "tree #32770 \"Create Custom Resource\"\n"
                      "click #32770 \"Create Custom Resource\"/10028\n"
                      "wait window #32770 \"New Resource Type\"\n"
                      "set text #32770 \"New Resource Type\"/10029 \"42abc\"\n"
                      "click #32770 \"New Resource Type\"/1\n"
                      "tree #32770 \"Create Custom Resource\"\n"
                      "snapshot window #32770 \"Create Custom Resource\" custom.png\n"
                      "click #32770 \"Create Custom Resource\"/1\n"
                      "key Alt+R\n"
                      "menu \"New String Table\"\n"
                      "snapshot window " + window + " created.png\n"
                      "tree " + window + "\n"
                      "menu \"File\" \"Save As...\"\n"
                      "wait window #32770 \"Save As\"\n"
                      "set text #32770 \"Save As\"/1152 \"made.res\"\n"
                      "click #32770 \"Save As\"/1\n"
                      "expect window \"made.res [ Binary resource for Windows 95 ]\"\n"
                      "quit\n");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("file_new.transcript"));
  ShKeepSnapshots(dir, {"newfile.png", "custom.png", "created.png"});
  // The new resource of type 42 under its symbol's number; the string table without strings
  // leaves no block.
  EXPECT_EQ(ShResources(dir, "made.res"),
            "type=0 name=0 flags=0x0000 dataver=0 ver=0 chars=0 size=0 data=\n"
            "type=42 name=101 flags=0x1010 dataver=0 ver=0 chars=0 size=0 data=\n");
  if (!pftest::HaveTool("i686-w64-mingw32-windres")) GTEST_SKIP() << "i686-w64-mingw32-windres is not installed";
  pftest::RunResult rc = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("made.res")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  EXPECT_NE(rc.out.find("101 42 MOVEABLE DISCARDABLE"), std::string::npos) << rc.out;
}

// Deleting and creating resources are undoable steps of the document: RCDATA 1 deleted comes back
// at its place with its ID and bytes by "Undo Delete item"; TEXT1 deleted, undone and redone is
// gone; a new string table undone leaves none. The saved file (windres) has RCDATA 1 with its
// data and the menu, and neither TEXT1 nor a string table.
TEST_F(ShellStartup, DeletingAndCreatingResourcesAreUndoneAndRedone) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc",
            "1 RCDATA { 0x1211, 0x1413 }\n"
            "TEXT1 TEXT { \"abc\" }\n"
            "IDR_MAIN MENU { POPUP \"&File\" { MENUITEM \"E&xit\", 100 } }\n");
  pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      "wait window " + window + "\n"
                      "key Down\n"
                      "key Delete\n"
                      "snapshot window " + window + " deleted.png\n"
                      "menu \"Edit\" \"Undo Delete item\"\n"
                      "snapshot window " + window + " undone.png\n"
                      "key Down\n"
                      "key Delete\n"
                      "menu \"Edit\" \"Undo Delete item\"\n"
                      "menu \"Edit\" \"Redo Delete item\"\n"
                      "menu \"Resource\" \"New String Table\"\n"
                      // The new table's editor is in place with its own Edit menu: Esc leaves it.
                      "key Esc\n"
                      "key Alt+E\n"
                      "menu \"Undo Create item\"\n"
                      "tree " + window + "\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("undo.transcript"));
  ShKeepSnapshots(dir, {"deleted.png", "undone.png"});
  pftest::RunResult after = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("app.res")});
  ASSERT_TRUE(after.ok()) << after.out;
  EXPECT_NE(after.out.find("1 RCDATA"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("\\x1211\\x1413"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("\"IDR_MAIN\" MENU"), std::string::npos) << after.out;
  EXPECT_EQ(after.out.find("TEXT1"), std::string::npos) << after.out;
  EXPECT_EQ(after.out.find("STRINGTABLE"), std::string::npos) << after.out;
}

// The document window's own bars: a new string table made with its tool bar's button comes up in
// place; the Undo button's drop-down undoes its making; the File menu's prompt shows in the
// window's status pane while the menu is open, and "Ready" once it closes; RCDATA 1 clicked and
// cut with the Cut button, the file saved with the Save button. windres reads TEXT1 alone: no
// RCDATA 1 and no string table.
TEST_F(ShellStartup, TheDocumentWindowsToolBarMakesUndoesCutsAndSavesAndItsStatusPaneShowsPrompts) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", "1 RCDATA { 0x1211, 0x1413 }\nTEXT1 TEXT { \"abc\" }\n");
  pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  // The bar's buttons, 23 pixels wide with 6 between groups: Save at 11, Undo 40, Cut 92, and the
  // string table's among the New buttons at 334.
  const std::string bar = window + "/59392";
  const std::string pane = window + "/59393";
  ShSession s = ShRun(dir,
                      "wait window " + window + "\n"
                      "expect text " + pane + " \"Ready\"\n"
                      "click " + bar + " at 334 12\n"
                      "snapshot window " + window + " docbars.png\n"
                      "rclick " + bar + " at 40 12\n"
                      "wait window \"UndoRedoPopup\"\n"
                      "move \"UndoRedoPopup\" at 20 13\n"
                      "snapshot screen docbars_undo.png\n"
                      "click \"UndoRedoPopup\" at 20 13\n"
                      "key Alt+F\n"
                      "expect text " + pane + " \"Save the active document\"\n"
                      "snapshot window " + window + " docbars_prompt.png\n"
                      "key Esc Esc\n"
                      "expect text " + pane + " \"Ready\"\n"
                      "click " + window + "/59648 at 30 34\n"
                      "click " + bar + " at 92 12\n"
                      "click " + bar + " at 11 12\n"
                      "tree " + window + "\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("docbars.transcript"));
  ShKeepSnapshots(dir, {"docbars.png", "docbars_undo.png", "docbars_prompt.png"});
  pftest::RunResult after = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("app.res")});
  ASSERT_TRUE(after.ok()) << after.out;
  EXPECT_NE(after.out.find("TEXT1"), std::string::npos) << after.out;
  EXPECT_EQ(after.out.find("1 RCDATA"), std::string::npos) << after.out;
  EXPECT_EQ(after.out.find("STRINGTABLE"), std::string::npos) << after.out;
}

// A resource copied from one .RES into another: a.res's RCDATA 1 is copied, b.res opened with
// Ctrl+O and the resource pasted there with the next free number (b.res has an RCDATA 1 of
// its own); the paste is undone and redone, b.res saved: windres reads both resources with their
// own data, and a.res is unchanged.
TEST_F(ShellStartup, AResourceCopiedIntoAnotherFileTakesTheNextFreeNumber) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("a.rc", "1 RCDATA { 0x1211, 0x1413 }\nTEXT1 TEXT { \"abc\" }\n");
  dir.write("b.rc", "1 RCDATA { 0x2221 }\n");
  for (const char* name : {"a", "b"}) {
    pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host(std::string(name) + ".res"), "--",
                                        dir.host(std::string(name) + ".rc")});
    ASSERT_TRUE(rc.ok()) << rc.out;
  }
  const std::string before = ShRead(dir.host("a.res"));
  const std::string a = "\"a.res [ Binary resource for Windows 95 ]\"", b = "\"b.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      "wait window " + a + "\n"
                      "menu \"Edit\" \"Copy\"\n"
                      "key Ctrl+O\n"
                      "wait window #32770 \"Open\"\n"
                      "set text #32770 \"Open\"/1152 \"b.res\"\n"
                      "click #32770 \"Open\"/1\n"
                      "wait window " + b + "\n"
                      "menu \"Edit\" \"Paste\"\n"
                      "snapshot window " + b + " pasted.png\n"
                      "menu \"Edit\" \"Undo Paste\"\n"
                      "menu \"Edit\" \"Redo Paste\"\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"a.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("paste.transcript"));
  ShKeepSnapshots(dir, {"pasted.png"});
  pftest::RunResult after = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("b.res")});
  ASSERT_TRUE(after.ok()) << after.out;
  EXPECT_NE(after.out.find("1 RCDATA MOVEABLE PURE\nBEGIN\n  L\"\\x2221\"\nEND"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("2 RCDATA MOVEABLE PURE\nBEGIN\n  L\"\\x1211\\x1413\"\nEND"), std::string::npos) << after.out;
  EXPECT_EQ(ShRead(dir.host("a.res")), before);
}

// Resources dragged from a.res's browser into b.res's, the windows tiled side by side: a press
// on RCDATA 1 moved 10 pixels straight right starts no drag; moved 4 right and 4 down it does, and
// dropped on its own view without Ctrl changes nothing; dragged to b.res with Ctrl it is copied
// there under the next free number (b.res has an RCDATA 1 of its own); TEXT1 dragged without
// Ctrl moves: b.res gets it, a.res loses it as an undoable "Drag-drop delete" (undone and redone).
// Both files saved: windres reads the moved and copied data in b.res, a.res without TEXT1.
TEST_F(ShellStartup, ResourcesDraggedToAnotherFileAreCopiedWithCtrlAndMovedWithout) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("a.rc", "1 RCDATA { 0x1211, 0x1413 }\nTEXT1 TEXT { \"abc\" }\n");
  dir.write("b.rc", "1 RCDATA { 0x2221 }\n");
  for (const char* name : {"a", "b"}) {
    pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host(std::string(name) + ".res"), "--",
                                        dir.host(std::string(name) + ".rc")});
    ASSERT_TRUE(rc.ok()) << rc.out;
  }
  const std::string a = "\"a.res [ Binary resource for Windows 95 ]\"", b = "\"b.res [ Binary resource for Windows 95 ]\"";
  // Tiled, RCDATA 1 is the second row of a.res's view, TEXT1 its fourth.
  const std::string aView = a + "/59648", bView = b + "/59648";
  ShSession s = ShRun(dir,
                      "wait window " + a + "\n"
                      "key Ctrl+O\n"
                      "wait window #32770 \"Open\"\n"
                      "set text #32770 \"Open\"/1152 \"b.res\"\n"
                      "click #32770 \"Open\"/1\n"
                      "wait window " + b + "\n"
                      "click at 110 43\n"
                      "menu \"Tile Vertical\"\n"
                      "drag " + aView + " at 40 35 to 50 35\n"
                      // Pressed away from the last press: two presses at one place make a double click.
                      "drag " + aView + " at 53 35 to 57 39\n"
                      "drag " + aView + " at 40 35 to " + bView + " at 200 150 with Ctrl\n"
                      "drag " + aView + " at 40 71 to " + bView + " at 200 150\n"
                      "snapshot screen dragged.png\n"
                      "menu \"Edit\" \"Undo Drag-drop delete\"\n"
                      "menu \"Edit\" \"Redo Drag-drop delete\"\n"
                      "key Ctrl+S\n"
                      "click " + bView + " at 200 300\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"a.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("drag.transcript"));
  ShKeepSnapshots(dir, {"dragged.png"});
  pftest::RunResult inB = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("b.res")});
  ASSERT_TRUE(inB.ok()) << inB.out;
  EXPECT_NE(inB.out.find("1 RCDATA MOVEABLE PURE\nBEGIN\n  L\"\\x2221\"\nEND"), std::string::npos) << inB.out;
  EXPECT_NE(inB.out.find("2 RCDATA MOVEABLE PURE\nBEGIN\n  L\"\\x1211\\x1413\"\nEND"), std::string::npos) << inB.out;
  EXPECT_NE(inB.out.find("\"TEXT1\" \"TEXT\" MOVEABLE PURE\nBEGIN\n  0x6261     ,\n  \"c\"\nEND"), std::string::npos) << inB.out;
  pftest::RunResult inA = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("a.res")});
  ASSERT_TRUE(inA.ok()) << inA.out;
  EXPECT_NE(inA.out.find("1 RCDATA MOVEABLE PURE\nBEGIN\n  L\"\\x1211\\x1413\"\nEND"), std::string::npos) << inA.out;
  EXPECT_EQ(inA.out.find("2 RCDATA"), std::string::npos) << inA.out;
  EXPECT_EQ(inA.out.find("TEXT1"), std::string::npos) << inA.out;
}

// Two documents open: each new window takes the next place of the cascade in the free area below
// the main window; the main window's Window menu (opened on its menu bar) tiles them side by side
// there, cascades them, lists them by title (choosing one activates it) and closes them all; with
// the last document window gone the property window is hidden too.
TEST_F(ShellStartup, TheWindowMenuArrangesListsAndClosesTheDocumentWindows) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("a.rc", "1 RCDATA { 0x1211 }\n");
  dir.write("b.rc", "2 RCDATA { 0x2221 }\n");
  for (const char* name : {"a", "b"}) {
    pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host(std::string(name) + ".res"), "--",
                                        dir.host(std::string(name) + ".rc")});
    ASSERT_TRUE(rc.ok()) << rc.out;
  }
  const std::string a = "\"a.res [ Binary resource for Windows 95 ]\"", b = "\"b.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      "wait window " + a + "\n"
                      "key Ctrl+O\n"
                      "wait window #32770 \"Open\"\n"
                      "set text #32770 \"Open\"/1152 \"b.res\"\n"
                      "click #32770 \"Open\"/1\n"
                      "wait window " + b + "\n"
                      "snapshot screen opened.png\n"
                      "click at 110 43\n"
                      "menu \"Tile Vertical\"\n"
                      "tree " + a + "\n"
                      "tree " + b + "\n"
                      "snapshot screen tiled.png\n"
                      "click at 110 43\n"
                      "menu \"Cascade\"\n"
                      "tree " + a + "\n"
                      "tree " + b + "\n"
                      "click at 110 43\n"
                      "snapshot screen windowlist.png\n"
                      "menu \"a.res [ Binary resource for Windows 95 ]\"\n"
                      "tree " + a + "\n"
                      "click at 110 43\n"
                      "menu \"Close All\"\n"
                      "expect no window " + a + "\n"
                      "expect no window " + b + "\n"
                      "click at 110 43\n"
                      "snapshot screen nowindows.png\n"
                      "key Esc\n"
                      "quit\n",
                      {"a.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("windows.transcript"));
  ShKeepSnapshots(dir, {"opened.png", "tiled.png", "windowlist.png", "nowindows.png"});
}

// File > Open's dialog has the "Target platform" list: b.res opened for Windows NT is described so
// in its window's title, and the status bar's loading text has given way to "Ready"; the next Open
// dialog offers the platform for new files again.
TEST_F(ShellStartup, TheOpenDialogOpensAFileForThePlatformChosenInIt) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("a.rc", "1 RCDATA { 0x1211 }\n");
  dir.write("b.rc", "2 RCDATA { 0x2221 }\n");
  for (const char* name : {"a", "b"}) {
    pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host(std::string(name) + ".res"), "--",
                                        dir.host(std::string(name) + ".rc")});
    ASSERT_TRUE(rc.ok()) << rc.out;
  }
  ShSession s = ShRun(dir,
                      "wait window \"a.res [ Binary resource for Windows 95 ]\"\n"
                      "key Ctrl+O\n"
                      "wait window #32770 \"Open\"\n"
                      "expect text #32770 \"Open\"/10055 \"Windows 95\"\n"
                      "click #32770 \"Open\"/10055 at 10 8\n"
                      "click at 160 276\n"
                      "expect text #32770 \"Open\"/10055 \"Windows NT\"\n"
                      "set text #32770 \"Open\"/1152 \"b.res\"\n"
                      "snapshot window #32770 \"Open\" open.png\n"
                      "click #32770 \"Open\"/1\n"
                      "wait window \"b.res [ Binary resource for Windows NT ]\"\n"
                      "expect text \"Formwright\"/59393 \"Ready\"\n"
                      "key Ctrl+O\n"
                      "wait window #32770 \"Open\"\n"
                      "expect text #32770 \"Open\"/10055 \"Windows 95\"\n"
                      "click #32770 \"Open\"/2\n"
                      "quit\n",
                      {"a.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("open_platform.transcript"));
  ShKeepSnapshots(dir, {"open.png"});
}

// A kit executable opened in the editor lists its resources (the string table and RCDATA 100);
// the string table's editor in place changes the first character of the string, Ctrl+S writes
// the program back: llvm-readobj reads its resources, and the program run under the emulator
// prints the changed string.
TEST_F(ShellStartup, AKitExecutablesStringIsEditedAndTheProgramPrintsIt) {
  const std::string kit = std::string(ATELIER_KIT_DIR) + "/restext.exe";
  if (!std::filesystem::exists(kit) || !std::filesystem::exists(ATELIER_PERUN) || !pftest::HaveTool("qemu-i386"))
    GTEST_SKIP() << "the kit's restext.exe, pe-run or qemu-i386 is not there";
  ShRegisterFixture();
  pftest::TempDir dir;
  std::filesystem::copy_file(kit, dir.host("restext.exe"));
  const std::string window = "\"restext.exe [ Executable file for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      "wait window " + window + "\n"
                      "tree " + window + "\n"
                      "snapshot window " + window + " exe.png\n"
                      "key Return\n"
                      // The string table's editing form: count, ID and length, then the text.
                      "key Right\nkey Right\nkey Right\nkey Right\nkey Right\nkey Right\n"
                      "type \"+\"\n"
                      "snapshot window " + window + " exe_edit.png\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"restext.exe"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("executable.transcript"));
  ShKeepSnapshots(dir, {"exe.png", "exe_edit.png"});
  pftest::RunResult run = ShTool(dir, {"qemu-i386", ATELIER_PERUN, dir.host("restext.exe"), "restext.exe"});
  EXPECT_EQ(run.out, "Iello from the kit\n");
  if (pftest::HaveTool("llvm-readobj-14")) {
    pftest::RunResult ro = ShTool(dir, {"llvm-readobj-14", "--coff-resources", dir.host("restext.exe")});
    EXPECT_TRUE(ro.ok()) << ro.out;
    EXPECT_NE(ro.out.find("Type: STRINGTABLE (ID 6)"), std::string::npos) << ro.out;
    EXPECT_NE(ro.out.find("Type: RCDATA (ID 10)"), std::string::npos) << ro.out;
  }
}

// The environment's new-resource command (6) with an open file: the document is activated and
// its Create Resource dialog lists the document's types (the standard ones, the string table,
// then the file's custom ones); the first custom type chosen makes a new resource of that type,
// saved under the next resource number.
TEST_F(ShellStartup, TheEnvironmentsNewResourceCommandShowsCreateResource) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", "1 RCDATA { 0x1211 }\n");
  pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  std::thread sender([&] {
    pftest::RunOptions o;
    o.cwd = dir.host();
    o.timeoutSeconds = 120;
    pftest::Run({SHELLSENDER_PATH, "Formwright", "6=" + dir.win("app.res")}, o);
  });
  // Only the dialog is waited for: the command comes from the other program at a time of its own.
  ShSession s = ShRun(dir,
                      "wait window #32770 \"Create Resource\"\n"
                      "tree #32770 \"Create Resource\"\n"
                      "snapshot window #32770 \"Create Resource\" create.png\n"
                      "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
                      "click #32770 \"Create Resource\"/1\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  sender.join();
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("create_resource.transcript"));
  ShKeepSnapshots(dir, {"create.png"});
  pftest::RunResult after = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("app.res")});
  ASSERT_TRUE(after.ok()) << after.out;
  EXPECT_NE(after.out.find("1 RCDATA"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("100 RCDATA"), std::string::npos) << after.out;
}

// A read-only .RES: Cut is greyed, a new resource and a paste are refused with 681, and the file
// stays as it was.
TEST_F(ShellStartup, AReadOnlyFileTakesNoNewResources) {
  for (const char* tool : {"llvm-rc-14"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", "1 RCDATA { 0x1211 }\n");
  pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  std::filesystem::permissions(dir.host("app.res"), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  const std::string before = ShRead(dir.host("app.res"));
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      "wait window " + window + "\n"
                      "answer box \"Formwright\" \"read-only\" OK\n"
                      "menu \"Resource\" \"New String Table\"\n"
                      "menu \"Edit\" \"Copy\"\n"
                      "answer box \"Formwright\" \"read-only\" OK\n"
                      "menu \"Edit\" \"Paste\"\n"
                      "menu \"Edit\" \"Cut\"\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_NE(s.transcript.find("fail line 7: the menu item \"Cut\" is greyed"), std::string::npos) << s.transcript;
  // Both refusals: the new string table and the paste.
  const std::string box = "Cannot create a new resource item in a read-only file";
  const size_t first = s.transcript.find(box);
  ASSERT_NE(first, std::string::npos) << s.transcript;
  EXPECT_NE(s.transcript.find(box, first + 1), std::string::npos) << s.transcript;
  EXPECT_EQ(ShRead(dir.host("app.res")), before);
}

// File > New with its defaults: an MFC resource script for the new-file platform (the class
// library's header is not found along this session's include path: 534, the document opens all
// the same); a new dialog in it and Save As write the script with the include line of
// "resource.k" and the header with the dialog's symbol.
TEST_F(ShellStartup, FileNewMakesAScriptWithItsHeader) {
  ShRegisterFixture();
  pftest::TempDir dir;
  const std::string window = "\"Resource1 [ MFC Resource script for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      "wait window \"Formwright\"\n"
                      "menu \"File\" \"New...\"\n"
                      "wait window #32770 \"New File\"\n"
                      "click #32770 \"New File\"/1\n"
                      "wait window " + window + "\n"
                      "menu \"Resource\" \"New Dialog Box\"\n"
                      "key Alt+F\n"
                      "menu \"Save As...\"\n"
                      "wait window #32770 \"Save As\"\n"
                      "set text #32770 \"Save As\"/1152 \"new.rc\"\n"
                      "click #32770 \"Save As\"/1\n"
                      "expect window \"new.rc [ MFC Resource script for Windows 95 ]\"\n"
                      "quit\n");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  const std::string script = ShRead(dir.host("new.rc")), header = ShRead(dir.host("resource.k"));
  EXPECT_NE(script.find("#include \"resource.k\"\r\n"), std::string::npos) << script;
  EXPECT_NE(script.find("IDD_DIALOG1 5 "), std::string::npos) << script;
  EXPECT_NE(header.find("#define IDD_DIALOG1 "), std::string::npos) << header;
  // The class library's symbols came from AFXRES.H among the system's headers: none is written.
  EXPECT_EQ(header.find("ID_FILE_NEW"), std::string::npos) << header;
  // The script opens again, its banner's system headers found without an include path.
  ShSession again = ShRun(dir,
                          "wait window \"new.rc [ MFC Resource script for Windows 95 ]\"\n"
                          "expect no window \"Error!\"\n"
                          "quit\n",
                          {"new.rc"});
  EXPECT_EQ(again.code, 0) << again.transcript << again.output;
}

// The document window and the property window are both owned by the main window: a document
// window activated after the property window lies above the main window (its menu bar stays
// reachable) and the shown property window above it; the document window stays active.
TEST_F(ShellStartup, AnActivatedDocumentWindowKeepsThePropertyWindowAboveAndTheMainWindowBelow) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", "1 RCDATA { 0x1211 }\n");
  pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      "wait window " + window + "\n"
                      "key Down\n"
                      "click \"FM_PSheet\" at 200 10\n"
                      "click " + window + " at 600 200\n"
                      "tree\n"
                      "click \"Formwright\"\n"
                      "click " + window + " at 600 200\n"
                      "tree\n"
                      "quit\n",
                      {"app.res"});
  ASSERT_EQ(s.code, 0) << s.transcript << s.output;
  // The top-level lines of each tree, in Z order from the top.
  std::vector<std::vector<std::string>> trees;
  std::istringstream lines(s.transcript);
  for (std::string line; std::getline(lines, line);) {
    if (line == "> tree") trees.emplace_back();
    else if (!trees.empty() && line.rfind("| ", 0) == 0 && line.rfind("|  ", 0) != 0) trees.back().push_back(line);
  }
  ASSERT_EQ(trees.size(), 2u) << s.transcript;
  for (const std::vector<std::string>& tree : trees) {
    auto at = [&](const std::string& text) {
      for (std::size_t i = 0; i < tree.size(); ++i)
        if (tree[i].find(text) != std::string::npos) return static_cast<int>(i);
      return -1;
    };
    const int sheet = at("\"FM_PSheet\""), doc = at("\"app.res ["), main = at("\"Formwright\"");
    ASSERT_TRUE(sheet >= 0 && doc >= 0 && main >= 0) << s.transcript;
    EXPECT_LT(sheet, doc) << s.transcript;
    EXPECT_LT(doc, main) << s.transcript;
    EXPECT_NE(tree[static_cast<std::size_t>(doc)].find(" active"), std::string::npos) << s.transcript;
  }
}

// A memory flag ticked in the property window is an undoable step: ticked, undone, redone and
// undone again, the saved RCDATA 1 has no PRELOAD (an undo or a redo that did nothing would
// leave it); the Edit menu names the step "Memory flags".
TEST_F(ShellStartup, AMemoryFlagChangeIsUndoneAndRedone) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", "1 RCDATA { 0x1211, 0x1413 }\nIDR_MAIN MENU { POPUP \"&File\" { MENUITEM \"E&xit\", 100 } }\n");
  pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      "wait window " + window + "\n"
                      "key Down\n"
                      "click \"FM_PSheet\" at 200 10\n"
                      "click \"FM_PSheet\"/10005\n"
                      "click " + window + " at 600 200\n"
                      "menu \"Edit\" \"Undo Memory flags\"\n"
                      "menu \"Edit\" \"Redo Memory flags\"\n"
                      "menu \"Edit\" \"Undo Memory flags\"\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::RunResult after = ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("app.res")});
  ASSERT_TRUE(after.ok()) << after.out;
  EXPECT_NE(after.out.find("1 RCDATA MOVEABLE PURE\n"), std::string::npos) << after.out;
  EXPECT_EQ(after.out.find("PRELOAD"), std::string::npos) << after.out;
}

// A 1 x 1 icon with two colours: the directory, its one entry, the image's header, palette, XOR
// and AND rows.
std::string ShTinyIcon() {
  std::string ico("\x00\x00\x01\x00\x01\x00", 6);
  ico += std::string("\x01\x01\x02\x00\x01\x00\x01\x00\x38\x00\x00\x00\x16\x00\x00\x00", 16);
  ico += std::string("\x28\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x01\x00\x01\x00", 16);
  ico += std::string(24, '\0');
  ico += std::string("\x00\x00\x00\x00\xff\xff\xff\x00", 8);
  ico += std::string("\x80\x00\x00\x00\x00\x00\x00\x00", 8);
  return ico;
}

// An icon file is one resource in a window of its own: opened from the command line, its editor
// is in place at once (the view's 5-pixel margin), Esc leaves it there, and Ctrl+S writes the
// edited bytes back as the file (the third byte, the directory's type, made 2: icotool now reads
// a cursor). File > New with Bitmap makes an untitled bitmap document with its editor in place;
// closed, its new bitmap is offered for saving.
TEST_F(ShellStartup, AnIconFileIsEditedInAWindowOfItsOwnAndSavedAsTheFile) {
  ShRegisterFixture();
  pftest::TempDir dir;
  const std::string icon = ShTinyIcon();
  dir.write("one.ico", icon);
  if (pftest::HaveTool("icotool")) {
    pftest::RunResult before = ShTool(dir, {"icotool", "-l", dir.host("one.ico")});
    ASSERT_TRUE(before.ok()) << before.out;
    EXPECT_NE(before.out.find("--icon"), std::string::npos) << before.out;
  }
  const std::string window = "\"one.ico [ Icon file ]\"";
  ShSession s = ShRun(dir,
                      "wait window " + window + "\n"
                      "tree " + window + "\n"
                      "snapshot window " + window + " icon_file.png\n"
                      "key Right\nkey Right\n"
                      "type \"+\"\n"
                      "key Esc\n"
                      "tree " + window + "\n"
                      "key Ctrl+S\n"
                      "key Ctrl+N\n"
                      "wait window #32770 \"New File\"\n"
                      "click #32770 \"New File\"/10028\n"
                      "click #32770 \"New File\"/1\n"
                      "wait window \"Res1 [ Bitmap file ]\"\n"
                      "tree \"Res1 [ Bitmap file ]\"\n"
                      "snapshot window \"Res1 [ Bitmap file ]\" bitmap_new.png\n"
                      // The new bitmap is a new resource, so the untitled file has changes.
                      "answer box \"Formwright\" \"Save changes to Res1?\" No\n"
                      "quit\n",
                      {"one.ico"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("icon_file.transcript"));
  ShKeepSnapshots(dir, {"icon_file.png", "bitmap_new.png"});
  std::string expected = icon;
  expected[2] = '\x02';
  EXPECT_EQ(ShRead(dir.host("one.ico")), expected);
  if (pftest::HaveTool("icotool")) {
    pftest::RunResult after = ShTool(dir, {"icotool", "-l", dir.host("one.ico")});
    ASSERT_TRUE(after.ok()) << after.out;
    EXPECT_NE(after.out.find("--cursor"), std::string::npos) << after.out;
  }
}

// The Open dialog's platform list takes the keys of a drop-down list, closed and dropped: Down,
// Up, End and Home move the choice, and the one chosen by the keys is the platform the file
// opens for.
TEST_F(ShellStartup, TheOpenDialogsPlatformListFollowsTheKeys) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("a.rc", "1 RCDATA { 0x1211 }\n");
  pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("a.res"), "--", dir.host("a.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  const std::string list = "#32770 \"Open\"/10055";
  ShSession s = ShRun(dir,
                      "wait window \"Formwright\"\n"
                      "key Ctrl+O\n"
                      "wait window #32770 \"Open\"\n"
                      "click " + list + " at 10 8\n"
                      "key Esc\n"
                      "expect text " + list + " \"Windows 95\"\n"
                      "key Down\n"
                      "expect text " + list + " \"Windows 95\"\n"
                      "key Up\n"
                      "expect text " + list + " \"Windows NT\"\n"
                      "key End\n"
                      "expect text " + list + " \"Windows 95\"\n"
                      "key Home\n"
                      "expect text " + list + " \"Windows 3.1\"\n"
                      "click " + list + " at 10 8\n"
                      "key End\n"
                      "key Up\n"
                      "key Return\n"
                      "expect text " + list + " \"Windows NT\"\n"
                      "set text #32770 \"Open\"/1152 \"a.res\"\n"
                      "click #32770 \"Open\"/1\n"
                      "wait window \"a.res [ Binary resource for Windows NT ]\"\n"
                      "quit\n");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  EXPECT_NE(s.transcript.find("> wait window \"a.res [ Binary resource for Windows NT ]\""), std::string::npos)
      << s.transcript;
}

// The browser's context menu opens a resource in a window of its own: RCDATA 1 (right-clicked on
// its row) comes up in place in the item window, a byte is changed there, and Esc ends the
// editing and closes that window while the document stays open with the change, which Ctrl+S in
// the browser saves (windres reads the changed word).
TEST_F(ShellStartup, AResourceIsEditedInASeparateWindowThatClosesWithItsEditor) {
  for (const char* tool : {"llvm-rc-14", "i686-w64-mingw32-windres"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", "1 RCDATA { 0x1211, 0x1413 }\nTEXT1 TEXT { \"abc\" }\n");
  pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  const std::string window = "\"app.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      "wait window " + window + "\n"
                      "rclick " + window + "/59648 at 30 30\n"
                      "menu \"Edit In Separate Window\"\n"
                      "tree .\n"
                      "snapshot window . item_window.png\n"
                      "type \"+\"\n"
                      "key Esc\n"
                      "tree " + window + "\n"
                      // The main window has the focus once the item window is gone.
                      "click " + window + "/59648 at 30 30\n"
                      "snapshot window " + window + " item_window_closed.png\n"
                      "key Ctrl+S\n"
                      "quit\n",
                      {"app.res"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("item_window.transcript"));
  ShKeepSnapshots(dir, {"item_window.png", "item_window_closed.png"});
  pftest::RunResult after =
      ShTool(dir, {"i686-w64-mingw32-windres", "-J", "res", "-O", "rc", "-i", dir.host("app.res")});
  ASSERT_TRUE(after.ok()) << after.out;
  EXPECT_NE(after.out.find("\\x1212"), std::string::npos) << after.out;
}

// The Controls page of Preferences keeps the custom control libraries of the profile: the one
// installed is listed; in its file dialog the same library again is refused with 676 and a file
// that is no library with 677, each time with the dialog still open, and another library is
// taken; OK writes the two.
TEST_F(ShellStartup, TheControlsPageRefusesAnInstalledOrInvalidLibraryInItsFileDialog) {
  ShRegisterFixture();
  pftest::TempDir dir;
  // Two libraries that load (the test plug-in built without its editor entry, loaded by no one
  // else; the layer loads "ctla.dll" from the host file "ctla.so" beside it) and a file that is
  // none.
  for (const char* name : {"ctla", "ctlb"})
    for (const char* ext : {".dll", ".so"})
      std::filesystem::copy_file(std::string(ATELIER_FIXTURE_DIR) + "/noentry/STAMPER.so", dir.host(std::string(name) + ext));
  dir.write("notlib.dll", "not a library\n");
  ShSetProfileInt("Custom Controls", "Count", 1);
  ShSetProfileString("Custom Controls", "Control 1", dir.win("ctla.dll").c_str());
  const std::string open = "#32770 \"Install control library\"";
  ShSession s = ShRun(dir,
                      "menu \"Edit\" \"Preferences...\"\n"
                      "wait window \"Preferences\"\n"
                      "key Alt+C\n"
                      "wait window \"Preferences\"/10053\n"
                      "tree \"Preferences\"/10053\n"
                      "click \"Preferences\"/10028\n"
                      "wait window " + open + "\n"
                      "set text " + open + "/1152 \"ctla.dll\"\n"
                      "answer box \"Formwright\" \"already installed\" OK\n"
                      "click " + open + "/1\n"
                      "expect window " + open + "\n"
                      "set text " + open + "/1152 \"notlib.dll\"\n"
                      "answer box \"Formwright\" \"not a valid control library\" OK\n"
                      "click " + open + "/1\n"
                      "expect window " + open + "\n"
                      "set text " + open + "/1152 \"ctlb.dll\"\n"
                      "click " + open + "/1\n"
                      "wait window \"Preferences\"\n"
                      "tree \"Preferences\"/10053\n"
                      "snapshot window \"Preferences\" prefs-controls.png\n"
                      "click \"Preferences\"/\"Controls\"/1\n"
                      "quit\n");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  pftest::ExpectGolden(s.transcript, ShGolden("preferences_controls.transcript"));
  ShKeepSnapshots(dir, {"prefs-controls.png"});
  EXPECT_EQ(ShProfileString("Custom Controls", "Count"), "2");
  const std::string first = ShProfileString("Custom Controls", "Control 1");
  const std::string second = ShProfileString("Custom Controls", "Control 2");
  EXPECT_EQ(std::set<std::string>({first, second}), std::set<std::string>({dir.win("ctla.dll"), dir.win("ctlb.dll")}));
}

// Help > About Formwright shows the product's name and version; OK closes it.
TEST_F(ShellStartup, AboutShowsTheProductAndVersion) {
  ShRegisterFixture();
  pftest::TempDir dir;
  ShSession s = ShRun(dir,
                      "wait window \"Formwright\"\n"
                      "menu \"Help\" \"About Formwright...\"\n"
                      "wait window #32770 \"About Formwright\"\n"
                      "tree #32770 \"About Formwright\"\n"
                      "snapshot window #32770 \"About Formwright\" about.png\n"
                      "click #32770 \"About Formwright\"/1\n"
                      "quit\n");
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  EXPECT_NE(s.transcript.find("Static \"Vantorixland Formwright32 1.1\""), std::string::npos) << s.transcript;
  ShKeepSnapshots(dir, {"about.png"});
}

// A one-resource file that cannot be read is reported with the file's own message and opens no
// window.
TEST_F(ShellStartup, AnIconFileThatCannotBeOpenedIsReportedAndOpensNoWindow) {
  ShRegisterFixture();
  pftest::TempDir dir;
  ShSession s = ShRun(dir,
                      "answer box \"Formwright\" \"missing.ico\" OK\n"
                      "wait window \"Formwright\"\n"
                      "quit\n",
                      {"missing.ico"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  EXPECT_NE(s.transcript.find("box \"Formwright\" \"missing.ico was not found.\""), std::string::npos) << s.transcript;
  // The window made for it goes again, nameless.
  EXPECT_NE(s.transcript.find("destroy Afx:* \"\"\n"), std::string::npos) << s.transcript;
  EXPECT_EQ(s.transcript.find("[ Icon file ]"), std::string::npos) << s.transcript;
}

// The resource database beside a .RES: the save writes APP.RDB (the signature, the format version,
// kind 201, platform 212, MFC support, the file's full path and modification time); while the file
// keeps that time (here: its bytes replaced behind the editor's back, the time put back) the next
// opening reads the database, not the file; named in other letters, or once the file is touched,
// the file itself is read; a
// database cut short after its checks says 61697 and the file itself is read.
TEST_F(ShellStartup, TheResourceDatabaseIsReadInsteadOfTheFileUntilTheFileChanges) {
  if (!pftest::HaveTool("llvm-rc-14")) GTEST_SKIP() << "llvm-rc-14 is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  auto compile = [&](const char* data) {
    dir.write("app.rc", std::string("1 RCDATA { ") + data + " }\nTEXT1 TEXT { \"abc\" }\n");
    pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
    ASSERT_TRUE(rc.ok()) << rc.out;
  };
  compile("0x1211");
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  auto saveAs = [&](const char* copy, const std::string& before = "") {
    return ShRun(dir,
                 before + "wait window " + window + "\n"
                 "menu \"File\" \"Save As...\"\n"
                 "wait window #32770 \"Save As\"\n"
                 "set text #32770 \"Save As\"/1152 \"" + copy + "\"\n"
                 "click #32770 \"Save As\"/1\n"
                 "quit\n",
                 {"app.res"});
  };
  ShSession first = ShRun(dir, std::string("wait window ") + window + "\nkey Ctrl+S\nquit\n", {"app.res"});
  ASSERT_EQ(first.code, 0) << first.transcript << first.output;
  const std::string database = ShRead(dir.host("app.RDB"));
  ASSERT_GE(database.size(), 52u);
  EXPECT_EQ(database.substr(0, 32), std::string("Vantorixland Formwright 1.0\x1A", 28) + std::string(4, '\0'));
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(database[at + static_cast<size_t>(i)]);
    return v;
  };
  EXPECT_EQ(u32(32), 0x00070020u);
  EXPECT_EQ(u32(36), 201u);
  EXPECT_EQ(u32(40), 212u);
  EXPECT_EQ(u32(44), 1u) << "MFC support as the file's template gives it";
  const std::string path = dir.win("app.res");
  ASSERT_EQ(u32(48), path.size());
  EXPECT_EQ(database.substr(52, path.size()), path);
  const uint32_t stored = u32(52 + path.size());
  EXPECT_EQ(u32(56 + path.size()), 0u) << "a .RES depends on no other file";
  EXPECT_NE(stored, 0u);

  // The file's bytes changed, its time put back: the database is the file's still.
  const auto time = std::filesystem::last_write_time(dir.host("app.res"));
  compile("0x3333");
  std::filesystem::last_write_time(dir.host("app.res"), time);
  ShSession second = saveAs("copy.res");
  EXPECT_EQ(second.code, 0) << second.transcript << second.output;
  pftest::ExpectGolden(second.transcript, ShGolden("database.transcript"));
  const std::string fromDatabase = ShResources(dir, "copy.res");
  EXPECT_NE(fromDatabase.find("size=2 data=11 12"), std::string::npos) << fromDatabase;
  EXPECT_NE(fromDatabase.find("data=61 62 63"), std::string::npos) << fromDatabase;

  // Named in other letters, the file is not the database's: it is read itself.
  ShSession other = ShRun(dir,
                          "wait window \"APP.RES [ Binary resource for Windows 95 ]\"\n"
                          "menu \"File\" \"Save As...\"\n"
                          "wait window #32770 \"Save As\"\n"
                          "set text #32770 \"Save As\"/1152 \"upper.res\"\n"
                          "click #32770 \"Save As\"/1\n"
                          "quit\n",
                          {"APP.RES"});
  EXPECT_EQ(other.code, 0) << other.transcript << other.output;
  EXPECT_NE(ShResources(dir, "upper.res").find("size=2 data=33 33"), std::string::npos) << ShResources(dir, "upper.res");

  // Touched, the file is read itself.
  std::filesystem::last_write_time(dir.host("app.res"), time + std::chrono::seconds(10));
  ShSession third = saveAs("copy2.res");
  EXPECT_EQ(third.code, 0) << third.transcript << third.output;
  EXPECT_NE(ShResources(dir, "copy2.res").find("size=2 data=33 33"), std::string::npos) << ShResources(dir, "copy2.res");

  // A database that passes its checks and ends early: 61697, then the file.
  ShSession again = ShRun(dir, std::string("wait window ") + window + "\nkey Ctrl+S\nquit\n", {"app.res"});
  ASSERT_EQ(again.code, 0) << again.transcript;
  std::string cut = ShRead(dir.host("app.RDB"));
  ASSERT_GT(cut.size(), 80u);
  std::filesystem::resize_file(dir.host("app.RDB"), cut.size() - 6);
  ShSession fourth = saveAs("copy3.res", "answer box \"Formwright\" \"Failed to open document.\" OK\n");
  EXPECT_EQ(fourth.code, 0) << fourth.transcript << fourth.output;
  EXPECT_NE(fourth.transcript.find("Failed to open document."), std::string::npos) << fourth.transcript;
  EXPECT_NE(ShResources(dir, "copy3.res").find("size=2 data=33 33"), std::string::npos) << ShResources(dir, "copy3.res");
}

// A script's database depends on its headers: after a save the script opens from APP.RDB, is edited
// in place and saved (patched in place as when it was compiled); then (the
// header's bytes changed behind the editor's back, its time put back: the resources keep the
// symbol values the database holds), and once the header is touched the script is compiled again
// (the new value). Each opening is saved as a binary file to see which values it holds.
TEST_F(ShellStartup, AScriptsDatabaseIsIgnoredOnceAHeaderItDependsOnIsTouched) {
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", AppScript());
  dir.write("resource.h", kAppHeader);
  const char* window = "\"app.rc [ MFC Resource script for Windows 95 ]\"";
  ShSession first = ShRun(dir, std::string("wait window ") + window + "\nkey Ctrl+S\nquit\n", {"app.rc"});
  ASSERT_EQ(first.code, 0) << first.transcript << first.output;
  ASSERT_FALSE(ShRead(dir.host("app.RDB")).empty());
  // Opened from the database, IDR_MAIN edited in place: the save patches the script in place from
  // the spans the database kept.
  ShSession edited = ShRun(dir,
                           std::string("wait window ") + window + "\n"
                           "key Down\nkey Down\nkey Return\ntype \"+\"\nkey Esc\nkey Ctrl+S\nquit\n",
                           {"app.rc"});
  ASSERT_EQ(edited.code, 0) << edited.transcript << edited.output;
  std::string patched = AppScript();
  patched.replace(patched.find(kMainStatement), std::strlen(kMainStatement),
                  "IDR_MAIN 10 MOVEABLE PURE LOADONCALL\r\nBEGIN\r\n    0x1212\r\nEND\r\n");
  EXPECT_EQ(ShRead(dir.host("app.rc")), patched);
  auto saveAsBinary = [&](const char* name) {
    ShSession s = ShRun(dir,
                        std::string("wait window ") + window + "\n"
                        "menu \"File\" \"Save As...\"\n"
                        "wait window #32770 \"Save As\"\n"
                        "click #32770 \"Save As\"/1136\n"
                        "key Down\n"
                        "key Return\n"
                        "set text #32770 \"Save As\"/1152 \"" + name + "\"\n"
                        "click #32770 \"Save As\"/1\n"
                        "expect window " + window + "\n"
                        "quit\n",
                        {"app.rc"});
    EXPECT_EQ(s.code, 0) << s.transcript << s.output;
    return ShResources(dir, name);
  };
  std::string header = kAppHeader;
  header.replace(header.find("101\r\n"), 3, "105");
  const auto time = std::filesystem::last_write_time(dir.host("resource.h"));
  dir.write("resource.h", header);
  std::filesystem::last_write_time(dir.host("resource.h"), time);
  const std::string fromDatabase = saveAsBinary("db.res");
  EXPECT_NE(fromDatabase.find("type=10 name=101 "), std::string::npos) << fromDatabase;
  EXPECT_NE(fromDatabase.find("data=12 12"), std::string::npos) << fromDatabase;

  std::filesystem::last_write_time(dir.host("resource.h"), time + std::chrono::seconds(10));
  const std::string compiled = saveAsBinary("compiled.res");
  EXPECT_NE(compiled.find("type=10 name=105 "), std::string::npos) << compiled;
  EXPECT_EQ(compiled.find("type=10 name=101 "), std::string::npos) << compiled;
}

// Message boxes shown as windows (as on a display): closing the main window twice while its
// "Save changes" question is up shows a second question over the first; each is answered by its
// own keys (Escape keeps the file open), and the last No ends the program without saving.
TEST_F(ShellStartup, AQuestionShownOverAnotherIsAnsweredAndTheFirstStaysUsable) {
  for (const char* tool : {"llvm-rc-14"})
    if (!pftest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  ShRegisterFixture();
  pftest::TempDir dir;
  dir.write("app.rc", "1 RCDATA { 0x1211, 0x1413 }\n");
  pftest::RunResult rc = ShTool(dir, {"llvm-rc-14", "/fo", dir.host("app.res"), "--", dir.host("app.rc")});
  ASSERT_TRUE(rc.ok()) << rc.out;
  const std::string saved = ShRead(dir.host("app.res"));
  const char* window = "\"app.res [ Binary resource for Windows 95 ]\"";
  ShSession s = ShRun(dir,
                      std::string("wait window ") + window + "\n"
                      "key Down\n"
                      "key Return\n"
                      "type \"+\"\n"
                      "key Esc\n"
                      "quit\n"
                      "tree\n"
                      "quit\n"
                      "tree\n"
                      "key Escape\n"
                      "key Escape\n"
                      "expect window " + window + "\n"
                      "quit\n"
                      "key Tab\n"
                      "key Return\n",
                      {"app.res"}, ATELIER_SHELL_PATH, {"PF_MSGBOX=window"});
  EXPECT_EQ(s.code, 0) << s.transcript << s.output;
  EXPECT_EQ(ShRead(dir.host("app.res")), saved);
}

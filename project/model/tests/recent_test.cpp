// The recent-project list with its INI section and menu items, the parser link (database, target,
// deferral while a parse runs), the Java class path and package names, and the write checks.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "atrium/hostrec.h"
#include "parserlink_recorder.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"
#include "test_files.h"

namespace roster_recent_test {

using roster_test_files::Write;

std::vector<std::string> g_boxes;
int Box(const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  return IDOK;
}
void Quiet(const char*, int) {}

std::string Full(const char* name) {
  char full[MAX_PATH];
  GetFullPathNameA(name, sizeof full, full, nullptr);
  return full;
}

class Recent : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::string("recent-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(dir_.c_str(), nullptr);
    GetCurrentDirectoryA(sizeof home_, home_);
    SetCurrentDirectoryA(dir_.c_str());
    g_boxes.clear();
    roster::SetBoxHook(Box);
    roster::SetStatusHook(Quiet);
    roster::ClearRecentProjectList();
  }
  void TearDown() override {
    roster::SetParserLink(nullptr);  // a case's parser is gone by now
    CANCELCURRENTPROJECT(0);
    roster::SetMainWindow(nullptr);
    roster::SetBoxHook(nullptr);
    roster::SetStatusHook(nullptr);
    roster::ClearRecentProjectList();
    SetCurrentDirectoryA(home_);
  }
  std::vector<std::string> List() {
    std::vector<std::string> out;
    for (int i = 0; i < roster::RecentProjectCount(); ++i) out.push_back(roster::RecentProject(i));
    return out;
  }
  bool Create(int type) {
    SETPROJECTOPTIONS(type, 0);
    char path[MAX_PATH] = "P";
    return CREATENEWPROJECT(path, 0, 1, 1, 1, 0) != 0;
  }
  std::string dir_;
  char home_[MAX_PATH] = {};
};

TEST_F(Recent, TheListKeepsTheLastEightAndItsIniSection) {
  for (int i = 1; i <= 9; ++i) ADDLASTPROJECTLISTENTRY(("C:\\p\\P" + std::to_string(i) + ".PRJ").c_str());
  ASSERT_EQ(roster::RecentProjectCount(), 8);
  EXPECT_STREQ(roster::RecentProject(0), "C:\\p\\P2.PRJ");
  ADDLASTPROJECTLISTENTRY("c:\\P\\p4.prj");  // moves to the end, the list does not grow
  EXPECT_EQ(roster::RecentProjectCount(), 8);
  EXPECT_STREQ(roster::RecentProject(7), "c:\\P\\p4.prj");
  EXPECT_STREQ(roster::RecentProject(2), "C:\\p\\P5.PRJ");

  roster::ClearRecentProjectList();
  for (const char* n : {"A.PRJ", "B.PRJ", "C.PRJ"}) {
    Write(n, "");
    ADDLASTPROJECTLISTENTRY(Full(n).c_str());
  }
  std::string ini = Full("ENV.INI");
  ASSERT_TRUE(roster::WriteRecentProjectList(ini.c_str()));
  std::string text = roster_test_files::Read(ini.c_str());
  for (int i = 0; i < 8; ++i) EXPECT_NE(text.find("LastProject" + std::to_string(i) + "="), std::string::npos) << i;
  char v[MAX_PATH];
  GetPrivateProfileStringA("ProjectMRUList32", "LastProject0", "", v, sizeof v, ini.c_str());
  EXPECT_EQ(std::string(v), Full("A.PRJ"));
  GetPrivateProfileStringA("ProjectMRUList32", "LastProject3", "", v, sizeof v, ini.c_str());
  EXPECT_STREQ(v, "Unknown");

  // Read back: the same order; a file that went away is left out.
  DeleteFileA("B.PRJ");
  roster::ClearRecentProjectList();
  roster::ReadRecentProjectList(ini.c_str());
  EXPECT_EQ(List(), (std::vector<std::string>{Full("A.PRJ"), Full("C.PRJ")}));
  // Without the first key the list stays empty, whatever follows.
  WritePrivateProfileStringA("ProjectMRUList32", "LastProject0", nullptr, ini.c_str());
  roster::ClearRecentProjectList();
  roster::ReadRecentProjectList(ini.c_str());
  EXPECT_TRUE(List().empty());
}

TEST_F(Recent, MenuItemsNumberTheNewestFirst) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "RosterRecentMain";
  RegisterClassA(&wc);
  HWND main = CreateWindowExA(0, "RosterRecentMain", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU project = CreatePopupMenu();
  AppendMenuA(project, MF_STRING, 5150, "Clo&se");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(project), "&Project");
  SetMenu(main, bar);
  roster::SetMainWindow(main);
  for (const char* n : {"W.PRJ", "X.PRJ", "Y.PRJ", "Z.PRJ"}) {
    Write(n, "");
    ADDLASTPROJECTLISTENTRY(Full(n).c_str());
  }
  FILLLASTPROJECTLISTMENU();
  FILLLASTPROJECTLISTMENU();  // rebuilt, not doubled
  auto items = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(project); ++i) {
      char text[MAX_PATH] = "";
      GetMenuStringA(project, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      out.push_back(std::to_string(GetMenuItemID(project, i)) + " " + text);
    }
    return out;
  };
  auto shown = items();
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0], "5150 Clo&se");
  EXPECT_EQ(shown[2].substr(0, 8), "5553 &1 ");
  EXPECT_NE(shown[2].find("Z.PRJ"), std::string::npos);
  EXPECT_EQ(shown[5].substr(0, 8), "5550 &4 ");
  EXPECT_NE(shown[5].find("W.PRJ"), std::string::npos);

  char buf[MAX_PATH];
  EXPECT_TRUE(GETPROJECTNAMEFROMMENUCMD(5550, buf));
  EXPECT_EQ(std::string(buf), Full("W.PRJ"));
  EXPECT_TRUE(GETLASTPROJECTNAMEFROMMENUCMD(buf));  // W became the newest
  EXPECT_EQ(std::string(buf), Full("W.PRJ"));
  EXPECT_FALSE(GETPROJECTNAMEFROMMENUCMD(5559, buf));
  EXPECT_STREQ(buf, "");

  // A project that went away loses its item; the others keep consecutive ids.
  DeleteFileA("X.PRJ");
  FILLLASTPROJECTLISTMENU();
  EXPECT_EQ(roster::RecentProjectCount(), 3);
  EXPECT_EQ(GetMenuItemCount(project), 5);
  EXPECT_EQ(GetMenuState(project, 5553, MF_BYCOMMAND), static_cast<UINT>(-1));
  // While the host is debugging the menu stays as it is.
  BYTE debugging = 1;
  roster::SetHostStateByte(&debugging);
  ADDLASTPROJECTLISTENTRY(Full("Y.PRJ").c_str());
  DeleteFileA("Y.PRJ");
  FILLLASTPROJECTLISTMENU();
  EXPECT_EQ(roster::RecentProjectCount(), 3);
  roster::SetHostStateByte(nullptr);
  roster::SetMainWindow(nullptr);
  DestroyWindow(main);
}

// The project manager's own parser: opening a project makes its database beside it, the update
// parses the sources into it, and the members show as parsed; the database opened again keeps
// what was parsed, and a changed source is no longer current.
TEST_F(Recent, TheBrowserDatabaseParsesTheProjectsSources) {
  roster::SetParserLink(roster::BrowserDatabaseParser());
  Write("A.CPP", "class Shape { public: int area(); int x; };\nint Shape::area() { return x; }\n");
  Write("B.H", "struct Point { int x, y; };\n");
  ASSERT_TRUE(Create(2));
  ADDPROJECTFILE("A.CPP");
  ADDPROJECTFILE("B.H");
  std::string prj = Full("P.PRJ");
  CHANGEPILVOPROJECT(prj.c_str());
  EXPECT_FALSE(FILEISINPROJECT("A.CPP")->flags & kNodeParsed);
  UPDATEPILVOPROJECT();
  EXPECT_NE(GetFileAttributesA("P.BRO"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(FILEISINPROJECT("A.CPP")->flags & kNodeParsed);
  roster::ParserProject* p = roster::BrowserDatabaseParser()->AcquireProject();
  ASSERT_NE(p, nullptr);
  void* probe = p->RegisterFile(Full("A.CPP").c_str(), true);
  EXPECT_EQ(p->FileState(probe), 0);
  p->ReleaseFile(probe);
  p->Release();
  // Opened again: still parsed, without a parse.
  CHANGEPILVOPROJECT(prj.c_str());
  EXPECT_TRUE(FILEISINPROJECT("A.CPP")->flags & kNodeParsed);
  // Changed on disk (a later time stamp): not current until parsed again.
  Write("A.CPP", "class Shape { public: int area(); int y; };\n");
  HANDLE h = CreateFileA("A.CPP", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME later;
  GetSystemTimeAsFileTime(&later);
  ULARGE_INTEGER t{{later.dwLowDateTime, later.dwHighDateTime}};
  t.QuadPart += 600ull * 10000000ull;  // ten minutes on: another time stamp in every resolution
  later.dwLowDateTime = t.LowPart;
  later.dwHighDateTime = t.HighPart;
  SetFileTime(h, nullptr, nullptr, &later);
  CloseHandle(h);
  CHANGEPILVOPROJECT(prj.c_str());
  EXPECT_FALSE(FILEISINPROJECT("A.CPP")->flags & kNodeParsed);
  UPDATEPILVOPROJECT();
  EXPECT_TRUE(FILEISINPROJECT("A.CPP")->flags & kNodeParsed);
  // Closing the project closes the database.
  CLOSECURRENTPROJECT(0);
  EXPECT_NE(GetFileAttributesA("P.BRO"), INVALID_FILE_ATTRIBUTES);
}

// Forgetting the project (File / Exit && Discard, a load that fails) ends its database too: the
// parser holds nothing of the project any more, so a file of it registered again is not parsed,
// and no parsed class is left to outlive the pools it lives in at exit.
TEST_F(Recent, ForgettingTheProjectClosesItsBrowserDatabase) {
  roster::SetParserLink(roster::BrowserDatabaseParser());
  Write("A.CPP", "class Shape { public: int area(); int x; };\nint Shape::area() { return x; }\n");
  ASSERT_TRUE(Create(2));
  ADDPROJECTFILE("A.CPP");
  std::string prj = Full("P.PRJ");
  CHANGEPILVOPROJECT(prj.c_str());
  UPDATEPILVOPROJECT();
  ASSERT_TRUE(FILEISINPROJECT("A.CPP")->flags & kNodeParsed);
  CANCELCURRENTPROJECT(0);
  roster::ParserProject* p = roster::BrowserDatabaseParser()->AcquireProject();
  ASSERT_NE(p, nullptr);
  void* probe = p->RegisterFile(Full("A.CPP").c_str(), true);
  EXPECT_NE(p->FileState(probe), 0);
  p->ReleaseFile(probe);
  p->Release();
  // What was parsed before stays in the database file for the next open.
  CHANGEPILVOPROJECT(prj.c_str());
  p = roster::BrowserDatabaseParser()->AcquireProject();
  probe = p->RegisterFile(Full("A.CPP").c_str(), true);
  EXPECT_EQ(p->FileState(probe), 0);
  p->ReleaseFile(probe);
  p->Release();
  CANCELCURRENTPROJECT(0);
}

TEST_F(Recent, ChangingTheParsersProjectAndDeferringWhileItParses) {
  parserlink_recorder::RecordingParser parser;
  roster::SetParserLink(&parser);
  ASSERT_TRUE(Create(2));
  ADDPROJECTFILE("A.CPP");
  ADDPROJECTFILE("B.H");
  std::string prj = Full("P.PRJ");
  std::string bro = Full("P.BRO");
  parser.calls.clear();
  CHANGEPILVOPROJECT(prj.c_str());
  ASSERT_GE(parser.calls.size(), 6u);
  EXPECT_EQ(parser.calls[0], "CloseDatabase");
  EXPECT_EQ(parser.calls[1], "CreateDatabase " + bro);  // no database yet
  EXPECT_EQ(parser.calls[2].rfind("SetIncludes ", 0), 0u);
  // Win32 exe: memory model flat (0), platform 5, processor from the option.
  EXPECT_EQ(parser.calls[3].rfind("SetTarget 0 5 ", 0), 0u) << parser.calls[3];
  EXPECT_EQ(parser.calls[4], "ReleaseFile " + Full("A.CPP"));
  EXPECT_EQ(parser.calls[5], "RegisterFile " + Full("A.CPP") + " source");
  EXPECT_EQ(parser.calls[6], "RegisterFile " + Full("B.H") + " other");
  EXPECT_TRUE(FILEISINPROJECT("B.H")->flags & kNodeParsed);
  EXPECT_EQ(parser.references, 0);

  // An existing database is opened; when that fails it is made anew.
  Write("P.BRO", "");
  parser.openSucceeds = false;
  parser.calls.clear();
  CHANGEPILVOPROJECT(prj.c_str());
  EXPECT_EQ(parser.calls[1], "OpenDatabase " + bro + " failed");
  EXPECT_EQ(parser.calls[2], "CreateDatabase " + bro);

  // While a parse runs the work is deferred: the message goes back to the queue (once), and
  // the parse is asked to stop only the first time.
  HMODULE services = LoadLibraryA("concierge");
  ASSERT_NE(services, nullptr);
  auto setMode = reinterpret_cast<void (*)(int)>(GetProcAddress(services, "SetKelmMode"));
  auto clearMode = reinterpret_cast<void (*)(int)>(GetProcAddress(services, "ClearKelmMode"));
  ASSERT_TRUE(setMode && clearMode);
  HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const UINT msg = WM_USER + 40;
  parser.calls.clear();
  setMode(1);
  EXPECT_EQ(PILVOPARSECANCELLED(w, msg, 7, 0), 0);
  EXPECT_EQ(PILVOPARSECANCELLED(w, msg, 7, 0), 0);
  EXPECT_EQ(parser.calls, (std::vector<std::string>{"StopParsing"}));
  MSG m;
  int waiting = 0;
  while (PeekMessageA(&m, w, msg, msg, PM_REMOVE)) ++waiting;
  EXPECT_EQ(waiting, 1);
  PostMessageA(w, msg, 7, 0);
  clearMode(1);
  EXPECT_EQ(PILVOPARSECANCELLED(w, msg, 7, 0), 1);
  EXPECT_FALSE(PeekMessageA(&m, w, msg, msg, PM_REMOVE));  // the duplicate went
  setMode(1);
  parser.calls.clear();
  PILVOPARSECANCELLED(w, msg, 7, 0);
  EXPECT_EQ(parser.calls, (std::vector<std::string>{"StopParsing"}));  // the latch was cleared
  clearMode(1);
  while (PeekMessageA(&m, w, msg, msg, PM_REMOVE)) {
  }
  DestroyWindow(w);

  parser.calls.clear();
  UPDATEPILVOPROJECT();
  EXPECT_EQ(parser.calls, (std::vector<std::string>{"Refresh 0", "StartParsing"}));
  CloseAndResetCurrentProject();
  EXPECT_EQ(parser.LiveFiles(), 0u);
  EXPECT_EQ(GETFIRSTFILENODE(), nullptr);
  // Forgetting a project gives the file objects back as well.
  ASSERT_TRUE(Create(2));
  ADDPROJECTFILE("C.CPP");
  EXPECT_EQ(parser.LiveFiles(), 1u);
  CANCELCURRENTPROJECT(0);
  EXPECT_EQ(parser.LiveFiles(), 0u);
  EXPECT_EQ(parser.references, 0);
}

TEST_F(Recent, TargetDescriptionFollowsTheOptions) {
  struct {
    int type;
    uint32_t platform;
  } cases[] = {{0, 3}, {1, 4}, {3, 6}, {6, 1}, {8, 2}, {9, 7}, {25, 7}, {4, 5}};
  for (auto& c : cases) {
    SETPROJECTOPTIONS(c.type, 0);
    uint32_t t[8];
    roster::ParserTarget(t);
    EXPECT_EQ(t[1], c.platform) << c.type;
    tagALL_OPT& o = roster::Options().current->opt;
    EXPECT_EQ(t[4], o.codeGen.targetCpu != 0 ? 1u : 0u);
    EXPECT_EQ(t[5], o.source.charBehavior == 1 ? 1u : 0u);
  }
  SETPROJECTOPTIONS(6, 0);
  tagALL_OPT& o = roster::Options().current->opt;
  const uint32_t models[][2] = {{1, 2}, {2, 4}, {3, 3}, {4, 5}, {0, 0}, {11, 0}};
  for (auto& m : models) {
    o.model.memoryModel = static_cast<int32_t>(m[0]);
    uint32_t t[8];
    roster::ParserTarget(t);
    EXPECT_EQ(t[0], m[1]) << m[0];
  }
}

TEST_F(Recent, ClassPathIsSetForTheToolsAndPutBack) {
  ASSERT_TRUE(Create(24));
  tagALL_VAROPT& v = roster::Options().current->var;
  v.SetText(varopt::kIncludeDirs, "");
  v.SetText(varopt::kOutputDir, "C:\\out");
  SetEnvironmentVariableA("CLASSPATH", nullptr);
  char buf[1100];
  ASSERT_TRUE(SetClassPathEnvironment());
  ASSERT_GT(GetEnvironmentVariableA("CLASSPATH", buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "C:\\out");
  GetEnvironmentVariableA("_TESK_CLASSPATH", buf, sizeof buf);
  EXPECT_STREQ(buf, "C:\\out");
  EXPECT_FALSE(SetClassPathEnvironment());  // a second set without a restore does nothing
  RestoreClassPathEnvironment();
  EXPECT_EQ(GetEnvironmentVariableA("CLASSPATH", buf, sizeof buf), 0u);  // undefined again

  SetEnvironmentVariableA("CLASSPATH", "C:\\lib;c:\\OUT ");
  ASSERT_TRUE(SetClassPathEnvironment());
  GetEnvironmentVariableA("CLASSPATH", buf, sizeof buf);
  EXPECT_STREQ(buf, "C:\\lib;c:\\OUT ");  // the output directory is there already
  RestoreClassPathEnvironment();
  v.SetText(varopt::kIncludeDirs, "C:\\own");
  ASSERT_TRUE(SetClassPathEnvironment());
  GetEnvironmentVariableA("CLASSPATH", buf, sizeof buf);
  EXPECT_STREQ(buf, "C:\\own;C:\\out");
  RestoreClassPathEnvironment();
  GetEnvironmentVariableA("CLASSPATH", buf, sizeof buf);
  EXPECT_STREQ(buf, "C:\\lib;c:\\OUT ");
  SetEnvironmentVariableA("CLASSPATH", nullptr);
}

TEST_F(Recent, PackageNamesAndMainClasses) {
  char buf[64];
  MakePathFromPackage(buf, sizeof buf, "com.acme.Tool");
  EXPECT_STREQ(buf, "com\\acme\\Tool.class");
  MakePathFromPackage(buf, sizeof buf, "");
  EXPECT_STREQ(buf, "");
  MakePathFromPackage(buf, 8, "com.acme.Tool");
  EXPECT_STREQ(buf, "com\\acm");

  FILENODE n{};
  n.name = const_cast<char*>("C:\\src\\Tool.java");
  EXPECT_TRUE(MainClassMatchesTarget(&n, "Tool.class"));
  EXPECT_TRUE(MainClassMatchesTarget(&n, "x\\tool.CLASS"));
  EXPECT_FALSE(MainClassMatchesTarget(&n, "Other.class"));
  n.target = const_cast<char*>("com\\acme\\Tool.class");
  EXPECT_TRUE(MainClassMatchesTarget(&n, "COM\\acme\\Tool.class"));
  EXPECT_FALSE(MainClassMatchesTarget(&n, "org\\Tool.class"));
  n.name = const_cast<char*>("C:\\src\\Tool.cpp");
  EXPECT_FALSE(MainClassMatchesTarget(&n, "com\\acme\\Tool.class"));
}

TEST_F(Recent, PackagesOfJavaMembersFillTheClassPathAndTheirTargets) {
  roster::SetEdition(1, 1, 0);
  ASSERT_TRUE(Create(24));
  CreateDirectoryA("src", nullptr);
  CreateDirectoryA("src\\com", nullptr);
  CreateDirectoryA("src\\com\\acme", nullptr);
  Write("src\\com\\acme\\Tool.java", "package com.acme;\nclass Tool {}\n");
  Write("Plain.java", "class Plain {}\n");
  ADDPROJECTFILE("src\\com\\acme\\Tool.java");
  ADDPROJECTFILE("Plain.java");
  SetEnvironmentVariableA("CLASSPATH", nullptr);
  roster::ClearPendingUpdate(~0u);
  char list[1024] = "";
  MaintainProjectPackageInfo(list, sizeof list);
  EXPECT_EQ(lstrcmpiA(list, Full("src").c_str()), 0) << list;  // the package root comes out lower-cased
  FILENODE* tool = FILEISINPROJECT("src\\com\\acme\\Tool.java");
  ASSERT_NE(tool, nullptr);
  EXPECT_STREQ(tool->target, "com\\acme\\Tool.class");
  EXPECT_EQ(roster::PendingUpdate() & 0x02c, 0x02cu);
  EXPECT_STREQ(FILEISINPROJECT("Plain.java")->target, "Plain.class");  // the unnamed package
  EXPECT_TRUE(g_boxes.empty());
  // A second scan finds nothing new: the list and the targets stay.
  roster::ClearPendingUpdate(~0u);
  MaintainProjectPackageInfo(list, sizeof list);
  EXPECT_EQ(lstrcmpiA(list, Full("src").c_str()), 0) << list;
  EXPECT_EQ(roster::PendingUpdate(), 0u);
  // A source that cannot be read stops the scan with its message.
  DeleteFileA("src\\com\\acme\\Tool.java");
  std::size_t before = g_boxes.size();
  MaintainProjectPackageInfo(list, sizeof list);
  ASSERT_EQ(g_boxes.size(), before + 1);
  EXPECT_NE(g_boxes.back().find("scanning file"), std::string::npos) << g_boxes.back();
  roster::SetEdition(-1, -1, -1);
}

TEST_F(Recent, WriteChecksNameTheFirstReadOnlyFile) {
  EXPECT_EQ(ISWRITABLEPROJECT(1), 1);  // no project
  ASSERT_TRUE(Create(2));
  UPDATEPROJECT();
  EXPECT_EQ(ISWRITABLEPROJECT(1), 1);
  std::string mak = Full("P.MAK");
  ASSERT_NE(GetFileAttributesA(mak.c_str()), INVALID_FILE_ATTRIBUTES);
  SetFileAttributesA(mak.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ISWRITABLEPROJECT(0), 0);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(ISWRITABLEPROJECT(1), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "The project file " + mak + " is \"read only.\"\nChanges made to the settings will not be saved.");
  SetFileAttributesA(mak.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::string opn = Full("P.OPN");
  SetFileAttributesA(opn.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ISWRITABLEOPTIONS(nullptr), 0);
  SetFileAttributesA(opn.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ISWRITABLEOPTIONS(nullptr), 1);
}

// The project window's help requests reach the host's help service with their codes and values.
std::vector<std::string> g_help;
intptr_t RecordHelp(intptr_t code, intptr_t window, intptr_t value, intptr_t data, intptr_t) {
  g_help.push_back(std::to_string(code) + " " + (window ? "w" : "0") + " " + std::to_string(value) + " " + std::to_string(data));
  return code == 1 ? 1 : 0;
}

TEST(HelpRelay, EachWrapperForwardsItsCodeToTheHostsHelpService) {
  atrium::PROJECTHOSTINFO* before = roster::HostRecord();
  atrium::PROJECTHOSTINFO host{};
  host.pfnShellService = RecordHelp;
  roster::SetHostRecord(&host);
  g_help.clear();
  HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
  EXPECT_TRUE(roster::HelpModeOn());
  roster::HelpForWindow(w);
  roster::HelpCommand(w, 1, 0x35);
  roster::HelpForDialog(w, MSGF_DIALOGBOX, 7);
  roster::HelpForMenu(w, 0x80010000, 9);
  EXPECT_EQ(g_help, (std::vector<std::string>{"1 0 0 0", "3 w 0 0", "5 w 1 53", "7 w 0 7",
                                             "8 w " + std::to_string(static_cast<intptr_t>(0x80010000)) + " 9"}));
  // Without a help service nothing is asked and help mode is off.
  host.pfnShellService = nullptr;
  EXPECT_FALSE(roster::HelpModeOn());
  roster::SetHostRecord(before);
}

}  // namespace roster_recent_test

// Sub-projects loaded into their own groups, members removed by the user and by the scans, the
// dependency clean-ups, the build-order lists and the source parser's bookkeeping of members.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fileopts.h"
#include "parserlink_recorder.h"
#include "services_recorder.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_parser.h"
#include "roster_paths.h"
#include "test_files.h"

namespace roster_scan_test {

using roster_test_files::Read;
using roster_test_files::Write;

std::vector<std::string> g_boxes;
int g_answer = IDYES;
int Box(const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  return g_answer;
}
void Quiet(const char*, int) {}

std::string Base(const char* path) {
  std::string s = path;
  return s.substr(s.find_last_of('\\') + 1);
}

std::vector<std::string> Members() {
  std::vector<std::string> out;
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) out.push_back(Base(n->name));
  return out;
}

class Scan : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::string("scan-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(dir_.c_str(), nullptr);
    GetCurrentDirectoryA(sizeof home_, home_);
    SetCurrentDirectoryA(dir_.c_str());
    g_boxes.clear();
    g_answer = IDYES;
    roster::SetBoxHook(Box);
    roster::SetStatusHook(Quiet);
  }
  void TearDown() override {
    roster::SetParserLink(nullptr);  // a case's parser is gone by now
    CANCELCURRENTPROJECT(0);
    roster::SetBoxHook(nullptr);
    roster::SetStatusHook(nullptr);
    SetCurrentDirectoryA(home_);
  }
  // A current-form project file P.PRJ in this folder with the given member lines.
  std::string Project(const std::string& members, const char* name = "P.PRJ") {
    char full[MAX_PATH];
    GetFullPathNameA(name, sizeof full, full, nullptr);
    Write(name, "82572\n" + std::string(full) + "\nP.OPN\nnovcs\nP.DEF\n2\n0\n" + members);
    return full;
  }
  bool Create() {
    SETPROJECTOPTIONS(2, 0);
    char path[MAX_PATH] = "P";
    return CREATENEWPROJECT(path, 0, 1, 1, 1, 0) != 0;
  }
  // Adds a member with the given flags (dependency flags 2 and 4) and make step.
  void Add(const char* name, uint32_t flags = 0, int step = 0) {
    FILENODE n{};
    n.name = const_cast<char*>(name);
    n.flags = flags | kNodeMark;
    n.makeStep = static_cast<int16_t>(step);
    ASSERT_NE(roster::AddMemberItem(name, &n), nullptr) << name;
  }
  std::string dir_;
  char home_[MAX_PATH] = {};
};

TEST_F(Scan, SubProjectsBecomeGroupsBeforeTheirItems) {
  CreateDirectoryA("SUB", nullptr);
  Write("SUB\\S.PRJ", "82572\nC:\\elsewhere\\S.PRJ\nS.OPN\nnovcs\nS.DEF\n2\n0\n0 0 0 0 0 \"X.CPP\" \"\"\n0 0 0 0 0 \"IN\\T.PRJ\" \"\"\n");
  CreateDirectoryA("SUB\\IN", nullptr);
  Write("SUB\\IN\\T.PRJ", "82572\nC:\\elsewhere\\T.PRJ\nT.OPN\nnovcs\nT.DEF\n2\n0\n0 0 0 0 0 \"Y.C\" \"\"\n");
  std::string prj = Project("0 0 0 0 0 \"A.CPP\" \"\"\n0 0 0 0 0 \"SUB\\S.PRJ\" \"\"\n");
  Write("A.CPP", "");
  char path[MAX_PATH];
  std::strcpy(path, prj.c_str());
  ASSERT_EQ(LOADPROJECT(path, 0), 1);
  EXPECT_EQ(Members(), (std::vector<std::string>{"A.CPP", "S.PRJ"}));

  // The group stands right before the sub-project's item and holds its members, qualified
  // against the sub-project's own folder; the nested sub-project is a group inside it.
  CProjectmDoc* d = roster::ProjectDocument();
  CPrjItem* sItem = d->currentGroup->lastChild;
  ASSERT_NE(sItem->prev, nullptr);
  ASSERT_TRUE(sItem->prev->IsGroupItem());
  auto* group = static_cast<CPrjNamedItem*>(sItem->prev);
  EXPECT_EQ(Base(group->GetName()), "S.PRJ");
  std::string sub = prj.substr(0, prj.find_last_of('\\') + 1) + "SUB\\";
  EXPECT_TRUE(group->nameMap.count(PrjMapKey((sub + "X.CPP").c_str())));
  EXPECT_TRUE(group->nameMap.count(PrjMapKey((sub + "IN\\T.PRJ").c_str())));
  const char* path1[] = {"SUB\\S.PRJ", "SUB\\IN\\T.PRJ"};
  FILENODE* y = fileIsInProjectEx("SUB\\IN\\Y.C", 2, path1);
  ASSERT_NE(y, nullptr);
  EXPECT_STREQ(y->name, (sub + "IN\\Y.C").c_str());
  EXPECT_EQ(fileIsInProjectEx("SUB\\X.CPP", 1, path1)->kind, 0);
  EXPECT_TRUE(g_boxes.empty());

  // Removing the sub-project's item removes its group with it.
  GETFIRSTFILENODE();
  FILENODE* after = DeleteCurrentFileNode(1);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(Base(after->name), "S.PRJ");
  EXPECT_EQ(DeleteCurrentFileNode(1), nullptr);
  EXPECT_EQ(GETNEXTFILENODE(), nullptr);
  EXPECT_EQ(d->currentGroup->firstChild, nullptr);
  EXPECT_EQ(fileIsInProjectEx("SUB\\X.CPP", 1, path1), nullptr);
}

TEST_F(Scan, SubProjectsThatListThemselvesOrAreBrokenAreReportedNotFollowed) {
  Write("LOOP.PRJ", "82572\nC:\\x\\LOOP.PRJ\nL.OPN\nnovcs\nL.DEF\n2\n0\n0 0 0 0 0 \"B.C\" \"\"\n0 0 0 0 0 \"LOOP.PRJ\" \"\"\n");
  Write("BAD.PRJ", "not a project\n");
  // A sub-project's member whose name would change the makefile is left out.
  Write("EVIL.PRJ", "82572\nC:\\x\\EVIL.PRJ\nE.OPN\nnovcs\nE.DEF\n2\n0\n0 0 0 0 0 \"OK.C\" \"\"\n0 0 0 0 0 \"$(rm).C\" \"\"\n");
  ASSERT_TRUE(Create());
  ADDPROJECTFILE("LOOP.PRJ");
  ADDPROJECTFILE("BAD.PRJ");
  EXPECT_EQ(Members(), (std::vector<std::string>{"LOOP.PRJ", "BAD.PRJ"}));
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0].rfind("Invalid project file found ", 0), 0u) << g_boxes[0];
  EXPECT_NE(g_boxes[0].find("LOOP.PRJ"), std::string::npos);
  EXPECT_NE(g_boxes[1].find("BAD.PRJ"), std::string::npos);
  // The loop's own members were read once.
  CPrjItem* loopItem = roster::ProjectDocument()->currentGroup->firstChild;
  ASSERT_TRUE(loopItem->IsGroupItem());
  EXPECT_EQ(static_cast<CPrjNamedItem*>(loopItem)->nameMap.size(), 2u);
  ADDPROJECTFILE("EVIL.PRJ");
  CPrjItem* evilGroup = roster::ProjectDocument()->currentGroup->lastChild->prev;
  ASSERT_TRUE(evilGroup->IsGroupItem());
  EXPECT_EQ(static_cast<CPrjNamedItem*>(evilGroup)->nameMap.size(), 1u);
}

TEST_F(Scan, AMakefileNameAsksFirstAndCancelKeepsTheOpenProject) {
  ASSERT_TRUE(Create());
  Add("A.CPP");
  Project("0 0 0 0 0 \"B.CPP\" \"\"\n", "M.MAK");
  char path[MAX_PATH] = "M.MAK";
  g_answer = IDCANCEL;
  EXPECT_EQ(LOADPROJECT(path, 0), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Bootstrap project from makefile?");
  EXPECT_EQ(Members(), (std::vector<std::string>{"A.CPP"}));  // nothing closed, nothing lost
  g_answer = IDOK;
  EXPECT_EQ(LOADPROJECT(path, 0), 1);
  EXPECT_EQ(Members(), (std::vector<std::string>{"B.CPP"}));
}

TEST_F(Scan, ClosePathsWriteWhatIsPendingAndSwitchingKeepsTheMembers) {
  ASSERT_TRUE(Create());
  Add("A.CPP");
  UPDATEPROJECT();
  // Leaving the environment with the project file's bits set writes it and closes.
  DeleteFileA("P.PRJ");
  roster::MarkProjectUpdate(0x080);
  EXITCURRENTPROJECT();
  EXPECT_FALSE(roster::ProjectOpen());
  EXPECT_NE(Read("P.PRJ").find("\"A.CPP\""), std::string::npos);

  // Finishing a session writes as closing does but leaves the option sets as they are.
  ASSERT_TRUE(Create());
  Add("B.CPP");
  roster::Options().current->var.SetText(varopt::kDefines, "KEEP=1");
  roster::MarkProjectUpdate(0x008);
  FinishProjectSession();
  EXPECT_FALSE(roster::ProjectOpen());
  EXPECT_EQ(roster::PendingUpdate(), 0u);
  EXPECT_NE(Read("P.PRJ").find("\"B.CPP\""), std::string::npos);
  EXPECT_STREQ(roster::Options().current->var.Text(varopt::kDefines), "KEEP=1");

  // Switching the open project to another project file keeps the members in the window and
  // reads the other project's options; without an option file it gets the type's defaults.
  ASSERT_TRUE(Create());
  Add("C.CPP");
  std::string other = Project("0 0 0 0 0 \"Z.CPP\" \"\"\n", "Q.PRJ");
  changeProject(other.c_str());
  EXPECT_TRUE(roster::ProjectOpen());
  char name[MAX_PATH];
  GETPROJECTNAME(name);
  EXPECT_STREQ(name, "Q");
  EXPECT_EQ(Members(), (std::vector<std::string>{"C.CPP"}));
  EXPECT_NE(GetFileAttributesA("P.OPN"), INVALID_FILE_ATTRIBUTES);
  changeProject("MISSING.PRJ");
  EXPECT_FALSE(roster::ProjectOpen());
}

// A project opened without its option file starts from the defaults of the type its project file
// names, whichever project (of another type) was current before, on both roads that open one: the
// switch of the project window and the load of Project / Open.
TEST_F(Scan, AProjectWithoutItsOptionFileGetsTheDefaultsOfItsOwnType) {
  const struct {
    const char* road;
    bool load;
  } kRoads[] = {{"switch", false}, {"load", true}};
  for (const auto& c : kRoads) {
    SCOPED_TRACE(c.road);
    SETPROJECTOPTIONS(PTNTConsole, 0);
    char path[MAX_PATH] = "P";
    ASSERT_NE(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 0);
    Add("A.CPP");
    UPDATEPROJECT();
    ASSERT_EQ(GETPROJECTTYPE(), PTNTConsole);
    DeleteFileA("R.OPN");
    char full[MAX_PATH];
    GetFullPathNameA("R.PRJ", sizeof full, full, nullptr);
    Write("R.PRJ", "82572\n" + std::string(full) + "\nR.OPN\nnovcs\nR.DEF\n" + std::to_string(PTNTDLL) + "\n0\n");
    if (c.load) {
      ASSERT_EQ(LOADPROJECT(full, 0), 1);
    } else {
      changeProject(full);
      ASSERT_TRUE(roster::ProjectOpen());
    }
    EXPECT_EQ(roster::Options().currentIndex, 1u) << "the debug set is current";
    for (int set : {0, 1}) {
      EXPECT_EQ(roster::Options().slot[set].opt.targetType, PTNTDLL) << "set " << set;
      EXPECT_EQ(std::string(roster::Options().slot[set].var.Text(varopt::kDefines)).find("_CONSOLE"), std::string::npos)
          << "set " << set << ": " << roster::Options().slot[set].var.Text(varopt::kDefines);
    }
    // The project file written again names its own type still.
    roster::MarkProjectUpdate(0x100);
    UPDATEPROJECT();
    EXPECT_NE(Read("R.PRJ").find("R.DEF\r\n" + std::to_string(PTNTDLL) + "\r\n"), std::string::npos) << Read("R.PRJ");
    CLOSECURRENTPROJECT(0);
  }
}

// The services' Edit Project dialog answers as the case chooses (their record of calls into them,
// in the file `log`, shows the flag it was given).
void EditAnswer(int answer) {
  SetEnvironmentVariableA("ATRIUM_STANDIN", ("concierge.ProjectEditDlg=" + std::to_string(answer)).c_str());
}

TEST_F(Scan, TheEditDialogAndVersionControlOfTheServices) {
  char log[MAX_PATH];
  GetFullPathNameA("services-calls.log", sizeof log, log, nullptr);
  SetEnvironmentVariableA("ATRIUM_STANDIN_LOG", log);
  // Creating with the dialog: a refusal forgets the new project.
  EditAnswer(2);
  SETPROJECTOPTIONS(2, 0);
  char path[MAX_PATH] = "P";
  EXPECT_EQ(CREATENEWPROJECT(path, 0, 0, 0, 1, 0), 0);
  EXPECT_FALSE(roster::ProjectOpen());
  SetEnvironmentVariableA("ATRIUM_STANDIN_LOG", nullptr);
  EXPECT_EQ(Read("services-calls.log").rfind("concierge: ProjectEditDlg 1", 0), 0u) << Read("services-calls.log");
  EditAnswer(1);
  std::strcpy(path, "P");
  ASSERT_EQ(CREATENEWPROJECT(path, 0, 0, 0, 1, 0), 1);
  EXPECT_EQ(EDITCURRENTPROJECT(), 1);
  EditAnswer(0);
  EXPECT_EQ(EDITCURRENTPROJECT(), 0);
  SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
  CANCELCURRENTPROJECT(0);
  EXPECT_EQ(EDITCURRENTPROJECT(), 0);  // no project

  // A project file's version-control line names the directory, relative to the project; the
  // query's answer goes to the versioning commands, and closing the project empties both names.
  std::string prj = Project("");
  std::string text = Read("P.PRJ");
  text.replace(text.find("novcs"), 5, "VCS");
  Write("P.PRJ", text);
  for (int answer : {0, 1}) {
    services_recorder::Install(answer);
    auto& calls = services_recorder::Calls();
    char load[MAX_PATH];
    std::strcpy(load, prj.c_str());
    ASSERT_EQ(LOADPROJECT(load, 0), 1);
    std::string dir = prj.substr(0, prj.find_last_of('\\') + 1);
    std::vector<std::string> expected = {"setVCSDirectory \"" + dir + "VCS\"", "queryConfig",
                                         "AllowVersioningCmds " + std::to_string(answer)};
    EXPECT_EQ(calls, expected);
    calls.clear();
    CANCELCURRENTPROJECT(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"setVCSConfigFileName \"\"", "setVCSDirectory \"\""}));
    services_recorder::Uninstall();
  }
}

TEST_F(Scan, MarkAndSweepAndTheDependencyCleanUps) {
  ASSERT_TRUE(Create());
  Add("A.CPP");
  Add("B.CPP");
  Add("D.H", kNodeCompilerDep);
  Add("E.H", kNodeCompilerDep | kNodeParserDep);
  Add("F.H", kNodeParserDep);
  char full[MAX_PATH];
  QUALIFYFILENAME("B.CPP", full);
  for (int set = 0; set < 2; ++set) {
    SETCURRENTOPTIONINDEX(set);
    AddNewFileLevelOptionsStruct(full);
  }
  SETCURRENTOPTIONINDEX(0);

  // Adding a member again after a mark counts as finding it: the sweep keeps it.
  MARKPROJECTFILES();
  ASSERT_EQ(ADDPROJECTFILE("A.CPP"), 1);
  ASSERT_EQ(ADDPROJECTFILE("B.CPP"), 1);
  SWEEPPROJECTFILES();
  EXPECT_EQ(Members(), (std::vector<std::string>{"A.CPP", "B.CPP", "D.H", "E.H", "F.H"}));

  MARKPROJECTFILES();
  FILEISINPROJECT("A.CPP");  // the scan finds A again
  roster::ClearPendingUpdate(~0u);
  SWEEPPROJECTFILES();
  EXPECT_EQ(Members(), (std::vector<std::string>{"A.CPP", "D.H", "E.H", "F.H"}));
  EXPECT_TRUE(roster::PendingUpdate() & 0x001);
  // B's per-file records went from both sets.
  for (int set = 0; set < 2; ++set) {
    SETCURRENTOPTIONINDEX(set);
    EXPECT_EQ(FindFileLevelOptionsStruct(full), nullptr) << set;
  }
  SETCURRENTOPTIONINDEX(0);

  Write("P.DPD", "some old dependencies\n");
  CLEANPROJECTOFCOMPILERDEPS();
  EXPECT_EQ(Members(), (std::vector<std::string>{"A.CPP", "E.H", "F.H"}));
  EXPECT_EQ(FILEISINPROJECT("E.H")->flags & (kNodeParserDep | kNodeCompilerDep), kNodeParserDep);
  EXPECT_EQ(Read("P.DPD"), "");

  Add("G.H", kNodeCompilerDep);
  cleanProjectOfBrowserDeps();
  EXPECT_EQ(Members(), (std::vector<std::string>{"A.CPP", "G.H"}));

  // Compiler dependencies not seen again by the scan: one that the parser also reports keeps its
  // item and loses only the compiler flag.
  Add("H.H", kNodeCompilerDep | kNodeParserDep);
  MarkCompilerIncludedFiles();
  EXPECT_EQ(DeleteMarkedCompilerIncludedFiles(), 2);
  EXPECT_EQ(Members(), (std::vector<std::string>{"A.CPP", "H.H"}));
  EXPECT_EQ(FILEISINPROJECT("H.H")->flags & (kNodeParserDep | kNodeCompilerDep), kNodeParserDep);
}

TEST_F(Scan, RemovingByNameAsksAndComparesAsThePartSays) {
  ASSERT_TRUE(Create());
  CreateDirectoryA("D", nullptr);
  Add("D\\A.CPP");
  Add("B.CPP");
  g_answer = IDNO;
  DELETEPROJECTFILE("elsewhere\\a.cpp");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Remove \"elsewhere\\a.cpp\" from project?");
  EXPECT_EQ(Members().size(), 2u);
  g_answer = IDYES;
  DELETEPROJECTFILE("elsewhere\\a.cpp");  // the file-name part decides
  EXPECT_EQ(Members(), (std::vector<std::string>{"B.CPP"}));
  deleteProjectFileNoMsg("B.CPP");  // the full name decides: not this one
  EXPECT_EQ(Members(), (std::vector<std::string>{"B.CPP"}));
  char full[MAX_PATH];
  QUALIFYFILENAME("B.CPP", full);
  deleteProjectFileNoMsg(full);
  EXPECT_TRUE(Members().empty());
  EXPECT_EQ(g_boxes.size(), 2u);
}

TEST_F(Scan, BuildOrderListsTakeTheirRanges) {
  ASSERT_TRUE(Create());
  Add("ZERO.BAT");
  Add("FIVE.BAT", 0, 5);
  Add("HUNDRED.BAT", 0, 100);
  Add("ONEFIFTY.MAK", 0, 150);
  Add("THOUSAND.BAT", 0, 1000);
  Add("LATE.BAT", 0, 2000);
  Add("LATER.BAT", 0, 1500);
  Add("SOURCE.CPP", 0, 7);  // not an ordered kind
  // The list box class comes with the layer's controls library.
  ASSERT_NE(LoadLibraryA("pfctl"), nullptr);
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  HWND lists[4];
  for (HWND& l : lists) {
    l = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_HSCROLL | WS_VSCROLL | LBS_HASSTRINGS, 0, 0, 100, 100, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(l, nullptr);
  }
  ENUMERATEBUILDLIST(lists[0], lists[1], lists[2], lists[3]);
  auto texts = [](HWND l) {
    std::vector<std::string> out;
    for (LRESULT i = 0; i < SendMessageA(l, LB_GETCOUNT, 0, 0); ++i) {
      char buf[MAX_PATH];
      SendMessageA(l, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
      out.push_back(Base(buf));
    }
    return out;
  };
  EXPECT_EQ(texts(lists[0]), (std::vector<std::string>{"ZERO.BAT"}));
  EXPECT_EQ(texts(lists[1]), (std::vector<std::string>{"FIVE.BAT"}));
  EXPECT_EQ(texts(lists[2]), (std::vector<std::string>{"ONEFIFTY.MAK"}));
  EXPECT_EQ(texts(lists[3]), (std::vector<std::string>{"LATER.BAT", "LATE.BAT"}));
  // The names are wider than the lists' extent was: the horizontal extent follows the widest.
  EXPECT_GT(SendMessageA(lists[3], LB_GETHORIZONTALEXTENT, 0, 0), 0);
  DestroyWindow(parent);
}

TEST_F(Scan, TheParserIsToldOfSourcesAndReportsFiles) {
  parserlink_recorder::RecordingParser parser;
  roster::SetParserLink(&parser);
  ASSERT_TRUE(Create());
  // A new project gets its parser database beside the project file, then the parser gets the
  // include settings and the target description.
  char bro[MAX_PATH];
  QUALIFYFILENAME("P.BRO", bro);
  ASSERT_EQ(parser.calls.size(), 3u);
  EXPECT_EQ(parser.calls[0], std::string("CreateDatabase ") + bro);
  EXPECT_EQ(parser.calls[1].rfind("SetIncludes ", 0), 0u);
  EXPECT_EQ(parser.calls[2].rfind("SetTarget 0 5 ", 0), 0u);
  parser.calls.clear();
  ADDPROJECTFILE("A.CPP");
  ADDPROJECTFILE("R.RC");
  char a[MAX_PATH];
  QUALIFYFILENAME("A.CPP", a);
  EXPECT_EQ(parser.calls, (std::vector<std::string>{std::string("RegisterFile ") + a + " source"}));

  // A file the parser found: a new member with the dependency flag, no parser registration.
  parser.calls.clear();
  roster::ClearPendingUpdate(~0u);
  ADDFILETOPROJECTLIST("INC.H", 1);
  FILENODE* inc = FILEISINPROJECT("INC.H");
  ASSERT_NE(inc, nullptr);
  EXPECT_EQ(inc->flags & (kNodeParserDep | kNodeCompilerDep), kNodeParserDep);
  EXPECT_EQ(roster::PendingUpdate(), 8u);
  EXPECT_TRUE(parser.calls.empty());
  // Reported again: registered as another file, and flag 32 follows the file's state.
  parser.fileState = 0;
  ADDFILETOPROJECTLIST("INC.H", 1);
  char h[MAX_PATH];
  QUALIFYFILENAME("INC.H", h);
  EXPECT_EQ(parser.calls, (std::vector<std::string>{std::string("RegisterFile ") + h + " other"}));
  EXPECT_TRUE(FILEISINPROJECT("INC.H")->flags & kNodeParsed);
  // The parser drops it: the item holding a file object goes.
  REMOVEPROJECTENTRY(h);
  EXPECT_EQ(FILEISINPROJECT("INC.H"), nullptr);

  // Without a parse-project interface the member list is unchanged and nothing else happens.
  parser.handsOutProject = false;
  ADDFILETOPROJECTLIST("A.CPP", 0);
  EXPECT_FALSE(FILEISINPROJECT("A.CPP")->flags & kNodeParsed);

  // Removing a member drops its file from the parser.
  parser.handsOutProject = true;
  parser.calls.clear();
  GETFIRSTFILENODE();
  DeleteCurrentFileNode(1);
  EXPECT_EQ(parser.calls, (std::vector<std::string>{std::string("DropFile ") + a}));
  EXPECT_EQ(parser.references, 0);
}

}  // namespace roster_scan_test

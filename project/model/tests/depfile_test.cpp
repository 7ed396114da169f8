// Dependency roots and the dependency file: the report cycle, the bytes written (built by hand
// from the rule forms), reading back, the older forms rewritten, and GNU make reading the rules.
#include <gtest/gtest.h>
#include <windows.h>

#include <pf/crt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_files.h"
#include "roster.h"
#include "roster_deps.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "pftest.h"

namespace roster_depfile_test {

using roster_test_files::Read;
using roster_test_files::Write;

// Reported dependencies are collected in a table of roots, written out as make rules and read
// back, and the results are compared as exact bytes or as flattened lists. The table, the project
// document and the pending update bits outlive a test, so the fixture resets them around each one.
// Roots() puts each root and its current entries, in list order, into one string, so a single
// comparison covers names, grouping and order.
std::vector<std::string> Roots() {
  std::vector<std::string> out;
  for (DependencyRoot* r = roster::DependencyRoots(); r; r = r->next) {
    std::string line = r->name;
    for (DependencyEntry* e = r->current; e; e = e->next) line += std::string(" ") + e->name;
    out.push_back(line);
  }
  return out;
}

std::string Cwd() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return cwd;
}

class DepFile : public ::testing::Test {
 protected:
  // The update bits are cleared last, so whatever the earlier steps raise cannot disturb tests
  // that compare PendingUpdate() with an exact value.
  void SetUp() override {
    roster::SetProjectFile((Cwd() + "\\P.PRJ").c_str());
    roster::CreateProjectDocument()->OnNewDocument();
    SETPROJECTOPTIONS(2, 0);
    FREEDEPS();
    roster::ClearPendingUpdate(~0u);
  }
  void TearDown() override {
    FREEDEPS();
    roster::DestroyProjectDocument();
    roster::SetProjectFile(nullptr);
  }
};

TEST_F(DepFile, ReportCycle) {
  DependencyRoot* r = ADDROOT("a.cpp");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, "A.CPP");
  DependencyEntry* b = ADDDEP(r, ".\\B.H");
  EXPECT_STREQ(b->name, "B.H");
  EXPECT_EQ(ADDDEP(r, "b.h"), b);
  ADDDEP(r, "C.H");
  EXPECT_TRUE(CHECKDEPS());  // a new root
  roster::ClearPendingUpdate(~0u);
  r->changed = false;
  // The next report with the same names (other case): nothing to regenerate.
  EXPECT_EQ(ADDROOT("A.CPP"), r);
  ADDDEP(r, "B.h");
  ADDDEP(r, "c.H");
  r->changed = false;
  EXPECT_FALSE(CHECKDEPS());
  // Each ADDROOT of a known root opens a new report. The bits have been clear since before the
  // second report, so 0 here shows that an identical report raised none.
  EXPECT_EQ(ADDROOT("A.CPP"), r);
  EXPECT_EQ(roster::PendingUpdate(), 0u);
  // This report names only D.H, which is new, so it counts as changed and raises 0x100 and 0x20.
  ADDDEP(r, "D.H");
  EXPECT_TRUE(CHECKDEPS());
  EXPECT_EQ(roster::PendingUpdate(), 0x120u);
  // D.H was the only entry of the latest report, so forgetting it leaves the root bare; forgetting
  // a root's own name removes the root.
  roster::ForgetDependency("D.H");
  EXPECT_EQ(Roots(), std::vector<std::string>{"A.CPP"});
  roster::ForgetDependency("A.CPP");
  EXPECT_EQ(roster::DependencyRoots(), nullptr);
}

TEST_F(DepFile, CurrentFormWrittenAndReadBack) {
  DependencyRoot* a = ADDROOT("A.CPP");
  ADDDEP(a, "B.H");
  ADDDEP(a, "sub\\..\\C.H");
  ADDROOT("my src.cpp");
  DependencyRoot* rc = ADDROOT("P.RC");
  ADDDEP(rc, "R.H");
  ADDROOT("X.H");
  ADDROOT("README.TXT");  // no rule for other kinds
  ASSERT_TRUE(GENDEPS("P.DPD", nullptr, 0, nullptr));
  // The root is the first prerequisite of its own rule, and its extension picks the target's: .CPP
  // gives .obj, .RC gives .RES and .H gives .SYM. A name with a blank is quoted on both sides of
  // the colon.
  EXPECT_EQ(Read("P.DPD"),
            "# Vantorixland Kelm gen.  .dpd file. V: 7200\r\n"
            "A.obj: \\\r\n\tA.CPP \\\r\n\tB.H \\\r\n\tC.H \r\n"
            "\"MY SRC.obj\": \\\r\n\t\"MY SRC.CPP\" \r\n"
            "P.RES: \\\r\n\tP.RC \\\r\n\tR.H \r\n"
            "X.SYM: \\\r\n\tX.H \r\n");
  // The table is emptied first, so everything Roots() shows next came from the file.
  FREEDEPS();
  ASSERT_TRUE(READDEPS("P.DPD", 0));
  EXPECT_EQ(Roots(), (std::vector<std::string>{"A.CPP B.H C.H", "MY SRC.CPP", "P.RC R.H", "X.H"}));
  // Dependencies that are no members ask for the project file to be rewritten.
  EXPECT_EQ(roster::PendingUpdate() & 0x100u, 0x100u);

  // With an output directory holding a blank every object target is quoted whole.
  ASSERT_TRUE(GENDEPS("Q.DPD", "out dir\\", 0, nullptr));
  std::string q = Read("Q.DPD");
  EXPECT_NE(q.find("\"out dir\\A.obj\": \\\r\n"), std::string::npos) << q;
  EXPECT_NE(q.find("\"out dir\\MY SRC.obj\": \\\r\n"), std::string::npos) << q;
  EXPECT_NE(q.find("\"out dir\\P.RES\": \\\r\n"), std::string::npos) << q;
}

TEST_F(DepFile, OlderFormsAreReadAndRewritten) {
  // In this form a plus sign marks a dependency, and a name after the lone semicolon is no root
  // but becomes a project member.
  Write("T.DPD", "A.CPP +B.H +C.H\nD.CPP +E.H\n;\nINC.H\n");
  ASSERT_TRUE(READDEPS("T.DPD", 1));
  EXPECT_EQ(Roots(), (std::vector<std::string>{"A.CPP B.H C.H", "D.CPP E.H"}));
  FILENODE* inc = FILEISINPROJECT("INC.H");
  ASSERT_NE(inc, nullptr);
  EXPECT_EQ(inc->flags & kNodeCompilerDep, kNodeCompilerDep);
  EXPECT_EQ(roster::PendingUpdate() & 0x008u, 0x008u);
  // rfind with position 0 matches only at the very start, so this checks that reading has already
  // rewritten the file in the current form.
  EXPECT_EQ(Read("T.DPD").rfind("# Vantorixland Kelm gen.  .dpd file. V: 7200\r\nA.obj: \\\r\n\tA.CPP \\\r\n", 0), 0u);

  FREEDEPS();
  // These are rules without the heading line. The root comes from the first prerequisite, A.CPP,
  // and not from the target A.OBJ.
  Write("M.DPD", "A.OBJ: \\\n\tA.CPP \\\n\tB.H\n");
  ASSERT_TRUE(READDEPS("M.DPD", 0));
  EXPECT_EQ(Roots(), std::vector<std::string>{"A.CPP B.H"});
  EXPECT_EQ(Read("M.DPD").rfind("# Vantorixland Kelm gen.  .dpd file. V: 7200\r\n", 0), 0u);
}

TEST_F(DepFile, TrackingOffLeavesTheFileAlone) {
  const_cast<tagALL_OPT*>(static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS()))->make.makeFlags = 0;
  Write("K.DPD", "mine");
  ADDROOT("A.CPP");
  // Both calls answer success although "mine" is no rule, because with these flags at 0 the file
  // is neither written nor parsed.
  EXPECT_TRUE(GENDEPS("K.DPD", nullptr, 0, nullptr));
  EXPECT_EQ(Read("K.DPD"), "mine");
  EXPECT_TRUE(READDEPS("K.DPD", 0));
}

TEST_F(DepFile, MembersGainTheirCompilerDependencies) {
  roster::AddMemberItem("A.CPP", nullptr);
  DependencyRoot* a = ADDROOT("A.CPP");
  ADDDEP(a, "B.H");
  ADDDEP(a, "LIB.TXT");  // not a kind that becomes a member
  ASSERT_TRUE(addDepsToProject(0));
  FILENODE* b = FILEISINPROJECT("B.H");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->flags & kNodeCompilerDep, kNodeCompilerDep);
  EXPECT_EQ(FILEISINPROJECT("LIB.TXT"), nullptr);
  EXPECT_FALSE(a->changed);
}

TEST_F(DepFile, GnuMakeReadsTheRules) {
  DependencyRoot* a = ADDROOT("A.CPP");
  ADDDEP(a, "B.H");
  ADDDEP(a, "C.H");
  ASSERT_TRUE(GENDEPS("G.DPD", nullptr, 0, nullptr));
  // The skip comes after GENDEPS, so writing the file is still tested on a machine without make.
  if (!pftest::HaveTool("make")) GTEST_SKIP() << "make is not installed";
  pftest::RunOptions both;
  both.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run({"make", "-r", "-p", "-n", "-f", "G.DPD", "A.obj"}, both);
  // The sources do not have to exist, so make may end with an error; 0 or more only says that it
  // ran. The printed rule below is the real check.
  ASSERT_GE(r.code, 0);
  std::string out = r.out;
  EXPECT_NE(out.find("A.obj: A.CPP B.H C.H"), std::string::npos) << out.substr(0, 2000);
}

}  // namespace roster_depfile_test

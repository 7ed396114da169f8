// Project members in the headless project document, and the project file: readers of every
// accepted stamp on hand-made files, the writer's bytes and the round trip.
#include <gtest/gtest.h>
#include <windows.h>

#include <pf/crt.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_files.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"

namespace roster_members_test {

using roster_test_files::Read;
using roster_test_files::Write;

// Members are added to a project document without a window and then looked up, flagged, selected
// and ordered; after that project files of many stamps are read, and one is written and loaded
// back. Names() walks the members through two calls that take no position, so the cursor is shared
// and one walk must end before another starts. The fixture places the project in C:\w, and plain
// source names are completed with that folder.
std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) out.push_back(n->name);
  return out;
}

class Members : public ::testing::Test {
 protected:
  // The project file is set before any member is added, because A.CPP becomes C:\w\A.CPP through
  // it. The bits are cleared last for the tests that compare them exactly.
  void SetUp() override {
    roster::SetProjectFile("C:\\w\\P.PRJ");
    roster::CreateProjectDocument()->OnNewDocument();
    roster::ClearPendingUpdate(~0u);
  }
  void TearDown() override {
    roster::DestroyProjectDocument();
    roster::SetProjectFile(nullptr);
  }
};

TEST_F(Members, NeutralWithoutAWindowAndWhenEmpty) {
  EXPECT_EQ(GETFIRSTFILENODE(), nullptr);
  EXPECT_EQ(GETPROJECTLENGTH(), 0);
  // The buffer starts as "x" to show that an index without a member empties it and does not leave
  // it untouched.
  char buf[260] = "x";
  GETPROJECTFILE(1, buf);
  EXPECT_STREQ(buf, "");
  EXPECT_STREQ(GetCurrentProjectName(), "Root");
  // From here on there is no document at all, and the calls must still answer with null or 0.
  // TearDown destroys it once more, so that call has to bear being repeated.
  roster::DestroyProjectDocument();
  EXPECT_EQ(GETFIRSTFILENODE(), nullptr);
  EXPECT_EQ(FILEISINPROJECT("A.CPP"), nullptr);
  EXPECT_EQ(GetCurrentProjectName(), nullptr);
  EXPECT_EQ(roster::AddMemberItem("A.CPP", nullptr), nullptr);
  EXPECT_EQ(GETNUMBEROFFILESSELECTED(), 0);
}

TEST_F(Members, IterationLookupAndFlags) {
  ASSERT_NE(roster::AddMemberItem("A.CPP", nullptr), nullptr);
  ASSERT_NE(roster::AddMemberItem("sub\\..\\B.H", nullptr), nullptr);
  // A library without a folder keeps its bare name, unlike the sources above, which is why the
  // lookup by full path further down finds nothing.
  ASSERT_NE(roster::AddMemberItem("X.lib", nullptr), nullptr);
  // A group among the members is never returned by the iteration.
  CProjectmDoc* d = roster::ProjectDocument();
  auto* sub = new CPrjNamedItem("C:\\w\\SUB.PRJ");
  sub->AttachToParent(d->root, false);
  ASSERT_NE(roster::AddMemberItem("SUB.PRJ", nullptr), nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C:\\w\\A.CPP", "C:\\w\\B.H", "X.lib", "C:\\w\\SUB.PRJ"}));
  // The group does hang under the root, although the walk above listed only the four files.
  EXPECT_EQ(d->root->groupChildren, 1);
  char buf[260];
  // Positions count from 1, so 2 is B.H.
  GETPROJECTFILE(2, buf);
  EXPECT_STREQ(buf, "C:\\w\\B.H");
  // Four files and a group give 1 here, so this is not the number of file members.
  EXPECT_EQ(GETPROJECTLENGTH(), 1);

  FILENODE* a = FILEISINPROJECT("a.cpp");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, 0);
  EXPECT_STREQ(a->version, "1.0");
  EXPECT_EQ(FILEISINPROJECT("C:\\w\\A.CPP"), a);
  EXPECT_NE(FILEISINPROJECT("X.LIB"), nullptr);  // compared as given, without regard to case
  EXPECT_EQ(FILEISINPROJECT("C:\\w\\X.lib"), nullptr);
  // Only the file name counts for this call: another drive and folder still match the member B.H.
  EXPECT_TRUE(baseIsInProject("D:\\elsewhere\\b.h"));
  EXPECT_FALSE(baseIsInProject("C.CPP"));
  // A second spelling of one file is refused; the same spelling answers the member.
  EXPECT_EQ(roster::AddMemberItem("a.cpp", nullptr), nullptr);
  EXPECT_EQ(roster::AddMemberItem("A.CPP", nullptr), a);
  // Windows does not allow a vertical bar in a file name.
  EXPECT_EQ(roster::AddMemberItem("bad|name.c", nullptr), nullptr);

  SETINCLUDEDOBJECT("A.CPP");  // an ordinary member stays as it is
  EXPECT_EQ(a->flags & kNodeCompilerDep, 0u);
  // With this flag set by hand, the same call that did nothing above now marks the member as a
  // compiler dependency.
  a->flags |= kNodeParserDep;
  SETINCLUDEDOBJECT("A.CPP");
  EXPECT_NE(a->flags & kNodeCompilerDep, 0u);
  EXPECT_TRUE(INCLUDEDOBJECT("c:\\w\\a.cpp"));
  SETNOTINCLUDEDOBJECT("A.CPP");
  EXPECT_EQ(a->flags & kNodeCompilerDep, 0u);
  SETPRECOMPILEDHEADEROBJECT("A.CPP");
  EXPECT_NE(a->flags & kNodePchObject, 0u);
  SETNOTPRECOMPILEDHEADEROBJECT("A.CPP");
  EXPECT_EQ(a->flags & kNodePchObject, 0u);
  EXPECT_TRUE(GETORDERED());  // the .PRJ member
  SETMAKESTEP("c:\\w\\sub.prj", 150);
  EXPECT_EQ(FILEISINPROJECT("SUB.PRJ")->makeStep, 150);

  ADDTARGETPACKAGE("A.CPP", "com.acme", 0, nullptr);
  EXPECT_STREQ(a->target, "com.acme");
  // 44 is 32 + 8 + 4, so three update bits are raised at once; repeating the same value below
  // raises none.
  EXPECT_EQ(roster::PendingUpdate(), 44u);
  roster::ClearPendingUpdate(~0u);
  ADDTARGETPACKAGE("A.CPP", "com.acme", 0, nullptr);
  EXPECT_EQ(roster::PendingUpdate(), 0u);
}

TEST_F(Members, SelectionWithAndWithoutTheInputFilter) {
  roster::AddMemberItem("A.CPP", nullptr);
  roster::AddMemberItem("B.H", nullptr);
  roster::AddMemberItem("C.C", nullptr);
  CProjectmDoc* d = roster::ProjectDocument();
  // The selection is filled directly, as there is no window to do it. The cast holds because this
  // test puts only file items under the root.
  for (CPrjItem* i = d->root->firstChild; i; i = i->next) d->selection.push_back(static_cast<CPrjFileItem*>(i));
  EXPECT_EQ(GETNUMBEROFFILESSELECTED(), 3);
  // With the argument 1 the header is left out, so A.CPP and C.C remain.
  EXPECT_EQ(GETNUMBEROFFILESSELECTEDBASE(1), 2);
  char buf[260];
  ASSERT_TRUE(GETFIRSTSELECTEDFILENODEBASE(buf, 1));
  EXPECT_STREQ(buf, "C:\\w\\A.CPP");
  ASSERT_TRUE(GETNEXTSELECTEDFILENODEBASE(buf, 1));
  EXPECT_STREQ(buf, "C:\\w\\C.C");
  // At the end the call fails and also empties the buffer, which still held C.C.
  EXPECT_FALSE(GETNEXTSELECTEDFILENODEBASE(buf, 1));
  EXPECT_STREQ(buf, "");
  // Removing a selected member takes it out of the selection too.
  d->DeleteFileItem(roster::FindProjectItem("A.CPP"));
  EXPECT_EQ(GETNUMBEROFFILESSELECTED(), 2);
  EXPECT_EQ(FILEISINPROJECT("A.CPP"), nullptr);
}

TEST_F(Members, BuildOrderAndRevisions) {
  // The vector gets its full size at once, because the list keeps pointers to its elements and
  // growing it would move them.
  std::vector<FILENODE> nodes(5);
  const int steps[] = {1000, 5, 150, 100, 150};
  roster::BuildOrderList list;
  for (int i = 0; i < 5; ++i) {
    nodes[i].makeStep = static_cast<int16_t>(steps[i]);
    list.Insert(&nodes[i]);
  }
  std::vector<const FILENODE*> order;
  for (auto* n = list.head; n; n = n->next) order.push_back(n->file);
  // The order is by rising step: 5, 100, 150, 150, 1000. Of the two nodes with 150, the one
  // inserted later, nodes[4], comes first.
  EXPECT_EQ(order, (std::vector<const FILENODE*>{&nodes[1], &nodes[3], &nodes[4], &nodes[2], &nodes[0]}));

  Write("R.C", "/* $Revision: 1.7 $ */\n");
  EXPECT_EQ(roster::ReadFileRevision("R.C"), "1.7");
  Write("N.C", "int x;\n");
  EXPECT_EQ(roster::ReadFileRevision("N.C"), "0.0");
  // The keyword across the edge of a 2048-byte block.
  Write("E.C", std::string(2044, 'x') + "$Revision: 2.15 trailing");
  // 2044 filler bytes leave room for just "$Rev" in the first block, so "ision" starts the second.
  // The number ends at the blank, with no closing dollar sign needed.
  EXPECT_EQ(roster::ReadFileRevision("E.C"), "2.15");
  char buf[260];
  GETFILEVERSION("R.C", buf);  // not a member: the file's revision
  EXPECT_STREQ(buf, "1.7");
  roster::AddMemberItem("R.C", nullptr);
  SETFILEVERSION("R.C", "0.0");
  GETFILEVERSION("R.C", buf);
  EXPECT_STREQ(buf, "0.0");  // the member's file is C:\w\R.C, which does not exist
  SETFILEVERSION("R.C", "3.1");
  GETFILEVERSION("R.C", buf);
  // 3.1 can only be the stored value, since there is no file in C:\w to read it from.
  EXPECT_STREQ(buf, "3.1");
}

// One row per file written by hand. The four vectors run in parallel, one element per expected
// member, so they must have equal lengths; the rows are filled by position, so the order of the
// fields matters.
struct StampCase {
  const char* what;
  std::string text;
  // The whole set of update bits after the header: 12 (8 + 4) for stamps 82566 to 82571 and for
  // 12567, and 0 for the other rows.
  unsigned bits;
  // A header without a type line, as with 82566, is expected to give 2, and the minimal form,
  // which has no header lines, gives 0.
  int type;
  // Stamp 82568 knows no target column, so "A.CPP" "T" runs together into the name A.CPPT.
  std::vector<std::string> names;
  // The flag columns hold -1 for set. With the current stamp they count 16, 2, 4 and 8, so 0 -1 -1
  // -1 gives 14; stamp 82566 has only the first three, and -1 0 -1 gives 16 + 4 = 20.
  std::vector<uint32_t> flags;
  std::vector<int> steps;
  std::vector<std::string> targets;
};

TEST_F(Members, ProjectFileOfEveryAcceptedStamp) {
  const std::string head = "C:\\w\\P.PRJ\nP.OPN\nnovcs\nP.DEF\n";
  const StampCase cases[] = {
      {"current", "82572\n" + head + "4\n77\n-1 0 0 0 5 \"a b.cpp\" \"\"\n0 -1 -1 -1 0 \"B.H\" \"pkg x\"\n", 0, 4,
       {"a b.cpp", "B.H"}, {16, 14}, {5, 0}, {"", "pkg x"}},
      {"82571", "82571\n" + head + "2\n0\n0 0 0 0 0 \"A.CPP\" \"T\"\n", 12, 2, {"A.CPP"}, {0}, {0}, {"T"}},
      {"82568 two strings", "82568\n" + head + "2\n0\n0 0 0 0 0 \"A.CPP\" \"T\"\n", 12, 2, {"A.CPPT"}, {0}, {0}, {""}},
      {"82567", "82567\n" + head + "3\n0 0 0 -1 100 \"A.CPP\"\n", 12, 3, {"A.CPP"}, {8}, {100}, {""}},
      {"82566", "82566\n" + head + "-1 0 -1 7 \"A.CPP\"\n", 12, 2, {"A.CPP"}, {20}, {7}, {""}},
      {"12567", "12567\n" + head + "0 0 0 0 0 \"A.CPP\"\n", 12, 2, {"A.CPP"}, {0}, {0}, {""}},
      {"92193", "92193\n" + head + "123 0 1.0 0 0 0 -1 1 9 A.CPP\n", 0, 2, {"A.CPP"}, {22}, {9}, {""}},
      {"81293", "81293\n" + head + "123 0 1.0 0 0 0 0 0 A.CPP\n", 0, 2, {"A.CPP"}, {0}, {0}, {""}},
      {"minimal", "72993\nA.CPP\nB.CPP\n", 0, 0, {"A.CPP", "B.CPP"}, {0, 0}, {0, 0}, {"", ""}},
      {"CR LF lines", "82572\r\nC:\\w\\P.PRJ\r\nP.OPN\r\nnovcs\r\nP.DEF\r\n2\r\n0\r\n0 0 0 0 0 \"A.CPP\" \"\"\r\n", 0, 2, {"A.CPP"}, {0}, {0}, {""}},
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.what);
    Write("S.PRJ", c.text);
    // ReadHeader raises the bits, so those of the previous row have to go first.
    roster::ClearPendingUpdate(~0u);
    roster::PrjFileReader r("S.PRJ");
    ASSERT_TRUE(r.ReadHeader());
    EXPECT_EQ(roster::PendingUpdate(), c.bits);
    EXPECT_EQ(r.targetType, c.type);
    std::size_t i = 0;
    for (FILENODE* n = r.FirstMember(); n; n = r.NextMember(), ++i) {
      // This stops a reader that returns too many members before it indexes past the vectors; the
      // count after the loop catches too few.
      ASSERT_LT(i, c.names.size());
      EXPECT_STREQ(n->name, c.names[i].c_str());
      EXPECT_EQ(n->flags, c.flags[i]);
      EXPECT_EQ(n->makeStep, c.steps[i]);
      EXPECT_STREQ(n->target ? n->target : "", c.targets[i].c_str());
      // The rows for 92193 and 81293 carry 1.0 in their member lines, yet 0.0 is expected, so a
      // version in the file is not taken over.
      EXPECT_STREQ(n->version, "0.0");
    }
    EXPECT_EQ(i, c.names.size());
    // Only the first row starts with this stamp and a bare LF, so the values below, such as the
    // time 77, are that row's.
    if (c.text.rfind("82572\n", 0) == 0) {
      EXPECT_EQ(r.projectFile, "C:\\w\\P.PRJ");
      EXPECT_EQ(r.optionFile, "P.OPN");
      EXPECT_EQ(r.vcsFile, "novcs");
      EXPECT_EQ(r.defFile, "P.DEF");
      EXPECT_EQ(r.defTime, 77u);
    }
  }
  // Four refusals: a stamp that is not accepted, an empty file, a first line that is no number,
  // and a current stamp whose header breaks off.
  for (const char* bad : {"82565\nC:\\w\\P.PRJ\n", "", "hello\n", "82572\nonly\n"}) {
    SCOPED_TRACE(bad);
    Write("B.PRJ", bad);
    roster::PrjFileReader r("B.PRJ");
    EXPECT_FALSE(r.ReadHeader());
  }
  // B.PRJ still holds the last refused text and S.PRJ the last accepted row. ANY.MAK is never
  // written here, so its answer does not rest on its contents.
  EXPECT_EQ(isThisProjectFileSupported("B.PRJ"), 0);
  EXPECT_EQ(isThisProjectFileSupported("S.PRJ"), 1);
  EXPECT_EQ(isThisProjectFileSupported("ANY.MAK"), 1);
  // A header path of 300 characters is cut to 259; a member line of 800 characters is read whole.
  std::string longName(700, 'n');
  Write("L.PRJ", "82572\n" + std::string(300, 'p') + "\nP.OPN\nnovcs\n\n2\n0\n0 0 0 0 0 \"" + longName + "\" \"\"\n0 0 0 0 0 \"Z.C\" \"\"\n");
  roster::PrjFileReader r("L.PRJ");
  ASSERT_NE(r.FirstMember(), nullptr);
  // FirstMember was called without ReadHeader, so it reads the header itself. 259 is MAX_PATH less
  // the closing zero.
  EXPECT_EQ(r.projectFile.size(), 259u);
  FILENODE* next = r.NextMember();
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next->name, "Z.C");  // the long line did not spill into a member of its own
  EXPECT_EQ(r.NextMember(), nullptr);
}

TEST_F(Members, ProjectFileWrittenAndReadBack) {
  FILENODE* a = roster::AddMemberItem("A.CPP", nullptr);
  FILENODE* b = roster::AddMemberItem("my dir\\B C.CPP", nullptr);
  roster::AddMemberItem("D:\\lib\\X.LIB", nullptr);
  a->flags |= kNodeStored;
  b->flags |= kNodeCompilerDep | kNodePchObject;
  b->makeStep = 5;
  ADDTARGETPACKAGE("A.CPP", "T1", 0, nullptr);
  roster::PrjHeader h;
  h.projectFile = "C:\\w\\P.PRJ";
  h.optionFile = "C:\\w\\P.OPN";
  h.defFile = "C:\\w\\P.DEF";
  h.targetType = 2;
  h.defTime = 12;
  ASSERT_TRUE(roster::WritePrjFile("P.PRJ", h));
  // The project path stays whole, while the option and definition files lose the project's folder,
  // as do members below it; X.LIB on another drive keeps its full path. The unset version control
  // name is written as novcs.
  EXPECT_EQ(Read("P.PRJ"),
            "82572\r\nC:\\w\\P.PRJ\r\nP.OPN\r\nnovcs\r\nP.DEF\r\n2\r\n12\r\n"
            "-1 0 0 0 0 \"A.CPP\" \"T1\"\r\n"
            "0 0 -1 -1 5 \"my dir\\B C.CPP\" \"\"\r\n"
            "0 0 0 0 0 \"D:\\lib\\X.LIB\" \"\"\r\n");
  // A new document drops the members, so those found below came from the file.
  roster::ProjectDocument()->OnNewDocument();
  roster::PrjFileReader r("P.PRJ");
  // The node that was read is passed along with its name, and its flags, step and target go over
  // to the new member.
  for (FILENODE* n = r.FirstMember(); n; n = r.NextMember()) ASSERT_NE(roster::AddMemberItem(n->name, n), nullptr);
  std::vector<std::string> names = Names();
  EXPECT_EQ(names, (std::vector<std::string>{"C:\\w\\A.CPP", "C:\\w\\my dir\\B C.CPP", "D:\\lib\\X.LIB"}));
  FILENODE* b2 = FILEISINPROJECT("my dir\\B C.CPP");
  ASSERT_NE(b2, nullptr);
  // kNodeMark is masked out, so the check holds whether or not adding the member sets it.
  EXPECT_EQ(b2->flags & ~kNodeMark, kNodeCompilerDep | kNodePchObject);
  EXPECT_EQ(b2->makeStep, 5);
  EXPECT_EQ(b2->timeStamp, 0u);
  EXPECT_STREQ(b2->version, "0.0");
  EXPECT_STREQ(FILEISINPROJECT("A.CPP")->target, "T1");
  // A writer that cannot create its file reports it and keeps the old one.
  CreateDirectoryA("DIR.PRJ", nullptr);
  // A folder already has this name, so creating the file fails whatever rights the account has.
  EXPECT_FALSE(roster::WritePrjFile("DIR.PRJ", h));
}

}  // namespace roster_members_test

namespace roster_members_test {

// The object file a member compiles into, as the makefile names it.
TEST(TargetOfFile, ObjectNamesOfSourcesAndRefusals) {
  // There is no fixture here, so the body does its own setup and has to undo it at the end.
  roster::SetProjectFile("C:\\p\\P.PRJ");
  roster::CreateProjectDocument()->OnNewDocument();
  tagALL_VAROPT& v = *GETPROJECTALLVAROPTIONS();
  // The text is copied because SetText below replaces it; the copy is written back before the
  // document goes.
  std::string savedOut = v.Text(varopt::kOutputDir);
  FILENODE* spaced = roster::AddMemberItem("src\\a b.cpp", nullptr);
  FILENODE* x = roster::AddMemberItem("x.cpp", nullptr);
  ASSERT_NE(spaced, nullptr);
  ASSERT_NE(x, nullptr);
  x->target = static_cast<char*>(std::malloc(16));
  std::strcpy(x->target, "out\\x.obj");
  roster::AddMemberItem("h.h", nullptr);
  roster::AddMemberItem("r.rc", nullptr);
  char buf[MAX_PATH];
  v.SetText(varopt::kOutputDir, "");
  ASSERT_TRUE(GetTargetOfFile("C:\\p\\src\\a b.cpp", buf));
  // Without an output folder the object stays beside its source, relative to the project, and the
  // blank puts the whole name in quotes.
  EXPECT_STREQ(buf, "\"src\\a b.OBJ\"");
  v.SetText(varopt::kOutputDir, "obj\\");
  ASSERT_TRUE(GetTargetOfFile("C:\\p\\x.cpp", buf));
  EXPECT_STREQ(buf, "obj\\out\\x.obj");
  ASSERT_TRUE(GetTargetOfFile("C:\\p\\src\\a b.cpp", buf));
  EXPECT_STREQ(buf, "obj\\\"a b.OBJ\"");
  // A header, a resource script and a file that is no member have no object file.
  for (const char* refused : {"C:\\p\\h.h", "C:\\p\\r.rc", "C:\\p\\none.cpp"}) EXPECT_FALSE(GetTargetOfFile(refused, buf)) << refused;
  EXPECT_FALSE(GetTargetOfFile("C:\\p\\x.cpp", nullptr));
  v.SetText(varopt::kOutputDir, savedOut.c_str());
  roster::DestroyProjectDocument();
  roster::SetProjectFile(nullptr);
}

}  // namespace roster_members_test

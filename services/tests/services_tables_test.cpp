// Table tests of the services' pure rules: the build request text, the tool-line classes, the
// status words and the sub-project names the make tool reports.
#include <gtest/gtest.h>
#include <windows.h>

#include "svc.h"

namespace {

// Fixes the project directory at C:\WORK\, which is why the expected texts below end in
// -p"C:\WORK\". The defaults leave the password and the working directory empty and the dump
// switch off, so a case names just what it varies.
svc::RequestInputs Inputs(const char* make, int yield, int report, uint32_t flags, const char* pw = "",
                          const char* work = "", bool dump = false) {
  svc::RequestInputs in;
  in.makeCommand = make;
  in.multitasking = yield;
  in.reportMode = report;
  in.makeFlags = flags;
  in.password = pw;
  in.workingDirectory = work;
  in.projectDirectory = "C:\\WORK\\";
  in.dumpContext = dump;
  return in;
}

// The table pins both the switches and their order. Yield 0 and 1 both give -ya, 2 gives -yf, 3
// gives -yl, and 7, outside that range, gives no -y switch at all. Report mode 0 gives -rf and 3
// gives -rl. Flag 1 adds -t and flag 2, the distributed build, adds -n. With flag 2 the -w switch
// appears even for an empty directory, as -w"", while an empty password leaves -a out.
TEST(ServicesRequest, ComposedInOrder) {
  struct Case {
    svc::RequestInputs in;
    const char* text;
    // The same request with the password replaced by ***, in a form fit for display. A null
    // pointer here means that it must equal the real text, as it does when no -a switch is
    // written.
    const char* shown;
  } cases[] = {
      {Inputs("-fHELLO.MAK all ", 0, 0, 0, "", "", true), R"(-c"-fHELLO.MAK all " -ya -rf -x -p"C:\WORK\")",
       R"(-c"-fHELLO.MAK all " -ya -rf -x -p"C:\WORK\")"},
      {Inputs("-fHELLO.MAK all ", 1, 3, 0), R"(-c"-fHELLO.MAK all " -ya -rl -p"C:\WORK\")", nullptr},
      {Inputs("x", 2, 0, 0), R"(-c"x" -yf -rf -p"C:\WORK\")", nullptr},
      {Inputs("x", 3, 0, 0), R"(-c"x" -yl -rf -p"C:\WORK\")", nullptr},
      {Inputs("x", 7, 0, 0), R"(-c"x" -rf -p"C:\WORK\")", nullptr},
      // Without the distributed build the password, remote headers and directory never appear.
      {Inputs("x", 0, 0, 0x10 | 0x20, "pw", "\\\\S\\CTL"), R"(-c"x" -ya -rf -s -p"C:\WORK\")", nullptr},
      {Inputs("x", 0, 0, 1 | 2 | 0x10 | 0x20, "pw", "\\\\S\\CTL"),
       R"(-c"x" -ya -rf -t -n -i -a"pw" -w"\\S\CTL" -s -p"C:\WORK\")",
       R"(-c"x" -ya -rf -t -n -i -a*** -w"\\S\CTL" -s -p"C:\WORK\")"},
      {Inputs("x", 0, 0, 2), R"(-c"x" -ya -rf -n -w"" -p"C:\WORK\")", nullptr},
      {Inputs("x", 0, 0, 2, "with blank"), R"(-c"x" -ya -rf -n -a"with blank" -w"" -p"C:\WORK\")",
       R"(-c"x" -ya -rf -n -a*** -w"" -p"C:\WORK\")"},
  };
  for (const auto& c : cases) {
    std::string shown;
    EXPECT_EQ(svc::ComposeRequest(c.in, &shown), c.text);
    EXPECT_EQ(shown, c.shown ? c.shown : c.text);
    // An empty string means the request is accepted; a refusal returns some text.
    EXPECT_EQ(svc::RequestRefusal(c.in), "");
  }
}

// The password and both directories are written between double quotes in the request, so a quote
// inside one of them would end its argument early. Flag 2 is set in the first two checks because
// the password and working directory enter the text with the distributed build.
TEST(ServicesRequest, QuotesInsideAreRefused) {
  EXPECT_NE(svc::RequestRefusal(Inputs("x", 0, 0, 2, "p\"w")), "");
  EXPECT_NE(svc::RequestRefusal(Inputs("x", 0, 0, 2, "", "C:\\A\"B")), "");
  // The project directory goes into the request whatever the flags are, so its quote is refused
  // even with flags 0.
  svc::RequestInputs in = Inputs("x", 0, 0, 0);
  in.projectDirectory = "C:\\A\"B\\";
  EXPECT_NE(svc::RequestRefusal(in), "");
  // A quote in the password of a build that is not distributed plays no part.
  EXPECT_EQ(svc::RequestRefusal(Inputs("x", 0, 0, 0, "p\"w")), "");
}

// Kind 8 is the answer for whatever matches no other class. The tool name must match as a whole
// word: "QNX a" is not taken for QN, and "QN" with nothing after it also falls to 8. Case does not
// matter, as "qn hello.c" and "rem x" show.
TEST(ServicesToolLines, Classes) {
  struct Case {
    const char* line;
    int kind;
  } cases[] = {{"QN hello.c", 1},  {"qn hello.c", 1},     {"QNC x", 2},   {"QNPP hello.c", 3}, {"QPP a", 4},
               {"JAVAC A.java", 5}, {"QJ A.java", 6},     {"REM Output to .", 7}, {"rem x", 7},
               {"QNX a", 8},        {"QN", 8},            {"LINK a", 8},  {"", 8}};
  for (const auto& c : cases) EXPECT_EQ(svc::ClassifyToolLine(c.line), c.kind) << c.line;
}

// The first letter of each word is raised and the rest lowered, except that DOS keeps its
// capitals: "DOS extender" becomes "DOS Extender", not "Dos Extender".
TEST(ServicesStatus, WordsCapitalised) {
  EXPECT_EQ(svc::CapitaliseWords("COMPILING"), "Compiling");
  EXPECT_EQ(svc::CapitaliseWords("linking the PROGRAM"), "Linking The Program");
  EXPECT_EQ(svc::CapitaliseWords("DOS extender"), "DOS Extender");
  EXPECT_EQ(svc::CapitaliseWords(""), "");
}

TEST(ServicesSubProjects, NamesDecoded) {
  struct Case {
    const char* reported;
    const char* path;
  } cases[] = {
      {"?BWORK?BSUB?SLIB?Pprj", "C:\\WORK\\SUB LIB.prj"},
      {"LIB?PPRJ", "C:\\WORK\\LIB.PRJ"},
      {"A???PB", "C:\\WORK\\A?.B"},
      {"D?C?BX?Pprj", "D:\\X.prj"},
      {"A?xB?Pprj", "C:\\WORK\\AB.prj"},
  };
  for (const auto& c : cases) {
    // Sets the directory against which the reported name is completed, so it has to come before
    // MakeProjectPath.
    svc::DependencyBuildStart("HELLO.PRJ", "C:\\WORK\\");
    char buf[264] = "";
    svc::MakeProjectPath(c.reported, buf, sizeof buf);
    EXPECT_STREQ(buf, c.path) << c.reported;
  }
}

}  // namespace

#include "concierge.h"
#include "pfi/paths.h"
#include "pftest.h"

namespace {

// The kind follows from the content, not the extension: the .PRJ files get 3 or 2 according to
// their first line. That line must equal the number exactly, so "825721" is not accepted for
// "82572". An empty file gets the same kind 2 as plain text.
TEST(ServicesFileKinds, ByContent) {
  pftest::TempDir dir;
  struct Case {
    const char* name;
    const char* content;
    int kind;
  } cases[] = {
      {"A.PRJ", "82572\nmore", 3},
      {"B.PRJ", "12567\r\n", 3},
      {"C.PRJ", "82573\n", 2},
      {"D.PRJ", "825721\n", 2},
      {"E.MAK", "# Microsoft Visual C++ Generated NMAKE File, Format Version 4\nX=1\n", 5},
      {"F.MAK", "# Microsoft Developer Studio Generated NMAKE File, Format Version 4", 5},
      {"G.MAK", "#\n# Borland C++ IDE generated makefile\n", 6},
      // Read as text: CR LF line ends are line ends, a lone CR is not.
      {"L.MAK", "#\r\n# Borland C++ IDE generated makefile\r\n", 6},
      {"M.MAK", "#\r# Borland C++ IDE generated makefile\r", 2},
      {"H.IDE", "Borland C++ Project File\x1a", 7},
      {"I.TXT", "hello\n", 2},
      {"J.TXT", "", 2},
  };
  for (const auto& c : cases) {
    dir.write(c.name, c.content);
    std::string win = pf::ToWindows(dir.host(c.name));
    for (char& ch : win)
      if (ch == '/') ch = '\\';
    // The buffer is writable and of full path size because DetFileType may append the default
    // extension to it in place.
    char path[MAX_PATH];
    lstrcpynA(path, win.c_str(), sizeof path);
    EXPECT_EQ(DetFileType(path, ".PRJ"), c.kind) << c.name;
  }
  // A missing file: kind 1; without an extension the given one is tried, and stays appended.
  dir.write("K.PRJ", "82572\n");
  // K is named without its extension here, while the file on disk is K.PRJ, so it is found after
  // ".PRJ" has been appended.
  std::string base = pf::ToWindows(dir.host("K"));
  for (char& ch : base)
    if (ch == '/') ch = '\\';
  char path[MAX_PATH];
  lstrcpynA(path, base.c_str(), sizeof path);
  EXPECT_EQ(DetFileType(path, ".PRJ"), 3);
  EXPECT_EQ(std::string(path), base + ".PRJ");
  // KX does not exist and no default extension is given, so there is nothing further to try and
  // the kind is 1.
  lstrcpynA(path, (base + "X").c_str(), sizeof path);
  EXPECT_EQ(DetFileType(path, nullptr), 1);
}

// New project names that need no question: ".PRJ" appended and made absolute; a name whose
// makefile is the one imported, or one whose companion file exists, refused without asking.
TEST(ServicesNewProjectNames, CheckedWithoutAsking) {
  pftest::TempDir dir;
  dir.write("OLD.DEF", "");
  dir.write("SRC.MAK", "");
  std::string folder = pf::ToWindows(dir.host(""));
  for (char& ch : folder)
    if (ch == '/') ch = '\\';
  // The names of the cases are joined straight onto the folder, so it must end in exactly one
  // backslash.
  if (folder.back() != '\\') folder += '\\';
  struct Case {
    const char* name;
    const char* makefile;
    int good;
    // The full name expected in the buffer after acceptance, less the folder. It is null for
    // refused names, whose buffer is not examined.
    const char* result;
  } cases[] = {
      {"NEW", nullptr, 1, "NEW.PRJ"},
      {"NEW.prj", nullptr, 1, "NEW.PRJ"},
      {"OLD.PRJ", nullptr, 0, nullptr},
      {"SRC.PRJ", "SRC.MAK", 0, nullptr},
      {"src", "SRC.MAK", 0, nullptr},
      {"OTHER.PRJ", "SRC.MAK", 1, "OTHER.PRJ"},
  };
  for (const auto& c : cases) {
    char name[263];
    lstrcpynA(name, (folder + c.name).c_str(), sizeof name);
    std::string makefile = c.makefile ? folder + c.makefile : std::string();
    EXPECT_EQ(isAGoodNewPrjName(name, sizeof name, c.makefile ? makefile.c_str() : nullptr, 0), c.good) << c.name;
    if (c.result) {
      EXPECT_EQ(std::string(name), folder + c.result) << c.name;
    }
  }
  // MakeAbsolute: the full length also when it does not fit, and the path left as it was.
  char small[8] = "A.PRJ";
  // A.PRJ with its terminator takes 6 of the 8 bytes, and the drive and directory put before it no
  // longer fit. A result above the buffer size is the caller's sign that nothing was written.
  EXPECT_GT(MakeAbsolute(small, sizeof small), sizeof small);
  EXPECT_STREQ(small, "A.PRJ");
}

}  // namespace

namespace {

// Targets 1 to 3 exist on all three platforms, whereas 4 is listed for platform 3, 5 for platform
// 1 and 6 for platform 2. The type alone does not identify a row: platform 1 with target 3 and
// platform 3 with target 4 both give type 1, and differ in uses, 4 against 8.
TEST(ServicesOptionFiles, TargetTable) {
  struct Case {
    int platform, target;
    bool known;
    int type;
    uint32_t uses;
    int parse, dll;
    const char* defines;
  } cases[] = {
      {1, 1, true, 5, 0, 0, 0, ""},   {2, 1, true, 4, 0, 0, 0, ""},  {3, 1, true, 19, 0, 0, 0, ""},
      {1, 2, true, 0, 5, 1, 0, ""},   {2, 2, true, 2, 5, 1, 0, ""},  {3, 2, true, 16, 5, 1, 0, ""},
      {1, 3, true, 1, 4, 1, 1, "_MFC_VER=0x300"}, {2, 3, true, 3, 4, 1, 1, ""}, {3, 3, true, 17, 4, 1, 1, ""},
      {3, 4, true, 1, 8, 0, 0, ""},   {1, 5, true, 24, 0, 1, 0, ""}, {2, 6, true, 25, 0, 1, 0, ""},
      {3, 0, false, 0, 0, 0, 0, ""},  {3, 7, false, 0, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    svc::OptionFileChoice got{};
    ASSERT_EQ(svc::OptionFileFor(c.platform, c.target, got), c.known) << c.platform << " " << c.target;
    // For an unknown pair just the false result counts; the fields of the choice are left
    // unchecked.
    if (!c.known) continue;
    EXPECT_EQ(got.targetType, c.type) << c.platform << " " << c.target;
    EXPECT_EQ(got.uses, c.uses) << c.platform << " " << c.target;
    EXPECT_EQ(got.parse, c.parse);
    EXPECT_EQ(got.mfcDll, c.dll);
    EXPECT_STREQ(got.defines, c.defines);
  }
}

}  // namespace

#include <string>
#include <vector>

#include "fileopts.h"
#include "roster_members.h"
#include "roster_options.h"

namespace services_fileopts_test {

// Answers yes to each question at once, so that no message box can halt the test run waiting for a
// user.
int QuietBox(const char*, const char*, UINT) { return IDYES; }
void QuietStatus(const char*, int) {}

// The per-file records of a new project's current option set, named relative to its directory.
class ServicesFileOptions : public ::testing::Test {
 protected:
  // The starting directory is saved before it is changed, and the hooks are in place before the
  // first project call, which might otherwise put up a box. The new project is made in the
  // fileopts subdirectory, so relative record names refer to that directory.
  void SetUp() override {
    GetCurrentDirectoryA(sizeof home_, home_);
    // The result is ignored on purpose: from the second test on the directory already exists and
    // the call fails without harm.
    CreateDirectoryA("fileopts", nullptr);
    SetCurrentDirectoryA("fileopts");
    roster::SetBoxHook(QuietBox);
    roster::SetStatusHook(QuietStatus);
    SETPROJECTOPTIONS(2, 0);
    char path[MAX_PATH] = "P";
    ASSERT_NE(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 0);
    char full[MAX_PATH];
    // The full name of "." comes without a closing backslash, so one is added; the tests then join
    // file names directly to dir_.
    GetFullPathNameA(".", sizeof full, full, nullptr);
    dir_ = std::string(full) + "\\";
  }
  void TearDown() override {
    FreeFileLevelOptionsList();  // the option sets outlive the project here
    CANCELCURRENTPROJECT(0);
    // The hooks are taken away after the project is cancelled, so that cancelling still runs with
    // the quiet ones.
    roster::SetBoxHook(nullptr);
    roster::SetStatusHook(nullptr);
    SetCurrentDirectoryA(home_);
  }
  // Walks the chain from its head and copies the names, so the result stays valid when records are
  // freed afterwards. The head function returns the address of the head pointer, hence the extra
  // dereference.
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (sFileLevelOptions* r = *GETFILELEVELOPTIONSHEAD(); r; r = r->next) out.push_back(r->fileName);
    return out;
  }
  char home_[MAX_PATH] = "";
  std::string dir_;
};

TEST_F(ServicesFileOptions, NamedRelativeFoundByFullPathNewestFirst) {
  ASSERT_NE(AddNewFileLevelOptionsStruct("a.cpp"), nullptr);
  // Given by its full path, the record must still be stored as SUB\B.CPP, relative to the project
  // directory and with its case kept.
  sFileLevelOptions* b = AddNewFileLevelOptionsStruct((dir_ + "SUB\\B.CPP").c_str());
  ASSERT_NE(b, nullptr);
  AddNewFileLevelOptionsStruct("c.cpp");
  EXPECT_EQ(Names(), (std::vector<std::string>{"c.cpp", "SUB\\B.CPP", "a.cpp"}));
  // A full path in another case finds the record of the relative name, and the other way round.
  sFileLevelOptions* a = (*GETFILELEVELOPTIONSHEAD())->next->next;
  EXPECT_EQ(FindFileLevelOptionsStruct((dir_ + "A.CPP").c_str()), a);
  EXPECT_EQ(FindFileLevelOptionsStruct("sub\\b.cpp"), b);
  EXPECT_EQ(FindFileLevelOptionsStruct("d.cpp"), nullptr);
}

TEST_F(ServicesFileOptions, RemovingHeadMiddleAndLastKeepsTheOthersInOrder) {
  // The cases build on one another, as the list is filled once. Adding a.c to e.c gives e, d, c,
  // b, a; removing e.c takes the head, c.c then lies in the middle, and a.c is the last. x.c was
  // never added, so its removal returns false and changes nothing.
  const struct {
    const char* removed;
    std::vector<std::string> left;
  } cases[] = {{"e.c", {"d.c", "c.c", "b.c", "a.c"}}, {"c.c", {"d.c", "b.c", "a.c"}}, {"a.c", {"d.c", "b.c"}},
               {"x.c", {"d.c", "b.c"}}};
  for (const char* n : {"a.c", "b.c", "c.c", "d.c", "e.c"}) AddNewFileLevelOptionsStruct(n);
  for (const auto& c : cases) {
    EXPECT_EQ(RemoveFileLevelOptionsStruct(c.removed), std::string(c.removed) != "x.c") << c.removed;
    EXPECT_EQ(Names(), c.left) << c.removed;
  }
  FreeFileLevelOptionsList();
  EXPECT_EQ(*GETFILELEVELOPTIONSHEAD(), nullptr);
  FreeFileLevelOptionsList();  // an empty list stays empty
  EXPECT_EQ(*GETFILELEVELOPTIONSHEAD(), nullptr);
}

TEST(ServicesMacroNames, CountFromOneAfterEachResetAndWrapAt16Bits) {
  // Exactly enough for the longest name: "CFLAGS_-32768" has 13 characters, and the terminator
  // makes 14.
  char name[14];
  ResetGenerationCounter();
  for (const char* want : {"CFLAGS_1", "CFLAGS_2", "CFLAGS_3"}) {
    GenerateCFLAGSSymbol(name);
    EXPECT_STREQ(name, want);
  }
  ResetGenerationCounter();
  GenerateCFLAGSSymbol(name);
  EXPECT_STREQ(name, "CFLAGS_1");
  // The call before the loop used number 1, and the loop uses 2 to 32766. The next call therefore
  // gives 32767, the largest signed 16-bit value, and the one after it wraps to -32768.
  for (int i = 2; i < 32767; ++i) GenerateCFLAGSSymbol(name);
  GenerateCFLAGSSymbol(name);
  EXPECT_STREQ(name, "CFLAGS_32767");
  GenerateCFLAGSSymbol(name);
  EXPECT_STREQ(name, "CFLAGS_-32768");
  // The counter is shared by the whole process, so it is put back for whatever test runs next.
  ResetGenerationCounter();
}

}  // namespace services_fileopts_test

namespace services_resedit_test {

// The Java edition decides first: type 2 gives Teskbench.exe there and ATELIER32.EXE otherwise.
// After that the 32-bit name needs both the third argument and a suitable type: -1, 2, 13 and 17
// qualify, while 0, 5 and 24 get ATELIER.EXE even when it is true.
TEST(ServicesResourceEditor, ProgramByEditionTypeAndWhatIsBesideTheProgram) {
  const struct {
    bool java;
    int type;
    bool wide;
    const char* name;
  } cases[] = {{true, 2, true, "Teskbench.exe"},  {false, -1, true, "ATELIER32.EXE"}, {false, -1, false, "ATELIER.EXE"},
               {false, 0, true, "ATELIER.EXE"},   {false, 2, true, "ATELIER32.EXE"}, {false, 13, true, "ATELIER32.EXE"},
               {false, 17, true, "ATELIER32.EXE"}, {false, 23, false, "ATELIER.EXE"}, {false, 24, true, "ATELIER.EXE"},
               {false, 5, true, "ATELIER.EXE"}};
  for (const auto& c : cases)
    EXPECT_STREQ(svc::ResourceEditorName(c.java, c.type, c.wide), c.name) << c.java << " " << c.type << " " << c.wide;
}

// Without the flag the text is "0" whatever the type. With it, types 16, 17 and 19 give "2", and 3
// and 20 give "1".
TEST(ServicesResourceEditor, TargetTextByFlagAndType) {
  const struct {
    bool flag;
    int type;
    const char* text;
  } cases[] = {{true, 17, "2"}, {true, 16, "2"}, {true, 19, "2"}, {true, 3, "1"},
               {true, 20, "1"}, {false, 17, "0"}, {false, 3, "0"}};
  for (const auto& c : cases) EXPECT_STREQ(svc::ResourceTargetTextFor(c.flag, c.type), c.text) << c.flag << " " << c.type;
}

}  // namespace services_resedit_test

namespace services_lbutil_test {

// LB_GETTEXT takes no buffer size and copies the whole text, so the entries used in this test must
// stay shorter than 64 characters.
std::vector<std::string> Items(HWND box) {
  std::vector<std::string> out;
  const LRESULT n = SendMessageA(box, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[64] = "";
    SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// The user value carries the address of the result vector through the enumeration. Null texts are
// written as (null) so that they can be told from empty ones, and returning 0 lets the enumeration
// go on to the next entry.
int Collect(int index, const char* text, LPARAM user) {
  reinterpret_cast<std::vector<std::string>*>(user)->push_back(std::to_string(index) + ":" + (text ? text : "(null)"));
  return 0;
}

TEST(ServicesListBoxRecords, SavedInOrderRestoredWithoutEmptyTextsFoundInAnyCase) {
  HWND box = CreateWindowExA(0, "LISTBOX", "", WS_POPUP | LBS_SORT, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(box, nullptr);
  LBSaveRecord rec;
  // The record is an uninitialised local variable, so it must be constructed before any other call
  // reads its count or items.
  LBConstruct(&rec);
  // An empty box saves nothing and restoring only empties the box.
  EXPECT_EQ(LBSuspend(&rec, 0, box), 1);
  EXPECT_EQ(rec.count, 0);
  for (const char* t : {"beta.c", "", "Alpha.c"}) SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  const std::vector<std::string> sorted = Items(box);
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(LBSuspend(&rec, 0, box), 1);
  EXPECT_EQ(rec.count, 3);
  // The item array has one slot more than the count, holding a null pointer. Since an empty text
  // is also saved as null, a null item alone does not mark the end; the count does.
  EXPECT_EQ(rec.items[3], nullptr);
  std::vector<std::string> seen;
  EXPECT_EQ(LBEnumList(&rec, Collect, reinterpret_cast<LPARAM>(&seen)), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"0:(null)", "1:Alpha.c", "2:beta.c"}));
  // Restored in the saved order, the empty text left out; twice, the record keeping its texts.
  for (int i = 0; i < 2; ++i) {
    // The box still holds its earlier entries here, so the exact comparison also shows that
    // restoring empties it first.
    LBRestore(&rec, 0, box);
    EXPECT_EQ(Items(box), (std::vector<std::string>{"Alpha.c", "beta.c"})) << i;
  }
  // The result is the index in the record, not in the box: the record still counts the empty
  // entry, so beta.c is 2 although it now stands at 1 in the box.
  EXPECT_EQ(LBFind(&rec, "BETA.C"), 2);
  EXPECT_EQ(LBFind(&rec, "gamma.c"), -1);
  EXPECT_EQ(LBFind(&rec, ""), -1);  // the empty entry matches nothing
  LBDestruct(&rec);
  EXPECT_EQ(rec.count, 0);
  EXPECT_EQ(rec.items, nullptr);
  EXPECT_EQ(LBFind(&rec, "beta.c"), -1);
  EXPECT_EQ(LBSuspend(nullptr, 0, box), 0);
  DestroyWindow(box);
}

}  // namespace services_lbutil_test

namespace services_projedit_test {

TEST(ServicesEditProject, EntriesJoinOrderedByExtensionThenBaseName) {
  std::vector<std::string> list;
  for (const char* name : {"B.CPP", "C:\\W\\A.RC", "MAIN.DEF", "a.cpp"}) {
    // A result of -1 means that the name belongs at the end. After B.CPP and A.RC, MAIN.DEF goes
    // in at 1, as .DEF lies between .CPP and .RC, and a.cpp goes in at 0. The directory plays no
    // part, and case is ignored, or "a" would sort behind "B".
    const int at = svc::ProjectListInsertPos(list, name);
    list.insert(at < 0 ? list.end() : list.begin() + at, name);
  }
  EXPECT_EQ(list, (std::vector<std::string>{"a.cpp", "B.CPP", "MAIN.DEF", "C:\\W\\A.RC"}));
  EXPECT_EQ(svc::ProjectListInsertPos(list, "Z.RC"), -1);
}

TEST(ServicesEditProject, AdmissionRulesInOrder) {
  // Each entry is there to block one candidate: A.CPP blocks A.OBJ, B.OBJ blocks B.CPP, R.RC
  // blocks R.RES, S.RES blocks S.RC, H.H blocks H.SYM and Y.SYM blocks Y.H. A new entry with a
  // base name used below could change which rule answers.
  const std::vector<std::string> list = {"C:\\W\\A.CPP", "C:\\W\\B.OBJ", "C:\\W\\R.RC", "C:\\W\\S.RES", "C:\\W\\H.H", "C:\\W\\Y.SYM"};
  const struct {
    const char* name;
    int allowed;
  } cases[] = {
      {"C:\\W\\MAIN.PRJX", 1},   {"C:\\W\\MAIN.PRJ", 0},   // 2: the main project itself (and its file kind)
      {"C:\\W\\MAIN.mak", 0},                              // 3: its make file
      {"C:\\W\\X.EXE", 0},       {"C:\\W\\X.opn", 0},     // 4: extensions never taken
      {"C:\\W\\B.CPP", 0},                                 // 5: its .OBJ is a member
      {"C:\\W\\A.OBJ", 0},                                 // 6: a member's .OBJ
      {"C:\\W\\S.RC", 0},        {"C:\\W\\R.RES", 0},     // 7, 8: .RC and .RES of one name
      {"C:\\W\\Y.H", 0},         {"C:\\W\\H.SYM", 0},     // 9, 10: a header and its .SYM
      {"untitled.cpp", 0},       {"UNTITLED.h", 0},       // 11: untitled files
      {"untitled2.cpp", 1},      {"C:\\W\\untitled.cpp", 1},
      {"C:\\W\\NEW.CPP", 1},     {"C:\\W\\LIB.LIB", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(svc::CheckFileForProject(c.name, "MAIN.PRJ", false, list), c.allowed) << c.name;
}

// A bare name is the file of the current directory: its conflicts are found with the list's full
// names, and with no list open, with the project's members.
TEST(ServicesEditProject, RulesCompareFullNames) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string here = std::string(cwd) + "\\";
  // The last entry names H.H in the current directory by a detour through SUB. It conflicts with
  // H.SYM once both are made full names; a plain text comparison would miss it.
  const std::vector<std::string> list = {here + "B.OBJ", here + "R.RC", "SUB\\..\\H.H"};
  EXPECT_EQ(svc::CheckFileForProject("B.CPP", "MAIN.PRJ", false, list), 0);
  EXPECT_EQ(svc::CheckFileForProject("R.RES", "MAIN.PRJ", false, list), 0);
  EXPECT_EQ(svc::CheckFileForProject("H.SYM", "MAIN.PRJ", false, list), 0);
  // The same base name in another directory is a different file, so B.OBJ of the current directory
  // does not block it.
  EXPECT_EQ(svc::CheckFileForProject("C:\\ELSEWHERE\\B.CPP", "MAIN.PRJ", false, list), 1);
  EXPECT_EQ(svc::CheckFileForProject("C.CPP", "MAIN.PRJ", false, list), 1);
}

// X.LIB and the network path come back as typed although the project directory lies elsewhere. The
// last two checks resolve the same typed name to the same file and differ just in the project
// directory, which decides between the short and the full form.
TEST(ServicesEditProject, TypedNamesQualified) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  const std::string here = std::string(cwd) + "\\";
  EXPECT_EQ(svc::QualifyTypedName("X.LIB", "C:\\OTHER\\"), "X.LIB");
  EXPECT_EQ(svc::QualifyTypedName("\\\\S\\SHARE\\A.C", "C:\\OTHER\\"), "\\\\S\\SHARE\\A.C");
  EXPECT_EQ(svc::QualifyTypedName("SUB\\..\\A.C", here.c_str()), "A.C");          // in the project directory: relative
  EXPECT_EQ(svc::QualifyTypedName("SUB\\..\\A.C", "C:\\OTHER\\"), here + "A.C");  // elsewhere: full
}

}  // namespace services_projedit_test

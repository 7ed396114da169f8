// Creating a project, adding members and regenerating its files: the order of the writes, the
// regeneration bits, the makefile's own text, and the make utility running the result.
#include <gtest/gtest.h>
#include <windows.h>

#include <pf/crt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_files.h"
#include "fileopts.h"
#include "roster.h"
#include "roster_def.h"
#include "roster_members.h"
#include "roster_deps.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "pftest.h"
#include <sys/stat.h>
#include <unistd.h>

namespace roster_project_test {

using roster_test_files::Read;
using roster_test_files::Write;

std::vector<std::string> g_boxes;
std::vector<int> g_answers;  // answers given in turn; no when they run out
int RecordBox(const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  if (g_answers.empty()) return IDNO;
  int a = g_answers.front();
  g_answers.erase(g_answers.begin());
  return a;
}

std::vector<std::string> MemberNames() {
  std::vector<std::string> out;
  for (FILENODE* n = GETFIRSTFILENODE(); n; n = GETNEXTFILENODE()) {
    std::string s = n->name;
    out.push_back(s.substr(s.find_last_of('\\') + 1));
  }
  return out;
}
void QuietStatus(const char*, int) {}

// Each case works in a folder of its own below the run's folder.
class Project : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::string("prj-") + info->name();
    CreateDirectoryA(dir_.c_str(), nullptr);
    GetCurrentDirectoryA(sizeof home_, home_);
    // The layer's current directory is the process's, so the make utility starts there too.
    SetCurrentDirectoryA(dir_.c_str());
    g_boxes.clear();
    g_answers.clear();
    roster::SetBoxHook(RecordBox);
    roster::SetStatusHook(QuietStatus);
    // Nothing of an earlier case (an open project, a DEF file found by a parse) carries over.
    CANCELCURRENTPROJECT(0);
    // The services' Edit Project dialog is accepted without being shown.
    SetEnvironmentVariableA("ATRIUM_STANDIN", "concierge.ProjectEditDlg=1");
  }
  void TearDown() override {
    SetEnvironmentVariableA("ATRIUM_STANDIN", nullptr);
    roster::DestroyProjectDocument();
    roster::SetProjectFile(nullptr);
    roster::ClearPendingUpdate(~0u);
    roster::SetBoxHook(nullptr);
    roster::SetStatusHook(nullptr);
    SetCurrentDirectoryA(home_);
  }
  // A project P made the way a tool makes one (no questions, no dialog).
  bool Create(int type, const char* name = "P") {
    SETPROJECTOPTIONS(type, 0);
    char path[MAX_PATH];
    std::strcpy(path, name);
    return CREATENEWPROJECT(path, 0, 1, 1, 1, 0) != 0;
  }
  // The Win32 executable P of A.CPP, B.CPP and P.RC with the debug set current, updated once.
  bool CreateExecutableWithResource() {
    for (const char* f : {"A.CPP", "B.CPP", "P.RC"}) Write(f, "");
    if (!Create(PTNTEXE)) return false;
    for (const char* f : {"A.CPP", "B.CPP", "P.RC"}) ADDPROJECTFILE(f);
    SETCURRENTOPTIONINDEX(1);
    return UPDATEPROJECT() == 1;
  }
  std::string dir_;
  char home_[MAX_PATH] = {};
};

std::vector<std::string> Order() { return roster::LastUpdateOrder(); }
tagOPTION_SET& Cur() { return *roster::Options().current; }

TEST_F(Project, CreatingAddingAndUpdatingWritesMakefileOptionFileProjectFileInOrder) {
  Write("A.CPP", "int a() { return 1; }\n");
  Write("B.CPP", "int main() { return 0; }\n");
  ASSERT_TRUE(Create(PTNTEXE));
  EXPECT_EQ(GETPROJECTSTATUS(), 2);
  EXPECT_NE(GetFileAttributesA("P.DPD"), INVALID_FILE_ATTRIBUTES) << "creation writes an empty dependency file";
  // The new project's bits 0x1cd, without the project file's 0x080 and 0x100.
  EXPECT_EQ(NEEDTOUPDATEPROJECT(), 0x4d);
  ASSERT_EQ(ADDPROJECTFILE("A.CPP"), 1);
  ASSERT_EQ(ADDPROJECTFILE("B.CPP"), 1);
  EXPECT_EQ(UPDATEPROJECT(), 1);
  EXPECT_EQ(Order(), (std::vector<std::string>{"P.MAK", "P.OPN", "P.PRJ"}));
  EXPECT_EQ(NEEDTOUPDATEPROJECT(), 0);
  // Nothing due: a second update writes nothing.
  EXPECT_EQ(UPDATEPROJECT(), 1);
  EXPECT_TRUE(Order().empty());
  std::string prj = Read("P.PRJ");
  EXPECT_NE(prj.find("\"A.CPP\""), std::string::npos) << prj;
  EXPECT_NE(prj.find("\"B.CPP\""), std::string::npos) << prj;
  EXPECT_EQ(EDITCURRENTPROJECT(), 1);
  EXPECT_EQ(GETPROJECTSTATUS(), 1);
}

TEST_F(Project, TheUpdateDueIsAnsweredAsTheBitsOfTheFilesToWrite) {
  ASSERT_TRUE(Create(PTNTEXE));
  ASSERT_EQ(UPDATEPROJECT(), 1);
  ASSERT_EQ(NEEDTOUPDATEPROJECT(), 0);
  // A caller that needs the makefile looks for its bits: a compile after the options changed.
  UPDATECURRENTPROJECT(0x010);
  EXPECT_EQ(NEEDTOUPDATEPROJECT(), 0x010);
  UPDATECURRENTPROJECT(0x004);
  EXPECT_EQ(NEEDTOUPDATEPROJECT(), 0x014);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  // The dependency file and the project file alone are nothing the caller waits for.
  UPDATECURRENTPROJECT(0x120);
  EXPECT_EQ(NEEDTOUPDATEPROJECT(), 0);
}

TEST_F(Project, NamesAreCompletedAndAMakefileNameIsRefused) {
  char path[MAX_PATH] = "Q.MAK";
  EXPECT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 0);
  EXPECT_FALSE(roster::ProjectOpen());
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Please specify a project file.");
  std::strcpy(path, "Q");
  ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
  std::string full = path;
  EXPECT_EQ(full.substr(full.size() - 6), "\\Q.PRJ") << full;
  char name[MAX_PATH];
  GETPROJECTNAME(name);
  EXPECT_STREQ(name, "Q");
}

TEST_F(Project, OverwriteQuestionsAndALeftoverDefinitionFile) {
  Write("P.PRJ", "old");
  Write("P.mak", "old");
  Write("P.def", "NAME OLD\n");
  char path[MAX_PATH] = "P.PRJ";
  // Asked to confirm overwriting, the answer no cancels and keeps the old project file.
  EXPECT_EQ(CREATENEWPROJECT(path, 1, 0, 0, 0, 0), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("already exists. Overwrite?"), std::string::npos);
  EXPECT_EQ(Read("P.PRJ"), "old");
  // Not asked (quiet): an existing DEF file that is not a member is deleted, to be written anew.
  std::strcpy(path, "P.PRJ");
  g_boxes.clear();
  ASSERT_EQ(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 1);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(GetFileAttributesA("P.def"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(CHECKMAKEFILEEXISTS() & 0x006, 0x006) << "makefile and DEF file are both missing";
}

TEST_F(Project, MakefileOfAWin32ExecutableWithTheDebugSetCurrent) {
  ASSERT_TRUE(CreateExecutableWithResource());
  std::string mak = Read("P.MAK");
  ASSERT_FALSE(mak.empty());
  // Every line ends with CR LF.
  for (std::size_t at = mak.find('\n'); at != std::string::npos; at = mak.find('\n', at + 1))
    ASSERT_TRUE(at > 0 && mak[at - 1] == '\r') << "bare line feed at " << at;
  for (const char* line : {"VERSION\t\t= DEBUG\r\n", "!IFDEF SUB_DEBUG\r\nDEBUG\t\t= $(SUB_DEBUG)\r\n",
                           "!ELSE\r\nDEBUG\t\t= 1\r\nNDEBUG\t\t= 0\r\n", "PROJ\t\t= P\r\n",
                           "APPTYPE\t\t= WIN32 EXE\r\n", "PROJTYPE\t= EXE\r\n", "OUTPUTDIR\t= .\r\nCREATEOUTPUTDIR\t=\r\n",
                           "TARGETDIR\t= .\r\nCREATETARGETDIR\t=\r\n", "LIBS\t\t= KERNEL32.LIB GDI32.LIB USER32.LIB ",
                           "OBJS\t\t= A.OBJ B.OBJ \r\n", "RCFILES\t\t=  P.RES \r\n",
                           "$(TARGETDIR)\\$(PROJ).$(PROJTYPE): $(OBJS) $(INCLUDEDOBJS) $(RCFILES) $(RESFILES) $(HELPFILES) $(DEFFILE)\r\n",
                           "\t\t$(LNK) $(LFLAGS) @<<$(PROJ).LNK\r\nA.OBJ+\r\nB.OBJ\r\n$$QOV$$.EXE\r\n",
                           "\t\t\t-ren $(TARGETDIR)\\$$QOV$$.$(PROJTYPE) $(PROJ).$(PROJTYPE)\r\n",
                           "\t\t\t-echo $(TARGETDIR)\\$(PROJ).$(PROJTYPE) built\r\n"})
    EXPECT_NE(mak.find(line), std::string::npos) << "missing: " << line;
  // Each set's LFLAGS line ends with the one resource binding, its flag texts empty.
  std::size_t lflags = 0, bound = 0;
  for (std::size_t at = mak.find("LFLAGS\t\t="); at != std::string::npos; at = mak.find("LFLAGS\t\t=", at + 1)) {
    ++lflags;
    std::string line = mak.substr(at, mak.find("\r\n", at) - at);
    if (line.size() > 13 && line.compare(line.size() - 13, 13, " /RC  P.RES :") == 0) ++bound;
  }
  EXPECT_EQ(lflags, 2u);
  EXPECT_EQ(bound, lflags);
  EXPECT_EQ(mak.find("CFLAGS_"), std::string::npos) << "no per-file rules";
}

// The project's own libraries that exist (a sub-project's, here in a folder) are prerequisites of
// the target, so that a changed library links the program again; one not built yet (or a system
// library named as a member) is left to the linker, and a class library is never one.
// A project with nothing to compile or link (a sub-project made new, before its first member)
// links nothing, and its build says that no program was made rather than that one was built.
TEST_F(Project, AProjectWithoutSourcesSaysItsTargetWasNotBuilt) {
  for (int type : {PTNTEXE, PTNTLIB}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(Create(type));
    ASSERT_EQ(UPDATEPROJECT(), 1);
    std::string mak = Read("P.MAK");
    EXPECT_NE(mak.find("\t\t\t-echo $(TARGETDIR)\\$(PROJ).$(PROJTYPE) not built: the project has no source or object files\r\n"),
              std::string::npos) << mak;
    EXPECT_EQ(mak.find("$(PROJTYPE) built"), std::string::npos) << mak;
    CLOSECURRENTPROJECT(0);
  }
}

TEST_F(Project, TheTargetDependsOnTheProjectsOwnLibrariesThatExist) {
  CreateDirectoryA("lib", nullptr);
  for (const char* f : {"A.CPP", "lib\\MINE.LIB", "LAFXCWD.LIB"}) Write(f, "");
  ASSERT_TRUE(Create(PTNTEXE));
  for (const char* f : {"A.CPP", "lib\\MINE.LIB", "LAFXCWD.LIB", "NOTYET.LIB"}) ADDPROJECTFILE(f);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  const std::string mak = Read("P.MAK");
  const std::string head = "$(TARGETDIR)\\$(PROJ).$(PROJTYPE): $(OBJS) $(INCLUDEDOBJS) $(RCFILES) $(RESFILES) $(HELPFILES) $(DEFFILE)";
  const std::size_t at = mak.find(head);
  ASSERT_NE(at, std::string::npos) << mak;
  EXPECT_EQ(mak.substr(at + head.size(), mak.find("\r\n", at) - at - head.size()), " lib\\MINE.LIB");
}

// The dependency file's rules name the objects where the makefile builds them: when the output
// directory changes (and the makefile with it), the file is written again though no source's
// includes changed; a makefile written for anything else leaves it alone.
TEST_F(Project, TheDependencyFileFollowsTheOutputDirectory) {
  Write("A.CPP", "");
  ASSERT_TRUE(Create(PTNTEXE));
  ADDPROJECTFILE("A.CPP");
  DependencyRoot* a = ADDROOT("A.CPP");
  ADDDEP(a, "B.H");
  roster::MarkProjectUpdate(0x020);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  EXPECT_NE(Read("P.DPD").find("\r\nA.obj: \\\r\n\tA.CPP \\\r\n\tB.H \r\n"), std::string::npos) << Read("P.DPD");

  Write("P.DPD", "kept");
  roster::MarkProjectUpdate(0x004);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  EXPECT_EQ(Read("P.DPD"), "kept");

  Cur().var.SetText(varopt::kOutputDir, "OUT");
  roster::MarkProjectUpdate(0x010);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  EXPECT_NE(Read("P.DPD").find("\r\nOUT\\A.obj: \\\r\n\tA.CPP \\\r\n\tB.H \r\n"), std::string::npos) << Read("P.DPD");
  EXPECT_NE(Read("P.MAK").find("$(OUTPUTDIR)\\A.OBJ"), std::string::npos);
}

// Java makefiles, in an edition that builds Java: the own compiler lists SRCS and builds through
// compall and compall2 (no dependency include, no per-file rules); the outside compiler lists the
// class files of OBJS with a rule per class file in the output directory.
TEST_F(Project, JavaMakefilesWithTheOwnAndTheOutsideCompiler) {
  roster::SetEdition(1, 1, 0);
  Write("A.java", "class A {}\n");
  Write("B.java", "class B {}\n");
  ASSERT_TRUE(Create(PTJAVAAPPLICATION));
  ADDPROJECTFILE("A.java");
  ADDPROJECTFILE("B.java");
  ADDPROJECTFILE("N.H");
  ASSERT_EQ(UPDATEPROJECT(), 1);
  std::string own = Read("P.MAK");
  for (const char* line : {"APPTYPE\t\t= JAVA CONSOLE\r\nPROJTYPE\t= class\r\n\r\nJAVAC\t\t= qj\r\nMAKE\t\t= TINKER\r\nLNK\t\t= LINK\r\n\r\n\r\nHEADERS\t\t= N.H \r\n!IF $(DEBUG)\r\n",
                           "MFLAGS\t\t= MASTERPROJ=$(PROJ) \r\nDEBUGGERFLAGS\t= ",
                           "PAR\t\t= PROJS BATS SRCS\r\n\r\nINCLUDES\t= ", "SRCS\t\t= A.java B.java \r\n\r\nBATS\t\t= ",
                           "\r\n\r\n.SUFFIXES: .JAVA .CLASS \r\n\r\n.JAVA.CLASS:\r\n\t$(JAVAC) $(CFLAGS) $(INCLUDES) $*.java\r\n\r\n",
                           "all:\tnoteout createdir $(PRECOMPILE) compall $(POSTCOMPILE) _done\r\n",
                           "all3:\tcreatedir $(PRECOMPILE) compall2 $(POSTCOMPILE) _done\r\n",
                           "\r\n\r\ncompall:\t$(OBJS)\r\n!IF \"$(SRCS)\" != \"\"\r\n\t$(JAVAC) $(CFLAGS) $(INCLUDES) -make -cdb $(PROJ).cdb @<<\r\n\t$(SRCS)\r\n<<\r\n!ENDIF\r\n",
                           "\r\n\r\ncompall2:\t$(OBJS)\r\n!IF \"$(SRCS)\" != \"\"\r\n\t$(JAVAC) $(CFLAGS) $(INCLUDES) -cdb $(PROJ).cdb @<<\r\n\t$(SRCS)\r\n<<\r\n!ENDIF\r\n",
                           "REM  Project is up to date\r\n\r\nbuildall:\tclean\tall3\r\n\r\n\r\nclean:\r\n"
                           "\t\t-del $(TARGETDIR)\\$$QOV$$.$(PROJTYPE)\r\n\t\t-del $(PROJ).CLE\r\n",
                           "\t\t-del $(OBJS)\r\nlink:\r\n\r\n\r\n\r\n\r\n\r\n"})
    EXPECT_NE(own.find(line), std::string::npos) << "missing: " << line;
  for (const char* absent : {"CC\t\t= QN", "DEFFILE", "LFLAGS", "SYMROOT", "LIBS\t", "RCFILES", "!INCLUDE", "QNPH.SYM", ".OBJ"})
    EXPECT_EQ(own.find(absent), std::string::npos) << "present: " << absent;
  EXPECT_EQ(own.substr(own.size() - 10), "\r\n\r\n\r\n\r\n\r\n");

  // The outside compiler, with an output directory in both sets.
  for (tagOPTION_SET& set : roster::Options().slot) {
    set.opt.project.projectFlags |= 1u;
    set.var.SetText(varopt::kOutputDir, "OUT");
  }
  roster::MarkProjectUpdate(0x004);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  std::string out = Read("P.MAK");
  for (const char* line : {"JAVAC\t\t= javac\r\nMAKE\t\t= TINKER\r\n", "OUTPUTDIR\t= OUT\r\n!IF EXIST(OUT)\r\n",
                           "PAR\t\t= PROJS BATS OBJS\r\n\r\nINCLUDES\t= -classpath $(CLASSPATH);$(OUTPUTDIR)\r\n\r\n",
                           "OBJS\t\t=  $(OUTPUTDIR)\\A.class  $(OUTPUTDIR)\\B.class \r\n",
                           "all:\tnoteout createdir $(PRECOMPILE) $(OBJS) $(POSTCOMPILE) _done\r\n",
                           "all2:\tcreatedir $(PRECOMPILE) $(OBJS) $(POSTCOMPILE) _done\r\n", "buildall:\tclean\tall\r\n",
                           "\r\n\r\n$(OUTPUTDIR)\\A.class:\tA.java\r\n\t\t$(JAVAC) $(CFLAGS) $(INCLUDES) -d $(OUTPUTDIR) A.java\r\n\r\n",
                           "\r\n\r\n$(OUTPUTDIR)\\B.class:\tB.java\r\n\t\t$(JAVAC) $(CFLAGS) $(INCLUDES) -d $(OUTPUTDIR) B.java\r\n\r\n"})
    EXPECT_NE(out.find(line), std::string::npos) << "missing: " << line;
  EXPECT_EQ(out.find("compall"), std::string::npos);
  EXPECT_NE(out.find("!INCLUDE P.dpd"), std::string::npos);

  // An edition without Java writes no makefile for a Java project.
  roster::SetEdition(0, 1, 0);
  DeleteFileA("P.MAK");
  roster::MarkProjectUpdate(0x004);
  UPDATEPROJECT();
  EXPECT_EQ(GetFileAttributesA("P.MAK"), INVALID_FILE_ATTRIBUTES);
  roster::SetEdition(-1, -1, -1);
}

#ifdef TINKER_EXE
std::string RunMake(const std::string& args) {
  // A stand-in command interpreter of the run's folder, when a test made one.
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return "no current folder";
  std::vector<std::string> argv = {TINKER_EXE};
  for (const std::string& word : pftest::Words(args)) argv.push_back(word);
  pftest::RunOptions o;
  o.err = pftest::RunOptions::kWithOut;
  o.env = {std::string("COMSPEC=") + cwd + "/interp"};
  pftest::RunResult r = pftest::Run(argv, o);
  if (r.code < 0 && !r.signal) return "cannot start the make utility";
  if (r.code != 0) r.out += "exit status " + std::to_string(r.signal ? r.signal : r.code << 8) + "\n";
  return r.out;
}

TEST_F(Project, TheMakeUtilityRunsTheMakefile) {
  ASSERT_TRUE(CreateExecutableWithResource());
  // Before a build the missing DEF file is asked for, and written in its turn.
  EXPECT_EQ(CHECKMAKEFILEEXISTS(), 0x002);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  EXPECT_EQ(Order(), (std::vector<std::string>{"P.DEF", "P.OPN"}));
  std::string out = RunMake("/n /f P.MAK");
  for (const char* line : {"\tQN -mn -C -WA -S -3 -a8 -c -gf   -oA.obj A.cpp\n",
                           "\tQN -mn -C -WA -S -3 -a8 -c -gf   -oB.obj B.cpp\n", " P.rc -oP.res\n",
                           " /RC  P.RES : @P.LNK\n", "\tren .\\$QOV$.EXE P.EXE\n", "\techo .\\P.EXE built\n"})
    EXPECT_NE(out.find(line), std::string::npos) << "missing: " << line << "\n" << out;
  EXPECT_EQ(out.find("exit status"), std::string::npos) << out;
}

// The makefile really run: the compiler, resource compiler and linker are stand-ins that log
// their arguments (the linker also its response file) and write what they are asked for, and a
// stand-in command interpreter logs the commands the make utility hands it and renames; the
// directory-making lines, empty for a project without output or target directory, run nothing.
TEST_F(Project, TheMakefileRunsWithStandInTools) {
  const char* tool =
      "#!/bin/sh\n"
      "echo \"$(basename \"$0\") $*\" >> TOOLS.LOG\n"
      "for a; do\n"
      "  case \"$a\" in\n"
      "    -o*) : > \"${a#-o}\" ;;\n"
      "    @*) cat \"${a#@}\" >> TOOLS.LOG; : > '$QOV$.EXE' ;;\n"
      "  esac\n"
      "done\n";
  const char* interpreter =
      "#!/bin/sh\n"
      "shift\n"
      "echo \"interpreter $*\" >> TOOLS.LOG\n"
      "case \"$1\" in\n"
      "  [Rr][Ee][Nn]) mv -f \"$(echo \"$2\" | sed 's/^\\.\\\\//')\" \"$3\" ;;\n"
      "esac\n"
      "exit 0\n";
  for (const char* name : {"qn", "qrc", "qlink"}) Write(name, tool);
  Write("interp", interpreter);
  for (const char* name : {"qn", "qrc", "qlink", "interp"}) ASSERT_EQ(::chmod(name, 0755), 0) << name;
  ASSERT_TRUE(CreateExecutableWithResource());
  CHECKMAKEFILEEXISTS();
  ASSERT_EQ(UPDATEPROJECT(), 1);
  std::string out = RunMake("/f P.MAK CC=./qn RC=./qrc LNK=./qlink");
  EXPECT_EQ(out.find("exit status"), std::string::npos) << out;
  EXPECT_EQ(out.find("fatal"), std::string::npos) << out;
  std::string log = Read("TOOLS.LOG");
  char dir[MAX_PATH];
  GetCurrentDirectoryA(sizeof dir, dir);
  for (const std::string& line : {std::string("interpreter REM Output to .\n"), std::string("qn -mn -C -WA -S -3 -a8 -c -gf -oA.obj A.cpp\n"),
                                 std::string("qn -mn -C -WA -S -3 -a8 -c -gf -oB.obj B.cpp\n"), std::string("qrc -32 P.rc -oP.res\n"),
                                 std::string(" /RC P.RES : @P.LNK\nA.OBJ+\nB.OBJ\n$QOV$.EXE\nNUL\nKERNEL32.LIB GDI32.LIB USER32.LIB \n") + dir +
                                     "\\P.DEF;\n",
                                 std::string("interpreter ren .\\$QOV$.EXE P.EXE\ninterpreter echo .\\P.EXE built\n"),
                                 std::string("interpreter REM Project is up to date\n")})
    EXPECT_NE(log.find(line), std::string::npos) << "missing: " << line << "\n" << log;
  EXPECT_NE(GetFileAttributesA("P.EXE"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA("A.obj"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Project, ALibraryTargetRunsTheLibrarianAndWritesItsResponseFile) {
  Write("A.CPP", "");
  Write("B.CPP", "");
  ASSERT_TRUE(Create(PTNTLIB));
  ADDPROJECTFILE("A.CPP");
  ADDPROJECTFILE("B.CPP");
  ASSERT_EQ(UPDATEPROJECT(), 1);
  EXPECT_EQ(Order(), (std::vector<std::string>{"P.MAK", "P.LIK", "P.OPN", "P.PRJ"}));
  EXPECT_EQ(Read("P.LIK"), "P.LIB\r\n-+A.OBJ&\r\n-+B.OBJ\r\nNUL\r\nP.LIB\r\n");
  std::string mak = Read("P.MAK");
  EXPECT_NE(mak.find("\t\tLIB $(TARGETDIR)\\$$QOV$$.$(PROJTYPE) $(LIBFLAGS)\\\r\n\t\t\t\t@<<\r\n"), std::string::npos) << mak;
  CHECKMAKEFILEEXISTS();
  ASSERT_EQ(UPDATEPROJECT(), 1);
  std::string out = RunMake("/n /f P.MAK");
  EXPECT_NE(out.find("\tLIB .\\$QOV$.LIB /C"), std::string::npos) << out;
  EXPECT_NE(out.find("\tren .\\$QOV$.LIB P.LIB\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("exit status"), std::string::npos) << out;
}
#endif

// A project with an output directory holding a blank, a sub-project of each kind and batch files
// at two build-order steps: the lists, the build-order macros, the sub-project and batch rules
// and the cleaning lines, as the makefile's rules give them.
TEST_F(Project, MakefileWithSubProjectsBatchFilesAndAnOutputDirectoryWithABlank) {
  Write("A.CPP", "");
  Write("FIRST.BAT", "");
  Write("LATE.BAT", "");
  CreateDirectoryA("SUB", nullptr);
  CreateDirectoryA("OTHER", nullptr);
  Write("OTHER\\M.MAK", "all:\n");
  ASSERT_TRUE(Create(PTNTEXE));
  char sub[MAX_PATH];
  std::snprintf(sub, sizeof sub, "82572\r\n%sSUB\\S.PRJ\r\nS.OPN\r\nnovcs\r\nS.DEF\r\n2\r\n0\r\n", GETPROJECTDIRECTORY());
  Write("SUB\\S.PRJ", sub);
  for (const char* f : {"A.CPP", "SUB\\S.PRJ", "OTHER\\M.MAK", "FIRST.BAT", "LATE.BAT"}) ASSERT_EQ(ADDPROJECTFILE(f), 1) << f;
  FILENODE* late = FILEISINPROJECT("LATE.BAT");
  ASSERT_NE(late, nullptr);
  SETMAKESTEP(late->name, 5);
  for (tagOPTION_SET& set : roster::Options().slot) set.var.SetText(varopt::kOutputDir, "OUT DIR");
  roster::MarkProjectUpdate(0x1ff);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  std::string mak = Read("P.MAK");
  ASSERT_FALSE(mak.empty());
  for (const char* text : {
           "OBJS\t\t=  $(OUTPUTDIR)\\A.OBJ \r\n",
           "PROJS\t\t= SUB\\S.PRJ OTHER\\M.MAK \r\n",
           "BATS\t\t=  FIRST.BAT \r\n",
           "PRECOMPILE\t=  SUB?BS?PPRJ  OTHER?BM?PMAK  FIRST?PBAT  \\\r\n\t\t LATE?PBAT \r\n",  // three items, then wrapped
           "POSTCOMPILE\t= \r\n",
           "POSTLINK\t= \r\n",
           "\r\nSUB?BS?PPRJ:\r\n\t\tcd sub\\.\r\n\t\t$(MAKE) -fs.mak \"SUB_DEBUG=$(DEBUG)\"\r\n\r\n",
           "\r\nOTHER?BM?PMAK:\r\n\t\tcd other\\.\r\n\t\t$(MAKE) -fM.MAK $(MFLAGS) \"SUB_DEBUG=$(DEBUG)\"\r\n\r\n",
           "\r\nFIRST?PBAT:\r\n\t\tFIRST.BAT \r\n\r\n",
           "\r\nLATE?PBAT:\r\n\t\tLATE.BAT \r\n\r\n",
           "\t\tcd sub\\.\r\n\t\t$(MAKE) -fs.mak $(MFLAGS) \"SUB_DEBUG=$(DEBUG)\" $@\r\n"
           "\t\tcd ..\\other\\.\r\n\t\t$(MAKE) -fm.mak $(MFLAGS) \"SUB_DEBUG=$(DEBUG)\" $@\r\n",
       })
    EXPECT_NE(mak.find(text), std::string::npos) << "missing: " << text << "\n" << mak;
  // The output directory's blank quotes the object names of its rules.
  EXPECT_NE(mak.find("$(OUTPUTDIR)\\\"A.OBJ\""), std::string::npos) << mak;
}

// The makefile's switch lists are derived from the option texts: include directories as -I
// switches, defines as -D switches (a text that already holds a switch as it stands), library
// directories ending in a backslash in the link response; each quoted when it holds a blank.
TEST_F(Project, TheSwitchListsAreDerivedFromTheOptionTexts) {
  Write("A.CPP", "");
  ASSERT_TRUE(Create(PTNTEXE));
  ADDPROJECTFILE("A.CPP");
  tagALL_VAROPT& debug = roster::Options().slot[1].var;
  tagALL_VAROPT& release = roster::Options().slot[0].var;
  for (tagALL_VAROPT* v : {&debug, &release}) {
    v->SetText(varopt::kIncludeDirs, "C:\\INC; \"D:\\MY INC\";;");
    v->SetText(varopt::kLibraryDirs, "C:\\LIB;D:\\MY LIB\\");
    v->SetText(varopt::kRcDefines, "X=1 Y,Z");
  }
  debug.SetText(varopt::kDefines, "_DEBUG=1; STRICT");
  release.SetText(varopt::kDefines, "-DNDEBUG /DFAST");
  SETCURRENTOPTIONINDEX(1);
  roster::MarkProjectUpdate(0x1ff);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  std::string mak = Read("P.MAK");
  for (const char* text : {"DEFINES\t\t= -D_DEBUG=1 -DSTRICT\r\n!ELSE\r\n", "DEFINES\t\t= -DNDEBUG /DFAST\r\n!ENDIF\r\n",
                           "RCDEFINES\t= -DX=1 -DY -DZ\r\n", "INCLUDES\t= -IC:\\INC -I\"D:\\MY INC\"\r\n",
                           "NUL\r\nC:\\LIB\\ \"D:\\MY LIB\\\" KERNEL32.LIB GDI32.LIB USER32.LIB "})
    EXPECT_NE(mak.find(text), std::string::npos) << "missing: " << text << "\n" << mak;
#ifdef TINKER_EXE
  // The compile line the make utility gives the compiler.
  std::string out = RunMake("/n /f P.MAK");
  EXPECT_NE(out.find(" -D_DEBUG=1 -DSTRICT -IC:\\INC -I\"D:\\MY INC\" -oA.obj A.cpp\n"), std::string::npos) << out;
#endif
}

// The link response text's lists: the objects linked first and the additional libraries are name
// blocks that keep only current members (pruned in the option set itself); the libraries text is
// split at ';' outside quotes.
TEST_F(Project, TheLinkListsKeepOnlyMembersAndEachObjectIsLinkedOnce) {
  Write("A.CPP", "");
  Write("B.CPP", "");
  Write("X.LIB", "");
  ASSERT_TRUE(Create(PTNTEXE));
  ADDPROJECTFILE("A.CPP");
  ADDPROJECTFILE("B.CPP");
  ADDPROJECTFILE("X.LIB");
  FILENODE* b = FILEISINPROJECT("B.CPP");
  FILENODE* x = FILEISINPROJECT("X.LIB");
  ASSERT_TRUE(b && x);
  auto block = [](const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += n + '\0';
    return s + '\0';
  };
  std::string objects = block({"C:\\gone\\OLD.CPP", b->name, "c:\\gone\\two.cpp"});
  std::string libraries = block({"C:\\gone\\OLD.LIB", x->name});
  for (tagOPTION_SET& set : roster::Options().slot) {
    std::memcpy(set.var.Text(varopt::kLinkObjects), objects.data(), objects.size());
    std::memcpy(set.var.Text(varopt::kLinkList2), libraries.data(), libraries.size());
    set.var.SetText(varopt::kLinkList1, "\"MY LIBS\\Y.LIB\"; Z.LIB");
  }
  ASSERT_EQ(UPDATEPROJECT(), 1);
  std::string mak = Read("P.MAK");
  EXPECT_NE(mak.find("@<<$(PROJ).LNK\r\nB.OBJ+\r\nA.OBJ\r\n$$QOV$$.EXE\r\nNUL\r\n\"MY LIBS\\Y.LIB\" Z.LIB X.LIB KERNEL32.LIB"),
            std::string::npos) << mak;
  EXPECT_EQ(mak.find("OLD."), std::string::npos) << mak;
  EXPECT_EQ(mak.find("two."), std::string::npos) << mak;
  // The blocks now hold the members alone.
  auto names = [](const char* p) {
    std::vector<std::string> out;
    for (; *p; p += std::strlen(p) + 1) out.emplace_back(p);
    return out;
  };
  EXPECT_EQ(names(Cur().var.Text(varopt::kLinkObjects)), std::vector<std::string>{b->name});
  EXPECT_EQ(names(Cur().var.Text(varopt::kLinkList2)), std::vector<std::string>{x->name});
}

TEST_F(Project, AFileThatCannotBeWrittenKeepsItsUpdateDue) {
  Write("A.CPP", "");
  ASSERT_TRUE(Create(PTNTEXE));
  ADDPROJECTFILE("A.CPP");
  // A folder where the makefile goes: the makefile cannot be written, the others are.
  ASSERT_TRUE(CreateDirectoryA("P.MAK", nullptr));
  EXPECT_EQ(UPDATEPROJECT(), 0);
  EXPECT_EQ(Order(), (std::vector<std::string>{"P.OPN", "P.PRJ"}));
  EXPECT_NE(NEEDTOUPDATEPROJECT() & 0x004, 0) << "the makefile is still due";
  EXPECT_EQ(GetFileAttributesA("P.MAK~"), INVALID_FILE_ATTRIBUTES) << "no temporary file left behind";
  RemoveDirectoryA("P.MAK");
  EXPECT_EQ(UPDATEPROJECT(), 1);
  EXPECT_EQ(Order().front(), "P.MAK");
  EXPECT_EQ(NEEDTOUPDATEPROJECT(), 0);
}

TEST_F(Project, AMakefileRegeneratedForOptionsThatInvalidateTheObjectsRecommendsARebuild) {
  Write("A.CPP", "");
  ASSERT_TRUE(Create(PTNTEXE));
  ADDPROJECTFILE("A.CPP");
  ASSERT_EQ(UPDATEPROJECT(), 1);
  EXPECT_EQ(GETREBUILDRECOMMENDED(), 0) << "creating and adding recommend no rebuild";
  const struct {
    unsigned bits;
    int recommended;
  } cases[] = {{0x004, 0}, {0x010, 0}, {0x008 | 0x040, 0}, {0x004 | 0x010, 1}, {0x004 | 0x400, 1}, {0x004 | 0x1000, 1}};
  for (const auto& c : cases) {
    SETREBUILDRECOMMENDED(0);
    UPDATECURRENTPROJECT(c.bits);
    EXPECT_EQ(UPDATEPROJECT(), 1) << std::hex << c.bits;
    EXPECT_EQ(GETREBUILDRECOMMENDED(), c.recommended) << std::hex << c.bits;
  }
  // The recommendation belongs to the open project: loading it again starts without one.
  SETREBUILDRECOMMENDED(1);
  ASSERT_EQ(CLOSECURRENTPROJECT(0), 1);
  char path[MAX_PATH] = "P";
  ASSERT_EQ(LOADPROJECT(path, 0), 1);
  EXPECT_EQ(GETREBUILDRECOMMENDED(), 0);
  SETREBUILDRECOMMENDED(1);
  CANCELCURRENTPROJECT(0);
  EXPECT_EQ(GETREBUILDRECOMMENDED(), 0);
}

TEST_F(Project, ALoadedProjectHasItsMembersAndNothingDue) {
  Write("A.CPP", "");
  Write("B.CPP", "");
  ASSERT_TRUE(Create(PTNTEXE));
  ADDPROJECTFILE("A.CPP");
  ADDPROJECTFILE("B.CPP");
  ASSERT_EQ(UPDATEPROJECT(), 1);
  ASSERT_EQ(CLOSECURRENTPROJECT(0), 1);
  EXPECT_FALSE(roster::ProjectOpen());
  char path[MAX_PATH] = "P";
  ASSERT_EQ(LOADPROJECT(path, 0), 1);
  EXPECT_TRUE(roster::ProjectOpen());
  EXPECT_EQ(MemberNames(), (std::vector<std::string>{"A.CPP", "B.CPP"}));
  EXPECT_EQ(NEEDTOUPDATEPROJECT(), 0);
  EXPECT_EQ(Cur().opt.targetType, PTNTEXE);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Project, AMovedProjectAsksAboutEachMissingMember) {
  Write("A.CPP", "");
  Write("B.CPP", "");
  Write("C.CPP", "");
  ASSERT_TRUE(Create(PTNTEXE));
  for (const char* m : {"A.CPP", "B.CPP", "C.CPP"}) ADDPROJECTFILE(m);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  CANCELCURRENTPROJECT(0);
  // The project file alone goes elsewhere, with one of its members.
  CreateDirectoryA("moved", nullptr);
  ASSERT_TRUE(CopyFileA("P.PRJ", "moved\\P.PRJ", FALSE));
  ASSERT_TRUE(CopyFileA("P.OPN", "moved\\P.OPN", FALSE));
  ASSERT_TRUE(CopyFileA("B.CPP", "moved\\B.CPP", FALSE));
  g_answers = {IDYES, IDNO};
  char path[MAX_PATH] = "moved\\P.PRJ";
  ASSERT_EQ(LOADPROJECT(path, 0), 1);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], "File \"A.CPP\" not found or invalid.  Remove from project?");
  EXPECT_EQ(g_boxes[1], "File \"C.CPP\" not found or invalid.  Remove from project?");
  EXPECT_EQ(MemberNames(), (std::vector<std::string>{"B.CPP", "C.CPP"}));
  // Moved: everything is written anew, the project file with its new path.
  std::vector<std::string> order = Order();
  EXPECT_EQ(order.front(), "P.MAK");
  EXPECT_EQ(order.back(), "P.PRJ");
  std::string prj = Read("P.PRJ");
  EXPECT_NE(prj.find("\\moved\\P.PRJ\r\n"), std::string::npos) << prj;
  SetCurrentDirectoryA("..");
}

TEST_F(Project, OlderAndRefusedProjectFiles) {
  Write("A.CPP", "");
  Write("OLD.PRJ", "72993\nA.CPP\n");
  char path[MAX_PATH] = "OLD.PRJ";
  ASSERT_EQ(LOADPROJECT(path, 0), 1);
  EXPECT_EQ(MemberNames(), (std::vector<std::string>{"A.CPP"}));
  EXPECT_STREQ(Cur().var.Text(varopt::kDefines), "_DEBUG=1");
  // The minimal form is rewritten in the current form.
  EXPECT_EQ(Read("OLD.PRJ").substr(0, 7), "82572\r\n");
  CANCELCURRENTPROJECT(0);
  Write("BAD.PRJ", "82565\nC:\\w\\BAD.PRJ\n");
  std::strcpy(path, "BAD.PRJ");
  g_boxes.clear();
  EXPECT_EQ(LOADPROJECT(path, 0), 0);
  EXPECT_FALSE(roster::ProjectOpen());
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("Invalid project file: "), std::string::npos) << g_boxes[0];
}

// A project whose option file is of the old kind (.OPT) has it converted at the load: the new
// option file is written, the old one deleted, and the project file, rewritten while the load
// runs, names the new one.
TEST_F(Project, AnOldOptionFileIsConvertedAndTheProjectFileNamesTheNewOne) {
  Write("A.CPP", "");
  ASSERT_TRUE(Create(PTNTEXE));
  ADDPROJECTFILE("A.CPP");
  ASSERT_EQ(UPDATEPROJECT(), 1);
  ASSERT_EQ(CLOSECURRENTPROJECT(0), 1);
  std::string prj = Read("P.PRJ");
  const size_t at = prj.find("P.OPN");
  ASSERT_NE(at, std::string::npos) << prj;
  prj.replace(at, 5, "P.OPT");
  Write("P.PRJ", prj.c_str());
  ASSERT_TRUE(MoveFileA("P.OPN", "P.OPT"));
  char path[MAX_PATH] = "P";
  ASSERT_EQ(LOADPROJECT(path, 0), 1);
  EXPECT_EQ(GetFileAttributesA("P.OPT"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA("P.OPN"), INVALID_FILE_ATTRIBUTES);
  prj = Read("P.PRJ");
  EXPECT_NE(prj.find("P.OPN"), std::string::npos) << prj;
  EXPECT_EQ(prj.find("P.OPT"), std::string::npos) << prj;
  EXPECT_EQ(MemberNames(), (std::vector<std::string>{"A.CPP"}));
}

int Records(int slot) {
  int n = 0;
  for (const sFileLevelOptions* r = roster::Options().slot[slot].fileOptions; r; r = r->next) ++n;
  return n;
}

// A project's per-file records leave the option sets with the project, closed or forgotten, so
// a project read next has its own records once and none of another's.
TEST_F(Project, PerFileRecordsLeaveWithTheirProject) {
  Write("A.CPP", "");
  Write("B.CPP", "");
  ASSERT_TRUE(Create(PTNTEXE, "Q"));
  ADDPROJECTFILE("B.CPP");
  ASSERT_EQ(UPDATEPROJECT(), 1);
  ASSERT_EQ(CLOSECURRENTPROJECT(0), 1);
  ASSERT_TRUE(Create(PTNTEXE));
  ADDPROJECTFILE("A.CPP");
  ASSERT_NE(AddNewFileLevelOptionsStruct("A.CPP"), nullptr);
  roster::SelectSynced(GetCurrentOptionIndex());  // the other set gets its record too
  ASSERT_EQ(Records(0) + Records(1), 2);
  roster::MarkProjectUpdate(0x001);
  ASSERT_EQ(UPDATEPROJECT(), 1);

  ASSERT_EQ(CLOSECURRENTPROJECT(0), 1);
  EXPECT_EQ(Records(0) + Records(1), 0);
  char path[MAX_PATH] = "P";
  ASSERT_EQ(LOADPROJECT(path, 0), 1);
  EXPECT_EQ(Records(0), 1);
  EXPECT_EQ(Records(1), 1);
  EXPECT_NE(FindFileLevelOptionsStruct("A.CPP"), nullptr);

  // Loading another project over P with nothing due forgets P without closing it.
  ASSERT_EQ(NEEDTOUPDATEPROJECT(), 0);
  std::strcpy(path, "Q");
  ASSERT_EQ(LOADPROJECT(path, 0), 1);
  EXPECT_EQ(Records(0) + Records(1), 0);
  roster::MarkProjectUpdate(0x001);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  EXPECT_EQ(Read("Q.MAK").find("A.CPP"), std::string::npos);

  std::strcpy(path, "P");
  ASSERT_EQ(LOADPROJECT(path, 0), 1);
  EXPECT_EQ(Records(0), 1);
  EXPECT_EQ(Records(1), 1);
  CANCELCURRENTPROJECT(0);
  EXPECT_EQ(Records(0) + Records(1), 0);
}

// The comments, segments and sections kept from a project's DEF file leave with the project:
// the DEF file written for the next project has none of them.
TEST_F(Project, TheDefFilesKeptLinesLeaveWithTheirProject) {
  ASSERT_TRUE(Create(PTWindowsEXE));
  Write("P.DEF", "; made for P\nNAME P\nSEGMENTS\n  _TEXT CLASS CODE PRELOAD\nSECTIONS\n  .data SHARED\n");
  ADDPROJECTFILE("P.DEF");
  ASSERT_EQ(PARSEDEFFILE("P.DEF"), 1);
  ASSERT_NE(roster::DefComments(), nullptr);
  ASSERT_NE(roster::DefSegments(), nullptr);
  ASSERT_NE(roster::DefSections(), nullptr);
  ASSERT_EQ(CLOSECURRENTPROJECT(0), 1);
  EXPECT_EQ(roster::DefComments(), nullptr);
  EXPECT_EQ(roster::DefSegments(), nullptr);
  EXPECT_EQ(roster::DefSections(), nullptr);

  ASSERT_TRUE(Create(PTWindowsEXE, "Q"));
  roster::MarkProjectUpdate(0x002);
  ASSERT_EQ(UPDATEPROJECT(), 1);
  std::string def = Read("Q.DEF");
  EXPECT_NE(def.find("NAME"), std::string::npos) << def;
  for (const char* gone : {"made for P", "_TEXT", ".data"}) EXPECT_EQ(def.find(gone), std::string::npos) << gone << "\n" << def;
}

// The makefile's "REM Output to" line as the build shows it, read back by the environment.
TEST(OutputDirectoryLine, OnlyTheMakefilesOwnLineGivesTheDirectoryWithItsBackslash) {
  struct Case {
    const char* line;
    int size;
    BOOL result;
    const char* dir;
  };
  const Case cases[] = {
      {"REM Output to obj", 260, TRUE, "obj\\"},
      {"REM Output to C:\\p\\out\\", 260, TRUE, "C:\\p\\out\\"},
      {"REM Output to ", 260, TRUE, ""},          // no output directory: empty, no backslash
      {"REM Output to .", 260, TRUE, ".\\"},
      {"rem Output to obj", 260, FALSE, ""},      // case-sensitive
      {"  REM Output to obj", 260, FALSE, ""},
      {"REM Output obj", 260, FALSE, ""},
      {"REM Output to abcdefgh", 6, TRUE, "abcd\\"},  // cut at size - 2, then the backslash
  };
  for (const Case& c : cases) {
    char out[260];
    std::strcpy(out, "");
    EXPECT_EQ(ExtractOutputDirectoryForKelm(c.line, out, c.size), c.result) << c.line;
    if (c.result) {
      EXPECT_STREQ(out, c.dir) << c.line;
      EXPECT_LT(std::strlen(out), static_cast<std::size_t>(c.size)) << c.line;
    }
  }
  char out[8];
  EXPECT_FALSE(ExtractOutputDirectoryForKelm(nullptr, out, sizeof out));
  EXPECT_FALSE(ExtractOutputDirectoryForKelm("REM Output to x", nullptr, 8));
}

}  // namespace roster_project_test

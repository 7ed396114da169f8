// Path services: quoting, drive and root tests, joining, the Java package helpers, file kinds,
// project names and qualification against the project directory.
#include <gtest/gtest.h>
#include <windows.h>

#include <pf/crt.h>

#include <cstring>
#include <string>

#include "fnamutil.h"
#include "test_files.h"
#include "roster.h"
#include "roster_options.h"
#include "roster_paths.h"

namespace roster_paths_test {

using roster_test_files::Write;

TEST(Paths, QuotingAndDriveTests) {
  const char* a = Quote("C:\\my dir\\a.c");
  EXPECT_STREQ(a, "\"C:\\my dir\\a.c\"");
  Quote("X Y");
  EXPECT_STREQ(a, "\"X Y\"");  // the shared buffer was overwritten
  EXPECT_STREQ(Quote("plain.c"), "plain.c");
  // The result is the quote mark alone or empty text, not the quoted name.
  EXPECT_STREQ(QuoteIfBlank("a b"), "\"");
  EXPECT_STREQ(QuoteIfBlank("ab"), "");

  struct Case {
    const char* path;
    int relative, root;
  };
  // A path with a drive is neither relative nor root, even "C:x" without a backslash, and the same
  // goes for a share. A single leading backslash makes a root path, and empty text counts as
  // relative.
  const Case cases[] = {{"", 1, 0}, {"src\\a.c", 1, 0}, {"\\src", 0, 1}, {"\\\\srv\\share", 0, 0}, {"C:\\x", 0, 0}, {"C:x", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsRelativePath(c.path), c.relative);
    EXPECT_EQ(IsRootPath(c.path), c.root);
  }
  EXPECT_STREQ(SkipDriveSpec("C:\\work"), "\\work");
  // Of a share path, the server name is skipped together with the backslash behind it.
  EXPECT_STREQ(SkipDriveSpec("\\\\srv\\share\\x"), "share\\x");
  EXPECT_EQ(SkipDriveSpec("plain"), nullptr);
  char* joined = nullptr;
  // A root name takes just the drive of the directory: "C:" plus "\lib\a.lib", without "work". The
  // joined name is allocated, so it has to be released with freeMe.
  ASSERT_EQ(AddFilename(&joined, "\\lib\\a.lib", "C:\\work"), 1);
  EXPECT_STREQ(joined, "C:\\lib\\a.lib");
  freeMe(joined);
}

TEST(Paths, JavaPackages) {
  struct Case {
    const char* text;
    int result;
    const char* package;
  };
  // The result is 1 for a package found, 2 when other code comes first or the semicolon is
  // missing, and 0 when there are only comments. Comments nest here, unlike in Java itself;
  // otherwise "still" would be the first word of the second case.
  const Case cases[] = {
      {"/* head */ // line\npackage com.acme;\nclass A {}", 1, "com.acme"},
      {"/* a /* nested */ still */ package x.y; class B{}", 1, "x.y"},
      {"import java.io.*;\npackage a;", 2, ""},
      {"package missing", 2, ""},
      {"// only a comment\n/* and another */", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write("A.java", c.text);
    // The old content shows that a scan without a package empties the buffer.
    char buf[64] = "junk";
    EXPECT_EQ(ScanPackage("A.java", buf, sizeof buf), c.result);
    EXPECT_STREQ(buf, c.package);
  }
  char buf[8];
  EXPECT_EQ(ScanPackage("NOFILE.java", buf, sizeof buf), 5);
  EXPECT_EQ(ScanPackage(nullptr, buf, sizeof buf), 3);

  char root[260];
  // 2 means that the directories match the package, 1 that they do not. The root is cut by the
  // number of package parts either way, so org\acme is dropped like com\acme. Three parts against
  // the single directory "a" leave empty text.
  EXPECT_EQ(PackageRootDirectory("C:\\src\\com\\acme\\A.java", "com.acme", root), 2);
  EXPECT_STREQ(root, "c:\\src");
  EXPECT_EQ(PackageRootDirectory("C:\\src\\org\\acme\\A.java", "com.acme", root), 1);
  EXPECT_STREQ(root, "c:\\src");
  EXPECT_EQ(PackageRootDirectory("C:\\a\\A.java", "x.y.z", root), 1);
  EXPECT_STREQ(root, "");
}

TEST(Paths, FileKinds) {
  struct Case {
    const char* name;
    int source, input, header, output, bin, src, editable;
    const char* kind;
  };
  // The extension after the last dot decides, whatever its case. The kinds overlap and are not
  // derived from each other: x.h is both source and header, x.hp only a header, and x.cc is
  // compiler input but no source file.
  const Case cases[] = {
      {"a.b.CPP", 1, 1, 0, 0, 0, 0, 1, ""}, {"x.cc", 0, 1, 0, 0, 0, 0, 1, ""},   {"x.hp", 0, 0, 1, 0, 0, 0, 1, ""},
      {"x.h", 1, 0, 1, 0, 0, 0, 1, ""},     {"x.obj", 0, 0, 0, 1, 0, 0, 0, ""},  {"A.Class", 0, 0, 0, 1, 0, 0, 0, ""},
      {"x.ico", 0, 0, 0, 0, 1, 0, 0, "icon"}, {"x.cur", 0, 0, 0, 0, 1, 0, 0, "cursor"}, {"x.bmp", 0, 0, 0, 0, 1, 0, 0, "bitmap"},
      {"x.dlg", 1, 0, 0, 0, 0, 1, 1, "dialog"}, {"x.rc2", 0, 0, 0, 0, 0, 1, 1, ""}, {"x.RES", 0, 0, 0, 0, 1, 0, 0, ""},
      {"noext", 0, 0, 0, 0, 0, 0, 1, ""},   {"x.java", 1, 1, 0, 0, 0, 0, 1, ""}, {"x.prj", 0, 0, 0, 0, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ISASOURCEFILE(c.name), c.source);
    EXPECT_EQ(ISACOMPILERINPUTFILE(c.name), c.input);
    EXPECT_EQ(ISAHEADERFILE(c.name), c.header);
    EXPECT_EQ(ISACOMPILEROUTPUTFILE(c.name), c.output);
    EXPECT_EQ(ISBINRESOURCEITEM(c.name), c.bin);
    EXPECT_EQ(ISSRCRESOURCEITEM(c.name), c.src);
    EXPECT_EQ(ISANEDITABLEFILE(c.name), c.editable);
    EXPECT_STREQ(RESKIND(c.name), c.kind);
  }
  EXPECT_EQ(EXTCMPI("a.b.cpp", ".CPP"), 0);
  EXPECT_EQ(EXTCMPI("noext", ".CPP"), -1);
  char n[260] = "dir.x\\file.c";
  REPLACEEXT(n, ".obj");
  EXPECT_STREQ(n, "dir.x\\file.obj");
  // The name is cut in place, and the return value is the removed extension without its dot.
  EXPECT_STREQ(RemoveFileExtension(n), "obj");
  EXPECT_STREQ(n, "dir.x\\file");
  // The one dot left belongs to the directory, so the base name has to be looked for behind the
  // last backslash.
  EXPECT_STREQ(BASEOF(n), "file");
}

TEST(Paths, ProjectNamesAndQualification) {
  roster::SetProjectFile("D:\\work\\P.PRJ");
  char buf[260];
  GETPROJECTNAME(buf);
  EXPECT_STREQ(buf, "P");
  EXPECT_STREQ(GETPROJECTDIRECTORY(), "D:\\work\\");
  // A root name takes only the drive of the project directory; a relative one is put below it and
  // its ".." is resolved.
  QUALIFYFILENAME("\\inc\\a.h", buf);
  EXPECT_STREQ(buf, "D:\\inc\\a.h");
  QUALIFYFILENAME("src\\..\\a.c", buf);
  EXPECT_STREQ(buf, "D:\\work\\a.c");
  // The project directory is taken off the front and the rest is kept as written, with or without
  // a final backslash. A name that is already relative stays as it is.
  char rel[260] = "D:\\work\\sub\\";
  EXPECT_STREQ(RELATIVEBASE(rel), "sub\\");
  std::strcpy(rel, "D:\\work\\sub");
  EXPECT_STREQ(RELATIVEBASE(rel), "sub");
  std::strcpy(rel, "lib\\x.lib");
  EXPECT_STREQ(RELATIVEBASE(rel), "lib\\x.lib");

  struct Case {
    int type, model;
    const char *exe, *dll, *exeOrCom;
  };
  // For type 6 the memory model decides between the two program names: model 0 gives a COM file,
  // model 1 an EXE file.
  const Case cases[] = {{2, 11, "D:\\work\\P.EXE", "", "D:\\work\\P.EXE"},
                        {3, 11, "", "D:\\work\\P.DLL", ""},
                        {6, 0, "", "", "D:\\work\\P.COM"},
                        {6, 1, "D:\\work\\P.EXE", "", "D:\\work\\P.EXE"},
                        {7, 0, "", "", "D:\\work\\P.COM"},
                        {13, 11, "", "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SETPROJECTOPTIONS(c.type, 0);
    // This must follow the reset, which sets the model itself: type 6 starts with model 1, so its
    // COM case needs the 0 written here.
    const_cast<tagALL_OPT*>(static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS()))->model.memoryModel = c.model;
    GETEXENAME(buf);
    EXPECT_STREQ(buf, c.exe);
    GETDLLNAME(buf);
    EXPECT_STREQ(buf, c.dll);
    GETEXEORCOMNAME(buf);
    EXPECT_STREQ(buf, c.exeOrCom);
  }
  SETPROJECTOPTIONS(2, 0);
  // Leading blanks are skipped, and a relative target directory is taken below the project
  // directory.
  GETPROJECTALLVAROPTIONS()->SetText(varopt::kTargetDir, "  bin");
  GETEXENAME(buf);
  EXPECT_STREQ(buf, "D:\\work\\bin\\P.EXE");
  GETPROJECTALLVAROPTIONS()->SetText(varopt::kOutputDir, "obj");
  // The output directory gets its final backslash but, unlike the target name above, is not
  // qualified.
  EXPECT_STREQ(GETOUTPUTDIRECTORY(), "obj\\");
  EXPECT_STREQ(GETPRECOMPHEADERDIRECTORY(), "");  // precompiled headers are off
  roster::SetProjectFile(nullptr);
  GETEXENAME(buf);
  EXPECT_STREQ(buf, "");
}

TEST(Paths, DirectoriesAndFiles) {
  CreateDirectoryA("SUB", nullptr);
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  std::string sub = std::string(cwd) + "\\SUB\\";
  EXPECT_EQ(CHDRIVEANDDIR(sub.c_str()), 1);
  char now[MAX_PATH];
  GetCurrentDirectoryA(sizeof now, now);
  EXPECT_EQ(std::string(now) + "\\", sub);
  // An impossible drive and empty text are both refused.
  EXPECT_EQ(CHDRIVEANDDIR("1:\\x"), 0);
  EXPECT_EQ(CHDRIVEANDDIR(""), 0);
  EXPECT_EQ(CHDRIVEANDDIR(cwd), 1);
  EXPECT_EQ(SetFileLengthToZero("Z.TXT"), 1);
  EXPECT_EQ(FileReallyExists("Z.TXT"), 1);
  EXPECT_EQ(FileReallyExists("NONE.TXT"), 0);
  EXPECT_NE(GETTIMESTAMP("Z.TXT"), 0u);
  EXPECT_EQ(GETTIMESTAMP("NONE.TXT"), 0u);
  char found[260];
  ASSERT_EQ(FINDFILE("Z.TXT", found), 1);
  EXPECT_EQ(std::string(found), std::string(cwd) + "\\Z.TXT");
  // Without PATH the other variables and the Windows directory are not searched.
  char saved[4096];
  // PATH belongs to the whole process, so it is saved here and put back at the end if it was set.
  DWORD n = GetEnvironmentVariableA("PATH", saved, sizeof saved);
  SetEnvironmentVariableA("PATH", nullptr);
  SetEnvironmentVariableA("DPATH", "SUB");
  Write("SUB\\ONLY.TXT", "x");
  EXPECT_EQ(FINDFILE("ONLY.TXT", found), 0);
  // The same file is now found, so the miss above came from the absent PATH and not from the file.
  SetEnvironmentVariableA("PATH", "SUB");
  EXPECT_EQ(FINDFILE("ONLY.TXT", found), 1);
  if (n) SetEnvironmentVariableA("PATH", saved);
  // The second run time is not loaded by a bare name; here there is none.
  EXPECT_FALSE(roster::SecondRuntimeLoaded());
}

}  // namespace roster_paths_test

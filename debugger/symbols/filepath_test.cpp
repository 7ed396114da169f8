// The file search: the order of places, the log line, the directory lists and the file kinds.
#include "sym/filepath.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include "dbg/kernel.h"
#include "cexpr_env.h"

namespace {

// Runs the file searches in a small directory tree under the temporary directory, where files of
// the same name in different places show which place was tried first. SetUp changes the current
// directory, empties PATH, removes DPATH and clears the search directories, so that the machine's
// own settings do not affect the results. Console output is collected in log to check the search's
// log line. TearDown puts the directory and PATH back for the tests that follow; the name and list
// helpers are tested without this fixture.
class FileSearch : public ::testing::Test {
 protected:
  std::string base, cwd, log;
  char oldDir[MAX_PATH] = "";
  std::string oldPath;
  void SetUp() override {
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    base = std::string(tmp) + "fpath-" + std::to_string(GetCurrentProcessId()) + "\\";
    cwd = base + "cwd\\";
    CreateDirectoryA(base.c_str(), nullptr);
    CreateDirectoryA(cwd.c_str(), nullptr);
    CreateDirectoryA((base + "a").c_str(), nullptr);
    CreateDirectoryA((base + "b").c_str(), nullptr);
    GetCurrentDirectoryA(sizeof oldDir, oldDir);
    // FindFile opens the bare name relative to the current directory, so that has to be one the
    // test controls.
    SetCurrentDirectoryA(cwd.c_str());
    char p[4096] = "";
    GetEnvironmentVariableA("PATH", p, sizeof p);
    oldPath = p;
    SetEnvironmentVariableA("PATH", "");
    SetEnvironmentVariableA("DPATH", nullptr);
    // Only the low byte is the character, and 30 ends a line; it is kept as a newline.
    dbg::TargetOps.putChar = [this](uint32_t ch) { log += (ch & 0xFF) == 30 ? '\n' : char(ch & 0xFF); };
    FilePath::ClearSearchDirs();
  }
  void TearDown() override {
    SetCurrentDirectoryA(oldDir);
    SetEnvironmentVariableA("PATH", oldPath.c_str());
    SetEnvironmentVariableA("DPATH", nullptr);
    // Deleting a file that this test did not make just fails, so one list serves all the tests.
    for (const char* f : {"a\\X.C", "b\\X.C", "b\\Y.DLL", "cwd\\MAIN.EXE"}) DeleteFileA((base + f).c_str());
  }
  // An empty file is enough, since the searches only open it. The handle is opened without sharing
  // and has to be closed before a search can open the file.
  void Make(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    CloseHandle(h);
  }
  struct Found {
    bool found;
    std::string path;
  };
  // Passes each text with the index of its last character, so an empty dirs goes in as -1.
  Found Find(const std::string& label, const std::string& dirs, const std::string& name, const char* ext) {
    char out[MAX_PATH];
    FileIO::FileRec* f = nullptr;
    bool found = false;
    FilePath::FindFile(int(label.size()) - 1, label.c_str(), int(dirs.size()) - 1, dirs.c_str(),
                       int(name.size()) - 1, name.c_str(), int(strlen(ext)) - 1, ext, sizeof out - 1, out, &f,
                       false, &found);
    // The flag and the record have to agree, whether or not the file was found.
    EXPECT_EQ(found, f != nullptr);
    bool ok = false;
    if (f) FileIO::Close(f, &ok);
    return {found, out};
  }
};

TEST_F(FileSearch, ProgramBesideTheDebuggerIsFoundAfterTheOtherPlacesAndLogged) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string dir(self);
  dir = dir.substr(0, dir.rfind('\\'));
  std::string beside = dir + "\\MAIN.EXE";
  Make(beside);
  char out[MAX_PATH];
  FileIO::FileRec* f = nullptr;
  bool found = false;
  // 3 is the last index of "MAIN" and kind 0 is EXE, so the name searched for becomes MAIN.EXE.
  FilePath::FindByKind(3, "MAIN", 0, sizeof out - 1, out, &f, &found);
  bool ok = false;
  if (f) FileIO::Close(f, &ok);
  // Deleted before the assertion, because a failure there would return early and leave the file
  // beside the program, where TearDown does not look.
  DeleteFileA(beside.c_str());
  ASSERT_TRUE(found);
  EXPECT_EQ(std::string(out), beside);
  // "EXE file of MAIN" has 16 characters, so six blanks fill it up to 22.
  EXPECT_EQ(log, "-- EXE file of MAIN      " " : " + beside + "\n");

  // Not there any more: nothing open, an empty path, and the log says so.
  log.clear();
  // A pointer that is not null shows that the failed search itself clears it.
  f = reinterpret_cast<FileIO::FileRec*>(1);
  FilePath::FindByKind(3, "MAIN", 0, sizeof out - 1, out, &f, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(f, nullptr);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(log, "-- EXE file of MAIN      " " : File not found\n");
}

TEST_F(FileSearch, OrderOfPlaces) {
  // A name with a directory that is missing there falls back to the bare name in the current one.
  Make(cwd + "MAIN.EXE");
  Found r = Find("prog", "", "C:\\NOWHERE\\X\\MAIN.EXE", "EXE");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.path, "MAIN.EXE");

  // Without a directory the first candidate is the list joined directly to the name.
  Make(base + "a\\X.C");
  Make(base + "b\\X.C");
  // The leading semicolon is dropped and "X" gets the extension C.
  r = Find("src", ";" + base + "b\\", "X", "C");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.path, base + "b\\X.C");

  // DPATH comes before PATH, and a directory is joined with a backslash.
  SetEnvironmentVariableA("DPATH", (";" + base + "a;" + base + "b").c_str());
  SetEnvironmentVariableA("PATH", (base + "b").c_str());
  r = Find("src", "", "X.C", "C");
  EXPECT_EQ(r.path, base + "a\\X.C");
  SetEnvironmentVariableA("DPATH", nullptr);
  r = Find("src", "", "X.C", "C");
  EXPECT_EQ(r.path, base + "b\\X.C");

  // The existence checks along the lists.
  Make(base + "b\\Y.DLL");
  EXPECT_TRUE(FilePath::ExistsOnPath(4, "Y.DLL"));
  // An empty name, passed with -1, counts as found.
  EXPECT_TRUE(FilePath::ExistsOnPath(-1, ""));
  EXPECT_FALSE(FilePath::ExistsOnPath(4, "Z.DLL"));
  // Found in the current directory, where the file made at the start of this test still is.
  EXPECT_TRUE(FilePath::Exists(7, "MAIN.EXE"));
  char out[MAX_PATH];
  bool found = false;
  // One entry lacks the final backslash and the other has it; the path found must hold just one
  // before the name.
  std::string list = base + "a;" + base + "b\\";
  FilePath::SearchList(4, "Y.DLL", int(list.size()) - 1, list.c_str(), sizeof out - 1, out, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(std::string(out), base + "b\\Y.DLL");
  FilePath::SearchList(4, "Q.DLL", int(list.size()) - 1, list.c_str(), sizeof out - 1, out, &found);
  EXPECT_FALSE(found);
  EXPECT_STREQ(out, "");
  // PATH still names directory b from the DPATH check above.
  FilePath::SearchEnvPath(4, "Y.DLL", "PATH", sizeof out - 1, out, &found);
  EXPECT_TRUE(found);
}

TEST(FileNames, ExtensionsListsAndKinds) {
  struct Case {
    const char* name;
    // The dot counts only within the last four characters, not at index 0, and only in names of at
    // least three characters: "MN." passes while "M." does not.
    bool has;
  } cases[] = {{"A.B", true}, {"AB", false}, {"ABCDE.FGHI", false}, {"AB.CDE", true},
               {".AB", false}, {"DIR.X\\MAIN", false}, {"MN.", true}, {"M.", false}};
  for (const Case& c : cases)
    EXPECT_EQ(FilePath::HasExtension(int(strlen(c.name)) - 1, c.name), c.has) << c.name;

  char list[32] = ";;C:\\A;;C:\\BB;";
  char dir[4];
  // The first entry is "C:\A". The four-byte buffer holds three of its characters, yet the whole
  // entry is taken off the list.
  EXPECT_TRUE(FilePath::NextDir(3, dir, 31, list));
  EXPECT_STREQ(dir, "C:\\");  // cut to the out buffer
  EXPECT_STREQ(list, ";;C:\\BB;");
  EXPECT_TRUE(FilePath::NextDir(3, dir, 31, list));
  EXPECT_STREQ(list, ";");
  // Only a semicolon is left, which is no entry.
  EXPECT_FALSE(FilePath::NextDir(3, dir, 31, list));

  int pos = -1;
  EXPECT_TRUE(FilePath::LastBackslash("C:\\X\\M.C", &pos));
  EXPECT_EQ(pos, 4);
  EXPECT_FALSE(FilePath::LastBackslash("M.C", &pos));
  EXPECT_STREQ(FilePath::KindExtension(0), "EXE");
  EXPECT_STREQ(FilePath::KindExtension(10), "KED");
  EXPECT_STREQ(FilePath::KindExtension(12), "CXX");
  // 13 is the first number past the table.
  EXPECT_STREQ(FilePath::KindExtension(13), "");

  // Starts with text in it so that the check below shows GetEnv emptying the buffer for a variable
  // that is not set, for which it answers true.
  char v[5] = "old";
  SetEnvironmentVariableA("FPATH_PROBE", nullptr);
  EXPECT_TRUE(CExpr::GetEnv("FPATH_PROBE", 4, v));
  EXPECT_STREQ(v, "");
  SetEnvironmentVariableA("FPATH_PROBE", "C:\\LONGER");
  EXPECT_FALSE(CExpr::GetEnv("FPATH_PROBE", 4, v));
  EXPECT_STREQ(v, "C:\\L");  // four characters and the terminator
  SetEnvironmentVariableA("FPATH_PROBE", nullptr);

  MemBlock::Init();
  const MemBlock::Procs& m = MemBlock::Installed();
  void* b = m.allocate(16);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(m.lock(b), b);
  EXPECT_TRUE(m.check(b));
  // Takes the pointer's address because it also sets the pointer to null.
  m.free(&b);
  EXPECT_EQ(b, nullptr);
}

}  // namespace

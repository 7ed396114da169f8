// Project files someone else made name the project's option and module-definition files: opening,
// updating and closing such a project never writes, renames or deletes a file outside its folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "roster.h"
#include "roster_paths.h"
#include "test_files.h"

namespace roster_hostile_test {

using roster_test_files::Read;
using roster_test_files::Write;

// Project files whose option or definition name leads out of the project's folder are loaded,
// updated and closed, and the folder tree must list the same afterwards. Message boxes are
// diverted to Box, which stores their text here and answers IDOK so that no dialog waits for a
// user. A last project with plain names must open, which shows that the refusals come from the
// names.
std::vector<std::string> g_boxes;
int Box(const char* text, const char*, UINT) {
  g_boxes.push_back(text);
  return IDOK;
}
void Quiet(const char*, int) {}

// Every file under `dir` with its size and write time, by path.
void Listing(const std::string& dir, std::map<std::string, std::string>* out) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = fd.cFileName;
    // Without this skip the recursion would enter the same folder again, or climb to its parent.
    if (name == "." || name == "..") continue;
    std::string path = dir + "\\" + name;
    // Folders are entered but not recorded. A file's entry joins the low halves of its size and
    // write time with its first 16 bytes, so a rewrite of equal length can still show.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Listing(path, out);
    } else {
      (*out)[path] = std::to_string(fd.nFileSizeLow) + " " + std::to_string(fd.ftLastWriteTime.dwLowDateTime) + " " +
                     Read(path.c_str()).substr(0, 16);
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

TEST(HostileProjectNames, OptionAndDefinitionNamesOutsideTheFolderAreRefusedBeforeAnythingIsWritten) {
  char home[MAX_PATH];
  GetCurrentDirectoryA(sizeof home, home);
  CreateDirectoryA("hostile", nullptr);
  CreateDirectoryA("hostile\\proj", nullptr);
  CreateDirectoryA("hostile\\other", nullptr);
  char root[MAX_PATH];
  // The full path is taken while the starting folder is current, because the loop runs from
  // hostile\proj and lists the tree from there.
  GetFullPathNameA("hostile", sizeof root, root, nullptr);
  const std::string other = std::string(root) + "\\other";
  Write("hostile\\other\\VICTIM.OPT", "the user's own file");
  Write("hostile\\other\\REPORT.TXT", "another file of the user");
  Write("hostile\\proj\\A.C", "int main(void) { return 0; }\n");
  roster::SetBoxHook(Box);
  roster::SetStatusHook(Quiet);
  struct Case {
    const char* what;
    std::string option, def;
  } cases[] = {
      {"an option file up and over", "..\\other\\EVIL.OPN", "P.DEF"},
      {"a legacy option file of the user by its full path", other + "\\VICTIM.OPT", "P.DEF"},
      {"a file of the user that is no option file", "REPORT.TXT", "P.DEF"},
      {"a folder from the drive's root", "\\other\\X.OPN", "P.DEF"},
      {"a drive", "C:X.OPN", "P.DEF"},
      {"a device", "NUL.OPN", "P.DEF"},
      {"forward slashes", "../other/Y.OPN", "P.DEF"},
      {"a definition file elsewhere", "P.OPN", "..\\other\\D.DEF"},
  };
  SetCurrentDirectoryA("hostile\\proj");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_boxes.clear();
    std::map<std::string, std::string> before, after;
    // Listing only sets keys, so the second call below replaces the entry for P.PRJ and `before`
    // describes the tree with this case's project file in place.
    Listing(root, &before);
    char full[MAX_PATH];
    GetFullPathNameA("P.PRJ", sizeof full, full, nullptr);
    // Only the third line, the option file, and the fifth, the definition file, differ between
    // cases.
    Write("P.PRJ", "82572\n" + std::string(full) + "\n" + c.option + "\nnovcs\n" + c.def + "\n2\n0\n0 0 0 0 0 \"A.C\" \"\"\n");
    Listing(root, &before);
    char path[MAX_PATH];
    std::strcpy(path, full);
    EXPECT_EQ(LOADPROJECT(path, 0), 0);
    // Updating and closing run even though the load was refused, since these steps must leave the
    // disk alone as well.
    UPDATEPROJECT();
    CANCELCURRENTPROJECT(0);
    Listing(root, &after);
    EXPECT_EQ(after, before);
    // This has to stop the test when it fails, because the next line reads element 0.
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_NE(g_boxes[0].find("Invalid project file"), std::string::npos) << g_boxes[0];
  }
  // A plain name of the project's folder opens.
  char full[MAX_PATH];
  GetFullPathNameA("P.PRJ", sizeof full, full, nullptr);
  Write("P.PRJ", "82572\n" + std::string(full) + "\nP.OPN\nnovcs\nP.DEF\n2\n0\n0 0 0 0 0 \"A.C\" \"\"\n");
  char path[MAX_PATH];
  std::strcpy(path, full);
  EXPECT_EQ(LOADPROJECT(path, 0), 1);
  CANCELCURRENTPROJECT(0);
  EXPECT_EQ(Read("..\\other\\VICTIM.OPT"), "the user's own file");
  roster::SetBoxHook(nullptr);
  roster::SetStatusHook(nullptr);
  // The current folder and both hooks belong to the whole process, so they are put back for the
  // tests that follow.
  SetCurrentDirectoryA(home);
}

}  // namespace roster_hostile_test

// Directory listings in dialogs: DlgDirListA fills a list box from a pattern and a folder, and
// DlgDirSelectExA reads the chosen entry back as a file, folder or drive name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "pftest.h"

namespace {

class DlgDir : public dlgtest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    GetCurrentDirectoryA(sizeof saved_, saved_);
    box_ = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 100, 20, owner_, reinterpret_cast<HMENU>(7), nullptr,
                           nullptr);
    list_ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_SORT, 0, 20, 100, 200, owner_,
                            reinterpret_cast<HMENU>(8), nullptr, nullptr);
    dir_.write("one.c", "x");
    dir_.write("two.C", "x");
    dir_.write("notes.txt", "x");
    dir_.write("sub/three.c", "x");
  }
  void TearDown() override {
    SetCurrentDirectoryA(saved_);
    DialogTest::TearDown();
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    const int n = int(SendMessageA(list_, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[300] = {};
      SendMessageA(list_, LB_GETTEXT, WPARAM(i), LPARAM(text));
      out.push_back(text);
    }
    return out;
  }
  std::string Shown() const {
    char text[300] = {};
    GetWindowTextA(box_, text, sizeof text);
    return text;
  }
  // The entries without the drives, which depend on the machine's drive table.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const std::string& e : Entries())
      if (e.rfind("[-", 0) != 0) out.push_back(e);
    return out;
  }

  pftest::TempDir dir_;
  HWND box_ = nullptr, list_ = nullptr;
  char saved_[MAX_PATH + 1] = {};
};

TEST_F(DlgDir, APatternWithAFolderChangesThereAndListsFilesFoldersAndDrives) {
  char spec[MAX_PATH] = {};
  const std::string given = dir_.win("*.C");
  std::snprintf(spec, sizeof spec, "%s", given.c_str());
  ASSERT_NE(DlgDirListA(owner_, spec, 8, 7, 0x4011), 0);
  EXPECT_STREQ(spec, "*.C");  // the folder part taken off
  EXPECT_EQ(Shown(), dir_.win());
  // Names match without case; the folders come with the files, the drives after them.
  EXPECT_EQ(Files(), (std::vector<std::string>{"[..]", "[sub]", "one.c", "two.C"}));
  bool drive = false;
  for (const std::string& e : Entries()) drive = drive || e == "[-c-]";
  EXPECT_TRUE(drive);

  // Later lists are of the current folder: a plain pattern, then a folder named alone.
  std::snprintf(spec, sizeof spec, "*.txt");
  ASSERT_NE(DlgDirListA(owner_, spec, 8, 7, 0), 0);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"notes.txt"}));
  std::snprintf(spec, sizeof spec, "sub");
  ASSERT_NE(DlgDirListA(owner_, spec, 8, 7, DDL_DIRECTORY), 0);
  EXPECT_STREQ(spec, "*.*");
  EXPECT_EQ(Shown(), dir_.win("sub"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"[..]", "three.c"}));
}

TEST_F(DlgDir, AMissingFolderFailsAndLeavesEverythingAsItWas) {
  char spec[MAX_PATH] = {};
  std::snprintf(spec, sizeof spec, "%s", dir_.win("nowhere\\*.c").c_str());
  const std::string before = spec;
  SendMessageA(list_, LB_ADDSTRING, 0, LPARAM("kept"));
  char current[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_EQ(DlgDirListA(owner_, spec, 8, 7, 0x4011), 0);
  EXPECT_EQ(spec, before);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"kept"}));
  char after[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof after, after);
  EXPECT_STREQ(after, current);
}

TEST_F(DlgDir, TheSelectionReadsBackAsAFileAFolderOrADrive) {
  struct Case {
    const char* entry;
    const char* name;
    BOOL folder;
  } cases[] = {{"one.c", "one.c", FALSE}, {"[sub]", "sub\\", TRUE}, {"[..]", "..\\", TRUE}, {"[-c-]", "c:", TRUE}};
  for (const Case& c : cases) {
    SendMessageA(list_, LB_RESETCONTENT, 0, 0);
    SendMessageA(list_, LB_ADDSTRING, 0, LPARAM(c.entry));
    SendMessageA(list_, LB_SETCURSEL, 0, 0);
    char out[40] = "garbage";
    EXPECT_EQ(DlgDirSelectExA(owner_, out, sizeof out, 8), c.folder) << c.entry;
    EXPECT_STREQ(out, c.name) << c.entry;
  }
  // A short buffer keeps what fits; no selection gives an empty name.
  char out[2] = {};
  DlgDirSelectExA(owner_, out, sizeof out, 8);
  EXPECT_STREQ(out, "c");
  SendMessageA(list_, LB_SETCURSEL, WPARAM(-1), 0);
  char none[8] = "x";
  EXPECT_FALSE(DlgDirSelectExA(owner_, none, sizeof none, 8));
  EXPECT_STREQ(none, "");
}

}  // namespace

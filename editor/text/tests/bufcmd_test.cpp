// The buffer commands' open by its flags: the open dialog instead of creation, the question
// before creating a missing file, invalid and missing names, binary files refused by extension or
// by the first line's bytes, open buffers found without loading, and the file history.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "edbufcmd.h"
#include "editprompt.h"
#include "filekinds.h"
#include "linesrv.h"
#include "pftest.h"

namespace bufcmdtest {

class OpenPrompts final : public iEditPrompts {
 public:
  OpenPrompts() : m_previous(SetEditPrompts(this)) {}
  ~OpenPrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string& text, UINT) override { log.push_back("message: " + text); }
  bool AskYesNo(const std::string& text) override {
    log.push_back("question: " + text);
    return yes;
  }
  void Beep(UINT) override {}
  void PaneMessage(const std::string&) override {}
  std::vector<std::string> log;
  bool yes = false;

 private:
  iEditPrompts* m_previous;
};

class BufferOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    m_oldDir = cwd;
    SetCurrentDirectoryA(dir.win().c_str());
    edbufcmd::SetBinaryExtensionTest(&IsBinaryFileExt);
    edbufcmd::SetOpenDialog([this](const std::string& preset, std::string* chosen) {
      dialogs.push_back(preset);
      *chosen = dialogAnswer;
      return !dialogCancels;
    });
  }
  void TearDown() override {
    edbufcmd::SetOpenDialog(nullptr);
    SetCurrentDirectoryA(m_oldDir.c_str());
  }
  // Opens and lets go of the buffer at once; answers the result.
  int32_t Open(const std::string& name, uint32_t flags, std::string* full = nullptr) {
    cEditBuffer* buffer = nullptr;
    std::string path;
    int32_t r = edbufcmd::OpenBuffer(name, flags, &buffer, &path);
    if (buffer) linesrv::ReleaseBuffer(buffer);
    if (full) *full = path;
    return r;
  }
  pftest::TempDir dir;
  OpenPrompts prompts;
  std::vector<std::string> dialogs;
  std::string dialogAnswer;
  bool dialogCancels = false;

 private:
  std::string m_oldDir;
};

TEST_F(BufferOpen, FlagsDecideWhatAMissingOrRefusedFileGives) {
  dir.write("text.cpp", "int x;\r\n");
  dir.write("x.obj", "plain text\r\n");
  dir.write("ctl.cpp", "a\x01" "b\r\n");
  dir.write("later.cpp", "ab\r\n\x01\x02\r\n");
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t result;
    const char* said;  // what the user was told or asked, "" for nothing
  } cases[] = {
      {"missing.cpp", 0x001, edbufcmd::kOpenFailed, ""},
      {"missing.cpp", 0x041, edbufcmd::kOpenFailed, "message: File \"missing.cpp\" not found."},
      {"x.cpp", 0x061, edbufcmd::kOpenDeclined, "question: File \"x.cpp\" not found; create?"},
      {"a|b.cpp", 0x005, edbufcmd::kOpenBadFile, "message: \"a|b.cpp\" is an invalid filename."},
      {"x.obj", 0x201, edbufcmd::kOpenBadFile, "message: The file %DIR%\\x.obj is probably not a text file."},
      {"x.obj", 0x001, edbufcmd::kOpenBadFile, ""},
      {"ctl.cpp", 0x201, edbufcmd::kOpenBadFile, "message: The file %DIR%\\ctl.cpp is probably not a text file."},
      {"ctl.cpp", 0x101, edbufcmd::kOpenOk, ""},
      {"later.cpp", 0x201, edbufcmd::kOpenOk, ""},
      {"text.cpp", 0x000, edbufcmd::kOpenFailed, ""},
      {"text.cpp", 0x001, edbufcmd::kOpenOk, ""},
  };
  for (const Case& c : cases) {
    prompts.log.clear();
    EXPECT_EQ(Open(c.name, c.flags), c.result) << c.name << " 0x" << std::hex << c.flags;
    std::string said = c.said;
    if (std::size_t at = said.find("%DIR%"); at != std::string::npos) said.replace(at, 5, dir.win());
    EXPECT_EQ(prompts.log.empty() ? "" : prompts.log.front(), said) << c.name;
    EXPECT_EQ(linesrv::OpenBufferCount(), 0) << "a refused or released open leaves no buffer: " << c.name;
  }
  EXPECT_TRUE(dialogs.empty());
  EXPECT_FALSE(dir.exists("x.cpp")) << "declining creates nothing";
}

TEST_F(BufferOpen, DialogInsteadOfCreationAndTheAnsweredCreation) {
  // 0x34F offers the open dialog for a missing file and never asks to create it.
  dialogCancels = true;
  EXPECT_EQ(Open("gone.cpp", 0x34F), edbufcmd::kOpenFailed);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0], "gone.cpp");
  EXPECT_TRUE(prompts.log.empty());
  // The file chosen in the dialog is opened in its place.
  dir.write("chosen.cpp", "x\r\n");
  dialogCancels = false;
  dialogAnswer = dir.win("chosen.cpp");
  std::string full;
  EXPECT_EQ(Open("gone.cpp", 0x34F, &full), edbufcmd::kOpenOk);
  EXPECT_EQ(full, dir.win("chosen.cpp"));
  // A dialog that answers without a name is reported.
  dialogAnswer.clear();
  EXPECT_EQ(Open("gone.cpp", 0x34F), edbufcmd::kOpenFailed);
  ASSERT_FALSE(prompts.log.empty());
  EXPECT_NE(prompts.log.back().find("retrieving the selected file name"), std::string::npos);

  // Without a file dialog installed, the offered dialog counts as cancelled.
  edbufcmd::SetOpenDialog(nullptr);
  prompts.log.clear();
  EXPECT_EQ(Open("gone.cpp", 0x34F), edbufcmd::kOpenFailed);
  EXPECT_TRUE(prompts.log.empty());

  // Yes to the question makes an empty buffer of one line, nothing on disk until it is saved.
  prompts.yes = true;
  cEditBuffer* buffer = nullptr;
  EXPECT_EQ(edbufcmd::OpenBuffer("new.cpp", 0x061, &buffer, &full), edbufcmd::kOpenOk);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->Lines().Count(), 1u);
  EXPECT_FALSE(dir.exists("new.cpp"));
  // Flags 0 find the open buffer without loading anything.
  cEditBuffer* again = nullptr;
  EXPECT_EQ(edbufcmd::OpenBuffer("new.cpp", 0, &again, &full), edbufcmd::kOpenOk);
  EXPECT_EQ(again, buffer);
  linesrv::ReleaseBuffer(again);
  linesrv::ReleaseBuffer(buffer);
  EXPECT_EQ(linesrv::OpenBufferCount(), 0);
}

TEST_F(BufferOpen, RememberedFilesGoFirstInTheHistorySection) {
  const std::string ini = dir.win("quill.ini");
  edbufcmd::SetHistoryIniFile(ini);
  dir.write("one.cpp", "1\r\n");
  dir.write("two.cpp", "2\r\n");
  ASSERT_EQ(Open("one.cpp", 0x401), edbufcmd::kOpenOk);
  ASSERT_EQ(Open("two.cpp", 0x401), edbufcmd::kOpenOk);
  ASSERT_EQ(Open("ONE.CPP", 0x401), edbufcmd::kOpenOk);
  ASSERT_EQ(Open("two.cpp", 0x001), edbufcmd::kOpenOk);  // not remembered
  char item[MAX_PATH];
  GetPrivateProfileStringA("HistoryTextFile", "Item0", "", item, sizeof item, ini.c_str());
  EXPECT_EQ(_stricmp(item, dir.win("one.cpp").c_str()), 0) << item;
  GetPrivateProfileStringA("HistoryTextFile", "Item1", "", item, sizeof item, ini.c_str());
  EXPECT_EQ(_stricmp(item, dir.win("two.cpp").c_str()), 0) << item;
  GetPrivateProfileStringA("HistoryTextFile", "Item2", "", item, sizeof item, ini.c_str());
  EXPECT_STREQ(item, "") << "each file once";
  edbufcmd::SetHistoryIniFile("quill.ini");
}

}  // namespace bufcmdtest

// The common-dialog helpers: the error codes' messages, filters from the string table (a too long
// one gives the message and no filter), and the open-file dialogs as the user meets them: a
// program must exist ("Load" refuses a missing name), a log may be new, a cancel shows nothing and
// leaves the caller's path alone; the chosen directory is remembered.
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "childwin.h"
#include "commondlg.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pftest.h"

namespace {

using namespace atrium;

TEST(CommonDialogErrors, CodesGiveTheirMessages) {
  struct Case {
    DWORD code;
    int id;
    const char* text;  // null: not checked
  };
  const Case cases[] = {
      {0, 0, nullptr},  // a plain cancel
      {0xFFFF, 1, "Creation of CD failed on call to DialogBox()"},
      {1, 2, "Invalid structure size passed to CD"},
      {11, 12, "No hook function passed to CD but ENABLEHOOK\n\r was passed as a flag"},
      {12, 0, nullptr},
      {0x1001, 13, "Failure setting up resources for CD"},
      {0x100B, 23, "Printer not found"},
      {0x100C, 0, nullptr},
      {0x2001, 24, "No fonts exist"},
      {0x2002, 0, nullptr},
      {0x3001, 25, "Failure subclassing during initialization of CD"},
      {0x3003, 27, "Buffer passed to CD too small to accomodate string"},
      {0x3004, 0, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommonDlg::ErrorStringId(c.code), c.id) << std::hex << c.code;
    if (c.text) {
      EXPECT_EQ(CommonDlg::String(c.id), c.text) << std::hex << c.code;
    }
  }
  // A code with a message shows it in an error box; a cancel shows none.
  pf::uidriver::Session boxes;
  std::string seen;
  pf::uidriver::AnswerMessageBox("Error", "", [&](const std::string&, const std::string& text, UINT) {
    seen = text;
    return IDOK;
  });
  CommonDlg::ReportError(0);
  CommonDlg::ReportError(0x2001);
  EXPECT_EQ(seen, "No fonts exist");
  EXPECT_TRUE(boxes.Unanswered().empty());
}

TEST(CommonDialogFilters, BuiltFromStringsOrRefused) {
  char out[1025];
  const int programs[] = {46, 42, 0};
  ASSERT_TRUE(CommonDlg::BuildFilter(programs, out, sizeof out));
  const char want[] = "Executable Files (*.exe,*.com)\0*.exe;*.com\0All Files (*.*)\0*.*\0";
  EXPECT_EQ(std::memcmp(out, want, sizeof want), 0);

  pf::uidriver::Session boxes;
  std::vector<std::string> seen;
  auto record = [&](const std::string&, const std::string& text, UINT) {
    seen.push_back(text);
    return IDOK;
  };
  pf::uidriver::AnswerMessageBox("Error", "", record);
  pf::uidriver::AnswerMessageBox("Error", "", record);
  // Too long for the buffer: the message and no filter.
  const int sources[] = {37, 38, 0};
  std::strcpy(out, "old");
  EXPECT_FALSE(CommonDlg::BuildFilter(sources, out, 60));
  EXPECT_EQ(out[0], '\0');
  // A string the table lacks.
  const int missing[] = {42, 43, 0};
  EXPECT_FALSE(CommonDlg::BuildFilter(missing, out, sizeof out));
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(seen, (std::vector<std::string>{"Failure setting up resources for CD", "LoadString failed!"}));
  EXPECT_TRUE(boxes.Unanswered().empty());
}

class CommonDialogOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Peerline Common Dialog Test Main";
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, wc.lpszClassName, "Main", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 60, nullptr, nullptr,
                            nullptr, nullptr);
    ChildWin::Init(main_, nullptr);
    CommonDlg::Reset();
    dir_.write("APP.EXE", "x");
  }
  void TearDown() override {
    DestroyWindow(main_);
    pf::uidriver::Pump();
  }
  HWND main_ = nullptr;
  pftest::TempDir dir_;
};

TEST_F(CommonDialogOpen, ProgramsMustExistLogsMayBeNewCancelShowsNothing) {
  pf::uidriver::DialogSession dialogs;
  pf::uidriver::Session boxes;
  // A program: the dialog is called "Load", refuses a missing name and takes an existing one; the
  // environment's other windows are disabled while it is open.
  bool modal = false;
  std::string refused;
  pf::uidriver::AnswerMessageBox("Load", "", [&](const std::string&, const std::string& text, UINT) {
    refused = text;
    return IDOK;
  });
  pf::uidriver::AnswerDialog("Load", [&](HWND dlg) {
    modal = ChildWin::InModal();
    SetDlgItemTextA(dlg, edt1, dir_.win("MISSING.EXE").c_str());
    pf::uidriver::ClickItem(dlg, IDOK);
    EXPECT_TRUE(IsWindow(dlg));
    SetDlgItemTextA(dlg, edt1, dir_.win("APP.EXE").c_str());
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  char path[261] = "unchanged";
  ASSERT_TRUE(CommonDlg::OpenFileName(sizeof path, path, 0));
  EXPECT_TRUE(modal);
  EXPECT_FALSE(ChildWin::InModal());
  EXPECT_NE(refused.find("MISSING.EXE"), std::string::npos) << refused;
  EXPECT_EQ(std::string(path), dir_.win("APP.EXE"));
  std::string folder = dir_.win("APP.EXE");
  folder = folder.substr(0, folder.rfind('\\'));
  EXPECT_EQ(CommonDlg::ProgramDirectory(), folder);

  // A log may be new; the path is cut to the caller's length.
  pf::uidriver::AnswerDialog("Open", [&](HWND dlg) {
    SetDlgItemTextA(dlg, edt1, dir_.win("new.log").c_str());
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(CommonDlg::OpenFileName(sizeof path, path, 3));
  EXPECT_EQ(std::string(path), dir_.win("new.log"));
  char shortPath[8];
  pf::uidriver::AnswerDialog("Open", [&](HWND dlg) {
    SetDlgItemTextA(dlg, edt1, dir_.win("new.log").c_str());
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(CommonDlg::OpenFileName(sizeof shortPath, shortPath, 3));
  EXPECT_EQ(std::string(shortPath), dir_.win("new.log").substr(0, 7));

  // A cancel: no message, the caller's path as it was.
  std::strcpy(path, "unchanged");
  pf::uidriver::AnswerDialog("Open", [&](HWND dlg) { pf::uidriver::ClickItem(dlg, IDCANCEL); });
  EXPECT_FALSE(CommonDlg::OpenFileName(sizeof path, path, 2));
  EXPECT_STREQ(path, "unchanged");
  // Another choice does nothing.
  EXPECT_FALSE(CommonDlg::OpenFileName(sizeof path, path, 4));
  EXPECT_TRUE(boxes.Unanswered().empty());
  EXPECT_TRUE(dialogs.Unanswered().empty());
}

}  // namespace

// The field-table dialogs, worked as a user would: the file box lists patterns and folders and
// ends with a full path, the breakpoint and watchpoint dialogs show their fields and write the
// edited values back on OK only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbg/tmpldlg.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pftest.h"

namespace ui = pf::uidriver;
using TemplateDlg::DlgField;

namespace {

std::string ItemText(HWND dlg, int id) {
  char text[300] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

std::vector<std::string> ListEntries(HWND dlg, int id) {
  std::vector<std::string> out;
  const int n = int(SendDlgItemMessageA(dlg, id, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[300] = {};
    SendDlgItemMessageA(dlg, id, LB_GETTEXT, WPARAM(i), LPARAM(text));
    if (std::string(text).rfind("[-", 0) != 0) out.push_back(text);  // the drives vary by machine
  }
  return out;
}

void Request(int kind, std::vector<DlgField>& fields, void* context = nullptr) {
  TemplateDlg::Init();
  const uint16_t words[6] = {};
  TemplateDlg::requestProc(context, words, uint32_t(kind) << 16, uint16_t(fields.size()), fields.data(), 0);
}

class FieldDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(sizeof saved_, saved_);
    TemplateDlg::SetHost({GetModuleHandleA(nullptr), nullptr, [this](HWND) { ++modal_; }, [this] { --modal_; }});
  }
  void TearDown() override {
    SetCurrentDirectoryA(saved_);
    EXPECT_EQ(modal_, 0);  // every modal state begun was ended
  }
  ui::DialogSession session_;
  char saved_[MAX_PATH + 1] = {};
  int modal_ = 0;
};

TEST_F(FieldDialogs, TheFileBoxListsPatternsAndFoldersAndEndsWithTheFullPath) {
  pftest::TempDir dir;
  for (const char* f : {"main.c", "util.C", "notes.txt", "sub/deep.c", "sub/deep.h"}) dir.write(f, "x");
  ASSERT_TRUE(SetCurrentDirectoryA(dir.win().c_str()));
  std::string caption = "Program Name", name = "*.*";
  std::vector<DlgField> fields(2);
  fields[0].id = 12072;
  fields[0].text = &caption;
  fields[1].id = 12073;
  fields[1].text = &name;
  Request(TemplateDlg::kFileBox, fields);

  std::vector<std::string> steps;
  ui::AnswerDialog("Program Name", [&](HWND dlg) {
    EXPECT_EQ(ListEntries(dlg, 12070), (std::vector<std::string>{"[..]", "[sub]", "main.c", "notes.txt", "util.C"}));
    EXPECT_EQ(ItemText(dlg, 12071), dir.win());
    // A pattern lists the C files and the box stays open.
    SetDlgItemTextA(dlg, 12073, "*.C");
    ui::ClickItem(dlg, 12074);
    EXPECT_EQ(name, "*.C");  // still a pattern: the box stayed open
    EXPECT_EQ(ListEntries(dlg, 12070), (std::vector<std::string>{"[..]", "[sub]", "main.c", "util.C"}));
    // Choosing a folder offers it with the pattern; OK lists it.
    SendDlgItemMessageA(dlg, 12070, LB_SELECTSTRING, WPARAM(-1), LPARAM("[sub]"));
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(12070, LBN_SELCHANGE), LPARAM(GetDlgItem(dlg, 12070)));
    EXPECT_EQ(ItemText(dlg, 12073), "sub\\*.C");
    ui::ClickItem(dlg, 12074);
    EXPECT_EQ(name, "*.C");
    EXPECT_EQ(ItemText(dlg, 12071), dir.win("sub"));
    EXPECT_EQ(ListEntries(dlg, 12070), (std::vector<std::string>{"[..]", "deep.c"}));
    // Choosing a file offers its name; a name typed ends the box.
    SendDlgItemMessageA(dlg, 12070, LB_SELECTSTRING, WPARAM(-1), LPARAM("deep.c"));
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(12070, LBN_SELCHANGE), LPARAM(GetDlgItem(dlg, 12070)));
    EXPECT_EQ(ItemText(dlg, 12073), "deep.c");
    SetDlgItemTextA(dlg, 12073, "NAME.EXE");
    ui::ClickItem(dlg, 12074);  // ends the box (the session fails a box left open)
  });
  TemplateDlg::Show();
  EXPECT_EQ(TemplateDlg::ResultStatus(), 2);
  EXPECT_EQ(name, dir.win("sub\\NAME.EXE"));

  // A double click on a file chooses it at once; Cancel leaves the field as it was.
  name = "*.c";
  ui::AnswerDialog("Program Name", [&](HWND dlg) {
    SendDlgItemMessageA(dlg, 12070, LB_SELECTSTRING, WPARAM(-1), LPARAM("deep.c"));
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(12070, LBN_DBLCLK), LPARAM(GetDlgItem(dlg, 12070)));
  });
  TemplateDlg::Show();
  EXPECT_EQ(name, dir.win("sub\\deep.c"));
  name = "*.c";
  ui::AnswerDialog("Program Name", [&](HWND dlg) {
    SetDlgItemTextA(dlg, 12073, "OTHER.EXE");
    ui::ClickItem(dlg, 12075);
  });
  TemplateDlg::Show();
  EXPECT_EQ(TemplateDlg::ResultStatus(), 3);
  EXPECT_EQ(name, "*.c");
}

TEST_F(FieldDialogs, BreakpointFieldsShowTheirValuesAndComeBackOnOk) {
  std::string condition = "i > 3", log = "", eval = "count";
  std::vector<DlgField> fields(8);
  const uint16_t ids[] = {12541, 12741, 12841, 12501, 12502, 12507, 12508, 12505};
  for (size_t i = 0; i < fields.size(); ++i) fields[i].id = ids[i];
  fields[1].check = 1;   // read
  fields[3].number = 0;  // no limit: shown empty
  fields[4].text = &condition;
  fields[5].text = &log;
  fields[6].text = &eval;
  Request(TemplateDlg::kPortBreakpoint, fields);
  ui::AnswerDialog("Set I/O Port Breakpoint", [&](HWND dlg) {
    EXPECT_EQ(ItemText(dlg, 12541), "");
    EXPECT_EQ(ItemText(dlg, 12501), "");
    EXPECT_EQ(ItemText(dlg, 12502), "i > 3");
    EXPECT_EQ(IsDlgButtonChecked(dlg, 12741), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 12841), UINT(BST_UNCHECKED));
    // The port takes at most three hexadecimal digits, the limit five.
    SetFocus(GetDlgItem(dlg, 12541));
    ui::TypeKeys("3f8f");
    EXPECT_EQ(ItemText(dlg, 12541), "3f8");
    SetFocus(GetDlgItem(dlg, 12501));
    ui::TypeKeys("1234567");
    EXPECT_EQ(ItemText(dlg, 12501), "12345");
    ui::ClickItem(dlg, 12841);
    ui::ClickItem(dlg, 12505);
    SetDlgItemTextA(dlg, 12508, "count + 1");
    ui::ClickItem(dlg, 12510);
  });
  TemplateDlg::Show();
  EXPECT_EQ(TemplateDlg::ResultStatus(), 2);
  EXPECT_EQ(fields[0].number, 0x3F8);
  EXPECT_EQ(fields[2].check, 1);
  EXPECT_EQ(fields[3].number, 12345);
  EXPECT_EQ(fields[7].check, 1);
  EXPECT_EQ(eval, "count + 1");
  EXPECT_EQ(condition, "i > 3");
}

TEST_F(FieldDialogs, CancelledWatchpointsAndExpressionsLeaveTheTable) {
  std::vector<DlgField> fields(4);
  fields[0].id = 12202;
  fields[0].address = dbg::MakeAddr(dbg::AddrFlat, 0, 0x402000);
  fields[1].id = 12204;
  fields[1].number = 4;
  fields[2].id = 12206;
  fields[2].check = 1;
  fields[3].id = 12207;
  Request(TemplateDlg::kWatchpoint, fields);
  for (int button : {12208, 12209}) {
    ui::AnswerDialog("Set Watchpoint", [&](HWND dlg) {
      EXPECT_EQ(ItemText(dlg, 12202), "00402000");
      EXPECT_EQ(ItemText(dlg, 12204), "4");
      ui::ClickItem(dlg, 12207);
      ui::ClickItem(dlg, button);
    });
    TemplateDlg::Show();
    EXPECT_EQ(TemplateDlg::ResultStatus(), button == 12209 ? 2 : 3);
    EXPECT_EQ(fields[3].check, button == 12209 ? 1 : 0) << button;
  }

  // The expression dialog: the set radio button is checked; a click sets its field (and clears
  // the others) and calls its procedure with the context; Esc cancels the text.
  std::string text = "a + b";
  int context = 0;
  std::vector<void*> clicked;
  std::vector<DlgField> expr(4);
  expr[0].id = 12101;
  expr[0].text = &text;
  for (int i = 1; i <= 3; ++i) {
    expr[size_t(i)].id = uint16_t(12102 + i);
    expr[size_t(i)].onClick = [&](void* c) { clicked.push_back(c); };
  }
  expr[2].check = 1;
  Request(TemplateDlg::kExpression, expr, &context);
  ui::AnswerDialog("Expression", [&](HWND dlg) {
    EXPECT_EQ(IsDlgButtonChecked(dlg, 12104), UINT(BST_CHECKED));
    ui::ClickItem(dlg, 12105);
    SetDlgItemTextA(dlg, 12101, "c");
    ui::PressKey(VK_ESCAPE);
  });
  TemplateDlg::Show();
  EXPECT_EQ(TemplateDlg::ResultStatus(), 3);
  EXPECT_EQ(text, "a + b");
  EXPECT_EQ(clicked, std::vector<void*>{&context});
  EXPECT_EQ(expr[2].check, 0);
  EXPECT_EQ(expr[3].check, 1);
  // An unknown control answers the first field.
  EXPECT_EQ(TemplateDlg::Lookup(999), &expr[0]);
}

}  // namespace

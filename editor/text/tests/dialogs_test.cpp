// Goto Line and Page Setup as a user meets them: typed values, the refusals that keep the dialog
// open, the margins in inches or (with the "intl" measure 0) centimetres. Snapshots of both
// dialogs go to $QUILLTEXT_SNAPSHOTS (default /tmp/quilltext-snapshots).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "eddlgs.h"
#include "editprompt.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"

namespace dialogstest {

namespace ui = pf::uidriver;

class DlgPrompts final : public iEditPrompts {
 public:
  DlgPrompts() : m_previous(SetEditPrompts(this)) {}
  ~DlgPrompts() { SetEditPrompts(m_previous); }
  void Message(const std::string& text, UINT) override { log.push_back(text); }
  bool AskYesNo(const std::string&) override { return false; }
  void Beep(UINT) override { log.push_back("beep"); }
  void PaneMessage(const std::string& text) override { log.push_back("pane: " + text); }
  std::vector<std::string> log;

 private:
  iEditPrompts* m_previous;
};

std::string Shots() {
  const char* env = std::getenv("QUILLTEXT_SNAPSHOTS");
  std::string dir = env && *env ? env : "/tmp/quilltext-snapshots";
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::string Text(HWND dlg, int id) {
  char text[256] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// Replaces a field's text as typed.
void Retype(HWND dlg, int id, const std::string& text) {
  SetFocus(GetDlgItem(dlg, id));
  SendDlgItemMessageA(dlg, id, EM_SETSEL, 0, -1);
  ui::PressKey(VK_DELETE);
  ui::TypeKeys(text);
}

// The "intl" measure for one test; the unit is read again on both sides.
class Measure {
 public:
  explicit Measure(const char* value) {
    WriteProfileStringA("intl", "iMeasure", value);
    eddlgs::ForgetMeasureUnit();
  }
  ~Measure() {
    WriteProfileStringA("intl", "iMeasure", nullptr);
    eddlgs::ForgetMeasureUnit();
  }
};

TEST(GotoLineDialog, ShowsTheRememberedLineRefusesNonIntegersAndRaisesSmallNumbersToOne) {
  struct {
    int32_t remembered;
    const char* typed;
    int32_t result;
  } cases[] = {{7, "42", 42}, {0, "0", 1}, {-5, "-3", 1}, {3, " 12 ", 12}};
  for (auto& c : cases) {
    ui::DialogSession session;
    DlgPrompts prompts;
    std::string shown;
    ui::AnswerDialog("Goto Line", [&](HWND dlg) {
      shown = Text(dlg, 600);
      Retype(dlg, 600, c.typed);
      ui::ClickItem(dlg, IDOK);
    });
    int32_t line = c.remembered;
    cGotoLineDialog dialog(&line);
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(shown, std::to_string(c.remembered < 1 ? 1 : c.remembered));
    EXPECT_EQ(line, c.result) << c.typed;
    EXPECT_TRUE(prompts.log.empty());
  }

  ui::DialogSession session;
  DlgPrompts prompts;
  bool openAfterRefusal = false;
  bool focusOnField = false;
  ui::AnswerDialog("Goto Line", [&](HWND dlg) {
    EXPECT_TRUE(ui::SnapshotWindow(dlg, Shots() + "/gotoline.png"));
    for (const char* bad : {"abc", "12x", "", "99999999999"}) {
      Retype(dlg, 600, bad);
      ui::ClickItem(dlg, IDOK);
    }
    openAfterRefusal = IsWindow(dlg) != FALSE;
    focusOnField = GetFocus() == GetDlgItem(dlg, 600);
    ui::ClickItem(dlg, IDCANCEL);
  });
  int32_t line = 9;
  cGotoLineDialog dialog(&line);
  EXPECT_EQ(dialog.DoModal(), 2);
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_TRUE(focusOnField);
  EXPECT_EQ(prompts.log, std::vector<std::string>(4, "Please enter an integer."));
  EXPECT_EQ(line, 9);
}

TEST(PageSetupDialog, InchesShownAndStoredAsTwipsWithTheTemplates) {
  Measure inches("1");
  ui::DialogSession session;
  DlgPrompts prompts;
  sPageSettings s;
  s.left = 1000;  // 0.69444 inch: shown rounded, kept exactly when left alone
  s.right = 720;
  std::vector<std::string> shown;
  ui::AnswerDialog("Page Setup", [&](HWND dlg) {
    for (int id : {800, 801, 802, 803, 804, 805}) shown.push_back(Text(dlg, id));
    EXPECT_TRUE(ui::SnapshotWindow(dlg, Shots() + "/pagesetup.png"));
    Retype(dlg, 800, "%f page %p");
    Retype(dlg, 803, "1.25");
    Retype(dlg, 805, "0");
    ui::ClickItem(dlg, IDOK);
  });
  cPageSetupDialog dialog(&s);
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"[%f %d]", "[Page %p]", "0.69", "0.5", "0.5", "0.5"}));
  EXPECT_STREQ(s.header, "%f page %p");
  EXPECT_STREQ(s.footer, "[Page %p]");
  EXPECT_EQ(s.left, 1000);
  EXPECT_EQ(s.right, 720);
  EXPECT_EQ(s.top, 1800);
  EXPECT_EQ(s.bottom, 0);
  EXPECT_TRUE(prompts.log.empty());
}

TEST(PageSetupDialog, MetricShows1440TwipsAs2_54AndStores2_54As1440) {
  Measure metric("0");
  EXPECT_EQ(eddlgs::TwipsPerUnit(), 567);
  EXPECT_EQ(eddlgs::UnitsToTwips(2.54), 1440);
  ui::DialogSession session;
  DlgPrompts prompts;
  sPageSettings s;
  s.left = s.right = s.top = s.bottom = 1440;
  std::string shownLeft;
  ui::AnswerDialog("Page Setup", [&](HWND dlg) {
    shownLeft = Text(dlg, 802);
    EXPECT_TRUE(ui::SnapshotWindow(dlg, Shots() + "/pagesetup-metric.png"));
    Retype(dlg, 802, "2.54");
    Retype(dlg, 804, "5");
    ui::ClickItem(dlg, IDOK);
  });
  cPageSetupDialog dialog(&s);
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(shownLeft, "2.54");
  EXPECT_EQ(s.left, 1440);
  EXPECT_EQ(s.right, 2835);
  EXPECT_EQ(s.top, 1440);
}

TEST(PageSetupDialog, RefusesMarginsThatAreNotNumbersOrOutsideZeroToThirtyAndLongTemplates) {
  Measure inches("1");
  ui::DialogSession session;
  DlgPrompts prompts;
  sPageSettings s;
  bool stillOpen = false;
  size_t headerLength = 0;
  ui::AnswerDialog("Page Setup", [&](HWND dlg) {
    Retype(dlg, 800, std::string(140, 'h'));
    headerLength = Text(dlg, 800).size();
    Retype(dlg, 802, "wide");
    ui::ClickItem(dlg, IDOK);
    Retype(dlg, 802, "30.5");
    ui::ClickItem(dlg, IDOK);
    Retype(dlg, 802, "-1");
    ui::ClickItem(dlg, IDOK);
    stillOpen = IsWindow(dlg) != FALSE;
    ui::ClickItem(dlg, IDCANCEL);
  });
  cPageSetupDialog dialog(&s);
  EXPECT_EQ(dialog.DoModal(), 2);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(headerLength, 127u);
  EXPECT_EQ(prompts.log, (std::vector<std::string>{"Please enter a number.", "Please enter a number between 0 and 30.",
                                                   "Please enter a number between 0 and 30."}));
  EXPECT_STREQ(s.header, "[%f %d]");
  EXPECT_EQ(s.left, 0);
}

}  // namespace dialogstest

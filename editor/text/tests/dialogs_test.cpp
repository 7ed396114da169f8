// Goto Line and Page Setup as a user meets them: typed values, the refusals that keep the dialog
// open, the margins in inches or (with the "intl" measure 0) centimetres. Snapshots of both
// dialogs go to $QUILLTEXT_SNAPSHOTS (default /tmp/quilltext-snapshots).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eddlgs.h"
#include "edbuffer.h"
#include "edbufcmd.h"
#include "edfiledlg.h"
#include "edpane.h"
#include "linesrv.h"
#include "pftest.h"
#include "editprompt.h"
#include "textfixture.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"

namespace dialogstest {

namespace ui = pf::uidriver;


// The variable counts when it is set and not empty; otherwise the folder lies below
// pftest::Tree(). mkdir makes just the last folder of the path, so its parent has to exist. Its
// result is ignored because later calls find the folder already there.
std::string Shots() {
  const char* env = std::getenv("QUILLTEXT_SNAPSHOTS");
  std::string dir = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quilltext-snapshots";
  mkdir(dir.c_str(), 0755);
  return dir;
}

// The buffer starts zeroed, so a failed read comes back as an empty string. Text beyond 255
// characters is cut, which still leaves room to tell a field limited to 127 characters from one
// that took 140.
std::string Text(HWND dlg, int id) {
  char text[256] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// Replaces a field's text as typed.
void Retype(HWND dlg, int id, const std::string& text) {
  // PressKey and TypeKeys take no window, so the keys go wherever the focus is; without this line
  // they could land in another control.
  SetFocus(GetDlgItem(dlg, id));
  // 0 to -1 selects the whole text, so one Delete empties the field and the typed text replaces
  // the old value instead of being inserted into it.
  SendDlgItemMessageA(dlg, id, EM_SETSEL, 0, -1);
  ui::PressKey(VK_DELETE);
  ui::TypeKeys(text);
}

// The "intl" measure for one test; the unit is read again on both sides.
class Measure {
 public:
  // The order matters: the cached unit is dropped after the write, so the next use reads the new
  // value. Create a Measure before anything that converts twips.
  explicit Measure(const char* value) {
    WriteProfileStringA("intl", "iMeasure", value);
    eddlgs::ForgetMeasureUnit();
  }
  // A null value deletes the key rather than restoring what stood there before, so later tests get
  // the default unit. The cache is dropped again, or they would keep this test's unit.
  ~Measure() {
    WriteProfileStringA("intl", "iMeasure", nullptr);
    eddlgs::ForgetMeasureUnit();
  }
};

// Runs accepted input first, one dialog per row, then a single dialog that refuses several inputs
// and is cancelled. DoModal answers 1 for OK and 2 for Cancel, and writes the line through the
// pointer on OK alone.
TEST(GotoLineDialog, ShowsTheRememberedLineRefusesNonIntegersAndRaisesSmallNumbersToOne) {
  struct {
    int32_t remembered;
    const char* typed;
    int32_t result;
  } cases[] = {{7, "42", 42}, {0, "0", 1}, {-5, "-3", 1}, {3, " 12 ", 12}};
  for (auto& c : cases) {
    ui::DialogSession session;
    texttest::RecordingPrompts prompts;
    std::string shown;
    // The answer is registered before DoModal because DoModal does not return until the dialog
    // closes; the lambda runs inside that call. The locals it captures by reference must therefore
    // still be alive then.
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
    // "0" and "-3" are raised to 1 silently; a prompt here would mean they were treated as
    // refusals.
    EXPECT_TRUE(prompts.log.empty());
  }

  ui::DialogSession session;
  texttest::RecordingPrompts prompts;
  bool openAfterRefusal = false;
  bool focusOnField = false;
  ui::AnswerDialog("Goto Line", [&](HWND dlg) {
    EXPECT_TRUE(ui::SnapshotWindow(dlg, Shots() + "/gotoline.png"));
    // "99999999999" consists of digits alone but exceeds 2147483647, the largest 32-bit integer,
    // so it is refused like text. A refusal leaves the dialog open, which is what lets the loop
    // type the next value into the same field.
    for (const char* bad : {"abc", "12x", "", "99999999999"}) {
      Retype(dlg, 600, bad);
      ui::ClickItem(dlg, IDOK);
    }
    // Both facts have to be taken before the Cancel click, which closes the dialog and makes its
    // handles useless.
    openAfterRefusal = IsWindow(dlg) != FALSE;
    focusOnField = GetFocus() == GetDlgItem(dlg, 600);
    ui::ClickItem(dlg, IDCANCEL);
  });
  int32_t line = 9;
  cGotoLineDialog dialog(&line);
  EXPECT_EQ(dialog.DoModal(), 2);
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_TRUE(focusOnField);
  // One message for each of the four refused values; the later Cancel adds none, and the 9 passed
  // in is left alone.
  EXPECT_EQ(prompts.log, std::vector<std::string>(4, "Please enter an integer."));
  EXPECT_EQ(line, 9);
}

// The pane needs a view to report its status to; these tests look at the cursor, so the reports
// are dropped.
class GlView final : public iEditPaneView {
 public:
  void SetStatusField(int, const std::string&) override {}
  void SetStatusText(const std::string&) override {}
};

// Lines are numbered from 1 in the dialog but from 0 in the pane and in the index argument, so the
// expected values below differ by one. An index of -1 means that none is given.
TEST(GotoLineDialog, GoToLineNumberAsksWithTheRememberedNumberAndMovesTheCursor) {
  ui::DialogSession session;
  texttest::RecordingPrompts prompts;
  HWND frame = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
  {
    cEditBuffer buffer;
    buffer.SetPath("C:\\goto.txt");
    cLineList& list = buffer.Lines();
    // Nineteen lines are appended to the one a new buffer already holds, giving twenty, with 19 as
    // the last cursor line.
    for (int i = 1; i < 20; ++i) list.Append(list.NewLine());
    GlView view;
    cEditPane pane(&view, &buffer, frame);
    // The remembered number outlives a single call, so it is set here to make the first offer "1"
    // whatever ran before.
    eddlgs::RememberedGotoLine() = 1;
    std::vector<std::string> shown;
    // `typed` is captured by value because the dialog opens after this lambda has returned and its
    // parameter is gone; `shown` lives in the enclosing block and can be captured by reference.
    auto answer = [&](const char* typed) {
      ui::AnswerDialog("Goto Line", [&, typed](HWND dlg) {
        shown.push_back(Text(dlg, 600));
        Retype(dlg, 600, typed);
        ui::ClickItem(dlg, IDOK);
      });
    };
    answer("12");
    EXPECT_EQ(eddlgs::GoToLineNumber(&pane, -1, 0), 1);
    // Typed 12 is the twelfth line, index 11.
    EXPECT_EQ(pane.State().cursorLine, 11u);
    // A given index with flag 8 is offered as its number; past the last line the cursor stops there.
    answer("99");
    // Index 4 is offered as "5", not the 12 remembered from the call before. The typed 99 passes
    // the twenty lines, so the cursor stops at index 19.
    EXPECT_EQ(eddlgs::GoToLineNumber(&pane, 4, 8), 1);
    EXPECT_EQ(pane.State().cursorLine, 19u);
    // Without the flag a given index goes straight there; Cancel answers 0 and keeps the cursor.
    EXPECT_EQ(eddlgs::GoToLineNumber(&pane, 2, 0), 1);
    EXPECT_EQ(pane.State().cursorLine, 2u);
    ui::AnswerDialog("Goto Line", [&](HWND dlg) {
      shown.push_back(Text(dlg, 600));
      ui::ClickItem(dlg, IDCANCEL);
    });
    EXPECT_EQ(eddlgs::GoToLineNumber(&pane, -1, 0), 0);
    EXPECT_EQ(pane.State().cursorLine, 2u);
    // Three entries for four calls: the direct jump to index 2 opened no dialog. The last offer is
    // "99", so the number is remembered as typed, neither lowered to the last line reached nor
    // replaced by the direct jump.
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "5", "99"}));
  }
  // The inner block has ended by now, so the pane and buffer are gone before the frame that holds
  // the pane's window.
  DestroyWindow(frame);
}

// An inch is 1440 twips: 720 is shown as "0.5" and a typed 1.25 is stored as 1800. By the checks
// below, fields 800 and 801 are header and footer, and 802 to 805 are left, top, right and bottom.
TEST(PageSetupDialog, InchesShownAndStoredAsTwipsWithTheTemplates) {
  Measure inches("1");
  ui::DialogSession session;
  texttest::RecordingPrompts prompts;
  sPageSettings s;
  s.left = 1000;  // 0.69444 inch: shown rounded, kept exactly when left alone
  s.right = 720;
  std::vector<std::string> shown;
  ui::AnswerDialog("Page Setup", [&](HWND dlg) {
    for (int id : {800, 801, 802, 803, 804, 805}) shown.push_back(Text(dlg, id));
    EXPECT_TRUE(ui::SnapshotWindow(dlg, Shots() + "/pagesetup.png"));
    // Footer, left and right are not touched. Left is the telling one: converting the displayed
    // 0.69 back would give about 994 twips, so the stored 1000 survives only if an unchanged field
    // is not parsed again.
    Retype(dlg, 800, "%f page %p");
    Retype(dlg, 803, "1.25");
    // Zero is the lowest margin accepted, so this checks that the lower bound belongs to the
    // range.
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

// With 567 twips to the centimetre, 1440 / 567 is 2.5397, shown as "2.54"; back again, 2.54 * 567
// is 1440.18, stored as 1440. One inch thus survives being shown and retyped.
TEST(PageSetupDialog, MetricShows1440TwipsAs2_54AndStores2_54As1440) {
  Measure metric("0");
  EXPECT_EQ(eddlgs::TwipsPerUnit(), 567);
  EXPECT_EQ(eddlgs::UnitsToTwips(2.54), 1440);
  ui::DialogSession session;
  texttest::RecordingPrompts prompts;
  sPageSettings s;
  // The four margins start equal, so a retyped field that reached the wrong margin would show up:
  // right becomes 5 * 567 = 2835, while top must still be 1440.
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

// Two kinds of refusal meet here: the header field itself stops taking characters, without a
// prompt, while a bad margin is answered by a message on OK. Cancel must then discard the header
// that was typed.
TEST(PageSetupDialog, RefusesMarginsThatAreNotNumbersOrOutsideZeroToThirtyAndLongTemplates) {
  Measure inches("1");
  ui::DialogSession session;
  texttest::RecordingPrompts prompts;
  sPageSettings s;
  bool stillOpen = false;
  size_t headerLength = 0;
  ui::AnswerDialog("Page Setup", [&](HWND dlg) {
    // 140 characters are typed and 127 stay in the field. The log below holds margin messages
    // alone, so the cut is silent.
    Retype(dlg, 800, std::string(140, 'h'));
    headerLength = Text(dlg, 800).size();
    Retype(dlg, 802, "wide");
    ui::ClickItem(dlg, IDOK);
    // 30.5 lies just above the upper bound. It and the -1 that follows parse as numbers, so they
    // get the range message instead of the one for "wide".
    Retype(dlg, 802, "30.5");
    ui::ClickItem(dlg, IDOK);
    Retype(dlg, 802, "-1");
    ui::ClickItem(dlg, IDOK);
    // Taken after three refused OKs and before Cancel closes the dialog.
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

// The settings start without a chosen font, yet the Font dialog opens on Courier New at size 8.
// Accepting that offer unchanged is enough to turn the font into a named one of size 8.
TEST(PageSetupDialog, FontButtonPicksAFixedPitchPrinterFontKeptOnOk) {
  ui::DialogSession session;
  texttest::RecordingPrompts prompts;
  sPageSettings s;
  std::string fontFace, fontSize;
  ui::AnswerDialog("Page Setup", [&](HWND dlg) {
    // Registered from inside the Page Setup answer, before the button is clicked: the click on 806
    // runs the Font dialog to its end, so an answer given afterwards would come too late.
    ui::AnswerDialog("Font", [&](HWND font) {
      char face[64] = {};
      GetDlgItemTextA(font, 1136, face, sizeof face);  // the face box
      fontFace = face;
      char size[16] = {};
      GetDlgItemTextA(font, 1138, size, sizeof size);  // the size box
      fontSize = size;
      EXPECT_TRUE(ui::SnapshotWindow(font, Shots() + "/pagesetup-font.png"));
      ui::ClickItem(font, IDOK);
    });
    ui::ClickItem(dlg, 806);
    ui::ClickItem(dlg, IDOK);
  });
  cPageSetupDialog dialog(&s);
  EXPECT_EQ(dialog.DoModal(), 1);
  // The message after << is evaluated only when the check fails, that is when the log has an
  // entry, so front() is not called on an empty log.
  EXPECT_TRUE(prompts.log.empty()) << prompts.log.front();
  EXPECT_EQ(s.font.GetKind(), cFontDesc::kNamed);
  cStr face;
  s.font.GetFace(face);
  EXPECT_STRNE(face.GetText(), "");
  EXPECT_EQ(s.font.GetSize(), 8);
  EXPECT_EQ(fontFace, "Courier New");
  EXPECT_EQ(fontSize, "8");
}

// A window procedure has no access to the test's locals, so the box is reached through this
// pointer. While it is null, the parent treats the owner-draw messages like others it does not
// handle.
cPathComboBox* g_pathBox = nullptr;

// An owner-drawn combo box asks its parent for the item height, the drawing and the sort
// comparison. This parent passes those three messages on to the cPathComboBox and leaves the rest
// to the default procedure.
LRESULT CALLBACK PathBoxParent(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_pathBox) {
    if (msg == WM_MEASUREITEM) {
      g_pathBox->MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lp));
      return TRUE;
    }
    if (msg == WM_DRAWITEM) {
      g_pathBox->DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      return TRUE;
    }
    // The result goes back to the combo box, which uses its sign to find the place of a new item
    // in the sorted list.
    if (msg == WM_COMPAREITEM) return g_pathBox->CompareItem(reinterpret_cast<COMPAREITEMSTRUCT*>(lp));
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(PathComboBox, SortsByBytesAndDrawsLongPathsShortened) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PathBoxParent;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "PathBoxParent";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassA(&wc);
  cPathComboBox box;
  // Set before the combo box is created, because a fixed-height owner-drawn box sends
  // WM_MEASUREITEM during its creation, earlier than Attach below.
  g_pathBox = &box;
  HWND parent = CreateWindowA("PathBoxParent", "Paths", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 260, 120, nullptr, nullptr,
                              nullptr, nullptr);
  // Without CBS_HASSTRINGS the box keeps the pointers it is given as item data instead of copying
  // text, and CBS_SORT has to order them through WM_COMPAREITEM.
  HWND combo = CreateWindowA("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT, 10, 10,
                             200, 120, parent, reinterpret_cast<HMENU>(700), nullptr, nullptr);
  box.Attach(combo);
  // The combo box holds these pointers, not copies, so the strings must outlive it; literals do.
  static const char* paths[] = {"c:\\zeta\\file.cpp", "C:\\alpha\\x.h", "c:\\beta.txt",
                                "c:\\projects\\editor\\source\\text\\printing\\pages.cpp"};
  for (const char* p : paths) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
  std::vector<std::string> order;
  // CB_GETITEMDATA gives back the pointer passed to CB_ADDSTRING, so the list order can be read as
  // text.
  for (int i = 0; i < 4; ++i) order.push_back(reinterpret_cast<const char*>(SendMessageA(combo, CB_GETITEMDATA, i, 0)));
  // By byte value "C" (0x43) comes before "c" (0x63), which puts the alpha path first; the other
  // three share "c:\" and follow by b, p and z.
  EXPECT_EQ(order, (std::vector<std::string>{"C:\\alpha\\x.h", "c:\\beta.txt",
                                             "c:\\projects\\editor\\source\\text\\printing\\pages.cpp",
                                             "c:\\zeta\\file.cpp"}));
  MEASUREITEMSTRUCT mi{};
  box.MeasureItem(&mi);
  EXPECT_GT(mi.itemHeight, 1u);
  // Item 2 is the long pages.cpp path, which the closed box must draw in a control 200 pixels
  // wide. Pump lets the pending paint happen before the snapshot.
  SendMessageA(combo, CB_SETCURSEL, 2, 0);
  ui::Pump();
  EXPECT_TRUE(ui::SnapshotWindow(parent, Shots() + "/pathcombo.png"));
  // Cleared before the window goes, so messages sent during destruction no longer reach the box.
  g_pathBox = nullptr;
  DestroyWindow(parent);
}

// The filter is a run of pairs, a label and its patterns, each ended by a zero byte, with an empty
// string closing the list. The result counts pairs from 1, and 0 means no match.
TEST(FileTypeDialog, FindFilterIndexLooksInThePatternListsCaseBlind) {
  const char filter[] = "Source (*.c,*.cpp)\0*.c;*.cpp\0Resource Script (*.rc)\0*.rc\0Browser (*.bro)\0*.BRO\0\0";
  // "bro" matches inside "*.BRO", so part of a pattern is enough and case is ignored. "Resource"
  // gives 0 although it is in a label: labels are not searched.
  struct {
    const char* pattern;
    int index;
  } cases[] = {{"*.rc", 2}, {"*.CPP", 1}, {"bro", 3}, {"*.txt", 0}, {"Resource", 0}, {"", 1}};
  for (auto& c : cases) EXPECT_EQ(edfiledlg::FindFilterIndex(c.pattern, filter), c.index) << c.pattern;
}

// A folder of files for the dialog, made the current directory.
class FileDialogFolder : public ::testing::Test {
 protected:
  // The old directory is saved before the change so that TearDown can return to it. The filter
  // settings are shared by the whole process and are reset here, or a test would start with the
  // pattern and type an earlier one left behind.
  void SetUp() override {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    m_oldDir = cwd;
    // Each file holds its own name as a comment, so a test can tell from the first line which file
    // was loaded.
    for (const char* name : {"edit.cpp", "editor.h", "notes.txt", "plan.txt", "app.rc", "main.cpp"})
      dir.write(name, std::string("// ") + name + "\r\n");
    SetCurrentDirectoryA(dir.win().c_str());
    edfiledlg::CustomFilter().clear();
    edfiledlg::LastFilter() = 1;
  }
  // Runs before the `dir` member is destroyed, so the temporary folder is no longer the current
  // directory when that happens.
  void TearDown() override { SetCurrentDirectoryA(m_oldDir.c_str()); }
  // With no selection CB_GETCURSEL answers -1 and the result is empty. CB_GETLBTEXT takes no
  // buffer size, so an item has to fit in 127 characters; ComboItem has the same limit.
  static std::string ComboText(HWND dlg, int id) {
    HWND combo = GetDlgItem(dlg, id);
    int i = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    char text[128] = {};
    if (i >= 0) SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    return text;
  }
  static std::string ComboItem(HWND dlg, int id, int i) {
    char text[128] = {};
    SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    return text;
  }
  static std::vector<std::string> Files(HWND dlg) {
    std::vector<std::string> out;
    HWND list = GetDlgItem(dlg, 1120);
    int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[MAX_PATH] = {};
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // Does for the name box what Retype does for a plain field. Control 1152 is a combo box, so its
  // text is selected with CB_SETEDITSEL, from 0 to the end.
  static void TypeName(HWND dlg, const std::string& text) {
    SetFocus(GetDlgItem(dlg, 1152));
    SendDlgItemMessageA(dlg, 1152, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    ui::PressKey(VK_DELETE);
    ui::TypeKeys(text);
  }
  // The next Open dialog's file types into `types`; then the name typed and OK, or Cancel without.
  static void AnswerOpenWithTypes(std::vector<std::string>* types, const char* name) {
    // The pointers are captured by value because the dialog opens after this function has
    // returned. What they point to must last until then.
    ui::AnswerDialog("Open", [types, name](HWND dlg) {
      int n = static_cast<int>(SendDlgItemMessageA(dlg, 1136, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) types->push_back(ComboItem(dlg, 1136, i));
      if (name) TypeName(dlg, name);
      ui::ClickItem(dlg, name ? IDOK : IDCANCEL);
    });
  }
  pftest::TempDir dir;
  std::string m_oldDir;
};

TEST_F(FileDialogFolder, TypedWildcardsDefineTheCustomFilterOrChooseAnExistingType) {
  ui::DialogSession session;
  std::string firstCustom, firstType, customAfterTxt, typeAfterRc;
  std::vector<std::string> txtFiles, rcFiles;
  // Typing a wildcard and pressing OK filters the list and keeps the dialog open, so one answer
  // can try both. "*.txt" is in no listed type and becomes the custom pattern; "*.rc" belongs to
  // Resource Script, which is selected instead.
  ui::AnswerDialog("Open", [&](HWND dlg) {
    firstCustom = ComboItem(dlg, 1136, 0);
    firstType = ComboText(dlg, 1136);
    EXPECT_TRUE(ui::SnapshotWindow(dlg, Shots() + "/filedialog.png"));
    TypeName(dlg, "*.txt");
    ui::ClickItem(dlg, IDOK);
    customAfterTxt = ComboText(dlg, 1136);
    txtFiles = Files(dlg);
    TypeName(dlg, "*.rc");
    ui::ClickItem(dlg, IDOK);
    typeAfterRc = ComboText(dlg, 1136);
    rcFiles = Files(dlg);
    ui::ClickItem(dlg, IDCANCEL);
  });
  cFileTypeDialog dialog(true, nullptr, 0, 125, nullptr, 0);
  std::string path;
  // Cancel in RunOpen gives 0x80000008, negative as an int32_t, hence the cast.
  EXPECT_EQ(dialog.RunOpen(&path, nullptr, 0), static_cast<int32_t>(0x80000008u));
  EXPECT_EQ(firstCustom, "Custom (*.cpp;*.c;*.h;*.def;*.rc;*.dlg)");
  EXPECT_EQ(firstType, "Source (*.c,*.cpp,*.cxx)");
  EXPECT_EQ(customAfterTxt, "Custom (*.txt)");
  EXPECT_EQ(txtFiles, (std::vector<std::string>{"notes.txt", "plan.txt"}));
  EXPECT_EQ(typeAfterRc, "Resource Script (*.rc)");
  EXPECT_EQ(rcFiles, std::vector<std::string>{"app.rc"});
  // "*.rc" chose an existing type: the custom pattern stays "*.txt"; the type is remembered by
  // the dialog's index (the custom entry is 0, Resource Script the third pair).
  EXPECT_EQ(edfiledlg::CustomFilter(), "*.txt");
  EXPECT_EQ(edfiledlg::LastFilter(), 3);
  // host() and win() name the same file, one for the standard stream and one for the Windows-style
  // call.
  std::string ini = dir.host("options.ini");
  edfiledlg::SaveOpenFilterSettings(dir.win("options.ini"));
  std::ifstream in(ini);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[Text Editor]"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("OpenFileCustomFilter=*.txt"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("OpenFileLastFilter=3"), std::string::npos) << text.str();
  // Emptied first, so the value checked after loading must have come from the file.
  edfiledlg::CustomFilter().clear();
  edfiledlg::LoadOpenFilterSettings(dir.win("options.ini"));
  EXPECT_EQ(edfiledlg::CustomFilter(), "*.txt");

  // A long custom pattern is cut to 40 characters when the dialog next opens.
  edfiledlg::CustomFilter() = "*.a1;*.a2;*.a3;*.a4;*.a5;*.a6;*.a7;*.a8;*.a9;*.b1;*.b2;*.b3";
  std::string shown;
  ui::AnswerDialog("Open", [&](HWND dlg) {
    shown = ComboItem(dlg, 1136, 0);
    ui::ClickItem(dlg, IDCANCEL);
  });
  cFileTypeDialog again(true, nullptr, 0, 125, nullptr, 0);
  again.RunOpen(&path, nullptr, 0);
  EXPECT_EQ(shown, "Custom (*.a1;*.a2;*.a3;*.a4;*.a5;*.a6;*.a7;*.a8;)");
}

TEST_F(FileDialogFolder, AnApostropheCompletesTheNameFromTheCurrentDirectory) {
  ui::DialogSession session;
  std::vector<std::string> names;
  std::vector<DWORD> starts, ends;
  std::string afterEnd, selected;
  ui::AnswerDialog("Open", [&](HWND dlg) {
    // The apostrophe is typed as part of the name and starts the search for names beginning with
    // "ed"; two of the six files qualify.
    TypeName(dlg, "ed'");
    // Each pass records the current completion and types another apostrophe to move on. The first
    // pass leads to the second match; the second one leads past the last.
    for (int i = 0; i < 2; ++i) {
      names.push_back(Text(dlg, 1152));
      DWORD start = 0, end = 0;
      SendDlgItemMessageA(dlg, 1152, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      starts.push_back(start);
      ends.push_back(end);
      if (i == 0) {
        HWND list = GetDlgItem(dlg, 1120);
        char text[64] = {};
        SendMessageA(list, LB_GETTEXT, SendMessageA(list, LB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(text));
        selected = text;
      }
      ui::TypeKeys("'");
    }
    // No third match: the walk ends and the apostrophe goes.
    afterEnd = Text(dlg, 1152);
    ui::ClickItem(dlg, IDCANCEL);
  });
  cFileTypeDialog dialog(true, nullptr, 0, 125, nullptr, 0);
  std::string path;
  dialog.RunOpen(&path, nullptr, 0);
  // Stops here if the answer did not run, since ends[0] below would then read from an empty
  // vector.
  ASSERT_EQ(names.size(), 2u);
  // The order in which the directory yields the two names is not fixed, so they are compared
  // sorted, and the list selection may be either.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"edit.cpp", "editor.h"}));
  // The selection covers the completed part: it starts at 2, after the typed "ed", and ends at 8,
  // as both names happen to be eight characters long.
  EXPECT_EQ(starts, (std::vector<DWORD>{2, 2}));
  EXPECT_EQ(ends[0], 8u);
  EXPECT_TRUE(selected == "edit.cpp" || selected == "editor.h") << selected;
  EXPECT_EQ(afterEnd, "ed");
}

TEST_F(FileDialogFolder, OpenInsideTheDialogHandsBackTheBufferAndSaveAsSkipsTheDialogForANamedBuffer) {
  ui::DialogSession session;
  ui::AnswerDialog("Compare File 1", [&](HWND dlg) {
    TypeName(dlg, "main.cpp");
    ui::ClickItem(dlg, IDOK);
  });
  cFileTypeDialog dialog(true, nullptr, 0, 125, "Compare File 1", 20019);
  std::string path;
  cEditBuffer* buffer = nullptr;
  // Given a place for a buffer, RunOpen loads the file itself and answers 0 on success. The buffer
  // then belongs to the caller, who releases it below.
  EXPECT_EQ(dialog.RunOpen(&path, &buffer, 0x347), 0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->Lines().First()->Text(), "// main.cpp");
  // Compared without case, since the path handed back need not keep the case in which the folder
  // was named.
  EXPECT_EQ(_stricmp(path.c_str(), dir.win("main.cpp").c_str()), 0) << path;
  linesrv::ReleaseBuffer(buffer);

  // Save As of a buffer named otherwise than the default: no dialog.
  cFileTypeDialog save(false, nullptr, 0, 122, nullptr, 0);
  std::string named = "C:\\work\\mine.bro";
  // No answer is registered for this call: the name differs from the default, so RunSave answers 1
  // at once.
  EXPECT_EQ(save.RunSave(&named, "untitled.bro"), 1);
  // Save As of untitled.bro starts with the first type whose patterns hold "bro".
  std::string type, name;
  ui::AnswerDialog("Save As", [&](HWND dlg) {
    type = ComboText(dlg, 1136);
    name = Text(dlg, 1152);
    ui::ClickItem(dlg, IDCANCEL);
  });
  cFileTypeDialog save2(false, nullptr, 120, 122, nullptr, 0);
  std::string untitled;
  // For RunSave 0 means cancelled, unlike RunOpen above, where 0 is success.
  EXPECT_EQ(save2.RunSave(&untitled, "untitled.bro"), 0);
  EXPECT_EQ(type, "Browser Database (*.bro)");
  EXPECT_EQ(name, "untitled.bro");
}

TEST_F(FileDialogFolder, TheBufferCommandsOfferThisDialogOnceInstalled) {
  ui::DialogSession session;
  // The installed dialog stays in force for the whole process, so it is taken out again right
  // after the one call that needs it.
  edfiledlg::InstallOpenDialog();
  std::vector<std::string> types;
  AnswerOpenWithTypes(&types, "plan.txt");
  cEditBuffer* buffer = nullptr;
  std::string full;
  EXPECT_EQ(edbufcmd::OpenBuffer("", edbufcmd::kOpenLoad | edbufcmd::kOpenAlwaysDialog, &buffer, &full), edbufcmd::kOpenOk);
  edbufcmd::SetOpenDialog(nullptr);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->Lines().First()->Text(), "// plan.txt");
  linesrv::ReleaseBuffer(buffer);
  // The C/C++ edition's list after the custom entry.
  EXPECT_EQ(types, (std::vector<std::string>{"Custom (*.cpp;*.c;*.h;*.def;*.rc;*.dlg)", "Source (*.c,*.cpp,*.cxx)",
                                             "Header (*.h,*.hpp,*.hxx)", "Resource Script (*.rc)", "Dialog Script (*.dlg)",
                                             "Definition (*.def)", "All Files (*.*)"}));
}

// The editions decide the open dialog's filter list and its first custom pattern.
TEST_F(FileDialogFolder, TheEditionsChooseTheFilterListAndTheCustomPattern) {
  // Having both editions or neither gives the same list, 123; a single edition gets its own.
  struct {
    int java, cpp;
    UINT filter;
  } const editions[] = {{1, 1, 123}, {0, 1, 125}, {1, 0, 126}, {0, 0, 123}};
  for (const auto& e : editions) {
    edfiledlg::SetEditions(e.java, e.cpp);
    EXPECT_EQ(edfiledlg::DefaultFileFilter(), e.filter) << e.java << e.cpp;
  }
  edfiledlg::SetEditions(1, 0);
  ui::DialogSession session;
  edfiledlg::InstallOpenDialog();
  std::vector<std::string> types;
  AnswerOpenWithTypes(&types, nullptr);
  cEditBuffer* buffer = nullptr;
  std::string full;
  // A null name made the answer press Cancel, so the result is not kOpenOk and there is no buffer
  // to release.
  EXPECT_NE(edbufcmd::OpenBuffer("", edbufcmd::kOpenLoad | edbufcmd::kOpenAlwaysDialog, &buffer, &full), edbufcmd::kOpenOk);
  edbufcmd::SetOpenDialog(nullptr);
  // The editions are process-wide as well, so the Java-only choice is not left in place for the
  // tests that follow.
  edfiledlg::SetEditions(-1, -1);
  EXPECT_EQ(types, (std::vector<std::string>{"Custom (*.java;*.html)", "Java Source (*.java)", "HTML (*.html;*.htm)",
                                             "Definition (*.def)", "All Files (*.*)"}));
  // Asked while the session is alive: the one dialog opened here found its answer.
  EXPECT_TRUE(session.Unanswered().empty());
}

}  // namespace dialogstest

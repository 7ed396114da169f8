// The common dialogs worked as a user works them: through the test driver, inside their modal
// loops, with hook procedures and a program's own template.

#include <windows.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comdlg_ids.h"
#include "comdlg_internal.h"
#include "pfi/paint.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pftest.h"

namespace {

using namespace pf::uidriver;

// Drives the file, colour and font dialogs through their public calls and checks what comes back
// in the caller's record. Because those calls block in a modal loop, a test first registers a
// callback with AnswerDialog, then makes the call; the callback works the controls from inside the
// loop and must end the dialog. What it sees goes into captured locals that are checked after the
// call returns. Hook procedures have no such captures, so they report through globals, which the
// file fixture or the test resets beforehand.
struct HookLog {
  int inits = 0;
  LPARAM initParam = 0;
  int fileOks = 0;
  int refuse = 0;  // FileNameOK answers to refuse before accepting
  int selChanges = 0;
  bool sawExtra = false;
};
HookLog g_hook;

// Counts what the dialog tells its hook and can turn down a chosen name. The notifications arrive
// under registered message numbers, which are looked up by string and so cannot be case labels in
// a switch.
UINT_PTR CALLBACK RecordingHook(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  static const UINT fileOk = RegisterWindowMessageA(FILEOKSTRINGA);
  static const UINT selChange = RegisterWindowMessageA(LBSELCHSTRINGA);
  if (msg == WM_INITDIALOG) {
    ++g_hook.inits;
    // For a hook, lParam at WM_INITDIALOG is the address of the caller's record, which a test
    // compares with its own.
    g_hook.initParam = lp;
    g_hook.sawExtra = GetDlgItem(dlg, 1200) != nullptr;
    return TRUE;
  }
  if (msg == fileOk) {
    ++g_hook.fileOks;
    // With refuse at 1, the first name is answered with 1 and rejected, the counter drops to 0,
    // and the next name is accepted.
    if (g_hook.refuse > 0) {
      --g_hook.refuse;
      return 1;
    }
    return 0;
  }
  if (msg == selChange) ++g_hook.selChanges;
  return 0;
}

// Gives each test a fresh folder with two C files, a text file and a subfolder, plus an open-file
// record pointing at the fixture's own buffers. A test changes just the flags and members it is
// about before making the call.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hook = HookLog{};
    dir_.write("a.c", "int a;");
    dir_.write("b.c", "int b;");
    dir_.write("notes.txt", "notes");
    dir_.write("sub/deep.c", "int d;");
    std::memset(file_, 0, sizeof file_);
    std::memset(title_, 0, sizeof title_);
    ofn_ = OPENFILENAMEA{};
    // This is the 32-bit record's size, one of the two that CheckRecord accepts.
    ofn_.lStructSize = OPENFILENAME_SIZE_32;
    // The filter is a list of label and pattern pairs; the written \0 and the literal's own
    // terminator together form the double null that ends it.
    ofn_.lpstrFilter = "C Sources (*.c)\0*.c\0Text (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";
    ofn_.nFilterIndex = 1;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    ofn_.lpstrFileTitle = title_;
    ofn_.nMaxFileTitle = sizeof title_;
    folder_ = dir_.win("");
    // The trailing backslash goes, so that expected paths can be written as folder_ + "\\b.c"
    // without doubling it.
    if (!folder_.empty() && folder_.back() == '\\') folder_.pop_back();
    // The record keeps a pointer into folder_, so the string must not change from here until the
    // dialog has returned.
    ofn_.lpstrInitialDir = folder_.c_str();
    // NOCHANGEDIR keeps one test's choice from moving the process's current folder under the next
    // test.
    ofn_.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  }

  // The file list's rows.
  static std::vector<std::string> Files(HWND dlg) {
    std::vector<std::string> out;
    HWND list = GetDlgItem(dlg, lst1);
    int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char buf[MAX_PATH] = {};
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
      out.push_back(buf);
    }
    return out;
  }

  // Gives the middle of a list row in screen coordinates, as the mouse driver needs; the list box
  // itself reports row rectangles in its client coordinates.
  static POINT ItemPoint(HWND dlg, int index) {
    HWND list = GetDlgItem(dlg, lst1);
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    return p;
  }

  pftest::TempDir dir_;
  std::string folder_;
  char file_[MAX_PATH];
  char title_[64];
  OPENFILENAMEA ofn_;
};

TEST_F(FileDialogTest, CustomTemplateAndHookReturnATypedName) {
  DialogSession session;
  ofn_.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST;
  ofn_.lpfnHook = RecordingHook;
  // A named template is looked up in this instance, so it must be the test program's module, which
  // carries MYOPEN.
  ofn_.hInstance = GetModuleHandleA(nullptr);
  ofn_.lpTemplateName = "MYOPEN";
  std::vector<std::string> listed;
  AnswerDialog("Open", [&](HWND dlg) {
    // The list is read before a name is typed, so it shows what the initial folder and the first
    // filter gave.
    listed = Files(dlg);
    SetDlgItemTextA(dlg, edt1, "b.c");
    ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(GetOpenFileNameA(&ofn_)) << CommDlgExtendedError();
  EXPECT_EQ(std::string(file_), folder_ + "\\b.c");
  EXPECT_STREQ(title_, "b.c");
  // The offset counts the folder's characters plus one backslash, so it is the index of the "b" in
  // "b.c".
  EXPECT_EQ(ofn_.nFileOffset, folder_.size() + 1);
  EXPECT_EQ(listed, (std::vector<std::string>{"a.c", "b.c"}));  // the first filter's pattern
  EXPECT_EQ(g_hook.inits, 1);
  EXPECT_EQ(g_hook.initParam, reinterpret_cast<LPARAM>(&ofn_));
  EXPECT_TRUE(g_hook.sawExtra) << "the program's own control is in the dialog";
  EXPECT_EQ(g_hook.fileOks, 1);
}

// A program that shows the file dialog inside a window of its own: the hook makes the dialog a
// child of that holder at WM_INITDIALOG; the dialog's loop passes every message through the
// message-filter hooks as a dialog box's (MSGF_DIALOGBOX); IDABORT ends it (no file, no error)
// and it can be run again into a new holder.
HWND g_holder = nullptr;
int g_filterCalls = 0;
UINT_PTR CALLBACK HoldingHook(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG && g_holder) {
    // The style must change from popup to child before SetParent, since SetParent does not alter
    // these bits itself.
    SetWindowLongA(dlg, GWL_STYLE, (GetWindowLongA(dlg, GWL_STYLE) & ~(WS_POPUP | WS_CAPTION)) | WS_CHILD);
    SetParent(dlg, g_holder);
    SetWindowPos(dlg, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 0;
}
LRESULT CALLBACK CountingFilter(int code, WPARAM wp, LPARAM lp) {
  if (code == MSGF_DIALOGBOX) ++g_filterCalls;
  // Passing the call on keeps other filters in the chain working, and returning their answer
  // leaves the message to the dialog's loop.
  return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(FileDialogTest, HeldInsideAnotherWindowAndEndedByAbort) {
  DialogSession session;
  HWND top = CreateWindowA("STATIC", "host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  ofn_.Flags |= OFN_ENABLEHOOK;
  ofn_.lpfnHook = HoldingHook;
  // The filter is installed for this thread alone, which is also the one that runs the modal loop.
  HHOOK filter = SetWindowsHookExA(WH_MSGFILTER, CountingFilter, nullptr, GetCurrentThreadId());
  // The second run shows that ending a held dialog by IDABORT leaves nothing behind that would
  // stop it from opening in a new holder.
  for (int run = 0; run < 2; ++run) {
    g_holder = CreateWindowA("STATIC", "holder", WS_CHILD | WS_VISIBLE, 10, 10, 400, 300, top, nullptr, nullptr, nullptr);
    HWND parentSeen = nullptr;
    g_filterCalls = 0;
    AnswerDialog("Open", [&](HWND dlg) {
      parentSeen = GetParent(dlg);
      // WM_NULL does nothing when handled, but being posted it has to be taken from the queue,
      // which gives the filter something to count.
      PostMessageA(dlg, WM_NULL, 0, 0);
      Pump();
      SendMessageA(dlg, WM_COMMAND, IDABORT, 0);
    });
    std::strcpy(file_, "untouched");
    EXPECT_FALSE(GetOpenFileNameA(&ofn_)) << "run " << run;
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(parentSeen, g_holder);
    EXPECT_GT(g_filterCalls, 0) << "the dialog's loop calls the message filter";
    // Checked before the holder is destroyed, because destroying it would take a leftover child
    // with it and hide the failure.
    EXPECT_EQ(GetWindow(g_holder, GW_CHILD), nullptr) << "the dialog is gone";
    DestroyWindow(g_holder);
  }
  UnhookWindowsHookEx(filter);
  g_holder = nullptr;
  DestroyWindow(top);
}

TEST_F(FileDialogTest, DoubleClickInTheListChoosesTheFile) {
  DialogSession session;
  ofn_.Flags |= OFN_ENABLEHOOK;
  ofn_.lpfnHook = RecordingHook;
  // Row 0 is a.c under the first filter. The double click both selects and accepts, so no button
  // is pressed.
  AnswerDialog("Open", [&](HWND dlg) { DoubleClick(ItemPoint(dlg, 0)); Pump(); });
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(std::string(file_), folder_ + "\\a.c");
  EXPECT_GE(g_hook.selChanges, 1);
}

TEST_F(FileDialogTest, TypesPatternsAndFoldersChangeTheLists) {
  DialogSession session;
  std::vector<std::string> txt, sub;
  AnswerDialog("Open", [&](HWND dlg) {
    // Text with a wildcard is taken as a new filter, not as a file name, so OK refreshes the list
    // and the dialog stays open.
    SetDlgItemTextA(dlg, edt1, "*.txt");
    ClickItem(dlg, IDOK);
    txt = Files(dlg);
    SetDlgItemTextA(dlg, edt1, "sub");
    ClickItem(dlg, IDOK);
    // The folder sub holds just deep.c, and the pattern is still *.txt, so the list comes back
    // empty.
    sub = Files(dlg);
    SetDlgItemTextA(dlg, edt1, "deep");
    ClickItem(dlg, IDOK);
  });
  // Set after the callback is registered but before the dialog runs, which is early enough: "deep"
  // then becomes "deep.c".
  ofn_.lpstrDefExt = "c";
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_EQ(txt, std::vector<std::string>{"notes.txt"});
  EXPECT_TRUE(sub.empty()) << "the typed pattern stays after opening a folder";
  EXPECT_EQ(std::string(file_), folder_ + "\\sub\\deep.c");  // the default extension added
}

TEST_F(FileDialogTest, FileMustExistRefusesAMissingName) {
  DialogSession session;
  ofn_.Flags |= OFN_FILEMUSTEXIST;
  std::string seen;
  // The message box opens inside the click on OK below, so its answer must be registered before
  // the dialog runs.
  AnswerMessageBox("Open", "", [&](const std::string&, const std::string& text, UINT) {
    seen = text;
    return IDOK;
  });
  AnswerDialog("Open", [&](HWND dlg) {
    SetDlgItemTextA(dlg, edt1, "missing.c");
    ClickItem(dlg, IDOK);
    EXPECT_TRUE(IsWindow(dlg)) << "the dialog stays open";
    ClickItem(dlg, IDCANCEL);
  });
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  // A cancelled dialog returns FALSE just as a failed one does; an extended error of 0 tells the
  // two apart.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_NE(seen.find("missing.c"), std::string::npos);
  EXPECT_NE(seen.find("File not found"), std::string::npos);
}

TEST_F(FileDialogTest, OverwritePromptAsksBeforeReplacing) {
  DialogSession session;
  ofn_.Flags |= OFN_OVERWRITEPROMPT;
  int asked = 0;
  // One answer is registered for each of the two prompts. They share the counter, so the first
  // prompt gets No and the second Yes, whichever callback serves it.
  AnswerMessageBox("Save As", "", [&](const std::string&, const std::string&, UINT) { return ++asked == 1 ? IDNO : IDYES; });
  AnswerMessageBox("Save As", "", [&](const std::string&, const std::string&, UINT) { return ++asked == 1 ? IDNO : IDYES; });
  AnswerDialog("Save As", [&](HWND dlg) {
    SetDlgItemTextA(dlg, edt1, "a.c");
    ClickItem(dlg, IDOK);  // answered No: stays
    // A failing ASSERT inside a callback returns from the callback only, not from the test.
    ASSERT_TRUE(IsWindow(dlg));
    ClickItem(dlg, IDOK);  // answered Yes
  });
  ASSERT_TRUE(GetSaveFileNameA(&ofn_));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(std::string(file_), folder_ + "\\a.c");
  EXPECT_EQ(dir_.read("a.c"), "int a;") << "the dialog never writes the chosen file";
}

TEST_F(FileDialogTest, HookCanRefuseTheName) {
  DialogSession session;
  ofn_.Flags |= OFN_ENABLEHOOK;
  ofn_.lpfnHook = RecordingHook;
  g_hook.refuse = 1;
  AnswerDialog("Open", [&](HWND dlg) {
    SetDlgItemTextA(dlg, edt1, "a.c");
    ClickItem(dlg, IDOK);
    ASSERT_TRUE(IsWindow(dlg));
    SetDlgItemTextA(dlg, edt1, "b.c");
    ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  // Both names reached the hook: a.c was refused with the dialog left open, then b.c was let
  // through.
  EXPECT_EQ(g_hook.fileOks, 2);
  EXPECT_EQ(std::string(file_), folder_ + "\\b.c");
}

TEST_F(FileDialogTest, MultipleSelectionGivesFolderAndNames) {
  DialogSession session;
  ofn_.Flags |= OFN_ALLOWMULTISELECT;
  AnswerDialog("Open", [&](HWND dlg) {
    Click(ItemPoint(dlg, 0));
    // The Ctrl key adds row 1 to the selection; a plain click would replace row 0.
    Click(ItemPoint(dlg, 1), kLeft, kCtrl);
    Pump();
    ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  // Without OFN_EXPLORER the folder and the names are separated by spaces in one string, so the
  // offset points past the folder and one space.
  EXPECT_EQ(std::string(file_), folder_ + " a.c b.c");
  EXPECT_EQ(ofn_.nFileOffset, folder_.size() + 1);
}

TEST_F(FileDialogTest, ChangesTheCurrentFolderUnlessTold) {
  DialogSession session;
  char before[MAX_PATH];
  GetCurrentDirectoryA(sizeof before, before);
  // The fixture sets this flag, so it has to be removed for the dialog to leave the current folder
  // changed.
  ofn_.Flags &= ~static_cast<DWORD>(OFN_NOCHANGEDIR);
  AnswerDialog("Open", [&](HWND dlg) {
    SetDlgItemTextA(dlg, edt1, "sub\\deep.c");
    ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  char after[MAX_PATH];
  GetCurrentDirectoryA(sizeof after, after);
  EXPECT_EQ(std::string(after), folder_ + "\\sub");
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  SetCurrentDirectoryA(before);
}

// Each case breaks one rule and names the code expected for it. No dialog gets as far as opening,
// so no answers are registered. The hook pointer stays null throughout, which matters just where
// the flags ask for a hook.
TEST_F(FileDialogTest, RecordErrorsComeBackAsExtendedErrors) {
  struct Case {
    DWORD size;
    DWORD flags;
    LPCSTR tmpl;
    DWORD error;
  } cases[] = {
      {0, 0, nullptr, CDERR_STRUCTSIZE},
      {OPENFILENAME_SIZE_32, OFN_ENABLEHOOK, nullptr, CDERR_NOHOOK},
      {OPENFILENAME_SIZE_32, OFN_ENABLETEMPLATE, "NOSUCHTEMPLATE", CDERR_FINDRESFAILURE},
  };
  for (auto& c : cases) {
    ofn_.lStructSize = c.size;
    ofn_.Flags = c.flags;
    ofn_.lpfnHook = nullptr;
    ofn_.hInstance = GetModuleHandleA(nullptr);
    ofn_.lpTemplateName = c.tmpl;
    EXPECT_FALSE(GetOpenFileNameA(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
}

TEST_F(FileDialogTest, Snapshot) {
  DialogSession session;
  // Clearing this flag and asking for help brings the optional controls into the picture.
  ofn_.Flags &= ~static_cast<DWORD>(OFN_HIDEREADONLY);
  ofn_.Flags |= OFN_SHOWHELP;
  bool saved = false;
  AnswerDialog("Open", [&](HWND dlg) {
    SendDlgItemMessageA(dlg, lst1, LB_SETCURSEL, 1, 0);
    Pump();
    saved = pf::user::SnapshotWindow(dlg, pftest::SnapshotDir("pfcomdlg") + "/open-dialog.png");
    ClickItem(dlg, IDCANCEL);
  });
  EXPECT_FALSE(GetOpenFileNameA(&ofn_));
  EXPECT_TRUE(saved);
}

// ---- Colour ---------------------------------------------------------------------------------

TEST(ColorDialog, ColourModelRoundTrips) {
  struct Case {
    COLORREF c;
    // Full red, green and blue lie a third of the 240-step hue circle apart, at 0, 80 and 160.
    // White and black have no hue, and 0 is expected there.
    int hue, sat, lum;
  } cases[] = {
      {RGB(255, 0, 0), 0, 240, 120},
      {RGB(0, 255, 0), 80, 240, 120},
      {RGB(0, 0, 255), 160, 240, 120},
      {RGB(255, 255, 255), 0, 0, 240},
      {RGB(0, 0, 0), 0, 0, 0},
  };
  for (auto& c : cases) {
    int h, s, l;
    pf::comdlg::HslFromColor(c.c, h, s, l);
    EXPECT_EQ(h, c.hue);
    EXPECT_EQ(s, c.sat);
    EXPECT_EQ(l, c.lum);
    EXPECT_EQ(pf::comdlg::ColorFromHsl(c.hue, c.sat, c.lum), c.c);
  }
}

TEST(ColorDialog, NumbersAndCustomColours) {
  DialogSession session;
  COLORREF custom[16];
  // White in all sixteen cells makes it visible which one COLOR_ADD wrote.
  for (auto& c : custom) c = RGB(255, 255, 255);
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.rgbResult = RGB(255, 0, 0);
  cc.lpCustColors = custom;
  // RGBINIT makes the dialog start from rgbResult, and FULLOPEN shows the number boxes from the
  // start, so the callback can use them at once.
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  std::string hue;
  AnswerDialog("Color", [&](HWND dlg) {
    char buf[16] = {};
    GetDlgItemTextA(dlg, COLOR_RED, buf, sizeof buf);
    hue = buf;
    // Red stays 255 and blue 0 from the starting colour, so changing green alone gives (255, 128,
    // 0) for both the new custom cell and the result.
    SetDlgItemTextA(dlg, COLOR_GREEN, "128");
    ClickItem(dlg, COLOR_ADD);
    ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(ChooseColorA(&cc));
  EXPECT_EQ(hue, "255");
  EXPECT_EQ(cc.rgbResult, RGB(255, 128, 0));
  EXPECT_EQ(custom[0], RGB(255, 128, 0));
  EXPECT_EQ(custom[1], RGB(255, 255, 255));
}

TEST(ColorDialog, ClickingABasicColourChoosesIt) {
  DialogSession session;
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  COLORREF custom[16] = {};
  cc.lpCustColors = custom;
  cc.Flags = CC_PREVENTFULLOPEN;
  bool mixDisabled = false;
  AnswerDialog("Color", [&](HWND dlg) {
    // The first cell of the second row: pure red.
    HWND grid = GetDlgItem(dlg, COLOR_BOX1);
    RECT r{};
    GetWindowRect(grid, &r);
    // The grid is taken as 8 columns by 6 rows. At 160 by 120 pixels a cell is 20 by 20, and the
    // click lands 10 across and 30 down, in the middle of the cell.
    int w = (r.right - r.left) / 8, h = (r.bottom - r.top) / 6;
    Click(POINT{r.left + w / 2, r.top + h + h / 2});
    Pump();
    mixDisabled = !IsWindowEnabled(GetDlgItem(dlg, COLOR_MIX));
    ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(ChooseColorA(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
  EXPECT_TRUE(mixDisabled);
}

// ---- Font -----------------------------------------------------------------------------------

// A request for a screen font that starts from 10-point Courier in `lf`.
CHOOSEFONTA CourierRequest(LOGFONTA& lf, DWORD flags) {
  lf = LOGFONTA{};
  lstrcpyA(lf.lfFaceName, "Courier");
  // A negative height asks for character height without internal leading; 10 points at 96 dots per
  // inch is 10 * 96 / 72, about 13.
  lf.lfHeight = -13;
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  // The returned record points at the caller's lf, which must therefore outlive the dialog; the
  // chosen font is written back there.
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | flags;
  return cf;
}

TEST(FontDialog, ChoosesFaceStyleSizeAndEffects) {
  DialogSession session;
  LOGFONTA lf;
  CHOOSEFONTA cf = CourierRequest(lf, CF_EFFECTS);
  cf.rgbColors = RGB(0, 0, 0);
  std::string face;
  AnswerDialog("Font", [&](HWND dlg) {
    char buf[LF_FACESIZE] = {};
    GetDlgItemTextA(dlg, cmb1, buf, sizeof buf);
    face = buf;
    SendDlgItemMessageA(dlg, cmb2, CB_SETCURSEL, 2, 0);  // Bold
    // CB_SETCURSEL sends no notification to the parent, so the change of style is announced by
    // hand as a user's choice would be.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(cmb2, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, cmb2)));
    SendDlgItemMessageA(dlg, cmb4, CB_SETCURSEL, 9, 0);  // Red
    ClickItem(dlg, chx2);
    ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(ChooseFontA(&cf)) << CommDlgExtendedError();
  EXPECT_FALSE(face.empty());
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_TRUE(lf.lfUnderline);
  EXPECT_FALSE(lf.lfItalic);
  EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
  EXPECT_GT(cf.iPointSize, 0);
  // The size is reported in tenths of a point, so a whole number of points divides by 10.
  EXPECT_EQ(cf.iPointSize % 10, 0);
  EXPECT_TRUE(cf.nFontType & BOLD_FONTTYPE);
}

// A size typed in the size box is the one taken, whatever the list still has selected; below the
// limits it is refused and the dialog stays open for another.
TEST(FontDialog, ATypedSizeIsTaken) {
  DialogSession session;
  LOGFONTA lf;
  CHOOSEFONTA cf = CourierRequest(lf, CF_LIMITSIZE);
  cf.nSizeMin = 6;
  cf.nSizeMax = 72;
  LRESULT selected = CB_ERR;
  bool refused = false;
  std::string seen;
  AnswerMessageBox("Font", "", [&](const std::string&, const std::string& text, UINT) {
    seen = text;
    return IDOK;
  });
  AnswerDialog("Font", [&](HWND dlg) {
    HWND sizes = GetDlgItem(dlg, cmb3);
    // Shows that the list has a selection before anything is typed, so the typed size really
    // competes with it.
    selected = SendMessageA(sizes, CB_GETCURSEL, 0, 0);
    // The size box is a combo box, and its text is typed into the edit control inside it.
    HWND edit = FindWindowExA(sizes, nullptr, "Edit", nullptr);
    SetWindowTextA(edit, "5");
    ClickItem(dlg, IDOK);
    // 5 is below the minimum of 6, so OK brings up the message and the window must still exist
    // afterwards.
    refused = IsWindow(dlg) != FALSE;
    SetWindowTextA(edit, "11");
    ClickItem(dlg, IDOK);
  });
  ASSERT_TRUE(ChooseFontA(&cf)) << CommDlgExtendedError();
  EXPECT_GE(selected, 0);
  EXPECT_TRUE(refused);
  EXPECT_EQ(seen, "Size must be between 6 and 72 points.");
  // The typed 11 points come back as 110 tenths.
  EXPECT_EQ(cf.iPointSize, 110);
}

TEST(FontDialog, LimitsAndErrors) {
  CHOOSEFONTA cf{};
  // 3 matches no known record size, so the call is refused although the other members are still
  // zero.
  cf.lStructSize = 3;
  EXPECT_FALSE(ChooseFontA(&cf));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  LOGFONTA lf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_LIMITSIZE;
  cf.nSizeMin = 12;
  cf.nSizeMax = 8;
  EXPECT_FALSE(ChooseFontA(&cf));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CFERR_MAXLESSTHANMIN));
  // This also drops CF_LIMITSIZE, so the reversed limits of 12 and 8 no longer count and the
  // missing font kind is what gets reported.
  cf.Flags = 0;  // neither screen nor printer fonts
  EXPECT_FALSE(ChooseFontA(&cf));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CFERR_NOFONTS));
}

}  // namespace

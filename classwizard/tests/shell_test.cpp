// The class wizard's window without the editor around it: the launcher on the sample project,
// its window set, its registered messages, the pages' lists, Add Class and the automation pages with
// their dialogs as a user works them, and the OLE binding's fallback. Each
// case runs in a process of its own (the OLE binding and the internal-error box are per process).
#include <dlgs.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>

#include "apphost.h"
#include "brdocobj.h"
#include "dbgutil.h"
#include "helphome_testkit.h"
#include "hwshell.h"
#include "optset.h"
#include "hwtestkit.h"
#include "pfi/journal.h"
#include "pfi/uidriver.h"
#include "pfi/scripthook.h"
#include "pfi/uidriver_dialog.h"

namespace {

// The log hook is a plain function pointer without a context argument, so what it collects lives
// at file scope. SetUp empties the list, and tests that call for a second round empty it
// themselves.
std::vector<std::string> g_log;
void KeepLog(const char* text, const char*, long) { g_log.push_back(text); }

// The sample project in a fresh folder, its resource script without the dialogs it breaks on
// purpose (those are the engine's cases).
std::string SampleProject(const pftest::TempDir& dir) {
  // The copy is already on disk; this writes app.rc again with only the text before the marker, so
  // whatever stands behind the first broken dialog goes too. A script without the marker is kept
  // whole, because find then yields npos and substr takes everything.
  for (auto& [name, text] : hwtest::CopyFixture(dir))
    if (name == "app.rc") dir.write(name, text.substr(0, text.find("IDD_BROKEN DIALOG")));
  // The wizard gets the project's path in its Windows form, while the tests read and write the
  // same folder through dir.read and dir.write.
  return dir.win("app.prj");
}

// The buffer starts zeroed, so a missing window reads as an empty string; a text of 300 characters
// or more comes back cut.
std::string Text(HWND w) {
  char text[300] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// LB_GETTEXT takes no buffer size, so the lists read here must hold rows shorter than 300
// characters. A missing list gives a count of 0 and therefore no rows, which shows as a mismatch
// wherever rows are expected.
std::vector<std::string> ListRows(HWND list) {
  std::vector<std::string> rows;
  const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[300] = {};
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

// Pages are told apart by window title, which counts from one: index 0 is "HW Form1", index 5 is
// "HW Form6". Only direct children of the frame are searched, and a null frame would search the
// top-level windows instead, so tests check the frame first or rely on Show having succeeded.
HWND Page(HWND frame, int index) { return FindWindowExA(frame, nullptr, nullptr, ("HW Form" + std::to_string(index + 1)).c_str()); }

// Gives each test an empty folder of its own and a log that holds only what the test caused. The
// hook is set before the test body makes its wizard and taken off after the body has destroyed it,
// so messages from building and tearing down the window set are caught as well.
class HookwrightShell : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    SetLogHook(KeepLog);
  }
  void TearDown() override { SetLogHook(nullptr); }
  // Compares whole log entries, so a message with anything added before or behind the given text
  // does not count.
  bool Logged(const std::string& text) const {
    return std::find(g_log.begin(), g_log.end(), text) != g_log.end();
  }
  pftest::TempDir dir;
};

TEST_F(HookwrightShell, HidingBeforeShowingLoadsNothingAndProjectNamesTakeTheProjectExtension) {
  // Show(false) on a wizard that was never shown succeeds without making a frame or reading a
  // project, which the next two checks prove.
  cClassWizard wizard;
  EXPECT_TRUE(wizard.Show(false));
  EXPECT_EQ(FindWindowA(nullptr, "Hookwright"), nullptr);
  EXPECT_TRUE(wizard.Model().classes.empty());
  // Only an extension in the last path component is replaced: "x.mak" becomes "x.prj", a bare "x"
  // gains ".prj", and the dot of the folder "w.d" is left alone.
  const struct {
    const char* given;
    const char* stored;
  } rows[] = {{"C:\\w\\x.mak", "C:\\w\\x.prj"}, {"C:\\w\\x", "C:\\w\\x.prj"}, {"C:\\w.d\\x", "C:\\w.d\\x.prj"},
              {"x.bro", "x.prj"}};
  for (const auto& r : rows) {
    wizard.OpenProject(r.given);
    EXPECT_EQ(wizard.ProjectPath(), r.stored) << r.given;
  }
  wizard.CloseProject();
  EXPECT_EQ(wizard.ProjectPath(), "");
}

TEST_F(HookwrightShell, ShowingBuildsTheWindowSetWithItsPagesAndSystemMenu) {
  cClassWizard wizard;
  // The project is named first and the model is looked at only after Show, which is the point by
  // which the classes must have been read.
  wizard.OpenProject(SampleProject(dir).c_str());
  ASSERT_TRUE(wizard.Show(true));
  HWND frame = FindWindowA(nullptr, "Hookwright");
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_FALSE(wizard.Model().classes.empty()) << "the project was loaded";
  // The splash pane went with the load.
  EXPECT_EQ(FindWindowExA(nullptr, nullptr, "#32770", "Hookwright"), nullptr);
  // All pages exist at once and are switched by showing and hiding, so the loop finds every one of
  // them and counts the visible ones; exactly one may be left showing.
  int visible = 0;
  for (int i = 0; i < kHwPageCount; ++i) {
    HWND page = Page(frame, i);
    ASSERT_NE(page, nullptr) << i;
    // The list of page names is repeated on each page, since each page is a window of its own and
    // only the visible one could offer the way to the others.
    EXPECT_EQ(ListRows(GetDlgItem(page, 10151)),
              (std::vector<std::string>{"Message Maps", "Data Transfer", "Class Information", "Automation Server",
                                        "Automation Client", "Gadgetwright"}));
    if (IsWindowVisible(page)) {
      ++visible;
      // The frame lays out the child that carries this id, so a page switch has to hand the id
      // over along with the visibility. The message test checks the same after each switch.
      EXPECT_EQ(GetDlgCtrlID(page), 0xE900) << "the visible page holds the laid-out id";
    }
  }
  EXPECT_EQ(visible, 1);
  HMENU system = GetSystemMenu(frame, FALSE);
  const int n = GetMenuItemCount(system);
  ASSERT_GT(n, 0);
  // The frame is not meant to offer the task list, so no entry may carry that command, wherever in
  // the menu it would stand.
  for (int i = 0; i < n; ++i) EXPECT_NE(GetMenuItemID(system, i), static_cast<UINT>(SC_TASKLIST));
  char last[64] = {};
  GetMenuStringA(system, static_cast<UINT>(n - 1), last, sizeof last, MF_BYPOSITION);
  EXPECT_EQ(GetMenuItemID(system, n - 1), static_cast<UINT>(SC_CLOSE));
  // The comparison is exact, so Close must be the last entry and its text must not have a shortcut
  // behind it.
  EXPECT_STREQ(last, "&Close");
  EXPECT_TRUE(wizard.Show(false));
  // The frame is looked for only after the queue has been run, because hiding need not have
  // destroyed the window set by the time Show returns.
  pf::uidriver::Pump();
  EXPECT_EQ(FindWindowA(nullptr, "Hookwright"), nullptr) << "the window set goes once hidden";
}

TEST_F(HookwrightShell, RegisteredMessagesKeepTheLockAndAnswerInTheirRecords) {
  cClassWizard wizard;
  wizard.OpenProject(SampleProject(dir).c_str());
  ASSERT_TRUE(wizard.Show(true));
  HWND frame = FindWindowA(nullptr, "Hookwright");
  const sHookwrightMessages& m = HookwrightMessages();
  EXPECT_EQ(m.lockApp, RegisterWindowMessageA("HookwrightLockApp"));
  // Starts at a value that is neither answer, so a message that nobody handled cannot pass for a 0
  // or a 1.
  int answer = -1;
  // The lock is taken by sending a pointer to an int: 1 means the sender now holds it, 0 that
  // someone else does. isAppBusy uses the same record but only reports, 1 while the lock is held.
  SendMessageA(frame, m.lockApp, 0, reinterpret_cast<LPARAM>(&answer));
  EXPECT_EQ(answer, 1);
  SendMessageA(frame, m.lockApp, 0, reinterpret_cast<LPARAM>(&answer));
  EXPECT_EQ(answer, 0) << "a second sender waits";
  SendMessageA(frame, m.isAppBusy, 0, reinterpret_cast<LPARAM>(&answer));
  EXPECT_EQ(answer, 1);
  // Page switches by index, kept within the six pages; each releases the lock.
  const struct {
    intptr_t asked;
    int page;
  } switches[] = {{7, 5}, {-3, 0}, {1, 1}};
  // An index out of range is moved to the nearest page: 7 gives 5, the last page, and -3 gives 0.
  // The first switch runs under the lock taken above and releases it, so the other two arrive
  // without it and are still carried out.
  for (const auto& s : switches) {
    SendMessageA(frame, m.switchPage, static_cast<WPARAM>(s.asked), 0);
    EXPECT_EQ(wizard.CurrentPage(), s.page) << s.asked;
    EXPECT_TRUE(IsWindowVisible(Page(frame, s.page))) << s.asked;
    EXPECT_EQ(GetDlgCtrlID(Page(frame, s.page)), 0xE900) << s.asked;
  }
  SendMessageA(frame, m.isAppBusy, 0, reinterpret_cast<LPARAM>(&answer));
  EXPECT_EQ(answer, 0);

  // A class-information request, taken under the lock, and one without it (reported, still done).
  for (bool locked : {true, false}) {
    // The log is emptied for each round, as the report about a missing lock is expected in the
    // second round only and must not be mixed up with earlier entries.
    g_log.clear();
    if (locked) SendMessageA(frame, m.lockApp, 0, reinterpret_cast<LPARAM>(&answer));
    sClassInfoRequest request;
    // The record is filled with 0x55 instead of zeros, so the check of the last byte of a field
    // proves that the wizard cleared the rest of it and did not merely copy the string.
    std::memset(&request, 0x55, sizeof request);
    std::strcpy(request.signature, "rdatta");
    std::strcpy(request.className, "CMyDlg");
    SendMessageA(frame, m.getClassInfo, 0, reinterpret_cast<LPARAM>(&request));
    // The answers are read at raw byte offsets because other modules share this record by its
    // layout. The fields lie 256 bytes apart (288, 544, 800), so 800 + 255 is the last byte of the
    // base class field. A member moved or resized breaks this even if it still compiles.
    const auto* bytes = reinterpret_cast<const char*>(&request);
    EXPECT_STREQ(bytes + 288, "a.h");
    EXPECT_STREQ(bytes + 544, "a.cpp");
    EXPECT_STREQ(bytes + 800, "CDialog");
    EXPECT_EQ(bytes[800 + 255], 0) << "the rest of each answer field is zero";
    EXPECT_EQ(Logged("Hookwright request without the lock"), !locked);
    SendMessageA(frame, m.isAppBusy, 0, reinterpret_cast<LPARAM>(&answer));
    EXPECT_EQ(answer, 0) << "the request released the lock";
  }
  // A wrong signature changes nothing and says so.
  pf::ClearJournal("msgbox");
  // This record starts zeroed, so an empty headerFile afterwards means the request was not
  // answered. The signature differs from "rdatta" in case and length.
  sClassInfoRequest request{};
  std::strcpy(request.signature, "RDATT");
  std::strcpy(request.className, "CMyDlg");
  SendMessageA(frame, m.getClassInfo, 0, reinterpret_cast<LPARAM>(&request));
  EXPECT_EQ(request.headerFile[0], 0);
  const auto boxes = pf::JournalEntries("msgbox");
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("Signatures do not match; message ignored."), std::string::npos) << boxes.back();
}

TEST_F(HookwrightShell, MessageMapsListsADialogClassesObjectsAndMessages) {
  cClassWizard wizard;
  wizard.OpenProject(SampleProject(dir).c_str());
  ASSERT_TRUE(wizard.Show(true));
  HWND frame = FindWindowA(nullptr, "Hookwright");
  HWND page = Page(frame, 0);
  // The broadcast names the class for all pages at once and answers whether it could be shown; the
  // lists below are filled by it, so they must be read afterwards.
  ASSERT_TRUE(wizard.BroadcastToPages("CMyDlg", -1));
  const std::vector<std::string> ids = ListRows(GetDlgItem(page, 10110));
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids[0], "CMyDlg");
  const auto& commands = wizard.Model().commandIds;
  // The class, its command ids in byte order, then its controls in byte order.
  ASSERT_GT(ids.size(), commands.size() + 1);
  // The list is one class row, then commands.size() command ids, then the controls. With 3 command
  // ids, rows 1 to 3 are sorted among themselves and the controls from row 4 on are sorted anew,
  // so the list as a whole need not be in order. The size check above keeps these iterators inside
  // the list.
  EXPECT_TRUE(std::is_sorted(ids.begin() + 1, ids.begin() + 1 + static_cast<long>(commands.size())));
  EXPECT_TRUE(std::is_sorted(ids.begin() + 1 + static_cast<long>(commands.size()), ids.end()));
  EXPECT_NE(std::find(ids.begin(), ids.end(), "IDC_BUTTON1"), ids.end());
  // The class row: WM_INITDIALOG first, then the window messages.
  SendDlgItemMessageA(page, 10110, LB_SETCURSEL, 0, 0);
  // Setting a list's selection by message sends no notification to the parent, so the test sends
  // the LBN_SELCHANGE a click would have caused. Without it the message list would still belong to
  // the earlier row.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(10110, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 10110)));
  const std::vector<std::string> messages = ListRows(GetDlgItem(page, 10112));
  size_t windowMessages = 0;
  // Adds one for each table entry of the window kind. The expected count comes from the table, not
  // from a fixed number, so a message added to the table does not break the test; the extra row is
  // WM_INITDIALOG.
  for (const auto& e : GetAfxMessageDatabase()) windowMessages += e.kind == mkWindow;
  ASSERT_EQ(messages.size(), windowMessages + 1);
  EXPECT_EQ(messages[0], "WM_INITDIALOG");
  // A command id row: COMMAND and UPDATE_COMMAND_UI.
  SendDlgItemMessageA(page, 10110, LB_SETCURSEL, 1, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(10110, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 10110)));
  EXPECT_EQ(ListRows(GetDlgItem(page, 10112)), (std::vector<std::string>{"COMMAND", "UPDATE_COMMAND_UI"}));
  // The about box, named as a dialog class, lists no command ids.
  ASSERT_TRUE(wizard.BroadcastToPages("CAboutDlg", -1));
  for (const std::string& id : ListRows(GetDlgItem(page, 10110)))
    EXPECT_EQ(std::find(commands.begin(), commands.end(), id), commands.end()) << id;
  // A vanished class is said so.
  pf::ClearJournal("msgbox");
  // The result is left unchecked; what matters is that the user is told, and told first, hence the
  // look at the first box.
  wizard.BroadcastToPages("CGone", -1);
  const auto boxes = pf::JournalEntries("msgbox");
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.front().find("Unable to find class CGone"), std::string::npos) << boxes.front();
}

TEST_F(HookwrightShell, DataTransferListsDialogClassesWithTheirMembers) {
  cClassWizard wizard;
  wizard.OpenProject(SampleProject(dir).c_str());
  ASSERT_TRUE(wizard.Show(true));
  HWND frame = FindWindowA(nullptr, "Hookwright");
  wizard.SelectPage(1);
  HWND page = Page(frame, 1);
  HWND classes = GetDlgItem(page, 10118);
  std::vector<std::string> names;
  // Read through the combo box itself because this test needs the whole list and not just the
  // shown entry. The expected order is part of the check: CAboutDlg comes before CMyDlg.
  for (int i = 0; i < SendMessageA(classes, CB_GETCOUNT, 0, 0); ++i) {
    char text[128] = {};
    SendMessageA(classes, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    names.push_back(text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"CAboutDlg", "CMyDlg"})) << "only classes with a dialog";
  ASSERT_TRUE(wizard.BroadcastToPages("CMyDlg", -1));
  // Row 0 holds the column titles. Columns are parted by tabs, and "--" stands where the member
  // has no validation and no limits, so each row has the same six columns.
  EXPECT_EQ(ListRows(GetDlgItem(page, 10148)),
            (std::vector<std::string>{"Member Variable\tControl ID\tDDX Type\tDDV Type\tLow\tHigh",
                                      "m_strTitle\tIDC_TITLE\tValue\t--\t--\t--"}));
  EXPECT_EQ(Text(GetDlgItem(page, 10306)), "a.h, a.cpp");
}

// With the OLE libraries taken away, showing reports the missing function once from the binding
// and once from its fallback, and the window still shows.
TEST_F(HookwrightShell, WithoutOleTheWindowShowsAfterTheTwoReports) {
  // Must be set before the first Show, since the binding looks for the OLE functions then and
  // keeps its result for the whole process.
  setenv("PF_NO_OLE", "1", 1);
  cClassWizard wizard;
  // No project was opened here, so this also shows that the window comes up without one.
  ASSERT_TRUE(wizard.Show(true));
  EXPECT_NE(FindWindowA(nullptr, "Hookwright"), nullptr);
  EXPECT_TRUE(Logged("Dynamic function OleInitialize not found in ole32.dll"));
  EXPECT_TRUE(Logged("Failed to locate \"OleInitialize()\" entry point"));
  wizard.Show(false);
  pf::uidriver::Pump();
  // Emptied before the second Show, so that a report repeated there could not hide behind those of
  // the first.
  g_log.clear();
  ASSERT_TRUE(wizard.Show(true));
  EXPECT_FALSE(Logged("Dynamic function OleInitialize not found in ole32.dll")) << "reported once";
  EXPECT_FALSE(Logged("Failed to locate \"OleInitialize()\" entry point")) << "reported once";
  unsetenv("PF_NO_OLE");
}

}  // namespace

namespace {

// The VBX page reads no VBX file: it names the header after the class, refuses a file whose name
// lacks ".VBX" and never offers Generate.
TEST_F(HookwrightShell, TheVbxPageNamesTheHeaderAndChecksTheFileName) {
  cClassWizard wizard;
  wizard.OpenProject(SampleProject(dir).c_str());
  ASSERT_TRUE(wizard.Show(true));
  HWND frame = FindWindowA(nullptr, "Hookwright");
  wizard.SelectPage(5);
  HWND page = Page(frame, 5);
  EXPECT_EQ(ListRows(GetDlgItem(page, 10256)), (std::vector<std::string>{"Properties :\tEvents :"}));
  // A leading C is dropped in either case, the rest is cut to eight characters and ".h" is added:
  // "CMyGridControl" gives "MyGridControl", then "MyGridCo", then "MyGridCo.h". "cx" gives "x.h",
  // and an empty name gives no header at all, not a bare ".h".
  const struct {
    const char* className;
    const char* header;
  } names[] = {{"CMyGridControl", "MyGridCo.h"}, {"Grid", "Grid.h"}, {"cx", "x.h"}, {"", ""}};
  for (const auto& n : names) {
    SetWindowTextA(GetDlgItem(page, 10218), n.className);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(10218, EN_CHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 10218)));
    EXPECT_EQ(Text(GetDlgItem(page, 10163)), n.header) << n.className;
  }
  // The check of the extension minds case: "grid.vbx" is refused although it is a file of the
  // right sort by name, "GRID.VBX" passes.
  const struct {
    const char* file;
    bool refused;
  } files[] = {{"grid.vbx", true}, {"GRID.VBX", false}};
  for (const auto& f : files) {
    // The file is made, if empty, so that the Open dialog finds what it is told to open and the
    // wizard's own check is the one that decides.
    dir.write(f.file, "");
    pf::ClearJournal("msgbox");
    // The answer has to be arranged before the button is pressed: the command below runs the modal
    // dialog and returns only once it has been closed.
    pf::uidriver::AnswerDialog("Open", [&](HWND dlg) {
      SetDlgItemTextA(dlg, edt1, dir.win(f.file).c_str());
      pf::uidriver::ClickItem(dlg, IDOK);
    });
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(10161, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 10161)));
    const auto boxes = pf::JournalEntries("msgbox");
    EXPECT_EQ(!boxes.empty() && boxes.back().find("Incorrect VBX extension.") != std::string::npos, f.refused) << f.file;
    // Holds for the accepted file as well as for the refused one: the list stays empty and the
    // button disabled in both rounds.
    EXPECT_EQ(SendDlgItemMessageA(page, 10266, CB_GETCOUNT, 0, 0), 0) << f.file;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 10172))) << f.file;
  }
}

}  // namespace

namespace {

std::string SelectedRow(HWND list) {
  const LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
  // Without a selection the list answers LB_ERR, which is negative; the result is then an empty
  // string, so a lost selection fails the comparison instead of reading a row that is not there.
  if (row < 0) return {};
  char text[300] = {};
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
  return text;
}

// Other modules' requests show a dialog's class and a control, or the application class and a
// command; each runs under the lock and releases it.
TEST_F(HookwrightShell, RequestsShowTheClassAndTheObject) {
  cClassWizard wizard;
  // The cast is needed because the code lies above the range of a signed 32-bit number, while the
  // method returns an int32_t.
  EXPECT_EQ(wizard.TakeEditorRequest1("IDD_MY", "IDC_NAME"), static_cast<int32_t>(0x80000008)) << "no window yet";
  wizard.OpenProject(SampleProject(dir).c_str());
  ASSERT_TRUE(wizard.Show(true));
  HWND frame = FindWindowA(nullptr, "Hookwright");
  HWND page = Page(frame, 0);
  const sHookwrightMessages& m = HookwrightMessages();
  // The dialog is asked for as "idd_my" and found as IDD_MY, so case does not matter there, and
  // naming a dialog alone selects the class row. A menu or accelerator id leads to the application
  // class instead of a dialog class.
  const struct {
    UINT message;
    const char* text;
    const char* shownClass;
    const char* selected;
  } rows[] = {{m.showDialog, "idd_my", "CMyDlg", "CMyDlg"},
              {m.showCtrlId, "IDC_BUTTON1", "CMyDlg", "IDC_BUTTON1"},
              {m.showMenuOrAccelId, "ID_FILE_OPEN", "CMyApp", "ID_FILE_OPEN"}};
  for (const auto& r : rows) {
    // Reset in every round, so the assertion that follows also proves that the request of the
    // round before let go of the lock.
    int locked = 0;
    SendMessageA(frame, m.lockApp, 0, reinterpret_cast<LPARAM>(&locked));
    ASSERT_EQ(locked, 1) << r.text;
    SendMessageA(frame, r.message, 0, reinterpret_cast<LPARAM>(r.text));
    EXPECT_EQ(Text(GetDlgItem(page, 10118)), r.shownClass) << r.text;
    EXPECT_EQ(SelectedRow(GetDlgItem(page, 10110)), r.selected) << r.text;
    // The last row moves Message Maps to CMyApp, which has no dialog and so no place on this page;
    // it has to keep showing CMyDlg.
    EXPECT_EQ(Text(GetDlgItem(Page(frame, 1), 10118)), "CMyDlg") << r.text << ": Data Transfer follows dialog classes only";
  }
  // The resource editor's request: the dialog's class, then its control.
  EXPECT_EQ(wizard.TakeEditorRequest1("IDD_MY", "IDC_NAME"), kQuillOk);
  EXPECT_EQ(SelectedRow(GetDlgItem(page, 10110)), "IDC_NAME");
}

// A changed file is told to the editor at once, or, while the environment is busy (mode bit 1 or
// 2), once it is idle again.
TEST_F(HookwrightShell, ChangedFilesWaitWhileTheEnvironmentIsBusy) {
  cClassWizard wizard;
  uint32_t mode = 2;
  // The source captures the variable by reference, so assigning to it further down is how the test
  // makes the environment idle.
  wizard.SetModeWordSource([&] { return mode; });
  ASSERT_TRUE(wizard.Show(true));
  wizard.OpenSourceFile("C:\\w\\a.cpp");
  // The frame's timer tries again (here by hand: the test runs on the real clock).
  for (int i = 0; i < 3; ++i) {
    // Several tries in a row while busy must neither lose the waiting file nor queue it again,
    // which is why the count is still exactly 1 after three rounds.
    wizard.RetryDeferred();
    pf::uidriver::Pump();
  }
  EXPECT_EQ(wizard.DeferredCount(), 1u) << "still waiting";
  mode = 0;
  wizard.RetryDeferred();
  pf::uidriver::Pump();
  EXPECT_EQ(wizard.DeferredCount(), 0u);
  // A token nobody handed out does nothing.
  SendMessageA(FindWindowA(nullptr, "Hookwright"), HookwrightMessages().cancelParse, 0, 12345);
}

}  // namespace

namespace {

// The class wizard's dialogs are the editor's dialog panes, which run their own modal loop: a
// queued worker works the pane of that caption once the loop waits for input.
std::deque<std::pair<std::string, std::function<void(HWND)>>> g_panes;
// Runs whenever the modal loop is about to wait. Only the pane at the head of the queue is looked
// for, so panes are answered strictly in the order they were announced. While that pane is absent
// or hidden the wait is passed back unchanged; after a worker has run the result is 0, so there is
// no wait before the loop goes on.
DWORD PaneIdle(DWORD millis) {
  if (g_panes.empty()) return millis;
  HWND pane = FindWindowA(nullptr, g_panes.front().first.c_str());
  if (!pane || !IsWindowVisible(pane)) return millis;
  // The worker is taken out of the queue before it is called. A worker may announce and open
  // another pane, whose loop comes back in here; with the entry still in front, the outer worker
  // would be started a second time and the inner one never reached.
  auto worker = std::move(g_panes.front().second);
  g_panes.pop_front();
  worker(pane);
  return 0;
}
// Its address is handed over, not a copy, so it has to be an object that lives as long as the
// process.
const pf::user::ScriptHooks kPaneHooks = {PaneIdle, nullptr};
// Call this before the action that opens the pane, since that action returns only when the pane
// has closed. The worker runs inside that call, so it may capture the test's locals by reference.
// A worker whose pane never appears is never run and blocks those behind it.
void AnswerPane(const std::string& caption, std::function<void(HWND)> worker) {
  pf::user::SetScriptHooks(&kPaneHooks);
  g_panes.emplace_back(caption, std::move(worker));
}

// Picks an entry as a user would. CB_SETCURSEL sends no notification, so CBN_SELCHANGE follows by
// hand and lets the dialog react. The text must match a whole entry; one that is not in the list
// gives CB_ERR, which clears the selection.
void Choose(HWND dlg, int combo, const char* text) {
  HWND box = GetDlgItem(dlg, combo);
  SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(SendMessageA(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                                   reinterpret_cast<LPARAM>(text))),
               0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}

std::string ComboText(HWND dlg, int combo) { return HwComboText(GetDlgItem(dlg, combo)); }
// True only when the control can be both seen and used, so a false result covers an option that is
// hidden as well as one that is greyed.
bool Shown(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) && IsWindowEnabled(GetDlgItem(dlg, id)); }
// Goes through the button itself, so a check box changes its state before the dialog hears of it.
// For a button that opens a pane, the call returns when that pane has closed.
void Click(HWND dlg, int id) { SendDlgItemMessageA(dlg, id, BM_CLICK, 0, 0); }
// Start and end are character positions with the end exclusive; equal values mean a bare caret
// without a selection.
std::pair<int, int> EditSelection(HWND dlg, int id) {
  DWORD start = 0, end = 0;
  SendDlgItemMessageA(dlg, id, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {static_cast<int>(start), static_cast<int>(end)};
}
// The texts of the message boxes shown since the last call.
std::vector<std::string> Boxes() {
  std::vector<std::string> texts;
  for (const std::string& entry : pf::JournalEntries("msgbox")) {
    // An entry reads caption, text and buttons with bars between, for example "Hookwright|Missing
    // opening quote.|OK". Taking what lies between the first and the last bar keeps a text whole
    // that contains a bar itself.
    const size_t bar = entry.find('|');
    texts.push_back(entry.substr(bar + 1, entry.rfind('|') - bar - 1));
  }
  // Forgetting the entries lets the next call report only newer boxes, so an empty result later in
  // a test means that nothing more was shown.
  pf::ClearJournal("msgbox");
  return texts;
}

// Add Class as its dialog shows it: the sample's dialog without a class proposes a dialog class,
// each class type shows its own options (Automation cleared where it cannot be had), the file name
// follows the class name until it is typed, a name equal to its base gets the caret behind its
// first character; Cancel writes nothing.
TEST_F(HookwrightShell, AddClassOptionsFollowTheClassTypeAndTheFileNameTheClassName) {
  const std::string project = SampleProject(dir);
  // Has to be written before the project is loaded, as the dialog is proposed from what the wizard
  // read of the script.
  dir.write("app.rc", dir.read("app.rc") + "IDD_OLD DIALOG 0, 0, 100, 40\r\nBEGIN\r\nEND\r\n");
  cClassWizard wizard;
  wizard.OpenProject(project.c_str());
  ASSERT_TRUE(wizard.Show(true));
  HWND frame = FindWindowA(nullptr, "Hookwright");
  wizard.SelectPage(2);
  HWND info = Page(frame, 2);
  // Taken after the test's own change to the script, so any difference at the end comes from the
  // wizard.
  const std::vector<std::string> filesBefore = hwtest::FilesOf(dir.host());
  pf::ClearJournal("msgbox");
  bool worked = false;
  // These checks run inside the dialog's modal loop. If the dialog never opened none of them would
  // run and the test would seem to pass, so the flag is checked afterwards.
  AnswerPane("Add Class", [&](HWND dlg) {
    worked = true;
    EXPECT_EQ(ComboText(dlg, 10206), "CDialog") << SendDlgItemMessageA(dlg, 10206, CB_GETCURSEL, 0, 0);
    EXPECT_EQ(ComboText(dlg, 10216), "IDD_OLD") << "the one dialog without a class";
    EXPECT_EQ(Text(GetDlgItem(dlg, 10207)), "CTestDialog");
    // In "CTestDialog" the word starts at 1, behind the C, and ends before 5, so typing replaces
    // it and keeps the prefix and the rest.
    EXPECT_EQ(EditSelection(dlg, 10207), std::make_pair(1, 5)) << "the word Test selected";
    EXPECT_EQ(Text(GetDlgItem(dlg, 10210)), "CTestDialog.cpp");
    EXPECT_TRUE(Shown(dlg, 10216));
    // Each type in turn, Automation checked whenever it can be.
    const struct {
      const char* type;
      bool dialogId, automation, creatable;
    } types[] = {{"CCmdTarget", false, true, true},    {"CFileDialog", false, false, false},
                 {"CFormView", true, true, false},     {"CWnd", false, true, true},
                 {"CColorDialog", false, false, false}, {"CPropertyPage", true, true, false},
                 {"CSplitterWnd", false, true, false}, {"CDocument", false, true, false}};
    // The order of the table counts. Automation is left checked after each type that allows it, so
    // CFileDialog and CColorDialog really have something to clear, while CWnd, coming after
    // CFormView, finds it checked already and needs no click.
    for (const auto& t : types) {
      Choose(dlg, 10206, t.type);
      // The proposal is "CTest" and the base without its C: CFormView gives "CTestFormView". It
      // changes with the type because the name has not been typed over yet.
      EXPECT_EQ(Text(GetDlgItem(dlg, 10207)), std::string("CTest") + (t.type + 1)) << t.type;
      EXPECT_EQ(Shown(dlg, 10216), t.dialogId) << t.type;
      EXPECT_EQ(Shown(dlg, 10217), t.dialogId) << t.type;
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg, 10212)) != FALSE, t.automation) << t.type;
      if (!t.automation) {
        EXPECT_EQ(IsDlgButtonChecked(dlg, 10212), BST_UNCHECKED) << t.type << ": cleared";
      }
      // Clicked rather than set, since the dialog has to hear of the change to bring out the
      // options that depend on it.
      if (t.automation && IsDlgButtonChecked(dlg, 10212) != BST_CHECKED) Click(dlg, 10212);
      // Creatable needs more than Automation: CFormView, CPropertyPage, CSplitterWnd and CDocument
      // can be automated, yet their three creatable controls stay out of reach.
      EXPECT_EQ(Shown(dlg, 10213), t.creatable) << t.type;
      EXPECT_EQ(Shown(dlg, 10214), t.creatable) << t.type;
      EXPECT_EQ(Shown(dlg, 10215), t.creatable) << t.type;
    }
    // CDocument came last and left Automation checked, and it must survive the change to another
    // type that allows it. The single click that follows then clears it.
    Choose(dlg, 10206, "CWnd");
    ASSERT_EQ(IsDlgButtonChecked(dlg, 10212), BST_CHECKED);
    Click(dlg, 10212);
    EXPECT_FALSE(Shown(dlg, 10213)) << "Creatable only while Automation is checked";
    SetDlgItemTextA(dlg, 10207, "CShape");
    EXPECT_EQ(Text(GetDlgItem(dlg, 10210)), "CShape.cpp");
    // From here on the file name counts as typed; the class name changes twice more and must not
    // touch it.
    SetDlgItemTextA(dlg, 10210, "figures.cpp");
    SetDlgItemTextA(dlg, 10207, "CCircle");
    EXPECT_EQ(Text(GetDlgItem(dlg, 10210)), "figures.cpp") << "a typed file name no longer follows";
    SetDlgItemTextA(dlg, 10207, "CWnd");
    Click(dlg, IDOK);
    // Read here, while the dialog is still open, which also empties the journal for the check at
    // the end of the test.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please change the class name first."});
    EXPECT_EQ(EditSelection(dlg, 10207), std::make_pair(1, 1));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 10207));
    Click(dlg, IDCANCEL);
  });
  SendMessageA(info, WM_COMMAND, MAKEWPARAM(10131, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(info, 10131)));
  EXPECT_TRUE(worked);
  EXPECT_FALSE(FindWindowA(nullptr, "Add Class"));
  EXPECT_EQ(hwtest::FilesOf(dir.host()), filesBefore) << "Cancel writes nothing";
  EXPECT_TRUE(Boxes().empty());
}

// An automated class of the sample project with a property and a method in its dispatch map.
void WriteAutomatedClass(const pftest::TempDir& dir) {
  const std::string rc = "0 0 0 0 0 \"app.rc\" \"\"\r\n";
  // Adds the two files behind the resource script's entry. That exact line has to be in the
  // project file, otherwise find gives npos and replace throws. As this changes files the wizard
  // reads, it has to run before the project is opened.
  std::string prj = dir.read("app.prj");
  prj.replace(prj.find(rc), rc.size(), rc + "0 0 0 0 0 \"obj.cpp\" \"\"\r\n0 0 0 0 0 \"obj.h\" \"\"\r\n");
  dir.write("app.prj", prj);
  // Header and source must agree for the class to be read as automated: the long member pairs with
  // VT_I4 and the method returning double with VT_R8 and two VTS_R8 parameters. The wizard edits
  // only between the marked comment pairs, so the body of Area lies outside its reach.
  dir.write("obj.h",
            "class CObj : public CCmdTarget\r\n{\r\nprotected:\r\n    //{{AFX_MSG(CObj)\r\n    //}}AFX_MSG\r\n"
            "    DECLARE_MESSAGE_MAP()\r\n    //{{AFX_DISPATCH(CObj)\r\n\tlong m_size;\r\n"
            "\tafx_msg double Area(double w, double h);\r\n    //}}AFX_DISPATCH\r\n    DECLARE_DISPATCH_MAP()\r\n};\r\n");
  dir.write("obj.cpp",
            "#include \"stdafx.h\"\r\n#include \"obj.h\"\r\n\r\nBEGIN_MESSAGE_MAP(CObj, CCmdTarget)\r\n"
            "    //{{AFX_MSG_MAP(CObj)\r\n    //}}AFX_MSG_MAP\r\nEND_MESSAGE_MAP()\r\n\r\n"
            "BEGIN_DISPATCH_MAP(CObj, CCmdTarget)\r\n    //{{AFX_DISPATCH_MAP(CObj)\r\n"
            "\tDISP_PROPERTY(CObj, \"Size\", m_size, VT_I4)\r\n\tDISP_FUNCTION(CObj, \"Area\", Area, VT_R8, VTS_R8 VTS_R8 )\r\n"
            "    //}}AFX_DISPATCH_MAP\r\nEND_DISPATCH_MAP()\r\n\r\ndouble CObj::Area(double w, double h)\r\n{\r\n"
            "\treturn w * h;\r\n}\r\n");
}

// The Automation Server page with its dialogs as a user works them: a property whose names follow
// its external name until one is typed, a clash refused; a method whose parameters are added,
// refused when named twice, edited under their own name and removed; an entry deleted, the row
// before it selected; the files written when the page is left.
TEST_F(HookwrightShell, AutomationServerDialogsFollowTheNamesAndRefuseClashes) {
  const std::string project = SampleProject(dir);
  WriteAutomatedClass(dir);
  cClassWizard wizard;
  wizard.OpenProject(project.c_str());
  ASSERT_TRUE(wizard.Show(true));
  HWND frame = FindWindowA(nullptr, "Hookwright");
  ASSERT_TRUE(wizard.BroadcastToPages("CObj", -1));
  wizard.SelectPage(3);
  HWND page = Page(frame, 3);
  ASSERT_EQ(ComboText(page, 10164), "CObj");
  EXPECT_EQ(Text(GetDlgItem(page, 10310)), "obj.h, obj.cpp");
  EXPECT_EQ(ListRows(GetDlgItem(page, 10301)), (std::vector<std::string>{"DISP_PROPERTY : Size", "DISP_FUNCTION : Area"}));
  pf::ClearJournal("msgbox");

  std::vector<std::string> boxes;
  // The worker goes through the two modes of the dialog in one run: one name for a member
  // variable, then a pair of names for Get and Set functions, then back. Each switch throws the
  // current names away and derives them from the external name.
  AnswerPane("Add Property", [&](HWND dlg) {
    SetDlgItemTextA(dlg, 10223, "color");
    EXPECT_EQ(Text(GetDlgItem(dlg, 10225)), "m_color");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 10226)));
    Click(dlg, 10286);
    EXPECT_EQ(Text(GetDlgItem(dlg, 10225)), "GetColor");
    EXPECT_EQ(Text(GetDlgItem(dlg, 10226)), "SetColor");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, 10226)));
    // The focus goes to the field before its text changes, as it would with a user typing there.
    SetFocus(GetDlgItem(dlg, 10225));
    SetDlgItemTextA(dlg, 10225, "FetchColor");
    SetDlgItemTextA(dlg, 10223, "colour");
    EXPECT_EQ(Text(GetDlgItem(dlg, 10225)), "FetchColor") << "a typed name stops the filling";
    EXPECT_EQ(Text(GetDlgItem(dlg, 10226)), "SetColor");
    Click(dlg, 10287);  // a mode switch fills again
    EXPECT_EQ(Text(GetDlgItem(dlg, 10225)), "m_colour");
    // Size is already in the dispatch map, so OK is refused and the dialog stays open; the worker
    // can therefore correct the name and press OK once more.
    SetDlgItemTextA(dlg, 10223, "Size");
    Click(dlg, IDOK);
    boxes = Boxes();
    SetDlgItemTextA(dlg, 10223, "color");
    Choose(dlg, 10224, "BSTR");
    Click(dlg, IDOK);
  });
  Click(page, 10245);
  EXPECT_EQ(boxes, std::vector<std::string>{"The property name already exists, please enter a different name."});
  EXPECT_EQ(ListRows(GetDlgItem(page, 10301)),
            (std::vector<std::string>{"DISP_PROPERTY : Size", "DISP_FUNCTION : Area", "DISP_PROPERTY : color"}));
  EXPECT_EQ(SelectedRow(GetDlgItem(page, 10301)), "DISP_PROPERTY : color");
  EXPECT_EQ(ListRows(GetDlgItem(page, 10339)), std::vector<std::string>{"CString m_color;"});
  // An added entry is written at once. The page's list puts it last, but in the map it goes behind
  // the last property and before the functions, so the two orders differ: Size, Area, color in the
  // list against Size, color, Area in the file.
  EXPECT_NE(dir.read("obj.cpp").find("\tDISP_PROPERTY(CObj, \"Size\", m_size, VT_I4)\r\n"
                                     "\tDISP_PROPERTY(CObj, \"color\", m_color, VT_BSTR)\r\n"
                                     "\tDISP_FUNCTION(CObj, \"Area\", Area, VT_R8, VTS_R8 VTS_R8 )\r\n"),
            std::string::npos)
      << dir.read("obj.cpp");

  std::vector<std::string> functionBoxes, parameterBoxes, paramRows;
  // Both flags start at the value that fails, so a worker that was never run cannot pass
  // unnoticed.
  bool editRemoveAfterFirstRemoved = true, editParameterSeen = false;
  std::string internalName;
  AnswerPane("Add Function", [&](HWND dlg) {
    SetDlgItemTextA(dlg, 10223, "Area");
    // The internal name follows the external one as it stands, without a prefix. It stops
    // following once DoScale has been typed, which is why "Scaled" below changes only the external
    // name.
    EXPECT_EQ(Text(GetDlgItem(dlg, 10227)), "Area");
    Click(dlg, IDOK);
    functionBoxes = Boxes();
    SetDlgItemTextA(dlg, 10223, "Scale");
    SetFocus(GetDlgItem(dlg, 10227));
    SetDlgItemTextA(dlg, 10227, "DoScale");
    SetDlgItemTextA(dlg, 10223, "Scaled");
    internalName = Text(GetDlgItem(dlg, 10227));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 10253)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 10132)));
    // A pane opened from within a pane: the worker is queued first, then the click runs the inner
    // modal loop and returns when the parameter has been accepted. The three parameter panes are
    // therefore handled one after the other.
    AnswerPane("Add Parameter", [&](HWND p) {
      SetDlgItemTextA(p, 10227, "f");
      Choose(p, 10192, "double");
      Click(p, IDOK);
    });
    Click(dlg, 10251);
    AnswerPane("Add Parameter", [&](HWND p) {
      // The name is taken by the first parameter, so this OK is refused and the same pane stays
      // open for a second try under the name s.
      SetDlgItemTextA(p, 10227, "f");
      Click(p, IDOK);
      parameterBoxes = Boxes();
      SetDlgItemTextA(p, 10227, "s");
      Choose(p, 10192, "LPCSTR");
      Click(p, IDOK);
    });
    Click(dlg, 10251);
    SendDlgItemMessageA(dlg, 10252, LB_SETCURSEL, 0, 0);
    AnswerPane("Edit Parameter", [&](HWND p) {
      editParameterSeen = true;
      EXPECT_EQ(Text(GetDlgItem(p, 10227)), "f");
      EXPECT_EQ(ComboText(p, 10192), "double");
      Choose(p, 10192, "long");
      Click(p, IDOK);  // its own name again: accepted
    });
    Click(dlg, 10253);
    paramRows = ListRows(GetDlgItem(dlg, 10252));
    // Removing f, the first row, leaves only s. That is why the method is later declared with the
    // single parameter LPCSTR s, and its map entry lists VTS_BSTR alone.
    SendDlgItemMessageA(dlg, 10252, LB_SETCURSEL, 0, 0);
    Click(dlg, 10132);
    editRemoveAfterFirstRemoved = IsWindowEnabled(GetDlgItem(dlg, 10253)) || IsWindowEnabled(GetDlgItem(dlg, 10132));
    Choose(dlg, 10186, "short");
    Click(dlg, IDOK);
  });
  Click(page, 10243);
  EXPECT_EQ(functionBoxes, std::vector<std::string>{"The function name already exists, please enter a different name."});
  EXPECT_EQ(internalName, "DoScale") << "a typed internal name stops following";
  EXPECT_EQ(parameterBoxes, std::vector<std::string>{"The method already has a parameter name f, please enter a different name"});
  EXPECT_TRUE(editParameterSeen);
  EXPECT_EQ(paramRows, (std::vector<std::string>{"long f", "LPCSTR s"}));
  EXPECT_FALSE(editRemoveAfterFirstRemoved) << "removing the first row disables Edit and Remove";
  EXPECT_EQ(SelectedRow(GetDlgItem(page, 10301)), "DISP_FUNCTION : Scaled");
  EXPECT_EQ(ListRows(GetDlgItem(page, 10339)), std::vector<std::string>{"afx_msg short DoScale(LPCSTR s);"});
  EXPECT_NE(dir.read("obj.cpp").find("\r\nshort CObj::DoScale(LPCSTR s)\r\n{\r\n\t // TODO\r\n}\r\n\r\n"), std::string::npos);

  // Area deleted: the row before it is selected; the files change when the page is left.
  SendDlgItemMessageA(page, 10301, LB_SETCURSEL, 1, 0);
  // Selecting by message does not tell the page, so the notification is sent as well; the page's
  // Delete and its display of the declaration work on the row it was told about.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(10301, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 10301)));
  ASSERT_EQ(SelectedRow(GetDlgItem(page, 10301)), "DISP_FUNCTION : Area");
  Click(page, 10242);
  EXPECT_EQ(ListRows(GetDlgItem(page, 10301)),
            (std::vector<std::string>{"DISP_PROPERTY : Size", "DISP_PROPERTY : color", "DISP_FUNCTION : Scaled"}));
  EXPECT_EQ(SelectedRow(GetDlgItem(page, 10301)), "DISP_PROPERTY : Size");
  EXPECT_EQ(ListRows(GetDlgItem(page, 10339)), std::vector<std::string>{"long m_size;"});
  // Unlike adding, deleting only changes the page's list at first, so the old declaration is still
  // in the header here.
  EXPECT_NE(dir.read("obj.h").find("Area("), std::string::npos) << "written when the page is left";
  // Switching to another page is what writes the deletion, so both files are read only after it.
  wizard.SelectPage(2);
  const std::string h = dir.read("obj.h"), cpp = dir.read("obj.cpp");
  EXPECT_NE(h.find("    //{{AFX_DISPATCH(CObj)\r\n\tlong m_size;\r\n\tCString m_color;\r\n"
                   "\tafx_msg short DoScale(LPCSTR s);\r\n    //}}AFX_DISPATCH\r\n"),
            std::string::npos)
      << h;
  EXPECT_NE(cpp.find("    //{{AFX_DISPATCH_MAP(CObj)\r\n\tDISP_PROPERTY(CObj, \"Size\", m_size, VT_I4)\r\n"
                     "\tDISP_PROPERTY(CObj, \"color\", m_color, VT_BSTR)\r\n"
                     "\tDISP_FUNCTION(CObj, \"Scaled\", DoScale, VT_I2, VTS_BSTR )\r\n    //}}AFX_DISPATCH_MAP\r\n"),
            std::string::npos)
      << cpp;
  // Only the declaration and the map entry go with a deleted method. Its body may hold the user's
  // own code, so it is left in the source.
  EXPECT_NE(cpp.find("double CObj::Area(double w, double h)\r\n{\r\n\treturn w * h;\r\n}"), std::string::npos)
      << "a deleted entry's body stays";
  EXPECT_TRUE(Boxes().empty());
}

// Class Information shows a class's files, base and dialog and makes the other pages follow it;
// Automation Client refuses to generate before a library is read, keeps its file dialog until a
// library that opens is chosen, proposes files named after the first interface and writes the
// selected ones.
TEST_F(HookwrightShell, ClassInformationAndAutomationClientPages) {
  const std::string project = SampleProject(dir);
  cClassWizard wizard;
  wizard.OpenProject(project.c_str());
  ASSERT_TRUE(wizard.Show(true));
  HWND frame = FindWindowA(nullptr, "Hookwright");
  wizard.SelectPage(2);
  HWND info = Page(frame, 2);
  const struct {
    const char* name;
    const char* files;
    const char* base;
    const char* resource;
  } classes[] = {{"CMyDlg", "a.h, a.cpp", "CDialog", "IDD_MY"},
                 {"CMyView", "view.h, view.cpp", "CView", ""},
                 {"CMyApp", "app.h, app.cpp", "CWinApp", ""}};
  for (const auto& c : classes) {
    // Choosing a class here is enough to move the other pages along; the test never broadcasts the
    // class itself.
    Choose(info, 10305, c.name);
    EXPECT_EQ(Text(GetDlgItem(info, 10307)), c.files) << c.name;
    EXPECT_EQ(Text(GetDlgItem(info, 10308)), c.base) << c.name;
    EXPECT_EQ(Text(GetDlgItem(info, 10309)), c.resource) << c.name;
    EXPECT_EQ(Text(GetDlgItem(Page(frame, 0), 10118)), c.name) << "Message Maps follows";
  }

  wizard.SelectPage(4);
  HWND client = Page(frame, 4);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(client, 10324)));
  pf::ClearJournal("msgbox");
  // The button is disabled at this point, so the command is sent straight to the page. This shows
  // that the handler checks for a library itself and does not depend on the button's state.
  SendMessageA(client, WM_COMMAND, MAKEWPARAM(10324, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(client, 10324)));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Please select a type library file first."});
  dir.write("junk.tlb", "this is not a type library");
  std::vector<std::string> boxesWhileChoosing;
  // Two workers wait for the same caption. The first picks the file that cannot be read; the
  // second gets its turn at the next wait, which comes only because choosing goes on after a
  // failure.
  AnswerPane("Open", [&](HWND dlg) {
    SetDlgItemTextA(dlg, 1152, "junk.tlb");
    Click(dlg, IDOK);
  });
  AnswerPane("Open", [&](HWND dlg) {
    // Collected between the two attempts, so the report is known to belong to the unreadable file
    // and not to the good one.
    boxesWhileChoosing = Boxes();
    SetDlgItemTextA(dlg, 1152, "shapes.tlb");
    Click(dlg, IDOK);
  });
  Click(client, 10263);
  EXPECT_EQ(boxesWhileChoosing, std::vector<std::string>{"Can't read type information."});
  // The name was typed without a folder and is shown as a full path in the project's folder.
  EXPECT_EQ(Text(GetDlgItem(client, 10156)), dir.win("shapes.tlb"));
  HWND list = GetDlgItem(client, 10154);
  EXPECT_EQ(ListRows(list), (std::vector<std::string>{"IApp", "IDoc"}));
  EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 2);
  EXPECT_EQ(Text(GetDlgItem(client, 10152)), dir.win("IApp.h"));
  EXPECT_EQ(Text(GetDlgItem(client, 10158)), dir.win("IApp.cpp"));
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(client, 10324)));
  // Both rows start out selected. This takes the selection from row 0, IApp, so the proposed file
  // names no longer fit and are replaced below.
  SendMessageA(list, LB_SETSEL, FALSE, 0);  // IDoc alone
  SetDlgItemTextA(client, 10152, "");
  Click(client, 10324);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Please enter a file name."});
  SetDlgItemTextA(client, 10152, "Doc.h");
  SetDlgItemTextA(client, 10158, "Doc.cpp");
  Click(client, 10324);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Automation client correctly generated."});
  const std::string h = dir.read("Doc.h"), cpp = dir.read("Doc.cpp");
  // Position 0 means the file starts with this text; the source is checked the same way further
  // down.
  EXPECT_EQ(h.find("// IDoc wrapper class\r\nclass IDoc : public COleDispatchDriver\r\n"), 0u) << h;
  EXPECT_EQ(h.find("IApp"), std::string::npos) << "only the selected interface";
  EXPECT_EQ(cpp.find("#include \"stdafx.h\"\r\n#include \"Doc.h\"\r\n"), 0u) << cpp;
}

// The environment's side of a project for Add Class: the application commands (interface 28) give
// a project whose parser options (interface 35) carry the platform word.
struct FakeParserOptions final : iParserOptions {
  // The test sets this for each case before the wizard is made.
  int platform = 5;
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  void SetAll(const sParserOptions*) override {}
  // Fills in the platform and leaves the other members of the caller's record as they were, so
  // only code that depends on the platform alone can be tested with this fake.
  void GetAll(sParserOptions* record) const override { record->flags.platform = platform; }
  int32_t SetIncludePath(const char*, int32_t) override { return 0; }
  void GetIncludePath(cStr*, int32_t*) const override {}
  int32_t SetExcludePath(const char*, int32_t) override { return 0; }
  void GetExcludePath(cStr*, int32_t*) const override {}
  int32_t SetParseFlags(const sParseFlags*, const char*) override { return 0; }
  void GetParseFlags(sParseFlags*, cStr*) const override {}
  int32_t IsChanged() const override { return 0; }
  void ClearChanged() override {}
  void Apply(int32_t) override {}
};
// The fakes nest by value: the application holds the commands, these hold the project, and that
// holds the options. AddRef and Release answer a constant 1 and free nothing, because the whole
// chain belongs to the test's stack frame.
struct FakeProject final : iUnknown {
  FakeParserOptions options;
  // The pointer is converted to the requested interface before it goes through void**, since the
  // caller takes it for exactly that type. An unknown id clears the output and is answered with an
  // error.
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == kIidParserOptions ? static_cast<iParserOptions*>(&options) : nullptr;
    return *out ? kQuillOk : CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
};
struct FakeCommands final : iAppCommands {
  FakeProject project;
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t OpenDatabase(const char*) override { return 0; }
  int32_t SwitchDatabase(const char*) override { return 0; }
  int32_t GetProjectCommands(iUnknown** out) override {
    *out = &project;
    return kQuillOk;
  }
};
// The entry to the chain, handed out through SetAppObject. It has to outlive each wizard that can
// reach it.
struct FakeApp final : iUnknown {
  FakeCommands commands;
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = id == kIidAppCommands ? static_cast<iAppCommands*>(&commands) : nullptr;
    return *out ? kQuillOk : CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
};

// An automated class made through the dialog: its object description file imports the standard
// OLE library the project's platform uses (stdole32.tlb for the 32-bit platforms 5 and 6 and
// without a project, stdole.tlb for the others).
TEST_F(HookwrightShell, AddClassImportsTheOleLibraryOfTheProjectsPlatform) {
  const struct {
    int platform;  // 0: no project
    const char* import;
  } cases[] = {{0, "stdole32.tlb"}, {3, "stdole.tlb"}, {5, "stdole32.tlb"}, {6, "stdole32.tlb"}, {4, "stdole.tlb"}};
  for (const auto& c : cases) {
    // A folder for each case in place of the fixture's, so an object description file left by one
    // case cannot satisfy the next.
    pftest::TempDir tree;
    const std::string project = SampleProject(tree);
    FakeApp app;
    app.commands.project.options.platform = c.platform;
    // For 0 no application object is set at all, which is how the wizard comes to run without an
    // environment.
    if (c.platform) SetAppObject(&app);
    {
      cClassWizard wizard;
      wizard.OpenProject(project.c_str());
      ASSERT_TRUE(wizard.Show(true));
      wizard.SelectPage(2);
      HWND info = Page(FindWindowA(nullptr, "Hookwright"), 2);
      AnswerPane("Add Class", [&](HWND dlg) {
        Choose(dlg, 10206, "CCmdTarget");
        SetDlgItemTextA(dlg, 10207, "CObj");
        // Checks Automation, the option this case depends on: the object description file examined
        // below belongs to an automated class.
        Click(dlg, 10212);
        SetDlgItemTextA(dlg, 10210, "obj.cpp");
        Click(dlg, IDOK);
      });
      SendMessageA(info, WM_COMMAND, MAKEWPARAM(10131, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(info, 10131)));
      EXPECT_FALSE(FindWindowA(nullptr, "Add Class")) << c.platform;
    }
    // Done after the block has destroyed the wizard and before the fake goes out of scope, so
    // nobody is left with a pointer to it, neither this wizard nor the next case.
    SetAppObject(nullptr);
    const std::string odl = tree.read("app.odl");
    // The quotes are part of the search, so "stdole.tlb" and "stdole32.tlb" cannot be taken for
    // each other. Platform 3, for example, must give importlib("stdole.tlb").
    EXPECT_NE(odl.find(std::string("\timportlib(\"") + c.import + "\");\r\n"), std::string::npos) << c.platform << "\n" << odl;
  }
}

// Each page is registered with the help services under its own help context: F1 on any of its
// controls shows that help; the registrations go with the window set.
TEST_F(HookwrightShell, EachPageShowsItsOwnHelp) {
  cHelpHome home;
  cHelpServices* help = home.Open("hwhelp");
  ASSERT_TRUE(help);
  {
    cClassWizard wizard;
    wizard.OpenProject(SampleProject(dir).c_str());
    ASSERT_TRUE(wizard.Show(true));
    HWND frame = FindWindowA(nullptr, "Hookwright");
    // In hexadecimal, as the help call records them. They do not simply count up with the pages:
    // page 3 has 9911 and page 4 has 9910, so a context worked out from the page index would be
    // wrong for these two.
    const char* const contexts[] = {"26B3", "26B4", "26B5", "26B7", "26B6", "26B8"};  // 9907 ... 9912
    std::vector<HWND> lists;
    for (int page = 0; page < 6; ++page) {
      wizard.SelectPage(page);
      HWND list = GetDlgItem(Page(frame, page), 10151);
      lists.push_back(list);
      pf::ClearJournal("help");
      // The answer is 1 when a registration covers the control. The journal was emptied just
      // before, so the next check also proves that help was called exactly once.
      EXPECT_EQ(help->HandleHelpKeyFor(list, VK_F1), 1) << page;
      EXPECT_EQ(home.HelpCalls(), std::vector<std::string>{home.HelpFile() + "|1|" + contexts[page]}) << page;
    }
    ASSERT_TRUE(wizard.Show(false));
    pf::uidriver::Pump();
    ASSERT_FALSE(IsWindow(frame));
    pf::ClearJournal("help");
    // The handles now belong to destroyed windows, and asking with them shows that no page left
    // its registration behind.
    for (HWND list : lists) EXPECT_EQ(help->HandleHelpKeyFor(list, VK_F1), 0);
    EXPECT_TRUE(home.HelpCalls().empty());
  }
  home.Close();
}

// A handler added on Message Maps and a member added on Data Transfer, as a user does through
// the two dialogs; what they write compiles against the class library's stub.
TEST_F(HookwrightShell, WhatThePagesWriteCompiles) {
  if (!pftest::HaveTool("g++")) GTEST_SKIP() << "g++ is missing";
  cClassWizard wizard;
  wizard.OpenProject(SampleProject(dir).c_str());
  // The sample's sources include this header, so the stub has to be there before the compiler runs
  // at the end.
  dir.write("stdafx.h", hwtest::kStubHeader);
  ASSERT_TRUE(wizard.Show(true));
  HWND frame = FindWindowA(nullptr, "Hookwright");
  HWND maps = Page(frame, 0);
  ASSERT_TRUE(wizard.BroadcastToPages("CMyDlg", -1));
  HWND ids = GetDlgItem(maps, 10110);
  // Found by its text, as its row depends on how many command ids come before the controls.
  SendMessageA(ids, LB_SETCURSEL, static_cast<WPARAM>(SendMessageA(ids, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                                    reinterpret_cast<LPARAM>("IDC_BUTTON1"))),
               0);
  SendMessageA(maps, WM_COMMAND, MAKEWPARAM(10110, LBN_SELCHANGE), reinterpret_cast<LPARAM>(ids));
  HWND messages = GetDlgItem(maps, 10112);
  SendMessageA(messages, LB_SETCURSEL, 0, 0);
  // Guards the double click below: it acts on the selected message, and row 0 must be the one
  // meant.
  ASSERT_EQ(SelectedRow(messages), "BN_CLICKED");
  std::string proposed;
  AnswerPane("Function Name", [&](HWND dlg) {
    proposed = Text(GetDlgItem(dlg, 10120));
    SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);
  });
  SendMessageA(maps, WM_COMMAND, MAKEWPARAM(10112, LBN_DBLCLK), reinterpret_cast<LPARAM>(messages));
  // The name is made from the message and the id: Clicked from BN_CLICKED, Button1 from
  // IDC_BUTTON1.
  EXPECT_EQ(proposed, "OnClickedButton1");
  EXPECT_EQ(SelectedRow(GetDlgItem(maps, 10115)), "IDC_BUTTON1 : afx_msg void OnClickedButton1();");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(maps, 10337)));
  EXPECT_NE(dir.read("a.cpp").find("ON_BN_CLICKED(IDC_BUTTON1,OnClickedButton1)"), std::string::npos);

  wizard.SelectPage(1);
  HWND data = Page(frame, 1);
  // Nothing was chosen on this page; it still follows the class broadcast at the start.
  ASSERT_EQ(Text(GetDlgItem(data, 10118)), "CMyDlg");
  bool buttonHasValue = true;
  std::vector<std::string> boxes;
  AnswerPane("Add Member Variable", [&](HWND dlg) {
    Choose(dlg, 10220, "IDC_BUTTON1");
    buttonHasValue = IsWindowEnabled(GetDlgItem(dlg, 10203)) != FALSE;
    Choose(dlg, 10220, "IDC_NAME");
    SetDlgItemTextA(dlg, 10201, "m_nCount");
    SendDlgItemMessageA(dlg, 10203, BM_CLICK, 0, 0);
    Choose(dlg, 10204, "UINT");
    SetDlgItemTextA(dlg, 10329, "5");
    SetDlgItemTextA(dlg, 10331, "4");
    pf::ClearJournal("msgbox");
    // The limits are 5 and 4, so the minimum is above the maximum. With the minimum set to 1 the
    // second OK goes through, and the limits 1 and 4 reach the new row.
    SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);  // refused: the dialog stays
    boxes = pf::JournalEntries("msgbox");
    SetDlgItemTextA(dlg, 10329, "1");
    SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);
  });
  SendMessageA(data, WM_COMMAND, MAKEWPARAM(10130, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(data, 10130)));
  EXPECT_FALSE(buttonHasValue) << "a push button has no value";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Minimum Value cannot be greater than Maximum Value"), std::string::npos) << boxes[0];
  const std::vector<std::string> members = ListRows(GetDlgItem(data, 10148));
  // The title row, the sample's own m_strTitle and the new member, which comes last.
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[2], "m_nCount\tIDC_NAME\tValue\tDDV_MinMaxUInt\t1\t4");

  pftest::RunOptions options;
  options.err = pftest::RunOptions::kWithOut;
  // Only the syntax is checked and nothing is built. The source takes in the handler, the member
  // and the changed header together, so a mismatch between a declaration and its definition shows
  // here.
  const pftest::RunResult compiled =
      pftest::Run({"g++", "-std=c++17", "-fsyntax-only", "-I", dir.host(), dir.host("a.cpp")}, options);
  EXPECT_TRUE(compiled.ok()) << compiled.out << dir.read("a.cpp") << dir.read("a.h");
}

}  // namespace

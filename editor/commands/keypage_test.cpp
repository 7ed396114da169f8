// The Keys tab of the options sheet as a user meets it: the command list, keys typed into the
// key field, assigning and reassigning, removing, the list on the clipboard and the key file
// written when the sheet accepts the page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kbinddlg.h"
#include "keymgr.h"
#include "optdlg.h"
#include "optman.h"
#include "openpath.h"
#include "optset.h"
#include "pf/module.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pfi/uidriver_menu.h"
#include "pftest.h"
#include "stddirs.h"
#include "verbexec.h"
#include "verbtset.h"

namespace {

// The editor state the pages ask for (its record is not read by these tests).
struct KpStateStub : tQuillComponent<iEditorState> {
  KpStateStub() : tQuillComponent("editor state", kIidEditorState) {}
  const char* GetHelpText() override { return ""; }
};

// Key files in a folder of the test's own.
struct KpDirs : cStdDirs {
  KpDirs(iUnknown* owner, std::string dir) : cStdDirs(owner), keyDir(std::move(dir)) {}
  int32_t GetKeyDirectory(cFilePath* out) override {
    out->Set(keyDir.c_str());
    return 0;
  }
  std::string keyDir;
};

struct KpApp : iUnknown {
  KpApp(const std::string& ini, const std::string& keyDir)
      : host(false), options(this, ini.c_str()), dirs(this, keyDir), members(this), classes(this), hierarchy(this) {
    SetAppObject(this);
  }
  ~KpApp() { SetAppObject(nullptr); }
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = nullptr;
    if (id == kIidHostServices) *out = static_cast<iUnknown*>(&host);
    if (id == kIidSysOptions) *out = static_cast<iOptionManager*>(&options);
    if (id == kIidStdDirsId) *out = &dirs;
    if (id == kIidMemberOptions) *out = static_cast<iOptionSet*>(&members);
    if (id == kIidClassOptions) *out = static_cast<iOptionSet*>(&classes);
    if (id == kIidHierOptions) *out = static_cast<iOptionSet*>(&hierarchy);
    if (id == kIidConfirmOptions) *out = static_cast<iUnknown*>(&confirm);
    if (id == kIidFileOpenPath) *out = static_cast<iUnknown*>(&openPath);
    if (id == kIidEditorState) *out = static_cast<iUnknown*>(&state);
    return *out ? kQuillOk : kQuillUnknownId;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  cModeHostServices host;
  cSysOptMan options;
  KpDirs dirs;
  cMemberOptionSet members;
  cClassOptionSet classes;
  cHierOptionSet hierarchy;
  cConfirmOptionSet confirm{this};
  cFileOpenPath openPath{this};
  KpStateStub state;
};

struct KpCalls {
  static void Take(void*, cVerbRequest*) {}
};
class KpVerbSet : public cVerbSet {
 public:
  explicit KpVerbSet(const sVerbHandler* handlers) : cVerbSet(203, pf::ThisModule(), handlers) {}
  void* GetHandlerObject() override { return &m_calls; }

 private:
  KpCalls m_calls;
};
constexpr sVerbHandler kKpHandlers[] = {{201, &KpCalls::Take, nullptr}, {202, &KpCalls::Take, nullptr},
                                        {206, &KpCalls::Take, nullptr}, {207, &KpCalls::Take, nullptr},
                                        {0, nullptr, nullptr}};

struct KpKeyPage : ::testing::Test {
  KpKeyPage() : app(dir.win("a.ini"), dir.win("")), set(kKpHandlers) {
    executor.RegisterVerbSet(&set);
    keys.SaveKeyFile("mine.key");
    // The key names the texts use: the modifiers and the named keys typed here.
    const std::pair<uint16_t, const char*> names[] = {
        {0x10, "Shift+"}, {0x11, "Ctrl+"}, {0x12, "Alt+"}, {0x74, "F5"}, {0x75, "F6"}, {0x08, "Backspace"}};
    std::vector<uint8_t> table;
    for (auto& [code, name] : names) {
      table.push_back(static_cast<uint8_t>(code & 0xFF));
      table.push_back(static_cast<uint8_t>(code >> 8));
      table.insert(table.end(), name, name + strlen(name) + 1);
    }
    table.push_back(0);
    table.push_back(0);
    KeyNames().Load(table.data(), table.size());
    cOptionsSheet::ForgetRememberedTabs();
  }
  static HWND Page(HWND sheet) {
    for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetDlgItem(c, 1037)) return c;
    return nullptr;
  }
  static std::string Field(HWND page) {
    char text[256] = {};
    GetDlgItemTextA(page, 1037, text, sizeof text);
    return text;
  }
  static int Selected(HWND page) { return static_cast<int>(SendDlgItemMessageA(page, 101, LB_GETCURSEL, 0, 0)); }
  static void SelectRow(HWND page, int row) {
    SendDlgItemMessageA(page, 101, LB_SETCURSEL, row, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 101)));
  }
  pftest::TempDir dir;
  KpApp app;
  KpVerbSet set;
  cVerbExecutor executor;
  cKeyBindingManager keys;
};

std::vector<std::string> KpRows(HWND page) {
  std::vector<std::string> rows;
  int n = static_cast<int>(SendDlgItemMessageA(page, 101, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    SendDlgItemMessageA(page, 101, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

// Keys as the user types them into the focused control, each with its own messages processed.
void KpPress(BYTE vk, bool ctrl = false) {
  if (ctrl) pf::uidriver::KeyDown(VK_CONTROL);
  pf::uidriver::PressKey(vk);
  if (ctrl) pf::uidriver::KeyUp(VK_CONTROL);
  pf::uidriver::PumpDialogs();
}

// Rows: sorted by command; the verbs of the empty category carry "[Global] ".
TEST_F(KpKeyPage, AssigningTypedKeysAsksBeforeReassigningAndTheKeyFileIsWrittenOnOk) {
  pf::uidriver::DialogSession session;
  std::vector<std::string> first, afterAssign, afterNo, afterYes, afterUnassign;
  std::string fieldA, fieldKeys, clip;
  bool assignEnabledEmpty = true, unassignEnabled = false;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = Page(dlg);
    ASSERT_TRUE(page);
    first = KpRows(page);
    assignEnabledEmpty = IsWindowEnabled(GetDlgItem(page, 807));
    // A single unmodified letter is refused.
    SetFocus(GetDlgItem(page, 1037));
    KpPress('A');
    fieldA = Field(page);
    pf::uidriver::AnswerMessageBox("", "Unmodifed alphanumeric disallowed as first key.", IDOK);
    pf::uidriver::ClickItem(page, 807);
    // Ctrl+F5 then b, assigned to the first row.
    SetFocus(GetDlgItem(page, 1037));
    KpPress(VK_BACK);
    KpPress(VK_F5, true);
    KpPress('B');
    fieldKeys = Field(page);
    SelectRow(page, 0);
    pf::uidriver::ClickItem(page, 807);
    afterAssign = KpRows(page);
    // The same keys for another command: the user is asked; No changes nothing, Yes moves them.
    const char* question = "'<Ctrl+F5><b>' is currently assigned to \"BuildProject\".\nReassign to \"SaveProject\"?";
    SelectRow(page, 8);
    pf::uidriver::AnswerMessageBox("", question, IDNO);
    pf::uidriver::ClickItem(page, 807);
    afterNo = KpRows(page);
    SelectRow(page, 8);
    pf::uidriver::AnswerMessageBox("", question, IDYES);
    pf::uidriver::ClickItem(page, 807);
    afterYes = KpRows(page);
    if (const char* keep = getenv("QUILLCMDS_SNAPSHOTS")) pf::uidriver::SnapshotWindow(dlg, std::string(keep) + "/key-page.png");
    pf::uidriver::ClickItem(page, 1046);
    if (OpenClipboard(nullptr)) {
      if (HANDLE h = GetClipboardData(CF_TEXT)) {
        clip = static_cast<const char*>(GlobalLock(h));
        GlobalUnlock(h);
      }
      CloseClipboard();
    }
    // A second binding of SaveProject adds a row; Unassign takes the selected one away again.
    SetFocus(GetDlgItem(page, 1037));
    KpPress(VK_BACK);
    KpPress(VK_BACK);
    KpPress(VK_F6, true);
    SelectRow(page, 8);
    pf::uidriver::ClickItem(page, 807);
    afterUnassign = KpRows(page);
    unassignEnabled = IsWindowEnabled(GetDlgItem(page, 808));
    pf::uidriver::ClickItem(page, 808);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(RunOptionsSheet(kTabKeys, 0), 1);
  EXPECT_TRUE(session.Unanswered().empty());
  const std::vector<std::string> unbound = {
      "[Global] BuildProject",       "[Global] GlobalUndo",          "[Global] NewClassEditor",
      "[Global] NewHierarchyEditor", "[Global] OpenClassEditor",     "[Global] OpenHierarchyEditor",
      "[Global] OpenProjectEditor",  "[Global] ParseAll",            "[Global] SaveProject",
      "[Global] UpdateAll",          "ProjectAddFile"};
  EXPECT_EQ(first, unbound);
  EXPECT_FALSE(assignEnabledEmpty);
  EXPECT_EQ(fieldA, "<a> ");
  EXPECT_EQ(fieldKeys, "<Ctrl+F5> <b> ");
  std::vector<std::string> assigned = unbound;
  assigned[0] = "[Global] BuildProject \t<Ctrl+F5><b>";
  EXPECT_EQ(afterAssign, assigned);
  EXPECT_EQ(afterNo, assigned);
  std::vector<std::string> moved = unbound;
  moved[8] = "[Global] SaveProject \t<Ctrl+F5><b>";
  EXPECT_EQ(afterYes, moved);
  std::string expectedClip;
  for (const auto& row : moved) expectedClip += row + "\r\n";
  EXPECT_EQ(clip, expectedClip);
  std::vector<std::string> two = moved;
  two.insert(two.begin() + 9, "[Global] SaveProject \tCtrl+F6");
  EXPECT_EQ(afterUnassign, two);
  EXPECT_TRUE(unassignEnabled);
  // OK saved the key file: SaveProject (207) keeps Ctrl+F5 b; Ctrl+F6 was taken away again.
  EXPECT_EQ(dir.read("mine.key"), "1\n0\n0\n0\n1\n0\n\nDLIST{\n0\n2\n02740862\n0\n207\n-1\n}\nHASHSET{\n-1\n}\n");
}

// The key file list, Save As and the recorder's help, as the user meets them on the page.
TEST_F(KpKeyPage, ChangingTheKeyFileAsksToSaveFirstAndSaveAsKeepsToTheKeyDirectory) {
  dir.write("other.key", "1\n0\n0\n0\n0\n0\n\nDLIST{\n-1\n}\nHASHSET{\n-1\n}\n");
  pf::uidriver::DialogSession session;
  std::string afterCancel, listAfterCancel, saveListed;
  bool recordingAfterOk = false, recordingAfterCancel = true;
  auto choose = [](HWND page, const char* name) {
    HWND list = GetDlgItem(page, 1042);
    SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(1042, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    pf::uidriver::PumpDialogs();
  };
  auto typeName = [](HWND dlg, const char* text) {
    HWND field = GetWindow(GetDlgItem(dlg, 102), GW_CHILD);
    SetFocus(field ? field : GetDlgItem(dlg, 102));
    SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
    pf::uidriver::TypeKeys(text);
  };
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = Page(dlg);
    ASSERT_TRUE(page);
    // An assignment makes the bindings modified.
    SetFocus(GetDlgItem(page, 1037));
    KpPress(VK_F5, true);
    SelectRow(page, 0);
    pf::uidriver::ClickItem(page, 807);
    const char* question = "Key bindings have been changed.  Save before Loading?";
    pf::uidriver::AnswerMessageBox("", question, IDCANCEL);
    choose(page, "Other.key");
    afterCancel = keys.GetKeyFileName();
    char shown[64] = {};
    GetDlgItemTextA(page, 1042, shown, sizeof shown);
    listAfterCancel = shown;
    // Yes saves under a new name first, then the chosen file is loaded.
    pf::uidriver::AnswerMessageBox("", question, IDYES);
    pf::uidriver::AnswerDialog("Save Key Bindings", [&](HWND save) {
      char text[64] = {};
      GetDlgItemTextA(save, 102, text, sizeof text);
      saveListed = text;
      typeName(save, "saved");
      pf::uidriver::ClickItem(save, IDOK);
    });
    choose(page, "Other.key");
    // Save As onto an existing file asks; Cancel keeps the dialog, and a name with folders
    // keeps only its file part.
    pf::uidriver::AnswerDialog("Save Key Bindings", [&](HWND save) {
      typeName(save, "mine");
      pf::uidriver::AnswerMessageBox("", "mine.KEY already exists. Overwrite?", IDCANCEL);
      pf::uidriver::ClickItem(save, IDOK);
      typeName(save, "..\\escape");
      pf::uidriver::ClickItem(save, IDOK);
    });
    pf::uidriver::ClickItem(page, 810);
    // The recorder's help: OK goes on recording, Cancel stops it.
    pf::uidriver::ClickItem(page, 1036);
    if (const char* keep = getenv("QUILLCMDS_SNAPSHOTS")) pf::uidriver::SnapshotWindow(dlg, std::string(keep) + "/key-page-recording.png");
    const char* help = "To stop recording click on the square Stop button.  Continue recording or cancel?";
    pf::uidriver::AnswerMessageBox("HELP for Key Sequence Recording", help, IDOK);
    SendMessageA(page, WM_COMMAND, 1039, 0);
    recordingAfterOk = IsWindowEnabled(GetDlgItem(page, 1043)) && !IsWindowEnabled(GetDlgItem(page, 1036));
    pf::uidriver::AnswerMessageBox("HELP for Key Sequence Recording", help, IDCANCEL);
    SendMessageA(page, WM_COMMAND, 1039, 0);
    recordingAfterCancel = IsWindowEnabled(GetDlgItem(page, 1043)) || !IsWindowEnabled(GetDlgItem(page, 1036));
    // Not recording: the help command shows nothing.
    SendMessageA(page, WM_COMMAND, 1039, 0);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(RunOptionsSheet(kTabKeys, 0), 1);
  EXPECT_TRUE(session.Unanswered().empty());
  EXPECT_EQ(afterCancel, "mine.key");
  EXPECT_EQ(listAfterCancel, "Mine.key");
  EXPECT_EQ(saveListed, "mine.key");
  // The bindings saved before loading carry the assignment; the loaded file's flags are in use.
  EXPECT_NE(dir.read("saved.KEY").find("\n0274\n0\n206\n"), std::string::npos) << dir.read("saved.KEY");
  EXPECT_STREQ(keys.GetKeyFileName(), "escape.KEY");
  EXPECT_EQ(keys.Flags().menuAccelerators, 0);
  EXPECT_EQ(dir.read("escape.KEY"), dir.read("other.key"));
  EXPECT_TRUE(recordingAfterOk);
  EXPECT_FALSE(recordingAfterCancel);
}

TEST_F(KpKeyPage, AKeyFileThatCannotBeReadIsReportedAndTheBindingsInUseStay) {
  ASSERT_TRUE(keys.GlobalSet()->AssignVerb({0x0274}, 206));
  ASSERT_TRUE(keys.SaveKeyFile("mine.key"));
  ASSERT_TRUE(keys.LoadKeyFile("mine.key"));  // as the user finds it: saved, not modified
  struct Bad {
    const char* why;
    const char* bytes;
  } cases[] = {
      {"not a key file at all", "garbage\x01\x02 not a key file\n"},
      {"a list element out of order", "1\n0\n0\n0\n0\n0\n\nDLIST{\n7\n}\n"},
  };
  for (const Bad& bad : cases) {
    dir.write("bad.key", bad.bytes);
    pf::uidriver::DialogSession session;
    pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
      HWND page = Page(dlg);
      ASSERT_TRUE(page);
      HWND list = GetDlgItem(page, 1042);
      SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Bad.key"));
      pf::uidriver::AnswerMessageBox("", "Bad.key is not a valid key file.  The key bindings of mine.key stay in use.",
                                     IDOK);
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(1042, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
      pf::uidriver::PumpDialogs();
      char shown[64] = {};
      GetDlgItemTextA(page, 1042, shown, sizeof shown);
      EXPECT_STREQ(shown, "Mine.key") << bad.why;
      pf::uidriver::ClickItem(dlg, IDCANCEL);
    });
    RunOptionsSheet(kTabKeys, 0);
    EXPECT_TRUE(session.Unanswered().empty()) << bad.why;
    EXPECT_STREQ(keys.GetKeyFileName(), "mine.key") << bad.why;
    EXPECT_NE(keys.GlobalSet()->FindByVerb(206), nullptr) << bad.why;
  }
}

}  // namespace

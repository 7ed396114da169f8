// The settings pages of the options sheet as a user meets them: General, Text, Buffer, Backup
// and Display, each driven through the sheet with typed values and clicks, the boxes answered,
// and what reached the editor's settings, the option sets, the schemes and the files checked.
#include <gtest/gtest.h>
#include <fstream>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "brdocobj.h"
#include "browpages.h"
#include "colors.h"
#include "dbgutil.h"
#include "ebmexten.h"
#include "ebundo.h"
#include "edpages.h"
#include "edstate.h"
#include "errorman.h"
#include "keymgr.h"
#include "openpath.h"
#include "optdlg.h"
#include "optman.h"
#include "optset.h"
#include "pfi/msgbox_driver.h"
#include "pf/module.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pftest.h"
#include "stddirs.h"
#include "verbexec.h"

namespace {

struct PgDirs : cStdDirs {
  PgDirs(iUnknown* owner, std::string dir) : cStdDirs(owner), keyDir(std::move(dir)) {}
  // The key directory is the case's temporary folder, so key files saved, listed or loaded by the
  // sheet stay inside it.
  int32_t GetKeyDirectory(cFilePath* out) override {
    out->Set(keyDir.c_str());
    return 0;
  }
  std::string keyDir;
};

// The record is a member, so each call of GetStateRecord gives the same one for the life of the
// application object.
struct PgState : tQuillComponent<iEditorState> {
  PgState() : tQuillComponent("editor state", kIidEditorState) {}
  const char* GetHelpText() override { return ""; }
  sEditorStateRecord* GetStateRecord() override { return &record; }
  sEditorStateRecord record{1};
};

// The notification holder: writes down each change broadcast.
struct PgAdvise : iAppAdviseHolder {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return kQuillUnknownId;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t Advise(iNotifySink*) override { return 0; }
  int32_t Unadvise(iNotifySink*) override { return 0; }
  int32_t BroadcastEvent(intptr_t, intptr_t, intptr_t) override { return 0; }
  int32_t Query() override { return 0; }
  int32_t BroadcastChange(uint32_t flags) override {
    // Stored signed, so a broadcast with all bits set appears in the checks as -1.
    changes.push_back(static_cast<int32_t>(flags));
    return 0;
  }
  int32_t Collect(intptr_t, intptr_t, iNotifySet** out) override {
    *out = nullptr;
    return 0;
  }
  std::vector<int32_t> changes;
};

// Records the help contexts asked for and the text the Text page passes on, without opening any
// help.
struct PgHelp : tQuillComponent<iHelpServices> {
  PgHelp() : tQuillComponent("help", kIidHelpServices) {}
  const char* GetHelpFile() override { return ""; }
  void SetEditorText(const char* text) override { editorText = text; }
  BOOL FilterMessage(MSG*, BOOL) override { return FALSE; }
  int32_t ShowHelp(uint32_t context) override {
    shown.push_back(context);
    return 0;
  }
  // The registry as far as the common dialogs use it: F1 in a registered window shows its help.
  int32_t RegisterWindow(HWND window, int32_t context, uint32_t, iUnknown*) override {
    registered[window] = context;
    return 0;
  }
  int32_t UnregisterWindow(HWND window) override {
    registered.erase(window);
    return 0;
  }
  int32_t HandleHelpKeyFor(HWND window, UINT key) override {
    auto it = registered.find(window);
    // Only F1 in a registered window counts; 0 tells the caller that the key was not used here.
    if (key != VK_F1 || it == registered.end()) return 0;
    ShowHelp(static_cast<uint32_t>(it->second));
    return 1;
  }
  std::string editorText;
  std::vector<uint32_t> shown;
  std::map<HWND, int32_t> registered;
};

// The current browser project: answers 35 with its parser settings and 24 with the document's
// own option manager, which keeps them.
struct PgProject : iUnknown {
  // The manager is declared before the parser set and so is built first. The parser set's
  // constructor asks this object for id 24 at once and registers its fields there.
  explicit PgProject(bool withParser) : manager(this, nullptr), parser(this), withParser(withParser) {}
  // The parser set must give up its manager before the members are destroyed, or its destructor
  // raises an assertion.
  ~PgProject() { parser.ReleaseManagers(); }
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = nullptr;
    if (id == kIidSysOptions) *out = static_cast<iOptionManager*>(&manager);
    // Without parser settings, id 35 still succeeds but hands out an object that refuses every
    // query. This stands for a project whose id 35 is something else.
    if (id == kIidParserOptions) *out = withParser ? static_cast<iUnknown*>(static_cast<iParserOptions*>(&parser)) : &other;
    return *out ? kQuillOk : kQuillUnknownId;
  }
  // The parts are plain members and nothing is deleted by counting, so a constant will do.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  struct Other : iUnknown {
    int32_t QueryInterface(uint16_t, void** out) override {
      *out = nullptr;
      return kQuillUnknownId;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
  } other;
  cSysOptMan manager;
  cParserOptionSet parser;
  bool withParser;
};

struct PgCommands : iAppCommands {
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return kQuillUnknownId;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t OpenDatabase(const char*) override { return 0; }
  int32_t SwitchDatabase(const char*) override { return 0; }
  // With no project set, the out pointer is null and the result is 1, the failure that the Project
  // page has to cope with.
  int32_t GetProjectCommands(iUnknown** out) override {
    *out = project;
    return project ? 0 : 1;
  }
  iUnknown* project = nullptr;
};

// The option manager is declared ahead of the sets, because each set's constructor asks this
// object for it and registers its fields. Moving it below them would lend fields to a manager not
// yet built.
struct PgApp : iUnknown {
  PgApp(bool hosted, const std::string& ini, const std::string& keyDir)
      : host(hosted), options(this, ini.c_str()), dirs(this, keyDir), members(this), classes(this), hierarchy(this),
        confirm(this), openPath(this), colors(this), styles(this) {
    // Done in the body, when every member exists, since from here on GetAppInterface can reach
    // them.
    SetAppObject(this);
  }
  // Withdrawn before the members are destroyed, so that nothing finds them through the application
  // object while they go.
  ~PgApp() { SetAppObject(nullptr); }
  // Each case casts to the interface its id stands for before the pointer becomes untyped; with
  // several bases the address could otherwise be wrong. An id not listed leaves *out null and
  // fails.
  int32_t QueryInterface(uint16_t id, void** out) override {
    *out = nullptr;
    switch (id) {
      case kIidHostServices: *out = static_cast<iUnknown*>(&host); break;
      case kIidSysOptions: *out = static_cast<iOptionManager*>(&options); break;
      case kIidStdDirsId: *out = &dirs; break;
      case kIidMemberOptions: *out = static_cast<iOptionSet*>(&members); break;
      case kIidClassOptions: *out = static_cast<iOptionSet*>(&classes); break;
      case kIidHierOptions: *out = static_cast<iOptionSet*>(&hierarchy); break;
      case kIidConfirmOptions: *out = static_cast<iUnknown*>(&confirm); break;
      case kIidFileOpenPath: *out = static_cast<iUnknown*>(&openPath); break;
      case kIidEditorState: *out = static_cast<iUnknown*>(&state); break;
      case kIidMessages: *out = static_cast<iUnknown*>(&messages); break;
      case kIidColorSchemeId: *out = static_cast<iUnknown*>(&colors); break;
      case kIidFontStyles: *out = static_cast<iUnknown*>(&styles); break;
      case kIidAppAdviseHolderId: *out = static_cast<iUnknown*>(&advise); break;
      case kIidHelpServices: *out = static_cast<iUnknown*>(&help); break;
      case kIidAppCommands: *out = static_cast<iUnknown*>(&commands); break;
      default: break;
    }
    return *out ? kQuillOk : kQuillUnknownId;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  cModeHostServices host;
  cSysOptMan options;
  PgDirs dirs;
  cMemberOptionSet members;
  cClassOptionSet classes;
  cHierOptionSet hierarchy;
  cConfirmOptionSet confirm;
  cFileOpenPath openPath;
  PgState state;
  cMessageManager messages;
  cColorScheme colors;
  cFontStyles styles;
  PgAdvise advise;
  PgHelp help;
  PgCommands commands;
};

struct PgPages : ::testing::Test {
  // The folder is declared before the application, so it exists when the paths are taken from it.
  // A remembered tab, the editor state and the undo levels outlive a case and are therefore reset
  // here.
  explicit PgPages(bool hosted = false) : app(hosted, dir.win("a.ini"), dir.win("")) {
    cOptionsSheet::ForgetRememberedTabs();
    EditorState().Reset();
    SetUndoLevels(300);
    // Saving also makes this the key file in use, so each case starts with "mine.key" as the
    // current one.
    keys.SaveKeyFile("mine.key");
  }
  // The editor-wide settings the pages stored go back to the defaults for the program's other cases.
  ~PgPages() override {
    // Every message box a case expected came.
    EXPECT_EQ(pf::user::PendingMessageBoxAnswers(), 0);
    // An answer left in the queue would be taken by a message box of a later case.
    pf::user::ClearMessageBoxAnswers();
    EditorState().Reset();
    SetUndoLevels(300);
  }
  // The page window on show in the sheet.
  static HWND Page(HWND sheet) {
    for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[32] = {};
      GetClassNameA(c, cls, sizeof cls);
      // The page is told from the sheet's other children by having children of its own and being
      // neither a button nor a static. The visibility test passes over pages of tabs not on show.
      if (IsWindowVisible(c) && GetWindow(c, GW_CHILD) && std::strcmp(cls, "Button") != 0 && std::strcmp(cls, "Static") != 0)
        return c;
    }
    return nullptr;
  }
  // Replaces a field's text as a user does: focus, select all, type.
  static void Type(HWND page, int id, const std::string& text) {
    SetFocus(GetDlgItem(page, id));
    SendDlgItemMessageA(page, id, EM_SETSEL, 0, -1);
    // Typing an empty text would send no key and leave the selected text standing, so it is
    // deleted instead.
    if (text.empty())
      pf::uidriver::PressKey(VK_DELETE);
    else
      pf::uidriver::TypeKeys(text);
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the notification a user's choice would
  // cause is sent by hand. Without it the page would not learn of the selection.
  static void Choose(HWND page, int id, int index) {
    SendDlgItemMessageA(page, id, CB_SETCURSEL, index, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    pf::uidriver::PumpDialogs();
  }
  static std::vector<std::string> Items(HWND page, int id) {
    std::vector<std::string> items;
    for (int i = 0, n = static_cast<int>(SendDlgItemMessageA(page, id, CB_GETCOUNT, 0, 0)); i < n; ++i) {
      char text[256] = {};
      SendDlgItemMessageA(page, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      items.push_back(text);
    }
    return items;
  }
  static std::string Text(HWND page, int id) {
    char text[512] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
  }
  // Pictures are taken only when the environment variable names a folder; otherwise this does
  // nothing.
  static void Keep(HWND sheet, const char* png) {
    if (const char* keep = getenv("QUILLCMDS_SNAPSHOTS")) pf::uidriver::SnapshotWindow(sheet, std::string(keep) + "/" + png);
  }
  static void ClickTab(HWND sheet, int tab) {
    RECT r{};
    GetWindowRect(GetDlgItem(sheet, tab), &r);
    pf::uidriver::Click(pf::uidriver::Centre(r));
    pf::uidriver::PumpDialogs();
  }
  pftest::TempDir dir;
  PgApp app;
  cVerbExecutor executor;
  cKeyBindingManager keys;
};

TEST_F(PgPages, GeneralRefusesBadNumbersThenStoresEverySetting) {
  // Saving "Default.KEY" makes that file current, so "mine.key" is loaded again. The list then has
  // two entries, and the one in use is not the first.
  keys.SaveKeyFile("Default.KEY");
  keys.LoadKeyFile("mine.key");
  app.openPath.SetUserPath("c:\\src");
  app.messages.SetAutoShow(1);
  pf::uidriver::DialogSession session;
  std::vector<std::string> keyFiles, multiples;
  std::string keySelected, undo, bufferUndo, path;
  bool stayedAfterRange = false, stayedAfterText = false;
  // The script only runs once RunOptionsSheet below opens the sheet. The locals are captured by
  // reference and must outlive that call.
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = Page(dlg);
    ASSERT_TRUE(page);
    keyFiles = Items(page, 101);
    keySelected = Text(page, 101);
    multiples = Items(page, 104);
    undo = Text(page, 107);
    bufferUndo = Text(page, 108);
    path = Text(page, 100);
    Keep(dlg, "general-page.png");
    // Out of range, then not a number: each refused with its message, the sheet stays.
    Type(page, 108, "301");
    // The answer is queued before the click, because the click does not return until the message
    // box has been closed.
    pf::uidriver::AnswerMessageBox("", "Please enter an integer between 1 and 300.", IDOK);
    pf::uidriver::ClickItem(dlg, IDOK);
    // The focus check matters as much as the open sheet: the page has to put the user back in the
    // field that was refused.
    stayedAfterRange = IsWindow(dlg) && GetFocus() == GetDlgItem(page, 108);
    Type(page, 108, "300");
    Type(page, 107, "1x");
    pf::uidriver::AnswerMessageBox("", "Please enter an integer.", IDOK);
    pf::uidriver::ClickItem(dlg, IDOK);
    stayedAfterText = IsWindow(dlg) && GetFocus() == GetDlgItem(page, 107);
    // 1000 is accepted here although field 108 stops at 300; the two undo fields have separate
    // limits.
    Type(page, 107, "1000");
    Type(page, 108, "1");
    Type(page, 100, "d:\\inc;e:\\lib");
    // Entry 0 is "No", which arrives below as confirmMultiples 0.
    Choose(page, 104, 0);
    pf::uidriver::ClickItem(page, 106);  // "Confirm &Member Delete" off
    pf::uidriver::ClickItem(page, 109);  // output window off
    Choose(page, 101, 0);                // "Default.key"
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(RunOptionsSheet(kTabGeneral, 0), 1);
  EXPECT_TRUE(session.Unanswered().empty());
  // The key files in their list spelling, the current one found without regard to case.
  EXPECT_EQ(keyFiles, (std::vector<std::string>{"Default.key", "Mine.key"}));
  EXPECT_EQ(keySelected, "Mine.key");
  EXPECT_EQ(multiples, (std::vector<std::string>{"No", "Yes", "Confirm"}));
  // 100 is the default of the confirmation record and 300 the level set by the fixture, so each
  // field is shown to read its own source.
  EXPECT_EQ(undo, "100");
  EXPECT_EQ(bufferUndo, "300");
  EXPECT_EQ(path, "c:\\src");
  EXPECT_TRUE(stayedAfterRange);
  EXPECT_TRUE(stayedAfterText);

  sConfirmOptions c;
  app.confirm.GetValues(&c);
  EXPECT_EQ(c.undoLevel, 1000);
  EXPECT_EQ(c.confirmMultiples, 0);
  EXPECT_EQ(c.confirmMemberDelete, 0);
  // The page was not asked to change these two, so they must come back with their default of 1.
  EXPECT_EQ(c.confirmInheritance, 1);
  EXPECT_EQ(c.confirmClassDelete, 1);
  EXPECT_EQ(GetUndoLevels(), 1u);
  char* text = nullptr;
  // The text is handed over as an allocated copy and has to be given back with MemFree.
  app.openPath.GetUserPath(&text);
  ASSERT_TRUE(text);
  EXPECT_STREQ(text, "d:\\inc;e:\\lib");
  MemFree(text);
  EXPECT_EQ(app.messages.GetAutoShow(), 0);
  EXPECT_STREQ(keys.GetKeyFileName(), "Default.key");
  // The flags did not change with the file: no broadcast.
  EXPECT_TRUE(app.advise.changes.empty());
  // The option file itself is read, since a value could be right in the record and still never be
  // written.
  std::string ini = dir.read("a.ini");
  for (const char* line : {"[Confirmation]", "ConfirmMultiples = 0", "ConfirmMemberDelete = 0", "UndoLevel = 1000"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
}

TEST_F(PgPages, GeneralChoosingTheKeyFileInUseInOtherLettersLoadsNothing) {
  // A key file on disk that differs from the bindings in memory: loading it would change the flags.
  dir.write("mine.key", "0\n0\n0\n0\n0\n0\n\nDLIST{\n-1\n}\nHASHSET{\n-1\n}\n");
  pf::uidriver::DialogSession session;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = Page(dlg);
    Choose(page, 101, 0);  // "Mine.key", the file in use as "mine.key"
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(RunOptionsSheet(kTabGeneral, 0), 1);
  // Still 1 from memory. Had the page loaded the file on disk, the flag would now be 0, as it is
  // after "other.key" below.
  EXPECT_EQ(keys.Flags().menuAccelerators, 1);
  EXPECT_STREQ(keys.GetKeyFileName(), "mine.key");
  // Another file whose accelerator flag differs is loaded and the views are told.
  dir.write("other.key", "1\n0\n0\n0\n0\n0\n\nDLIST{\n-1\n}\nHASHSET{\n-1\n}\n");
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = Page(dlg);
    Choose(page, 101, 1);  // "Other.key"
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(RunOptionsSheet(kTabGeneral, 0), 1);
  EXPECT_STREQ(keys.GetKeyFileName(), "Other.key");
  EXPECT_EQ(keys.Flags().menuAccelerators, 0);
  // Exactly one broadcast over both runs: the first choice caused none, the second told of the
  // changed accelerator flag with 0x20.
  EXPECT_EQ(app.advise.changes, (std::vector<int32_t>{0x20}));
}

// Each row toggles one box: a scroll bar setting belongs to the editor alone, while the other two
// are kept in the key file. Of these only the accelerators concern the views and cause a
// broadcast.
TEST_F(PgPages, TextSavesTheKeyFileOnlyForKeyboardFlagsAndTellsOfAccelerators) {
  struct {
    int check;
    bool keyFileSaved;
    std::vector<int32_t> changes;
    const char* log;
  } const cases[] = {
      {114, false, {}, "scroll bars 0"},  // "Sho&w Horizontal Scroll Bar"
      {204, true, {0x20}, nullptr},       // "Enable &Menu Accelerators"
      {111, true, {}, nullptr},           // "&Virtual Cursor"
  };
  for (const auto& c : cases) {
    // Flags and file both return to the defaults in each round, so a difference in the file can
    // only come from the box just clicked.
    keys.Flags() = sKeyFileFlags{};
    keys.SaveKeyFile("mine.key");
    std::string before = dir.read("mine.key");
    EditorState().Log().clear();
    app.advise.changes.clear();
    pf::uidriver::DialogSession session;
    pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
      HWND page = Page(dlg);
      ASSERT_TRUE(page);
      if (c.check == 114) Keep(dlg, "text-page.png");
      pf::uidriver::ClickItem(page, c.check);
      Type(page, 118, "a.hlp b.hlp");
      pf::uidriver::ClickItem(dlg, IDOK);
    });
    EXPECT_EQ(RunOptionsSheet(kTabText, 0), 1);
    EXPECT_EQ(dir.read("mine.key") != before, c.keyFileSaved) << c.check;
    EXPECT_EQ(app.advise.changes, c.changes) << c.check;
    // The scroll bar stays off after the first round and is not toggled again, so the later rounds
    // expect an empty log.
    EXPECT_EQ(EditorState().Log(), c.log ? std::vector<std::string>{c.log} : std::vector<std::string>{}) << c.check;
    // The help file list has to reach both the help services and the stored state, whichever box
    // was clicked.
    EXPECT_EQ(app.help.editorText, "a.hlp b.hlp");
    sEditorState s;
    EditorState().GetState(&s);
    EXPECT_EQ(s.helpFiles, "a.hlp b.hlp");
  }
  // The bindings still hold the flags of the last round, the one for the virtual cursor.
  EXPECT_EQ(keys.Flags().virtualCursor, 1);
  EXPECT_EQ(dir.read("mine.key").substr(0, 10), "1\n0\n0\n1\n1\n");
}

TEST_F(PgPages, TextBuiltInFontReachesTheEditorAtOnceAndCancelKeepsIt) {
  pf::uidriver::DialogSession session;
  std::vector<std::string> fonts;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = Page(dlg);
    fonts = Items(page, 119);
    Choose(page, 119, 3);
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  // 2 is IDCANCEL: the sheet was cancelled, yet the font chosen in it has to stay.
  EXPECT_EQ(RunOptionsSheet(kTabText, 4), 2);
  EXPECT_EQ(fonts.size(), 8u);
  EXPECT_EQ(EditorState().Log(), (std::vector<std::string>{"text font 3 10"}));
  sEditorState s;
  EditorState().GetState(&s);
  EXPECT_EQ(s.textFont.GetKind(), 3);
}

TEST_F(PgPages, BufferEditsDefaultsExtensionsAndKeywords) {
  // Both extensions start with tab size 2, unlike the 8 typed later, which shows whose settings a
  // new extension took over.
  sBufferOptions txt;
  txt.tabSize = 2;
  EditorState().SetExtension("txt", txt);
  EditorState().SetExtension("h", txt);
  EditorState().SetKeywords("alpha beta");
  EditorState().Log().clear();
  pf::uidriver::DialogSession session;
  std::vector<std::string> entries, keywords, keywordsAfter;
  bool removeOnGlobal = true, addEmpty = true, stayedOnRange = false, optionsAfterRemove = true, removeAfterRemove = true;
  std::string cppTab;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = Page(dlg);
    ASSERT_TRUE(page);
    entries = Items(page, 100);
    keywords = Items(page, 112);
    // The global default is selected at first and cannot be removed; the empty name field likewise
    // keeps the Add button grey.
    removeOnGlobal = IsWindowEnabled(GetDlgItem(page, 102));
    addEmpty = IsWindowEnabled(GetDlgItem(page, 101));
    Keep(dlg, "buffer-page.png");
    // The global default shown: tab size 8, then a new extension takes what is shown.
    Type(page, 110, "8");
    // A blank, a semicolon and a comma are each refused within a name.
    for (const char* bad : {"c h", "c;h", "c,h"}) {
      Type(page, 117, bad);
      pf::uidriver::AnswerMessageBox("", "Invalid file extension", IDOK);
      pf::uidriver::ClickItem(page, 101);
    }
    Type(page, 117, "txt");
    pf::uidriver::AnswerMessageBox("", "Extension already exists", IDOK);
    pf::uidriver::ClickItem(page, 101);
    Type(page, 117, "cpp");
    pf::uidriver::ClickItem(page, 101);
    // The added extension is now the one shown, so this reads its own tab size, copied from the
    // global default's 8.
    cppTab = Text(page, 110);
    // Names compare with case: "TXT" is new.
    Type(page, 117, "TXT");
    pf::uidriver::ClickItem(page, 101);
    // "h" goes.
    for (int i = 0; i < static_cast<int>(SendDlgItemMessageA(page, 100, CB_GETCOUNT, 0, 0)); ++i)
      if (Items(page, 100)[i] == "h") Choose(page, 100, i);
    // Removing leaves the list without a selection, which greys the option fields as well as the
    // button itself.
    pf::uidriver::ClickItem(page, 102);
    optionsAfterRemove = IsWindowEnabled(GetDlgItem(page, 110));
    // Nothing is selected now: the button is greyed, and its command, should it come all the
    // same, says so.
    removeAfterRemove = IsWindowEnabled(GetDlgItem(page, 102));
    pf::uidriver::AnswerMessageBox("", "No selection available", IDOK);
    // A greyed button gets no clicks, so the command is sent to the page directly to reach its own
    // check.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 102)));
    pf::uidriver::PumpDialogs();
    // The untitled set: a tab size out of range keeps the sheet open.
    Choose(page, 100, 1);
    // 17 is one above the upper limit; 16, typed afterwards, is the largest value accepted.
    Type(page, 110, "17");
    pf::uidriver::AnswerMessageBox("", "Please enter an integer between 1 and 16.", IDOK);
    pf::uidriver::ClickItem(dlg, IDOK);
    stayedOnRange = IsWindow(dlg);
    Type(page, 110, "16");
    // Keywords: one added, one removed, none selected refused.
    Type(page, 112, "gamma");
    // Adding "gamma" to "alpha" and "beta" and then removing entry 0 leaves "beta gamma".
    pf::uidriver::ClickItem(page, 113);
    SendDlgItemMessageA(page, 112, CB_SETCURSEL, 0, 0);  // "alpha"
    pf::uidriver::ClickItem(page, 114);
    keywordsAfter = Items(page, 112);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(RunOptionsSheet(kTabBuffer, 0), 1);
  EXPECT_TRUE(session.Unanswered().empty());
  EXPECT_EQ(entries, (std::vector<std::string>{"<Global Default>", "<Untitled Buffers>", "h", "txt"}));
  EXPECT_EQ(keywords, (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_FALSE(removeOnGlobal);
  EXPECT_FALSE(addEmpty);
  EXPECT_EQ(cppTab, "8");
  EXPECT_FALSE(optionsAfterRemove);
  EXPECT_FALSE(removeAfterRemove);
  EXPECT_TRUE(stayedOnRange);
  EXPECT_EQ(keywordsAfter, (std::vector<std::string>{"beta", "gamma"}));
  // The stored form puts a blank after every word, the last one included.
  EXPECT_EQ(EditorState().GetKeywords(), "beta gamma ");
  sEditorState s;
  EditorState().GetState(&s);
  EXPECT_EQ(s.globalBuffer.tabSize, 8);
  EXPECT_EQ(s.untitledBuffer.tabSize, 16);
  std::vector<std::string> exts;
  for (const auto& [name, options] : EditorState().Extensions()) exts.push_back(name + ":" + std::to_string(options.tabSize));
  // "txt" keeps its old 2 and its place at the front; the two added names follow with the 8 they
  // copied.
  EXPECT_EQ(exts, (std::vector<std::string>{"txt:2", "TXT:8", "cpp:8"}));
  // On OK the removals are stored first, then the remaining extensions in byte order, where
  // capitals precede small letters: TXT, cpp, txt.
  EXPECT_EQ(EditorState().Log(),
            (std::vector<std::string>{"remove extension h", "set extension TXT", "set extension cpp", "set extension txt"}));
  // The keywords changed: every window repaints.
  EXPECT_EQ(app.advise.changes, (std::vector<int32_t>{-1}));
}

TEST_F(PgPages, BackupBrowseChoosesTheFolderOnTheDirectoryTemplateWithItsHelp) {
  // Written under the host's name for the folder; the chooser is later given the same file under
  // its Windows name.
  std::ofstream(dir.host("Picked.txt")) << "x";
  pf::uidriver::DialogSession session;
  std::string label, caption, picked;
  bool explorer = true;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = Page(dlg);
    // The browse button works only while this box is checked, so it is switched on if the defaults
    // left it off.
    if (IsDlgButtonChecked(page, 105) != BST_CHECKED) pf::uidriver::ClickItem(page, 105);
    // Queued from inside the outer script, because the chooser opens during the click on the
    // browse button and blocks it until answered.
    pf::uidriver::AnswerDialog("Choose Directory", [&](HWND chooser) {
      char text[64] = "";
      GetDlgItemTextA(chooser, 1090, text, sizeof text);
      label = text;
      GetWindowTextA(chooser, text, sizeof text);
      caption = text;
      // Control 1091 exists on the classic template, so its absence would mean that the
      // Explorer-style dialog had opened.
      explorer = GetDlgItem(chooser, 1091) == nullptr;
      // F1 asks for the chooser's help.
      pf::uidriver::Key(VK_F1);
      SetDlgItemTextA(chooser, 1152, dir.win("Picked.txt").c_str());
      pf::uidriver::ClickItem(chooser, IDOK);
    });
    pf::uidriver::ClickItem(page, 102);
    // Read before the sheet is cancelled: the case is about what the chooser put into the field,
    // not about what is stored.
    picked = Text(page, 108);
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  EXPECT_EQ(RunOptionsSheet(kTabBackup, 0), IDCANCEL);
  // The folder of the chosen file, lower-cased.
  std::string folder = dir.win("");
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  // The field shows the folder in small letters without a closing backslash, so the expected text
  // is brought into the same form.
  for (char& ch : folder) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_EQ(picked, folder);
  EXPECT_TRUE(session.Unanswered().empty());
  EXPECT_EQ(caption, "Choose Directory");
  EXPECT_EQ(label, "File &Name:");
  EXPECT_FALSE(explorer) << "the classic dialog on template 20014";
  // The F1 key reached the registered chooser window once, and its help context is the number of
  // its template.
  EXPECT_EQ(app.help.shown, (std::vector<uint32_t>{20014}));
}

TEST_F(PgPages, BackupLimitsTheCountsAndChecksTheDirectoryItWillUse) {
  struct {
    const char* count;
    int unit;
    int32_t enabled;
    uint32_t stored;
  } const counts[] = {{"5000", 0, 1, 1000}, {"500", 1, 1, 120}, {"0", 0, 0, 0}, {"1000", 0, 1, 1000}, {"7", 1, 1, 7}};
  for (const auto& c : counts) {
    pf::uidriver::DialogSession session;
    pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
      HWND page = Page(dlg);
      // The row with count 0 stores autosaving as off, so the following round finds the box
      // cleared and has to check it again.
      if (IsDlgButtonChecked(page, 101) != BST_CHECKED) pf::uidriver::ClickItem(page, 101);
      Type(page, 104, c.count);
      Choose(page, 110, c.unit);
      pf::uidriver::ClickItem(dlg, IDOK);
    });
    EXPECT_EQ(RunOptionsSheet(kTabBackup, 0), 1);
    int32_t enabled = -1, unit = -1;
    uint32_t count = 0;
    EditorState().GetAutosave(&enabled, &unit, &count);
    EXPECT_EQ(enabled, c.enabled) << c.count;
    EXPECT_EQ(unit, c.unit) << c.count;
    EXPECT_EQ(count, c.stored) << c.count;
  }

  std::string missing = dir.win("no such dir");
  std::string existing = dir.win("");
  // Backup starts switched on with a folder that exists; the log is then emptied so that its first
  // entry is the one made by OK.
  EditorState().SetBackup(1, 1, existing);
  EditorState().Log().clear();
  pf::uidriver::DialogSession session;
  std::string shown;
  bool disabledWithoutSave = false, stayedOnInvalid = false, stayedOnYes = false;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = Page(dlg);
    shown = Text(page, 108);
    Keep(dlg, "backup-page.png");
    pf::uidriver::ClickItem(page, 105);
    // With the box cleared, the five controls that depend on it must be grey; the second click
    // brings them back for the steps below.
    disabledWithoutSave = !IsWindowEnabled(GetDlgItem(page, 106)) && !IsWindowEnabled(GetDlgItem(page, 108)) &&
                          !IsWindowEnabled(GetDlgItem(page, 102)) && !IsWindowEnabled(GetDlgItem(page, 109)) &&
                          !IsWindowEnabled(GetDlgItem(page, 111));
    pf::uidriver::ClickItem(page, 105);
    Type(page, 108, "c:\\a*b");
    pf::uidriver::AnswerMessageBox("", "The backup path specified is not valid.", IDOK);
    pf::uidriver::ClickItem(dlg, IDOK);
    stayedOnInvalid = IsWindow(dlg) && GetFocus() == GetDlgItem(page, 108);
    // The asterisk above made the path invalid as such. This one is well formed but leads nowhere,
    // which brings a question instead of a refusal.
    Type(page, 108, missing + "\\");
    const char* question = "The backup path specified does not exist.\nDo you want to change the setting?";
    pf::uidriver::AnswerMessageBox("", question, IDYES);
    pf::uidriver::ClickItem(dlg, IDOK);
    stayedOnYes = IsWindow(dlg);
    // "No" means keep the setting as it is, so the sheet closes and stores the missing folder;
    // "Yes" before it returned to the page.
    pf::uidriver::AnswerMessageBox("", question, IDNO);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(RunOptionsSheet(kTabBackup, 0), 1);
  EXPECT_TRUE(session.Unanswered().empty());
  // Shown lower-cased without its closing separator; stored with exactly one backslash.
  std::string lowered = existing;
  for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  while (!lowered.empty() && lowered.back() == '\\') lowered.pop_back();
  EXPECT_EQ(shown, lowered);
  EXPECT_TRUE(disabledWithoutSave);
  EXPECT_TRUE(stayedOnInvalid);
  EXPECT_TRUE(stayedOnYes);
  ASSERT_FALSE(EditorState().Log().empty());
  // The path was typed with a closing backslash, and storing must not add a second one.
  EXPECT_EQ(EditorState().Log()[0], "backup 1 1 " + missing + "\\");
}

TEST_F(PgPages, DisplayShowsTheSchemeSnappedAndStoresTheLists) {
  // Binding ties both schemes to the option manager, which is what brings their values into the
  // option file checked at the end.
  app.colors.BindOptions(&app.options);
  app.styles.BindOptions(&app.options);
  // This colour is not one of the list's; the page shows 0x00C0C0C0 in its place.
  app.colors.SetColor8(0x00C000C0);  // comments
  app.styles.SetStyle1(7);           // comment style not in the table
  app.styles.SetStyle2(3);
  pf::uidriver::DialogSession session;
  LONG comment = 0;
  std::string commentStyle, keywordStyle;
  bool windowColoursShown = false;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = Page(dlg);
    ASSERT_TRUE(page);
    // The colour is read from the data of the selected entry, since the visible text of the list
    // would not give its value.
    comment = static_cast<LONG>(SendDlgItemMessageA(page, 101, CB_GETITEMDATA, SendDlgItemMessageA(page, 101, CB_GETCURSEL, 0, 0), 0));
    commentStyle = Text(page, 110);
    keywordStyle = Text(page, 111);
    windowColoursShown = IsWindowVisible(GetDlgItem(page, 106)) && IsWindowVisible(GetDlgItem(page, 117));
    Keep(dlg, "display-page.png");
    Choose(page, 103, 0);  // preprocessor: "(none)", first in the list
    Choose(page, 102, 4);  // keywords: after "(none)", black, blue and green comes red 0x000080
    Choose(page, 113, 1);  // custom keyword style "Bold"
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(RunOptionsSheet(kTabDisplay, 0), 1);
  EXPECT_EQ(comment, 0x00C0C0C0);
  EXPECT_EQ(commentStyle, "Regular");
  EXPECT_EQ(keywordStyle, "Bold Italic");
  EXPECT_TRUE(windowColoursShown);
  // The comment list was never touched, yet OK stores what it showed: the replaced colour, and
  // below it style 0 instead of the unknown 7.
  EXPECT_EQ(app.colors.GetColor8(), 0x00C0C0C0u);
  // "(none)" has a value of its own, kColorNone, which the file below shows as 0x00010101.
  EXPECT_EQ(app.colors.GetColor11(), kColorNone);
  EXPECT_EQ(app.colors.GetColor9(), 0x00000080u);
  EXPECT_EQ(app.styles.GetStyle1(), 0u);
  EXPECT_EQ(app.styles.GetStyle2(), 3u);
  EXPECT_EQ(app.styles.GetStyle5(), 1u);
  // Several colours and a style changed, but the views are told once for all of them.
  EXPECT_EQ(app.advise.changes, (std::vector<int32_t>{-1}));
  std::string ini = dir.read("a.ini");
  for (const char* line : {"[Colors]", "Comment = 0x00c0c0c0", "Preprocessor = 0x00010101", "[Font Styles]", "CustomKeyword = 1"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
}

// The same fixture with host services in hosted mode, where the Display page does not offer the
// window colours.
struct PgHostedPages : PgPages {
  PgHostedPages() : PgPages(true) {}
};

// The Project page shows the project's parser settings and stores the six it shows, keeping the
// parse flags it does not show; the document's manager hears of the change.
TEST_F(PgPages, ProjectShowsAndStoresTheParserSettingsOfTheCurrentProject) {
  PgProject project(true);
  app.commands.project = &project;
  sParserOptions start;
  start.includePath = "c:\\inc";
  // Platform 3 appears as the checked button 108, while the memory model and the ANSI flag have no
  // control and must survive the OK.
  start.flags.platform = 3;
  start.flags.memoryModel = 4;
  start.flags.ansi = 1;
  start.includeAppend = 0;
  // SetAll marks the settings as changed and reports them. The parser's flag is cleared first,
  // because ClearChanged itself reports to the manager; clearing the manager last leaves both at
  // 0.
  project.parser.SetAll(&start);
  project.parser.ClearChanged();
  project.manager.SetChanged(0);
  pf::uidriver::DialogSession session;
  std::string include, exclude;
  bool windows = false, includeAppend = true, excludeAppend = false;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = Page(dlg);
    ASSERT_TRUE(page);
    include = Text(page, 103);
    exclude = Text(page, 101);
    windows = IsDlgButtonChecked(page, 108) == BST_CHECKED;
    includeAppend = IsDlgButtonChecked(page, 104) == BST_CHECKED;
    excludeAppend = IsDlgButtonChecked(page, 114) == BST_CHECKED;
    Keep(dlg, "project-page.png");
    Type(page, 103, "d:\\h;e:\\h");
    Type(page, 102, "A=1;B");
    pf::uidriver::ClickItem(page, 110);  // "Windows 32"
    pf::uidriver::ClickItem(page, 114);  // exclude append off
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(RunOptionsSheet(kTabProject, 0), 1);
  EXPECT_TRUE(session.Unanswered().empty());
  EXPECT_EQ(include, "c:\\inc");
  EXPECT_EQ(exclude, "");
  EXPECT_TRUE(windows);
  EXPECT_FALSE(includeAppend);
  EXPECT_TRUE(excludeAppend);
  sParserOptions now;
  project.parser.GetAll(&now);
  EXPECT_STREQ(now.includePath, "d:\\h;e:\\h");
  EXPECT_STREQ(now.defines, "A=1;B");
  // Button 110 stands for platform 5, so the 3 set at the start is replaced.
  EXPECT_EQ(now.flags.platform, 5);
  EXPECT_EQ(now.flags.memoryModel, 4);
  EXPECT_EQ(now.flags.ansi, 1);
  // The include append box was shown unchecked and left so, while the exclude one went from its
  // default 1 to 0 by the click.
  EXPECT_EQ(now.includeAppend, 0);
  EXPECT_EQ(now.excludeAppend, 0);
  EXPECT_EQ(project.parser.IsChanged(), 1);
  // The manager was at 0 before the sheet opened, so this 1 comes from the reports made on OK.
  EXPECT_EQ(project.manager.GetChanged(), 1);
}

// A project whose id 35 is something else, or no project: the page shows the defaults, cannot be
// changed, and OK stores nothing.
TEST_F(PgPages, ProjectWithoutParserSettingsIsShownDisabled) {
  PgProject project(false);
  // The first round has a project with a foreign object under id 35, the second has no project at
  // all; the page must look the same in both.
  for (iUnknown* current : {static_cast<iUnknown*>(&project), static_cast<iUnknown*>(nullptr)}) {
    app.commands.project = current;
    pf::uidriver::DialogSession session;
    bool enabled = true, windows32 = false;
    pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
      HWND page = Page(dlg);
      ASSERT_TRUE(page);
      enabled = IsWindowEnabled(GetDlgItem(page, 103)) || IsWindowEnabled(GetDlgItem(page, 110));
      // The defaults are shown, and their platform is 5, "Windows 32".
      windows32 = IsDlgButtonChecked(page, 110) == BST_CHECKED;
      pf::uidriver::ClickItem(dlg, IDOK);
    });
    EXPECT_EQ(RunOptionsSheet(kTabProject, 0), 1);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(windows32);
  }
  // OK closed the sheet in both rounds without setting the change flag.
  EXPECT_EQ(project.parser.IsChanged(), 0);
}

// The parser settings report a change only when something changed, and Apply(1) restores the
// defaults.
TEST(PgParserOptions, ChangesAreReportedOnlyWhenValuesDifferAndResetRestoresDefaults) {
  PgProject project(true);
  cParserOptionSet& set = project.parser;
  // Building the set registers the options and sets their states, so the manager's mark is cleared
  // to start the comparison from 0.
  project.manager.SetChanged(0);
  EXPECT_EQ(set.SetIncludePath("", 1), 0);  // the defaults already
  EXPECT_EQ(project.manager.GetChanged(), 0);
  EXPECT_EQ(set.IsChanged(), 0);
  EXPECT_EQ(set.SetIncludePath("c:\\x", 1), 1);
  EXPECT_EQ(set.IsChanged(), 1);
  EXPECT_EQ(project.manager.GetChanged(), 1);
  sParseFlags flags;
  // The default flags equal the stored ones and null macros mean no change to them, so nothing is
  // reported.
  EXPECT_EQ(set.SetParseFlags(&flags, nullptr), 0);
  flags.processor = 2;
  EXPECT_EQ(set.SetParseFlags(&flags, "X"), 1);
  // The append setting goes from its default 1 to 0, which the reset below has to bring back.
  EXPECT_EQ(set.SetExcludePath("c:\\y", 0), 1);
  cStr text, defines;
  int32_t append = -1;
  set.GetExcludePath(&text, &append);
  EXPECT_STREQ(text, "c:\\y");
  EXPECT_EQ(append, 0);
  set.GetParseFlags(&flags, &defines);
  EXPECT_EQ(flags.processor, 2);
  EXPECT_STREQ(defines, "X");
  // The reset also clears the change flag, which was 1 from the three setters above.
  set.Apply(1);
  sParserOptions r;
  set.GetAll(&r);
  EXPECT_STREQ(r.includePath, "");
  EXPECT_STREQ(r.excludePath, "");
  EXPECT_EQ(r.flags, sParseFlags{});
  EXPECT_EQ(r.flags.platform, 5);
  EXPECT_EQ(r.excludeAppend, 1);
  EXPECT_EQ(set.IsChanged(), 0);
}

TEST_F(PgHostedPages, DisplayHidesTheWindowColoursAndKeepsThem) {
  COLORREF before[kColorWords];
  // Taken before the sheet opens, because OK stores the colours again, even those of hidden lists.
  app.colors.GetAll(before);
  pf::uidriver::DialogSession session;
  std::vector<bool> shown;
  pf::uidriver::AnswerDialog("Editing/Browsing Settings", [&](HWND dlg) {
    HWND page = Page(dlg);
    for (int id : {106, 107, 108, 109, 117, 118, 121}) shown.push_back(IsWindowVisible(GetDlgItem(page, id)) != FALSE);
    Keep(dlg, "display-page-hosted.png");
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(RunOptionsSheet(kTabDisplay, 0), 1);
  // All seven controls of the window colours must be hidden, not merely greyed.
  EXPECT_EQ(shown, std::vector<bool>(7, false));
  // The four window colours go back as they were (snapped to the list's colours).
  for (int word : {1, 2, 3, 4}) EXPECT_EQ(app.colors.Words()[word - 1], SnapColor(before[word - 1])) << word;
}

// With the editor's own per-extension store in place the settings' extensions are that store's:
// set and removed there and in the options file at once.
TEST(PgExtensions, TheEditorsStoreHoldsTheExtensions) {
  pftest::TempDir dir;
  cExtensionOptions store;
  store.SetIniFile(dir.win("ext.ini"));
  // The editor state now works on this store, which is a local of the case, so it has to be taken
  // out again before the end.
  SetEditorExtensions(&store);
  EditorState().Reset();
  sBufferOptions cpp;
  cpp.tabSize = 3;
  cpp.language = 3;
  EditorState().SetExtension("cpp", cpp);
  sFileTypeOptions got;
  // The lookup ignores case: the name was set as "cpp" and is found as "CPP".
  EXPECT_TRUE(store.GetOptionsForExtension("CPP", &got));
  EXPECT_EQ(got.tabSize, 3);
  EXPECT_EQ(got.language, 3);
  char value[64];
  // "-" is the fallback for a missing entry, so it tells an absent value from a stored one. The
  // section name carries the extension in capitals.
  GetPrivateProfileStringA("OptionsForExtensionCPP", "TabSize", "-", value, sizeof value, dir.win("ext.ini").c_str());
  EXPECT_STREQ(value, "3");
  auto listed = EditorState().Extensions();
  ASSERT_EQ(listed.size(), 1u);
  // The listing gives the name in small letters, although the file holds it in capitals.
  EXPECT_EQ(listed[0].first, "cpp");
  EXPECT_EQ(listed[0].second.tabSize, 3);
  EditorState().RemoveExtension("cpp");
  EXPECT_FALSE(store.GetOptionsForExtension("cpp", &got));
  EXPECT_TRUE(EditorState().Extensions().empty());
  // Getting the fallback now shows that the removal reached the file and not just the list in
  // memory.
  GetPrivateProfileStringA("OptionsForExtensionCPP", "TabSize", "-", value, sizeof value, dir.win("ext.ini").c_str());
  EXPECT_STREQ(value, "-");
  // The store is detached before it is destroyed, and the reset leaves the editor state at its
  // defaults for later cases.
  SetEditorExtensions(nullptr);
  EditorState().Reset();
}

}  // namespace

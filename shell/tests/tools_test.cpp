// The Tools menu's user tools: their INI lines both ways, the argument macros and the argument
// vector a tool is started with (values never split, associations from the registry), and the
// "Tool Settings" dialog as a user works it.
#include <windows.h>

#include <dlgs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "childwin.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pftest.h"
#include "tools.h"
#include "pfi/paths.h"

namespace {

using namespace atrium;

TEST(UserTools, IniLinesReadAsTheirFieldsAndWrittenBack) {
  pftest::TempDir dir;
  const std::string ini = dir.win("qov.ini");
  struct Row {
    const char* value;
    Tools::ToolRec want;
  };
  const Row rows[] = {
      {"C:\\ED.EXE,^,^,Editor,1", {"C:\\ED.EXE", "", "Editor", "", true}},
      {"C:\\ED.EXE,$Q,C:\\WORK,Editor", {"C:\\ED.EXE", "$Q", "Editor", "C:\\WORK", false}},
      {"C:\\A.EXE,,,x y,,Menu,10", {"C:\\A.EXE", "x y", "10", "Menu", false}},  // runs of "," are one
      {"C:\\B.EXE,-a,b,^,0", {"C:\\B.EXE", "-a", "", "b", false}},
  };
  WritePrivateProfileStringA("Tools", "Total", "4", ini.c_str());
  for (int i = 0; i < 4; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "Tool%02d", i);
    WritePrivateProfileStringA("Tools", key, rows[i].value, ini.c_str());
  }
  ASSERT_EQ(Tools::LoadTools(ini), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].value);
    const Tools::ToolRec& t = Tools::Table()[i];
    EXPECT_EQ(t.program, rows[i].want.program);
    EXPECT_EQ(t.arguments, rows[i].want.arguments);
    EXPECT_EQ(t.initialDir, rows[i].want.initialDir);
    EXPECT_EQ(t.menuText, rows[i].want.menuText);
    EXPECT_EQ(t.preferred, rows[i].want.preferred);
  }
  EXPECT_EQ(Tools::CountPreferred(), 1);
  // Written back: empty fields as "^", preferred as 1 or 0.
  Tools::SaveTools(dir.win("out.ini"));
  char value[600];
  GetPrivateProfileStringA("Tools", "Tool00", "", value, sizeof value, dir.win("out.ini").c_str());
  EXPECT_STREQ(value, "C:\\ED.EXE,^,^,Editor,1");
  GetPrivateProfileStringA("Tools", "Tool01", "", value, sizeof value, dir.win("out.ini").c_str());
  EXPECT_STREQ(value, "C:\\ED.EXE,$Q,C:\\WORK,Editor,0");
  ASSERT_EQ(Tools::LoadTools(dir.win("out.ini")), 4);
  EXPECT_EQ(Tools::Table()[3].menuText, "");

  // At most 32 tools are read; no "Total" reads none.
  WritePrivateProfileStringA("Tools", "Total", "40", ini.c_str());
  EXPECT_EQ(Tools::LoadTools(ini), 32);
  EXPECT_EQ(Tools::LoadTools(dir.win("none.ini")), 0);

  // Fields holding "," or "^" would read back as other fields: such a tool is refused.
  EXPECT_EQ(Tools::RefusedField({"C:\\A.EXE", "a,b", "Menu", "", false}), "Arguments");
  EXPECT_EQ(Tools::RefusedField({"C:\\A.EXE", "", "^", "", false}), "Menu Text");
  EXPECT_EQ(Tools::RefusedField({"C:\\A.EXE", "-x $Q", "Menu", "C:\\W", false}), "");

  // Menu items from position 2 with ids from 815.
  HMENU tools = CreatePopupMenu();
  AppendMenuA(tools, MF_STRING, 860, "&Seedwright");
  AppendMenuA(tools, MF_STRING, 861, "&Hookwright");
  AppendMenuA(tools, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(tools, MF_STRING, 249, "Se&ttings...");
  Tools::LoadTools(dir.win("out.ini"));
  Tools::InsertMenuItems(tools);
  EXPECT_EQ(GetMenuItemCount(tools), 8);
  EXPECT_EQ(GetMenuItemID(tools, 2), 815u);
  EXPECT_EQ(GetMenuItemID(tools, 5), 818u);
  EXPECT_EQ(GetMenuItemID(tools, 7), 249u);
  Tools::RemoveMenuItems(tools);
  EXPECT_EQ(GetMenuItemCount(tools), 4);
  DestroyMenu(tools);
}

TEST(UserTools, MacrosExpandTheirFirstOccurrenceWithinTheLimits) {
  Tools::ArgumentRecord project;
  project.currentFile = "C:\\src\\main.c";
  project.projectName = "demo";
  project.projectDir = "C:\\work\\";
  project.projectOpen = true;
  Tools::ArgumentRecord none;
  none.projectDir = "C:\\here\\";
  struct Row {
    const char* line;
    const Tools::ArgumentRecord* args;
    const char* want;
  };
  const Row rows[] = {
      {"-p $P", &project, "-p C:\\work\\demo.prj"},
      {"$Q $Q", &project, "C:\\src\\main.c $Q"},
      {"$M $T $R $D", &project, "demo.prj demo C:\\work\\demo.rc C:\\work\\"},
      {"[$M][$T][$P][$R] $D", &none, "[][][][] C:\\here\\"},
      {"$L,$C %1 $F$B$X", &project, "0,0 %1 $X"},
  };
  for (const Row& r : rows) {
    std::string out, error;
    ASSERT_TRUE(Tools::ExpandArguments(r.line, *r.args, &out, &error)) << r.line;
    EXPECT_EQ(out, r.want) << r.line;
  }
  // A line that would grow beyond 260 characters is refused with the message (the line with its
  // macro and the value: 11 + 250 is too long, 10 + 250 fits).
  Tools::ArgumentRecord longFile = project;
  longFile.currentFile = std::string(250, 'a');
  std::string out, error;
  EXPECT_FALSE(Tools::ExpandArguments("01234567 $Q", longFile, &out, &error));
  EXPECT_EQ(error, "Error expanding arguments, 128 characters maximum. Please use short arguments.");
  EXPECT_TRUE(Tools::ExpandArguments("0123456 $Q", longFile, &out, &error));
  // $L and $C count as three characters.
  EXPECT_FALSE(Tools::ExpandArguments(std::string(256, 'x') + "$L", project, &out, &error));
  EXPECT_TRUE(Tools::ExpandArguments(std::string(255, 'x') + "$L", project, &out, &error));
}

TEST(UserTools, ToolsStartWithAnArgumentVector) {
  Tools::ArgumentRecord a;
  a.currentFile = "C:\\My Files\\two words.c";
  a.projectName = "demo";
  a.projectDir = "C:\\work\\";
  a.projectOpen = true;
  std::vector<std::string> argv;
  std::string error;
  // A value with blanks (or quotes and semicolons) stays one argument; template words stay apart.
  const std::string file = "C:\\x\\a b;\"c\".txt";
  ASSERT_TRUE(Tools::BuildArgv({"C:\\TOOLS\\ED.EXE", "-f $Q \"-o x\" $P", "Ed", "", false}, a, &file, &argv, &error));
  EXPECT_EQ(argv, (std::vector<std::string>{"C:\\TOOLS\\ED.EXE", "-f", "C:\\My Files\\two words.c", "-o x",
                                            "C:\\work\\demo.prj", file}));
  EXPECT_EQ(Tools::QuoteArgv(argv),
            "C:\\TOOLS\\ED.EXE -f \"C:\\My Files\\two words.c\" \"-o x\" C:\\work\\demo.prj \"C:\\x\\a b;\\\"c\\\".txt\"");
  EXPECT_EQ(Tools::QuoteArgv({"a\\\\", "", "tail\\"}), "a\\\\ \"\" tail\\");
  EXPECT_EQ(Tools::QuoteArgv({"sp ace\\"}), "\"sp ace\\\\\"");

  // Program and arguments longer than 257 characters together: refused.
  EXPECT_FALSE(Tools::BuildArgv({std::string(200, 'p'), std::string(57, 'a'), "", "", false}, a, nullptr, &argv, &error));
  EXPECT_TRUE(Tools::BuildArgv({std::string(200, 'p'), std::string(56, 'a'), "", "", false}, a, nullptr, &argv, &error));

  // An extension: the program registered for it, up to its "%1", then the tool's arguments.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".txq", REG_SZ, "txqfile", 7), ERROR_SUCCESS);
  const char command[] = "\"C:\\Program Files\\Note Pad\\np.exe\" /e \"%1\" /tail";
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "txqfile\\shell\\open\\command", REG_SZ, command, sizeof command - 1),
            ERROR_SUCCESS);
  ASSERT_TRUE(Tools::BuildArgv({".txq", "$Q", "Notes", "", false}, a, nullptr, &argv, &error)) << error;
  EXPECT_EQ(argv, (std::vector<std::string>{"C:\\Program Files\\Note Pad\\np.exe", "/e", "C:\\My Files\\two words.c"}));
  EXPECT_FALSE(Tools::BuildArgv({".nosuch", "$Q", "", "", false}, a, nullptr, &argv, &error));
  EXPECT_EQ(error.rfind("Unable to find application to open .nosuch files. (", 0), 0u) << error;
}

// A program of the host (an editor of the user's) cannot open Windows paths: the macros' paths
// and the chosen file reach it in the host's form; a program of the layer keeps the Windows form.
TEST(UserTools, AProgramOfTheHostGetsHostPaths) {
  pftest::TempDir dir;
  dir.write("src/hello.c", "int main(void) { return 0; }\n");
  dir.write("proj/demo.prj", "72993\r\n");
  Tools::ArgumentRecord a;
  a.currentFile = dir.win("src\\hello.c");
  a.projectName = "demo";
  a.projectDir = dir.win("proj\\");
  a.projectOpen = true;
  const std::string chosen = dir.win("src\\hello.c");
  std::vector<std::string> argv;
  std::string error;
  std::string shell = "C:\\bin\\sh";
  ASSERT_TRUE(Tools::BuildArgv({shell, "$Q $D $P -t $T", "Host", "", false}, a, &chosen, &argv, &error)) << error;
  EXPECT_EQ(argv, (std::vector<std::string>{shell, dir.host("src/hello.c"), dir.host("proj") + "/", dir.host("proj/demo.prj"),
                                            "-t", "demo", dir.host("src/hello.c")}));
  std::string peer = std::string("C:") + ATRIUM_PEER_PATH;
  for (char& c : peer)
    if (c == '/') c = '\\';
  ASSERT_TRUE(Tools::BuildArgv({peer, "$Q $P", "Layer", "", false}, a, &chosen, &argv, &error)) << error;
  EXPECT_EQ(argv, (std::vector<std::string>{peer, a.currentFile, a.projectDir + "demo.prj", chosen}));
}

TEST(UserTools, ALaunchedToolReceivesItsArgumentsOneByOne) {
  pftest::TempDir dir;
  std::string peer = pf::ToWindows(ATRIUM_PEER_PATH);
  Tools::ArgumentRecord a;
  a.currentFile = "C:\\My Files\\two words.c";
  const std::string out = dir.win("args.txt");
  const std::string file = "C:\\x\\a \"b\".c";
  ASSERT_TRUE(Tools::Launch({peer, "args " + out + " -f $Q \"-o x\"", "Peer", "", false}, a, &file));
  const std::string want = "-f\nC:\\My Files\\two words.c\n-o x\nC:\\x\\a \"b\".c\n";
  // The tool writes its arguments in its own time: until the whole list is there (or a bound).
  pftest::WaitUntil([&] { return dir.read("args.txt").size() >= want.size(); });
  EXPECT_EQ(dir.read("args.txt"), want);

  // A tool in a directory that does not exist is not started.
  pftest::TempDir other;
  char before[MAX_PATH];
  GetCurrentDirectoryA(sizeof before, before);
  EXPECT_FALSE(Tools::Launch({peer, "args " + other.win("never.txt"), "Peer", "C:\\no\\such\\dir", false}, a, nullptr));
  char after[MAX_PATH];
  GetCurrentDirectoryA(sizeof after, after);
  EXPECT_STREQ(before, after);
  EXPECT_FALSE(other.exists("never.txt"));  // (no process was started that could write it)
}

// ---- The "Tool Settings" dialog ----

class ToolSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Peerline Tool Settings Test Main";
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, wc.lpszClassName, "Main", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 60, nullptr, nullptr,
                            nullptr, nullptr);
    ChildWin::Init(main_, nullptr);
    menu_ = CreatePopupMenu();
    AppendMenuA(menu_, MF_STRING, 860, "&Seedwright");
    AppendMenuA(menu_, MF_STRING, 861, "&Hookwright");
    AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu_, MF_STRING, 249, "Se&ttings...");
    ini_ = dir_.win("qov.ini");
  }
  void TearDown() override {
    DestroyMenu(menu_);
    DestroyWindow(main_);
    pf::uidriver::Pump();
    Tools::Table().clear();
  }
  std::string Value(const char* key) const {
    char value[600] = "(none)";
    GetPrivateProfileStringA("Tools", key, "(none)", value, sizeof value, ini_.c_str());
    return value;
  }
  std::vector<std::string> MenuTexts() const {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu_); ++i) {
      char text[300] = {};
      GetMenuStringA(menu_, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      out.push_back(std::to_string(GetMenuItemID(menu_, i)) + " " + text);
    }
    return out;
  }
  HWND main_ = nullptr;
  HMENU menu_ = nullptr;
  pftest::TempDir dir_;
  std::string ini_;
};

std::string ItemText(HWND dlg, int id) {
  char text[300] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

std::vector<std::string> ListRows(HWND dlg) {
  std::vector<std::string> rows;
  HWND list = GetDlgItem(dlg, 801);
  const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[300] = {};
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

int Selected(HWND dlg) { return static_cast<int>(SendDlgItemMessageA(dlg, 801, LB_GETCURSEL, 0, 0)); }

// Types into a field of the dialog as a user does: the field focused, its text selected, the keys.
void TypeInto(HWND dlg, int id, const std::string& text) {
  HWND edit = GetDlgItem(dlg, id);
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  if (text.empty())
    pf::uidriver::PressKey(VK_DELETE);
  else
    pf::uidriver::TypeKeys(text);
}

// The "Add" file dialog answered with a name typed into its name box.
void AnswerAdd(const std::string& name) {
  pf::uidriver::AnswerDialog("Add", [name](HWND add) {
    SetDlgItemTextA(add, edt1, name.c_str());
    pf::uidriver::ClickItem(add, IDOK);
  });
}

void ClickRow(HWND dlg, int row) {
  HWND list = GetDlgItem(dlg, 801);
  RECT r{};
  SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  pf::uidriver::Click(pf::uidriver::ClientPoint(list, r.left + 4, (r.top + r.bottom) / 2));
  pf::uidriver::Pump();
}

// From no tools: two programs added (the second after an edit, so the dialog asks first, and a
// Cancel there adds nothing), an extension added and deleted, fields typed, the preferred mark
// moved, the order changed; OK writes [Tools] and puts the menu items anew.
TEST_F(ToolSettings, AddEditMoveDeleteAndOkWritesTheIniAndTheMenu) {
  dir_.write("bin/EDITOR.EXE", "x");
  dir_.write("bin/make.BAT", "x");
  // Lines of an earlier table: the keys past the new count go.
  WritePrivateProfileStringA("Tools", "Total", "0", ini_.c_str());
  WritePrivateProfileStringA("Tools", "Tool02", "C:\\OLD.EXE,^,^,Old,0", ini_.c_str());
  ASSERT_EQ(Tools::LoadTools(ini_), 0);
  pf::uidriver::DialogSession dialogs;
  pf::uidriver::Session boxes;
  std::vector<std::string> asked;
  auto record = [&asked](int answer) {
    return [&asked, answer](const std::string& caption, const std::string& text, UINT) {
      asked.push_back(caption + ": " + text);
      return answer;
    };
  };
  const char* keep = getenv("ATRIUM_SNAPSHOT_DIR");
  const std::string shots = keep ? std::string(keep) : dir_.host();
  bool snapped = false;
  pf::uidriver::AnswerDialog("Tool Settings", [&](HWND dlg) {
    // No tools: the list and the fields empty, nothing but Add and OK to act on.
    EXPECT_TRUE(ListRows(dlg).empty());
    for (int id : {811, 808, 810, 809, 806, 802, 803, 804}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 805)));

    AnswerAdd(dir_.win("bin\\EDITOR.EXE"));
    pf::uidriver::ClickItem(dlg, 805);
    EXPECT_EQ(ListRows(dlg), (std::vector<std::string>{"Editor"}));
    EXPECT_EQ(ItemText(dlg, 811), dir_.win("bin\\EDITOR.EXE"));
    EXPECT_EQ(ItemText(dlg, 810), "Editor");
    EXPECT_EQ(ItemText(dlg, 808), "");
    EXPECT_EQ(IsDlgButtonChecked(dlg, 806), BST_UNCHECKED);
    TypeInto(dlg, 808, "-f $Q");
    TypeInto(dlg, 809, "C:\\WORK");
    EXPECT_EQ(Tools::Table()[0].arguments, "-f $Q");  // typing goes into the tool at once

    // The current tool was edited: Add asks first; Cancel adds nothing, OK adds.
    pf::uidriver::AnswerMessageBox("Warning", "", record(IDCANCEL));
    AnswerAdd(dir_.win("bin\\make.BAT"));
    pf::uidriver::ClickItem(dlg, 805);
    EXPECT_EQ(ListRows(dlg).size(), 1u);
    pf::uidriver::AnswerMessageBox("Warning", "", record(IDOK));
    AnswerAdd(dir_.win("bin\\make.BAT"));
    pf::uidriver::ClickItem(dlg, 805);
    EXPECT_EQ(ListRows(dlg), (std::vector<std::string>{"Editor", "Make"}));
    EXPECT_EQ(Selected(dlg), 1);
    // Not edited since: no question. An extension typed as the name: the program is the
    // extension alone.
    AnswerAdd(".txq");
    pf::uidriver::ClickItem(dlg, 805);
    EXPECT_EQ(ListRows(dlg), (std::vector<std::string>{"Editor", "Make", ".txq"}));
    EXPECT_EQ(ItemText(dlg, 811), ".txq");
    // Delete takes it; the tool above becomes current.
    pf::uidriver::ClickItem(dlg, 804);
    EXPECT_EQ(ListRows(dlg), (std::vector<std::string>{"Editor", "Make"}));
    EXPECT_EQ(Selected(dlg), 1);
    EXPECT_EQ(ItemText(dlg, 810), "Make");

    // The menu text typed shows in the list at once.
    TypeInto(dlg, 810, "Build it");
    EXPECT_EQ(ListRows(dlg), (std::vector<std::string>{"Editor", "Build it"}));
    // The preferred mark: one tool at most.
    pf::uidriver::ClickItem(dlg, 806);
    EXPECT_TRUE(Tools::Table()[1].preferred);
    ClickRow(dlg, 0);
    EXPECT_EQ(Selected(dlg), 0);
    EXPECT_EQ(ItemText(dlg, 808), "-f $Q");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 802)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 803)));
    pf::uidriver::AnswerMessageBox("Warning", "", record(IDOK));
    pf::uidriver::ClickItem(dlg, 806);
    EXPECT_EQ(Tools::CountPreferred(), 1);
    EXPECT_TRUE(Tools::Table()[0].preferred);
    if (!snapped) {
      pf::uidriver::Pump();
      snapped = pf::uidriver::SnapshotScreen(shots + "/tool-settings.png");
    }
    // Move Down: the current tool goes below and stays current.
    pf::uidriver::ClickItem(dlg, 803);
    EXPECT_EQ(ListRows(dlg), (std::vector<std::string>{"Build it", "Editor"}));
    EXPECT_EQ(Selected(dlg), 1);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 806), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 803)));
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_TRUE(Tools::RunSettings(main_, menu_, ini_));
  EXPECT_TRUE(snapped);
  EXPECT_EQ(asked, (std::vector<std::string>{"Warning: Overwrite current tool information ?",
                                             "Warning: Overwrite current tool information ?",
                                             "Warning: More than one preferred editor detected. Others will be ignored."}));
  EXPECT_EQ(Value("Total"), "2");
  EXPECT_EQ(Value("Tool00"), dir_.win("bin\\make.BAT") + ",^,^,Build it,0");
  EXPECT_EQ(Value("Tool01"), dir_.win("bin\\EDITOR.EXE") + ",-f $Q,C:\\WORK,Editor,1");
  EXPECT_EQ(Value("Tool02"), "(none)");
  EXPECT_EQ(MenuTexts(), (std::vector<std::string>{"860 &Seedwright", "861 &Hookwright", "815 Build it", "816 Editor",
                                                   "0 ", "249 Se&ttings..."}));
  // Read back, the same tools.
  ASSERT_EQ(Tools::LoadTools(ini_), 2);
  EXPECT_EQ(Tools::Table()[1].initialDir, "C:\\WORK");
  EXPECT_TRUE(Tools::Table()[1].preferred);
  EXPECT_TRUE(boxes.Unanswered().empty());
  EXPECT_TRUE(dialogs.Unanswered().empty());
}

// Cancel puts the table back as it was and writes nothing; a tool that could not be read back as
// it stands keeps OK from closing; at 32 tools Add says so and opens no file dialog.
TEST_F(ToolSettings, CancelRestoresRefusedToolsKeepTheDialogAndTheLimit) {
  WritePrivateProfileStringA("Tools", "Total", "2", ini_.c_str());
  WritePrivateProfileStringA("Tools", "Tool00", "C:\\A.EXE,-a,^,Alpha,1", ini_.c_str());
  WritePrivateProfileStringA("Tools", "Tool01", "C:\\B.EXE,^,^,Beta,0", ini_.c_str());
  ASSERT_EQ(Tools::LoadTools(ini_), 2);
  Tools::InsertMenuItems(menu_);
  const std::string before = dir_.read("qov.ini");
  pf::uidriver::DialogSession dialogs;
  pf::uidriver::Session boxes;
  pf::uidriver::AnswerDialog("Tool Settings", [&](HWND dlg) {
    EXPECT_EQ(ListRows(dlg), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(Selected(dlg), 0);
    EXPECT_EQ(ItemText(dlg, 811), "C:\\A.EXE");
    EXPECT_EQ(IsDlgButtonChecked(dlg, 806), BST_CHECKED);
    TypeInto(dlg, 810, "Changed");
    pf::uidriver::ClickItem(dlg, 804);
    pf::uidriver::ClickItem(dlg, 804);
    EXPECT_TRUE(ListRows(dlg).empty());
    EXPECT_TRUE(Tools::Table().empty());
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  EXPECT_FALSE(Tools::RunSettings(main_, menu_, ini_));
  ASSERT_EQ(Tools::Table().size(), 2u);
  EXPECT_EQ(Tools::Table()[0].menuText, "Alpha");
  EXPECT_TRUE(Tools::Table()[0].preferred);
  EXPECT_EQ(Tools::Table()[1].program, "C:\\B.EXE");
  EXPECT_EQ(dir_.read("qov.ini"), before);
  EXPECT_EQ(GetMenuItemCount(menu_), 6);

  // A "," in a field: OK shows why and the dialog stays with that tool current; mended, OK ends.
  std::string refused;
  pf::uidriver::AnswerMessageBox("Error", "", [&](const std::string&, const std::string& text, UINT) {
    refused = text;
    return IDOK;
  });
  pf::uidriver::AnswerDialog("Tool Settings", [&](HWND dlg) {
    ClickRow(dlg, 1);
    TypeInto(dlg, 808, "-x a,b");
    ClickRow(dlg, 0);
    pf::uidriver::ClickItem(dlg, IDOK);
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_EQ(Selected(dlg), 1);
    EXPECT_EQ(ItemText(dlg, 808), "-x a,b");
    TypeInto(dlg, 808, "-x a b");
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_TRUE(Tools::RunSettings(main_, menu_, ini_));
  EXPECT_EQ(refused, "Tool \"Beta\": the Arguments may not contain \",\" or \"^\".");
  EXPECT_EQ(Value("Tool01"), "C:\\B.EXE,-x a b,^,Beta,0");
  // Fields too long together for the line the INI is read back with.
  EXPECT_EQ(Tools::RefusedTool({std::string(259, 'p'), std::string(246, 'a'), "M", "", false}), "");
  EXPECT_EQ(Tools::RefusedTool({std::string(259, 'p'), std::string(247, 'a'), "M", "", false}),
            "Tool \"M\": its fields are too long together (512 characters at most).");
  EXPECT_EQ(Tools::RefusedTool({"C:\\A,B.EXE", "", "", "", false}),
            "Tool \"C:\\A,B.EXE\": the Program Name may not contain \",\" or \"^\".");

  // 32 tools: Add refuses.
  Tools::Table().assign(32, Tools::ToolRec{"C:\\T.EXE", "", "T", "", false});
  std::string limit;
  pf::uidriver::AnswerMessageBox("Error", "", [&](const std::string&, const std::string& text, UINT) {
    limit = text;
    return IDOK;
  });
  pf::uidriver::AnswerDialog("Tool Settings", [&](HWND dlg) {
    EXPECT_EQ(ListRows(dlg).size(), 32u);
    pf::uidriver::ClickItem(dlg, 805);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_TRUE(Tools::RunSettings(main_, menu_, ini_));
  EXPECT_EQ(limit, "Maximum number of tools reached.");
  EXPECT_EQ(Value("Total"), "32");
  EXPECT_EQ(GetMenuItemCount(menu_), 4 + 32);
  EXPECT_TRUE(boxes.Unanswered().empty());
  EXPECT_TRUE(dialogs.Unanswered().empty());
}

TEST(UserTools, ANewToolIsNamedAfterItsFile) {
  struct Row {
    const char* path;
    const char* program;
    const char* menu;
  };
  const Row rows[] = {
      {"C:\\TOOLS\\GREP.EXE", "C:\\TOOLS\\GREP.EXE", "Grep"},
      {"C:\\x\\my.tool.bat", "C:\\x\\my.tool.bat", "My.tool"},
      {"C:\\x\\.txt", ".txt", ".txt"},
      {"C:\\x\\README", "C:\\x\\README", "Readme"},
  };
  for (const Row& r : rows) {
    const Tools::ToolRec t = Tools::ToolForFile(r.path);
    EXPECT_EQ(t.program, r.program) << r.path;
    EXPECT_EQ(t.menuText, r.menu) << r.path;
    EXPECT_EQ(t.arguments + t.initialDir, "") << r.path;
    EXPECT_FALSE(t.preferred) << r.path;
  }
}

}  // namespace

namespace {

using namespace atrium;

TEST(UserTools, GeneratorStartsByFullPathAndBothComeToTheTop) {
  EXPECT_EQ(Tools::AppGeneratorArgv("C:\\Program Dir\\"), std::vector<std::string>{"C:\\Program Dir\\sprout.EXE"});

  // A program that is not there, and no class wizard window (no program named "Hookwright.EXE"
  // is ever started): the message, and false.
  pftest::TempDir programs;
  const std::string dir = programs.win("") + "\\";
  pf::uidriver::AnswerMessageBox("Error", "Error Launching Program.", IDOK);
  EXPECT_FALSE(Tools::RunClassWizard());
  pf::uidriver::AnswerMessageBox("Error", "Error Launching Program.", IDOK);
  EXPECT_FALSE(Tools::RunAppGenerator(dir));

  // One that runs already (its window titled as the program) is brought to the top instead.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Peerline Wizard Stand-in";
  RegisterClassA(&wc);
  for (const char* title : {"Seedwright", "Hookwright"}) {
    HWND running = CreateWindowExA(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                   nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, wc.lpszClassName, "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    ShowWindow(running, SW_MINIMIZE);
    EXPECT_TRUE(std::string(title) == "Seedwright" ? Tools::RunAppGenerator(dir) : Tools::RunClassWizard());
    EXPECT_EQ(GetForegroundWindow(), running) << title;
    EXPECT_FALSE(IsIconic(running)) << title;
    DestroyWindow(other);
    DestroyWindow(running);
  }
  pf::uidriver::Pump();
}

}  // namespace

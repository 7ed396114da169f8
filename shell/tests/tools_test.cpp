// The Tools menu's user tools: their INI lines both ways, the argument macros and the argument
// vector a tool is started with (values never split, associations from the registry).
#include <windows.h>

#include <gtest/gtest.h>

#include "pftest.h"
#include "tools.h"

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

TEST(UserTools, ALaunchedToolReceivesItsArgumentsOneByOne) {
  pftest::TempDir dir;
  std::string peer = std::string("C:") + ATRIUM_PEER_PATH;
  for (char& c : peer)
    if (c == '/') c = '\\';
  Tools::ArgumentRecord a;
  a.currentFile = "C:\\My Files\\two words.c";
  const std::string out = dir.win("args.txt");
  const std::string file = "C:\\x\\a \"b\".c";
  ASSERT_TRUE(Tools::Launch({peer, "args " + out + " -f $Q \"-o x\"", "Peer", "", false}, a, &file));
  for (int i = 0; i < 500 && !dir.exists("args.txt"); ++i) Sleep(20);
  EXPECT_EQ(dir.read("args.txt"), "-f\nC:\\My Files\\two words.c\n-o x\nC:\\x\\a \"b\".c\n");

  // A tool in a directory that does not exist is not started.
  pftest::TempDir other;
  char before[MAX_PATH];
  GetCurrentDirectoryA(sizeof before, before);
  EXPECT_FALSE(Tools::Launch({peer, "args " + other.win("never.txt"), "Peer", "C:\\no\\such\\dir", false}, a, nullptr));
  char after[MAX_PATH];
  GetCurrentDirectoryA(sizeof after, after);
  EXPECT_STREQ(before, after);
  Sleep(100);
  EXPECT_FALSE(other.exists("never.txt"));
}

}  // namespace

// tagbench's golden session: a real symbol header opened, a new edit control (IDC_EDIT2 after
// IDC_EDIT1), IDs typed into the property window's ID field, a caption changed, three actions
// undone at once from the tool bar's drop-down list, the header saved and compared with what is
// expected (and read back through the C preprocessor); the browser refusing to delete a symbol in
// use. Screenshots of the property window's two pages, the drop-down list and the browser.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "pftest.h"

namespace {

std::string TbRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct TbRun {
  int code = -1;
  std::string transcript, output;
};

TbRun TbSession(const pftest::TempDir& dir, const std::string& session, const std::vector<std::string>& env = {}) {
  dir.write("s.pfs", session);
  pftest::RunOptions o;
  o.env = env;
  o.cwd = dir.host();
  o.err = pftest::RunOptions::kWithOut;
  pftest::RunResult r = pftest::Run({PFRUN_PATH, "--script", dir.host("s.pfs"), "--transcript", dir.host("t.txt"), "--", TAGBENCH_PATH,
                                     "resource.h", "out.h"},
                                    o);
  TbRun run;
  run.code = r.code;
  run.output = r.out;
  // The class library's window class names carry numbers of the build.
  run.transcript = std::regex_replace(TbRead(dir.host("t.txt")), std::regex("Afx:[0-9a-f:]+"), "Afx:*");
  return run;
}

// Runs a session on the fixture header and checks its transcript and the saved header against
// the kept ones; the screenshots go to the snapshot folder. Answers the saved header's path.
std::string TbCheck(const pftest::TempDir& dir, const char* session, const std::string& golden, const std::string& header,
                    std::initializer_list<const char*> shots) {
  dir.write("resource.h", TbRead(std::string(TAGBENCH_TESTDATA) + "/../fixtures/resource.h"));
  TbRun run = TbSession(dir, session);
  EXPECT_EQ(run.code, 0) << run.transcript << run.output;
  pftest::ExpectGolden(run.transcript, std::string(TAGBENCH_TESTDATA) + "/" + golden);
  EXPECT_EQ(TbRead(dir.host("out.h")), TbRead(std::string(TAGBENCH_TESTDATA) + "/" + header));
  for (const char* png : shots) {
    std::string shot = TbRead(dir.host(png));
    EXPECT_GT(shot.size(), 8u) << png;
    std::ofstream(pftest::SnapshotDir("tagbench") + "/" + png, std::ios::binary) << shot;
  }
  return dir.host("out.h");
}

// The new symbols stay in the header while the undone ones are gone: IDC_EDIT2 (the second new
// control, undone) is not there; IDC_CITY, typed for the first new control, is; IDC_ZIP, typed
// and then undone, stays as a symbol nothing uses (a typed symbol is the user's own).
const char kSession[] =
    "menu \"&Edit\" \"&New Edit Control\"\n"
    "expect text \"FM_PSheet\"/10032 \"IDC_EDIT2\"\n"
    "expect text \"FM_PSheet\" \"FM_PSheet\"\n"
    "snapshot window \"FM_PSheet\" general.png\n"
    "click \"FM_PSheet\"/10032 at 10 8\n"
    "key Home Shift+End\n"
    "type \"IDC_CITY\"\n"
    "key Return\n"
    "expect text \"FM_PSheet\"/10032 \"IDC_CITY\"\n"
    "click \"FM_PSheet\"/201 at 10 8\n"
    "key Home Shift+End\n"
    "type \"City\"\n"
    "key Return\n"
    "menu \"&Edit\" \"&New Edit Control\"\n"
    "expect text \"FM_PSheet\"/10032 \"IDC_EDIT2\"\n"
    "click \"FM_PSheet\"/10032 at 10 8\n"
    "key Home Shift+End\n"
    "type \"IDC_ZIP\"\n"
    "key Return\n"
    "expect text \"FM_PSheet\"/10032 \"IDC_ZIP\"\n"
    // Nothing to redo: the Redo button drops down nothing. Esc closes the Undo list undoing
    // nothing.
    "rclick \"tagbench - resource.h\"/59392 at 35 12\n"
    "rclick \"tagbench - resource.h\"/59392 at 12 12\n"
    "key Escape\n"
    "expect text \"FM_PSheet\"/10032 \"IDC_ZIP\"\n"
    // The drop-down list of the Undo button: five actions, the third row chosen.
    "rclick \"tagbench - resource.h\"/59392 at 12 12\n"
    "move at 80 110\n"
    "move at 80 115\n"
    "snapshot screen popup.png\n"
    "click at 80 115\n"
    "expect text \"FM_PSheet\"/10032 \"IDC_CITY\"\n"
    "expect text \"FM_PSheet\"/201 \"Edit\"\n"
    "key Ctrl+S\n"
    "expect file out.h\n"
    "menu \"&Edit\" \"Resource &Symbols...\"\n"
    "snapshot window \"Resource ID Browser\" browser.png\n"
    "answer box \"tagbench\" \"Cannot delete resource ID while it is in use\" OK\n"
    "click \"Resource ID Browser\"/23016\n"
    "click \"Resource ID Browser\"/1\n"
    "click \"FM_PSheet\"/59648 at 100 12\n"
    "snapshot window \"FM_PSheet\" styles.png\n"
    "quit\n";

TEST(Tagbench, SymbolsMadeRenamedAndUndoneFromTheDropDownListReachTheSavedHeader) {
  pftest::TempDir dir;
  const std::string saved = TbCheck(dir, kSession, "tagbench.transcript", "out.h", {"general.png", "popup.png", "browser.png", "styles.png"});

  // The preprocessor reads every symbol with its value.
  if (!pftest::HaveTool("cpp")) GTEST_SKIP() << "cpp is not installed";
  pftest::RunResult cpp = pftest::Run({"cpp", "-dM", saved});
  ASSERT_TRUE(cpp.ok()) << cpp.out;
  std::map<std::string, std::string> defines;
  std::istringstream lines(cpp.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string define, name, value;
    if (words >> define >> name >> value && name.rfind("__", 0) != 0) defines[name] = value;
  }
  const std::map<std::string, std::string> expected = {
      {"IDD_ADDRESS", "101"},  {"IDC_EDIT1", "1000"},  {"IDC_CITY", "1001"},
      {"IDC_ZIP", "1002"},     {"IDC_STATIC_NAME", "1003"}, {"_APS_NEXT_RESOURCE_VALUE", "102"},
      {"_APS_NEXT_COMMAND_VALUE", "40001"}, {"_APS_NEXT_CONTROL_VALUE", "1001"}, {"_APS_NEXT_SYMED_VALUE", "101"}};
  for (const auto& [name, value] : expected) EXPECT_EQ(defines[name], value) << name;
  EXPECT_EQ(defines.count("IDC_EDIT2"), 0u);
}

// The browser sorted by Used (IDD_ADDRESS, unused, first), deleted; New proposes IDD_101, then
// IDD_102 (the counter moved on), refuses a name in use and adds IDS_TITLE; a control given a
// value already used in its group gets a new ID from Resolve Duplicate IDs; the page dialog
// changes pages with Alt and the marked letter and ends with Esc; a symbol shared by a dialog and
// a control is renumbered into the range the user picks (Command: 40001), every other symbol from
// its users' range, and the browser's Change renames it.
const char kDialogs[] =
    "menu \"&Edit\" \"Resource &Symbols...\"\n"
    "click at 315 133\n"
    "snapshot window \"Resource ID Browser\" used.png\n"
    "click at 150 153\n"
    "click \"Resource ID Browser\"/23016\n"
    "snapshot window \"Resource ID Browser\" deleted.png\n"
    "click \"Resource ID Browser\"/23015\n"
    "expect text \"New Resource ID\"/23022 \"IDD_101\"\n"
    "expect text \"New Resource ID\"/23023 \"101\"\n"
    "click \"New Resource ID\"/2\n"
    "click \"Resource ID Browser\"/23015\n"
    "expect text \"New Resource ID\"/23022 \"IDD_102\"\n"
    "answer box \"tagbench\" \"This resource name is already used\" OK\n"
    "set text \"New Resource ID\"/23022 \"IDC_EDIT1\"\n"
    "click \"New Resource ID\"/1\n"
    "set text \"New Resource ID\"/23022 \"IDS_TITLE\"\n"
    "click \"New Resource ID\"/1\n"
    "snapshot window \"Resource ID Browser\" added.png\n"
    "click \"Resource ID Browser\"/1\n"
    "menu \"&Edit\" \"&New Edit Control\"\n"
    "click \"FM_PSheet\"/10032 at 10 8\n"
    "key Home Shift+End\n"
    "type \"IDC_EDIT2=1000\"\n"
    "key Return\n"
    "expect text \"FM_PSheet\"/10032 \"IDC_EDIT2\"\n"
    "menu \"&Edit\" \"Resolve &Duplicate IDs...\"\n"
    "tree \"Resolve Duplicate IDs\"\n"
    "click \"Resolve Duplicate IDs\"/23011 at 10 5\n"
    "click \"Resolve Duplicate IDs\"/23013\n"
    "snapshot window \"Resolve Duplicate IDs\" resolved.png\n"
    "click \"Resolve Duplicate IDs\"/2\n"
    "expect text \"FM_PSheet\"/10032 \"IDC_EDIT3\"\n"
    "menu \"&Edit\" \"Pa&ge Dialog...\"\n"
    "key Alt+S\n"
    "snapshot window \"Control Options\" options.png\n"
    "key Escape\n"
    "menu \"&Edit\" \"New Dia&log\"\n"
    "expect text \"FM_PSheet\"/10032 \"IDD_DIALOG1\"\n"
    "click \"tagbench - resource.h\"/59648 at 40 6\n"
    "expect text \"FM_PSheet\"/10032 \"IDC_EDIT1\"\n"
    "click \"FM_PSheet\"/10032 at 10 8\n"
    "key Home Shift+End\n"
    "type \"IDD_DIALOG1\"\n"
    "key Return\n"
    "menu \"&Edit\" \"R&enumber Symbols\"\n"
    "tree \"Renumber Resource IDs\"\n"
    "snapshot window \"Renumber Resource IDs\" renumber.png\n"
    "click \"Renumber Resource IDs\"/23009\n"
    "click \"Renumber Resource IDs\"/1\n"
    "menu \"&Edit\" \"Resource &Symbols...\"\n"
    "expect text \"Resource ID Browser\"/23017 \"C&hange...\"\n"
    "click \"Resource ID Browser\"/23017\n"
    "expect text \"Change Resource ID\"/23022 \"IDD_DIALOG1\"\n"
    "expect text \"Change Resource ID\"/23023 \"40001\"\n"
    "set text \"Change Resource ID\"/23022 \"IDD_SHARED\"\n"
    "click \"Change Resource ID\"/1\n"
    "snapshot window \"Resource ID Browser\" changed.png\n"
    "click \"Resource ID Browser\"/1\n"
    "expect text \"FM_PSheet\"/10032 \"IDD_SHARED\"\n"
    "key Ctrl+S\n"
    "expect file out.h\n"
    "quit\n";

TEST(Tagbench, TheBrowserResolveDuplicateIDsAndThePageDialog) {
  pftest::TempDir dir;
  TbCheck(dir, kDialogs, "tagbench_dialogs.transcript", "out_dialogs.h", {"used.png", "deleted.png", "added.png", "resolved.png", "options.png", "renumber.png", "changed.png"});
}

// The property window is dragged by its caption strip (a press below the strip's 7 pixels moves
// nothing) and opens where it was left the next time, from the profile's "PropertySheet" Left and
// Top. Both runs share a layer home of their own.
TEST(Tagbench, ThePropertyWindowOpensWhereItWasLeft) {
  pftest::TempDir dir;
  dir.write("resource.h", TbRead(std::string(TAGBENCH_TESTDATA) + "/../fixtures/resource.h"));
  dir.mkdir("home");
  const std::vector<std::string> env = {"PF_HOME=" + dir.host("home")};
  TbRun moved = TbSession(dir,
                          "drag at 500 29 to 560 100\n"
                          "drag at 500 23 to 560 120\n"
                          "quit\n",
                          env);
  EXPECT_EQ(moved.code, 0) << moved.transcript << moved.output;
  TbRun again = TbSession(dir, "tree \"FM_PSheet\"\nquit\n", env);
  EXPECT_EQ(again.code, 0) << again.transcript << again.output;
  // Opened at (385, 20) the first time, dragged by (60, 97).
  EXPECT_NE(again.transcript.find("| Afx:* \"FM_PSheet\" (445,117)-(876,278)"), std::string::npos) << again.transcript;
}

}  // namespace

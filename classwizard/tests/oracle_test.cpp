// The class wizard against independent tools: two resource compilers read the sample script as its
// line scanner does (apart from the differences the scanner's rules make), Python's INI reader reads
// the class list file, the C++ compiler accepts the generated handlers, and `file` sees the line
// ends the writers chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hwtestkit.h"
#include "pftest.h"

namespace {

using Controls = std::map<std::string, std::set<std::pair<long, int>>>;  // dialog id -> (control id, kind)

// The numbers of resource.h by name.
std::map<std::string, long> Defines(const std::string& text) {
  std::map<std::string, long> out;
  std::istringstream in(text);
  std::string word, name, value;
  while (in >> word) {
    if (word != "#define") continue;
    in >> name >> value;
    out[name] = std::strtol(value.c_str(), nullptr, 0);
  }
  return out;
}

// Dialogs, controls and menu ids of hwcli's dump, turned into numbers.
void FromDump(const std::string& dump, const std::map<std::string, long>& ids, Controls& dialogs,
              std::set<long>& menu) {
  std::istringstream in(dump);
  std::string line, dialog;
  while (std::getline(in, line)) {
    if (line.rfind("dialog ", 0) == 0) {
      dialog = std::to_string(ids.at(line.substr(7, line.find(' ', 7) - 7)));
      dialogs[dialog];
    } else if (line.rfind("  control \"", 0) == 0) {
      size_t close = line.find('"', 11);
      int kind = std::atoi(line.substr(line.rfind(' ') + 1).c_str());
      dialogs[dialog].insert({ids.at(line.substr(11, close - 11)), kind});
    } else if (line.rfind("commandId ", 0) == 0) {
      menu.insert(ids.at(line.substr(10)));
    } else if (line.rfind("class ", 0) == 0) {
      dialog.clear();
    }
  }
}

// The control kind an oracle's decompiled statement stands for.
int KindOf(const std::string& keyword, const std::string& cls, unsigned long style) {
  if (keyword == "EDITTEXT") return 6;
  if (keyword == "PUSHBUTTON" || keyword == "DEFPUSHBUTTON") return 2;
  if (keyword == "LTEXT" || keyword == "CTEXT" || keyword == "RTEXT" || keyword == "GROUPBOX") return 8;
  if (keyword == "ICON") return 0;
  if (keyword == "CONTROL") {
    std::string c;
    for (char ch : cls) c += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (c == "SYSLISTVIEW32") return 17;
    if (c == "BUTTON") {
      unsigned long type = style & 0xF;
      return type == 2 || type == 3 ? 3 : type == 4 || type == 9 ? 1 : 2;
    }
  }
  return -1;  // a statement the class wizard's scanner does not know (AUTOCHECKBOX and the like)
}

// Dialogs and menu ids of a resource compiler's output, read back through windres's decompiler.
void FromOracle(const std::string& rc, Controls& dialogs, std::set<long>& menu, std::set<long>& unknown) {
  std::istringstream in(rc);
  std::string line, dialog;
  bool inDialog = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (second == "DIALOG" || second == "DIALOGEX") {
      dialog = first;
      dialogs[dialog];
      inDialog = true;
      continue;
    }
    if (first == "END") inDialog = false;
    if (first == "MENUITEM" && second != "SEPARATOR") menu.insert(std::strtol(line.substr(line.rfind(',') + 1).c_str(), nullptr, 0));
    if (!inDialog || first == "BEGIN" || first == "STYLE" || first == "CAPTION" || first == "FONT") continue;
    // keyword ["text",] id, ["class",] ...
    std::string rest = line.substr(line.find(first) + first.size());
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : rest) {
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted) {
        fields.push_back(field);
        field.clear();
      } else if (c != ' ' || quoted) {
        field += c;
      }
    }
    fields.push_back(field);
    size_t at = !fields.empty() && !fields[0].empty() && fields[0][0] == '"' ? 1 : 0;
    if (first == "ICON") at = 0;
    long id = std::strtol(fields[at].c_str(), nullptr, 0);
    if (id == 65535) id = -1;
    std::string cls = first == "CONTROL" ? fields[at + 1] : "";
    cls.erase(std::remove(cls.begin(), cls.end(), '"'), cls.end());
    unsigned long style = first == "CONTROL" ? std::strtoul(fields[at + 2].c_str(), nullptr, 0) : 0;
    int kind = KindOf(first, cls, style);
    if (kind < 0) unknown.insert(id);
    else dialogs[dialog].insert({id, kind});
  }
}

std::string Compile(const pftest::TempDir& dir, const std::string& tool) {
  std::vector<std::string> argv;
  if (tool == "windres")
    argv = {"i686-w64-mingw32-windres", "--preprocessor=cpp", "--preprocessor-arg=-P", "-i", dir.host("app.rc"), "-o",
            dir.host("oracle.res")};
  else
    argv = {"llvm-rc", "-fo", dir.host("oracle.res"), dir.host("app.rc")};
  pftest::RunOptions options;
  options.err = pftest::RunOptions::kWithOut;
  pftest::RunResult made = pftest::Run(argv, options);
  EXPECT_TRUE(made.ok()) << made.out;
  pftest::RunResult back = pftest::Run({"i686-w64-mingw32-windres", "-i", dir.host("oracle.res"), "-o", dir.host("oracle.rc")}, options);
  EXPECT_TRUE(back.ok()) << back.out;
  return dir.read("oracle.rc");
}

class HookwrightOracle : public ::testing::TestWithParam<const char*> {};

TEST_P(HookwrightOracle, ResourceCompilersSeeTheDialogsTheScannerReads) {
  const std::string tool = GetParam();
  if (!pftest::HaveTool("i686-w64-mingw32-windres") || !pftest::HaveTool("cpp"))
    GTEST_SKIP() << "i686-w64-mingw32-windres (binutils-mingw-w64-i686) or cpp is missing";
  if (tool == "llvm-rc" && !pftest::HaveTool("llvm-rc")) GTEST_SKIP() << "llvm-rc (llvm-14) is missing";
  pftest::TempDir dir;
  hwtest::CopyFixture(dir);
  std::map<std::string, long> ids = Defines(dir.read("resource.h"));
  Controls oracle, scanned;
  std::set<long> oracleMenu, scannedIds, unknown;
  FromOracle(Compile(dir, tool), oracle, oracleMenu, unknown);
  pftest::RunResult dump = hwtest::RunHwcli(dir, "dump app.prj");
  ASSERT_TRUE(dump.ok()) << dump.out;
  FromDump(dump.out, ids, scanned, scannedIds);
  // What the scanner's rules make differ: the dialog with a comment right behind its BEGIN is
  // dropped, every branch of a conditional is read (the compilers take none of "#if 0"), and a
  // control keyword outside its table is joined to the statement above, its id unseen.
  EXPECT_EQ(oracle.erase(std::to_string(ids.at("IDD_BROKEN"))), 1u);
  EXPECT_EQ(scanned.erase(std::to_string(ids.at("IDD_OLD"))), 1u);
  EXPECT_EQ(unknown, std::set<long>{ids.at("IDC_AUTO")});
  EXPECT_EQ(scanned, oracle);
  // Command ids: the menus' ids, then those only the accelerator table names.
  std::set<long> menuOfScan = scannedIds;
  menuOfScan.erase(ids.at("ID_VIEW_REFRESH"));
  EXPECT_EQ(menuOfScan, oracleMenu);
  EXPECT_NE(dump.out.find("MSG Hookwright|Missing opening quote.|OK"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Compilers, HookwrightOracle, ::testing::Values("windres", "llvm-rc"),
                         [](const auto& info) { return std::string(info.param == std::string("windres") ? "windres" : "llvm_rc"); });

TEST(HookwrightOracleFiles, TheClassListFileReadsAsAnIniFile) {
  if (!pftest::HaveTool("python3")) GTEST_SKIP() << "python3 is missing";
  pftest::TempDir dir;
  hwtest::CopyFixture(dir);
  ASSERT_TRUE(hwtest::RunHwcli(dir, "save app.prj").ok());
  const char script[] =
      "import configparser, sys\n"
      "c = configparser.ConfigParser()\n"
      "c.optionxform = str\n"
      "c.read(sys.argv[1])\n"
      "n = int(c['ClassCount']['Count'])\n"
      "print(n, *[c['Classes']['Class%d' % i] for i in range(n)])\n"
      "m = int(c['AssocDialogCount']['Count'])\n"
      "print(m, *[c['AssocDialog']['Dialog%d' % i] for i in range(m)])\n";
  pftest::RunResult read = pftest::Run({"python3", "-c", script, dir.host("app.cle")});
  ASSERT_TRUE(read.ok()) << read.out;
  EXPECT_EQ(read.out,
            "4 CMyDlg,a.cpp,a.h CMyView,view.cpp,view.h CAboutDlg,app.cpp,app.cpp CMyApp,app.cpp,app.h\n"
            "2 IDD_MY,CMyDlg IDD_ABOUTBOX,CAboutDlg\n");
}

TEST(HookwrightOracleFiles, GeneratedHandlersCompileAndKeepTheirLineEnds) {
  if (!pftest::HaveTool("g++")) GTEST_SKIP() << "g++ is missing";
  if (!pftest::HaveTool("file")) GTEST_SKIP() << "file is missing";
  pftest::TempDir dir;
  hwtest::CopyFixture(dir);
  dir.write("stdafx.h", hwtest::kStubHeader);
  for (const char* line : {"add-handler app.prj CMyDlg IDC_BUTTON1 BN_CLICKED", "add-handler app.prj CMyDlg IDC_LIST1 NM_CLICK",
                           "add-handler app.prj CMyDlg - WM_INITDIALOG", "add-handler app.prj CMyDlg IDCANCEL BN_CLICKED",
                           "add-handler app.prj CMyView - WM_PAINT", "add-handler app.prj CMyView - WM_SIZE",
                           "add-handler app.prj CMyApp ID_FILE_NEW COMMAND",
                           "add-handler app.prj CMyApp ID_FILE_NEW UPDATE_COMMAND_UI",
                           "add-member app.prj CMyDlg IDC_NAME m_strName value CString 20",
                           "add-member app.prj CMyDlg IDC_CHECK1 m_bCheck value int",
                           "add-member app.prj CMyDlg IDC_LIST1 m_list control CListCtrl"}) {
    pftest::RunResult ran = hwtest::RunHwcli(dir, line);
    ASSERT_TRUE(ran.ok()) << line << "\n" << ran.out;
  }
  pftest::RunOptions options;
  options.err = pftest::RunOptions::kWithOut;
  for (const char* source : {"a.cpp", "view.cpp", "app.cpp"}) {
    pftest::RunResult compiled =
        pftest::Run({"g++", "-std=c++17", "-fsyntax-only", "-I", dir.host(), dir.host(source)}, options);
    EXPECT_TRUE(compiled.ok()) << source << "\n" << compiled.out << dir.read(source);
  }
  // A CR LF file stays CR LF, an LF file stays LF.
  EXPECT_NE(pftest::Run({"file", "-b", dir.host("a.cpp")}).out.find("with CRLF line terminators"), std::string::npos);
  EXPECT_NE(pftest::Run({"file", "-b", dir.host("a.h")}).out.find("with CRLF line terminators"), std::string::npos);
  EXPECT_EQ(pftest::Run({"file", "-b", dir.host("view.cpp")}).out.find("CRLF"), std::string::npos);
  EXPECT_NE(dir.read("view.cpp").find("void CMyView::OnPaint()\n"), std::string::npos);
}

}  // namespace

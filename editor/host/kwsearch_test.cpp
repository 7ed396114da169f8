// Keyword search in help files, on help files made by a small writer of our own: the internal
// directory and the keyword index as B-trees (one leaf, or several leaves under an index page),
// keywords matched without case, files without an index or with a wrong magic number, damaged
// files, and the search across a list: one match opens the viewer at once, two offer the chooser,
// none says so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "helpfile_testkit.h"
#include "kwsearch.h"
#include "pfi/journal.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "pftest.h"

namespace kwtest {

using helpfilekit::Bytes;
using helpfilekit::HelpFile;
using helpfilekit::PutAt32;
using helpfilekit::NameEntry;
using helpfilekit::Tree;

pftest::TempDir& Dir() {
  static pftest::TempDir dir;
  return dir;
}

std::string Write(const std::string& name, const Bytes& bytes) {
  const std::string path = Dir().win(name);
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(f);
  return path;
}

struct HasCase {
  const char* name;
  Bytes file;
  const char* keyword;
  int answer;
  bool notHelpFile;
};

TEST(KeywordSearchTest, KeywordIndexesAreReadAsTheirTreesSay) {
  const std::vector<std::string> few{"Alpha", "WIDGET", "Zeta"};
  std::vector<std::string> many;
  for (int i = 0; i < 60; ++i) many.push_back("keyword" + std::to_string(100 + i));
  Bytes truncated = HelpFile(&few);
  truncated.resize(truncated.size() - 700);
  Bytes overstated = HelpFile(&many, 64);
  PutAt32(overstated, 16 + 4, 0x7FFFFFF0);  // the index claims more space than the file has
  const HasCase cases[] = {
      {"present", HelpFile(&few), "WIDGET", 1, false},
      {"letters match without case", HelpFile(&few), "wIdGeT", 1, false},
      {"absent", HelpFile(&few), "Widgets", 0, false},
      {"a prefix is no match", HelpFile(&few), "Alp", 0, false},
      {"no keyword index", HelpFile(nullptr), "WIDGET", 0, false},
      {"the last of many leaves", HelpFile(&many, 64), "KEYWORD159", 1, false},
      {"the first leaf", HelpFile(&many, 64), "keyword100", 1, false},
      {"wrong magic", HelpFile(&few, 2048, 0x12345678), "WIDGET", 0, true},
      {"a cut file", truncated, "WIDGET", 0, false},
      {"used space beyond the file", overstated, "keyword159", 1, false},
      {"empty", Bytes{}, "WIDGET", 0, true},
  };
  for (const HasCase& c : cases) {
    const std::string path = Write("case.hlp", c.file);
    bool notHelp = false;
    EXPECT_EQ(HelpFileHasKeyword(path.c_str(), c.keyword, &notHelp), c.answer) << c.name;
    EXPECT_EQ(notHelp, c.notHelpFile) << c.name;
  }
  EXPECT_EQ(HelpFileHasKeyword(Dir().win("none.hlp").c_str(), "WIDGET"), 0);
}

TEST(KeywordSearchTest, ListsSplitAtBlanksSemicolonsAndCommas) {
  EXPECT_EQ(SplitHelpFileList(" a.hlp;b.hlp, c.hlp,,d.hlp ;"),
            (std::vector<std::string>{"a.hlp", "b.hlp", "c.hlp", "d.hlp"}));
  EXPECT_TRUE(SplitHelpFileList("").empty());
}

class KeywordLookupTest : public testing::Test {
 protected:
  void SetUp() override {
    pf::ClearJournal("help");
    const std::vector<std::string> with{"WIDGET"}, without{"GADGET"};
    one = Write("one.hlp", HelpFile(&with));
    two = Write("two.hlp", HelpFile(&with));
    other = Write("other.hlp", HelpFile(&without));
    bad = Write("bad.hlp", HelpFile(&with, 2048, 0));
  }
  std::string one, two, other, bad;
};

TEST_F(KeywordLookupTest, OneMatchOpensTheViewerAtOnce) {
  cKeywordLookup lookup((other + "; " + one).c_str());
  EXPECT_EQ(lookup.Lookup(nullptr, "widget"), 1);
  EXPECT_EQ(pf::JournalEntries("help"), (std::vector<std::string>{one + "|101|widget"}));
}

// The user at the chooser: once the dialog pane is up (its modal loop runs), a posted message
// reaches this helper, which reads the pane, picks an entry and clicks a button as a user would.
struct KwUser {
  std::string title, listed;
  int pick = 0;
  int button = IDOK;
  bool doubleClick = false;
  int looks = 0;
};
KwUser* g_kwUser = nullptr;

LRESULT CALLBACK KwUserProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m != WM_APP || !g_kwUser) return DefWindowProcA(w, m, wp, lp);
  HWND dlg = FindWindowA(nullptr, "Find Keyword: WIDGET");
  if (!dlg || !IsWindowVisible(dlg)) {
    if (++g_kwUser->looks < 50) PostMessageA(w, WM_APP, 0, 0);
    return 0;
  }
  char text[128];
  GetWindowTextA(dlg, text, sizeof text);
  g_kwUser->title = text;
  HWND list = GetDlgItem(dlg, 1001);
  for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
    char item[512];
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
    g_kwUser->listed += std::string(item) + ";";
  }
  SendMessageA(list, LB_SETCURSEL, g_kwUser->pick, 0);
  if (g_kwUser->pick == 1 && g_kwUser->button == IDOK) {
    // A picture of the chooser to look at (QUILL_SNAPSHOTS names the folder).
    const char* env = std::getenv("QUILL_SNAPSHOTS");
    const std::string folder = env && *env ? std::string(env) : pftest::Tree() + "/pf-tmp/quill-snapshots";
    mkdir(folder.c_str(), 0755);
    pf::uidriver::Pump();
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(dlg, folder + "/keyword-chooser.png"));
  }
  if (g_kwUser->doubleClick)
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1001, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
  else
    SendMessageA(GetDlgItem(dlg, g_kwUser->button), BM_CLICK, 0, 0);
  return 0;
}

TEST_F(KeywordLookupTest, TwoMatchesOfferTheChooserAndABadFileIsReportedAndSkipped) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = KwUserProc;
  wc.lpszClassName = "KwUser";
  RegisterClassA(&wc);
  HWND helper = CreateWindowExA(0, "KwUser", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  struct ChooseCase {
    const char* what;
    int pick, button;
    bool doubleClick;
    std::vector<std::string> help;  // what the help viewer is asked
  };
  const ChooseCase cases[] = {
      {"the second file, then Goto", 1, IDOK, false, {two + "|101|WIDGET"}},
      {"a double click on the first", 0, IDOK, true, {one + "|101|WIDGET"}},
      {"Cancel", 1, IDCANCEL, false, {}},
  };
  for (const ChooseCase& c : cases) {
    SCOPED_TRACE(c.what);
    pf::ClearJournal("help");
    pf::uidriver::AnswerMessageBox("Error", "Not a Windows Help File: " + bad, IDOK);
    KwUser user;
    user.pick = c.pick;
    user.button = c.button;
    user.doubleClick = c.doubleClick;
    g_kwUser = &user;
    PostMessageA(helper, WM_APP, 0, 0);
    cKeywordLookup lookup((one + "," + bad + " " + two).c_str());
    EXPECT_EQ(lookup.Lookup(nullptr, "WIDGET"), 1);
    g_kwUser = nullptr;
    EXPECT_EQ(user.title, "Find Keyword: WIDGET");
    EXPECT_EQ(user.listed, one + ";" + two + ";");
    EXPECT_EQ(pf::JournalEntries("help"), c.help);
    EXPECT_EQ(FindWindowA(nullptr, "Find Keyword: WIDGET"), nullptr);  // the pane is gone
  }
  DestroyWindow(helper);
}

TEST_F(KeywordLookupTest, NoMatchSaysSo) {
  bool asked = false;
  pf::uidriver::AnswerMessageBox("Error", "Help Unavailable for Keyword: WIDGET", [&](const std::string&, const std::string&, UINT) {
    asked = true;
    return IDOK;
  });
  cKeywordLookup lookup(other.c_str());
  EXPECT_EQ(lookup.Lookup(nullptr, "WIDGET"), 0);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(pf::JournalEntries("help").empty());
}

}  // namespace kwtest

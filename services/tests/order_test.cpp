// The Build Order and Link Order dialogs over a project of this process: the pruning of name
// blocks, the list blocks, the limits of the build steps and the step markers.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "concierge.h"
#include "order.h"
#include "projpage.h"
#include "projset.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_dialog.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "svc.h"

namespace {

int QuietBox(const char*, const char*, UINT) { return IDYES; }
void QuietStatus(const char*, int) {}

// A block from names (each ended by a NUL, an empty name at the end) and back.
std::string Block(const std::vector<std::string>& names) {
  std::string b;
  for (const std::string& n : names) b += n + '\0';
  return b + '\0';
}
std::vector<std::string> Names(const char* block) {
  std::vector<std::string> out;
  for (const char* p = block; *p; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

class OrderDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    GetCurrentDirectoryA(sizeof home_, home_);
    CreateDirectoryA("orderdlg", nullptr);
    SetCurrentDirectoryA("orderdlg");
    roster::SetBoxHook(QuietBox);
    roster::SetStatusHook(QuietStatus);
    SETPROJECTOPTIONS(PTNTConsole, 0);
    char path[MAX_PATH] = "ORD";
    ASSERT_NE(CREATENEWPROJECT(path, 0, 1, 1, 1, 0), 0);
  }
  void TearDown() override {
    CANCELCURRENTPROJECT(0);
    roster::SetBoxHook(nullptr);
    roster::SetStatusHook(nullptr);
    SetCurrentDirectoryA(home_);
  }
  static void Member(const std::string& name) {
    HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(f);
    ASSERT_TRUE(ADDPROJECTFILE(name.c_str())) << name;
  }
  static INT_PTR BuildOrder() {
    return DialogBoxParamA(GetModuleHandleA("concierge"), "DLG_ORDER", nullptr, OrderMsgProc, 0);
  }
  char home_[MAX_PATH] = "";
};

TEST_F(OrderDialogs, RemoveObsoleteFilesKeepsMembersInOrder) {
  Member("X.LIB");
  Member("Y.LIB");
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"X.LIB", "GONE.LIB", "y.lib"}, {"X.LIB", "y.lib"}},  // members compared without case
      {{"GONE.LIB", "OLD.LIB"}, {}},
      {{"OLD.LIB", "Y.LIB", "X.LIB"}, {"Y.LIB", "X.LIB"}},   // the names after a removed one move up
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::string block = Block(c.in);
    EXPECT_EQ(RemoveObsoleteFiles(block.data()), block.data());
    EXPECT_EQ(Names(block.data()), c.out);
    EXPECT_EQ(MultiStringSize(block.data()), Block(c.out).size());
  }
  EXPECT_EQ(RemoveObsoleteFiles(nullptr), nullptr);
}

// A dialog of one list, for the list helpers.
HWND ListHost(HWND* list) {
  HWND host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  *list = CreateWindowA("LISTBOX", "", WS_CHILD | LBS_HASSTRINGS, 0, 0, 200, 100, host, reinterpret_cast<HMENU>(7), nullptr,
                        nullptr);
  return host;
}

TEST_F(OrderDialogs, ListBlocksLeaveOutLongNamesAndGrowPastTheirFirstSize) {
  HWND list = nullptr;
  HWND host = ListHost(&list);
  EXPECT_EQ(ListToMultiString(host, 7), nullptr);  // an empty list gives no block
  std::vector<std::string> kept;
  for (int i = 0; i < 40; ++i) {
    std::string name = "C:\\LIBS\\" + std::string(60, static_cast<char>('A' + i % 26)) + std::to_string(i) + ".LIB";
    kept.push_back(name);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  SendMessageA(list, LB_INSERTSTRING, 3, reinterpret_cast<LPARAM>(std::string(255, 'L').c_str()));
  SendMessageA(list, LB_INSERTSTRING, 5, reinterpret_cast<LPARAM>(std::string(254, 'K').c_str()));
  kept.insert(kept.begin() + 4, std::string(254, 'K'));
  char* block = ListToMultiString(host, 7);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Names(block), kept);
  EXPECT_GT(MultiStringSize(block), 1024u);
  std::free(block);

  // Names in list B leave list A once each, without regard to case.
  HWND other = nullptr;
  HWND host2 = ListHost(&other);
  for (const char* n : {"A.LIB", "B.LIB", "b.lib", "C.LIB"}) SendMessageA(other, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n));
  std::string names = Block({"b.LIB", "c.lib", "D.LIB"});
  HWND picked = nullptr;
  HWND host3 = ListHost(&picked);
  FillListFromMultiString(picked, names.c_str());
  FillListFromMultiString(picked, nullptr);
  RemoveListedNames(other, picked);
  EXPECT_EQ(SendMessageA(other, LB_GETCOUNT, 0, 0), 2);
  DestroyWindow(host);
  DestroyWindow(host2);
  DestroyWindow(host3);
}

TEST_F(OrderDialogs, StepOneRefusesItsHundredthEntry) {
  for (int i = 0; i < 100; ++i) {
    char name[20];
    std::snprintf(name, sizeof name, "S%03d.BAT", i);
    Member(name);
  }
  pf::uidriver::DialogSession session;
  pf::uidriver::Session boxes;
  std::string refused;
  pf::uidriver::AnswerMessageBox("", "Build step 1", [&](const std::string&, const std::string& text, UINT) {
    refused = text;
    return IDOK;
  });
  LRESULT stepOne = 0, pool = 0;
  pf::uidriver::AnswerDialog("Build Order", [&](HWND dlg) {
    pf::uidriver::ClickItem(dlg, 8030);
    for (int i = 0; i < 100; ++i) {
      SendDlgItemMessageA(dlg, 8035, LB_SETCURSEL, 0, 0);
      SendMessageA(dlg, WM_COMMAND, 8033, 0);
    }
    stepOne = SendDlgItemMessageA(dlg, 8030, LB_GETCOUNT, 0, 0);
    pool = SendDlgItemMessageA(dlg, 8035, LB_GETCOUNT, 0, 0);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  EXPECT_EQ(BuildOrder(), 1);
  EXPECT_EQ(stepOne, 99);
  EXPECT_EQ(pool, 1);
  EXPECT_EQ(refused, "Build step 1 cannot hold more than 99 files.");
  // Every entry of step 1 has a value step 1 shows again; the one left in the pool has none.
  int steps[100] = {};
  int n = 0;
  for (FILENODE* f = GETFIRSTFILENODE(); f; f = GETNEXTFILENODE())
    if (n < 100 && std::strstr(f->name, ".BAT")) steps[n++] = f->makeStep;
  ASSERT_EQ(n, 100);
  for (int i = 0; i < 99; ++i) EXPECT_EQ(steps[i], i + 1);
  EXPECT_EQ(steps[99], 0);
}

// The Make page opens both dialogs: Build Order writes the steps into the project at once, Link
// Order edits the page's copies, which reach the working set when the page goes.
TEST_F(OrderDialogs, TheMakePageOpensBuildOrderAndLinkOrder) {
  Member("A.BAT");
  Member("B.BAT");
  Member("X.LIB");
  ASSERT_EQ(svc::projset::CreateWorkingOptionSets(), 1);
  // The page opens the dialogs from the services' own resources, as a started environment has them.
  HINSTANCE was = svc::S().moduleInstance;
  svc::S().moduleInstance = GetModuleHandleA("concierge");
  HWND holder = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
  HWND page = CreateDialogParamA(GetModuleHandleA("concierge"), "DLG_MAKEOPT", holder, MakeOptMsgProc, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 726))) << "the project has ordered build items";
  pf::uidriver::DialogSession session;
  pf::uidriver::AnswerDialog("Build Order", [&](HWND dlg) {
    pf::uidriver::ClickItem(dlg, 8030);
    for (int i = 0; i < 2; ++i) {
      SendDlgItemMessageA(dlg, 8035, LB_SETCURSEL, 0, 0);
      SendMessageA(dlg, WM_COMMAND, 8033, 0);
    }
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(726, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 726)));
  std::string steps;
  for (FILENODE* f = GETFIRSTFILENODE(); f; f = GETNEXTFILENODE())
    if (std::strstr(f->name, ".BAT")) steps += std::string(std::strrchr(f->name, '\\') + 1) + "=" + std::to_string(f->makeStep) + " ";
  EXPECT_EQ(steps, "A.BAT=1 B.BAT=2 ");
  pf::uidriver::AnswerDialog("Link Order", [&](HWND dlg) {
    SendDlgItemMessageA(dlg, 1004, LB_SETSEL, TRUE, 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1004, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, 1004)));
    pf::uidriver::ClickItem(dlg, 1005);
    pf::uidriver::ClickItem(dlg, IDOK);
  });
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(735, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 735)));
  DestroyWindow(page);
  EXPECT_EQ(MakeOptMsgProc(nullptr, WM_TD_ANYCHANGES, 0, 0), 0x3000);
  const std::vector<std::string> order = Names(svc::projset::WorkingVarOpt()->Text(varopt::kLinkList2));
  ASSERT_EQ(order.size(), 1u);
  EXPECT_NE(order[0].find("X.LIB"), std::string::npos);
  MakeOptMsgProc(nullptr, WM_TD_END, 2, 0);
  DestroyWindow(holder);
  svc::projset::FreeWorkingOptionSets();
  svc::S().moduleInstance = was;
}

TEST_F(OrderDialogs, OneMarkerShowsTheCurrentStepList) {
  Member("A.BAT");
  Member("B.BAT");
  pf::uidriver::DialogSession session;
  std::vector<std::string> seen;
  auto shown = [&](HWND dlg) {
    std::string s;
    for (int id : {200, 300, 400}) s += IsWindowVisible(GetDlgItem(dlg, id)) ? "1" : "0";
    seen.push_back(s);
  };
  pf::uidriver::AnswerDialog("Build Order", [&](HWND dlg) {
    shown(dlg);
    for (int list : {8030, 8032, 8031}) {
      pf::uidriver::ClickItem(dlg, list);
      shown(dlg);
    }
    pf::uidriver::ClickItem(dlg, 8035);  // the pool keeps the marker of the step list last used
    shown(dlg);
    // Step 5 chosen, an entry added to it twice: the focus goes to OK when the pool is empty.
    pf::uidriver::ClickItem(dlg, 8032);
    for (int i = 0; i < 2; ++i) {
      pf::uidriver::ClickItem(dlg, 8035);
      pf::uidriver::ClickItem(dlg, 8033);
      shown(dlg);
    }
    pf::uidriver::ClickItem(dlg, IDCANCEL);
  });
  EXPECT_EQ(BuildOrder(), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"000", "100", "001", "010", "010", "001", "001"}));
}

}  // namespace

namespace {

TEST(WizardRules, ReservedDeviceNamesByBaseNameInAnyCase) {
  struct Case {
    const char* path;
    bool reserved;
  } cases[] = {
      {"con.prj", true},      {"AUX", true},         {"clock$.x", true},   {"c:\\work\\Lpt3.prj", true},
      {"sub\\nul", true},     {"COM4.mak", true},    {"console.prj", false}, {"con1.prj", false},
      {"com5", false},        {"prnt.prj", false},   {"con.d\\x.prj", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(svc::IsReservedDeviceName(c.path), c.reserved) << c.path;
}

TEST(WizardRules, DotEntriesLeaveTheDirectoryList) {
  struct Case {
    const char* in;
    const char* out;
    int first;  // the answer of the first call: 1 when it cut off a last "." entry
  } cases[] = {
      {"c:\\inc;.;d:\\lib", "c:\\inc;d:\\lib", 0},
      {"c:\\inc;.", "c:\\inc;", 1},
      {". ;\t.\t;a", "a", 0},
      {"..;.\\x;;b", "..;.\\x;;b", 0},
      {".", "", 1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.in);
    // Called until it answers 0, as the wizard's page calls it.
    const int first = svc::RemoveDotEntries(text);
    while (svc::RemoveDotEntries(text)) {
    }
    EXPECT_STREQ(text, c.out) << c.in;
    EXPECT_EQ(first, c.first) << c.in;
  }
  EXPECT_EQ(svc::RemoveDotEntries(nullptr), 0);
}

}  // namespace

// Help: the files by edition and Windows version, the directories of "QN.INI", the calls seen in
// the layer's help journal, and the contexts of dialogs and view windows.
#include <windows.h>

#include <gtest/gtest.h>

#include "help.h"
#include <commctrl.h>
#include "tabdlg.h"
#include "pfi/journal.h"
#include "pfi/uidriver.h"
#include "pftest.h"

namespace {

using namespace atrium;

TEST(HelpFiles, ChosenByEditionAndFoundAlongTheIniDirectories) {
  struct Row {
    bool java, cpp;
    const char* file;
  };
  const Row rows[] = {{true, false, "Tesk.hlp"}, {false, true, "qov32.hlp"}, {true, true, "derudav.hlp"}, {false, false, "derudav.hlp"}};
  for (const Row& r : rows) {
    Help::Init({r.java, r.cpp, true, ""});
    EXPECT_EQ(Help::MainFile(), r.file);
  }
  Help::Init({false, true, false, ""});
  EXPECT_EQ(Help::ReferenceFile(603), "qovfnc.hlp");
  EXPECT_EQ(Help::ReferenceFile(608), "win32.hlp");
  Help::Init({false, true, true, ""});
  EXPECT_EQ(Help::ReferenceFile(603), "qovfnc32.hlp");
  EXPECT_EQ(Help::ReferenceFile(609), "compil32.hlp");
  EXPECT_EQ(Help::ReferenceFile(614), "");

  pftest::TempDir dir;
  dir.write("prog/QN.INI", "[Environment]\nhelp=\"%@p%\\HELP\";" + dir.win("other") + "\n");
  dir.write("other/qov32.hlp", "x");
  dir.write("prog/HELP/tutorial.hlp", "x");
  Help::Init({false, true, true, dir.win("prog") + "\\"});
  ASSERT_EQ(Help::Directories().size(), 2u);
  EXPECT_EQ(Help::Directories()[0], dir.win("prog") + "\\HELP");
  EXPECT_EQ(Help::Directories()[1], dir.win("other"));

  HWND main = CreateWindowA("STATIC", "main", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND other = CreateWindowA("STATIC", "view", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  pf::ClearJournal("help");
  const std::string mainFile = dir.win("other") + "\\qov32.hlp";
  struct Call {
    HWND window;
    UINT command;
    ULONG_PTR data;
    std::string entry;
  };
  const Call calls[] = {
      {main, HELP_CONTEXT, 0, mainFile + "|B|0"},        // the default command
      {main, HELP_CONTEXT, 0xF060, mainFile + "|1|F060"},  // not one of the system menu's mapped ids
      {main, HELP_CONTEXT, 0xF040, mainFile + "|1|D"},
      {other, HELP_CONTEXT, 0x8001F040, mainFile + "|1|11"},
      {other, HELP_CONTEXT, 106, mainFile + "|1|11"},
      {main, HELP_CONTEXT, 258, mainFile + "|1|102"},
  };
  for (const Call& c : calls) {
    pf::ClearJournal("help");
    EXPECT_TRUE(Help::Show(c.window, c.command, c.data, main));
    EXPECT_EQ(pf::JournalEntries("help"), std::vector<std::string>{c.entry}) << std::hex << c.data;
  }
  pf::ClearJournal("help");
  Help::ShowReference(main, 610, main);
  EXPECT_EQ(pf::JournalEntries("help"), std::vector<std::string>{dir.win("prog") + "\\HELP\\tutorial.hlp|3|0"});

  // A file that is nowhere: the message, and no help call.
  pf::ClearJournal("help");
  pf::uidriver::Session boxes;
  std::string shown;
  pf::uidriver::AnswerMessageBox("", "", [&](const std::string&, const std::string& text, UINT) {
    shown = text;
    return IDOK;
  });
  Help::ShowReference(main, 611, main);
  EXPECT_EQ(shown, "Could not open help file intro.hlp");
  EXPECT_TRUE(pf::JournalEntries("help").empty());
  DestroyWindow(main);
  DestroyWindow(other);
}

TEST(HelpContexts, DialogsByCaptionAndTabViewsByKind) {
  struct Row {
    const char* caption;
    int tab, inner;
    bool java;
    int context;
  };
  const Row rows[] = {
      {"Debugger Settings", 0, -1, false, 258},  {"Debugger Settings", 1, -1, false, 100001},
      {"Debugger Settings", 2, -1, false, 720},  {"Debugger Settings", 3, -1, false, 258},
      {"Environment Settings", 1, -1, false, 266}, {"Planwright", 3, -1, false, 9924},
      {"Project Settings", 2, -1, false, 7400},  {"Project Settings", 2, -1, true, 7350},
      {"Project Settings", 1, 7, false, 32001},  {"Project Settings", 1, 3, true, 7065},
      {"Project Settings", 1, 0, true, 31058},   {"Window List", 0, -1, false, 2260},
      {"Color", -1, -1, false, 267},             {"Unknown Dialog", 0, -1, false, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Help::DialogContext(r.caption, r.tab, r.inner, r.java), r.context) << r.caption << " " << r.tab;
  const std::pair<int, int> kinds[] = {{1, 238}, {2, 0}, {11, 0}, {19, 31928}, {22, 241}, {24, 57}, {6, 216}};
  for (const auto& k : kinds) EXPECT_EQ(Help::ViewContext(k.first), k.second) << k.first;

  // An empty caption falls back to the parent, and past a parent reading "Parent" to its parent.
  HWND grand = CreateWindowA("STATIC", "Debugger Settings", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND parent = CreateWindowA("STATIC", "Parent", WS_CHILD, 0, 0, 10, 10, grand, nullptr, nullptr, nullptr);
  HWND page = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
  EXPECT_EQ(Help::DialogCaption(page), "Debugger Settings");
  SetWindowTextA(parent, "Tool Settings");
  EXPECT_EQ(Help::DialogCaption(page), "Tool Settings");
  SetWindowTextA(page, "Window List");
  EXPECT_EQ(Help::DialogCaption(page), "Window List");
  DestroyWindow(grand);
}

// F1 in a dialog shows the context of its caption and current tab from the main file (the default
// command for an empty caption, nothing for an unknown one); the run-time library reference has
// its own file.
TEST(HelpContexts, DialogF1AndTheRunTimeLibraryReference) {
  pftest::TempDir dir;
  dir.write("prog/QN.INI", "[Environment]\nhelp=%@p%\n");
  dir.write("prog/qov32.hlp", "x");
  dir.write("prog/qovfnc32.hlp", "x");
  Help::Init({false, true, true, dir.win("prog") + "\\"});
  const std::string mainFile = dir.win("prog") + "\\qov32.hlp";
  HWND main = CreateWindowA("STATIC", "main", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_GT(TabCtrlInit(GetModuleHandleA(nullptr)), 0);
  HWND dlg = CreateWindowA("STATIC", "Environment Settings", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  HWND tabs = CreateWindowA("TabCtrl", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, dlg, nullptr, nullptr, nullptr);
  ASSERT_NE(tabs, nullptr);
  for (const char* title : {"General", "Color"}) SendMessageA(tabs, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
  SendMessageA(tabs, LB_SETCURSEL, 1, 0);
  pf::ClearJournal("help");
  EXPECT_TRUE(Help::ForDialog(dlg, false, main));
  EXPECT_EQ(pf::JournalEntries("help"), std::vector<std::string>{mainFile + "|1|10A"});  // 266
  pf::ClearJournal("help");
  SetWindowTextA(dlg, "Unknown Dialog");
  EXPECT_FALSE(Help::ForDialog(dlg, false, main));
  EXPECT_TRUE(pf::JournalEntries("help").empty());
  SetWindowTextA(dlg, "");
  EXPECT_TRUE(Help::ForDialog(dlg, false, main));
  EXPECT_EQ(pf::JournalEntries("help"), std::vector<std::string>{mainFile + "|B|0"});
  pf::ClearJournal("help");
  EXPECT_TRUE(Help::ShowFunctions(main, HELP_CONTEXT, 0, main));
  EXPECT_EQ(pf::JournalEntries("help"), std::vector<std::string>{dir.win("prog") + "\\qovfnc32.hlp|B|0"});
  DestroyWindow(dlg);
  DestroyWindow(main);
  TabCtrlUninit(GetModuleHandleA(nullptr));
}

}  // namespace

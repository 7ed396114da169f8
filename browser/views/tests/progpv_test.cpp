// The search progress view ("SearchProgress") made from its descriptor: the end state its buttons
// give, the count of found files, long paths shortened to their field, the scope in its title,
// and a search that runs with it stopped or reverted between files by a click.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "args.h"
#include "edgrepview.h"
#include "filespec.h"
#include "pfi/uidriver.h"
#include "pfi/uidriver_menu.h"
#include "pftest.h"
#include "progpv.h"

namespace progpvtest {

constexpr int kRevert = 104, kSearching = 102, kFound = 106, kCount = 109;
constexpr int32_t kReverted = static_cast<int32_t>(0x80000007u);

// A progress view as the search view makes it: from the descriptor named "SearchProgress", in a
// popup owned by the window given.
ProgPV* MakeProgressView(HWND owner) {
  LinkSearchProgressView();
  PlugViewDesc* desc = PlugViewDesc::Find("SearchProgress");
  if (!desc) return nullptr;
  sViewRecord record{};
  record.floating = 1;
  return static_cast<ProgPV*>(desc->CreateView(owner, &record));
}

std::string Text(HWND window, int id = 0) {
  char text[512] = {};
  if (id) GetDlgItemTextA(window, id, text, sizeof text);
  else GetWindowTextA(window, text, sizeof text);
  return text;
}

int TextWidth(HWND control, const std::string& text) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

TEST(SearchProgressView, TheButtonsDecideTheEndState) {
  struct Case {
    int button;  // 0: none pressed
    int32_t endState;
    const char* title;
  };
  const Case cases[] = {{0, 0, "Search Progress"}, {IDCANCEL, 1, "Halted Search"}, {kRevert, kReverted, "Cancelled Search"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ProgPV* view = MakeProgressView(nullptr);
    ASSERT_NE(view, nullptr);
    HWND pane = view->PaneWindow();
    ASSERT_TRUE(pane);
    EXPECT_EQ(view->GetWindow(), pane);
    EXPECT_TRUE(IsWindowVisible(pane));
    EXPECT_EQ(Text(pane, IDCANCEL), "&Stop");
    EXPECT_EQ(Text(pane, kRevert), "&Revert");
    EXPECT_EQ(view->GetEndState(), 0);
    if (c.button) SendMessageA(GetDlgItem(pane, c.button), BM_CLICK, 0, 0);
    EXPECT_EQ(view->GetEndState(), c.endState);
    EXPECT_EQ(Text(pane), c.title);
    delete view;
    EXPECT_FALSE(IsWindow(pane));
  }
}

TEST(SearchProgressView, CountsFoundFilesAndShortensLongPathsToTheirField) {
  ProgPV* view = MakeProgressView(nullptr);
  ASSERT_NE(view, nullptr);
  HWND pane = view->PaneWindow();
  view->SetPattern("needle");
  view->SetScope("In Project");
  EXPECT_EQ(Text(pane), "Searching In Project");
  EXPECT_EQ(Text(pane, 108), "needle");
  EXPECT_EQ(Text(pane, kCount), "0");
  const std::string shortPath = "C:\\src\\a.cpp";
  std::string longPath = "C:\\projects";
  for (int i = 0; i < 12; ++i) longPath += "\\directory" + std::to_string(i);
  longPath += "\\shapes.cpp";
  const cFileSpec shortFile(cFileSpec::kFile, shortPath.c_str()), longFile(cFileSpec::kFile, longPath.c_str());
  for (int i = 1; i <= 3; ++i) {
    view->CountFound(i == 3 ? longFile : shortFile);
    EXPECT_EQ(Text(pane, kCount), std::to_string(i));
  }
  view->ShowItem(shortFile);
  EXPECT_EQ(Text(pane, kSearching), shortPath) << "a path that fits is shown whole";
  view->ShowItem(longFile);
  for (int id : {kSearching, kFound}) {
    HWND field = GetDlgItem(pane, id);
    RECT client{};
    GetClientRect(field, &client);
    const std::string shown = Text(pane, id);
    SCOPED_TRACE(shown);
    EXPECT_LE(TextWidth(field, shown), client.right) << "the path fits its field";
    EXPECT_GT(TextWidth(field, longPath), client.right) << "whole it would not have fitted";
    ASSERT_EQ(shown.rfind("C:\\...\\", 0), 0u);
    EXPECT_EQ(shown.substr(shown.size() - 11), "\\shapes.cpp");
    // The tail is the path's own, and as much of it as fits: one more directory would not.
    const std::string tail = shown.substr(6);
    ASSERT_EQ(longPath.substr(longPath.size() - tail.size()), tail);
    const size_t more = longPath.rfind('\\', longPath.size() - tail.size() - 1);
    EXPECT_GT(TextWidth(field, "C:\\..." + longPath.substr(more)), client.right);
  }
  const char* env = std::getenv("BRVIEWS_SNAPSHOTS");
  if (env && *env) {
    mkdir(env, 0755);
    view->Progress()->Pump();
    EXPECT_TRUE(pf::uidriver::SnapshotWindow(pane, std::string(env) + "/search-progress-view.png"));
  }
  delete view;
}

void RecordedSearch(cArgs& args, const std::string& directory) {
  args.AddString("needle");
  for (int value : {0, 0, 0, 3}) args.AddInt(value);
  args.AddString(directory.c_str());
  args.AddString("*.cpp");
  for (int i = 7; i <= 17; ++i) args.AddInt(0);
  args.AddLong(0);
  for (int i = 19; i <= 22; ++i) args.AddInt(2);
}

// The search serves the view's messages between files: a click on Stop or Revert, or the Escape
// key, given when the first file is found (or as the window opens) ends the search before the
// next file (before the first).
TEST(SearchProgressView, AClickBetweenFilesEndsTheSearch) {
  pftest::TempDir dir;
  for (int i = 0; i < 6; ++i) dir.write("f" + std::to_string(i) + ".cpp", "int needle;\n");
  struct Case {
    int button;
    uint32_t rows;
    int32_t endState, answer;
    bool atStart = false;  // given as the window opens, before the first file
  };
  // kEscape: the Escape key pressed (through the layer's input) while the window has the focus.
  constexpr int kEscape = -1;
  const Case cases[] = {{0, 6, 0, kSearchRunFound},
                        {IDCANCEL, 1, 1, kSearchRunFound},
                        {kRevert, 0, kReverted, kReverted},
                        {kEscape, 1, 1, kSearchRunFound},
                        {IDCANCEL, 0, 1, kSearchRunNothing, true}};
  pf::uidriver::Session session;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    cGlobalSearch search;
    ProgPV* view = nullptr;
    cGlobalSearch::sProgressMaker maker;
    bool busy = false;
    maker.make = [&](HWND owner) -> cSearchProgress* {
      busy = search.Searching();
      view = MakeProgressView(owner);
      if (view && c.atStart) PostMessageA(view->PaneWindow(), WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
      return view ? view->Progress() : nullptr;
    };
    int done = 0;
    maker.done = [&](cSearchProgress* progress) {
      EXPECT_EQ(progress, view->Progress());
      ++done;
      delete view;
    };
    search.SetProgressMaker(std::move(maker));
    search.SetFirstFound([&] {
      if (c.atStart) return;
      if (c.button == kEscape) pf::uidriver::Key(VK_ESCAPE);
      else if (c.button) PostMessageA(view->PaneWindow(), WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
    });
    cArgs args;
    RecordedSearch(args, dir.win());
    EXPECT_EQ(search.GlobalSearch(&args), c.rows > 0);
    EXPECT_EQ(search.Results().RowCount(), c.rows);
    EXPECT_EQ(search.LastEndState(), c.endState);
    EXPECT_EQ(search.LastAnswer(), c.answer);
    EXPECT_EQ(done, 1) << "the view is handed back once";
    EXPECT_TRUE(busy) << "busy bit 2 while the search runs";
    EXPECT_FALSE(search.Searching());
  }
}

}  // namespace progpvtest

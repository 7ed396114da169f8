// Tests of the message spy: its lines, its ring, its log, its message lists and its hooks.
#include "spy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dbg/kernel.h"
#include "pftest.h"

namespace {

HWND SpiedWindow(const char* title) {
  static ATOM cls = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SpyTestWindow";
    return RegisterClassA(&wc);
  }();
  EXPECT_NE(cls, 0);
  return CreateWindowExA(0, "SpyTestWindow", title, WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One message recorded for window w (spied, the message selected).
void RecordOne(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { SpyHooks::Record(w, msg, wp, lp); }

}  // namespace

TEST(SpyText, LinesAndWindowEntries) {
  SpyRing::Entry e;
  e.window = 0x00001A2B;
  e.message = 0x0111;
  e.wParam = 0x12345678;
  e.lParam = 0;
  e.serial = 7;
  EXPECT_EQ(SpyText::Line(e), "[00007]  00001A2B  0111  WM_COMMAND              5678   00000000");
  EXPECT_EQ(std::string(SpyText::kHeader).size(), 59u);

  HWND titled = SpiedWindow("Spied");
  HWND untitled = SpiedWindow("");
  char head[16];
  snprintf(head, sizeof head, "%08X: ", unsigned(reinterpret_cast<uintptr_t>(titled)));
  EXPECT_EQ(SpyText::WindowEntry(titled), std::string(head) + "Spied");
  EXPECT_EQ(SpyText::WindowEntry(untitled).substr(10), "class SpyTestWindow");
  EXPECT_EQ(SpyText::WindowOfEntry(SpyText::WindowEntry(titled)), titled);
  EXPECT_EQ(SpyText::WindowOfEntry("0000zz00: x"), nullptr);
  DestroyWindow(titled);
  DestroyWindow(untitled);
}

// Only spied windows and selected messages are recorded; after 205 the ring holds 200, the
// oldest with serial 6, and the view shows them all with the newest current.
TEST(SpyRing, RecordsFilteredAndWraps) {
  Spy::Init();
  HWND spied = SpiedWindow("spied"), other = SpiedWindow("other");
  SpyHooks::AddWindow(spied);
  SpyHooks::SelectMessage(WM_COMMAND);
  RecordOne(other, WM_COMMAND);
  RecordOne(spied, WM_PAINT);
  EXPECT_EQ(SpyRing::GetCount(), 0);
  for (int i = 1; i <= 205; ++i) RecordOne(spied, WM_COMMAND, i, i * 2);
  EXPECT_EQ(SpyRing::GetCount(), 200);
  SpyRing::Entry e;
  ASSERT_TRUE(SpyRing::EntryAt(0, &e));
  EXPECT_EQ(e.serial, 6);
  EXPECT_EQ(e.wParam, 6u);
  ASSERT_TRUE(SpyRing::Newest(&e));
  EXPECT_EQ(e.serial, 205);
  EXPECT_EQ(e.lParam, 410u);
  EXPECT_EQ(SpyRing::MessageOf(199), WM_COMMAND);
  EXPECT_FALSE(SpyRing::EntryAt(200, &e));
  ViewRec view;
  SpyView::Rebuild(view);
  EXPECT_EQ(view.lineCount, 200);
  EXPECT_EQ(view.currentLine, 200);
  Spy::Clear();
  EXPECT_EQ(SpyRing::GetCount(), 0);
  SpyView::Rebuild(view);
  EXPECT_EQ(view.lineCount, 0);
  DestroyWindow(spied);
  DestroyWindow(other);
  SpyHooks::DropDeadWindows();
  EXPECT_TRUE(SpyHooks::Windows().empty());
}

// The log holds every message recorded while it is open and not paused, also when several were
// recorded before it was written; what is recorded while paused never reaches it.
TEST(SpyLog, WritesNewMessagesAndSkipsPausedOnes) {
  pftest::TempDir dir;
  const std::string path = dir.win("a.spy");
  Spy::Init();
  HWND w = SpiedWindow("logged");
  SpyHooks::AddWindow(w);
  SpyHooks::SelectMessage(WM_COMMAND);
  RecordOne(w, WM_COMMAND, 100);  // before the log: not in it
  std::string asked;
  SpyLog::SetFilePrompt([&](const std::string& title, const std::string& filter, std::string* out) {
    asked = title + "|" + filter;
    *out = path;
    return true;
  });
  SpyLog::Open();
  EXPECT_EQ(asked, "Spy Log Name|*.spy");
  ASSERT_TRUE(SpyLog::IsLogging());
  RecordOne(w, WM_COMMAND, 1);
  RecordOne(w, WM_COMMAND, 2);
  SpyLog::WriteNew();
  SpyLog::TogglePause();
  EXPECT_TRUE(SpyLog::IsPaused());
  RecordOne(w, WM_COMMAND, 3);
  SpyLog::WriteNew();
  SpyLog::TogglePause();
  RecordOne(w, WM_COMMAND, 4);
  SpyLog::WriteNew();
  SpyLog::WriteNew();  // nothing new: nothing written
  SpyLog::Close();
  EXPECT_FALSE(SpyLog::IsLogging());
  char window[9];
  snprintf(window, sizeof window, "%08X", unsigned(reinterpret_cast<uintptr_t>(w)));
  auto line = [&](int serial, int wp) {
    char s[80];
    snprintf(s, sizeof s, "[%05d]  %s  0111  WM_COMMAND              %04X   00000000\r\n", serial, window, wp);
    return std::string(s);
  };
  EXPECT_EQ(ReadAll(dir.host("a.spy")), line(2, 1) + line(3, 2) + line(5, 4));

  // An empty name leaves logging off with note 54; a file that cannot be made with error 52.
  const dbg::TargetOpsTable saved = dbg::TargetOps;
  dbg::TargetOps.putChar = [](uint32_t) {};
  struct {
    std::string name;
    bool error;
    int reason;
  } refusals[] = {{"", false, 54}, {dir.win("missing\\a.spy"), true, 52}};
  for (const auto& r : refusals) {
    ViewMgr::ClearRequest();
    SpyLog::SetFilePrompt([&](const std::string&, const std::string&, std::string* out) {
      *out = r.name;
      return true;
    });
    SpyLog::Open();
    EXPECT_FALSE(SpyLog::IsLogging()) << r.name;
    const ViewMgr::DisplayRequest& q = ViewMgr::PendingRequest();
    EXPECT_TRUE(q.pending);
    EXPECT_EQ(q.error, r.error) << r.name;
    EXPECT_EQ(q.reason, r.reason) << r.name;
  }
  ViewMgr::ClearRequest();
  dbg::TargetOps = saved;
  DestroyWindow(w);
}

TEST(SpyMsgs, ListsByCategory) {
  auto numbers = [](const std::vector<SpyMsgs::Item>& items) {
    std::vector<uint16_t> n;
    for (const auto& i : items) n.push_back(i.number);
    return n;
  };
  auto has = [&](const std::vector<SpyMsgs::Item>& items, uint16_t number) {
    auto n = numbers(items);
    return std::find(n.begin(), n.end(), number) != n.end();
  };
  const auto mouse = SpyMsgs::List(1u << 0);
  ASSERT_EQ(mouse.size(), 10u);
  EXPECT_EQ(mouse.front().name, "WM_MOUSEMOVE");
  EXPECT_EQ(mouse.front().number, 0x200);
  EXPECT_EQ(mouse.back().name, "WM_MBUTTONDBLCLK");
  EXPECT_EQ(mouse.back().number, 0x209);
  const auto windows = SpyMsgs::List(1u << 1);
  EXPECT_FALSE(has(windows, 0x25));
  EXPECT_FALSE(has(windows, 0x29));
  EXPECT_TRUE(has(windows, WM_PAINT));
  EXPECT_TRUE(has(SpyMsgs::List(1u << 3), WM_COMMAND));
  EXPECT_TRUE(has(SpyMsgs::List(1u << 7), WM_NCPAINT));
  EXPECT_FALSE(has(SpyMsgs::List(1u << 7, true), WM_NCPAINT));
  EXPECT_TRUE(has(SpyMsgs::All(), WM_NCPAINT));
  EXPECT_TRUE(SpyMsgs::List(SpyMsgs::kNoCategories).empty());
  EXPECT_EQ(SpyMsgs::List(SpyMsgs::kAllCategories).size(), SpyMsgs::All().size());
}

// The hooks see a spied window's sent and retrieved messages on its own thread; installing twice
// hooks once; after removal nothing is recorded.
TEST(SpyHooks, SeeSentAndRetrievedMessages) {
  Spy::Init();
  HWND w = SpiedWindow("hooked");
  SpyHooks::AddWindow(w);
  SpyHooks::SelectMessage(WM_USER + 5);
  SpyHooks::SelectMessage(WM_USER + 6);
  Spy::SetHooks(true);
  Spy::SetHooks(true);
  EXPECT_TRUE(SpyHooks::Installed());
  SendMessageA(w, WM_USER + 5, 1, 2);
  SendMessageA(w, WM_USER + 7, 0, 0);  // not selected
  PostMessageA(w, WM_USER + 6, 3, 4);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  ASSERT_EQ(SpyRing::GetCount(), 2);
  SpyRing::Entry e;
  SpyRing::EntryAt(0, &e);
  EXPECT_EQ(e.message, UINT(WM_USER + 5));
  EXPECT_EQ(e.lParam, 2u);
  SpyRing::EntryAt(1, &e);
  EXPECT_EQ(e.message, UINT(WM_USER + 6));
  EXPECT_EQ(e.wParam, 3u);
  Spy::SetHooks(false);
  EXPECT_FALSE(SpyHooks::Installed());
  SendMessageA(w, WM_USER + 5, 1, 2);
  EXPECT_EQ(SpyRing::GetCount(), 2);
  DestroyWindow(w);
}

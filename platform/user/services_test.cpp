// Tests of the system services: metrics, parameters, colours, help and dropped files.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pfi/journal.h"
#include "pfi/services.h"

// The file's helpers and tests keep their names to themselves.
namespace services_test {

namespace {

// Proc appends to this and g_seenWp together, so the same index in both describes one message.
// Each window that receives a broadcast adds an entry, which lets a test count receivers as well
// as messages.
std::vector<UINT> g_seen;
std::vector<WPARAM> g_seenWp;
std::vector<std::string> g_dropped;
POINT g_dropPoint{-1, -1};
// Starts at -1, which is neither TRUE nor FALSE. SetUp clears the vectors but not this flag or the
// point, so both keep the values of the last drop handled.
BOOL g_dropInClient = -1;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      g_seen.push_back(m);
      g_seenWp.push_back(wp);
      return 0;
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wp);
      // The index 0xFFFFFFFF asks for the number of files instead of a name.
      UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < n; ++i) {
        char name[MAX_PATH];
        // With no buffer the call answers the length a name needs, without its terminating null.
        // The copying call below must report the same count.
        UINT len = DragQueryFileA(drop, i, nullptr, 0);
        EXPECT_EQ(DragQueryFileA(drop, i, name, sizeof name), len);
        g_dropped.push_back(name);
      }
      g_dropInClient = DragQueryPoint(drop, &g_dropPoint);
      // This frees the drop block, so it has to come after the names and the point have been read.
      DragFinish(drop);
      return 0;
    }
  }
  return DefWindowProcA(h, m, wp, lp);
}

// Empties the queue and returns without waiting. The drop tests need it before they look at
// g_dropped, since the drop arrives through the queue; the colour and work area tests check g_seen
// without it, so those messages must have arrived by the time the call returns.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static local registers the class once per process, because registering the same name again
    // would fail. The class stays registered between tests, and the atom is checked again for each
    // one.
    static ATOM atom = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "ServicesTest";
      return RegisterClassA(&wc);
    }();
    ASSERT_NE(atom, 0);
    g_seen.clear();
    g_seenWp.clear();
    g_dropped.clear();
  }
  // Creates a window of fixed place and size (300 x 200 at 10, 20) and notes it for TearDown, so
  // tests need not destroy what they make. A failed creation is noted as null too, which the
  // IsWindow check in TearDown skips.
  HWND Make(DWORD style, DWORD ex = 0, HWND parent = nullptr) {
    HWND h = CreateWindowExA(ex, "ServicesTest", "t", style, 10, 20, 300, 200, parent, nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    made_.push_back(h);
    return h;
  }
  void TearDown() override {
    // Newest first, so a child made after its parent goes before it. IsWindow passes over handles
    // that are no longer windows.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
  }
  std::vector<HWND> made_;
};

TEST_F(Services, MetricsAgreeWithTheFramesWindowsGet) {
  // The values assume the default 1024 x 768 screen with the work area covering all of it. The
  // full-screen client height is that height less a caption, 768 - 19 = 749. The last two rows are
  // indexes outside the known metrics, which answer 0.
  struct Case { int index; int value; } cases[] = {
      {SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16}, {SM_CXHSCROLL, 16},
      {SM_CYCAPTION, 19}, {SM_CXBORDER, 1}, {SM_CYBORDER, 1}, {SM_CXDLGFRAME, 3}, {SM_CXFRAME, 4},
      {SM_CYFRAME, 4}, {SM_CYMENU, 19}, {SM_CXICON, 32}, {SM_CYICON, 32}, {SM_CYSMCAPTION, 16},
      {SM_CXDOUBLECLK, 4}, {SM_CYDOUBLECLK, 4}, {SM_CXMINTRACK, 112}, {SM_CYMINTRACK, 27}, {SM_DEBUG, 0},
      {SM_CXFULLSCREEN, 1024}, {SM_CYFULLSCREEN, 768 - 19}, {SM_MOUSEPRESENT, 1}, {-1, 0}, {1000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;

  // A sizable captioned window with a menu strip and both bars: its client area is what the
  // metrics add up to.
  HWND h = Make(WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_VSCROLL | WS_HSCROLL);
  RECT w, c;
  GetWindowRect(h, &w);
  GetClientRect(h, &c);
  // Client coordinates start at 0, so c.right is the client width. Here 2 * 4 + 16 = 24 pixels go
  // to frame and bar, leaving 276 of 300; in height 2 * 4 + 19 + 16 = 43 go, leaving 157 of 200.
  EXPECT_EQ(w.right - w.left - c.right, 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(w.bottom - w.top - c.bottom,
            2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYHSCROLL));
}

// The screen size comes from the screen (PF_SCREEN="WxH", 1024 x 768 without it): the metrics, the
// work area, maximized windows and the screen's device context agree on it.
TEST_F(Services, ScreenMetricsFollowTheScreen) {
  int w = 1024, h = 768;
  if (const char* e = std::getenv("PF_SCREEN")) {
    // Both numbers must parse, otherwise the test stops here instead of comparing against a
    // half-read size.
    ASSERT_EQ(std::sscanf(e, "%dx%d", &w, &h), 2);
  }
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), w);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), h);
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), w);
  EXPECT_EQ(GetSystemMetrics(SM_CXMAXIMIZED), w + 8);
  EXPECT_EQ(GetSystemMetrics(SM_CYMAXTRACK), h + 12);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), w);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), h);
  ReleaseDC(nullptr, screen);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, w);
  EXPECT_EQ(work.bottom, h);
  HWND big = Make(WS_OVERLAPPEDWINDOW);
  ShowWindow(big, SW_SHOWMAXIMIZED);
  RECT r;
  GetWindowRect(big, &r);
  // A maximized window hangs its 4-pixel sizing frame over every screen edge, so it is 2 * 4
  // pixels larger each way: 1032 x 776 on the default screen.
  EXPECT_EQ(r.right - r.left, w + 8);
  EXPECT_EQ(r.bottom - r.top, h + 8);
  POINT p;
  GetCursorPos(&p);
  EXPECT_LE(p.x, w);
}

TEST_F(Services, WorkAreaRoundTripsAndTellsTopLevelWindows) {
  HWND h = Make(WS_OVERLAPPEDWINDOW);
  RECT r{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 1024);
  EXPECT_EQ(r.bottom, 768);

  RECT bar{0, 0, 1024, 740};  // a task bar 28 pixels high along the bottom
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &bar, SPIF_SENDCHANGE));
  // Exactly one entry, as one top-level window exists. Its wParam names the parameter that
  // changed.
  ASSERT_EQ(g_seen, std::vector<UINT>{WM_SETTINGCHANGE});
  EXPECT_EQ(g_seenWp[0], static_cast<WPARAM>(SPI_SETWORKAREA));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0));
  EXPECT_TRUE(EqualRect(&r, &bar));
  RECT inner = pf::user::WorkArea();
  EXPECT_TRUE(EqualRect(&inner, &bar));
  // This metric follows the work area and not the screen height: 740 - 19 = 721.
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 740 - 19);

  // Bad rectangles change nothing.
  RECT bad[] = {{0, 0, 2000, 700}, {-1, 0, 100, 100}, {100, 100, 100, 200}, {0, 300, 100, 200}};
  // In order: a right edge beyond the 1024-pixel screen, a left edge off the screen, no width (100
  // to 100), and a bottom above its top (300 to 200).
  for (RECT& b : bad) EXPECT_FALSE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &b, 0));
  EXPECT_FALSE(SystemParametersInfoA(SPI_SETWORKAREA, 0, nullptr, 0));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0));
  EXPECT_TRUE(EqualRect(&r, &bar));

  // The work area outlives the test, so the whole screen is put back for the tests that follow.
  RECT full{0, 0, 1024, 768};
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &full, 0));
  EXPECT_EQ(g_seen.size(), 1u);  // no SPIF_SENDCHANGE, no message
  (void)h;
}

TEST_F(Services, ParametersAnswerTheirValuesAndUnknownOnesFail) {
  // An impossible border width, so a call that succeeds without writing its answer is noticed.
  int v = -1;
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETBORDER, 0, &v, 0));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &v, 0));
  EXPECT_GE(v, 0);
  EXPECT_LE(v, 3);
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETBORDER, 0, nullptr, 0));

  LOGFONTA lf{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0));
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
  EXPECT_NE(CreateFontIndirectA(&lf), nullptr);

  static_assert(sizeof(NONCLIENTMETRICSA) == PF_NONCLIENTMETRICSA_SIZE);
  NONCLIENTMETRICSA m{};
  // The zeroed structure has cbSize 0. The caller must state the size before the call will fill
  // anything in.
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &m, 0));  // no size word
  m.cbSize = PF_NONCLIENTMETRICSA_SIZE;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, m.cbSize, &m, 0));
  EXPECT_EQ(m.cbSize, 340u);
  EXPECT_EQ(m.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
  // The metric counts one pixel more than the parameter: a caption of 18 here is 19 there. The
  // menu height below is related the same way.
  EXPECT_EQ(m.iCaptionHeight + 1, GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(m.iMenuHeight + 1, GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(m.lfCaptionFont.lfWeight, FW_BOLD);
  EXPECT_EQ(m.lfMenuFont.lfWeight, FW_NORMAL);

  // Cleared first, so the error read afterwards can only come from the unknown parameter.
  SetLastError(0);
  EXPECT_FALSE(SystemParametersInfoA(0x7777, 0, &v, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Services, SetSysColorsChangesColoursAndTellsTopLevelWindows) {
  HWND top = Make(WS_OVERLAPPEDWINDOW);
  // The child is there to show up as a second entry in g_seen if the broadcast went beyond
  // top-level windows.
  Make(WS_CHILD, 0, top);
  // System colours are shared by the whole process, so the old one is kept and set again at the
  // end.
  COLORREF before = GetSysColor(COLOR_WINDOW);
  INT which[] = {COLOR_WINDOW};
  COLORREF colour[] = {RGB(1, 2, 3)};
  ASSERT_TRUE(SetSysColors(1, which, colour));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));
  EXPECT_EQ(g_seen, std::vector<UINT>{WM_SYSCOLORCHANGE});  // the top-level window only

  // The valid index comes first on purpose: applying entries one by one would already have changed
  // the window colour before 99 was rejected.
  INT bad[] = {COLOR_WINDOW, 99};
  COLORREF two[] = {RGB(9, 9, 9), RGB(9, 9, 9)};
  EXPECT_FALSE(SetSysColors(2, bad, two));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(1, 2, 3));  // nothing of a bad list applies

  colour[0] = before;
  ASSERT_TRUE(SetSysColors(1, which, colour));
}

TEST_F(Services, HelpCallsAreJournalledAndSucceed) {
  // Entries left by earlier calls would break the exact comparison of the whole list below.
  pf::ClearJournal("help");
  EXPECT_TRUE(WinHelpA(nullptr, "C:\\QN\\QN.HLP", HELP_CONTEXT, 0x1A2));
  EXPECT_TRUE(WinHelpA(nullptr, "C:\\QN\\QN.HLP", HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>("")));
  EXPECT_TRUE(WinHelpA(nullptr, "qn.hlp", HELP_KEY, reinterpret_cast<ULONG_PTR>("printf")));
  EXPECT_TRUE(WinHelpA(nullptr, "qn.hlp", HELP_FINDER, 0));
  EXPECT_TRUE(WinHelpA(nullptr, nullptr, HELP_QUIT, 0));
  // An entry is path|command|data with the command in hex. Data is text for the two key commands
  // and a hex number for the others, so HELP_KEY gives "101|printf" and context 0x1A2 gives
  // "1|1A2". A null path leaves the first field empty.
  EXPECT_EQ(pf::JournalEntries("help"), (std::vector<std::string>{"C:\\QN\\QN.HLP|1|1A2", "C:\\QN\\QN.HLP|105|",
                                                                  "qn.hlp|101|printf", "qn.hlp|B|0", "|2|0"}));
}

TEST_F(Services, DroppedFilesReachTheWindowThatAcceptsThem) {
  HWND top = Make(WS_OVERLAPPEDWINDOW);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, top);
  EXPECT_FALSE(pf::user::DropFiles(top, {5, 5}, {"C:\\A.C"}));  // not accepting yet

  DragAcceptFiles(top, TRUE);
  // Acceptance is held in the extended style, so it can be read back from there and is cleared
  // again by DragAcceptFiles with FALSE.
  EXPECT_TRUE(GetWindowLongA(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  ASSERT_TRUE(pf::user::DropFiles(top, {40, 30}, {"C:\\SRC\\MAIN.C", "C:\\SRC\\Util.h"}));
  Pump();
  EXPECT_EQ(g_dropped, (std::vector<std::string>{"C:\\SRC\\MAIN.C", "C:\\SRC\\Util.h"}));
  EXPECT_EQ(g_dropPoint.x, 40);
  EXPECT_EQ(g_dropPoint.y, 30);
  EXPECT_TRUE(g_dropInClient);

  // A drop on a child that takes no files goes to its parent, the point mapped; one outside the
  // client area says so.
  g_dropped.clear();
  // The child has no border, so its client origin is at (50, 60) in the parent, and a drop at (1,
  // 2) in it must arrive as (51, 62).
  MoveWindow(child, 50, 60, 100, 100, FALSE);
  ASSERT_TRUE(pf::user::DropFiles(child, {1, 2}, {"x.c"}));
  Pump();
  EXPECT_EQ(g_dropped, std::vector<std::string>{"x.c"});
  EXPECT_EQ(g_dropPoint.x, 51);
  EXPECT_EQ(g_dropPoint.y, 62);
  g_dropped.clear();
  // x = -3 lies left of the client area. The drop is still delivered; only the answer of
  // DragQueryPoint differs.
  ASSERT_TRUE(pf::user::DropFiles(top, {-3, 10}, {"y.c"}));
  Pump();
  EXPECT_FALSE(g_dropInClient);

  DragAcceptFiles(top, FALSE);
  EXPECT_FALSE(GetWindowLongA(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_FALSE(pf::user::DropFiles(top, {5, 5}, {"C:\\A.C"}));

  // Something that is not a drop block is refused rather than read.
  HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 4);
  // Four bytes cannot hold even the header of a drop block, so the count must come back as 0.
  EXPECT_EQ(DragQueryFileA(reinterpret_cast<HDROP>(small), 0xFFFFFFFF, nullptr, 0), 0u);
  GlobalFree(small);
}

}  // namespace

}  // namespace services_test

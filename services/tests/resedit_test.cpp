// The wait for the resource editor's flush: "StillFlushing" (code 13 of WM_COPYDATA) is asked
// between the messages of the queue until the editor answers 2 or its window goes. A window of
// this test stands in for the editor.
#include <gtest/gtest.h>
#include <windows.h>

#include "svc.h"

namespace {

constexpr ULONG_PTR kStillFlushing = 13;

int g_asked = 0;
int g_busyAnswers = 0;      // how many times the editor answers 1 before it answers 2
bool g_goesAway = false;    // the editor's window goes instead of answering 2

LRESULT CALLBACK FakeEditorProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA && reinterpret_cast<COPYDATASTRUCT*>(lp)->dwData == kStillFlushing) {
    ++g_asked;
    if (g_asked <= g_busyAnswers) return 1;
    if (g_goesAway) {
      DestroyWindow(w);
      return 0;
    }
    return 2;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

// The program's quit message that comes while the editor is still saving does not cut the wait
// short (the save is what the program's exit waits for), and is passed on with its code once the
// wait is over, however it ends.
TEST(ResourceEditorFlush, AQuitMeanwhileIsPassedOnOnceTheWaitIsOver) {
  struct Case {
    const char* name;
    int busyAnswers;
    bool goesAway;
    int asked;  // the questions the wait asked
  } cases[] = {
      {"the editor saves at once", 0, false, 1},
      {"the editor answers 2 at the fourth question", 3, false, 4},
      {"the editor's window goes meanwhile", 2, true, 3},
  };
  WNDCLASSA wc{};
  wc.lpfnWndProc = FakeEditorProc;
  wc.lpszClassName = "ReseditFlushFake";
  RegisterClassA(&wc);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_asked = 0;
    g_busyAnswers = c.busyAnswers;
    g_goesAway = c.goesAway;
    HWND editor = CreateWindowA("ReseditFlushFake", "Formwright", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(editor, nullptr);
    PostQuitMessage(3);
    svc::WaitForResourceFlush(editor);
    EXPECT_EQ(g_asked, c.asked);
    MSG quit{};
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 3u);
    if (IsWindow(editor)) DestroyWindow(editor);
  }
}

}  // namespace

// Tests of the clipboard: text and ownership, delayed rendering, the opening thread, registered
// formats.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The file's helpers and tests keep their names to themselves.
namespace clipboard_test {

namespace {

// Proc appends one entry for each clipboard message it handles, prefixed with the window's title.
// The tests compare the whole vector, so an extra, missing or reordered message fails them.
std::vector<std::string> g_log;

// The block is one byte longer than the text, for the terminating null. A successful
// SetClipboardData passes it to the clipboard; after a refusal the caller still has to free it.
HGLOBAL Text(const char* s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(s) + 1);
  std::strcpy(static_cast<char*>(GlobalLock(h)), s);
  GlobalUnlock(h);
  return h;
}

// A null handle reads as a marker string, so a failed lookup shows up as a mismatch instead of a
// crash. The handle is not freed here, since the clipboard still owns it.
std::string Read(HANDLE h) {
  if (!h) return "<null>";
  std::string s(static_cast<const char*>(GlobalLock(h)));
  GlobalUnlock(h);
  return s;
}

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto name = [h] {
    char text[32];
    GetWindowTextA(h, text, sizeof text);
    return std::string(text);
  };
  switch (m) {
    case WM_DESTROYCLIPBOARD:
      g_log.push_back(name() + ":destroyclipboard");
      return 0;
    case WM_RENDERFORMAT:
      g_log.push_back(name() + ":render " + std::to_string(wp));
      // GetClipboardData is still waiting in SendMessageA here. It let go of the clipboard's lock
      // first; otherwise this nested call would block on it. The handle set here is what the
      // waiting call then returns.
      SetClipboardData(static_cast<UINT>(wp), Text("rendered late"));
      return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

class Clip : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, because SetUp runs for each test, while a class name can be registered only once per
    // process.
    static ATOM atom = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "ClipTest";
      return RegisterClassA(&wc);
    }();
    ASSERT_NE(atom, 0);
    a_ = CreateWindowExA(0, "ClipTest", "a", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    b_ = CreateWindowExA(0, "ClipTest", "b", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Drops what the previous test's TearDown logged: emptying the clipboard there tells an owner
    // that still lives.
    g_log.clear();
  }
  void TearDown() override {
    // Opened without a window, so that emptying leaves no owner behind for the next test. This
    // also works when a failed assertion left the clipboard open, as the same thread may open it
    // again.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    DestroyWindow(a_);
    DestroyWindow(b_);
  }
  HWND a_ = nullptr, b_ = nullptr;
};

TEST_F(Clip, TextRoundTripWithOwnershipAndTheOemStandIn) {
  ASSERT_TRUE(OpenClipboard(a_));
  EXPECT_EQ(GetOpenClipboardWindow(), a_);
  // Ownership changes here and not on opening: the window passed to OpenClipboard becomes the
  // owner when the clipboard is emptied.
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardOwner(), a_);
  HGLOBAL text = Text("int main(void) { return 0; }");
  EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(CountClipboardFormats(), 2);

  // Reading and enumerating need the clipboard open.
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_EQ(EnumClipboardFormats(0), 0u);
  ASSERT_TRUE(OpenClipboard(b_));
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "int main(void) { return 0; }");
  EXPECT_EQ(Read(GetClipboardData(CF_OEMTEXT)), "int main(void) { return 0; }");
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  std::vector<UINT> formats;
  // Zero both starts the enumeration and ends it. CF_OEMTEXT was converted by the read above and
  // is now a stored entry, yet it must still be listed once.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
  EXPECT_EQ(formats, (std::vector<UINT>{CF_TEXT, CF_OEMTEXT}));

  // The next owner empties it: the previous owner hears of it.
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(g_log, std::vector<std::string>{"a:destroyclipboard"});
  EXPECT_EQ(GetClipboardOwner(), b_);
  EXPECT_EQ(CountClipboardFormats(), 0);
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(Clip, DelayedFormatsAreRenderedByTheOwnerOnFirstUse) {
  ASSERT_TRUE(OpenClipboard(a_));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  // Null is also what a refused call returns, so the cleared error code is what tells a promise
  // from a failure.
  EXPECT_EQ(GetLastError(), 0u);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // Asking whether a format is available must not make the owner render it.
  EXPECT_TRUE(g_log.empty());

  ASSERT_TRUE(OpenClipboard(b_));
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "rendered late");
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "rendered late");
  // The first read stores the rendered handle in the entry, so the second finds it and sends no
  // message. The 1 is CF_TEXT.
  EXPECT_EQ(g_log, std::vector<std::string>{"a:render 1"});  // once
  ASSERT_TRUE(CloseClipboard());

  // An owner that is gone renders nothing.
  ASSERT_TRUE(OpenClipboard(a_));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_DIB, nullptr);
  ASSERT_TRUE(CloseClipboard());
  // The promised CF_DIB entry outlives its window. The owner is checked with IsWindow on each use,
  // so it now reads as null and no render message is sent.
  DestroyWindow(a_);
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  ASSERT_TRUE(OpenClipboard(b_));
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(Clip, OnlyTheOpeningThreadUsesIt) {
  ASSERT_TRUE(OpenClipboard(a_));
  // Starts with values the test rejects, so a thread that never ran cannot pass for a refused one.
  struct Result { BOOL opened = TRUE; DWORD error = 0; } other;
  HANDLE t = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* r = static_cast<Result*>(p);
        r->opened = OpenClipboard(nullptr);
        // The last error is kept per thread, so it has to be fetched here and not after the wait.
        r->error = GetLastError();
        return 0;
      },
      &other, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_FALSE(other.opened);
  EXPECT_EQ(other.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(CloseClipboard());

  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  HGLOBAL text = Text("x");
  EXPECT_EQ(SetClipboardData(CF_TEXT, text), nullptr);  // refused: the handle stays the caller's
  GlobalFree(text);
}

TEST_F(Clip, RegisteredFormatsShareOneNumberPerName) {
  UINT f = RegisterClipboardFormatA("Rich Text Format");
  ASSERT_GE(f, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatA("rich text FORMAT"), f);
  EXPECT_EQ(RegisterWindowMessageA("Rich Text Format"), f);  // one table for both
  EXPECT_NE(RegisterClipboardFormatA("Quill Block"), f);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  char name[64];
  // The length leaves out the terminating null: "Rich Text Format" has 16 characters.
  EXPECT_EQ(GetClipboardFormatNameA(f, name, sizeof name), 16);
  EXPECT_STREQ(name, "Rich Text Format");
  EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);

  // A registered format carries data like any other.
  ASSERT_TRUE(OpenClipboard(a_));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(f, Text("{\\rtf1}"));
  SetClipboardData(CF_TEXT, Text("plain"));
  SetClipboardData(CF_TEXT, Text("plainer"));  // replaces, and frees, the first
  EXPECT_EQ(EnumClipboardFormats(0), f);
  // Enumeration follows the order of setting, and replacing CF_TEXT changed its entry in place, so
  // it stays second.
  EXPECT_EQ(EnumClipboardFormats(f), static_cast<UINT>(CF_TEXT));
  EXPECT_EQ(Read(GetClipboardData(f)), "{\\rtf1}");
  EXPECT_EQ(Read(GetClipboardData(CF_OEMTEXT)), "plainer");
  SetClipboardData(CF_TEXT, Text("newest"));  // the stand-in made from the old text goes
  EXPECT_EQ(Read(GetClipboardData(CF_OEMTEXT)), "newest");
  ASSERT_TRUE(CloseClipboard());
}

}  // namespace

}  // namespace clipboard_test

// The shared fixture of the frame painting library's tests.
#include "bevel_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace bevel_test {

// The function-local static gives the window procedure, the hooks and the tests one shared record;
// SetUp and TearDown empty it by assigning a fresh Answers.
Answers& A() {
  static Answers a;
  return a;
}

LRESULT CALLBACK TestProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // The message is recorded before the hook runs, so messages sent by the hook or by the answers
  // below land after it in the list.
  A().seen.push_back({h, m, wp, lp});
  if (A().hook) A().hook(h, m, wp, lp);
  switch (m) {
    case WM_CREATE:
      if (A().registerInCreate != 0xFFFFFFFFu) CPNCREGISTER(A().registerInCreate, h);
      return 0;
    case NCM_QUERYPAINT:
      if (A().query && lp) A().query(h, *reinterpret_cast<const NcPaintQuery*>(lp));
      return 0;
    case NCM_CREATESCROLLCTL:
      if (A().scrollControl) return reinterpret_cast<LRESULT>(A().scrollControl(reinterpret_cast<HWND>(wp), static_cast<int>(lp)));
      return 0;
  }
  return DefWindowProcA(h, m, wp, lp);
}

std::vector<UINT> MessagesOf(HWND h, const std::vector<UINT>& which) {
  std::vector<UINT> out;
  for (const Seen& s : A().seen)
    if (s.hwnd == h && std::find(which.begin(), which.end(), s.msg) != which.end()) out.push_back(s.msg);
  return out;
}

size_t CountOf(HWND h, UINT msg) {
  size_t n = 0;
  for (const Seen& s : A().seen)
    if (s.hwnd == h && s.msg == msg) ++n;
  return n;
}

COLORREF At(HWND w, int x, int y) {
  // A window DC counts from the window's top-left corner, frame included, so x and y can name
  // non-client pixels.
  HDC dc = GetWindowDC(w);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return c;
}

namespace {
struct Found {
  HWND owner;
  std::vector<HWND> list;
};
BOOL CALLBACK CollectContainer(HWND h, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  char cls[32] = {};
  GetClassNameA(h, cls, sizeof cls);
  // A container is told by its class and by the long at offset 4 of its extra bytes, compared with
  // the low 32 bits of the owner's handle.
  if (std::string(cls) == "cpNCSBWindow" &&
      static_cast<DWORD>(GetWindowLongA(h, 4)) == static_cast<DWORD>(reinterpret_cast<uintptr_t>(f->owner)))
    f->list.push_back(h);
  // EnumChildWindows already descends to grandchildren, so this recursion can meet a window twice;
  // Containers drops the repeats.
  EnumChildWindows(h, CollectContainer, lp);
  return TRUE;
}
}  // namespace

std::vector<HWND> Containers(HWND owner) {
  Found f{owner, {}};
  EnumWindows(CollectContainer, reinterpret_cast<LPARAM>(&f));
  std::vector<HWND> out;
  for (HWND h : f.list)
    if (std::find(out.begin(), out.end(), h) == out.end()) out.push_back(h);
  // Vertical first: the taller one.
  std::sort(out.begin(), out.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    // The sort key is height minus width: a 16 by 200 bar gives 184 and a 200 by 16 bar gives
    // -184, so the vertical one comes first.
    return (ra.bottom - ra.top) - (ra.right - ra.left) > (rb.bottom - rb.top) - (rb.right - rb.left);
  });
  return out;
}

void Reframe(HWND w) {
  // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE although neither size nor position
  // changes.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ui::Pump();
}

void BevelTest::SetUp() {
  ASSERT_TRUE(pf::clock::UseVirtual(pf::clock::kDefaultVirtualStart));
  WNDCLASSA wc{};
  wc.lpfnWndProc = TestProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = "BevelTest";
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(0, RegisterClassA(&wc));
  A() = Answers{};
}

void BevelTest::TearDown() {
  // The answers may refer to the test body's locals, which are gone by now.
  A().hook = nullptr;
  A().query = nullptr;
  A().scrollControl = nullptr;
  // Newest first, so a child made after its parent goes before it; the IsWindow test skips windows
  // that are already gone.
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    if (IsWindow(*it)) DestroyWindow(*it);
  ui::Pump();
  // Destroying the windows has recorded more messages, so the record is emptied once more.
  A() = Answers{};
  UnregisterClassA("BevelTest", nullptr);
  pf::clock::UseReal();
}

HWND BevelTest::Make(DWORD style, int x, int y, int w, int h, HWND parent, const char* text, const char* cls) {
  HWND hwnd = CreateWindowExA(0, cls, text, style, x, y, w, h, parent, nullptr, nullptr, nullptr);
  EXPECT_NE(hwnd, nullptr);
  made.push_back(hwnd);
  ui::Pump();
  return hwnd;
}

std::string SnapshotDir() {
  const char* env = std::getenv("BEVEL_SNAPSHOTS");
  std::string dir = env && *env ? env : "/tmp/bevel-snapshots";
  mkdir(dir.c_str(), 0755);
  return dir;
}

}  // namespace bevel_test

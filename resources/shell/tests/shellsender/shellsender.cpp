// shellsender: a second program of the user that drives the resource editor shell as the
// environment does, by WM_COPYDATA to the window with the given title. Steps, in order:
//   N            command N without a text (cbData 0, lpData NULL)
//   N=TEXT       command N with the text and its NUL
//   N#TEXT       command N with the text's bytes only (no NUL inside cbData)
//   flushwait    sends StillFlushing (13) between the messages of its own queue until it answers 2
//   windows      the titles of the visible top-level windows of the shell's process, sorted
//   gone         waits until the window is gone
// Each step's answer goes to standard output; exit code 0 when every step could run.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

HWND Find(const char* title) {
  for (int i = 0; i < 1500; ++i) {
    if (HWND w = FindWindowA(nullptr, title)) return w;
    Sleep(10);
  }
  return nullptr;
}

LRESULT Send(HWND w, int code, const std::string* text, bool withNul) {
  COPYDATASTRUCT data{};
  data.dwData = static_cast<ULONG_PTR>(code);
  std::string copy = text ? *text : std::string();
  if (text) {
    data.cbData = static_cast<DWORD>(copy.size() + (withNul ? 1 : 0));
    data.lpData = copy.data();
  }
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 30000, &answer))
    return -1;
  return static_cast<LRESULT>(answer);
}

struct Titles {
  DWORD pid;
  std::vector<std::string> found;
};

BOOL CALLBACK Collect(HWND w, LPARAM lp) {
  auto* t = reinterpret_cast<Titles*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != t->pid || !IsWindowVisible(w)) return TRUE;
  char text[256] = "";
  GetWindowTextA(w, text, sizeof text);
  t->found.emplace_back(text);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shellsender TITLE STEP...\n");
    return 2;
  }
  const char* title = argv[1];
  HWND w = Find(title);
  if (!w) {
    std::printf("no window \"%s\"\n", title);
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "flushwait") {
      int polls = 0;
      LRESULT answer = 0;
      const DWORD start = GetTickCount();
      while ((answer = Send(w, 13, nullptr, false)) == 1 && GetTickCount() - start < 30000) {
        ++polls;
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        } else {
          Sleep(1);
        }
      }
      std::printf("flushwait -> %ld\n", static_cast<long>(answer));
      if (answer != 2) return 1;
    } else if (step == "windows") {
      Titles t{0, {}};
      GetWindowThreadProcessId(w, &t.pid);
      EnumWindows(Collect, reinterpret_cast<LPARAM>(&t));
      std::sort(t.found.begin(), t.found.end());
      for (const std::string& s : t.found) std::printf("window \"%s\"\n", s.c_str());
    } else if (step == "gone") {
      int i = 0;
      while (IsWindow(w) && i++ < 3000) Sleep(10);
      std::printf("gone -> %s\n", IsWindow(w) ? "no" : "yes");
      if (IsWindow(w)) return 1;
    } else {
      const std::size_t cut = step.find_first_of("=#");
      const int code = std::atoi(step.substr(0, cut).c_str());
      if (cut == std::string::npos) {
        std::printf("%d -> %ld\n", code, static_cast<long>(Send(w, code, nullptr, false)));
      } else {
        const std::string text = step.substr(cut + 1);
        std::printf("%d%c\"%s\" -> %ld\n", code, step[cut], text.c_str(),
                    static_cast<long>(Send(w, code, &text, step[cut] == '=')));
      }
    }
    std::fflush(stdout);
  }
  return 0;
}

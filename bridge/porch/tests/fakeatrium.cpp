// A fake main program for the launcher's tests: it writes its arguments, one a line, to
// "argv.txt" beside itself, then whether the launcher's logo was up while it started and whether
// the logo went once it had looked for its first message.
#include <windows.h>

#include <chrono>
#include <string>

int main(int argc, char** argv) {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string dir(self, n);
  dir = dir.substr(0, dir.find_last_of('\\') + 1);
  std::string text;
  for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
  const char* logoClass = "Peerline IDE Startup Logo Class";
  HWND logo = FindWindowA(logoClass, nullptr);
  text += std::string("logo while starting: ") + (logo && IsWindowVisible(logo) ? "up" : "not up") + "\n";
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // idle for input from here
  bool gone = false;
  // The bound (two minutes of real time) only keeps a logo that never goes from hanging the run.
  for (auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
       !gone && std::chrono::steady_clock::now() < end;) {
    gone = !FindWindowA(logoClass, nullptr);
    if (!gone) Sleep(10);
  }
  text += std::string("logo after the first wait: ") + (gone ? "gone" : "still there") + "\n";
  // Written under another name first, so that the file appears whole.
  std::string part = dir + "argv.part";
  HANDLE h = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD w = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &w, nullptr);
  CloseHandle(h);
  MoveFileA(part.c_str(), (dir + "argv.txt").c_str());
  return 0;
}

// A fake main program for the launcher's tests: it writes its arguments, one a line, to
// "argv.txt" beside itself.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string dir(self, n);
  dir = dir.substr(0, dir.find_last_of('\\') + 1);
  std::string text;
  for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
  // Written under another name first, so that the file appears whole.
  std::string part = dir + "argv.part";
  HANDLE h = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD w = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &w, nullptr);
  CloseHandle(h);
  MoveFileA(part.c_str(), (dir + "argv.txt").c_str());
  return 0;
}

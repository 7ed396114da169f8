// Running programs outside the environment: the external make program (and any program the
// environment waits for) and the program runner's start.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "concierge.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "fnamutil.h"
#include "roster_parser.h"
#include "roster_paths.h"
#include "svc.h"

namespace run_impl {

// What the program wrote to its standard output and error, handed from the alert thread to the
// waiting thread; shared, since either side may be the last to let go.
struct Output {
  std::mutex lock;
  std::string pending;
};

// What the alert thread needs; the thread owns it (and the duplicated process handle and the
// output pipe's read end) and frees it, so the waiting side may leave before the program ends.
struct Alert {
  HANDLE process;
  DWORD waiter;
  UINT message;
  HANDLE output = nullptr;  // read end of the program's output pipe, or null
  std::shared_ptr<Output> text;
};

// Moves what the pipe holds now into the shared text; true when something arrived. The buffer is
// on the heap: the alert thread has a small stack.
bool Drain(Alert& a) {
  bool any = false;
  std::string buffer(4096, '\0');
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(a.output, nullptr, 0, nullptr, &available, nullptr) || available == 0) return any;
    DWORD got = 0;
    if (!ReadFile(a.output, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) || got == 0) return any;
    std::lock_guard<std::mutex> g(a.text->lock);
    a.text->pending.append(buffer.data(), got);
    any = true;
  }
}

// Waits for the program; with an output pipe it passes on what arrives meanwhile (the message
// says more output is there) and what is left once the program has ended. The thread's own end
// tells the waiting side that the program has ended: a message would be lost when a modal loop
// (a menu, a message box) takes it. A program the started one left running cannot hold the wait
// by keeping the pipe open.
DWORD WINAPI AlertThread(LPVOID p) {
  Alert* a = static_cast<Alert*>(p);
  if (a->output) {
    while (WaitForSingleObject(a->process, 50) == WAIT_TIMEOUT)
      if (Drain(*a)) PostThreadMessageA(a->waiter, a->message, 1, 0);
    Drain(*a);
    CloseHandle(a->output);
  } else {
    WaitForSingleObject(a->process, INFINITE);
  }
  CloseHandle(a->process);
  delete a;
  return 0;
}

// Hands the complete lines of the shared text (all of it when `all`) to the sink.
void TakeLines(Output& text, const std::function<void(const std::string&)>& sink, bool all) {
  std::string lines;
  {
    std::lock_guard<std::mutex> g(text.lock);
    const std::size_t end = all ? text.pending.size() : text.pending.rfind('\n') + 1;
    lines = text.pending.substr(0, end);
    text.pending.erase(0, end);
  }
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t nl = lines.find('\n', start);
    std::size_t stop = nl == std::string::npos ? lines.size() : nl;
    std::string line = lines.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    sink(line);
    start = stop + 1;
  }
}

void ErrorBox(const char* text) { MessageBoxA(nullptr, text, "Error", MB_ICONEXCLAMATION | MB_TASKMODAL); }

bool IsWindows95() { return (GetVersion() & 0x80000000u) != 0; }

// The command line: the command interpreter running the program, or on Windows 95 PIERCON beside
// the main program running it in the current directory. Empty when it cannot be formed (the user
// has been told).
std::string CommandLine(const std::string& program, const std::string& arguments) {
  if (!IsWindows95()) {
    char spec[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA("ComSpec", spec, sizeof spec);
    std::string interpreter = n && n < sizeof spec ? spec : "cmd.exe";
    return interpreter + " /C " + program + " " + arguments;
  }
  char cwd[MAX_PATH] = "";
  if (!GetCurrentDirectoryA(sizeof cwd, cwd)) {
    ErrorBox("Out of memory (3)");
    return {};
  }
  std::string dir = svc::MainProgramDir();
  if (dir.empty()) {
    ErrorBox("System error (could not locate PIERCON.EXE)");
    return {};
  }
  dir += '\\';
  // The directory is one word for PIERCON however many blanks it holds.
  const std::string where = std::strpbrk(cwd, " \t") ? std::string("\"") + cwd + "\"" : std::string(cwd);
  // Named with its extension: the layer appends none to a name with a folder.
  const std::string runner = dir.find_first_of(" \t") != std::string::npos ? "\"" + dir + "PIERCON.EXE\"" : dir + "PIERCON.EXE";
  std::string line = runner + " " + where + " " + program + " " + arguments;
  if (line.size() > 299) {
    ErrorBox("Command line is too long (5)");
    return {};
  }
  return line;
}

}  // namespace run_impl

namespace svc {

int RunAndWait(const char* program, const char* arguments, const std::function<void(const std::string&)>* output) {
  namespace ri = run_impl;
  // The current directory is the one the caller chose (the external make's directory).
  const UINT done = RegisterWindowMessageA("Vantorix C++ Application Complete Message");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.lpTitle = const_cast<char*>("DadoRezi");
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  std::string line = ri::CommandLine(program ? program : "", arguments ? arguments : "");
  if (line.empty()) return -1;
  Trace("DadoRezi %s", line.c_str());
  // With a sink, the program's standard output and error come through a pipe, its input is empty.
  HANDLE readEnd = nullptr, writeEnd = nullptr, input = INVALID_HANDLE_VALUE;
  if (output) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
      input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
      si.dwFlags |= STARTF_USESTDHANDLES;
      si.hStdInput = input == INVALID_HANDLE_VALUE ? nullptr : input;
      si.hStdOutput = writeEnd;
      si.hStdError = writeEnd;
    } else {
      readEnd = writeEnd = nullptr;
    }
  }
  PROCESS_INFORMATION pi{};
  // Only the standard handles reach the program: nothing else of the environment is inherited.
  const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, readEnd != nullptr, 0, nullptr, nullptr, &si, &pi);
  const DWORD startError = started ? 0 : GetLastError();
  if (writeEnd) CloseHandle(writeEnd);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (!started) {
    if (readEnd) CloseHandle(readEnd);
    char text[80];
    std::snprintf(text, sizeof text, "System Error creating DOS process (%lu)", static_cast<unsigned long>(startError));
    ri::ErrorBox(text);
    return -1;
  }
  SetKelmMode(4);
  HANDLE mine = nullptr;
  DuplicateHandle(GetCurrentProcess(), pi.hProcess, GetCurrentProcess(), &mine, SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, 0);
  auto text = std::make_shared<ri::Output>();
  ri::Alert* alert = new (std::nothrow) ri::Alert{mine, GetCurrentThreadId(), done, readEnd, text};
  HANDLE thread = alert && mine ? CreateThread(nullptr, 4096, ri::AlertThread, alert, 0, nullptr) : nullptr;
  int exitCode = -1;
  if (!thread) {
    if (mine) CloseHandle(mine);
    if (readEnd) CloseHandle(readEnd);
    delete alert;
    ri::ErrorBox("Unable to create alert thread for DOS process");
  } else {
    // The wait ends when the alert thread does (the program has ended and its output is read):
    // the end cannot be lost in a modal loop run meanwhile. What the program writes is shown as
    // it comes while this loop serves the queue.
    MSG msg;
    bool quit = false;
    bool ended = false;
    WPARAM quitCode = 0;
    while (!ended && !quit) {
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          quit = true;
          quitCode = msg.wParam;
          break;
        }
        if (msg.hwnd == nullptr && msg.message == done) {
          if (output) ri::TakeLines(*text, *output, false);
          continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      if (quit) break;
      const DWORD woke = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
      if (woke == WAIT_OBJECT_0) {
        ended = true;
      } else if (woke == WAIT_FAILED) {
        break;
      }
    }
    if (ended) {
      // Word of output the alert thread posted before it ended is taken off the queue.
      while (PeekMessageA(&msg, nullptr, done, done, PM_REMOVE)) {
      }
      if (output) ri::TakeLines(*text, *output, true);
      DWORD code = 0;
      if (GetExitCodeProcess(pi.hProcess, &code)) exitCode = static_cast<int>(code);
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    WaitForSingleObject(thread, 1000);
    CloseHandle(thread);
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  ClearKelmMode(4);
  Trace("DadoRezi ended %d", exitCode);
  return exitCode;
}

}  // namespace svc

void DadoRezi(const char* program, const char* arguments) { svc::RunAndWait(program, arguments, nullptr); }

namespace run_impl {

// The top-level windows from the main window on (forward, or backward when the forward walk
// ran out), at most 80.
std::vector<HWND> Snapshot() {
  std::vector<HWND> out;
  HWND main = svc::S().mainWindow;
  HWND w = main;
  while (w && IsWindow(w) && out.size() < 80) {
    out.push_back(w);
    w = GetWindow(w, GW_HWNDNEXT);
  }
  if (!w) {
    for (HWND b = GetWindow(main, GW_HWNDPREV); b && IsWindow(b) && out.size() < 80; b = GetWindow(b, GW_HWNDPREV)) out.push_back(b);
  }
  return out;
}

bool Holds(const std::vector<HWND>& list, HWND w) {
  for (HWND h : list)
    if (h == w) return true;
  return false;
}

// Dispatches messages for `ms` milliseconds of a thread timer; a quit ends the pump (and is
// posted again for the main loop).
void PumpFor(UINT ms) {
  UINT_PTR timer = SetTimer(nullptr, 0, ms, nullptr);
  if (!timer) return;
  atrium::sIDEServices* r = svc::S().services;
  MSG msg;
  for (;;) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) break;
    if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) break;
    if (r && r->phCurrentAccel && *r->phCurrentAccel && r->pfnModalFilter && r->pfnModalFilter(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  KillTimer(nullptr, timer);
}

}  // namespace run_impl

namespace run_impl {
// Creation flags of the next StartProgram: the Java programs of Execute get a console window.
DWORD g_startFlags = 0;
// Set, StartProgram keeps the started program's process handle here for its caller to close.
bool g_keepProcess = false;
HANDLE g_startedProcess = nullptr;
}  // namespace run_impl

int StartProgram(const char* commandLine, int show) {
  if (!commandLine) return 1;
  std::string line = commandLine;
  std::string application;
  std::string rest = line;
  if (!line.empty() && line[0] == '"') {
    std::size_t close = line.find('"', 1);
    if (close != std::string::npos) {
      application = line.substr(1, close - 1);
      rest = line.substr(close + 1);
      while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      // The program's own name leads its command line, as a started program expects.
      rest = "\"" + application + "\"" + (rest.empty() ? "" : " " + rest);
    }
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION pi{};
  HANDLE self = GetCurrentThread();
  SetThreadPriority(self, THREAD_PRIORITY_HIGHEST);
  BOOL ok = CreateProcessA(application.empty() ? nullptr : application.c_str(), rest.data(), nullptr, nullptr, FALSE,
                           NORMAL_PRIORITY_CLASS | run_impl::g_startFlags, nullptr, nullptr, &si, &pi);
  const DWORD error = ok ? 0 : GetLastError();
  SetThreadPriority(self, THREAD_PRIORITY_NORMAL);
  svc::Trace("StartProgram %s -> %s", commandLine, ok ? "started" : "failed");
  if (!ok) {
    SetLastError(error);  // the caller tells the user why
    return 1;
  }
  // Waits for the program's first idle moment, bounded so that a program without a message loop
  // does not hold the environment.
  WaitForInputIdle(pi.hProcess, 10000);
  if (run_impl::g_keepProcess)
    run_impl::g_startedProcess = pi.hProcess;
  else
    CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return 33;
}

namespace run_impl {

// The environment option bits behind the services record (2 minimise while a program runs, 4 run
// applets in the internet browser).
BYTE EnvFlags() {
  atrium::sIDEServices* r = svc::S().services;
  return r && r->pUiSettings ? *static_cast<const BYTE*>(r->pUiSettings) : 0;
}

std::string Quoted(const std::string& path) { return path.find_first_of(" \t") == std::string::npos ? path : "\"" + path + "\""; }

bool EndsWithNoCase(const std::string& text, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return text.size() >= n && lstrcmpiA(text.c_str() + text.size() - n, tail) == 0;
}

std::string JavaToolsDir() { return svc::MainProgramDir() + "\\..\\java\\bin\\"; }

// The browser that opens ".html" files, cut before its file placeholder; false (after telling
// the user) when there is none.
bool DefaultBrowserCommand(std::string& command) {
  char fileClass[260] = "";
  LONG size = sizeof fileClass;
  char open[260] = "";
  LONG openSize = sizeof open;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, ".html", fileClass, &size) == ERROR_SUCCESS && fileClass[0] &&
      RegQueryValueA(HKEY_CLASSES_ROOT, (std::string(fileClass) + "\\shell\\open\\command").c_str(), open, &openSize) == ERROR_SUCCESS &&
      open[0]) {
    command = open;
    const std::size_t placeholder = command.find("%1");
    if (placeholder != std::string::npos) command.resize(placeholder);
    // What stood before the placeholder: trailing blanks and the quote that opened it go too.
    while (!command.empty() && command.back() == ' ') command.pop_back();
    std::size_t quotes = 0;
    for (char c : command) quotes += c == '"';
    if (quotes % 2 && !command.empty() && command.back() == '"') command.pop_back();
    while (!command.empty() && command.back() == ' ') command.pop_back();
    return true;
  }
  MessageBoxA(nullptr, "Unable to launch default browser; launching AppletViewer instead.", "Error", MB_ICONINFORMATION);
  return false;
}

// 0 when the main class's class file exists, 1 when not; `file` gets the file looked for.
int FindMainClassFile(const std::string& mainClass, std::string& file) {
  char relative[MAX_PATH] = "";
  MakePathFromPackage(relative, sizeof relative, mainClass.c_str());
  const char* output = svc::VarOpt().Text(varopt::kOutputDir);
  if (output && *output) {
    file = std::string(output) + (output[std::strlen(output) - 1] == '\\' ? "" : "\\") + relative;
  } else {
    file.clear();
    for (FILENODE* node = GETFIRSTFILENODE(); node && file.empty(); node = GETNEXTFILENODE())
      if (MainClassMatchesTarget(node, relative)) {
        file = node->name;
        file = file.substr(0, file.find_last_of('.')) + ".class";
      }
    if (file.empty()) file = std::string(GETPROJECTDIRECTORY()) + mainClass + ".class";
  }
  return GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

void ReportMissingJavaTarget(const std::string& file, bool application) {
  atrium::sIDEServices* r = svc::S().services;
  if (r && r->pfnDisableForModal) r->pfnDisableForModal(reinterpret_cast<intptr_t>(svc::S().mainWindow), 0, 0, 0, 0);
  const std::string text = "Error:\nThe target file \"" + file +
                           "\" was not found.\n\n(To change the target file use the Mark As Main\n right button menu item in the project "
                           "window,\n or use the \"" +
                           (application ? "Main Class" : "HTML File") + "\" field in project settings.)";
  MessageBoxA(svc::S().mainWindow, text.c_str(), svc::ProductCaption(), MB_ICONEXCLAMATION | MB_SETFOREGROUND);
  if (r && r->pfnEnableAfterModal) r->pfnEnableAfterModal(reinterpret_cast<intptr_t>(svc::S().mainWindow), 0, 0, 0, 0);
}

}  // namespace run_impl

namespace svc {

std::string BuildInterpreterOptions() {
  const tagJAVA_OPT& j = Opt().java;
  std::string out = " ";
  auto text = [&](const char* format, const char* value, std::size_t size) {
    const std::string v(value, strnlen(value, size));
    if (v.empty()) return;
    char part[64];
    std::snprintf(part, sizeof part, format, v.c_str());
    out += std::string(part) + " ";
  };
  text("-ss%s", j.javaCStack, sizeof j.javaCStack);
  text("-oss%s", j.javaStack, sizeof j.javaStack);
  text("-ms%s", j.javaInitialHeap, sizeof j.javaInitialHeap);
  text("-mx%s", j.javaMaxHeap, sizeof j.javaMaxHeap);
  const struct {
    uint32_t bit;
    const char* option;
  } flags[] = {{8, "-v"}, {1, "-noasyncgc"}, {2, "-verbosegc"}, {4, "-prof"}, {16, "-verifyremote"}, {32, "-verify"}, {64, "-noverify"}};
  for (const auto& f : flags)
    if (j.javaFlags & f.bit) out += std::string(f.option) + " ";
  const std::string include = VarOpt().Text(varopt::kIncludeDirs), output = VarOpt().Text(varopt::kOutputDir);
  if (!include.empty() || !output.empty()) {
    std::string path = include;
    if (path.empty()) {
      char value[2048] = "";
      const DWORD n = GetEnvironmentVariableA("CLASSPATH", value, sizeof value);
      if (n && n < sizeof value) path = value;
    }
    if (!output.empty()) path += (path.empty() ? "" : ";") + output;
    out += "-classpath " + path;
  }
  return out;
}

int BuildJavaRunCommand(int mode, char* buffer) {
  namespace ri = run_impl;
  const std::string tools = ri::JavaToolsDir();
  const int type = GETPROJECTTYPE();
  const bool applet = type == 25;
  std::string command;
  bool inBrowser = false;
  if (applet) {
    std::string browser;
    inBrowser = (ri::EnvFlags() & 4) && ri::DefaultBrowserCommand(browser);
    if (inBrowser)
      command = browser + " ";
    else if (mode == 42)
      command = ri::Quoted(tools + "jdb") + " sun.applet.AppletViewer ";
    else
      command = ri::Quoted(tools + "javaw") + BuildInterpreterOptions() + " sun.applet.AppletViewer ";
  } else if (type == 24) {
    command = mode == 42 ? ri::Quoted(tools + "jdb") + " " : ri::Quoted(tools + "java") + BuildInterpreterOptions() + " ";
  } else {
    command = buffer;
  }
  lstrcpynA(S().runArgumentLine, VarOpt().Text(varopt::kArguments), sizeof S().runArgumentLine);
  char project[260] = "";
  GETPROJECTNAME(project);
  const tagJAVA_OPT& j = Opt().java;
  const std::string mainClass(j.javaText, strnlen(j.javaText, sizeof j.javaText));
  std::string target;
  if (applet) {
    target = mainClass.empty() ? std::string(project) + ".html" : mainClass;
    if (!ri::EndsWithNoCase(target, ".html")) target += ".html";
    if (inBrowser) {
      char* full = nullptr;
      if (GetFullPath(&full, target.c_str()) && full) target = full;
      if (full) freeMe(full);
    }
    if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
      ri::ReportMissingJavaTarget(target, false);
      return 0;
    }
    std::string lower = command;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (inBrowser && lower.find("netscape.exe") != std::string::npos) {
      command += "file:///";
      for (char& c : target) c = c == '\\' ? '/' : c == ':' ? '|' : c;
    }
    command += target;
  } else {
    target = mainClass.empty() ? std::string(project) : mainClass;
    if (ri::EndsWithNoCase(target, ".class")) target.resize(target.size() - 6);
    std::string file;
    if (ri::FindMainClassFile(target, file) != 0) {
      ri::ReportMissingJavaTarget(file, true);
      return 0;
    }
    command += target;
    if (S().runArgumentLine[0]) command += std::string(" ") + S().runArgumentLine;
  }
  lstrcpynA(buffer, command.c_str(), 1024);
  return 1;
}

// Execute Program: builds first, then runs the project's program with its arguments (a Java
// project's through the Java tools, `mode` 42 to debug it) and keeps the environment pumping
// while the program runs and its first window lives.
int ExecuteProgram(LPARAM mode) {
  namespace ri = run_impl;
  if (!S().projectIsOpen) return 0;
  const bool java = ProjectIsJava();
  int built = java ? MakeUpAllEx(S().promptForBuildAtRun) : MakeUpAll();
  if (built != 0 && built != 2) return 0;
  char buffer[1024] = "";
  std::string command;
  if (java) {
    CHDRIVEANDDIR(GETPROJECTDIRECTORY());
    if (!BuildJavaRunCommand(static_cast<int>(mode), buffer)) return 0;
    command = buffer;
  } else {
    const char* exePath = GETEXECUTABLEPATH();
    CHDRIVEANDDIR(exePath && *exePath ? exePath : GETPROJECTDIRECTORY());
    char exe[261] = "";
    GETEXEORCOMNAME(exe);
    command = ri::Quoted(exe);
    lstrcpynA(S().runArgumentLine, VarOpt().Text(varopt::kArguments), sizeof S().runArgumentLine);
  }
  if (command.empty()) return 0;
  EnableIdleCommands(0);
  StopBuildCommand(false);
  const bool minimise = (ri::EnvFlags() & 2) || !java;
  if (minimise) {
    ShowWindow(S().mainWindow, SW_SHOWMINIMIZED);
    ResourceEditorMinimize();
  }
  if (!java) {
    command += " ";
    command += S().runArgumentLine;
  }
  if (command.size() > 1023) command.resize(1023);
  if (java) SetClassPathEnvironment();

  S().programExecuting = 1;
  const int type = GETPROJECTTYPE();
  if ((type == 6 || type == 7) && S().services && S().services->pfnCloseSymbolFiles) S().services->pfnCloseSymbolFiles(0, 0, 0, 0, 0);
  std::vector<HWND> before = ri::Snapshot();
  HWND programWindow = nullptr;
  // The Java runtime is a console program of the host: it gets a console window for its output.
  ri::g_startFlags = java ? CREATE_NEW_CONSOLE : 0;
  ri::g_keepProcess = true;
  ri::g_startedProcess = nullptr;
  int started = StartProgram(command.c_str(), SW_SHOW);
  const DWORD startError = GetLastError();
  ri::g_startFlags = 0;
  ri::g_keepProcess = false;
  const HANDLE process = std::exchange(ri::g_startedProcess, nullptr);
  // The environment is minimised while the program runs; it comes back when the program ends
  // (a console program's window stays open after that until a key, and the layer has no task
  // bar to bring a minimised window back by).
  auto ended = [process] { return process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0; };
  if (started < 32) {
    if ((type == 6 || type == 7) && S().services && S().services->pfnReopenSymbolFiles) S().services->pfnReopenSymbolFiles(0, 0, 0, 0, 0);
    char text[1400];
    if (startError == ERROR_NOT_SUPPORTED) {
      // A program with windows: the emulator that runs the programs built here has no window system.
      std::snprintf(text, sizeof text,
                    "Cannot run \"%s\": it is a program with windows, and such programs cannot run yet (the window "
                    "system inside the emulated program is missing). Console programs run.",
                    command.c_str());
    } else if (startError == ERROR_BAD_EXE_FORMAT) {
      std::snprintf(text, sizeof text, "Cannot run \"%s\": it is not a 32-bit Windows console program (error %lu)",
                    command.c_str(), static_cast<unsigned long>(startError));
    } else {
      std::snprintf(text, sizeof text, "Cannot load \"%s\" (%ld)", command.c_str(), static_cast<long>(started));
    }
    MessageBoxA(S().mainWindow, text, "Error", 0x2030);
    S().programExecuting = 0;
  } else {
    if (minimise) {
      for (int slice = 0; slice < 6 && !ended(); ++slice) ri::PumpFor(500);
      for (HWND w : ri::Snapshot())
        if (!ri::Holds(before, w)) {
          programWindow = w;
          break;
        }
      while (programWindow && !ended()) {
        ri::PumpFor(500);
        if (!IsWindow(programWindow) || !ri::Holds(ri::Snapshot(), programWindow)) break;
      }
    }
    if ((type == 6 || type == 7) && S().services && S().services->pfnReopenSymbolFiles) S().services->pfnReopenSymbolFiles(0, 0, 0, 0, 0);
    S().programExecuting = 0;
  }
  if (process) CloseHandle(process);
  if (java) RestoreClassPathEnvironment();
  EnableIdleCommands(1);
  if (minimise) {
    ResourceEditorRestore();
    ShowWindow(S().mainWindow, SW_SHOWNORMAL);
    // The program's window that stays (a console program's shows its output until a key) keeps
    // the front and the keys, the environment behind it.
    if (programWindow && IsWindow(programWindow) && IsWindowVisible(programWindow)) SetForegroundWindow(programWindow);
  }
  return 1;
}

}  // namespace svc

namespace run_impl {

void DialogOpens(HWND dlg) {
  CenterDialog(dlg);
}

}  // namespace run_impl

INT_PTR CALLBACK RunArgMsgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  using svc::S;
  switch (msg) {
    case WM_INITDIALOG:
      run_impl::DialogOpens(dlg);
      lstrcpynA(S().runArgumentLine, svc::VarOpt().Text(varopt::kArguments), sizeof S().runArgumentLine);
      SendDlgItemMessageA(dlg, 401, EM_LIMITTEXT, 775, 0);
      SetDlgItemTextA(dlg, 401, S().runArgumentLine);
      return TRUE;
    case WM_ENTERIDLE:
      if (S().mainWindow) SendMessageA(S().mainWindow, msg, wp, 0);
      return FALSE;
    case WM_CLOSE:
      PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        GetDlgItemTextA(dlg, 401, S().runArgumentLine, 776);
        tagALL_VAROPT& var = svc::VarOpt();
        if (std::strcmp(S().runArgumentLine, var.Text(varopt::kArguments)) != 0) {
          var.SetText(varopt::kArguments, S().runArgumentLine);
          var.body[varopt::kArguments + 1] = static_cast<unsigned char>(std::strlen(var.Text(varopt::kArguments)) % 256);
          svc::Trace("arguments \"%s\"", var.Text(varopt::kArguments));
          UPDATECURRENTPROJECT(0x10);
          UPDATEPROJECT();
        }
        EndDialog(dlg, 1);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK DBArgMsgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      run_impl::DialogOpens(dlg);
      return TRUE;
    case WM_CLOSE:
      PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, LOWORD(wp) == IDOK ? 1 : 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Starting other programs from the shell tool: the command line, interpreter commands, DOS and
// Win32s refusals, the wait (which serves the thread's messages through the runner's message filter
// and ends early when the runner's cancel flag is raised) and the program's standard output and
// error, reported line by line as the build's messages: a line of the diagnostic form
// "FILE(LINE) : error TEXT" as an error (warning, fatal error) at that place, any other line as a
// plain message line.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmdjoin.h"
#include "conch.h"
#include "dllshell.h"
#include "interpcmds.h"
#include "runhouse.h"

namespace conch {

namespace {

// Helper limits: a command line of the system, one for the interpreter, one for DOS programs.
constexpr size_t kMaxProgramLine = 32767;
constexpr size_t kMaxInterpreterLine = 8191;
constexpr size_t kMaxDosLine = 127;

std::string JoinCommand(int argc, char** argv) { return tools::JoinArguments(argc, argv); }

bool OnWin32s() {
  DWORD v = GetVersion();
  return (v & 0xFF) == 3 && ((v >> 8) & 0xFF) < 12;
}

// A program file of the DOS kind: an "MZ" image without a newer header behind it, or a ".COM".
bool IsDosProgram(const char* word) {
  char path[MAX_PATH];
  char* filePart = nullptr;
  if (!SearchPathA(nullptr, word, ".EXE", sizeof path, path, &filePart)) {
    if (!SearchPathA(nullptr, word, ".COM", sizeof path, path, &filePart)) return false;
  }
  size_t n = std::strlen(path);
  if (n > 4 && lstrcmpiA(path + n - 4, ".COM") == 0) return true;
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  unsigned char head[64] = {};
  DWORD got = 0;
  bool dos = false;
  if (ReadFile(f, head, sizeof head, &got, nullptr) && got == sizeof head && head[0] == 'M' && head[1] == 'Z') {
    DWORD at = head[60] | (head[61] << 8) | (head[62] << 16) | (static_cast<DWORD>(head[63]) << 24);
    unsigned char sig[2] = {};
    dos = true;
    if (at >= 64 && SetFilePointer(f, static_cast<LONG>(at), nullptr, FILE_BEGIN) == at &&
        ReadFile(f, sig, 2, &got, nullptr) && got == 2) {
      dos = !((sig[0] == 'P' && sig[1] == 'E') || (sig[0] == 'N' && sig[1] == 'E') || (sig[0] == 'L' && sig[1] == 'E'));
    }
  }
  CloseHandle(f);
  return dos;
}

int CancelFlag() { return _GetCancelFlagFromDLL(); }

// Skips blanks and tabs.
const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// Whether `text` begins with `word` (any case); *after is set behind it.
bool StartsWithWord(const char* text, const char* word, const char** after) {
  size_t n = std::strlen(word);
  for (size_t i = 0; i < n; ++i)
    if (!text[i] || std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  *after = text + n;
  return true;
}

}  // namespace

bool ParseDiagnosticLine(const std::string& line, Diagnostic* out) {
  // FILE(LINE) : error|warning|fatal error TEXT, the form the environment's message list reads.
  size_t open = line.find('(');
  if (open == 0 || open == std::string::npos) return false;
  size_t close = line.find(')', open);
  if (close == std::string::npos || close == open + 1) return false;
  long number = 0;
  for (size_t i = open + 1; i < close; ++i) {
    if (line[i] < '0' || line[i] > '9' || number > 100000000) return false;
    number = number * 10 + (line[i] - '0');
  }
  const char* p = SkipBlanks(line.c_str() + close + 1);
  if (*p != ':') return false;
  p = SkipBlanks(p + 1);
  const char* after = nullptr;
  int type;
  if (StartsWithWord(p, "fatal error", &after)) {
    type = eMsgFatalError;
  } else if (StartsWithWord(p, "error", &after)) {
    type = eMsgError;
  } else if (StartsWithWord(p, "warning", &after)) {
    type = eMsgWarning;
  } else {
    return false;
  }
  if (*after && *after != ' ' && *after != '\t' && *after != ':') return false;
  after = SkipBlanks(after);
  if (*after == ':') after = SkipBlanks(after + 1);
  out->file = line.substr(0, open);
  while (!out->file.empty() && (out->file.back() == ' ' || out->file.back() == '\t')) out->file.pop_back();
  out->line = number;
  out->type = type;
  out->text = after;
  return true;
}

void OutputLines::Add(const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char c = bytes[i];
    if (c == '\r' || c == '\n') {
      // A run of line ends counts as one break; an empty line between two breaks is kept.
      if (c == '\n' && lastWasCr_) {
        lastWasCr_ = false;
        continue;
      }
      lastWasCr_ = c == '\r';
      Report();
      continue;
    }
    lastWasCr_ = false;
    pending_ += c;
    havePending_ = true;
  }
}

void OutputLines::Finish() {
  if (havePending_) Report();
}

void OutputLines::Report() {
  std::string line;
  line.swap(pending_);
  havePending_ = false;
  for (char& c : line)
    if (c == '\t') c = ' ';
  Diagnostic d;
  tToolMsg msg{};
  msg.version = TOOL_MSG_VERSION;
  msg.lineNumber = -1;
  msg.colNumber = -1;
  if (ParseDiagnosticLine(line, &d)) {
    msg.msgText = d.text.data();
    msg.msgType = static_cast<tToolMsgType>(d.type);
    msg.fileName = d.file.data();
    msg.lineNumber = d.line;
    if (d.type != eMsgWarning) g_errorReported = true;
  } else {
    msg.msgText = line.data();
    msg.msgType = eMsgContinue;
    msg.fileName = const_cast<char*>("");
  }
  dllshell_message(&msg);
}

namespace {

// Reports what the program wrote so far, line by line.
void Drain(HANDLE pipe, OutputLines& lines) {
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
    DWORD got = 0;
    DWORD want = available < sizeof buffer ? available : sizeof buffer;
    if (!ReadFile(pipe, buffer, want, &got, nullptr) || got == 0) return;
    lines.Add(buffer, got);
  }
}

// The completion of a program this tool waits for, posted to the waiting thread.
UINT CompletionMessage() {
  static const UINT message = RegisterWindowMessageA("Vantorix C++ Application Complete Message");
  return message;
}

struct ProgramWaiter {
  HANDLE process;
  HANDLE stop;  // set when the wait is given up
  DWORD thread;
  UINT message;
  DWORD processId;
};

DWORD WINAPI WaitForProgram(LPVOID param) {
  const ProgramWaiter& w = *static_cast<const ProgramWaiter*>(param);
  const HANDLE both[] = {w.process, w.stop};
  if (WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0)
    PostThreadMessageA(w.thread, w.message, w.processId, 0);
  return 0;
}

// Serves this thread's messages until the program's completion arrives or the program is seen to
// have ended (true), or the runner's cancel flag is raised or the application quits (false),
// reporting the program's output as it comes.
bool ServeUntilEnded(const ProgramWaiter& w, HANDLE pipe, OutputLines& lines) {
  const tDllMessageFilterProc filter = _GetDllMessageFilter();
  for (;;) {
    Drain(pipe, lines);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!msg.hwnd && msg.message == w.message && msg.wParam == w.processId) return true;
      if (msg.message == WM_QUIT) {
        // The quit belongs to the application's own loop.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
      }
      if (!filter || !filter(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      if (CancelFlag()) return false;
    }
    if (CancelFlag()) return false;
    if (MsgWaitForMultipleObjects(1, &w.process, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0) return true;
  }
}

}  // namespace

bool StartAndWait(const std::string& commandLine, unsigned long* code) {
  *code = 1;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return false;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  std::string line = commandLine;
  BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return false;
  }
  // A thread waits for the program and posts the completion to this thread; meanwhile this
  // thread serves its messages through the runner's message filter (so that the build's windows
  // stay live and its Stop commands reach the cancel flag) and reports the program's output.
  // This thread's message queue is made before the completion can be posted to it.
  MSG none;
  PeekMessageA(&none, nullptr, 0, 0, PM_NOREMOVE);
  ProgramWaiter waiter{pi.hProcess, CreateEventA(nullptr, TRUE, FALSE, nullptr), GetCurrentThreadId(),
                       CompletionMessage(), pi.dwProcessId};
  HANDLE waitThread = waiter.stop ? CreateThread(nullptr, 0, WaitForProgram, &waiter, 0, nullptr) : nullptr;
  bool cancelled = false;
  OutputLines lines;
  if (waitThread) {
    cancelled = !ServeUntilEnded(waiter, readEnd, lines);
    SetEvent(waiter.stop);
    WaitForSingleObject(waitThread, INFINITE);
    CloseHandle(waitThread);
    // A completion posted after the wait was given up is taken off the queue.
    MSG late;
    while (PeekMessageA(&late, nullptr, waiter.message, waiter.message, PM_REMOVE)) {
    }
  } else {
    // Without the thread: the program is polled.
    for (;;) {
      Drain(readEnd, lines);
      if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) break;
      if (CancelFlag()) {
        cancelled = true;
        break;
      }
    }
  }
  if (waiter.stop) CloseHandle(waiter.stop);
  Drain(readEnd, lines);
  lines.Finish();
  DWORD exitCode = 1;
  if (!cancelled) GetExitCodeProcess(pi.hProcess, &exitCode);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(readEnd);
  *code = cancelled ? 1 : exitCode;
  return true;
}

int RunProgram(int argc, char** argv) {
  std::string command = JoinCommand(argc, argv);
  if (OnWin32s()) {
    // Programs start through the Win32s helper there, which this platform does not have.
    char path[MAX_PATH];
    if (!SearchPathA(nullptr, "DADOREZI.EXE", nullptr, sizeof path, path, nullptr)) {
      ReportError("Improper Installation (missing DADOREZI.EXE)", nullptr);
      return 1;
    }
    ReportError("System Error (DADOREZI.EXE is damaged)", nullptr);
    return 1;
  }
  std::string line;
  // Beside the interpreter's commands of the table, "set" and "ver" exist only in the interpreter.
  if (interp::IsInterpreterCommand(argv[0]) || lstrcmpiA(argv[0], "set") == 0 || lstrcmpiA(argv[0], "ver") == 0) {
    char interpreter[MAX_PATH];
    interp::InterpreterPath(interpreter, sizeof interpreter);
    line = std::string(interpreter) + " /C " + command;
    if (line.size() > kMaxInterpreterLine) {
      ReportError("Command line is too long (4)", nullptr);
      return 1;
    }
  } else if (IsDosProgram(argv[0])) {
    char path[MAX_PATH];
    if (!SearchPathA(nullptr, "DERODAD.EXE", nullptr, sizeof path, path, nullptr)) {
      ReportError("System error (could not locate DERODAD.EXE)", nullptr);
      return 1;
    }
    if (command.size() > kMaxDosLine) {
      ReportError("Command line is too long (5)", nullptr);
      return 1;
    }
    line = std::string(path) + " " + command;
  } else {
    if (command.size() > kMaxProgramLine) {
      ReportError("Command line is too long (2)", nullptr);
      return 1;
    }
    line = command;
  }
  unsigned long code = 1;
  if (!StartAndWait(line, &code)) return 1;
  return static_cast<int>(code);
}

}  // namespace conch

// Expressions of the Java session (javaexpr.h).
#include "javaexpr.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <thread>
#include <vector>

#include "autohelp.h"
#include "dbg/viewmgr.h"
#include "dbgtext.h"
#include "exprprompt.h"
#include "liaison.h"
#include "qjcall.h"
#include "roster.h"
#include "roster_options.h"
#include "shell.h"

namespace atrium::JavaDbg {
namespace {

// The stop the expressions are compiled for, and the project's class path read with it.
struct Stop {
  std::string file, classPath;
  int line = 0;
};
Stop js_stop;

// The data-tip state: the thread is idle when it released the ready semaphore; a request gives
// it the two texts through the request semaphore.
struct Tips {
  HANDLE ready = nullptr, request = nullptr;
  std::string first, second;  // the word, the expression
  std::atomic<bool> cancel{false};
};
Tips js_tips;

constexpr UINT kMsgTipText = 0x849;

struct Watch {
  VEObjHandleRec* handle = nullptr;
  std::string file, text;
  int first = 0, last = 0;
};
std::list<Watch> js_watches;

bool HostFileExists(const std::string& path) {
  const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The source file: as given when it exists; else through the editor's search path (asked on the
// main window's thread only, the editor's own); else in each folder of JAVAINC (an empty entry
// is the current folder); else as given.
std::string FindSource(const std::string& source) {
  if (HostFileExists(source)) return source;
  HWND main = g.windowTable[0];
  if (main && GetWindowThreadProcessId(main, nullptr) == GetCurrentThreadId()) {
    char found[MAX_PATH] = {};
    lstrcpynA(found, source.c_str(), sizeof found);
    PilvoFindFile(found, sizeof found);
    if (found[0] && HostFileExists(found)) return found;
  }
  char inc[4096] = {};
  const DWORD n = GetEnvironmentVariableA("JAVAINC", inc, sizeof inc);
  if (n > 0 && n < sizeof inc) {
    const std::string list = inc;
    for (size_t at = 0; at <= list.size();) {
      size_t end = list.find(';', at);
      if (end == std::string::npos) end = list.size();
      std::string dir = list.substr(at, end - at);
      if (dir.empty()) dir = ".";
      const std::string path = dir + "\\" + source;
      if (HostFileExists(path)) return path;
      at = end + 1;
    }
  }
  return source;
}

// The expression's value in the current frame as text, or the error text; true with a value.
bool ValueText(const std::string& expression, std::string* out, size_t size) {
  VEObjHandleRec* handle = nullptr;
  int first = 0, last = 0;
  std::string error;
  if (LoadExpressionClass(expression, &error, &handle, &first, &last) != 0) {
    *out = error;
    return false;
  }
  VEExprResultRec result{};
  const int code = VEEvaluate(handle, 0, &result);
  bool ok = code == 0;
  std::string value;
  if (ok) {
    const char* text = VEGetRefString(result.value);
    value = result.type == 3 ? "<void>" : text ? text : "";
  } else {
    value = "error evaluating expression";
  }
  *out = FitValue(value, size);
  VEFreeExprResult(&result);
  VEFreeObjHandle(&handle);
  return ok;
}

// A note (or an error) in the status line, as the view manager shows the debugger's texts.
void ShowNote(const std::string& text, bool error) {
  DbgText::SetCustomMessage(int(text.size()), text.c_str());
  ::ViewMgr::RequestShowText(error, uint16_t(text.size() - 1), text.c_str());
  ::ViewMgr::FlushAndUpdate();
}

// The tip thread: idle until a request comes; then the expression, else the word, evaluated under
// the run lock, and the first that has a value posted to the main window.
void TipThread() {
  for (;;) {
    ReleaseSemaphore(js_tips.ready, 1, nullptr);
    WaitForSingleObject(js_tips.request, INFINITE);
    if (!IsUnavailable()) {
      std::lock_guard<std::recursive_mutex> lock(RunLock());
      for (const std::string* text : {&js_tips.second, &js_tips.first}) {
        if (text->empty()) continue;
        std::string value;
        if (!ValueText(*text, &value, 64)) continue;
        if (!js_tips.cancel && g.windowTable[0]) {
          const std::string tip = TipText(*text, value);
          char* copy = static_cast<char*>(std::malloc(tip.size() + 1));
          if (copy) {
            std::memcpy(copy, tip.c_str(), tip.size() + 1);
            if (!OwnMail::Post(g.windowTable[0], kMsgTipText, 0, reinterpret_cast<LPARAM>(copy))) std::free(copy);
          }
        }
        break;
      }
    }
    js_tips.cancel = false;
    js_tips.first.clear();
    js_tips.second.clear();
  }
}

}  // namespace

std::string ShownExpression(const std::string& expression) {
  return expression.size() > 63 ? expression.substr(0, 59) + "..." : expression;
}

std::string FitValue(const std::string& value, size_t size) {
  if (size == 0 || value.size() <= size - 1) return value;
  return size > 5 ? value.substr(0, size - 5) + "..." : value.substr(0, size - 1);
}

std::string TipText(const std::string& expression, const std::string& value) {
  return ShownExpression(expression) + " = " + FitValue(value, 64);
}

std::recursive_mutex& RunLock() {
  static std::recursive_mutex lock;
  return lock;
}

void SetStop(const std::string& file, int line) {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  js_stop.file = file;
  js_stop.line = file.empty() ? 0 : line;
  js_stop.classPath.clear();
  if (!file.empty())
    if (tagALL_VAROPT* v = GETPROJECTALLVAROPTIONS()) js_stop.classPath = v->Text(varopt::kIncludeDirs);
}

bool IsUnavailable() {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  return js_stop.file.empty() || !g.programLoaded;
}

int Compile(const std::string& source, int line, const std::string& expression, std::string* error) {
  std::vector<std::string> args = {"qj"};
  std::string classPath;
  {
    std::lock_guard<std::recursive_mutex> lock(RunLock());
    classPath = js_stop.classPath;
  }
  if (!classPath.empty()) args.insert(args.end(), {"-classpath", classPath});
  args.push_back("-XE" + expression);
  args.push_back("-XL" + std::to_string(line));
  args.push_back(FindSource(source));
  std::string text;
  const int code = qjcall::Compile(qjcall::BesideProgram(), args, &text);
  if (error) *error = text;
  return code == 0 ? 0 : 1;
}

int LoadExpressionClass(const std::string& expression, std::string* error, VEObjHandleRec** handle, int* first,
                        int* last) {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  *handle = nullptr;
  const std::string source = js_stop.file;
  const int line = js_stop.line;
  if (source.empty()) {
    *error = "cannot evaluate expression";
    return 1;
  }
  if (Compile(source, line, expression, error) != 0) return 1;
  const char kClassFile[] = "$debug$.class";
  HANDLE f = CreateFileA(kClassFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    *error = "cannot open expression class";
    return 1;
  }
  std::vector<uint8_t> bytes;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) bytes.insert(bytes.end(), buf, buf + got);
  CloseHandle(f);
  DeleteFileA(kClassFile);
  int flag = 0;
  if (bytes.empty() || VELoadExprClass(bytes.data(), int(bytes.size()), handle, &flag) != 0) {
    *error = "error loading expression class";
    return 1;
  }
  if (VEGetExprContextRange(*handle, first, last) != 0) *first = *last = line;
  error->clear();
  return 0;
}

int EvaluateToText(std::string* expression, std::string* out, size_t size, bool refresh) {
  const bool ok = ValueText(*expression, out, size);
  *expression = ShownExpression(*expression);
  if (refresh) ::ViewMgr::RefreshKinds(1u << 5 | 1u << 19);
  return ok ? 0 : 1;
}

void RequestTip(const std::string& expression, const std::string& word) {
  if (IsUnavailable()) return;
  bool first = false;
  if (!js_tips.ready) {
    js_tips.ready = CreateSemaphoreA(nullptr, 0, 128, nullptr);
    js_tips.request = CreateSemaphoreA(nullptr, 0, 128, nullptr);
    std::thread(TipThread).detach();
    first = true;
  }
  // One request at a time: while the thread still works on the last one (it may wait for the run
  // lock, which this thread can hold while an expression compiles), this one is dropped rather
  // than waited for. A thread just made is idle at once.
  if (WaitForSingleObject(js_tips.ready, first ? INFINITE : 0) != WAIT_OBJECT_0) {
    Trace("Java data-tip request dropped: the last one is still evaluated");
    return;
  }
  js_tips.cancel = false;
  js_tips.first = word;
  js_tips.second = expression.size() < 256 ? expression : std::string();
  ReleaseSemaphore(js_tips.request, 1, nullptr);
}

void CancelTip() {
  js_tips.cancel = true;
  AutoHelp::HideTip();
}

void AddWatch(const std::string& expression, VEObjHandleRec* handle, int first, int last) {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  js_watches.push_back({handle, js_stop.file, expression, first, last});
}

std::vector<WatchResult> EvaluateWatches() {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  std::vector<WatchResult> out;
  for (const Watch& w : js_watches) {
    WatchResult r;
    r.expression = w.text;
    VEExprResultRec result{};
    if (!js_stop.file.empty() && lstrcmpiA(js_stop.file.c_str(), w.file.c_str()) == 0 && js_stop.line >= w.first &&
        js_stop.line <= w.last && VEEvaluate(w.handle, 0, &result) == 0) {
      const char* type = VEGetRefString(result.typeName);
      const char* value = VEGetRefString(result.value);
      r.type = type ? type : "";
      r.value = result.type == 3 ? "<void>" : value ? value : "";
      r.evaluable = true;
    }
    VEFreeExprResult(&result);
    out.push_back(std::move(r));
  }
  return out;
}

void DeleteWatch(size_t n) {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  if (n == 0 || n > js_watches.size()) return;
  auto it = std::next(js_watches.begin(), long(n - 1));
  VEFreeObjHandle(&it->handle);
  js_watches.erase(it);
}

void FreeWatches() {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  for (Watch& w : js_watches) VEFreeObjHandle(&w.handle);
  js_watches.clear();
}

size_t WatchCount() {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  return js_watches.size();
}

void AddWatchCommand() {
  if (IsUnavailable()) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  std::string text;
  if (!Prompt::Ask(26, "", text) || text.empty()) return;
  text.resize(std::min<size_t>(text.size(), 512));
  VEObjHandleRec* handle = nullptr;
  int first = 0, last = 0;
  std::string error;
  if (LoadExpressionClass(text, &error, &handle, &first, &last) != 0) {
    const std::string shown = text + " = " + error;
    Trace("java watch refused: %s", shown.c_str());
    ShowNote(shown, true);
    return;
  }
  AddWatch(text, handle, first, last);
  Trace("java watch added: %s (lines %d to %d)", text.c_str(), first, last);
  ::ViewMgr::RefreshKinds(1u << 5 | 1u << 19);
  ::ViewMgr::FlushAndUpdate();
}

void EvaluateCommand() {
  static std::string last;
  if (IsUnavailable()) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  std::string text;
  if (!Prompt::Ask(26, last, text) || text.empty()) return;
  last = text.substr(0, 512);
  std::string shown, value, expression = last;
  const bool ok = EvaluateToText(&expression, &value, 256, true) == 0;
  // "(a = b) = value" for an assignment, so that the value's "=" is told from the expression's.
  if (ok) shown = (expression.find('=') != std::string::npos ? "(" + expression + ")" : expression) + " = " + value;
  else shown = expression + " = " + value;
  Trace("java expression: %s", shown.c_str());
  ShowNote(shown, !ok);
}

}  // namespace atrium::JavaDbg

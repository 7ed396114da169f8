// Expressions of the Java session (javaexpr.h).
#include "javaexpr.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "autohelp.h"
#include "childwin.h"
#include "workarea.h"
#include "dbg/viewmgr.h"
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
// The program stands at a known source line (js_stop.file is not empty): read without the run
// lock, which a data tip's evaluation holds for a long while.
std::atomic<bool> js_standing{false};
bool js_ended = false;

// The data-tip state: the newest request waits for the tip thread (an older one not taken yet
// gives way to it); each request and each cancel takes a new serial number, and only the value of
// the request with the current number is shown.
struct Tips {
  std::mutex lock;
  std::condition_variable wake;
  bool started = false, pending = false;
  std::string first, second;  // the word, the expression
  std::atomic<uint32_t> serial{0};
};
// Never freed: the tip thread waits on it until the process ends.
Tips& js_tips = *new Tips;

constexpr UINT kMsgTipText = 0x849;

// A heap copy of the text posted to the main window in lParam (the window frees it): false when it
// could not be posted.
bool PostHeapText(UINT msg, const std::string& text, WPARAM wp = 0) {
  HWND main = g.windowTable[0];
  if (!main) return false;
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) return false;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  if (OwnMail::Post(main, msg, wp, reinterpret_cast<LPARAM>(copy))) return true;
  std::free(copy);
  return false;
}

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

// The tip thread: idle until a request comes; then the expression, else the word, evaluated under
// the run lock, and the first that has a value posted to the main window with the request's
// serial number (in wParam) unless a cancel or a newer request came meanwhile.
void TipThread() {
  for (;;) {
    std::string texts[2];
    uint32_t serial = 0;
    {
      std::unique_lock<std::mutex> wait(js_tips.lock);
      js_tips.wake.wait(wait, [] { return js_tips.pending; });
      js_tips.pending = false;
      texts[0] = std::move(js_tips.second);
      texts[1] = std::move(js_tips.first);
      js_tips.second.clear();
      js_tips.first.clear();
      serial = js_tips.serial;
    }
    if (IsUnavailable()) continue;
    std::lock_guard<std::recursive_mutex> lock(RunLock());
    for (const std::string& text : texts) {
      if (text.empty() || js_tips.serial != serial) continue;
      std::string value;
      if (!ValueText(text, &value, 64)) continue;
      if (js_tips.serial == serial) PostHeapText(kMsgTipText, TipText(text, value), serial);
      break;
    }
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
  js_standing = !file.empty();
  js_stop.line = file.empty() ? 0 : line;
  js_stop.classPath.clear();
  if (!file.empty())
    if (tagALL_VAROPT* v = GETPROJECTALLVAROPTIONS()) js_stop.classPath = v->Text(varopt::kIncludeDirs);
}

bool IsUnavailable() {
  // A run begins by taking the stop away (SetStop with no file) and the stop comes back once the
  // program stands again. The run lock says nothing here: a data tip's evaluation holds it too.
  return !js_standing || !g.programLoaded;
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

void RequestTip(const std::string& expression, const std::string& word) {
  if (IsUnavailable()) return;
  // One request at a time: while the thread still works on an earlier one (it may wait for the
  // run lock, which this thread can hold), this one waits for it without holding this thread up,
  // and takes the place of any other request still waiting. The earlier one's value is not shown.
  std::lock_guard<std::mutex> lock(js_tips.lock);
  if (!js_tips.started) {
    std::thread(TipThread).detach();
    js_tips.started = true;
  }
  js_tips.first = word;
  js_tips.second = expression.size() < 256 ? expression : std::string();
  js_tips.pending = true;
  ++js_tips.serial;
  js_tips.wake.notify_one();
}

void CancelTip() {
  ++js_tips.serial;
  AutoHelp::HideTip();
}

bool IsCurrentTip(WPARAM serial) { return static_cast<uint32_t>(serial) == js_tips.serial; }

WPARAM CurrentTipSerial() { return js_tips.serial; }

void SetEnded(bool ended) { js_ended = ended; }
bool HasEnded() { return js_ended; }

bool PostErrorText(const std::string& text) { return !text.empty() && PostHeapText(kMsgAddError, text); }

bool PostNameValue(const std::string& name, const std::string& value) { return PostErrorText(name + "=" + value); }

void AddWatch(const std::string& expression, VEObjHandleRec* handle, int first, int last) {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  js_watches.push_back({handle, js_stop.file, expression, first, last});
}

namespace {
// The value codes of the engine's items (the kernel's): 8 null, 9 an array, 12 to 18 the other
// reference kinds (objects, strings, threads, classes, groups, loaders).
constexpr uint32_t kArrayCode = 9;
constexpr uint32_t kMostElements = 513;

bool JsReference(const VEDataItemRec& item) {
  return item.type == 8 || item.type == 9 || (item.type >= 12 && item.type <= 18);
}
}  // namespace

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
      r.members = result.handle != nullptr;
      r.reference = JsReference(result);
    }
    VEFreeExprResult(&result);
    out.push_back(std::move(r));
  }
  return out;
}

int DataMembers(const VEObjHandleRec* context, bool array, uint32_t length, const uint16_t* path, size_t steps,
                ElementRange range, MemberList* out) {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  if (out) *out = {};
  // Each level's list lives until the walk is over: the next level is entered through one of its
  // items' handles. An array's level is fetched by elements: the one a step enters, or the range
  // asked for at the walk's end.
  std::vector<VEDataItemRec*> lists;
  const VEObjHandleRec* handle = context;
  int code = handle ? 0 : 1;
  uint32_t first = 0;
  for (size_t depth = 0; code == 0; ++depth) {
    VEDataItemRec* list = nullptr;
    int got = 0;
    first = 0;
    if (!array) {
      got = VEGetDataList(handle, &list);
    } else if (depth < steps) {
      if (path[depth] < 1 || path[depth] > length) {
        code = 2;
        break;
      }
      got = VEGetArrayDataList(handle, path[depth] - 1, path[depth] - 1, &list);
    } else if (length > 0) {
      first = std::min(range.first, length - 1);
      const uint32_t last = std::min({range.last, length - 1, first + kMostElements - 1});
      got = VEGetArrayDataList(handle, int(first), int(std::max(first, last)), &list);
    }
    if (got != 0) {
      code = 2;
      break;
    }
    lists.push_back(list);
    if (depth == steps) break;
    const VEDataItemRec* item = list;
    for (uint16_t n = array ? path[depth] : 1; item && n < path[depth]; ++n) item = item->next;
    if (!item || !item->handle || path[depth] < 1) {
      code = item && path[depth] >= 1 ? 1 : 2;
    } else {
      handle = item->handle;
      array = item->type == kArrayCode;
      length = item->elements;
    }
  }
  if (code == 0 && out) {
    out->array = array;
    out->length = array ? length : 0;
    out->first = first;
    for (const VEDataItemRec* item = lists.back(); item; item = item->next) {
      const char* name = VEGetRefString(item->name);
      const char* type = VEGetRefString(item->typeName);
      const char* value = VEGetRefString(item->value);
      WatchResult r{name ? name : "", type ? type : "", value ? value : "", true, item->handle != nullptr,
                    JsReference(*item)};
      r.evaluable = !value || std::strcmp(value, "(not in scope)") != 0;
      out->items.push_back(std::move(r));
    }
  }
  for (auto it = lists.rbegin(); it != lists.rend(); ++it) VEFreeDataList(&*it);
  return code;
}

int WatchMembers(const std::vector<uint16_t>& path, ElementRange range, MemberList* out) {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  if (out) *out = {};
  if (path.empty() || path[0] < 1 || path[0] > js_watches.size()) return 2;
  const Watch& w = *std::next(js_watches.begin(), long(path[0] - 1));
  if (js_stop.file.empty() || lstrcmpiA(js_stop.file.c_str(), w.file.c_str()) != 0 || js_stop.line < w.first ||
      js_stop.line > w.last)
    return 2;
  VEExprResultRec result{};
  if (VEEvaluate(w.handle, 0, &result) != 0) {
    VEFreeExprResult(&result);
    return 2;
  }
  const int code = DataMembers(result.handle, result.type == kArrayCode, result.elements, path.data() + 1,
                               path.size() - 1, range, out);
  VEFreeExprResult(&result);
  return code;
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

// ---- The Evaluate Expression dialog ----
namespace {

constexpr int kEdit = 12110, kTree = 12111, kRecalculate = 12112, kAddWatch = 12113, kCloseCommand = 12114;
constexpr char kPlaceholder[] = "...";  // the child that makes an item with a handle expandable

// The value behind a tree item: its type code, element count and handle (owned by the result or
// the data list it came from).
struct ItemData {
  uint32_t type = 0, elements = 0;
  VEObjHandleRec* handle = nullptr;
};

struct TreeDialog {
  std::string initial, expression;
  VEObjHandleRec* handle = nullptr;  // the loaded expression, unless a watch took it
  int first = 0, last = 0;
  bool evaluated = false;
  std::vector<std::unique_ptr<ItemData>> items;
  std::vector<VEDataItemRec*> lists;
  std::unique_ptr<VEExprResultRec> result;
  POINT minSize{0, 0};
};
TreeDialog js_dialog;

void FreeDialogLists() {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  for (VEDataItemRec*& list : js_dialog.lists) VEFreeDataList(&list);
  js_dialog.lists.clear();
  if (js_dialog.result) VEFreeExprResult(js_dialog.result.get());
  js_dialog.result.reset();
  js_dialog.items.clear();
}

void FreeDialogHandle() {
  std::lock_guard<std::recursive_mutex> lock(RunLock());
  VEFreeObjHandle(&js_dialog.handle);
}

HTREEITEM InsertItem(HWND tree, HTREEITEM parent, const std::string& text, ItemData* data) {
  TVINSERTSTRUCTA in{};
  in.hParent = parent;
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_TEXT | TVIF_PARAM;
  in.item.pszText = const_cast<char*>(text.c_str());
  in.item.lParam = reinterpret_cast<LPARAM>(data);
  HTREEITEM item = TreeView_InsertItem(tree, &in);
  if (item && data && data->handle) {
    in.hParent = item;
    in.item.pszText = const_cast<char*>(kPlaceholder);
    in.item.lParam = 0;
    TreeView_InsertItem(tree, &in);
  }
  return item;
}

std::string ItemText(HWND tree, HTREEITEM item, LPARAM* data = nullptr) {
  char text[600] = {};
  TVITEMA it{};
  it.mask = TVIF_TEXT | TVIF_PARAM;
  it.hItem = item;
  it.pszText = text;
  it.cchTextMax = sizeof text;
  if (!TreeView_GetItem(tree, &it)) return {};
  if (data) *data = it.lParam;
  return text;
}

ItemData* KeepItem(const VEDataItemRec& from) {
  js_dialog.items.push_back(std::make_unique<ItemData>(ItemData{from.type, from.elements, from.handle}));
  return js_dialog.items.back().get();
}

void RedrawViews() {
  ::ViewMgr::RefreshKinds(1u << 5 | 1u << 19);
  ::ViewMgr::FlushAndUpdate();
}

// Recalculate: the expression loaded and evaluated afresh (with addWatch, added as a watch first).
void Recalculate(HWND dlg, bool addWatch) {
  FreeDialogLists();
  char text[513] = {};
  GetDlgItemTextA(dlg, kEdit, text, sizeof text);
  js_dialog.expression = text;
  HWND tree = GetDlgItem(dlg, kTree);
  TreeView_DeleteAllItems(tree);
  if (js_dialog.expression.empty()) return;
  FreeDialogHandle();
  std::string error;
  if (LoadExpressionClass(js_dialog.expression, &error, &js_dialog.handle, &js_dialog.first, &js_dialog.last) != 0) {
    Trace("java expression dialog: %s = %s", js_dialog.expression.c_str(), error.c_str());
    InsertItem(tree, TVI_ROOT, js_dialog.expression + " = " + error, nullptr);
    return;
  }
  if (addWatch) AddWatch(js_dialog.expression, std::exchange(js_dialog.handle, nullptr), js_dialog.first, js_dialog.last);
  const VEObjHandleRec* handle = js_dialog.handle;
  if (!handle && !js_watches.empty()) handle = js_watches.back().handle;
  js_dialog.result = std::make_unique<VEExprResultRec>();
  int code;
  {
    std::lock_guard<std::recursive_mutex> lock(RunLock());
    code = VEEvaluate(handle, 0, js_dialog.result.get());
  }
  std::string shown;
  if (code == 0) {
    const char* value = VEGetRefString(js_dialog.result->value);
    const std::string v = js_dialog.result->type == 3 ? "<void>" : value ? value : "";
    const std::string& e = js_dialog.expression;
    shown = (e.find('=') != std::string::npos ? "(" + e + ")" : e) + " = " + v;
    InsertItem(tree, TVI_ROOT, shown, KeepItem(*js_dialog.result));
    js_dialog.evaluated = true;
  } else {
    shown = js_dialog.expression + " = (cannot evaluate expression)";
    InsertItem(tree, TVI_ROOT, shown, nullptr);
  }
  Trace("java expression dialog: %s", shown.c_str());
  RedrawViews();
}

// An item opens: its placeholder gives way to the items of its value's data list.
void Expand(HWND tree, HTREEITEM item, ItemData* data) {
  HTREEITEM child = TreeView_GetChild(tree, item);
  if (!child || !data || !data->handle || ItemText(tree, child) != kPlaceholder) return;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  VEDataItemRec* list = nullptr;
  int code;
  {
    std::lock_guard<std::recursive_mutex> lock(RunLock());
    code = VEGetDataList(data->handle, &list);
  }
  SetCursor(old);
  if (code != 0) return;
  TreeView_DeleteItem(tree, child);
  js_dialog.lists.push_back(list);
  for (VEDataItemRec* it = list; it; it = it->next) {
    const char* name = VEGetRefString(it->name);
    const char* value = VEGetRefString(it->value);
    std::string n = name ? name : "", v = value && *value ? value : "(no value)";
    if (n.find('=') != std::string::npos) n = "(" + n + ")";
    InsertItem(tree, item, n + " = " + v, KeepItem(*it));
  }
}

// The names from the root down to the item (each item's text up to " = "), joined with '.'.
std::string ItemPath(HWND tree, HTREEITEM item) {
  std::string path;
  for (; item; item = TreeView_GetParent(tree, item)) {
    std::string text = ItemText(tree, item);
    text = text.substr(0, text.find(" = "));
    path = path.empty() ? text : text + "." + path;
  }
  return path;
}

void Layout(HWND dlg) {
  RECT client;
  GetClientRect(dlg, &client);
  RECT unit{4, 8, 0, 0};
  MapDialogRect(dlg, &unit);
  auto x = [&](int du) { return MulDiv(du, unit.left, 4); };
  auto y = [&](int du) { return MulDiv(du, unit.top, 8); };
  const int w = client.right, h = client.bottom;
  const int right = w - x(58);
  MoveWindow(GetDlgItem(dlg, kEdit), x(17), y(18), std::max(0, w - x(84)), y(14), TRUE);
  MoveWindow(GetDlgItem(dlg, kTree), x(17), y(50), std::max(0, w - x(84)), std::max(0, h - y(58)), TRUE);
  MoveWindow(GetDlgItem(dlg, kRecalculate), right, y(18), x(50), y(14), TRUE);
  MoveWindow(GetDlgItem(dlg, kAddWatch), right, y(39), x(50), y(14), TRUE);
  MoveWindow(GetDlgItem(dlg, IDCANCEL), right, y(74), x(50), y(14), TRUE);
}

void CloseDialog(HWND dlg) {
  FreeDialogLists();
  FreeDialogHandle();
  js_dialog.initial.clear();
  js_dialog.evaluated = false;
  ChildWin::EndModal();
  EndDialog(dlg, 0);
}

INT_PTR CALLBACK TreeDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      ChildWin::BeginModal(dlg);
      RECT r;
      GetWindowRect(dlg, &r);
      js_dialog.minSize = {r.right - r.left, r.bottom - r.top};
      Frame::CenterWindow(g.windowTable[0], dlg);
      js_dialog.expression.clear();
      js_dialog.evaluated = false;
      SendDlgItemMessageA(dlg, kEdit, EM_LIMITTEXT, 512, 0);
      if (!js_dialog.initial.empty()) {
        SetDlgItemTextA(dlg, kEdit, js_dialog.initial.c_str());
        PostMessageA(dlg, WM_COMMAND, kRecalculate, 0);
      } else {
        EnableWindow(GetDlgItem(dlg, kRecalculate), FALSE);
        EnableWindow(GetDlgItem(dlg, kAddWatch), FALSE);
      }
      Layout(dlg);
      return TRUE;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      if (js_dialog.minSize.x) info->ptMinTrackSize = js_dialog.minSize;
      Frame::MaxToWorkArea(dlg, info);
      return TRUE;
    }
    case WM_SIZE:
      Layout(dlg);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kEdit:
          if (HIWORD(wp) == EN_CHANGE) {
            const bool any = GetWindowTextLengthA(GetDlgItem(dlg, kEdit)) > 0;
            js_dialog.evaluated = false;
            EnableWindow(GetDlgItem(dlg, kRecalculate), any);
            EnableWindow(GetDlgItem(dlg, kAddWatch), any);
          }
          return TRUE;
        case kRecalculate:
          Recalculate(dlg, false);
          return TRUE;
        case kAddWatch:
          EnableWindow(GetDlgItem(dlg, kAddWatch), FALSE);
          if (!js_dialog.evaluated) {
            Recalculate(dlg, true);
          } else if (js_dialog.handle) {
            AddWatch(js_dialog.expression, std::exchange(js_dialog.handle, nullptr), js_dialog.first, js_dialog.last);
            RedrawViews();
          }
          return TRUE;
        case IDCANCEL:
        case kCloseCommand:
          CloseDialog(dlg);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      CloseDialog(dlg);
      return TRUE;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMTREEVIEWA*>(lp);
      if (!nm || nm->hdr.idFrom != UINT_PTR(kTree)) return FALSE;
      if (nm->hdr.code == TVN_ITEMEXPANDINGA && (nm->action & TVE_EXPAND))
        Expand(nm->hdr.hwndFrom, nm->itemNew.hItem, reinterpret_cast<ItemData*>(nm->itemNew.lParam));
      if (nm->hdr.code == TVN_SELCHANGEDA && (nm->action == TVC_BYMOUSE || nm->action == TVC_BYKEYBOARD))
        SetDlgItemTextA(dlg, kEdit, ItemPath(nm->hdr.hwndFrom, nm->itemNew.hItem).c_str());
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 0);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

void EvaluateDialog(const std::string& initial) {
  if (HasEnded()) {
    // As a run command after the end: the log and the caption's status say why nothing opens.
    Trace("session: evaluation refused: the java program has ended");
    ::ViewMgr::RequestUpdate(false, 49);
    ::ViewMgr::FlushRequest();
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  if (IsUnavailable()) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  js_dialog.initial = initial;
  DialogBoxParamA(Startup::instance, "TREEEXPRDLG", g.windowTable[0], TreeDialogProc, 0);
}

void AddWatchCommand() { EvaluateDialog(""); }

void EvaluateCommand() { EvaluateDialog(""); }

}  // namespace atrium::JavaDbg

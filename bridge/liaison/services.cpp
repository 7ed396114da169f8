// The editor bridge's services to the main program: the error view, source and plug-in views,
// the execution position, file opening, the source search path, the data-tip settings, the 3-D
// colours, the editor's menu commands, the view palette descriptors and the drop entry points.
// Each export is a thin translation onto a bound editor interface or a host callback.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bridgestate.h"
#include "liaison.h"

using liaison::Bound;
using liaison::Bridge;
using liaison::Trace;

namespace liaison_services {

constexpr int kUnsetPosition = -31321;
constexpr int kPathBufferSize = 260;
constexpr uint32_t kHostOpenFlags = 0x36F;
constexpr uint32_t kDebugOpenFlags = 0x802;
constexpr uint16_t kIidAgentId = 3;

iAppRequests* Requests() { return Bound<iAppRequests>(Bridge().pAppRequests); }

// A text copy for the editor that frees itself after the call (the editor may have replaced it
// by a longer copy of its own allocator).
class cEditorText {
 public:
  explicit cEditorText(const char* text) : m_text(liaison::CopyText(text)) {}
  ~cEditorText() { liaison::FreeText(m_text); }
  cEditorText(const cEditorText&) = delete;
  cEditorText& operator=(const cEditorText&) = delete;
  char** Address() { return &m_text; }
  const char* Get() const { return m_text; }
  bool Ok() const { return m_text != nullptr; }

 private:
  char* m_text;
};

// Steps 2-4 of opening a file for the main program: the open flags, then open in the window's
// agent or open and show. Answers the editor's result (0 opened).
uint32_t HostOpenFlags(const char* path, bool debugging) {
  uint32_t flags = kHostOpenFlags;
  if (path && *path) flags &= ~kOpenNewFile;
  return flags | (debugging ? kDebugOpenFlags : kOpenRemember);
}

int32_t OpenForHost(char** path, LiaisonWindowRecord* record, int line, LONG_PTR placement, bool debugging) {
  iBufferOpening* buffers = Bound<iBufferOpening>(Bridge().pBufferCommands);
  if (!buffers) return kQuillNotAvailable;
  const uint32_t flags = HostOpenFlags(*path, debugging);
  if (line < 1) line = -1;
  if (record) {
    LIAISON_ASSERT(record->window, "pWindowRecord->hwnd");
    iAppRequests* requests = Requests();
    iUnknown* context = requests ? requests->WindowContext(record->window, kIidWindowContext) : nullptr;
    LIAISON_ASSERT(context, "pWindowContext");
    iWindowContext* windowContext = Bound<iWindowContext>(context);
    iUnknown* agent = windowContext ? windowContext->GetSubInterface(kIidAgentId) : nullptr;
    LIAISON_ASSERT(agent, "pAgent");
    int32_t result = buffers->OpenInAgent(agent, path, flags, line);
    agent->Release();
    context->Release();
    return result;
  }
  intptr_t words[7] = {};
  if (placement != 0) {
    words[3] = 1;
    words[4] = placement;
  }
  return buffers->OpenAndShow(path, flags, line, placement != 0 ? words : nullptr);
}

bool Debugging() {
  const atrium::sHostRecord* r = Bridge().record;
  return r && r->pbDebugActive && *r->pbDebugActive;
}

// Resource scripts and binary resources are the resource editor's files: the environment asks
// how to open a script and gives the editor the binary ones.
bool IsResourceFile(const char* path) {
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  if (!dot || std::strpbrk(dot, "\\/")) return false;
  for (const char* ext : {".rc", ".rc2", ".dlg", ".res", ".cur", ".bmp", ".ico", ".fnt"})
    if (lstrcmpiA(dot, ext) == 0) return true;
  return false;
}

// The editor's Open dialog for the main program: the chosen file is read (so the dialog keeps
// its checks: a missing or unreadable file keeps it open) but not yet shown. A resource file
// comes back as chosen; any other is shown. Answers 0 shown, 2 a resource file chosen, 1 none.
int OpenChosenForHost(char** path, bool debugging) {
  iBufferOpening* buffers = Bound<iBufferOpening>(Bridge().pBufferCommands);
  if (!buffers) return 1;
  if (buffers->OpenBufferText(path, HostOpenFlags(*path, debugging), nullptr) != kQuillOk || !*path || !**path) return 1;
  if (IsResourceFile(*path)) return 2;
  return OpenForHost(path, nullptr, -1, 0, debugging) == kQuillOk ? 0 : 1;
}

// Loads one bitmap of a palette descriptor ("SU" + base name and so on) and keeps it in the
// bitmap table; null when the name is too long or the bitmap is missing.
HBITMAP PaletteBitmap(char size, char state, const char* base) {
  if (std::strlen(base) > 29) return nullptr;
  char name[40];
  std::snprintf(name, sizeof name, "%c%c%s", size, state, base);
  HBITMAP bitmap = LoadBitmapA(Bridge().instance, name);
  if (bitmap) liaison::AddGdiHandle(bitmap);
  return bitmap;
}

bool FillPaletteDesc(LiaisonPaletteDesc& d, const char* base, const char* cursorName) {
  std::memset(&d, 0, sizeof d);
  HCURSOR cursor = LoadCursorA(Bridge().instance, cursorName);
  d.words[2] = reinterpret_cast<intptr_t>(cursor);
  static const char kSizes[3] = {'S', 'M', 'L'};
  bool ok = cursor != nullptr;
  for (int i = 0; i < 3; ++i) {
    HBITMAP up = PaletteBitmap(kSizes[i], 'U', base);
    HBITMAP second = PaletteBitmap(kSizes[i], 'M', base);
    d.words[4 + 3 * i] = reinterpret_cast<intptr_t>(up);
    d.words[5 + 3 * i] = reinterpret_cast<intptr_t>(up);
    d.words[6 + 3 * i] = reinterpret_cast<intptr_t>(second);
    ok = ok && up && second;
  }
  return ok;
}

}  // namespace liaison_services


// ---- Error view ----

HWND CreateErrorView(void* windowDescription) {
  Trace("CreateErrorView");
  iAppRequests* requests = liaison_services::Requests();
  HWND window = nullptr;
  if (!requests || requests->CreateView(windowDescription, &window) != kQuillOk) return nullptr;
  Bridge().errorView = window;
  return window;
}

void ShowErrorView(int activate, int bringToTop) {
  Trace("ShowErrorView %d %d", activate, bringToTop);
  HWND view = Bridge().errorView;
  HWND main = liaison::MainWindow();
  if (main && IsIconic(main)) return;
  // The view the messages are shown in is made when it is first needed: the main program makes
  // its window through the editor (CreateErrorView above), placed as its views are.
  const atrium::sHostRecord* host = Bridge().record;
  if ((!view || !IsWindow(view)) && host && host->pfnCreateDebugView) {
    constexpr intptr_t kErrorViewKind = 1;  // the main program's kind of the message view
    host->pfnCreateDebugView(kErrorViewKind, 0, 0, 0, 0);
    view = Bridge().errorView;
  }
  if (!view || !IsWindow(view)) return;
  if (!IsWindowVisible(view)) {
    RECT r{};
    GetWindowRect(view, &r);
    HWND parent = GetParent(view);
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    const atrium::sHostRecord* record = Bridge().record;
    if (r.left == liaison_services::kUnsetPosition && r.top == liaison_services::kUnsetPosition && record && record->pfnGetDefaultWindowRect) {
      int x = 0, y = 0, w = 0, h = 0;
      record->pfnGetDefaultWindowRect(reinterpret_cast<intptr_t>(&x), reinterpret_cast<intptr_t>(&y),
                                      reinterpret_cast<intptr_t>(&w), reinterpret_cast<intptr_t>(&h), 0);
      MoveWindow(view, x, y, w, h, FALSE);
    }
    ShowWindow(view, SW_SHOWNA);
  }
  if (activate) SetActiveWindow(view);
  if (bringToTop) BringWindowToTop(view);
}

int ClearErrorView(void) {
  Trace("ClearErrorView");
  iAppRequests* requests = liaison_services::Requests();
  return requests ? requests->ClearMessages() : kQuillNotAvailable;
}

int AddError(int kind, const char* file, int line, const char* text) {
  Trace("AddError %d %s %d \"%s\"", kind, file ? file : "0", line, text ? text : "");
  iAppRequests* requests = liaison_services::Requests();
  if (!requests) return kQuillNotAvailable;
  liaison_services::cEditorText fileCopy(file && *file ? file : nullptr);
  liaison_services::cEditorText textCopy(text ? text : "");
  return requests->AddMessage(kind, fileCopy.Get(), line > 0 ? line : 0, textCopy.Get());
}

int AddErrorEntry(const char*, const char* file, int line, const char* text) { return AddError(2, file, line, text); }

void UpdateErrorView(int) {}
void UpdateErrorViewFonts(void) {}

// ---- Views and positions ----

HWND CreateSrcView(void* windowDescription) {
  Trace("CreateSrcView");
  iAppRequests* requests = liaison_services::Requests();
  HWND window = nullptr;
  return requests && requests->CreateView(windowDescription, &window) == kQuillOk ? window : nullptr;
}

HWND CreatePlugInView(void* windowDescription) {
  Trace("CreatePlugInView");
  iAppRequests* requests = liaison_services::Requests();
  HWND window = nullptr;
  return requests && requests->CreateView(windowDescription, &window) == kQuillOk ? window : nullptr;
}

void UpdateSrcView(int) {}
void SetSrcViewPositionTo(int, int) {}

void ShowExecPos(int mode, int line, const char* file) {
  Trace("ShowExecPos %d %d \"%s\"", mode, line, file ? file : "");
  iAppRequests* requests = liaison_services::Requests();
  if (!requests) return;
  // The editor finds the position by the debugger's module of the file: its key comes from the
  // main program's debug information (0 when the file is unknown there or no file is given).
  // Only mode 1 (show) may open the file.
  uint32_t module = 0;
  const atrium::sHostRecord* r = Bridge().record;
  if (file && *file && r && r->pfnLookUpDebugFile)
    module = static_cast<uint32_t>(r->pfnLookUpDebugFile(reinterpret_cast<intptr_t>(file), 0, 0, 0, 0));
  requests->ShowExecPosition(module, static_cast<uint16_t>(line), mode != 0);
}

void RepaintPlugInMarkers(void) {
  iAppWindowSet* windows = Bound<iAppWindowSet>(Bridge().pAppWindowSet);
  iAppWindowEnum* all = windows ? windows->EnumWindows(8) : nullptr;
  if (!all) return;
  for (iAppWindow* w = all->First(); w; w = all->Next()) {
    w->RepaintMarkers();
    w->Release();
  }
  all->Release();
}

int InitPlugInViewDesc(LiaisonPaletteDesc*) { return 1; }

int InitViewPaletteDesc(LiaisonPaletteDesc* descriptors, LiaisonPaletteName* names) {
  Trace("InitViewPaletteDesc");
  if (!descriptors || !names) return 1;
  bool ok = liaison_services::FillPaletteDesc(descriptors[0], "PLGA", "VIEWACUR");
  ok = liaison_services::FillPaletteDesc(descriptors[1], "PLGB", "VIEWBCUR") && ok;
  names[0] = {};
  names[0].viewKind = 20;
  std::strcpy(names[0].name, "Class Editor");
  names[1] = {};
  names[1].viewKind = 21;
  std::strcpy(names[1].name, "Hierarchy Editor");
  return ok ? 0 : 1;
}

// ---- Files and paths ----

int PlugInOpenFileDlg(char* path, LiaisonWindowRecord* record, int line, LONG_PTR placement) {
  Trace("PlugInOpenFileDlg \"%s\" %d", path ? path : "", line);
  if (!path) return 1;
  liaison_services::cEditorText text(path);
  bool debugging = liaison_services::Debugging();
  if (!*path && !record && !placement && text.Ok()) {
    // File Open: the environment opens a chosen resource file itself.
    const int answer = liaison_services::OpenChosenForHost(text.Address(), debugging);
    if (answer != 1 && text.Get() && std::strlen(text.Get()) < liaison_services::kPathBufferSize) {
      std::strcpy(path, text.Get());
      return answer;
    }
    path[0] = 0;
    return 1;
  }
  int32_t result = text.Ok() ? liaison_services::OpenForHost(text.Address(), record, line, placement, debugging) : kQuillNotAvailable;
  if (result == kQuillOk && text.Get() && std::strlen(text.Get()) < liaison_services::kPathBufferSize) {
    std::strcpy(path, text.Get());
    return 0;
  }
  path[0] = 0;
  return 1;
}

int ModuleOpenFile(DWORD module, LiaisonWindowRecord* record, int line, LONG_PTR placement) {
  Trace("ModuleOpenFile 0x%08lx %d", static_cast<unsigned long>(module), line);
  liaison::sBridge& b = Bridge();
  iDllAllocator* alloc = Bound<iDllAllocator>(b.pAlloc);
  iBufferOpening* buffers = Bound<iBufferOpening>(b.pBufferCommands);
  iAppRequests* requests = liaison_services::Requests();
  if (!alloc || !buffers || !requests || !b.record || !b.record->pfnGetModuleSourceFile) return 0;
  char* path = static_cast<char*>(alloc->Alloc(liaison_services::kPathBufferSize));
  if (!path) return 0;
  path[0] = 0;
  intptr_t found = b.record->pfnGetModuleSourceFile(static_cast<intptr_t>(module), reinterpret_cast<intptr_t>(path),
                                                     liaison_services::kPathBufferSize, 0, 0);
  path[liaison_services::kPathBufferSize - 1] = 0;
  if (!found || !path[0]) {
    alloc->Free(path);
    return 0;
  }
  int32_t result = liaison_services::OpenForHost(&path, record, line, placement, true);
  if (result != kQuillOk) {
    alloc->Free(path);
    return 0;
  }
  iUnknown* buffer = nullptr;
  buffers->OpenBufferText(&path, 0, &buffer);
  LIAISON_ASSERT(buffer, "pBuffer");
  iUnknown* link = nullptr;
  if (requests->GetSourceLink(module, &link) == kQuillOk && link) {
    void* out = nullptr;
    if (buffer->QueryInterface(kIidEditBufferLink, &out) == kQuillOk && out) {
      static_cast<iEditBufferLink*>(static_cast<iUnknown*>(out))->UpdateSourceLink(link);
      static_cast<iUnknown*>(out)->Release();
    }
    link->Release();
  }
  buffer->Release();
  alloc->Free(path);
  return 1;
}

void PlugInGetCurTextFile(char* buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  if (iAppRequests* requests = liaison_services::Requests()) requests->GetCurrentFileName(buffer, size);
}

int SaveFilesIfNeeded(int ask) {
  Trace("SaveFilesIfNeeded %d", ask);
  iAppRequests* requests = liaison_services::Requests();
  return requests && requests->SaveFiles(ask) == kQuillOk ? 1 : 0;
}

int PilvoSetSearchPath(const char* path) {
  iFileOpenPath* paths = Bound<iFileOpenPath>(Bridge().pFileOpenPath);
  liaison_services::cEditorText text(path ? path : "");
  if (paths && text.Ok()) paths->SetPath(text.Get());
  return 1;
}

const char* PilvoGetSearchPath(void) {
  liaison::sBridge& b = Bridge();
  liaison::FreeText(b.searchPathCopy);
  b.searchPathCopy = nullptr;
  if (iFileOpenPath* paths = Bound<iFileOpenPath>(b.pFileOpenPath)) paths->GetPath(&b.searchPathCopy);
  return b.searchPathCopy ? b.searchPathCopy : "";
}

void PilvoFindFile(char* name, int size) {
  if (!name || size <= 0) return;
  iFileOpenPath* paths = Bound<iFileOpenPath>(Bridge().pFileOpenPath);
  liaison_services::cEditorText text(name);
  if (!paths || !text.Ok() || paths->FindFile(text.Address(), FALSE) != kQuillOk || !text.Get()) return;
  std::size_t n = std::strlen(text.Get());
  // A result that does not fit leaves an empty buffer rather than an unterminated one.
  if (n >= static_cast<std::size_t>(size)) {
    name[0] = 0;
    return;
  }
  std::strncpy(name, text.Get(), static_cast<std::size_t>(size));
}

void CreateAssociation(const char* path, void* record) {
  const atrium::sHostRecord* r = Bridge().record;
  if (r && r->pfnCreateAssociation)
    r->pfnCreateAssociation(reinterpret_cast<intptr_t>(path), reinterpret_cast<intptr_t>(record), 0, 0, 0);
}

// ---- Settings and state ----

namespace liaison_services {
sEditorStateRecordFull* StateRecord() {
  iEditorStateRecord* state = Bound<iEditorStateRecord>(Bridge().pEditorState);
  return state ? state->GetFullStateRecord() : nullptr;
}
}  // namespace liaison_services

void PilvoSetShowDataTip(WORD value) {
  if (sEditorStateRecordFull* r = liaison_services::StateRecord()) r->showDataTip = value;
}
void PilvoSetDataTipDelay(WORD value) {
  if (sEditorStateRecordFull* r = liaison_services::StateRecord()) r->dataTipDelay = value;
}
WORD PilvoGetShowDataTip(void) {
  sEditorStateRecordFull* r = liaison_services::StateRecord();
  return r ? static_cast<WORD>(r->showDataTip) : 0;
}
WORD PilvoGetDataTipDelay(void) {
  sEditorStateRecordFull* r = liaison_services::StateRecord();
  return r ? static_cast<WORD>(r->dataTipDelay) : 0;
}

int PlugInSet3DColors(const DWORD* colors) {
  Trace("PlugInSet3DColors");
  iColorSchemeSet* scheme = Bound<iColorSchemeSet>(Bridge().pColorScheme);
  iAppAdviseHolder* advise = Bound<iAppAdviseHolder>(Bridge().pAppAdviseHolder);
  if (!colors || !scheme || !advise) return kQuillNotAvailable;
  scheme->Set3DShade(colors[0]);
  scheme->Set3DHilite(colors[1]);
  scheme->Set3DFace(colors[2]);
  scheme->Set3DText(colors[3]);
  return advise->BroadcastChange(0xFFFFFFFFu);
}

int EditDebugNotification(int code) {
  Trace("EditDebugNotification %d", code);
  iAppRequests* requests = liaison_services::Requests();
  return requests ? requests->DebugNotification(static_cast<uint16_t>(code & 0xFFFF)) : kQuillNotAvailable;
}

BOOL PlugInQueryExit(void) {
  Trace("PlugInQueryExit");
  long forced;
  if (liaison::HostTestAnswer("PlugInQueryExit", forced)) return forced != 0;
  iAppAdviseHolder* advise = Bound<iAppAdviseHolder>(Bridge().pAppAdviseHolder);
  return !advise || advise->Query() == kQuillOk ? TRUE : FALSE;
}

int PlugInFileChanged(const char* path) {
  Trace("PlugInFileChanged \"%s\"", path ? path : "");
  iAppAdviseHolder* advise = Bound<iAppAdviseHolder>(Bridge().pAppAdviseHolder);
  if (!advise || !path || !*path) return kQuillNotAvailable;
  // A file event (kind 1): the file was saved by someone else (event 0).
  return advise->BroadcastEvent(1, reinterpret_cast<intptr_t>(path), 0);
}

int EnablePlugInWindows(int enable) {
  iAppRequests* requests = liaison_services::Requests();
  return requests ? requests->EnableFrame(enable) : kQuillNotAvailable;
}

void EnableKelmWindows(int enable) {
  const atrium::sHostRecord* r = Bridge().record;
  if (r && r->pfnEnableHostWindows) r->pfnEnableHostWindows(enable, 0, 0, 0, 0);
}

HWND OwnedPlugInWindow(HWND window) {
  iAppRequests* requests = liaison_services::Requests();
  HWND owner = nullptr;
  if (!requests || requests->OwnedWindow(window, &owner) != kQuillOk) return nullptr;
  return owner;
}

// ---- Commands, menu and drops ----

void UpdateGlobalMenu(void) {
  Trace("UpdateGlobalMenu");
  HWND main = liaison::MainWindow();
  HMENU bar = main ? GetMenu(main) : nullptr;
  if (!bar) return;
  if (HMENU tools = GetSubMenu(bar, 5)) {
    int count = GetMenuItemCount(tools);
    for (int i = 0; i < count; ++i) {
      if (GetMenuItemID(tools, i) == 0) {
        InsertMenuA(tools, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, 10501, "&Global Find...");
        break;
      }
    }
  }
  if (HMENU environment = GetSubMenu(bar, 3))
    InsertMenuA(environment, 3, MF_BYPOSITION | MF_STRING, 10500, "&Editing/Browsing Settings...");
}

void PerformPlugInCommand(UINT id) {
  Trace("PerformPlugInCommand %u", id);
  uint16_t verb = id == 10500 ? 113 : id == 10501 ? 112 : 0;
  if (!verb) return;
  if (iExecutor* executor = Bound<iExecutor>(Bridge().pExecutor)) executor->ExecuteVerb(verb, nullptr);
}

void PlugInDoCommand(int code, void* windowRecord) {
  Trace("PlugInDoCommand %d %s", code, windowRecord ? "view" : "none");
  static const struct {
    int host;
    UINT editor;
  } kTable[] = {{46, 4496}, {44, 4497}, {47, 4498}, {50, 4499}, {51, 4500},
                {52, 4501}, {53, 4502}, {54, 4503}, {48, 4504}, {8, 4505}};
  UINT command = 0;
  for (const auto& e : kTable)
    if (e.host == code) command = e.editor;
  auto* record = static_cast<LiaisonWindowRecord*>(windowRecord);
  if (!command || !record || !record->window) return;
  SetFocus(record->window);
  SendMessageA(record->window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

BOOL CheckPlugInDrop(HWND, HWND) { return FALSE; }
BOOL CheckPlugInDropWindowAtPos(HWND, int, int) { return FALSE; }
void PerformDropCommand(HWND, HWND) {}
void PerformPlugInDrop(HWND, int, const char*) {}

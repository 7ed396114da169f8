// The window manager of the hosted mode (see plugwin.h).
#include "plugwin.h"

#include <cstring>
#include <vector>

#include "apphost.h"
#include "atrium/hostrec.h"
#include "brdocobj.h"
#include "browapp.h"
#include "dbgutil.h"
#include "errorman.h"
#include "mswinctx.h"
#include "plugview.h"
#include "pvwinset.h"
#include "quilltrace.h"
#include "srcpos.h"
#include "viewpup.h"

namespace {

constexpr char kPlugWinModule[] = "mswinman";
// HostWindowRecordOf also recognises hosted windows by this name, as a prefix, so a window class
// derived from it must keep this beginning.
constexpr char kHostedClassName[] = "Peerline Plug-In Pilvo Window";
constexpr char kHostDebuggerClass[] = "Peerline Debugger Child Windows";

// The main program's commands the editor takes: its class-wizard tool (which runs the editor's
// Hookwright command), and the editor's own recent-file and buffer-window items it merged.
constexpr UINT kHostClassWizardCommand = 861;
constexpr UINT kLaunchHookwrightCommand = 4274;
// The two ranges touch, 4354 to 4357 and 4358 to 4366, so OnCmdMsg can test them as one. A gap
// between them would let foreign commands through.
constexpr UINT kOpenRecentFirst = 4354, kOpenRecentLast = 4357;
constexpr UINT kGotoBufferPaneFirst = 4358, kGotoBufferPaneLast = 4366;
// MergePosition tells the main program's two menus apart by these ids of their first items.
constexpr UINT kHostFileMenuFirst = 1050;
constexpr UINT kHostWindowMenuFirst = 227;
constexpr UINT kHostWindowListCommand = 226;

// The environment's services start the resource editor and know its process.
constexpr char kServicesModule[] = "concierge";
constexpr char kResourceEditorProcessExport[] = "ResourceEditorProcess";
// When set, this source is asked instead of the exported function.
cHostFrameHook::ResourceEditorProcessProc g_resourceEditorProcessSource = nullptr;

// Registered when the first plug-in window manager is made (not while the library loads: a
// program that sets its home in its start-up would get the message of another desktop).
UINT g_pilvoCopyData = 0;

// Host procedures take five arguments; this passes two and fills the rest with zero. A missing
// procedure gives a zero or null result, so the caller cannot tell it from a procedure that
// answered zero.
template <class T>
T PlugWinCall(atrium::HostProc proc, intptr_t a = 0, intptr_t b = 0) {
  return proc ? (T)(proc(a, b, 0, 0, 0)) : T{};
}

// One NUL-terminated text from the block at `at`; false when its NUL is not inside the block.
bool PlugWinText(const uint8_t* data, size_t size, size_t* at, std::string* out) {
  // Comparing first keeps the subtraction below from wrapping. At the very end of the block
  // nothing is left to search and the call fails.
  if (*at > size) return false;
  const void* end = std::memchr(data + *at, 0, size - *at);
  if (!end) return false;
  const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data + *at));
  // From "ab", NUL, "cd", NUL, the first call gives "ab" and moves the position to 3, the second
  // gives "cd" and moves it to 6. A failed call changes neither the position nor the text.
  out->assign(reinterpret_cast<const char*>(data + *at), length);
  *at += length + 1;
  return true;
}

}  // namespace

UINT PilvoCopyDataMessage() {
  // Windows gives the same number for the same name throughout the session. A failed registration
  // leaves 0, so the next call tries again.
  if (!g_pilvoCopyData) g_pilvoCopyData = RegisterWindowMessageA("PilvoCopyData");
  return g_pilvoCopyData;
}

// ---- the frame hook ----

BEGIN_MESSAGE_MAP(cHostFrameHook, CWnd)
ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

cHostFrameHook::~cHostFrameHook() {
  // The main window stays the main program's: only its procedure goes back.
  if (m_hWnd) UnsubclassWindow();
}

// Goes straight to the procedure that subclassing replaced, past this class's message map.
LRESULT cHostFrameHook::CallHost(UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC host = *GetSuperWndProcAddr();
  return host ? ::CallWindowProcA(host, m_hWnd, message, wParam, lParam) : ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

void cHostFrameHook::SetResourceEditorProcessSource(ResourceEditorProcessProc source) {
  g_resourceEditorProcessSource = source;
}

DWORD cHostFrameHook::StartedResourceEditorProcess() {
  if (g_resourceEditorProcessSource) return g_resourceEditorProcessSource();
  // The services library, or a main program that keeps the services itself.
  for (HMODULE module : {::GetModuleHandleA(kServicesModule), ::GetModuleHandleA(nullptr)}) {
    auto ask = module ? reinterpret_cast<ResourceEditorProcessProc>(::GetProcAddress(module, kResourceEditorProcessExport))
                      : nullptr;
    // The first module with the export decides, even if it answers 0. GetModuleHandle finds only
    // modules already loaded, so asking never starts the services.
    if (ask) return ask();
  }
  return 0;
}

// Codes 1 and 2 carry two texts, 3 carries nothing, 4 one text, and 5 a text, a line, a kind and a
// file name. On false the output may be partly filled and must be dropped. Bytes after the last
// field are ignored.
bool cHostFrameHook::ReadCopyRequest(uint32_t code, const void* block, size_t size, sCopyRequest* out) {
  *out = sCopyRequest();
  out->code = code;
  if (code == 3) return true;
  if (code < 1 || code > 5 || !block) return false;
  const auto* data = static_cast<const uint8_t*>(block);
  size_t at = 0;
  if (!PlugWinText(data, size, &at, &out->a)) return false;
  if (code == 1 || code == 2) return PlugWinText(data, size, &at, &out->b);
  if (code == 4) return true;
  // Code 5: the numbers follow the text's NUL without alignment.
  if (size - at < sizeof(int32_t) + sizeof(uint16_t)) return false;
  // Copying bytewise avoids a misaligned read. After the text "ab" and its NUL the line starts at
  // offset 3, the kind at 7 and the file name at 9.
  std::memcpy(&out->line, data + at, sizeof out->line);
  at += sizeof out->line;
  std::memcpy(&out->kind, data + at, sizeof out->kind);
  at += sizeof out->kind;
  return PlugWinText(data, size, &at, &out->file);
}

// Here wParam holds the request code, where WM_COPYDATA normally has the sender's window. The data
// is valid only while the message is handled and the sender waits meanwhile, so the request is
// copied into the queue and run later from a posted message.
void cHostFrameHook::TakeCopyData(WPARAM wParam, const COPYDATASTRUCT* cds) {
  const auto code = static_cast<uint32_t>(wParam);
  if (code < 1 || code > 5) return;
  const DWORD editor = StartedResourceEditorProcess();
  // An editor process of 0 means none was found, and it is turned away before the comparison so
  // that it cannot match a sender reported as 0.
  if (!editor || pf_message_sender_process() != editor) {
    QuillTrace("frame hook: request %u not from the resource editor the environment started, dropped", code);
    return;
  }
  sCopyRequest request;
  const bool good = cds && ReadCopyRequest(code, cds->lpData, cds->cbData, &request);
  if (!good) {
    QuillTrace("frame hook: request %u not well formed, dropped", code);
    return;
  }
  const uint32_t token = m_nextToken++;
  // The entry is queued before the post, which carries just the code and token that WindowProc
  // needs to find it again.
  m_queue.push_back(sQueued{token, std::move(request)});
  ::PostMessageA(m_hWnd, g_pilvoCopyData, code, static_cast<LPARAM>(token));
}

void cHostFrameHook::RunRequest(const sCopyRequest& r) {
  QuillTrace("frame hook: request %u", r.code);
  if (r.code <= 3) {
    auto* wizard = static_cast<iClassWizard*>(GetAppInterface(kIidClassWizard));
    if (!wizard) {
      AssertionFailed("No class wizard", kPlugWinModule, 110);
      return;
    }
    // All three wizard codes start it first; code 3 asks for nothing more.
    wizard->Start(1);
    if (r.code == 1) wizard->TakeEditorRequest1(r.a.c_str(), r.b.c_str());
    if (r.code == 2) wizard->TakeEditorRequest2(r.a.c_str(), r.b.c_str());
    wizard->Release();
    return;
  }
  auto* messages = static_cast<iMessages*>(GetAppInterface(kIidMessages));
  if (!messages) return;
  sMessageEntry entry;
  entry.number = -1;
  entry.text = r.a.c_str();
  // Code 4 leaves the entry's kind and location at their defaults, as its block carries only the
  // text.
  if (r.code == 5) {
    entry.kind = r.kind;
    entry.location.SetFile(cFileSpec(cFileSpec::kFile, r.file.c_str()));
    entry.location.SetLine(r.line);
  }
  messages->AddMessage(entry, 1);
  messages->Release();
}

LRESULT cHostFrameHook::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      // Owner-drawn items belong to the main program, so its procedure answers alone and its
      // result is returned.
      return CallHost(message, wParam, lParam);
    case WM_COPYDATA:
      TakeCopyData(wParam, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      break;
    case WM_DESTROY: {
      // The main program's main window goes: the editor's frames (text windows, plug-in views)
      // go first, while the main window they belong to is still there.
      std::vector<HWND> editorFrames;
      ::EnumThreadWindows(
          ::GetCurrentThreadId(),
          [](HWND w, LPARAM list) {
            // Frames are only collected here, because destroying them now would change the window
            // list during the enumeration.
            if (cPopupFrame::FromWindow(w)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&editorFrames));
      // Destroying one frame can take others it owns with it, so each handle is checked again just
      // before use.
      for (HWND frame : editorFrames)
        if (::IsWindow(frame)) ::DestroyWindow(frame);
      break;
    }
    case WM_WININICHANGE:
      if (auto* set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet))) {
        // The cast relies on the application's window set being a cWindowSet.
        static_cast<cWindowSet*>(set)->RefreshScreenMetrics();
        set->Release();
      }
      break;
    default:
      // The number is known only at run time and cannot be a case label. The second test keeps
      // message 0 from matching while nothing is registered.
      if (message == g_pilvoCopyData && g_pilvoCopyData) {
        // Only a token this hook handed out, for the code it was handed out with, runs.
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
          if (it->token != static_cast<uint32_t>(lParam) || it->request.code != static_cast<uint32_t>(wParam)) continue;
          sCopyRequest request = std::move(it->request);
          // The entry leaves the queue before it runs, so a repeated message with the same token
          // finds nothing and work done by the request may change the queue. The loop must then
          // end, as the iterator is no longer valid.
          m_queue.erase(it);
          RunRequest(request);
          break;
        }
      }
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// Only commands are routed, not requests for a command's menu state. 861 becomes 4274 and passes
// although it lies outside the merged range; 4360 passes unchanged; 4274 arriving under its own
// number is refused.
BOOL cHostFrameHook::OnCmdMsg(UINT nID, int nCode, void*, AFX_CMDHANDLERINFO*) {
  if (nCode != CN_COMMAND) return FALSE;
  UINT id = nID;
  if (id == kHostClassWizardCommand) id = kLaunchHookwrightCommand;
  else if (id < kOpenRecentFirst || id > kGotoBufferPaneLast) return FALSE;
  // Once the browser application exists, its answer is final and the executor is not asked.
  if (cBrowserApp* app = TheBrowserApp()) return app->OnCmdMsg(id, 0, nullptr, nullptr);
  // Before the application's start-up ends its routing is the executor's.
  auto* executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  const BOOL done = executor && executor->OnCmdMsg(id, 0, nullptr, nullptr);
  if (executor) executor->Release();
  return done;
}

// Gives the position at which to fill a menu, or -1 for a popup that is neither of the two known
// ones. windowMenu is written only when the menu is recognised.
int cHostFrameHook::MergePosition(HMENU popup, bool* windowMenu) {
  const int count = popup ? ::GetMenuItemCount(popup) : 0;
  if (count <= 0) return -1;
  const UINT first = ::GetMenuItemID(popup, 0);
  UINT low, high;
  if (first == kHostFileMenuFirst) {
    low = kOpenRecentFirst;
    high = kOpenRecentLast;
    *windowMenu = false;
  } else if (first == kHostWindowMenuFirst) {
    low = kGotoBufferPaneFirst;
    high = kGotoBufferPaneLast;
    *windowMenu = true;
  } else {
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    const UINT id = ::GetMenuItemID(popup, i);
    // Items merged by an earlier popup are found again: with the first at index 6 the answer is 5.
    // The identifying item at index 0 lies outside both ranges, so this never yields -1. A
    // submenu's id reads as the largest UINT, above both ranges.
    if (id >= low && id <= high) return i - 1;
  }
  return count;
}

void cHostFrameHook::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  // The base class handles the message before the items are counted, since the position depends on
  // what the menu then holds.
  CWnd::OnInitMenuPopup(popup, index, sysMenu);
  HMENU menu = popup ? popup->m_hMenu : nullptr;
  bool windowMenu = false;
  const int at = MergePosition(menu, &windowMenu);
  if (at < 0) return;
  auto* buffers = static_cast<iBufferCommands*>(GetAppInterface(kIidBufferCommands));
  if (!buffers) return;
  if (windowMenu)
    buffers->FillBufferWindows(menu, at);
  else
    buffers->FillRecentFiles(menu, at);
  buffers->Release();
}

// ---- the plug-in window manager ----

cPlugInWinMgr::cPlugInWinMgr(iUnknown* owner, const atrium::sHostRecord* record)
    : cWindowManager(owner, "plug-in window manager"), m_record(record ? record : BridgeHostRecord()) {
  SetWindowClassName(kHostedClassName);
  // Registered before the hook takes the main window, so its WindowProc has the number from the
  // first message on.
  PilvoCopyDataMessage();
  m_dropTarget = std::make_unique<cDebugWindowDropTarget>(this);
  // Each test relies on the one before, so only the first missing link is reported. Construction
  // goes on without a main window; there is then no hook.
  if (!m_record)
    AssertionFailed("No host record", kPlugWinModule, 120);
  else if (!m_record->phwndMain)
    AssertionFailed("No host main window pointer", kPlugWinModule, 130);
  else if (!*m_record->phwndMain)
    AssertionFailed("No host main window", kPlugWinModule, 140);
  HWND main = GetMainWindow();
  SetMainWindow(main);
  if (main) {
    m_hook = std::make_unique<cHostFrameHook>(this);
    if (!m_hook->SubclassWindow(main)) {
      AssertionFailed("Host main window not subclassed", kPlugWinModule, 150);
      // A hook that never got the window is dropped at once.
      m_hook.reset();
    }
  }
  m_appCommands = static_cast<iUnknown*>(GetAppInterface(kIidAppCommands));
}

// Contexts are counted and can outlive the manager, so each one still registered is told to forget
// it. The map holds bare pointers and releases nothing. The cast requires every registered context
// to be a cHostedWindowContext.
cPlugInWinMgr::~cPlugInWinMgr() {
  if (m_appCommands) m_appCommands->Release();
  m_dropTarget.reset();
  m_hook.reset();
  for (auto& entry : m_contexts) static_cast<cHostedWindowContext*>(entry.second)->ForgetManager();
  m_contexts.clear();
}

// The handle is read through the record's pointer at each call, so a change made by the main
// program is seen.
HWND cPlugInWinMgr::GetMainWindow() { return m_record && m_record->phwndMain ? *m_record->phwndMain : nullptr; }

// The answer 0 means the main program has no counterpart: OpenViewOfKind then leaves the view to
// the base class, and CreateWindowContext makes no context.
uint32_t cPlugInWinMgr::MapToHostKind(uint32_t kind) {
  switch (kind) {
    case kViewErrors: return kHostKindErrors;
    case kViewClassEditor: return kHostKindPlugIn1;
    case kViewHierarchy: return kHostKindPlugIn2;
    case kViewText: return kHostKindSource;
    default: return 0;
  }
}

// Success with a null result means the window needs no hosted context; a failure code means it
// needed one and could not get it. For a hosted kind, m_pendingInfo must be set beforehand.
int32_t cPlugInWinMgr::CreateWindowContext(uint32_t kind, HWND window, PlugView* view, iWindowContext** out) {
  *out = nullptr;
  const uint32_t host = MapToHostKind(kind);
  if (!host) return kQuillOk;
  // A text window the editor made itself (no main program to ask) has no host record.
  if (kind == kViewText && !HostOpensSources()) return kQuillOk;
  if (!m_pendingInfo) {
    AssertionFailed("No window information for the hosted view", kPlugWinModule, 160);
    return kQuillFailed;
  }
  auto* handle = m_record ? PlugWinCall<sHostRecordHandle*>(m_record->pfnAttachWindowRecord, static_cast<intptr_t>(host),
                                                           reinterpret_cast<intptr_t>(window))
                          : nullptr;
  if (!handle || !handle->record) {
    AssertionFailed("No host window record", kPlugWinModule, 170);
    return kQuillFailed;
  }
  handle->record->viewInfo = m_pendingInfo;
  handle->record->attachLink = nullptr;
  // The record is filled in before activation, so the main program finds the view's information
  // there. The pending pointer is then cleared so the next window cannot take it.
  PlugWinCall<intptr_t>(m_record->pfnActivateWindowView, reinterpret_cast<intptr_t>(window));
  m_pendingInfo = nullptr;
  auto* context = new cHostedWindowContext(kind, window, view, this, handle);
  context->AddRef();
  *out = context;
  return kQuillOk;
}

PlugView* cPlugInWinMgr::OpenViewOfKind(iWindowSet* windowSet, uint32_t kind, const RECT* rect) {
  const uint32_t host = MapToHostKind(kind);
  if (!host) return cWindowManager::OpenViewOfKind(windowSet, kind, rect);
  // The request waits in these fields while the main program is asked for a window. Its way back
  // in is through the OpenHosted methods, which use the pending set and leave the view in
  // m_createdView; this must happen before the call returns.
  m_pendingSet = windowSet;
  m_pendingPlacement = rect;
  // A view the main program does not ask for is not this request's.
  m_createdView = nullptr;
  HWND w = m_record ? PlugWinCall<HWND>(m_record->pfnCreateDebugView, static_cast<intptr_t>(host), 0) : nullptr;
  // Anything left over means the request was not taken up, and clearing it keeps a later,
  // unrelated open from using it.
  if (m_pendingPlacement || m_pendingSet) {
    AssertionFailed("Pending window not consumed", kPlugWinModule, 180);
    m_pendingPlacement = nullptr;
    m_pendingSet = nullptr;
  }
  if (w) {
    ::ShowWindow(w, SW_SHOWNORMAL);
    ::BringWindowToTop(w);
    // A window can only have come through the record, so m_record needs no test here.
    PlugWinCall<intptr_t>(m_record->pfnRepaintToolbox);
  }
  return m_createdView;
}

bool cPlugInWinMgr::HostOpensSources() const { return m_record && m_record->pfnOpenSourceView; }

PlugView* cPlugInWinMgr::OpenFileView(iWindowSet* windowSet, const cFileSpec* file, const RECT* rect) {
  // Without a main program to ask, the editor makes the window itself.
  if (!HostOpensSources()) return cWindowManager::OpenFileView(windowSet, file, rect);
  m_pendingSet = windowSet;
  // The rectangle travels in the call itself, so none is left pending.
  m_pendingPlacement = nullptr;
  m_createdView = nullptr;
  const char* path = "";
  // Only a file with a path can be passed as text. Any other specification waits in m_pendingFile,
  // which OpenHostedSource prefers to the name it is given.
  if (file && file->GetKind() == cFileSpec::kFile && file->GetPathPtr())
    path = file->GetPathPtr();
  else if (file)
    m_pendingFile = *file;
  int16_t place[4] = {};
  if (rect) {
    place[0] = static_cast<int16_t>(rect->left);
    place[1] = static_cast<int16_t>(rect->top);
    // The main program gets width and height, not the far corner: left 100, top 50, right 740,
    // bottom 530 become 100, 50, 640, 480. The array is local, so it must be read during the call.
    place[2] = static_cast<int16_t>(rect->right - rect->left);
    place[3] = static_cast<int16_t>(rect->bottom - rect->top);
  }
  if (m_record)
    PlugWinCall<intptr_t>(m_record->pfnOpenSourceView, reinterpret_cast<intptr_t>(path),
                          rect ? reinterpret_cast<intptr_t>(place) : 0);
  if (m_pendingFile.GetKind() != cFileSpec::kNone || m_pendingPlacement || m_pendingSet) {
    AssertionFailed("Pending source view not consumed", kPlugWinModule, 190);
    m_pendingFile.Clear();
    m_pendingPlacement = nullptr;
    m_pendingSet = nullptr;
  }
  return m_createdView;
}

// The window set is dropped in either case. Information and placement are dropped only when no
// view was made; after a success, a placement still pending shows up in the opener's own check.
void cPlugInWinMgr::EndHostedOpen() {
  m_pendingSet = nullptr;
  if (!m_createdView) {
    m_pendingInfo = nullptr;
    m_pendingPlacement = nullptr;
  }
}

PlugView* cPlugInWinMgr::OpenHostedMessages(const RECT* rect) {
  iWindowSet* set = m_pendingSet;
  // Only a set fetched here carries a reference to give back; a pending one is borrowed from the
  // opener.
  iWindowSet* own = nullptr;
  if (!set) {
    own = set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
    if (!set) AssertionFailed("No application window set", kPlugWinModule, 200);
  }
  m_createdView = set ? set->CreateView(kViewErrors, rect) : nullptr;
  if (own) own->Release();
  EndHostedOpen();
  return m_createdView;
}

PlugView* cPlugInWinMgr::OpenHostedDocumentView(uint16_t kind, const RECT* rect) {
  iWindowSet* set = m_pendingSet;
  if (!set) {
    cBrowserDocObject* doc = CurrentBrowserDocument();
    // The fallback is the current document's set, not the application's, and it is used without a
    // release.
    set = doc && doc->WindowSet() ? static_cast<iWindowSet*>(doc->WindowSet()) : nullptr;
    if (!set) AssertionFailed("No document window set", kPlugWinModule, 210);
  }
  m_createdView = set ? set->CreateView(kind, rect) : nullptr;
  EndHostedOpen();
  return m_createdView;
}

PlugView* cPlugInWinMgr::OpenHostedSource(const char* name, const RECT* rect) {
  iWindowSet* set = m_pendingSet;
  iWindowSet* own = nullptr;
  if (!set) {
    own = set = static_cast<iWindowSet*>(GetAppInterface(kIidAppWindowSet));
    if (!set) AssertionFailed("No application window set", kPlugWinModule, 220);
  }
  cFileSpec spec;
  // The pending file wins over the name, since it holds what the path text could not carry.
  if (m_pendingFile.GetKind() != cFileSpec::kNone) {
    spec = m_pendingFile;
  } else if (!name || !*name) {
    MakeUntitledSpec(&spec);
  } else if (std::strncmp(name, "UNTITLED-", 9) == 0) {
    // The number follows the nine characters of the prefix: "UNTITLED-12" gives 12, and a suffix
    // without digits gives 0.
    spec.SetUntitled(static_cast<int>(std::strtol(name + 9, nullptr, 10)));
  } else {
    spec = cFileSpec(cFileSpec::kFile, name);
  }
  m_createdView = set ? set->CreateTextView(&spec, rect) : nullptr;
  if (own) own->Release();
  // Cleared even when no view was made, so the next source does not open under this file.
  m_pendingFile.Clear();
  EndHostedOpen();
  return m_createdView;
}

int32_t cPlugInWinMgr::GetWorkArea(RECT* out) {
  if (!m_record || !m_record->pfnGetWorkArea) return cWindowManager::GetWorkArea(out);
  // The procedure writes the rectangle through the pointer; its return value is ignored and
  // success is reported.
  m_record->pfnGetWorkArea(reinterpret_cast<intptr_t>(out), 0, 0, 0, 0);
  return kQuillOk;
}

int32_t cPlugInWinMgr::ShowCaptionStatus(const char* text) {
  if (!m_record) return kQuillOk;
  // Null or empty text asks for the caption to be rebuilt instead of painting a status.
  if (text && *text)
    PlugWinCall<intptr_t>(m_record->pfnPaintStatus, reinterpret_cast<intptr_t>(text), 1);
  else
    PlugWinCall<intptr_t>(m_record->pfnRebuildCaptionForced);
  return kQuillOk;
}

int32_t cPlugInWinMgr::ShowWindowList() {
  // SendMessage returns only after the command is handled. The hook's OnCmdMsg declines this id,
  // which lies outside the ranges it takes.
  if (HWND main = GetMainWindow()) ::SendMessageA(main, WM_COMMAND, kHostWindowListCommand, 0);
  return kQuillOk;
}

int32_t cPlugInWinMgr::IsDebugging() { return m_record && m_record->pbDebugActive && *m_record->pbDebugActive ? 1 : 0; }

int32_t cPlugInWinMgr::FindDropTarget(HWND window, iViewDropTarget** out) {
  // The base class has first choice; the debug windows' target is offered only when it finds none.
  // That target stays owned by this manager.
  if (cWindowManager::FindDropTarget(window, out)) return 1;
  if (m_dropTarget && m_dropTarget->Accepts(window)) {
    *out = m_dropTarget.get();
    return 1;
  }
  *out = nullptr;
  return 0;
}

void cPlugInWinMgr::RegisterContext(HWND window, iWindowContext* context) {
  if (!window) {
    AssertionFailed("Registering a context without a window", kPlugWinModule, 230);
    return;
  }
  // No reference is taken, so a context must be unregistered before it is destroyed. Registering a
  // window again replaces its earlier context.
  m_contexts[window] = context;
}

void cPlugInWinMgr::UnregisterContext(HWND window) {
  if (!window) {
    AssertionFailed("Unregistering a context without a window", kPlugWinModule, 240);
    return;
  }
  if (m_contexts.erase(window) == 0) AssertionFailed("Context was not registered", kPlugWinModule, 250);
}

// The pointer comes back without an added reference, and is null for an unknown window.
iWindowContext* cPlugInWinMgr::FindContext(HWND window) const {
  auto it = m_contexts.find(window);
  return it == m_contexts.end() ? nullptr : it->second;
}

void* cPlugInWinMgr::HostWindowRecordOf(HWND window) {
  if (!window || !m_record) return nullptr;
  // The zeroed buffer stays an empty name if the class cannot be read, and that matches neither
  // test below.
  char name[129] = {};
  ::GetClassNameA(window, name, sizeof name);
  // The debugger class must match exactly, while the hosted class matches as a prefix because its
  // NUL is left out of the length. Windows of other classes are never put to the main program.
  const bool hosts = std::strcmp(name, kHostDebuggerClass) == 0 ||
                     std::strncmp(name, kHostedClassName, sizeof kHostedClassName - 1) == 0;
  return hosts ? PlugWinCall<void*>(m_record->pfnGetWindowRecord, reinterpret_cast<intptr_t>(window)) : nullptr;
}

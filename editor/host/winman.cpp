// The window manager of the stand-alone editor (see winman.h).
#include "winman.h"

#include <cstring>

#include "apphost.h"
#include "dbgutil.h"
#include "filespec.h"
#include "plugview.h"

namespace {

// Opens views through a window set, maps window handles to drop targets and runs drag and drop as
// a modal loop. On each pass after the drag has started, DoDragDrop looks up the window under the
// pointer, and on entering a new one asks IsShellWindow first and the registered windows second.
// The target found gets the enter, over, leave and drop calls, and the effects it answers are cut
// back to those the source allows. The loop needs a main window, because that window is given the
// mouse capture.
constexpr char kWinmanModule[] = "winman";
int g_wmNextUntitled = 1;

// The effect within the allowed ones (bits 1 copy and 2 move): what a target answers outside them
// does not count.
uint32_t WithinAllowed(uint32_t effect, uint32_t allowed) { return effect & allowed; }

// The effect of the Control key: copy when it is down, else move; the other one when the source
// allows only that, none when it allows neither.
uint32_t KeyEffect(uint32_t allowed) {
  // The top bit of the key state means the key is down now. With Control up and only copy allowed,
  // wanted is 2, 2 & 1 is 0, and 3 - 2 yields copy after all.
  const uint32_t wanted = (GetAsyncKeyState(VK_CONTROL) & 0x8000) ? 1u : 2u;
  if (wanted & allowed) return wanted;
  return (3u - wanted) & allowed;
}

// Sleeps until input comes while the queue is empty: until the hold that starts a drag is over
// (not started yet), or for one idle pass of a started drag.
void WaitForDragInput(bool started, DWORD began) {
  // MsgWaitForMultipleObjects wakes only for input that is new since the queue was last examined,
  // so messages already waiting must be ruled out first or the loop could sleep on them.
  if (HIWORD(GetQueueStatus(QS_ALLINPUT))) return;
  DWORD wait = kDragIdlePassMs;
  if (!started) {
    // Unsigned subtraction stays right when the tick count wraps. After 100 ms of holding, the
    // wait is 333 - 100 = 233 ms; past the delay it is 1, since the difference would wrap to a
    // huge number.
    const DWORD held = GetTickCount() - began;
    wait = held < kDragStartDelayMs ? kDragStartDelayMs - held : 1;
  }
  MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
}

}  // namespace

// ---- window contexts ----

int32_t cWindowContext::QueryInterface(uint16_t id, void** out) {
  if (id == kIidWindowContext || id == kIidUnknown) {
    *out = static_cast<iWindowContext*>(this);
    AddRef();
    return kQuillOk;
  }
  *out = nullptr;
  return kQuillNotAvailable;
}

// A new context starts with one reference, which belongs to the caller of CreateWindowContext. The
// count is kept in a local because Destroy deletes the object, so m_refs cannot be read
// afterwards.
uint32_t cWindowContext::Release() {
  uint32_t left = m_refs ? --m_refs : 0;
  if (left == 0) Destroy();
  return left;
}

int32_t cWindowContext::GetViewInterface(uint16_t id, void** out) {
  *out = nullptr;
  if (!m_view) return 0;
  return m_view->QueryInterface(id, out);
}

// ---- the window manager ----

cWindowManager::cWindowManager(iUnknown* owner, const char* name)
    : tQuillComponent(name, kIidPlugInWindowsId), m_owner(owner) {}

cWindowManager::~cWindowManager() = default;

// With an owner, this and the two counting methods are forwarded, so references taken through the
// manager are counted by the owner and the component's own count plays no part.
int32_t cWindowManager::QueryInterface(uint16_t id, void** out) {
  return m_owner ? m_owner->QueryInterface(id, out) : tQuillComponent::QueryInterface(id, out);
}
uint32_t cWindowManager::AddRef() { return m_owner ? m_owner->AddRef() : tQuillComponent::AddRef(); }
uint32_t cWindowManager::Release() { return m_owner ? m_owner->Release() : tQuillComponent::Release(); }

int32_t cWindowManager::CreateWindowContext(uint32_t kind, HWND window, PlugView* view, iWindowContext** out) {
  *out = new cWindowContext(kind, window, view);
  return kQuillOk;
}

// The map keeps the bare pointer without AddRef, so the target has to stay alive until
// UnregisterWindow. Registering a window again replaces its target.
int32_t cWindowManager::RegisterWindow(HWND window, iViewDropTarget* target) {
  m_registry[window] = target;
  return kQuillOk;
}

int32_t cWindowManager::UnregisterWindow(HWND window) {
  if (!window) {
    AssertionFailed("Unregistering a missing window", kWinmanModule, 120);
    return kQuillFailed;
  }
  if (m_registry.erase(window) == 0) {
    AssertionFailed("Window was not registered", kWinmanModule, 126);
    return kQuillFailed;
  }
  return kQuillOk;
}

// Answers 1 for a registered window even if its stored target is null, so callers must check *out
// as well.
int32_t cWindowManager::FindDropTarget(HWND window, iViewDropTarget** out) {
  auto it = m_registry.find(window);
  if (it == m_registry.end()) {
    *out = nullptr;
    return 0;
  }
  *out = it->second;
  return 1;
}

PlugView* cWindowManager::OpenViewOfKind(iWindowSet* windowSet, uint32_t kind, const RECT* rect) {
  return windowSet ? windowSet->CreateView(static_cast<uint16_t>(kind), rect) : nullptr;
}

PlugView* cWindowManager::OpenFileView(iWindowSet* windowSet, const cFileSpec* file, const RECT* rect) {
  return windowSet ? windowSet->CreateTextView(file, rect) : nullptr;
}

// SM_CYFULLSCREEN is the client height of a maximised window without its title bar, so the caption
// height is added back: 1017 + 23 gives 1040.
int32_t cWindowManager::GetWorkArea(RECT* out) {
  *out = RECT{0, 0, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION)};
  return kQuillOk;
}

// The counter belongs to the process, not to one manager, and only goes up: 1, 2, 3, with no
// number reused after its file is closed.
void cWindowManager::MakeUntitledSpec(cFileSpec* spec) { spec->SetUntitled(g_wmNextUntitled++); }

bool cWindowManager::IsShellWindow(HWND window) {
  static HWND desktop = GetDesktopWindow();
  if (window == desktop) return true;
  static const bool newShell = [] {
    // GetVersion has the major number in the low byte, so the bytes are swapped to compare in
    // order: 3.95 becomes 0x035F and passes, 3.51 becomes 0x0333 and fails.
    WORD v = LOWORD(GetVersion());
    return LOBYTE(v) > 3 || ((LOBYTE(v) << 8) | HIBYTE(v)) >= 0x035F;
  }();
  if (!newShell || !window || !GetParent(window)) return false;
  // The shell's folder view, or a window inside it.
  for (HWND w = window; w; w = GetParent(w)) {
    char name[17] = {};
    GetClassNameA(w, name, sizeof name);
    if (strcmp(name, "SHELLDLL_DefView") == 0) return true;
  }
  return false;
}

int32_t cWindowManager::DoDragDrop(iUnknown* data, iDropSource* source, uint32_t* effect, iShellDropTarget* shell) {
  HWND capture = GetMainWindow();
  if (!capture) {
    AssertionFailed("No main window for the drag", kWinmanModule, 212);
    return kQuillFailed;
  }
  SetCapture(capture);
  POINT p;
  GetCursorPos(&p);
  // The right and bottom edges are exclusive: a press at x = 100 gives 97 to 103, so 97 through
  // 102 still count as resting.
  const RECT start{p.x - kDragStartHalfSize, p.y - kDragStartHalfSize, p.x + kDragStartHalfSize, p.y + kDragStartHalfSize};
  const DWORD began = GetTickCount();
  HCURSOR cursor = GetCursor();
  enum { kNoTarget, kOwnTarget, kShellTarget, kNothing } state = kNoTarget;
  bool started = false;
  HWND last = nullptr;
  iViewDropTarget* target = nullptr;
  const uint32_t allowed = *effect;
  // Messages are taken by the application's pump (its pre-translation included).
  auto* modal = static_cast<iModalState*>(GetAppInterface(kIidModalState));
  uint32_t current = allowed;
  for (bool first = true;; first = false) {
    current = allowed;
    // Nothing queued since the last pass: wait for input rather than spin.
    if (!first) WaitForDragInput(started, began);
    MSG msg;
    // The message is only looked at here, so a quit can stay queued and the pump below still finds
    // the message to remove.
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (msg.message == WM_QUIT) {
        // The program is ending: the drag drops nothing, as after Escape, and the quit stays for
        // the program's own loop.
        current = 0;
        break;
      }
      if (msg.message == WM_MOUSEMOVE) {
        // The position is relative to the window that received the message and is negative to its
        // left or above it, hence the signed casts before the conversion to screen coordinates.
        POINT at{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
        ClientToScreen(msg.hwnd, &at);
        p = at;
        if (!(at.x >= start.left && at.x < start.right && at.y >= start.top && at.y < start.bottom)) started = true;
      }
      if (modal) {
        modal->PumpOne();
      } else if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    if (GetTickCount() - began >= kDragStartDelayMs) started = true;
    if (GetAsyncKeyState(VK_ESCAPE) & 0x8000) {
      current = 0;
      break;
    }
    bool buttonDown = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
    if (!started) {
      if (buttonDown) continue;
      break;
    }
    GetCursorPos(&p);
    HWND under = WindowFromPoint(p);
    current = KeyEffect(allowed);
    if (under == last) {
      if (state == kOwnTarget)
        target->DragOver(p, &current);
      else if (state == kShellTarget && shell)
        shell->DragOver(p, &current);
      else
        current = 0;
    } else {
      if (state == kOwnTarget)
        target->DragLeave();
      else if (state == kShellTarget && shell)
        shell->DragLeave();
      // Clearing the state makes the next block look up the new window in this same pass, so the
      // old target's leave is followed at once by the new one's enter.
      state = kNoTarget;
    }
    if (state == kNoTarget) {
      // DragEnter is offered the whole allowed mask; the single effect chosen by the Control key
      // is passed with DragOver.
      current = allowed;
      if (IsShellWindow(under)) {
        if (shell)
          shell->DragEnter(data, p, &current);
        else
          current = 0;
        // Set even without a shell target, so the window is not looked up again on every pass; the
        // other branches therefore test shell too.
        state = kShellTarget;
      } else if (FindDropTarget(under, &target)) {
        if (!target) {
          AssertionFailed("Registered window without a drop target", kWinmanModule, 270);
          break;
        }
        target->DragEnter(data, p, &current);
        state = kOwnTarget;
      } else {
        current = 0;
        state = kNothing;
      }
    }
    current = WithinAllowed(current, allowed);
    if (!buttonDown) {
      if (state == kOwnTarget) {
        target->Drop(data, p, &current);
        SetFocus(under);
      } else if (state == kShellTarget && shell) {
        shell->Drop(data, p, &current);
      } else {
        current = 0;
      }
      current = WithinAllowed(current, allowed);
      break;
    }
    if (source) source->GiveFeedback(current);
    last = under;
  }
  if (modal) modal->Release();
  ReleaseCapture();
  SetCursor(cursor);
  // A press released or escaped before the drag began returns 1, which lets the caller tell a
  // click from a drag. Escape after the start returns kQuillOk with effect 0.
  if (!started) {
    *effect = 0;
    return 1;
  }
  *effect = current;
  return kQuillOk;
}

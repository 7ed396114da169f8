// Drag and drop inside one process: drop targets registered by window and the modal drag loop.
//
// The loop holds the mouse capture on a hidden window of its own and takes every input message of
// the thread itself (other messages are dispatched as usual): a mouse message moves the drag to
// its point, a key message changes the key state (Esc is passed to the source). The target is the
// nearest window under the cursor, or a parent of it, registered by this process; a window of
// another process, or none, is no target.
#include <map>
#include <mutex>

#include "comstate.h"
#include "pf/com.h"

namespace {

std::map<HWND, IDropTarget*>& Targets() {
  static auto* t = new std::map<HWND, IDropTarget*>;
  return *t;
}
std::recursive_mutex& TargetsLock() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

// The registered target for a point: the window there or its nearest registered parent. Answers
// a new reference, or null.
IDropTarget* TargetAt(POINT pt, HWND* where) {
  *where = nullptr;
  HWND h = WindowFromPoint(pt);
  std::lock_guard<std::recursive_mutex> lock(TargetsLock());
  for (int guard = 0; h && guard < 256; ++guard) {
    auto it = Targets().find(h);
    if (it != Targets().end() && IsWindow(h) && IsWindowEnabled(h)) {
      *where = h;
      it->second->AddRef();
      return it->second;
    }
    if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;
    h = GetParent(h);
  }
  return nullptr;
}

DWORD KeyState() {
  DWORD k = 0;
  if (GetKeyState(VK_LBUTTON) < 0) k |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) k |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) k |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) k |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) k |= MK_CONTROL;
  if (GetKeyState(VK_MENU) < 0) k |= MK_ALT;
  return k;
}

thread_local bool t_captureLost = false;
thread_local HWND t_dragWindow = nullptr;

LRESULT CALLBACK DragProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CAPTURECHANGED && h == t_dragWindow && reinterpret_cast<HWND>(lp) != h) t_captureLost = true;
  return DefWindowProcA(h, msg, wp, lp);
}

const char kDragClass[] = "PfOleDragWindow";

HWND MakeDragWindow() {
  static ATOM atom = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DragProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kDragClass;
    return RegisterClassA(&wc);
  }();
  if (!atom) return nullptr;
  return CreateWindowExA(0, kDragClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

STDAPI RegisterDragDrop(HWND hwnd, LPDROPTARGET target) {
  if (!pf::com::ThreadOleInitialized()) return CO_E_NOTINITIALIZED;
  if (!target) return E_INVALIDARG;
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  std::lock_guard<std::recursive_mutex> lock(TargetsLock());
  auto it = Targets().find(hwnd);
  if (it != Targets().end()) return DRAGDROP_E_ALREADYREGISTERED;
  target->AddRef();
  Targets()[hwnd] = target;
  return S_OK;
}

STDAPI RevokeDragDrop(HWND hwnd) {
  IDropTarget* target = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(TargetsLock());
    auto it = Targets().find(hwnd);
    if (it == Targets().end()) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
    target = it->second;
    Targets().erase(it);
  }
  target->Release();
  return S_OK;
}

STDAPI DoDragDrop(LPDATAOBJECT data, LPDROPSOURCE source, DWORD okEffects, LPDWORD effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  HWND drag = MakeDragWindow();
  if (!drag) return E_OUTOFMEMORY;
  HWND outerDrag = t_dragWindow;
  t_dragWindow = drag;
  t_captureLost = false;
  SetCapture(drag);

  IDropTarget* cur = nullptr;
  HWND curWnd = nullptr;
  DWORD curEffect = DROPEFFECT_NONE;
  // The drag starts where the message that started it was (the press, or the first move).
  DWORD at = GetMessagePos();
  POINT pt = {LONG(SHORT(LOWORD(at))), LONG(SHORT(HIWORD(at)))};
  DWORD keys = KeyState();
  bool esc = false;
  HRESULT result = DRAGDROP_S_CANCEL;
  auto leave = [&] {
    if (cur) {
      cur->DragLeave();
      cur->Release();
      cur = nullptr;
    }
    curWnd = nullptr;
  };
  for (;;) {
    HRESULT q = source->QueryContinueDrag(esc || t_captureLost, keys);
    esc = false;
    POINTL ptl = {pt.x, pt.y};
    if (q == DRAGDROP_S_DROP) {
      if (cur && curEffect != DROPEFFECT_NONE) {
        DWORD e = okEffects;
        HRESULT hr = cur->Drop(data, keys, ptl, &e);
        *effect = SUCCEEDED(hr) ? (e & okEffects) : DROPEFFECT_NONE;
        cur->Release();
        cur = nullptr;
      } else {
        leave();
      }
      result = DRAGDROP_S_DROP;
      break;
    }
    if (q != S_OK) {
      leave();
      result = FAILED(q) ? q : DRAGDROP_S_CANCEL;
      break;
    }
    HWND there = nullptr;
    IDropTarget* target = TargetAt(pt, &there);
    if (there != curWnd) {
      leave();
      curEffect = DROPEFFECT_NONE;
      if (target) {
        DWORD e = okEffects;
        if (SUCCEEDED(target->DragEnter(data, keys, ptl, &e))) {
          cur = target;
          target = nullptr;
          curWnd = there;
          curEffect = e & okEffects;
        }
      }
    } else if (cur) {
      DWORD e = okEffects;
      curEffect = SUCCEEDED(cur->DragOver(keys, ptl, &e)) ? (e & okEffects) : DROPEFFECT_NONE;
    } else {
      curEffect = DROPEFFECT_NONE;
    }
    if (target) target->Release();
    if (source->GiveFeedback(curEffect) == DRAGDROP_S_USEDEFAULTCURSORS)
      SetCursor(LoadCursorA(nullptr, curEffect == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW));

    // The next input.
    MSG m;
    bool quit = false;
    for (;;) {
      if (t_captureLost) break;
      if (GetMessageA(&m, nullptr, 0, 0) <= 0) {
        quit = true;
        break;
      }
      if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
        pt = m.pt;
        keys = KeyState();
        break;
      }
      if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYDOWN || m.message == WM_SYSKEYUP) {
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) esc = true;
        keys = KeyState();
        break;
      }
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (quit) {
      leave();
      PostQuitMessage(int(m.wParam));
      result = DRAGDROP_S_CANCEL;
      break;
    }
  }
  if (GetCapture() == drag) ReleaseCapture();
  DestroyWindow(drag);
  t_dragWindow = outerDrag;
  return result;
}

namespace pf::com {
namespace {

// The usual drop source: Esc (or the other button pressed too) cancels, letting go of the button
// the drag was made with (left or right) drops.
class DefaultDropSource final : public pf::com::RefCounted<IDropSource> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return pf::com::Answer(this, riid, ppv, {&IID_IDropSource});
  }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    const bool left = (keys & MK_LBUTTON) != 0, right = (keys & MK_RBUTTON) != 0;
    if (escape || (left && right)) return DRAGDROP_S_CANCEL;
    if (!left && !right) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
};

}  // namespace

IDropSource* NewDefaultDropSource() { return new DefaultDropSource; }

DWORD DefaultDropEffect(DWORD keys, DWORD allowed) {
  DWORD want = (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  if (allowed & want) return want;
  if (allowed & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
  if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
  return DROPEFFECT_NONE;
}

}  // namespace pf::com

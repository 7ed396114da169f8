// pfdrag: a program that runs its own drag loops, for scripted drags. The "Drag Source" window has
// three parts, each starting a different loop at a press: on the left a capture loop that waits
// for its messages, in the middle a loop that only looks at them while it polls the button, on the
// right the OLE drag loop with a text (the right button drags it too). A second window, "Drop Place", takes the text. Each loop
// writes what it saw in the window's line: how many moves came, how many of them with the button
// read down (by GetKeyState and GetAsyncKeyState alike), how many outside the window, and where
// the release came.
#include <windows.h>

#include <cstring>
#include <string>

#include "pf/com.h"

namespace {

constexpr int kLine = 10;
constexpr int kPartWidth = 100;

HWND g_source = nullptr;
HWND g_place = nullptr;

void Say(HWND w, const std::string& text) { SetDlgItemTextA(w, kLine, text.c_str()); }

std::string At(POINT p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

bool Held() { return GetKeyState(VK_LBUTTON) < 0 && GetAsyncKeyState(VK_LBUTTON) < 0; }

struct Seen {
  int moves = 0, held = 0, outside = 0;
  void Move(HWND w, POINT screen) {
    ++moves;
    if (Held()) ++held;
    RECT r;
    GetWindowRect(w, &r);
    if (!PtInRect(&r, screen)) ++outside;
  }
  std::string Text(const char* loop, POINT up) const {
    return std::string(loop) + ": " + std::to_string(moves) + " moves, " + std::to_string(held) + " held, " +
           std::to_string(outside) + " outside, released at " + At(up);
  }
};

POINT ScreenOf(const MSG& m) {
  POINT p{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
  ClientToScreen(m.hwnd, &p);
  return p;
}

// The mouse captured, every message waited for until the button comes up.
void CaptureLoop(HWND w) {
  SetCapture(w);
  Seen seen;
  MSG m;
  POINT up{};
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_MOUSEMOVE) {
      seen.Move(w, ScreenOf(m));
      continue;
    }
    if (m.message == WM_LBUTTONUP) {
      up = ScreenOf(m);
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  ReleaseCapture();
  Say(w, seen.Text("capture loop", up));
}

// The mouse captured, the button polled; messages are looked at, never waited for.
void PollLoop(HWND w) {
  SetCapture(w);
  Seen seen;
  POINT up{};
  while (GetAsyncKeyState(VK_LBUTTON) < 0) {
    MSG m;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) continue;
    if (m.message == WM_MOUSEMOVE) seen.Move(w, ScreenOf(m));
    else if (m.message == WM_LBUTTONUP) up = ScreenOf(m);
    else DispatchMessageA(&m);
  }
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE)) up = ScreenOf(m);
  ReleaseCapture();
  Say(w, seen.Text("poll loop", up));
}

// The drop target of "Drop Place": takes CF_TEXT, copies with Ctrl, else moves.
class Place final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD keys, POINTL, DWORD* effect) override {
    ++overs;
    *effect = Effect(keys);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL, DWORD* effect) override {
    ++overs;
    *effect = Effect(keys);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    FORMATETC f{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    std::string text;
    if (SUCCEEDED(data->GetData(&f, &m))) {
      text.assign(static_cast<const char*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal));
      GlobalUnlock(m.hGlobal);
      ReleaseStgMedium(&m);
    }
    *effect = Effect(keys);
    Say(g_place, "\"" + text + "\" dropped at " + At(POINT{pt.x, pt.y}) + " after " + std::to_string(overs) +
                     " moves over the place, " + (*effect == DROPEFFECT_COPY ? "copied" : "moved"));
    overs = 0;
    return S_OK;
  }

 private:
  static DWORD Effect(DWORD keys) { return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE; }
  int overs = 0;
};

Place g_target;

void OleLoop(HWND w) {
  IDataObject* data = pf::com::NewDataObject();
  const char kText[] = "dragged text";
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof kText - 1);
  std::memcpy(GlobalLock(h), kText, sizeof kText - 1);
  GlobalUnlock(h);
  FORMATETC f{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = h;
  data->SetData(&f, &m, TRUE);
  IDropSource* source = pf::com::NewDefaultDropSource();
  DWORD effect = DROPEFFECT_NONE;
  HRESULT hr = DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  source->Release();
  data->Release();
  Say(w, std::string("drag loop: ") + (hr == DRAGDROP_S_DROP ? "dropped" : "cancelled") + ", " +
             (effect == DROPEFFECT_COPY ? "copy" : effect == DROPEFFECT_MOVE ? "move" : "none"));
}

LRESULT CALLBACK WindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 4, 4, 600, 20, w, reinterpret_cast<HMENU>(kLine),
                      nullptr, nullptr);
      return 0;
    case WM_RBUTTONDOWN:  // the right button drags the text too
      if (w != g_source || static_cast<short>(LOWORD(lp)) < 2 * kPartWidth) break;
      OleLoop(w);
      return 0;
    case WM_LBUTTONDOWN:
      if (w != g_source) break;
      if (static_cast<short>(LOWORD(lp)) < kPartWidth) CaptureLoop(w);
      else if (static_cast<short>(LOWORD(lp)) < 2 * kPartWidth) PollLoop(w);
      else OleLoop(w);
      return 0;
    case WM_DESTROY:
      if (w == g_source) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int main() {
  if (FAILED(OleInitialize(nullptr))) return 1;
  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "PfDrag";
  RegisterClassA(&wc);
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  g_place = CreateWindowExA(0, "PfDrag", "Drop Place", style, 440, 40, 320, 160, nullptr, nullptr, wc.hInstance, nullptr);
  g_source = CreateWindowExA(0, "PfDrag", "Drag Source", style, 40, 40, 3 * kPartWidth + 8, 160, nullptr, nullptr,
                             wc.hInstance, nullptr);
  RegisterDragDrop(g_place, &g_target);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  RevokeDragDrop(g_place);
  OleUninitialize();
  return 0;
}

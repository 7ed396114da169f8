// The compare windows, the Compare dialog and the editor's one compare run.
#include "edcompwin.h"

#include <algorithm>
#include <map>

#include "edbuffer.h"
#include "edfind.h"
#include "edpane.h"
#include "linesrv.h"

namespace edcompwin_local {

constexpr int kStaticId = 811;
constexpr int kButtonId = 810;
const char kDialogClass[] = "QuillCompareDialog";
const char kFrameClass[] = "QuillCompareFrame";

// The host whose frames and dialog these are.
std::map<HWND, cCompareWindows*>& Owners() {
  static std::map<HWND, cCompareWindows*> owners;
  return owners;
}

std::function<void()>& RecorderPause() {
  static std::function<void()> hook;
  return hook;
}

std::function<void()>& RecorderResume() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace edcompwin_local

void SetCompareRecorderHooks(std::function<void()> pause, std::function<void()> resume) {
  edcompwin_local::RecorderPause() = std::move(pause);
  edcompwin_local::RecorderResume() = std::move(resume);
}

// One compare window: a frame with an edit pane that fills it.
class cCompareWindows::Window final : public iCompareWindow, public iEditPaneView {
 public:
  Window(cEditBuffer* buffer, const RECT& rect) {
    std::string title = buffer->Path().empty() ? std::string("Compare") : buffer->Path();
    frame = CreateWindowExA(0, edcompwin_local::kFrameClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, rect.left,
                            rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    if (!frame) return;
    pane = new cEditPane(this, buffer, frame);
    RECT client;
    GetClientRect(frame, &client);
    MoveWindow(pane->Window(), 0, 0, client.right, client.bottom, TRUE);
    ShowWindow(pane->Window(), SW_SHOW);
    ShowWindow(frame, SW_SHOWNORMAL);
  }
  ~Window() { delete pane; }

  bool Exists() override { return frame && IsWindow(frame) && pane && pane->Buffer(); }
  cLineList* Lines() override { return pane && pane->Buffer() ? &pane->Buffer()->Lines() : nullptr; }
  void ShowBlock(uint32_t line, uint32_t endLine, uint16_t endOffset) override {
    cEditPane* previous = cEditPane::Current();
    cEditPaneState& s = pane->State();
    // The block runs from the cursor (the line's start) to the anchor (the end position).
    s.cursorLine = endLine;
    s.cursorCol = endOffset;
    s.displayStale = true;
    pane->BeginMark(kSelectStream);
    s.cursorLine = line;
    s.cursorCol = 0;
    s.displayStale = true;
    pane->MakeCurrent();
    // The cursor line in the middle of the window.
    uint32_t half = static_cast<uint32_t>(std::max(1, pane->VisibleRows()) / 2);
    pane->GoToLine(line > half ? line - half : 0);
    pane->Invalidate(kRepAll, false, false, false);
    InvalidateRect(pane->Window(), nullptr, TRUE);
    pane->Update();
    UpdateWindow(pane->Window());
    if (previous && previous != pane) previous->MakeCurrent();
  }
  void ClearBlock() override {
    if (!Exists()) return;
    pane->UnmarkBlock(true);
    InvalidateRect(pane->Window(), nullptr, TRUE);
  }
  void SetStatusField(int, const std::string&) override {}
  void SetStatusText(const std::string&) override {}

  HWND frame = nullptr;
  cEditPane* pane = nullptr;
};

cCompareWindows::cCompareWindows() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  WNDCLASSA wc{};
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpfnWndProc = DialogProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = edcompwin_local::kDialogClass;
  RegisterClassA(&wc);
  wc.lpfnWndProc = FrameProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = edcompwin_local::kFrameClass;
  RegisterClassA(&wc);
}

cCompareWindows::~cCompareWindows() { CloseAll(); }

void cCompareWindows::CloseAll() {
  CloseDialog();
  for (auto it = edcompwin_local::Owners().begin(); it != edcompwin_local::Owners().end();) {
    HWND hwnd = it->first;
    bool mine = it->second == this;
    ++it;
    if (mine && IsWindow(hwnd)) DestroyWindow(hwnd);
  }
}

void cCompareWindows::Message(const std::string& text, const char* caption, UINT icon) {
  MessageBoxA(nullptr, text.c_str(), caption && *caption ? caption : nullptr, MB_OK | icon);
}

cEditBuffer* cCompareWindows::ObtainBuffer(const cFileSpec& file) {
  if (file.GetKind() != cFileSpec::kFile || !file.GetPathPtr()) return nullptr;
  if (cEditBuffer* open = linesrv::FindBuffer(file.GetPathPtr())) {
    linesrv::AddRefBuffer(open);
    return open;
  }
  // Loading a FIFO or a device would wait for a writer (or never end): those cannot be opened.
  struct _stat st;
  if (_stat(file.GetPathPtr(), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return nullptr;
  return linesrv::OpenBuffer(file.GetPathPtr());
}

void cCompareWindows::ReleaseBuffer(cEditBuffer* buffer) {
  if (buffer) linesrv::ReleaseBuffer(buffer);
}

bool cCompareWindows::FileExists(const cFileSpec& file) { return file.Exists(); }

void cCompareWindows::DesktopSize(int* w, int* h) {
  RECT r{0, 0, 0, 0};
  GetWindowRect(GetDesktopWindow(), &r);
  *w = r.right - r.left;
  *h = r.bottom - r.top;
}

iCompareWindow* cCompareWindows::OpenWindow(int side, cEditBuffer* buffer, const RECT& rect, uint32_t line, uint32_t* index) {
  // A new compare's windows take the place of the last one's (which stay open on their own).
  m_windows[side == 1 ? 0 : 1] = nullptr;
  auto* window = new Window(buffer, rect);
  if (!window->frame) {
    delete window;
    return nullptr;
  }
  edcompwin_local::Owners()[window->frame] = this;
  SetWindowLongPtrA(window->frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  window->pane->MoveCursorTo(line, 0);
  *index = window->pane->State().cursorLine;
  m_windows[side == 1 ? 0 : 1] = window;
  return window;
}

void cCompareWindows::FocusWindow(iCompareWindow* window) {
  auto* w = static_cast<Window*>(window);
  if (w && w->frame) SetFocus(w->pane->Window());
}

HWND cCompareWindows::Frame(int side) const {
  Window* w = m_windows[side == 1 ? 0 : 1];
  return w ? w->frame : nullptr;
}

cEditPane* cCompareWindows::Pane(int side) const {
  Window* w = m_windows[side == 1 ? 0 : 1];
  return w ? w->pane : nullptr;
}

void cCompareWindows::OpenDialog(cCompareRun* run) {
  using namespace edcompwin_local;
  // One modeless window serves the edit panes: a confirmation walk still open ends first.
  CloseModelessSlot();
  m_run = run;
  m_steps = new cCompareDialogSteps(run);
  int w = 0, h = 0;
  DesktopSize(&w, &h);
  const int width = 320, height = 110;
  const int top = GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYBORDER);
  m_dialog = CreateWindowExA(WS_EX_DLGMODALFRAME, kDialogClass, "Compare", WS_POPUP | WS_CAPTION | WS_SYSMENU, (w - width) / 2,
                             top, width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!m_dialog) {
    delete m_steps;
    m_steps = nullptr;
    return;
  }
  Owners()[m_dialog] = this;
  SetModelessSlot(m_dialog, [this] { CloseDialog(); });
  if (RecorderPause()) RecorderPause()();
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HWND text = CreateWindowExA(0, "STATIC", run->MessageText().c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, width - 20, 20,
                              m_dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStaticId)), nullptr, nullptr);
  HWND next = CreateWindowExA(0, "BUTTON", m_steps->ButtonText(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 40,
                              130, 26, m_dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), nullptr, nullptr);
  HWND cancel = CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 160, 40, 100, 26,
                                m_dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), nullptr, nullptr);
  for (HWND c : {text, next, cancel})
    if (c && font) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ShowWindow(m_dialog, SW_SHOWNA);
  SetWindowPos(m_dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void cCompareWindows::CloseDialog() {
  if (!m_dialog) return;
  HWND dialog = m_dialog;
  m_dialog = nullptr;
  ClearModelessSlot(dialog);
  if (edcompwin_local::RecorderResume()) edcompwin_local::RecorderResume()();
  // The blocks disappear; the windows and their texts stay.
  for (Window* w : m_windows)
    if (w && w->Exists()) w->ClearBlock();
  if (m_run) m_run->Forget();
  m_run = nullptr;
  delete m_steps;
  m_steps = nullptr;
  edcompwin_local::Owners().erase(dialog);
  DestroyWindow(dialog);
}

void cCompareWindows::PressButton() {
  if (!m_dialog || !m_steps) return;
  std::string box;
  if (!m_steps->Press(&box)) {
    Message(box, "Compare", MB_ICONEXCLAMATION);
    CloseDialog();
    return;
  }
  SetDlgItemTextA(m_dialog, edcompwin_local::kStaticId, m_steps->StaticText().c_str());
  SetDlgItemTextA(m_dialog, edcompwin_local::kButtonId, m_steps->ButtonText());
  BringWindowToTop(m_dialog);
}

void cCompareWindows::FrameGone(HWND frame) {
  for (Window*& w : m_windows) {
    if (w && w->frame == frame) {
      // Closing a compare window ends the run: the dialog closes and the other window's block goes.
      w->frame = nullptr;
      CloseDialog();
      w = nullptr;
    }
  }
}

LRESULT CALLBACK cCompareWindows::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto it = edcompwin_local::Owners().find(hwnd);
  cCompareWindows* self = it == edcompwin_local::Owners().end() ? nullptr : it->second;
  switch (msg) {
    case WM_COMMAND:
      if (!self) break;
      if (LOWORD(wp) == edcompwin_local::kButtonId && HIWORD(wp) == BN_CLICKED) {
        self->PressButton();
        return 0;
      }
      if (LOWORD(wp) == IDCANCEL) {
        self->CloseDialog();
        return 0;
      }
      break;
    case WM_CLOSE:
      if (self) self->CloseDialog();
      return 0;
    case WM_ACTIVATEAPP:
      // Above every window while the application is active, among the others when it is not.
      SetWindowPos(hwnd, wp ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK cCompareWindows::FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_SETFOCUS:
      if (window && window->pane) SetFocus(window->pane->Window());
      return 0;
    case WM_SIZE:
      if (window && window->pane) MoveWindow(window->pane->Window(), 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_DESTROY: {
      auto it = edcompwin_local::Owners().find(hwnd);
      if (it != edcompwin_local::Owners().end()) {
        cCompareWindows* self = it->second;
        edcompwin_local::Owners().erase(it);
        self->FrameGone(hwnd);
      }
      break;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      if (window) {
        window->frame = nullptr;
        delete window;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

namespace edcompwin_local {
cCompareWindows* g_windows = nullptr;
}  // namespace edcompwin_local

cCompareWindows& CompareWindows() {
  if (!edcompwin_local::g_windows) edcompwin_local::g_windows = new cCompareWindows;
  return *edcompwin_local::g_windows;
}

cCompareRun& EditorCompareRun() {
  static cCompareRun run;
  return run;
}

void RunFileCompare(const sCompareArgs& args) { StartCompare(args, CompareWindows(), EditorCompareRun()); }

bool CompareDialogOpen() { return CompareWindows().DialogOpen(); }

void CloseCompareDialog() { CompareWindows().CloseDialog(); }

void CloseCompareWindows() {
  if (edcompwin_local::g_windows) edcompwin_local::g_windows->CloseAll();
}

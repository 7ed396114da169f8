// Small window and path tools shared by the panes (see winutil.h).
#include "winutil.h"

#include <string>

#include "apphost.h"
#include "quillids.h"
#include "winman.h"

// Shortens paths for display, builds and runs small dialogs made of plain windows, and tracks
// mouse drags. A dialog comes from CreateCentredPopup, gets its controls from AddChildControl and
// is kept running by RunPopupModal, while NextPopupControl moves its focus. Track is a separate
// loop that reports the mouse through virtual methods. Both loops keep the quit message for the
// program's own loop. CompactPath leaves a path alone when it is empty or fits, and takes a
// maxLength of 0 as no limit.
cStr& CompactPath(cStr& path, int maxLength, int caseMode, int driveRequired) {
  const char* text = path;
  if (!text || !*text) return path;
  const std::string s = text;
  const int length = static_cast<int>(s.size());
  if ((driveRequired && (length < 2 || s[1] != ':')) || maxLength == 0 || length <= maxLength) return path;
  const size_t first = s.find('\\');
  const size_t last = s.rfind('\\');
  if (first == std::string::npos || last == first) return path;
  // Too little between the first and the last separator to stand for.
  if (last - first < 4) return path;
  // The tail takes in whole directories from the right while the result stays within the maximum
  // (never a piece of one: "C:\...ree\file.c" would name a directory "ree" that is not there).
  size_t tail = last;
  for (;;) {
    // For "C:\one\two\three\file.c" and a maximum of 20, taking in "\three" gives 2 + 13 + 4 = 19
    // and is kept; adding "\two" would give 23, so the result is "C:\...\three\file.c".
    const size_t previous = s.rfind('\\', tail - 1);
    // The part replaced must be at least four characters, the length of "\...", or the result
    // could grow longer than the original.
    if (previous == std::string::npos || previous <= first + 3) break;
    if (static_cast<int>(first + (s.size() - previous) + 4) > maxLength) break;
    tail = previous;
  }
  std::string result = s.substr(0, first) + "\\..." + s.substr(tail);
  if (caseMode == 1)
    CharLowerBuffA(&result[0], static_cast<DWORD>(result.size()));
  else if (caseMode == 2)
    CharUpperBuffA(&result[0], static_cast<DWORD>(result.size()));
  path = result.c_str();
  return path;
}

HWND CreateCentredPopup(const char* className, WNDPROC proc, const char* caption, DWORD style, int width,
                        int height, HWND owner, void* param) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  // Registration happens once per class name, so a later call with the same name keeps the first
  // window procedure, whatever proc it passes.
  if (!GetClassInfoA(instance, className, &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
  }
  // These values stand in if the desktop's size cannot be read. On a 1920 by 1080 desktop a 400 by
  // 300 popup lands at 760, 390.
  RECT desk{0, 0, 640, 480};
  GetWindowRect(GetDesktopWindow(), &desk);
  return CreateWindowExA(WS_EX_DLGMODALFRAME, className, caption, style, (desk.right - width) / 2,
                         (desk.bottom - height) / 2, width, height, owner, nullptr, instance, param);
}

void RunPopupModal(HWND dialog, const int* result) {
  MSG msg;
  // The result is tested only between messages, so it should be set by a handler run from this
  // loop. It can still be 0 on return, when the dialog is gone, the program quits or GetMessageA
  // fails.
  while (!*result && IsWindow(dialog)) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (got < 0) return;
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

void NextPopupControl(HWND dialog, WPARAM wp, LPARAM lp) {
  HWND target = nullptr;
  if (LOWORD(lp)) {
    target = reinterpret_cast<HWND>(wp);
  } else {
    // From the dialog's own control that holds the focus (the edit field of a combo box is the
    // combo box's child).
    HWND focus = GetFocus();
    if (focus && !IsChild(dialog, focus)) focus = nullptr;
    while (focus && GetParent(focus) != dialog) focus = GetParent(focus);
    target = GetNextDlgTabItem(dialog, focus, wp != 0);
  }
  if (!target || !IsWindow(target)) return;
  SetFocus(target);
  // The focus is read again because a control may hand it on, as a combo box does to its edit
  // field. Only a control reporting DLGC_HASSETSEL is sent the select-all.
  HWND focus = GetFocus();
  if (focus && (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) SendMessageA(focus, EM_SETSEL, 0, -1);
}

HWND AddChildControl(HWND parent, const char* cls, const char* text, DWORD style, int id, int x, int y, int w,
                     int h) {
  // For a child window the menu argument carries the control's identifier.
  HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  if (HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); c && font)
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return c;
}

void CenterWindowOver(HWND window, HWND over) {
  if (!window) return;
  RECT area{};
  GetWindowRect(over ? over : GetDesktopWindow(), &area);
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  const int x = area.right / 2 - w / 2;
  // On a desktop 1080 high, a window of 300 gets 540 - 150 = 390, then 66 percent of that, 257.
  const int y = ((area.bottom / 2 - h / 2) * 66) / 100;
  MoveWindow(window, x, y, w, h, TRUE);
}

void cDragTracker::Track(HWND window) {
  auto* windows = static_cast<iPlugInWindows*>(GetAppInterface(kIidPlugInWindowsId));
  HWND capture = windows ? windows->GetMainWindow() : nullptr;
  SetCapture(capture ? capture : window);
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  m_start = p;
  m_last = p;
  BeginDrag(p, 0);
  auto* modal = static_cast<iModalState*>(GetAppInterface(kIidModalState));
  // GetKeyState follows the messages this thread has taken, so moves queued before the release are
  // still reported before the loop ends.
  while (GetKeyState(VK_LBUTTON) & 0x8000) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) continue;
    if (msg.message == WM_QUIT) {
      // The program is ending (its main window was closed meanwhile): the drag is given up, and
      // the quit is left for the program's own loop.
      Cancel();
      ReleaseCapture();
      return;
    }
    if (msg.message == WM_MOUSEMOVE) {
      POINT at{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
      // With the capture on the main window, positions arrive in that window's coordinates and
      // must be mapped to those of the tracked window.
      MapWindowPoints(msg.hwnd, window, &at, 1);
      DragMoved(at, 0, 3);
      // DragMoved runs for each move message, DragChanged only when the point differs. m_last is
      // updated after both, so LastPoint still gives the previous point inside them.
      if (at.x != m_last.x || at.y != m_last.y) DragChanged(at, 0, 3);
      m_last = at;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      // Moves and the button release are removed without being dispatched, so the capturing window
      // does not act on them as well.
      PeekMessageA(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
    } else if (modal) {
      modal->PumpOne();
    } else if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // The end point is that of the last move, or the start point when there was none.
  EndDrag(m_last, 0);
  ReleaseCapture();
}

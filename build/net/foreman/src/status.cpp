// The client window and the status display: the window that receives the build command and, while
// a distributed build runs, shows one box per machine (the local machine first, then the servers
// in the order they first report) with a Cancel button.
#include <windows.h>

#include <cstring>

#include "foreman_internal.h"

namespace foreman {

namespace {

// Runs one popup window that takes the build commands and shows a grid of machine boxes. Machine
// text goes through RedrawBox, which stores four lines in `shown` and marks the changed bands;
// BoxProc later paints from `shown` alone. The window, its font, its button and the box handles
// belong to the Client, and WM_DESTROY clears them so that EnsureWindow can build everything
// again. EnsureWindow has to succeed before PlaceBox, because a box is a child of `c.window`.
// ResetDisplay prepares a build, after which AddServerBox gives servers their places.
constexpr char kClientClass[] = "FanoutClient";
constexpr char kBoxClass[] = "FanoutBox";
constexpr char kCaption[] = "Vantorixland C++Fanout";
constexpr int kWidth = 478;
constexpr int kHeight = 420;
constexpr int kBoxWidth = 126;
constexpr int kBoxHeight = 105;
constexpr int kColumns[3] = {25, 176, 327};
constexpr int kRows[3] = {20, 145, 270};
// Tops of the four text lines, 18 pixels apart; RedrawBox uses the same 18 as the height of the
// band it repaints.
constexpr int kLineY[4] = {8, 26, 44, 62};
constexpr int kStatusBitmap = 101;

// Looks up the module that contains this function's own address, so the window classes and the
// bitmap come from the right module even when that is a DLL. The reference count stays unchanged,
// so no FreeLibrary is owed. The result is cached in the Client.
HINSTANCE ModuleInstance() {
  Client& c = TheClient();
  if (c.instance) return c.instance;
  HMODULE self = nullptr;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&ModuleInstance), &self))
    c.instance = self;
  else
    c.instance = GetModuleHandleA(nullptr);
  return c.instance;
}

std::string BaseName(const std::string& path) {
  // The colon counts as a separator too, so "C:A.CPP" gives "A.CPP".
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    Client& c = TheClient();
    if (c.boxBitmap) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, c.boxBitmap);
      BitBlt(dc, 0, 0, kBoxWidth, kBoxHeight, mem, 0, 0, SRCCOPY);
      // The bitmap must be out of the memory DC before the DC is deleted; it belongs to the Client
      // and serves all boxes.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    // Null until PlaceBox has stored the machine; a box painted without one shows just the
    // background.
    auto* m = reinterpret_cast<Machine*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (m) {
      SetBkColor(dc, RGB(192, 192, 192));
      SetBkMode(dc, OPAQUE);
      SetTextColor(dc, RGB(0, 0, 0));
      HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
      for (int i = 0; i < 4; ++i) {
        const std::string& line = m->shown[i];
        if (!line.empty()) TextOutA(dc, 10, kLineY[i], line.c_str(), static_cast<int>(line.size()));
      }
      SelectObject(dc, oldFont);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Client& c = TheClient();
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        // The Cancel button was created with kCmdCancel as its child id, so a click arrives here
        // like a sent command.
        case kCmdCancel: Cancel(c); return 0;
        case kCmdBuild: RunBuild(c); return 0;
        case kCmdEndWithoutBuild: EndWithoutBuild(c); return 0;
        default: break;
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      HBRUSH fill = CreateSolidBrush(RGB(255, 255, 64));
      FillRect(dc, &r, fill);
      DeleteObject(fill);
      HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
      HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
      HGDIOBJ old = SelectObject(dc, white);
      // White runs up the left edge and along the top, then grey runs down the right edge and back
      // along the bottom, which gives a raised border.
      MoveToEx(dc, 0, r.bottom - 1, nullptr);
      LineTo(dc, 0, 0);
      LineTo(dc, r.right - 1, 0);
      SelectObject(dc, grey);
      LineTo(dc, r.right - 1, r.bottom - 1);
      LineTo(dc, 0, r.bottom - 1);
      SelectObject(dc, old);
      DeleteObject(white);
      DeleteObject(grey);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE: return 0;  // closed only by the client itself
    case WM_DESTROY:
      if (c.preloadMake) FreeLibrary(c.preloadMake);
      if (c.preloadShell) FreeLibrary(c.preloadShell);
      c.preloadMake = c.preloadShell = nullptr;
      if (c.buttonFont) DeleteObject(c.buttonFont);
      c.buttonFont = nullptr;
      // The boxes are child windows and go down with this one, so their handles must not be used
      // again. The bitmap is kept for the next window.
      for (auto& m : c.machines) m->box = nullptr;
      c.window = nullptr;
      c.cancelButton = nullptr;
      return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Creates the machine's box if it has none. Slots fill row by row: index 4 gives column 1 and row
// 1, so x = 176 and y = 145. Index 9 and above share slot 8 but stay hidden.
void PlaceBox(Client& c, Machine& m) {
  int index = m.boxIndex;
  bool visible = index <= 8;  // the ninth server and later get a box that is never shown
  int slot = visible ? index : 8;
  int x = kColumns[slot % 3];
  int y = kRows[slot / 3];
  if (!m.box) {
    m.box = CreateWindowExA(0, kBoxClass, "", WS_CHILD | (visible ? WS_VISIBLE : 0), x, y, kBoxWidth, kBoxHeight,
                            c.window, nullptr, ModuleInstance(), nullptr);
    // The box holds a bare pointer to the machine, so the box must be destroyed before the machine
    // is; ResetDisplay keeps that order.
    if (m.box) SetWindowLongPtrA(m.box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m));
  }
}

}  // namespace

// Does nothing if the window exists. If creation fails, `c.window` stays null, and the other
// display functions test for that.
void EnsureWindow(Client& c) {
  if (c.window) return;
  HINSTANCE inst = ModuleInstance();
  WNDCLASSA wc{};
  // Window classes outlive the window, so a second window finds them registered; both classes are
  // registered together.
  if (!GetClassInfoA(inst, kClientClass, &wc)) {
    wc = WNDCLASSA{};
    wc.lpfnWndProc = &ClientProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kClientClass;
    RegisterClassA(&wc);
    WNDCLASSA box{};
    box.lpfnWndProc = &BoxProc;
    box.hInstance = inst;
    box.lpszClassName = kBoxClass;
    RegisterClassA(&box);
  }
  int caption = GetSystemMetrics(SM_CYCAPTION);
  int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - (kHeight + caption)) / 2;
  c.window = CreateWindowExA(0, kClientClass, kCaption, WS_POPUP | WS_CAPTION | WS_VSCROLL, x, y, kWidth,
                             kHeight + caption, nullptr, nullptr, inst, nullptr);
  if (!c.window) return;
  if (!c.boxBitmap) c.boxBitmap = LoadBitmapA(inst, MAKEINTRESOURCEA(kStatusBitmap));
  c.buttonFont = CreateFontA(8, 8, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, "Peerline8X8");
  // Created without WS_VISIBLE; ShowStatusWindow reveals it.
  c.cancelButton = CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | BS_PUSHBUTTON, (kWidth - 70) / 2, 370, 70, 20,
                                   c.window, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kCmdCancel)), inst, nullptr);
  if (c.cancelButton && c.buttonFont) SendMessageA(c.cancelButton, WM_SETFONT, reinterpret_cast<WPARAM>(c.buttonFont), 0);
}

// Returns the display to the first machine alone and zeroes the counts for a new build.
void ResetDisplay(Client& c) {
  EnsureWindow(c);
  Machine& local = Local(c);
  while (c.machines.size() > 1) {
    Machine& m = *c.machines.back();
    if (m.box) DestroyWindow(m.box);
    // Cleared before pop_back so that `current` does not point at a removed machine.
    if (c.current == &m) c.current = nullptr;
    c.machines.pop_back();
  }
  c.serverBoxes = 0;
  if (c.window) PlaceBox(c, local);
  // Copied here once; ShowOnce and RedrawBox go by this copy for the build.
  c.windowMode = c.distributing;
  c.shownOnce = false;
  for (auto& m : c.machines) {
    m->targetErrors = m->targetWarnings = m->errorTotal = m->warningTotal = 0;
    m->fileLines = m->lineTotal = 0;
    m->statusSent = false;
  }
  RedrawBox(c, local);
}

void ShowStatusWindow(Client& c) {
  if (!c.window) return;
  c.shownOnce = true;
  // Shows the window without taking the focus from the program the user is working in.
  ShowWindow(c.window, SW_SHOWNOACTIVATE);
  if (c.cancelButton) ShowWindow(c.cancelButton, SW_SHOW);
  UpdateWindow(c.window);
}

void HideStatusWindow(Client& c) {
  if (c.window) ShowWindow(c.window, SW_HIDE);
}

// OnTarget calls this repeatedly. `shownOnce` stays set after HideStatusWindow, so a hidden window
// does not come back this way until ResetDisplay clears the flag.
void ShowOnce(Client& c) {
  if (!c.windowMode || c.shownOnce) return;
  ShowStatusWindow(c);
}

void RedrawBox(Client& c, Machine& m) {
  std::string lines[4];
  if (m.boxIndex == 0) {
    lines[0] = m.activity;
    lines[1] = BaseName(m.mainFile);
    lines[2] = BaseName(m.currentFile);
    // A count of -1 leaves the line blank, while 0 is shown as "0".
    lines[3] = m.fileLines == -1 ? std::string() : std::to_string(m.fileLines);
  } else {
    lines[0] = m.name;
    lines[1] = m.activity;
    lines[2] = BaseName(m.mainFile);
    lines[3] = BaseName(m.currentFile);
  }
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    if (lines[i] != m.shown[i]) {
      // Stored even when there is no box or it is hidden, so a box created later paints the
      // current text.
      m.shown[i] = lines[i];
      changed = true;
      if (m.box && c.windowMode && m.boxIndex <= 8) {
        RECT r{0, kLineY[i], kBoxWidth, kLineY[i] + 18};
        InvalidateRect(m.box, &r, FALSE);
      }
    }
  }
  // Paints at once instead of waiting for the message loop to reach WM_PAINT.
  if (changed && m.box && c.windowMode && m.boxIndex <= 8) UpdateWindow(m.box);
}

void AddServerBox(Client& c, Machine& m) {
  // Index 0 is the local machine, so the first server gets 1. The number is used up even when
  // there is no window.
  m.boxIndex = ++c.serverBoxes;
  if (!c.window) return;
  PlaceBox(c, m);
  RedrawBox(c, m);
  if (!c.quiet) ShowStatusWindow(c);
}

}  // namespace foreman

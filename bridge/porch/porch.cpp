// The start-up launcher: the logo shown at once, then the main program started (see porch.h).
#include "porch.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "crest.h"
#include "pf/cmdline.h"

namespace porch {

namespace {

// Shows the logo window, starts the main program and ends once the logo is gone. Run fills one
// sLogo through ChooseLogo, hands its address to CreateLogoWindow and posts kStartMessage, so the
// launch happens inside the message loop, in OnStart. LogoProc reaches the sLogo through the
// window's user data, paints from it and frees its GDI objects on WM_DESTROY, which also posts the
// quit message that ends the loop. g_directory must be set before the loop runs, as OnStart reads
// it to find the main program.
std::string g_directory;

// The library is looked up once, on the first call, and the answer is kept even when it is null,
// so a failed load is not tried again.
HMODULE Crest() {
  static HMODULE crest = [] {
    HMODULE h = GetModuleHandleA("crest");
    return h ? h : LoadLibraryA("crest.DLL");
  }();
  return crest;
}

// LineTo leaves out its end point, so the top right corner is left to the dark pen, which starts
// there and then also overdraws the bottom left one. The last line aims at x - 1 so that column x
// is still drawn.
void FrameLines(HDC dc, int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  HPEN light = CreatePen(PS_SOLID, 1, topLeft), dark = CreatePen(PS_SOLID, 1, bottomRight);
  HGDIOBJ old = SelectObject(dc, light);
  MoveToEx(dc, x, y + cy - 1, nullptr);
  LineTo(dc, x, y);
  LineTo(dc, x + cx - 1, y);
  SelectObject(dc, dark);
  LineTo(dc, x + cx - 1, y + cy - 1);
  LineTo(dc, x - 1, y + cy - 1);
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(dark);
}

void Paint(HWND hwnd, HDC dc, const sLogo& logo) {
  SetBkMode(dc, TRANSPARENT);
  if (logo.pictureMode) {
    // Realizing the palette before the copy lets GDI map the picture's colours through it on a
    // 256-colour screen. The old one is put back so that the logo's palette is free to be deleted
    // later.
    HPALETTE old = logo.palette ? SelectPalette(dc, logo.palette, FALSE) : nullptr;
    if (logo.palette) RealizePalette(dc);
    StretchDIBits(dc, 4, 4, logo.width, logo.height, 0, 0, logo.width, logo.height, logo.dib.bits.data(), logo.dib.Info(),
                  DIB_RGB_COLORS, SRCCOPY);
    if (old) SelectPalette(dc, old, FALSE);
  } else if (logo.memory) {
    BitBlt(dc, 4, 4, logo.width, logo.height, logo.memory, 0, 0, SRCCOPY);
  }
  FrameLines(dc, 0, 0, logo.width + 8, logo.height + 8, RGB(255, 255, 255), RGB(128, 128, 128));
  FrameLines(dc, 3, 3, logo.width + 2, logo.height + 2, RGB(128, 128, 128), RGB(255, 255, 255));
  HFONT font = CreateFontA(11, 7, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS, "Small Fonts");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 0));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  int h = tm.tmHeight + tm.tmExternalLeading + 1;
  RECT client{};
  GetClientRect(hwnd, &client);
  static const char* const kNotice[2] = {"Copyright (c) Peerline Software", "All rights reserved."};
  // The tops are measured up from the picture's lower edge in line heights: with a height of 150
  // and h = 12 they are 154 - 33 = 121 and 154 - 23 = 131.
  const int tops[2] = {logo.height + 4 - static_cast<int>(std::lround(2.78 * h)),
                       logo.height + 4 - static_cast<int>(std::lround(1.93 * h))};
  for (int i = 0; i < 2; ++i) {
    SIZE size{};
    int n = static_cast<int>(std::strlen(kNotice[i]));
    GetTextExtentPoint32A(dc, kNotice[i], n, &size);
    TextOutA(dc, (client.right - size.cx) / 2, tops[i], kNotice[i], n);
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

void OnStart(HWND hwnd, sLogo& logo) {
  if (HWND running = FindWindowA(kMainClass, nullptr)) {
    ShowWindow(running, SW_RESTORE);
    BringWindowToTop(running);
    SetForegroundWindow(running);
    DestroyWindow(hwnd);
    return;
  }
  // Stays 0 when the directory is unknown, which the test below reports as a failed load.
  UINT result = 0;
  if (!g_directory.empty()) {
    HANDLE thread = GetCurrentThread();
    SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
    result = StartMainProgram(g_directory, hwnd, logo.arguments);
    SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
  }
  // Hidden first, so that the logo does not stay on screen while the message box waits for its
  // answer.
  ShowWindow(hwnd, SW_HIDE);
  if (result <= 31) {
    char text[64];
    if (result == 8)
      std::snprintf(text, sizeof text, "Insufficient memory to load Kelm.");
    else
      std::snprintf(text, sizeof text, "Kelm load failed (0x%X).", result);
    MessageBoxA(nullptr, text, ProductCaption(), MB_OK | MB_ICONSTOP);
  }
  DestroyWindow(hwnd);
}

LRESULT CALLBACK LogoProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null for the messages that arrive before WM_CREATE has stored the pointer, hence the checks in
  // the cases below.
  sLogo* logo = reinterpret_cast<sLogo*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_CREATE: {
      logo = static_cast<sLogo*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(logo));
      if (logo && !logo->pictureMode && logo->bitmap) {
        HDC dc = GetDC(hwnd);
        logo->memory = CreateCompatibleDC(dc);
        ReleaseDC(hwnd, dc);
        logo->oldBitmap = SelectObject(logo->memory, logo->bitmap);
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (logo) Paint(hwnd, dc, *logo);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case kStartMessage:
      if (logo) OnStart(hwnd, *logo);
      return 0;
    case WM_DESTROY:
      if (logo) {
        if (logo->pictureMode) {
          logo->dib = sDib();
          if (logo->palette) DeleteObject(logo->palette);
          logo->palette = nullptr;
        } else if (logo->memory) {
          // The bitmap has to be selected out of the memory DC before it can be deleted.
          SelectObject(logo->memory, logo->oldBitmap);
          DeleteObject(logo->bitmap);
          DeleteDC(logo->memory);
          logo->memory = nullptr;
          logo->bitmap = nullptr;
        }
      }
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

HPALETTE PaletteOf(const sDib& dib) {
  if (dib.colors <= 0) return nullptr;
  std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<std::size_t>(dib.colors));
  auto* pal = reinterpret_cast<LOGPALETTE*>(block.data());
  pal->palVersion = 0x300;
  pal->palNumEntries = static_cast<WORD>(dib.colors);
  // RGBQUAD stores blue first and PALETTEENTRY red first, so the entries are copied field by
  // field.
  const RGBQUAD* quads = dib.Info()->bmiColors;
  for (int i = 0; i < dib.colors; ++i) {
    pal->palPalEntry[i].peRed = quads[i].rgbRed;
    pal->palPalEntry[i].peGreen = quads[i].rgbGreen;
    pal->palPalEntry[i].peBlue = quads[i].rgbBlue;
    pal->palPalEntry[i].peFlags = 0;
  }
  return CreatePalette(pal);
}

}  // namespace

std::string LauncherDirectory() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return {};
  std::string p(path, n);
  std::size_t slash = p.find_last_of('\\');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

const char* ProductCaption() {
  HMODULE crest = Crest();
  auto caption = crest ? reinterpret_cast<CrestCaptionProc>(GetProcAddress(crest, MAKEINTRESOURCEA(kCrestGetProductCaption))) : nullptr;
  return caption ? caption() : "";
}

bool ChooseLogo(const std::string& directory, int bitsPerPixel, sLogo& logo) {
  logo.pictureMode = false;
  if (bitsPerPixel > 4 && !directory.empty()) {
    std::string file = directory + kPictureFile;
    if (LoadDibFile(file.c_str(), logo.dib)) {
      logo.pictureMode = true;
      logo.palette = PaletteOf(logo.dib);
      logo.width = logo.dib.width;
      logo.height = logo.dib.height;
      return true;
    }
  }
  HMODULE crest = Crest();
  logo.bitmap = crest ? LoadBitmapA(crest, "IDELOGO") : nullptr;
  if (!logo.bitmap) return false;
  BITMAP bm{};
  GetObjectA(logo.bitmap, sizeof bm, &bm);
  logo.width = bm.bmWidth;
  logo.height = bm.bmHeight;
  return true;
}

HWND CreateLogoWindow(sLogo* logo) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = LogoProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = kLogoClass;
  // The class may be left from an earlier window in the same process, so that error is accepted.
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  int w = logo->width + 7, h = logo->height + 7;
  RECT desk{};
  GetClientRect(GetDesktopWindow(), &desk);
  int x = desk.left + (desk.right - desk.left - w) / 2, y = desk.top + (desk.bottom - desk.top - h) / 2;
  HWND hwnd = CreateWindowExA(0, kLogoClass, ProductCaption(), WS_POPUP, x, y, w, h, nullptr, nullptr, wc.hInstance, logo);
  if (!hwnd) return nullptr;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  // Paints at once: Run's loop takes the posted start message before any WM_PAINT, and OnStart
  // then blocks until the main program is idle.
  UpdateWindow(hwnd);
  SetFocus(hwnd);
  return hwnd;
}

UINT StartMainProgram(const std::string& directory, HWND logoWindow, const std::vector<std::string>& arguments) {
  std::string program = directory + kMainProgram;
  // The handle is passed in decimal and cut to 32 bits, which loses nothing, since Windows keeps
  // only 32 significant bits in window handles.
  std::vector<std::string> argv = {program,
                                   "/NOLOGO:" + std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(logoWindow)))};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::string line = pf::JoinCommandLine(argv);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi{};
  if (CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    // The logo stays up until the main program waits for its first input (or ends).
    WaitForInputIdle(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 33;
  }
  DWORD error = GetLastError();
  // Both memory errors, 8 and 14, become 8, which OnStart words specially. Codes above 31, such as
  // 193 for a bad executable, become 0 so that they are not taken for success.
  if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) return 8;
  if (error == 0 || error > 31) return 0;
  return static_cast<UINT>(error);
}

int Run(HINSTANCE) {
  DWORD version = GetVersion();
  // Without the top bit the system is NT; with it, the next bit tells Windows 95 (set) from Win32s
  // (clear), so the values from 0x80000000 to 0xBFFFFFFF are refused.
  if ((version & 0x80000000u) && version < 0xC0000000u) {
    char text[128];
    std::snprintf(text, sizeof text, "%s requires Windows NT or Windows 95.", ProductCaption());
    MessageBoxA(nullptr, text, ProductCaption(), MB_OK | MB_ICONSTOP);
    return 0;
  }
  g_directory = LauncherDirectory();
  // Static because the window keeps a pointer to it for as long as it lives.
  static sLogo logo;
  HDC screen = GetDC(nullptr);
  // Planar screens report one bit per pixel on several planes, so 1 * 4 gives 4 bits, or 16
  // colours.
  int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  if (!ChooseLogo(g_directory, bits, logo)) return 0;
  std::vector<std::string> args = pf::SplitCommandLine(GetCommandLineA());
  if (!args.empty()) args.erase(args.begin());
  logo.arguments = args;
  HWND hwnd = CreateLogoWindow(&logo);
  if (!hwnd) return 0;
  PostMessageA(hwnd, kStartMessage, 0, 0);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace porch

// Animation controls ("SysAnimate32"). There is no video decoder: ACM_OPEN reads the clip's main
// header (frame count, frame interval, picture size) from an "AVI" resource or a file, and the
// control plays through the frames on a timer, painting its frame and a placeholder that shows
// the frame number. ACN_START and ACN_STOP go to the parent in WM_COMMAND.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "commctl_init.h"

namespace {

using namespace pf::cc1;

// Runs one window class whose procedure, AnimateProc, turns messages into calls that work on the
// window's Animate object. Open fills a Clip through ParseAvi, Play sets the frame range and
// starts the timer, Tick steps through the range, and Paint draws from the current state alone.
// Open and Play both call Stop, so a run is closed before another begins. Command reports to the
// parent by a synchronous message; the parent may destroy the control inside it, and the object
// survives until the outermost AnimateProc call returns.
constexpr UINT_PTR kFrameTimer = 1;

struct Clip {
  DWORD frames = 0, usPerFrame = 0, width = 0, height = 0;
};

struct Animate {
  HWND hwnd = nullptr;
  bool open = false;
  Clip clip;
  bool playing = false;
  // Frames count from 0, and both from and to are included. repeat is the number of passes left,
  // with -1 for no end.
  int frame = 0, from = 0, to = 0, repeat = 0;
};

DWORD Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// "RIFF" size "AVI " then chunks; the main header "avih" sits in the "hdrl" list.
bool ParseAvi(const BYTE* d, size_t n, Clip* out) {
  if (n < 12 || memcmp(d, "RIFF", 4) != 0 || memcmp(d + 8, "AVI ", 4) != 0) return false;
  for (size_t at = 12; at + 8 <= n;) {
    DWORD size = Le32(d + at + 4);
    if (memcmp(d + at, "LIST", 4) == 0 && at + 12 <= n && memcmp(d + at + 8, "hdrl", 4) == 0) {
      size_t p = at + 12;
      // The 8 skips the chunk's name and size; 40 is as far as the fields used here reach, since
      // the height takes bytes 36 to 39.
      if (p + 8 + 40 <= n && memcmp(d + p, "avih", 4) == 0) {
        const BYTE* h = d + p + 8;
        out->usPerFrame = Le32(h);
        out->frames = Le32(h + 16);
        out->width = Le32(h + 32);
        out->height = Le32(h + 36);
        return out->frames > 0;
      }
      return false;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

void Command(Animate& a, WORD code) {
  HWND parent = GetParent(a.hwnd);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(a.hwnd), code), reinterpret_cast<LPARAM>(a.hwnd));
}

void Stop(Animate& a) {
  if (!a.playing) return;
  // Cleared before the parent is told, so an ACM_STOP sent from its ACN_STOP handler returns at
  // once and sends no second ACN_STOP.
  a.playing = false;
  KillTimer(a.hwnd, kFrameTimer);
  Command(a, ACN_STOP);
}

bool Play(Animate& a, int repeat, int from, int to) {
  if (!a.open) return FALSE;
  int last = static_cast<int>(a.clip.frames) - 1;
  // A negative end means the last frame. In a clip of 3, a range of 0 to -1 becomes 0 to 2, while
  // 5 to 9 is cut to 5 to 2 and refused. A refusal leaves a running playback alone.
  if (to < 0 || to > last) to = last;
  if (from < 0 || from > to) return FALSE;
  Stop(a);
  a.from = from;
  a.to = to;
  a.frame = from;
  a.repeat = repeat;
  InvalidateRect(a.hwnd, nullptr, TRUE);
  if (from == to && repeat == 1) return TRUE;  // a seek: shown, nothing played
  a.playing = true;
  Command(a, ACN_START);
  UINT ms = std::max<UINT>(1, a.clip.usPerFrame / 1000);
  SetTimer(a.hwnd, kFrameTimer, ms ? ms : 66, nullptr);
  return TRUE;
}

void Tick(Animate& a) {
  if (!a.playing) return;
  // With range 0 to 2 and repeat 2 the ticks show frames 1, 2, 0, 1, 2, and the sixth stops on
  // frame 2. A repeat of 0 also plays one pass, as it drops to -1 only after the test for endless
  // play.
  if (a.frame < a.to) {
    ++a.frame;
  } else if (a.repeat == -1 || --a.repeat > 0) {
    a.frame = a.from;
  } else {
    Stop(a);
  }
  InvalidateRect(a.hwnd, nullptr, TRUE);
}

bool Open(Animate& a, HINSTANCE hi, LPCSTR name) {
  Stop(a);
  a.open = false;
  a.clip = Clip{};
  InvalidateRect(a.hwnd, nullptr, TRUE);
  if (!name) return TRUE;  // closing
  std::vector<BYTE> bytes;
  HRSRC r = FindResourceA(reinterpret_cast<HMODULE>(hi ? hi : nullptr), name, "AVI");
  if (r) {
    HGLOBAL g = LoadResource(reinterpret_cast<HMODULE>(hi), r);
    auto* p = static_cast<const BYTE*>(LockResource(g));
    if (p) bytes.assign(p, p + SizeofResource(reinterpret_cast<HMODULE>(hi), r));
  } else if (!IS_INTRESOURCE(name)) {
    HANDLE f = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      // A single read of at most 4096 bytes: in a file the main header has to lie within them.
      BYTE buf[4096];
      DWORD got = 0;
      if (ReadFile(f, buf, sizeof buf, &got, nullptr)) bytes.assign(buf, buf + got);
      CloseHandle(f);
    }
  }
  if (bytes.empty() || !ParseAvi(bytes.data(), bytes.size(), &a.clip)) return FALSE;
  a.open = true;
  a.frame = 0;
  if (!(GetWindowLongA(a.hwnd, GWL_STYLE) & ACS_CENTER) && a.clip.width && a.clip.height)
    SetWindowPos(a.hwnd, nullptr, 0, 0, static_cast<int>(a.clip.width), static_cast<int>(a.clip.height),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (GetWindowLongA(a.hwnd, GWL_STYLE) & ACS_AUTOPLAY) Play(a, -1, 0, -1);
  return TRUE;
}

void Paint(Animate& a, HDC dc) {
  RECT cr;
  GetClientRect(a.hwnd, &cr);
  FillSys(dc, cr, COLOR_BTNFACE);
  if (!a.open) return;
  int w = std::min<int>(static_cast<int>(a.clip.width), cr.right), h = std::min<int>(static_cast<int>(a.clip.height), cr.bottom);
  if (w <= 0 || h <= 0) w = cr.right, h = cr.bottom;
  // Centres the picture: 32 x 24 in a client area of 100 x 100 starts at 34, 38.
  RECT pic{(cr.right - w) / 2, (cr.bottom - h) / 2, 0, 0};
  pic.right = pic.left + w;
  pic.bottom = pic.top + h;
  FillSys(dc, pic, COLOR_WINDOW);
  FrameRect(dc, &pic, GetSysColorBrush(COLOR_WINDOWFRAME));
  std::string label = std::to_string(a.frame + 1) + "/" + std::to_string(a.clip.frames);
  DrawSysText(dc, nullptr, label, pic, DT_CENTER | DT_VCENTER | DT_SINGLELINE, COLOR_WINDOWTEXT);
}

LRESULT CALLBACK AnimateProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto a = Attach<Animate>(hwnd, msg);
  if (!a) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    // The Held in a still counts this call, so Detach only marks the state for deletion and it is
    // freed on return.
    case WM_NCDESTROY: Detach<Animate>(hwnd); return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_DESTROY: KillTimer(hwnd, kFrameTimer); a->playing = false; break;
    case WM_TIMER: if (wp == kFrameTimer) Tick(*a); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Painted(hwnd, [&](HDC dc) { Paint(*a, dc); });
    case ACM_OPENA: return Open(*a, reinterpret_cast<HINSTANCE>(wp), reinterpret_cast<LPCSTR>(lp));
    case ACM_PLAY:
      return Play(*a, static_cast<int>(static_cast<UINT>(wp)), static_cast<short>(LOWORD(lp)),
                  static_cast<short>(HIWORD(lp)));
    case ACM_STOP: Stop(*a); return TRUE;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

namespace pf::cc1 {
void RegisterAnimate() { RegisterControlClass(ANIMATE_CLASSA, AnimateProc); }
}  // namespace pf::cc1

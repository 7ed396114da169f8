// View fonts (see viewfonts.h).
#include "viewfonts.h"

#include <algorithm>
#include <cstring>

#include "classwin.h"
#include "cmdbox.h"
#include "viewkinds.h"
#include "viewpaint.h"
#include "viewscroll.h"

namespace atrium::ViewFonts {
namespace {

const FontSpec kVfSpecs[kViewFontCount] = {
    {"Peerline4X6", 6, 4, FW_NORMAL},   {"Peerline8X8", 8, 8, FW_NORMAL},   {"Peerline8X10", 10, 8, FW_NORMAL},
    {"Peerline10X14", 14, 10, FW_NORMAL}, {"Peerline12X16", 16, 12, FW_NORMAL}, {"Peerline8X8", 8, 8, FW_BOLD},
};

std::string g_vfPath;

std::string VfProgramDirectory() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p(path, n);
  size_t slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

}  // namespace

const FontSpec& Spec(int slot) { return kVfSpecs[std::clamp(slot, 0, kViewFontCount - 1)]; }

std::string Load(HWND window, ViewFontEntry table[kViewFontCount]) {
  std::string candidate = VfProgramDirectory() + "QOVFONTS.FON";
  g_vfPath.clear();
  if (GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) {
    g_vfPath = candidate;
    if (LOWORD(AddFontResourceA(g_vfPath.c_str())) != 0)
      SendMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
  }
  HDC dc = GetDC(window);
  for (int slot = 0; slot < kViewFontCount; ++slot) {
    const FontSpec& s = kVfSpecs[slot];
    LOGFONTA lf{};
    lf.lfHeight = s.height;
    lf.lfWidth = s.width;
    lf.lfWeight = s.weight;
    lf.lfPitchAndFamily = 0x31;
    std::strncpy(lf.lfFaceName, s.face, 31);
    HFONT font = CreateFontIndirectA(&lf);
    table[slot].font = font;
    HGDIOBJ old = dc && font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    if (dc && font && GetTextMetricsA(dc, &tm)) {
      table[slot].descent = static_cast<int16_t>(tm.tmDescent);
      table[slot].averageWidth = static_cast<int16_t>(tm.tmAveCharWidth);
      table[slot].lineHeight = static_cast<int16_t>(tm.tmHeight + tm.tmExternalLeading + 1);
    } else {
      table[slot].descent = 0;
      table[slot].averageWidth = static_cast<int16_t>(s.width);
      table[slot].lineHeight = static_cast<int16_t>(s.height + 1);
    }
    if (old) SelectObject(dc, old);
  }
  if (dc) ReleaseDC(window, dc);
  return g_vfPath;
}

void Free(ViewFontEntry table[kViewFontCount]) {
  for (int slot = 0; slot < kViewFontCount; ++slot) {
    if (table[slot].font) DeleteObject(table[slot].font);
    table[slot].font = nullptr;
  }
  if (!g_vfPath.empty() && RemoveFontResourceA(g_vfPath.c_str())) SendMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
  g_vfPath.clear();
}

int TextHeightAfterMove(int height, int oldTop, int newTop) {
  if (newTop < oldTop) return height + (oldTop - newTop);
  return std::max(0, height - (newTop - oldTop));
}

bool SetViewFont(HWND view, int slot) {
  ViewRec* rec = ViewKinds::GetViewRec(view);
  if (!rec || !rec->placement || rec->kind == 24 || slot < 0 || slot > 4) return false;
  rec->placement->fontSlot = static_cast<BYTE>(slot);
  if (rec->kind == CmdBox::kKind) {
    // The command-line box lays out its lines in the font itself.
    CmdBox::FitToFont();
    return true;
  }
  if (rec->kind == ClassWin::kKindBrowser) {
    // So does the class browser, for its list and its hierarchy.
    ClassWin::FontChanged();
    return true;
  }
  RECT client;
  GetClientRect(view, &client);
  ViewWin::OnSizeMove(view, IsIconic(view) != 0, true, client.right, client.bottom);
  InvalidateRect(view, nullptr, TRUE);
  return true;
}

void SetControlFont(HWND view, HWND control, int characters, bool redraw) {
  if (!control) return;
  const ViewPaint::FontMetrics m = ViewPaint::MetricsOf(view);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(m.font), redraw ? TRUE : FALSE);
  SendMessageA(control, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(characters * m.charWidth), 0);
}

}  // namespace atrium::ViewFonts

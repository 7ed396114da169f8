// View fonts (see viewfonts.h).
#include "viewfonts.h"

#include <algorithm>
#include <cstring>

#include "classwin.h"
#include "liaison.h"
#include "dbg/kernel.h"
#include "cmdbox.h"
#include "viewkinds.h"
#include "viewpaint.h"
#include "viewcmdtable.h"
#include "viewscroll.h"
#include "scrolling.h"

namespace atrium::ViewFonts {
namespace {

const FontSpec kVfSpecs[kViewFontCount] = {
    {"Peerline4X6", 6, 4, FW_NORMAL},   {"Peerline8X8", 8, 8, FW_NORMAL},   {"Peerline8X10", 10, 8, FW_NORMAL},
    {"Peerline10X14", 14, 10, FW_NORMAL}, {"Peerline12X16", 16, 12, FW_NORMAL}, {"Peerline8X8", 8, 8, FW_BOLD},
};

std::string g_vfPath;

constexpr char kVfFileName[] = "QOVFONTS.FON";
constexpr size_t kVfPathLimit = 79;

// The font file along the DPATH folders, then in the program's folder, then along the PATH
// folders (never the current folder first: a file of that name there is not the environment's),
// with the debugger's log line for the search; ".\\" and the name when it is found nowhere.
// The font file in one of the folders of a ';'-separated environment variable (the debugger's
// search lists try the current folder first; this one does not).
std::string VfAlong(const char* variable) {
  char list[4096] = {};
  const DWORD n = GetEnvironmentVariableA(variable, list, sizeof list);
  if (n == 0 || n >= sizeof list) return {};
  std::string rest = list;
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find(';', start);
    if (end == std::string::npos) end = rest.size();
    std::string dir = rest.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    if (dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
    const std::string candidate = dir + kVfFileName;
    if (candidate.size() <= kVfPathLimit && GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES)
      return candidate;
  }
  return {};
}

std::string VfFindFontFile() {
  static const char kLabel[] = "Full name of font file (QOVFONTS.FON)";
  std::string path = VfAlong("DPATH");
  if (path.empty()) {
    char self[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    std::string dir(self, n);
    const size_t cut = dir.find_last_of("\\/");
    const std::string candidate = cut == std::string::npos ? std::string() : dir.substr(0, cut + 1) + kVfFileName;
    if (!candidate.empty() && candidate.size() <= kVfPathLimit &&
        GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES)
      path = candidate;
  }
  if (path.empty()) path = VfAlong("PATH");
  if (dbg::TargetOps.putChar) {
    Kernel::WriteString(2, "-- ");
    Kernel::WriteString(static_cast<int>(sizeof kLabel) - 2, kLabel);
    Kernel::WriteString(2, " : ");
    if (!path.empty())
      Kernel::WriteString(static_cast<int>(path.size()) - 1, path.c_str());
    else
      Kernel::WriteString(13, "File not found");
    Kernel::WriteLn();
  }
  return path.empty() ? std::string(".\\") + kVfFileName : path;
}

}  // namespace

const FontSpec& Spec(int slot) { return kVfSpecs[std::clamp(slot, 0, kViewFontCount - 1)]; }

std::string Load(HWND window, ViewFontEntry table[kViewFontCount]) {
  g_vfPath = VfFindFontFile();
  if (LOWORD(AddFontResourceA(g_vfPath.c_str())) != 0) SendMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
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

HWND CreateErrorView(void* windowDescription) { return ::CreateErrorView(windowDescription); }
void UpdateErrorViewFonts() { ::UpdateErrorViewFonts(); }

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
  if (rec->kind == kErrorViewKind) {
    // The editor's error view takes the fonts itself.
    UpdateErrorViewFonts();
    return true;
  }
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
  // The header above the text grows and shrinks with the font: the text area takes the
  // difference (never below no height).
  const int oldTop = rec->textTop;
  const int newTop = ViewScroll::TextTop(ViewPaint::MetricsOf(view).lineHeight) + 1;
  rec->textTop = static_cast<int16_t>(newTop);
  rec->textHeight = static_cast<int16_t>(TextHeightAfterMove(rec->textHeight, oldTop, newTop));
  // The shown lines follow the new line height; the whole view is drawn again and the pending
  // display request carried out.
  ViewWin::EnsureVisibleProc(rec);
  ViewWin::ComputeScrollRanges(view);
  InvalidateRect(view, nullptr, TRUE);
  ViewMgr::FlushAndUpdate();
  return true;
}

void SetControlFont(HWND view, HWND control, int characters, bool redraw) {
  if (!control) return;
  const ViewPaint::FontMetrics m = ViewPaint::MetricsOf(view);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(m.font), redraw ? TRUE : FALSE);
  SendMessageA(control, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(characters * m.charWidth), 0);
}

}  // namespace atrium::ViewFonts

// Main window caption and status field (see caption.h).
#include "caption.h"

#include <algorithm>

#include "statusevent.h"
#include "viewpaint.h"

namespace atrium::TitleBar {
namespace {

// Puts two things into the main window's caption bar: the title, set by Update, and a coloured
// text field that PaintStatus draws over it. OnStatusEvent turns a pending event into that field
// or a message box. The field is only pixels, so the bar's own painting wipes it; the globals keep
// its text, colour and look for RepaintStatus until Update drops them. SetMainWindow has to come
// before the first event for the field to have a window.
bool g_tbRepaint = false;
// The field showing (while g_tbRepaint is set), painted again after the caption bar is.
std::string g_tbText;
int g_tbColor = 0;
bool g_tbNewLook = false;
HWND g_tbMain = nullptr;
bool (*g_tbRefresh)(bool) = nullptr;

std::string TbBound(std::string s) {
  if (s.size() > 259) s.resize(259);
  return s;
}

}  // namespace

// While debugging, C:\v1.2\demo.exe with target type 24 gives " - demo.class <debugging>" after
// the product. The directory is cut off before the extension, so the dot in "v1.2" does no harm.
std::string CaptionText(const CaptionInput& in) {
  std::string text = TbBound(in.product);
  if (!in.debugMode) {
    if (!in.projectOpen) return text;
    text += " - " + TbBound(in.projectName) + ".prj";
    text += in.projectDebug ? " (Debug)" : " (Release)";
    return TbBound(text);
  }
  std::string name = in.program;
  size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  text += " - " + TbBound(name);
  if (!name.empty()) text += in.targetType == 24 ? ".class" : in.targetType == 25 ? ".html" : ".exe";
  text += " <debugging>";
  if (!in.stateText.empty()) text += " [" + TbBound(in.stateText) + "]";
  return TbBound(text);
}

// In the old look, with a width of 400, boxes of 18, borders of 1 and a caption of 20, the field
// runs from (20,1) to (379,19). The new look keeps three boxes free on the right instead of one.
RECT StatusRect(int windowWidth, bool newLook) {
  const int box = GetSystemMetrics(SM_CXSIZE);
  const int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  const int reserved = newLook ? 3 * box + 1 : box;
  RECT r;
  r.left = box + bx + 1 + (newLook ? 2 : 0);
  r.top = by + (newLook ? 2 : 0);
  r.right = r.left + (windowWidth + 1 - 2 * bx - box - reserved) - 4;
  r.bottom = r.top + GetSystemMetrics(SM_CYCAPTION) - 2;
  return r;
}

COLORREF StatusColor(int index) {
  switch (index) {
    case 1:
      return RGB(0, 0, 255);
    case 2:
      return RGB(255, 0, 0);
    default:
      return RGB(128, 128, 128);
  }
}

void Init() {
  g_tbRepaint = false;
  g_tbText.clear();
  ViewMgr::SetFlushRequest(OnStatusEvent);
}

void SetMainWindow(HWND mainWindow) { g_tbMain = mainWindow; }

void OnStatusEvent() {
  StatusEvent::Event& e = StatusEvent::Pending();
  if (!e.pending) return;
  if (e.addressEvent) {
    const std::string text = StatusEvent::FormatAddress(e.address).substr(0, 79);
    MessageBoxA(g_tbMain, text.c_str(), "Address", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
  } else {
    const std::string text = StatusEvent::MessageText(e.messageNumber).substr(0, 79);
    PaintStatus(g_tbMain, text.c_str(), 79, e.error ? 2 : 1, ViewPaint::NewLook());
  }
  e.pending = e.error = e.addressEvent = 0;
}

bool Update(HWND mainWindow, const CaptionInput& in, bool force) {
  // Without force the title is rewritten only to remove a field, so frequent calls cost little.
  if (!force && !g_tbRepaint) return false;
  // Cleared first: the caption painted for the new title must not bring the field back.
  g_tbRepaint = false;
  g_tbText.clear();
  if (mainWindow) SetWindowTextA(mainWindow, CaptionText(in).c_str());
  return true;
}

void PaintStatus(HWND mainWindow, const char* text, int bound, int colorIndex, bool newLook) {
  int n = 0;
  while (text && text[n] && n < bound) ++n;
  g_tbText.assign(text ? text : "", size_t(n));
  g_tbColor = colorIndex;
  g_tbNewLook = newLook;
  RECT wr;
  if (!mainWindow || !GetWindowRect(mainWindow, &wr)) return;  // no window (any longer): nothing to paint
  // GetWindowDC counts from the window's corner, not the client area's, so only the width matters
  // here.
  RECT r = StatusRect(wr.right - wr.left, newLook);
  if (HDC dc = GetWindowDC(mainWindow)) {
    HRGN clip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    // The clip cuts text that is wider than the field. The DC takes a copy of the region, so it is
    // still ours to delete.
    SelectClipRgn(dc, clip);
    COLORREF color = StatusColor(colorIndex);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SetBkColor(dc, color);
    SetTextColor(dc, RGB(255, 255, 255));
    SIZE size{};
    GetTextExtentPoint32A(dc, g_tbText.c_str(), n, &size);
    // A text 14 high in a field of 18 starts 2 down; one taller than the field starts at its top.
    int y = r.top + std::max(0, (static_cast<int>(r.bottom - r.top) - static_cast<int>(size.cy)) / 2);
    TextOutA(dc, r.left + 2, y, g_tbText.c_str(), n);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    ReleaseDC(mainWindow, dc);
  }
  // Set even if no DC was had, so that RepaintStatus can try again.
  g_tbRepaint = true;
}

bool RepaintPending() { return g_tbRepaint; }

bool RepaintStatus(HWND mainWindow) {
  if (!g_tbRepaint || !mainWindow) return false;
  const std::string text = g_tbText;  // PaintStatus stores it anew
  PaintStatus(mainWindow, text.c_str(), int(text.size()), g_tbColor, g_tbNewLook);
  return true;
}

// PaintStatus stores its text even without a window, so the flag decides whether a field counts as
// showing.
std::string StatusTextShown() { return g_tbRepaint ? g_tbText : std::string(); }
int StatusColorShown() { return g_tbColor; }

void SetRefresh(bool (*refresh)(bool force)) { g_tbRefresh = refresh; }
bool Refresh(bool force) { return g_tbRefresh ? g_tbRefresh(force) : false; }

}  // namespace atrium::TitleBar

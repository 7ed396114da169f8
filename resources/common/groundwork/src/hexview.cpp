// The framework's hexadecimal dump view.
#include "groundwork/hexview.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "sundries/dialogfont.h"

namespace {

CFont* g_hexFont = nullptr;
int g_hexViews = 0;

CFont* HxFont() {
  if (!g_hexFont) {
    g_hexFont = new CFont;
    if (!RU_CreatePointFont(g_hexFont, 10, "Courier", 400, FALSE, FALSE)) {
      delete g_hexFont;
      g_hexFont = nullptr;
    }
  }
  return g_hexFont;
}

RE_HEXLAYOUT HxLayoutFor(CDC* pDC, int n) {
  TEXTMETRICA tm{};
  pDC->GetTextMetrics(&tm);
  return RE_HEXLAYOUT::Compute(tm.tmAveCharWidth, tm.tmHeight, n);
}

// The stream's bytes (rewound first).
std::vector<BYTE> HxBytes(IStream* stream) {
  std::vector<BYTE> out;
  if (!stream) return out;
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  BYTE buf[4096];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got > 0) out.insert(out.end(), buf, buf + got);
  return out;
}

void HxDrawLine(CDC* pDC, const RE_HEXLAYOUT& l, int x, int y, int offset, const BYTE* bytes, int count) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", offset);
  pDC->TextOut(x + l.offsetX, y, text, 8);
  std::string chars;
  for (int i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, "%02X", bytes[i]);
    pDC->TextOut(x + l.hexX + i * (l.cellWidth + l.gap), y, text, 2);
    chars += RE_HexDisplayChar(bytes[i]);
  }
  pDC->TextOut(x + l.asciiX, y, chars.c_str(), count);
}

}  // namespace

RE_HEXLAYOUT RE_HEXLAYOUT::Compute(int w, int h, int n) {
  RE_HEXLAYOUT l{};
  l.offsetX = 5;
  l.hexX = 10 * w + 5;
  l.cellWidth = 2 * w + 2;
  l.gap = w / 2;
  l.hexEnd = n * (l.gap + l.cellWidth) + l.hexX - l.gap;
  l.asciiX = l.hexEnd + 5;
  l.asciiEnd = n * w + l.hexEnd + 5;
  l.charWidth = w;
  l.lineHeight = h;
  l.bytesPerLine = n;
  return l;
}

bool RE_CHexCaret::Key(UINT key, int length, int n) {
  switch (key) {
    case VK_BACK:
    case VK_LEFT: current = std::max(current - 1, 0); break;
    case VK_RIGHT: if (current < length - 1) ++current; break;
    case VK_UP: if (current >= n) current -= n; break;
    case VK_DOWN: if (current + n < length) current += n; break;
    case VK_HOME: current = 0; break;
    case VK_END: if (length > 0) current = length - 1; break;
    case VK_TAB:
      hexColumn = !hexColumn;
      highNibble = true;
      return true;
    default: return false;
  }
  highNibble = true;
  return true;
}

int RE_CHexCaret::HitTest(const RE_HEXLAYOUT& l, CPoint p, int length, bool* hexColumn) {
  if (p.y < 1 || l.lineHeight <= 0) return -1;
  const int line = p.y / l.lineHeight;
  int index = -1;
  bool hex = true;
  if (p.x >= l.hexX && p.x < l.hexEnd) {
    index = line * l.bytesPerLine + (p.x - l.hexX) / (l.cellWidth + l.gap);
  } else if (p.x >= l.asciiX && p.x < l.asciiEnd && l.charWidth > 0) {
    index = line * l.bytesPerLine + (p.x - l.asciiX) / l.charWidth;
    hex = false;
  }
  if (index < 0 || index >= length) return -1;
  if (hexColumn) *hexColumn = hex;
  return index;
}

bool RE_CHexCaret::Type(UINT ch, BYTE value, BYTE* newValue, bool* advance) {
  *advance = false;
  if (hexColumn) {
    const int c = std::toupper(static_cast<int>(ch & 0xFF));
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    if (highNibble) {
      *newValue = static_cast<BYTE>(d * 16 + (value & 0x0F));
      highNibble = false;
    } else {
      *newValue = static_cast<BYTE>((value & 0xF0) + d);
      highNibble = true;
      *advance = true;
    }
    return true;
  }
  if (ch < 32 || ch > 0xFF) return false;
  *newValue = static_cast<BYTE>(ch);
  *advance = true;
  return true;
}

void RE_CHexCaret::Clamp(int length) {
  if (current >= length) {
    current = length > 0 ? length - 1 : 0;
    highNibble = true;
  }
}

// ---- The view ----

IMPLEMENT_DYNAMIC(CHexView, CScrollView)

BEGIN_MESSAGE_MAP(CHexView, CScrollView)
  ON_WM_SIZE()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CHexView::CHexView(int bytesPerLine) : m_nBytesPerLine(bytesPerLine > 0 ? bytesPerLine : 16) { ++g_hexViews; }

CHexView::~CHexView() {
  if (--g_hexViews == 0) {
    delete g_hexFont;
    g_hexFont = nullptr;
  }
}

int CHexView::DataLength() {
  COleStreamFile file;
  GetStream(file);
  std::vector<BYTE> bytes = HxBytes(file.GetStream());
  if (file.GetStream()) file.Detach();
  return static_cast<int>(bytes.size());
}

void CHexView::Recalc() {
  CClientDC dc(this);
  CFont* old = HxFont() ? dc.SelectObject(HxFont()) : nullptr;
  m_layout = HxLayoutFor(&dc, m_nBytesPerLine);
  if (old) dc.SelectObject(old);
  const int length = DataLength();
  m_caret.Clamp(length);
  CSize total(m_layout.asciiEnd, m_layout.lineHeight * ((length + 15) / m_nBytesPerLine));
  SetScrollSizes(MM_TEXT, total, CSize(m_layout.asciiEnd / 4, 8 * m_layout.lineHeight),
                 CSize(m_layout.asciiEnd / 16, m_layout.lineHeight));
}

void CHexView::OnInitialUpdate() {
  CScrollView::OnInitialUpdate();
  Recalc();
}

void CHexView::OnSize(UINT nType, int cx, int cy) {
  CScrollView::OnSize(nType, cx, cy);
  if (m_hWnd) Recalc();
}

void CHexView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
  if (lHint == HINT_HEX_BYTE) {
    CClientDC dc(this);
    OnPrepareDC(&dc);
    DrawCaretCell(&dc, static_cast<int>(reinterpret_cast<intptr_t>(pHint)));
    return;
  }
  if (lHint == HINT_HEX_LENGTH) {
    Recalc();
    Invalidate();
    return;
  }
  CScrollView::OnUpdate(pSender, lHint, pHint);
}

void CHexView::DrawHexDump(CDC* pDC, int x, int y, IStream* stream, int left, int top, int right, int bottom, int bkMode) {
  (void)left, (void)right;
  CFont own;
  CFont* font = g_hexFont;
  if (!font && RU_CreatePointFont(&own, 10, "Courier", 400, FALSE, FALSE)) font = &own;
  CFont* old = font ? pDC->SelectObject(font) : nullptr;
  const RE_HEXLAYOUT l = HxLayoutFor(pDC, 16);
  const std::vector<BYTE> bytes = HxBytes(stream);
  pDC->SetBkMode(bkMode);
  pDC->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  pDC->SetBkColor(GetSysColor(COLOR_WINDOW));
  const int length = static_cast<int>(bytes.size());
  int line = l.lineHeight > 0 ? std::max(0, (top - y) / l.lineHeight) : 0;
  for (int offset = line * 16; offset < length; offset += 16, ++line) {
    const int lineTop = y + line * l.lineHeight;
    if (lineTop >= bottom) break;
    if (lineTop + l.lineHeight > top) HxDrawLine(pDC, l, x, lineTop, offset, &bytes[offset], std::min(16, length - offset));
  }
  if (old) pDC->SelectObject(old);
}

void CHexView::OnDraw(CDC* pDC) {
  CRect clip;
  pDC->GetClipBox(&clip);
  COleStreamFile file;
  GetStream(file);
  const std::vector<BYTE> bytes = HxBytes(file.GetStream());
  if (file.GetStream()) file.Detach();
  CFont* old = HxFont() ? pDC->SelectObject(HxFont()) : nullptr;
  pDC->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  pDC->SetBkColor(GetSysColor(COLOR_WINDOW));
  const RE_HEXLAYOUT& l = m_layout;
  const int n = m_nBytesPerLine, length = static_cast<int>(bytes.size());
  int line = l.lineHeight > 0 ? std::max(0, clip.top / l.lineHeight) : 0;
  if (!(length > 0 && line * n >= length)) {
    for (int offset = line * n; offset < length; offset += n, ++line) {
      const int lineTop = line * l.lineHeight;
      if (lineTop >= clip.bottom) break;
      if (lineTop + l.lineHeight > clip.top) HxDrawLine(pDC, l, 0, lineTop, offset, &bytes[offset], std::min(n, length - offset));
    }
  }
  if (old) pDC->SelectObject(old);
  if (m_caret.current < length) DrawCaretCell(pDC, m_caret.current);
}

void CHexView::DrawCaretCell(CDC* pDC, int index) {
  COleStreamFile file;
  GetStream(file);
  const std::vector<BYTE> bytes = HxBytes(file.GetStream());
  if (file.GetStream()) file.Detach();
  if (index < 0 || index >= static_cast<int>(bytes.size())) return;
  const RE_HEXLAYOUT& l = m_layout;
  const int n = m_nBytesPerLine;
  const int y = (index / n) * l.lineHeight, column = index % n;
  CFont* old = HxFont() ? pDC->SelectObject(HxFont()) : nullptr;
  pDC->SetBkMode(OPAQUE);
  const bool caret = index == m_caret.current;
  char text[4];
  std::snprintf(text, sizeof text, "%02X", bytes[index]);
  const bool hexLit = caret && m_caret.hexColumn, charLit = caret && !m_caret.hexColumn;
  pDC->SetTextColor(GetSysColor(hexLit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  pDC->SetBkColor(GetSysColor(hexLit ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  pDC->TextOut(l.hexX + column * (l.cellWidth + l.gap), y, text, 2);
  const char c = RE_HexDisplayChar(bytes[index]);
  pDC->SetTextColor(GetSysColor(charLit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  pDC->SetBkColor(GetSysColor(charLit ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  pDC->TextOut(l.asciiX + column * l.charWidth, y, &c, 1);
  if (old) pDC->SelectObject(old);
}

void CHexView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  const int before = m_caret.current;
  if (!m_caret.Key(nChar, DataLength(), m_nBytesPerLine)) {
    CScrollView::OnKeyDown(nChar, nRepCnt, nFlags);
    return;
  }
  CClientDC dc(this);
  OnPrepareDC(&dc);
  DrawCaretCell(&dc, before);
  DrawCaretCell(&dc, m_caret.current);
}

void CHexView::OnChar(UINT nChar, UINT, UINT) {
  COleStreamFile file;
  GetStream(file);
  IStream* stream = file.GetStream();
  std::vector<BYTE> bytes = HxBytes(stream);
  const int length = static_cast<int>(bytes.size());
  const int i = m_caret.current;
  if (!stream || i >= length) {
    if (stream) file.Detach();
    return;
  }
  BYTE value = 0;
  bool advance = false;
  if (!m_caret.Type(nChar, bytes[static_cast<size_t>(i)], &value, &advance)) {
    file.Detach();
    return;
  }
  OnByteChanged(i, value);
  LARGE_INTEGER at{};
  at.QuadPart = i;
  stream->Seek(at, STREAM_SEEK_SET, nullptr);
  ULONG written = 0;
  stream->Write(&value, 1, &written);
  file.Detach();
  if (advance && i < length - 1) {
    ++m_caret.current;
    m_caret.highNibble = true;
  }
  CClientDC dc(this);
  OnPrepareDC(&dc);
  DrawCaretCell(&dc, i);
  DrawCaretCell(&dc, m_caret.current);
}

void CHexView::OnLButtonDown(UINT, CPoint point) {
  SetFocus();
  CPoint p = point + GetScrollPosition();
  bool hex = true;
  const int index = RE_CHexCaret::HitTest(m_layout, p, DataLength(), &hex);
  if (index < 0) return;
  const int before = m_caret.current;
  m_caret.current = index;
  m_caret.hexColumn = hex;
  m_caret.highNibble = true;
  CClientDC dc(this);
  OnPrepareDC(&dc);
  DrawCaretCell(&dc, before);
  DrawCaretCell(&dc, index);
}

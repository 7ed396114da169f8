// The painted-frame base: registration with the frame painting library, metrics applied when the
// library reports the registration, and paint answers kept as a sorted list of style entries.
//
// Rules:
//  - A drawing object may be shared by several entries; exactly one of them owns it and deletes
//    it. An entry that gives up an object it owns passes ownership to another entry holding the
//    same handle, or deletes the object when there is none.
//  - Metrics set before the window exists are applied when the library sends NCM_REGISTERED;
//    unset metrics (0x80000002) are not applied.
#include "mswinman.h"

#include <algorithm>

namespace {

int mswinmanCompare16(uint16_t a, uint16_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// The values of one field of a key pattern: each set bit of bits 0..14, and 0 for "no bit"
// (0x8000, or a field with no bits at all).
std::vector<uint16_t> mswinmanBits(uint16_t field) {
  std::vector<uint16_t> out;
  for (int b = 0; b < 15; ++b)
    if (field & (1u << b)) out.push_back(static_cast<uint16_t>(1u << b));
  if ((field & 0x8000u) || out.empty()) out.insert(out.begin(), 0);
  return out;
}

}  // namespace

int CompareNcStyleKeys(const sNcStyleKey& a, const sNcStyleKey& b) {
  if (int c = mswinmanCompare16(a.kind, b.kind)) return c;
  if (int c = mswinmanCompare16(a.part, b.part)) return c;
  if (int c = mswinmanCompare16(a.subKind, b.subKind)) return c;
  if (int c = mswinmanCompare16(a.state, b.state)) return c;
  if (a.item == 0x8000 || b.item == 0x8000) return 0;
  return mswinmanCompare16(a.item, b.item);
}

cFramePainter::cFramePainter(CWnd* owner, DWORD registerFlags) : m_owner(owner), m_registerFlags(registerFlags) {
  std::fill(std::begin(m_metrics), std::end(m_metrics), kUnset);
}

cFramePainter::~cFramePainter() {
  if (HWND w = Window()) CPNCRELEASE(w);
  for (sNcStyleEntry& e : m_styles) {
    if ((e.owned & 1) && e.brush) DeleteObject(e.brush);
    if ((e.owned & 2) && e.font) DeleteObject(e.font);
    if ((e.owned & 4) && e.bitmap) DeleteObject(e.bitmap);
  }
}

HWND cFramePainter::Window() const {
  HWND w = m_owner ? m_owner->GetSafeHwnd() : nullptr;
  return w && ::IsWindow(w) ? w : nullptr;
}

void cFramePainter::Register() {
  if (HWND w = Window()) CPNCREGISTER(m_registerFlags, w);
}

void cFramePainter::ApplyMetrics() {
  HWND w = Window();
  if (!w) return;
  for (int i = 0; i < 8; ++i)
    if (m_metrics[i] != kUnset) CPNCSETMETRIC(m_metrics[i], i, w);
  CPNCSETSBARSTYLE(m_sbarStyle, w);
}

void cFramePainter::AnswerPaintQuery(HWND window, const NcPaintQuery* q) {
  if (!window || !q) return;
  sNcStyleKey key{q->kind, q->part, q->subKind, q->item, q->state};
  auto it = std::find_if(m_styles.begin(), m_styles.end(),
                         [&](const sNcStyleEntry& e) { return CompareNcStyleKeys(e.key, key) >= 0; });
  if (it == m_styles.end() || CompareNcStyleKeys(it->key, key) != 0) return;
  if (it->colour != BEVEL_NO_COLOR) CPNCSETCOLOR(it->colour, window);
  if (it->brush) CPNCSETBRUSH(it->brush, window);
  if (it->font) CPNCSETFONT(it->font, window);
  if (it->bitmap) CPNCSETBITMAP(it->bitmap, window);
}

DWORD cFramePainter::SetMetric(int index, DWORD value) {
  if (index < 0 || index >= 8) return BEVEL_OUT_OF_RANGE;
  DWORD previous = m_metrics[index];
  m_metrics[index] = value;
  if (HWND w = Window()) return CPNCSETMETRIC(value, index, w);
  return previous;
}

void cFramePainter::SetFont(const sNcStyleKey& pattern, CFont* font) {
  HGDIOBJ source = font ? font->GetSafeHandle() : nullptr;
  if (!source) return;
  LOGFONTA lf{};
  if (!GetObjectA(source, sizeof lf, &lf)) return;
  HFONT copy = CreateFontIndirectA(&lf);
  if (copy) Store(pattern, kFont, copy);
}

void cFramePainter::SetBitmap(const sNcStyleKey& pattern, HBITMAP bitmap) { Store(pattern, kBitmap, bitmap); }

void cFramePainter::Store(const sNcStyleKey& pattern, Type type, HGDIOBJ value) {
  bool first = true;
  for (uint16_t kind : mswinmanBits(pattern.kind))
    for (uint16_t part : mswinmanBits(pattern.part))
      for (uint16_t sub : mswinmanBits(pattern.subKind))
        for (uint16_t state : mswinmanBits(pattern.state)) {
          sNcStyleKey key{kind, part, sub, pattern.item, state};
          size_t at = 0;
          while (at < m_styles.size() && CompareNcStyleKeys(m_styles[at].key, key) < 0) ++at;
          if (at == m_styles.size() || CompareNcStyleKeys(m_styles[at].key, key) != 0) {
            m_styles.insert(m_styles.begin() + static_cast<std::ptrdiff_t>(at),
                            sNcStyleEntry{key, BEVEL_NO_COLOR, nullptr, nullptr, nullptr, 0});
          }
          SetValue(at, type, value, first);
          first = false;
        }
}

void cFramePainter::SetValue(size_t index, Type type, HGDIOBJ value, bool owner) {
  sNcStyleEntry& e = m_styles[index];
  HGDIOBJ old = type == kFont ? static_cast<HGDIOBJ>(e.font) : static_cast<HGDIOBJ>(e.bitmap);
  if (old && (e.owned & type)) {
    e.owned &= ~static_cast<uint32_t>(type);
    bool passed = false;
    for (size_t i = 0; i < m_styles.size() && !passed; ++i) {
      if (i == index) continue;
      sNcStyleEntry& other = m_styles[i];
      HGDIOBJ held = type == kFont ? static_cast<HGDIOBJ>(other.font) : static_cast<HGDIOBJ>(other.bitmap);
      if (held == old) {
        other.owned |= type;
        passed = true;
      }
    }
    if (!passed && old != value) DeleteObject(old);
  }
  if (type == kFont)
    e.font = static_cast<HFONT>(value);
  else
    e.bitmap = static_cast<HBITMAP>(value);
  if (owner) e.owned |= type;
}

BEGIN_MESSAGE_MAP(cPaintedFrameWnd, CFrameWnd)
ON_WM_CREATE()
ON_WM_NCDESTROY()
ON_MESSAGE(NCM_REGISTERED, OnNcRegistered)
ON_MESSAGE(NCM_QUERYPAINT, OnNcQueryPaint)
END_MESSAGE_MAP()

cPaintedFrameWnd::cPaintedFrameWnd(DWORD registerFlags) : m_pPainter(new cFramePainter(this, registerFlags)) {}

cPaintedFrameWnd::~cPaintedFrameWnd() { delete m_pPainter; }

int cPaintedFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
  if (m_pPainter) m_pPainter->Register();
  return CFrameWnd::OnCreate(lpcs);
}

void cPaintedFrameWnd::OnNcDestroy() {
  delete m_pPainter;
  m_pPainter = nullptr;
  CFrameWnd::OnNcDestroy();
}

LRESULT cPaintedFrameWnd::OnNcRegistered(WPARAM, LPARAM) {
  if (m_pPainter) m_pPainter->ApplyMetrics();
  return 0;
}

LRESULT cPaintedFrameWnd::OnNcQueryPaint(WPARAM wp, LPARAM lp) {
  if (m_pPainter) m_pPainter->AnswerPaintQuery(reinterpret_cast<HWND>(wp), reinterpret_cast<const NcPaintQuery*>(lp));
  return 0;
}

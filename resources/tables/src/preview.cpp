// The list rows of the string and accelerator editors and the previews of the string, accelerator
// and hex editors.
#include "preview.h"

#include <pf/memory.h>

#include <functional>
#include <string>

#include "groundwork/hexview.h"
#include "plughost.h"
#include "sundries/util.h"

void DrawStringRow(CDC* dc, const CRect& r, const tables::CStringItem& s, int second, int third, bool blockLine) {
  if (blockLine) {
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* was = dc->SelectObject(&blue);
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    dc->SelectObject(was);
  }
  const std::string symbol = s.id.kind == 2 ? std::string() : s.id.ScriptName();
  CRect clip(r.left, r.top, r.left + second - 3, r.bottom);
  dc->ExtTextOut(r.left, r.top, ETO_CLIPPED, &clip, symbol.c_str(), static_cast<UINT>(symbol.size()), nullptr);
  const std::string value = std::to_string(s.value());
  dc->TextOut(r.left + second, r.top, value.c_str(), static_cast<int>(value.size()));
  std::string escaped;
  RU_EscapeRCString(s.text, escaped);
  dc->TextOut(r.left + third, r.top, escaped.c_str(), static_cast<int>(escaped.size()));
}

void DrawAccelRow(CDC* dc, const CRect& r, const tables::CAccelItem& e, int second, int third) {
  const std::string id = e.id.ScriptName();
  CRect clip(r.left, r.top, r.left + second - 2, r.bottom);
  dc->ExtTextOut(r.left, r.top, ETO_CLIPPED, &clip, id.c_str(), static_cast<UINT>(id.size()), nullptr);
  const std::string key = e.FormatKeyText();
  dc->TextOut(r.left + second, r.top, key.c_str(), static_cast<int>(key.size()));
  dc->TextOut(r.left + third, r.top, e.IsVirtual() ? "VIRTUAL" : "ASCII");
}

namespace {

// The list preview of `rows` elements, `draw` drawing element i in its row (columns relative to
// the row's left).
void DrawListPreview(CDC* dc, const CRect& rect, const char* const (&headings)[3], int secondWidths, int thirdWidths,
                     size_t rows, const std::function<void(size_t, const CRect&, int, int)>& draw) {
  const int saved = dc->SaveDC();
  TEXTMETRICA bold{}, normal{};
  TableFont(0, &bold);
  TableFont(1, &normal);
  const int second = secondWidths * bold.tmAveCharWidth, third = thirdWidths * bold.tmAveCharWidth;
  const int left = rect.left + 5, top = rect.top + 5;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
  dc->SelectObject(TableFont(1));
  dc->TextOut(left, top, headings[0]);
  dc->TextOut(left + second, top, headings[1]);
  dc->TextOut(left + third, top, headings[2]);
  const int headingBottom = top + normal.tmHeight;
  CPen grey(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW)), black(PS_SOLID, 1, RGB(0, 0, 0));
  dc->SelectObject(&grey);
  dc->MoveTo(left, headingBottom + 2);
  dc->LineTo(rect.right - 5, headingBottom + 2);
  dc->SelectObject(&black);
  dc->MoveTo(left, headingBottom + 3);
  dc->LineTo(rect.right - 5, headingBottom + 3);
  dc->SelectObject(TableFont(0));
  int y = headingBottom + 6;
  for (size_t i = 0; i < rows && y < rect.bottom; ++i, y += bold.tmHeight)
    draw(i, CRect(left, y, rect.right - 5, y + bold.tmHeight), second, third);
  dc->RestoreDC(saved);
}

const char* const kStringHeadings[3] = {"Symbol:", "Value:", "Text:"};
const char* const kAccelHeadings[3] = {"ID:", "Key:", "Type:"};

}  // namespace

void DrawStringPreview(CDC* dc, const CRect& rect, const tables::CStringDoc& doc) {
  const auto& strings = doc.strings();
  DrawListPreview(dc, rect, kStringHeadings, 25, 35, strings.size(), [&](size_t i, const CRect& row, int second, int third) {
    DrawStringRow(dc, row, *strings[i], second, third, i > 0 && strings[i]->value() % 16 == 0);
  });
}

void DrawAccelPreview(CDC* dc, const CRect& rect, const tables::CAccelDoc& doc) {
  const auto& entries = doc.entries();
  DrawListPreview(dc, rect, kAccelHeadings, 25, 55, entries.size(), [&](size_t i, const CRect& row, int second, int third) {
    DrawAccelRow(dc, row, *entries[i], second, third);
  });
}

void DrawHexPreview(CDC* dc, const CRect& rect, const tables::CHexEditorDoc& doc) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream) return;
  const std::vector<uint8_t>& data = doc.data();
  ULONG written = 0;
  if (!data.empty()) stream->Write(data.data(), static_cast<ULONG>(data.size()), &written);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  const int saved = dc->SaveDC();
  CRect inner = rect;
  inner.DeflateRect(3, 3);
  dc->IntersectClipRect(&inner);
  CHexView::DrawHexDump(dc, inner.left, inner.top, stream, inner.left, inner.top, inner.right, inner.bottom, TRANSPARENT);
  dc->RestoreDC(saved);
  stream->Release();
}

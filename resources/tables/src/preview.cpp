// The list rows of the string and accelerator editors and the previews of the string, accelerator
// and hex editors.
#include "preview.h"

#include <pf/memory.h>

#include <algorithm>
#include <functional>
#include <string>

#include "groundwork/hexview.h"
#include "plughost.h"
#include "sundries/util.h"

// Draws one row from left to right: the symbol at the row's left edge, the numeric value at
// `second`, the escaped text at `third`. Both column offsets are pixels relative to the row. With
// `blockLine` set, a blue line goes along the row's top edge first; the caller decides which rows
// get it.
void DrawStringRow(CDC* dc, const CRect& r, const tables::CStringItem& s, int second, int third, bool blockLine) {
  if (blockLine) {
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* was = dc->SelectObject(&blue);
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    // The pen is a local object, so it has to leave the device context before the scope ends and
    // deletes it.
    dc->SelectObject(was);
  }
  // An ID of kind 2 leaves the symbol column blank; its value still appears in the second column.
  const std::string symbol = s.id.kind == 2 ? std::string() : s.id.ScriptName();
  // Clipping ends 3 pixels before the value column, so a long symbol is cut off instead of running
  // into the number.
  CRect clip(r.left, r.top, r.left + second - 3, r.bottom);
  dc->ExtTextOut(r.left, r.top, ETO_CLIPPED, &clip, symbol.c_str(), static_cast<UINT>(symbol.size()), nullptr);
  const std::string value = std::to_string(s.value());
  dc->TextOut(r.left + second, r.top, value.c_str(), static_cast<int>(value.size()));
  std::string escaped;
  RU_EscapeRCString(s.text, escaped);
  dc->TextOut(r.left + third, r.top, escaped.c_str(), static_cast<int>(escaped.size()));
}

// Like a string row, but with a 2-pixel gap after the clipped ID. The key text is not clipped, so
// the distance from `second` to `third` must be wide enough for it.
void DrawAccelRow(CDC* dc, const CRect& r, const tables::CAccelItem& e, int second, int third) {
  const std::string id = e.id.ScriptName();
  CRect clip(r.left, r.top, r.left + second - 2, r.bottom);
  dc->ExtTextOut(r.left, r.top, ETO_CLIPPED, &clip, id.c_str(), static_cast<UINT>(id.size()), nullptr);
  const std::string key = e.FormatKeyText();
  dc->TextOut(r.left + second, r.top, key.c_str(), static_cast<int>(key.size()));
  dc->TextOut(r.left + third, r.top, e.IsVirtual() ? "VIRTUAL" : "ASCII");
}

// Gives the table's display text, or an empty string for a value the table lacks, so callers can
// build a std::string from the result without testing for a missing row.
const char* VersionNameOf(const tables::NameTable& table, uint32_t value) {
  const tables::NameRow* row = table.Find(value);
  return row ? row->display : "";
}

// Draws five rows spaced `g.h` apart, labels in the normal font and values in the bold one. All
// positions are relative to the corner of `c`; its right and bottom edges are not looked at.
void DrawVersionHeader(CDC* dc, const CRect& c, const VersionRowGeometry& g, const tables::FixedInfo& f) {
  using namespace tables;
  const char* labels[5] = {"File OS:", "File type:", "File flags:", "File version:", "Product version:"};
  // Matched to `labels` by index, so both arrays must keep the same order. Each version is put
  // together from two fields of the fixed information.
  const std::string values[5] = {VersionNameOf(kOsNames, f[kFileOS]), VersionNameOf(kTypeNames, f[kFileType]),
                                 FormatFlags(f[kFlags], false), FormatVersion(f[kFileVersionMS], f[kFileVersionLS]),
                                 FormatVersion(f[kProductVersionMS], f[kProductVersionLS])};
  CFont* old = dc->SelectObject(TableFont(1));
  for (int i = 0; i < 5; ++i) {
    dc->SelectObject(TableFont(1));
    dc->TextOut(c.left + g.label, c.top + i * g.h, labels[i]);
    dc->SelectObject(TableFont(0));
    dc->TextOut(c.left + g.value, c.top + i * g.h, values[i].c_str(), static_cast<int>(values[i].size()));
  }
  dc->SelectObject(old);
}

// Draws the bold title, then twelve label and value rows starting 2 pixels below it. The total
// height is 13 rows plus 2 pixels, which the preview's layout repeats: with `g.h` 13, the first
// row is at 15, the last at 158, and the block ends at 171.
void DrawVersionBlock(CDC* dc, const CRect& c, const VersionRowGeometry& g, const tables::CVarInfoBlock& b, const char* title) {
  CFont* old = dc->SelectObject(TableFont(0));
  dc->TextOut(c.left + g.label, c.top, title);
  for (int i = 0; i < 12; ++i) {
    // The same index picks the label and the text, so `kTextMembers` and `b.texts` must agree in
    // order and hold at least twelve entries.
    const int y = c.top + g.h + 2 + i * g.h;
    dc->SelectObject(TableFont(1));
    dc->TextOut(c.left + g.label, y, tables::kTextMembers[i].label);
    dc->SelectObject(TableFont(0));
    const std::string& text = b.texts[static_cast<size_t>(i)];
    dc->TextOut(c.left + g.value, y, text.c_str(), static_cast<int>(text.size()));
  }
  dc->SelectObject(old);
}

// Draws a black line with a white one directly below, for an engraved look. LineTo leaves out its
// end point, so the pixel column at `right` stays untouched.
void DrawVersionSeparator(CDC* dc, int left, int right, int y) {
  CPen black(PS_SOLID, 1, RGB(0, 0, 0)), white(PS_SOLID, 1, RGB(255, 255, 255));
  CPen* old = dc->SelectObject(&black);
  dc->MoveTo(left, y);
  dc->LineTo(right, y);
  dc->SelectObject(&white);
  dc->MoveTo(left, y + 1);
  dc->LineTo(right, y + 1);
  dc->SelectObject(old);
}

// Stacks the fixed information and then the blocks downwards, with a separator after each. Of
// `rect`, the left and top place the content and the bottom only limits how many blocks are
// started; the right edge is not used.
void DrawVersionPreview(CDC* dc, const CRect& rect, const tables::CVersionDoc& doc, VersionTitle title) {
  const int saved = dc->SaveDC();
  TEXTMETRICA normal{};
  TableFont(1, &normal);
  VersionRowGeometry g;
  g.h = normal.tmHeight;
  g.value = 20 * normal.tmAveCharWidth + 5;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
  int y = rect.top + 5;
  // The width is a fixed 1000 pixels whatever the size of `rect`, so keeping the separators inside
  // the preview is left to the device context's clipping.
  CRect header(rect.left, y, rect.left + 1000, y + 5 * g.h);
  DrawVersionHeader(dc, header, g, doc.fixed());
  DrawVersionSeparator(dc, header.left + 2, header.right - 2, header.bottom + 1);
  // The 4 extra pixels make room for the separator. With `g.h` 13 and `rect.top` 0, the header
  // ends at 70, the lines are at 71 and 72, and the first block starts at 74.
  y += 5 * g.h + 4;
  bool first = true;
  for (const auto& b : doc.blocks()) {
    // The first block is drawn even when it starts below the rectangle. Later ones stop at the
    // bottom edge, but a block that starts above it is drawn whole.
    if (!first && y >= rect.bottom) break;
    first = false;
    CRect content(rect.left, y, rect.left + 1000, y + 13 * g.h + 2);
    const std::string text = title(VersionNameOf(tables::kLanguageNames, b->language), VersionNameOf(tables::kCharsetNames, b->codePage));
    DrawVersionBlock(dc, content, g, *b, text.c_str());
    DrawVersionSeparator(dc, content.left + 2, content.right - 2, content.bottom + 1);
    y += 13 * g.h + 6;
  }
  dc->RestoreDC(saved);
}

namespace {

// An entry's size: the text's left part (before its first tab, else its first BEL) and right part.
struct MpEntry {
  int left = 0, right = 0, height = 0;
  std::string leftText, rightText;
};

MpEntry MpMeasure(CDC* dc, const tables::CMenuItem& item, bool onBar) {
  MpEntry e;
  // An end marker gets an all-zero entry rather than none, so the callers' measured entries keep
  // the same indexes as the children.
  if (item.IsEndMarker()) return e;
  TEXTMETRICA tm{};
  dc->GetTextMetrics(&tm);
  if (item.IsSeparator()) {
    // On the bar a separator is a vertical line in a 3-pixel column; in a popup it is a horizontal
    // line in a 3-pixel row, and its width keeps a box of nothing but separators from collapsing.
    e.left = onBar ? 3 : tm.tmAveCharWidth * 18;
    e.height = onBar ? tm.tmAscent + tm.tmDescent : 3;
    return e;
  }
  size_t split = item.text.find('\t');
  // A BEL counts only when the text has no tab at all. "Open\tCtrl+O" gives "Open" and "Ctrl+O";
  // without either character the whole text is the left part.
  if (split == std::string::npos) split = item.text.find('\a');
  e.leftText = item.text.substr(0, split);
  if (split != std::string::npos) e.rightText = item.text.substr(split + 1);
  const CSize left = dc->GetTextExtent(e.leftText.c_str(), static_cast<int>(e.leftText.size()));
  // The 36 covers the 18-pixel insets on both sides that MpDrawEntry takes off again, and 10
  // separates the two parts. Parts of 40 and 30 pixels give 86 + 30 = 116, leaving 80 inside the
  // insets for 40 + 10 + 30.
  e.left = (e.rightText.empty() ? 0 : 10) + left.cx + 36;
  e.height = left.cy;
  if (!e.rightText.empty()) {
    const CSize right = dc->GetTextExtent(e.rightText.c_str(), static_cast<int>(e.rightText.size()));
    e.right = right.cx;
    e.height = std::max<int>(e.height, right.cy);
  }
  return e;
}

// An entry drawn in its rectangle.
void MpDrawEntry(CDC* dc, const tables::CMenuItem& item, const MpEntry& e, const CRect& r, bool onBar) {
  if (item.IsSeparator()) {
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&black);
    if (onBar) {
      dc->MoveTo(r.left + 1, r.top);
      dc->LineTo(r.left + 1, r.bottom);
    } else {
      dc->MoveTo(r.left, r.top + 1);
      dc->LineTo(r.right, r.top + 1);
    }
    dc->SelectObject(old);
    return;
  }
  CRect text(r.left + 18, r.top, r.right - 18, r.bottom);
  // A rectangle narrower than both insets would otherwise be turned inside out.
  if (text.right < text.left) text.right = text.left;
  // Both parts share one rectangle, aligned left and right. Without DT_NOPREFIX, an ampersand
  // underlines the character after it instead of being drawn.
  dc->DrawText(e.leftText.c_str(), static_cast<int>(e.leftText.size()), &text, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
  if (!e.rightText.empty())
    dc->DrawText(e.rightText.c_str(), static_cast<int>(e.rightText.size()), &text, DT_RIGHT | DT_SINGLELINE | DT_NOCLIP);
}

// A popup's box at `at`, its entries from (left + 1, top + 1); its first popup opens beside its
// entry with the submenu arrow.
void MpDrawBox(CDC* dc, const tables::CMenuItem& popup, CPoint at) {
  std::vector<MpEntry> entries;
  // The widest left and right parts are found separately, so they may come from different entries.
  // The height starts at 1 for the top frame line, and each entry adds its own height plus 1:
  // heights 13, 3 and 13 give 33, with rows at 1, 15 and 19.
  int leftWidth = 0, rightWidth = 0, height = 1;
  for (const auto& child : popup.children) {
    entries.push_back(MpMeasure(dc, *child, false));
    leftWidth = std::max(leftWidth, entries.back().left);
    rightWidth = std::max(rightWidth, entries.back().right);
    if (!child->IsEndMarker()) height += entries.back().height + 1;
  }
  const CRect box(at.x, at.y, at.x + leftWidth + rightWidth + 2, at.y + height);
  CBrush fill(::GetSysColor(COLOR_MENU)), black(RGB(0, 0, 0));
  dc->FillRect(&box, &fill);
  dc->FrameRect(&box, &black);
  int y = box.top + 1;
  const tables::CMenuItem* opened = nullptr;
  CRect openedRow;
  for (size_t i = 0; i < popup.children.size(); ++i) {
    const tables::CMenuItem& child = *popup.children[i];
    if (child.IsEndMarker()) continue;
    const CRect row(box.left + 1, y, box.right - 1, y + entries[i].height);
    MpDrawEntry(dc, child, entries[i], row, false);
    if (child.IsPopup()) {
      CBitmap arrow;
      // When the bitmap can't be loaded only the arrow is missing; the popup can still be opened
      // below.
      if (arrow.LoadOEMBitmap(32739)) {
        BITMAP bm{};
        arrow.GetBitmap(&bm);
        CDC source;
        source.CreateCompatibleDC(dc);
        CBitmap* was = source.SelectObject(&arrow);
        // SRCAND keeps the box's colour under the bitmap's white pixels and lets the black ones
        // through.
        dc->BitBlt(row.right - 5 - bm.bmWidth, row.top + (row.Height() - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, &source, 0, 0, SRCAND);
        source.SelectObject(was);
      }
      // One popup per box is opened, so the preview shows a single chain of submenus; later popups
      // get just their arrow.
      if (!opened) {
        opened = &child;
        openedRow = row;
      }
    }
    y += entries[i].height + 1;
  }
  // Opened after the loop because the submenu overlaps this box by a few pixels and must be
  // painted over its finished rows and frame.
  if (opened) MpDrawBox(dc, *opened, CPoint(openedRow.right - 5, openedRow.top + 2));
}

// The list preview of `rows` elements, `draw` drawing element i in its row (columns relative to
// the row's left).
void DrawListPreview(CDC* dc, const CRect& rect, const char* const (&headings)[3], int secondWidths, int thirdWidths,
                     size_t rows, const std::function<void(size_t, const CRect&, int, int)>& draw) {
  const int saved = dc->SaveDC();
  TEXTMETRICA bold{}, normal{};
  TableFont(0, &bold);
  TableFont(1, &normal);
  // Both offsets use the bold font's average width, for the headings too, so that these line up
  // with the bold rows. At a width of 6, 25 and 35 become 150 and 210 pixels.
  const int second = secondWidths * bold.tmAveCharWidth, third = thirdWidths * bold.tmAveCharWidth;
  const int left = rect.left + 5, top = rect.top + 5;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
  dc->SelectObject(TableFont(1));
  dc->TextOut(left, top, headings[0]);
  dc->TextOut(left + second, top, headings[1]);
  dc->TextOut(left + third, top, headings[2]);
  const int headingBottom = top + normal.tmHeight;
  // These pens are never deselected by hand: RestoreDC at the end takes them out of the device
  // context before they are destroyed, so no return may skip it.
  CPen grey(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW)), black(PS_SOLID, 1, RGB(0, 0, 0));
  dc->SelectObject(&grey);
  dc->MoveTo(left, headingBottom + 2);
  dc->LineTo(rect.right - 5, headingBottom + 2);
  dc->SelectObject(&black);
  dc->MoveTo(left, headingBottom + 3);
  dc->LineTo(rect.right - 5, headingBottom + 3);
  dc->SelectObject(TableFont(0));
  int y = headingBottom + 6;
  // A row that starts above the bottom edge is drawn at full height, even if it reaches past it.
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
    // String resources are stored in blocks of 16, so a value divisible by 16 starts a new one: of
    // 15, 16 and 17, the line goes above 16. The first row gets none, as no block precedes it.
    DrawStringRow(dc, row, *strings[i], second, third, i > 0 && strings[i]->value() % 16 == 0);
  });
}

void DrawAccelPreview(CDC* dc, const CRect& rect, const tables::CAccelDoc& doc) {
  const auto& entries = doc.entries();
  DrawListPreview(dc, rect, kAccelHeadings, 25, 55, entries.size(), [&](size_t i, const CRect& row, int second, int third) {
    DrawAccelRow(dc, row, *entries[i], second, third);
  });
}

// Measures the bar's entries, draws them from left to right, then opens the first popup below its
// entry. No font is selected here, so measuring and drawing both use the one the caller left in
// `dc`.
void DrawMenuPreview(CDC* dc, const CRect& rect, const tables::CMenuItem& menuBar) {
  const int saved = dc->SaveDC();
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(::GetSysColor(COLOR_MENUTEXT));
  std::vector<MpEntry> entries;
  // The 1 is the left frame line, and each entry adds a pixel after itself, the last of which
  // holds the right frame line. Entries 60 and 50 wide start at 1 and 62 and make a bar of 113.
  int width = 1, height = 0;
  for (const auto& child : menuBar.children) {
    entries.push_back(MpMeasure(dc, *child, true));
    if (child->IsEndMarker()) continue;
    width += entries.back().left + entries.back().right + 1;
    height = std::max(height, entries.back().height);
  }
  const CRect bar(rect.left + 5, rect.top + 5, rect.left + 5 + width, rect.top + 5 + height + 2);
  CBrush fill(::GetSysColor(COLOR_MENU)), black(RGB(0, 0, 0));
  dc->FillRect(&bar, &fill);
  dc->FrameRect(&bar, &black);
  int x = bar.left + 1;
  const tables::CMenuItem* opened = nullptr;
  CRect openedEntry;
  for (size_t i = 0; i < menuBar.children.size(); ++i) {
    const tables::CMenuItem& child = *menuBar.children[i];
    if (child.IsEndMarker()) continue;
    const CRect entry(x, bar.top + 1, x + entries[i].left + entries[i].right, bar.bottom - 1);
    MpDrawEntry(dc, child, entries[i], entry, true);
    if (child.IsPopup() && !opened) {
      opened = &child;
      openedEntry = entry;
    }
    x = entry.right + 1;
  }
  if (opened) MpDrawBox(dc, *opened, CPoint(openedEntry.left, bar.bottom));
  dc->RestoreDC(saved);
}

// Copies the document's bytes into a memory stream, since the hex view's dump routine reads from
// one. If the stream can't be created, nothing is drawn.
void DrawHexPreview(CDC* dc, const CRect& rect, const tables::CHexEditorDoc& doc) {
  IStream* stream = nullptr;
  // TRUE ties the memory block to the stream, so the final Release frees both.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream) return;
  const std::vector<uint8_t>& data = doc.data();
  ULONG written = 0;
  if (!data.empty()) stream->Write(data.data(), static_cast<ULONG>(data.size()), &written);
  LARGE_INTEGER start{};
  // Writing leaves the position at the end of the data; the dump has to start from the first byte.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  const int saved = dc->SaveDC();
  CRect inner = rect;
  inner.DeflateRect(3, 3);
  // The clipping is narrowed after SaveDC, so RestoreDC lifts it again for the caller.
  dc->IntersectClipRect(&inner);
  CHexView::DrawHexDump(dc, inner.left, inner.top, stream, inner.left, inner.top, inner.right, inner.bottom, TRANSPARENT);
  dc->RestoreDC(saved);
  stream->Release();
}

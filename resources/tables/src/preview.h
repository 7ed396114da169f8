// The rows the string and accelerator lists draw, and the pictures of a resource the shell's
// browser asks the editors for (drawn into its device context and rectangle, the context's state
// saved before and restored after).
#pragma once

#include <appfw/appfw.h>

#include <string>

#include "tables/accel.h"
#include "tables/hex.h"
#include "tables/menu.h"
#include "tables/strings.h"
#include "tables/version.h"

// A string's row in `row`: the symbol clipped before the value column, the value, the escaped
// text; with `blockLine` a blue line along the row's top (the first string of a block of 16).
void DrawStringRow(CDC* dc, const CRect& row, const tables::CStringItem& s, int second, int third, bool blockLine);
// An entry's row: the ID clipped before the key column, the key text, "VIRTUAL" or "ASCII".
void DrawAccelRow(CDC* dc, const CRect& row, const tables::CAccelItem& e, int second, int third);

// The version view's rows (h the normal font's height, the labels and values at those x): the
// header's five lines (file OS, type, flags, file and product version) and a block's title line
// and twelve texts, in `content`; the separator under a row's content (a black and a white line).
struct VersionRowGeometry {
  int h = 13, label = 5, value = 105;
};
void DrawVersionHeader(CDC* dc, const CRect& content, const VersionRowGeometry& g, const tables::FixedInfo& f);
void DrawVersionBlock(CDC* dc, const CRect& content, const VersionRowGeometry& g, const tables::CVarInfoBlock& b,
                      const char* title);
void DrawVersionSeparator(CDC* dc, int left, int right, int y);
// A block's title from its language and character set names (the editor's string 3504).
using VersionTitle = std::string (*)(const char* language, const char* charset);
const char* VersionNameOf(const tables::NameTable& table, uint32_t value);

// The list previews: the headings in the normal font 5 pixels below the top at left + 5 and the
// two further columns (25 and 35, or 25 and 55, average widths of the bold font on), a grey and
// a black rule under them across the width less 10, then from 6 pixels below the headings one
// row an element in the bold font until a row would start below the rectangle.
void DrawStringPreview(CDC* dc, const CRect& rect, const tables::CStringDoc& doc);
void DrawAccelPreview(CDC* dc, const CRect& rect, const tables::CAccelDoc& doc);
// The version information: from 5 pixels below the top the header in 5 lines and its separator,
// 4 pixels on the blocks in 13 lines (2 pixels more) each with its separator, 6 pixels apart, until
// a block would start at or below the bottom (the first block is always drawn).
void DrawVersionPreview(CDC* dc, const CRect& rect, const tables::CVersionDoc& doc, VersionTitle title);
// The menu in the device context's font at the rectangle's left + 5, top + 5: the menu bar as a
// line of its entries, framed black, and below its first popup that popup's box, in which again
// the first popup opens beside its entry (with the submenu arrow), and so on down.
void DrawMenuPreview(CDC* dc, const CRect& rect, const tables::CMenuItem& menuBar);
// The hex dump of the data in the rectangle shrunk by 3 pixels on each side.
void DrawHexPreview(CDC* dc, const CRect& rect, const tables::CHexEditorDoc& doc);

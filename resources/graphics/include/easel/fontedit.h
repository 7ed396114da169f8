// A raster font being edited: the glyph of the current character is the image the tools draw on;
// it goes back into the glyph store when another character is chosen and before saving. Its undo
// steps keep the glyph before and after a change and make their character current again.
#pragma once

#include <windows.h>

#include <memory>

#include "easel/fontfile.h"
#include "easel/image.h"
#include "easel/undo.h"

class GE_CFontGlyphs {
 public:
  GE_Font& GetFont() { return font_; }
  GE_CImage* GetGlyph() const { return glyph_.get(); }
  int GetCode() const { return code_; }
  GE_CUndoList& GetUndoList() { return undo_; }

  // New data: no glyph chosen, no undo steps.
  void Reset();
  // The character of `code` becomes the one edited; false when the font has no such character.
  bool Choose(int code);
  // The edited glyph back into the store.
  void Store();
  // An undo step before a change of the current glyph.
  void RecordPixelChange(UINT description);

  // The header's setters, each one undo step named by `description` and nothing when the value is
  // as it is: a field of 1 or 2 bytes, the family (bits 4-7 of pitch and family; bits 0-3 stay), one
  // of the three texts.
  bool SetField(size_t offset, int bytes, int value, UINT description);
  bool SetFamily(int family);
  bool SetText(std::string GE_Font::*text, const std::string& value, UINT description);
  // The character range (0-255, first <= last), one undo step "Char range" keeping the whole font:
  // new codes get blank glyphs 8 pixels wide and the pixel height high, and a current character
  // outside the range gives way to the first code.
  bool SetCharRange(int first, int last);
  // The sizes that change every glyph, each one undo step keeping the whole font: the pixel width
  // of a fixed-pitch font ("Font width"; its average and maximum widths follow, so the glyphs stay
  // within the maximum), the pixel height ("Font height"), and the pitch ("Proportional": fixed
  // pitch makes every glyph as wide as the pixel width, or the maximum width when that is 0).
  bool SetPixelWidth(int width);
  bool SetPixelHeight(int height);
  bool SetPitch(bool proportional);
  bool IsProportional() const { return (font_.Field(fnt::kPitchAndFamily, 1) & 1) != 0; }

 private:
  struct GlyphAction;
  struct FieldAction;
  struct TextAction;
  struct FontAction;
  // The character of `code` made current after the font changed under it (the first code when
  // the font has no such character).
  void ChooseAfterChange(int code);
  // One undo step keeping the whole font around a change of many glyphs.
  template <typename Change>
  bool ChangeWholeFont(UINT description, Change change);
  GE_Font font_;
  int code_ = -1;
  std::unique_ptr<GE_CImage> glyph_;
  GE_CUndoList undo_;
};

// The preview of a whole font: the glyphs in a grid of about the square root of their count, cells
// of the widest glyph (or the pixel width) and the pixel height plus 4, centred in the rectangle.
struct GE_FontPreviewLayout {
  int columns = 0, rows = 0, cellWidth = 0, cellHeight = 0, x = 0, y = 0;  // x, y: the first glyph
};
GE_FontPreviewLayout GE_LayOutFontPreview(const GE_Font& font, const RECT& rect);

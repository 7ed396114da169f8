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

 private:
  struct GlyphAction;
  GE_Font font_;
  int code_ = -1;
  std::unique_ptr<GE_CImage> glyph_;
  GE_CUndoList undo_;
};

// The font being edited: the current glyph and its undo steps.
#include "easel/fontedit.h"

#include "easel/dib.h"

#include <cmath>
#include <utility>
#include <vector>

// Holds one glyph as it was before and after a pixel change. It owns both DIBs and frees them, so
// what goes into the store is a copy.
struct GE_CFontGlyphs::GlyphAction : GE_CUndoAction {
  explicit GlyphAction(GE_CFontGlyphs& g) : glyphs(g) {}
  ~GlyphAction() override {
    GE_FreeDib(before);
    GE_FreeDib(after);
  }
  GE_CFontGlyphs& glyphs;
  int code = 0;
  HGLOBAL before = nullptr, after = nullptr;
  // The glyph of `from` into the store (what is there now kept in `keep` the first time), and its
  // character made current.
  void Put(HGLOBAL& from, HGLOBAL& keep) {
    // Pixels still in the image being edited go to the store first; otherwise the copy kept for
    // the way back would lack the latest drawing.
    glyphs.Store();
    if (!keep) keep = GE_CopyDib(glyphs.font_.glyphs.GetGlyph(code));
    glyphs.font_.glyphs.SetGlyph(code, GE_CopyDib(from));
    // Dropping the image and its code before Choose matters twice: Choose would return early for
    // the same code, and its Store would write the old pixels over the glyph just put back.
    glyphs.glyph_.reset();
    glyphs.code_ = -1;
    glyphs.Choose(code);
  }
  void Undo() override { Put(before, after); }
  void Redo() override { Put(after, before); }
};

// Drops the undo steps and the current image without storing it, so pixel changes not yet in the
// store are lost.
void GE_CFontGlyphs::Reset() {
  undo_.Clear();
  glyph_.reset();
  code_ = -1;
}

void GE_CFontGlyphs::Store() {
  if (!glyph_ || code_ < 0 || !glyph_->IsDeviceForm()) return;
  BOOL owned = FALSE;
  HGLOBAL dib = glyph_->GetDib(&owned, FALSE);
  // If the handle was not handed over, the image still holds it, so the store gets a copy of its
  // own.
  if (dib) font_.glyphs.SetGlyph(code_, owned ? dib : GE_CopyDib(dib));
}

bool GE_CFontGlyphs::Choose(int code) {
  HGLOBAL g = font_.glyphs.GetGlyph(code);
  if (!g) return false;
  if (glyph_ && code == code_) return true;
  // The glyph being left is stored before the new one takes its place, or its drawing would be
  // lost.
  Store();
  auto im = std::make_unique<GE_CImage>(FALSE);
  // The new image is finished before it replaces the old, so a failure here leaves the previous
  // glyph current.
  if (!im->SetDib(g, TRUE, 1) || !im->ToDevice()) return false;
  glyph_ = std::move(im);
  code_ = code;
  return true;
}

// Has to be called before the pixels change, since it saves the glyph as it stands. The picture
// afterwards stays null until the first Undo takes it from the store.
void GE_CFontGlyphs::RecordPixelChange(UINT description) {
  Store();
  auto a = std::make_unique<GlyphAction>(*this);
  a->description = description;
  a->code = code_;
  a->before = GE_CopyDib(font_.glyphs.GetGlyph(code_));
  undo_.Perform(std::move(a));
}

// ---- the header's setters ----

struct GE_CFontGlyphs::FieldAction : GE_CUndoAction {
  FieldAction(GE_CFontGlyphs& g, size_t o, int b) : glyphs(g), offset(o), bytes(b) {}
  GE_CFontGlyphs& glyphs;
  size_t offset;
  int bytes, other = 0;
  // The field takes the value kept here, and this keeps the one it had.
  void Swap() {
    // An exchange is its own inverse, so Undo and Redo share it: with 12 in the field and 10 in
    // other, one call gives 10 and 12, and the next restores them.
    const int present = glyphs.font_.Field(offset, bytes);
    glyphs.font_.SetField(offset, bytes, other);
    other = present;
  }
  void Undo() override { Swap(); }
  void Redo() override { Swap(); }
};

struct GE_CFontGlyphs::TextAction : GE_CUndoAction {
  TextAction(GE_CFontGlyphs& g, std::string GE_Font::*t) : glyphs(g), text(t) {}
  GE_CFontGlyphs& glyphs;
  // Picks which of the font's strings is exchanged, so one action type serves them all.
  std::string GE_Font::*text;
  std::string other;
  void Undo() override { std::swap(glyphs.font_.*text, other); }
  void Redo() override { std::swap(glyphs.font_.*text, other); }
};

// The whole font as the writer gives it, swapped with the font being edited.
struct GE_CFontGlyphs::FontAction : GE_CUndoAction {
  explicit FontAction(GE_CFontGlyphs& g) : glyphs(g) {}
  GE_CFontGlyphs& glyphs;
  std::vector<uint8_t> other;
  void Swap() {
    // The current glyph's pixels have to be in the store before the font is written out, or they
    // would be missing from the saved state.
    glyphs.Store();
    std::vector<uint8_t> present;
    if (!GE_WriteFont(glyphs.font_, present, nullptr)) return;
    GE_Font back;
    // Writing the present font and reading the other both have to succeed before anything is
    // replaced, so a failure leaves font and action as they were.
    if (!GE_ReadFont(other.data(), other.size(), back, nullptr)) return;
    const int code = glyphs.code_;
    glyphs.font_ = std::move(back);
    other = std::move(present);
    glyphs.ChooseAfterChange(code);
  }
  void Undo() override { Swap(); }
  void Redo() override { Swap(); }
};

void GE_CFontGlyphs::ChooseAfterChange(int code) {
  // Without this, Choose could keep the image of the old font, or store it into the new one. If
  // the code no longer exists, the first character is chosen instead.
  glyph_.reset();
  code_ = -1;
  if (!Choose(code)) Choose(font_.glyphs.GetFirst());
}

bool GE_CFontGlyphs::SetField(size_t offset, int bytes, int value, UINT description) {
  // An unchanged value adds no undo step.
  if (font_.Field(offset, bytes) == value) return false;
  auto a = std::make_unique<FieldAction>(*this, offset, bytes);
  a->description = description;
  a->other = value;
  // The action starts with the new value and the exchange applies it: setting 0 to 1 leaves 1 in
  // the field and 0 in the action, ready for Undo.
  a->Swap();
  undo_.Perform(std::move(a));
  return true;
}

bool GE_CFontGlyphs::SetFamily(int family) {
  const int pitchAndFamily = font_.Field(fnt::kPitchAndFamily, 1);
  // Family is in the upper four bits and pitch in the lower four, which are kept: family 0x20 with
  // an old value of 0x31 gives 0x21.
  return SetField(fnt::kPitchAndFamily, 1, (family & 0xF0) | (pitchAndFamily & 0x0F), 2232);
}

bool GE_CFontGlyphs::SetText(std::string GE_Font::*text, const std::string& value, UINT description) {
  if (font_.*text == value) return false;
  auto a = std::make_unique<TextAction>(*this, text);
  a->description = description;
  a->other = value;
  // This exchange makes the change itself and leaves the old text in the action.
  a->Redo();
  undo_.Perform(std::move(a));
  return true;
}

bool GE_CFontGlyphs::SetCharRange(int first, int last) {
  if (first < 0 || last > 255 || last < first) return false;
  if (first == font_.glyphs.GetFirst() && last == font_.glyphs.GetLast()) return false;
  // Pending pixels have to be in the store before the font is saved below, so that Undo brings
  // them back too.
  Store();
  auto a = std::make_unique<FontAction>(*this);
  a->description = 2254;
  if (!GE_WriteFont(font_, a->other, nullptr)) return false;
  if (!font_.glyphs.SetRange(first, last, 8, font_.Field(fnt::kPixHeight, 2))) return false;
  // The header repeats the range held by the glyph store, so both are changed together.
  font_.SetField(fnt::kFirstChar, 1, first);
  font_.SetField(fnt::kLastChar, 1, last);
  const int code = code_;
  // If the new range no longer holds the current character, the first one becomes current.
  ChooseAfterChange(code);
  undo_.Perform(std::move(a));
  return true;
}

template <typename Change>
bool GE_CFontGlyphs::ChangeWholeFont(UINT description, Change change) {
  Store();
  auto a = std::make_unique<FontAction>(*this);
  a->description = description;
  if (!GE_WriteFont(font_, a->other, nullptr)) return false;
  if (!change()) {
    // Put back what a half-done change left.
    GE_Font back;
    if (GE_ReadFont(a->other.data(), a->other.size(), back, nullptr)) font_ = std::move(back);
    ChooseAfterChange(code_);
    return false;
  }
  ChooseAfterChange(code_);
  undo_.Perform(std::move(a));
  return true;
}

bool GE_CFontGlyphs::SetPixelWidth(int width) {
  // A proportional font has no single width to set, so it is refused along with widths outside 1
  // to 128 and the present one.
  if (IsProportional() || width < 1 || width > 128 || width == font_.Field(fnt::kPixWidth, 2)) return false;
  return ChangeWholeFont(2240, [&] {
    // With a fixed pitch, average and maximum width equal the pixel width, so the three are set
    // together.
    font_.SetField(fnt::kPixWidth, 2, width);
    font_.SetField(fnt::kAvgWidth, 2, width);
    font_.SetField(fnt::kMaxWidth, 2, width);
    return font_.glyphs.ResizeAll(width, -1) != FALSE;
  });
}

bool GE_CFontGlyphs::SetPixelHeight(int height) {
  if (height < 1 || height > 128 || height == font_.Field(fnt::kPixHeight, 2)) return false;
  return ChangeWholeFont(2241, [&] {
    font_.SetField(fnt::kPixHeight, 2, height);
    return font_.glyphs.ResizeAll(-1, height) != FALSE;
  });
}

bool GE_CFontGlyphs::SetPitch(bool proportional) {
  if (proportional == IsProportional()) return false;
  const int pitchAndFamily = font_.Field(fnt::kPitchAndFamily, 1);
  // Going proportional just sets the low bit and leaves the glyphs alone, so a field action is
  // enough. The way back resizes glyphs and needs the whole font saved.
  if (proportional) return SetField(fnt::kPitchAndFamily, 1, pitchAndFamily | 1, 2255);
  return ChangeWholeFont(2255, [&] {
    int width = font_.Field(fnt::kPixWidth, 2);
    // A pixel width of 0 gives no size to use, so the widest glyph's width is taken; if that is
    // missing too, the change is rolled back.
    if (width == 0) width = font_.Field(fnt::kMaxWidth, 2);
    if (width <= 0) return false;
    font_.SetField(fnt::kPixWidth, 2, width);
    font_.SetField(fnt::kPitchAndFamily, 1, pitchAndFamily & ~1);
    return font_.glyphs.ResizeAll(width, -1) != FALSE;
  });
}

GE_FontPreviewLayout GE_LayOutFontPreview(const GE_Font& font, const RECT& rect) {
  GE_FontPreviewLayout l;
  const int count = font.glyphs.GetLast() - font.glyphs.GetFirst() + 1;
  // An empty font returns the layout as constructed, before the column count is used as a divisor.
  if (font.glyphs.GetFirst() < 0 || count <= 0) return l;
  // Makes the grid nearly square. For 224 characters the root of 225 gives 15 columns, and
  // rounding up, (224 + 14) / 15, gives 15 rows.
  l.columns = static_cast<int>(std::sqrt(static_cast<double>(count + 1)));
  l.rows = (count + l.columns - 1) / l.columns;
  const bool proportional = (font.Field(fnt::kPitchAndFamily, 1) & 1) != 0;
  // The 4 extra pixels are a margin of 2 on either side of a glyph.
  l.cellWidth = (proportional ? font.Field(fnt::kMaxWidth, 2) : font.Field(fnt::kPixWidth, 2)) + 4;
  l.cellHeight = font.Field(fnt::kPixHeight, 2) + 4;
  // Centres the grid, then adds 2 to skip the margin, so x and y point at the first glyph and not
  // its cell: 15 columns of 12 in a width of 200 give (200 - 180) / 2 + 2 = 12. A grid wider than
  // the rectangle starts left of it.
  l.x = (rect.left + rect.right - l.columns * l.cellWidth) / 2 + 2;
  l.y = (rect.top + rect.bottom - l.rows * l.cellHeight) / 2 + 2;
  return l;
}

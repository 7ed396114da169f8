// The font being edited: the current glyph and its undo steps.
#include "easel/fontedit.h"

#include "easel/dib.h"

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
    glyphs.Store();
    if (!keep) keep = GE_CopyDib(glyphs.font_.glyphs.GetGlyph(code));
    glyphs.font_.glyphs.SetGlyph(code, GE_CopyDib(from));
    glyphs.glyph_.reset();
    glyphs.code_ = -1;
    glyphs.Choose(code);
  }
  void Undo() override { Put(before, after); }
  void Redo() override { Put(after, before); }
};

void GE_CFontGlyphs::Reset() {
  undo_.Clear();
  glyph_.reset();
  code_ = -1;
}

void GE_CFontGlyphs::Store() {
  if (!glyph_ || code_ < 0 || !glyph_->IsDeviceForm()) return;
  BOOL owned = FALSE;
  HGLOBAL dib = glyph_->GetDib(&owned, FALSE);
  if (dib) font_.glyphs.SetGlyph(code_, owned ? dib : GE_CopyDib(dib));
}

bool GE_CFontGlyphs::Choose(int code) {
  HGLOBAL g = font_.glyphs.GetGlyph(code);
  if (!g) return false;
  if (glyph_ && code == code_) return true;
  Store();
  auto im = std::make_unique<GE_CImage>(FALSE);
  if (!im->SetDib(g, TRUE, 1) || !im->ToDevice()) return false;
  glyph_ = std::move(im);
  code_ = code;
  return true;
}

void GE_CFontGlyphs::RecordPixelChange(UINT description) {
  Store();
  auto a = std::make_unique<GlyphAction>(*this);
  a->description = description;
  a->code = code_;
  a->before = GE_CopyDib(font_.glyphs.GetGlyph(code_));
  undo_.Perform(std::move(a));
}

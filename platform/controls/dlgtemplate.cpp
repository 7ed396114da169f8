// Dialog templates: the 32-bit resource forms read field by field, little-endian, with every
// read checked against the end of the data.
#include <cstring>

#include "pfi/cp1252.h"
#include "pfi/dialog_internal.h"

namespace pf::ctl {

namespace {

class Reader {
 public:
  Reader(const BYTE* data, size_t size) : p_(data), size_(size) {}

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  const char* what() const { return what_; }

  WORD word(const char* field) {
    if (!need(2, field)) return 0;
    WORD v = static_cast<WORD>(p_[pos_] | (p_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  DWORD dword(const char* field) {
    WORD lo = word(field);
    WORD hi = word(field);
    return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
  }
  short shortv(const char* field) { return static_cast<short>(word(field)); }

  // A UTF-16 string up to its terminator, as Windows-1252.
  std::string string(const char* field) {
    std::string s;
    for (;;) {
      WORD w = word(field);
      if (!ok_ || w == 0) break;
      int c = UnicodeToAnsi(static_cast<WCHAR>(w));
      s += c < 0 ? '?' : static_cast<char>(c);
    }
    return s;
  }

  // A string or an 0xFFFF ordinal.
  TemplateName name(const char* field) {
    TemplateName n;
    if (!need(2, field)) return n;
    if (p_[pos_] == 0xFF && p_[pos_ + 1] == 0xFF) {
      pos_ += 2;
      n.isOrdinal = true;
      n.ordinal = word(field);
    } else {
      n.text = string(field);
    }
    return n;
  }

  void bytes(size_t n, std::vector<BYTE>& out, const char* field) {
    if (!need(n, field)) return;
    out.assign(p_ + pos_, p_ + pos_ + n);
    pos_ += n;
  }

  // Items start on a 4-byte boundary of the template.
  void align4() { pos_ = (pos_ + 3) & ~static_cast<size_t>(3); }
  void align2() { pos_ = (pos_ + 1) & ~static_cast<size_t>(1); }

 private:
  bool need(size_t n, const char* field) {
    if (!ok_) return false;
    if (pos_ > size_ || size_ - pos_ < n) {
      ok_ = false;
      what_ = field;
      return false;
    }
    return true;
  }

  const BYTE* p_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
  const char* what_ = "";
};

}  // namespace

const char* ClassOfOrdinal(WORD ordinal) {
  switch (ordinal) {
    case PF_DLGCLASS_BUTTON: return "Button";
    case PF_DLGCLASS_EDIT: return "Edit";
    case PF_DLGCLASS_STATIC: return "Static";
    case PF_DLGCLASS_LISTBOX: return "ListBox";
    case PF_DLGCLASS_SCROLLBAR: return "ScrollBar";
    case PF_DLGCLASS_COMBOBOX: return "ComboBox";
  }
  return nullptr;
}

bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate& out, std::string* error) {
  out = DialogTemplate{};
  if (!data) {
    if (error) *error = "no template";
    return false;
  }
  Reader r(data, size);
  WORD first = r.word("header");
  WORD second = r.word("header");
  WORD count = 0;
  if (r.ok() && first == 1 && second == 0xFFFF) {
    out.extended = true;
    out.helpId = r.dword("help id");
    out.exStyle = r.dword("extended style");
    out.style = r.dword("style");
  } else {
    out.style = static_cast<DWORD>(first) | (static_cast<DWORD>(second) << 16);
    out.exStyle = r.dword("extended style");
  }
  count = r.word("item count");
  out.x = r.shortv("x");
  out.y = r.shortv("y");
  out.cx = r.shortv("width");
  out.cy = r.shortv("height");
  out.menu = r.name("menu");
  out.cls = r.name("class");
  out.title = r.string("caption");
  if (out.style & DS_SETFONT) {
    out.hasFont = true;
    out.pointSize = r.word("font size");
    if (out.extended) {
      out.weight = r.word("font weight");
      WORD italicCharset = r.word("font italic");
      out.italic = (italicCharset & 0xFF) != 0;
      out.charset = static_cast<BYTE>(italicCharset >> 8);
    }
    out.face = r.string("font face");
  }
  for (WORD i = 0; i < count && r.ok(); ++i) {
    r.align4();
    TemplateItem it;
    if (out.extended) {
      it.helpId = r.dword("item help id");
      it.exStyle = r.dword("item extended style");
      it.style = r.dword("item style");
    } else {
      it.style = r.dword("item style");
      it.exStyle = r.dword("item extended style");
    }
    it.x = r.shortv("item x");
    it.y = r.shortv("item y");
    it.cx = r.shortv("item width");
    it.cy = r.shortv("item height");
    it.id = out.extended ? r.dword("item id") : r.word("item id");
    it.cls = r.name("item class");
    it.title = r.name("item title");
    WORD extra = r.word("item data size");
    if (extra) {
      // The extended form counts the data alone; the old form counts its size word too.
      size_t n = out.extended ? extra : (extra >= 2 ? extra - 2u : 0u);
      if (!out.extended) r.align2();
      r.bytes(n, it.data, "item data");
    }
    out.items.push_back(std::move(it));
  }
  if (!r.ok()) {
    if (error) *error = std::string("template cut short in its ") + r.what();
    return false;
  }
  return true;
}

}  // namespace pf::ctl

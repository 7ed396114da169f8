// Dialog templates: the 32-bit resource forms read field by field with the layer's byte reader,
// every read checked against the end of the data.
#include <cstring>

#include <pf/bytes.h>

#include "pfi/cp1252.h"
#include "pfi/dialog_internal.h"

namespace pf::ctl {

namespace {

// The byte reader with the name of the field where the template first fell short.
class Reader {
 public:
  Reader(const BYTE* data, size_t size) : r_(data, size) {}

  bool ok() const { return r_.ok(); }
  const char* what() const { return what_; }

  WORD word(const char* field) { return note(r_.U16(), field); }
  DWORD dword(const char* field) { return note(r_.U32(), field); }
  short shortv(const char* field) { return static_cast<short>(word(field)); }

  // A UTF-16 string up to its terminator, as Windows-1252.
  std::string string(const char* field) {
    std::u16string units = note(r_.TerminatedString16(), field);
    std::string s;
    for (char16_t w : units) {
      int c = UnicodeToAnsi(static_cast<WCHAR>(w));
      s += c < 0 ? '?' : static_cast<char>(c);
    }
    return s;
  }

  // A string or an 0xFFFF ordinal.
  TemplateName name(const char* field) {
    TemplateName n;
    if (!r_.Has(2)) {
      note(r_.U16(), field);
      return n;
    }
    if (r_.current()[0] == 0xFF && r_.current()[1] == 0xFF) {
      r_.Skip(2);
      n.isOrdinal = true;
      n.ordinal = word(field);
    } else {
      n.text = string(field);
    }
    return n;
  }

  void bytes(size_t n, std::vector<BYTE>& out, const char* field) {
    const uint8_t* p = note(r_.Bytes(n), field);
    if (p) out.assign(p, p + n);
  }

  // Items start on a 4-byte boundary of the template, an old item's data on a 2-byte one.
  void align4(const char* field) { align(4, field); }
  void align2(const char* field) { align(2, field); }

 private:
  void align(size_t to, const char* field) {
    size_t pad = (to - r_.position() % to) % to;
    if (pad) note(r_.Skip(pad), field);
  }
  template <class T>
  T note(T value, const char* field) {
    if (r_.failed() && !*what_) what_ = field;
    return value;
  }

  pf::ByteReader r_;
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
    r.align4("item");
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
      if (!out.extended) r.align2("item data");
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

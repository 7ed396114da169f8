// The resource script of a dialog: the DIALOG or DIALOGEX statement with one line per control
// (its short keyword where the style allows one, else CONTROL), creation data, and the DLGINIT
// statement. Lines end with CR LF.
#include <sundries/util.h>

#include <cstdio>

#include "paneler/document.h"
#include "paneler/script.h"

namespace paneler {

namespace {

// Four 32-bit numbers of at most 11 characters each, with a tab and separators, stay well inside
// the 96 bytes; anything longer would be cut off by snprintf.
std::string Format(const char* fmt, long a, long b, long c, long d) {
  char buf[96];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

// Statements take a position and a size, so a rectangle with edges 10, 20, 60, 34 is written as
// 10,20,50,14.
std::string Rect4(const DlgRect& r) { return Format("\t%ld,%ld,%ld,%ld", r.left, r.top, r.width(), r.height()); }

std::string IdName(const ResourceId* id) { return id ? id->ScriptName() : "-1"; }

// The keyword padded to column 20 (four spaces before it), or one space after a long keyword.
std::string Keyword(const char* keyword) {
  std::string line = "    ";
  line += keyword;
  // LTEXT makes 9 characters and gets 11 spaces; DEFPUSHBUTTON makes 17 and gets 3. A keyword of
  // 16 letters or more already fills the column, so the single space keeps it apart from the next
  // field.
  if (line.size() < 20) {
    line.append(20 - line.size(), ' ');
  } else {
    line += ' ';
  }
  return line;
}

// hasText is false for keywords whose statement has no text field. leftOut holds the style bits
// the keyword stands for; the caller must first check that the control has them, because a missing
// bit dropped here would leave no trace in the script.
std::string ShortStatement(const CControlTemplate& t, const CDialogItem& item, const char* keyword, bool hasText,
                           uint32_t leftOut) {
  std::string line = Keyword(keyword);
  if (hasText) line += QuoteText(item.GetText()) + ", ";
  line += IdName(item.GetID()) + ", ";
  line += Rect4(item.GetRect());
  uint32_t style = item.GetStyle() & ~(kWsChild | leftOut);
  if (style) line += ", " + t.StyleNames(style);
  return line;
}

}  // namespace

// The script escaping runs before the high characters are handled, so it cannot escape again what
// the second pass writes.
std::string QuoteText(const std::string& text) {
  std::string escaped, high;
  RU_EscapeRCString(text, escaped);
  RU_EscapeHighChars(escaped, high);
  return "\"" + high + "\"";
}

// Bytes are paired into little-endian words, and an odd last byte becomes a one-byte string so
// that no padding is added: 01 02 03 gives 0x0201, "\x03".
std::string DataValues(const uint8_t* data, size_t size) {
  std::string out;
  char buf[16];
  for (size_t i = 0; i < size; i += 2) {
    if (!out.empty()) out += ", ";
    if (i + 1 < size) {
      std::snprintf(buf, sizeof buf, "0x%04X", unsigned(data[i] | (data[i + 1] << 8)));
    } else {
      std::snprintf(buf, sizeof buf, "\"\\x%02X\"", unsigned(data[i]));
    }
    out += buf;
  }
  return out;
}

// Each case tests for the bits its keyword implies. A control lacking one of them breaks out of
// the switch to the CONTROL form, which spells out class and style. The line ends without CR LF,
// because WriteDialogScript may still append the extended fields.
std::string CControlTemplate::WriteScript(const CDialogItem& item) const {
  uint32_t s = item.GetStyle();
  uint32_t type = s & 0xF;
  bool visible = s & kWsVisible, tab = s & kWsTabStop, border = s & kWsBorder;
  switch (kind_) {
    case Kind::StaticText:
      // With visible and group set, the low four bits choose the keyword: 0 is LTEXT, 1 CTEXT, 2
      // RTEXT. The mask 0x0002000F then drops the group bit and those four bits, while without the
      // group bit the same control is written as CONTROL.
      if (visible && (s & kWsGroup) && type <= 2)
        return ShortStatement(*this, item, type == 0 ? "LTEXT" : type == 1 ? "CTEXT" : "RTEXT", true, 0x0002000F);
      break;
    case Kind::Edit:
      // The mask 0x00810000 is the border and tab-stop bits just tested.
      if (visible && border && tab) return ShortStatement(*this, item, "EDITTEXT", false, 0x00810000);
      break;
    case Kind::GroupBox:
      if (visible && (s & 7) == 7) return ShortStatement(*this, item, "GROUPBOX", true, 0x7);
      break;
    case Kind::PushButton:
      if (visible && tab && type == 1) return ShortStatement(*this, item, "DEFPUSHBUTTON", true, kWsTabStop | 1);
      if (visible && tab && type == 0) return ShortStatement(*this, item, "PUSHBUTTON", true, kWsTabStop);
      break;
    case Kind::CheckBox:
      if (visible && tab && type == 2) return ShortStatement(*this, item, "CHECKBOX", true, kWsTabStop | 2);
      break;
    case Kind::RadioButton:
      if (visible && tab && type == 4) return ShortStatement(*this, item, "RADIOBUTTON", true, kWsTabStop | 4);
      break;
    case Kind::ListBox:
      if (visible && border && (s & 1)) return ShortStatement(*this, item, "LISTBOX", false, 0x00800001);
      break;
    case Kind::ComboBox:
      if (visible && (s & 1)) return ShortStatement(*this, item, "COMBOBOX", false, 0x1);
      break;
    case Kind::Picture:
      if (type == 3) {
        std::string line = "\tICON\t";
        // A missing image, or one of kind 2 with a negative value, is written as an empty string,
        // so the ID and rectangle after it keep their places.
        const ResourceId* image = item.GetImageID();
        line += image && (image->kind != 2 || image->value >= 0) ? image->ScriptName() + ", " : "\"\", ";
        // The ID is followed by a comma, as in every other statement: the compiler needs it.
        line += IdName(item.GetID()) + ", ";
        line += Rect4(item.GetRect());
        return line;
      }
      break;
    default:
      break;
  }
  // Here the class and style come before the rectangle; in the short statements the style follows
  // it.
  std::string line = Keyword("CONTROL");
  line += QuoteText(item.GetText()) + ", ";
  line += IdName(item.GetID()) + ", ";
  line += QuoteText(item.GetClassName()) + ", ";
  line += StyleNames(s & ~kWsChild) + ", ";
  line += Rect4(item.GetRect());
  return line;
}

// The header record supplies position, style, caption and font, while the menu and class come from
// the document itself. Optional statements are written only when there is something to say.
std::string CDialogDoc::WriteDialogScript(bool /*is32*/, bool extended) const {
  DialogHeaderRecord h;
  FillDialogHeader(h);
  std::string out = site_->GetResourceName();
  out += extended ? " DIALOGEX " : " DIALOG ";
  out += site_->GetMemoryFlagsText();
  out += Format("\t%ld, %ld, %ld, %ld", h.x, h.y, h.cx, h.cy);
  if (extended) out += ", " + std::to_string(h.helpId);
  out += "\r\n";
  // The font bit is left out of the style names because the FONT statement below, written on that
  // same bit, carries it.
  out += "STYLE " + DialogTemplate()->StyleNames(h.style & ~kDsSetFont) + "\r\n";
  if (h.exStyle) out += "EXSTYLE " + ExStyleNames(h.exStyle) + "\r\n";
  // Only the dialog-frame bit is tested, which is one of the two bits that make up a caption
  // style.
  if (h.style & kWsDlgFrame) out += "CAPTION " + QuoteText(h.caption) + "\r\n";
  if (menuId) out += "MENU " + menuId->ScriptName() + "\r\n";
  if (!dialogClass.empty()) out += "CLASS " + QuoteText(dialogClass) + "\r\n";
  if (h.style & kDsSetFont) {
    out += "FONT " + std::to_string(h.pointSize) + ", " + QuoteText(h.face);
    // The extended form keeps the weight, italic and the character set the font was read with.
    if (extended)
      out += ", " + std::to_string(h.weight) + (h.italic ? ", 1 /*TRUE*/" : ", 0 /*FALSE*/") + ", " +
             std::to_string(h.charset);
    out += "\r\n";
  }
  out += "BEGIN\r\n";
  for (const CDialogItem* item : items_.Controls()) {
    out += item->GetTemplate()->WriteScript(*item);
    if (extended) {
      // An empty extended-style field is written as 0: the resource compilers refuse an empty one.
      out += ", " + ExStyleNames(item->GetExStyle());
      out += ", " + std::to_string(item->GetHelpID());
    }
    out += "\r\n";
    const std::vector<uint8_t>& data = item->CreationData().bytes();
    if (!data.empty()) {
      out += "    BEGIN\r\n";
      // Rows hold 8 bytes, or four words. As 8 is even, only the last row can end in a single
      // byte: 11 bytes give a row of 8 and a row of 3.
      for (size_t i = 0; i < data.size(); i += 8) {
        out += "        " + DataValues(data.data() + i, std::min<size_t>(8, data.size() - i)) + "\r\n";
      }
      out += "    END\r\n";
    }
  }
  out += "END\r\n";
  return out;
}

// Turns the initialisation records of the controls into one DLGINIT statement, each record as ID,
// message, length and a zero, followed by its data.
std::string CDialogDoc::WriteInitDataScript() const {
  std::string body;
  for (const CDialogItem* item : items_.Controls()) {
    std::vector<DataBlock::Record> records;
    // A block that does not parse to its end is left out whole, including the records read before
    // the break.
    if (!item->InitData().Records(records) || records.empty()) continue;
    body += "\t// Control ID: " + IdName(item->GetID()) + "\r\n";
    for (const DataBlock::Record& r : records) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "\t%d, 0x%04X, %u, 0\r\n", item->GetID() ? item->GetID()->value : 0,
                    unsigned(r.key), unsigned(r.length));
      body += buf;
      body += "\t\t" + DataValues(r.data, r.length) + "\r\n";
    }
  }
  // Without records there is no statement at all; otherwise the single 0 before END closes the
  // list.
  if (body.empty()) return {};
  return "\r\n" + site_->GetResourceName() + " DLGINIT\r\nBEGIN\r\n" + body + "\t0\r\nEND\r\n";
}

// Replaces the text with the dialog statement followed by the DLGINIT statement, if there is one.
int CDialogDoc::WriteScript(std::string& text) {
  text = WriteDialogScript(site_->Is32Bit(), site_->IsExtendedFormat()) + WriteInitDataScript();
  return 0;
}

}  // namespace paneler

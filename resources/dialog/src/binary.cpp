// The dialog resource's binary forms: the standard DIALOG form (16- and 32-bit), the extended
// DIALOGEX form, and the appendix of initialisation records behind the dialog with its trailer.
// Every read is bounded by the block the shell handed over.
#include <sundries/util.h>

#include <cstring>

#include "paneler/document.h"

namespace paneler {

namespace {

// Converts between the document's dialog fields plus element list and one byte block. Loading
// starts in LoadFromFile, which uses the trailer to split the block, lets ReadDialogTemplate fill
// the font, menu, class and elements, and then lets ReadInitData attach records to those elements
// by control ID, so that order is fixed. Saving runs the other way through SaveToFile:
// FillDialogHeader gathers the document fields, each control's template fills its record, and the
// appendix follows the template. The header and control functions in the first half know just the
// byte layout; translations between stored style bits and document fields belong to the CDialogDoc
// methods.
const char kOverrun[] = "The dialog resource is damaged: its data ends inside a control. The dialog will not be loaded.";
const char kUnknown[] =
    "One or more control of unknown type were encountered in the dialog resource.\n"
    "These control have been skipped during loading.";
const char kTooManyControls16[] =
    "The dialog has more than 255 controls, more than a 16-bit dialog resource can hold. It was not saved.";
const char kTooManyControls32[] =
    "The dialog has more than 65535 controls, more than a dialog resource can hold. It was not saved.";
const char kDataTooLarge[] =
    "A control's creation data is larger than 65535 bytes, more than a dialog resource can hold. It was not saved.";
const char kBadDlgInit[] = "The DLGINIT resource associated with this dialog is invalid and will be ignored";

// Coordinates are stored as unsigned words but may be negative: 0xFFFB becomes -5 here, and the
// writers' cast to uint16_t turns -5 back into 0xFFFB.
int Signed16(uint16_t v) { return static_cast<int16_t>(v); }

}  // namespace

// The individual reads are not tested; ok() at the end reports whether any of them ran past the
// block, so the fields of h are meaningful only after a true result.
bool ReadDialogHeader(pf::ByteReader& in, bool is32, DialogHeaderRecord& h) {
  if (is32) {
    uint32_t first = in.U32();
    // The extended form opens with a version word and then 0xFFFF, which read as one little-endian
    // DWORD puts 0xFFFF in the high half. In the standard form this same DWORD is already the
    // style, hence its reuse in the other branch.
    if ((first >> 16) == 0xFFFF) {
      h.extended = true;
      h.helpId = in.U32();
      h.exStyle = in.U32();
      h.style = in.U32();
    } else {
      h.style = first;
      h.exStyle = in.U32();
    }
    h.count = in.U16();
  } else {
    h.style = in.U32();
    h.count = in.U8();
  }
  h.x = Signed16(in.U16());
  h.y = Signed16(in.U16());
  h.cx = Signed16(in.U16());
  h.cy = Signed16(in.U16());
  h.menu.Read(in, is32);
  h.className.ReadText(in, is32);
  RU_ReadText(in, is32, h.caption);
  // The font fields exist in the data only when this style bit is set. Reading them without it
  // would consume the first control's bytes.
  if (h.style & kDsSetFont) {
    h.pointSize = in.U16();
    if (h.extended) {
      h.weight = in.U16();
      h.italic = in.U8();
      h.charset = in.U8();
    } else {
      h.weight = 700;
      h.italic = 0;
    }
    RU_ReadText(in, is32, h.face);
  }
  return in.ok();
}

// Expects the reader to span the block from the start of the template, because 32-bit alignment is
// counted from there and not from the current record. The field order differs by form: extended
// records put help ID and extended style before the style, standard 32-bit ones put the style
// first, and 16-bit ones put it after the ID and have no extended style.
bool ReadControlRecord(pf::ByteReader& in, bool is32, bool extended, ControlRecord& r) {
  if (is32) {
    if (!RU_AlignReader(in, 0)) return false;
    if (extended) {
      r.helpId = in.U32();
      r.exStyle = in.U32();
      r.style = in.U32();
    } else {
      r.style = in.U32();
      r.exStyle = in.U32();
    }
    r.x = Signed16(in.U16());
    r.y = Signed16(in.U16());
    r.cx = Signed16(in.U16());
    r.cy = Signed16(in.U16());
    // The extended form stores the ID as a DWORD; cutting it to 16 bits makes 0xFFFFFFFF into
    // 0xFFFF, the value ReadDialogTemplate turns into -1.
    r.id = extended ? static_cast<uint16_t>(in.U32()) : in.U16();
  } else {
    r.x = Signed16(in.U16());
    r.y = Signed16(in.U16());
    r.cx = Signed16(in.U16());
    r.cy = Signed16(in.U16());
    r.id = in.U16();
    r.style = in.U32();
  }
  // The class: an ordinal is the predefined class.
  if (is32) {
    RU_CNameOrOrdinal cls;
    if (!cls.Read(in, true)) return false;
    if (cls.HasName()) {
      r.className = cls.NameText();
    } else {
      r.classByte = static_cast<uint8_t>(cls.GetOrdinal());
    }
  } else {
    if (!in.Has(1)) return in.Fail(), false;
    // Looks at the byte without consuming it: with the high bit set it is a predefined class,
    // otherwise it is already the first character of the class name and must still be there for
    // the text read.
    uint8_t b = *in.current();
    if (b & 0x80) {
      r.classByte = in.U8();
    } else if (!RU_ReadText8(in, r.className)) {
      return false;
    }
  }
  RU_CNameOrOrdinal text;
  if (!text.Read(in, is32)) return false;
  if (text.HasName()) {
    r.text = text.NameText();
  } else {
    r.textIsOrdinal = true;
    r.textOrdinal = text.GetOrdinal();
  }
  size_t extra = is32 ? in.U16() : in.U8();
  // The length comes from the data, so it is checked against what is left before the copy. A
  // stated 300 bytes with 20 remaining marks the reader failed instead of reading beyond the
  // block.
  if (!in.Has(extra)) return in.Fail(), false;
  r.creationData.assign(in.current(), in.current() + extra);
  in.Skip(extra);
  return in.ok();
}

// Must mirror ReadDialogHeader field by field. The extended layout needs both is32 and h.extended,
// since the 16-bit form has no such variant.
void WriteDialogHeader(pf::ByteWriter& out, bool is32, const DialogHeaderRecord& h, int mode) {
  uint32_t style = h.style;
  if (mode == 1) style = (style & ~kWsChild) | kWsPopup;
  if (mode == 2) style = (style & ~kWsPopup) | kWsChild;
  // A disabled window would take no input and a system-modal one would stay above other windows,
  // so a test run or preview drops both bits. The style in h itself is unchanged.
  if (mode == 1 || mode == 2) style &= ~(kWsDisabled | kDsSysModal);
  bool extended = is32 && h.extended;
  if (extended) {
    out.U32(0xFFFF0001);
    out.U32(h.helpId);
    out.U32(h.exStyle);
    out.U32(style);
  } else {
    out.U32(style);
    if (is32) out.U32(h.exStyle);
  }
  if (is32) {
    out.U16(static_cast<uint16_t>(h.count));
  } else {
    out.U8(static_cast<uint8_t>(h.count));
  }
  out.U16(static_cast<uint16_t>(mode == 2 ? 10 : h.x));
  out.U16(static_cast<uint16_t>(mode == 2 ? 10 : h.y));
  out.U16(static_cast<uint16_t>(h.cx));
  out.U16(static_cast<uint16_t>(h.cy));
  if (mode == 0) {
    h.menu.Write(out, is32);
    h.className.Write(out, is32);
  } else {
    RU_CNameOrOrdinal::WriteEmpty(out, is32);
    RU_CNameOrOrdinal::WriteEmpty(out, is32);
  }
  RU_WriteText(out, is32, h.caption);
  if (style & kDsSetFont) {
    out.U16(h.pointSize);
    if (extended) {
      out.U16(h.weight);
      out.U8(h.italic);
      out.U8(h.charset);
    }
    RU_WriteText(out, is32, h.face);
  }
}

void WriteControlRecord(pf::ByteWriter& out, bool is32, bool extended, const ControlRecord& r) {
  if (is32) {
    // Padding goes before the record, not after it, so the last control is followed directly by
    // whatever the caller writes next.
    RU_AlignWriter(out, 0);
    if (extended) {
      out.U32(r.helpId);
      out.U32(r.exStyle);
      out.U32(r.style);
    } else {
      out.U32(r.style);
      out.U32(r.exStyle);
    }
  }
  out.U16(static_cast<uint16_t>(r.x));
  out.U16(static_cast<uint16_t>(r.y));
  out.U16(static_cast<uint16_t>(r.cx));
  out.U16(static_cast<uint16_t>(r.cy));
  if (is32 && extended) {
    // The 16-bit ID widened; the ID -1 (0xFFFF) as the compilers write it.
    out.U32(r.id == 0xFFFF ? 0xFFFFFFFFu : r.id);
  } else {
    out.U16(r.id);
  }
  if (!is32) out.U32(r.style);
  // A nonzero class byte takes precedence over the name. Class 0x80 is written as the words
  // 0xFFFF, 0x0080 in the 32-bit forms and as the single byte 0x80 in the 16-bit form.
  if (r.classByte) {
    if (is32) out.U16(0xFFFF);
    is32 ? out.U16(r.classByte) : out.U8(r.classByte);
  } else {
    RU_WriteText(out, is32, r.className);
  }
  if (r.textIsOrdinal) {
    RU_CNameOrOrdinal(r.textOrdinal).Write(out, is32);
  } else {
    RU_WriteText(out, is32, r.text);
  }
  if (is32) {
    out.U16(static_cast<uint16_t>(r.creationData.size()));
    out.Bytes(r.creationData.data(), r.creationData.size());
  } else {
    size_t n = std::min<size_t>(r.creationData.size(), 255);
    out.U8(static_cast<uint8_t>(n));
    out.Bytes(r.creationData.data(), n);
  }
}


// A point size of 0 is how the document says that the dialog has no font; FillDialogHeader tests
// it to decide on the font bit. Without a font, weight, italic and charset keep their previous
// values.
void CDialogDoc::SetFontFromHeader(const DialogHeaderRecord& h) {
  if (h.style & kDsSetFont) {
    pointSize = h.pointSize;
    face = h.face;
    weight = h.weight;
    italic = h.italic != 0;
    charset = h.charset;
  } else {
    pointSize = 0;
    face.clear();
  }
}

// Returns false in every case, so a caller can report an error and leave in one statement.
bool CDialogDoc::Fail(unsigned id, const std::string& text) {
  site_->ShowMessage(id, text);
  return false;
}

// Fills the existing dialog element and appends the controls, so the list must already hold a
// dialog element and no controls. On failure it may leave part of the controls inserted;
// LoadFromFile then empties the list.
bool CDialogDoc::ReadDialogTemplate(pf::ByteReader& in, bool is32, const std::vector<uint8_t>* namesBlock) {
  DialogHeaderRecord h;
  if (!ReadDialogHeader(in, is32, h)) return Fail(kMsgOwn, kOverrun);
  if (h.extended) site_->RequireExtendedFormat();
  dialogClass = h.className.HasName() ? h.className.NameText() : h.className.GetOrdinal() >= 0 ? h.className.GetText() : "";
  if (h.menu.HasName() && !h.menu.NameText().empty()) {
    menuId = ResourceId::String(h.menu.NameText());
  } else if (!h.menu.HasName() && h.menu.GetOrdinal() >= 0) {
    menuId = ResourceId::Number(h.menu.GetOrdinal());
  } else {
    menuId.reset();
  }
  SetFontFromHeader(h);
  uint32_t style = h.style, exStyle = h.exStyle;
  // In memory the modal frame is held as the extended style bit alone. Style 0x80C80080 with
  // extended style 0 becomes 0x80C80000 with 1, and FillDialogHeader reverses the move.
  if (style & kDsModalFrame) {
    style &= ~kDsModalFrame;
    exStyle |= kWsExDlgModalFrame;
  }
  // The 3-D look of an extended dialog is the document's flag; the standard forms keep the bit.
  if (h.extended) {
    use3D = (style & kDs3DLook) != 0;
    style &= ~kDs3DLook;
  }
  style &= ~kDsSetFont;
  CDialogItem* dialog = items_.GetDialogItem();
  dialog->SetRect({h.x, h.y, h.x + h.cx, h.y + h.cy});
  dialog->SetText(h.caption);
  dialog->SetStyle(style);
  dialog->SetExStyle(exStyle);
  dialog->SetHelpID(h.helpId);
  dialogX = h.x;
  dialogY = h.y;

  reedit::NamesList names(namesBlock);
  // A list with one name per control only (a compiler that names no image of an extended
  // dialog's controls) holds no image names: taking one would shift every later control's.
  bool imageNames = true;
  if (names.present() && namesBlock->size() >= 4) {
    uint32_t listed = 0;
    std::memcpy(&listed, namesBlock->data(), 4);
    // Reads ahead on a copy, so the main loop below still starts at the first control. The walk
    // counts the names a full list would hold: two for a control whose text names an image, one
    // for any other.
    pf::ByteReader ahead = in;
    uint32_t expected = 0;
    for (uint32_t i = 0; i < h.count; ++i) {
      ControlRecord r;
      if (!ReadControlRecord(ahead, is32, h.extended, r)) break;
      const CControlTemplate* t = FindTemplate(r, !is32);
      expected += t && t->HasImageText(r.style) ? 2 : 1;
    }
    // With three controls, one of them an image, a full list has 4 names. A listed count of 3
    // therefore means control names only, and the image IDs come from the records instead.
    imageNames = !(listed == h.count && expected > h.count);
  }
  bool unknown = false;
  for (uint32_t i = 0; i < h.count; ++i) {
    ControlRecord r;
    if (!ReadControlRecord(in, is32, h.extended, r)) return Fail(kMsgOwn, kOverrun);
    const CControlTemplate* t = FindTemplate(r, !is32);
    if (!t) {
      // The skipped control still has a name in the list; leaving it unread would give its name to
      // the next control.
      if (names.present()) names.Next();
      unknown = true;
      continue;
    }
    auto item = std::make_unique<CDialogItem>(t);
    int value = r.id == 0xFFFF ? -1 : r.id;  // the ID -1 (IDC_STATIC) keeps its sign
    if (names.present()) {
      std::string symbol = names.Next();
      item->SetIDObject(symbol.empty() ? ResourceId::Number(value) : ResourceId::Symbol(symbol, value));
    } else {
      item->SetIDObject(ResourceId::Number(value));
    }
    if (t->HasImageText(r.style)) {
      if (names.present() && imageNames) {
        std::string symbol = names.Next();
        if (!symbol.empty()) {
          item->SetImageIDObject(ResourceId::Symbol(symbol, r.textOrdinal));
        } else if (r.text.empty()) {
          item->SetImageIDObject(ResourceId::Number(r.textOrdinal));
        } else {
          item->SetImageIDObject(ResourceId::String(r.text));
        }
      } else {
        item->SetImageIDObject(t->CreateImageID(r));
      }
    }
    item->SetRect({r.x, r.y, r.x + r.cx, r.y + r.cy});
    // A record with a predefined class carries a byte and no name, so the window class name comes
    // from the template.
    item->SetClassName(r.className.empty() ? t->info()->className : r.className);
    if (!r.textIsOrdinal) item->SetText(r.text);
    item->SetStyle(r.style);
    item->SetExStyle(r.exStyle);
    item->SetHelpID(r.helpId);
    item->CreationData().bytes() = std::move(r.creationData);
    items_.InsertItem(std::move(item));
  }
  items_.RenumberTabOrder();
  if (unknown) site_->ShowMessage(kMsgUnknownControls, kUnknown);
  return true;
}

// Expects the reader at the first record and the controls already loaded. Each record is control
// ID, message and size (2 + 2 + 4 bytes) followed by its data, and a zero word ends the sequence.
bool CDialogDoc::ReadInitData(pf::ByteReader& in, size_t length) {
  // Records go to a copy first: a bad appendix leaves no control with records from it.
  std::vector<std::pair<CDialogItem*, DataBlock>> blocks;
  auto blockOf = [&](CDialogItem* item) -> DataBlock& {
    for (auto& [owner, block] : blocks)
      if (owner == item) return block;
    // The copy starts from the element's present records, and later records for the same element
    // find it again and are appended in order. The returned reference is good until the next new
    // element is added to the vector.
    blocks.emplace_back(item, item->InitData());
    return blocks.back().second;
  };
  size_t end = in.position() + length;
  bool ok = end <= in.size() && length >= 2;
  while (ok) {
    // Exactly two bytes left must be the closing zero word. For one record with 5 data bytes the
    // length is 8 + 5 + 2 = 15: after the record the position is 13, and 13 + 2 meets the end.
    if (in.position() + 2 == end) {
      ok = in.U16() == 0;
      break;
    }
    uint16_t id = in.U16();
    uint16_t message = in.U16();
    uint32_t size = in.U32();
    CDialogItem* item = items_.FindByID(id);
    // The extra 2 reserves room for the closing word, so a record that runs up to the very end is
    // refused. An ID without a matching element or a size above 1024 also rejects the whole
    // appendix.
    if (!in.ok() || !item || size > 1024 || in.position() + size + 2 > end) {
      ok = false;
      break;
    }
    blockOf(item).AppendRecord(message, in.current(), size);
    in.Skip(size);
  }
  if (!ok || !in.ok()) return Fail(kMsgBadDlgInit, kBadDlgInit);
  for (auto& [item, block] : blocks) item->InitData() = std::move(block);
  return true;
}

// Undoes the translations made by ReadDialogTemplate, working on h so that the document stays
// unchanged.
void CDialogDoc::FillDialogHeader(DialogHeaderRecord& h) const {
  const CDialogItem* dialog = items_.GetDialogItem();
  h.style = dialog->GetStyle();
  h.exStyle = dialog->GetExStyle();
  if (h.exStyle & kWsExDlgModalFrame) {
    h.exStyle &= ~kWsExDlgModalFrame;
    h.style |= kDsModalFrame;
  }
  if (site_->IsExtendedFormat() && use3D) h.style |= kDs3DLook;
  h.helpId = dialog->GetHelpID();
  // The list counts the dialog element itself, which the stored count leaves out.
  h.count = static_cast<uint32_t>(items_.GetCount() - 1);
  // The position comes from dialogX and dialogY; the element's rectangle supplies just the width
  // and height.
  h.x = dialogX;
  h.y = dialogY;
  h.cx = dialog->GetRect().width();
  h.cy = dialog->GetRect().height();
  if (!menuId) {
    h.menu.SetEmptyName();
  } else if (menuId->kind == 2) {
    h.menu.SetOrdinal(menuId->value);
  } else if (menuId->kind == 0 && menuId->value >= 0) {
    h.menu.SetOrdinal(menuId->value);
  } else {
    h.menu.SetName(menuId->name.c_str());
  }
  if (dialogClass.empty()) {
    h.className.SetEmptyName();
  } else {
    h.className.SetName(dialogClass.c_str());
  }
  h.caption = dialog->GetText();
  // The font bit is derived from the point size and not from the element's style, so bit and font
  // fields cannot disagree in the written header.
  h.style &= ~kDsSetFont;
  if (pointSize != 0) {
    h.style |= kDsSetFont;
    h.pointSize = pointSize;
    h.face = face;
    h.weight = weight;
    h.italic = italic;
    h.charset = charset;
  }
}

void CDialogDoc::WriteDialogTemplate(pf::ByteWriter& out, bool is32, bool extended, int mode) const {
  DialogHeaderRecord h;
  FillDialogHeader(h);
  h.extended = is32 && extended;
  WriteDialogHeader(out, is32, h, mode);
  for (const CDialogItem* item : items_.Controls()) {
    ControlRecord r;
    item->GetTemplate()->WriteBinary(*item, r);
    // Creating a dialog fails on Windows when a control's window class is not registered, so in a
    // test run or preview these kinds are replaced by a visible child of a predefined class. The
    // placeholder drops the creation data, help ID and extended style.
    if (mode != 0 && (item->GetTemplate()->kind() == Kind::UserControl || item->GetTemplate()->kind() == Kind::CustomControl)) {
      // In its place, with its text.
      ControlRecord placeholder;
      placeholder.x = r.x, placeholder.y = r.y, placeholder.cx = r.cx, placeholder.cy = r.cy;
      placeholder.text = r.text;
      r = placeholder;
      r.style = 0x5000000B;
      r.id = 0xFFFF;
      r.classByte = 0x80;
    }
    WriteControlRecord(out, is32, h.extended, r);
  }
}

void CDialogDoc::WriteInitData(pf::ByteWriter& out) const {
  bool any = false;
  for (const CDialogItem* item : items_.Controls()) {
    std::vector<DataBlock::Record> records;
    // A block that is not a well-formed record sequence contributes nothing, and the walk goes on
    // with the next control.
    if (!item->InitData().Records(records)) continue;
    for (const DataBlock::Record& rec : records) {
      out.U16(static_cast<uint16_t>(item->GetID() ? item->GetID()->value : 0));
      out.U16(static_cast<uint16_t>(rec.key));
      out.U32(rec.length);
      out.Bytes(rec.data, rec.length);
      any = true;
    }
  }
  // The closing word is written only after at least one record, so a dialog without records yields
  // no bytes and SaveToFile adds no trailer.
  if (any) out.U16(0);
}

// Returns 0 on success and -1 when the template cannot be read; in that case the list is reset to
// a lone dialog element.
int CDialogDoc::LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>& names) {
  items_.Clear();
  CreateDialogItem();
  bool is32 = site_->Is32Bit();
  size_t templateLength = data.size(), initLength = 0;
  if (data.size() > 12) {
    pf::ByteReader tail(data.data() + data.size() - 12, 12);
    uint32_t length = tail.U32(), appendix = tail.U32(), magic = tail.U32();
    // The template length is checked first, so the subtraction for the appendix cannot wrap. With
    // 227 bytes, lengths 200 and 15 fit: 200 <= 215 and 15 <= 15. If any test fails, the whole
    // block is taken as the template.
    if (magic == kDlgInitMagic && length <= data.size() - 12 && appendix <= data.size() - 12 - length) {
      templateLength = length;
      initLength = appendix;
    }
  }
  pf::ByteReader in(data.data(), templateLength);
  if (!ReadDialogTemplate(in, is32, names.empty() ? nullptr : &names)) {
    items_.Clear();
    CreateDialogItem();
    return -1;
  }
  if (initLength) {
    // The reader starts at the beginning of the block and is then moved, which makes its positions
    // offsets in the block and its end the end of the appendix. The result is ignored because a
    // bad appendix is reported but does not stop the dialog from loading.
    pf::ByteReader init(data.data(), templateLength + initLength);
    init.Seek(templateLength);
    ReadInitData(init, initLength);
  }
  loaded = true;
  return 0;
}

int CDialogDoc::SaveToFile(std::vector<uint8_t>& data) {
  bool is32 = site_->Is32Bit(), extended = site_->IsExtendedFormat();
  // Counts and sizes that the form cannot hold are refused, never cut.
  size_t controls = items_.GetCount() - 1;
  // The count field is a word in the 32-bit forms and a byte in the 16-bit form, so 255 controls
  // pass for 16-bit and 256 do not.
  if (controls > (is32 ? 0xFFFFu : 0xFFu)) {
    Fail(kMsgOwn, is32 ? kTooManyControls32 : kTooManyControls16);
    return -1;
  }
  for (const CDialogItem* item : items_.Controls()) {
    if (is32 && item->CreationData().GetSize() > 0xFFFF) {
      Fail(kMsgOwn, kDataTooLarge);
      return -1;
    }
  }
  std::vector<uint8_t> bytes;
  pf::ByteWriter out(bytes);
  WriteDialogTemplate(out, is32, extended, 0);
  size_t templateLength = bytes.size();
  WriteInitData(out);
  size_t appendix = bytes.size() - templateLength;
  // The trailer stands at the very end because LoadFromFile looks for it in the last 12 bytes, in
  // the order template length, appendix length, mark.
  if (appendix) {
    out.U32(static_cast<uint32_t>(templateLength));
    out.U32(static_cast<uint32_t>(appendix));
    out.U32(kDlgInitMagic);
  }
  // The caller's buffer is replaced only here, so a refused save leaves it as it was.
  data = std::move(bytes);
  return 0;
}

}  // namespace paneler

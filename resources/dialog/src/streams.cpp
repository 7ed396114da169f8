// The editor's own forms of dialog elements: the item archive record with its ID-information
// block, the native stream of a document, and the clipboard and drag stream.
#include <cstring>

#include "paneler/archive.h"
#include "paneler/document.h"

namespace paneler {

namespace {

const char kTooLarge[] =
    "A control's data is larger than 65535 bytes and cannot be stored. Remove some of its data and try again.";
const char kBadState[] = "The dialog editor's data for this resource is damaged and cannot be read.";

// The largest length that the 16-bit size field of a stored block can hold.
constexpr size_t kMaxBlock = 0xFFFF;

// The block must have passed BlocksFit: the size is cut to 16 bits but the bytes are written in
// full, so 65537 bytes would be announced as 1 and the reader would lose its place.
void WriteBlock(pf::ByteWriter& out, const DataBlock& block) {
  out.U16(static_cast<uint16_t>(block.GetSize()));
  out.Bytes(block.bytes().data(), block.GetSize());
}

// The size is checked against what remains before any byte is copied; a block running past the end
// marks the reader as failed, which the callers' loops test.
bool ReadBlock(pf::ByteReader& in, DataBlock& block) {
  uint16_t size = in.U16();
  if (!in.Has(size)) return in.Fail(), false;
  block.bytes().assign(in.current(), in.current() + size);
  return in.Skip(size);
}

bool BlocksFit(const CDialogItem& item) {
  return item.InitData().GetSize() <= kMaxBlock && item.CreationData().GetSize() <= kMaxBlock;
}

// The order of fields here is the format, and LoadItem must read them in the same order. The
// dialog has no kind fields, so the reader has to be told which of the two it is reading.
void StoreItem(pf::ByteWriter& out, const CDialogItem& item) {
  if (!item.IsDialog()) {
    if (item.GetTemplate()->kind() == Kind::CustomControl) {
      out.U16(2);  // a custom control, by its library's class
      out.U16(0);
      WriteArchiveString(out, item.GetTemplate()->customInfo()->className);
    } else {
      // Both kinds write two words and a string, here an empty one, so LoadItem can read all three
      // before looking at the kind.
      out.U16(1);  // a standard or common kind, by its palette tool
      out.U16(static_cast<uint16_t>(ToolOfTemplate(item.GetTemplate())));
      WriteArchiveString(out, "");
    }
  }
  // A presence word of 0 stands alone; after a 1 come the size and the bytes.
  out.U16(item.InitData().empty() ? 0 : 1);
  if (!item.InitData().empty()) WriteBlock(out, item.InitData());
  out.U16(item.CreationData().empty() ? 0 : 1);
  if (!item.CreationData().empty()) WriteBlock(out, item.CreationData());
  out.U32(item.GetStyle());
  out.U32(item.GetExStyle());
  out.U32(item.GetHelpID());
  WriteArchiveString(out, item.GetText());
  WriteArchiveString(out, item.GetClassName());
  const DlgRect& r = item.GetRect();
  // Negative coordinates go out as their 32-bit pattern, -5 as 0xFFFFFFFB, and LoadItem casts them
  // back to signed.
  for (int v : {r.left, r.top, r.right, r.bottom}) out.U32(static_cast<uint32_t>(v));
  // The client rectangle: the element's size, from its origin.
  for (int v : {0, 0, r.width(), r.height()}) out.U32(static_cast<uint32_t>(v));
}

// Returning true does not mean the control is usable: when no template is found, the record is
// still read to its end and the item keeps its null template. Callers must check GetTemplate.
bool LoadItem(pf::ByteReader& in, CDialogItem& item, bool isDialog, bool is32) {
  if (!isDialog) {
    uint16_t kind = in.U16();
    uint16_t value = in.U16();
    std::string name;
    if (!ReadArchiveString(in, name)) return false;
    // A custom control (kind 2) belongs to 16-bit targets: there it is one of the installed library
    // of its class, else a user control; a 32-bit target has none.
    const CControlTemplate* t = kind == 1 ? TemplateForTool(value) : nullptr;
    if (kind == 2 && !is32) t = FindCustomTemplate(name) ? FindCustomTemplate(name) : TemplateForTool(kFirstTool + 20);
    if (t) item.SetTemplate(t);
  }
  // The presence word is consumed first, and only a nonzero one leads to reading a block.
  if (in.U16() && !ReadBlock(in, item.InitData())) return false;
  if (in.U16() && !ReadBlock(in, item.CreationData())) return false;
  item.SetStyle(in.U32());
  item.SetExStyle(in.U32());
  item.SetHelpID(in.U32());
  std::string text, cls;
  if (!ReadArchiveString(in, text) || !ReadArchiveString(in, cls)) return false;
  item.SetText(text);
  item.SetClassName(cls);
  // All eight numbers are read to reach the end of the record, but only the first four, the
  // element's rectangle, are used.
  int v[8];
  for (int& x : v) x = static_cast<int32_t>(in.U32());
  item.SetRect({v[0], v[1], v[2], v[3]});
  return in.ok();
}

// The image flag comes before the ID, and the image itself after it. A control without an ID is
// stored as number -1, so it comes back holding an ID object of that value.
void WriteIDInfo(pf::ByteWriter& out, const CDialogItem& item) {
  out.U32(item.GetImageID() ? 1 : 0);
  (item.GetID() ? *item.GetID() : ResourceId::Number(-1)).WriteInfo(out);
  if (item.GetImageID()) item.GetImageID()->WriteInfo(out);
}

bool ReadIDInfo(pf::ByteReader& in, CDialogItem& item) {
  uint32_t hasImage = in.U32();
  ResourceId id;
  if (!ResourceId::ReadInfo(in, id)) return false;
  item.SetIDObject(id);
  if (hasImage) {
    ResourceId image;
    if (!ResourceId::ReadInfo(in, image)) return false;
    item.SetImageIDObject(image);
  }
  return in.ok();
}

}  // namespace

// A record is an 8-byte head of key and length, then the data; null data reserves that many zero
// bytes.
void DataBlock::AppendRecord(uint32_t key, const void* data, uint32_t length) {
  pf::ByteWriter out(bytes_);
  out.U32(key);
  out.U32(length);
  if (data) {
    out.Bytes(data, length);
  } else {
    out.Fill(0, length);
  }
}

// The records point into this block's own bytes, so they hold only until the block is changed or
// destroyed. On false, the records before the broken one are still in the list.
bool DataBlock::Records(std::vector<Record>& out) const {
  out.clear();
  pf::ByteReader in(bytes_);
  while (!in.atEnd()) {
    uint32_t key = in.U32(), length = in.U32();
    if (!in.ok() || !in.Has(length)) return false;
    out.push_back({key, in.current(), length});
    in.Skip(length);
  }
  return true;
}

// All sizes are checked before writing, and the stream is built in a local buffer, so a refused
// save leaves the caller's data as it was.
int CDialogDoc::SaveState(std::vector<uint8_t>& data) {
  for (const auto& item : items_.items())
    if (!BlocksFit(*item)) return Fail(kMsgOwn, kTooLarge), -1;
  std::vector<uint8_t> bytes;
  pf::ByteWriter out(bytes);
  DialogHeaderRecord h;
  FillDialogHeader(h);
  h.extended = site_->IsExtendedFormat();
  WriteDialogHeader(out, true, h, 0);
  StoreItem(out, *items_.GetDialogItem());
  out.U16(menuId ? 1 : 0);
  if (menuId) menuId->WriteInfo(out);
  for (const CDialogItem* item : items_.Controls()) {
    StoreItem(out, *item);
    WriteIDInfo(out, *item);
  }
  data = std::move(bytes);
  return 0;
}

// The old elements are dropped before reading. If the header or dialog record is bad, the document
// is left with a fresh dialog element and -1 is returned.
int CDialogDoc::LoadState(const std::vector<uint8_t>& data) {
  items_.Clear();
  CDialogItem* dialog = CreateDialogItem();
  pf::ByteReader in(data);
  DialogHeaderRecord h;
  if (!ReadDialogHeader(in, true, h) || !LoadItem(in, *dialog, true, site_->Is32Bit())) {
    items_.Clear();
    CreateDialogItem();
    return Fail(kMsgOwn, kBadState), -1;
  }
  SetFontFromHeader(h);
  if (h.extended) {
    site_->RequireExtendedFormat();
    use3D = (h.style & kDs3DLook) != 0;
  }
  dialogX = h.x;
  dialogY = h.y;
  menuId.reset();
  if (in.U16()) {
    ResourceId id;
    if (ResourceId::ReadInfo(in, id)) menuId = id;
  }
  dialogClass = h.className.HasName() ? h.className.NameText() : "";
  for (uint32_t i = 0; i < h.count && in.ok(); ++i) {
    auto item = std::make_unique<CDialogItem>(nullptr);
    // A control without a template is skipped, but its ID information must still be read, or the
    // next record would start at the wrong place.
    if (!LoadItem(in, *item, false, site_->Is32Bit()) || !item->GetTemplate()) {
      if (!in.ok()) break;
      ReadIDInfo(in, *item);
      continue;
    }
    if (!ReadIDInfo(in, *item)) break;
    items_.InsertItem(std::move(item));
  }
  // Damage among the controls is reported, yet the load goes on with those read before it and
  // returns 0.
  if (!in.ok()) Fail(kMsgOwn, kBadState);
  items_.RenumberTabOrder();
  loaded = true;
  return 0;
}

// Writes the point, the count and one record per control. The list must not contain the dialog,
// whose record lacks the kind fields the readers expect. An oversized block gives a message and an
// empty stream.
std::vector<uint8_t> CDialogDoc::SerializeControls(const std::vector<const CDialogItem*>& controls, int x,
                                                   int y) const {
  std::vector<uint8_t> bytes;
  for (const CDialogItem* item : controls)
    if (!BlocksFit(*item)) return site_->ShowMessage(kMsgOwn, kTooLarge), bytes;
  pf::ByteWriter out(bytes);
  out.U32(static_cast<uint32_t>(x));
  out.U32(static_cast<uint32_t>(y));
  out.U32(static_cast<uint32_t>(controls.size()));
  for (const CDialogItem* item : controls) {
    StoreItem(out, *item);
    WriteIDInfo(out, *item);
  }
  return bytes;
}

bool CDialogDoc::PasteControls(const std::vector<uint8_t>& stream, std::vector<CDialogItem*>* added, int dx, int dy) {
  pf::ByteReader in(stream);
  // The stored point is stepped over; the shift comes from dx and dy alone.
  in.U32();
  in.U32();
  uint32_t count = in.U32();
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    auto item = std::make_unique<CDialogItem>(nullptr);
    bool ok = LoadItem(in, *item, false, site_->Is32Bit());
    if (!ok && !in.ok()) break;
    if (!ReadIDInfo(in, *item)) break;
    // This test waits until the ID information is read, so that skipping a control leaves the
    // reader at the next record.
    if (!ok || !item->GetTemplate()) continue;
    const DlgRect r = item->GetRect();
    item->SetRect({r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
    // The document owns the inserted control; the added list only gets a pointer. Controls
    // inserted before a damaged record stay, even though the result is then false.
    CDialogItem* p = items_.InsertItem(std::move(item));
    if (added) added->push_back(p);
  }
  items_.RenumberTabOrder();
  return in.ok();
}

// Reads the same stream as PasteControls without touching the document's elements: each control is
// loaded into a temporary, and only its rectangle is kept, unshifted.
bool CDialogDoc::ReadDragStream(const std::vector<uint8_t>& stream, int& x, int& y, std::vector<DlgRect>& rects) {
  pf::ByteReader in(stream);
  x = static_cast<int32_t>(in.U32());
  y = static_cast<int32_t>(in.U32());
  uint32_t count = in.U32();
  rects.clear();
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    CDialogItem item(nullptr);
    bool ok = LoadItem(in, item, false, site_->Is32Bit());
    if (!ok && !in.ok()) break;
    if (!ReadIDInfo(in, item)) return false;
    // The same condition as in PasteControls, so the rectangles match the controls a paste would
    // insert.
    if (ok && item.GetTemplate()) rects.push_back(item.GetRect());
  }
  return in.ok();
}

}  // namespace paneler

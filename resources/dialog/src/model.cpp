// Dialog elements and their list.
#include <algorithm>

#include "paneler/document.h"
#include "paneler/model.h"

namespace paneler {

// Rebuilds the whole block: records of other messages are carried over in their order, every
// record of this message is dropped, and the new one goes last. Null data or a zero size therefore
// just removes the entry. If the current data does not parse as records, the result starts empty.
void CDialogItem::SetInitDataEntry(uint32_t message, const void* data, uint32_t size) {
  std::vector<DataBlock::Record> records;
  DataBlock next;
  if (initData_.Records(records)) {
    for (const DataBlock::Record& r : records)
      if (r.key != message) next.AppendRecord(r.key, r.data, r.length);
  }
  if (data && size) next.AppendRecord(message, data, size);
  initData_ = std::move(next);
}

// The first record of the message wins. A null result comes with size 0, both for a missing entry
// and for data that does not parse.
const uint8_t* CDialogItem::GetInitDataEntry(uint32_t message, uint32_t& size) const {
  std::vector<DataBlock::Record> records;
  size = 0;
  if (!initData_.Records(records)) return nullptr;
  for (const DataBlock::Record& r : records) {
    if (r.key == message) {
      size = r.length;
      return r.data;
    }
  }
  return nullptr;
}

std::string CDialogItem::GetChoicesText(uint32_t message) const {
  std::vector<DataBlock::Record> records;
  std::string text;
  if (!initData_.Records(records)) return text;
  for (const DataBlock::Record& r : records) {
    if (r.key != message) continue;
    // Stops at the first NUL so that the stored terminator stays out of the text; a record without
    // one is taken at its full length.
    const auto* end = std::find(r.data, r.data + r.length, uint8_t{0});
    text.append(reinterpret_cast<const char*>(r.data), static_cast<size_t>(end - r.data));
    text += "\r\n";
  }
  return text;
}

void CDialogItem::SetChoicesText(uint32_t message, const std::string& text) {
  // Everything goes, records of other messages included, and empty text leaves the block empty.
  initData_ = DataBlock();
  size_t start = 0;
  while (start < text.size()) {
    // Lines end at CR with an optional LF, so "a\r\nb" gives two records of two bytes each, NUL
    // included. A line end at the very end adds no empty record, which lets the output of
    // GetChoicesText be read back unchanged in number.
    const size_t cr = text.find('\r', start);
    if (cr == std::string::npos) {
      std::string line = text.substr(start);
      line.push_back('\0');
      initData_.AppendRecord(message, line.data(), static_cast<uint32_t>(line.size()));
      break;
    }
    std::string line = text.substr(start, cr - start);
    line.push_back('\0');
    initData_.AppendRecord(message, line.data(), static_cast<uint32_t>(line.size()));
    start = cr + 1;
    if (start < text.size() && text[start] == '\n') ++start;
  }
}

std::vector<PageInfo> PagesOfKind(Kind kind) {
  auto General = [&](int t) { return PageInfo{713, "General", t}; };
  switch (kind) {
    case Kind::Dialog: return {General(316), {701, "Styles", 317}, {714, "Look", 312}, {750, "Win95", 313}};
    case Kind::Picture: return {General(314)};
    case Kind::StaticText: return {General(325)};
    case Kind::Edit: return {General(319), {701, "Styles", 326}};
    case Kind::GroupBox: return {General(320)};
    case Kind::PushButton: return {General(318)};
    case Kind::CheckBox: return {General(324)};
    case Kind::RadioButton: return {General(315)};
    case Kind::ListBox: return {General(332), {701, "Styles", 321}};
    case Kind::ComboBox: return {General(332), {701, "Styles", 322}};
    case Kind::VScrollBar:
    case Kind::HScrollBar: return {General(327)};
    case Kind::Animate: return {General(334)};
    case Kind::TreeView: return {General(336)};
    case Kind::HotKey:
    case Kind::Progress: return {General(335)};
    case Kind::TrackBar: return {General(335), {785, "Track Bar", 337}};
    case Kind::UpDown: return {General(335), {787, "Up/Down", 338}};
    case Kind::ListView: return {General(335), {783, "List View", 339}, {714, "Look", 340}};
    case Kind::TabControl: return {General(335), {781, "Tab Control", 341}};
    case Kind::UserControl: return {General(328), {751, "Extra", 333}};
    case Kind::CustomControl: return {General(329), {751, "Extra", 333}};
  }
  // Reached only for a value outside the cases above; such a kind has no pages.
  return {};
}

std::string CDialogItem::GetPropertyCaption() const {
  std::string type = template_ ? template_->GetKindName() : std::string();
  std::string id = list_ && list_->GetDocument() ? list_->GetDocument()->site()->GetResourceName() : std::string();
  return type + " (" + id + ")";
}

CDialogItem* CDialogItemList::InsertItem(std::unique_ptr<CDialogItem> item, int index) {
  CDialogItem* p = item.get();
  p->SetList(this);
  // The index counts from 1. With three elements, 2 inserts before the second one and 4 lands at
  // the end; 1 or less, or anything larger, appends.
  if (index < 0 || index - 2 < 0 || size_t(index - 2) >= items_.size()) {
    items_.push_back(std::move(item));
  } else {
    items_.insert(items_.begin() + (index - 1), std::move(item));
  }
  return p;
}

// Erasing the owning pointer destroys the element, so the caller's pointer is dead afterwards. The
// dialog pointer is cleared first so that it cannot dangle.
void CDialogItemList::RemoveItem(CDialogItem* item) {
  if (item == dialog_) dialog_ = nullptr;
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; }),
               items_.end());
}

CDialogItem* CDialogItemList::FindByID(int value) const {
  // Only the low 16 bits count, so -1 finds 65535. The dialog's own element and elements without
  // an ID are passed over.
  for (const auto& item : items_)
    if (item.get() != dialog_ && item->GetID() && (item->GetID()->value & 0xFFFF) == (value & 0xFFFF))
      return item.get();
  return nullptr;
}

size_t CDialogItemList::IndexOf(const CDialogItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return i;
  // The list size means "not found"; MoveItem relies on this.
  return items_.size();
}

// The index is the final position, counted after the element was taken out: moving A to 2 in A B C
// D gives B C A D.
void CDialogItemList::MoveItem(CDialogItem* item, size_t index) {
  size_t from = IndexOf(item);
  if (from >= items_.size() || index >= items_.size() || from == index) return;
  std::unique_ptr<CDialogItem> held = std::move(items_[from]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(from));
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(held));
}

void CDialogItemList::RenumberTabOrder() {
  int p = 0, g = 1, q = 1;
  for (const auto& item : items_) {
    if (item.get() == dialog_) continue;
    ++p;
    item->tabIndex = p;
    // The first control opens group 1 whether or not it has the group style. With the style on
    // controls 1 and 3 of three, the group and position pairs are 1/1, 1/2 and 2/1.
    if ((item->GetStyle() & kWsGroup) && p != 1) {
      ++g;
      q = 1;
    }
    item->groupNumber = g;
    item->positionInGroup = q;
    ++q;
  }
}

std::vector<CDialogItem*> CDialogItemList::Controls() const {
  std::vector<CDialogItem*> out;
  for (const auto& item : items_)
    if (item.get() != dialog_) out.push_back(item.get());
  return out;
}

}  // namespace paneler

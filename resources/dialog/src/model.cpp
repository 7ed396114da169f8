// Dialog elements and their list.
#include <algorithm>

#include "paneler/model.h"

namespace paneler {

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

CDialogItem* CDialogItemList::InsertItem(std::unique_ptr<CDialogItem> item, int index) {
  CDialogItem* p = item.get();
  if (index < 0 || index - 2 < 0 || size_t(index - 2) >= items_.size()) {
    items_.push_back(std::move(item));
  } else {
    items_.insert(items_.begin() + (index - 1), std::move(item));
  }
  return p;
}

void CDialogItemList::RemoveItem(CDialogItem* item) {
  if (item == dialog_) dialog_ = nullptr;
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; }),
               items_.end());
}

CDialogItem* CDialogItemList::FindByID(int value) const {
  for (const auto& item : items_)
    if (item.get() != dialog_ && item->GetID() && (item->GetID()->value & 0xFFFF) == (value & 0xFFFF))
      return item.get();
  return nullptr;
}

void CDialogItemList::RenumberTabOrder() {
  int p = 0, g = 1, q = 1;
  for (const auto& item : items_) {
    if (item.get() == dialog_) continue;
    ++p;
    item->tabIndex = p;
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

// The string table document.
#include "tables/strings.h"

#include <sundries/util.h>

#include <algorithm>
#include <cctype>

namespace tables {

// Keeps a string table as a list of owned items in order of ID value, and loads, saves, scripts,
// edits and searches it. Commands enter through OnCommand and typed requests through Edit; both
// act mostly on current_, a plain pointer into list_ that is null when nothing is selected. A
// change edits the list, queues a hint with a row index in hints_ and marks the document modified.
// Undo steps find their string by position, not by pointer, because undoing a deletion builds a
// new object. They therefore rely on being undone and redone strictly in order.
const char kStringClipboardFormat[] = "{CF216640-4A1C-101B-AFE9-04021C007002}";
const char kStringEditorClsid[] = "{A00B5AE0-3A6E-101B-AFE9-04021C007002}";
const char kIID_RE_IStringTableDoc[] = "{0E142100-448F-101B-AFE9-04021C007002}";

namespace {

const char kCaption[] = "String table";
const char kNewString[] = "New string", kDelete[] = "Delete", kSetText[] = "Set text", kSetId[] = "Set id",
           kCut[] = "Cut", kPaste[] = "Paste";
const char kNotUnique[] =
    "Each string within a string table must have a resource ID with a unique value.\r\nPlease enter a new unique ID.";
const char kDamaged[] = "The string table is damaged and cannot be loaded.";
const char kTooLong[] = "Enter no more than 255 characters.";
const char kBadId[] = "A string's ID must be a number from 0 to 65535 or a symbol with such a value.";
const char kTableFull[] = "The string table holds a string for every ID; there is no ID left for a new one.";
// This limit is applied to the text as typed, before its escapes are resolved.
constexpr size_t kMaxTyped = 255;
constexpr int kPageGeneral = 2605, kFocusText = 22001, kFieldId = 22000;

std::string Escaped(const std::string& raw) {
  std::string out;
  RU_EscapeRCString(raw, out);
  return out;
}

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Reads the strings of the resource form (ids only) or the editor's stream (ID records); false
// when the bytes end inside a string.
bool ReadStrings(const std::vector<uint8_t>& data, bool records, NamesList* names,
                 std::vector<std::unique_ptr<CStringItem>>& out) {
  // On failure `out` may already hold the strings read so far, so callers read into a local list
  // and replace their own only on success.
  pf::ByteReader in(data);
  uint16_t count = in.U16();
  for (uint16_t i = 0; i < count && in.ok(); ++i) {
    auto item = std::make_unique<CStringItem>();
    if (records) {
      if (!ResourceId::ReadInfo(in, item->id)) return false;
    } else {
      uint16_t value = in.U16();
      // The resource form stores only a 16-bit value; with a names list the symbol is looked up,
      // without one the ID stays a plain number.
      item->id = names ? names->IdFor(value) : ResourceId::Number(value);
    }
    uint16_t length = in.U16();
    // The length comes from the data, so it is checked against the bytes left before any text is
    // copied.
    if (!in.ok() || !in.Has(length)) return false;
    item->text.assign(reinterpret_cast<const char*>(in.current()), length);
    in.Skip(length);
    out.push_back(std::move(item));
  }
  // This also catches data too short for the count itself: the loop then never runs, and the
  // reader's state is what reports the failure.
  return in.ok();
}

}  // namespace

// Layout: the ID record, a 32-bit length, then the raw text. The length is wider than the 16-bit
// one in the saved forms, so the two layouts can't be read by the same code.
std::vector<uint8_t> StringClipboardBlock(const CStringItem& item) {
  std::vector<uint8_t> bytes;
  pf::ByteWriter out(bytes);
  item.id.WriteInfo(out);
  out.U32(static_cast<uint32_t>(item.text.size()));
  out.Bytes(item.text);
  return bytes;
}

bool ReadStringClipboardBlock(const std::vector<uint8_t>& block, CStringItem& item) {
  pf::ByteReader in(block);
  if (!ResourceId::ReadInfo(in, item.id)) return false;
  uint32_t length = in.U32();
  if (!in.ok() || !in.Has(length)) return false;
  item.text.assign(reinterpret_cast<const char*>(in.current()), length);
  return true;
}

CStringDoc::CStringDoc(RE_IResourceItemSite* site, RE_IPropertyWindow* window) : site_(site), window_(window) {}

int CStringDoc::InitNewResource() {
  modified_ = true;
  return 0;
}

// Places the item after any others of equal value, so strings with the same ID keep the order in
// which they arrive. With IDs 1, 3, 3, 7 a new 3 goes to index 3. The caller sends the hint.
size_t CStringDoc::InsertSorted(std::unique_ptr<CStringItem> item) {
  uint16_t v = item->value();
  auto at = std::upper_bound(list_.begin(), list_.end(), v,
                             [](uint16_t value, const std::unique_ptr<CStringItem>& s) { return value < s->value(); });
  size_t index = static_cast<size_t>(at - list_.begin());
  list_.insert(at, std::move(item));
  return index;
}

// Hands ownership to the caller; a caller that ignores the result destroys the string. `index`
// must be valid, as it isn't checked.
std::unique_ptr<CStringItem> CStringDoc::RemoveAt(size_t index) {
  std::unique_ptr<CStringItem> item = std::move(list_[index]);
  list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(index));
  Hint(kHintRemoved, item.get());
  // The item has already left the list, so Hint recorded -1 for it; the row it used to have is
  // filled in here.
  hints_.back().second = static_cast<int>(index);
  // The view selects the row before the removed one (or the first row) and makes it current.
  if (current_ == item.get())
    current_ = list_.empty() ? nullptr : list_[index == 0 ? 0 : index - 1].get();
  return item;
}

// Gives -1 when nothing is selected. Callers that cast the result to size_t must make sure first
// that current_ is set.
int CStringDoc::CurrentIndex() const {
  for (size_t i = 0; i < list_.size(); ++i)
    if (list_[i].get() == current_) return static_cast<int>(i);
  return -1;
}

// Stores the item's row at this moment, so the call has to come after an insertion for the index
// to be the new one. An item not in the list gives -1.
void CStringDoc::Hint(int hint, const CStringItem* item) {
  int index = -1;
  for (size_t i = 0; i < list_.size(); ++i)
    if (list_[i].get() == item) index = static_cast<int>(i);
  hints_.push_back({hint, index});
}

int CStringDoc::LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>& names) {
  NamesList list(names.empty() ? nullptr : &names);
  std::vector<std::unique_ptr<CStringItem>> read;
  // Empty data is accepted as a table without strings. On damaged data the function returns before
  // the present list is touched.
  if (!data.empty() && !ReadStrings(data, false, &list, read)) return Message(0, kDamaged), -1;
  list_.clear();
  // The file's order isn't relied on; each string is sorted in by value.
  for (auto& item : read) InsertSorted(std::move(item));
  current_ = list_.empty() ? nullptr : list_.front().get();
  // The old steps hold positions in the list just replaced, so they can't be kept.
  undo_.Clear();
  return 0;
}

int CStringDoc::SaveToFile(std::vector<uint8_t>& data) {
  data.clear();
  pf::ByteWriter out(data);
  out.U16(static_cast<uint16_t>(list_.size()));
  for (const auto& s : list_) {
    // Only the numeric value goes into the resource form; symbol names are lost here and survive
    // only in SaveState's records and the script.
    out.U16(s->value());
    out.U16(static_cast<uint16_t>(s->text.size()));
    out.Bytes(s->text);
  }
  return 0;
}

int CStringDoc::WriteScript(std::string& text) {
  text = "STRINGTABLE " + site_->GetMemoryFlagsText() + "\r\nBEGIN\r\n";
  for (const auto& s : list_) text += "    " + s->id.ScriptName() + ",\t\"" + Escaped(s->text) + "\"\r\n";
  text += "END\r\n";
  return 0;
}

int CStringDoc::SaveState(std::vector<uint8_t>& data) {
  data.clear();
  pf::ByteWriter out(data);
  out.U16(static_cast<uint16_t>(list_.size()));
  for (const auto& s : list_) {
    s->id.WriteInfo(out);
    out.U16(static_cast<uint16_t>(s->text.size()));
    out.Bytes(s->text);
  }
  return 0;
}

int CStringDoc::LoadState(const std::vector<uint8_t>& data) {
  std::vector<std::unique_ptr<CStringItem>> read;
  if (!ReadStrings(data, true, nullptr, read)) return Message(0, kDamaged), -1;
  // Unlike LoadFromFile this takes the strings in stored order without sorting, since SaveState
  // wrote them in list order. Empty data counts as damaged here, because even an empty table has a
  // count.
  list_ = std::move(read);
  current_ = list_.empty() ? nullptr : list_.front().get();
  undo_.Clear();
  return 0;
}

void CStringDoc::UpdateProperties() {
  if (!window_) return;
  if (!current_) return window_->SetNoSelection();
  // When the page is already open only its contents are refreshed; the object and its page are set
  // up just for the first selection.
  if (window_->HasPage(kPageGeneral)) return window_->UpdateObject(kCaption);
  window_->SetObject(kCaption, kFocusText, kFieldId);
  window_->AddPage("General", kPageGeneral, true);
}

// A negative index clears the selection. An index past the end returns 1 and leaves the selection
// as it was.
int CStringDoc::SelectElement(int index) {
  if (index < 0) {
    current_ = nullptr;
  } else if (static_cast<size_t>(index) < list_.size()) {
    current_ = list_[static_cast<size_t>(index)].get();
    Hint(kHintCurrent, current_);
  } else {
    return 1;
  }
  UpdateProperties();
  return 0;
}

// A create step records the current string after it was made; a delete step before it goes.
// Both keep the string's position.
void CStringDoc::RecordCreateOrDelete(bool create, const std::string& description) {
  struct Record {
    size_t position;
    CStringItem copy;
  };
  // Needs current_ to be set and in the list. The record is shared by both closures and holds a
  // full copy of the string, so the step still works after the original object is destroyed.
  auto rec = std::make_shared<Record>(Record{static_cast<size_t>(CurrentIndex()), *current_});
  auto remove = [this, rec] {
    RemoveAt(rec->position);
    UpdateProperties();
  };
  auto restore = [this, rec] {
    // The list is as the step found it, so the recorded place keeps the ID order (and the place
    // among equal IDs, which a later step's position depends on).
    rec->position = std::min(rec->position, list_.size());
    list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(rec->position), std::make_unique<CStringItem>(rec->copy));
    current_ = list_[rec->position].get();
    Hint(kHintInserted, current_);
    UpdateProperties();
  };
  modified_ = true;
  // The undo action comes before the redo action: a creation is undone by removing, a deletion by
  // restoring.
  if (create) {
    undo_.Record({description, remove, restore});
  } else {
    undo_.Record({description, restore, remove});
  }
}

void CStringDoc::NewString() {
  // The value: after the current string, at the first gap in the IDs, else after the last.
  uint32_t value = 0;
  size_t insertAt = list_.size();
  if (!list_.empty()) {
    // With nothing selected the search for a gap starts at the first string.
    int start = std::max(CurrentIndex(), 0);
    value = list_.back()->value() + 1u;
    for (size_t j = static_cast<size_t>(start); j + 1 < list_.size(); ++j) {
      // With IDs 1, 2, 5 and the first current, 1 to 2 is no gap but 2 to 5 is, so the new string
      // gets 3 at index 2. The sum is unsigned and wider than 16 bits, so 65535 + 1 doesn't wrap.
      if (list_[j + 1]->value() > list_[j]->value() + 1u) {
        value = list_[j]->value() + 1u;
        insertAt = j + 1;
        break;
      }
    }
  }
  if (value > 0xFFFF) {
    // Past the last ID: the lowest value no string has, never a value that wraps to a taken one.
    value = 0;
    insertAt = 0;
    // Walks the sorted list and raises the candidate each time it is taken. IDs 0, 1, 3 raise it
    // to 1, then 2, and the walk stops at 3, leaving value 2 and insertion index 2, which keeps
    // the order.
    for (; insertAt < list_.size() && list_[insertAt]->value() <= value; ++insertAt)
      if (list_[insertAt]->value() == value) ++value;
    if (value > 0xFFFF) return Message(0, kTableFull);
  }
  auto item = std::make_unique<CStringItem>();
  item->text = "new string";
  std::string name = "IDS_STRING" + std::to_string(value);
  item->id = ResourceId::Symbol(name, static_cast<int>(value));
  // If another string already uses this symbol name for a different value, the new one gets a
  // plain number, as one symbol can't stand for two values.
  for (const auto& s : list_)
    if (s->id.kind == 0 && s->id.name == name && s->value() != value) item->id = ResourceId::Number(static_cast<int>(value));
  current_ = item.get();
  list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(item));
  RecordCreateOrDelete(true, kNewString);
  Hint(kHintInserted, current_);
  UpdateProperties();
}

void CStringDoc::DeleteCurrent(const std::string& description) {
  if (!current_) return;
  // The step has to be recorded while the string is still current and in place, as it copies the
  // string and its position.
  RecordCreateOrDelete(false, description);
  RemoveAt(static_cast<size_t>(CurrentIndex()));
  UpdateProperties();
}

bool CStringDoc::SetItemText(const std::string& raw) {
  if (!current_ || raw == current_->text) return true;
  struct Record {
    size_t position;
    std::string text;
  };
  auto rec = std::make_shared<Record>(Record{static_cast<size_t>(CurrentIndex()), current_->text});
  // One closure serves undo and redo by exchanging the stored and the present text. After a change
  // from "a" to "b" the record holds "a"; undo puts "a" back and leaves "b" in the record for
  // redo.
  auto swap = [this, rec] {
    CStringItem* s = list_[rec->position].get();
    std::swap(s->text, rec->text);
    current_ = s;
    Hint(kHintCurrent, s);
    UpdateProperties();
  };
  undo_.Record({kSetText, swap, swap});
  current_->text = raw;
  modified_ = true;
  Hint(kHintChanged, current_);
  return true;
}

bool CStringDoc::IsIDUnique(uint16_t value, const CStringItem* except) const {
  for (const auto& s : list_)
    if (s.get() != except && s->value() == value) return false;
  return true;
}

// Moves an item whose ID has just changed to its sorted place. The item must be in the list, since
// the search for it has no end check. Only the owning pointer moves, not the object, so current_
// stays valid.
void CStringDoc::Resort(CStringItem* item) {
  size_t i = 0;
  while (list_[i].get() != item) ++i;
  uint16_t v = item->value();
  // Equal neighbours count as in order, so an item that shares a value isn't moved.
  bool outOfOrder = (i > 0 && list_[i - 1]->value() > v) || (i + 1 < list_.size() && list_[i + 1]->value() < v);
  if (!outOfOrder) return Hint(kHintChanged, item);
  std::unique_ptr<CStringItem> owned = std::move(list_[i]);
  list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
  auto greater = std::find_if(list_.begin(), list_.end(), [v](const auto& s) { return s->value() > v; });
  if (greater != list_.end()) {
    // The anchor's row is recorded while the item is out of the list, the moved row after it is
    // back in. Changing 30 to 15 in 10, 20, 30 gives anchor row 1 (the 20), then moved row 1.
    Hint(kHintAnchor, greater->get());
    list_.insert(greater, std::move(owned));
    Hint(kHintMovedBeforeAnchor, item);
  } else {
    list_.push_back(std::move(owned));
    Hint(kHintMovedToEnd, item);
  }
}

bool CStringDoc::SetResourceID(const ResourceId& id) {
  if (!current_) return false;
  if (id.kind == 1 || id.value < 0 || id.value > 0xFFFF) return Message(0, kBadId), false;
  // The current string is left out of the check, so it can take another symbol for the value it
  // already has.
  if (!IsIDUnique(static_cast<uint16_t>(id.value), current_)) return Message(kMsgStringIdNotUnique, kNotUnique), false;
  if (id == current_->id) return true;
  struct Record {
    size_t position;  // where the string stands now: before an undo, after a redo
    ResourceId id;
  };
  // Undo and redo act on this string wherever the change moved it; steps undo and redo in
  // order, so the string stands where this step last left it.
  auto rec = std::make_shared<Record>(Record{0, current_->id});
  auto swap = [this, rec] {
    CStringItem* s = list_[rec->position].get();
    std::swap(s->id, rec->id);
    Resort(s);
    current_ = s;
    rec->position = static_cast<size_t>(CurrentIndex());
    Hint(kHintCurrent, current_);
    UpdateProperties();
  };
  current_->id = id;
  modified_ = true;
  Resort(current_);
  // The position is known only after Resort, so the 0 put in the record above is replaced here,
  // before the step is recorded.
  rec->position = static_cast<size_t>(CurrentIndex());
  undo_.Record({kSetId, swap, swap});
  return true;
}

bool CStringDoc::FindNext(bool again) {
  if (list_.empty() || !current_) return false;
  auto matches = [this](const CStringItem& s) {
    return matchCase_ ? s.text.find(findText_) != std::string::npos
                      : Upper(s.text).find(Upper(findText_)) != std::string::npos;
  };
  size_t start = static_cast<size_t>(CurrentIndex());
  // Find Again steps past the current string only if it matches; otherwise the search starts with
  // it. The loop covers the whole table and wraps, so the current string is tried last and a sole
  // match is found again.
  if (again && matches(*current_)) start = (start + 1) % list_.size();
  for (size_t n = 0; n < list_.size(); ++n) {
    CStringItem* s = list_[(start + n) % list_.size()].get();
    if (matches(*s)) {
      current_ = s;
      Hint(kHintCurrent, s);
      UpdateProperties();
      return true;
    }
  }
  Message(kMsgStringNotFound, "\"" + findText_ + "\" was not found in the string table");
  return false;
}

// Needs a current string; OnCommand checks that before calling.
void CStringDoc::CopyCurrent() { CopyBlockToClipboard(kStringClipboardFormat, StringClipboardBlock(*current_)); }

// Returns a free ID unchanged, symbol included. For a taken one it looks upward only and returns a
// plain number, so the symbol isn't tied to a new value: 5 with 5 and 6 taken gives 7. When
// nothing is free up to 65535 the value is -1, which callers must test.
ResourceId CStringDoc::FreeIdInGroup(const ResourceId& id) const {
  uint32_t v = static_cast<uint16_t>(id.value);
  if (IsIDUnique(static_cast<uint16_t>(v), nullptr)) return id;
  while (v <= 0xFFFF && !IsIDUnique(static_cast<uint16_t>(v), nullptr)) ++v;
  if (v > 0xFFFF) return ResourceId::Number(-1);
  return ResourceId::Number(static_cast<int>(v));
}

int CStringDoc::Paste() {
  std::vector<uint8_t> block;
  if (!PasteBlockFromClipboard(kStringClipboardFormat, block)) return 1;
  auto item = std::make_unique<CStringItem>();
  if (!ReadStringClipboardBlock(block, *item)) return 1;
  item->id = FreeIdInGroup(item->id);
  if (item->id.value < 0) return Message(0, kTableFull), -1;
  size_t at = InsertSorted(std::move(item));
  current_ = list_[at].get();
  Hint(kHintInserted, current_);
  // Recorded after the insertion, because the step copies the current string and its position.
  RecordCreateOrDelete(true, kPaste);
  UpdateProperties();
  return 0;
}

bool CStringDoc::DropString(const std::vector<uint8_t>& block) {
  auto item = std::make_unique<CStringItem>();
  if (!ReadStringClipboardBlock(block, *item)) return false;
  item->id = FreeIdInGroup(item->id);
  if (item->id.value < 0) return Message(0, kTableFull), false;
  size_t at = InsertSorted(std::move(item));
  current_ = list_[at].get();
  Hint(kHintInserted, current_);
  modified_ = true;
  UpdateProperties();
  return true;
}

void CStringDoc::RemoveDraggedString() {
  if (!current_) return;
  RemoveAt(static_cast<size_t>(CurrentIndex()));
  modified_ = true;
  UpdateProperties();
}

// Returns 0 when the command was carried out, 1 when it can't be at present and 2 when it isn't
// one of this document's commands. Paste's -1 after a message is passed on as it is.
int CStringDoc::OnCommand(unsigned id) {
  switch (id) {
    case kCmdNewString: NewString(); return 0;
    case kCmdDeleteString:
      if (!current_) return 1;
      DeleteCurrent(kDelete);
      return 0;
    case kCmdFindString:
    case kCmdFindAgain:
      // Find opens its dialog (the host's `edit find`); Find Again repeats the last text.
      if (!current_ || list_.empty() || (id == kCmdFindAgain && findText_.empty())) return 1;
      if (id == kCmdFindString) return 1;
      FindNext(true);
      return 0;
    case kCmdCopy:
    case kCmdCut:
      if (!current_) return 1;
      CopyCurrent();
      if (id == kCmdCut) DeleteCurrent(kCut);
      return 0;
    case kCmdPaste: return ClipboardHasBlock(kStringClipboardFormat) ? Paste() : 1;
    case kCmdUndo:
      if (!undo_.Undo()) return 1;
      // Undo and redo both count as changes, even when they bring back the saved contents.
      modified_ = true;
      return 0;
    case kCmdRedo:
      if (!undo_.Redo()) return 1;
      modified_ = true;
      return 0;
  }
  return 2;
}

// Takes a verb and its argument: text, id, find or findcase. Results follow OnCommand: 0 done, 1
// refused, 2 unknown verb.
int CStringDoc::Edit(const std::string& request) {
  std::string verb, rest;
  SplitRequest(request, verb, rest);
  if (verb == "text") {
    if (!current_) return 1;
    // The escaped form is measured, so a typed \n counts as two characters.
    if (rest.size() > kMaxTyped) return Message(0, kTooLong), 1;
    std::string raw;
    RU_UnescapeRCString(rest, raw);
    return SetItemText(raw) ? 0 : 1;
  }
  if (verb == "id") {
    ResourceId id;
    if (!current_) return 1;
    if (!ParseIdText(rest, id)) return Message(0, kBadId), 1;
    return SetResourceID(id) ? 0 : 1;
  }
  if (verb == "find" || verb == "findcase") {
    if (!current_ || list_.empty()) return 1;
    SetFind(rest, verb == "findcase");
    return FindNext(false) ? 0 : 1;
  }
  return 2;
}

void* CStringDoc::QueryInterface(const char* iid) {
  // The cast to the interface comes before the conversion to void*, so the caller gets the address
  // of that base, which may differ from the object's own.
  return std::string(iid) == kIID_RE_IStringTableDoc ? static_cast<RE_IStringTableDoc*>(this) : nullptr;
}

std::string CStringDoc::GetString(uint16_t value) {
  for (const auto& s : list_)
    if (s->value() == value) return Escaped(s->text);
  return {};
}

// Sets, adds or deletes by value: empty text removes the string, and an unknown value is added
// unless the text is empty. An existing string keeps its own ID and only its text is replaced;
// equal text leaves the document unmodified.
void CStringDoc::SetString(const ResourceId& id, const std::string& text) {
  uint16_t value = static_cast<uint16_t>(id.value);
  for (size_t i = 0; i < list_.size(); ++i) {
    CStringItem* s = list_[i].get();
    if (s->value() != value) continue;
    if (text == s->text) return;
    if (text.empty()) {
      // This destroys the string and shifts the rows after it, so `s` must not be used again and
      // the loop must not go on; the return below sees to both.
      RemoveAt(i);
    } else {
      s->text = text;
      Hint(kHintChanged, s);
    }
    modified_ = true;
    return;
  }
  if (text.empty()) return;
  auto item = std::make_unique<CStringItem>();
  item->id = id;
  item->text = text;
  // The plain pointer stays valid after the move, as the list then owns the same object.
  const CStringItem* added = item.get();
  InsertSorted(std::move(item));
  Hint(kHintInserted, added);
  modified_ = true;
}

// Gives one line a string, the current one marked with a star and a dash standing for a missing
// symbol, followed by the undo stack's line.
std::string CStringDoc::Dump() {
  std::string out;
  for (const auto& s : list_) {
    out += s.get() == current_ ? "* " : "  ";
    out += std::to_string(s->value()) + " " + (s->id.kind == 0 && !s->id.name.empty() ? s->id.name : "-") + " \"" +
           Escaped(s->text) + "\"\n";
  }
  return out + undo_.DumpLine();
}

}  // namespace tables

// The accelerator table document, its forms and key texts.
#include "tables/accel.h"

#include <sundries/util.h>

#include <algorithm>
#include <cctype>

namespace tables {

// Holds the accelerator table as an ordered list of entries with at most one current entry, and
// turns it into the binary resource, the script statement, the saved state and a clipboard block.
// Commands, typed requests and the calls by command ID meet in a few primitives: InsertAt and
// RemoveEntry change the list, SetKey changes the current entry's key. Steps are recorded from the
// current entry, so a creation is recorded after its insertion and a deletion or key change before
// it happens. List changes also queue hints for the views.
const char kAccelClipboardFormat[] = "{BEA593E0-4963-101B-AFE9-04021C007002}";
const char kAccelEditorClsid[] = "{E70E5300-44B6-101B-AFE9-04021C007002}";
const char kIID_RE_IAccelTableDoc[] = "{2351EEC0-48AA-101B-AFE9-04021C007002}";

// Digits and capital letters are not listed, because IsDigitOrCapital answers for them first.
// Codes outside both, such as 0xBC, count as keys that need translation into a character.
const VirtualKey kVirtualKeys[66] = {
    {0x03, "VK_CANCEL"},    {0x08, "VK_BACK"},     {0x09, "VK_TAB"},      {0x0C, "VK_CLEAR"},    {0x0D, "VK_RETURN"},
    {0x13, "VK_PAUSE"},     {0x14, "VK_CAPITAL"},  {0x1B, "VK_ESCAPE"},   {0x20, "VK_SPACE"},    {0x21, "VK_PRIOR"},
    {0x22, "VK_NEXT"},      {0x23, "VK_END"},      {0x24, "VK_HOME"},     {0x25, "VK_LEFT"},     {0x26, "VK_UP"},
    {0x27, "VK_RIGHT"},     {0x28, "VK_DOWN"},     {0x29, "VK_SELECT"},   {0x2A, "VK_PRINT"},    {0x2B, "VK_EXECUTE"},
    {0x2C, "VK_SNAPSHOT"},  {0x2D, "VK_INSERT"},   {0x2E, "VK_DELETE"},   {0x2F, "VK_HELP"},     {0x60, "VK_NUMPAD0"},
    {0x61, "VK_NUMPAD1"},   {0x62, "VK_NUMPAD2"},  {0x63, "VK_NUMPAD3"},  {0x64, "VK_NUMPAD4"},  {0x65, "VK_NUMPAD5"},
    {0x66, "VK_NUMPAD6"},   {0x67, "VK_NUMPAD7"},  {0x68, "VK_NUMPAD8"},  {0x69, "VK_NUMPAD9"},  {0x6A, "VK_MULTIPLY"},
    {0x6B, "VK_ADD"},       {0x6C, "VK_SEPARATOR"}, {0x6D, "VK_SUBTRACT"}, {0x6E, "VK_DECIMAL"}, {0x6F, "VK_DIVIDE"},
    {0x70, "VK_F1"},        {0x71, "VK_F2"},       {0x72, "VK_F3"},       {0x73, "VK_F4"},       {0x74, "VK_F5"},
    {0x75, "VK_F6"},        {0x76, "VK_F7"},       {0x77, "VK_F8"},       {0x78, "VK_F9"},       {0x79, "VK_F10"},
    {0x7A, "VK_F11"},       {0x7B, "VK_F12"},      {0x7C, "VK_F13"},      {0x7D, "VK_F14"},      {0x7E, "VK_F15"},
    {0x7F, "VK_F16"},       {0x80, "VK_F17"},      {0x81, "VK_F18"},      {0x82, "VK_F19"},      {0x83, "VK_F20"},
    {0x84, "VK_F21"},       {0x85, "VK_F22"},      {0x86, "VK_F23"},      {0x87, "VK_F24"},      {0x90, "VK_NUMLOCK"},
    {0x91, "VK_SCROLL"},
};

namespace {

struct FlagKeyword {
  uint8_t mask, value;
  const char* keyword;
  const char* prefix;
};
// A row applies when the flags under its mask equal its value. VIRTKEY and ASCII share mask 0x01
// with opposite values, so exactly one of them matches any entry. Flags 0x09 give VIRTKEY and
// CONTROL. Rows with an empty prefix appear in the script but not in the displayed key text. The
// row order is also the output order.
const FlagKeyword kFlagKeywords[] = {
    {0x01, 0x01, "VIRTKEY", ""}, {0x01, 0x00, "ASCII", ""},        {0x02, 0x02, "NOINVERT", ""},
    {0x04, 0x04, "SHIFT", "Shift+"}, {0x08, 0x08, "CONTROL", "Ctrl+"}, {0x10, 0x10, "ALT", "Alt+"},
};

const char kNewEntry[] = "New entry", kDeleteEntry[] = "Delete entry", kSetKey[] = "Set key", kCut[] = "Cut",
           kPaste[] = "Paste", kSetId[] = "Set id";
const char kNoKeyName[] = "Please enter a key name or select one from the list";
const char kBadAscii[] = "Invalid ASCII key name.  Please enter a single character.";
const char kBadVirtual[] =
    "Invalid virtual key name.  Please enter a numeric code or one of the VK_ identifiers from the list, or select one "
    "from the popup list.";
const char kDamaged[] = "The accelerator table's editor data is damaged and cannot be loaded.";
const char kBadId[] = "An accelerator's command ID must be a number from 0 to 65535 or a symbol with such a value.";
constexpr int kPageGeneral = 3203, kFocusKey = 25011, kFieldId = 25000;
constexpr int kFirstCommandValue = 32771;

bool IsDigitOrCapital(uint32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

std::string Upper(std::string s) {
  // The cast to unsigned char matters: toupper is undefined for negative values, which a signed
  // char above 127 would give.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IEquals(const std::string& a, const char* b) { return Upper(a) == Upper(b); }

std::string IdText(const ResourceId& id) { return id.kind == 1 ? "\"" + id.name + "\"" : id.ScriptName(); }

}  // namespace

// Tries a quoted character first, then the table, then the plain number: 65 gives "A" with its
// quotes, 0x70 gives VK_F1 and 0xBC gives 188. ParseVirtualKeyName reads each of these forms back.
std::string VirtualKeyName(uint32_t code) {
  if (IsDigitOrCapital(code)) return std::string("\"") + static_cast<char>(code) + "\"";
  for (const VirtualKey& k : kVirtualKeys)
    if (k.code == code) return k.name;
  return std::to_string(code);
}

// Accepts a table name in any case, a quoted letter or digit, or a decimal code. The code is
// written only on success, so a caller's value survives a refusal.
bool ParseVirtualKeyName(const std::string& text, uint32_t& code) {
  std::string t = Upper(text);
  for (const VirtualKey& k : kVirtualKeys) {
    if (t == k.name) {
      code = k.code;
      return true;
    }
  }
  // The quotes are what tell a character from a number: "5" in quotes is the key with code 53,
  // while a bare 5 is code 5.
  if (t.size() == 3 && t[0] == '"' && t[2] == '"' && IsDigitOrCapital(static_cast<unsigned char>(t[1]))) {
    code = static_cast<unsigned char>(t[1]);
    return true;
  }
  // Limiting the text to five digits before the conversion keeps stoul from overflowing; the
  // largest number to get through is 99999, which the range check then refuses.
  if (t.empty() || t.size() > 5 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  uint32_t v = static_cast<uint32_t>(std::stoul(t));
  if (v > 0xFFFF || (v == 0 && t[0] != '0')) return false;  // a key beyond the file's 16 bits is no key
  code = v;
  return true;
}

bool IsVirtualKeyCode(uint32_t code) {
  if (IsDigitOrCapital(code)) return true;
  return std::any_of(std::begin(kVirtualKeys), std::end(kVirtualKeys), [code](const VirtualKey& k) { return k.code == code; });
}

std::string CAccelItem::FormatKey() const {
  if (IsVirtual()) return VirtualKeyName(key);
  // Control characters are shown by the letter 64 above them, so key 3 becomes ^C. ApplyKeyText
  // takes the same 64 off again.
  if (key < 32) return std::string("^") + static_cast<char>(key + 64);
  return std::string(1, static_cast<char>(key));
}

// Puts the modifiers before the key name in the order of kFlagKeywords: flags 0x0D with key 65
// give Shift+Ctrl+"A". ASCII entries show no modifiers.
std::string CAccelItem::FormatKeyText() const {
  if (!IsVirtual()) return FormatKey();
  std::string out;
  for (const FlagKeyword& f : kFlagKeywords)
    if (*f.prefix && (flags & f.mask) == f.value) out += f.prefix;
  return out + VirtualKeyName(key);
}

// Judges one window message: it cancels, captures a key, or leaves the outcome as constructed so
// that the capture goes on. Only key-down messages yield virtual keys with modifiers; a character
// message yields the character alone.
CaptureOutcome KeyCaptureStep(CaptureEvent event, uint32_t code, bool ctrl, bool shift, bool altBit) {
  CaptureOutcome o;
  switch (event) {
    case CaptureEvent::ButtonDown: o.what = CaptureOutcome::Cancel; return o;
    case CaptureEvent::Char:
      o.what = CaptureOutcome::Captured;
      // Only the low byte is kept and upper-cased, so typing a stores 65. The modifier arguments
      // are not used here, because the character already reflects them.
      o.key = static_cast<uint32_t>(std::toupper(static_cast<int>(code & 0xFF)));
      return o;
    case CaptureEvent::KeyDown:
    case CaptureEvent::SysKeyDown:
      if (code >= 16 && code <= 18) return o;  // Shift, Ctrl, Alt alone
      // Tested before the capture below, so Escape cancels with any modifiers held and cannot
      // itself be captured as a key, although the table lists it.
      if (code == 0x1B) {
        o.what = CaptureOutcome::Cancel;
        return o;
      }
      // A system key is taken whatever its code. A normal key must be a known virtual key;
      // otherwise the capture waits for the character message that follows.
      if (event == CaptureEvent::SysKeyDown || IsVirtualKeyCode(code)) {
        o.what = CaptureOutcome::Captured;
        o.key = code;
        o.flags = kVirtKey | (ctrl ? kControl : 0) | (shift ? kShift : 0) | (altBit ? kAlt : 0);
      }
      return o;  // any other key is translated into a character
  }
  return o;
}

// Replays a written key press such as Ctrl+Shift+F as the messages a window would get. Each
// modifier is peeled off the front and sent as its own key-down, then the remaining text is
// pressed with the collected modifiers.
CaptureOutcome CaptureKeys(const std::string& keys) {
  bool ctrl = false, shift = false, alt = false;
  std::string rest = keys;
  CaptureOutcome o;
  for (;;) {
    size_t plus = rest.find('+');
    // A plus sign at the very end is the key itself, not a separator, so Ctrl++ reads as Ctrl with
    // the plus key and a lone + needs no modifier.
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    std::string mod = rest.substr(0, plus);
    rest = rest.substr(plus + 1);
    uint32_t code = IEquals(mod, "Ctrl") ? 17 : IEquals(mod, "Shift") ? 16 : IEquals(mod, "Alt") ? 18 : 0;
    if (!code) return o;  // not a key press the window could see: nothing captured
    ctrl |= code == 17, shift |= code == 16, alt |= code == 18;
    // Once Alt is among the modifiers, this and the following presses go as system keys, which is
    // why the order in which modifiers are written can matter to the messages but not to the
    // flags.
    o = KeyCaptureStep(alt ? CaptureEvent::SysKeyDown : CaptureEvent::KeyDown, code, ctrl, shift, alt);
  }
  auto press = [&](uint32_t code) {
    return KeyCaptureStep(alt ? CaptureEvent::SysKeyDown : CaptureEvent::KeyDown, code, ctrl, shift, alt);
  };
  if (IEquals(rest, "click")) return KeyCaptureStep(CaptureEvent::ButtonDown, 0, ctrl, shift, alt);
  if (IEquals(rest, "Esc")) return press(0x1B);
  if (rest.size() == 1) {
    unsigned char c = static_cast<unsigned char>(rest[0]);
    uint32_t upper = static_cast<uint32_t>(std::toupper(c));
    // Letters and digits are keys of their own codes; any other character comes from a key the
    // loop translates, as a character message.
    if (IsDigitOrCapital(upper)) return press(upper);
    o = press(0xBC);  // a punctuation key: not a virtual key of the table
    if (o.what != CaptureOutcome::Continue) return o;
    // Reached when the key press alone captured nothing. The character itself becomes the key, so
    // a semicolon is captured as key 59.
    return KeyCaptureStep(CaptureEvent::Char, c, ctrl, shift, alt);
  }
  uint32_t code = 0;
  if (!ParseVirtualKeyName(rest, code)) return CaptureOutcome{};
  return press(code);
}

// The layout is the ID record, then key and flags as 32-bit values. SaveState uses another order
// and a one-byte flags field, so the two formats cannot be exchanged.
std::vector<uint8_t> AccelClipboardBlock(const CAccelItem& item) {
  std::vector<uint8_t> bytes;
  pf::ByteWriter out(bytes);
  item.id.WriteInfo(out);
  out.U32(item.key);
  out.U32(item.flags);
  return bytes;
}

bool ReadAccelClipboardBlock(const std::vector<uint8_t>& block, CAccelItem& item) {
  pf::ByteReader in(block);
  if (!ResourceId::ReadInfo(in, item.id)) return false;
  item.key = in.U32();
  // Keeps the low seven bits, as every other reader of flags here does. The end-of-table flag
  // belongs to a position in the file, not to an entry, and SaveToFile sets it afresh.
  item.flags = static_cast<uint8_t>(in.U32() & 0x7F);
  // The reader's state is checked once after all fields, so a short block is refused here although
  // the item may already be partly filled.
  return in.ok();
}

CAccelDoc::CAccelDoc(RE_IResourceItemSite* site, RE_IPropertyWindow* window) : site_(site), window_(window) {}

int CAccelDoc::InitNewResource() {
  modified_ = true;
  return 0;
}

int CAccelDoc::CurrentIndex() const {
  for (size_t i = 0; i < list_.size(); ++i)
    if (list_[i].get() == current_) return static_cast<int>(i);
  return -1;
}

// Looks the entry up in the list at the time of the call and stores -1 when it is not there.
// Insertions must therefore come before their hint, and removals after it.
void CAccelDoc::Hint(int hint, const CAccelItem* item) {
  int index = -1;
  for (size_t i = 0; i < list_.size(); ++i)
    if (list_[i].get() == item) index = static_cast<int>(i);
  hints_.push_back({hint, index});
}

int CAccelDoc::LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>& names) {
  NamesList nameList(names.empty() ? nullptr : &names);
  bool is32 = site_->Is32Bit();
  // At most as many entries as the bytes the shell handed over hold; a table without its end
  // flag ends with them.
  size_t count = data.size() / (is32 ? 8 : 5);
  pf::ByteReader in(data);
  for (size_t i = 0; i < count; ++i) {
    auto item = std::make_unique<CAccelItem>();
    uint16_t flags = is32 ? in.U16() : in.U8();
    item->key = in.U16();
    uint16_t command = in.U16();
    if (is32) in.U16();
    item->flags = static_cast<uint8_t>(flags & 0x7F);
    item->id = nameList.IdFor(command);
    item->doc = this;
    list_.push_back(std::move(item));
    // Tests the flags as read, since the copy in the item has been cut to seven bits. The entry
    // carrying the end flag is itself part of the table and is already stored.
    if (flags & kLastEntry) break;
  }
  current_ = nullptr;
  return 0;
}

int CAccelDoc::SaveToFile(std::vector<uint8_t>& data) {
  data.clear();
  pf::ByteWriter out(data);
  bool is32 = site_->Is32Bit();
  for (size_t i = 0; i < list_.size(); ++i) {
    const CAccelItem& e = *list_[i];
    // The end flag goes on whichever entry is last now, so entries can be added or removed without
    // moving it. An empty table writes no bytes at all.
    uint8_t flags = static_cast<uint8_t>(e.flags | (i + 1 == list_.size() ? kLastEntry : 0));
    if (is32) {
      out.U16(flags);
    } else {
      out.U8(flags);
    }
    out.U16(static_cast<uint16_t>(e.key));
    out.U16(static_cast<uint16_t>(e.id.value));
    if (is32) out.U16(0);
  }
  return 0;
}

// Writes one line per entry: key, ID, then the flag keywords. A virtual F1 with flags 0x09 ends in
// VIRTKEY and CONTROL, and ASCII key 3 is written as "^C" in quotes.
int CAccelDoc::WriteScript(std::string& text) {
  text = site_->GetResourceName() + "\tACCELERATORS " + site_->GetMemoryFlagsText() + "\r\nBEGIN\r\n";
  for (const auto& e : list_) {
    std::string key;
    if (e->IsVirtual()) {
      key = VirtualKeyName(e->key);
    } else if (e->key < 32) {
      key = std::string("\"^") + static_cast<char>(e->key + 64) + "\"";
    } else {
      std::string escaped;
      // Escaping keeps a character that has a meaning inside a script string from ending or
      // altering the quoted key.
      RU_EscapeRCString(std::string(1, static_cast<char>(e->key)), escaped);
      key = "\"" + escaped + "\"";
    }
    text += "\t" + key + ",\t" + IdText(e->id);
    for (const FlagKeyword& f : kFlagKeywords)
      if ((e->flags & f.mask) == f.value) text += std::string(",\t") + f.keyword;
    text += "\r\n";
  }
  text += "END\r\n";
  return 0;
}

int CAccelDoc::SaveState(std::vector<uint8_t>& data) {
  data.clear();
  pf::ByteWriter out(data);
  out.U32(static_cast<uint32_t>(list_.size()));
  for (const auto& e : list_) {
    e->id.WriteInfo(out);
    out.U8(e->flags);
    out.U32(e->key);
  }
  return 0;
}

int CAccelDoc::LoadState(const std::vector<uint8_t>& data) {
  pf::ByteReader in(data);
  uint32_t count = in.U32();
  // Entries gather in a separate list and move to the document only once all of them have been
  // read, so damaged data leaves the document's list as it was.
  std::vector<std::unique_ptr<CAccelItem>> read;
  // Also stops as soon as the reader runs out of data, so a damaged count cannot keep the loop
  // running. The size comparison below then reports the shortfall.
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    auto item = std::make_unique<CAccelItem>();
    if (!ResourceId::ReadInfo(in, item->id)) break;
    item->flags = in.U8() & 0x7F;
    item->key = in.U32();
    item->doc = this;
    read.push_back(std::move(item));
  }
  if (!in.ok() || read.size() != count) return site_->ShowMessage(0, kDamaged), -1;
  for (auto& item : read) list_.push_back(std::move(item));
  return 0;
}

std::string CAccelDoc::PropertyCaption() const { return "Accelerator (" + site_->GetResourceName() + ")"; }

void CAccelDoc::UpdateProperties() {
  if (!window_) return;
  if (!current_) return window_->SetNoSelection();
  // With the page already open only the caption is refreshed; otherwise the object is set and the
  // page added anew.
  if (window_->HasPage(kPageGeneral)) return window_->UpdateObject(PropertyCaption());
  window_->SetObject(PropertyCaption(), kFocusKey, kFieldId);
  window_->AddPage("General", kPageGeneral, true);
}

// A negative index clears the selection. An index past the end returns 1 and leaves the current
// entry and the property window alone.
int CAccelDoc::SelectElement(int index) {
  if (index < 0) {
    current_ = nullptr;
  } else if (static_cast<size_t>(index) < list_.size()) {
    current_ = list_[static_cast<size_t>(index)].get();
    Hint(kHintEntryCurrent, current_);
  } else {
    return 1;
  }
  UpdateProperties();
  return 0;
}

void CAccelDoc::InsertAt(size_t position, std::unique_ptr<CAccelItem> item) {
  position = std::min(position, list_.size());
  item->doc = this;
  // The raw pointer has to be taken before the move on the next line empties the item. From then
  // on the list owns the entry and current_ only refers to it.
  current_ = item.get();
  list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
  Hint(kHintEntryInserted, current_);
  UpdateProperties();
}

// With quiet set, the property window is not told of the change, which RemoveKey needs when
// another editor drives the removal. An entry that is not in the list is ignored.
void CAccelDoc::RemoveEntry(CAccelItem* entry, bool quiet) {
  auto it = std::find_if(list_.begin(), list_.end(), [entry](const auto& e) { return e.get() == entry; });
  if (it == list_.end()) return;
  size_t index = static_cast<size_t>(it - list_.begin());
  bool wasCurrent = entry == current_;
  if (wasCurrent) {
    current_ = nullptr;
    if (!quiet && window_) window_->SetNoSelection();
  }
  // Queued while the entry is still in the list, so the hint carries the index it had; after the
  // erase the lookup would give -1.
  Hint(kHintEntryRemoved, entry);
  std::unique_ptr<CAccelItem> owned = std::move(*it);
  list_.erase(it);
  // The view moves its selection to the row before (the first row when the first went) and
  // makes that entry current.
  if (wasCurrent && !list_.empty()) current_ = list_[index == 0 ? 0 : index - 1].get();
  if (wasCurrent && !quiet) UpdateProperties();
}

// A create step records the current entry after it was made, a delete step before it goes:
// position, ID, flags and key.
void CAccelDoc::RecordEntryStep(bool create, const std::string& description) {
  struct Record {
    size_t position;
    CAccelItem copy;
  };
  // Needs a current entry that is in the list. The record holds a full copy, shared by both
  // functions, because a removed entry is destroyed and a restored one is a new object.
  auto rec = std::make_shared<Record>(Record{static_cast<size_t>(CurrentIndex()), *current_});
  // Finds the entry by position rather than by pointer, as a pointer would dangle after a delete
  // and its undo. The position holds because steps run in strict order.
  auto remove = [this, rec] { RemoveEntry(list_[rec->position].get(), false); };
  auto restore = [this, rec] { InsertAt(rec->position, std::make_unique<CAccelItem>(rec->copy)); };
  modified_ = true;
  if (create) {
    undo_.Record({description, remove, restore});
  } else {
    undo_.Record({description, restore, remove});
  }
}

// A "Set key" step for the current entry, before its key or flags change.
void CAccelDoc::RecordSetKey() {
  struct Record {
    size_t position;
    uint8_t flags;
    uint32_t key;
  };
  auto rec = std::make_shared<Record>(Record{static_cast<size_t>(CurrentIndex()), current_->flags, current_->key});
  // One function serves both directions: it exchanges the entry's key and flags with the record.
  // After a change from 65 to 66 the record holds 65; undo puts 65 back and keeps 66, which redo
  // then returns.
  auto swap = [this, rec] {
    CAccelItem* e = list_[rec->position].get();
    std::swap(e->flags, rec->flags);
    std::swap(e->key, rec->key);
    current_ = e;
    Hint(kHintEntryCurrent, e);
    UpdateProperties();
  };
  modified_ = true;
  undo_.Record({kSetKey, swap, swap});
}

bool CAccelDoc::ValueTaken(int value) const {
  return std::any_of(list_.begin(), list_.end(), [value](const auto& e) { return e->id.value == value; });
}

// Values are tried upwards from 32771, and names run IDM_ITEM, IDM_ITEM1, IDM_ITEM2 until one is
// unused. Value and name are searched separately, so their numbers need not match.
CAccelItem* CAccelDoc::NewEntry() {
  // A new unique ID of this table: the first free command value and a name from "IDM_ITEM".
  int value = kFirstCommandValue;
  while (ValueTaken(value)) ++value;
  std::string name = "IDM_ITEM";
  for (int n = 1; std::any_of(list_.begin(), list_.end(), [&](const auto& e) { return e->id.name == name; }); ++n)
    name = "IDM_ITEM" + std::to_string(n);
  auto item = std::make_unique<CAccelItem>();
  item->id = ResourceId::Symbol(name, value);
  InsertAt(list_.size(), std::move(item));
  RecordEntryStep(true, kNewEntry);
  return current_;
}

// Returns an unused ID unchanged, name included. A taken one becomes the next free value as a
// plain number, as its name stands for the old value: with 100 and 101 taken, 100 becomes 102.
ResourceId CAccelDoc::FreeId(const ResourceId& id) const {
  if (!ValueTaken(id.value)) return id;
  int v = id.value;
  while (ValueTaken(v)) ++v;
  return ResourceId::Number(v);
}

void CAccelDoc::AddEntry(const ResourceId& id, uint32_t key, uint8_t flags) {
  auto item = std::make_unique<CAccelItem>();
  item->id = FreeId(id);
  item->key = key;
  item->flags = flags & 0x7F;
  InsertAt(list_.size(), std::move(item));
  RecordEntryStep(true, kNewEntry);
}

void CAccelDoc::DeleteCurrent(const std::string& description) {
  if (!current_) return;
  // Must precede the removal, since the step copies the current entry and its position.
  RecordEntryStep(false, description);
  RemoveEntry(current_, false);
}

void CAccelDoc::SetKey(uint32_t key, uint8_t flags) {
  if (!current_) return;
  // Must precede the assignments below, because the step saves the old key and flags for undo.
  RecordSetKey();
  current_->key = key;
  current_->flags = flags & 0x7F;
  Hint(kHintEntryChanged, current_);
}

// Records no undo step itself; the "id" request in Edit records one before calling. An equal ID
// changes nothing and sends no hint.
void CAccelDoc::SetIDObject(CAccelItem* entry, const ResourceId& id) {
  if (!entry || id == entry->id) return;
  entry->id = id;
  modified_ = true;
  Hint(kHintEntryChanged, entry);
}

// How the text is read depends on the current entry's kind: one character or a ^ form for ASCII, a
// key name or code for virtual keys. The flags stay as they are, and a refused text shows a
// message and changes nothing.
bool CAccelDoc::ApplyKeyText(const std::string& text) {
  if (!current_) return false;
  if (text.empty()) return site_->ShowMessage(kMsgNoKeyName, kNoKeyName), false;
  uint32_t key = 0;
  if (!current_->IsVirtual()) {
    unsigned char last = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text.back())));
    // The length decides first, so a lone ^ is the character itself, key 94, and not the start of
    // a control key.
    if (text.size() == 1) {
      key = last;
    } else if (text.size() == 2 && text[0] == '^' && last >= 64 && last < 96) {
      key = last - 64u;  // "^c": Ctrl+C, key 3; a character without a control code is refused
    } else {
      return site_->ShowMessage(kMsgBadAsciiKey, kBadAscii), false;
    }
  } else if (!ParseVirtualKeyName(text, key)) {
    return site_->ShowMessage(kMsgBadVirtualKey, kBadVirtual), false;
  }
  SetKey(key, current_->flags);
  return true;
}

void* CAccelDoc::QueryInterface(const char* iid) {
  // The cast comes before the conversion to void*, so the caller gets the address of the interface
  // part of the object, which may differ from the object's own address.
  return std::string(iid) == kIID_RE_IAccelTableDoc ? static_cast<RE_IAccelTableDoc*>(this) : nullptr;
}

bool CAccelDoc::GetKeyText(uint16_t command, std::string& text) {
  for (const auto& e : list_) {
    if (static_cast<uint16_t>(e->id.value) == command) {
      text = e->FormatKeyText();
      return true;
    }
  }
  return false;
}

void CAccelDoc::SetCapturedKey(const ResourceId& id, uint32_t key, uint8_t flags) {
  for (const auto& e : list_) {
    if (e->id.value != id.value) continue;
    // SetKey and its step work on the current entry, so the match is made current for the call and
    // the user's selection is put back afterwards. Only the first entry with the value is changed.
    CAccelItem* before = current_;
    current_ = e.get();
    SetKey(key, flags);
    current_ = before;
    return;
  }
  auto item = std::make_unique<CAccelItem>();
  item->id = id;
  item->key = key;
  item->flags = flags & 0x7F;
  InsertAt(list_.size(), std::move(item));
  RecordEntryStep(true, kNewEntry);
}

void CAccelDoc::RemoveKey(uint16_t command) {
  for (const auto& e : list_) {
    if (static_cast<uint16_t>(e->id.value) != command) continue;
    CAccelItem* before = current_;
    CAccelItem* entry = e.get();
    // The entry is current just long enough for the delete step to copy it. The earlier selection
    // is restored before the removal, so RemoveEntry only picks a neighbour when the entry really
    // was selected.
    current_ = entry;
    RecordEntryStep(false, kDeleteEntry);
    current_ = before;
    RemoveEntry(entry, true);
    if (before == entry) current_ = nullptr;
    // Leaving at once is required: the removal has erased from the list this loop walks, so its
    // iterators are no longer valid.
    return;
  }
}

int CAccelDoc::Paste() {
  std::vector<uint8_t> block;
  CAccelItem item;
  if (!PasteBlockFromClipboard(kAccelClipboardFormat, block) || !ReadAccelClipboardBlock(block, item)) return 1;
  auto added = std::make_unique<CAccelItem>(item);
  // Pasting an entry back into its own table would repeat its value, so the copy gets a free one
  // when needed.
  added->id = FreeId(item.id);
  InsertAt(list_.size(), std::move(added));
  RecordEntryStep(true, kPaste);
  return 0;
}

// Returns 0 when the command ran, 1 when it cannot run now, such as Delete with no current entry,
// and 2 for a command this editor does not know. Edit uses the same codes.
int CAccelDoc::OnCommand(unsigned id) {
  switch (id) {
    case kCmdNewEntry: NewEntry(); return 0;
    case kCmdDeleteEntry:
      if (!current_) return 1;
      DeleteCurrent(kDeleteEntry);
      return 0;
    case kCmdCopy:
    case kCmdCut:
      if (!current_) return 1;
      CopyBlockToClipboard(kAccelClipboardFormat, AccelClipboardBlock(*current_));
      if (id == kCmdCut) DeleteCurrent(kCut);
      return 0;
    case kCmdPaste: return ClipboardHasBlock(kAccelClipboardFormat) ? Paste() : 1;
    case kCmdUndo: return undo_.Undo() ? (modified_ = true, 0) : 1;
    case kCmdRedo: return undo_.Redo() ? (modified_ = true, 0) : 1;
  }
  return 2;
}

int CAccelDoc::Edit(const std::string& request) {
  std::string verb, rest;
  SplitRequest(request, verb, rest);
  // These two address an entry by its ID and so come before the check for a current entry. The
  // text up to the first space is the ID and the rest is the key press.
  if (verb == "capture" || verb == "removekey") {
    std::string idText = rest.substr(0, rest.find(' '));
    std::string keys = rest.find(' ') == std::string::npos ? std::string() : rest.substr(rest.find(' ') + 1);
    ResourceId id;
    if (!ParseIdText(idText, id) || id.value < 0 || id.value > 0xFFFF) return site_->ShowMessage(0, kBadId), 1;
    if (verb == "removekey") return RemoveKey(static_cast<uint16_t>(id.value)), 0;
    CaptureOutcome o = CaptureKeys(keys);
    if (o.what == CaptureOutcome::Captured) SetCapturedKey(id, o.key, o.flags);
    return 0;  // a cancelled capture changes nothing
  }
  if (!current_) return verb == "key" || verb == "ctrl" || verb == "shift" || verb == "alt" || verb == "noinvert" ||
                                verb == "ascii" || verb == "virtual" || verb == "id" || verb == "nexttyped"
                            ? 1
                            : 2;
  if (verb == "key") return ApplyKeyText(rest) ? 0 : 1;
  uint8_t flag = verb == "ctrl" ? kControl : verb == "shift" ? kShift : verb == "alt" ? kAlt : verb == "noinvert" ? kNoInvert : 0;
  if (flag) {
    if (flag != kNoInvert && !current_->IsVirtual()) return 1;  // disabled for ASCII keys
    // The exclusive or flips just this flag: a set one is cleared, a clear one is set. Going
    // through SetKey makes the flip undoable.
    SetKey(current_->key, current_->flags ^ flag);
    return 0;
  }
  if (verb == "ascii" || verb == "virtual") {
    // The mask 0xE2 clears bits 0x01, 0x04, 0x08 and 0x10, so turning to ASCII drops the modifiers
    // along with VIRTKEY but keeps NOINVERT. Turning to virtual only adds its bit.
    current_->flags = verb == "ascii" ? current_->flags & 0xE2 : current_->flags | kVirtKey;
    modified_ = true;
    Hint(kHintEntryChanged, current_);
    return 0;
  }
  if (verb == "id") {
    ResourceId id;
    if (!ParseIdText(rest, id) || id.kind == 1 || id.value < 0 || id.value > 0xFFFF)
      return site_->ShowMessage(0, kBadId), 1;
    if (id == current_->id) return 0;
    // One step: the entry's former ID swapped back and forth.
    auto rec = std::make_shared<std::pair<size_t, ResourceId>>(static_cast<size_t>(CurrentIndex()), current_->id);
    // Works like the key step: the former ID and the present one trade places on each undo or
    // redo, and the entry is found by position.
    auto swap = [this, rec] {
      CAccelItem* e = list_[rec->first].get();
      std::swap(e->id, rec->second);
      modified_ = true;
      current_ = e;
      Hint(kHintEntryChanged, e);
      UpdateProperties();
    };
    undo_.Record({kSetId, swap, swap});
    SetIDObject(current_, id);
    return 0;
  }
  if (verb == "nexttyped") {
    CaptureOutcome o = CaptureKeys(rest);
    if (o.what == CaptureOutcome::Captured) SetKey(o.key, o.flags);
    return 0;
  }
  return 2;
}

std::string CAccelDoc::Dump() {
  std::string out;
  for (const auto& e : list_) {
    out += e.get() == current_ ? "* " : "  ";
    // A dash stands in for the name when the ID has none or is a plain number, so every line keeps
    // the same number of leading columns.
    out += std::to_string(e->id.value) + " " + (e->id.kind != 2 && !e->id.name.empty() ? IdText(e->id) : "-") + " " +
           e->FormatKeyText() + " " + (e->IsVirtual() ? "VIRTUAL" : "ASCII") + "\n";
  }
  return out + undo_.DumpLine();
}

}  // namespace tables

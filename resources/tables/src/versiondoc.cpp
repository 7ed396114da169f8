// The version information document: its commands and undo steps.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tables/version.h"

namespace tables {

// Copy and paste must name the same format, so both pass this one constant to the clipboard
// helpers.
const char kVersionClipboardFormat[] = "{A5FAB820-642F-101B-AFE9-04021C007002}";

namespace {

const char kInvalid[] = "The version information resource is invalid.";
const char kBadNumber[] =
    "Invalid version number.  A valid version number should have four numbers with up to four decimal digits, "
    "separated by commas.";
const char kTooLarge[] =
    "The version information is larger than 65535 bytes, more than a version resource can hold. Shorten some of its "
    "texts and save again.";
const char kDamaged[] = "The version editor's data for this resource is damaged and cannot be read.";
const char kNewBlock[] = "New block", kDeleteBlock[] = "Delete block", kPaste[] = "Paste", kCut[] = "Cut";
// UpdateProperties picks between these two pages: the first while current_ is null, the second
// while a block is current.
constexpr int kPageFixed = 3403, kPageBlock = 3406;

}  // namespace

CVersionDoc::CVersionDoc(RE_IResourceItemSite* site, RE_IPropertyWindow* window) : site_(site), window_(window) {}

// Positions count from 1 because row 0 of the document is the fixed header. A null or foreign
// pointer gives 0, so callers can test the result as "not found" before they subtract 1 to index
// blocks_.
int CVersionDoc::IndexOf(const CVarInfoBlock* block) const {
  for (size_t i = 0; i < blocks_.size(); ++i)
    if (blocks_[i].get() == block) return static_cast<int>(i + 1);
  return 0;
}

CVarInfoBlock* CVersionDoc::AddBlock() {
  blocks_.push_back(std::make_unique<CVarInfoBlock>());
  return blocks_.back().get();
}

// A new resource starts with one empty block and the header selected. The undo steps go because
// they refer to blocks by position, and those positions belonged to the old content.
int CVersionDoc::InitNewResource() {
  fixed_ = NewFixedInfo();
  blocks_.clear();
  AddBlock();
  current_ = nullptr;
  undo_.Clear();
  return 0;
}

int CVersionDoc::Fail() {
  site_->ShowMessage(kMsgBadVersion, kInvalid);
  return kErrBadVersion;
}

int CVersionDoc::LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>&) {
  blocks_.clear();
  // current_ points into blocks_, so it must be reset whenever the vector is emptied or replaced;
  // otherwise it would point to a destroyed block.
  current_ = nullptr;
  undo_.Clear();
  // What was read before a failed check stays, as the document shows it.
  return ReadResource(data, site_->Is32Bit()) ? 0 : Fail();
}

int CVersionDoc::SaveToFile(std::vector<uint8_t>& data) {
  if (!WriteResource(data, site_->Is32Bit())) {
    // A failed write may have left part of the resource in the buffer; the caller gets an empty
    // one with the -1.
    data.clear();
    site_->ShowMessage(0, kTooLarge);
    return -1;
  }
  return 0;
}

int CVersionDoc::WriteScript(std::string& text) {
  text = WriteVersionScript();
  return 0;
}

// The layout is the header words, the block count, then each block's own record. LoadState reads
// them in the same order, so the two must change together.
int CVersionDoc::SaveState(std::vector<uint8_t>& data) {
  data.clear();
  pf::ByteWriter out(data);
  for (uint32_t f : fixed_) out.U32(f);
  out.U32(static_cast<uint32_t>(blocks_.size()));
  for (const auto& b : blocks_) b->Serialize(out);
  return 0;
}

// Everything is read into locals first and moved into the members only after the checks. Damaged
// data therefore leaves the header, the blocks, the selection and the undo steps as they were.
int CVersionDoc::LoadState(const std::vector<uint8_t>& data) {
  pf::ByteReader in(data);
  FixedInfo fixed;
  for (uint32_t& f : fixed) f = in.U32();
  uint32_t count = in.U32();
  std::vector<std::unique_ptr<CVarInfoBlock>> read;
  // The count comes from the data, so the loop also stops when the reader fails; a huge count over
  // short data ends early instead of allocating that many blocks.
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    auto b = std::make_unique<CVarInfoBlock>();
    if (!b->Serialize(in)) break;
    read.push_back(std::move(b));
  }
  // Both tests are needed: the reader's state shows data that ran out, and the size shows a block
  // that refused its record. With a count of 3 and a bad second block, one block was read and the
  // load fails.
  if (!in.ok() || read.size() != count) return site_->ShowMessage(0, kDamaged), -1;
  fixed_ = fixed;
  blocks_ = std::move(read);
  current_ = nullptr;
  undo_.Clear();
  return 0;
}

void CVersionDoc::UpdateProperties() {
  if (!window_) return;
  int page = current_ ? kPageBlock : kPageFixed;
  // If the window already shows the right page, its contents are refreshed in place. The object
  // and page are set up again only when the selection moves between the header and a block.
  if (window_->HasPage(page)) return window_->UpdateObject("Version resource");
  window_->SetObject("Version resource", 0, 0);
  window_->AddPage("General", page, true);
}

int CVersionDoc::SelectElement(int index) {
  // Index 0 is the header and 1 to size are the blocks, so an index equal to the size is valid:
  // with two blocks, 2 is accepted and 3 is refused.
  if (index < 0 || static_cast<size_t>(index) > blocks_.size()) return 1;
  current_ = index == 0 ? nullptr : blocks_[static_cast<size_t>(index) - 1].get();
  UpdateProperties();
  return 0;
}

void CVersionDoc::InsertBlockAt(size_t position, std::unique_ptr<CVarInfoBlock> block) {
  // The position is brought into 1 to size + 1, where the last value appends. With two blocks, 0
  // becomes 1 and 9 becomes 3.
  position = std::min(std::max<size_t>(position, 1), blocks_.size() + 1);
  // The raw pointer is taken before the move below empties the unique_ptr. It stays valid when the
  // vector grows, since only the owning pointers are moved.
  current_ = block.get();
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(position - 1), std::move(block));
  Hint(kHintBlockInserted, current_);
  UpdateProperties();
}

// This is the removal that undo and redo run. It records no step of its own, and unlike
// DeleteCurrentBlock it may remove a block that is not current.
void CVersionDoc::RemoveBlock(CVarInfoBlock* block) {
  int index = IndexOf(block);
  if (!index) return;
  bool wasCurrent = block == current_;
  if (wasCurrent) {
    // The selection is dropped before the erase, so neither current_ nor the property window
    // refers to the block while it is destroyed.
    current_ = nullptr;
    if (window_) window_->SetNoSelection();
  }
  // The hint goes out while the block is still in blocks_, because after the erase the pointer is
  // dangling and its position can no longer be found.
  Hint(kHintBlockRemoved, block);
  blocks_.erase(blocks_.begin() + index - 1);
  // The view selects the row before the removed one; its block (none for the header row) is current.
  if (wasCurrent) {
    // For a removed block 3, index - 2 is 1, which is block 2; for block 1 there is none before it
    // and the header becomes current.
    current_ = index >= 2 ? blocks_[static_cast<size_t>(index) - 2].get() : nullptr;
    UpdateProperties();
  }
}

// The current block's position and record: created, undo removes it and redo puts it back;
// deleted, the reverse.
void CVersionDoc::RecordBlock(const std::string& description, bool created) {
  struct Record {
    size_t position;
    CVarInfoBlock copy;
  };
  // The block is kept by value and found again by position, never by pointer, because each restore
  // creates a new object at a new address. Both closures share the one record through the
  // shared_ptr.
  auto rec = std::make_shared<Record>(Record{static_cast<size_t>(IndexOf(current_)), *current_});
  auto remove = [this, rec] { RemoveBlock(blocks_[rec->position - 1].get()); };
  auto restore = [this, rec] { InsertBlockAt(rec->position, std::make_unique<CVarInfoBlock>(rec->copy)); };
  if (created) {
    undo_.Record({description, remove, restore});
  } else {
    undo_.Record({description, restore, remove});
  }
}

void CVersionDoc::DeleteCurrentBlock(const std::string& description) {
  // The last block cannot be deleted, so a document keeps at least one through this command.
  if (!current_ || blocks_.size() < 2) return;
  // The step must be recorded first, as it copies the block that the erase below destroys.
  RecordBlock(description, false);
  CVarInfoBlock* block = current_;
  int index = IndexOf(block);
  Hint(kHintBlockRemoved, block);
  blocks_.erase(blocks_.begin() + index - 1);
  current_ = index >= 2 ? blocks_[static_cast<size_t>(index) - 2].get() : nullptr;
  UpdateProperties();
}

// A header step keeps the field's words; undo and redo swap them back in.
void CVersionDoc::SetHeaderWord(FixedField field, uint32_t value, const std::string& description) {
  auto rec = std::make_shared<uint32_t>(fixed_[field]);
  auto swap = [this, rec, field] {
    std::swap(fixed_[field], *rec);
    hints_.push_back({kHintRow, 0});
  };
  undo_.Record({description, swap, swap});
  fixed_[field] = value;
}

// A version number's step keeps both halves; `hint` names its field for the views.
void CVersionDoc::SetVersionPair(FixedField highField, uint32_t high, uint32_t low, const std::string& description,
                                 int hint) {
  // This relies on each low half following its high half directly in FixedField.
  FixedField lowField = static_cast<FixedField>(highField + 1);
  // Entering the same number again adds no undo step.
  if (fixed_[highField] == high && fixed_[lowField] == low) return;
  auto rec = std::make_shared<std::pair<uint32_t, uint32_t>>(fixed_[highField], fixed_[lowField]);
  auto swap = [this, rec, highField, lowField, hint] {
    std::swap(fixed_[highField], rec->first);
    std::swap(fixed_[lowField], rec->second);
    hints_.push_back({hint, 0});
  };
  undo_.Record({description, swap, swap});
  fixed_[highField] = high;
  fixed_[lowField] = low;
}

void CVersionDoc::SetFileVersion(uint32_t high, uint32_t low) {
  SetVersionPair(kFileVersionMS, high, low, "File version", kHintRow + 1);
}

void CVersionDoc::SetProductVersion(uint32_t high, uint32_t low) {
  SetVersionPair(kProductVersionMS, high, low, "Product version", kHintRow + 2);
}

// The bits in set are applied before those in clear are removed, so a bit given in both ends up
// off. From 0x01, set 0x02 and clear 0x01 gives 0x02.
void CVersionDoc::SetFileFlags(uint32_t set, uint32_t clear) {
  SetHeaderWord(kFlags, (fixed_[kFlags] | set) & ~clear, "Set flags");
}

// The block must belong to this document and member must be a valid index into texts, as neither
// is checked. The step stores the block's position, since undoing a deletion replaces the object
// that a pointer would name.
void CVersionDoc::SetText(CVarInfoBlock* block, int member, const std::string& text) {
  std::string& field = block->texts[static_cast<size_t>(member)];
  if (field == text) return;
  auto rec = std::make_shared<std::pair<size_t, std::string>>(static_cast<size_t>(IndexOf(block)), field);
  int hint = kHintRow + kTextMembers[member].field;
  auto swap = [this, rec, member, hint] {
    CVarInfoBlock* b = blocks_[rec->first - 1].get();
    std::swap(b->texts[static_cast<size_t>(member)], rec->second);
    Hint(hint, b);
  };
  undo_.Record({kTextMembers[member].description, swap, swap});
  field = text;
  Hint(hint, block);
}

// A block's language or code page: its step keeps the block's position and the word.
void CVersionDoc::SetBlockWord(CVarInfoBlock* block, uint16_t CVarInfoBlock::*word, uint16_t value,
                               const std::string& description) {
  if (block->*word == value) return;
  auto rec = std::make_shared<std::pair<size_t, uint16_t>>(static_cast<size_t>(IndexOf(block)), block->*word);
  auto swap = [this, rec, word] {
    CVarInfoBlock* b = blocks_[rec->first - 1].get();
    std::swap(b->*word, rec->second);
    Hint(kHintRow, b);
  };
  undo_.Record({description, swap, swap});
  block->*word = value;
  Hint(kHintRow, block);
}

void CVersionDoc::SetLanguage(CVarInfoBlock* block, uint16_t value) {
  SetBlockWord(block, &CVarInfoBlock::language, value, "Language ID");
}

void CVersionDoc::SetCodePage(CVarInfoBlock* block, uint16_t value) {
  SetBlockWord(block, &CVarInfoBlock::codePage, value, "Char set");
}

bool CVersionDoc::AppendBlock(const std::vector<uint8_t>& record, const std::string& description) {
  auto block = std::make_unique<CVarInfoBlock>();
  pf::ByteReader in(record);
  // The record is parsed before the document is touched, so a bad paste or drop changes nothing
  // and leaves no undo step.
  if (!block->Serialize(in)) return false;
  blocks_.push_back(std::move(block));
  current_ = blocks_.back().get();
  Hint(kHintBlockInserted, current_);
  UpdateProperties();
  // Recording comes last because RecordBlock reads the position and contents of current_, which is
  // the appended block by now.
  RecordBlock(description, true);
  return true;
}

bool CVersionDoc::DropCreate(const std::vector<uint8_t>& record) { return AppendBlock(record, "Drop create"); }

// Returns 0 when the command was carried out, 1 when it does not apply at present, -1 when the
// clipboard copy failed and 2 for an unknown command.
int CVersionDoc::OnCommand(unsigned id) {
  switch (id) {
    case kCmdNewBlock: {
      current_ = AddBlock();
      Hint(kHintBlockInserted, current_);
      UpdateProperties();
      RecordBlock(kNewBlock, true);
      return 0;
    }
    case kCmdDeleteBlock:
      if (!current_ || blocks_.size() < 2) return 1;
      DeleteCurrentBlock(kDeleteBlock);
      return 0;
    case kCmdCopy:
    case kCmdCut: {
      // Copy needs only a current block; cut also needs a second block to remain, as delete does.
      if (!current_ || (id == kCmdCut && blocks_.size() < 2)) return 1;
      std::vector<uint8_t> record;
      pf::ByteWriter out(record);
      current_->Serialize(out);
      if (!CopyBlockToClipboard(kVersionClipboardFormat, record)) return -1;
      // The block is deleted only after the clipboard has taken it, so a failed cut loses nothing.
      if (id == kCmdCut) DeleteCurrentBlock(kCut);
      return 0;
    }
    case kCmdPaste: {
      std::vector<uint8_t> record;
      if (!ClipboardHasBlock(kVersionClipboardFormat) || !PasteBlockFromClipboard(kVersionClipboardFormat, record))
        return 1;
      return AppendBlock(record, kPaste) ? 0 : 1;
    }
    case kCmdShowProperties: UpdateProperties(); return 0;
    case kCmdUndo: return undo_.Undo() ? 0 : 1;
    case kCmdRedo: return undo_.Redo() ? 0 : 1;
  }
  return 2;
}

int CVersionDoc::Edit(const std::string& request) {
  std::string verb, rest;
  SplitRequest(request, verb, rest);
  // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal: "16", "0x10" and "020" all give
  // 16. The whole text must be used, so "16x" and an empty text are refused.
  auto number = [&](uint32_t& v) {
    char* end = nullptr;
    v = static_cast<uint32_t>(std::strtoul(rest.c_str(), &end, 0));
    return !rest.empty() && !*end;
  };
  uint32_t v = 0;
  if (verb == "fileversion" || verb == "productversion") {
    uint32_t high = 0, low = 0;
    // The in-place editor stays open on an invalid number; the field keeps its value.
    if (!ParseVersion(rest, high, low)) return site_->ShowMessage(kMsgBadVersionNumber, kBadNumber), 1;
    verb == "fileversion" ? SetFileVersion(high, low) : SetProductVersion(high, low);
    return 0;
  }
  if (verb == "value") {
    if (!current_) return 1;
    // The key ends at the first space and the rest is the text, spaces included: "K two words"
    // gives "K" and "two words". Without a space the text is empty, which clears the member.
    std::string key = rest.substr(0, rest.find(' '));
    std::string text = rest.find(' ') == std::string::npos ? std::string() : rest.substr(rest.find(' ') + 1);
    int member = MemberByKey(key);
    if (member < 0) return 1;
    SetText(current_, member, text);
    return 0;
  }
  if (verb == "os" || verb == "type" || verb == "subtype") {
    if (!number(v)) return 1;
    if (verb == "os") SetHeaderWord(kFileOS, v, "File OS");
    if (verb == "type") SetHeaderWord(kFileType, v, "File type");
    if (verb == "subtype") SetHeaderWord(kFileSubtype, v, "File subtype");
    // SetHeaderWord queues its hint only when undo or redo swaps the word, so the direct change is
    // announced here.
    hints_.push_back({kHintRow, 0});
    return 0;
  }
  if (verb == "flag") {
    struct Name {
      const char* name;
      uint32_t bit;
    } names[] = {{"debug", 0x01}, {"prerelease", 0x02}, {"patched", 0x04}, {"private", 0x08}, {"special", 0x20}};
    for (const Name& n : names) {
      if (rest != n.name) continue;
      // The request names only the flag, so it toggles: with flags at 0x03, "debug" clears 0x01
      // and leaves 0x02.
      bool on = fixed_[kFlags] & n.bit;
      SetFileFlags(on ? 0 : n.bit, on ? n.bit : 0);
      hints_.push_back({kHintRow, 0});
      return 0;
    }
    return 2;
  }
  if (verb == "language" || verb == "codepage") {
    // The range is checked before the cast to 16 bits, which would otherwise turn 0x10409 into
    // 0x0409.
    if (!current_ || !number(v) || v > 0xFFFF) return 1;
    verb == "language" ? SetLanguage(current_, static_cast<uint16_t>(v)) : SetCodePage(current_, static_cast<uint16_t>(v));
    return 0;
  }
  return 2;
}

// The star marks the selected row, which is the header when current_ is null. An OS or type
// without a table row falls back to its symbol, while an unknown language or character set prints
// as empty text.
std::string CVersionDoc::Dump() {
  const FixedInfo& f = fixed_;
  const NameRow* os = kOsNames.Find(f[kFileOS]);
  const NameRow* type = kTypeNames.Find(f[kFileType]);
  std::string out = std::string(current_ ? "  " : "* ") + "0 file version " +
                    FormatVersion(f[kFileVersionMS], f[kFileVersionLS]) + ", product version " +
                    FormatVersion(f[kProductVersionMS], f[kProductVersionLS]) + ", flags " + FormatFlags(f[kFlags], false) +
                    ", OS " + (os ? os->display : OsSymbol(f[kFileOS])) + ", type " +
                    (type ? type->display : TypeSymbol(f[kFileType])) + "\n";
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const CVarInfoBlock& b = *blocks_[i];
    const NameRow* lang = kLanguageNames.Find(b.language);
    const NameRow* cs = kCharsetNames.Find(b.codePage);
    out += std::string(blocks_[i].get() == current_ ? "* " : "  ") + std::to_string(i + 1) + " block " + b.Key() +
           " (" + (lang ? lang->display : "") + ", " + (cs ? cs->display : "") + ")\n";
    for (size_t m = 0; m < 12; ++m)
      if (!b.texts[m].empty()) out += "      " + std::string(kTextMembers[m].key) + " \"" + b.texts[m] + "\"\n";
  }
  return out + undo_.DumpLine();
}

}  // namespace tables

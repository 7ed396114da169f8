// The hex editor's document.
#include "tables/hex.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tables {

namespace {

// Holds a resource as a flat byte array and edits it through text requests, commands and
// property-window calls. Typed digits and characters pass through ChangeByte and size changes
// through SetSize; both record an undo action before touching data_. Those actions capture the
// document itself plus the bytes they need, and queue entries in hints_ when run. caret_ must
// index an existing byte, or be 0 when there is none, since typing writes at it unchecked.
const char kDataChange[] = "Data change", kResourceSize[] = "Resource size";
// Shown when a size exceeds kMaxHexSize, so the number in the text has to agree with that
// constant.
const char kTooLarge[] = "A custom resource can be at most 16777216 bytes (16 MB) long.";
constexpr int kPageSize = 3006, kFieldId = 24002;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

CHexEditorDoc::CHexEditorDoc(RE_IResourceItemSite* site, RE_IPropertyWindow* window)
    : site_(site), window_(window), data_(16, 0) {}

int CHexEditorDoc::InitNewResource() {
  data_.assign(16, 0);
  caret_ = 0;
  undo_.Clear();
  return 0;
}

int CHexEditorDoc::LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>&) {
  data_ = data;
  caret_ = 0;
  lowNibble_ = false;
  // Recorded actions hold offsets and bytes of the previous contents, so they can't outlive a
  // load.
  undo_.Clear();
  return 0;
}

int CHexEditorDoc::SaveToFile(std::vector<uint8_t>& data) {
  data = data_;
  return 0;
}

int CHexEditorDoc::SaveState(std::vector<uint8_t>& data) { return SaveToFile(data); }
// Restoring a state is a full load, so it also moves the caret to 0 and drops the undo history.
int CHexEditorDoc::LoadState(const std::vector<uint8_t>& data) { return LoadFromFile(data, {}); }

// The raw-data statement. The header line ends in CR LF like every line the script writer and
// the other editors write; "END" has no line end, since the script writer ends every statement.
std::string CHexEditorDoc::WriteRawData() const {
  std::string out = site_->GetResourceName() + "\t" + site_->GetResourceTypeText() + "\t" +
                    site_->GetMemoryFlagsText() + "\r\nBEGIN\r\n";
  for (size_t line = 0; line < data_.size(); line += 16) {
    size_t end = std::min(data_.size(), line + 16);
    std::string items;
    size_t i = line;
    // Bytes are written as little-endian words, eight to a full row: 34 12 becomes 0x1234. Only
    // the last row can have an odd byte left over.
    for (; i + 1 < end; i += 2) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(data_[i] | data_[i + 1] << 8));
      items += (items.empty() ? "" : ", ") + std::string(buf);
    }
    if (i < end) {
      char buf[16];
      // A number would take two bytes in the script, so the odd byte becomes a one-character
      // string with an octal escape: 255 gives "\377".
      std::snprintf(buf, sizeof buf, "\"\\%o\"", static_cast<unsigned>(data_[i]));
      items += (items.empty() ? "" : ", ") + std::string(buf);
    }
    out += "\t" + items + "\r\n";
  }
  return out + "END";
}

int CHexEditorDoc::WriteScript(std::string& text) {
  text = WriteRawData();
  return 0;
}

void CHexEditorDoc::UpdateProperties() {
  if (!window_) return;
  if (window_->HasPage(kPageSize)) return window_->UpdateObject("Hex Editor");
  window_->SetObject("Hex Editor", 0, kFieldId);
  window_->AddPage("General", kPageSize, true);
}

// The offset must be below data_.size(). One swap serves as both undo and redo because its copies
// share saved: changing 0x41 to 0x5A saves 0x41, undo puts that back and keeps 0x5A, and redo
// swaps them again.
void CHexEditorDoc::ChangeByte(uint32_t offset, uint8_t value) {
  auto saved = std::make_shared<uint8_t>(data_[offset]);
  auto swap = [this, saved, offset] {
    std::swap(data_[offset], *saved);
    caret_ = offset;
    lowNibble_ = false;
    hints_.push_back({kHintCaretTo, static_cast<int>(offset)});
  };
  undo_.Record({kDataChange, swap, swap});
  data_[offset] = value;
}

bool CHexEditorDoc::SetSize(uint32_t size) {
  if (size > kMaxHexSize) return site_->ShowMessage(0, kTooLarge), false;
  uint32_t old = static_cast<uint32_t>(data_.size());
  if (size == old) return true;
  // A shrink keeps the bytes cut off for its undo; a growth keeps what its undo removes.
  auto kept = std::make_shared<std::vector<uint8_t>>();
  if (size < old) kept->assign(data_.begin() + size, data_.end());
  // For 20 to 16 bytes, kept already holds bytes 16 to 19 and undo appends them. For 16 to 20,
  // undo first moves bytes 16 to 19 into kept, which is where redo finds them.
  auto undo = [this, kept, old, size] {
    if (size < old) {
      data_.insert(data_.end(), kept->begin(), kept->end());
    } else {
      kept->assign(data_.begin() + old, data_.end());
      data_.resize(old);
    }
    // The caret isn't restored, only pulled back inside the new size; empty data puts it at 0.
    caret_ = std::min<uint32_t>(caret_, data_.empty() ? 0 : static_cast<uint32_t>(data_.size() - 1));
    hints_.push_back({kHintResized, 0});
  };
  auto redo = [this, kept, old, size] {
    if (size < old) {
      data_.resize(size);
    } else {
      data_.insert(data_.end(), kept->begin(), kept->end());
    }
    caret_ = std::min<uint32_t>(caret_, data_.empty() ? 0 : static_cast<uint32_t>(data_.size() - 1));
    hints_.push_back({kHintResized, 0});
  };
  undo_.Record({kResourceSize, undo, redo});
  data_.resize(size, 0);  // zeros in one block
  caret_ = std::min<uint32_t>(caret_, data_.empty() ? 0 : size - 1);
  hints_.push_back({kHintResized, 0});
  return true;
}

bool CHexEditorDoc::TypeHexDigit(char c) {
  int v = HexValue(c);
  if (v < 0 || data_.empty()) return false;
  uint8_t b = data_[caret_];
  // The high digit comes first: over 0xFF, typing 3 gives 0x3F and then a gives 0x3A. Each digit
  // is its own undo step.
  b = lowNibble_ ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>((b & 0x0F) | v << 4);
  ChangeByte(caret_, b);
  if (!lowNibble_) {
    lowNibble_ = true;
  } else {
    lowNibble_ = false;
    if (caret_ + 1 < data_.size()) ++caret_;  // the caret never passes the last byte
  }
  return true;
}

bool CHexEditorDoc::TypeChar(char c) {
  // The cast keeps bytes from 128 up from counting as negative where char is signed, so only
  // control characters are refused.
  if (static_cast<unsigned char>(c) < 32 || data_.empty()) return false;
  ChangeByte(caret_, static_cast<uint8_t>(c));
  if (caret_ + 1 < data_.size()) ++caret_;
  return true;
}

int CHexEditorDoc::SelectElement(int index) {
  if (index < 0 || static_cast<size_t>(index) >= data_.size()) return 1;
  caret_ = static_cast<uint32_t>(index);
  lowNibble_ = textColumn_ = false;
  UpdateProperties();
  return 0;
}

// Returns 0 when a step was undone or redone, 1 when there was none, and 2 for a command not
// handled here.
int CHexEditorDoc::OnCommand(unsigned id) {
  switch (id) {
    case kCmdUndo: return undo_.Undo() ? 0 : 1;
    case kCmdRedo: return undo_.Redo() ? 0 : 1;
  }
  return 2;
}

int CHexEditorDoc::Edit(const std::string& request) {
  std::string verb, rest;
  SplitRequest(request, verb, rest);
  if (verb == "hex" || verb == "text") {
    // Stops at the first refused character, but those before it stay applied. A space is no hex
    // digit, so "hex 41 42" stops after 41.
    for (char c : rest)
      if (!(verb == "hex" ? TypeHexDigit(c) : TypeChar(c))) return 1;  // the view beeps
    return 0;
  }
  if (verb == "caret") {
    // "caret text 5" selects byte 5 in the text column; the 5 added below skips "text ".
    bool text = rest.rfind("text ", 0) == 0;
    int n = std::atoi(text ? rest.c_str() + 5 : rest.c_str());
    if (SelectElement(n) != 0) return 1;
    // Must follow SelectElement, which clears textColumn_.
    textColumn_ = text;
    return 0;
  }
  if (verb == "size") {
    char* end = nullptr;
    unsigned long long n = std::strtoull(rest.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value, hence the separate test for it.
    if (rest.empty() || *end || rest[0] == '-') return site_->ShowMessage(0, "Please enter an unsigned integer."), 1;
    // Compared before narrowing to 32 bits, where 4294967296 would turn into 0.
    if (n > kMaxHexSize) return site_->ShowMessage(0, kTooLarge), 1;
    return SetSize(static_cast<uint32_t>(n)) ? 0 : 1;
  }
  return 2;
}

std::string CHexEditorDoc::Dump() {
  std::string out;
  // The minimum of 1 gives empty data one row, with an address and blank cells.
  for (size_t row = 0; row < std::max<size_t>(data_.size(), 1); row += 16) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%08zX ", row);
    std::string hex = buf, text;
    for (size_t i = row; i < row + 16; ++i) {
      if (i >= data_.size()) {
        // Three blanks match the width of a byte cell, which keeps the text column aligned on a
        // short last row.
        hex += "   ";
        continue;
      }
      std::snprintf(buf, sizeof buf, "%c%02X", i == caret_ ? '[' : ' ', data_[i]);
      hex += buf;
      text += data_[i] < 32 || data_[i] >= 127 ? '.' : static_cast<char>(data_[i]);
    }
    out += hex + "  " + text + "\n";
    if (data_.empty()) break;
  }
  return out + "size " + std::to_string(data_.size()) + "\n" + undo_.DumpLine();
}

}  // namespace tables

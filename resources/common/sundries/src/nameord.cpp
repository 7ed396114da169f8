// Resource types and names: ordinals, texts and symbols (see nameord.h).
#include "sundries/nameord.h"

#include <cstdint>
#include <cstring>

namespace {

// Holds a resource type or name in one of three states: a plain ordinal, a text, or a symbol that
// has a text and an ordinal. The setters choose the state through hasName_ and symbolic_, and
// comparing, printing and writing branch on these flags. In a file a text is a run of units ended
// by zero, and an ordinal is a marker unit followed by 16 bits. A symbol is written as its
// ordinal, so it reads back as a plain one.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Windows keeps the lowest 64K of addresses unmapped, so a pointer this small can only be a
// number.
bool IsOrdinalPointer(const char* p) { return reinterpret_cast<uintptr_t>(p) < 0x10000; }

}  // namespace

void RU_CNameOrOrdinal::Clear() {
  name_.clear();
  hasName_ = false;
  ordinal_ = 0;
  symbolic_ = false;
}

void RU_CNameOrOrdinal::SetOrdinal(int ordinal) {
  Clear();
  ordinal_ = ordinal;
}

void RU_CNameOrOrdinal::SetNameOrOrdinal(const char* nameOrOrdinal) {
  Clear();
  if (IsOrdinalPointer(nameOrOrdinal)) {
    ordinal_ = static_cast<int>(reinterpret_cast<uintptr_t>(nameOrOrdinal) & 0xFFFF);
  } else {
    name_ = nameOrOrdinal;
    hasName_ = true;
  }
}

void RU_CNameOrOrdinal::SetName(const char* name) {
  ordinal_ = 0;
  name_ = name ? name : "";
  hasName_ = true;
}

void RU_CNameOrOrdinal::SetSymbol(const char* name, int ordinal) {
  Clear();
  name_ = name ? name : "";
  hasName_ = true;
  ordinal_ = ordinal;
  symbolic_ = true;
}

void RU_CNameOrOrdinal::SetEmptyName() {
  Clear();
  hasName_ = true;
}

// Ordinals print as unsigned 16-bit numbers, so -2 gives 65534; -1 alone keeps its sign.
std::string RU_CNameOrOrdinal::GetText() const {
  if (hasName_) return name_;
  if (ordinal_ == -1) return "-1";
  return std::to_string(static_cast<unsigned>(static_cast<uint16_t>(ordinal_)));
}

bool RU_CNameOrOrdinal::IsEqual(const RU_CNameOrOrdinal& other) const {
  if (symbolic_) return other.symbolic_ && other.ordinal_ == ordinal_ && SameIgnoringCase(name_, other.name_);
  // A plain ordinal compares ordinals only: the other value's name is not looked at.
  if (!hasName_) return ordinal_ == other.ordinal_;
  return other.hasName_ && SameIgnoringCase(name_, other.name_);
}

// A symbol never matches a number, because it has a name.
bool RU_CNameOrOrdinal::Matches(const char* nameOrOrdinal) const {
  if (IsOrdinalPointer(nameOrOrdinal))
    return !hasName_ && ordinal_ == static_cast<int>(reinterpret_cast<uintptr_t>(nameOrOrdinal) & 0xFFFF);
  return hasName_ && name_ == nameOrOrdinal;
}

// Ordinal 5 becomes 0xFFFF, 5 in the wide form and 0xFF, then a 16-bit 5, in the narrow one.
void RU_CNameOrOrdinal::Write(pf::ByteWriter& out, bool is32) const {
  if (hasName_ && !symbolic_) {
    for (unsigned char c : name_) is32 ? out.U16(c) : out.U8(c);
    is32 ? out.U16(0) : out.U8(0);
    return;
  }
  if (is32) out.U16(0xFFFF);
  else out.U8(0xFF);
  out.U16(static_cast<uint16_t>(ordinal_));
}

void RU_CNameOrOrdinal::WriteEmpty(pf::ByteWriter& out, bool is32) {
  if (is32) out.U16(0);
  else out.U8(0);
}

namespace {

// Reads a value's text or ordinal; answers false when the input ends first.
bool ReadForm(pf::ByteReader& in, bool is32, bool* isOrdinal, int* ordinal, std::string* text) {
  size_t start = in.position();
  *isOrdinal = false;
  text->clear();
  if (is32) {
    uint16_t unit = in.U16();
    if (in.ok() && unit == 0xFFFF) {
      *isOrdinal = true;
      *ordinal = in.U16();
    } else {
      while (in.ok() && unit != 0) {
        // Only the low byte is kept: 0x0141 becomes 0x41.
        text->push_back(static_cast<char>(unit & 0xFF));
        unit = in.U16();
      }
    }
  } else {
    uint8_t byte = in.U8();
    if (in.ok() && byte == 0xFF) {
      *isOrdinal = true;
      *ordinal = in.U16();
    } else {
      while (in.ok() && byte != 0) {
        text->push_back(static_cast<char>(byte));
        byte = in.U8();
      }
    }
  }
  // The input goes back to where the value began and is left failed, so a caller can still tell
  // where the trouble started.
  if (!in.ok()) {
    in.Seek(start);
    in.Fail();
    return false;
  }
  return true;
}

}  // namespace

bool RU_CNameOrOrdinal::Read(pf::ByteReader& in, bool is32) {
  bool isOrdinal;
  int ordinal = 0;
  // Locals take the result first, so a failed read leaves the value untouched.
  std::string text;
  if (!ReadForm(in, is32, &isOrdinal, &ordinal, &text)) return false;
  if (isOrdinal) {
    SetOrdinal(ordinal);
  } else {
    Clear();
    name_ = std::move(text);
    hasName_ = true;
  }
  return true;
}

bool RU_CNameOrOrdinal::ReadText(pf::ByteReader& in, bool is32) {
  bool isOrdinal;
  int ordinal = 0;
  std::string text;
  if (!ReadForm(in, is32, &isOrdinal, &ordinal, &text)) return false;
  if (isOrdinal) SetOrdinal(ordinal);
  else SetName(text.c_str());
  return true;
}

// What every editor plug-in keeps of the resource file's symbols and writes to its own streams:
// the ID of a resource element, the symbol names that come with a resource's bytes, and the
// archive encoding of texts.
#pragma once

#include <pf/bytes.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reedit {

// A symbolic ID as the ID objects of the resource file give it: kind 0 a symbol (name and value),
// 1 a string name, 2 a number only.
struct ResourceId {
  int kind = 2;
  std::string name;
  int value = -1;

  static ResourceId Number(int v) { return {2, {}, v}; }
  static ResourceId Symbol(std::string n, int v) { return {0, std::move(n), v}; }
  static ResourceId String(std::string n) { return {1, std::move(n), -1}; }
  // The script's form: the symbol's name, a string name as it is, else the value ("-1" for none).
  std::string ScriptName() const;
  // The 72-byte information record: kind u32, the name in 64 bytes (at most 63 characters,
  // NUL-filled), value u32.
  void WriteInfo(pf::ByteWriter& out) const;
  static bool ReadInfo(pf::ByteReader& in, ResourceId& id);
  bool operator==(const ResourceId&) const = default;
};

// The symbol names the shell passes with a resource: {u32 count, zero-terminated names}, or an
// empty block when none came.
class NamesList {
 public:
  explicit NamesList(const std::vector<uint8_t>* block);
  bool present() const { return present_; }
  // The next name; an exhausted list answers the empty name (an ID from the value alone).
  std::string Next() { return next_ < names_.size() ? names_[next_++] : std::string(); }
  // The ID for a value: the next name as a symbol, an empty name or no list the value alone.
  ResourceId IdFor(int value);

 private:
  bool present_ = false;
  std::vector<std::string> names_;
  size_t next_ = 0;
};

// The archive encoding of texts in the editors' streams: a byte length below 255, else 0xFF and a
// 16-bit length below 0xFFFF, else 0xFF, 0xFFFF and a 32-bit length; then the bytes.
void WriteArchiveString(pf::ByteWriter& out, std::string_view text);
bool ReadArchiveString(pf::ByteReader& in, std::string& text);

}  // namespace reedit

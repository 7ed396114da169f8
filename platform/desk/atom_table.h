// One table of string atoms (0xC000 up) with the naming rules shared by the local table, the
// process's own global table (PF_DESKTOP=none) and the desktop service.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pf::desk {

constexpr ATOM kFirstStringAtom = 0xC000;
constexpr size_t kMaxAtomName = 255;
constexpr size_t kMaxStringAtoms = 0x10000 - kFirstStringAtom;

// What a name argument of the atom functions stands for.
struct AtomName {
  DWORD error = 0;      // nonzero: the argument is refused with this code
  ATOM integer = 0;     // nonzero: an integer atom ("#n" or MAKEINTATOM(n))
  std::string_view text;  // otherwise the string atom's name
};
AtomName ParseAtomName(const char* arg);

// The name that GetAtomNameA reports for an integer atom.
std::string IntegerAtomName(ATOM atom);

// Copies `name` into the caller's buffer by GetAtomNameA's rules; answers the length copied, or 0
// with the error set.
UINT CopyAtomName(const std::string& name, LPSTR buffer, int size);

// Not thread-safe: callers hold their own lock.
class AtomTable {
 public:
  struct Result {
    DWORD error = 0;
    ATOM atom = 0;
  };

  // Adds a reference to `name` (1..255 characters, already checked), creating the atom if needed.
  Result Add(std::string_view name);
  // Like Add, but the entry stays for the life of the table whatever deletes follow: the numbers of
  // registered window messages and clipboard formats never change while the table lives.
  Result Register(std::string_view name);
  Result Find(std::string_view name) const;
  // Drops one reference; answers error ERROR_INVALID_HANDLE for an atom not in the table.
  DWORD Delete(ATOM atom);
  // The name as first spelt; false when the atom is not in the table.
  bool Name(ATOM atom, std::string& out) const;

  size_t size() const { return byKey_.size(); }
  void Reserve(size_t buckets) { byKey_.reserve(buckets); }
  void Clear();

 private:
  struct Entry {
    std::string name;
    uint32_t refs = 0;
    bool pinned = false;
    bool used = false;
  };
  static std::string Key(std::string_view name);
  Result AddRef(std::string_view name, bool pin);

  std::unordered_map<std::string, ATOM> byKey_;
  std::vector<Entry> slots_;  // index = atom - kFirstStringAtom
  // Freed numbers wait until every number has been handed out once, so that a number kept by a
  // receiver after the sender's delete does not soon name another text.
  std::vector<uint16_t> free_;
};

}  // namespace pf::desk

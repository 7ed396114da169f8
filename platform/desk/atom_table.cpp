// The string-atom table and the parsing of atom-name arguments.
#include "atom_table.h"

#include <cstring>

#include "pfi/paths.h"

namespace pf::desk {

// Unless error or integer is set, the result is a string name of 1 to 255 characters, as
// AtomTable::Add requires. Its text is a view into the caller's argument, so it must not outlive
// that string.
AtomName ParseAtomName(const char* arg) {
  AtomName r;
  if (IS_INTRESOURCE(arg)) {
    ATOM n = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(arg));
    // A null argument arrives here as n == 0 and is refused before anything reads through it.
    if (n == 0 || n >= kFirstStringAtom) r.error = ERROR_INVALID_PARAMETER;
    else r.integer = n;
    return r;
  }
  // Measure without reading past 256 bytes: the caller's text may not be terminated nearby.
  size_t len = strnlen(arg, kMaxAtomName + 1);
  if (len > kMaxAtomName) {
    r.error = ERROR_INVALID_PARAMETER;
    return r;
  }
  if (len == 0) {
    r.error = ERROR_INVALID_NAME;
    return r;
  }
  if (arg[0] == '#' && len > 1) {
    bool digits = true;
    // The value stops growing once it reaches 0x10000, so a long run of digits cannot wrap back
    // into range. "#49151" gives 0xBFFF, "#49152" is refused, and "#12a" stays a string name.
    uint32_t v = 0;
    for (size_t i = 1; i < len && digits; ++i) {
      if (arg[i] < '0' || arg[i] > '9') digits = false;
      else if (v < 0x10000) v = v * 10 + static_cast<uint32_t>(arg[i] - '0');
    }
    if (digits) {
      if (v == 0 || v >= kFirstStringAtom) r.error = ERROR_INVALID_PARAMETER;
      else r.integer = static_cast<ATOM>(v);
      return r;
    }
  }
  r.text = std::string_view(arg, len);
  return r;
}

std::string IntegerAtomName(ATOM atom) { return "#" + std::to_string(atom); }

UINT CopyAtomName(const std::string& name, LPSTR buffer, int size) {
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (size <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  size_t n = name.size();
  // A long name is cut without an error: "Sprout" with size 5 is copied as "Spro" and the answer
  // is 4.
  if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
  memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

// Every access to byKey_ goes through this folded form, so names that differ only in case share
// one atom.
std::string AtomTable::Key(std::string_view name) {
  std::string k(name);
  for (char& c : k) c = static_cast<char>(pf::AnsiToUpperChar(static_cast<unsigned char>(c)));
  return k;
}

AtomTable::Result AtomTable::AddRef(std::string_view name, bool pin) {
  Result r;
  std::string key = Key(name);
  auto it = byKey_.find(key);
  if (it != byKey_.end()) {
    Entry& e = slots_[it->second - kFirstStringAtom];
    // The count stops at its maximum instead of wrapping to 0. A pin sticks: a later plain Add
    // does not undo it.
    if (e.refs < UINT32_MAX) ++e.refs;
    e.pinned = e.pinned || pin;
    r.atom = it->second;
    return r;
  }
  size_t index;
  if (slots_.size() < kMaxStringAtoms) {
    index = slots_.size();
    slots_.emplace_back();
  } else if (!free_.empty()) {
    // The number freed last is reused first.
    index = free_.back();
    free_.pop_back();
  } else {
    r.error = ERROR_NOT_ENOUGH_MEMORY;
    return r;
  }
  Entry& e = slots_[index];
  e.name.assign(name);
  e.refs = 1;
  e.pinned = pin;
  e.used = true;
  r.atom = static_cast<ATOM>(kFirstStringAtom + index);
  byKey_.emplace(std::move(key), r.atom);
  return r;
}

AtomTable::Result AtomTable::Add(std::string_view name) { return AddRef(name, false); }

AtomTable::Result AtomTable::Register(std::string_view name) { return AddRef(name, true); }

AtomTable::Result AtomTable::Find(std::string_view name) const {
  Result r;
  auto it = byKey_.find(Key(name));
  if (it == byKey_.end()) r.error = ERROR_FILE_NOT_FOUND;
  else r.atom = it->second;
  return r;
}

DWORD AtomTable::Delete(ATOM atom) {
  if (atom < kFirstStringAtom) return ERROR_INVALID_HANDLE;
  size_t index = atom - kFirstStringAtom;
  if (index >= slots_.size() || !slots_[index].used) return ERROR_INVALID_HANDLE;
  Entry& e = slots_[index];
  // A pinned entry can sit at 0 references, and deleting it again still succeeds.
  if (e.refs > 0) --e.refs;
  if (e.refs == 0 && !e.pinned) {
    // The key has to be erased while e.name still holds the text. The reset then clears `used`, so
    // Name and Delete refuse the number until AddRef hands it out again.
    byKey_.erase(Key(e.name));
    e = Entry();
    free_.push_back(static_cast<uint16_t>(index));
  }
  return 0;
}

bool AtomTable::Name(ATOM atom, std::string& out) const {
  if (atom < kFirstStringAtom) return false;
  size_t index = atom - kFirstStringAtom;
  if (index >= slots_.size() || !slots_[index].used) return false;
  out = slots_[index].name;
  return true;
}

void AtomTable::Clear() {
  byKey_.clear();
  slots_.clear();
  free_.clear();
}

}  // namespace pf::desk

// Key codes, key names, bindings and key sets with their prefix tree (see keyset.h).
#include "keyset.h"

#include <algorithm>

#include "dbgutil.h"

namespace keyset_local {

// Turns key codes into text through a name table, and keeps bindings in a list that two indexes
// point into. Assigning or unbinding changes the list and its index first and then calls a virtual
// hook, through which the state key set keeps a prefix tree in step with the list. Typed keys then
// walk that tree one at a time from a remembered position. Bindings appended from a file stay out
// of the indexes and the tree until AdoptRead has run.
constexpr char kStateKeyModule[] = "statekey";

}  // namespace keyset_local

bool CopyKeySequence(const tKeyCode* keys, tKeySequence* out) {
  out->clear();
  if (!keys) return false;
  for (int i = 0; keys[i]; ++i) {
    // Reached only when a 33rd nonzero code exists, so exactly 32 keys pass and no code beyond the
    // 33rd is read.
    if (i == kMaxKeySequence) {
      out->clear();
      return false;
    }
    out->push_back(keys[i]);
  }
  return true;
}

bool KeySequencesEqual(const tKeySequence& a, const tKeySequence& b) { return a == b; }

int cKeyNames::Load(const uint8_t* data, size_t size) {
  m_names.clear();
  size_t at = 0;
  while (data && at + 2 <= size) {
    // Low byte first: the bytes 41 02 (hex) give the code 0x0241.
    tKeyCode code = static_cast<tKeyCode>(data[at] | data[at + 1] << 8);
    if (!code) break;
    at += 2;
    size_t start = at;
    while (at < size && data[at]) ++at;
    // A name cut off by the end of the data is still stored, with the length read so far; a
    // repeated code replaces the earlier name and counts once.
    m_names[code] = std::string(reinterpret_cast<const char*>(data + start), at - start);
    ++at;
  }
  return static_cast<int>(m_names.size());
}

// Gives the virtual-key code under which a modifier's own name is looked up. Combined flags give
// 0, a code Load never stores because it ends the table.
tKeyCode cKeyNames::ModifierKey(tKeyCode flag) {
  switch (flag) {
    case kKeyShift: return 0x10;
    case kKeyCtrl: return 0x11;
    case kKeyAlt: return 0x12;
    default: return 0;
  }
}

bool cKeyNames::NameOf(tKeyCode key, std::string* out) const {
  auto it = m_names.find(static_cast<tKeyCode>(key & ~(kKeyShift | kKeyCtrl | kKeyAlt)));
  if (it == m_names.end()) return false;
  *out = it->second;
  return true;
}

// Appends to `out`, so sequences can be built key by key. No separator is added between modifier
// and key: one appears only if the table's names contain it. A modifier without a name is skipped,
// and a key without one is written as its low byte.
bool cKeyNames::KeyToText(tKeyCode key, std::string* out, bool brackets) const {
  if (brackets) *out += '<';
  std::string name;
  // Modifiers always in the order Ctrl, Alt, Shift.
  for (tKeyCode flag : {kKeyCtrl, kKeyAlt, kKeyShift})
    if ((key & flag) && NameOf(ModifierKey(flag), &name)) *out += name;
  if (NameOf(key, &name))
    *out += name;
  else
    *out += static_cast<char>(key & 0xFF);
  if (brackets) *out += '>';
  return true;
}

bool cKeyNames::SeqToText(const tKeySequence& keys, std::string* out, bool forceBrackets) const {
  if (keys.empty()) return false;
  // A lone key goes out bare; several keys each get brackets, which mark where one key ends and
  // the next begins.
  if (!forceBrackets && keys.size() == 1) return KeyToText(keys[0], out, false);
  for (tKeyCode k : keys) KeyToText(k, out, true);
  return true;
}

cKeyNames& KeyNames() {
  static cKeyNames names;
  return names;
}

// Compares whole sequences, so a prefix of a bound sequence does not match. `macro` is written
// only when a macro binding matches; both outputs may be null, which the Assign methods use as a
// plain existence test.
bool cKeySet::LookupSequence(const tKeySequence& keys, uint16_t* verb, std::string* macro) const {
  if (verb) *verb = 0;
  for (const sKeyBinding& b : m_bindings) {
    if (b.keys != keys) continue;
    if (b.verbId) {
      if (verb) *verb = b.verbId;
    } else if (macro) {
      *macro = b.macro;
    }
    return true;
  }
  return false;
}

const sKeyBinding* cKeySet::FindByMacroName(const std::string& name) const {
  auto it = m_byMacro.find(name);
  return it == m_byMacro.end() ? nullptr : it->second;
}

const sKeyBinding* cKeySet::FindByVerb(uint16_t verbId) const {
  auto it = m_byVerb.find(verbId);
  return it == m_byVerb.end() ? nullptr : it->second;
}

bool cKeySet::Bind(const tKeySequence& keys, uint16_t verbId, const std::string& macro) {
  if (keys.empty() || keys.size() > static_cast<size_t>(kMaxKeySequence)) return false;
  // The indexes hold raw pointers into this list; std::list never moves its elements, so they stay
  // valid until that very binding is erased.
  m_bindings.push_back(sKeyBinding{verbId, verbId ? std::string() : macro, keys});
  sKeyBinding* added = &m_bindings.back();
  if (verbId)
    m_byVerb[verbId] = added;
  else
    m_byMacro[macro] = added;
  return true;
}

bool cKeySet::AssignVerb(const tKeySequence& keys, uint16_t verbId) {
  // Refusing a sequence that is already bound keeps one binding per sequence here; the old one
  // must be unbound first.
  if (LookupSequence(keys, nullptr, nullptr)) return false;
  if (!verbId || !Bind(keys, verbId, {})) return false;
  bool r = OnBindVerb(keys, verbId);
  m_modified |= r ? 1 : 0;
  return r;
}

bool cKeySet::AssignMacro(const tKeySequence& keys, const std::string& name) {
  if (LookupSequence(keys, nullptr, nullptr)) return false;
  if (name.empty() || !Bind(keys, 0, name)) return false;
  bool r = OnBindMacro(keys, name);
  m_modified |= r ? 1 : 0;
  return r;
}

bool cKeySet::Unbind(const tKeySequence& keys) {
  auto it = std::find_if(m_bindings.begin(), m_bindings.end(), [&](const sKeyBinding& b) { return b.keys == keys; });
  if (it == m_bindings.end()) return false;
  // Moved out before the erase, since the verb and macro name are still needed to repair the
  // index.
  sKeyBinding gone = std::move(*it);
  m_bindings.erase(it);
  // The index then shows the oldest remaining binding of the same verb or macro.
  if (gone.verbId) {
    // The entry is dropped even if it showed another binding. With a verb on A, B and C the index
    // shows C; unbinding A makes it show B.
    if (m_byVerb.erase(gone.verbId)) {
      for (sKeyBinding& b : m_bindings)
        if (b.verbId == gone.verbId) {
          m_byVerb[gone.verbId] = &b;
          break;
        }
    }
  } else if (m_byMacro.erase(gone.macro)) {
    for (sKeyBinding& b : m_bindings)
      if (!b.verbId && b.macro == gone.macro) {
        m_byMacro[gone.macro] = &b;
        break;
      }
  }
  OnUnbind(keys);
  m_modified = 1;
  return true;
}

bool cKeySet::AppendRead(sKeyBinding binding) {
  if (binding.keys.size() > static_cast<size_t>(kMaxKeySequence)) return false;
  // Leaves m_modified alone, so reading a file does not mark the set as changed.
  m_bindings.push_back(std::move(binding));
  return true;
}

cStateKeySet::sKeyState* cStateKeySet::sKeyState::Child(tKeyCode k) const { return FindIn(children, k); }

cStateKeySet::sKeyState* cStateKeySet::FindIn(const tStates& states, tKeyCode key) {
  for (const auto& s : states)
    if (s->key == key) return s.get();
  return nullptr;
}

// Walks the tree along `keys`, creating the states that are missing, and returns the last one.
// Sequences with a common start share states: K C and K D have one K with two children. States are
// held by unique_ptr, so growing a vector does not move them and m_position stays valid.
cStateKeySet::sKeyState* cStateKeySet::PathEnd(const tKeySequence& keys) {
  if (keys.empty() || keys.size() > static_cast<size_t>(kMaxKeySequence)) {
    AssertionFailed("Key sequence too long", keyset_local::kStateKeyModule, 120);
    return nullptr;
  }
  tStates* level = &m_roots;
  sKeyState* state = nullptr;
  for (tKeyCode k : keys) {
    state = FindIn(*level, k);
    if (!state) {
      level->push_back(std::make_unique<sKeyState>());
      state = level->back().get();
      state->key = k;
    }
    level = &state->children;
  }
  return state;
}

bool cStateKeySet::OnBindVerb(const tKeySequence& keys, uint16_t verbId) {
  if (sKeyState* s = PathEnd(keys)) s->verbId = verbId;
  return true;
}

bool cStateKeySet::OnBindMacro(const tKeySequence& keys, const std::string& name) {
  if (sKeyState* s = PathEnd(keys)) s->macro = name;
  return true;
}

// Clears the binding at the end of the path below `state` and destroys the states of the path
// left with neither a binding nor children; answers whether `state` itself is now empty.
bool cStateKeySet::Prune(sKeyState* state, const tKeySequence& keys, size_t at) {
  if (at + 1 == keys.size()) {
    state->verbId = 0;
    state->macro.clear();
  } else if (sKeyState* child = state->Child(keys[at + 1])) {
    // A child is erased only after its own subtree has been handled, so empty states vanish from
    // the end of the path upwards. With K C and K D bound, removing K C destroys C, while K stays
    // because D remains.
    if (Prune(child, keys, at + 1)) {
      auto& c = state->children;
      c.erase(std::find_if(c.begin(), c.end(), [&](const auto& p) { return p.get() == child; }));
    }
  }
  return !state->HasBinding() && state->children.empty();
}

bool cStateKeySet::OnUnbind(const tKeySequence& keys) {
  sKeyState* root = keys.empty() ? nullptr : FindIn(m_roots, keys[0]);
  if (!root) {
    AssertionFailed("Key state missing", keyset_local::kStateKeyModule, 200);
    return true;
  }
  // A position inside the tree may be about to go: the machine starts over.
  Reset();
  // Prune erases children but cannot remove the state it was called on, so an empty root is taken
  // out here.
  if (Prune(root, keys, 0))
    m_roots.erase(std::find_if(m_roots.begin(), m_roots.end(), [&](const auto& p) { return p.get() == root; }));
  return true;
}

const cStateKeySet::sKeyState* cStateKeySet::Look(tKeyCode key, const sKeyState** position, bool* completed) const {
  // Runs at most twice, because the retry clears both conditions that lead to it. With A and A B
  // bound, A completes and keeps its position; a following X is then tried again from the roots.
  for (;;) {
    const sKeyState* next = *position ? (*position)->Child(key) : FindIn(m_roots, key);
    if (next) {
      *position = next->children.empty() ? nullptr : next;
      *completed = next->HasBinding();
      return next;
    }
    // After a completed binding that has continuations, a key that does not continue starts a
    // new sequence.
    if (*completed && *position) {
      *completed = false;
      *position = nullptr;
      continue;
    }
    *position = nullptr;
    *completed = false;
    // A key that breaks an unfinished sequence is dropped, not retried as a first key. With only A
    // B and X bound, typing A X recognises nothing, and the next X starts afresh.
    return nullptr;
  }
}

bool cStateKeySet::Step(tKeyCode key, uint16_t* verb, std::string* macro) {
  if (verb) *verb = 0;
  if (macro) macro->clear();
  const sKeyState* position = m_position;
  const sKeyState* reached = Look(key, &position, &m_completed);
  // Stored even when the key was not recognised, so a failed step also returns the machine to the
  // start.
  m_position = const_cast<sKeyState*>(position);
  if (!reached) return false;
  if (verb) *verb = reached->verbId;
  if (macro) *macro = reached->macro;
  return true;
}

bool cStateKeySet::Peek(tKeyCode key, uint16_t* verb, std::string* macro) const {
  if (verb) *verb = 0;
  if (macro) macro->clear();
  // Look changes the position and flag it is given, so copies keep the machine where it is.
  const sKeyState* position = m_position;
  bool completed = m_completed;
  const sKeyState* reached = Look(key, &position, &completed);
  if (!reached) return false;
  if (verb) *verb = reached->verbId;
  if (macro) *macro = reached->macro;
  return true;
}

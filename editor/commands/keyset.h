// Key codes, key names, bindings and key sets, with the prefix tree that lets a key set follow a
// sequence of several keys typed one at a time.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One keystroke: low byte a virtual-key code, or a character when kKeyChar is set.
using tKeyCode = uint16_t;
constexpr tKeyCode kKeyShift = 0x0100;
constexpr tKeyCode kKeyCtrl = 0x0200;
constexpr tKeyCode kKeyAlt = 0x0400;
constexpr tKeyCode kKeyChar = 0x0800;
constexpr int kMaxKeySequence = 32;

// A key sequence: up to 32 codes, ended by 0 in its array form.
using tKeySequence = std::vector<tKeyCode>;

// The keys of a 0-ended array; false when it holds more than 32 keys (or is null).
bool CopyKeySequence(const tKeyCode* keys, tKeySequence* out);
bool KeySequencesEqual(const tKeySequence& a, const tKeySequence& b);

// The key-name table, built from the editor library's key-name resource.
class cKeyNames {
 public:
  // Entries {u16 code little-endian, zero-terminated name}, ended by code 0. Replaces the table;
  // answers the number of entries.
  int Load(const uint8_t* data, size_t size);
  static tKeyCode ModifierKey(tKeyCode flag);
  // Sets `out` to the key's name (modifier bits cleared, character bit kept); unchanged without.
  bool NameOf(tKeyCode key, std::string* out) const;
  bool KeyToText(tKeyCode key, std::string* out, bool brackets) const;
  bool SeqToText(const tKeySequence& keys, std::string* out, bool forceBrackets) const;
  size_t Count() const { return m_names.size(); }

 private:
  std::map<tKeyCode, std::string> m_names;
};

// The one table of the library.
cKeyNames& KeyNames();

// One binding: a verb (id not 0) or a macro (name not empty) reached by a key sequence.
struct sKeyBinding {
  uint16_t verbId = 0;
  std::string macro;
  tKeySequence keys;
};

// A named set of bindings in insertion order, with indexes by verb and by macro name that show
// the binding assigned last (or, after a removal, the oldest remaining one).
class cKeySet {
 public:
  explicit cKeySet(std::string name = {}) : m_name(std::move(name)) {}
  virtual ~cKeySet() = default;
  cKeySet(const cKeySet&) = delete;
  cKeySet& operator=(const cKeySet&) = delete;

  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  bool IsModified() const { return m_modified != 0; }
  const std::list<sKeyBinding>& Bindings() const { return m_bindings; }

  bool LookupSequence(const tKeySequence& keys, uint16_t* verb, std::string* macro) const;
  const sKeyBinding* FindByMacroName(const std::string& name) const;
  const sKeyBinding* FindByVerb(uint16_t verbId) const;

  bool AssignVerb(const tKeySequence& keys, uint16_t verbId);
  bool AssignMacro(const tKeySequence& keys, const std::string& name);
  bool Unbind(const tKeySequence& keys);

  // Appends a binding as read from a file, without touching the indexes or the prefix tree.
  bool AppendRead(sKeyBinding binding);
  // Puts every read binding in the indexes and the prefix tree; drops the verb bindings that
  // `keep` refuses (a verb of another category than the set).
  template <class Keep>
  void AdoptRead(Keep keep) {
    for (auto it = m_bindings.begin(); it != m_bindings.end();) {
      if (it->verbId) {
        if (!keep(it->verbId)) {
          it = m_bindings.erase(it);
          continue;
        }
        m_byVerb.emplace(it->verbId, &*it);
        OnBindVerb(it->keys, it->verbId);
      } else {
        m_byMacro.emplace(it->macro, &*it);
        OnBindMacro(it->keys, it->macro);
      }
      ++it;
    }
  }

 protected:
  virtual bool OnBindMacro(const tKeySequence&, const std::string&) { return true; }
  virtual bool OnBindVerb(const tKeySequence&, uint16_t) { return true; }
  virtual bool OnUnbind(const tKeySequence&) { return true; }

 private:
  bool Bind(const tKeySequence& keys, uint16_t verbId, const std::string& macro);

  int32_t m_modified = 0;
  std::string m_name;
  std::list<sKeyBinding> m_bindings;
  std::map<uint16_t, sKeyBinding*> m_byVerb;
  std::map<std::string, sKeyBinding*> m_byMacro;
};

// A key set with the prefix tree of its sequences and a current position in it.
class cStateKeySet : public cKeySet {
 public:
  using cKeySet::cKeySet;
  ~cStateKeySet() override = default;

  // Moves the machine by one key; answers whether the key was recognised, with the binding of
  // the state reached (verb 0 and macro empty for a state without binding).
  bool Step(tKeyCode key, uint16_t* verb, std::string* macro);
  // The same look-up without moving the machine.
  bool Peek(tKeyCode key, uint16_t* verb, std::string* macro) const;
  void Reset() {
    m_position = nullptr;
    m_completed = false;
  }
  bool AtStart() const { return m_position == nullptr; }

 protected:
  bool OnBindMacro(const tKeySequence& keys, const std::string& name) override;
  bool OnBindVerb(const tKeySequence& keys, uint16_t verbId) override;
  bool OnUnbind(const tKeySequence& keys) override;

 private:
  struct sKeyState {
    uint16_t verbId = 0;
    std::string macro;
    tKeyCode key = 0;
    std::vector<std::unique_ptr<sKeyState>> children;
    bool HasBinding() const { return verbId != 0 || !macro.empty(); }
    sKeyState* Child(tKeyCode k) const;
  };
  using tStates = std::vector<std::unique_ptr<sKeyState>>;

  sKeyState* PathEnd(const tKeySequence& keys);
  static sKeyState* FindIn(const tStates& states, tKeyCode key);
  const sKeyState* Look(tKeyCode key, const sKeyState** position, bool* completed) const;
  static bool Prune(sKeyState* state, const tKeySequence& keys, size_t at);

  sKeyState* m_position = nullptr;
  tStates m_roots;
  bool m_completed = false;
};

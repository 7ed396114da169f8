// Script argument lists of the verb and member calls a macro makes (see ebwargs.h).
#include "ebwargs.h"

#include <cstdlib>
#include <cstring>

#include "argsig.h"
#include "dbgutil.h"
#include "ebwinit.h"
#include "macroman.h"

namespace ebwargs_local {

constexpr char kEbwArgsModule[] = "ebwargs";

uint16_t Kit16(const uint8_t* at) {
  uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}
void PutKit16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }

// The bytes a declared member takes in the kit's data: 32 bits for l, 16 for the rest (words,
// integers, truth values, string handles).
size_t KitWidth(const sArgParam& p) { return p.type == kSigLong ? 4 : 2; }

// The bytes of a one-flag member's unit: a byte for c1, a word for w1, 32 bits for i1 and l1.
size_t FlagWidth(int32_t type) { return type == kSigChar1 ? 1 : type == kSigWord1 ? 2 : 4; }

// The member's entry as the common signature reader gives it (letter and passing form).
std::unique_ptr<sArgParam> MemberKind(const sScriptStructMember& m) {
  int next = 0;
  return std::unique_ptr<sArgParam>(cArgSignature(m.typeText.c_str()).ParseParam(0, &next));
}

}  // namespace ebwargs_local

cScriptArgList::cScriptArgList(ebHTHREAD thread, ebARGS args, int count, bool noResult, const char* signature)
    : m_args(args), m_count(count), m_thread(thread), m_offset(noResult ? 1 : 0) {
  if (signature && !cKitSignature(signature).ArgumentSlots(&m_params, 2)) m_params.clear();
}

cScriptArgList::~cScriptArgList() {
  // Structures never written back: their texts are given back to the kit, their blocks freed.
  for (auto& [index, handles] : m_structLocks)
    for (ebHSTRING h : handles) KitCallVoid(kKitUnlockString, m_thread, h);
  for (auto& [index, block] : m_structNative) std::free(block);
  for (void* t : m_temporaries) std::free(t);
}

const cScriptStructDef* cScriptArgList::StructDefAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_params.size() || !m_params[index]) return nullptr;
  const sKitParam& p = *m_params[index];
  if ((p.type & 0xF) != kKitTypeStruct) return nullptr;
  cMacroManager* macros = TheMacroManager();
  return macros ? macros->GetStructTypeSet().FindStructDef(p.name.c_str()) : nullptr;
}

uintptr_t cScriptArgList::ReadStruct(int index) const {
  using namespace ebwargs_local;
  auto* kit = static_cast<uint8_t*>(KitCall<void*>(kKitGetObject, m_args, Position(index)));
  m_structKit[index] = kit;
  const cScriptStructDef* def = StructDefAt(index);
  if (!kit || !def) return 0;
  if (!def->IsComplex()) return reinterpret_cast<uintptr_t>(kit);
  auto* native = static_cast<uint8_t*>(std::calloc(1, def->Size() ? def->Size() : 1));
  if (!native) return 0;
  std::vector<void*> made;
  std::vector<ebHSTRING> locked;
  size_t at = 0;
  bool ok = true;
  // Unnamed members were never declared to the kit: they take no room in its data and stay 0.
  for (const sScriptStructMember& m : def->Members()) {
    if (!m.hasName) continue;
    std::unique_ptr<sArgParam> p = MemberKind(m);
    if (!p) {
      ok = false;
      break;
    }
    uint8_t* to = native + m.offset;
    const bool byCell = p->passMode == 1 || p->passMode == 2;
    auto putCell = [&](const void* value, size_t size) {
      void* cell = std::calloc(1, size);
      if (!cell) return false;
      std::memcpy(cell, value, size);
      made.push_back(cell);
      std::memcpy(to, &cell, sizeof cell);
      return true;
    };
    switch (p->type) {
      case kSigWord: {
        uint16_t v = Kit16(kit + at);
        ok = byCell ? putCell(&v, 2) : (std::memcpy(to, &v, 2), true);
        break;
      }
      case kSigInt: {
        int32_t v = static_cast<int16_t>(Kit16(kit + at));
        ok = byCell ? putCell(&v, 4) : (std::memcpy(to, &v, 4), true);
        break;
      }
      case kSigLong: {
        uint32_t v;
        std::memcpy(&v, kit + at, 4);
        ok = byCell ? putCell(&v, 4) : (std::memcpy(to, &v, 4), true);
        break;
      }
      case kSigString: {
        static const char kEmpty[] = "";
        ebHSTRING h = Kit16(kit + at);
        const char* text = h ? KitCall<char*>(kKitLockString, m_thread, h) : nullptr;
        if (p->passMode == 3) {
          // "!": the native member is the kit's text itself, locked until the write-back.
          if (text) locked.push_back(h);
          const char* shown = text ? text : kEmpty;
          std::memcpy(to, &shown, sizeof shown);
        } else {
          size_t n = text ? std::strlen(text) : 0;
          char* copy = static_cast<char*>(std::malloc(n + 1));
          if (copy) {
            if (n) std::memcpy(copy, text, n);
            copy[n] = 0;
            made.push_back(copy);
          }
          if (text) {
            KitCallVoid(kKitUnlockString, m_thread, h);
            KitCall<LONG>(kKitReAllocBlk, m_thread, h);
          }
          ok = copy != nullptr;
          std::memcpy(to, &copy, sizeof copy);
        }
        break;
      }
      case kSigChar1:
      case kSigWord1:
      case kSigInt1: {
        size_t width = FlagWidth(p->type);
        uint32_t unit = 0;
        std::memcpy(&unit, to, width);
        uint32_t bit = 1u << m.sharedIndex;
        unit = Kit16(kit + at) ? (unit | bit) : (unit & ~bit);
        std::memcpy(to, &unit, width);
        break;
      }
      default:
        ok = false;  // characters, text objects, objects and structures are not converted
        break;
    }
    if (!ok) break;
    at += KitWidth(*p);
  }
  if (!ok) {
    for (ebHSTRING h : locked) KitCallVoid(kKitUnlockString, m_thread, h);
    for (void* t : made) std::free(t);
    std::free(native);
    return 0;
  }
  m_temporaries.insert(m_temporaries.end(), made.begin(), made.end());
  m_structLocks[index] = std::move(locked);
  m_structNative[index] = native;
  return reinterpret_cast<uintptr_t>(native);
}

void cScriptArgList::WriteStruct(const cScriptStructDef& def, uint8_t* native, uint8_t* kit) {
  using namespace ebwargs_local;
  size_t at = 0;
  for (const sScriptStructMember& m : def.Members()) {
    if (!m.hasName) continue;
    std::unique_ptr<sArgParam> p = MemberKind(m);
    if (!p) break;
    const uint8_t* from = native + m.offset;
    const bool reference = p->passMode == 1, value = p->passMode == 3;
    // Only "&" and "*" members and texts hold an address (and take its room).
    void* cell = nullptr;
    if (p->passMode == 1 || p->passMode == 2 || p->type == kSigString) std::memcpy(&cell, from, sizeof cell);
    bool stop = false;
    switch (p->type) {
      case kSigWord:
      case kSigInt: {
        // The low 16 bits of the member (or of its cell).
        uint16_t v = 0;
        if (reference && cell) std::memcpy(&v, cell, 2);
        if (value) std::memcpy(&v, from, 2);
        if ((reference && cell) || value) PutKit16(kit + at, v);
        break;
      }
      case kSigLong:
        if (reference && cell) std::memcpy(kit + at, cell, 4);
        if (value) std::memcpy(kit + at, from, 4);
        break;
      case kSigString:
        // Other forms gave their text back when they were read.
        if (value) {
          const char* text = static_cast<const char*>(cell);
          ebHSTRING fresh = KitCall<ebHSTRING>(kKitCreateString, m_thread, text ? text : "");
          PutKit16(kit + at, fresh);
        }
        break;
      case kSigChar1:
      case kSigWord1:
      case kSigInt1:
        if (value) {
          uint32_t unit = 0;
          std::memcpy(&unit, from, FlagWidth(p->type));
          PutKit16(kit + at, (unit >> m.sharedIndex) & 1u ? 0xFFFF : 0);
        }
        break;
      default:
        stop = true;
        break;
    }
    if (stop) break;
    at += KitWidth(*p);
  }
}

void cScriptArgList::NoteRead(int index, uint32_t kind) {
  if (kind == kArgString && InRange(index)) {
    ebHSTRING s = KitCall<ebHSTRING>(kKitGetString, m_args, Position(index));
    if (s) KitCallVoid(kKitUnlockString, m_thread, s);
  } else if (kind == kArgFileSpec) {
    AssertionFailed("Invalid argument type", ebwargs_local::kEbwArgsModule, 60);
  }
}

int cScriptArgList::GetAt(int index, sArgValue& value) const {
  if (!InRange(index)) {
    // Beyond the call's parameters: zero in the width of the type.
    static const char kEmpty[] = "";
    switch (value.kind) {
      case kArgString: value.payload = reinterpret_cast<uintptr_t>(kEmpty); break;
      case kArgObject:
        m_cells.push_back(std::make_unique<uintptr_t>(0));
        value.payload = reinterpret_cast<uintptr_t>(m_cells.back().get());
        break;
      case kArgFileSpec: return 0;
      default: value.payload = 0; break;
    }
    return 1;
  }
  WORD at = Position(index);
  switch (value.kind) {
    case kArgByte:
      value.payload = static_cast<uint8_t>(KitCall<SHORT>(kKitGetInt, m_args, at));
      return 1;
    case kArgWord:
      value.payload = static_cast<uint16_t>(KitCall<SHORT>(kKitGetInt, m_args, at));
      return 1;
    case kArgInt:
    case kArgUnsigned:
      value.payload = static_cast<uint32_t>(KitCall<LONG>(kKitGetLong, m_args, at));
      return 1;
    case kArgString: {
      static const char kEmpty[] = "";
      ebHSTRING s = KitCall<ebHSTRING>(kKitGetString, m_args, at);
      char* text = s ? KitCall<char*>(kKitLockString, m_thread, s) : nullptr;
      value.payload = reinterpret_cast<uintptr_t>(text ? text : kEmpty);
      return 1;
    }
    case kArgObject:
      m_cells.push_back(std::make_unique<uintptr_t>(reinterpret_cast<uintptr_t>(KitCall<void*>(kKitGetObject2, m_args, at))));
      value.payload = reinterpret_cast<uintptr_t>(m_cells.back().get());
      return 1;
    case kArgRaw:
      value.payload = ReadStruct(index);
      return 1;
    default:
      return 0;
  }
}

int cScriptArgList::SetAt(int index, const sArgValue& value) {
  // The list takes the value as a list of its own would: what it owns (a text, an object's cell)
  // is freed once the kit holds its copy.
  int stored = Store(index, value);
  if (stored) ReleaseArgValue(value);
  return stored;
}

int cScriptArgList::Store(int index, const sArgValue& value) {
  if (index >= GetCount()) AssertionFailed("Argument index out of range", ebwargs_local::kEbwArgsModule, 120);
  if (!InRange(index)) return 1;
  WORD at = Position(index);
  switch (value.kind) {
    case kArgByte:
      KitCallVoid(kKitSetInt, m_args, at, static_cast<SHORT>(static_cast<int8_t>(value.payload)));
      return 1;
    case kArgWord:
      KitCallVoid(kKitSetInt, m_args, at, static_cast<SHORT>(value.payload));
      return 1;
    case kArgInt:
    case kArgUnsigned:
      KitCallVoid(kKitSetLong, m_args, at, static_cast<LONG>(value.payload));
      return 1;
    case kArgString: {
      const char* text = reinterpret_cast<const char*>(value.payload);
      ebHSTRING s = KitCall<ebHSTRING>(kKitCreateString, m_thread, text ? text : "");
      KitCallVoid(kKitSetString, m_args, at, s);
      return 1;
    }
    case kArgObject:
      KitCallVoid(kKitSetObject, m_args, at, reinterpret_cast<void*>(*reinterpret_cast<const uintptr_t*>(value.payload)));
      return 1;
    case kArgRaw: {
      // A structure read before: the native block made for it goes back into the kit's data (the
      // kit's own data, passed without a copy, already is the kit's).
      auto kit = m_structKit.find(index);
      if (kit == m_structKit.end()) return 1;
      auto native = m_structNative.find(index);
      if (native != m_structNative.end() && reinterpret_cast<uint8_t*>(value.payload) == native->second && kit->second) {
        if (const cScriptStructDef* def = StructDefAt(index)) WriteStruct(*def, native->second, kit->second);
        std::free(native->second);
        m_structNative.erase(native);
      }
      auto locks = m_structLocks.find(index);
      if (locks != m_structLocks.end()) {
        for (ebHSTRING h : locks->second) KitCallVoid(kKitUnlockString, m_thread, h);
        m_structLocks.erase(locks);
      }
      m_structKit.erase(kit);
      return 1;
    }
    default:
      AssertionFailed("Unknown argument type", ebwargs_local::kEbwArgsModule, 140);
      return 0;
  }
}

void cScriptArgList::Clear() { AssertionFailed("Can't change the size", ebwargs_local::kEbwArgsModule, 150); }

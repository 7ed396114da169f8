// The scripting kit's reading of type signatures (see kitsig.h).
#include "kitsig.h"

#include <algorithm>
#include <cstring>

#include "argsig.h"

// Reads the kit's type signatures, strings of type letters and bracketed names, and lays out
// script structures from them. ParseParam decodes one entry at a time and reports where the next
// begins; ParseAll and ArgumentSlots loop over it to build lists, and TypeArray packs such a list
// into bytes. AddMember parses a member's type text with both this parser and cArgSignature, picks
// a size and unit, and lets Align place the member after the previous one. Offsets therefore
// depend on the order in which members are added.
uint32_t KitStorageSize(uint32_t type) {
  switch (type & 0xF) {
    case 2: return 2;
    case 3:
    case 4: return 4;
    case 5:
    case 6:
    case 7: return 8;
    case 8:
    case 9:
    case 13: return sizeof(void*);
    case 11: return 2;
    default: return 0;
  }
}

// ---- signatures ----

uint32_t cKitSignature::BaseType(int index, int* next) const {
  // The one-flag test comes before the switch, so that "c1" is read as a Boolean and not as a
  // plain 16-bit "c" with a stray digit behind it.
  const char* p = m_text + index;
  if (p[0] && p[1] == '1') {
    bool twoChars = p[0] == 'c' || p[0] == 'w' || p[0] == 'i' || p[0] == 'l';
    *next = index + (twoChars ? 2 : 1);
    return kKitTypeBoolean;
  }
  switch (p[0]) {
    case 'c':
    case 'w': *next = index + 1; return kKitTypeInt16;
    case 'i':
    case 'l': *next = index + 1; return kKitTypeInt32;
    case 'n':
    case 's': *next = index + 1; return kKitTypeString;
    case '[':
      // "[s:Point]" is a structure and `next` lands on "Point"; "[Doc]" is an application object.
      // Another letter before the colon gives type 0 and leaves the prefix in the name.
      if (p[1] && p[2] == ':') {
        if (p[1] == 's') {
          *next = index + 3;
          return kKitTypeStruct;
        }
        *next = index + 1;
        return 0;
      }
      *next = index + 1;
      return kKitTypeAppObject;
    default:
      *next = index + 1;
      return 0;
  }
}

// A null result has two meanings, told apart by `next`: nonzero means a separator was passed, 0
// means the text is bad. Callers must test `next` before going on.
std::unique_ptr<sKitParam> cKitSignature::ParseParam(int index, int* next) {
  if (!m_text) {
    *next = 0;
    return nullptr;
  }
  int at = index;
  if (m_text[at] == ',') {
    *next = at + 1;
    return nullptr;
  }
  auto record = std::make_unique<sKitParam>();
  if (m_text[at] == '/') {
    record->isReturn = 1;
    ++at;
  }
  if (m_text[at] == '&' || m_text[at] == '!') {
    record->SetByReference(true);
    ++at;
  } else if (m_text[at] == '*') {
    // The star is stepped over without a mark in the record.
    ++at;
  }
  int after = at;
  if (m_text[at] == '[') {
    uint32_t type = BaseType(at, &after);
    // The name runs from `after` to the bracket: in "[s:Pt]" `after` is 3 and the bracket is at 5,
    // giving "Pt" and a `next` of 6.
    const char* close = std::strchr(m_text + after, ']');
    if (!close) {
      *next = 0;
      return nullptr;
    }
    record->Set(type, std::string(m_text + after, close).c_str());
    *next = static_cast<int>(close - m_text) + 1;
    return record;
  }
  uint32_t type = BaseType(at, &after);
  if (!type) {
    *next = 0;
    return nullptr;
  }
  record->Set(type, nullptr);
  *next = after;
  return record;
}

bool cKitSignature::ParseAll(tKitParamList* out) {
  out->clear();
  if (!m_text) return false;
  int at = 0;
  size_t length = std::strlen(m_text);
  while (static_cast<size_t>(at) < length) {
    int next = 0;
    std::unique_ptr<sKitParam> record = ParseParam(at, &next);
    if (!record) {
      if (next == 0) {
        out->clear();
        return false;
      }
      // Remembers how many entries came before the separator, the last one winning if there are
      // several.
      m_separator = m_entries;
      at = next;
      continue;
    }
    out->push_back(std::move(record));
    ++m_entries;
    at = next;
  }
  return true;
}

bool cKitSignature::TypeArray(const tKitParamList* list, sKitTypeArray* out) {
  tKitParamList own;
  if (!list) {
    if (!ParseAll(&own)) return false;
    list = &own;
  }
  out->bytes.clear();
  out->names.clear();
  size_t first = 0;
  if (!list->empty() && (*list)[0]->isReturn) {
    // A signature with nothing but a return entry has no arguments to pack and is refused, whereas
    // an empty list succeeds with empty output.
    if (list->size() == 1) return false;
    first = 1;
  }
  for (size_t i = first; i < list->size(); ++i) {
    const sKitParam& p = *(*list)[i];
    uint16_t type = static_cast<uint16_t>(p.type);
    out->bytes.push_back(static_cast<uint8_t>(type & 0xFF));
    out->bytes.push_back(static_cast<uint8_t>(type >> 8));
    uint32_t low = p.type & 0xF;
    if (low == kKitTypeAppObject || low == kKitTypeStruct) {
      // The bytes will hold the address of this text, so each name is a separate heap string that
      // stays put while the vector grows. `out->names` must live as long as the bytes are used.
      out->names.push_back(std::make_unique<std::string>(p.name));
      auto address = reinterpret_cast<uintptr_t>(out->names.back()->c_str());
      // Low byte first, straight after the two type bytes: with 8-byte pointers a named entry
      // takes 10 bytes, a plain one 2.
      for (size_t b = 0; b < sizeof address; ++b) out->bytes.push_back(static_cast<uint8_t>(address >> (8 * b)));
    }
  }
  return true;
}

bool cKitSignature::ArgumentSlots(tKitParamList* slots, int mode) {
  slots->clear();
  if (!m_text) return false;
  int at = 0, next = 0;
  std::unique_ptr<sKitParam> first = ParseParam(at, &next);
  if (!first && next != 0) first = ParseParam(at = next, &next);  // a leading separator, once
  // Empty text ends here with false, although ParseAll accepts it as an empty list.
  if (!first && next == 0) return false;
  if (first) {
    bool isReturn = first->isReturn != 0;
    // Mode 1 reserves slot 0 for the return entry and mode 2 reserves slots 0 and 1, with null
    // where there is none. Arguments thus start at slot 1 or 2 whether or not the text names a
    // return type; other modes reserve nothing.
    if (mode == 1) {
      if (!isReturn) slots->push_back(nullptr);
      slots->push_back(std::move(first));
    } else if (mode == 2) {
      if (isReturn) {
        slots->push_back(std::move(first));
        slots->push_back(nullptr);
      } else {
        slots->push_back(nullptr);
        slots->push_back(nullptr);
        slots->push_back(std::move(first));
      }
    } else {
      slots->push_back(std::move(first));
    }
  }
  size_t length = std::strlen(m_text);
  at = next;
  while (static_cast<size_t>(at) < length) {
    std::unique_ptr<sKitParam> record = ParseParam(at, &next);
    if (!record && next == 0) return false;
    if (record) slots->push_back(std::move(record));
    at = next;
  }
  return true;
}

// ---- structures ----

cScriptStructDef::cScriptStructDef(std::string name, uint32_t packing) : m_name(std::move(name)) {
  m_packing = (packing == 1 || packing == 2 || packing == 4 || packing == 8) ? packing : 2;
}

// Opens a new unit behind the last one and returns its offset. Units 4, 2, 4 land at 0, 4 and 8:
// the 2 follows directly, and for the last 4 `least` is 7, which rounds up to 8. Resetting
// m_sharedIndex makes a new unit start with no flags in it.
uint32_t cScriptStructDef::Align(uint32_t unit) {
  m_sharedIndex = 0;
  if (m_offset == 0 && m_lastUnit == 0) {
    m_lastUnit = unit;
  } else {
    if (unit <= m_lastUnit) {
      m_offset += m_lastUnit;
    } else {
      uint32_t least = m_offset + m_lastUnit - 1;
      m_offset = unit ? (least / unit + 1) * unit : least + 1;
    }
    m_lastUnit = unit;
  }
  // Packing caps the alignment used to round the total size; the offsets above do not consult it.
  m_largestAlign = std::min(m_packing, std::max(m_largestAlign, unit));
  return m_offset;
}

bool cScriptStructDef::AddMember(const char* memberName, const char* typeText) {
  if (!typeText) return false;
  sScriptStructMember member;
  member.hasName = memberName && *memberName;
  if (member.hasName)
    member.name = memberName;
  else
    m_complex = true;
  member.typeText = typeText;
  m_members.push_back(member);
  sScriptStructMember& m = m_members.back();

  cArgSignature common(typeText);
  int next = 0;
  std::unique_ptr<sArgParam> commonEntry(common.ParseParam(0, &next));
  cKitSignature kit(typeText);
  std::unique_ptr<sKitParam> kitEntry = kit.ParseParam(0, &next);
  if (!commonEntry || !kitEntry) return false;
  if (m_packing != 2) m_complex = true;

  constexpr uint32_t kPointer = sizeof(void*);
  // The by-reference bit is masked off so that the comparisons below see the bare type.
  uint32_t kitType = kitEntry->type & ~kKitByReference;
  bool referenceOrPointer = commonEntry->passMode == 1 || commonEntry->passMode == 2;
  int oneFlagKind = commonEntry->type == kSigChar1 ? 1 : commonEntry->type == kSigWord1 ? 2 : commonEntry->type == kSigInt1 ? 3 : 0;
  if (kitType == kKitTypeString) {
    // Held by address: a pointer's size and unit.
    m.size = m.unit = kPointer;
    m_complex = true;
    m.offset = Align(m.unit);
  } else if (referenceOrPointer) {
    m.size = m.unit = kPointer;
    m_complex = true;
    m.offset = Align(m.unit);
  } else if (kitType == kKitTypeInt16 && KitStorageSize(kitType) != 4) {
    m.size = 2;
    m.unit = 4;
    m_complex = true;
    m.offset = Align(m.unit);
  } else if (kitType == kKitTypeBoolean && oneFlagKind) {
    // One-flag members share a unit of their letter's size while it has room.
    static constexpr uint32_t kUnitSize[4] = {0, 1, 2, 4};
    static constexpr uint32_t kMemberSize[4] = {0, 2, 2, 4};
    // Four flags of the 4-byte kind share one offset with indexes 0 to 3; a fifth finds no room
    // and opens a unit 4 bytes further on.
    bool join = m_sharedKind == oneFlagKind && m_sharedIndex < kUnitSize[oneFlagKind];
    if (!join) {
      Align(kUnitSize[oneFlagKind]);
      m_sharedKind = oneFlagKind;
    }
    m.size = kMemberSize[oneFlagKind];
    m.offset = m_offset;
    m.unit = 1;
    m.shared = 1;
    m.sharedIndex = m_sharedIndex++;
    m_complex = true;
  } else {
    m.size = m.unit = KitStorageSize(kitType);
    if (m.unit != 2) m_complex = true;
    m.offset = Align(m.unit);
  }
  // Any other member ends the run, so a later flag opens a new unit even if the old one had room.
  if (!m.shared) m_sharedKind = 0;
  uint32_t end = m_offset + m_lastUnit;
  uint32_t align = m_largestAlign ? m_largestAlign : 1;
  // Rounds the end up to the alignment: units 4 and 1 with packing 2 end at 5, giving a size of 6.
  m_size = (end + align - 1) / align * align;
  m_memberBytes += m.size;
  return true;
}

cScriptStructDef* cScriptStructSet::CreateStructDef(const char* name, uint32_t packing) {
  if (!name) return nullptr;
  auto def = std::make_unique<cScriptStructDef>(name, packing);
  cScriptStructDef* made = def.get();
  // The set owns the definition. Reusing a name replaces the old definition, so pointers handed
  // out for it must no longer be used.
  m_defs[name] = std::move(def);
  return made;
}

cScriptStructDef* cScriptStructSet::FindStructDef(const char* name) const {
  if (!name) return nullptr;
  auto it = m_defs.find(name);
  return it == m_defs.end() ? nullptr : it->second.get();
}

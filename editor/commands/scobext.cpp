// Script object definitions read from a module's object resources (see scobext.h).
#include "scobext.h"

#include <cstring>

#include "dbgutil.h"
#include "resblock.h"
#include "resitems.h"
#include "unknown.h"

namespace scobext_local {

// Turns a module's object resource into script object definitions and answers look-ups on them.
// ReadObjects appends definitions to one list and numbers the named ones for the kit;
// RegisterObjectResource then attaches the caller's factories by type number, so the bytes must be
// read first. The look-ups scan that list in reading order, and GetMemberSlot follows type numbers
// up through the parents. Apart from the table, sScriptObjectRef maps the kit's count onto a
// single reference of the native object.
constexpr char kMacManModule[] = "macman";

}  // namespace scobext_local

sScriptObjectRef::sScriptObjectRef(cScriptObjectDef* def, iUnknown* object) : owner(def), instance(object), count(1) {
  if (instance) instance->AddRef();
}

uint32_t sScriptObjectRef::AddRef() {
  // Only the step from 0 back to 1 takes a native reference again; higher counts leave the native
  // object alone.
  if (count == 0 && instance) instance->AddRef();
  return ++count;
}

uint32_t sScriptObjectRef::Release() {
  if (count == 0) return 0;
  // A native object that others still hold stays in instance at count 0, so a later AddRef can
  // take it up again.
  if (--count == 0 && instance && instance->Release() == 0) instance = nullptr;
  return count;
}

void sScriptObjectRef::Replace(iUnknown* object) {
  // Referencing the new object first keeps it alive when it is the same as the old one. At count 0
  // the old reference was already given back.
  if (object) object->AddRef();
  if (instance && count) instance->Release();
  instance = object;
  count = 1;
}

const char* cScriptObjectDef::GetMemberSignature(uint32_t memberId) const {
  auto it = members.find(memberId);
  return it == members.end() ? nullptr : it->second.signature.c_str();
}

bool cScriptObjectTable::RegisterObjectResource(HMODULE module, uint32_t resourceId, const sScriptFactory* factories,
                                                const std::function<void(cScriptObjectDef*)>& bound) {
  if (!factories) return false;
  cResBlock block(resourceId, module);
  const auto* data = static_cast<const uint8_t*>(block.Lock());
  if (!data || !ReadObjects(data, block.GetSize())) return false;
  for (const sScriptFactory* f = factories; f->typeId; ++f) {
    cScriptObjectDef* def = FindDefByTypeId(f->typeId);
    if (!def || def->name.empty()) {
      AssertionFailed("Script object type without definition", scobext_local::kMacManModule, 1400);
      continue;
    }
    def->factory = f->factory;
    if (bound) bound(def);
  }
  return true;
}

bool cScriptObjectTable::ReadObjects(const uint8_t* data, size_t size) {
  cResourceItemReader in{data, size};
  // Without a closing mark the next read fails at the end of the data and the answer is false;
  // definitions completed by then stay in the table.
  while (!in.AtMark()) {
    std::string name;
    uint16_t type = 0, parent = 0;
    if (!in.Text(&name) || !in.Word(&type) || !in.Word(&parent)) return false;
    bool duplicate = FindDefByTypeId(type) != nullptr;
    auto def = std::make_unique<cScriptObjectDef>();
    def->typeId = type;
    def->parentTypeId = parent;
    def->name = name;
    if (name.empty()) {
      // A nameless definition declares a type and its number of places, for use as a parent.
      if (!in.Word(&def->memberCount)) return false;
    } else {
      uint32_t objectId = m_nextObjectId;
      def->objectId = objectId;
      uint32_t place = 0;
      while (!in.AtMark()) {
        std::string member, signature;
        if (!in.Text(&member)) return false;
        if (!member.empty()) {
          if (!in.Text(&signature)) return false;
          // Object 100 with a member at place 3 gives id 104. A nameless place has no signature
          // text and no entry, but still moves the later places on.
          uint32_t id = objectId + place + 1;
          def->members.emplace(id, sScriptMemberDef{id, place, member, signature, false});
        }
        ++place;
      }
      in.at += 2;
      def->memberCount = static_cast<uint16_t>(place);
      // A repeated type uses up a number too, as this runs before the duplicate is dropped.
      ++m_nextObjectId;
    }
    if (duplicate) continue;  // a type number already defined: read past
    // "CHILD,Kid" gives the alias "Kid", while name keeps the whole text.
    size_t comma = def->name.find(',');
    if (comma != std::string::npos) {
      def->alias = def->name.substr(comma + 1);
      m_aliased.push_back(def.get());
    }
    m_defs.push_back(std::move(def));
  }
  return true;
}

cScriptObjectDef* cScriptObjectTable::FindDefById(uint32_t objectId) const {
  for (const auto& d : m_defs)
    if (d->objectId == objectId && objectId) return d.get();
  return nullptr;
}

cScriptObjectDef* cScriptObjectTable::FindDefByTypeId(uint16_t typeId) const {
  for (const auto& d : m_defs)
    if (d->typeId == typeId) return d.get();
  return nullptr;
}

cScriptObjectDef* cScriptObjectTable::FindDefByName(const std::string& name) const {
  for (const auto& d : m_defs)
    if (d->name == name) return d.get();
  return nullptr;
}

int cScriptObjectTable::GetMemberSlot(const cScriptObjectDef* def, uint32_t memberId) const {
  if (!def) return -1;
  auto it = def->members.find(memberId);
  if (it == def->members.end()) return -1;
  int slot = static_cast<int>(it->second.index);
  // The ancestors' places come first in the native object's table; a cycle of parents ends.
  int guard = 0;
  // A member at place 3 whose only ancestor has 21 places gets slot 3 + 21 = 24. An undefined
  // parent ends the walk.
  for (const cScriptObjectDef* p = FindDefByTypeId(def->parentTypeId); p && def->parentTypeId && guard < 64;
       p = p->parentTypeId ? FindDefByTypeId(p->parentTypeId) : nullptr, ++guard)
    slot += p->memberCount;
  return slot;
}

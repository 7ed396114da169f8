// Script object definitions read from a module's object resources: object types with their
// members and member places, found by kit object id, type number or name; the slot of a member in
// the native object's table of operations.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sScriptMemberDef {
  uint32_t id;
  uint32_t index;
  std::string name;
  std::string signature;
  bool noSignature;
};

struct cScriptObjectDef {
  uint16_t typeId = 0;
  uint16_t parentTypeId = 0;
  uint32_t objectId = 0;
  std::string name;
  std::string alias;
  void* (*factory)(uint32_t typeAndParent) = nullptr;
  std::map<uint32_t, sScriptMemberDef> members;
  uint16_t memberCount = 0;
  const char* GetMemberSignature(uint32_t memberId) const;
};

struct iUnknown;

// What the kit holds for each script object: the definition it was made from and the native
// object, with the kit's own count of references. The holder keeps one reference of the native
// object while its count is above 0.
struct sScriptObjectRef {
  sScriptObjectRef(cScriptObjectDef* def, iUnknown* object);
  uint32_t AddRef();
  // The new count; at 0 the native object's reference is given back (and the object forgotten
  // when that was its last one).
  uint32_t Release();
  void Replace(iUnknown* object);

  cScriptObjectDef* owner;
  iUnknown* instance;
  uint32_t count;
};

struct sScriptFactory {
  uint16_t typeId;
  void* (*factory)(uint32_t typeAndParent);
};

class cScriptObjectTable {
 public:
  // Reads an object resource of the module; `factories` ends with type number 0. `bound` is told
  // of each definition that received its factory.
  bool RegisterObjectResource(HMODULE module, uint32_t resourceId, const sScriptFactory* factories,
                              const std::function<void(cScriptObjectDef*)>& bound = {});
  // The same from the resource's bytes.
  bool ReadObjects(const uint8_t* data, size_t size);
  cScriptObjectDef* FindDefById(uint32_t objectId) const;
  cScriptObjectDef* FindDefByTypeId(uint16_t typeId) const;
  cScriptObjectDef* FindDefByName(const std::string& name) const;
  // The member's slot in the native object: its place plus the places of every ancestor; -1 for
  // no definition or no such member.
  int GetMemberSlot(const cScriptObjectDef* def, uint32_t memberId) const;
  uint32_t NextObjectId() const { return m_nextObjectId; }
  // Every definition, in the order they were read.
  const std::vector<std::unique_ptr<cScriptObjectDef>>& Definitions() const { return m_defs; }

 private:
  std::vector<std::unique_ptr<cScriptObjectDef>> m_defs;
  std::vector<cScriptObjectDef*> m_aliased;
  uint32_t m_nextObjectId = 100;
};

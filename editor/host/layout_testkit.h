// An in-memory class graph for the hierarchy layout's tests and benchmark: named entities whose
// hierarchy source lists the entities derived from them.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "layout.h"

class cLayoutTestList final : public iLayoutList {
 public:
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return static_cast<int32_t>(0x80000004u);
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  uint32_t GetCount() override { return static_cast<uint32_t>(items.size()); }
  BOOL GetAt(uint32_t index, iLayoutEntity** out) override {
    if (index >= items.size() || index >= failAt) return FALSE;
    *out = items[index];
    (*out)->AddRef();
    return TRUE;
  }
  std::vector<iLayoutEntity*> items;
  // Entities from this index on cannot be given.
  uint32_t failAt = UINT32_MAX;
};

class cLayoutTestEntity final : public iLayoutEntity {
 public:
  explicit cLayoutTestEntity(std::string name, int32_t kind = 0) : name(std::move(name)), kind(kind) {}
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return static_cast<int32_t>(0x80000004u);
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  void GetName(cStr* out) override { *out = name.c_str(); }
  int32_t GetKind() override { return kind; }
  BOOL GetHierarchySource(iLayoutList** out) override {
    if (derived.items.empty()) return FALSE;
    *out = &derived;
    return TRUE;
  }
  std::string name;
  int32_t kind;
  cLayoutTestList derived;
  uint32_t refs = 0;  // references the layout holds
};

// A graph of named entities: Add("A"), Derive("A", "B") makes B one of A's derived classes.
class cLayoutTestGraph {
 public:
  cLayoutTestEntity* Add(const std::string& name, int32_t kind = 0) {
    entities.push_back(std::make_unique<cLayoutTestEntity>(name, kind));
    byName[name] = entities.back().get();
    return entities.back().get();
  }
  cLayoutTestEntity* Get(const std::string& name) {
    auto it = byName.find(name);
    return it != byName.end() ? it->second : Add(name);
  }
  void Derive(const std::string& base, const std::string& derived) { Get(base)->derived.items.push_back(Get(derived)); }
  void Root(const std::string& name) { roots.items.push_back(Get(name)); }
  std::vector<std::unique_ptr<cLayoutTestEntity>> entities;
  std::unordered_map<std::string, cLayoutTestEntity*> byName;
  cLayoutTestList roots;
};

// The macro manager's script class registry, as the tools library's dynamic method calls use it.
// FIXME: the least the calls need until the macro manager is built here: classes by name, script
// objects that hold a native interface pointer.
#pragma once

#include <cstdint>

#include "hashset.h"
#include "str.h"
#include "unknown.h"

class cScriptClass;

class cScriptObject {
 public:
  cScriptObject(cScriptClass* cls, iUnknown* native);
  ~cScriptObject();
  cScriptObject(const cScriptObject&) = delete;
  cScriptObject& operator=(const cScriptObject&) = delete;
  void SetNative(iUnknown* native);
  iUnknown* GetNative() const { return m_native; }
  cScriptClass* GetClass() const { return m_class; }

 private:
  cScriptClass* m_class;
  iUnknown* m_native;
  int32_t m_uses;
};

class cScriptClass {
 public:
  explicit cScriptClass(const char* name) : m_name(name) {}
  const char* GetName() const { return m_name; }
  // A new script object holding the interface (the registry's caller owns the object).
  cScriptObject* NewObject(iUnknown* native);

 private:
  cStr m_name;
};

class cScriptRegistry {
 public:
  cScriptRegistry();
  ~cScriptRegistry();
  void AddClass(cScriptClass* cls);
  cScriptClass* FindClass(const char* name) const;

 private:
  struct ClassSet : cHashSet {
    ClassSet() : cHashSet(31) {}
    void DestroyElements() override { RemoveAll(); }
    const void* KeyOf(const void* e) const override { return static_cast<const cScriptClass*>(e)->GetName(); }
  } m_classes;
};

// Application interface 18: hands out the registry without adding a reference to it.
struct iScriptHost : iUnknown {
  virtual cScriptRegistry* GetScriptRegistry() = 0;
};

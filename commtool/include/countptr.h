// cCountedObject: the shared reference-counted iUnknown; cIfacePtr: the holder that keeps one
// counted interface pointer and releases it when it goes.
#pragma once

#include <cstdint>

#include "unknown.h"

// Pairs an object that counts its holders with a holder that adds and drops one reference. A new
// object starts at zero and belongs to nobody until the first AddRef. Set and Assign add a
// reference, while QueryFrom keeps what QueryInterface delivered without adding another.
class cCountedObject : public iUnknown {
 public:
  cCountedObject() : m_refs(0) {}
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override;
  virtual ~cCountedObject();
  uint32_t GetRefCount() const { return m_refs; }

 protected:
  uint32_t m_refs;
};

template <class T>
class cIfacePtr {
 public:
  cIfacePtr() : m_p(nullptr) {}
  cIfacePtr(const cIfacePtr& other) : m_p(nullptr) { Set(other.m_p); }
  ~cIfacePtr() { Release(); }
  cIfacePtr& operator=(const cIfacePtr& other) {
    Assign(other.m_p);
    return *this;
  }
  // Overwrites the pointer without releasing it, so the holder must be empty; Assign serves one in
  // use.
  void Set(T* p) {
    m_p = p;
    if (p) p->AddRef();
  }
  void Assign(T* p) {
    if (p == m_p) return;
    if (m_p) m_p->Release();
    m_p = p;
    if (p) p->AddRef();
  }
  int Clear(intptr_t value);
  void Release() {
    if (m_p) {
      T* p = m_p;
      // Emptied before the call, so a Release that leads back to this holder finds nothing left to
      // release.
      m_p = nullptr;
      p->Release();
    }
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  int32_t QueryFrom(uint16_t id, iUnknown* object) {
    void* out = nullptr;
    int32_t r = object ? object->QueryInterface(id, &out) : CT_E_NOINTERFACE;
    m_p = r == CT_S_OK ? static_cast<T*>(out) : nullptr;
    return r;
  }

 private:
  T* m_p;
};

void CountedAssertNull(intptr_t value);

template <class T>
int cIfacePtr<T>::Clear(intptr_t value) {
  CountedAssertNull(value);
  Release();
  return 0;
}

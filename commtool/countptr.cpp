// The shared reference-counted object and its interface holder (see countptr.h).
#include "countptr.h"

#include "dbgutil.h"

// Counts references to shared objects: a successful query adds one for the caller, and the last
// release deletes the object.
static const char kSrcCountptr[] = "countptr.cpp";

int32_t cCountedObject::QueryInterface(uint16_t id, void** out) {
  if (id == IID_IUNKNOWN) {
    *out = static_cast<iUnknown*>(this);
    AddRef();
    return CT_S_OK;
  }
  *out = nullptr;
  return CT_E_NOINTERFACE;
}

uint32_t cCountedObject::Release() {
  // Kept in a local because the members are gone once delete has run.
  uint32_t n = --m_refs;
  if (n == 0) delete this;
  return n;
}

cCountedObject::~cCountedObject() { CT_ASSERT(m_refs == 0, kSrcCountptr, 40, nullptr); }

void CountedAssertNull(intptr_t value) { CT_ASSERT(value == 0, kSrcCountptr, 60, nullptr); }

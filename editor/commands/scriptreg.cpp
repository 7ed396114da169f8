// The macro manager's script class registry (see scriptreg.h).
#include "scriptreg.h"

// Keeps script classes findable by name and makes script objects that each hold one counted
// reference to a native interface.
cScriptObject::cScriptObject(cScriptClass* cls, iUnknown* native) : m_class(cls), m_native(nullptr), m_uses(0) {
  SetNative(native);
}

cScriptObject::~cScriptObject() {
  if (m_native) m_native->Release();
}

void cScriptObject::SetNative(iUnknown* native) {
  // Setting the same pointer again must stop here, since the Release below could drop its last
  // reference before AddRef runs.
  if (native == m_native) return;
  if (m_native) m_native->Release();
  m_native = native;
  m_uses = 0;
  if (m_native) m_native->AddRef();
}

cScriptObject* cScriptClass::NewObject(iUnknown* native) { return new cScriptObject(this, native); }

cScriptRegistry::cScriptRegistry() {}
cScriptRegistry::~cScriptRegistry() {}
void cScriptRegistry::AddClass(cScriptClass* cls) { m_classes.Insert(cls); }
cScriptClass* cScriptRegistry::FindClass(const char* name) const {
  return name ? static_cast<cScriptClass*>(m_classes.Find(name)) : nullptr;
}

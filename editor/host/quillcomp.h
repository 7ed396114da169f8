// The base of the editor library's components: reference counting (which only counts; the
// application object owns and deletes its components), the component's own interface id and a
// name for the trace.
#pragma once

#include "quillids.h"
#include "quilltrace.h"

template <class I>
class tQuillComponent : public I {
 public:
  tQuillComponent(const char* name, uint16_t id) : m_name(name), m_id(id), m_refs(0) {
    QuillTrace("create %s (%u)", name, id);
  }
  virtual ~tQuillComponent() { QuillTrace("destroy %s", m_name); }
  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidUnknown || id == m_id) {
      *out = static_cast<iUnknown*>(this);
      this->AddRef();
      return kQuillOk;
    }
    *out = nullptr;
    return kQuillUnknownId;
  }
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return m_refs ? --m_refs : 0; }
  uint32_t RefCount() const { return m_refs; }
  const char* Name() const { return m_name; }

 private:
  const char* m_name;
  uint16_t m_id;
  uint32_t m_refs;
};

// A component that another piece of work builds: it answers its id and nothing more yet.
class cQuillPlaceholder : public tQuillComponent<iUnknown> {
 public:
  using tQuillComponent<iUnknown>::tQuillComponent;
};

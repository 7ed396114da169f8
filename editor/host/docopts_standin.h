// Stand-in for the browser options of a document (interface 35, the editing and browsing option
// set of a document) until the option sets of the commands are given one for documents: it
// follows the project options it is connected to and records when it is applied.
#pragma once

#include "optman.h"
#include "quilltrace.h"

enum : uint16_t { kIidBrowserOptions = 35 };

class cBrowserOptionsStandin final : public iUnknown {
 public:
  explicit cBrowserOptionsStandin(iUnknown* outer) : m_outer(outer) { QuillTrace("create browser options (35)"); }
  ~cBrowserOptionsStandin() { QuillTrace("destroy browser options"); }
  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  virtual void Connect(iOptionManager* project) {
    m_project = project;
    QuillTrace("browser options: connected to the project options");
  }
  virtual void Disconnect() {
    m_project = nullptr;
    QuillTrace("browser options: disconnected");
  }
  virtual void Apply(int32_t how) {
    ++m_applied;
    m_lastApply = how;
    QuillTrace("browser options: apply %d", how);
  }
  iOptionManager* Project() const { return m_project; }
  int Applied() const { return m_applied; }
  int32_t LastApply() const { return m_lastApply; }

 private:
  iUnknown* m_outer;
  iOptionManager* m_project = nullptr;
  int m_applied = 0;
  int32_t m_lastApply = -1;
};

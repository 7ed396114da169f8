// Verb sets: the editor's commands as verbs read from the verb tables of the library's
// resources, found by verb id or menu command id and carried out through a module's handler
// table.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "agent.h"
#include "args.h"
#include "str.h"

// A request to run a verb (kinds 1 and 2) or to ask its state (kind 3).
class cVerbRequest : public cAgentMessage {
  QUILL_DECLARE_MSG_CLASS(cVerbRequest)
 public:
  uint32_t kind = 0;
  cArgs* args = nullptr;
  uint16_t verbId = 0;
  uint16_t commandId = 0;
  // 0 no set knows the verb; 1 known but not available, failed, cancelled or disabled; 2 handled.
  uint32_t result = 0;
  uint32_t flags = 0;
  cStr text;
};

// One parsed verb; its texts point into the locked resource.
struct sVerbEntry {
  uint16_t verbId;
  void (*execute)(void* handler, cVerbRequest* request);
  void (*state)(void* handler, cVerbRequest* request);
  uint16_t commandId;
  const char* name;
  const char* category;
  const char* signature;
  const char* description;
  uint16_t helpContext;
};

// A row of a module's handler table; the table ends with verb id 0.
struct sVerbHandler {
  uint16_t verbId;
  void (*execute)(void* handler, cVerbRequest* request);
  void (*state)(void* handler, cVerbRequest* request);
};

using tVerbVisitor = std::function<void(uint16_t verbId, const cStr& fullName, const char* signature, int slashFlag)>;

class cVerbSet {
 public:
  // Reads the verb table `resourceId` of `module` and binds the handler table's rows.
  cVerbSet(uint32_t resourceId, HMODULE module, const sVerbHandler* handlers);
  virtual ~cVerbSet();
  cVerbSet(const cVerbSet&) = delete;
  cVerbSet& operator=(const cVerbSet&) = delete;

  virtual void Enumerate(const tVerbVisitor& visitor);
  virtual int GetFullName(uint16_t verbId, cStr* out);
  virtual int GetCategory(uint16_t verbId, cStr* out);
  virtual const char* GetArgSignature(uint16_t verbId, int* slashFlag);
  virtual int Dispatch(cVerbRequest* request);
  virtual void* GetHandlerObject() { return nullptr; }
  virtual uint16_t GetVerbIdForCommand(uint16_t commandId);
  virtual uint16_t GetVerbNumber(uint16_t verbId);
  virtual int GetDescription(uint16_t verbId, cStr* out);
  virtual const sVerbHandler* GetHandlerTable() { return m_handlers; }
  virtual const sVerbEntry* FindByCommand(uint16_t commandId);
  virtual int Process(cVerbRequest* request, void* handlerObject);

  const sVerbEntry* FindByVerb(uint16_t verbId) const;
  cVerbSet* Next() const { return m_next; }
  // The sets, newest first.
  static cVerbSet* First();
  size_t Count() const { return m_byVerb.size(); }

 private:
  void ParseTable(const uint8_t* data, size_t size);
  void BindHandlers(const sVerbHandler* table);

  cVerbSet* m_next;
  std::unordered_map<uint16_t, sVerbEntry*> m_byCommand;
  std::unordered_map<uint16_t, sVerbEntry*> m_byVerb;
  const uint8_t* m_data = nullptr;
  void* m_handlerObject = nullptr;
  int m_fetched = 0;
  const sVerbHandler* m_handlers;
};

// The hosted-mode exclusion list (RCDATA 209): whether the verb is withheld when hosted.
bool VerbHiddenWhenHosted(uint16_t verbId, HMODULE module);

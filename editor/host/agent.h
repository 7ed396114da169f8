// Agents: nodes of the graph through which the editor passes its own (non-window) messages, in
// five orders, with links that may make one end the owner of the other; agent messages and
// their class records.
#pragma once

#include "quillids.h"
#include "typedobj.h"


class cAgent;

// The root of all agent messages. A class with a record answers IsKindOf only for its own
// (most derived) record: the test is one of exact class.
class cAgentMessage {
 public:
  virtual cAgentMessage* IsKindOf(const sMsgClass*) { return nullptr; }
  virtual const sMsgClass* GetClass() const { return nullptr; }
  cAgent* origin = nullptr;
};

// Declares and defines a message class's record and its two class operations.
#define QUILL_DECLARE_MSG_CLASS(Class)                                                   \
 public:                                                                                 \
  static const sMsgClass classRecord;                                                    \
  const sMsgClass* GetClass() const override { return &classRecord; }                   \
  cAgentMessage* IsKindOf(const sMsgClass* c) override { return c == GetClass() ? this : nullptr; }

#define QUILL_DEFINE_MSG_CLASS(Class) \
  const sMsgClass Class::classRecord = {[]() -> void* { return new (std::nothrow) Class; }};

class cAgent;
using tAgentHandler = int (cAgent::*)(cAgentMessage*);

struct sAgentMapEntry {
  const sMsgClass* msgClass;
  tAgentHandler handler;
};
struct sAgentMessageMap {
  const sAgentMessageMap* base;
  const sAgentMapEntry* entries;  // ends with a null class
};

struct cAgentLink {
  cAgentLink* sourceNext = nullptr;  // in the source's source-links list
  cAgentLink* sourcePrev = nullptr;
  cAgentLink* sinkNext = nullptr;    // in the sink's sink-links list
  cAgentLink* sinkPrev = nullptr;
  uint32_t flags = 0;                // 1: the sink is owned by the source; 2: the source by the sink
  cAgent* source = nullptr;
  cAgent* sink = nullptr;
};

enum : uint32_t { kAgentOwnsSink = 1, kAgentOwnedBySink = 2 };

class cAgent : public iUnknown {
 public:
  cAgent() = default;
  virtual ~cAgent();
  cAgent(const cAgent&) = delete;
  cAgent& operator=(const cAgent&) = delete;

  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return m_refs ? --m_refs : 0; }
  virtual const sAgentMessageMap* GetMessageMap() const;

  void AddSource(cAgent* source, uint32_t flags);
  void AppendSource(cAgent* source, uint32_t flags);
  int HandleMessage(cAgentMessage* msg);
  int SendToSourcesFirst(cAgentMessage* msg);
  int SendUp(cAgentMessage* msg);
  int SendDown(cAgentMessage* msg);
  int SendToSinks(cAgentMessage* msg);
  int32_t QueryAllSinks(uint16_t id, void** out);

  static const sAgentMessageMap rootMap;

 protected:
  int m_upRelay = 0;
  int m_downRelay = 0;

 private:
  static void Unlink(cAgentLink* link);
  // Links in which this agent is the source (to its sinks), and the sink (to its sources).
  cAgentLink* m_sourceHead = nullptr;
  cAgentLink* m_sourceTail = nullptr;
  cAgentLink* m_sinkHead = nullptr;
  cAgentLink* m_sinkTail = nullptr;
  int m_destroying = 0;
  uint32_t m_refs = 0;
};

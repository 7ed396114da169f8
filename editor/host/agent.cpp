// Agents, the graph through which the editor passes its own messages (see agent.h).
#include "agent.h"

#include <new>

#include "dbgutil.h"

namespace {
// Links agents into a graph and carries messages along it until a handler returns nonzero. Each
// cAgentLink sits in two lists at once, the source's list of sinks and the sink's list of sources,
// and the senders differ in which list they follow and whether the agent itself is asked first,
// last or not at all. Destroying an agent removes its links and deletes the neighbours it owns
// through them.
constexpr char kAgentModule[] = "agent";
}

const sAgentMessageMap cAgent::rootMap = {nullptr, nullptr};

const sAgentMessageMap* cAgent::GetMessageMap() const { return &rootMap; }

int32_t cAgent::QueryInterface(uint16_t id, void** out) {
  if (id == kIidUnknown || id == kIidAgent) {
    *out = static_cast<iUnknown*>(this);
    AddRef();
    return kQuillOk;
  }
  *out = nullptr;
  return kQuillNotAvailable;
}

// Closes the gap in both lists, moving head or tail when the link was at an end. The link itself
// stays intact, so the destructor can still read its ends and flags.
void cAgent::Unlink(cAgentLink* link) {
  cAgent* src = link->source;
  cAgent* snk = link->sink;
  (link->sourcePrev ? link->sourcePrev->sourceNext : src->m_sourceHead) = link->sourceNext;
  (link->sourceNext ? link->sourceNext->sourcePrev : src->m_sourceTail) = link->sourcePrev;
  (link->sinkPrev ? link->sinkPrev->sinkNext : snk->m_sinkHead) = link->sinkNext;
  (link->sinkNext ? link->sinkNext->sinkPrev : snk->m_sinkTail) = link->sinkPrev;
}

cAgent::~cAgent() {
  if (m_destroying) AssertionFailed("Agent destroyed twice", kAgentModule, 38);
  // Set before any neighbour is deleted, so that a neighbour owning this agent in turn does not
  // delete it again.
  m_destroying = 1;
  // The head is read afresh each round, because deleting a neighbour can remove further links from
  // this list.
  while (cAgentLink* link = m_sinkHead) {
    if (link->sink != this) AssertionFailed("Broken agent link", kAgentModule, 46);
    Unlink(link);
    cAgent* source = link->source;
    bool own = !source->m_destroying && (link->flags & kAgentOwnedBySink);
    delete link;
    if (own) delete source;
  }
  while (cAgentLink* link = m_sourceHead) {
    if (link->source != this) AssertionFailed("Broken agent link", kAgentModule, 66);
    Unlink(link);
    cAgent* sink = link->sink;
    bool own = !sink->m_destroying && (link->flags & kAgentOwnsSink);
    delete link;
    if (own) delete sink;
  }
}

// Puts the link at the head of both lists: after adding a and then b, b is asked first.
// AppendSource gives the opposite order.
void cAgent::AddSource(cAgent* source, uint32_t flags) {
  cAgentLink* link = new cAgentLink;
  link->flags = flags;
  link->source = source;
  link->sink = this;
  link->sourceNext = source->m_sourceHead;
  (source->m_sourceHead ? source->m_sourceHead->sourcePrev : source->m_sourceTail) = link;
  source->m_sourceHead = link;
  link->sinkNext = m_sinkHead;
  (m_sinkHead ? m_sinkHead->sinkPrev : m_sinkTail) = link;
  m_sinkHead = link;
}

void cAgent::AppendSource(cAgent* source, uint32_t flags) {
  cAgentLink* link = new cAgentLink;
  link->flags = flags;
  link->source = source;
  link->sink = this;
  link->sourcePrev = source->m_sourceTail;
  (source->m_sourceTail ? source->m_sourceTail->sourceNext : source->m_sourceHead) = link;
  source->m_sourceTail = link;
  link->sinkPrev = m_sinkTail;
  (m_sinkTail ? m_sinkTail->sinkNext : m_sinkHead) = link;
  m_sinkTail = link;
}

// Searches from the most derived map to the root for the exact class record. The first match
// decides: if its handler returns 0, base maps are not tried.
int cAgent::HandleMessage(cAgentMessage* msg) {
  // Only the first agent to see the message becomes its origin; forwarding keeps it.
  if (!msg->origin) msg->origin = this;
  const sMsgClass* cls = msg->GetClass();
  for (const sAgentMessageMap* map = GetMessageMap(); map; map = map->base) {
    for (const sAgentMapEntry* e = map->entries; e && e->msgClass; ++e)
      if (e->msgClass == cls) return (this->*(e->handler))(msg);
  }
  return 0;
}

int cAgent::SendToSourcesFirst(cAgentMessage* msg) {
  if (!msg->origin) msg->origin = this;
  // The next link is read after the call, so a handler that returns 0 must leave the current link
  // in place.
  for (cAgentLink* link = m_sinkHead; link; link = link->sinkNext) {
    if (link->sink != this) AssertionFailed("Broken agent link", kAgentModule, 187);
    if (link->source->SendToSourcesFirst(msg)) return 1;
  }
  return m_upRelay ? 0 : HandleMessage(msg);
}

// Asks this agent before its sources. Visited agents are not marked, so the links must form no
// cycle, and an agent reachable by two paths can be asked twice.
int cAgent::SendUp(cAgentMessage* msg) {
  if (!msg->origin) msg->origin = this;
  if (!m_upRelay && HandleMessage(msg)) return 1;
  for (cAgentLink* link = m_sinkHead; link; link = link->sinkNext) {
    if (link->sink != this) AssertionFailed("Broken agent link", kAgentModule, 221);
    if (link->source->SendUp(msg)) return 1;
  }
  return 0;
}

int cAgent::SendDown(cAgentMessage* msg) {
  if (!msg->origin) msg->origin = this;
  if (!m_downRelay && HandleMessage(msg)) return 1;
  for (cAgentLink* link = m_sourceHead; link; link = link->sourceNext) {
    if (link->source != this) AssertionFailed("Broken agent link", kAgentModule, 248);
    if (link->sink->SendDown(msg)) return 1;
  }
  return 0;
}

// Goes one step only: direct sinks handle the message, whatever their relay flags, and pass it no
// further.
int cAgent::SendToSinks(cAgentMessage* msg) {
  if (!msg->origin) msg->origin = this;
  for (cAgentLink* link = m_sourceHead; link; link = link->sourceNext) {
    if (link->source != this) AssertionFailed("Broken agent link", kAgentModule, 278);
    if (link->sink->HandleMessage(msg)) return 1;
  }
  return 0;
}

// Depth first, so the farthest sinks answer before this agent does.
int32_t cAgent::QueryAllSinks(uint16_t id, void** out) {
  for (cAgentLink* link = m_sourceHead; link; link = link->sourceNext) {
    if (link->source != this) AssertionFailed("Broken agent link", kAgentModule, 331);
    if (link->sink->QueryAllSinks(id, out) == kQuillOk) return kQuillOk;
  }
  return QueryInterface(id, out);
}

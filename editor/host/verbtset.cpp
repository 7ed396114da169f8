// Verb sets: the editor's commands read from the library's verb tables (see verbtset.h).
#include "verbtset.h"

#include <cstring>
#include <new>
#include <unordered_set>

#include "apphost.h"
#include "dbgutil.h"

namespace {

constexpr char kVerbModule[] = "verbtset";
cVerbSet* g_verbSets = nullptr;

uint16_t VerbWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A zero-terminated text inside [at, end); null when it runs past the end.
const char* VerbText(const uint8_t*& at, const uint8_t* end) {
  const uint8_t* start = at;
  while (at < end && *at) ++at;
  if (at >= end) return nullptr;
  ++at;
  return reinterpret_cast<const char*>(start);
}

const uint8_t* VerbLoad(uint32_t id, HMODULE module, size_t* size) {
  HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), RT_RCDATA);
  HGLOBAL loaded = res ? LoadResource(module, res) : nullptr;
  *size = res ? SizeofResource(module, res) : 0;
  return loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
}

bool VerbIsHidden(uint16_t verbId) {
  iExecutor* executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  if (!executor) return false;
  bool hidden = executor->HidesVerb(verbId) != FALSE;
  executor->Release();
  return hidden;
}

}  // namespace

QUILL_DEFINE_MSG_CLASS(cVerbRequest)

cVerbSet* cVerbSet::First() { return g_verbSets; }

cVerbSet::cVerbSet(uint32_t resourceId, HMODULE module, const sVerbHandler* handlers)
    : m_next(g_verbSets), m_handlers(handlers) {
  g_verbSets = this;
  size_t size = 0;
  m_data = VerbLoad(resourceId, module, &size);
  if (!m_data) {
    AssertionFailed("Verb table missing", kVerbModule, 81);
    return;
  }
  ParseTable(m_data, size);
  BindHandlers(handlers);
}

cVerbSet::~cVerbSet() {
  for (auto& [id, entry] : m_byVerb) delete entry;
  for (cVerbSet** p = &g_verbSets; *p; p = &(*p)->m_next) {
    if (*p == this) {
      *p = m_next;
      break;
    }
  }
}

void cVerbSet::ParseTable(const uint8_t* data, size_t size) {
  const uint8_t* at = data;
  const uint8_t* end = data + size;
  while (at + 2 <= end && VerbWord(at) != 0xFFFF) {
    if (at + 4 > end) break;
    auto* e = new sVerbEntry{};
    e->verbId = VerbWord(at);
    e->commandId = VerbWord(at + 2);
    at += 4;
    e->name = VerbText(at, end);
    e->signature = e->name ? VerbText(at, end) : nullptr;
    e->category = e->signature ? VerbText(at, end) : nullptr;
    if (!e->category || at + 2 > end) {
      delete e;
      break;  // a cut-off record ends the table
    }
    e->helpContext = VerbWord(at);
    at += 2;
    e->description = VerbText(at, end);
    if (!e->description) {
      delete e;
      break;
    }
    m_byVerb[e->verbId] = e;
    if (e->commandId) m_byCommand[e->commandId] = e;
  }
}

void cVerbSet::BindHandlers(const sVerbHandler* table) {
  for (const sVerbHandler* row = table; row && row->verbId; ++row) {
    auto it = m_byVerb.find(row->verbId);
    if (it == m_byVerb.end()) continue;
    it->second->execute = row->execute;
    it->second->state = row->state;
  }
}

const sVerbEntry* cVerbSet::FindByVerb(uint16_t verbId) const {
  auto it = m_byVerb.find(verbId);
  return it == m_byVerb.end() ? nullptr : it->second;
}

const sVerbEntry* cVerbSet::FindByCommand(uint16_t commandId) {
  auto it = m_byCommand.find(commandId);
  return it == m_byCommand.end() ? nullptr : it->second;
}

void cVerbSet::Enumerate(const tVerbVisitor& visitor) {
  for (auto& [id, e] : m_byVerb) {
    if (VerbIsHidden(e->verbId)) continue;
    if (!e->name) {
      AssertionFailed("Verb without a name", kVerbModule, 284);
      continue;
    }
    cStr full(e->category);
    full += e->name;
    const char* sig = e->signature;
    int flag = 0;
    if (*sig == '/') {
      ++sig;
      flag = 1;
    }
    visitor(e->verbId, full, sig, flag);
  }
}

int cVerbSet::GetFullName(uint16_t verbId, cStr* out) {
  const sVerbEntry* e = FindByVerb(verbId);
  if (!e) return 0;
  if (!e->name) {
    AssertionFailed("Verb without a name", kVerbModule, 189);
    return 0;
  }
  *out = e->category;
  *out += e->name;
  return 1;
}

int cVerbSet::GetCategory(uint16_t verbId, cStr* out) {
  const sVerbEntry* e = FindByVerb(verbId);
  if (!e) return 0;
  *out = e->category;
  return 1;
}

const char* cVerbSet::GetArgSignature(uint16_t verbId, int* slashFlag) {
  if (slashFlag) *slashFlag = 0;
  const sVerbEntry* e = FindByVerb(verbId);
  if (!e || !e->signature) return nullptr;
  const char* sig = e->signature;
  if (*sig == '/') {
    ++sig;
    if (slashFlag) *slashFlag = 1;
  }
  return sig;
}

int cVerbSet::Dispatch(cVerbRequest* request) {
  if (!m_fetched) {
    m_handlerObject = GetHandlerObject();
    m_fetched = 1;
  }
  return m_handlerObject ? Process(request, m_handlerObject) : 0;
}

int cVerbSet::Process(cVerbRequest* request, void* handlerObject) {
  const sVerbEntry* e = nullptr;
  if (request->commandId) {
    e = FindByCommand(request->commandId);
    if (e) request->verbId = e->verbId;
  } else {
    e = FindByVerb(request->verbId);
    if (e) request->commandId = e->commandId;
  }
  if (!e) {
    request->result = 0;
    return 0;
  }
  if (!e->execute) {
    request->result = 1;
    return 1;
  }
  request->result = 2;
  if (request->kind == 1 || request->kind == 2)
    e->execute(handlerObject, request);
  else if (request->kind == 3 && e->state)
    e->state(handlerObject, request);
  return 1;
}

uint16_t cVerbSet::GetVerbIdForCommand(uint16_t commandId) {
  const sVerbEntry* e = FindByCommand(commandId);
  return e ? e->verbId : 0;
}

uint16_t cVerbSet::GetVerbNumber(uint16_t verbId) {
  const sVerbEntry* e = FindByVerb(verbId);
  return e ? e->helpContext : 0;
}

int cVerbSet::GetDescription(uint16_t verbId, cStr* out) {
  const sVerbEntry* e = FindByVerb(verbId);
  if (!e || !e->description || !*e->description) return 0;
  *out = e->description;
  return 1;
}

bool VerbHiddenWhenHosted(uint16_t verbId, HMODULE module) {
  static std::unordered_set<uint16_t>* hidden = nullptr;
  if (!hidden) {
    hidden = new std::unordered_set<uint16_t>;
    size_t size = 0;
    const uint8_t* data = VerbLoad(209, module, &size);
    for (size_t at = 0; data && at + 2 <= size && VerbWord(data + at) != 0xFFFF; at += 2)
      hidden->insert(VerbWord(data + at));
  }
  return hidden->count(verbId) != 0;
}

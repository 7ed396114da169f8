// Notification holders and the sinks that advise them (see ntfyhold.h).
#include "ntfyhold.h"

#include <algorithm>

#include "dbgutil.h"

namespace {
// Carries events, queries and collect requests from a holder to the sinks advised on it. Holders
// store bare sink pointers without taking a reference, so a sink must be unadvised before it is
// destroyed. The sinks sit in unordered sets, so no call order may be relied on, and a sink
// advised during a walk first hears the next one. Collect gathers the sinks' answers into a
// counted set, which passes a broadcast on to its members.
constexpr char kNtfyModule[] = "ntfyhold";
}

int32_t cNotifySinkBase::QueryInterface(uint16_t id, void** out) {
  if (id == kIidNotifySink || id == kIidUnknown) {
    *out = static_cast<iNotifySink*>(this);
    AddRef();
    return kQuillOk;
  }
  *out = nullptr;
  return kQuillNotAvailable;
}

int32_t cNotifySet::QueryInterface(uint16_t id, void** out) {
  if (id == 53 || id == kIidUnknown) {
    *out = static_cast<iNotifySet*>(this);
    AddRef();
    return kQuillOk;
  }
  *out = nullptr;
  return kQuillNotAvailable;
}

uint32_t cNotifySet::Release() {
  // The count is copied first because m_refs is gone once the object deletes itself.
  uint32_t left = --m_refs;
  if (left == 0) delete this;
  return left;
}

cNotifySet::~cNotifySet() {
  for (iUnknown* m : m_members) m->Release();
}

bool cNotifySet::Add(iUnknown* member) {
  // Members are compared by pointer value, and a duplicate is refused before any reference is
  // taken.
  if (std::find(m_members.begin(), m_members.end(), member) != m_members.end()) return false;
  member->AddRef();
  m_members.push_back(member);
  return true;
}

int32_t cNotifySet::Broadcast(intptr_t a, intptr_t b) {
  std::vector<iUnknown*> snapshot = m_members;
  // The cast is unchecked, so every member added must really be an iNotifySet, although Add
  // accepts any iUnknown. The members' results are dropped.
  for (iUnknown* m : snapshot) static_cast<iNotifySet*>(m)->Broadcast(a, b);
  return kQuillOk;
}

int32_t cNotifyHolder::Advise(iNotifySink* sink) {
  if (!m_sinks.insert(sink).second) {
    AssertionFailed("Redundant call to advise", kNtfyModule, 60);
    return kQuillFailed;
  }
  return kQuillOk;
}

int32_t cNotifyHolder::Unadvise(iNotifySink* sink) {
  if (!m_sinks.erase(sink)) {
    AssertionFailed("Unknown notification sink", kNtfyModule, 75);
    return kQuillFailed;
  }
  return kQuillOk;
}

int32_t cNotifyHolder::BroadcastEvent(intptr_t a, intptr_t b, intptr_t c) {
  for (iNotifySink* s : Snapshot())
    if (Present(s)) s->OnEvent(a, b, c);
  return kQuillOk;
}

int32_t cNotifyHolder::Query() {
  for (iNotifySink* s : Snapshot()) {
    if (!Present(s)) continue;
    // The first nonzero answer ends the walk: answers 0, 1, -1 in that order give kQuillNo, and
    // the third sink is not asked.
    int32_t r = s->OnQuery();
    if (r < 0) return kQuillFailed;
    if (r != 0) return kQuillNo;
  }
  return kQuillOk;
}

int32_t cNotifyHolder::BroadcastChange(uint32_t flags) {
  // Sinks reporting version 1 or lower are passed over without a call.
  for (iNotifySink* s : Snapshot())
    if (Present(s) && s->GetVersion() > 1) s->OnChange(flags);
  return kQuillOk;
}

int32_t cNotifyHolder::Collect(intptr_t a, intptr_t b, iNotifySet** out) {
  // The set is made at the first answer, so without answers the caller gets null together with
  // kQuillOk. Otherwise the caller owns the one reference taken here.
  cNotifySet* set = nullptr;
  for (iNotifySink* s : Snapshot()) {
    if (!Present(s)) continue;
    iUnknown* answer = nullptr;
    s->OnCollect(a, b, &answer);
    if (!answer) continue;
    if (!set) {
      set = new cNotifySet;
      set->AddRef();
    }
    // A repeated answer adds no reference to the set, yet the one handed out is still released
    // below, so the counts balance.
    if (!set->Add(answer)) AssertionFailed("Redundant call to advise", kNtfyModule, 140);
    // The sink handed the answer out with a reference; the set holds its own now.
    answer->Release();
  }
  *out = set;
  return kQuillOk;
}

int32_t cDocNotifySinkBase::QueryInterface(uint16_t id, void** out) {
  if (id == kIidDocNotifySink || id == kIidUnknown) {
    *out = static_cast<iDocNotifySink*>(this);
    AddRef();
    return kQuillOk;
  }
  *out = nullptr;
  return kQuillNotAvailable;
}

int32_t cDocNotifyHolder::Advise(iDocNotifySink* sink) {
  if (!m_sinks.insert(sink).second) {
    AssertionFailed("Redundant call to advise", kNtfyModule, 160);
    return kQuillFailed;
  }
  return kQuillOk;
}

int32_t cDocNotifyHolder::Unadvise(iDocNotifySink* sink) {
  if (!m_sinks.erase(sink)) {
    AssertionFailed("Unknown notification sink", kNtfyModule, 175);
    return kQuillFailed;
  }
  return kQuillOk;
}

int32_t cDocNotifyHolder::BroadcastFirst(intptr_t a, intptr_t b) {
  ForEach([&](iDocNotifySink* s) { s->OnFirst(a, b); });
  return kQuillOk;
}

int32_t cDocNotifyHolder::BroadcastSecond(intptr_t a, intptr_t b) {
  ForEach([&](iDocNotifySink* s) { s->OnSecond(a, b); });
  return kQuillOk;
}

int32_t cDocNotifyHolder::BroadcastThird(intptr_t a) {
  ForEach([&](iDocNotifySink* s) { s->OnThird(a); });
  return kQuillOk;
}

int32_t cDocNotifyHolder::BroadcastFourth() {
  ForEach([&](iDocNotifySink* s) {
    // As with OnChange, only sinks above version 1 get this call.
    if (s->GetVersion() > 1) s->OnFourth();
  });
  return kQuillOk;
}

// Notification holders and sinks: components advise the application's holder (interface 40)
// with a sink (interface 39) to hear events, change flags, exit queries and collect requests.
#pragma once

#include <unordered_set>
#include <vector>

#include "quillids.h"

// A sink that answers every call as having nothing to do; components override what they need.
class cNotifySinkBase : public iNotifySink {
 public:
  virtual ~cNotifySinkBase() = default;
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return --m_refs; }
  uint16_t GetVersion() override { return 3; }
  int32_t OnEvent(intptr_t, intptr_t, intptr_t) override { return kQuillOk; }
  int32_t OnQuery() override { return kQuillOk; }
  int32_t OnChange(uint32_t) override { return kQuillOk; }
  int32_t OnCollect(intptr_t, intptr_t, iUnknown** answer) override {
    *answer = nullptr;
    return kQuillNotAvailable;
  }
  uint32_t RefCount() const { return m_refs; }

 private:
  uint32_t m_refs = 0;
};

// The set of answers a collect gathered. It holds one reference to each member, taken when the
// member is added and given back when the set goes (at its last Release).
class cNotifySet final : public iNotifySet {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override;
  int32_t Broadcast(intptr_t a, intptr_t b) override;
  // False when the member is in the set already.
  bool Add(iUnknown* member);
  size_t Count() const { return m_members.size(); }

 private:
  ~cNotifySet();
  uint32_t m_refs = 0;
  std::vector<iUnknown*> m_members;
};

class cNotifyHolder final : public iAppAdviseHolder {
 public:
  explicit cNotifyHolder(iUnknown* outer) : m_outer(outer) {}
  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  int32_t Advise(iNotifySink* sink) override;
  int32_t Unadvise(iNotifySink* sink) override;
  int32_t BroadcastEvent(intptr_t a, intptr_t b, intptr_t c) override;
  int32_t Query() override;
  int32_t BroadcastChange(uint32_t flags) override;
  int32_t Collect(intptr_t a, intptr_t b, iNotifySet** out) override;

 private:
  // The sinks as they are now: a broadcast walks this copy and skips sinks that left meanwhile,
  // so that a sink may unadvise itself or another one while it is being called.
  std::vector<iNotifySink*> Snapshot() const { return std::vector<iNotifySink*>(m_sinks.begin(), m_sinks.end()); }
  bool Present(iNotifySink* sink) const { return m_sinks.count(sink) != 0; }

  iUnknown* m_outer;
  std::unordered_set<iNotifySink*> m_sinks;
};

// A document sink that accepts every notification and does nothing with it (version 2).
class cDocNotifySinkBase : public iDocNotifySink {
 public:
  virtual ~cDocNotifySinkBase() = default;
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return --m_refs; }
  uint16_t GetVersion() override { return 2; }
  int32_t OnFirst(intptr_t, intptr_t) override { return kQuillOk; }
  int32_t OnSecond(intptr_t, intptr_t) override { return kQuillOk; }
  int32_t OnThird(intptr_t) override { return kQuillOk; }
  int32_t OnFourth() override { return kQuillOk; }
  uint32_t RefCount() const { return m_refs; }

 private:
  uint32_t m_refs = 0;
};

// The browser document's holder: the same advise rules and walk as the application's holder,
// over the document's sinks.
class cDocNotifyHolder final : public iDocAdviseHolder {
 public:
  explicit cDocNotifyHolder(iUnknown* outer) : m_outer(outer) {}
  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  int32_t Advise(iDocNotifySink* sink) override;
  int32_t Unadvise(iDocNotifySink* sink) override;
  int32_t BroadcastFirst(intptr_t a, intptr_t b) override;
  int32_t BroadcastSecond(intptr_t a, intptr_t b) override;
  int32_t BroadcastThird(intptr_t a) override;
  int32_t BroadcastFourth() override;

 private:
  template <typename Call>
  void ForEach(Call call) {
    std::vector<iDocNotifySink*> now(m_sinks.begin(), m_sinks.end());
    for (iDocNotifySink* s : now)
      if (m_sinks.count(s)) call(s);
  }

  iUnknown* m_outer;
  std::unordered_set<iDocNotifySink*> m_sinks;
};

#include "optset.h"

#include "dbgutil.h"

namespace optset_local {

constexpr char kOptSetModule[] = "optset";
constexpr char kBrowOptsModule[] = "browopts";
constexpr uint16_t kSymbolic = 12;
constexpr uint16_t kConfirmation = 13;

// The system option manager of the outer object, with a reference the caller releases.
iOptionManager* ManagerOf(iUnknown* outer) {
  void* out = nullptr;
  if (outer && outer->QueryInterface(kIidSysOptions, &out) == kQuillOk) return static_cast<iOptionManager*>(out);
  return nullptr;
}

// The fields of each record under their option ids, in registration order.
void RegisterRecord(iOptionManager* m, sHierViewOptions& r) {
  m->RegisterIntOption(OptionId(0, 1222), &r.showEditor);
  m->RegisterIntOption(OptionId(0, 1223), &r.showMember);
  m->RegisterFontOption(OptionId(0, 1224), &r.font);
  r.font.Set(cFontDesc::kNamed, "Arial", 8, 0, 0);
}

void RegisterRecord(iOptionManager* m, sClassViewOptions& r) {
  m->RegisterIntOption(OptionId(kSymbolic, 1220), &r.listing);
  m->RegisterIntOption(OptionId(kSymbolic, 1225), &r.sortByPackage);
  m->RegisterFontOption(OptionId(kSymbolic, 1221), &r.font);
  r.font.SetKind(6);
}

void RegisterRecord(iOptionManager* m, sMemberViewOptions& r) {
  m->RegisterIntOption(OptionId(kSymbolic, 1201), &r.groupByAccess);
  m->RegisterIntOption(OptionId(kSymbolic, 1202), &r.groupByFile);
  m->RegisterIntOption(OptionId(kSymbolic, 1203), &r.groupByKind);
  m->RegisterIntOption(OptionId(kSymbolic, 1204), &r.sortOrder);
  m->RegisterIntOption(OptionId(kSymbolic, 1205), &r.showInherited);
  m->RegisterFontOption(OptionId(kSymbolic, 1206), &r.font);
  m->RegisterIntOption(OptionId(kSymbolic, 1207), &r.showFull);
  r.font.SetKind(6);
}

}  // namespace optset_local

template <class R, uint16_t kId>
cOptionSet<R, kId>::cOptionSet(iUnknown* outer) : m_outer(outer) {
  m_manager = optset_local::ManagerOf(outer);
  if (m_manager) {
    optset_local::RegisterRecord(m_manager, m_record);
    m_manager->Release();
  }
}

template <class R, uint16_t kId>
cOptionSet<R, kId>::~cOptionSet() {
  if (m_source) m_source->Unadvise(&m_sink);
  m_listeners.RemoveAll();
}

template <class R, uint16_t kId>
int32_t cOptionSet<R, kId>::QueryInterface(uint16_t id, void** out) {
  if (id == kId || id == kIidOptionSet) {
    *out = static_cast<iOptionSet*>(this);
    AddRef();
    return kQuillOk;
  }
  if (id == kIidOptionSetSink) {
    *out = static_cast<iOptionSetSink*>(&m_sink);
    AddRef();
    return kQuillOk;
  }
  if (m_outer) return m_outer->QueryInterface(id, out);
  *out = nullptr;
  return kQuillUnknownId;
}

template <class R, uint16_t kId>
int32_t cOptionSet<R, kId>::Advise(iOptionSetSink* listener) {
  if (!listener || m_listeners.Find(listener)) {
    AssertionFailed("Listener already advised", optset_local::kOptSetModule, 120);
    return kOptionSetListenerKnown;
  }
  m_listeners.Insert(listener);
  return 0;
}

template <class R, uint16_t kId>
int32_t cOptionSet<R, kId>::Unadvise(iOptionSetSink* listener) {
  if (!listener || !m_listeners.Find(listener)) {
    AssertionFailed("Unknown listener", optset_local::kOptSetModule, 134);
    return kOptionSetListenerKnown;
  }
  m_listeners.Remove(listener);
  return 0;
}

template <class R, uint16_t kId>
int32_t cOptionSet<R, kId>::NotifyChange(uint32_t bits) {
  OnChange(this, kId, bits);
  sHashSetCursor cursor;
  for (void* e = m_listeners.First(cursor); e; e = m_listeners.Next(cursor))
    static_cast<iOptionSetSink*>(e)->OnChange(this, kId, bits);
  return 0;
}

template <class R, uint16_t kId>
void cOptionSet<R, kId>::SetValues(const void* record) {
  if (record && record != &m_record) m_record = *static_cast<const R*>(record);
}

template <class R, uint16_t kId>
void cOptionSet<R, kId>::GetValues(void* record) const {
  if (record && record != &m_record) *static_cast<R*>(record) = m_record;
}

template <class R, uint16_t kId>
void cOptionSet<R, kId>::AttachToSource(iOptionSet* source) {
  m_source = source;
  if (source) source->Advise(&m_sink);
}

template class cOptionSet<sHierViewOptions, kIidHierOptions>;
template class cOptionSet<sClassViewOptions, kIidClassOptions>;
template class cOptionSet<sMemberViewOptions, kIidMemberOptions>;

cConfirmOptionSet::cConfirmOptionSet(iUnknown* outer) : m_outer(outer) {
  iOptionManager* m = optset_local::ManagerOf(outer);
  if (!m) {
    AssertionFailed("No manager for confirmations options", optset_local::kBrowOptsModule, 40);
    return;
  }
  using optset_local::kConfirmation;
  m->RegisterIntOption(OptionId(kConfirmation, 1301), &m_record.confirmMemberDelete);
  m->RegisterIntOption(OptionId(kConfirmation, 1302), &m_record.confirmClassDelete);
  m->RegisterIntOption(OptionId(kConfirmation, 1303), &m_record.confirmInheritance);
  m->RegisterIntOption(OptionId(kConfirmation, 1304), &m_record.confirmMultiples);
  m->RegisterShortOption(OptionId(0, 9), &m_record.undoLevel);
  m->Release();
}

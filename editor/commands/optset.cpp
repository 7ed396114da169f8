// Option sets, each owning one record of browser view settings (see optset.h).
#include "optset.h"

#include <cstring>

#include "dbgutil.h"
#include "openpath.h"

namespace optset_local {

// Lends the fields of each settings record to the option manager by address when a set is built,
// then keeps the record and its users in step. The view sets share one template: a caller writes
// the record with SetValues, which tells nobody, and then calls NotifyChange. The parser set
// instead reports from its setters to a manager it holds until ReleaseManagers. The sets count no
// references themselves; AddRef and Release go to the outer object, which must outlive them. Since
// the registered addresses point into the sets, a record must not move while the manager can use
// it.
constexpr char kOptSetModule[] = "optset";
constexpr char kBrowOptsModule[] = "browopts";
constexpr uint16_t kSymbolic = 12;
constexpr uint16_t kConfirmation = 13;

// The system option manager of the outer object, with a reference the caller releases.
iOptionManager* ManagerOf(iUnknown* outer) {
  // A null outer object and a failed query both give null, so the constructors need a single test.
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

// The template constructor picks the overload by record type, so a new view record needs its own
// one here.
void RegisterRecord(iOptionManager* m, sClassViewOptions& r) {
  m->RegisterIntOption(OptionId(kSymbolic, 1220), &r.listing);
  m->RegisterIntOption(OptionId(kSymbolic, 1225), &r.sortByPackage);
  m->RegisterFontOption(OptionId(kSymbolic, 1221), &r.font);
  r.font.SetKind(6);
}

// Registration order differs from field order (showFull comes after the font), so id and pointer
// together tie an option to its field.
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
  // The record already holds its member defaults here, and without a manager it simply keeps them.
  // The reference is needed only while registering and goes back at once.
  m_manager = optset_local::ManagerOf(outer);
  if (m_manager) {
    optset_local::RegisterRecord(m_manager, m_record);
    m_manager->Release();
  }
}

// The source still lists the address of m_sink, so it must be told before the sub-object goes, and
// must itself still be alive here.
template <class R, uint16_t kId>
cOptionSet<R, kId>::~cOptionSet() {
  if (m_source) m_source->Unadvise(&m_sink);
  m_listeners.RemoveAll();
}

// The set's own id and the general one give the same pointer, while the sink id gives the listener
// sub-object. The rest is the outer object's business; without one, *out becomes null. The
// reference added is one on the outer object.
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

// Listeners are told apart by address, and a null or repeated one is refused with an assertion. No
// reference is taken here, so a listener must unadvise before it is destroyed.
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

// The set's own OnChange hook runs before the listeners. These come in hash order, not in the
// order they were advised, so none may count on being told before another.
template <class R, uint16_t kId>
int32_t cOptionSet<R, kId>::NotifyChange(uint32_t bits) {
  OnChange(this, kId, bits);
  sHashSetCursor cursor;
  for (void* e = m_listeners.First(cursor); e; e = m_listeners.Next(cursor))
    static_cast<iOptionSetSink*>(e)->OnChange(this, kId, bits);
  return 0;
}

// The untyped pointer must address a record of type R. Null and the set's own record are ignored,
// and listeners hear nothing until NotifyChange is called.
template <class R, uint16_t kId>
void cOptionSet<R, kId>::SetValues(const void* record) {
  if (record && record != &m_record) m_record = *static_cast<const R*>(record);
}

template <class R, uint16_t kId>
void cOptionSet<R, kId>::GetValues(void* record) const {
  if (record && record != &m_record) *static_cast<R*>(record) = m_record;
}

// The sub-object is advised, not the set, so a source's changes arrive at OnSinkChange. A null
// source leaves this set on its own.
template <class R, uint16_t kId>
void cOptionSet<R, kId>::AttachToSource(iOptionSet* source) {
  m_source = source;
  if (source) source->Advise(&m_sink);
}

// The member definitions are visible only in this file, so each record type needs an explicit
// instantiation here or its users fail to link.
template class cOptionSet<sHierViewOptions, kIidHierOptions>;
template class cOptionSet<sClassViewOptions, kIidClassOptions>;
template class cOptionSet<sMemberViewOptions, kIidMemberOptions>;

// Without a manager the record keeps its defaults, such as an undo level of 100, and stays usable
// through SetValues and GetValues.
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
  // This field has 16 bits, hence the short registration, and its id does not carry kConfirmation
  // like the four above.
  m->RegisterShortOption(OptionId(0, 9), &m_record.undoLevel);
  m->Release();
}

namespace optset_local {

constexpr uint16_t kParser = 15;

// A null text counts as empty, so SetIncludePath(nullptr, 1) on a fresh record finds no difference
// and returns 0. The comparison is exact as to case.
bool SameText(const cStr& a, const char* b) { return std::strcmp(a.GetText(), b ? b : "") == 0; }

}  // namespace optset_local

// Unlike the other sets, this one keeps the manager's reference, because Report needs it for each
// later change.
cParserOptionSet::cParserOptionSet(iUnknown* outer) : m_outer(outer) {
  m_manager = optset_local::ManagerOf(outer);
  if (!m_manager) {
    AssertionFailed("No manager for parser options", optset_local::kBrowOptsModule, 300);
    return;
  }
  using optset_local::kParser;
  sParserOptions& r = m_record;
  m_manager->RegisterStringOption(OptionId(kParser, 1501), &r.includePath);
  m_manager->RegisterIntOption(OptionId(kParser, 1502), &r.includeAppend);
  m_manager->RegisterStringOption(OptionId(kParser, 1503), &r.excludePath);
  m_manager->RegisterStringOption(OptionId(kParser, 1505), &r.defines);
  m_manager->RegisterIntOption(OptionId(kParser, 1504), &r.excludeAppend);
  m_manager->RegisterIntOption(OptionId(kParser, 1507), &r.flags.platform);
  m_manager->RegisterIntOption(OptionId(kParser, 1506), &r.flags.memoryModel);
  m_manager->RegisterIntOption(OptionId(kParser, 1508), &r.flags.processor);
  m_manager->RegisterIntOption(OptionId(kParser, 1509), &r.flags.ieeeFloat);
  m_manager->RegisterIntOption(OptionId(kParser, 1510), &r.flags.ansi);
  m_manager->RegisterIntOption(OptionId(kParser, 1511), &r.flags.unsignedChar);
  m_manager->RegisterIntOption(OptionId(kParser, 1512), &r.flags.inline8087);
  m_manager->RegisterIntOption(OptionId(kParser, 1514), &r.flags.dllRuntime);
  // The change flag is an option like the others, so the setters must report 1513 as well.
  m_manager->RegisterIntOption(OptionId(kParser, 1513), &m_changed);
  // The manager accepts a change report without a new value only for an option holding one.
  for (uint16_t key : {1501, 1502, 1503, 1505, 1504, 1507, 1506, 1508, 1509, 1510, 1511, 1512, 1514, 1513})
    m_manager->SetOptionState(OptionId(kParser, key), 1);
}

// The owner is expected to have called ReleaseManagers by now; a manager still held raises the
// assertion and is then released.
cParserOptionSet::~cParserOptionSet() {
  if (m_manager) {
    AssertionFailed("Parser options destroyed with their manager", optset_local::kBrowOptsModule, 320);
    ReleaseManagers();
  }
}

int32_t cParserOptionSet::QueryInterface(uint16_t id, void** out) {
  if (id == kIidParserOptions) {
    *out = static_cast<iParserOptions*>(this);
    AddRef();
    return kQuillOk;
  }
  if (m_outer) return m_outer->QueryInterface(id, out);
  *out = nullptr;
  return kQuillUnknownId;
}

// Clearing the pointer makes a second call harmless and turns later reports into no-ops.
void cParserOptionSet::ReleaseManagers() {
  if (m_manager) m_manager->Release();
  m_manager = nullptr;
}

// The null value means that the registered field already holds the new one, so callers must update
// the record first.
void cParserOptionSet::Report(std::initializer_list<uint16_t> keys) {
  if (!m_manager) return;
  for (uint16_t key : keys) m_manager->SetOption(OptionId(optset_local::kParser, key), nullptr);
}

// A record equal in all texts, flags and append settings ends here: no change mark, no report and
// no Apply.
void cParserOptionSet::SetAll(const sParserOptions* record) {
  using optset_local::SameText;
  const sParserOptions& r = *record;
  if (SameText(m_record.includePath, r.includePath) && SameText(m_record.excludePath, r.excludePath) &&
      SameText(m_record.defines, r.defines) && m_record.flags == r.flags && m_record.includeAppend == r.includeAppend &&
      m_record.excludeAppend == r.excludeAppend)
    return;
  m_changed = 1;
  if (record != &m_record) m_record = r;
  Report({1501, 1502, 1503, 1504, 1507, 1505, 1506, 1508, 1509, 1510, 1511, 1512, 1514, 1513});
  Apply(0);
}

// Returns 1 when something changed and 0 otherwise. A different append setting alone is enough to
// count as a change.
int32_t cParserOptionSet::SetIncludePath(const char* text, int32_t append) {
  if (optset_local::SameText(m_record.includePath, text) && m_record.includeAppend == append) return 0;
  m_changed = 1;
  m_record.includePath = text ? text : "";
  m_record.includeAppend = append;
  Report({1501, 1502, 1513});
  return 1;
}

void cParserOptionSet::GetIncludePath(cStr* text, int32_t* append) const {
  if (text) *text = m_record.includePath;
  if (append) *append = m_record.includeAppend;
}

int32_t cParserOptionSet::SetExcludePath(const char* text, int32_t append) {
  if (optset_local::SameText(m_record.excludePath, text) && m_record.excludeAppend == append) return 0;
  m_changed = 1;
  m_record.excludePath = text ? text : "";
  m_record.excludeAppend = append;
  Report({1503, 1504, 1513});
  return 1;
}

void cParserOptionSet::GetExcludePath(cStr* text, int32_t* append) const {
  if (text) *text = m_record.excludePath;
  if (append) *append = m_record.excludeAppend;
}

// Null flags change nothing, even with macros given. Null defines leaves the macros alone, while
// an empty text clears them. The file-open path is not touched; that is left to Apply.
int32_t cParserOptionSet::SetParseFlags(const sParseFlags* flags, const char* defines) {
  if (!flags) return 0;
  if (m_record.flags == *flags && (!defines || optset_local::SameText(m_record.defines, defines))) return 0;
  m_changed = 1;
  m_record.flags = *flags;
  if (defines) m_record.defines = defines;
  Report({1507, 1506, 1508, 1509, 1510, 1511, 1512, 1514});
  if (defines) Report({1505});
  Report({1513});
  return 1;
}

void cParserOptionSet::GetParseFlags(sParseFlags* flags, cStr* defines) const {
  if (flags) *flags = m_record.flags;
  if (defines) *defines = m_record.defines;
}

// The flag is cleared before the report, so that the manager finds 0 in the field.
void cParserOptionSet::ClearChanged() {
  m_changed = 0;
  Report({1513});
}

void cParserOptionSet::Apply(int32_t resetToDefaults) {
  if (resetToDefaults) {
    m_record = sParserOptions{};
    m_changed = 0;
  }
  // The file-open path searches the standard directories of the platform's kind: 16-bit Windows
  // (1), 32-bit Windows (2) or none (0).
  int32_t p = m_record.flags.platform;
  // For example, platform 4 gives 1, the default 5 gives 2, and 1 or 2 gives 0.
  uint32_t kind = (p == 3 || p == 4) ? 1 : (p == 5 || p == 6) ? 2 : 0;
  if (auto* path = static_cast<iFileOpenPath*>(GetAppInterface(kIidFileOpenPath))) {
    path->SetPlatform(kind);
    path->Release();
  }
}

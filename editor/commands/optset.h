// Option sets: small objects that each own one record of browser view settings (hierarchy,
// class and member views) or of confirmation settings, lend its fields to the system option
// manager under fixed option ids (so that they are read from and written to the option file in
// place) and tell their listeners when the record changes.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "apphost.h"
#include "hashset.h"
#include "optman.h"
#include "quillids.h"
#include "str.h"

constexpr uint16_t kIidOptionSetSink = 25;
constexpr uint16_t kIidOptionSet = 26;
constexpr int32_t kOptionSetListenerKnown = static_cast<int32_t>(0x80000008u);

class iOptionSet;

// A listener of a set: told the set, its id and the change bits.
struct iOptionSetSink : iUnknown {
  virtual void OnChange(iOptionSet* source, uint16_t setId, uint32_t bits) = 0;
};

class iOptionSet : public iUnknown {
 public:
  virtual int32_t Advise(iOptionSetSink* listener) = 0;
  virtual int32_t Unadvise(iOptionSetSink* listener) = 0;
  virtual int32_t NotifyChange(uint32_t bits) = 0;
  virtual void SetValues(const void* record) = 0;
  virtual void GetValues(void* record) const = 0;
  virtual ~iOptionSet() = default;
  virtual void OnChange(iOptionSet* source, uint16_t setId, uint32_t bits) = 0;
  virtual uint16_t GetSetId() const = 0;
};

struct sHierViewOptions {
  cFontDesc font;
  int32_t showEditor = 0;
  int32_t showMember = 0;
};

struct sClassViewOptions {
  int32_t listing = 0;
  int32_t sortByPackage = 0;
  cFontDesc font;
};

struct sMemberViewOptions {
  cFontDesc font;
  int32_t sortOrder = 1;
  int32_t groupByAccess = 0;
  int32_t groupByFile = 0;
  int32_t groupByKind = 1;
  int32_t showInherited = 0;
  int32_t showFull = 0;
};

struct sConfirmOptions {
  int32_t confirmClassDelete = 1;
  int32_t confirmMemberDelete = 1;
  int32_t confirmInheritance = 1;
  int32_t confirmMultiples = 2;
  uint16_t undoLevel = 100;
};

// What the three view sets share; `R` is the record, `kId` the set's interface id.
template <class R, uint16_t kId>
class cOptionSet : public iOptionSet {
 public:
  using tRecord = R;
  // `outer` answers every other interface id and holds the system option manager (24).
  explicit cOptionSet(iUnknown* outer);
  ~cOptionSet() override;
  cOptionSet(const cOptionSet&) = delete;
  cOptionSet& operator=(const cOptionSet&) = delete;

  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return m_outer ? m_outer->AddRef() : 1; }
  uint32_t Release() override { return m_outer ? m_outer->Release() : 1; }
  int32_t Advise(iOptionSetSink* listener) override;
  int32_t Unadvise(iOptionSetSink* listener) override;
  int32_t NotifyChange(uint32_t bits) override;
  void SetValues(const void* record) override;
  void GetValues(void* record) const override;
  void OnChange(iOptionSet*, uint16_t, uint32_t) override {}
  uint16_t GetSetId() const override { return kId; }

  // Follows `source`: this set's listener joins the source's listeners until this set goes.
  void AttachToSource(iOptionSet* source);
  iOptionSetSink* Listener() { return &m_sink; }
  const R& Record() const { return m_record; }

 protected:
  // The listener sub-object: reference counting goes to the set; its OnChange does nothing
  // unless a private copy of a view replaces it.
  struct sSink : iOptionSetSink {
    explicit sSink(cOptionSet* set) : owner(set) {}
    int32_t QueryInterface(uint16_t id, void** out) override { return owner->QueryInterface(id, out); }
    uint32_t AddRef() override { return owner->AddRef(); }
    uint32_t Release() override { return owner->Release(); }
    void OnChange(iOptionSet* source, uint16_t setId, uint32_t bits) override { owner->OnSinkChange(source, setId, bits); }
    cOptionSet* owner;
  };
  virtual void OnSinkChange(iOptionSet*, uint16_t, uint32_t) {}

 private:
  struct sListeners : cHashSet {
    sListeners() : cHashSet(101) {}
    ~sListeners() override { DestroyElements(); }
    void DestroyElements() override { RemoveAll(); }
    bool IsEqual(const void* a, const void* b) const override { return a == b; }
    uint32_t Hash(const void* key) const override {
      return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) >> 3);
    }
  };
  void Register(iOptionManager* manager);

  sSink m_sink{this};
  R m_record;
  iOptionManager* m_manager = nullptr;
  sListeners m_listeners;
  iOptionSet* m_source = nullptr;
  iUnknown* m_outer;
};

using cHierOptionSet = cOptionSet<sHierViewOptions, kIidHierOptions>;
using cClassOptionSet = cOptionSet<sClassViewOptions, kIidClassOptions>;
using cMemberOptionSet = cOptionSet<sMemberViewOptions, kIidMemberOptions>;

// The confirmation settings: read by each user when needed, never announced.
class cConfirmOptionSet : public iUnknown {
 public:
  explicit cConfirmOptionSet(iUnknown* outer);
  int32_t QueryInterface(uint16_t id, void** out) override {
    return m_outer ? m_outer->QueryInterface(id, out) : (*out = nullptr, kQuillUnknownId);
  }
  uint32_t AddRef() override { return m_outer ? m_outer->AddRef() : 1; }
  uint32_t Release() override { return m_outer ? m_outer->Release() : 1; }
  virtual void SetValues(const sConfirmOptions* record) { m_record = *record; }
  virtual void GetValues(sConfirmOptions* record) const { *record = m_record; }
  virtual ~cConfirmOptionSet() = default;

 private:
  sConfirmOptions m_record;
  iUnknown* m_outer;
};

// The parser settings of a browser project (interface 35): which headers are parsed, which
// declarations are left out, the predefined macros and the target's parse flags. Owned by the
// browser document, whose option manager keeps them (section 15, "Parser").
constexpr uint16_t kIidParserOptions = 35;

struct sParseFlags {
  int32_t memoryModel = 0;
  int32_t platform = 5;  // 0 None, 1 DOS, 2 DOSX, 3 Windows, 4 Windows/DLL, 5 Windows 32, 6 Windows 32/DLL
  int32_t processor = 0;
  int32_t ieeeFloat = 0;
  int32_t ansi = 0;
  int32_t unsignedChar = 0;
  int32_t inline8087 = 0;
  int32_t dllRuntime = 0;
  bool operator==(const sParseFlags&) const = default;
};

struct sParserOptions {
  cStr includePath;
  cStr excludePath;
  cStr defines;
  sParseFlags flags;
  int32_t includeAppend = 1;
  int32_t excludeAppend = 1;
};

struct iParserOptions : iUnknown {
  virtual void SetAll(const sParserOptions* record) = 0;                          // 3
  virtual void GetAll(sParserOptions* record) const = 0;                          // 4
  virtual int32_t SetIncludePath(const char* text, int32_t append) = 0;           // 5
  virtual void GetIncludePath(cStr* text, int32_t* append) const = 0;             // 6
  virtual int32_t SetExcludePath(const char* text, int32_t append) = 0;           // 7
  virtual void GetExcludePath(cStr* text, int32_t* append) const = 0;             // 8
  virtual int32_t SetParseFlags(const sParseFlags* flags, const char* defines) = 0;  // 9
  virtual void GetParseFlags(sParseFlags* flags, cStr* defines) const = 0;        // 10
  virtual int32_t IsChanged() const = 0;                                          // 11
  virtual void ClearChanged() = 0;                                                // 12
  virtual void Apply(int32_t resetToDefaults) = 0;                                // 13
};

// The document's parser settings: every field lent to the document's option manager (interface
// 24 of the outer object) and each change reported to it; Apply also sets the platform of the
// file-open path.
class cParserOptionSet final : public iParserOptions {
 public:
  explicit cParserOptionSet(iUnknown* outer);
  ~cParserOptionSet();
  cParserOptionSet(const cParserOptionSet&) = delete;
  cParserOptionSet& operator=(const cParserOptionSet&) = delete;

  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return m_outer ? m_outer->AddRef() : 1; }
  uint32_t Release() override { return m_outer ? m_outer->Release() : 1; }
  void SetAll(const sParserOptions* record) override;
  void GetAll(sParserOptions* record) const override { *record = m_record; }
  int32_t SetIncludePath(const char* text, int32_t append) override;
  void GetIncludePath(cStr* text, int32_t* append) const override;
  int32_t SetExcludePath(const char* text, int32_t append) override;
  void GetExcludePath(cStr* text, int32_t* append) const override;
  int32_t SetParseFlags(const sParseFlags* flags, const char* defines) override;
  void GetParseFlags(sParseFlags* flags, cStr* defines) const override;
  int32_t IsChanged() const override { return m_changed; }
  void ClearChanged() override;
  void Apply(int32_t resetToDefaults) override;
  // The document gives the manager back before the set goes.
  void ReleaseManagers();

 private:
  void Report(std::initializer_list<uint16_t> keys);

  sParserOptions m_record;
  iOptionManager* m_manager = nullptr;
  iUnknown* m_outer;
  int32_t m_changed = 0;
};

// The option-set interface of what answered an id (the reference is handed over); null when
// that is no option set (a component still standing in for one).
inline iOptionSet* OptionSetOf(iUnknown* holder) {
  if (!holder) return nullptr;
  void* out = nullptr;
  iOptionSet* set = holder->QueryInterface(kIidOptionSet, &out) == kQuillOk ? static_cast<iOptionSet*>(out) : nullptr;
  holder->Release();
  return set;
}

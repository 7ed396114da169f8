// The symbol table of one resource file: IDs by name and by value, the per-range counters, the
// creation, parse and renumbering rules, the predefined symbols and the saved form.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"

namespace tagbook {

namespace {

constexpr UINT kHashSize = 859;
// RangeIndex, kRangeNames, kRangeDefaults, m_counters and m_counterSymbols share one order:
// Resource, Command, Control, Symed. Index 1 is thus Command, whose counter starts at 32000 by
// default.
const char* const kRangeNames[4] = {"Resource", "Command", "Control", "Symed"};
constexpr LONG kRangeDefaults[4] = {100, 32000, 3000, 2000};

int RangeIndex(int range) {
  switch (range) {
    case RE_RANGE_COMMAND: return 1;
    case RE_RANGE_CONTROL: return 2;
    case RE_RANGE_SYMED: return 3;
    default: return 0;  // Resource, and any mask of several bits or none
  }
}

// The cast through intptr_t keeps the sign, so a negative value such as -1 gives the same key
// wherever it is built.
void* ValueKey(LONG value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }

// atoi returns 0 both for "0" and for text without a number, hence the second test. "12" and "-5"
// pass, "abc" and "00" do not.
bool IsNumberText(const char* text) { return std::atoi(text) != 0 || std::strcmp(text, "0") == 0; }

bool EndsInDigit(const std::string& name) { return !name.empty() && std::isdigit(static_cast<unsigned char>(name.back())); }

// ID09 becomes ID10, ID007 becomes ID8, IDC_X becomes IDC_X1.
std::string Bump(const std::string& name) {
  // Walks back to the first of the trailing digits, then reads and reprints them as one number,
  // which is why leading zeros vanish. For IDC_X12 it stops at 5, reads 12 and returns IDC_X13.
  size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  if (digits == name.size()) return name + "1";
  unsigned long long number = std::strtoull(name.c_str() + digits, nullptr, 10);
  return name.substr(0, digits) + std::to_string(number + 1);
}

class CResourceIDIterator : public CCmdTarget {
 public:
  // A snapshot made by CreateIterator, without references of its own. IDs added later do not
  // appear, and the listed ones must live as long as the iterator is used.
  std::vector<RE_IResourceID*> m_ids;
  size_t m_index = 0;

  BEGIN_INTERFACE_PART(Iterator, RE_IResourceIDIterator)
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Next(RE_IResourceID** id) override;
  END_INTERFACE_PART(Iterator)
  DECLARE_INTERFACE_MAP()
};

BEGIN_INTERFACE_MAP(CResourceIDIterator, CCmdTarget)
  INTERFACE_PART(CResourceIDIterator, IID_RE_IResourceIDIterator, Iterator)
END_INTERFACE_MAP()
IMPLEMENT_INTERFACE_PART_UNKNOWN(CResourceIDIterator, Iterator)

HRESULT CResourceIDIterator::XIterator::Reset() {
  METHOD_PROLOGUE(CResourceIDIterator, Iterator)
  pThis->m_index = 0;
  // S_FALSE tells the caller that there is nothing to iterate.
  return pThis->m_ids.empty() ? S_FALSE : S_OK;
}

HRESULT CResourceIDIterator::XIterator::Next(RE_IResourceID** id) {
  METHOD_PROLOGUE(CResourceIDIterator, Iterator)
  if (pThis->m_index >= pThis->m_ids.size()) {
    *id = nullptr;
    return S_FALSE;
  }
  *id = pThis->m_ids[pThis->m_index++];
  return S_OK;
}

}  // namespace

BEGIN_INTERFACE_MAP(CResourceIDDictionary, CCmdTarget)
  INTERFACE_PART(CResourceIDDictionary, IID_RE_IResourceIDDictionary, Dictionary)
END_INTERFACE_MAP()
IMPLEMENT_INTERFACE_PART_UNKNOWN(CResourceIDDictionary, Dictionary)

CResourceIDDictionary::CResourceIDDictionary(BOOL symbolsSupported) : m_bSymbols(symbolsSupported) {
  // The table sizes have to be set while the maps are still empty.
  m_names.InitHashTable(kHashSize);
  m_values.InitHashTable(kHashSize);
  // There is no source file yet, so this gives all counters their defaults.
  RefreshCounters();
}

CResourceIDDictionary::~CResourceIDDictionary() { Destroy(); }

// Lets go of everything in an order that matters: the sink first, so it hears nothing of the
// teardown, then the counter symbols, the IDs, the maps and the files. Pointers are cleared on the
// way, so a second call finds nothing left to free.
void CResourceIDDictionary::Destroy() {
  if (m_pSink != nullptr) m_pSink->Release();
  m_pSink = nullptr;
  // These references must be released while the IDs still exist; after the next loop the pointers
  // would dangle.
  for (RE_IResourceID*& counter : m_counterSymbols) {
    if (counter != nullptr) counter->Release();
    counter = nullptr;
  }
  // The IDs are deleted whatever their reference count, so no one may use an ID after its
  // dictionary. The owner is cleared first, so that the ID no longer points back here.
  while (!m_ids.IsEmpty()) {
    auto* id = static_cast<CResourceID*>(m_ids.RemoveHead());
    id->m_pOwner = nullptr;
    delete id;
  }
  POSITION pos = m_values.GetStartPosition();
  while (pos != nullptr) {
    void* key;
    void* list;
    // The lists behind the values are allocated by Add and ValueChanging; RemoveAll frees just the
    // map's own nodes.
    m_values.GetNextAssoc(pos, key, list);
    delete static_cast<CPtrList*>(list);
  }
  m_values.RemoveAll();
  m_names.RemoveAll();
  m_nIDs = m_nSymbols = 0;
  for (IUnknown** held : {reinterpret_cast<IUnknown**>(&m_pSourceFile), reinterpret_cast<IUnknown**>(&m_pSourceFileList),
                          reinterpret_cast<IUnknown**>(&m_pPredefinedFile)}) {
    if (*held != nullptr) (*held)->Release();
    *held = nullptr;
  }
  // Comes last because the predefined file, released above, was created with this list.
  if (m_pPrivateList != nullptr) {
    m_pPrivateList->ReleaseAll();
    m_pPrivateList->Release();
    m_pPrivateList = nullptr;
  }
}

// Takes ownership and enters the ID by kind: symbols by name and value, strings by name only,
// numbers by value only. It does not look for duplicates, and a second ID of the same name would
// replace the first in the map, so callers search beforehand.
void CResourceIDDictionary::Add(CResourceID* id) {
  id->m_pOwner = this;
  m_ids.AddTail(id);
  if (id->m_nKind == RE_IDKIND_SYMBOL || id->m_nKind == RE_IDKIND_STRING) m_names[id->Name()] = id;
  if (id->m_nKind == RE_IDKIND_SYMBOL || id->m_nKind == RE_IDKIND_NUMBER) {
    // The reference points into the map, and operator[] makes an empty entry for a new value.
    // Several IDs may share a value, hence a list for each.
    void*& list = m_values[ValueKey(id->m_nValue)];
    if (list == nullptr) list = new CPtrList(10);
    static_cast<CPtrList*>(list)->AddTail(id);
  }
  ++m_nIDs;
  if (id->m_nKind == RE_IDKIND_SYMBOL) ++m_nSymbols;
  m_bModified = TRUE;
}

// Reverses Add but does not delete the ID. The sink is told while the ID still has its name and
// value, and the counts go down by the same kinds that Add counted.
void CResourceIDDictionary::Remove(CResourceID* id) {
  id->m_pOwner = nullptr;
  if (POSITION pos = m_ids.Find(id)) m_ids.RemoveAt(pos);
  if (m_pSink != nullptr) m_pSink->OnRemoveID(id->Interface());
  if (id->m_nKind == RE_IDKIND_SYMBOL || id->m_nKind == RE_IDKIND_STRING) {
    void* found = nullptr;
    // The key is removed only if it still leads to this ID; another ID may have taken over the
    // name.
    if (m_names.Lookup(id->Name(), found) && found == id) m_names.RemoveKey(id->Name());
  }
  if (id->m_nKind == RE_IDKIND_SYMBOL || id->m_nKind == RE_IDKIND_NUMBER) DropFromValueList(id);
  --m_nIDs;
  if (id->m_nKind == RE_IDKIND_SYMBOL) --m_nSymbols;
  m_bModified = TRUE;
}

// Must run before the ID takes its new name, because the old key is found through Name(). Numbers
// have no name entry and return at once.
void CResourceIDDictionary::NameChanging(CResourceID* id, const char* newName) {
  if (id->m_nKind != RE_IDKIND_SYMBOL && id->m_nKind != RE_IDKIND_STRING) return;
  void* found = nullptr;
  if (m_names.Lookup(id->Name(), found) && found == id) m_names.RemoveKey(id->Name());
  m_names[newName] = id;
  m_bModified = TRUE;
}

// Must run before m_nValue changes, as DropFromValueList uses it to find the old list. Going from
// 100 to 105 takes the ID out of list 100 and appends it to list 105, which is made if missing.
void CResourceIDDictionary::ValueChanging(CResourceID* id, LONG newValue) {
  if (id->m_nKind != RE_IDKIND_SYMBOL && id->m_nKind != RE_IDKIND_NUMBER) return;
  DropFromValueList(id);
  void*& target = m_values[ValueKey(newValue)];
  if (target == nullptr) target = new CPtrList(10);
  static_cast<CPtrList*>(target)->AddTail(id);
  m_bModified = TRUE;
}

// Takes the ID out of the list of its present value, and the list out of the map once empty.
void CResourceIDDictionary::DropFromValueList(CResourceID* id) {
  void* list = nullptr;
  if (!m_values.Lookup(ValueKey(id->m_nValue), list)) return;
  auto* ids = static_cast<CPtrList*>(list);
  if (POSITION pos = ids->Find(id)) ids->RemoveAt(pos);
  if (ids->IsEmpty()) {
    delete ids;
    m_values.RemoveKey(ValueKey(id->m_nValue));
  }
}

// Symbols and strings share one map, so a caller that needs a symbol has to check the kind of the
// result.
CResourceID* CResourceIDDictionary::Find(const char* name) const {
  void* found = nullptr;
  return name != nullptr && m_names.Lookup(name, found) ? static_cast<CResourceID*>(found) : nullptr;
}

// Symbols with the same value are in the list as well and are passed over.
CResourceID* CResourceIDDictionary::FirstNumber(LONG value) const {
  void* list = nullptr;
  if (!m_values.Lookup(ValueKey(value), list)) return nullptr;
  auto* ids = static_cast<CPtrList*>(list);
  for (POSITION pos = ids->GetHeadPosition(); pos != nullptr;) {
    auto* id = static_cast<CResourceID*>(ids->GetNext(pos));
    if (id->m_nKind == RE_IDKIND_NUMBER) return id;
  }
  return nullptr;
}

// A counter symbol's own value is the next one to hand out, not a value in use.
bool CResourceIDDictionary::AnyHasValue(LONG value) const {
  void* list = nullptr;
  if (!m_values.Lookup(ValueKey(value), list)) return false;
  auto* ids = static_cast<CPtrList*>(list);
  for (POSITION pos = ids->GetHeadPosition(); pos != nullptr;) {
    auto* id = static_cast<CResourceID*>(ids->GetNext(pos));
    // The array holds interface pointers, so the comparison uses Interface(). If
    // _APS_NEXT_RESOURCE_VALUE is 101 and no other ID has that value, 101 counts as free.
    if (std::find(std::begin(m_counterSymbols), std::end(m_counterSymbols), id->Interface()) == std::end(m_counterSymbols))
      return true;
  }
  return false;
}

// Creates and adds without any search. A source file is recorded for symbols only, and the
// dictionary owns the result.
CResourceID* CResourceIDDictionary::NewID(ULONG kind, const char* name, LONG value, RE_ISourceFile* file) {
  auto* id = new CResourceID(kind, name, value);
  if (kind == RE_IDKIND_SYMBOL) id->SetSourceFileNow(file);
  Add(id);
  return id;
}

LONG& CResourceIDDictionary::Counter(int range) { return m_counters[RangeIndex(range)]; }

// Hands out the present count and moves on, without testing whether the value is in use. Callers
// that need a free one repeat the call until it is.
LONG CResourceIDDictionary::NextValue(int range) { return Counter(range)++; }

// Sets the four counters from symbols of the header file, or from the defaults where there is
// none. The symbols found are held and marked read-only, so that they are not edited or renumbered
// like ordinary ones.
void CResourceIDDictionary::RefreshCounters() {
  std::string fileName;
  if (m_pSourceFile != nullptr) {
    char* name = nullptr;
    m_pSourceFile->GetFileName(&name);
    fileName = name != nullptr ? name : "";
    CoTaskMemFree(name);
    // Drops drive and folders: "C:\proj\resource.h" becomes "resource.h".
    size_t cut = fileName.find_last_of("\\:");
    if (cut != std::string::npos) fileName = fileName.substr(cut + 1);
  }
  for (int i = 0; i < 4; ++i) {
    CResourceID* found = nullptr;
    if (m_pSourceFile != nullptr) {
      // For resource.h and the first range this gives __RESOURCE_H_ID_RESOURCE. If that is
      // missing, Visual C++'s own _APS_NEXT_RESOURCE_VALUE is tried.
      std::string symbol = "__" + fileName + "_ID_" + kRangeNames[i];
      for (char& c : symbol) c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '_';
      found = Find(symbol.c_str());
      if (found == nullptr) {
        std::string aps = std::string("_APS_NEXT_") + kRangeNames[i] + "_VALUE";
        for (char& c : aps) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        found = Find(aps.c_str());
      }
      // A string ID that happens to have the name is no counter.
      if (found != nullptr && found->m_nKind != RE_IDKIND_SYMBOL) found = nullptr;
    }
    m_counters[i] = found != nullptr ? found->m_nValue : kRangeDefaults[i];
    RE_IResourceID* now = found != nullptr ? found->Interface() : nullptr;
    // Only a change of symbol touches the references. The new symbol is held and locked before the
    // old one is unlocked and released.
    if (now != m_counterSymbols[i]) {
      if (now != nullptr) {
        found->m_bReadOnly = TRUE;
        now->AddRef();
      }
      if (RE_IResourceID* old = m_counterSymbols[i]) {
        CResourceID::From(old)->m_bReadOnly = FALSE;
        old->Release();
      }
      m_counterSymbols[i] = now;
    }
  }
}

// Strings and symbols are looked up by name, numbers by value. An existing ID is returned as it
// is: if IDC_A has 5, asking for IDC_A with 7 still gives the one with 5. Without symbol support a
// symbol request ends as a plain number.
CResourceID* CResourceIDDictionary::FindOrAddNow(ULONG kind, const char* name, LONG value, RE_ISourceFile* file) {
  const bool byName = kind == RE_IDKIND_STRING || (kind == RE_IDKIND_SYMBOL && m_bSymbols);
  const bool byValue = kind == RE_IDKIND_NUMBER || (kind == RE_IDKIND_SYMBOL && !m_bSymbols);
  if (byName) {
    if (CResourceID* found = Find(name)) return found;
    return NewID(kind, name, value, file);
  }
  if (byValue) {
    if (CResourceID* found = FirstNumber(value)) return found;
    return NewID(RE_IDKIND_NUMBER, nullptr, value, nullptr);
  }
  return nullptr;
}

// Makes the ID for a new resource or control from the range's counter. With a group, name and
// value need only be new within the group, and an ID known elsewhere in the dictionary may be
// shared; without one they must be new to the whole dictionary.
CResourceID* CResourceIDDictionary::CreateForResourceNow(const char* baseName, int range, RE_IResourceIDGroup* group) {
  // Drawn first because the default name is built from it: a counter at 101 and no base name give
  // IDD_101.
  LONG value = NextValue(range);
  if (!m_bSymbols) {
    if (group != nullptr) {
      while (group->FindByValue(value) != nullptr) value = NextValue(range);
      if (CResourceID* existing = FirstNumber(value)) return existing;
    } else {
      while (AnyHasValue(value)) value = NextValue(range);
    }
    return NewID(RE_IDKIND_NUMBER, nullptr, value, nullptr);
  }
  std::string name;
  if (baseName != nullptr && *baseName != '\0') {
    name = baseName;
    // A base without a number gets one straight away: IDC_OK becomes IDC_OK1, while IDC_EDIT3
    // stays and turns into IDC_EDIT4 only if it is taken.
    if (!EndsInDigit(name)) name += "1";
  } else {
    name = "IDD_" + DecimalText(value);
  }
  if (group != nullptr) {
    while (group->FindByName(name.c_str()) != nullptr) name = Bump(name);
    if (CResourceID* existing = Find(name.c_str())) return existing;
    while (group->FindByValue(value) != nullptr) value = NextValue(range);
  } else {
    while (Find(name.c_str()) != nullptr) name = Bump(name);
    while (AnyHasValue(value)) value = NextValue(range);
  }
  return NewID(RE_IDKIND_SYMBOL, name.c_str(), value, m_pSourceFile);
}

// Keeps the wanted name and value as far as it can and moves on only at a clash. Unlike
// CreateForResourceNow it counts up from the given value and leaves the range counters alone.
CResourceID* CResourceIDDictionary::CreateUniqueNow(const char* name, LONG value, ULONG kind, RE_IResourceIDGroup* group) {
  if (kind == RE_IDKIND_SYMBOL && !m_bSymbols) kind = RE_IDKIND_NUMBER;
  std::string text = name != nullptr ? name : "";
  auto groupHasValue = [&](LONG v) { return group != nullptr && group->FindByValue(v) != nullptr; };
  auto groupHasName = [&](const std::string& n) { return group != nullptr && group->FindByName(n.c_str()) != nullptr; };
  // The value -1 is exempt from being unique, as many controls share it under IDC_STATIC. An
  // existing ID is reused, and a new one keeps the -1.
  if ((kind == RE_IDKIND_SYMBOL || kind == RE_IDKIND_NUMBER) && value == -1) {
    if (kind == RE_IDKIND_NUMBER) {
      if (CResourceID* found = FirstNumber(-1)) return found;
      return NewID(RE_IDKIND_NUMBER, nullptr, -1, nullptr);
    }
    if (CResourceID* found = Find(text.c_str()); found != nullptr && found->m_nKind == RE_IDKIND_SYMBOL) return found;
    return NewID(RE_IDKIND_SYMBOL, text.c_str(), -1, m_pSourceFile);
  }
  switch (kind) {
    // With 5 and 6 taken in the group or the dictionary, a wanted 5 becomes 7.
    case RE_IDKIND_NUMBER:
      while (groupHasValue(value) || AnyHasValue(value)) ++value;
      return NewID(RE_IDKIND_NUMBER, nullptr, value, nullptr);
    case RE_IDKIND_STRING:
      while (groupHasName(text) || Find(text.c_str()) != nullptr) text = Bump(text);
      return NewID(RE_IDKIND_STRING, text.c_str(), 0, nullptr);
    case RE_IDKIND_SYMBOL:
      // Without a group, name and value are made unique separately, so one can change while the
      // other stays.
      if (group == nullptr) {
        while (Find(text.c_str()) != nullptr) text = Bump(text);
        while (AnyHasValue(value)) ++value;
        return NewID(RE_IDKIND_SYMBOL, text.c_str(), value, m_pSourceFile);
      }
      while (groupHasName(text)) text = Bump(text);
      // Looks for a name that is either free or belongs to a symbol the group can share. Say IDC_A
      // exists with value 10 and the group already has a 10: the name becomes IDC_A1 and the
      // wanted value goes up by one. If IDC_A1 is free, it gets the first value from there that
      // the group lacks.
      for (;;) {
        CResourceID* existing = Find(text.c_str());
        if (existing == nullptr || existing->m_nKind != RE_IDKIND_SYMBOL) {
          if (existing != nullptr) {  // the name belongs to a string ID: a symbol needs its own
            text = Bump(text);
            continue;
          }
          while (groupHasValue(value)) ++value;
          return NewID(RE_IDKIND_SYMBOL, text.c_str(), value, m_pSourceFile);
        }
        if (!groupHasValue(existing->m_nValue)) return existing;
        text = Bump(text);
        ++value;
      }
    default: return nullptr;
  }
}

// Turns typed text into an ID. It accepts a number, a quoted string, NAME=value or a bare NAME,
// tried in that order. On failure it returns null with the message's ID in *error, which is 0
// otherwise; error may be null.
CResourceID* CResourceIDDictionary::ParseTextNow(const char* text, UINT* error, RE_IPropertyObject* object, int mode) {
  auto fail = [&](UINT message) -> CResourceID* {
    if (error != nullptr) *error = message;
    return nullptr;
  };
  if (error != nullptr) *error = 0;
  if (text == nullptr) text = "";
  // Numbers and strings are handled before the symbol check, so they also work in a dictionary
  // without symbols.
  if (IsNumberText(text)) {
    CResourceID* id = FindOrAddNow(RE_IDKIND_NUMBER, nullptr, std::atoi(text), nullptr);
    id->m_bAutoRelease = FALSE;
    return id;
  }
  const size_t length = std::strlen(text);
  // The length test leaves out a bare pair of quotes, which has nothing between them and so falls
  // through to the name rules.
  if (length > 2 && text[0] == '"' && text[length - 1] == '"') {
    if (object != nullptr && object->AllowsStringID() != S_OK) return fail(IDS_RE_NOSTRINGID);
    std::string inner(text + 1, length - 2);
    CResourceID* id = FindOrAddNow(RE_IDKIND_STRING, inner.c_str(), 0, nullptr);
    id->m_bAutoRelease = FALSE;
    return id;
  }
  if (!m_bSymbols) return fail(IDS_RE_NOSYMBOLS);

  RE_IResourceID* current = object != nullptr ? object->GetResourceID() : nullptr;
  // A reference into m_counters, so the steps below move the range's real counter.
  LONG& counter = Counter(object != nullptr ? object->GetRange() : RE_RANGE_RESOURCE);
  // True when the object's present ID took the last number issued and has no other user, so its
  // value can be used again. With the counter at 103 and the present ID at 102, a new name gets
  // 102 instead of 103.
  const bool lastIssued = current != nullptr && current->GetUserCount() == 1 && counter == current->GetValue() + 1;

  if (const char* equals = std::strchr(text, '=')) {
    std::string name(text, static_cast<size_t>(equals - text));
    const char* number = equals + 1;
    if (!Interface()->IsValidName(name.c_str())) return fail(IDS_RE_BADSYMBOLNAME);
    if (!IsNumberText(number)) return fail(IDS_RE_BADIDVALUE);
    LONG value = std::atoi(number);
    // The object is about to leave the last number issued, so the counter goes back by one, from
    // 103 to 102 in the same example.
    if (lastIssued) --counter;
    if (CResourceID* existing = Find(name.c_str())) {
      // Typing a value for a known name changes the symbol itself, and with it the value for all
      // its users.
      existing->SetValueNow(value);
      return existing;
    }
    return NewID(RE_IDKIND_SYMBOL, name.c_str(), value, m_pSourceFile);
  }
  if (!Interface()->IsValidName(text)) return fail(IDS_RE_BADSYMBOLNAME);
  if (CResourceID* existing = Find(text)) return existing;
  LONG value;
  // Mode 1 keeps the object's present value, so that just the name changes.
  if ((mode == 1 && current != nullptr) || lastIssued) {
    value = current->GetValue();
  } else {
    RE_IResourceIDGroup* group = object != nullptr ? object->GetIDGroup() : nullptr;
    // Takes numbers until the object's group has none of that value. Without a group the first one
    // stands.
    value = counter++;
    while (group != nullptr && group->FindByValue(value) != nullptr) value = counter++;
  }
  CResourceID* id = NewID(RE_IDKIND_SYMBOL, text, value, m_pSourceFile);
  id->m_bAutoRelease = FALSE;
  return id;
}

// Takes ownership of the fresh ID: it is either added, or deleted in favour of one already here.
// Callers must go on with the returned pointer.
CResourceID* CResourceIDDictionary::Merge(CResourceID* fresh) {
  CResourceID* existing = nullptr;
  if (fresh->m_nKind == RE_IDKIND_NUMBER) {
    existing = FirstNumber(fresh->m_nValue);
  } else {
    // Names are compared without regard to case here, which the name map can't do, so all the IDs
    // are walked. The kind has to match as well.
    for (POSITION pos = m_ids.GetHeadPosition(); pos != nullptr && existing == nullptr;) {
      auto* id = static_cast<CResourceID*>(m_ids.GetNext(pos));
      if (id->m_nKind == fresh->m_nKind && SameNameNoCase(id->Name(), fresh->Name())) existing = id;
    }
  }
  if (existing != nullptr) {
    delete fresh;
    return existing;
  }
  Add(fresh);
  return fresh;
}

CResourceID* CResourceIDDictionary::ReadRecord(IStream* stream) {
  RE_IDINFO info;
  if (FAILED(RE_ReadIDInfo(stream, &info))) return nullptr;
  CResourceID* id = nullptr;
  // A record of any other kind gives no ID, which LoadNow treats as a read error.
  if (info.kind <= RE_IDKIND_NUMBER) {
    id = new CResourceID(info.kind, info.name, info.value);
    if (info.kind == RE_IDKIND_SYMBOL) id->SetSourceFileNow(m_pSourceFile);
  }
  RE_FreeIDInfo(&info);
  return id != nullptr ? Merge(id) : nullptr;
}

// Writes a 4-byte symbol flag, a 1-byte list flag and a 4-byte count, then for each ID its record,
// two flag bytes and, with a file list, its source. LoadNow reads the same layout, so the two have
// to change together.
HRESULT CResourceIDDictionary::SaveNow(IStream* stream) {
  std::vector<BYTE> out;
  auto u32 = [&](ULONG v) {
    // Low byte first: 258 is written as 02 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  const bool hasList = m_pSourceFileList != nullptr;
  u32(m_bSymbols ? 1 : 0);
  out.push_back(hasList ? 1 : 0);
  u32(static_cast<ULONG>(m_ids.GetCount()));
  if (!WriteBytes(stream, out.data(), static_cast<ULONG>(out.size()))) return STG_E_WRITEFAULT;
  for (POSITION pos = m_ids.GetHeadPosition(); pos != nullptr;) {
    auto* id = static_cast<CResourceID*>(m_ids.GetNext(pos));
    RE_IDINFO info{id->m_nKind, id->m_pszName, id->m_nValue};
    if (FAILED(RE_WriteIDInfo(stream, &info))) return STG_E_WRITEFAULT;
    out.clear();
    out.push_back(id->m_bReadOnly ? 1 : 0);
    out.push_back(id->m_bPredefined ? 1 : 0);
    if (hasList) {
      // The source is coded as 0 for none, 1 for the predefined file, or 2 followed by list index,
      // start and end. A file that the list does not know is written as 0.
      int index = -1;
      if (id->m_pSourceFile != nullptr && id->m_pSourceFile != m_pPredefinedFile &&
          FAILED(m_pSourceFileList->IndexOf(id->m_pSourceFile, &index)))
        index = -1;
      if (id->m_pSourceFile != nullptr && id->m_pSourceFile == m_pPredefinedFile) {
        u32(1);
      } else if (index >= 0) {
        u32(2);
        u32(static_cast<ULONG>(index));
        u32(static_cast<ULONG>(id->m_nSourceStart));
        u32(static_cast<ULONG>(id->m_nSourceEnd));
      } else {
        u32(0);
      }
    }
    if (!WriteBytes(stream, out.data(), static_cast<ULONG>(out.size()))) return STG_E_WRITEFAULT;
  }
  return S_OK;
}

// Adds the stored IDs to those already present, with Merge joining equal ones. A short or bad
// record ends the load with an error, and the IDs read before it stay.
HRESULT CResourceIDDictionary::LoadNow(IStream* stream) {
  auto u32 = [stream](ULONG* v) { return ReadU32(stream, v); };
  ULONG symbols = 0, count = 0;
  BYTE hasList = 0;
  if (!u32(&symbols) || !ReadBytes(stream, &hasList, 1) || !u32(&count)) return STG_E_READFAULT;
  m_bSymbols = symbols != 0;
  // The private list and the predefined file must exist before the records are read, as source
  // code 1 refers to that file.
  if (hasList == 1 && m_pPrivateList == nullptr) {
    RE_CreateSourceFileList(&m_pPrivateList);
    if (m_pPredefinedFile != nullptr) m_pPredefinedFile->Release();
    RE_CreateSourceFile(m_pPrivateList, "windows.h", TRUE, TRUE, &m_pPredefinedFile);
  }
  for (ULONG i = 0; i < count; ++i) {
    CResourceID* id = ReadRecord(stream);
    BYTE flags[2];
    if (id == nullptr || !ReadBytes(stream, flags, 2)) return STG_E_READFAULT;
    // Set after ReadRecord, so the stored flags also apply when Merge returned an ID that was
    // already here.
    id->m_bAutoRelease = FALSE;
    id->m_bReadOnly = flags[0] != 0;
    id->m_bPredefined = flags[1] != 0;
    id->m_bDirty = FALSE;
    if (hasList == 1) {
      ULONG fileKind = 0;
      if (!u32(&fileKind)) return STG_E_READFAULT;
      if (fileKind == 0) {
        id->SetSourceFileNow(nullptr);
      } else if (fileKind == 1) {
        id->SetSourceFileNow(m_pPredefinedFile);
      } else {
        ULONG index = 0, start = 0, end = 0;
        if (!u32(&index) || !u32(&start) || !u32(&end)) return STG_E_READFAULT;
        RE_ISourceFile* file = nullptr;
        // Without a list the file stays null, but index, start and end have been read in any case
        // to keep the stream in step.
        if (m_pSourceFileList != nullptr) m_pSourceFileList->GetAt(&file, static_cast<int>(index));
        id->SetSourceFileNow(file);
        id->m_nSourceStart = static_cast<int>(start);
        id->m_nSourceEnd = static_cast<int>(end);
      }
    }
  }
  // Adding the IDs has set the flag, so it can be cleared only at the end; loading is no change by
  // the user.
  m_bModified = FALSE;
  return S_OK;
}

// Adds the built-in symbols from the library's resource. If module or resource is missing, the
// size is 0 and the loop does not run.
void CResourceIDDictionary::LoadPredefinedNow() {
  if (!m_bSymbols) return;
  if (m_pPrivateList == nullptr) RE_CreateSourceFileList(&m_pPrivateList);
  if (m_pPredefinedFile == nullptr) RE_CreateSourceFile(m_pPrivateList, "<predefined>.h", TRUE, TRUE, &m_pPredefinedFile);
  // The records of the library's "SYMINIT" resource 2901: a NUL-terminated name and a 16-bit
  // little-endian value each, an empty name at the end.
  HMODULE self = GetModuleHandleA("tagbook");
  HRSRC found = self != nullptr ? FindResourceA(self, MAKEINTRESOURCEA(2901), "SYMINIT") : nullptr;
  HGLOBAL loaded = found != nullptr ? LoadResource(self, found) : nullptr;
  const auto* data = static_cast<const unsigned char*>(loaded != nullptr ? LockResource(loaded) : nullptr);
  const size_t size = data != nullptr ? SizeofResource(self, found) : 0;
  size_t at = 0;
  while (at < size && data[at] != 0) {
    // The search is limited to the rest of the resource, so a name without a terminator ends the
    // loop instead of running past the data.
    const void* end = std::memchr(data + at, 0, size - at);
    if (end == nullptr) break;
    std::string name(reinterpret_cast<const char*>(data + at));
    at = static_cast<size_t>(static_cast<const unsigned char*>(end) - data) + 1;
    if (at + 2 > size) break;
    // The low byte comes first: 34 12 in hex gives 0x1234, or 4660. Values read this way lie
    // between 0 and 65535.
    LONG value = static_cast<LONG>(data[at] | data[at + 1] << 8);
    at += 2;
    Interface()->FindOrAddPredefined(RE_IDKIND_SYMBOL, name.c_str(), value);
  }
}

// Gives a method of the embedded interface object pThis, the dictionary around it.
#define THIS_DICT METHOD_PROLOGUE(CResourceIDDictionary, Dictionary)

int CResourceIDDictionary::XDictionary::GetCount() {
  THIS_DICT
  return pThis->m_nIDs;
}

BOOL CResourceIDDictionary::XDictionary::IsSymbolNameUsed(const char* name) {
  THIS_DICT
  CResourceID* id = pThis->Find(name);
  // A string ID of that name does not count, whereas FindByName would return it.
  return id != nullptr && id->m_nKind == RE_IDKIND_SYMBOL;
}

RE_IResourceID* CResourceIDDictionary::XDictionary::FindByName(const char* name) {
  THIS_DICT
  CResourceID* id = pThis->Find(name);
  return id != nullptr ? id->Interface() : nullptr;
}

// The first character must be a letter or an underscore, and digits may follow: IDC_1 is valid,
// 1IDC is not. Letters are judged by Windows and not by the C library, so the user's language may
// allow more than A to Z.
BOOL CResourceIDDictionary::XDictionary::IsValidName(const char* name) {
  if (name == nullptr || *name == '\0') return FALSE;
  auto alpha = [](unsigned char c) { return IsCharAlphaA(static_cast<CHAR>(c)); };
  auto alnum = [](unsigned char c) { return IsCharAlphaNumericA(static_cast<CHAR>(c)); };
  if (*name != '_' && !alpha(static_cast<unsigned char>(*name))) return FALSE;
  for (const char* p = name + 1; *p != '\0'; ++p)
    if (*p != '_' && !alnum(static_cast<unsigned char>(*p))) return FALSE;
  return TRUE;
}

static RE_IResourceID* Out(CResourceID* id) { return id != nullptr ? id->Interface() : nullptr; }

RE_IResourceID* CResourceIDDictionary::XDictionary::CreateForResource(const char* baseName, int range, RE_IResourceIDGroup* group) {
  THIS_DICT
  return Out(pThis->CreateForResourceNow(baseName, range, group));
}

// The range argument has no name because it is not used: the starting value comes from the caller
// and not from a counter.
RE_IResourceID* CResourceIDDictionary::XDictionary::CreateUnique(const char* name, LONG value, ULONG kind, int,
                                                                  RE_IResourceIDGroup* group) {
  THIS_DICT
  return Out(pThis->CreateUniqueNow(name, value, kind, group));
}

RE_IResourceID* CResourceIDDictionary::XDictionary::CreateUniqueFromInfo(const RE_IDINFO* info, int range, RE_IResourceIDGroup* group) {
  return CreateUnique(info->name, info->value, info->kind, range, group);
}

RE_IResourceID* CResourceIDDictionary::XDictionary::CreateUniqueFromID(RE_IResourceID* id, int range, RE_IResourceIDGroup* group) {
  // Reaches into the implementation class, so the ID must be one of this library's; it may belong
  // to another dictionary.
  CResourceID* from = CResourceID::From(id);
  return CreateUnique(from->Name(), from->m_nValue, from->m_nKind, range, group);
}

RE_IResourceID* CResourceIDDictionary::XDictionary::FindOrAddInfo(const RE_IDINFO* info) {
  return FindOrAdd(info->kind, info->name, info->value);
}

RE_IResourceID* CResourceIDDictionary::XDictionary::FindOrAdd(ULONG kind, const char* name, LONG value) {
  THIS_DICT
  return Out(pThis->FindOrAddNow(kind, name, value, pThis->m_pSourceFile));
}

RE_IResourceID* CResourceIDDictionary::XDictionary::FindOrAddPredefined(ULONG kind, const char* name, LONG value) {
  THIS_DICT
  CResourceID* id = pThis->FindOrAddNow(kind, name, value, pThis->m_pPredefinedFile);
  // The flags are set on an ID that was already there too, so an existing symbol of that name
  // becomes predefined and read-only.
  if (id != nullptr) {
    id->m_bAutoRelease = FALSE;
    id->m_bReadOnly = TRUE;
    id->m_bPredefined = TRUE;
    id->m_bDirty = FALSE;
  }
  return Out(id);
}

RE_IResourceID* CResourceIDDictionary::XDictionary::ParseText(const char* text, UINT* error, RE_IPropertyObject* object, int mode) {
  THIS_DICT
  return Out(pThis->ParseTextNow(text, error, object, mode));
}

HRESULT CResourceIDDictionary::XDictionary::Save(IStream* stream) {
  THIS_DICT
  return pThis->SaveNow(stream);
}

HRESULT CResourceIDDictionary::XDictionary::Load(IStream* stream) {
  THIS_DICT
  return pThis->LoadNow(stream);
}

RE_IResourceID* CResourceIDDictionary::XDictionary::ReadIDInfo(IStream* stream) {
  THIS_DICT
  return Out(pThis->ReadRecord(stream));
}

// Reads the name-or-ordinal form of resource templates: FF and a 16-bit number, or a string up to
// its NUL whose first byte has already been read. FF 65 00 gives the number 101.
RE_IResourceID* CResourceIDDictionary::XDictionary::ReadNameOrOrdinal(IStream* stream) {
  THIS_DICT
  BYTE first = 0;
  if (!ReadBytes(stream, &first, 1)) return nullptr;
  CResourceID* id;
  if (first == 0xFF) {
    BYTE number[2];
    if (!ReadBytes(stream, number, 2)) return nullptr;
    id = new CResourceID(RE_IDKIND_NUMBER, nullptr, static_cast<LONG>(number[0] | number[1] << 8));
  } else {
    std::string name;
    for (BYTE c = first; c != 0;) {
      name.push_back(static_cast<char>(c));
      if (!ReadBytes(stream, &c, 1)) return nullptr;
    }
    id = new CResourceID(RE_IDKIND_STRING, name.c_str(), 0);
  }
  // Merge may have deleted the ID just made, so the pointer is replaced before it is used again.
  id = pThis->Merge(id);
  id->m_bAutoRelease = FALSE;
  return id->Interface();
}

RE_POSITION CResourceIDDictionary::XDictionary::GetHeadPosition() {
  THIS_DICT
  return pThis->m_ids.GetHeadPosition();
}

RE_IResourceID* CResourceIDDictionary::XDictionary::GetNext(RE_POSITION* position) {
  THIS_DICT
  POSITION pos = static_cast<POSITION>(*position);
  // Moves pos to the next entry, or to null after the last, and the caller's position is updated
  // from it.
  auto* id = static_cast<CResourceID*>(pThis->m_ids.GetNext(pos));
  *position = pos;
  return id->Interface();
}

HRESULT CResourceIDDictionary::XDictionary::Browse(RE_IResourceID* initial) {
  THIS_DICT
  return RunBrowser(&pThis->m_xDictionary, initial);
}

// Gives the file's own symbols new values from the counter of the range they are used in, in
// dictionary order. Counter symbols, read-only and predefined ones and those with -1 keep theirs.
HRESULT CResourceIDDictionary::XDictionary::RenumberAll() {
  THIS_DICT
  pThis->RefreshCounters();
  // The loop runs over a copy, so it does not depend on a position in m_ids while values change
  // and a dialog may be open.
  std::vector<CResourceID*> ids;
  for (POSITION pos = pThis->m_ids.GetHeadPosition(); pos != nullptr;)
    ids.push_back(static_cast<CResourceID*>(pThis->m_ids.GetNext(pos)));
  for (CResourceID* id : ids) {
    if (pThis->m_pSourceFile != nullptr && id->m_pSourceFile != pThis->m_pSourceFile) continue;
    if (std::find(std::begin(pThis->m_counterSymbols), std::end(pThis->m_counterSymbols), id->Interface()) !=
        std::end(pThis->m_counterSymbols))
      continue;
    if (id->m_nKind != RE_IDKIND_SYMBOL || id->m_bReadOnly || id->m_bPredefined || id->m_nValue == -1) continue;
    int mask = 0;
    RenumberCaptions captions;
    for (POSITION pos = id->m_users.GetHeadPosition(); pos != nullptr;) {
      auto* user = static_cast<RE_IPropertyObject*>(id->m_users.GetNext(pos));
      const int range = user->GetRange();
      // Collects the ranges of all users as bits, with the captions sorted by range for the
      // question to the user.
      mask |= range;
      char* caption = nullptr;
      user->GetCaption(&caption);
      std::string text = caption != nullptr ? caption : "";
      CoTaskMemFree(caption);
      if (range == RE_RANGE_RESOURCE) captions.resources.push_back(text);
      if (range == RE_RANGE_CONTROL) captions.controls.push_back(text);
      if (range == RE_RANGE_COMMAND) captions.commands.push_back(text);
    }
    // A symbol without users is numbered in the Symed range. If there are users but none reports a
    // range, the value stays.
    if (id->m_users.IsEmpty()) mask = RE_RANGE_SYMED;
    if (mask == 0) continue;
    // Users of several ranges: the user picks the range (Cancel keeps the value).
    if ((mask & (mask - 1)) != 0 && (mask = AskRenumberRange(id->Name(), captions)) == 0) continue;
    // At this point mask holds one range. The value is set through the interface and not in
    // m_nValue directly, since m_values files the ID under its value.
    id->Interface()->SetValue(pThis->NextValue(mask));
  }
  return S_OK;
}

// Only proposes a name and a value; nothing is added until the caller does so. The counter has
// moved on, however, and the name is a task memory copy that the caller must free.
HRESULT CResourceIDDictionary::XDictionary::NewSymbol(char** name, int* value) {
  THIS_DICT
  LONG next = pThis->NextValue(RE_RANGE_SYMED);
  while (pThis->AnyHasValue(next)) next = pThis->NextValue(RE_RANGE_SYMED);
  *value = next;
  *name = TaskCopy(("IDD_" + DecimalText(next)).c_str());
  return S_OK;
}

RE_ISourceFile* CResourceIDDictionary::XDictionary::GetSourceFile() {
  THIS_DICT
  return pThis->m_pSourceFile;
}

void CResourceIDDictionary::XDictionary::SetSourceFile(RE_ISourceFile* file) {
  THIS_DICT
  Hold(pThis->m_pSourceFile, file);
  // A null file leaves the counters and their symbols as they were.
  if (file != nullptr) pThis->RefreshCounters();
}

void CResourceIDDictionary::XDictionary::SetSourceFileList(RE_ISourceFileList* list) {
  THIS_DICT
  Hold(pThis->m_pSourceFileList, list);
}

void CResourceIDDictionary::XDictionary::LoadPredefined(void*) {
  THIS_DICT
  pThis->LoadPredefinedNow();
}

void CResourceIDDictionary::XDictionary::SetAdviseSink(RE_IResourceIDNotify* sink) {
  THIS_DICT
  Hold(pThis->m_pSink, sink);
}

HRESULT CResourceIDDictionary::XDictionary::IsModified() {
  THIS_DICT
  return pThis->m_bModified ? S_OK : S_FALSE;
}

HRESULT CResourceIDDictionary::XDictionary::SetModified(BOOL modified) {
  THIS_DICT
  pThis->m_bModified = modified;
  return S_OK;
}

// Lists symbols only, never strings or numbers. Mode 1 sorts by value and then name, mode 0 by
// name, and any other mode keeps the dictionary's order.
HRESULT CResourceIDDictionary::XDictionary::CreateIterator(int sortMode, BOOL includeReadOnly, RE_IResourceIDIterator** iterator) {
  THIS_DICT
  std::vector<CResourceID*> symbols;
  for (POSITION pos = pThis->m_ids.GetHeadPosition(); pos != nullptr;) {
    auto* id = static_cast<CResourceID*>(pThis->m_ids.GetNext(pos));
    if (id->m_nKind == RE_IDKIND_SYMBOL && (includeReadOnly || !id->m_bReadOnly)) symbols.push_back(id);
  }
  if (sortMode == 1) {
    std::stable_sort(symbols.begin(), symbols.end(), [](const CResourceID* a, const CResourceID* b) {
      // Compared as unsigned, so -1 counts as 4294967295 and comes after the ordinary values.
      auto va = static_cast<ULONG>(a->m_nValue), vb = static_cast<ULONG>(b->m_nValue);
      if (va != vb) return va < vb;
      return std::strcmp(a->Name(), b->Name()) < 0;
    });
  } else if (sortMode == 0) {
    std::stable_sort(symbols.begin(), symbols.end(),
                     [](const CResourceID* a, const CResourceID* b) { return std::strcmp(a->Name(), b->Name()) < 0; });
  }
  // The new object starts with one reference, which goes to the caller, who ends it with Release.
  auto* it = new CResourceIDIterator;
  for (CResourceID* id : symbols) it->m_ids.push_back(id->Interface());
  *iterator = &it->m_xIterator;
  return S_OK;
}

BOOL CResourceIDDictionary::XDictionary::IsStringNameUsedBy(const char* prefix, const char* caption) {
  THIS_DICT
  const size_t n = std::strlen(prefix);
  for (POSITION pos = pThis->m_ids.GetHeadPosition(); pos != nullptr;) {
    auto* id = static_cast<CResourceID*>(pThis->m_ids.GetNext(pos));
    if (id->m_nKind != RE_IDKIND_STRING) continue;
    const char* name = id->Name();
    // The name must be the prefix itself or go on with a dot: for "MENU" both MENU and MENU.1
    // match, MENU2 does not. The caption must then equal that of one of the ID's users.
    if (std::strncmp(name, prefix, n) != 0 || (name[n] != '\0' && name[n] != '.')) continue;
    for (POSITION user = id->m_users.GetHeadPosition(); user != nullptr;) {
      char* text = nullptr;
      static_cast<RE_IPropertyObject*>(id->m_users.GetNext(user))->GetCaption(&text);
      const bool same = text != nullptr && std::strcmp(text, caption) == 0;
      CoTaskMemFree(text);
      if (same) return TRUE;
    }
  }
  return FALSE;
}

}  // namespace tagbook

STDAPI RE_CreateResourceIDDictionary(BOOL symbolsSupported, RE_IResourceIDDictionary** dictionary) {
  // The nothrow form turns a failed allocation of the object into E_OUTOFMEMORY for the COM
  // caller. The first reference belongs to the caller.
  auto* made = new (std::nothrow) tagbook::CResourceIDDictionary(symbolsSupported);
  if (made == nullptr) {
    *dictionary = nullptr;
    return E_OUTOFMEMORY;
  }
  *dictionary = made->Interface();
  return S_OK;
}

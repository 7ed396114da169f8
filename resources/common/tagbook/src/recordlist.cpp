// The record list, the packed ID list reader and the library's entry.
#include <appfw/modulestate.h>

#include <pf/module.h>

#include <cstring>
#include <new>
#include <vector>

#include "internal.h"

extern "C" {
const IID IID_RE_IRecordList = {0x57077d80, 0xf8b7, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x24, 0x00, 0x78, 0x02}};
}

namespace tagbook {
namespace {

struct Record {
  int a, b, c, d;
};

// Records sit in one growing array that the object owns, in the order they were added. Positions
// given to MoveStart and GetNext count from 1, which leaves 0 free to mean that a walk is over.
class CRecordList : public CCmdTarget {
 public:
  ~CRecordList() override { delete[] m_records; }
  Record* m_records = nullptr;
  int m_count = 0;
  int m_capacity = 0;

  BEGIN_INTERFACE_PART(List, RE_IRecordList)
    HRESULT STDMETHODCALLTYPE Add(int a, int b, int c, int d) override;
    HRESULT STDMETHODCALLTYPE MoveStart(int position, int newC) override;
    int STDMETHODCALLTYPE GetCount() override;
    BOOL STDMETHODCALLTYPE IsNotEmpty() override;
    HRESULT STDMETHODCALLTYPE GetNext(int* position, int* a, int* b, int* c, int* d) override;
  END_INTERFACE_PART(List)
  DECLARE_INTERFACE_MAP()
};

BEGIN_INTERFACE_MAP(CRecordList, CCmdTarget)
  INTERFACE_PART(CRecordList, IID_RE_IRecordList, List)
END_INTERFACE_MAP()
IMPLEMENT_INTERFACE_PART_UNKNOWN(CRecordList, List)

#define THIS_RECORDS METHOD_PROLOGUE(CRecordList, List)

HRESULT CRecordList::XList::Add(int a, int b, int c, int d) {
  THIS_RECORDS
  if (pThis->m_count == pThis->m_capacity) {
    // The old array is freed only after the larger one has been filled, so a failed allocation
    // leaves the list as it was. With 10 records and a capacity of 10, the eleventh Add moves to
    // an array of 20.
    auto* grown = new (std::nothrow) Record[static_cast<size_t>(pThis->m_capacity) + 10];
    if (grown == nullptr) return E_OUTOFMEMORY;
    for (int i = 0; i < pThis->m_count; ++i) grown[i] = pThis->m_records[i];
    delete[] pThis->m_records;
    pThis->m_records = grown;
    pThis->m_capacity += 10;
  }
  pThis->m_records[pThis->m_count++] = {a, b, c, d};
  return S_OK;
}

HRESULT CRecordList::XList::MoveStart(int position, int newC) {
  THIS_RECORDS
  if (position < 1 || position > pThis->m_count) return E_INVALIDARG;
  Record& r = pThis->m_records[position - 1];
  // d moves by the same amount as c, which keeps their difference: with c 10 and d 15, a newC of
  // 12 gives d 17. This needs the old c, so it must run before c is overwritten.
  r.d += newC - r.c;
  r.c = newC;
  return S_OK;
}

int CRecordList::XList::GetCount() {
  THIS_RECORDS
  return pThis->m_count;
}

BOOL CRecordList::XList::IsNotEmpty() {
  THIS_RECORDS
  return pThis->m_count > 0;
}

HRESULT CRecordList::XList::GetNext(int* position, int* a, int* b, int* c, int* d) {
  THIS_RECORDS
  if (*position < 1 || *position > pThis->m_count) {
    *position = 0;
    return OLE_E_ENUM_NOMORE;
  }
  const Record& r = pThis->m_records[*position - 1];
  *a = r.a, *b = r.b, *c = r.c, *d = r.d;
  // The last record is delivered together with OLE_E_ENUM_NOMORE. In a list of three, position 3
  // fills the four outputs and comes back as 0. An out-of-range position returns the same code but
  // leaves the outputs untouched.
  if (*position == pThis->m_count) {
    *position = 0;
    return OLE_E_ENUM_NOMORE;
  }
  ++*position;
  return S_OK;
}

AFX_EXTENSION_MODULE g_module = {FALSE, nullptr, nullptr, nullptr};
CDynLinkLibrary* g_link = nullptr;

BOOL TagbookEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return AfxInitExtensionModule(g_module, instance);
  if (reason == DLL_PROCESS_DETACH) {
    // g_link was built from g_module, so it goes before the module is terminated.
    delete g_link;
    g_link = nullptr;
    AfxTermExtensionModule(g_module);
  }
  return TRUE;
}

}  // namespace
}  // namespace tagbook

PF_DLL_ENTRY(tagbook::TagbookEntry)

STDAPI RE_CreateRecordList(RE_IRecordList** list) {
  auto* made = new (std::nothrow) tagbook::CRecordList;
  *list = made != nullptr ? &made->m_xList : nullptr;
  return made != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDAPI_(RE_IResourceID*) RE_TakeIDFromList(char** cursor, int* count, RE_IResourceIDDictionary* dictionary, LONG value) {
  const char* name = cursor != nullptr ? *cursor : nullptr;
  // Even an empty name uses up its terminator and one from the count. For "A" followed by an empty
  // name the cursor moves 2 bytes, then 1, and the second call asks for a number ID.
  if (name != nullptr) {
    *cursor += std::strlen(name) + 1;
    if (count != nullptr) --*count;
  }
  if (name == nullptr || *name == '\0') return dictionary->FindOrAdd(RE_IDKIND_NUMBER, nullptr, value);
  return dictionary->FindOrAdd(RE_IDKIND_SYMBOL, name, value);
}

STDAPI_(int) RE_InitIDManager() {
  // Repeated calls keep the first link object, and none is created until g_module has been
  // initialised at process attach.
  if (tagbook::g_link == nullptr && tagbook::g_module.bInitialized) tagbook::g_link = new CDynLinkLibrary(tagbook::g_module);
  return 0;
}

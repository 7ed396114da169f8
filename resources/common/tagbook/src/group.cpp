// Objects whose IDs must differ from one another (the controls of one dialog).
#include <new>

#include "internal.h"

namespace tagbook {
namespace {

long g_liveGroups = 0;

// The list keeps bare pointers and Add takes no reference, so a member has to leave through Remove
// before it is destroyed; the searches call through the stored pointers.
class CResourceIDGroup : public CCmdTarget {
 public:
  CResourceIDGroup() { ++g_liveGroups; }
  ~CResourceIDGroup() override { --g_liveGroups; }
  CPtrList m_members{10};

  // The present ID of a member, or NULL.
  static CResourceID* IdOf(void* member) {
    // The cast undoes the storing in Add, so nothing but RE_IPropertyObject pointers may enter the
    // list. The ID is asked for on each call, so a member that changes its ID needs no update
    // here.
    return CResourceID::From(static_cast<RE_IPropertyObject*>(member)->GetResourceID());
  }

  BEGIN_INTERFACE_PART(Group, RE_IResourceIDGroup)
    int STDMETHODCALLTYPE GetCount() override;
    BOOL STDMETHODCALLTYPE ContainsText(const char* text) override;
    HRESULT STDMETHODCALLTYPE Add(RE_IPropertyObject* member) override;
    HRESULT STDMETHODCALLTYPE Remove(RE_IPropertyObject* member) override;
    HRESULT STDMETHODCALLTYPE ResolveDuplicates() override;
    RE_IResourceID* STDMETHODCALLTYPE FindByName(const char* name) override;
    RE_IResourceID* STDMETHODCALLTYPE FindByValue(int value) override;
    RE_POSITION STDMETHODCALLTYPE GetHeadPosition() override;
    RE_IPropertyObject* STDMETHODCALLTYPE GetNext(RE_POSITION* position) override;
  END_INTERFACE_PART(Group)
  DECLARE_INTERFACE_MAP()
};

BEGIN_INTERFACE_MAP(CResourceIDGroup, CCmdTarget)
  INTERFACE_PART(CResourceIDGroup, IID_RE_IResourceIDGroup, Group)
END_INTERFACE_MAP()
IMPLEMENT_INTERFACE_PART_UNKNOWN(CResourceIDGroup, Group)

#define THIS_GROUP METHOD_PROLOGUE(CResourceIDGroup, Group)

int CResourceIDGroup::XGroup::GetCount() {
  THIS_GROUP
  return pThis->m_members.GetCount();
}

// Compares display texts, so IDs of either kind can match, whereas FindByName looks at symbols
// only.
BOOL CResourceIDGroup::XGroup::ContainsText(const char* text) {
  THIS_GROUP
  for (POSITION pos = pThis->m_members.GetHeadPosition(); pos != nullptr;) {
    CResourceID* id = IdOf(pThis->m_members.GetNext(pos));
    if (id == nullptr) continue;
    char* shown = nullptr;
    id->Interface()->GetDisplayText(&shown);
    const bool same = SameNameNoCase(shown, text);
    // The text is task memory that this loop has to free, after the comparison and before the
    // early return.
    CoTaskMemFree(shown);
    if (same) return TRUE;
  }
  return FALSE;
}

// Duplicates are not checked: adding one object twice makes GetCount report 2, and a single Remove
// then leaves one entry.
HRESULT CResourceIDGroup::XGroup::Add(RE_IPropertyObject* member) {
  THIS_GROUP
  pThis->m_members.AddTail(member);
  return S_OK;
}

// An object that is not in the list is ignored and still gives S_OK.
HRESULT CResourceIDGroup::XGroup::Remove(RE_IPropertyObject* member) {
  THIS_GROUP
  if (POSITION pos = pThis->m_members.Find(member)) pThis->m_members.RemoveAt(pos);
  return S_OK;
}

HRESULT CResourceIDGroup::XGroup::ResolveDuplicates() {
  THIS_GROUP
  return RunResolveDuplicates(&pThis->m_xGroup);
}

RE_IResourceID* CResourceIDGroup::XGroup::FindByName(const char* name) {
  THIS_GROUP
  for (POSITION pos = pThis->m_members.GetHeadPosition(); pos != nullptr;) {
    CResourceID* id = IdOf(pThis->m_members.GetNext(pos));
    if (id != nullptr && id->m_nKind == RE_IDKIND_SYMBOL && SameNameNoCase(id->Name(), name)) return id->Interface();
  }
  return nullptr;
}

// The kind is ignored, so a symbol with value 100 and the plain number 100 both match 100, and the
// one added earlier wins. As in FindByName, no reference is added to the result.
RE_IResourceID* CResourceIDGroup::XGroup::FindByValue(int value) {
  THIS_GROUP
  for (POSITION pos = pThis->m_members.GetHeadPosition(); pos != nullptr;) {
    CResourceID* id = IdOf(pThis->m_members.GetNext(pos));
    if (id != nullptr && id->m_nValue == value) return id->Interface();
  }
  return nullptr;
}

RE_POSITION CResourceIDGroup::XGroup::GetHeadPosition() {
  THIS_GROUP
  return pThis->m_members.GetHeadPosition();
}

RE_IPropertyObject* CResourceIDGroup::XGroup::GetNext(RE_POSITION* position) {
  THIS_GROUP
  POSITION pos = static_cast<POSITION>(*position);
  // GetNext moves pos on, and the local copy is then written back for the caller. The position
  // passed in must not be NULL; NULL afterwards means that the last member was returned.
  auto* member = static_cast<RE_IPropertyObject*>(pThis->m_members.GetNext(pos));
  *position = pos;
  return member;
}

}  // namespace
}  // namespace tagbook

// The slot is written on both paths, so it must be a valid address, and it holds NULL when the
// allocation fails.
STDAPI RE_CreateResourceIDGroup(RE_IResourceIDGroup** group) {
  auto* made = new (std::nothrow) tagbook::CResourceIDGroup;
  *group = made != nullptr ? &made->m_xGroup : nullptr;
  return made != nullptr ? S_OK : E_OUTOFMEMORY;
}

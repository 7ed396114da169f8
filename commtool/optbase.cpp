// cOptManBase: the registered-option tree, value copies by kind and the subordinate managers.
#include <cstring>

#include "dbgutil.h"
#include "optman.h"

// Frees the entries that Register allocated, but not the values they point at, which belong to
// whoever registered them.
cOptionTree::~cOptionTree() {
  sOptionEntry* e = First();
  while (e) {
    // The successor has to be read while e is still linked; after Remove and MemFree its node can
    // no longer be followed.
    sOptionEntry* next = Next(e);
    Remove(&e->node);
    MemFree(e);
    e = next;
  }
  ResetNodes(m_root);
}

int cOptionTree::Compare(const sAvlNode* node, const void* key) const {
  // Ids compare as unsigned, and by tests rather than subtraction, so 0x80000001 sorts after
  // 0x00020005 instead of coming out negative.
  uint32_t a = reinterpret_cast<const sOptionEntry*>(node)->id, b = *static_cast<const uint32_t*>(key);
  return a < b ? -1 : a > b ? 1 : 0;
}

const void* cOptionTree::KeyOf(const sAvlNode* node) const { return &reinterpret_cast<const sOptionEntry*>(node)->id; }

cOptManBase::cOptManBase(iUnknown* outer) : m_changed(0), m_cursor(nullptr), m_outer(outer) {}

cOptManBase::~cOptManBase() {
  // Only the list nodes made by AddSubordinate are freed; the managers they point to are left
  // alone.
  while (sDListNode* n = m_subordinates.GetHead()) {
    m_subordinates.Remove(n);
    MemFree(n);
  }
}

// Keeps the pointer, not a copy, so the variable must outlive its registration. If allocation
// fails, nothing is registered and the caller is not told.
void cOptManBase::Register(uint32_t id, void* value, int32_t kind, int32_t extra) {
  sOptionEntry* e = static_cast<sOptionEntry*>(MemAllocZero(1, sizeof(sOptionEntry)));
  if (!e) return;
  e->id = id;
  e->value = value;
  e->extra = extra;
  e->kind = kind;
  e->state = 0;
  m_options.Insert(&e->node);
}

void cOptManBase::RegisterTextOption(uint32_t id, char* buffer, int32_t length) {
  CT_ASSERT(length != 0, "optbase.cpp", 150, nullptr);
  Register(id, buffer, kOptText, length);
}

// For an unknown id only kind is written, as 0; state and extra keep what the caller put there.
// Any of the three pointers may be null.
void* cOptManBase::GetOption(uint32_t optionId, int32_t* kind, int32_t* state, int32_t* extra) {
  sOptionEntry* e = m_options.FindEntry(optionId);
  if (!e) {
    if (kind) *kind = 0;
    return nullptr;
  }
  if (kind) *kind = e->kind;
  if (state) *state = e->state;
  if (extra) *extra = e->extra;
  return e->value;
}

int32_t cOptManBase::SetOptionState(uint32_t optionId, int32_t state) {
  sOptionEntry* e = m_options.FindEntry(optionId);
  if (!e) return 0;
  e->state = state;
  return 1;
}

// The source must hold a value of the entry's own kind, since nothing is converted here.
void cOptManBase::CopyValue(sOptionEntry& e, const void* source) {
  switch (e.kind) {
    case kOptInt:
    case kOptHex:
      memcpy(e.value, source, 4);
      break;
    case kOptShort:
      memcpy(e.value, source, 2);
      break;
    case kOptPoint:
      memcpy(e.value, source, 8);
      break;
    case kOptFont:
      *static_cast<cFontDesc*>(e.value) = *static_cast<const cFontDesc*>(source);
      break;
    case kOptString: {
      const cStr* s = static_cast<const cStr*>(source);
      static_cast<cStr*>(e.value)->Set(s->GetLength(), s->GetText());
      break;
    }
    case kOptText: {
      if (e.extra < 0) {
        AssertionFailed(nullptr, "reglist.cpp", 71);
        break;
      }
      if (e.extra == 0) break;
      char* buffer = static_cast<char*>(e.value);
      const char* text = static_cast<const char*>(source);
      if (buffer == text) break;
      // The length counts the terminator: with extra 128 at most 127 characters are copied and the
      // zero lands at index 127 or earlier.
      size_t n = strnlen(text, static_cast<size_t>(e.extra) - 1);
      memmove(buffer, text, n);
      buffer[n] = 0;
      break;
    }
    case kOptPath:
      *static_cast<cFilePath*>(e.value) = *static_cast<const cFilePath*>(source);
      break;
    default:
      AssertionFailed("Invalid option type", "reglist.cpp", 85);
      break;
  }
}

// With a value, stores it; with null, announces that the registered variable was already changed
// in place, and only this sets m_changed. Both ways then update the subordinates.
int32_t cOptManBase::SetOption(uint32_t optionId, const void* newValue) {
  int32_t kind = 0, state = 0, extra = -1;
  void* value = GetOption(optionId, &kind, &state, &extra);
  if (!value && kind == 0) return 0;
  sOptionEntry* e = m_options.FindEntry(optionId);
  if (newValue) {
    if (e && newValue != value) CopyValue(*e, newValue);
  } else {
    if (state == 0) AssertionFailed(nullptr, "optbase.cpp", 112);
    m_changed = 1;
  }
  for (sDListNode* n = m_subordinates.GetHead(); n; n = n->next) {
    m_cursor = reinterpret_cast<sManNode*>(n);
    // Hands down this manager's own storage, not newValue, so a subordinate receives a real value
    // even when newValue is null. One that lacks the id returns 0, which is ignored.
    m_cursor->manager->SetOption(optionId, value);
  }
  m_cursor = nullptr;
  return 1;
}

// Unlinks the first match only, so a manager added twice must be removed twice.
int32_t cOptManBase::RemoveSubordinate(iOptionManager* manager) {
  for (sDListNode* n = m_subordinates.GetHead(); n; n = n->next) {
    if (reinterpret_cast<sManNode*>(n)->manager != manager) continue;
    m_subordinates.Remove(n);
    MemFree(n);
    return 1;
  }
  return 0;
}

int32_t cOptManBase::AddSubordinate(iOptionManager* manager) {
  sManNode* node = static_cast<sManNode*>(MemAlloc(sizeof(sManNode)));
  if (!node) FatalAssertion("mannode", "manlist.cpp", 46);
  node->links.next = node->links.prev = nullptr;
  node->manager = manager;
  m_subordinates.AddTail(&node->links);
  return 1;
}

// One resource ID: its interface, its stream forms and the pool the objects come from.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "internal.h"
#include "sundries/blocks.h"

extern "C" {
const IID IID_RE_IResourceID = {0x8bd01460, 0xfdfd, 0x101a, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const IID IID_RE_IResourceIDDictionary = {0x44e090e0, 0xfe00, 0x101a, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const IID IID_RE_IResourceIDIterator = {0x2b064940, 0xdd42, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const IID IID_RE_IResourceIDNotify = {0x4d58a220, 0xb84b, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const IID IID_RE_ISourceFile = {0x16cfb000, 0xb11f, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const IID IID_RE_IResourceIDGroup = {0x373ba8a0, 0x3373, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
const IID IID_RE_IPropertyObject = {0xc1d31100, 0xfdff, 0x101a, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
}

namespace tagbook {

// The copy comes from CoTaskMemAlloc, so whoever receives it frees it with CoTaskMemFree. Null
// text gives an empty string; a null result means the allocation failed.
char* TaskCopy(const char* text) {
  if (text == nullptr) text = "";
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(CoTaskMemAlloc(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

BOOL WriteBytes(IStream* stream, const void* bytes, ULONG count) {
  if (count == 0) return TRUE;
  ULONG written = 0;
  return SUCCEEDED(stream->Write(bytes, count, &written)) && written == count;
}

// A stream may report success and still deliver fewer bytes, so the count is compared too.
BOOL ReadBytes(IStream* stream, void* bytes, ULONG count) {
  if (count == 0) return TRUE;
  ULONG got = 0;
  return SUCCEEDED(stream->Read(bytes, count, &got)) && got == count;
}

// Folds only the letters A to Z, whatever the locale; other bytes must match exactly. The end test
// follows the comparison, so a name that is merely the start of the other fails at its terminator.
bool SameNameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// Assembles the bytes lowest first, whatever the machine's byte order: 2C 01 00 00 gives 300. On
// failure the output is left alone.
bool ReadU32(IStream* stream, ULONG* value) {
  BYTE b[4];
  if (!ReadBytes(stream, b, 4)) return false;
  *value = static_cast<ULONG>(b[0]) | static_cast<ULONG>(b[1]) << 8 | static_cast<ULONG>(b[2]) << 16 |
           static_cast<ULONG>(b[3]) << 24;
  return true;
}

std::string DecimalText(LONG value) { return std::to_string(static_cast<long>(value)); }

std::string DefineLine(const char* name, LONG value) {
  int width = 50 - static_cast<int>(std::strlen(name));
  // A 10-character name leaves a field of 40, so the numbers line up at their right edge. From 51
  // characters on the difference is negative and a field of 5 is used instead.
  if (width < 0) width = 5;
  long shown = value;
  // Small negative values are shown in their unsigned 16-bit form, so -2 becomes 65534, while -1
  // stays as it is.
  if (shown < 0 && shown != -1) shown += 0x10000;
  // "#define %s %*ld": the number right-aligned in a field of `width` characters.
  std::string number = std::to_string(shown);
  std::string line = std::string("#define ") + name + " ";
  if (number.size() < static_cast<size_t>(width)) line.append(static_cast<size_t>(width) - number.size(), ' ');
  line += number;
  return line;
}

namespace {

void PutU32(BYTE* p, ULONG v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
}

// ---- The pool: blocks of 64 objects from the utilities' block chain, on a free list, all given
// back when none is alive ----
constexpr ULONG kBlockObjects = 64;
// A free slot's first bytes hold the pointer to the next free slot, so the free list needs no
// memory of its own. The live count decides when the whole chain can go.
struct Pool {
  RU_BLOCK* chain = nullptr;
  long blocks = 0;
  void* freeList = nullptr;
  long live = 0;
};
Pool& ThePool() {
  static Pool pool;
  return pool;
}
// Rounds the object size up to a multiple of the strictest standard alignment, so that consecutive
// slots stay as well aligned as the first. With 16-byte alignment, a size of 100 would take 112.
constexpr size_t kSlot = (sizeof(CResourceID) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                         alignof(std::max_align_t);

}  // namespace

void* CResourceID::operator new(size_t size) {
  Pool& pool = ThePool();
  if (size != sizeof(CResourceID)) return ::operator new(size);
  if (pool.freeList == nullptr) {
    RU_BLOCK* block = RU_AllocBlock(&pool.chain, kBlockObjects, static_cast<ULONG>(kSlot));
    if (block == nullptr) throw std::bad_alloc();
    ++pool.blocks;
    BYTE* data = static_cast<BYTE*>(RU_BlockData(block));
    // Threading the slots from 63 down to 0 leaves slot 0 at the head, so a new block is handed
    // out in address order.
    for (size_t i = kBlockObjects; i-- > 0;) {
      void* slot = data + i * kSlot;
      *static_cast<void**>(slot) = pool.freeList;
      pool.freeList = slot;
    }
  }
  void* slot = pool.freeList;
  pool.freeList = *static_cast<void**>(slot);
  ++pool.live;
  return slot;
}

void CResourceID::operator delete(void* p) {
  if (p == nullptr) return;
  Pool& pool = ThePool();
  *static_cast<void**>(p) = pool.freeList;
  pool.freeList = p;
  // The free list runs through the chain's own blocks, so its head must be cleared along with the
  // chain; otherwise the next allocation would follow a pointer into freed memory.
  if (--pool.live == 0) {
    RU_FreeBlockChain(pool.chain);
    pool.chain = nullptr;
    pool.blocks = 0;
    pool.freeList = nullptr;
  }
}

long CResourceID::LiveCount() { return ThePool().live; }
long CResourceID::PoolBlockCount() { return ThePool().blocks; }

BEGIN_INTERFACE_MAP(CResourceID, CCmdTarget)
  INTERFACE_PART(CResourceID, IID_RE_IResourceID, ID)
END_INTERFACE_MAP()

IMPLEMENT_INTERFACE_PART_UNKNOWN(CResourceID, ID)

CResourceID::CResourceID(ULONG kind, const char* name, LONG value) : m_nValue(value), m_nKind(kind) {
  // A number ID keeps no name even when one is passed.
  if (kind != RE_IDKIND_NUMBER && name != nullptr) {
    m_pszName = new char[std::strlen(name) + 1];
    std::strcpy(m_pszName, name);
  }
  // A string ID starts with the value 0, whatever was passed, because EqualTo matches it by name
  // alone.
  if (kind == RE_IDKIND_STRING) m_nValue = 0;
}

CResourceID::~CResourceID() {
  // The owner is told first, while the name and value are still intact.
  if (m_pOwner != nullptr) m_pOwner->Remove(this);
  if (m_pSourceFile != nullptr) m_pSourceFile->Release();
  delete[] m_pszName;
}

// Steps back from the embedded interface member to the object around it. This holds only for an
// interface that belongs to a CResourceID; any other implementation would give a wrong address.
CResourceID* CResourceID::From(RE_IResourceID* id) {
  if (id == nullptr) return nullptr;
  AFX_PRIVATE_OFFSET_BEGIN
  return reinterpret_cast<CResourceID*>(reinterpret_cast<BYTE*>(id) - offsetof(CResourceID, m_xID));
  AFX_PRIVATE_OFFSET_END
}

// Setting the flag also marks the owner modified. Clearing it leaves the owner's flag alone, since
// one clean ID says nothing about the others.
void CResourceID::MarkDirty(BOOL dirty) {
  m_bDirty = dirty;
  if (dirty && m_pOwner != nullptr) m_pOwner->m_bModified = TRUE;
}

// The owner hears of the new value before it is stored, so during ValueChanging the ID still holds
// the old one.
void CResourceID::SetValueNow(LONG value) {
  if (m_pOwner != nullptr) m_pOwner->ValueChanging(this, value);
  m_nValue = value;
  MarkDirty(TRUE);
}

void CResourceID::SetNameNow(const char* name) {
  if (name == nullptr) name = "";
  if (m_pOwner != nullptr) m_pOwner->NameChanging(this, name);
  // The copy is made before the old buffer is freed because name may point into that buffer, and
  // if new throws, the old name stays in place.
  char* copy = new char[std::strlen(name) + 1];
  std::strcpy(copy, name);
  delete[] m_pszName;
  m_pszName = copy;
  MarkDirty(TRUE);
}

void CResourceID::SetSourceFileNow(RE_ISourceFile* file) { Hold(m_pSourceFile, file); }

// The kind decides what counts: symbols need both value and name, strings only the name, numbers
// only the value. Two string IDs with different values therefore still match.
bool CResourceID::EqualTo(const RE_IDINFO& info) const {
  if (info.kind != m_nKind) return false;
  const char* other = info.name != nullptr ? info.name : "";
  switch (m_nKind) {
    case RE_IDKIND_SYMBOL: return info.value == m_nValue && SameNameNoCase(Name(), other);
    case RE_IDKIND_STRING: return SameNameNoCase(Name(), other);
    default: return info.value == m_nValue;
  }
}

#define THIS_ID METHOD_PROLOGUE(CResourceID, ID)

BOOL CResourceID::XID::IsUsed() {
  THIS_ID
  return pThis->m_users.IsEmpty() ? FALSE : TRUE;
}

RE_IResourceIDDictionary* CResourceID::XID::GetDictionary() {
  THIS_ID
  return pThis->m_pOwner != nullptr ? pThis->m_pOwner->Interface() : nullptr;
}

HRESULT CResourceID::XID::GetName(char** name) {
  THIS_ID
  *name = TaskCopy(pThis->m_nKind == RE_IDKIND_NUMBER ? "" : pThis->Name());
  return S_OK;
}

HRESULT CResourceID::XID::GetDisplayText(char** text) {
  THIS_ID
  std::string shown;
  // The quotes set a string ID apart from a symbol with the same name: "MAIN" against MAIN.
  if (pThis->m_nKind == RE_IDKIND_SYMBOL) shown = pThis->Name();
  else if (pThis->m_nKind == RE_IDKIND_STRING) shown = std::string("\"") + pThis->Name() + "\"";
  else shown = DecimalText(pThis->m_nValue);
  *text = TaskCopy(shown.c_str());
  return S_OK;
}

LONG CResourceID::XID::GetValue() {
  THIS_ID
  return pThis->m_nValue;
}

BOOL CResourceID::XID::GetAutoRelease() {
  THIS_ID
  return pThis->m_bAutoRelease;
}

ULONG CResourceID::XID::GetKind() {
  THIS_ID
  return pThis->m_nKind;
}

HRESULT CResourceID::XID::SetValue(LONG value) {
  THIS_ID
  pThis->SetValueNow(value);
  return S_OK;
}

HRESULT CResourceID::XID::SetName(const char* name) {
  THIS_ID
  pThis->SetNameNow(name);
  return S_OK;
}

// Turning this on for an ID without users releases nothing at that moment; the flag is acted on
// only when RemoveUser takes off the last user.
HRESULT CResourceID::XID::SetAutoRelease(BOOL autoRelease) {
  THIS_ID
  pThis->m_bAutoRelease = autoRelease;
  return S_OK;
}

HRESULT CResourceID::XID::WriteNameOrOrdinal(IStream* stream) {
  THIS_ID
  if (pThis->m_nKind == RE_IDKIND_STRING) {
    const char* name = pThis->Name();
    return WriteBytes(stream, name, static_cast<ULONG>(std::strlen(name) + 1)) ? S_OK : STG_E_WRITEFAULT;
  }
  // Symbols and numbers are both written as 0xFF and the low 16 bits of the value, low byte first:
  // 0x1234 gives FF 34 12.
  BYTE bytes[3] = {0xFF, static_cast<BYTE>(pThis->m_nValue), static_cast<BYTE>(pThis->m_nValue >> 8)};
  return WriteBytes(stream, bytes, 3) ? S_OK : STG_E_WRITEFAULT;
}

HRESULT CResourceID::XID::WriteText(IStream* stream) {
  THIS_ID
  std::string text = pThis->m_nKind == RE_IDKIND_NUMBER ? DecimalText(pThis->m_nValue) : std::string(pThis->Name());
  return WriteBytes(stream, text.data(), static_cast<ULONG>(text.size())) ? S_OK : STG_E_WRITEFAULT;
}

HRESULT CResourceID::XID::WriteDefine(IStream* stream) {
  THIS_ID
  if (pThis->m_nKind != RE_IDKIND_SYMBOL) return S_OK;
  // DefineLine adds no line break, so separating the lines is left to the caller.
  std::string line = DefineLine(pThis->Name(), pThis->m_nValue);
  return WriteBytes(stream, line.data(), static_cast<ULONG>(line.size())) ? S_OK : STG_E_WRITEFAULT;
}

HRESULT CResourceID::XID::WriteIDInfo(IStream* stream) {
  THIS_ID
  RE_IDINFO info{pThis->m_nKind, pThis->m_pszName, pThis->m_nValue};
  // The record only borrows the name for this call, so it must not be passed to RE_FreeIDInfo.
  return RE_WriteIDInfo(stream, &info);
}

// Earlier contents of info are overwritten without being freed, so pass an empty record. The name
// is a copy that the caller gives back with RE_FreeIDInfo.
HRESULT CResourceID::XID::GetIDInfo(RE_IDINFO* info) {
  THIS_ID
  RE_InitIDInfo(info);
  info->kind = pThis->m_nKind;
  if (pThis->m_pszName != nullptr) info->name = TaskCopy(pThis->m_pszName);
  info->value = pThis->m_nValue;
  return S_OK;
}

HRESULT CResourceID::XID::AddUser(RE_IPropertyObject* user) {
  THIS_ID
  pThis->m_users.AddTail(user);
  return S_OK;
}

HRESULT CResourceID::XID::RemoveUser(RE_IPropertyObject* user) {
  THIS_ID
  POSITION pos = pThis->m_users.Find(user);
  if (pos == nullptr) return S_OK;
  pThis->m_users.RemoveAt(pos);
  // The release may destroy the object, so nothing may touch pThis after it. A user that was added
  // twice must also be removed twice before the list counts as empty.
  if (pThis->m_users.IsEmpty() && pThis->m_bAutoRelease) pThis->ExternalRelease();
  return S_OK;
}

int CResourceID::XID::GetUserCount() {
  THIS_ID
  return pThis->m_users.GetCount();
}

RE_POSITION CResourceID::XID::GetFirstUserPosition() {
  THIS_ID
  return pThis->m_users.GetHeadPosition();
}

// The position must not be null on entry. It moves past the returned user and becomes null after
// the last one, which ends the walk.
RE_IPropertyObject* CResourceID::XID::GetNextUser(RE_POSITION* position) {
  THIS_ID
  POSITION pos = static_cast<POSITION>(*position);
  auto* user = static_cast<RE_IPropertyObject*>(pThis->m_users.GetNext(pos));
  *position = pos;
  return user;
}

// S_FALSE is itself a success code, so compare the result with S_OK; SUCCEEDED is true either way.
// The same goes for IsReadOnly, IsPredefined and IsDirty.
HRESULT CResourceID::XID::IsEqualToInfo(const RE_IDINFO* info) {
  THIS_ID
  return pThis->EqualTo(*info) ? S_OK : S_FALSE;
}

HRESULT CResourceID::XID::IsReadOnly() {
  THIS_ID
  return pThis->m_bReadOnly ? S_OK : S_FALSE;
}

HRESULT CResourceID::XID::SetReadOnly(BOOL readOnly) {
  THIS_ID
  pThis->m_bReadOnly = readOnly;
  return S_OK;
}

HRESULT CResourceID::XID::IsPredefined() {
  THIS_ID
  return pThis->m_bPredefined ? S_OK : S_FALSE;
}

HRESULT CResourceID::XID::SetPredefined(BOOL predefined) {
  THIS_ID
  pThis->m_bPredefined = predefined;
  return S_OK;
}

// The pointer comes without an added reference, so a caller that keeps it must add its own.
RE_ISourceFile* CResourceID::XID::GetSourceFile() {
  THIS_ID
  return pThis->m_pSourceFile;
}

void CResourceID::XID::SetSourceFile(RE_ISourceFile* file) {
  THIS_ID
  pThis->SetSourceFileNow(file);
}

int CResourceID::XID::GetSourcePosition(int* start, int* end) {
  THIS_ID
  *start = pThis->m_nSourceStart;
  *end = pThis->m_nSourceEnd;
  return *start;
}

void CResourceID::XID::SetSourcePosition(int start, int end) {
  THIS_ID
  pThis->m_nSourceStart = start;
  pThis->m_nSourceEnd = end;
}

HRESULT CResourceID::XID::IsDirty() {
  THIS_ID
  return pThis->m_bDirty ? S_OK : S_FALSE;
}

HRESULT CResourceID::XID::SetDirty(BOOL dirty) {
  THIS_ID
  pThis->MarkDirty(dirty);
  return S_OK;
}

HRESULT CResourceID::XID::FormatValue(char* buffer, int length) {
  THIS_ID
  if (buffer == nullptr || length < 1) return E_INVALIDARG;
  std::string text = DecimalText(pThis->m_nValue);
  // One byte is kept for the terminator and longer text is cut: 12345 with a length of 4 gives
  // 123.
  size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return S_OK;
}

}  // namespace tagbook

using tagbook::ReadBytes;
using tagbook::WriteBytes;

// ---- The record's helpers ----
STDAPI RE_InitIDInfo(RE_IDINFO* info) {
  info->kind = RE_IDKIND_NUMBER;
  info->name = nullptr;
  info->value = -1;
  return S_OK;
}

// The name must have come from CoTaskMemAlloc. The reset clears the pointer, so a second call
// frees nothing.
STDAPI RE_FreeIDInfo(RE_IDINFO* info) {
  if (info->name != nullptr) CoTaskMemFree(info->name);
  return RE_InitIDInfo(info);
}

STDAPI RE_WriteIDInfo(IStream* stream, const RE_IDINFO* info) {
  // Zeroing the record pads the name field and supplies its terminator, since at most
  // RE_IDINFO_NAME_FIELD - 1 bytes are copied and longer names are cut. The kind sits at offset 0,
  // the name at 4 and the value right after the name field.
  BYTE record[RE_IDINFO_RECORD_SIZE] = {};
  tagbook::PutU32(record, info->kind);
  if (info->name != nullptr) {
    size_t n = std::min(std::strlen(info->name), static_cast<size_t>(RE_IDINFO_NAME_FIELD - 1));
    std::memcpy(record + 4, info->name, n);
  }
  tagbook::PutU32(record + 4 + RE_IDINFO_NAME_FIELD, static_cast<ULONG>(info->value));
  return WriteBytes(stream, record, sizeof record) ? S_OK : STG_E_WRITEFAULT;
}

STDAPI RE_ReadIDInfo(IStream* stream, RE_IDINFO* info) {
  BYTE record[RE_IDINFO_RECORD_SIZE];
  // Resetting first leaves info in a defined state if the read fails. A name it held before is not
  // freed here.
  RE_InitIDInfo(info);
  if (!ReadBytes(stream, record, sizeof record)) return STG_E_READFAULT;
  auto u32 = [&](size_t at) {
    return static_cast<ULONG>(record[at]) | static_cast<ULONG>(record[at + 1]) << 8 |
           static_cast<ULONG>(record[at + 2]) << 16 | static_cast<ULONG>(record[at + 3]) << 24;
  };
  info->kind = u32(0);
  char name[RE_IDINFO_NAME_FIELD];
  std::memcpy(name, record + 4, RE_IDINFO_NAME_FIELD);
  name[RE_IDINFO_NAME_FIELD - 1] = '\0';  // a field without its terminator is cut, never overrun
  // A record written with a null name comes back with an empty one, not with null.
  info->name = tagbook::TaskCopy(name);
  info->value = static_cast<LONG>(u32(4 + RE_IDINFO_NAME_FIELD));
  return S_OK;
}

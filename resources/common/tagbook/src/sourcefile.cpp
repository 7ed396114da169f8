// The header files symbols are defined in, and the list of one document's headers with its saved
// form.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "internal.h"

extern "C" {
const IID IID_RE_ISourceFileList = {0xf97cdcc0, 0xb11f, 0x101b, {0xaf, 0xe9, 0x04, 0x02, 0x1c, 0x00, 0x70, 0x02}};
}

namespace tagbook {
namespace {

// The list pointer is a plain back pointer without a reference. The destructor uses it to take the
// file off its list, so it must be null or point to a live list when the last reference goes.
class CSourceFile : public CCmdTarget {
 public:
  RE_ISourceFileList* m_pList = nullptr;
  BOOL m_bReadOnly = FALSE;
  BOOL m_bUserFlag = FALSE;
  std::string m_name;

  ~CSourceFile() override {
    if (m_pList != nullptr) m_pList->Remove(&m_xFile);
  }

  BEGIN_INTERFACE_PART(File, RE_ISourceFile)
    HRESULT STDMETHODCALLTYPE GetFileName(char** name) override;
    BOOL STDMETHODCALLTYPE IsReadOnly() override;
    BOOL STDMETHODCALLTYPE GetUserFlag() override;
    void STDMETHODCALLTYPE SetFileName(const char* name) override;
    BOOL STDMETHODCALLTYPE SetReadOnly(BOOL readOnly) override;
    BOOL STDMETHODCALLTYPE SetUserFlag(BOOL flag) override;
  END_INTERFACE_PART(File)
  DECLARE_INTERFACE_MAP()
};

BEGIN_INTERFACE_MAP(CSourceFile, CCmdTarget)
  INTERFACE_PART(CSourceFile, IID_RE_ISourceFile, File)
END_INTERFACE_MAP()
IMPLEMENT_INTERFACE_PART_UNKNOWN(CSourceFile, File)

#define THIS_FILE_ METHOD_PROLOGUE(CSourceFile, File)
HRESULT CSourceFile::XFile::GetFileName(char** name) {
  THIS_FILE_
  *name = TaskCopy(pThis->m_name.c_str());
  return S_OK;
}
BOOL CSourceFile::XFile::IsReadOnly() {
  THIS_FILE_
  return pThis->m_bReadOnly;
}
BOOL CSourceFile::XFile::GetUserFlag() {
  THIS_FILE_
  return pThis->m_bUserFlag;
}
void CSourceFile::XFile::SetFileName(const char* name) {
  THIS_FILE_
  pThis->m_name = name != nullptr ? name : "";
}
// The result is the new state, not the previous one; SetUserFlag does the same.
BOOL CSourceFile::XFile::SetReadOnly(BOOL readOnly) {
  THIS_FILE_
  return pThis->m_bReadOnly = readOnly;
}
BOOL CSourceFile::XFile::SetUserFlag(BOOL flag) {
  THIS_FILE_
  return pThis->m_bUserFlag = flag;
}

// The list stores interface pointers without adding references; the reference a file is created
// with is the one ReleaseAll gives back. Listed files point back here, so ReleaseAll has to run
// before the list itself goes. The order of adding is kept, and Save, IndexOf and GetAt follow it.
class CSourceFileList : public CCmdTarget {
 public:
  CPtrList m_files{10};

  BEGIN_INTERFACE_PART(List, RE_ISourceFileList)
    HRESULT STDMETHODCALLTYPE Add(RE_ISourceFile* file) override;
    HRESULT STDMETHODCALLTYPE Remove(RE_ISourceFile* file) override;
    HRESULT STDMETHODCALLTYPE ChooseFile(RE_ISourceFile** file, UINT messageId) override;
    BOOL STDMETHODCALLTYPE IsEmpty() override;
    int STDMETHODCALLTYPE GetCount() override;
    HRESULT STDMETHODCALLTYPE ReleaseAll() override;
    RE_POSITION STDMETHODCALLTYPE GetHeadPosition() override;
    RE_ISourceFile* STDMETHODCALLTYPE GetNext(RE_POSITION* position) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE IndexOf(RE_ISourceFile* file, int* index) override;
    HRESULT STDMETHODCALLTYPE GetAt(RE_ISourceFile** file, int index) override;
  END_INTERFACE_PART(List)
  DECLARE_INTERFACE_MAP()
};

BEGIN_INTERFACE_MAP(CSourceFileList, CCmdTarget)
  INTERFACE_PART(CSourceFileList, IID_RE_ISourceFileList, List)
END_INTERFACE_MAP()
IMPLEMENT_INTERFACE_PART_UNKNOWN(CSourceFileList, List)

#define THIS_LIST METHOD_PROLOGUE(CSourceFileList, List)
HRESULT CSourceFileList::XList::Add(RE_ISourceFile* file) {
  // The file's back pointer is not set here. RE_CreateSourceFile sets it, and only with it does a
  // file remove itself on destruction.
  THIS_LIST
  pThis->m_files.AddTail(file);
  return S_OK;
}
HRESULT CSourceFileList::XList::Remove(RE_ISourceFile* file) {
  THIS_LIST
  if (POSITION pos = pThis->m_files.Find(file)) pThis->m_files.RemoveAt(pos);
  return S_OK;
}
HRESULT CSourceFileList::XList::ChooseFile(RE_ISourceFile** file, UINT messageId) {
  THIS_LIST
  *file = nullptr;
  // An empty list yields null with S_OK, a single file is taken without asking, and only two or
  // more lead to RunChooseFile.
  if (pThis->m_files.GetCount() == 1) *file = static_cast<RE_ISourceFile*>(pThis->m_files.GetHead());
  if (pThis->m_files.GetCount() > 1) *file = RunChooseFile(&pThis->m_xList, messageId);
  return S_OK;
}
BOOL CSourceFileList::XList::IsEmpty() {
  THIS_LIST
  return pThis->m_files.IsEmpty();
}
int CSourceFileList::XList::GetCount() {
  THIS_LIST
  return pThis->m_files.GetCount();
}
HRESULT CSourceFileList::XList::ReleaseAll() {
  THIS_LIST
  std::vector<RE_ISourceFile*> files;
  for (POSITION pos = pThis->m_files.GetHeadPosition(); pos != nullptr;)
    files.push_back(static_cast<RE_ISourceFile*>(pThis->m_files.GetNext(pos)));
  // The list is emptied and each back pointer cleared before that file is released, because its
  // destructor would otherwise call Remove on this list in the middle of the work. The local copy
  // keeps the pointers for the loop below.
  pThis->m_files.RemoveAll();
  for (RE_ISourceFile* file : files) {
    // The cast needs each entry to be the m_xFile member of a CSourceFile, so files of another
    // class must not be added.
    AFX_PRIVATE_OFFSET_BEGIN
    reinterpret_cast<CSourceFile*>(reinterpret_cast<BYTE*>(file) - offsetof(CSourceFile, m_xFile))->m_pList = nullptr;
    AFX_PRIVATE_OFFSET_END
    file->Release();
  }
  return S_OK;
}
RE_POSITION CSourceFileList::XList::GetHeadPosition() {
  THIS_LIST
  return pThis->m_files.GetHeadPosition();
}
// The position must not be null on entry; it becomes null once the last file has been returned.
RE_ISourceFile* CSourceFileList::XList::GetNext(RE_POSITION* position) {
  THIS_LIST
  POSITION pos = static_cast<POSITION>(*position);
  auto* file = static_cast<RE_ISourceFile*>(pThis->m_files.GetNext(pos));
  *position = pos;
  return file;
}
HRESULT CSourceFileList::XList::Save(IStream* stream) {
  THIS_LIST
  std::vector<BYTE> out;
  // Writes the low byte first, which is the order ReadU32 expects in Load.
  auto u32 = [&](ULONG v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  u32(static_cast<ULONG>(pThis->m_files.GetCount()));
  for (POSITION pos = pThis->m_files.GetHeadPosition(); pos != nullptr;) {
    auto* file = static_cast<RE_ISourceFile*>(pThis->m_files.GetNext(pos));
    char* name = nullptr;
    file->GetFileName(&name);
    size_t n = std::strlen(name);
    // The length prefix grows with the name: 20 is the single byte 14, 300 is FF 2C 01, and from
    // 0xFFFE on FF FF FF is followed by four bytes. Load tells the forms apart by these markers,
    // so both sides must change together.
    if (n < 255) {
      out.push_back(static_cast<BYTE>(n));
    } else if (n < 0xFFFE) {
      out.push_back(0xFF);
      out.push_back(static_cast<BYTE>(n));
      out.push_back(static_cast<BYTE>(n >> 8));
    } else {
      out.insert(out.end(), {0xFF, 0xFF, 0xFF});
      u32(static_cast<ULONG>(n));
    }
    out.insert(out.end(), name, name + n);
    CoTaskMemFree(name);
    // The user flag goes before the read-only flag; Load picks them up as flags[0] and flags[1].
    out.push_back(file->GetUserFlag() ? 1 : 0);
    out.push_back(file->IsReadOnly() ? 1 : 0);
  }
  return WriteBytes(stream, out.data(), static_cast<ULONG>(out.size())) ? S_OK : E_FAIL;
}
// Files are added to whatever the list already holds. When the stream ends early the result is
// E_FAIL, and the files read up to then stay in the list.
HRESULT CSourceFileList::XList::Load(IStream* stream) {
  auto u32 = [stream](ULONG* v) { return ReadU32(stream, v); };
  ULONG count = 0;
  if (!u32(&count)) return E_FAIL;
  for (ULONG i = 0; i < count; ++i) {
    BYTE first = 0;
    if (!ReadBytes(stream, &first, 1)) return E_FAIL;
    ULONG length = first;
    // A first byte of FF only announces a wider length. After it, 2C 01 gives 300, while 0xFFFF
    // means that four more bytes hold the real length.
    if (first == 0xFF) {
      BYTE two[2];
      if (!ReadBytes(stream, two, 2)) return E_FAIL;
      length = static_cast<ULONG>(two[0] | two[1] << 8);
      if (length == 0xFFFF && !u32(&length)) return E_FAIL;
    }
    std::string name;
    // Read in pieces so that a damaged length cannot ask for a huge block at once.
    while (name.size() < length) {
      char piece[512];
      // A name of 700 bytes is read as 512 and then 188.
      ULONG want = std::min<ULONG>(sizeof piece, length - static_cast<ULONG>(name.size()));
      if (!ReadBytes(stream, piece, want)) return E_FAIL;
      name.append(piece, want);
    }
    BYTE flags[2];
    if (!ReadBytes(stream, flags, 2)) return E_FAIL;
    RE_ISourceFile* file = nullptr;
    // The new file is put on this list by the call, so the local pointer is not needed afterwards.
    // Its creation reference stays in place until ReleaseAll.
    RE_CreateSourceFile(this, name.c_str(), flags[1] != 0, flags[0] != 0, &file);
  }
  return S_OK;
}
HRESULT CSourceFileList::XList::IndexOf(RE_ISourceFile* file, int* index) {
  THIS_LIST
  int i = 0;
  for (POSITION pos = pThis->m_files.GetHeadPosition(); pos != nullptr; ++i) {
    // Interface pointers are compared, so two files with the same name remain distinct.
    if (pThis->m_files.GetNext(pos) == file) {
      *index = i;
      return S_OK;
    }
  }
  *index = -1;
  return E_FAIL;
}
HRESULT CSourceFileList::XList::GetAt(RE_ISourceFile** file, int index) {
  THIS_LIST
  *file = nullptr;
  // An index outside the list gives null and still returns S_OK, so callers must look at the
  // pointer.
  if (index >= 0 && index < pThis->m_files.GetCount())
    *file = static_cast<RE_ISourceFile*>(pThis->m_files.GetAt(pThis->m_files.FindIndex(index)));
  return S_OK;
}

}  // namespace
}  // namespace tagbook

STDAPI RE_CreateSourceFileList(RE_ISourceFileList** list) {
  auto* made = new (std::nothrow) tagbook::CSourceFileList;
  *list = made != nullptr ? &made->m_xList : nullptr;
  return made != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDAPI RE_CreateSourceFile(RE_ISourceFileList* list, const char* name, BOOL readOnly, BOOL userFlag, RE_ISourceFile** file) {
  auto* made = new (std::nothrow) tagbook::CSourceFile;
  if (made == nullptr) {
    *file = nullptr;
    return E_OUTOFMEMORY;
  }
  // The fields are filled before Add, so the list receives a finished file. With a null list the
  // file stands alone and the caller holds its only reference.
  made->m_name = name != nullptr ? name : "";
  made->m_bReadOnly = readOnly;
  made->m_bUserFlag = userFlag;
  made->m_pList = list;
  if (list != nullptr) list->Add(&made->m_xFile);
  *file = &made->m_xFile;
  return S_OK;
}

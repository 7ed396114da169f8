// Byte arrays under storages and memory streams: lock bytes over a file and over global memory,
// and streams over global memory.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "lockbytes.h"
#include "pf/com.h"

namespace pf::com {

// Our own lock bytes and memory streams answer this interface with themselves, so that
// GetHGlobalFrom* can tell them from an outside object.
const IID kIID_PfGlobalBlock = {0x7F3A0C11, 0x51D2, 0x4C1E, {0x9B, 0x21, 0x6E, 0x4A, 0x11, 0x80, 0x0D, 0x01}};

// A Win32 code below 0x10000 goes into the low word of 0x80030000, the range of storage failures:
// ERROR_ACCESS_DENIED (5) becomes 0x80030005, which is STG_E_ACCESSDENIED. Zero becomes
// STG_E_UNKNOWN, so a caller that has already failed cannot return success by mistake.
HRESULT FromWin32(DWORD error) {
  if (error == 0) return STG_E_UNKNOWN;
  if (error < 0x10000) return HRESULT(0x80030000u | error);
  return STG_E_UNKNOWN;
}

namespace {

// Lock bytes over a file handle this object owns. Each read and write first moves the file pointer
// to its own offset, so no call depends on where an earlier one left it.
class FileLockBytes final : public pf::com::RefCounted<ILockBytes> {
 public:
  FileLockBytes(HANDLE file, std::string path, bool deleteOnRelease)
      : file_(file), path_(std::move(path)), delete_(deleteOnRelease) {}
  ~FileLockBytes() {
    // The handle is closed first, because a file still open without delete sharing cannot be
    // deleted.
    CloseHandle(file_);
    if (delete_) DeleteFileA(path_.c_str());
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return pf::com::Answer(this, riid, ppv, {&IID_ILockBytes});
  }
  HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER at, void* pv, ULONG cb, ULONG* read) override {
    if (read) *read = 0;
    if (!Seek(at.QuadPart)) return STG_E_READFAULT;
    DWORD n = 0;
    // Reading at or past the end of the file is no error: on a synchronous handle ReadFile
    // succeeds with n = 0, and the caller gets S_OK with a short count.
    if (!ReadFile(file_, pv, cb, &n, nullptr)) return STG_E_READFAULT;
    if (read) *read = n;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER at, const void* pv, ULONG cb, ULONG* written) override {
    if (written) *written = 0;
    if (!Seek(at.QuadPart)) return STG_E_WRITEFAULT;
    DWORD n = 0;
    if (!WriteFile(file_, pv, cb, &n, nullptr)) return FromWin32(GetLastError());
    if (written) *written = n;
    // A short write that WriteFile reports as success still fails here; `written` already holds
    // the bytes that did go in.
    return n == cb ? S_OK : STG_E_MEDIUMFULL;
  }
  HRESULT STDMETHODCALLTYPE Flush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER cb) override {
    LARGE_INTEGER size;
    if (GetFileSizeEx(file_, &size) && uint64_t(size.QuadPart) == cb.QuadPart) return S_OK;
    // SetEndOfFile cuts or extends the file at the file pointer, so the seek has to come first.
    if (!Seek(cb.QuadPart) || !SetEndOfFile(file_)) return FromWin32(GetLastError());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD flag) override {
    if (!st) return STG_E_INVALIDPOINTER;
    std::memset(st, 0, sizeof *st);
    st->type = STGTY_LOCKBYTES;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size)) return STG_E_READFAULT;
    st->cbSize.QuadPart = uint64_t(size.QuadPart);
    // The name is task memory that passes to the caller. With STATFLAG_NONAME the pointer stays
    // null from the memset.
    if (!(flag & STATFLAG_NONAME)) st->pwcsName = TaskString(path_);
    return S_OK;
  }

 private:
  bool Seek(uint64_t at) {
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(at);
    return SetFilePointerEx(file_, to, nullptr, FILE_BEGIN);
  }
  HANDLE file_;
  std::string path_;
  bool delete_;
};

// A block of global memory shared by the objects over it, with its own size (the block itself may
// be larger).
struct GlobalBlock {
  // Reserve may replace this handle, so code should read it from here each time instead of keeping
  // a copy.
  HGLOBAL h = nullptr;
  // The end of the data as readers see it. Reserve has to succeed before this grows, so that it
  // stays within GlobalSize(h).
  uint64_t size = 0;
  bool deleteOnRelease = false;
  // Starts at 1 for the first object over the block. GlobalStream::Clone adds one for each further
  // stream, and each object's destructor gives one back.
  std::atomic<int> refs{1};
  void Hold() { ++refs; }
  void Drop() {
    if (--refs == 0) {
      // Without deleteOnRelease the memory outlives the block and remains the caller's to free.
      if (deleteOnRelease && h) GlobalFree(h);
      delete this;
    }
  }
  // Makes room for `need` bytes without touching `size`. An inexact request at least doubles the
  // block, so many small appends cause few reallocations: with 100 bytes held, a need of 101 gives
  // 200 and a need of 500 gives 500. An exact request gives the size asked for, and may shrink the
  // block.
  HRESULT Reserve(uint64_t need, bool exact) {
    if (need > 0x7FFFFFFFull) return STG_E_MEDIUMFULL;
    SIZE_T have = GlobalSize(h);
    if (!exact && have >= need) return S_OK;
    SIZE_T want = exact ? SIZE_T(need) : std::max<SIZE_T>(SIZE_T(need), have * 2);
    if (want == have) return S_OK;
    // A request for 0 bytes becomes 1, which keeps memory behind the handle when the data is
    // emptied.
    HGLOBAL n = GlobalReAlloc(h, want ? want : 1, GMEM_MOVEABLE);
    // A failed reallocation leaves the old block as it was, so `h` is replaced only after this
    // test.
    if (!n) return E_OUTOFMEMORY;
    h = n;
    return S_OK;
  }
  HRESULT ReadAt(uint64_t at, void* pv, ULONG cb, ULONG* read) {
    // With size 100, a read of 20 bytes at 90 gets 10. The test of `at` against `size` comes first
    // because size - at would wrap for a position past the end.
    ULONG n = at >= size ? 0 : ULONG(std::min<uint64_t>(cb, size - at));
    if (n) {
      auto* p = static_cast<uint8_t*>(GlobalLock(h));
      if (!p) return E_HANDLE;
      std::memcpy(pv, p + at, n);
      GlobalUnlock(h);
    }
    if (read) *read = n;
    return S_OK;
  }
  HRESULT WriteAt(uint64_t at, const void* pv, ULONG cb, ULONG* written) {
    if (written) *written = 0;
    if (cb == 0) return S_OK;
    uint64_t end = at + cb;
    if (end > size) {
      HRESULT hr = Reserve(end, false);
      if (FAILED(hr)) return hr;
      // A write beyond the end leaves a gap that must read as zeros, since reallocated memory
      // holds arbitrary bytes. With size 10, writing 4 bytes at 20 clears bytes 10 to 19 and makes
      // the size 24.
      if (at > size) Zero(size, at);
      size = end;
    }
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    if (!p) return E_HANDLE;
    std::memcpy(p + at, pv, cb);
    GlobalUnlock(h);
    if (written) *written = cb;
    return S_OK;
  }
  HRESULT SetSize(uint64_t n) {
    // Shrinking, or growing past the block, reallocates to exactly n; growth within the block
    // needs no reallocation. With 10 bytes used of 40, n = 30 just clears bytes 10 to 29, while n
    // = 50 or n = 5 resizes the block.
    HRESULT hr = Reserve(n, n < size || GlobalSize(h) < n);
    if (FAILED(hr)) return hr;
    if (n > size) Zero(size, n);
    size = n;
    return S_OK;
  }
  void Zero(uint64_t from, uint64_t to) {
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    if (p) std::memset(p + from, 0, size_t(to - from));
    GlobalUnlock(h);
  }
};

// Wraps the caller's memory, or allocates an empty movable block when `h` is null. The result
// carries one reference, which the object built over it takes over. Null means the allocation
// failed.
GlobalBlock* NewBlock(HGLOBAL h, BOOL deleteOnRelease) {
  auto* b = new GlobalBlock;
  if (!h) {
    h = GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD, 0);
    if (!h) {
      delete b;
      return nullptr;
    }
    b->size = 0;
  } else {
    // The whole allocation counts as data, and GlobalSize may be larger than the size first asked
    // for.
    b->size = GlobalSize(h);
  }
  b->h = h;
  b->deleteOnRelease = deleteOnRelease != FALSE;
  return b;
}

// Lock bytes that pass reads, writes and resizing to a GlobalBlock, holding one reference to it
// until destroyed.
class GlobalLockBytes final : public pf::com::RefCounted<ILockBytes> {
 public:
  explicit GlobalLockBytes(GlobalBlock* b) : b_(b) {}
  ~GlobalLockBytes() { b_->Drop(); }
  HGLOBAL Handle() const { return b_->h; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, kIID_PfGlobalBlock)) {
      *ppv = this;  // no reference: an answer for GetHGlobalFromILockBytes only
      return S_OK;
    }
    return pf::com::Answer(this, riid, ppv, {&IID_ILockBytes});
  }
  HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER at, void* pv, ULONG cb, ULONG* read) override {
    return b_->ReadAt(at.QuadPart, pv, cb, read);
  }
  HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER at, const void* pv, ULONG cb, ULONG* written) override {
    return b_->WriteAt(at.QuadPart, pv, cb, written);
  }
  HRESULT STDMETHODCALLTYPE Flush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER cb) override { return b_->SetSize(cb.QuadPart); }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD) override {
    if (!st) return STG_E_INVALIDPOINTER;
    std::memset(st, 0, sizeof *st);
    st->type = STGTY_LOCKBYTES;
    st->cbSize.QuadPart = b_->size;
    return S_OK;
  }

 private:
  GlobalBlock* b_;
};

// A stream over a GlobalBlock. The bytes and their size are in the block, shared with clones; the
// position belongs to each stream.
class GlobalStream final : public pf::com::RefCounted<IStream> {
 public:
  explicit GlobalStream(GlobalBlock* b) : b_(b) {}
  ~GlobalStream() { b_->Drop(); }
  HGLOBAL Handle() const { return b_->h; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualGUID(riid, kIID_PfGlobalBlock)) {
      *ppv = this;
      return S_OK;
    }
    return pf::com::Answer(this, riid, ppv, {&IID_IStream, &IID_ISequentialStream});
  }
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* read) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    HRESULT hr = b_->ReadAt(pos_, pv, cb, &n);
    // The position moves by the bytes really read, so it stays put at the end of the data and on
    // failure.
    pos_ += n;
    if (read) *read = n;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* written) override {
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    HRESULT hr = b_->WriteAt(pos_, pv, cb, &n);
    pos_ += n;
    if (written) *written = n;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override {
    return SeekPosition(&pos_, b_->size, move, origin, newPos);
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return b_->SetSize(size.QuadPart); }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER cb, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    return CopyStream(this, to, cb, read, written);
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD) override {
    if (!st) return STG_E_INVALIDPOINTER;
    std::memset(st, 0, sizeof *st);
    st->type = STGTY_STREAM;
    st->cbSize.QuadPart = b_->size;
    st->grfMode = STGM_READWRITE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    // The clone's destructor will drop a reference, so one is taken for it here. Both streams then
    // see each other's writes, and the clone starts at this stream's position.
    b_->Hold();
    auto* s = new GlobalStream(b_);
    s->pos_ = pos_;
    *out = s;
    return S_OK;
  }

 private:
  GlobalBlock* b_;
  uint64_t pos_ = 0;
};

}  // namespace

LPOLESTR TaskString(const std::string& s) {
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
  if (!p) return nullptr;
  // Each byte becomes one character. The cast to uint8_t stops sign extension: byte 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (size_t i = 0; i < s.size(); ++i) p[i] = OLECHAR(uint8_t(s[i]));
  p[s.size()] = 0;
  return p;
}

LPOLESTR TaskString(const std::u16string& s) {
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
  if (!p) return nullptr;
  std::memcpy(p, s.data(), s.size() * sizeof(OLECHAR));
  p[s.size()] = 0;
  return p;
}

HRESULT SeekPosition(uint64_t* pos, uint64_t size, LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) {
  int64_t base;
  switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = int64_t(*pos); break;
    case STREAM_SEEK_END: base = int64_t(size); break;
    default: return STG_E_INVALIDFUNCTION;
  }
  int64_t to;
  // Overflow and negative results are refused before `pos` changes. With size 100, a move of -10
  // from the end gives 90, while -6 from position 5 is refused. Positions past the end are
  // allowed.
  if (__builtin_add_overflow(base, int64_t(move.QuadPart), &to) || to < 0) return STG_E_INVALIDFUNCTION;
  *pos = uint64_t(to);
  if (newPos) newPos->QuadPart = *pos;
  return S_OK;
}

HRESULT CopyStream(IStream* from, IStream* to, ULARGE_INTEGER cb, ULARGE_INTEGER* read, ULARGE_INTEGER* written) {
  if (!to) return STG_E_INVALIDPOINTER;
  uint64_t left = cb.QuadPart, inTotal = 0, outTotal = 0;
  // One buffer per thread keeps 64 KB off the stack and lets threads copy at the same time.
  static thread_local uint8_t buffer[65536];
  HRESULT hr = S_OK;
  // Copies in pieces of up to 65536 bytes: a request for 150000 takes 65536, 65536 and 18928. A
  // read of 0 bytes is the end of the source and ends the copy with success, so `cb` may be larger
  // than what is left.
  while (left > 0) {
    ULONG want = ULONG(std::min<uint64_t>(left, sizeof buffer)), got = 0, put = 0;
    hr = from->Read(buffer, want, &got);
    if (FAILED(hr) || got == 0) break;
    inTotal += got;
    hr = to->Write(buffer, got, &put);
    outTotal += put;
    if (FAILED(hr)) break;
    left -= got;
  }
  // The totals are reported after a failure too, so the caller can tell how far the copy got.
  if (read) read->QuadPart = inTotal;
  if (written) written->QuadPart = outTotal;
  return FAILED(hr) ? hr : S_OK;
}

ILockBytes* NewFileLockBytes(HANDLE file, const std::string& path, bool deleteOnRelease) {
  return new FileLockBytes(file, path, deleteOnRelease);
}

}  // namespace pf::com

using namespace pf::com;

STDAPI CreateILockBytesOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, ILockBytes** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  GlobalBlock* b = NewBlock(hGlobal, fDeleteOnRelease);
  if (!b) return E_OUTOFMEMORY;
  *out = new GlobalLockBytes(b);
  return S_OK;
}

STDAPI GetHGlobalFromILockBytes(ILockBytes* bytes, HGLOBAL* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  void* p = nullptr;
  // An outside object does not know this private IID and its refusal becomes E_INVALIDARG. The
  // pointer comes back without a reference, so there is nothing to release.
  if (!bytes || FAILED(bytes->QueryInterface(kIID_PfGlobalBlock, &p))) return E_INVALIDARG;
  *out = static_cast<GlobalLockBytes*>(p)->Handle();
  return S_OK;
}

STDAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  GlobalBlock* b = NewBlock(hGlobal, fDeleteOnRelease);
  if (!b) return E_OUTOFMEMORY;
  *out = new GlobalStream(b);
  return S_OK;
}

STDAPI GetHGlobalFromStream(LPSTREAM stream, HGLOBAL* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  void* p = nullptr;
  // Our stream stores its GlobalStream pointer in `p`, which is why the cast below names that same
  // class. The handle handed out still belongs to the block, and a later write may replace it.
  if (!stream || FAILED(stream->QueryInterface(kIID_PfGlobalBlock, &p))) return E_INVALIDARG;
  *out = static_cast<GlobalStream*>(p)->Handle();
  return S_OK;
}

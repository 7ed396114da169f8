// Storages and streams of a compound file, and the functions that create and open them.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cfb.h"
#include "lockbytes.h"
#include "pf/com.h"

namespace pf::com {
namespace {

// Serves IStorage, IStream and IEnumSTATSTG over one compound file, and opens or creates such
// files on disk or on an ILockBytes. The Stg functions check the mode, obtain lock bytes and call
// MakeRoot, which builds a Doc and the root storage, entry 0. Storages and streams share the Doc
// and reach the engine by entry number. Doc::open lists the live ones: this enforces exclusive
// opening and lets a storage revoke what is open inside it when it goes. A successful change is
// flushed before its call returns, so Commit only flushes again and Revert undoes nothing.
class Element;

// One open compound file: its engine, its lock bytes and the elements open in it.
struct Doc {
  // The Doc holds one reference, taken in MakeRoot and given back in Close.
  ILockBytes* bytes = nullptr;
  // Owned, and deleted in Close. Null means the file is closed; Live() in both element classes
  // tests this through closed().
  CompoundFile* cf = nullptr;
  // Keyed by directory entry. It is a multimap because Clone puts a second StreamImpl on the same
  // entry. The pointers own nothing: an element adds itself in its constructor and takes itself
  // out in Revoke or in its destructor.
  std::multimap<uint32_t, Element*> open;
  ~Doc() { Close(); }
  bool closed() const { return cf == nullptr; }
  // Runs when the root storage goes, even while clients still hold streams that keep the Doc
  // alive. The engine is flushed and deleted before the lock bytes are released, since it writes
  // through them. Both pointers become null, so the later call from the destructor does nothing.
  void Close() {
    if (cf) {
      cf->Flush();
      delete cf;
      cf = nullptr;
    }
    if (bytes) {
      bytes->Release();
      bytes = nullptr;
    }
  }
};

class StorageImpl;

// What Doc::open points to: it lets a storage revoke whatever lies inside it without knowing
// whether that is a stream or another storage.
class Element {
 public:
  virtual ~Element() = default;
  // The element is no longer reachable (its parent went, or it was destroyed): every call but
  // Release answers STG_E_REVERTED from now on.
  virtual void Revoke() = 0;
};

// Accepts 1 to 31 UTF-16 units and fills `out` only on success. The length is checked while
// reading: the 31st character makes n 31 and passes, a 32nd makes it 32 and fails, so an overlong
// name is not scanned to its end. Control characters are let through. A null name also answers
// false, so callers that want another error for it test the pointer themselves.
bool ValidName(const OLECHAR* name, std::u16string* out) {
  if (!name) return false;
  size_t n = 0;
  while (name[n]) {
    OLECHAR c = name[n];
    if (c == '\\' || c == '/' || c == ':' || c == '!') return false;
    if (++n > 31) return false;
  }
  if (n == 0) return false;
  out->assign(reinterpret_cast<const char16_t*>(name), n);
  return true;
}

// The two low bits hold the access: STGM_READ is 0, STGM_WRITE 1 and STGM_READWRITE 2. The value 3
// has no meaning, and both mode checks refuse it.
DWORD Access(DWORD mode) { return mode & 3; }
bool Writable(DWORD mode) { return Access(mode) == STGM_WRITE || Access(mode) == STGM_READWRITE; }
bool Readable(DWORD mode) { return Access(mode) != STGM_WRITE; }

// Checks a mode for an element inside a storage opened with `parentMode`.
HRESULT CheckChildMode(DWORD mode, DWORD parentMode) {
  // Refused rather than ignored: a caller that asked for transactions and counted on Revert would
  // find its changes already written.
  if (Access(mode) == 3 || (mode & STGM_TRANSACTED) || (mode & STGM_CONVERT) || (mode & STGM_DELETEONRELEASE))
    return STG_E_INVALIDFLAG;
  // 0x70 masks the share bits. An element must be asked for as exclusive, which the open-list
  // checks in CreateElement and OpenElement then enforce. Plain STGM_READWRITE has no share bits
  // and fails here.
  if ((mode & 0x70) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
  // Only write access is held against the parent; a read-only child inside a writable storage
  // passes.
  if (Writable(mode) && !Writable(parentMode)) return STG_E_ACCESSDENIED;
  return S_OK;
}

FILETIME Ft(uint64_t t) {
  FILETIME f;
  f.dwLowDateTime = DWORD(t);
  f.dwHighDateTime = DWORD(t >> 32);
  return f;
}
uint64_t U64(const FILETIME& f) { return uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime; }

// Shared by Stat, the enumerator and the copying code. Without STATFLAG_NONAME the name is a task
// allocation that the receiver must free with CoTaskMemFree. Only streams report a size; storages,
// the root included, show 0 whatever their entry holds.
void FillStat(const DirEntry& e, DWORD mode, STATSTG* st, DWORD flag) {
  std::memset(st, 0, sizeof *st);
  if (!(flag & STATFLAG_NONAME)) st->pwcsName = TaskString(e.name);
  st->type = e.type == kTypeStream ? STGTY_STREAM : STGTY_STORAGE;
  st->cbSize.QuadPart = e.type == kTypeStream ? e.size : 0;
  st->mtime = Ft(e.mtime);
  st->ctime = Ft(e.ctime);
  st->grfMode = mode;
  st->clsid = e.clsid;
  st->grfStateBits = e.stateBits;
}

// Walks a snapshot. EnumElements hands it copies of the entries, so creating, renaming or
// destroying elements afterwards does not disturb the walk, and it works on after the storage is
// released.
class EnumImpl final : public pf::com::RefCounted<IEnumSTATSTG> {
 public:
  explicit EnumImpl(std::vector<DirEntry> items) : items_(std::move(items)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return pf::com::Answer(this, riid, ppv, {&IID_IEnumSTATSTG});
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG celt, STATSTG* out, ULONG* fetched) override {
    // `fetched` may be left out only when at most one item is asked for, since the result code
    // then tells by itself whether it came.
    if (!out || (celt > 1 && !fetched)) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    while (n < celt && at_ < items_.size()) FillStat(items_[at_++], 0, &out[n++], STATFLAG_DEFAULT);
    if (fetched) *fetched = n;
    // S_FALSE means fewer than asked for: with 5 items left, Next(8) fills 5, sets `fetched` to 5
    // and answers S_FALSE, while Next(5) answers S_OK.
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override {
    size_t left = items_.size() - at_;
    // Clamped so that at_ never passes the end; otherwise `left` would wrap around to a huge
    // number on the next call.
    at_ += std::min<size_t>(celt, left);
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    auto* e = new EnumImpl(items_);
    e->at_ = at_;
    *out = e;
    return S_OK;
  }

 private:
  std::vector<DirEntry> items_;
  size_t at_ = 0;
};

// A cursor on one stream entry. Bytes and size live in the engine; only the position, the mode and
// the revoked flag belong to the object. Clones therefore see each other's writes but seek
// independently.
class StreamImpl final : public pf::com::RefCounted<IStream>, public Element {
 public:
  // Joining the open list is what makes another open of this entry fail with STG_E_ACCESSDENIED.
  // The entry is free again once this object and its clones are all released or revoked.
  StreamImpl(std::shared_ptr<Doc> doc, uint32_t entry, DWORD mode) : doc_(std::move(doc)), entry_(entry), mode_(mode) {
    doc_->open.emplace(entry_, this);
  }
  ~StreamImpl() { Unlist(); }
  // Leaves the list as well as setting the flag, so the entry counts as closed at once although
  // the client still holds its reference.
  void Revoke() override {
    Unlist();
    revoked_ = true;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return pf::com::Answer(static_cast<IStream*>(this), riid, ppv, {&IID_IStream, &IID_ISequentialStream});
  }
  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* read) override {
    if (read) *read = 0;
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (!Readable(mode_)) return STG_E_ACCESSDENIED;
    uint32_t n = 0;
    HRESULT hr = doc_->cf->Read(entry_, pos_, pv, cb, &n);
    // Advances by what was really read. A read past the end can thus succeed with 0 bytes and
    // leave the position where it was.
    pos_ += n;
    if (read) *read = n;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* written) override {
    if (written) *written = 0;
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (!Writable(mode_)) return STG_E_ACCESSDENIED;
    HRESULT hr = doc_->cf->Write(entry_, pos_, pv, cb);
    // Flushed even when the write failed, so that anything the engine did change is passed on; the
    // write's own error is reported first. The position and `written` move only when both steps
    // succeed.
    HRESULT fl = doc_->cf->Flush();
    if (FAILED(hr)) return hr;
    if (FAILED(fl)) return fl;
    pos_ += cb;
    if (written) *written = cb;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    // The size is taken from the entry at each call, because a clone may have changed it since the
    // last one.
    return SeekPosition(&pos_, doc_->cf->Entry(entry_).size, move, origin, newPos);
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    if (!Writable(mode_)) return STG_E_ACCESSDENIED;
    HRESULT hr = doc_->cf->SetSize(entry_, size.QuadPart);
    HRESULT fl = doc_->cf->Flush();
    return FAILED(hr) ? hr : fl;
  }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER cb, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    return CopyStream(this, to, cb, read, written);
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    return doc_->cf->Flush();
  }
  HRESULT STDMETHODCALLTYPE Revert() override { return Live(); }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD flag) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    if (!st) return STG_E_INVALIDPOINTER;
    FillStat(doc_->cf->Entry(entry_), mode_, st, flag);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    if (!out) return STG_E_INVALIDPOINTER;
    // Built directly, past the check in OpenElement that would refuse a second object on an open
    // entry.
    auto* s = new StreamImpl(doc_, entry_, mode_);
    s->pos_ = pos_;
    *out = s;
    return S_OK;
  }

 private:
  HRESULT Live() const { return revoked_ || doc_->closed() ? STG_E_REVERTED : S_OK; }
  // Several objects can share the key, so this looks for its own pointer among the equal keys.
  // Finding none is normal: the destructor runs it again after a Revoke. The break is needed
  // because the erase invalidates the iterator.
  void Unlist() {
    for (auto it = doc_->open.lower_bound(entry_); it != doc_->open.end() && it->first == entry_; ++it)
      if (it->second == this) {
        doc_->open.erase(it);
        break;
      }
  }
  std::shared_ptr<Doc> doc_;
  uint32_t entry_;
  DWORD mode_;
  uint64_t pos_ = 0;
  bool revoked_ = false;
};

class StorageImpl final : public pf::com::RefCounted<IStorage>, public Element {
 public:
  StorageImpl(std::shared_ptr<Doc> doc, uint32_t entry, DWORD mode, std::u16string rootName = {})
      : doc_(std::move(doc)), entry_(entry), mode_(mode), rootName_(std::move(rootName)) {
    doc_->open.emplace(entry_, this);
  }
  // A storage released while live revokes everything open inside it; after a Revoke that has
  // already happened. Entry 0 is the root: when it goes the file is closed, and objects that still
  // hold the Doc answer STG_E_REVERTED from then on.
  ~StorageImpl() {
    bool live = !revoked_;
    Unlist();
    if (live) RevokeInside();
    if (entry_ == 0 && live) doc_->Close();
  }
  void Revoke() override {
    if (revoked_) return;
    Unlist();
    revoked_ = true;
    RevokeInside();
  }
  const std::shared_ptr<Doc>& doc() const { return doc_; }
  uint32_t entry() const { return entry_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // A private question that tells whether an IStorage is one of this class. It yields a
    // StorageImpl pointer with no reference added, so the asker must not release it and may use it
    // only while the interface it came from is held.
    if (IsEqualGUID(riid, kIID_PfStorage)) {
      *ppv = this;
      return S_OK;
    }
    return pf::com::Answer(static_cast<IStorage*>(this), riid, ppv, {&IID_IStorage});
  }

  HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** out) override {
    return CreateElement(name, mode, kTypeStream, reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** out) override {
    return OpenElement(name, mode, kTypeStream, reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStorage** out) override {
    return CreateElement(name, mode, kTypeStorage, reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB exclude, DWORD,
                                        IStorage** out) override {
    if (exclude) {
      if (out) *out = nullptr;
      return STG_E_INVALIDFUNCTION;
    }
    return OpenElement(name, mode, kTypeStorage, reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* dest) override;
  HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* name, IStorage* dest, const OLECHAR* newName, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    return doc_->cf->Flush();
  }
  HRESULT STDMETHODCALLTYPE Revert() override { return Live(); }
  HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    std::vector<DirEntry> items;
    for (uint32_t k : doc_->cf->Children(entry_)) items.push_back(doc_->cf->Entry(k));
    *out = new EnumImpl(std::move(items));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* name) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    std::u16string n;
    if (!ValidName(name, &n)) return name ? STG_E_INVALIDNAME : STG_E_INVALIDPOINTER;
    if (!Writable(mode_)) return STG_E_ACCESSDENIED;
    uint32_t k = doc_->cf->Find(entry_, n);
    if (k == kNoStream) return STG_E_FILENOTFOUND;
    // Revoked before the removal, while the directory still shows what lies inside k: RevokeInside
    // finds those elements by asking the engine with IsWithin.
    RevokeOpen(k);
    HRESULT hr = doc_->cf->Remove(entry_, k);
    HRESULT fl = doc_->cf->Flush();
    return FAILED(hr) ? hr : fl;
  }
  HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    std::u16string from, to;
    if (!ValidName(oldName, &from) || !ValidName(newName, &to)) return STG_E_INVALIDNAME;
    if (!Writable(mode_)) return STG_E_ACCESSDENIED;
    uint32_t k = doc_->cf->Find(entry_, from);
    if (k == kNoStream) return STG_E_FILENOTFOUND;
    uint32_t other = doc_->cf->Find(entry_, to);
    // Finding k itself is allowed, so a name can change in case alone: renaming "undo" to "Undo"
    // finds the same element, because names compare without case.
    if (other != kNoStream && other != k) return STG_E_FILEALREADYEXISTS;
    if (doc_->open.count(k)) return STG_E_ACCESSDENIED;
    doc_->cf->Rename(entry_, k, to);
    return doc_->cf->Flush();
  }
  HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* name, const FILETIME* ctime, const FILETIME* atime,
                                            const FILETIME* mtime) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    if (!Writable(mode_)) return STG_E_ACCESSDENIED;
    // A null name means this storage itself.
    uint32_t k = entry_;
    if (name) {
      std::u16string n;
      if (!ValidName(name, &n)) return STG_E_INVALIDNAME;
      k = doc_->cf->Find(entry_, n);
      if (k == kNoStream) return STG_E_FILENOTFOUND;
    }
    (void)atime;  // the format keeps no access time
    // A time that was not given reaches the engine as a null pointer, which keeps it apart from a
    // time whose value is 0.
    uint64_t c = ctime ? U64(*ctime) : 0, m = mtime ? U64(*mtime) : 0;
    doc_->cf->SetTimes(k, ctime ? &c : nullptr, mtime ? &m : nullptr);
    return doc_->cf->Flush();
  }
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    if (!Writable(mode_)) return STG_E_ACCESSDENIED;
    doc_->cf->SetClass(entry_, clsid);
    return doc_->cf->Flush();
  }
  HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    if (!Writable(mode_)) return STG_E_ACCESSDENIED;
    doc_->cf->SetStateBits(entry_, bits, mask);
    return doc_->cf->Flush();
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* st, DWORD flag) override {
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    if (!st) return STG_E_INVALIDPOINTER;
    // The root's entry name is held back and the file's path put in its place when there is one. A
    // root opened on an ILockBytes has no path, so its pwcsName stays null.
    FillStat(doc_->cf->Entry(entry_), mode_, st, flag | (entry_ == 0 ? STATFLAG_NONAME : 0));
    if (entry_ == 0 && !(flag & STATFLAG_NONAME) && !rootName_.empty()) st->pwcsName = TaskString(rootName_);
    return S_OK;
  }

  static const IID kIID_PfStorage;

 private:
  HRESULT Live() const { return revoked_ || doc_->closed() ? STG_E_REVERTED : S_OK; }
  void Unlist() {
    for (auto it = doc_->open.lower_bound(entry_); it != doc_->open.end() && it->first == entry_; ++it)
      if (it->second == this) {
        doc_->open.erase(it);
        break;
      }
  }
  // Every element open inside this storage goes with it.
  void RevokeInside() {
    if (doc_->closed()) return;
    // Collected first and revoked afterwards, because Revoke erases from doc_->open and would
    // break the loop over it. An inner storage also revokes its own contents, so an element may be
    // revoked twice; the second time changes nothing.
    std::vector<Element*> inside;
    for (auto& [k, e] : doc_->open)
      if (k != entry_ && doc_->cf->IsWithin(k, entry_)) inside.push_back(e);
    for (Element* e : inside) e->Revoke();
  }
  // Revokes the objects open on k itself, clones included. A storage among them passes it on to
  // its contents.
  void RevokeOpen(uint32_t k) {
    std::vector<Element*> hit;
    for (auto it = doc_->open.lower_bound(k); it != doc_->open.end() && it->first == k; ++it) hit.push_back(it->second);
    for (Element* e : hit) e->Revoke();
  }
  HRESULT CreateElement(const OLECHAR* name, DWORD mode, uint8_t type, void** out) {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    std::u16string n;
    if (!ValidName(name, &n)) return name ? STG_E_INVALIDNAME : STG_E_INVALIDPOINTER;
    if (HRESULT hr = CheckChildMode(mode, mode_); FAILED(hr)) return hr;
    // Needed besides CheckChildMode, which lets a read-only child mode through under a read-only
    // parent: creating an element changes the parent whatever mode the child gets.
    if (!Writable(mode_)) return STG_E_ACCESSDENIED;
    CompoundFile* cf = doc_->cf;
    uint32_t k = cf->Find(entry_, n);
    if (k != kNoStream) {
      if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
      // Testing k alone is enough even when k is a storage: nothing inside it can still be open,
      // since releasing or revoking a storage revokes its contents.
      if (doc_->open.count(k)) return STG_E_ACCESSDENIED;
      if (HRESULT hr = cf->Remove(entry_, k); FAILED(hr)) return hr;
    }
    HRESULT hr = cf->Add(entry_, n, type, &k);
    // Runs even when Add failed, because the Remove above may already have changed the directory.
    HRESULT fl = cf->Flush();
    if (FAILED(hr)) return hr;
    if (FAILED(fl)) return fl;
    // The casts matter: the object has two bases, and the void pointer must carry the address of
    // the COM interface, not that of Element.
    if (type == kTypeStream)
      *out = static_cast<IStream*>(new StreamImpl(doc_, k, mode));
    else
      *out = static_cast<IStorage*>(new StorageImpl(doc_, k, mode));
    return S_OK;
  }
  HRESULT OpenElement(const OLECHAR* name, DWORD mode, uint8_t type, void** out) {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (HRESULT hr = Live(); FAILED(hr)) return hr;
    std::u16string n;
    if (!ValidName(name, &n)) return name ? STG_E_INVALIDNAME : STG_E_INVALIDPOINTER;
    if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
    if (HRESULT hr = CheckChildMode(mode, mode_); FAILED(hr)) return hr;
    uint32_t k = doc_->cf->Find(entry_, n);
    // An element of the other kind counts as missing. CopyElement relies on this:
    // STG_E_FILENOTFOUND from OpenStorage also covers a stream of that name.
    if (k == kNoStream || doc_->cf->Entry(k).type != type) return STG_E_FILENOTFOUND;
    if (doc_->open.count(k)) return STG_E_ACCESSDENIED;  // open already, and every element is opened exclusive
    if (type == kTypeStream)
      *out = static_cast<IStream*>(new StreamImpl(doc_, k, mode));
    else
      *out = static_cast<IStorage*>(new StorageImpl(doc_, k, mode));
    return S_OK;
  }

  std::shared_ptr<Doc> doc_;
  uint32_t entry_;
  DWORD mode_;
  std::u16string rootName_;
  bool revoked_ = false;
};

const IID StorageImpl::kIID_PfStorage = {0x7F3A0C11, 0x51D2, 0x4C1E, {0x9B, 0x21, 0x6E, 0x4A, 0x11, 0x80, 0x0D, 0x02}};

constexpr DWORD kChildMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// An SNB is an array of name pointers ended by a null one. Names are compared with CompareNames,
// the comparison MoveElementTo uses too.
bool Excluded(const std::u16string& name, SNB exclude) {
  if (!exclude) return false;
  for (SNB p = exclude; *p; ++p)
    if (CompareNames(name, std::u16string(reinterpret_cast<const char16_t*>(*p))) == 0) return true;
  return false;
}

// Copies one element (by its STATSTG) of `from` into `to` under `newName`: a stream replaces one of
// that name, a storage is merged into one of that name.
HRESULT CopyElement(IStorage* from, const STATSTG& st, IStorage* to, const OLECHAR* newName) {
  if (st.type == STGTY_STREAM) {
    IStream *src = nullptr, *dst = nullptr;
    // Opened exclusively like any element, so the copy fails with STG_E_ACCESSDENIED while a
    // client has the source stream open.
    HRESULT hr = from->OpenStream(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &src);
    if (FAILED(hr)) return hr;
    hr = to->CreateStream(newName, kChildMode | STGM_CREATE, 0, 0, &dst);
    if (SUCCEEDED(hr)) {
      ULARGE_INTEGER all;
      // The largest possible count, so the copy runs to the end of the source.
      all.QuadPart = ~0ull;
      hr = src->CopyTo(dst, all, nullptr, nullptr);
      dst->Release();
    }
    src->Release();
    return hr;
  }
  IStorage *src = nullptr, *dst = nullptr;
  HRESULT hr = from->OpenStorage(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &src);
  if (FAILED(hr)) return hr;
  // Opening is tried before creating, so an existing storage keeps its contents and the copy is
  // added to them.
  hr = to->OpenStorage(newName, nullptr, kChildMode, nullptr, 0, &dst);
  if (hr == STG_E_FILENOTFOUND) {
    // A stream of that name gives way to the storage.
    to->DestroyElement(newName);
    hr = to->CreateStorage(newName, kChildMode, 0, 0, &dst);
  }
  if (SUCCEEDED(hr)) {
    // Recursion: CopyTo calls CopyElement for the children and also carries over the class and
    // state bits.
    hr = src->CopyTo(0, nullptr, nullptr, dst);
    dst->Release();
  }
  src->Release();
  return hr;
}

HRESULT StorageImpl::CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* dest) {
  if (HRESULT hr = Live(); FAILED(hr)) return hr;
  if (!dest) return STG_E_INVALIDPOINTER;
  void* p = nullptr;
  if (SUCCEEDED(dest->QueryInterface(kIID_PfStorage, &p))) {
    auto* d = static_cast<StorageImpl*>(p);
    // Into itself or into a storage inside it would never end.
    if (d->doc_ == doc_ && doc_->cf->IsWithin(d->entry_, entry_)) return STG_E_ACCESSDENIED;
  }
  bool skipStreams = false, skipStorages = false;
  for (DWORD i = 0; rgiidExclude && i < ciidExclude; ++i) {
    skipStreams |= IsEqualGUID(rgiidExclude[i], IID_IStream);
    skipStorages |= IsEqualGUID(rgiidExclude[i], IID_IStorage);
  }
  // Excluding IID_IStorage leaves out the class and state bits as well as the sub-storages.
  if (!skipStorages) {
    const DirEntry& self = doc_->cf->Entry(entry_);
    if (HRESULT hr = dest->SetClass(self.clsid); FAILED(hr)) return hr;
    dest->SetStateBits(self.stateBits, 0xFFFFFFFF);
  }
  // Copied by value before anything is written: `dest` may belong to the same file, and new
  // entries there must not disturb this walk.
  std::vector<DirEntry> items;
  for (uint32_t k : doc_->cf->Children(entry_)) items.push_back(doc_->cf->Entry(k));
  for (const DirEntry& e : items) {
    if (Excluded(e.name, snbExclude)) continue;
    if ((e.type == kTypeStream && skipStreams) || (e.type == kTypeStorage && skipStorages)) continue;
    STATSTG st;
    FillStat(e, 0, &st, STATFLAG_DEFAULT);
    HRESULT hr = st.pwcsName ? CopyElement(this, st, dest, st.pwcsName) : E_OUTOFMEMORY;
    CoTaskMemFree(st.pwcsName);
    // Stops at the first failure; elements copied before it stay in `dest`.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT StorageImpl::MoveElementTo(const OLECHAR* name, IStorage* dest, const OLECHAR* newName, DWORD flags) {
  if (HRESULT hr = Live(); FAILED(hr)) return hr;
  std::u16string from, to;
  if (!ValidName(name, &from) || !ValidName(newName, &to)) return STG_E_INVALIDNAME;
  if (!dest) return STG_E_INVALIDPOINTER;
  if (flags != STGMOVE_MOVE && flags != STGMOVE_COPY) return STG_E_INVALIDFLAG;
  if (flags == STGMOVE_MOVE && !Writable(mode_)) return STG_E_ACCESSDENIED;
  uint32_t k = doc_->cf->Find(entry_, from);
  if (k == kNoStream) return STG_E_FILENOTFOUND;
  if (doc_->open.count(k)) return STG_E_ACCESSDENIED;
  void* p = nullptr;
  if (SUCCEEDED(dest->QueryInterface(kIID_PfStorage, &p))) {
    auto* d = static_cast<StorageImpl*>(p);
    if (d->doc_ == doc_ && doc_->cf->IsWithin(d->entry_, k)) return STG_E_ACCESSDENIED;
    // The element is already where it is wanted. Going on would fail, because CopyElement holds
    // the source open while it opens or replaces the same entry as the target.
    if (d->doc_ == doc_ && d->entry_ == entry_ && CompareNames(from, to) == 0) return S_OK;
  }
  STATSTG st;
  FillStat(doc_->cf->Entry(k), 0, &st, STATFLAG_DEFAULT);
  HRESULT hr = st.pwcsName ? CopyElement(this, st, dest, newName) : E_OUTOFMEMORY;
  CoTaskMemFree(st.pwcsName);
  // The source is removed only after the whole copy succeeded, so a failed move leaves it in
  // place. It is looked up again because the copy may have changed this same directory.
  if (SUCCEEDED(hr) && flags == STGMOVE_MOVE) {
    k = doc_->cf->Find(entry_, from);
    if (k != kNoStream) {
      hr = doc_->cf->Remove(entry_, k);
      HRESULT fl = doc_->cf->Flush();
      if (SUCCEEDED(hr)) hr = fl;
    }
  }
  return hr;
}

HRESULT CheckRootMode(DWORD mode) {
  if (Access(mode) == 3 || (mode & STGM_TRANSACTED) || (mode & STGM_CONVERT) || (mode & STGM_PRIORITY))
    return STG_E_INVALIDFLAG;
  DWORD share = mode & 0x70;
  // Of the share values only 0x00 to 0x40 in steps of 0x10 pass; 0x50, 0x60 and 0x70 are refused.
  if (share != 0 && share != STGM_SHARE_DENY_NONE && share != STGM_SHARE_DENY_READ && share != STGM_SHARE_DENY_WRITE &&
      share != STGM_SHARE_EXCLUSIVE)
    return STG_E_INVALIDFLAG;
  return S_OK;
}

// The Doc takes its own reference to `bytes`, so the caller keeps and releases its own whether
// this succeeds or not. `out` must not be null; on failure it is left as the caller set it.
HRESULT MakeRoot(ILockBytes* bytes, DWORD mode, bool create, std::u16string name, IStorage** out) {
  CompoundFile* cf = nullptr;
  HRESULT hr = create ? CompoundFile::Create(bytes, &cf) : CompoundFile::Open(bytes, &cf);
  if (FAILED(hr)) return hr;
  auto doc = std::make_shared<Doc>();
  doc->bytes = bytes;
  bytes->AddRef();
  doc->cf = cf;
  *out = new StorageImpl(doc, 0, mode, std::move(name));
  return S_OK;
}

std::string HostName(const OLECHAR* name) {
  // With length -1 the count includes the terminator: "a.stg" gives 6, and the last resize cuts
  // the string to 5. An empty name gives 1 and ends as an empty string, just as a failed
  // conversion does; StgCreateDocfile and StgOpenStorage refuse both with STG_E_INVALIDNAME.
  int n = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, name, -1, s.data(), n, nullptr, nullptr);
  s.resize(size_t(n - 1));
  return s;
}

std::u16string Wide(const std::string& s) {
  std::u16string out;
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  if (n <= 0) return out;
  out.resize(size_t(n));
  MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, reinterpret_cast<LPWSTR>(out.data()), n);
  out.resize(size_t(n - 1));
  return out;
}

// The file's share flags for a storage's share mode. A writer never lets another writer in: two
// objects changing one file in place would undo each other's tables.
DWORD FileShare(DWORD mode) {
  DWORD share = mode & 0x70;
  DWORD flags = share == STGM_SHARE_EXCLUSIVE    ? 0
                : share == STGM_SHARE_DENY_WRITE ? FILE_SHARE_READ
                : share == STGM_SHARE_DENY_READ  ? FILE_SHARE_WRITE
                                                 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  // STGM_READWRITE with STGM_SHARE_DENY_NONE starts with both flags and ends with FILE_SHARE_READ;
  // with STGM_SHARE_DENY_READ it ends with 0, the same as exclusive.
  if (Writable(mode)) flags &= ~DWORD(FILE_SHARE_WRITE);
  return flags;
}

DWORD FileAccess(DWORD mode) {
  // Even STGM_WRITE asks for read access, since changing a compound file in place means reading
  // its tables.
  return Access(mode) == STGM_READ ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
}

}  // namespace
}  // namespace pf::com

using namespace pf::com;

STDAPI StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!bytes) return STG_E_INVALIDPOINTER;
  if (HRESULT hr = CheckRootMode(mode); FAILED(hr)) return hr;
  if (!Writable(mode) || (mode & STGM_DELETEONRELEASE)) return STG_E_INVALIDFLAG;
  if (!(mode & STGM_CREATE) && CompoundFile::HasSignature(bytes)) return STG_E_FILEALREADYEXISTS;
  return MakeRoot(bytes, mode, true, {}, out);
}

STDAPI StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage*, DWORD mode, SNB exclude, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!bytes) return STG_E_INVALIDPOINTER;
  if (exclude) return STG_E_INVALIDFUNCTION;
  if (HRESULT hr = CheckRootMode(mode); FAILED(hr)) return hr;
  if (mode & (STGM_CREATE | STGM_DELETEONRELEASE)) return STG_E_INVALIDFLAG;
  return MakeRoot(bytes, mode, false, {}, out);
}

STDAPI StgIsStorageILockBytes(ILockBytes* bytes) {
  if (!bytes) return STG_E_INVALIDPOINTER;
  return CompoundFile::HasSignature(bytes) ? S_OK : S_FALSE;
}

STDAPI StgCreateDocfile(const OLECHAR* name, DWORD mode, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (HRESULT hr = CheckRootMode(mode); FAILED(hr)) return hr;
  if (!Writable(mode)) return STG_E_INVALIDFLAG;
  std::string path;
  // CREATE_NEW leaves the refusal of an existing file to the system, so no other program can slip
  // in between a test and the creation.
  DWORD disposition = (mode & STGM_CREATE) ? CREATE_ALWAYS : CREATE_NEW;
  if (!name) {
    // A temporary file of its own in the temporary folder.
    char folder[MAX_PATH], file[MAX_PATH];
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "~DF", 0, file)) return STG_E_PATHNOTFOUND;
    path = file;
    // GetTempFileNameA, given 0, has already created the file, so CREATE_NEW would fail on it.
    disposition = CREATE_ALWAYS;
  } else {
    path = HostName(name);
    if (path.empty()) return STG_E_INVALIDNAME;
  }
  HANDLE h = CreateFileA(path.c_str(), FileAccess(mode), FileShare(mode), nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Saved first, because DeleteFileA may overwrite the last error. Only the temporary file is
    // deleted, as it was made here a moment ago.
    DWORD e = GetLastError();
    if (!name) DeleteFileA(path.c_str());
    return FromWin32(e);
  }
  // Deleting on release is left to the lock bytes, so that flag goes to them and is stripped from
  // the mode the storage keeps and reports in Stat. STGM_CREATE has done its work by then and is
  // stripped too.
  ILockBytes* bytes = NewFileLockBytes(h, path, (mode & STGM_DELETEONRELEASE) != 0);
  HRESULT hr = MakeRoot(bytes, mode & ~DWORD(STGM_DELETEONRELEASE | STGM_CREATE), true, Wide(path), out);
  // Drops the reference held here. After a success the Doc still has its own, so the lock bytes
  // live until the root closes.
  bytes->Release();
  return hr;
}

STDAPI StgOpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB exclude, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!name) return STG_E_INVALIDNAME;
  if (exclude) return STG_E_INVALIDFUNCTION;
  if (HRESULT hr = CheckRootMode(mode); FAILED(hr)) return hr;
  if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
  std::string path = HostName(name);
  if (path.empty()) return STG_E_INVALIDNAME;
  HANDLE h = CreateFileA(path.c_str(), FileAccess(mode), FileShare(mode), nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FromWin32(GetLastError());
  ILockBytes* bytes = NewFileLockBytes(h, path, (mode & STGM_DELETEONRELEASE) != 0);
  HRESULT hr = MakeRoot(bytes, mode & ~DWORD(STGM_DELETEONRELEASE), false, Wide(path), out);
  bytes->Release();
  return hr;
}

STDAPI StgIsStorageFile(const OLECHAR* name) {
  if (!name) return STG_E_INVALIDNAME;
  std::string path = HostName(name);
  // Shares reading and writing, so a file in use elsewhere can still be looked at unless its
  // opener denies reading.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FromWin32(GetLastError());
  uint8_t head[8] = {};
  DWORD n = 0;
  BOOL ok = ReadFile(h, head, sizeof head, &n, nullptr);
  CloseHandle(h);
  static const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // A file shorter than 8 bytes is simply not a storage: S_FALSE, not an error.
  return ok && n == 8 && std::memcmp(head, sig, 8) == 0 ? S_OK : S_FALSE;
}

STDAPI ReadClassStg(IStorage* stg, CLSID* clsid) {
  if (!stg || !clsid) return E_INVALIDARG;
  STATSTG st;
  // STATFLAG_NONAME avoids a name allocation that would have to be freed here.
  HRESULT hr = stg->Stat(&st, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  *clsid = st.clsid;
  return S_OK;
}

STDAPI WriteClassStg(IStorage* stg, REFCLSID clsid) {
  if (!stg) return E_INVALIDARG;
  return stg->SetClass(clsid);
}

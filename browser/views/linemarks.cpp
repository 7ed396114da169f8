// The line marker service: marked files found by their spec in a table of 101 buckets, each with
// its markers in creation order; markers and files counted, twin pairs linked on both sides.
#include "linemarks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

class cLineMarkerService;
class cMarkedFile;

// Gate of the table: only specs that pass here are hashed, entered or looked up, so a file with a
// kNone spec can be reached only through the references handed out for it.
bool SpecIsNamed(const cFileSpec& spec) { return spec.GetKind() != cFileSpec::kNone; }

// Doubles the sum and adds each lower-cased byte: "ab" gives 2 * 97 + 98 = 292, bucket 292 % 101 =
// 90, and "AB" the same. The sum wraps at 32 bits, so in a longer path only the last 32 bytes
// still count. Specs that compare equal must hash alike, or Lookup would search the wrong bucket.
uint32_t SpecHash(const cFileSpec& spec) {
  const char* text = spec.GetPathPtr();
  uint32_t h = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    // tolower needs a value in the unsigned char range, hence the inner cast. The outer one makes
    // bytes from 128 on negative again, so they lower the sum.
    auto c = static_cast<signed char>(std::tolower(static_cast<unsigned char>(*p)));
    h = 2 * h + static_cast<uint32_t>(static_cast<int32_t>(c));
  }
  return h;
}

// A marker counts its file, but the file's list does not count the marker. So a marker lives as
// long as an outside holder or its pair holds it, and its file lives at least as long as the
// marker.
class cLineMarker final : public iLineMarker {
 public:
  cLineMarker(cMarkedFile* file, int32_t position, int32_t id, int32_t kind);

  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidLineMarker || id == IID_IUNKNOWN) {
      AddRef();
      *out = static_cast<iLineMarker*>(this);
      return 0;
    }
    *out = nullptr;
    return kMarkerNoInterface;
  }
  uint32_t AddRef() override { return static_cast<uint32_t>(++m_refs); }
  uint32_t Release() override;

  void GetSpec(cFileSpec& out) override;
  int32_t GetPos(int32_t index) override { return Valid(index) ? m_pos[index] : -1; }
  void SetPos(int32_t index, int32_t value) override {
    if (Valid(index)) m_pos[index] = value;
  }
  int32_t GetId() override { return m_id; }
  // The right-hand side is read first, so the position at the index survives and the other one is
  // overwritten.
  void SyncPos(int32_t index) override {
    if (Valid(index)) m_pos[0] = m_pos[1] = m_pos[index];
  }
  int32_t GetKind() override { return m_kind; }
  int32_t HasFile() override { return m_file != nullptr; }
  iMarkedFile* GetFile() override;
  // With positions 10 and 13 here, a linked position of 40 becomes 43. This marker's own positions
  // stay as they are.
  void MoveLinkA(int32_t index) override {
    if (m_linkA) m_linkA->SetPos(index, m_linkA->GetPos(index) + (m_pos[1] - m_pos[0]));
  }
  void SetLinkA(iLineMarker* marker) override { SetLink(m_linkA, marker, true); }
  void SetLinkB(iLineMarker* marker) override { SetLink(m_linkB, marker, false); }
  iLineMarker* GetOrCreateLinkB(iMarkedFile* file, int32_t index) override;
  iLineMarker* GetLinkA() override { return Counted(m_linkA); }
  iLineMarker* GetLinkB() override { return Counted(m_linkB); }
  int32_t HasLinkA() override { return m_linkA != nullptr; }
  int32_t HasLinkB() override { return m_linkB != nullptr; }

  // The list of the file's markers.
  cLineMarker* m_prev = nullptr;
  cLineMarker* m_next = nullptr;
  // Rename changes this when the marker joins another file, and must then move the reference along
  // with it.
  cMarkedFile* m_file;  // counted

 private:
  static bool Valid(int32_t index) { return index == 0 || index == 1; }
  static iLineMarker* Counted(iLineMarker* m) {
    if (m) m->AddRef();
    return m;
  }
  void SetLink(iLineMarker*& link, iLineMarker* marker, bool isA);

  // Starts at 0: whoever makes a marker adds the first reference, as CreateMarker does.
  int32_t m_refs = 0;
  int32_t m_pos[2];
  int32_t m_id;
  int32_t m_kind;
  iLineMarker* m_linkA = nullptr;  // counted
  iLineMarker* m_linkB = nullptr;  // counted
  // Set once the last reference is gone. Release calls that come back while the links are cleared
  // then return at once instead of deleting the marker a second time.
  bool m_dying = false;
};

// A marked file lists its markers without counting them, while each marker counts the file. The
// count can therefore reach zero only when the list is empty, and no marker is left with a deleted
// file.
class cMarkedFile final : public iMarkedFile {
 public:
  cMarkedFile(cLineMarkerService* service, const cFileSpec& spec) : m_service(service), m_spec(spec) {}

  int32_t QueryInterface(uint16_t id, void** out) override {
    if (id == kIidMarkedFile || id == IID_IUNKNOWN) {
      AddRef();
      *out = static_cast<iMarkedFile*>(this);
      return 0;
    }
    *out = nullptr;
    return kMarkerNoInterface;
  }
  uint32_t AddRef() override { return static_cast<uint32_t>(++m_refs); }
  uint32_t Release() override;

  // With from 10 and delta 3, a marker at 12 moves to 15 and one at 9 stays. Only the position at
  // the index changes, so the distance between the two positions records the edit.
  void Shift(int32_t index, int32_t from, int32_t delta, int32_t kind) override {
    if (index < 0 || index >= 2) return;
    for (cLineMarker* m = m_first; m; m = m->m_next)
      if (Of(m, kind) && m->GetPos(index) >= from) m->SetPos(index, m->GetPos(index) + delta);
  }
  iLineMarker* CreateMarker(int32_t position, int32_t id, int32_t kind) override {
    auto* m = new cLineMarker(this, position, id, kind);
    Append(m);
    m->AddRef();
    return m;
  }
  void GetSpec(cFileSpec& out) override { out = m_spec; }
  void ForEach(iMarkerCallback* callback, int32_t kind) override {
    if (!callback) return;
    for (cLineMarker* m = m_first; m;) {
      // Taken before the call, so the callback must also keep the following marker alive. A marker
      // it appends while the last one is being visited is not reached.
      cLineMarker* next = m->m_next;
      if (Of(m, kind)) callback->OnMarker(m, nullptr);
      m = next;
    }
  }
  iLineMarker* Find(int32_t position, int32_t id, int32_t index) override {
    for (cLineMarker* m = m_first; m; m = m->m_next)
      if (m->GetPos(index) == position && m->GetId() == id) {
        m->AddRef();
        return m;
      }
    return nullptr;
  }
  // Compares addresses only, so the pointer asked about is not followed.
  int32_t Contains(iLineMarker* marker) override {
    for (cLineMarker* m = m_first; m; m = m->m_next)
      if (m == marker) return 1;
    return 0;
  }
  // Changes the spec but not the bucket the file sits in. A file in the table must leave it before
  // and be entered again after, as Rename does.
  void SetSpec(const cFileSpec& spec) override { m_spec = spec; }
  void CopyPositions(int32_t target, int32_t source, int32_t kind) override {
    for (cLineMarker* m = m_first; m; m = m->m_next) {
      if (!Of(m, kind)) continue;
      if (target == 2)
        m->SyncPos(source);
      else
        m->SetPos(target, m->GetPos(source));
    }
  }
  int32_t HasService() override { return m_service != nullptr; }
  void CopyRange(int32_t kind, const cFileSpec& target, int32_t low, int32_t high, int32_t index) override;
  void DetachAll(int32_t index) override;
  void RemoveLines(int32_t index, int32_t from, int32_t count, int32_t kind) override {
    if (index < 0 || index >= 2 || count <= 0) return;
    for (cLineMarker* m = m_first; m; m = m->m_next) {
      if (!Of(m, kind)) continue;
      int32_t at = m->GetPos(index);
      if (at < from) continue;
      // A marker on a removed line goes to the line before them (at least line 0).
      m->SetPos(index, std::max(std::max(at - count, from - 1), 0));
    }
  }

  const cFileSpec& Spec() const { return m_spec; }
  // The markers as counted pointers, for walks that make or drop markers on the way.
  std::vector<cLineMarker*> Snapshot() {
    // Every pointer carries a reference that the caller has to release.
    std::vector<cLineMarker*> all;
    for (cLineMarker* m = m_first; m; m = m->m_next) {
      m->AddRef();
      all.push_back(m);
    }
    return all;
  }
  // Only links the marker in at the end: its file pointer and the reference on the file are the
  // caller's business. The marker must not be in a list any more, since the same two pointers
  // serve every list.
  void Append(cLineMarker* m) {
    m->m_prev = m_last;
    m->m_next = nullptr;
    (m_last ? m_last->m_next : m_first) = m;
    m_last = m;
  }
  // A neighbour that is missing means the marker was first or last, so the list's own end pointer
  // is moved instead.
  void Unlink(cLineMarker* m) {
    (m->m_prev ? m->m_prev->m_next : m_first) = m->m_next;
    (m->m_next ? m->m_next->m_prev : m_last) = m->m_prev;
    m->m_prev = m->m_next = nullptr;
  }
  cLineMarker* First() const { return m_first; }

  cLineMarkerService* m_service;  // not counted; null once the service is gone

 private:
  static bool Of(cLineMarker* m, int32_t kind) { return kind == 0 || m->GetKind() == kind; }

  int32_t m_refs = 0;
  cFileSpec m_spec;
  cLineMarker* m_first = nullptr;
  cLineMarker* m_last = nullptr;
};

// The table holds bare pointers and counts nothing. A file stays in it only while a marker or a
// caller holds the file, and takes itself out in its Release.
class cLineMarkerService final : public iLineMarkerService {
 public:
  static constexpr size_t kBuckets = 101;
  explicit cLineMarkerService(iUnknown* outer) : m_outer(outer), m_table(kBuckets) {}
  ~cLineMarkerService() {
    // Files somebody still holds outlive the table: they no longer belong to a service.
    for (auto& bucket : m_table)
      for (cMarkedFile* f : bucket) f->m_service = nullptr;
  }

  int32_t QueryInterface(uint16_t id, void** out) override {
    if (m_outer) return m_outer->QueryInterface(id, out);
    // No reference is added here, in keeping with AddRef and Release, which count nothing without
    // an outer object.
    if (id == kIidLineMarkerService || id == IID_IUNKNOWN) {
      *out = static_cast<iLineMarkerService*>(this);
      return 0;
    }
    *out = nullptr;
    return kMarkerNoInterface;
  }
  uint32_t AddRef() override { return m_outer ? m_outer->AddRef() : 1; }
  uint32_t Release() override { return m_outer ? m_outer->Release() : 1; }

  iLineMarker* FindMarker(const cFileSpec& spec, int32_t position, int32_t id, int32_t index) override {
    cMarkedFile* f = Lookup(spec);
    return f ? f->Find(position, id, index) : nullptr;
  }
  iMarkedFile* GetFile(const cFileSpec& spec) override {
    cMarkedFile* f = SpecIsNamed(spec) ? Lookup(spec) : nullptr;
    if (!f) {
      f = new cMarkedFile(this, spec);
      if (SpecIsNamed(spec)) Enter(f);
    }
    // A new file starts with no references, so for it this is the first one; in both cases it
    // belongs to the caller.
    f->AddRef();
    return f;
  }
  iMarkedFile* FindFile(const cFileSpec& spec) override {
    cMarkedFile* f = Lookup(spec);
    if (f) f->AddRef();
    return f;
  }
  void ForEachFile(iMarkedFileCallback* callback) override {
    if (!callback) return;
    // The walk runs over a counted copy, so a callback may make, rename or let go of files without
    // disturbing the table being read.
    for (cMarkedFile* f : Files()) {
      callback->OnFile(f);
      f->Release();
    }
  }
  void ForEachMarker(int32_t kind, iMarkerCallback* callback) override {
    for (cMarkedFile* f : Files()) {
      f->ForEach(callback, kind);
      f->Release();
    }
  }
  // Finds the file by the marker's spec and then checks that the marker is really in its list. A
  // marker of an unnamed file, or of a file outside this table, gives null.
  iMarkedFile* FileOfMarker(iLineMarker* marker) override {
    if (!marker) return nullptr;
    cFileSpec spec;
    marker->GetSpec(spec);
    cMarkedFile* f = Lookup(spec);
    if (!f || !f->Contains(marker)) return nullptr;
    f->AddRef();
    return f;
  }
  void Rename(const cFileSpec& from, const cFileSpec& to) override;
  iMarkedFile* CopyMarkersFrom(iMarkedFile* file, const cFileSpec& target, int32_t kind,
                               iMarkerCallback* receiver) override;
  iMarkedFile* CopyMarkers(const cFileSpec& source, const cFileSpec& target, int32_t kind,
                           iMarkerCallback* receiver) override {
    cMarkedFile* f = Lookup(source);
    if (!f) return nullptr;
    // Holds the source while the receiver runs, which may give back the last other reference on
    // it.
    f->AddRef();
    iMarkedFile* answer = CopyMarkersFrom(f, target, kind, receiver);
    f->Release();
    return answer;
  }

  // The answer is not counted. A caller that hands it out or keeps using it across calls to others
  // adds its own reference.
  cMarkedFile* Lookup(const cFileSpec& spec) {
    if (!SpecIsNamed(spec)) return nullptr;
    for (cMarkedFile* f : m_table[SpecHash(spec) % kBuckets])
      if (f->Spec() == spec) return f;
    return nullptr;
  }
  // Does not check for an entry of the same spec: both callers look the spec up first, which keeps
  // one file per spec in the table.
  void Enter(cMarkedFile* f) { m_table[SpecHash(f->Spec()) % kBuckets].push_back(f); }
  // Searches every bucket instead of hashing, so the file is found whatever its spec says by now.
  // A file that is not in the table is no error.
  void Leave(cMarkedFile* f) {
    for (auto& bucket : m_table) {
      auto it = std::find(bucket.begin(), bucket.end(), f);
      if (it != bucket.end()) {
        bucket.erase(it);
        return;
      }
    }
  }
  int Count() const {
    int n = 0;
    for (auto& bucket : m_table) n += static_cast<int>(bucket.size());
    return n;
  }

 private:
  // The table's files in table order, counted.
  std::vector<cMarkedFile*> Files() {
    std::vector<cMarkedFile*> all;
    for (auto& bucket : m_table)
      for (cMarkedFile* f : bucket) {
        f->AddRef();
        all.push_back(f);
      }
    return all;
  }

  iUnknown* m_outer;
  std::vector<std::vector<cMarkedFile*>> m_table;
};

// ---- markers ----

cLineMarker::cLineMarker(cMarkedFile* file, int32_t position, int32_t id, int32_t kind)
    : m_file(file), m_pos{position, position}, m_id(id), m_kind(kind) {
  // Given back at the end of Release, or by Rename when the marker changes files.
  m_file->AddRef();
}

uint32_t cLineMarker::Release() {
  if (m_dying) return 0;
  if (--m_refs > 0) return static_cast<uint32_t>(m_refs);
  m_dying = true;
  // A pair holds a reference on each side, so a marker still paired cannot get here; the links
  // are cleared all the same when a holder gave back more than it had.
  if (m_linkA) SetLinkA(nullptr);
  if (m_linkB) SetLinkB(nullptr);
  // The file is kept in a local because the marker is deleted first. Its reference goes last: it
  // may be the one that keeps the file alive, and Unlink still needs the list.
  cMarkedFile* file = m_file;
  m_file = nullptr;
  file->Unlink(this);
  delete this;
  file->Release();
  return 0;
}

void cLineMarker::GetSpec(cFileSpec& out) {
  if (m_file) m_file->GetSpec(out);
}

iMarkedFile* cLineMarker::GetFile() {
  if (m_file) m_file->AddRef();
  return m_file;
}

// Sets one side of a pair and lets the other side do the same through its own SetLink. For
// A.SetLinkB(B), A stores and counts B, B stores and counts A, and B's call back to A ends here
// because the link is already B. If the new partner was paired with another marker, its own call
// dissolves that pair first.
void cLineMarker::SetLink(iLineMarker*& link, iLineMarker* marker, bool isA) {
  if (link == marker) return;
  // Dropping the old pair may give back the last reference of this marker: it stays until done.
  bool guard = !m_dying;
  if (guard) ++m_refs;
  if (iLineMarker* old = link) {
    // Cleared before the old partner is told, so that its call back finds nothing left to do and
    // the recursion ends.
    link = nullptr;
    if (isA)
      old->SetLinkB(nullptr);
    else
      old->SetLinkA(nullptr);
    old->Release();
  }
  link = marker;
  if (marker) {
    marker->AddRef();
    if (isA)
      marker->SetLinkB(this);
    else
      marker->SetLinkA(this);
  }
  // May delete this marker, so nothing may touch its members after this.
  if (guard) Release();
}

// An existing twin is returned as it is, even when it lies in another file than the one given. A
// new one takes this marker's identifier and starts with both positions at the one chosen by the
// index.
iLineMarker* cLineMarker::GetOrCreateLinkB(iMarkedFile* file, int32_t index) {
  if (!Valid(index) || !file) return nullptr;
  if (!m_linkB) {
    iLineMarker* twin = file->CreateMarker(m_pos[index], m_id, kMarkerTwin);
    if (!twin) return nullptr;
    m_linkB = twin;  // the creation reference
    // The link must be stored before this call: the twin calls back SetLinkB, which returns early
    // on seeing itself. Otherwise the twin would be counted twice.
    twin->SetLinkA(this);
  }
  m_linkB->AddRef();
  return m_linkB;
}

// ---- marked files ----

uint32_t cMarkedFile::Release() {
  if (--m_refs > 0) return static_cast<uint32_t>(m_refs);
  // The table's pointer is not counted, so it has to go before the file does. After the service's
  // end m_service is null and there is no table to leave.
  if (m_service && SpecIsNamed(m_spec)) m_service->Leave(this);
  delete this;
  return 0;
}

void cMarkedFile::CopyRange(int32_t kind, const cFileSpec& target, int32_t low, int32_t high, int32_t index) {
  if (!m_service) return;
  iMarkedFile* t = m_service->GetFile(target);
  // The target may be this very file. The snapshot keeps the twins appended on the way out of the
  // walk.
  for (cLineMarker* m : Snapshot()) {
    int32_t at = m->GetPos(index);
    if (Of(m, kind) && !m->HasLinkB() && at >= low && at <= high)
      if (iLineMarker* twin = m->GetOrCreateLinkB(t, index)) twin->Release();
    m->Release();
  }
  // Twins made above keep the target alive through their file reference. If there were none and
  // nobody else holds it, a file made for this call disappears again.
  t->Release();
}

void cMarkedFile::DetachAll(int32_t index) {
  // The markers released below may hold the last references on this file, so it holds itself until
  // the end.
  AddRef();
  // Every marker is held across the walk, so ending a pair (which may end either side) leaves
  // the walk's next marker in place; the walk's references go last.
  std::vector<cLineMarker*> all = Snapshot();
  for (cLineMarker* m : all)
    if (m->HasLinkA()) {
      // Must come before the link is cleared, since the linked marker can no longer be reached
      // afterwards.
      m->MoveLinkA(index);
      m->SetLinkA(nullptr);  // gives back the pair's reference on this marker
    }
  for (cLineMarker* m : all) m->Release();
  Release();
}

// ---- the service ----

void cLineMarkerService::Rename(const cFileSpec& from, const cFileSpec& to) {
  cMarkedFile* f = Lookup(from);
  if (!f) return;
  f->AddRef();
  // The file leaves first, so that renaming to an equal spec does not find the file itself and try
  // to join it to itself.
  Leave(f);
  cMarkedFile* into = SpecIsNamed(to) ? Lookup(to) : nullptr;
  f->SetSpec(to);
  if (!into || into == f) {
    // With an unnamed new spec the file stays out of the table and lives on for its holders only.
    if (SpecIsNamed(to)) Enter(f);
  } else {
    // The new spec already has a file: the markers join it, in their order, after its own.
    into->AddRef();
    // Each round takes the first marker out, so the list shrinks until First answers null. The
    // marker's reference passes from the old file to the new one; the reference taken at the start
    // keeps the old file alive while its markers leave.
    while (cLineMarker* m = f->First()) {
      f->Unlink(m);
      into->Append(m);
      m->m_file = into;
      into->AddRef();
      f->Release();
    }
    into->Release();
  }
  f->Release();
}

iMarkedFile* cLineMarkerService::CopyMarkersFrom(iMarkedFile* file, const cFileSpec& target, int32_t kind,
                                                 iMarkerCallback* receiver) {
  if (!file) return nullptr;
  iMarkedFile* t = GetFile(target);
  struct sCollect : iMarkerCallback {
    std::vector<iLineMarker*> all;
    void OnMarker(iLineMarker* m, iLineMarker*) override {
      m->AddRef();
      all.push_back(m);
    }
  } collect;
  // The markers are collected and counted before any copy is made, because the target can be the
  // same file and the receiver may drop markers.
  file->ForEach(&collect, kind);
  for (iLineMarker* m : collect.all) {
    if (iLineMarker* n = t->CreateMarker(m->GetPos(0), m->GetId(), m->GetKind())) {
      // CreateMarker sets both positions to the saved one, so the edited position has to follow
      // separately.
      n->SetPos(1, m->GetPos(1));
      if (receiver) receiver->OnMarker(m, n);
      // A copy outlives this line only when the receiver has added a reference of its own.
      n->Release();
    }
    m->Release();
  }
  // Carries the reference from GetFile, which the caller must release.
  return t;
}

}  // namespace

iLineMarkerService* CreateLineMarkerService(iUnknown* outer) { return new cLineMarkerService(outer); }

// Takes only services made by CreateLineMarkerService, as the cast is not checked. Files that are
// still held stay usable without a service.
void DestroyLineMarkerService(iLineMarkerService* service) { delete static_cast<cLineMarkerService*>(service); }

int LineMarkerFileCount(iLineMarkerService* service) {
  return service ? static_cast<cLineMarkerService*>(service)->Count() : 0;
}

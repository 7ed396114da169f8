// The line-mark registry's stand-in and the edit buffers' reports to it.
#include "edlmarks.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "edbuffer.h"
#include "linesrv.h"

namespace edlmarks_local {

// Paths compare without regard to case, and a null path counts as an empty one, so two specs of
// the same kind that both lack a path are equal.
bool SameSpec(const cFileSpec& a, const cFileSpec& b) {
  if (a.GetKind() != b.GetKind()) return false;
  const char* pa = a.GetPathPtr();
  const char* pb = b.GetPathPtr();
  return _stricmp(pa ? pa : "", pb ? pb : "") == 0;
}

// The numbers of the untitled buffers, given when a buffer's file spec is first asked for.
std::map<const cEditBuffer*, int> g_untitled;
int g_untitledCounter = 0;

}  // namespace edlmarks_local

using namespace edlmarks_local;

// ---- marks ----

cLineMark::cLineMark(cLineMarkSet* set, long line, uint16_t column, int tag)
    : m_set(set), m_line{line, line}, m_column(column), m_tag(tag) {
  // Each mark holds one reference on its set, so a set cannot die while marks still point at it.
  m_set->AddRef();
}

cLineMark::~cLineMark() = default;

// The last release takes the mark out of its set before giving up the set's reference, since that
// reference may be the one keeping the set alive. A mark detached earlier has no set and just
// deletes itself.
void cLineMark::Release() {
  if (--m_refs) return;
  if (cLineMarkSet* set = m_set) {
    set->Forget(this);
    m_set = nullptr;
    set->Release();
  }
  delete this;
}

const cFileSpec& cLineMark::FileSpec() const { return m_set ? m_set->FileSpec() : m_detachedSpec; }

// ---- sets ----

cLineMarkSet::~cLineMarkSet() = default;

// The registry's pointer is not counted, so the dying set must remove itself from the list, or
// later lookups would reach freed memory.
void cLineMarkSet::Release() {
  if (--m_refs) return;
  cLineMarkRegistry::Get().Unregister(this);
  delete this;
}

cLineMark* cLineMarkSet::CreateMark(long line, uint16_t column, int tag) {
  // The mark starts with one reference, which is the caller's. The pointer in m_marks is not
  // counted and goes away through Forget or DetachAll.
  auto* mark = new cLineMark(this, line, column, tag);
  m_marks.push_back(mark);
  return mark;
}

void cLineMarkSet::SetFileSpec(const cFileSpec& spec) { m_spec = spec; }

void cLineMarkSet::Forget(cLineMark* mark) {
  auto it = std::find(m_marks.begin(), m_marks.end(), mark);
  if (it != m_marks.end()) m_marks.erase(it);
}

void cLineMarkSet::ShiftLines(int which, long from, long delta, int tag) {
  for (cLineMark* m : m_marks) {
    if (tag != 0 && m->m_tag != tag) continue;
    for (int w = 0; w < 2; ++w)
      if ((which == w || which == 2) && m->m_line[w] >= from) m->m_line[w] += delta;
  }
}

void cLineMarkSet::RemoveLines(int which, long from, long count) {
  for (cLineMark* m : m_marks) {
    for (int w = 0; w < 2; ++w) {
      if (!(which == w || which == 2) || m->m_line[w] < from) continue;
      // With from 10 and count 3, a mark on 11 gives max(8, 9) = 9, the line before the gap, while
      // one on 15 moves to 12.
      m->m_line[w] = std::max(m->m_line[w] - count, from - 1);
    }
  }
}

void cLineMarkSet::Sync(int target, int source, int tag) {
  // The source is used as an array index below, so any other value leaves the marks unchanged.
  if (source != 0 && source != 1) return;
  for (cLineMark* m : m_marks) {
    if (tag != 0 && m->m_tag != tag) continue;
    long value = m->m_line[source];
    if (target == 0 || target == 2) m->m_line[0] = value;
    if (target == 1 || target == 2) m->m_line[1] = value;
  }
}

void cLineMarkSet::DetachAll() {
  // The extra reference keeps the set alive through the loop, where each mark's own reference is
  // dropped; the final Release may delete the set.
  AddRef();
  std::vector<cLineMark*> marks;
  marks.swap(m_marks);
  for (cLineMark* m : marks) {
    // The copied spec lets FileSpec keep answering once the mark has no set.
    m->m_detachedSpec = m_spec;
    m->m_set = nullptr;
    Release();
  }
  Release();
}

// ---- the registry ----

cLineMarkRegistry& cLineMarkRegistry::Get() {
  static cLineMarkRegistry registry;
  return registry;
}

cLineMarkSet* cLineMarkRegistry::GetFileMarks(const cFileSpec& spec) {
  if (spec.GetKind() == cFileSpec::kNone) {
    // Not registered: nobody else finds it.
    auto* set = new cLineMarkSet(spec);
    return set;
  }
  if (cLineMarkSet* found = FindFileMarks(spec)) return found;
  // The new set's initial reference goes to the caller, matching the one FindFileMarks adds, so
  // either way the caller owes one Release.
  auto* set = new cLineMarkSet(spec);
  m_sets.push_back(set);
  return set;
}

cLineMarkSet* cLineMarkRegistry::FindFileMarks(const cFileSpec& spec) {
  for (cLineMarkSet* set : m_sets) {
    if (SameSpec(set->FileSpec(), spec)) {
      set->AddRef();
      return set;
    }
  }
  return nullptr;
}

void cLineMarkRegistry::Unregister(cLineMarkSet* set) {
  auto it = std::find(m_sets.begin(), m_sets.end(), set);
  if (it != m_sets.end()) m_sets.erase(it);
}

// ---- what the buffers report ----

namespace edlmarks {

// Not a plain getter: it may number an untitled buffer or rename its mark set.
cFileSpec SpecOf(cEditBuffer& buffer) {
  auto untitled = g_untitled.find(&buffer);
  if (buffer.Member().IsMember()) return cFileSpec(cFileSpec::kNamed, buffer.Path().c_str());
  if (!buffer.Path().empty()) {
    cFileSpec file(cFileSpec::kFile, buffer.Path().c_str());
    if (untitled != g_untitled.end()) {
      // An untitled buffer saved under a file name: its marks now belong to that name.
      cFileSpec old;
      old.SetUntitled(untitled->second);
      g_untitled.erase(untitled);
      cLineMarkRegistry& registry = cLineMarkRegistry::Get();
      if (cLineMarkSet* set = registry.FindFileMarks(old)) {
        // Sets are found by comparing their spec, so changing it is enough for lookups by the new
        // name.
        set->SetFileSpec(file);
        set->Release();
      }
    }
    return file;
  }
  if (untitled == g_untitled.end()) untitled = g_untitled.emplace(&buffer, ++g_untitledCounter).first;
  cFileSpec spec;
  spec.SetUntitled(untitled->second);
  return spec;
}

cEditBuffer* FindOpenBuffer(const cFileSpec& spec) {
  switch (spec.GetKind()) {
    case cFileSpec::kFile: return linesrv::FindBuffer(spec.GetPathPtr() ? spec.GetPathPtr() : "");
    case cFileSpec::kUntitled:
      for (auto& [buffer, number] : g_untitled) {
        cFileSpec each;
        each.SetUntitled(number);
        if (SameSpec(each, spec)) return const_cast<cEditBuffer*>(buffer);
      }
      return nullptr;
    case cFileSpec::kNamed: {
      cEditBuffer* found = nullptr;
      cEditBuffer::ForEachBuffer([&](cEditBuffer* b) {
        if (!found && b->Member().IsMember() && _stricmp(b->Path().c_str(), spec.GetPathPtr() ? spec.GetPathPtr() : "") == 0)
          found = b;
      });
      return found;
    }
    default: return nullptr;
  }
}

namespace {

// The buffer's mark set when one exists (no set is made for a report).
cLineMarkSet* SetOf(cEditBuffer& buffer) {
  cLineMarkRegistry& registry = cLineMarkRegistry::Get();
  if (registry.Empty()) return nullptr;
  // Asking SpecOf here would use up a number for an untitled buffer whose spec was never
  // requested.
  if (buffer.Path().empty() && !buffer.Member().IsMember() && !g_untitled.count(&buffer)) return nullptr;
  return registry.FindFileMarks(SpecOf(buffer));
}

}  // namespace

void LinesInserted(cEditBuffer& buffer, uint32_t at, uint32_t count) {
  if (count == 0) return;
  if (cLineMarkSet* set = SetOf(buffer)) {
    // Only the current line moves; the line of the last save stays until BufferSaved.
    set->ShiftLines(1, at, count, 0);
    set->Release();
  }
}

void LinesRemoved(cEditBuffer& buffer, uint32_t at, uint32_t count) {
  if (count == 0) return;
  if (cLineMarkSet* set = SetOf(buffer)) {
    set->RemoveLines(1, at, count);
    set->Release();
  }
}

void BufferSaved(cEditBuffer& buffer) {
  if (cLineMarkSet* set = SetOf(buffer)) {
    set->Sync(0, 1, 0);
    set->Release();
  }
}

void BufferDestroyed(cEditBuffer& buffer) {
  if (cLineMarkSet* set = SetOf(buffer)) {
    set->Sync(1, 0, 0);
    set->Release();
  }
  // This comes after SetOf, which needs the number to find the set. The map is keyed by address,
  // so a leftover entry could pass to a later buffer at the same address.
  g_untitled.erase(&buffer);
}

}  // namespace edlmarks

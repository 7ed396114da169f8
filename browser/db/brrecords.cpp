// Store records of the model: members ("SYMBOL"), their declarations ("SYMDECL") and extents
// ("EXTENT"), and each class's member stream in the database file.
#include <cstring>

#include "brmodel.h"
#include "storrun.h"

namespace brrecords {

// EndRecord runs even after a failed number, so the record is closed in every case and the failure
// still reaches the caller.
bool WriteExtent(cOStore& out, const sExtent& e) {
  out.BeginRecord("EXTENT");
  bool ok = out.WriteLong(e.start) && out.WriteLong(e.length);
  return out.EndRecord() && ok;
}

// The extent is set only once both numbers are read; a failed read leaves it as it was.
bool ReadExtent(cIStore& in, sExtent* e) {
  long start = 0, length = 0;
  in.BeginRecord("EXTENT");
  if (!in.ReadLong(&start) || !in.ReadLong(&length)) return false;
  e->start = static_cast<int32_t>(start);
  e->length = static_cast<int32_t>(length);
  return in.EndRecord() != 0;
}

// A null file is the flag 0 alone; a file is the flag 1 followed by its id.
bool WriteFileRef(cOStore& out, const cBrFileData* f) {
  if (!out.WriteInt(f ? 1 : 0)) return false;
  return !f || out.WriteULong(f->id);
}

// The id is looked up in the dictionary, so the files must be there before any member is read. A
// flag other than 0 or 1, or an id nobody has, fails the read.
bool ReadFileRef(cIStore& in, const cBrDictionary& dict, cBrFileData** f) {
  int has = 0;
  *f = nullptr;
  if (!in.ReadInt(&has)) return false;
  if (has == 0) return true;
  if (has != 1) return false;
  unsigned long id = 0;
  if (!in.ReadULong(&id)) return false;
  *f = dict.FileById(static_cast<uint32_t>(id));
  return *f != nullptr;
}

}  // namespace brrecords

bool BrWriteSymbol(cOStore& out, const cBrSymbol& s) {
  out.BeginRecord("SYMBOL");
  bool ok = s.text.Write(out) && BrWriteSymbolTail(out, s);
  return out.EndRecord() && ok;
}

// Writes all of a member but its text. The declarations are numbered from 0 and closed by -1, so
// two of them give 0, 1, -1, and a member without any gives just -1.
bool BrWriteSymbolTail(cOStore& out, const cBrSymbol& s) {
  bool ok = out.WriteInt(s.nameOffset) && out.WriteInt(s.nameLength) &&
            brrecords::WriteExtent(out, s.extent) && out.WriteByte(s.kind) && out.WriteByte(s.storage) &&
            out.WriteByte(s.access) && out.WriteByte(s.inlineCode) && out.WriteByte(s.errorMark);
  out.BeginRecord("DLIST");
  long index = 0;
  for (const cBrSymbolDecl* d : s.declarations) {
    if (!ok) break;
    out.BeginRecord("SYMDECL");
    ok = out.WriteLong(index++) && brrecords::WriteExtent(out, d->extent) && brrecords::WriteFileRef(out, d->file);
    out.EndRecord();
  }
  ok = ok && out.WriteLong(-1);
  out.EndRecord();
  return ok && brrecords::WriteFileRef(out, s.file);
}

bool BrReadSymbol(cIStore& in, cBrSymbol* s, const cBrDictionary& dict) {
  in.BeginRecord("SYMBOL");
  if (!s->text.Read(in) || !BrReadSymbolTail(in, s, dict)) return false;
  return in.EndRecord() != 0;
}

bool BrReadSymbolTail(cIStore& in, cBrSymbol* s, const cBrDictionary& dict) {
  int off = 0, len = 0;
  if (!in.ReadInt(&off) || !in.ReadInt(&len)) return false;
  s->nameOffset = static_cast<int16_t>(off);
  s->nameLength = static_cast<int16_t>(len);
  if (!brrecords::ReadExtent(in, &s->extent)) return false;
  if (!in.ReadByte(&s->kind) || !in.ReadByte(&s->storage) || !in.ReadByte(&s->access) ||
      !in.ReadByte(&s->inlineCode) || !in.ReadByte(&s->errorMark))
    return false;
  in.BeginRecord("DLIST");
  for (long expect = 0;; expect++) {
    long index = 0;
    if (!in.ReadLong(&index)) return false;
    if (index == -1) break;
    // The numbers must run without a gap; any other value means the stream is damaged or out of
    // step.
    if (index != expect) return false;
    cBrSymbolDecl* d = s->AddDeclaration();
    in.BeginRecord("SYMDECL");
    if (!brrecords::ReadExtent(in, &d->extent) || !brrecords::ReadFileRef(in, dict, &d->file)) return false;
    in.EndRecord();
  }
  in.EndRecord();
  return brrecords::ReadFileRef(in, dict, &s->file);
}

const std::vector<cBrSymbol*>& cBrType::GetMembers() {
  if (!membersLoaded) LoadMembers();
  return m_members;
}

bool cBrType::SaveMembers() {
  // An unchanged class keeps its stream, so its members need not be loaded for a save.
  if (!membersChanged) return true;
  if (!m_dict || !m_dict->store) return false;
  // The new stream is written first; the old one is freed once the whole save has succeeded.
  cBrOStreamStore out;
  uint32_t first = kBrNoBlock;
  if (!out.Open(m_dict->store, &first, kBrNoBlock)) return false;
  bool ok = true;
  out.BeginRecord("DLIST");
  long index = 0;
  for (const cBrSymbol* s : m_members) {
    ok = out.WriteLong(index++) && BrWriteSymbol(out, *s);
    if (!ok) break;
  }
  ok = ok && out.WriteLong(-1);
  out.EndRecord();
  // Close stands first so that it also runs after a failed write.
  ok = out.Close() && ok;
  // The unfinished chain is given back, while memberStream and membersChanged stay: the class
  // still leads to its old stream and a later save tries again.
  if (!ok) {
    m_dict->store->FreeChain(first);
    return false;
  }
  if (memberStream != kBrNoBlock) m_dict->pendingFree.push_back(memberStream);
  memberStream = first;
  membersChanged = false;
  return true;
}

bool cBrType::LoadMembers() {
  // Set before reading, so GetMembers starts the load only once.
  membersLoaded = true;
  if (memberStream == kBrNoBlock) return true;
  if (!m_dict || !m_dict->store) return false;
  cBrIStreamStore in;
  if (!in.Open(m_dict->store, memberStream)) return false;
  m_dict->memberStreamsRead++;
  in.BeginRecord("DLIST");
  for (long expect = 0;; expect++) {
    long index = 0;
    if (!in.ReadLong(&index)) return false;
    if (index == -1) break;
    if (index != expect) return false;
    auto* s = new cBrSymbol;
    // A second member with the same text counts as damage. The new symbol is not in the list yet,
    // so it is deleted here.
    if (!BrReadSymbol(in, s, *m_dict) || FindMember(s->text.GetText())) {
      delete s;
      return false;
    }
    s->owner = this;
    m_members.push_back(s);
    m_byText.emplace(s->text.GetText(), s);
    ForgetNames();
  }
  in.EndRecord();
  return true;
}

// Drops the stored members without reading them. The class then counts as loaded and has no
// stream, so GetMembers cannot go to the freed blocks. Members already loaded are left alone.
bool cBrType::ForgetStoredMembers() {
  if (membersLoaded) return true;
  bool ok = true;
  if (memberStream != kBrNoBlock && m_dict && m_dict->store) ok = m_dict->store->FreeChain(memberStream);
  memberStream = kBrNoBlock;
  membersLoaded = true;
  return ok;
}

cBrFileData* cBrDictionary::FileById(uint32_t id) const {
  auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

bool BrWriteExtent(cOStore& out, const sExtent& e) { return brrecords::WriteExtent(out, e); }
bool BrReadExtent(cIStore& in, sExtent* e) { return brrecords::ReadExtent(in, e); }

// Moves or resizes an extent after an edit. With edit {10, 4} and delta -4, an extent {20, 5}
// moves to {16, 5}, {5, 20} around the edit shrinks to {5, 16}, and {2, 3} before it stays.
void BrAdjustExtent(sExtent* e, const sExtent& edit, int32_t delta) {
  if (e->start == -1) return;
  // For an insertion this is the place before it: at 10 with length 0 it is 9, so an extent
  // starting at 10 moves along instead of growing.
  int32_t last = edit.start + edit.length - 1;
  if (e->start > last)
    e->start += delta;
  else if (edit.length == 0 ? e->start + e->length > edit.start
                            : e->start <= edit.start && e->start + e->length - 1 >= last)
    // An insertion grows only an extent it falls inside, not one that ends where it is made.
    e->length += delta;
}

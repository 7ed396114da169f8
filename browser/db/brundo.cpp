// The source writers' undo log in a temporary undo file (see brundo.h).
#include "brundo.h"

#include <windows.h>

#include <cstring>
#include <string>

#include <pf/crt.h>

#include "filespec.h"
#include "storheap.h"

namespace brundo {

// A null pointer is stored as empty text, so the reader gets a string either way.
bool WriteName(cOStore& out, const char* text) { return cStr(text ? text : "").Write(out); }

// The flag and the second name or text, when there is one.
bool WriteSecond(cOStore& out, const char* second) {
  // Null and empty text are different records: null writes just the flag 0, while "" writes the
  // flag 1 and then an empty text. The replay relies on this, because a present but empty second
  // text has a meaning of its own.
  if (!out.WriteInt(second ? 1 : 0)) return false;
  return !second || WriteName(out, second);
}

// When no second text was stored, second becomes a copy of recorded, so a caller can look an item
// up by second in both cases; has tells whether the two were really recorded apart.
bool ReadSecond(cIStore& in, const cStr& recorded, cStr* second, bool* has) {
  int flag = 0;
  if (!in.ReadInt(&flag)) return false;
  *has = flag != 0;
  if (*has) return second->Read(in) != 0;
  *second = recorded;
  return true;
}

// The sum is made in 64 bits so that large positions cannot wrap around and pass the test. With
// start 10 and length 5, a delta of -15 gives 0 and is accepted, while -16 gives -1 and is
// refused.
bool CheckEdit(const sExtent& edit, int32_t delta, const char* source) {
  if (edit.start < 0 || static_cast<int64_t>(edit.start) + edit.length + delta < 0) {
    BrAssert("Invalid offset-adjustment parameters", source);
    return false;
  }
  return true;
}

// The undo file holds the user's source text, so it goes into a folder that is the user's alone:
// the folder it is named in when that is the user's own, else the user's folder inside it
// ("browundo-" and the user name). Empty when neither can be had.
std::string PrivatePlace(const char* path) {
  const std::string whole(path);
  const size_t cut = whole.find_last_of("\\/");
  // The part before the last separator is the folder; a path without one belongs to ".". A
  // separator at index 0 is kept, since the folder would otherwise be empty.
  const std::string folder = cut == std::string::npos ? "." : whole.substr(0, cut == 0 ? 1 : cut);
  const std::string file = cut == std::string::npos ? whole : whole.substr(cut + 1);
  char user[256] = {};
  DWORD size = sizeof user;
  std::string name = "browundo-";
  // Characters that might not fit in a folder name become '_', so a user called "a b" gets
  // "browundo-a_b". If the user name cannot be read, the folder name ends in "user".
  if (GetUserNameA(user, &size)) {
    for (const char* c = user; *c; c++) {
      const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                         *c == '-' || *c == '_' || *c == '.';
      name += plain ? *c : '_';
    }
  } else {
    name += "user";
  }
  switch (pf_private_folder(folder.c_str(), name.c_str())) {
    case 0: return whole;
    case 1: {
      // The separator the path was given with (a Windows path's, or a host path's in tools).
      const char sep = cut == std::string::npos ? '\\' : whole[cut];
      // A folder that already ends in the separator, such as a root, does not get a second one.
      return folder + (folder.back() == sep ? "" : std::string(1, sep)) + name + sep + file;
    }
    default: return std::string();
  }
}

}  // namespace brundo

// The old records are dropped before the new path is even looked at, so a failed Open leaves an
// empty log and not the earlier one.
bool cBrUndoLog::Open(const char* path) {
  Reset();
  m_file.Close();
  if (!path || !*path) return false;
  const std::string place = brundo::PrivatePlace(path);
  if (place.empty()) return false;
  return m_file.Open(cFileSpec(cFileSpec::kFile, place.c_str())) != 0;
}

const char* cBrUndoLog::Path() const { return IsOpen() ? m_file.GetFile().GetPathPtr() : nullptr; }

void cBrUndoLog::Close() {
  m_file.Close();
  Reset();
}

// Only m_positions leads to a record in the file, so clearing it discards them all. Going back to
// offset 0 makes the next records overwrite the old bytes.
void cBrUndoLog::Reset() {
  m_positions.clear();
  m_marks.clear();
  if (IsOpen()) {
    m_file.Writer().Seek(0);
    m_file.Reader().Seek(0);
  }
}

bool cBrUndoLog::Write(int kind) {
  if (!IsOpen()) {
    BrAssert("Undo file not open", "brundo");
    return false;
  }
  // The position is noted before the kind is written, so it points at the kind, which UndoOne
  // reads first. The caller must then write the fields in exactly the order in which Replay reads
  // them.
  m_positions.push_back(Out().Tell());
  return Out().WriteCount(static_cast<unsigned long>(kind)) != 0;
}

void cBrUndoLog::BeginGroup(const char* name) {
  if (!name) {
    BrAssert("Undo group without a name", "brundo");
    return;
  }
  // A mark keeps the number of records that existed when the group began. With a mark at 3 and
  // five records in the log, the last two belong to the group.
  m_marks.push_back({name, m_positions.size()});
}

const char* cBrUndoLog::GroupName() const { return m_marks.empty() ? nullptr : m_marks.back().name.c_str(); }

// The newest group is used up when exactly as many records are left as its mark counted. One mark
// is popped per call, so an empty group opened at the same count remains an undo step of its own.
bool cBrUndoLog::PopMarkAt(size_t n) {
  if (m_marks.empty()) return false;
  if (m_marks.back().count > n) BrAssert("Undo group mark after its records", "brundo");
  if (m_marks.back().count != n) return false;
  m_marks.pop_back();
  return true;
}

// Takes back the newest record and sets done when that finishes the newest group. With five
// records and a mark at 3, the first call replays the fifth and leaves done false; the second
// replays the fourth, finds the mark at 3 and sets done.
bool cBrUndoLog::UndoOne(bool* done) {
  if (!IsOpen()) {
    BrAssert("Undo file not open", "brundo");
    return false;
  }
  *done = true;
  size_t n = m_positions.size();
  // The newest group has no records, so removing its mark is the whole undo.
  if (PopMarkAt(n)) return true;
  if (n == 0) return true;
  long p = m_positions.back();
  // The record leaves the list before it is replayed, so one that fails is not tried again by the
  // next call.
  m_positions.pop_back();
  *done = PopMarkAt(n - 1);
  // The record may still be in the writer's buffer, and it has to be in the file before it is read
  // back.
  Out().Flush();
  Out().Seek(p);
  unsigned long kind = 0;
  if (!In().ReadCount(&kind)) {
    BrAssert("Failed to read RTTI", "brundo");
    Out().Seek(p);
    return false;
  }
  bool ok = Replay(static_cast<int>(kind));
  // The next record written takes the undone one's place.
  Out().Seek(p);
  return ok;
}

// Goes on until a mark is reached or, when there is no mark, until the log is empty. It stops at
// the first failure, with the newer records of the group already taken back.
bool cBrUndoLog::UndoGroup() {
  for (;;) {
    bool done = false;
    if (!UndoOne(&done)) return false;
    if (done) return true;
  }
}

// Each case reads its fields in the order of the matching BrWrite function below, so the two must
// be changed together.
bool cBrUndoLog::Replay(int kind) {
  cIStore& in = In();
  cBrDictionary& d = *m_dict;
  switch (kind) {
    case kBrUndoType: {
      cStr recorded, second;
      bool has = false;
      if (!recorded.Read(in) || !brundo::ReadSecond(in, recorded, &second, &has)) return false;
      // The class is looked up by the name it has now, which is second if the change renamed it.
      // For a rename from A to B the record holds A and B: B is found, its body is restored, and
      // it becomes A again.
      cBrType* t = d.FindType(second.GetText());
      if (!t) {
        BrAssert("Undo: class not found", "brtypund");
        return false;
      }
      if (!has && d.sink) d.sink->MembersChanged(t);
      if (!BrReadClassBody(in, d, t)) return false;
      if (has) d.RenameType(t, recorded);
      if (!t->IsGlobalScope()) {
        // An empty recorded name means the class did not exist before the change, so undoing it
        // destroys the class. The global scope is exempt from this.
        if (t->name.IsEmpty()) {
          if (t->file) BrAssert("Undo: unnamed class with a file", "brtypund");
          d.DestroyType(t);
        } else if (!t->file) {
          BrAssert("Undo: class without a file", "brtypund");
        }
      }
      d.SetModified();
      return true;
    }
    case kBrUndoBase: {
      cStr recorded, second, owner;
      int inInterfaces = 0;
      bool has = false;
      if (!recorded.Read(in) || !in.ReadInt(&inInterfaces) || !brundo::ReadSecond(in, recorded, &second, &has) ||
          !owner.Read(in))
        return false;
      cBrType* t = d.FindType(owner.GetText());
      if (!t) {
        BrAssert("Undo: class of base not found", "brbasund");
        return false;
      }
      if (d.sink) d.sink->MembersChanged(t);
      t->membersChanged = true;
      std::vector<cBrBase*>& list = inInterfaces ? t->interfaces : t->bases;
      cBrBase* b = nullptr;
      // Here the roles of the names are the reverse of those for classes and members: recorded
      // finds the base as it is now, and second is the name it gets back. An empty recorded name
      // means the base is gone and has to be made again.
      if (!recorded.IsEmpty()) {
        for (cBrBase* e : list)
          if (strcmp(e->name.GetText(), recorded.GetText()) == 0) b = e;
        if (!b) {
          BrAssert("Undo: base not found", "brbasund");
          return false;
        }
      } else {
        b = new cBrBase;
        b->owner = t;
        b->isInterface = inInterfaces != 0;
        list.push_back(b);
      }
      if (!BrReadExtent(in, &b->own) || !BrReadExtent(in, &b->clause) || !in.ReadByte(&b->virtualCode) ||
          !in.ReadByte(&b->access))
        return false;
      if (has) b->name = second;
      // An empty second name marks a base that the change had added, so it is taken out of the
      // list and deleted.
      if (b->name.IsEmpty()) {
        for (size_t i = 0; i < list.size(); i++)
          if (list[i] == b) list.erase(list.begin() + static_cast<long>(i));
        delete b;
      }
      d.SetModified();
      return true;
    }
    case kBrUndoSymbol: {
      cStr recorded, second, owner;
      bool has = false;
      if (!recorded.Read(in) || !brundo::ReadSecond(in, recorded, &second, &has) || !owner.Read(in)) return false;
      cBrType* t = d.FindType(owner.GetText());
      if (!t) {
        BrAssert("Undo: class of member not found", "brsymund");
        return false;
      }
      if (d.sink) d.sink->MembersChanged(t);
      t->membersChanged = true;
      cBrSymbol* s = nullptr;
      // A non-empty second is the text the member has now, by which it is found and then given its
      // recorded text back. Otherwise there is no newer text to search for, and recorded goes
      // straight to AddMember.
      if (!has || second.IsEmpty()) {
        s = t->AddMember(recorded, -1, 0);
      } else {
        t->GetMembers();
        s = t->FindMember(second.GetText());
        if (!s) {
          BrAssert("Undo: member not found", "brsymund");
          return false;
        }
        s->file = nullptr;
      }
      // The member owns its declarations. The present ones are deleted first so that they do not
      // mix with those read from the record.
      for (cBrSymbolDecl* decl : s->declarations) delete decl;
      s->declarations.clear();
      if (!BrReadSymbolTail(in, s, d)) return false;
      if (has && !second.IsEmpty()) t->ReplaceMemberText(s, recorded);
      // A member that the change added was recorded with empty text, so undoing it ends in its
      // removal.
      if (s->text.IsEmpty()) {
        if (s->file) BrAssert("Undo: unnamed member with a file", "brsymund");
        t->RemoveMember(s);
      }
      d.SetModified();
      return true;
    }
    // The delta was negated when written and is applied as it stands. Both calls pass false for
    // recordUndo, since an undo must not add records to the log it is reading.
    case kBrUndoFixup: {
      sExtent edit;
      long delta = 0;
      int target = 0;
      cStr name;
      if (!BrReadExtent(in, &edit) || !in.ReadLong(&delta) || !in.ReadInt(&target)) return false;
      if (target == 1) {
        if (!name.Read(in)) return false;
        cBrType* t = d.FindType(name.GetText());
        if (!t) {
          BrAssert("Undo: class of fixup not found", "brfixund");
          return false;
        }
        return t->AdjustOffsets(edit, static_cast<int32_t>(delta), false);
      }
      int specKind = 0;
      in.BeginRecord("FILESPEC");
      if (!in.ReadInt(&specKind) || (specKind != 0 && !name.Read(in))) return false;
      in.EndRecord();
      cBrFileData* f = d.FindFile(name.GetText());
      if (!f) {
        BrAssert("Undo: file of fixup not found", "brfixund");
        return false;
      }
      return d.AdjustFileOffsets(f, edit, static_cast<int32_t>(delta), false);
    }
    case kBrUndoSplice: {
      cStr path, old;
      long start = 0, length = 0;
      if (!path.Read(in) || !in.ReadLong(&start) || !in.ReadLong(&length) || !old.Read(in)) return false;
      // Text records are carried out by the spliceReplay callback, so it has to be set before a
      // log holding them is undone.
      if (!spliceReplay) {
        BrAssert("Undo: no buffers for a text record", "brsplund");
        return false;
      }
      return spliceReplay(path, static_cast<int32_t>(start), static_cast<int32_t>(length), old);
    }
    default:
      BrAssert("Failed to read RTTI", "brundo");
      return false;
  }
}

// Call this while t still has the name and body to return to; second is the name it is about to
// get, or null if the name stays.
bool BrWriteTypeUndo(cBrUndoLog& log, const cBrType& t, const char* second) {
  if (!log.Write(kBrUndoType)) return false;
  cOStore& out = log.Out();
  return t.name.Write(out) && brundo::WriteSecond(out, second) && BrWriteClassBody(out, *log.Dictionary(), t) &&
         out.Flush();
}

// The name in b must be the one the base will have when the record is replayed, empty if it will
// be gone; second is the name to restore. The extents and codes are the ones to return to.
bool BrWriteBaseUndo(cBrUndoLog& log, const cBrBase& b, const char* second) {
  if (!b.owner) {
    BrAssert("Base without a class", "brbasund");
    return false;
  }
  if (!log.Write(kBrUndoBase)) return false;
  cOStore& out = log.Out();
  return b.name.Write(out) && out.WriteInt(b.isInterface ? 1 : 0) && brundo::WriteSecond(out, second) &&
         b.owner->name.Write(out) && BrWriteExtent(out, b.own) && BrWriteExtent(out, b.clause) &&
         out.WriteByte(b.virtualCode) && out.WriteByte(b.access) && out.Flush();
}

// Call this while s still has its old text and declarations; second is the text it is about to
// get.
bool BrWriteSymbolUndo(cBrUndoLog& log, const cBrSymbol& s, const char* second) {
  if (!s.owner) {
    BrAssert("Member without a class", "brsymund");
    return false;
  }
  if (!log.Write(kBrUndoSymbol)) return false;
  cOStore& out = log.Out();
  return s.text.Write(out) && brundo::WriteSecond(out, second) && s.owner->name.Write(out) &&
         BrWriteSymbolTail(out, s) && out.Flush();
}

bool BrWriteFileFixup(cBrUndoLog& log, const cBrFileData& f, const sExtent& edit, int32_t delta) {
  // The replay moves the positions back by the same edit: it must be one that can be undone.
  brundo::CheckEdit(edit, -delta, "brfixund");
  if (!log.Write(kBrUndoFixup)) return false;
  cOStore& out = log.Out();
  bool ok = BrWriteExtent(out, edit) && out.WriteLong(-delta) && out.WriteInt(0);
  // BeginRecord and EndRecord stand outside the ok chain so that they stay paired when a write
  // fails.
  out.BeginRecord("FILESPEC");
  ok = ok && out.WriteInt(1) && f.name.Write(out);
  out.EndRecord();
  return ok && out.Flush();
}

// Stores the length of the text that is now in place and the text it replaced. Putting "hello" in
// place of "abc" at 10 records 10, 5 and "abc".
bool BrWriteSpliceUndo(cBrUndoLog& log, const cStr& path, int32_t start, int32_t newLength, const cStr& old) {
  if (!log.Write(kBrUndoSplice)) return false;
  cOStore& out = log.Out();
  return path.Write(out) && out.WriteLong(start) && out.WriteLong(newLength) && old.Write(out) && out.Flush();
}

// The replay finds the class by the name written here. Records are undone newest first, so a later
// rename has already been taken back by then.
bool BrWriteClassFixup(cBrUndoLog& log, const cBrType& t, const sExtent& edit, int32_t delta) {
  // The replay moves the positions back by the same edit: it must be one that can be undone.
  brundo::CheckEdit(edit, -delta, "brfixund");
  if (!log.Write(kBrUndoFixup)) return false;
  cOStore& out = log.Out();
  return BrWriteExtent(out, edit) && out.WriteLong(-delta) && out.WriteInt(1) && t.name.Write(out) && out.Flush();
}

// Model edits the undo records and the offset fixups need.

void cBrDictionary::RenameType(cBrType* t, const cStr& name) {
  // The node has to leave the tree while the type still has its old name, as the tree is searched
  // by name. A type with an empty name is kept out of the tree.
  if (!t->name.IsEmpty()) m_typeTree.Remove(&t->node);
  t->node.next = t->node.prev = t->node.left = t->node.right = nullptr;
  t->node.balance = 0;
  t->name = name;
  if (!name.IsEmpty()) m_typeTree.Insert(&t->node);
  m_modified = true;
}

void cBrType::ReplaceMemberText(cBrSymbol* s, const cStr& text) {
  ForgetNames();
  // The index is keyed by text, so the old entry must go before the text changes. Empty text is
  // not indexed.
  m_byText.erase(s->text.GetText());
  s->text = text;
  if (!text.IsEmpty()) m_byText[text.GetText()] = s;
  membersChanged = true;
}

// Deletes s, so the caller must not use the pointer afterwards.
void cBrType::RemoveMember(cBrSymbol* s) {
  ForgetNames();
  for (size_t i = 0; i < m_members.size(); i++)
    if (m_members[i] == s) m_members.erase(m_members.begin() + static_cast<long>(i));
  auto it = m_byText.find(s->text.GetText());
  // The entry is erased only if it leads to this member, as another one may be indexed under the
  // same text.
  if (it != m_byText.end() && it->second == s) m_byText.erase(it);
  delete s;
  membersChanged = true;
}

// Moves the positions counted from the start of the class. Declarations with a file of their own
// are left out, because AdjustFileOffsets moves those.
bool cBrType::AdjustOffsets(const sExtent& edit, int32_t delta, bool recordUndo) {
  if (!brundo::CheckEdit(edit, delta, "brtype")) return false;
  BrAdjustExtent(&nameExtent, edit, delta);
  // A section at -1 is not set and stays so. Only positions past the end of the edit move: with
  // start 10, length 4 and delta 3, a section at 14 stays and one at 15 becomes 18.
  for (int32_t& s : sections)
    if (s != -1 && s > edit.start + edit.length) s += delta;
  for (cBrSymbol* s : GetMembers())
    for (cBrSymbolDecl* d : s->declarations)
      if (!d->file) BrAdjustExtent(&d->extent, edit, delta);
  for (std::vector<cBrBase*>* list : {&bases, &interfaces})
    for (cBrBase* b : *list) {
      BrAdjustExtent(&b->own, edit, delta);
      BrAdjustExtent(&b->clause, edit, delta);
    }
  membersChanged = true;
  if (m_dict) m_dict->SetModified();
  if (recordUndo && m_dict && m_dict->undoLog) return BrWriteClassFixup(*m_dict->undoLog, *this, edit, delta);
  return true;
}

// Works in two passes: first the positions counted from the start of the file, then those inside
// the classes that lie in it. The class passed as replaced is left out of the second pass.
bool cBrDictionary::AdjustFileOffsets(cBrFileData* f, const sExtent& edit, int32_t delta, bool recordUndo,
                                      const cBrType* replaced) {
  // This start value means there is nothing to move; the call succeeds and writes no undo record.
  if (edit.start == 0x7FFFFFFF) return true;
  if (!brundo::CheckEdit(edit, delta, "brfile")) return false;
  std::vector<cBrType*> classes;
  for (const std::string& n : f->names) {
    cBrType* t = FindType(n.c_str());
    if (!t) continue;
    t->GetMembers();
    if (t->file == f) {
      BrAdjustExtent(&t->classExtent, edit, delta);
      classes.push_back(t);
    }
    for (cBrSymbol* s : t->Members()) {
      if (s->file == f) BrAdjustExtent(&s->extent, edit, delta);
      for (cBrSymbolDecl* d : s->declarations)
        if (d->file == f) BrAdjustExtent(&d->extent, edit, delta);
    }
    t->membersChanged = true;
  }
  // Positions inside a class body are relative to the class's start.
  for (cBrType* t : classes)
    if (t != replaced && t->classExtent.start != -1 && t->classExtent.start <= edit.start) {
      // The edit is restated from the class's start: an edit at 120 in a class starting at 100
      // becomes one at 20. No class record is written, because replaying the file record runs this
      // function again and reaches the classes too.
      sExtent rel{edit.start - t->classExtent.start, edit.length};
      t->AdjustOffsets(rel, delta, false);
    }
  m_modified = true;
  if (recordUndo && undoLog) return BrWriteFileFixup(*undoLog, *f, edit, delta);
  return true;
}

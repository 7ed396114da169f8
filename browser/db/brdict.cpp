// The dictionary's database file and its file set: opening and closing the block store, the
// file-list and contents streams, loading and saving them, and parsing only the files whose
// time stamps moved since their last parse.
#include <pf/crt.h>
#include <windows.h>

#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "brhier.h"
#include "brmodel.h"
#include "brundo.h"
#include "filespec.h"
#include "parser/brparser.h"
#include "storheap.h"
#include "storrun.h"

namespace brdict {

constexpr uint32_t kFileListMagic = 0x3C2D8978u;
constexpr uint32_t kContentsMagic = 0x72365ACCu;
// Both loaders compare this for equality, so a new number makes databases saved with the old one
// fail to load. Change it whenever a field is added, dropped or moved in either stream.
constexpr int kVersion = 22;
// The largest source file the parser reads; anything larger is left unparsed.
constexpr uintmax_t kMaxSourceBytes = 64u << 20;
// Includes nested deeper than this are not parsed inside their includer (each level holds a parse
// on the stack) but right after the outermost parse.
constexpr int kMaxIncludeNesting = 200;

bool WriteExtent(cOStore& out, const sExtent& e) { return BrWriteExtent(out, e); }
bool ReadExtent(cIStore& in, sExtent* e) { return BrReadExtent(in, e); }

// "FILESPEC": kind 1 and the path, or kind 0 for none.
bool WriteSpec(cOStore& out, const cStr* path) {
  out.BeginRecord("FILESPEC");
  bool ok = out.WriteInt(path ? 1 : 0) && (!path || path->Write(out));
  // EndRecord stands left of the && so that the record is closed even when a write inside it
  // failed. The other writers here follow the same pattern.
  return out.EndRecord() && ok;
}

bool ReadSpec(cIStore& in, cStr* path) {
  int kind = 0;
  in.BeginRecord("FILESPEC");
  // WriteSpec produces only kinds 0 and 1, but kinds 2 and 3 are accepted too and read like 1. For
  // kind 0 the caller's path keeps the value it had.
  if (!in.ReadInt(&kind) || kind < 0 || kind > 3) return false;
  if (kind != 0 && !path->Read(in)) return false;
  return in.EndRecord() != 0;
}

// Formals are stored as pairs of index and name, closed by -1: for the formals a and b the list is
// 0 a 1 b -1. A macro with count 0 has no list at all, and ReadMacro relies on the count to know
// that.
bool WriteMacro(cOStore& out, const cBrPPSymbol& m) {
  out.BeginRecord("PPSYMBOL");
  bool ok = m.name.Write(out) && out.WriteWord(m.count);
  if (ok && m.count != 0) {
    out.BeginRecord("DLIST");
    long index = 0;
    for (const cStr& f : m.formals) {
      out.BeginRecord("PPFORMALS");
      ok = ok && out.WriteLong(index++) && f.Write(out);
      out.EndRecord();
    }
    ok = ok && out.WriteLong(-1);
    out.EndRecord();
  }
  ok = ok && out.WriteInt(m.kind) && out.WriteInt(m.id) && m.body.Write(out);
  return out.EndRecord() && ok;
}

// On failure the macro is left half filled and the open records are not closed, so the caller must
// delete the macro and give up the whole stream.
bool ReadMacro(cIStore& in, cBrPPSymbol* m) {
  in.BeginRecord("PPSYMBOL");
  uint16_t count = 0;
  if (!m->name.Read(in) || !in.ReadWord(&count)) return false;
  m->count = count;
  if (count != 0) {
    in.BeginRecord("DLIST");
    for (long expect = 0;; expect++) {
      long index = 0;
      if (!in.ReadLong(&index)) return false;
      if (index == -1) break;
      // Indexes must run from 0 without gaps and stay below count. A list that stops too early
      // passes this test and is caught by the size comparison after the loop: with count 2, the
      // sequence 0 -1 is refused there.
      if (index != expect || expect >= count) return false;
      cStr f;
      in.BeginRecord("PPFORMALS");
      if (!f.Read(in)) return false;
      in.EndRecord();
      m->formals.push_back(f);
    }
    in.EndRecord();
    if (m->formals.size() != count) return false;
  }
  int kind = 0, id = 0;
  if (!in.ReadInt(&kind) || !in.ReadInt(&id) || !m->body.Read(in)) return false;
  m->kind = kind;
  m->id = id;
  return in.EndRecord() != 0;
}

bool WriteBase(cOStore& out, const cBrBase& b, long index) {
  out.BeginRecord("BASE");
  bool ok = out.WriteLong(index) && b.name.Write(out) && WriteExtent(out, b.own) && WriteExtent(out, b.clause) &&
            out.WriteByte(b.virtualCode) && out.WriteByte(b.access);
  return out.EndRecord() && ok;
}

bool WriteBases(cOStore& out, const std::vector<cBrBase*>& list) {
  out.BeginRecord("DLIST");
  long index = 0;
  for (const cBrBase* b : list)
    if (!WriteBase(out, *b, index++)) return false;
  bool ok = out.WriteLong(-1);
  return out.EndRecord() && ok;
}

// The caller picks the list with the flag and must call in the order SaveContents wrote them,
// bases before interfaces, because nothing in the stream tells the two lists apart. The name is
// read first since the entry to fill is found or made by it.
bool ReadBases(cIStore& in, cBrType* t, bool interfaces) {
  in.BeginRecord("DLIST");
  for (long expect = 0;; expect++) {
    long index = 0;
    if (!in.ReadLong(&index)) return false;
    if (index == -1) break;
    if (index != expect) return false;
    cStr name;
    in.BeginRecord("BASE");
    if (!name.Read(in)) return false;
    cBrBase* b = interfaces ? t->FindOrAddInterface(name) : t->FindOrAddBase(name);
    if (!ReadExtent(in, &b->own) || !ReadExtent(in, &b->clause) || !in.ReadByte(&b->virtualCode) ||
        !in.ReadByte(&b->access))
      return false;
    in.EndRecord();
  }
  return in.EndRecord() != 0;
}

bool IsAbsolute(const char* p) {
  // The second character is looked at only when the first is not the terminator, so an empty
  // string is simply not absolute. A name such as "C:a.h", with a drive but no backslash, counts
  // as absolute as well.
  return p[0] == '/' || p[0] == '\\' || (p[0] && p[1] == ':');
}

// Windows names of files and folders: a full name is absolute and normalised (backslashes, no "."
// or ".."), whatever the current folder is later and whichever way the file was reached; empty
// when no such name can be made.
std::string FullName(const std::string& name) { return BrFullFileName(name.c_str()); }

std::string Join(const std::string& folder, const std::string& rel) {
  if (folder.empty()) return rel;
  // A separator is added only where the folder lacks one: "C:\" and "a.h" give "C:\a.h", "C:\src"
  // and "a.h" give "C:\src\a.h".
  const char last = folder.back();
  return last == '\\' || last == '/' ? folder + rel : folder + "\\" + rel;
}

// The folder of a full name ("C:\\" for a file at the top of a drive).
std::string FolderOf(const std::string& full) {
  // Only backslashes are looked for, so the argument must be a normalised full name. "C:\src\a.h"
  // gives "C:\src"; for "C:\a.h" the last backslash is at 2 and three characters are kept, because
  // "C:" alone would not mean the top of the drive. Without a backslash the result is empty.
  const size_t slash = full.find_last_of('\\');
  if (slash == std::string::npos) return std::string();
  return full.substr(0, slash == 2 && full[1] == ':' ? 3 : slash);
}

// Only a regular file is ever read: a device, a pipe or a folder never is.
bool IsRegularFile(const std::string& name, uintmax_t* size = nullptr) {
  struct _stat st;
  if (name.empty() || _stat(name.c_str(), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return false;
  if (size) *size = static_cast<uintmax_t>(static_cast<uint32_t>(st.st_size));
  return true;
}

bool IsFolder(const std::string& name) {
  const DWORD attrs = name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(name.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// The regular files of a folder whose names end in `ext` (any case), full names.
std::vector<std::string> FilesIn(const std::string& folder, const char* ext) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(Join(folder, "*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return out;
  const size_t n = strlen(ext);
  do {
    const size_t len = strlen(data.cFileName);
    // The name must be longer than the extension, so a file called just ".java" is passed over.
    if (len <= n || strcasecmp(data.cFileName + len - n, ext) != 0) continue;
    const std::string full = Join(folder, data.cFileName);
    if (IsRegularFile(full)) out.push_back(full);
  } while (FindNextFileA(h, &data));
  FindClose(h);
  return out;
}

// Whether the file lies in one of the folders (relative ones count from `base`).
bool InFolders(const std::string& file, const std::vector<std::string>& folders, const std::string& base) {
  // The comparison ignores case and works on whole folder names: a prefix counts only if it ends
  // where a folder name ends. With the entry "C:\inc", files in "C:\inc" and "C:\inc\sys" match,
  // while "C:\include" fails because the character after the prefix is "l". An entry for the top
  // of a drive keeps its backslash and is accepted by the last test.
  const std::string dir = FolderOf(file);
  for (const std::string& entry : folders) {
    if (entry.empty()) continue;
    std::string text = FullName(IsAbsolute(entry.c_str()) ? entry : Join(base, entry));
    while (text.size() > 3 && text.back() == '\\') text.pop_back();
    if (text.empty() || dir.size() < text.size() || strncasecmp(dir.c_str(), text.c_str(), text.size()) != 0)
      continue;
    if (dir.size() == text.size() || dir[text.size()] == '\\' || text.back() == '\\') return true;
  }
  return false;
}

}  // namespace brdict

bool BrWriteClassBody(cOStore& out, const cBrDictionary& dict, const cBrType& t) {
  bool ok = out.WriteInt(t.kind) && BrWriteExtent(out, t.classExtent) && BrWriteExtent(out, t.nameExtent);
  for (int32_t s : t.sections) ok = ok && out.WriteLong(s);
  // The file is stored twice, as an id and as a path relative to the database. BrReadClassBody
  // finds the file by the id alone and reads the path just to get past it.
  ok = ok && out.WriteInt(t.file ? 1 : 0) && (!t.file || out.WriteULong(t.file->id));
  cStr rel;
  if (t.file) rel = dict.DisplayName(t.file);
  return ok && brdict::WriteSpec(out, t.file ? &rel : nullptr);
}

bool BrReadClassBody(cIStore& in, cBrDictionary& dict, cBrType* t) {
  int kind = 0, hasFile = 0;
  if (!in.ReadInt(&kind)) return false;
  t->kind = kind;
  if (!BrReadExtent(in, &t->classExtent) || !BrReadExtent(in, &t->nameExtent)) return false;
  for (int32_t& s : t->sections) {
    long v = 0;
    if (!in.ReadLong(&v)) return false;
    s = static_cast<int32_t>(v);
  }
  if (!in.ReadInt(&hasFile)) return false;
  t->file = nullptr;
  if (hasFile) {
    unsigned long fid = 0;
    // The id must already be known to the dictionary, so the file list has to be loaded before any
    // class body is read. An unknown id makes the whole load fail.
    if (!in.ReadULong(&fid) || !(t->file = dict.FileById(static_cast<uint32_t>(fid)))) return false;
  }
  cStr spec;
  return brdict::ReadSpec(in, &spec);
}

bool cBrDictionary::IsOpen() const { return store && store->IsOpen(); }

// The database open before is closed first, so after a failed open there is no way back to it.
// Unsaved changes are not written here; the caller has to save them before.
bool cBrDictionary::Open(const char* path, int mode) {
  Close();
  auto* heap = new cStoreHeap(16, 512, 1);
  if (!heap->Open(path, mode)) {
    delete heap;
    return false;
  }
  store = heap;
  m_ownsStore = true;
  m_path = path;
  m_directory = brdict::FolderOf(brdict::FullName(path)).c_str();
  // In these modes the header slots are set to kBrNoBlock, which Load and Save take to mean that
  // no stream exists yet. Without this, Load would follow whatever numbers the slots held.
  if (mode == 0 || mode == 2) {
    store->SetHeaderLong(kBrHeaderFileList, kBrNoBlock);
    store->SetHeaderLong(kBrHeaderContents, kBrNoBlock);
    store->SetHeaderLong(kBrHeaderOptions, kBrNoBlock);
    store->headerChanged = true;
  }
  return true;
}

bool cBrDictionary::Close() {
  bool ok = true;
  // Only a store made by Open or MoveToFile is closed and deleted; one the dictionary does not own
  // stays in place. Nothing is saved here, and with nothing to close the result is true.
  if (store && m_ownsStore) {
    ok = store->Close();
    delete store;
    store = nullptr;
    m_ownsStore = false;
  }
  m_directory = cStr();
  return ok;
}

// With the folder "C:\proj", the file "C:\proj\src\a.h" becomes "src\a.h", while "C:\project\a.h"
// stays whole because the character after the prefix is not a backslash. For the folder "C:\" the
// length drops from 3 to 2, so that the test still finds the backslash at position 2. With no
// folder set, the path comes back unchanged.
cStr cBrDictionary::RelativeName(const cStr& path) const {
  int n = m_directory.GetLength();
  const char* p = path.GetText();
  // A folder at the top of a drive ends in its backslash already.
  if (n > 0 && m_directory.GetText()[n - 1] == '\\') --n;
  if (n > 0 && strncasecmp(p, m_directory.GetText(), static_cast<size_t>(n)) == 0 && p[n] == '\\')
    return cStr(p + n + 1);
  return path;
}

cStr cBrDictionary::AbsoluteName(const cStr& name) const {
  // Names stored by earlier versions may use forward slashes: the full name has backslashes.
  if (brdict::IsAbsolute(name.GetText()) || m_directory.IsEmpty()) return BrFullFileName(name.GetText()).c_str();
  return BrFullFileName(brdict::Join(m_directory.GetText(), name.GetText()).c_str()).c_str();
}

cStr cBrDictionary::DisplayName(const cBrFileData* f) const { return RelativeName(f->name); }

void cBrDictionary::Clear() {
  DeleteAll();
  // The predefined macros stay: out of the table while it is emptied, then back in.
  for (cBrPPSymbol* m = m_predefined.First(); m; m = m_predefined.Next(m)) macros.Remove(m);
  macros.Clear();
  for (cBrPPSymbol* m = m_predefined.First(); m; m = m_predefined.Next(m)) {
    // A predefined macro may stand in for a built-in name the table has just re-entered.
    if (cBrPPSymbol* builtIn = macros.Find(m->name.GetText())) macros.RemoveAndDestroy(builtIn);
    macros.Insert(m);
  }
  m_lastId = 0;
  filesRemoved = false;
}

// Paths are written relative to the database folder and made absolute again by LoadFileList, so a
// database moved together with its sources still finds them.
bool cBrDictionary::SaveFileList(uint32_t* root) {
  cBrOStreamStore out;
  if (!out.Open(store, root, kBrNoBlock)) return false;
  bool ok = out.WriteULong(brdict::kFileListMagic) && out.WriteInt(brdict::kVersion) && out.WriteULong(m_lastId) &&
            out.WriteInt(filesRemoved ? 1 : 0);
  out.BeginRecord("AVLTREE");
  long index = 0;
  for (cBrFileData* f : Files()) {
    if (!ok) break;
    cStr rel = RelativeName(f->name);
    out.BeginRecord("FILE");
    ok = out.WriteLong(index++) && brdict::WriteSpec(out, &rel) && out.WriteInt(f->implicit) &&
         out.WriteULong(f->id) && f->packageName.Write(out);
    out.BeginRecord("DYNARRAY");
    ok = ok && out.WriteULong(static_cast<unsigned long>(f->imports.size()));
    for (size_t i = 0; ok && i < f->imports.size(); i++) ok = out.WriteULong(i) && f->imports[i].Write(out);
    out.EndRecord();
    out.EndRecord();
  }
  ok = ok && out.WriteLong(-1);
  out.EndRecord();
  // Close comes before the && so that the stream is closed after a failed write too, and its own
  // failure counts as a failed save.
  ok = out.Close() && ok;
  if (!ok) store->FreeChain(*root);
  return ok;
}

// Files are named here by id only, and each class by its name and the block number of its member
// stream. Save must therefore have written the changed member streams before this runs, or the old
// block numbers would be stored.
bool cBrDictionary::SaveContents(uint32_t* root) {
  cBrOStreamStore out;
  if (!out.Open(store, root, kBrNoBlock)) return false;
  bool ok = out.WriteULong(brdict::kContentsMagic) && out.WriteInt(brdict::kVersion);
  out.BeginRecord("FILEDATALIST");
  for (cBrFileData* f : Files()) {
    if (!ok) break;
    ok = out.WriteULong(f->id);
    out.BeginRecord("FILEDATA");
    ok = ok && out.WriteInt(f->status) && out.WriteULong(f->stamp);
    out.BeginRecord("OLIST");
    long index = 0;
    for (cBrPPSymbol* m = f->macros.First(); ok && m; m = f->macros.Next(m))
      ok = out.WriteLong(index++) && brdict::WriteMacro(out, *m);
    ok = ok && out.WriteLong(-1);
    out.EndRecord();
    ok = ok && out.WriteUInt(static_cast<unsigned>(f->names.size()));
    for (const std::string& n : f->names) ok = ok && cStr(n.c_str()).Write(out);
    out.EndRecord();
  }
  // The list of files ends with id 0, which no file may have: LoadFileList refuses it. The class
  // list below ends with index -1 instead.
  ok = ok && out.WriteULong(0);
  out.EndRecord();
  out.BeginRecord("AVLTREE");
  long index = 0;
  ForEachType([&](cBrType* t) {
    if (!ok) return;
    out.BeginRecord("TYPE");
    ok = out.WriteLong(index++) && t->name.Write(out) && out.WriteULong(t->memberStream) &&
         BrWriteClassBody(out, *this, *t) && brdict::WriteBases(out, t->bases) &&
         brdict::WriteBases(out, t->interfaces);
    out.EndRecord();
  });
  ok = ok && out.WriteLong(-1);
  out.EndRecord();
  ok = out.Close() && ok;
  if (!ok) store->FreeChain(*root);
  return ok;
}

// An unmodified dictionary is a success without touching the store, even when no database is open.
// After a failure, m_saveFull tells whether the store ran full.
bool cBrDictionary::Save() {
  m_saveFull = false;
  if (!m_modified) return true;
  if (!IsOpen()) {
    BrAssert("Database file not open", "brdictio");
    return false;
  }
  store->full = false;
  // New streams first; the old ones are freed only when every new one is written. A refused
  // save frees what it wrote and gives each class its old member stream back, so the file
  // keeps its earlier contents and a later save writes the same streams again.
  struct sRewritten {
    cBrType* type;
    uint32_t oldStream;
  };
  std::vector<sRewritten> rewritten;
  const size_t pendingBefore = pendingFree.size();
  uint32_t fileList = kBrNoBlock, contents = kBrNoBlock;
  bool ok = SaveFileList(&fileList);
  ForEachType([&](cBrType* t) {
    // Classes whose members did not change keep their stream, so their members need not even be
    // loaded for a save.
    if (!ok || !t->membersChanged) return;
    const uint32_t old = t->memberStream;
    ok = t->SaveMembers();
    if (ok) rewritten.push_back({t, old});
  });
  ok = ok && SaveContents(&contents);
  if (!ok) {
    if (fileList != kBrNoBlock) store->FreeChain(fileList);
    for (const sRewritten& r : rewritten) {
      store->FreeChain(r.type->memberStream);
      r.type->memberStream = r.oldStream;
      r.type->membersChanged = true;
    }
    // Entries added since the save began name streams that are in use again after the rollback;
    // leaving them in the list would let a later save free live data. Older entries stay due for
    // freeing.
    pendingFree.resize(pendingBefore);
    m_saveFull = store->full;
    return false;
  }
  // The streams the header names now become garbage only once the header points to the new ones,
  // so they are queued here and freed after the switch. On the first save of a new database both
  // are kBrNoBlock, and the loop skips them.
  pendingFree.push_back(store->HeaderLong(kBrHeaderFileList));
  pendingFree.push_back(store->HeaderLong(kBrHeaderContents));
  store->SetHeaderLong(kBrHeaderFileList, fileList);
  store->SetHeaderLong(kBrHeaderContents, contents);
  store->headerChanged = true;
  for (uint32_t old : pendingFree)
    if (old != kBrNoBlock) store->FreeChain(old);
  pendingFree.clear();
  m_modified = false;
  return store->Flush();
}

bool cBrDictionary::MoveToFile(const char* path) {
  if (!path || !*path || !IsOpen()) return false;
  // Members never read live only in the old file.
  bool ok = true;
  ForEachType([&](cBrType* t) {
    if (ok && !t->membersLoaded) ok = t->LoadMembers();
  });
  if (!ok) return false;
  // The new store is opened while the old one is still in use, so if this fails the dictionary
  // goes on with its old file unchanged.
  auto* heap = new cStoreHeap(16, 512, 1);
  if (!heap->Open(path, 0)) {
    delete heap;
    return false;
  }
  // The old file keeps what it held: nothing is freed in it, and its streams are not named
  // in the new one.
  ForEachType([&](cBrType* t) {
    t->memberStream = kBrNoBlock;
    t->membersChanged = true;
  });
  // These block numbers belong to the old file. Kept, they would free unrelated blocks of the new
  // one at the next save.
  pendingFree.clear();
  Close();
  store = heap;
  m_ownsStore = true;
  m_path = path;
  // File names in memory are full names, so the change of folder does not disturb them; the next
  // save works out their relative names against the new folder.
  m_directory = brdict::FolderOf(brdict::FullName(path)).c_str();
  store->SetHeaderLong(kBrHeaderFileList, kBrNoBlock);
  store->SetHeaderLong(kBrHeaderContents, kBrNoBlock);
  store->SetHeaderLong(kBrHeaderOptions, kBrNoBlock);
  store->headerChanged = true;
  // The new file has no streams until Save runs, and Save does nothing unless the dictionary is
  // marked as modified.
  m_modified = true;
  return true;
}

// On any mismatch the load stops at once, and the files inserted up to then stay in the
// dictionary. The caller must treat the dictionary as incomplete after a false result.
bool cBrDictionary::LoadFileList(uint32_t root) {
  cBrIStreamStore in;
  if (!in.Open(store, root)) return false;
  unsigned long magic = 0, last = 0;
  int version = 0, removed = 0;
  if (!in.ReadULong(&magic) || magic != brdict::kFileListMagic || !in.ReadInt(&version) ||
      version != brdict::kVersion || !in.ReadULong(&last) || !in.ReadInt(&removed))
    return false;
  m_lastId = static_cast<uint32_t>(last);
  filesRemoved = removed != 0;
  in.BeginRecord("AVLTREE");
  for (long expect = 0;; expect++) {
    long index = 0;
    if (!in.ReadLong(&index)) return false;
    if (index == -1) break;
    if (index != expect) return false;
    cStr name, package;
    int implicitFlag = 0;
    unsigned long id = 0, count = 0;
    in.BeginRecord("FILE");
    if (!brdict::ReadSpec(in, &name) || name.IsEmpty() || !in.ReadInt(&implicitFlag) || !in.ReadULong(&id) ||
        id == 0 || id > m_lastId || !package.Read(in))
      return false;
    cStr full = AbsoluteName(name);
    // Both the full name and the id must be new. Two stored names that turn into the same full
    // name are refused, as is a repeated id, since the contents stream could not tell the files
    // apart.
    if (FindFile(full.GetText()) || FileById(static_cast<uint32_t>(id))) return false;
    auto* f = new cBrFileData;
    f->name = full;
    f->id = static_cast<uint32_t>(id);
    f->implicit = implicitFlag ? 1 : 0;
    f->packageName = package;
    f->dict = this;
    f->node.file = f;
    // The file goes into the tree and the id map with its stored id, because the contents stream
    // and the class bodies refer to files by that number.
    m_fileTree.Insert(&f->node);
    m_byId.emplace(f->id, f);
    in.BeginRecord("DYNARRAY");
    if (!in.ReadULong(&count)) return false;
    for (unsigned long i = 0; i < count; i++) {
      unsigned long at = 0;
      cStr text;
      if (!in.ReadULong(&at) || at != i || !text.Read(in)) return false;
      f->imports.push_back(text);
    }
    in.EndRecord();
    in.EndRecord();
  }
  return in.EndRecord() != 0;
}

// The files must be in the dictionary already, as their ids are looked up here and an unknown one
// ends the load. Classes are entered without their members, which stay in their own streams until
// needed.
bool cBrDictionary::LoadContents(uint32_t root) {
  cBrIStreamStore in;
  if (!in.Open(store, root)) return false;
  unsigned long magic = 0;
  int version = 0;
  if (!in.ReadULong(&magic) || magic != brdict::kContentsMagic || !in.ReadInt(&version) ||
      version != brdict::kVersion)
    return false;
  in.BeginRecord("FILEDATALIST");
  for (;;) {
    unsigned long id = 0;
    if (!in.ReadULong(&id)) return false;
    if (id == 0) break;
    cBrFileData* f = FileById(static_cast<uint32_t>(id));
    if (!f) return false;
    int status = 0;
    unsigned long stamp = 0;
    in.BeginRecord("FILEDATA");
    if (!in.ReadInt(&status) || status < 0 || status > 2 || !in.ReadULong(&stamp)) return false;
    f->status = status;
    f->stamp = static_cast<uint32_t>(stamp);
    in.BeginRecord("OLIST");
    for (long expect = 0;; expect++) {
      long index = 0;
      if (!in.ReadLong(&index)) return false;
      if (index == -1) break;
      if (index != expect) return false;
      auto* m = new cBrPPSymbol;
      if (!brdict::ReadMacro(in, m) || m->name.IsEmpty()) {
        delete m;
        return false;
      }
      // The newest definition of a name wins, as when the files were parsed.
      if (cBrPPSymbol* old = macros.Find(m->name.GetText())) macros.RemoveAndDestroy(old);
      macros.Insert(m);
      // The same object now sits in the macro table and in the list of its file. ClearContents
      // walks the file's list to find what to take out of the table.
      f->macros.Append(m);
    }
    in.EndRecord();
    unsigned count = 0;
    if (!in.ReadUInt(&count)) return false;
    for (unsigned i = 0; i < count; i++) {
      cStr n;
      if (!n.Read(in)) return false;
      f->names.insert(n.GetText());
    }
    if (f->status == kBrFileNotParsed && (!f->macros.IsEmpty() || !f->names.empty()))
      BrAssert("Unparsed file with contents", "brfile");
    in.EndRecord();
  }
  in.EndRecord();
  in.BeginRecord("AVLTREE");
  for (long expect = 0;; expect++) {
    long index = 0;
    if (!in.ReadLong(&index)) return false;
    if (index == -1) break;
    if (index != expect) return false;
    cStr name;
    unsigned long stream = 0;
    in.BeginRecord("TYPE");
    // A class name may appear only once in the stream; one that is already known makes the load
    // fail.
    if (!name.Read(in) || name.IsEmpty() || FindType(name.GetText()) || !in.ReadULong(&stream)) return false;
    cBrType* t = FindOrCreateType(name, 2);
    t->memberStream = static_cast<uint32_t>(stream);
    if (t->memberStream != kBrNoBlock) {
      // The first block of the member stream must lie inside the file and be marked in use.
      // Testing it now turns a bad number into a failed load, not a bad read when the members are
      // first asked for.
      if (t->memberStream >= store->BlocksInFile() || !store->Map().InUse(t->memberStream)) return false;
      t->membersLoaded = false;
    }
    // What was just read matches the store, so the class must not count as changed; otherwise the
    // next save would write its members again for nothing.
    t->membersChanged = false;
    if (!BrReadClassBody(in, *this, t)) return false;
    if (!brdict::ReadBases(in, t, false) || !brdict::ReadBases(in, t, true))
      return false;
    in.EndRecord();
  }
  return in.EndRecord() != 0;
}

// A database without streams loads successfully and leaves the dictionary as it is, since Clear
// runs only when there is a file list. The modified flag is cleared first because CheckFiles may
// set it again for files that moved on.
bool cBrDictionary::Load(bool checkDisk) {
  m_modified = false;
  if (!IsOpen()) {
    BrAssert("Database file not open", "brdictio");
    return false;
  }
  uint32_t fileList = store->HeaderLong(kBrHeaderFileList);
  uint32_t contents = store->HeaderLong(kBrHeaderContents);
  if (fileList != kBrNoBlock) {
    Clear();
    if (!LoadFileList(fileList)) return false;
  }
  if (contents != kBrNoBlock && !LoadContents(contents)) return false;
  if (checkDisk) CheckFiles();
  return true;
}

// The result is 0 for a file that is missing or not regular. A current file that held a real stamp
// then differs from it, so CheckStamp marks a vanished file as out of date.
uint32_t cBrDictionary::DiskStamp(const cBrFileData* f) const {
  if (!brdict::IsRegularFile(f->name.GetText())) return 0;
  cFileSpec spec(cFileSpec::kFile, f->name.GetText());
  return spec.GetDosDateTime();
}

void cBrDictionary::CheckStamp(cBrFileData* f) {
  // The stamps are compared for difference, not for which is later, so an older copy put back over
  // a file also leads to a new parse. Files not marked current are left alone.
  if (f->status == kBrFileCurrent && DiskStamp(f) != f->stamp) {
    f->status = kBrFileOutOfDate;
    m_modified = true;
  }
}

void cBrDictionary::CheckFiles() {
  for (cBrFileData* f : Files()) {
    bool exists = brdict::IsRegularFile(f->name.GetText());
    // A missing file that was only pulled in by others is dropped from the set, and filesRemoved
    // records this for the next save. A missing file that was added directly stays listed and
    // merely loses its contents below.
    if (f->implicit && !exists) {
      RemoveFile(f);
      filesRemoved = true;
      continue;
    }
    CheckStamp(f);
    if (f->status != kBrFileCurrent) ClearContents(f);
  }
}

// Only files that were parsed before and have changed since count; files never parsed do not. With
// clear set, such a file becomes unparsed, so a second call no longer reports it.
bool cBrDictionary::AnyOutOfDate(bool clear) {
  bool any = false;
  for (cBrFileData* f : Files()) {
    CheckStamp(f);
    if (f->status != kBrFileOutOfDate) continue;
    any = true;
    if (clear) ClearContents(f);
  }
  return any;
}

void cBrDictionary::ClearContents(cBrFileData* f) {
  // Undo records may name what goes now: the log starts afresh.
  if (undoLog) undoLog->Reset();
  if (f->status == kBrFileNotParsed && f->names.empty() && f->macros.IsEmpty()) return;
  // Only the classes the file touched are visited, so only their member streams are read.
  for (const std::string& n : f->names) {
    cBrType* t = FindType(n.c_str());
    if (!t) {
      BrAssert("Can't find type for incremental load", "brfile");
      continue;
    }
    t->ClearFileContents(f);
    // A class can be spread over several files. It is destroyed only when nothing is left of it
    // after this file's share has gone.
    if (t->IsUnused()) DestroyType(t);
  }
  f->names.clear();
  while (cBrPPSymbol* m = f->macros.First()) macros.RemoveAndDestroy(m);
  f->imports.clear();
  f->includes.clear();
  f->packageName = cStr();
  f->status = kBrFileNotParsed;
  f->stamp = 0;
  ContentsChanged();
}

// True means that the file is current on return, which includes a file that needed no work. False
// covers a Java file in system mode, a file that cannot be read and a parse that was stopped.
bool cBrDictionary::ParseFile(cBrFileData* f, bool systemMode) {
  int n = f->name.GetLength();
  bool java = n >= 5 && strcasecmp(f->name.GetText() + n - 5, ".java") == 0;
  if (java && systemMode) return false;
  if (f->status == kBrFileCurrent) return true;
  // While the user asks the work to stop, no file parse starts.
  if (parseHost && parseHost->StopRequested()) return false;
  // Only a regular file of bounded size is read: a device or a directory never is.
  uintmax_t size = 0;
  if (!brdict::IsRegularFile(f->name.GetText(), &size) || size > brdict::kMaxSourceBytes) return false;
  FILE* in = pf_fopen(f->name.GetText(), "rb");
  if (!in) return false;
  cStr text;
  // The buffer lives on the heap: included files are parsed nested, one level of stack each.
  std::vector<char> buf(65536);
  size_t got;
  while ((got = fread(buf.data(), 1, buf.size(), in)) > 0 && static_cast<uintmax_t>(text.GetLength()) < size)
    text.Append(static_cast<int>(got), buf.data());
  fclose(in);

  // Only the outermost file is announced, and only if it was added directly, so a source with many
  // includes gives a single line.
  if (parseNesting == 0 && f->implicit == 0 && messages) {
    cStr line = cStr("Parsing ") + RelativeName(f->name);
    messages->AddEntry(line.GetText());
  }
  parseNesting++;
  bool wasBusy = busy;
  SetBusy(true);
  ClearContents(f);
  hierarchy->Invalidate();
  // The status is set before the parser runs so that circular includes end: if a.h includes b.h
  // and b.h includes a.h, the inner call finds a.h current and returns at once. It must come after
  // ClearContents, which resets status and stamp.
  f->status = kBrFileCurrent;
  f->stamp = DiskStamp(f);
  // Parses nest through AddIncludedFile, so the outer file and the busy state are kept here and
  // put back afterwards.
  cBrFileData* outer = m_parsing;
  m_parsing = f;
  {
    cBrFileParser parser(this, f, false);
    parser.resolveIncludes = true;
    // The application's host: the yield every few lines and the stop request.
    parser.SetHost(parseHost);
    cBrTextLineSource source(text);
    parser.SetSource(&source);
    if (systemMode)
      parser.PreprocessOnly();
    else
      parser.Parse();
  }
  // A parse the user stopped keeps nothing of the file: it is parsed again next time.
  if (parseHost && parseHost->StopRequested()) {
    ClearContents(f);
    f->status = kBrFileNotParsed;
  }
  m_parsing = outer;
  SetBusy(wasBusy);
  parseNesting--;
  ContentsChanged();
  // The result is settled before the postponed files run, so their success or failure does not
  // change it.
  bool parsed = f->status == kBrFileCurrent;
  // Parsing a postponed file ends at nesting 0 again and would start a second loop inside the
  // first. The flag prevents that: files postponed meanwhile are just added to the queue, and this
  // loop takes them in turn.
  if (parseNesting == 0 && !m_parsingDeferred) {
    m_parsingDeferred = true;
    while (!m_deferred.empty()) {
      // The entry is copied and removed before the parse, since the parse may add to m_deferred
      // and move its elements. It holds an id and not a pointer, so a file that has gone in the
      // meantime is skipped.
      std::pair<uint32_t, bool> next = m_deferred.front();
      m_deferred.erase(m_deferred.begin());
      if (cBrFileData* d = FileById(next.first)) ParseFile(d, next.second);
    }
    m_parsingDeferred = false;
  }
  return parsed;
}

// The bits of kind steer the search: 8 is a Java import, and with 4 added, making 12, it names a
// whole package directory. For other includes, 1 skips the folder of the including file and 2 asks
// for preprocessing only. For a Java import true means a match was found, not that it was parsed.
bool cBrDictionary::AddIncludedFile(int kind, const char* name, cBrFileData* from) {
  if (!name || !*name) return false;
  if (kind & 8) {
    // A Java import: a class's source file, or (flag 4) every source of a package directory,
    // looked for beside the database and along the Java source path; parsed by a later pass.
    if (!IsOpen()) return false;
    std::string rel(name);
    for (char& c : rel)
      if (c == '\\') c = '/';
    // Names that start at the root or contain ".." are refused, so an import cannot reach outside
    // the folders searched below.
    if (rel.empty() || rel.front() == '/' || rel.find("..") != std::string::npos) return false;
    std::vector<std::string> roots{m_directory.GetText()};
    roots.insert(roots.end(), javaSourcePath.begin(), javaSourcePath.end());
    for (const std::string& root : roots) {
      if (root.empty()) continue;
      const std::string p = brdict::FullName(brdict::Join(root, rel));
      if (p.empty()) continue;
      if (kind & 4) {
        // The first root that has this folder settles the search, even if the folder holds no Java
        // source; later roots are not looked at.
        if (!brdict::IsFolder(p)) continue;
        for (const std::string& f : brdict::FilesIn(p, ".java"))
          if (!FindFile(f.c_str())) AddFile(cStr(f.c_str()), 1);
        return true;
      }
      if (!brdict::IsRegularFile(p)) continue;
      // A class of the Java system directories is not one of the project's files.
      if (brdict::InFolders(p, javaSystemPath, m_directory.GetText())) return true;
      if (!FindFile(p.c_str())) AddFile(cStr(p.c_str()), 1);
      return true;
    }
    return false;
  }
  std::string p(name);
  const std::string fromDir = from ? brdict::FolderOf(from->name.GetText()) : std::string();
  if (!brdict::IsAbsolute(name)) {
    // A quoted name is looked for beside the including file first, then along the search path.
    std::string found;
    if ((kind & 1) == 0 && from) {
      const std::string beside = brdict::FullName(brdict::Join(fromDir, p));
      if (brdict::IsRegularFile(beside)) found = beside;
    }
    // Relative search folders count from the folder of the database or, when none is open, from
    // the folder of the including file.
    const std::string base = m_directory.IsEmpty() ? fromDir : std::string(m_directory.GetText());
    for (size_t i = 0; found.empty() && i < includePath.size(); i++) {
      if (includePath[i].empty()) continue;
      const std::string root = brdict::IsAbsolute(includePath[i].c_str()) ? includePath[i] : brdict::Join(base, includePath[i]);
      const std::string candidate = brdict::FullName(brdict::Join(root, p));
      if (brdict::IsRegularFile(candidate)) found = candidate;
    }
    if (found.empty()) return false;
    p = found;
  }
  p = brdict::FullName(p);
  if (!brdict::IsRegularFile(p)) return false;
  // A system file: one named while only preprocessing, or one in a system include directory.
  const bool system = (kind & 2) != 0 ||
                      brdict::InFolders(p, systemIncludePath, m_directory.IsEmpty() ? fromDir : std::string(m_directory.GetText()));
  cBrFileData* f = AddFile(cStr(p.c_str()), 1);
  if (parseNesting >= brdict::kMaxIncludeNesting) {
    // The answer is true although the file has not been read yet, so the includer goes on without
    // its macros and classes. The system flag is queued along with the id because it cannot be
    // worked out again later without the includer.
    if (f->status != kBrFileCurrent) m_deferred.emplace_back(f->id, system);
    return true;
  }
  return ParseFile(f, system);
}

// True means that the class is known or that a source file for it is in the file set; that file
// may still be waiting to be parsed. The name a.b.C is looked for as a/b/C.java below the database
// folder and then along javaSourcePath, and the first hit wins.
bool cBrDictionary::ResolveJavaClass(const cStr& qualifiedName) {
  if (FindType(qualifiedName.GetText())) return true;
  // Only a database's file set looks for sources on disk.
  if (!IsOpen() || qualifiedName.IsEmpty()) return false;
  std::string rel(qualifiedName.GetText());
  for (char& c : rel)
    if (c == '.') c = '/';
  // A name may not climb out of the search directories.
  if (rel.find("//") != std::string::npos || rel.front() == '/') return false;
  rel += ".java";
  std::vector<std::string> roots;
  roots.push_back(m_directory.GetText());
  roots.insert(roots.end(), javaSourcePath.begin(), javaSourcePath.end());
  for (const std::string& root : roots) {
    if (root.empty()) continue;
    const std::string p = brdict::FullName(brdict::Join(root, rel));
    if (!brdict::IsRegularFile(p)) continue;
    if (!FindFile(p.c_str())) AddFile(cStr(p.c_str()), 1);
    return true;
  }
  return false;
}

// The first pass takes only files added directly; later passes take the implicit ones too, since
// parsing a file can add more. If A imports B and B imports C, C is reached by the third pass at
// the latest, and a pass that finds nothing left ends the loop. A cancelled run returns 0 as well.
uint32_t cBrDictionary::ParseAll() {
  if (busy) return 0x80000008u;
  SetBusy(true);
  bool importsShown = false;
  // A file that cannot be read is tried once per bulk parse, so the passes end.
  std::set<uint32_t> failed;
  bool cancelled = false;
  for (int pass = 0; !cancelled; pass++) {
    bool metUnparsed = false;
    for (cBrFileData* f : Files()) {
      // The user's cancel ends the whole parse at once.
      if (parseHost && parseHost->StopRequested()) {
        cancelled = true;
        break;
      }
      if (pass == 0 && f->implicit) continue;
      CheckStamp(f);
      if (f->status == kBrFileCurrent || failed.count(f->id)) continue;
      metUnparsed = true;
      if (pass > 0 && !importsShown && messages) {
        messages->AddEntry("Parsing imports");
        importsShown = true;
      }
      if (!ParseFile(f, false)) failed.insert(f->id);
    }
    if (pass > 0 && !metUnparsed) break;
  }
  SetBusy(false);
  return 0;
}

// Accepts NAME or NAME=value with blanks around the parts. "_WIN32" gets the body "1 ",
// "_M_IX86_=300" gets "300 " and "X=" gets a single blank. Text after the name without an equals
// sign is ignored. A null or blank item gives false, and an existing macro of the same name is
// replaced.
bool cBrDictionary::AddPredefined(const char* item) {
  const char* p = item ? item : "";
  while (*p == ' ' || *p == '\t') p++;
  const char* nameStart = p;
  while (*p && *p != ' ' && *p != '\t' && *p != '=') p++;
  cStr name(nameStart, static_cast<int>(p - nameStart));
  if (name.IsEmpty()) return false;
  while (*p == ' ' || *p == '\t') p++;
  cStr value("1");
  if (*p == '=') {
    p++;
    while (*p == ' ' || *p == '\t') p++;
    const char* end = p + strlen(p);
    while (end > p && (end[-1] == ' ' || end[-1] == '\t')) end--;
    value = cStr(p, static_cast<int>(end - p));
  }
  if (cBrPPSymbol* old = macros.Find(name.GetText())) macros.RemoveAndDestroy(old);
  auto* m = new cBrPPSymbol;
  m->name = name;
  m->kind = kBrPPObject;
  m->id = 0;
  // Bodies end in exactly one blank, as the preprocessor stores them.
  m->body = value;
  m->body.Append(' ');
  macros.Insert(m);
  m_predefined.Append(m);
  return true;
}

// The macro is taken out of the table before it is deleted, so the table does not keep a dangling
// entry. The loop depends on a deleted macro leaving m_predefined, as it asks for the first one
// each time.
void cBrDictionary::ClearPredefined() {
  while (cBrPPSymbol* m = m_predefined.First()) {
    macros.Remove(m);
    delete m;
  }
}

// The caller's defines are entered first and the target's own after them. As AddPredefined
// replaces a macro of the same name, the target's value wins where both give one.
uint32_t BrSetParseTarget(cBrDictionary& d, const sParseTarget& t, const char* defines) {
  d.ClearPredefined();
  d.targetKind = static_cast<int>(t.kind);
  if (defines) {
    std::string all(defines);
    // The text is split at semicolons and blank items are dropped: "A;;B=2" gives A and B=2. The
    // last item ends at the length of the text, which moves the position one past it and ends the
    // loop.
    for (size_t at = 0; at <= all.size();) {
      size_t end = all.find(';', at);
      if (end == std::string::npos) end = all.size();
      std::string item = all.substr(at, end - at);
      size_t b = item.find_first_not_of(" \t"), e = item.find_last_not_of(" \t");
      if (b != std::string::npos) d.AddPredefined(item.substr(b, e - b + 1).c_str());
      at = end + 1;
    }
  }
  // Kind 0 stops here, so such a target has only the caller's defines.
  if (t.kind == 0) return 0;
  bool win32 = false, bits32 = false;
  switch (t.kind) {
    case 2:
      d.AddPredefined("DOS386");
      bits32 = true;
      break;
    case 3:
      d.AddPredefined("_WINDOWS");
      break;
    case 4:
      d.AddPredefined("_WINDLL");
      d.AddPredefined("_WINDOWS");
      break;
    case 5:
    case 6:
      if (t.kind == 6) d.AddPredefined("_WINDLL");
      d.AddPredefined("__NT__");
      d.AddPredefined("_WIN32");
      d.AddPredefined("_WINDOWS");
      win32 = bits32 = true;
      break;
    default:
      break;
  }
  // This depends on the Win32 flag and not on the word size, so kind 2 gets the two DOS names
  // together with the 32-bit ones below.
  if (!win32) {
    d.AddPredefined("_MSDOS");
    d.AddPredefined("MSDOS");
  }
  if (bits32) {
    d.AddPredefined("__INTSIZE=4");
    d.AddPredefined("_M_IX86");
    d.AddPredefined(t.processor > 3 ? "_M_IX86_=400" : "_M_IX86_=300");
  } else {
    d.AddPredefined("__INTSIZE=2");
  }
  if (t.processor != 0 && t.processor <= 5) {
    char item[16] = "__I86__=0";
    // Position 8 is the digit after the equals sign. Processor 1 gives "__I86__=0" and 2 to 5 give
    // their own number; the range test above keeps the index inside the five digits.
    item[8] = "02345"[t.processor - 1];
    d.AddPredefined(item);
    if (t.processor == 1) {
      d.AddPredefined("M_I8086");
      d.AddPredefined("_M_I8086");
    } else {
      d.AddPredefined("_M_I286");
      d.AddPredefined("M_I286");
    }
  }
  if (t.unsignedChar) d.AddPredefined("_CHAR_UNSIGNED");
  if (t.ieee) d.AddPredefined("__FPCE__IEEE__");
  if (t.inline8087) d.AddPredefined("__INLINE_8087");
  if (t.ansi) d.AddPredefined("__STDC__");
  // The row is the model number. Row 0 only fills the place of model 0, which the test below
  // leaves out, and models 1 and 2 share __SMALL__. A new row needs the upper limit in that test
  // raised too.
  static const char* const kModels[6][3] = {{nullptr, nullptr, nullptr},
                                            {"_M_I86TM", "M_I86TM", "__SMALL__"},
                                            {"_M_I86SM", "M_I86SM", "__SMALL__"},
                                            {"_M_I86CM", "M_I86CM", "__COMPACT__"},
                                            {"_M_I86MM", "M_I86MM", "__MEDIUM__"},
                                            {"_M_I86LM", "M_I86LM", "__LARGE__"}};
  if (t.model != 0 && t.model <= 5) {
    d.AddPredefined("__DEFALIGN=2");
    for (const char* m : kModels[t.model]) d.AddPredefined(m);
  }
  if (t.multithreadDll) {
    d.AddPredefined("_DLL");
    d.AddPredefined("_MT");
  }
  d.AddPredefined("__QN__=0x700");
  d.AddPredefined("__Ztq__=0x700");
  d.AddPredefined("__FPCE__");
  return 0;
}

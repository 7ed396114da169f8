// The loaded-module list (dbg/dlllist.h).
#include "dbg/dlllist.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <list>

#include "dbg/dbgoptions.h"
#include "dbg/session.h"
#include "dbg/win32dbg.h"
#include "sym/modtable.h"
#include "sym/symread.h"

namespace DllList {
namespace {

// Keeps module records and ties them to symbol files by serial and to the images the process holds
// by name and address. Files named in the options are read ahead with no image; when such a DLL is
// loaded, OnDllLoaded finds its record, fills in the image and relocates the symbols. Dropping a
// DLL only blanks the image, so the record can serve the next load. LoadModule frees a record
// whose symbols cannot be read.
constexpr size_t kNameMax = 259;

// Records and LoadModule hand out pointers to the elements; a std::list keeps them valid while
// other records come and go.
std::list<LoadedModuleRec> dl_records;  // newest first
uint32_t dl_serial = 1;                  // the program's debug information is 1
std::string dl_current;
std::string dl_startName;
uint32_t dl_startKey = 0;
bool dl_started = false;

std::string Upper(std::string s) {
  if (s.size() > kNameMax) s.resize(kNameMax);
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

bool SameBase(const std::string& a, const std::string& b) { return Upper(BaseName(a)) == Upper(BaseName(b)); }

// A name without a folder is looked for beside the program.
std::string Resolve(const std::string& name) {
  // A drive colon counts as a folder part too, so C:FOO.DLL stays as it is. With the program
  // C:\APP\MAIN.EXE, HELP.DLL becomes C:\APP\HELP.DLL.
  if (name.find_first_of("\\/:") != std::string::npos) return name;
  const std::string& program = Session::ProgramPath();
  const size_t slash = program.find_last_of("\\/");
  return slash == std::string::npos ? name : program.substr(0, slash + 1) + name;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsProgram(const std::string& name) {
  const std::string& program = Session::ProgramPath();
  return !program.empty() && SameBase(name, program) && Upper(Resolve(name)) == Upper(program);
}

}  // namespace

std::vector<const LoadedModuleRec*> Records() {
  std::vector<const LoadedModuleRec*> out;
  for (const auto& r : dl_records) out.push_back(&r);
  return out;
}

void Reset() {
  dl_records.clear();
  dl_serial = 1;
  dl_current.clear();
  dl_started = false;
  dl_startName.clear();
  dl_startKey = 0;
}

uint32_t NextSerial() { return ++dl_serial; }

std::string BaseName(const std::string& path) {
  std::string name = path;
  const size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // The folder is already cut off, so a dot in a folder name is not taken for the extension.
  // FOO.BAR.DLL gives FOO.BAR, and a lone .DLL stays whole.
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

const std::string& CurrentText() { return dl_current; }

std::string Announce(const std::string& suffix) {
  std::string base = BaseName(dl_current);
  for (char& c : base) c = char(std::toupper(uint8_t(c)));
  return base + suffix.substr(0, 8);
}

void SetStartInfo(const std::string& name, uint32_t key) {
  dl_started = true;
  dl_startName = Upper(name.substr(0, 256));
  dl_startKey = key;
}

void StartInfo(std::string* name, uint32_t* key) {
  if (name) *name = dl_started ? dl_startName : std::string();
  if (key) *key = dl_started ? dl_startKey : 0;
}

// Without noLookup a record with the same full name is reused and its image fields are
// overwritten, while its key and placedAt stay. With noLookup a new record goes to the front even
// if the name is already listed.
LoadedModuleRec* AddModule(const std::string& fileName, const std::string& namePointer, uint32_t image, bool noLookup) {
  LoadedModuleRec* rec = nullptr;
  if (!noLookup) FindByName(fileName, &rec);
  if (!rec) {
    dl_records.emplace_front();
    rec = &dl_records.front();
    rec->fileName = Upper(fileName);
  }
  rec->reserved = 0;
  rec->loaded = false;
  rec->namePointer = namePointer;
  rec->image = image;
  rec->notInMemory = namePointer.empty() && image == 0;
  // Outside Win32 only the low 16 bits count: 0x00011A2F gives 0x1A2F.
  rec->imageKey = dbg::Win32Target ? image : (image & 0xFFFF);
  return rec;
}

bool FindByName(const std::string& name, LoadedModuleRec** out) {
  const std::string want = Upper(name);
  for (auto& r : dl_records)
    if (r.fileName == want) {
      *out = &r;
      return true;
    }
  *out = nullptr;
  return false;
}

// A matching base name is not enough. If an image is given, name pointer and address must both
// match; if neither is given, only a record without an image qualifies, such as a dropped DLL.
bool FindByFile(const std::string& name, const std::string& namePointer, uint32_t image, LoadedModuleRec** out) {
  for (auto& r : dl_records) {
    if (!SameBase(r.fileName, name)) continue;
    const bool given = !namePointer.empty() || image != 0;
    const bool same = given ? (r.namePointer == namePointer && r.image == image) : (r.namePointer.empty() && r.image == 0);
    if (same) {
      *out = &r;
      return true;
    }
  }
  *out = nullptr;
  return false;
}

void Free(LoadedModuleRec* rec) {
  dl_records.remove_if([rec](const LoadedModuleRec& r) { return &r == rec; });
}

// Returns null when the file gives no modules. The serial is used up even then, so a later file
// does not share it.
LoadedModuleRec* LoadModule(const std::string& fileName, const std::string& namePointer, uint32_t image) {
  const std::string path = Resolve(fileName.substr(0, kNameMax));
  const uint32_t serial = NextSerial();
  LoadedModuleRec* rec = nullptr;
  // A file named by the options (no image yet) must be there.
  if (namePointer.empty() && image == 0 && !Exists(path)) return nullptr;
  // FindByFile has found no record for this image, so the lookup by name is skipped: the same file
  // at another image gets its own record.
  if (!FindByFile(path, namePointer, image, &rec)) rec = AddModule(path, namePointer, image, true);
  rec->loaded = true;
  rec->key = serial;
  uint16_t count = 0;
  int result = 0;
  SymRead::OpenSymbolFile(int(path.size()), path.c_str(), 0, uint16_t(serial), 1, &count, &result);
  const uint16_t modules = result == 0 ? ModTable::LoadSymbols(serial, count, [](const std::string& text) { Session::ShowStatus(text); }) : 0;
  if (result != 0 || modules == 0) {
    if (result == 0) {
      bool failed = false;
      ModTable::RemoveSymbolFile(serial, &failed);
    }
    Free(rec);
    return nullptr;
  }
  // Until the process holds the file, its modules stand where the file would be loaded.
  rec->placedAt = SymRead::SelectSymbolFile(uint16_t(serial)) ? SymRead::Current()->imageBase : 0;
  ModTable::MarkFileAbsent(serial, true);
  return rec;
}

bool Relocate(LoadedModuleRec* rec) {
  if (!rec) return false;
  rec->notInMemory = false;
  bool failed = true;
  ModTable::RelocateModule(rec->key, rec->imageKey, &failed);
  // Breakpoints move by the signed distance from the last place: from 0x10000000 to 0x00350000 is
  // -0x0FCB0000. A placedAt of 0 means no known starting place, so nothing is rebased. placedAt
  // changes only afterwards, because the distance needs the old value.
  if (!failed && rec->placedAt && rec->imageKey != rec->placedAt)
    Breakpoints::Rebase(rec->key, int64_t(rec->imageKey) - int64_t(rec->placedAt));
  if (!failed) rec->placedAt = rec->imageKey;
  return !failed;
}

void MarkModule(LoadedModuleRec* rec, bool notInMemory) {
  if (!rec) return;
  rec->notInMemory = notInMemory;
  ModTable::MarkFileAbsent(rec->key, notInMemory);
}

// The result says whether the run should stop, not whether symbols were read: with only allDlls
// set, a successful load still gives false. dl_current is set first, so Announce can name even a
// DLL that is then skipped.
bool OnDllLoaded(const char* name, uint32_t image) {
  if (!name || !*name) return false;
  const std::string given(name, strnlen(name, kNameMax));
  dl_current = given;
  const DbgOptions::Settings& o = DbgOptions::Get();
  LoadedModuleRec* earlier = nullptr;
  // A file read before (named by the options, or a DLL that went) takes the new image.
  if (FindByFile(given, "", 0, &earlier) && earlier->loaded) {
    earlier->namePointer = given;
    earlier->image = image;
    earlier->imageKey = dbg::Win32Target ? image : (image & 0xFFFF);
    return Relocate(earlier) && o.askDll;
  }
  if (!o.askDll && !o.allDlls) return false;
  LoadedModuleRec* rec = LoadModule(given, given, image);
  if (!rec || !Relocate(rec)) return false;
  // With every DLL's symbols wanted the run goes on; asking stops it.
  return o.askDll;
}

void RegisterLoadedDlls() {
  DllSnapshot* snap = Win32Dbg::SnapshotDlls();
  if (!snap) return;
  for (uint16_t i = 0; i < snap->count; ++i) OnDllLoaded(snap->entries[i].name, snap->entries[i].imageAddress);
  Win32Dbg::FreeSnapshot(snap);
}

void LoadAllDlls() {
  for (const std::string& name : DbgOptions::Get().dlls) {
    if (IsProgram(name)) continue;  // the program's own debug information is read already
    LoadedModuleRec* found = nullptr;
    if (FindByFile(Resolve(name), "", 0, &found)) continue;
    LoadModule(name, "", 0);
  }
  // This comes after the named files, so that OnDllLoaded finds their records waiting and only has
  // to relocate them.
  if (dbg::Win32Target && dbg::TargetEnvKind >= 1 && dbg::TargetEnvKind <= 3) RegisterLoadedDlls();
}

bool DropModule(const std::string& namePointer, uint32_t image) {
  bool any = false;
  for (auto& r : dl_records) {
    if (r.namePointer != namePointer || r.image != image) continue;
    dl_current = r.fileName;
    // An empty name and a zero image are what FindByFile matches when the DLL returns. The key and
    // placedAt stay, so its symbols can be relocated without being read again.
    r.namePointer.clear();
    r.image = 0;
    MarkModule(&r, true);
    any = true;
  }
  return any;
}

bool DropUnloaded() {
  DllSnapshot* snap = Win32Dbg::SnapshotDlls();
  if (!snap) return false;
  bool changed = false;
  for (auto& r : dl_records) {
    if (r.namePointer.empty() && r.image == 0) continue;
    bool held = false;
    for (uint16_t i = 0; i < snap->count && !held; ++i)
      held = snap->entries[i].imageAddress == r.image && snap->entries[i].name && r.namePointer == snap->entries[i].name;
    // The start image is kept even when the snapshot does not list it.
    if (held || (dl_started && r.image == dl_startKey)) continue;
    // Copies are needed: DropModule takes the name by reference and clears r.namePointer, which
    // would empty its own search key in the middle of its loop.
    const std::string name = r.namePointer;
    const uint32_t image = r.image;
    changed |= DropModule(name, image);
  }
  Win32Dbg::FreeSnapshot(snap);
  return changed;
}

}  // namespace DllList

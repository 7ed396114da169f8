// The resource database (see resdb.h). The file is made in memory and replaces the old one only
// when complete; it is read whole and every length is checked against the bytes left. After each
// item's record comes its memory flags (u16), which the editors' state form does not hold.
#include "resdb.h"

#include <pf/bytes.h>

#include <cstring>

#include "atelier/container.h"
#include "docfiles.h"
#include "shellapp.h"

namespace atelier {

namespace {

// Writes a document's resources to a binary snapshot and fills a document from one. Save and Load
// go through the same sequence: header, file references, source files, dictionary, then one record
// per resource; a field changed in one must change in the other, along with the format version.
// The dictionary comes before the resources because their symbols are read back through it. Load
// first checks that the snapshot still fits the files on disk and answers kNotUsed without
// touching the document; after that it changes the document as it reads, and trouble is kFailed.
CShellApp* DbApp() { return static_cast<CShellApp*>(AfxGetApp()); }

// Load accepts this signature as well as kDatabaseSignature; Save writes only the latter.
constexpr char kOtherSignature[] = "Brimlow: go hard or go home!";

// {u32 length, the full path, u32 modification time}.
void DbWriteFileRef(pf::ByteWriter& w, const std::string& path) {
  // Stays 0 when the file is not there. Load then finds either no file or one with another time,
  // so such a reference normally keeps the database from being used.
  uint32_t time = 0;
  FileModificationTime(path, time);
  w.U32(static_cast<uint32_t>(path.size()));
  w.Bytes(path);
  w.U32(time);
}

bool DbReadFileRef(pf::ByteReader& in, std::string& path, uint32_t& time) {
  const uint32_t n = in.U32();
  // The length comes from the file, so it is tested against the bytes left before the path is
  // copied.
  if (!in.ok() || !in.Has(n)) return in.Fail(), false;
  path.assign(reinterpret_cast<const char*>(in.current()), n);
  in.Skip(n);
  time = in.U32();
  return in.ok();
}

// A file that is there with this modification time.
bool DbUnchanged(const std::string& path, uint32_t time) {
  uint32_t now = 0;
  // Equality, not order: a file replaced by an older copy has changed too.
  return FileModificationTime(path, now) && now == time;
}

// What an object wrote into a fresh stream, appended to `w`; false when it failed.
template <typename Write>
bool DbAppend(pf::ByteWriter& w, Write write) {
  // The object writes into a stream of its own, so a failure halfway leaves nothing of it in `w`.
  MemoryStream s;
  if (!write(s.stream)) return false;
  const std::vector<uint8_t> bytes = StreamBytes(s.stream);
  w.Bytes(bytes.data(), bytes.size());
  return true;
}

std::string DbTaskText(char* text) {
  // Takes over the text: it is copied, then released with RE_TaskFree. Null gives an empty string,
  // since std::string cannot be built from null.
  std::string out = text ? text : "";
  RE_TaskFree(text);
  return out;
}

}  // namespace

std::string DatabasePathFor(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  const size_t dot = path.find_last_of('.');
  // Only a dot after the last separator starts an extension: "C:\a\main.rc" gives "C:\a\main.RDB"
  // and "C:\a.b\main" gives "C:\a.b\main.RDB". Files that differ only in extension share one
  // database path; the source path stored inside tells them apart.
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
  return stem + ".RDB";
}

bool FileModificationTime(const std::string& path, uint32_t& seconds) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  const uint64_t ticks = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  constexpr uint64_t kEpoch = 116444736000000000ULL;  // 1 January 1970 in 100-ns steps from 1601
  // Dividing by ten million turns 100-ns steps into whole seconds, dropping the rest: 25,000,000
  // steps after the epoch give 2. Earlier times become 0, as the unsigned subtraction would wrap.
  seconds = ticks < kEpoch ? 0 : static_cast<uint32_t>((ticks - kEpoch) / 10000000ULL);
  return true;
}

BOOL CResourceDatabase::Save(const std::string& databasePath, const std::string& sourcePath) {
  CMultiDocument& d = *m_pDoc;
  DbApp()->ShowStatusMessage(IDS_DATABASE_SAVING);
  std::vector<uint8_t> out;
  pf::ByteWriter w(out);
  char signature[32] = {};
  // The signature is copied without its terminator into a zeroed block of 32 bytes, because Load
  // compares all 32, padding included.
  std::memcpy(signature, kDatabaseSignature, sizeof kDatabaseSignature - 1);
  w.Bytes(signature, sizeof signature);
  w.U32(kDatabaseVersion);
  w.U32(static_cast<uint32_t>(d.m_nFileKind));
  w.U32(static_cast<uint32_t>(d.m_nPlatform));
  w.U32(d.m_bMfcSupport ? 1 : 0);
  DbWriteFileRef(w, AbsolutePath(sourcePath));

  // The files the document depends on: its source files, then the resources' own files.
  std::vector<std::string> dependencies;
  if (d.m_pSourceFiles) {
    RE_POSITION pos = d.m_pSourceFiles->GetHeadPosition();
    while (pos) {
      RE_ISourceFile* file = d.m_pSourceFiles->GetNext(&pos);
      char* name = nullptr;
      if (file && SUCCEEDED(file->GetFileName(&name)))
        if (std::string text = DbTaskText(name); !text.empty()) dependencies.push_back(AbsolutePath(text));
    }
  }
  const std::vector<CResourceItem*> items = d.ResourceItems();
  for (CResourceItem* item : items)
    if (CString name; item->GetFileName(name) && !name.IsEmpty()) dependencies.push_back(AbsolutePath(static_cast<LPCTSTR>(name)));
  w.U32(static_cast<uint32_t>(dependencies.size()));
  for (const std::string& path : dependencies) DbWriteFileRef(w, path);

  bool ok = true;
  RE_ISourceFileList* list = d.m_pSourceFiles;
  // This flag also governs later fields: without a source file list, neither the main file indexes
  // nor the position fields of each resource are written.
  w.U32(list ? 1 : 0);
  auto indexOf = [list](RE_ISourceFile* file) {
    int index = -1;
    // A file that is missing or not in the list becomes -1, stored as 0xFFFFFFFF, which Load takes
    // as no file when it reads a resource.
    if (list && file && FAILED(list->IndexOf(file, &index))) index = -1;
    return static_cast<uint32_t>(index);
  };
  if (list) {
    ok = DbAppend(w, [list](IStream* s) { return SUCCEEDED(list->Save(s)); });
    w.U32(indexOf(d.m_pMainScript));
    w.U32(indexOf(d.m_pMainHeader));
  }
  // A document without a dictionary cannot be saved, since Load always reads one at this place.
  if (ok) ok = d.m_pIDDictionary && DbAppend(w, [&d](IStream* s) { return SUCCEEDED(d.m_pIDDictionary->Save(s)); });

  w.U32(static_cast<uint32_t>(items.size()));
  for (size_t i = 0; ok && i < items.size(); ++i) {
    CResourceItem* item = items[i];
    RE_IResourceEditorDoc* editor = item->GetEditorDoc();
    RE_IResourceID* id = item->GetResourceID();
    // Load needs all three to make the resource again: the type creates the item, the ID gives its
    // name and the editor takes the state.
    if (!editor || !id || !item->GetResourceType()) {
      ok = false;
      break;
    }
    item->GetResourceType()->GetType().Write(w, true);
    ok = DbAppend(w, [id](IStream* s) { return SUCCEEDED(id->WriteIDInfo(s)); });
    MemoryStream state;
    if (!ok || !editor->SaveState(state.stream)) {
      ok = false;
      break;
    }
    const std::vector<uint8_t> bytes = StreamBytes(state.stream);
    if (bytes.empty()) {
      // An editor without a state form writes nothing: a resource that holds bytes cannot be kept.
      MemoryStream data;
      // An empty state is accepted only if the resource's own data is empty too; otherwise Load
      // would bring back a resource that has lost its contents.
      if (FAILED(item->SaveResData(data.stream)) || !StreamBytes(data.stream).empty()) {
        ok = false;
        break;
      }
    }
    // The length lets Load hand the editor exactly its own bytes and find the next field without
    // relying on how much the editor read.
    w.U32(static_cast<uint32_t>(bytes.size()));
    w.Bytes(bytes.data(), bytes.size());
    CString external;
    if (!item->GetFileName(external)) external.Empty();
    w.U32(static_cast<uint32_t>(external.GetLength()));
    w.Bytes(static_cast<LPCTSTR>(external), static_cast<size_t>(external.GetLength()));
    if (list) {
      int32_t start = 0, end = 0;
      item->GetSourcePosition(&start, &end);
      w.U32(indexOf(item->GetSourceFile()));
      w.I32(start);
      w.I32(end);
    }
    RE_IRecordList* records = list ? item->GetSourceRecords() : nullptr;
    w.U16(records ? 1 : 0);
    if (records) {
      const int n = records->GetCount();
      w.U32(static_cast<uint32_t>(n));
      for (int position = 1; position <= n; ++position) {
        // GetNext takes the position by address, so it gets a copy and the loop's own count, which
        // runs from 1 to n, is not disturbed.
        int at = position, a = 0, b = 0, c = 0, e = 0;
        records->GetNext(&at, &a, &b, &c, &e);  // the last one answers "no more" with its record
        w.I32(a);
        w.I32(b);
        w.I32(c);
        w.I32(e);
      }
    }
    w.U16(item->GetMemoryFlags());
  }
  // An old database never outlives a save it does not describe.
  if (!ok || !ReplaceFileSafely(databasePath, out)) {
    DeleteFileA(databasePath.c_str());
    return FALSE;
  }
  return TRUE;
}

CResourceDatabase::LoadResult CResourceDatabase::Load(const std::string& databasePath, const std::string& sourcePath) {
  CMultiDocument& d = *m_pDoc;
  auto read = ReadWholeFile(databasePath);
  if (!read) return kNotUsed;
  const std::vector<uint8_t> bytes = std::move(read).value();
  DbApp()->ShowStatusMessage(IDS_DATABASE_LOADING);
  pf::ByteReader in(bytes);
  // 36 bytes are the signature and the version, so the 32-byte comparisons below stay inside the
  // data.
  if (!in.Has(36)) return kNotUsed;
  char ours[32] = {}, other[32] = {};
  std::memcpy(ours, kDatabaseSignature, sizeof kDatabaseSignature - 1);
  std::memcpy(other, kOtherSignature, sizeof kOtherSignature - 1);
  if (std::memcmp(in.current(), ours, 32) != 0 && std::memcmp(in.current(), other, 32) != 0) return kNotUsed;
  in.Skip(32);
  if (in.U32() != kDatabaseVersion) return kNotUsed;
  // Each declarator is initialised before the next, so the three values are read in the order in
  // which Save wrote them.
  const uint32_t kind = in.U32(), platform = in.U32(), mfc = in.U32();
  std::string path;
  uint32_t time = 0;
  if (!DbReadFileRef(in, path, time) || path != AbsolutePath(sourcePath) || !DbUnchanged(path, time)) return kNotUsed;
  // A database of another kind of file, or of a platform there is not, is not this file's.
  if (static_cast<int>(kind) != d.m_nFileKind || platform < 210 || platform > 212) return kNotUsed;
  // A count too large for the file does no harm: the first reference that cannot be read ends the
  // loop with kNotUsed.
  const uint32_t dependencies = in.U32();
  for (uint32_t i = 0; in.ok() && i < dependencies; ++i)
    if (!DbReadFileRef(in, path, time) || !DbUnchanged(path, time)) return kNotUsed;
  if (!in.ok()) return kNotUsed;

  // From here on the database is this file's: what cannot be read is a failure.
  d.m_nPlatform = static_cast<int>(platform);
  d.m_bMfcSupport = mfc != 0;
  MemoryStream whole;
  // The stream holds the whole file, so an offset in the reader is the same offset in the stream.
  if (!SetStreamBytes(whole.stream, bytes.data(), bytes.size())) return kFailed;
  // Parts read by the objects themselves: from the reader's place in the stream, and back.
  auto byObject = [&](auto readPart) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(in.position());
    if (FAILED(whole.stream->Seek(at, STREAM_SEEK_SET, nullptr)) || !readPart(whole.stream)) return false;
    LARGE_INTEGER zero{};
    ULARGE_INTEGER now{};
    whole.stream->Seek(zero, STREAM_SEEK_CUR, &now);
    // The reader goes on where the object stopped: from 200, an object that takes 40 bytes leaves
    // it at 240. Each object must therefore read exactly what its counterpart in Save wrote.
    return in.Seek(static_cast<size_t>(now.QuadPart));
  };
  const uint32_t present = in.U32();
  if (!in.ok()) return kFailed;
  if (present) {
    RE_CreateSourceFileList(&d.m_pSourceFiles);
    if (!d.m_pSourceFiles) AfxThrowMemoryException();
    if (!byObject([&d](IStream* s) { return SUCCEEDED(d.m_pSourceFiles->Load(s)); })) return kFailed;
    const uint32_t scriptIndex = in.U32(), headerIndex = in.U32();
    if (!in.ok()) return kFailed;
    RE_ISourceFile* file = nullptr;
    // The document's pointer takes a reference of its own. An index that yields no file leaves the
    // main script unset and is not a failure; the same holds for the header.
    if (SUCCEEDED(d.m_pSourceFiles->GetAt(&file, static_cast<int>(scriptIndex))) && file) (d.m_pMainScript = file)->AddRef();
    file = nullptr;
    if (SUCCEEDED(d.m_pSourceFiles->GetAt(&file, static_cast<int>(headerIndex))) && file) (d.m_pMainHeader = file)->AddRef();
  }
  if (!d.CreateDictionary(kind == kKindScript)) return kFailed;
  if (!byObject([&d](IStream* s) { return SUCCEEDED(d.m_pIDDictionary->Load(s)); })) return kFailed;

  const uint32_t count = in.U32();
  for (uint32_t i = 0; in.ok() && i < count; ++i) {
    RU_CNameOrOrdinal type;
    if (!type.Read(in, true)) return kFailed;
    RE_IResourceID* id = nullptr;
    if (!byObject([&](IStream* s) { return (id = d.m_pIDDictionary->ReadIDInfo(s)) != nullptr; })) return kFailed;
    const uint32_t length = in.U32();
    if (!in.ok() || !in.Has(length)) return kFailed;
    CResourceItem* item = d.m_types.TypeFor(type)->CreateItem(&d);
    // Without an editor nothing can take the saved state, so the item is removed and the whole
    // load fails rather than leaving a resource out.
    if (!item->HasEditor()) {
      item->Delete();
      return kFailed;
    }
    char* text = nullptr;
    // Only a string ID whose name really comes back becomes a named resource; in all other cases
    // the ID's number is used.
    if (id->GetKind() == RE_IDKIND_STRING && id->GetName(&text) == S_OK && text)
      item->SetName(RU_CNameOrOrdinal::Named(text));
    else
      item->SetName(RU_CNameOrOrdinal(static_cast<int>(id->GetValue())));
    RE_TaskFree(text);
    item->SetIDDictionary(d.m_pIDDictionary);
    item->SetResourceID(id);
    // The editor reads its state from a stream of exactly its bytes; the next record follows them
    // whatever the editor took.
    MemoryStream state;
    if (!SetStreamBytes(state.stream, in.current(), length) ||
        !item->GetEditorDoc()->LoadState(state.stream, length))
      return kFailed;
    in.Skip(length);
    const uint32_t nameLength = in.U32();
    if (!in.ok() || !in.Has(nameLength)) return kFailed;
    // Copied before the skip, while the reader still stands at the name. Length 0 means no
    // external file, and the editor's file name is then left alone.
    const std::string external(reinterpret_cast<const char*>(in.current()), nameLength);
    in.Skip(nameLength);
    if (!external.empty()) item->GetEditorDoc()->SetFileName(external.c_str());
    if (d.m_pSourceFiles) {
      const uint32_t fileIndex = in.U32();
      const int32_t start = in.I32(), end = in.I32();
      RE_ISourceFile* file = nullptr;
      // `file` stays null for 0xFFFFFFFF, so the resource is explicitly given no source file.
      if (fileIndex != 0xFFFFFFFFu) d.m_pSourceFiles->GetAt(&file, static_cast<int>(fileIndex));
      item->SetSourceFile(file);
      item->SetSourcePosition(start, end);
    }
    if (in.U16()) {
      const uint32_t records = in.U32();
      // A record is four 32-bit values, 16 bytes, so 40 bytes left allow at most two. Dividing the
      // bytes left avoids the overflow that multiplying an untested count could cause.
      if (!in.ok() || records > in.remaining() / 16) return kFailed;
      RE_IRecordList* list = nullptr;
      if (FAILED(RE_CreateRecordList(&list)) || !list) AfxThrowMemoryException();
      for (uint32_t r = 0; r < records; ++r) {
        // Read into separate variables first, because the order in which function arguments are
        // evaluated is not fixed and the values could come out swapped.
        const int32_t key = in.I32(), fileIndex = in.I32(), start = in.I32(), end = in.I32();
        list->Add(key, fileIndex, start, end);
      }
      item->SetSourceRecords(list);
      list->Release();
    }
    const WORD flags = in.U16();
    // One test covers all the reads since the last one, so a record cut short fails here before
    // the flags are used.
    if (!in.ok()) return kFailed;
    item->SetMemoryFlags(flags);
    // Comes after all the setters, so that a resource just filled from the database does not count
    // as changed.
    item->SetModified(FALSE);
  }
  // This also catches a count that could not be read, where the loop never ran.
  return in.ok() ? kFilled : kFailed;
}

}  // namespace atelier

// The resource container every opened or written resource file passes through (see container.h).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "atelier/container.h"

namespace atelier {

#define ATELIER_TYPE(fn, value)          \
  const RU_CNameOrOrdinal& fn() {        \
    static const RU_CNameOrOrdinal v(value); \
    return v;                            \
  }
ATELIER_TYPE(RT_GROUP_ICON_ID, 14)
ATELIER_TYPE(RT_ICON_ID, 3)
ATELIER_TYPE(RT_GROUP_CURSOR_ID, 12)
ATELIER_TYPE(RT_CURSOR_ID, 1)
ATELIER_TYPE(RT_FONTDIR_ID, 7)
ATELIER_TYPE(RT_FONT_ID, 8)
ATELIER_TYPE(RT_STRING_ID, 6)
ATELIER_TYPE(STRTABLE_ID, "STRTABLE")
ATELIER_TYPE(RT_DIALOG_ID, 5)
ATELIER_TYPE(DLGINIT_ID, 240)
ATELIER_TYPE(RT_MENU_ID, 4)
ATELIER_TYPE(RT_BITMAP_ID, 2)
ATELIER_TYPE(RT_ACCELERATOR_ID, 9)
ATELIER_TYPE(RT_VERSION_ID, 16)
#undef ATELIER_TYPE

CResourceEntry::~CResourceEntry() {
  if (data) data->Release();
}

// ---- the entry list ----

CResourceEntryList::CResourceEntryList() : slots_(kSlots) {}
CResourceEntryList::~CResourceEntryList() { RemoveAll(); }

uint16_t CResourceEntryList::HashKey(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) {
  auto h = [](const RU_CNameOrOrdinal& v) -> uint32_t {
    return v.HasName() ? static_cast<uint32_t>(v.NameText().size()) : static_cast<uint32_t>(v.GetOrdinal());
  };
  return static_cast<uint16_t>((h(type) << 4) | h(name));
}

void CResourceEntryList::Add(std::unique_ptr<CResourceEntry> entry) {
  uint16_t key = HashKey(entry->type, entry->name);
  auto& slot = slots_[key % kSlots];
  SubList* sub = nullptr;
  for (auto& s : slot) {
    if (s.key == key) sub = &s;
  }
  if (!sub) {
    slot.push_back(SubList{key, {}});
    sub = &slot.back();
  }
  sub->entries.push_back(entry.get());
  entries_.push_back(std::move(entry));
}

CResourceEntry* CResourceEntryList::Find(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) const {
  uint16_t key = HashKey(type, name);
  for (const auto& s : slots_[key % kSlots]) {
    if (s.key != key) continue;
    for (CResourceEntry* e : s.entries) {
      if (e->type.IsEqual(type) && e->name.IsEqual(name)) return e;
    }
  }
  return nullptr;
}

void CResourceEntryList::RemoveAll() {
  entries_.clear();
  for (auto& slot : slots_) slot.clear();
}

// ---- files ----

bool FileWriter::Write(HANDLE file, const uint8_t* bytes, size_t n) {
  while (n) {
    DWORD chunk = n > (1u << 20) ? (1u << 20) : static_cast<DWORD>(n), wrote = 0;
    if (!WriteFile(file, bytes, chunk, &wrote, nullptr) || wrote != chunk) return false;
    bytes += chunk;
    n -= chunk;
  }
  return true;
}

namespace {

std::string SystemMessage(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND: return "the file does not exist";
    case ERROR_PATH_NOT_FOUND: return "the folder does not exist";
    case ERROR_ACCESS_DENIED: return "access is denied";
    case ERROR_SHARING_VIOLATION: return "the file is in use";
    case ERROR_DISK_FULL: return "the disk is full";
    default: return "system error " + std::to_string(code);
  }
}

}  // namespace

pf::Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    return pf::MakeError("Cannot open " + path + ": " + SystemMessage(code), static_cast<int>(code));
  }
  std::vector<uint8_t> bytes;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (1LL << 31);
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t at = 0;
    while (ok && at < bytes.size()) {
      DWORD got = 0;
      ok = ReadFile(h, bytes.data() + at, static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 20)), &got,
                    nullptr) && got > 0;
      at += got;
    }
  }
  DWORD code = GetLastError();
  CloseHandle(h);
  if (!ok) return pf::MakeError("Cannot read " + path + ": " + SystemMessage(code), static_cast<int>(code));
  return bytes;
}

pf::Result<void> ReplaceFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, FileWriter* writer) {
  return ReplaceFilesSafely({{path, bytes}}, writer);
}

pf::Result<void> ReplaceFilesSafely(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                                    FileWriter* writer) {
  FileWriter plain;
  if (!writer) writer = &plain;
  std::vector<std::string> temps;
  auto dropTemps = [&temps] {
    for (const std::string& t : temps) DeleteFileA(t.c_str());
  };
  for (const auto& [path, bytes] : files) {
    // The temporary lies beside the target (same folder, so the replacement is a rename), under a
    // name created exclusively: an existing file of that name is never touched.
    std::string temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, ".~%08lX.tmp", static_cast<unsigned long>(seed + attempt * 7919u));
      temp = path + suffix;
      h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
        break;
    }
    if (h == INVALID_HANDLE_VALUE) {
      DWORD code = GetLastError();
      dropTemps();
      return pf::MakeError("Cannot create a temporary file beside " + path + ": " + SystemMessage(code),
                           static_cast<int>(code));
    }
    temps.push_back(temp);
    bool ok = writer->Write(h, bytes.data(), bytes.size());
    ok = FlushFileBuffers(h) && ok;
    ok = CloseHandle(h) && ok;
    if (!ok) {
      DWORD code = GetLastError();
      dropTemps();
      return pf::MakeError("Cannot write " + path + " (" + SystemMessage(code) + "); the file is unchanged",
                           static_cast<int>(code));
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!MoveFileExA(temps[i].c_str(), files[i].first.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      DWORD code = GetLastError();
      for (size_t j = i; j < temps.size(); ++j) DeleteFileA(temps[j].c_str());
      return pf::MakeError("Cannot write " + files[i].first + " (" + SystemMessage(code) + "); the file is unchanged",
                           static_cast<int>(code));
    }
  }
  return {};
}

std::vector<uint8_t> StreamBytes(IStream* stream) {
  std::vector<uint8_t> out;
  if (!stream) return out;
  STATSTG st{};
  if (FAILED(stream->Stat(&st, STATFLAG_NONAME))) return out;
  out.resize(static_cast<size_t>(st.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  if (!out.empty() && FAILED(stream->Read(out.data(), static_cast<ULONG>(out.size()), &got))) got = 0;
  out.resize(got);
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return out;
}

bool SetStreamBytes(IStream* stream, const uint8_t* bytes, size_t n) {
  LARGE_INTEGER zero{};
  ULARGE_INTEGER size{};
  size.QuadPart = n;
  if (FAILED(stream->SetSize(size)) || FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return false;
  ULONG wrote = 0;
  if (n && (FAILED(stream->Write(bytes, static_cast<ULONG>(n), &wrote)) || wrote != n)) return false;
  return SUCCEEDED(stream->Seek(zero, STREAM_SEEK_SET, nullptr));
}

// ---- the container ----

void CResourceProgress::Step(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) {
  if (count_++ % 10 != 0 || !sink_) return;
  std::string text;
  for (size_t i = 0; i < message_.size(); ++i) {
    if (message_[i] == '%' && i + 1 < message_.size() && (message_[i + 1] == '1' || message_[i + 1] == '2')) {
      text += (message_[i + 1] == '1' ? type : name).GetText();
      ++i;
    } else {
      text += message_[i];
    }
  }
  sink_(text);
}

CResourceFile::CResourceFile() = default;

CResourceFile::~CResourceFile() {
  // No stream outlives its storage.
  fileList_.RemoveAll();
  editList_.RemoveAll();
  if (storage_) storage_->Release();
  if (lockBytes_) lockBytes_->Release();
}

bool CResourceFile::CreateStorage() {
  if (storage_) return true;
  if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &lockBytes_))) {
    lockBytes_ = nullptr;
    return false;
  }
  if (FAILED(StgCreateDocfileOnILockBytes(lockBytes_, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                          &storage_))) {
    storage_ = nullptr;
    lockBytes_->Release();
    lockBytes_ = nullptr;
    return false;
  }
  return true;
}

pf::Result<void> CResourceFile::OpenForRead(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return std::move(bytes).error();
  path_ = path;
  disk_ = std::move(bytes).value();
  if (!CreateStorage()) return pf::MakeError("Out of memory");
  return {};
}

pf::Result<void> CResourceFile::OpenFromBytes(std::vector<uint8_t> bytes) {
  disk_ = std::move(bytes);
  if (!CreateStorage()) return pf::MakeError("Out of memory");
  return {};
}

pf::Result<std::vector<uint8_t>> CResourceFile::OriginalBytes() const {
  if (disk_.empty()) return ReadWholeFile(path_);
  return disk_;
}

pf::Result<void> CResourceFile::OpenForWrite(const std::string& path) {
  path_ = path;
  if (!CreateStorage()) return pf::MakeError("Out of memory");
  return {};
}

pf::Result<void> CResourceFile::Load() {
  ShowStatus("Loading resources...");
  unkept_ = 0;
  if (auto r = ReadRaw(); !r) return r;
  if (!symbolsOnly_) {
    ShowStatus("Repacking...");
    if (auto r = Unpack(); !r) return r;
  }
  ShowStatus("Ready");
  return {};
}

pf::Result<std::vector<uint8_t>> CResourceFile::SaveToBytes() {
  ShowStatus("Repacking resources before saving");
  if (auto r = Pack(); !r) return std::move(r).error();
  ShowStatus("Saving resources...");
  return WriteRaw();
}

pf::Result<void> CResourceFile::Save() {
  auto bytes = SaveToBytes();
  if (!bytes) return std::move(bytes).error();
  if (auto r = ReplaceFileSafely(path_, bytes.value(), writer_); !r) return r;
  ShowStatus("Ready");
  return {};
}

void CResourceFile::CountUnkept(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) {
  if (fileList_.Find(type, name)) ++unkept_;
}

std::vector<CResourceEntry*> CResourceFile::WithData(const CResourceEntryList& list) {
  std::vector<CResourceEntry*> out;
  for (const auto& e : list.All()) {
    if (e->data) out.push_back(e.get());
  }
  return out;
}

CResourceEntry* CResourceFile::FindFileEntry(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) const {
  CResourceEntry* e = fileList_.Find(type, name);
  return e && e->data ? e : nullptr;
}

CResourceEntry* CResourceFile::FindEditEntry(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) const {
  CResourceEntry* e = editList_.Find(type, name);
  return e && e->data ? e : nullptr;
}

pf::Result<CResourceEntry*> CResourceFile::AddEntry(CResourceEntryList& list, const RU_CNameOrOrdinal& type,
                                                    const RU_CNameOrOrdinal& name, const uint8_t* bytes, size_t n,
                                                    uint16_t flags) {
  auto entry = std::make_unique<CResourceEntry>(type, name);
  entry->memoryFlags = flags;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &entry->data))) {
    entry->data = nullptr;
    return pf::MakeError("Out of memory");
  }
  if (!SetStreamBytes(entry->data, bytes, n)) return pf::MakeError("Out of memory");
  CResourceEntry* raw = entry.get();
  list.Add(std::move(entry));
  return raw;
}

pf::Result<CResourceEntry*> CResourceFile::AddFileEntry(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name,
                                                        const uint8_t* bytes, size_t n, uint16_t flags) {
  return AddEntry(fileList_, type, name, bytes, n, flags);
}

pf::Result<CResourceEntry*> CResourceFile::AddEditEntry(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name,
                                                        const uint8_t* bytes, size_t n, uint16_t flags) {
  return AddEntry(editList_, type, name, bytes, n, flags);
}

CResourceEntry* CResourceFile::MoveEntry(CResourceEntryList& from, CResourceEntryList& to,
                                         const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) {
  CResourceEntry* old = from.Find(type, name);
  if (!old) return nullptr;
  auto entry = std::make_unique<CResourceEntry>(type, name);
  entry->memoryFlags = old->memoryFlags;
  entry->language = old->language;
  entry->startPos = old->startPos;
  entry->endPos = old->endPos;
  entry->data = std::exchange(old->data, nullptr);
  entry->referencedFile = std::exchange(old->referencedFile, {});
  entry->sourceFile = old->sourceFile;
  entry->symbols = std::exchange(old->symbols, {});
  entry->records = std::exchange(old->records, {});
  CResourceEntry* raw = entry.get();
  to.Add(std::move(entry));
  return raw;
}

CResourceEntry* CResourceFile::MoveToEditList(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) {
  return MoveEntry(fileList_, editList_, type, name);
}

CResourceEntry* CResourceFile::MoveToFileList(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) {
  return MoveEntry(editList_, fileList_, type, name);
}

CResourceEntry* CResourceFile::CopyEntry(CResourceEntryList& from, CResourceEntryList& to,
                                         const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) {
  CResourceEntry* old = from.Find(type, name);
  if (!old || !CreateStorage()) return nullptr;
  auto entry = std::make_unique<CResourceEntry>(type, name);
  // Stream names are unique within the storage: a counter, in hexadecimal.
  char name8[16];
  std::snprintf(name8, sizeof name8, "%08X", ++streamCounter_);
  OLECHAR wide[16] = {};
  for (int i = 0; name8[i]; ++i) wide[i] = static_cast<OLECHAR>(name8[i]);
  if (FAILED(storage_->CreateStream(wide, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &entry->data))) {
    entry->data = nullptr;
    return nullptr;
  }
  entry->memoryFlags = old->memoryFlags;
  entry->language = old->language;
  entry->startPos = old->startPos;
  entry->endPos = old->endPos;
  entry->referencedFile = std::exchange(old->referencedFile, {});
  entry->sourceFile = old->sourceFile;
  entry->symbols = std::exchange(old->symbols, {});
  entry->records = std::exchange(old->records, {});
  CResourceEntry* raw = entry.get();
  to.Add(std::move(entry));
  return raw;
}

CResourceEntry* CResourceFile::CopyToEditList(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) {
  return CopyEntry(fileList_, editList_, type, name);
}

CResourceEntry* CResourceFile::CopyToFileList(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) {
  return CopyEntry(editList_, fileList_, type, name);
}

void CResourceFile::DropFileEntry(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) {
  if (CResourceEntry* e = fileList_.Find(type, name); e && e->data) {
    e->data->Release();
    e->data = nullptr;
  }
}

void CResourceFile::DropEditEntry(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) {
  if (CResourceEntry* e = editList_.Find(type, name); e && e->data) {
    e->data->Release();
    e->data = nullptr;
  }
}

}  // namespace atelier

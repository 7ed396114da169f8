// The resource container: every resource file the resource editor opens or writes passes through
// one CResourceFile, which holds the resources twice over, in the form the file stores them (the
// file list) and in the form the editors handle them (the edit list). A subclass reads the disk
// file into the file list (ReadRaw) and writes the file list back (WriteRaw); each resource's bytes
// live in an OLE stream on global memory, and the larger converted streams in a compound storage
// the container owns.
#pragma once

#include <pf/com.h>
#include <pf/result.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sundries/nameord.h"

namespace atelier {

// The resource types the container and its conversions compare against.
const RU_CNameOrOrdinal& RT_GROUP_ICON_ID();
const RU_CNameOrOrdinal& RT_ICON_ID();
const RU_CNameOrOrdinal& RT_GROUP_CURSOR_ID();
const RU_CNameOrOrdinal& RT_CURSOR_ID();
const RU_CNameOrOrdinal& RT_FONTDIR_ID();
const RU_CNameOrOrdinal& RT_FONT_ID();
const RU_CNameOrOrdinal& RT_STRING_ID();
const RU_CNameOrOrdinal& STRTABLE_ID();
const RU_CNameOrOrdinal& RT_DIALOG_ID();
const RU_CNameOrOrdinal& DLGINIT_ID();
const RU_CNameOrOrdinal& RT_MENU_ID();
const RU_CNameOrOrdinal& RT_BITMAP_ID();
const RU_CNameOrOrdinal& RT_ACCELERATOR_ID();
const RU_CNameOrOrdinal& RT_VERSION_ID();

constexpr int32_t kUnknownPosition = 0x7FFFFFFF;

// A further span of a resource's text besides its own (a later STRINGTABLE statement, a DLGINIT
// block). `file` is the document's source-file object, which outlives the container.
struct CSourceRecord {
  void* file = nullptr;
  int32_t start = kUnknownPosition;
  int32_t end = kUnknownPosition;
};

// One resource. Created only by the container; `data` is NULL once the bytes were moved to
// another entry or dropped, and such an entry is skipped by iteration.
struct CResourceEntry {
  CResourceEntry(const RU_CNameOrOrdinal& t, const RU_CNameOrOrdinal& n) : type(t), name(n) {}
  ~CResourceEntry();
  CResourceEntry(const CResourceEntry&) = delete;
  CResourceEntry& operator=(const CResourceEntry&) = delete;

  RU_CNameOrOrdinal type;
  RU_CNameOrOrdinal name;
  uint16_t memoryFlags = 0;
  uint16_t language = 0;  // as read (written as the file form requires)
  IStream* data = nullptr;
  int32_t startPos = kUnknownPosition;
  int32_t endPos = kUnknownPosition;
  std::string referencedFile;  // as the compiler found it; empty when none
  // Where a resource read from a script came from: the document's source-file object (not owned;
  // the document's list keeps it), the names of the symbols its statements use (a u32 count, then
  // the NUL-ended names) and its further spans.
  void* sourceFile = nullptr;
  std::vector<uint8_t> symbols;
  std::vector<CSourceRecord> records;
};

// Entries in insertion order, and an index from a 16-bit key to the entries with that key.
class CResourceEntryList {
 public:
  static constexpr size_t kSlots = 293;
  CResourceEntryList();
  ~CResourceEntryList();
  CResourceEntryList(const CResourceEntryList&) = delete;
  CResourceEntryList& operator=(const CResourceEntryList&) = delete;

  void Add(std::unique_ptr<CResourceEntry> entry);
  static uint16_t HashKey(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name);
  // The earliest entry equal in type and name (names without regard to case), with data or not.
  CResourceEntry* Find(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) const;
  size_t GetCount() const { return entries_.size(); }
  // Every entry in insertion order, with data or not.
  const std::vector<std::unique_ptr<CResourceEntry>>& All() const { return entries_; }
  void RemoveAll();

 private:
  struct SubList {
    uint16_t key;
    std::vector<CResourceEntry*> entries;
  };
  std::vector<std::unique_ptr<CResourceEntry>> entries_;
  std::vector<std::vector<SubList>> slots_;
};

// The container's status texts go to whoever shows them (the main frame's status bar).
using StatusSink = std::function<void(const std::string&)>;

// What a file write goes through: the tests give one that fails half-way.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  // Writes all of `bytes` to the open file; false on failure.
  virtual bool Write(HANDLE file, const uint8_t* bytes, size_t n);
};

// Reads a whole disk file (a Windows path), denying others write access meanwhile; an error names the file and the cause.
pf::Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path);
// Writes `bytes` to a temporary file created exclusively beside `path` and replaces `path` with it
// only after a complete write; on any failure the temporary goes and `path` is untouched.
pf::Result<void> ReplaceFileSafely(const std::string& path, const std::vector<uint8_t>& bytes,
                                   FileWriter* writer = nullptr);

// Several files replaced together: every file is written to its own temporary first, and the
// targets are replaced only when all of them are complete; on a failure before that, no target is
// touched and every temporary goes.
pf::Result<void> ReplaceFilesSafely(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                                    FileWriter* writer = nullptr);

// Stream helpers.
std::vector<uint8_t> StreamBytes(IStream* stream);
bool SetStreamBytes(IStream* stream, const uint8_t* bytes, size_t n);

// The progress of a pass over many resources: the first step and every tenth after it (the 1st,
// 11th, 21st ...) show the message, "%1" and "%2" replaced by the resource's type and name (a
// name, or the ordinal in decimal).
class CResourceProgress {
 public:
  using Sink = std::function<void(const std::string& text)>;
  CResourceProgress(Sink sink, std::string message) : sink_(std::move(sink)), message_(std::move(message)) {}
  void Step(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name);

 private:
  Sink sink_;
  std::string message_;
  unsigned count_ = 0;
};

class CResourceFile {
 public:
  CResourceFile();
  virtual ~CResourceFile();
  CResourceFile(const CResourceFile&) = delete;
  CResourceFile& operator=(const CResourceFile&) = delete;

  // Reads the disk file's bytes, then makes the storage.
  virtual pf::Result<void> OpenForRead(const std::string& path);
  // Names the file Save writes (nothing is written until the whole file is ready).
  virtual pf::Result<void> OpenForWrite(const std::string& path);
  // Takes the disk file's bytes from memory instead (what a reader of outside bytes gets).
  pf::Result<void> OpenFromBytes(std::vector<uint8_t> bytes);
  pf::Result<void> Load();
  // The spans of later STRINGTABLE statements: the string table made by the load takes them.
  void AddStringTableRecord(const CSourceRecord& record) { stringRecords_.push_back(record); }
  pf::Result<void> Save();
  // Packs and lays out the file without writing it.
  pf::Result<std::vector<uint8_t>> SaveToBytes();

  // One pass over the lists' entries that have data, in order.
  std::vector<CResourceEntry*> FileEntries() const { return WithData(fileList_); }
  std::vector<CResourceEntry*> EditEntries() const { return WithData(editList_); }
  // NULL when absent or without data.
  CResourceEntry* FindFileEntry(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) const;
  CResourceEntry* FindEditEntry(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name) const;
  // A new entry whose stream (on global memory) holds `bytes`; an error when no stream can be made.
  pf::Result<CResourceEntry*> AddFileEntry(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name,
                                           const uint8_t* bytes, size_t n, uint16_t flags);
  pf::Result<CResourceEntry*> AddEditEntry(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name,
                                           const uint8_t* bytes, size_t n, uint16_t flags);
  // Hands the entry's data to a new entry of the other list (the entry must exist).
  CResourceEntry* MoveToEditList(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name);
  CResourceEntry* MoveToFileList(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name);
  // A new entry of the other list with an empty stream inside the container's storage, for the
  // converted bytes; NULL when the entry is absent or no stream can be made.
  CResourceEntry* CopyToEditList(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name);
  CResourceEntry* CopyToFileList(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name);
  void DropFileEntry(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name);
  void DropEditEntry(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name);
  bool CreateStorage();

  bool Is32() const { return is32_; }
  void Set32(bool is32) { is32_ = is32; }
  void SetSymbolsOnly(bool on) { symbolsOnly_ = on; }
  void SetStatusSink(StatusSink sink) { status_ = std::move(sink); }
  void SetFileWriter(FileWriter* writer) { writer_ = writer; }
  // Resources the container cannot keep (a second resource of one type and name): counted at
  // load, for the one warning the user gets.
  size_t UnkeptCount() const { return unkept_; }
  const std::string& Path() const { return path_; }
  IStorage* Storage() const { return storage_; }

 protected:
  virtual pf::Result<void> ReadRaw() = 0;
  virtual pf::Result<void> Unpack();
  virtual pf::Result<void> Pack();
  // Lays out the disk file from the file list.
  virtual pf::Result<std::vector<uint8_t>> WriteRaw() = 0;

  void ShowStatus(const std::string& text) {
    if (status_) status_(text);
  }
  CResourceEntryList& FileList() { return fileList_; }
  CResourceEntryList& EditList() { return editList_; }
  const std::vector<uint8_t>& Disk() const { return disk_; }
  // The file an executable's resources are saved into: the bytes it was read from, else the file
  // at the path being saved.
  pf::Result<std::vector<uint8_t>> OriginalBytes() const;
  void CountUnkept(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name);

  bool is32_ = false;
  uint32_t nextImageId_ = 0;

 private:
  static std::vector<CResourceEntry*> WithData(const CResourceEntryList& list);
  pf::Result<CResourceEntry*> AddEntry(CResourceEntryList& list, const RU_CNameOrOrdinal& type,
                                       const RU_CNameOrOrdinal& name, const uint8_t* bytes, size_t n,
                                       uint16_t flags);
  CResourceEntry* MoveEntry(CResourceEntryList& from, CResourceEntryList& to, const RU_CNameOrOrdinal& type,
                            const RU_CNameOrOrdinal& name);
  CResourceEntry* CopyEntry(CResourceEntryList& from, CResourceEntryList& to, const RU_CNameOrOrdinal& type,
                            const RU_CNameOrOrdinal& name);

  bool symbolsOnly_ = false;
  std::string path_;
  std::vector<uint8_t> disk_;
  ILockBytes* lockBytes_ = nullptr;
  IStorage* storage_ = nullptr;
  CResourceEntryList fileList_;
  CResourceEntryList editList_;
  StatusSink status_;
  FileWriter* writer_ = nullptr;
  size_t unkept_ = 0;
  uint32_t streamCounter_ = 0;

 protected:
  std::vector<CSourceRecord> stringRecords_;
};

// Binary resource files in the 32-bit and the 16-bit form.
class CResFile : public CResourceFile {
 public:
  static constexpr uint32_t kMaxItemSize = 0x40000;

 protected:
  pf::Result<void> ReadRaw() override;
  pf::Result<std::vector<uint8_t>> WriteRaw() override;
};

// 32-bit executables and libraries: their resources are read from the section ".rsrc".
class CPEResourceFile : public CResourceFile {
 public:
  CPEResourceFile() { is32_ = true; }
  // True when the file had no resource section (it opens with no resources).
  bool HadNoResources() const { return noResources_; }
  // The reader's own steps: an entry, or a repeat of one (counted, not kept).
  bool RepeatsEarlier(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name);
  bool Add(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name, const uint8_t* data, size_t size,
           uint16_t language, bool keep);

 protected:
  pf::Result<void> ReadRaw() override;
  pf::Result<std::vector<uint8_t>> WriteRaw() override;

 private:
  bool noResources_ = false;
};

// Lays out a resource section: the root, one name-level directory per type, one language-level
// directory (1033) per resource, the data entries, then names and data, each at a multiple of 4.
class CResourceSectionBuilder {
 public:
  void Add(const RU_CNameOrOrdinal& type, const RU_CNameOrOrdinal& name, std::vector<uint8_t> bytes);
  // False, and nothing written, when no resource was added.
  bool Build(uint32_t sectionRva, uint32_t timeStamp, std::vector<uint8_t>& out);

 private:
  struct NameNode {
    RU_CNameOrOrdinal key;
    std::vector<uint8_t> bytes;
  };
  struct TypeNode {
    RU_CNameOrOrdinal key;
    std::vector<NameNode> names;
  };
  std::vector<TypeNode> types_;
};

extern const char kSectionsCannotBeModified[];

// 16-bit executables: their resources are read from the resource table and written back by
// rebuilding the file (a new table, the segments moved by its change in whole sectors, the data
// behind the segments, preloaded resources first).
class CNEResourceFile : public CResourceFile {
 protected:
  pf::Result<void> ReadRaw() override;
  pf::Result<std::vector<uint8_t>> WriteRaw() override;
};

// A file that is not a 16-bit executable reaching the 16-bit writer, and resources that do not fit
// its table (a name longer than 255, a length or an offset beyond the 16-bit unit counts).
extern const char kNotNewExecutable[];
extern const char kNeCannotHold[];

// True when the bytes are a 16-bit New Executable ("MZ", then "NE" where the header at 60 points).
bool IsNEExecutable(const std::vector<uint8_t>& bytes);

extern const char kNotExecutable[];
extern const char kNotPortable[];
extern const char kNoResources[];

// The message of a .RES file that is not one, and those of groups whose images are missing.
extern const char kInvalidResourceItem[];
extern const char kMissingIcon[];
extern const char kMissingCursor[];

}  // namespace atelier

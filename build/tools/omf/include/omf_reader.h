// Reading OMF object files and libraries into one paged buffer: the module list, module names
// (restored from a library's dictionary), and the publics table that feeds the library dictionary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pf/bytes.h"
#include "pf/result.h"

namespace omf {

constexpr unsigned IDMAX = 468;  // longest name the tools handle

// Every input byte of a run, appended in pages that are never freed before the run ends.
class PagedBuffer {
 public:
  static constexpr uint32_t kPage = 16384;
  PagedBuffer() = default;
  ~PagedBuffer();
  PagedBuffer(const PagedBuffer&) = delete;
  PagedBuffer& operator=(const PagedBuffer&) = delete;

  uint32_t size() const { return size_; }
  // Reserves n bytes at the end and sets `pos` to the first; false when the buffer cannot grow
  // (positions are 32-bit, or memory ran out), with nothing reserved.
  bool Reserve(uint32_t n, uint32_t& pos);
  uint8_t Byte(uint32_t pos) const { return pages_[pos / kPage][pos % kPage]; }
  uint16_t Word(uint32_t pos) const { return uint16_t(Byte(pos) | Byte(pos + 1) << 8); }
  uint32_t Dword(uint32_t pos) const { return Word(pos) | uint32_t(Word(pos + 2)) << 16; }
  void CopyOut(uint32_t pos, void* to, uint32_t n) const;
  void CopyIn(uint32_t pos, const void* from, uint32_t n);
  // The n bytes at pos in place when they lie in one page, else null.
  const uint8_t* InPlace(uint32_t pos, uint32_t n) const {
    if (n == 0 || pos % kPage + uint64_t(n) > kPage) return nullptr;
    return pages_[pos / kPage] + pos % kPage;
  }
  // Reads n bytes from a descriptor into the buffer at pos, piece by piece up to page ends;
  // answers the bytes read, -1 when the first read fails.
  long ReadFile(int fd, uint32_t pos, uint32_t n);
  // Writes n bytes from pos to a descriptor; answers false when a write fails or stalls.
  bool WriteFile(int fd, uint32_t pos, uint32_t n) const;

 private:
  std::vector<uint8_t*> pages_;
  uint32_t size_ = 0;
};

struct LibModule {
  LibModule* next = nullptr;
  uint32_t start = 0;  // buffer position of the first stored byte
  uint32_t size = 0;   // stored bytes, up to and including the module end record
  uint16_t page = 0;   // page in its library; the output page once written
  uint8_t action = 0;  // ACT_* bits
  uint8_t kind = 0;    // KIND_* bits
  char* name = nullptr;  // owned (counted allocator)
};

enum : uint8_t { ACT_ADD = 1, ACT_DELETE = 2, ACT_EXTRACT = 4, ACT_MAIN = 8 };
enum : uint8_t { KIND_NEW_HEADER = 1, KIND_NAME_FROM_HEADER = 2 };

// Publics by name, each with its owning module: 256 buckets of chains, the name hash of the tools.
class SymbolTable {
 public:
  struct Entry {
    Entry* next;
    uint8_t bucket;
    uint8_t check;
    LibModule* ownerP;  // the value word: the module that defines the name
    std::string name;
  };
  SymbolTable() : buckets_(256, nullptr) {}
  ~SymbolTable();
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  static uint16_t Hash(const char* name);
  void SetCaseSensitive(bool on) { caseSensitive_ = on; }
  bool caseSensitive() const { return caseSensitive_; }
  Entry* Find(const char* name);
  // Answers the entry and whether it was new; a new entry has no owner.
  Entry* Insert(const char* name, bool& inserted);
  uint32_t count() const { return count_; }
  Entry* current() const { return current_; }
  // Every entry: buckets 0 to 255, each chain from its head.
  template <class F>
  void ForEach(F f) const {
    for (Entry* head : buckets_)
      for (Entry* e = head; e; e = e->next) f(*e);
  }
  void Clear();

 private:
  bool Same(const Entry& e, uint8_t check, const char* name) const;
  std::vector<Entry*> buckets_;
  uint32_t count_ = 0;  // the table's 16-bit count, kept wider so that large libraries do not wrap
  Entry* current_ = nullptr;
  bool caseSensitive_ = false;
};

// What the tools' readers need of the tool that runs them: its warnings. Errors are answered as
// values (below), which the tool reports at its own entry.
class OmfHost {
 public:
  virtual ~OmfHost() = default;
  // Reports a warning; answers false when the run is to stop (the user broke in).
  virtual bool Warning(const std::string& text) = 0;
};

// The errors of the reader and the writer: a fatal message (status 1), the same with " : " and
// the system's text for `err`, and the end of the run with a status and nothing more to say (the
// allocator or the user has spoken).
pf::Error FatalError(const std::string& text);
pf::Error ErrnoError(const std::string& text, int err);
pf::Error RunEndError(int status);

// The state of one run: the buffer, the module list, the publics, and the page and case choices.
class OmfState {
 public:
  explicit OmfState(OmfHost& host) : host_(host) {}
  ~OmfState();
  OmfState(const OmfState&) = delete;
  OmfState& operator=(const OmfState&) = delete;

  // Reads an object file or library (or marks modules for deletion or extraction).
  pf::Result<void> AddInput(const std::string& fileName, uint8_t action);
  // A module made in memory (an import module); `name` names the first module.
  pf::Result<void> AddBuiltModule(const uint8_t* bytes, uint32_t length, const std::string& name);
  // Collects the module's publics; true when its module end record was reached.
  pf::Result<bool> ScanModule(LibModule& module);
  // Takes a module out of the list and frees it.
  void RemoveModule(LibModule* module);

  LibModule* modules() const { return head_; }
  size_t moduleCount() const;
  SymbolTable& publics() { return publics_; }
  PagedBuffer& buffer() { return buffer_; }
  const PagedBuffer& buffer() const { return buffer_; }

  unsigned pageSize = 16;       // the reader's current page size
  unsigned outPageSize = 0;     // the output page size; 0 until chosen
  bool pageSizeGiven = false;   // chosen on the command line
  bool caseChosen = false;      // case handling chosen on the command line
  bool rewrite = false;         // the library must be written anew

 private:
  LibModule* FindByStem(const std::string& stem) const;
  // Null when memory ran out (the allocator has said so).
  LibModule* Append(uint32_t start, const std::string& name, uint8_t kind, uint8_t action);
  pf::Result<void> Split(const std::string& fileName, uint32_t areaStart, uint32_t areaSize, uint8_t action,
                         const std::string& firstName, bool isLibrary);
  pf::Result<void> RestoreNames(int fd, LibModule* firstOfLibrary, uint32_t dictOffset, uint16_t blocks);
  pf::Result<void> AddPublic(LibModule& module, const std::string& name);

  OmfHost& host_;
  PagedBuffer buffer_;
  LibModule* head_ = nullptr;
  LibModule* tail_ = nullptr;
  SymbolTable publics_;
  std::vector<std::string> lnames_;
};

// Reading inside one record of the paged buffer, through the platform's byte reader over the
// record's bytes (in place, or copied when the record crosses a page).
class RecordCursor {
 public:
  RecordCursor(const PagedBuffer& b, uint32_t pos, uint32_t end);
  RecordCursor(const RecordCursor&) = delete;
  RecordCursor& operator=(const RecordCursor&) = delete;
  bool ok() const { return in_.ok(); }
  uint32_t left() const { return uint32_t(in_.remaining()); }
  uint8_t U8() { return in_.U8(); }
  uint16_t U16() { return in_.U16(); }
  uint32_t U32() { return in_.U32(); }
  // An index: one byte, or two with the high bit of the first set.
  unsigned Index();
  // A name: a length byte, or FFh 00h and a 16-bit length.
  std::string Name();
  void Skip(uint32_t n) { in_.Skip(n); }

 private:
  std::vector<uint8_t> copy_;
  pf::ByteReader in_;
};

}  // namespace omf

// Reading object files and libraries: records are walked with every length checked against the
// area they lie in, modules are referred to by position in the paged buffer, and the publics of
// the kept modules are collected for the dictionary.
#include "omf_reader.h"

#include <io.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "records.h"
#include "toolio.h"
#include "toolkit.h"

namespace omf {

// ---- paged buffer ----

PagedBuffer::~PagedBuffer() {
  for (uint8_t* page : pages_) mem_release(page);
}

// Grows the buffer by n bytes and gives their position, the old size, in pos. The bytes are not
// filled here, and on failure size_ stays as it was.
bool PagedBuffer::Reserve(uint32_t n, uint32_t& pos) {
  uint64_t end = uint64_t(size_) + n;
  if (end > 0xFFFFFFFFull) return false;  // positions are 32-bit
  while (uint64_t(pages_.size()) * kPage < end) {
    auto* page = static_cast<uint8_t*>(mem_get(kPage));
    if (!page) return false;  // the pages taken so far serve later reservations
    pages_.push_back(page);
  }
  pos = size_;
  size_ = uint32_t(end);
  return true;
}

// Copies page by page, since neighbouring positions can lie in separately allocated pages. Nothing
// is checked: the range must have been reserved.
void PagedBuffer::CopyOut(uint32_t pos, void* to, uint32_t n) const {
  auto* out = static_cast<uint8_t*>(to);
  while (n) {
    uint32_t inPage = pos % kPage, piece = std::min(n, kPage - inPage);
    std::memcpy(out, pages_[pos / kPage] + inPage, piece);
    out += piece, pos += piece, n -= piece;
  }
}

void PagedBuffer::CopyIn(uint32_t pos, const void* from, uint32_t n) {
  auto* in = static_cast<const uint8_t*>(from);
  while (n) {
    uint32_t inPage = pos % kPage, piece = std::min(n, kPage - inPage);
    std::memcpy(pages_[pos / kPage] + inPage, in, piece);
    in += piece, pos += piece, n -= piece;
  }
}

// Answers the bytes read: fewer than n at the end of the file or when a later read fails, -1 only
// when the first one fails. Callers must compare the total with n, as AddInput does.
long PagedBuffer::ReadFile(int fd, uint32_t pos, uint32_t n) {
  long total = 0;
  while (n) {
    uint32_t inPage = pos % kPage, piece = std::min(n, kPage - inPage);
    int got = _read(fd, pages_[pos / kPage] + inPage, piece);
    if (got < 0) return total ? total : -1;
    if (got == 0) break;
    total += got, pos += uint32_t(got), n -= uint32_t(got);
  }
  return total;
}

bool PagedBuffer::WriteFile(int fd, uint32_t pos, uint32_t n) const {
  while (n) {
    uint32_t inPage = pos % kPage, piece = std::min(n, kPage - inPage);
    // A short write is continued from where it stopped; zero bytes count as failure, which keeps
    // the loop from running for ever.
    int put = _write(fd, pages_[pos / kPage] + inPage, piece);
    if (put <= 0) return false;
    pos += uint32_t(put), n -= uint32_t(put);
  }
  return true;
}

// ---- record cursor ----

RecordCursor::RecordCursor(const PagedBuffer& b, uint32_t pos, uint32_t end) {
  uint32_t n = end > pos && pos <= b.size() ? std::min(end, b.size()) - pos : 0;
  const uint8_t* bytes = b.InPlace(pos, n);
  if (!bytes && n) {
    copy_.resize(n);
    b.CopyOut(pos, copy_.data(), n);
    bytes = copy_.data();
  }
  in_ = pf::ByteReader(bytes, n);
}

unsigned RecordCursor::Index() {
  unsigned first = U8();
  // The high bit announces a second byte: 81 02 gives (1 << 8) + 2 = 258.
  if (first & 0x80) return ((first & 0x7F) << 8) + U8();
  return first;
}

std::string RecordCursor::Name() { return std::string(ReadOmfName(in_)); }

// ---- publics table ----

SymbolTable::~SymbolTable() { Clear(); }

void SymbolTable::Clear() {
  for (Entry*& head : buckets_) {
    while (head) {
      Entry* next = head->next;
      delete head;
      head = next;
    }
  }
  count_ = 0;
  current_ = nullptr;
}

// Folds letter case with bit 0x20 in both compare modes, so the mode can be switched without
// moving entries. The low byte chooses the chain, the high byte is the entry's check: for ab the
// hash goes from 0x0061 to 0x0C42, so chain 0x42 and check 0x0C.
uint16_t SymbolTable::Hash(const char* name) {
  uint16_t h = 0;
  for (const char* p = name; *p; ++p) {
    uint16_t c = uint16_t(int16_t(static_cast<signed char>(*p))) | 0x20;
    h = uint16_t((h << 5) | (h >> 11)) ^ c;
  }
  return h;
}

bool SymbolTable::Same(const Entry& e, uint8_t check, const char* name) const {
  if (e.check != check) return false;
  return caseSensitive_ ? e.name == name : CompareNoCase(e.name.c_str(), name) == 0;
}

SymbolTable::Entry* SymbolTable::Find(const char* name) {
  uint16_t h = Hash(name);
  for (Entry* e = buckets_[h & 0xFF]; e; e = e->next)
    if (Same(*e, uint8_t(h >> 8), name)) return current_ = e;
  return nullptr;
}

// Answers the existing entry when the name is there, leaving its owner as it is, and otherwise
// adds one at the end of the chain. link points at the pointer to change, so an empty chain needs
// no case of its own. A new entry has no owner until the caller sets it.
SymbolTable::Entry* SymbolTable::Insert(const char* name, bool& inserted) {
  uint16_t h = Hash(name);
  Entry** link = &buckets_[h & 0xFF];
  for (; *link; link = &(*link)->next) {
    if (Same(**link, uint8_t(h >> 8), name)) {
      inserted = false;
      return current_ = *link;
    }
  }
  *link = new Entry{nullptr, uint8_t(h & 0xFF), uint8_t(h >> 8), nullptr, name};
  ++count_;
  inserted = true;
  return current_ = *link;
}

// ---- the run's modules ----

OmfState::~OmfState() {
  while (head_) RemoveModule(head_);
}

size_t OmfState::moduleCount() const {
  size_t n = 0;
  for (LibModule* m = head_; m; m = m->next) ++n;
  return n;
}

// The module must be in the list; its name came from the counting allocator and is released with
// it. Publics are not touched, so an ownerP that names this module must not be used afterwards.
void OmfState::RemoveModule(LibModule* module) {
  LibModule* prev = nullptr;
  for (LibModule* m = head_; m && m != module; m = m->next) prev = m;
  if (prev) prev->next = module->next;
  else head_ = module->next;
  if (tail_ == module) tail_ = prev;
  mem_release(module->name);
  delete module;
}

pf::Error FatalError(const std::string& text) { return pf::MakeError(text, 1); }
pf::Error ErrnoError(const std::string& text, int err) {
  return pf::MakeError(Format(512, "%s : %s", text.c_str(), std::strerror(err)), 1);
}
pf::Error RunEndError(int status) { return pf::MakeError(std::string(), status); }

LibModule* OmfState::Append(uint32_t start, const std::string& name, uint8_t kind, uint8_t action) {
  auto* m = new LibModule;
  m->start = start;
  m->kind = kind;
  m->action = action;
  m->name = mem_copy_text(name.c_str());
  if (!m->name) {
    delete m;
    return nullptr;
  }
  if (tail_) tail_->next = m;
  else head_ = m;
  tail_ = m;
  return m;
}

LibModule* OmfState::FindByStem(const std::string& stem) const {
  for (LibModule* m = head_; m; m = m->next)
    if (CompareNoCase(m->name, stem.c_str()) == 0) return m;
  return nullptr;
}

// Applies an action to a file name and, for ACT_ADD or ACT_MAIN, also reads the file. The modules'
// area is copied into the buffer, Split finds the modules in it, and RestoreNames then gives a
// library's modules the names in its dictionary. Other actions only mark a module already in the
// list.
pf::Result<void> OmfState::AddInput(const std::string& fileName, uint8_t action) {
  const bool read = action & (ACT_ADD | ACT_MAIN);
  bool isLibrary = false;
  uint32_t areaOffset = 0, areaSize = 0, dictOffset = 0;
  uint16_t dictBlocks = 0;
  int fd = -1;
  struct Closer {
    int& fd;
    ~Closer() {
      if (fd >= 0) _close(fd);
    }
  } closer{fd};

  if (read) {
    fd = _open(fileName.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) return ErrnoError(fileName, errno);
    uint8_t head[LibraryHeader::kFieldBytes];
    if (_read(fd, head, sizeof head) != int(sizeof head))
      return FatalError(Format(512, "While reading '%s'", fileName.c_str()));
    pf::ByteReader headReader(head, sizeof head);
    LibraryHeader header;
    if (ReadLibraryHeader(headReader, header)) {
      isLibrary = true;
      unsigned libPage = header.pageSize;
      dictOffset = header.dictionaryOffset;
      dictBlocks = header.dictionaryBlocks;
      if (action & (ACT_DELETE | ACT_EXTRACT)) return FatalError("libraries can only be added");
      // A page size that is no power of two, or a dictionary before the first module, cannot
      // come from a sound library.
      if (libPage < 16 || (libPage & (libPage - 1)) || dictOffset < libPage)
        return FatalError(Format(512, "Corrupt file '%s', Typ=x%x, Len=x%x", fileName.c_str(), head[0],
                                 unsigned(header.recordLength)));
      // The modules' area and the dictionary must lie within the file before room is made for
      // them: a header of a few bytes can name offsets of gigabytes.
      long length = _filelength(fd);
      if (length < 0) return ErrnoError(fileName, errno);
      if (uint64_t(dictOffset) + 512ull * dictBlocks > uint64_t(length))
        return FatalError(Format(
            600, "%s : the dictionary lies past the end of the file (it is truncated or damaged).  ", fileName.c_str()));
      pageSize = libPage;
      if ((action & ACT_MAIN) && !pageSizeGiven) outPageSize = libPage;
      if (header.caseSensitive() && !caseChosen) publics_.SetCaseSensitive(true);
      areaOffset = libPage;
      // The first page holds the header, so the modules fill what lies between it and the
      // dictionary.
      areaSize = dictOffset - libPage;
    } else if (std::memcmp(head, "!<arch>\n", 8) == 0) {
      return FatalError("COFF libraries not supported - Use RECASTER");
    } else {
      pageSize = 16;
      long length = _filelength(fd);
      if (length < 0) return ErrnoError(fileName, errno);
      areaSize = uint32_t(length);
    }
  }

  if (!isLibrary) {
    // An object file stands for the module with its stem: the actions are merged, so a module
    // first marked and then added again carries the earlier action too.
    if (LibModule* found = FindByStem(Stem(fileName))) {
      found->action |= action;
      action = found->action;
      // Extraction alone does not ask for a rewrite; a deletion does.
      if ((action & (ACT_DELETE | ACT_EXTRACT)) && (found->action & ACT_DELETE)) rewrite = true;
    } else if (action & (ACT_DELETE | ACT_EXTRACT)) {
      if (!host_.Warning(Format(512, "'%s' not found, can't delete or extract it", fileName.c_str())))
        return RunEndError(1);
    }
  }
  if (!read) return {};

  if (_lseek(fd, long(areaOffset), SEEK_SET) < 0) return ErrnoError(fileName, errno);
  uint32_t areaStart = 0;
  if (!buffer_.Reserve(areaSize, areaStart)) return RunEndError(1);
  long got = buffer_.ReadFile(fd, areaStart, areaSize);
  if (got < 0) return ErrnoError(fileName, errno);
  if (got != long(areaSize))
    return FatalError(Format(600, "%s : the file ends inside a module (it is truncated).  ", fileName.c_str()));
  if (!(action & ACT_MAIN)) rewrite = true;
  // New modules are added; the deletion or extraction of a name applies to the module it
  // replaces, never to the one just read.
  uint8_t newAction = action & ~(ACT_DELETE | ACT_EXTRACT);
  // Marks where this file's modules begin in the list; null means the list was empty and they
  // start at head_.
  LibModule* before = tail_;
  if (pf::Result<void> split = Split(fileName, areaStart, areaSize, newAction, Stem(fileName), isLibrary); !split)
    return split;
  if (isLibrary) return RestoreNames(fd, before ? before->next : head_, dictOffset, dictBlocks);
  return {};
}

pf::Result<void> OmfState::AddBuiltModule(const uint8_t* bytes, uint32_t length, const std::string& name) {
  uint32_t start = 0;
  if (!buffer_.Reserve(length, start)) return RunEndError(1);
  buffer_.CopyIn(start, bytes, length);
  return Split(name, start, length, ACT_ADD, name, false);
}

// Walks the records and appends one module for each stretch from a header record to a module end.
// Records outside such a stretch are passed over, and a header record inside one counts as
// ordinary content. A record that would run past the area ends the walk with an error, as does a
// module without its end.
pf::Result<void> OmfState::Split(const std::string& fileName, uint32_t areaStart, uint32_t areaSize,
                                 uint8_t action, const std::string& firstName, bool isLibrary) {
  const uint32_t end = areaStart + areaSize;
  const unsigned page = isLibrary ? pageSize : 16;
  bool first = !isLibrary;
  LibModule* current = nullptr;
  uint32_t pos = areaStart;
  auto corrupt = [&](unsigned type, unsigned length) {
    return FatalError(Format(512, "Corrupt file '%s', Typ=x%x, Len=x%x", fileName.c_str(), type, length));
  };
  while (pos < end) {
    uint32_t left = end - pos;
    unsigned type = buffer_.Byte(pos);
    unsigned length = left >= 3 ? buffer_.Word(pos + 1) : 0;
    if (left < 4 || uint64_t(pos) + 3 + length > end) return corrupt(type, length);
    uint32_t recordEnd = pos + 3 + length;
    if (!current && IsModuleHeader(type)) {
      RecordCursor c(buffer_, pos + 3, recordEnd);
      std::string headerName = c.Name();
      if (!c.ok()) return corrupt(type, length);
      // Only the first module of an object file takes the name passed in; the others use their
      // header name, marked so that RestoreNames can replace it in a library.
      std::string name = first ? firstName : Stem(headerName);
      if (name.size() > IDMAX) return corrupt(type, length);
      uint8_t kind = first ? 0 : KIND_NAME_FROM_HEADER;
      uint32_t start = pos;
      // The header is left out of the module's range, and WriteModule puts a new one with the
      // module's name in its place.
      if (headerName == "C") {
        kind = KIND_NEW_HEADER;
        start = recordEnd;
      }
      first = false;
      current = Append(start, name, kind, action);
      if (!current) return RunEndError(1);
      // A library's area begins after the header page, so offset 32 with 16-byte pages is page 3,
      // the number a dictionary entry would hold.
      current->page = uint16_t((pos - areaStart) / page + 1);
    } else if (current && IsModuleEnd(type)) {
      current->size = recordEnd - current->start;
      current = nullptr;
      uint32_t offset = recordEnd - areaStart;
      // Rounding is relative to the area, whose place in the buffer need not be a multiple of the
      // page size: 37 goes to 48 with 16-byte pages.
      offset = (offset + page - 1) / page * page;
      pos = areaStart + offset;
      continue;
    }
    pos = recordEnd;
  }
  if (current) return FatalError(Format(512, "missing MODEND record in file '%s'", fileName.c_str()));
  return {};
}

// Replaces names taken from module headers by those in the dictionary, matched by page number.
// Only entries ending in ! name modules. A module without an entry keeps its header name.
pf::Result<void> OmfState::RestoreNames(int fd, LibModule* firstOfLibrary, uint32_t dictOffset, uint16_t blocks) {
  std::unordered_map<uint16_t, LibModule*> byPage;
  for (LibModule* m = firstOfLibrary; m; m = m->next)
    if (m->kind & KIND_NAME_FROM_HEADER) byPage.emplace(m->page, m);
  if (_lseek(fd, long(dictOffset), SEEK_SET) < 0) return FatalError("While reading library");
  uint8_t block[512];
  for (unsigned b = 0; b < blocks; ++b) {
    if (_read(fd, block, sizeof block) != int(sizeof block)) return FatalError("While reading library");
    for (unsigned bucket = 0; bucket < 37; ++bucket) {
      if (!block[bucket]) continue;
      unsigned at = 2u * block[bucket];
      if (at >= 510) return FatalError("corrupt dictionary in library");
      pf::ByteReader entry(block + at, sizeof block - at);
      std::string_view entryName = ReadOmfName(entry);
      uint16_t entryPage = entry.U16();
      if (entry.failed()) return FatalError("corrupt dictionary in library");
      if (entryName.empty() || entryName.back() != '!') continue;  // a public's entry
      auto it = byPage.find(entryPage);
      // A second module entry for the same page also ends here, as the first one removed that page
      // from the map.
      if (it == byPage.end()) return FatalError("corrupt dictionary in library");
      LibModule* m = it->second;
      byPage.erase(it);
      // The new name is copied before the old one is released, so a failed allocation leaves the
      // module with a valid name.
      char* name = mem_copy_text(std::string(entryName.substr(0, entryName.size() - 1)).c_str());
      if (!name) return RunEndError(1);
      mem_release(m->name);
      m->name = name;
      m->kind &= uint8_t(~KIND_NAME_FROM_HEADER);
      // The page belonged to the input library; WriteLibrary assigns the new one.
      m->page = 0;
    }
  }
  return {};
}

pf::Result<void> OmfState::AddPublic(LibModule& module, const std::string& name) {
  if (name.size() > IDMAX)
    return FatalError(Format(512, "public name longer than %u characters in module '%s'", IDMAX, module.name));
  bool inserted = false;
  SymbolTable::Entry* e = publics_.Insert(name.c_str(), inserted);
  // The first module to define a public keeps it; a later one only causes a warning, whose answer
  // can end the run.
  if (inserted) e->ownerP = &module;
  else if (!host_.Warning(Format(512, "Public '%s' already in library, redefinition ignored.  ", name.c_str())))
    return RunEndError(1);
  return {};
}

// Collects the module's publics record by record and answers whether a module end was reached. A
// record running past the module ends the scan with false; a public that cannot be added ends it
// with an error. lnames_ is filled along the way, because COMDAT records name their public by an
// index into it.
pf::Result<bool> OmfState::ScanModule(LibModule& module) {
  bool marker386 = false;
  bool ended = false;
  pf::Result<void> added;  // the first public that could not be added ends the scan
  lnames_.clear();
  uint32_t pos = module.start, end = module.start + module.size;
  while (pos + 3 <= end && !ended && added.ok()) {
    unsigned type = buffer_.Byte(pos);
    uint32_t length = buffer_.Word(pos + 1);
    uint32_t recordEnd = pos + 3 + length;
    if (recordEnd > end) break;
    RecordCursor c(buffer_, pos + 3, recordEnd);
    switch (type) {
      case kLNAMES:
      case kLLNAMES:
        while (c.left() > 1 && c.ok()) {
          std::string name = c.Name();
          if (c.ok()) lnames_.push_back(std::move(name));
        }
        break;
      case kPUBDEF:
      case kPUBDEF32: {
        unsigned group = c.Index(), segment = c.Index();
        // With neither group nor segment, two more bytes precede the first name.
        if (group == 0 && segment == 0) c.Skip(2);
        // Once the 80386 marker was seen, the plain record types are read with 4-byte offsets too.
        bool wide = type == kPUBDEF32 || marker386;
        while (c.ok() && c.left() > 1 && added.ok()) {
          std::string name = c.Name();
          c.Skip(wide ? 4 : 2);
          c.Index();
          if (c.ok()) added = AddPublic(module, name);
        }
        break;
      }
      case kCOMDAT:
      case kCOMDAT32: {
        uint8_t flags = c.U8();
        // Records with bit 0x01 or 0x04 set, or with a non-zero upper half in attributes, add no
        // public.
        if (flags & 0x05) break;
        uint8_t attributes = c.U8();
        if (attributes >> 4) break;
        c.U8();  // alignment
        c.Skip(type == kCOMDAT32 || marker386 ? 4 : 2);
        c.Index();  // type index
        // Only a zero lower half is followed by two more indexes before the name's.
        if ((attributes & 0x0F) == 0) {
          c.Index();
          c.Index();
        }
        unsigned nameIndex = c.Index();
        // Name indexes count from 1, and one outside the list is ignored.
        if (c.ok() && nameIndex >= 1 && nameIndex <= lnames_.size()) added = AddPublic(module, lnames_[nameIndex - 1]);
        break;
      }
      case kALIAS:
        while (c.ok() && c.left() > 1 && added.ok()) {
          std::string alias = c.Name();
          c.Name();  // substitute
          if (c.ok()) added = AddPublic(module, alias);
        }
        break;
      case kCOMENT: {
        uint32_t content = length ? length - 1 : 0;
        if (content == 7) {
          uint8_t bytes[7];
          buffer_.CopyOut(pos + 3, bytes, 7);
          // The literal is in two parts because the hex escape would otherwise take in the digits
          // that follow it.
          if (std::memcmp(bytes, "\x80\xAA" "80386", 7) == 0) {
            marker386 = true;
            break;
          }
        }
        if (content >= 7) {
          c.U8();  // attributes
          uint8_t cls = c.U8(), subtype = c.U8();
          if (cls == 0xA0 && subtype == 0x01) {
            c.U8();  // ordinal flag
            std::string internal = c.Name();
            if (c.ok()) added = AddPublic(module, internal);
          }
        }
        break;
      }
      case kMODEND:
      case kMODEND32:
        ended = true;
        break;
      default:
        break;
    }
    pos = recordEnd;
  }
  lnames_.clear();
  if (!added) return std::move(added).error();
  return ended;
}

}  // namespace omf

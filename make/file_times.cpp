// File time stamps, the directory-listing cache, the time-stamp tables, touch and path search.
#include "file_times.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>

#include "macros.h"
#include "run_state.h"
#include "text_helpers.h"

namespace tinker {
namespace {

// ASCII letters only, as the name comparisons fold them.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string AsciiToUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiUpper(c);
  return result;
}

bool IsSlash(char c) { return c == '\\' || c == '/'; }

// Drive and directory of a name (with its trailing separator), its base name, and the extension
// with its dot; views into the name.
struct NameParts {
  std::string_view prefix;
  std::string_view base;
  std::string_view extension;
};

// The bytes of `x` equal to `b`: the high bit of each set, every other bit clear (exact: no carry
// reaches one byte from another).
uint64_t BytesEqual(uint64_t x, unsigned char b) {
  const uint64_t v = x ^ (0x0101010101010101ull * b);
  return ~(((v & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | v) & 0x8080808080808080ull;
}

NameParts SplitName(std::string_view name) {
  const char* text = name.data();
  const size_t size = name.size();
  const size_t start = HasDrive(name) ? 2 : 0;
  // One pass from the end finds the file name's last dot (its place + 1; 0 when it has none) and
  // the separator before the file name.
  size_t begin = size, dot = 0;
  // Eight bytes at a time while they hold no separator (the word's last byte is the last in the
  // name on this byte order).
  static_assert(std::endian::native == std::endian::little);
  while (begin >= start + 8) {
    const uint64_t piece = LoadEight(text + begin - 8);
    if (BytesEqual(piece, '\\') | BytesEqual(piece, '/')) break;
    if (dot == 0)
      if (const uint64_t dots = BytesEqual(piece, '.')) dot = begin - 8 + static_cast<size_t>(63 - std::countl_zero(dots)) / 8 + 1;
    begin -= 8;
  }
  for (; begin > start; --begin) {
    const char c = text[begin - 1];
    if (IsSlash(c)) break;
    if (c == '.' && dot == 0) dot = begin;
  }
  NameParts parts;
  parts.prefix = std::string_view(text, begin);
  if (dot != 0) {
    parts.base = std::string_view(text + begin, dot - 1 - begin);
    parts.extension = std::string_view(text + dot - 1, size - (dot - 1));
  } else {
    parts.base = std::string_view(text + begin, size - begin);
  }
  return parts;
}


uint64_t generation = 1;

FileStamp StampOf(const FILETIME& lastWrite) {
  FileStamp stamp;
  WORD date = 0, time = 0;
  if (FileTimeToDosDateTime(&lastWrite, &date, &time)) {
    stamp.date = date;
    stamp.time = time;
  }
  return stamp;
}

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

constexpr uint64_t kTicksPerStep = 20000000;  // 100 ns ticks in two seconds

// Calls `visit(found name, stamp, ticks within the stamp's step)` for every entry matching
// `pattern` (the name's view good during the call); false when the pattern's directory could not be read (not when nothing matched).
template <typename Visit>
bool ListFilesFine(const std::string& pattern, Visit visit) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  // A stamp counts whole two-second steps (from a moment that is one), so the entries of one step
  // share it: files written together mostly are neighbours, and their stamp is worked out once.
  uint64_t step = UINT64_MAX;
  FileStamp stamp;
  do {
    if (IsDots(data.cFileName)) continue;
    uint64_t ticks = uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 | data.ftLastWriteTime.dwLowDateTime;
    if (ticks / kTicksPerStep != step) {
      step = ticks / kTicksPerStep;
      stamp = StampOf(data.ftLastWriteTime);
    }
    visit(std::string_view(data.cFileName), stamp, static_cast<uint32_t>(ticks % kTicksPerStep));
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return true;
}

// The same, calling `visit(found name, stamp)`.
template <typename Visit>
bool ListFiles(const std::string& pattern, Visit visit) {
  return ListFilesFine(pattern, [&](std::string_view name, FileStamp stamp, uint32_t) { visit(std::string(name), stamp); });
}

std::string CurrentDirectory() {
  char buffer[MAX_PATH + 1];
  DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return std::string();
  return std::string(buffer, length);
}

// A directory with a backslash at its end.
std::string WithSlash(std::string directory) {
  if (!directory.empty() && !IsSlash(directory.back())) directory += '\\';
  return directory;
}

bool IsPlainFile(const std::string& name) {
  DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) items.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// Run state, not globals owning heap memory (see run_state.h).
struct ProgramPathTag;
struct StartDirectoryTag;
std::string& ProgramPath() { return RunState<std::string, ProgramPathTag>(); }
std::string& StartDirectory() { return RunState<std::string, StartDirectoryTag>(); }

}  // namespace

int CompareStamps(FileStamp a, FileStamp b) {
  if (a.date != b.date) return a.date < b.date ? -1 : 1;
  if (a.time != b.time) return a.time < b.time ? -1 : 1;
  return 0;
}

// --- directory cache ---------------------------------------------------------------------------

namespace {

// Room for `count` elements, at least doubling (a directory's patterns come one after another).
template <typename T>
void ReserveAtLeast(std::vector<T>& list, size_t count) {
  if (count > list.capacity()) list.reserve(std::max(count, 2 * list.capacity()));
}

void AddExtension(std::vector<std::string_view>& extensions, std::string_view extension) {
  for (std::string_view known : extensions)
    if (EqualNoCase(known, extension)) return;
  extensions.push_back(extension);
}

}  // namespace

void DirectoryCache::Enter(FileStamp stamp, std::string_view name, size_t stemLength, uint32_t ticks) {
  bool added = false;
  size_t position = files_.FindOrInsertPosition(name, SlotHash(name), stamp, added);
  if (!added) {
    // A name entered again (another spelling listed, or listed again) leaves its ticks to the
    // listing.
    if (withinStep_[position] != kTicksUnknown) ++enteredUnlisted_;
    withinStep_[position] = kTicksUnknown;
    FileStamp& known = files_.ValueEntered(position);
    if (known.date == stamp.date && known.time == stamp.time) return;
    known = stamp;
    ++generation;
    return;
  }
  ++generation;
  if (stemLength == kStemUnknown) {
    NameParts parts = SplitName(name);
    stemLength = parts.prefix.size() + parts.base.size();
  }
  size_t at = position;
  if (ticks == kTicksUnknown) ++enteredUnlisted_;
  withinStep_.push_back(ticks);
  stemLength_.push_back(static_cast<uint32_t>(stemLength));
  sameStem_.push_back(0);
  lastValid_ = false;
}

namespace {

// Enters the entries from..to-1 into `slots` by their keys; an entry whose key is there already
// goes at the end of that key's chain in `next` (entry + 1 of the next with the key, 0 at the end).
template <typename KeyAt>
void ChainByKey(FoldedSlots& slots, std::vector<uint32_t>& next, size_t from, size_t to, KeyAt keyAt) {
  for (size_t at = from; at < to; ++at) {
    bool added = false;
    size_t head = slots.FindOrAdd(keyAt(at), at, keyAt, added);
    if (!added) {
      while (next[head] != 0) head = next[head] - 1;
      next[head] = static_cast<uint32_t>(at + 1);
    }
  }
}

}  // namespace

void DirectoryCache::IndexStems() {
  const size_t count = files_.Count();
  if (stemsIndexed_ == count) return;
  stems_.Reserve(count);
  ChainByKey(stems_, sameStem_, stemsIndexed_, count, [this](size_t i) { return StemAt(i); });
  stemsIndexed_ = count;
}

const DirectoryCache::Listing* DirectoryCache::HeldListing(std::string_view prefix) const {
  if (lastListing_ && EqualNoCase(lastListingPrefix_, prefix)) return lastListing_;
  const Listing* found = listings_.Find(prefix);
  if (found) {
    lastListing_ = found;
    lastListingPrefix_.assign(prefix);
  }
  return found;
}

const DirectoryCache::Listing& DirectoryCache::ListingOf(std::string_view prefix) {
  if (const Listing* found = HeldListing(prefix)) return *found;
  keptStep_.valid = false;
  Listing& listing = listings_[prefix];
  // Neighbouring entries mostly share their extension: its group is looked up once for a run of them
  // (the map's entries stay in place).
  std::string groupExtension;
  std::vector<size_t>* group = nullptr;
  listing.unreadable = !ListFilesFine(std::string(prefix) + "*", [&](std::string_view name, FileStamp stamp,
                                                                      uint32_t withinStep) {
    size_t at = listing.entries.size();
    // The parts are views into the name as the listing keeps it.
    const std::string& kept = listing.entries.emplace_back(name, stamp, withinStep).first;
    NameParts parts = SplitName(kept);
    if (!group || !EqualNoCase(parts.extension, groupExtension)) {
      group = &listing.byExtension[parts.extension];
      groupExtension.assign(parts.extension);
    }
    group->push_back(at);
    listing.baseLength.push_back(static_cast<uint32_t>(parts.base.size()));
  });
  return listing;
}

const FoldedSlots& DirectoryCache::Listing::Bases() const {
  if (basesIndexed) return bases;
  const size_t count = entries.size();
  bases.Reserve(count);
  sameBase.assign(count, 0);
  ChainByKey(bases, sameBase, 0, count, [this](size_t i) { return BaseAt(i); });
  basesIndexed = true;
  return bases;
}

void DirectoryCache::ReadListing(const std::string& pattern, std::string_view prefix, std::string_view extension) {
  std::string name;
  auto enter = [&](const std::string& found, FileStamp stamp) {
    name.assign(prefix);
    name += found;
    Enter(stamp, name);
  };
  // "*." (names without an extension) and wildcards keep the platform's own matching.
  if (HasWildcard(prefix) || HasWildcard(extension) || extension == ".") {
    ListFiles(pattern, enter);
    return;
  }
  const Listing& listing = ListingOf(prefix);
  // The listing knows where each of its names' base name ends (a name that would read as having
  // a drive of its own is split again).
  auto enterListed = [&](size_t i) {
    const std::string& found = listing.entries[i].first;
    // The current directory's names are entered as listed.
    std::string_view entered = found;
    if (!prefix.empty()) {
      name.assign(prefix);
      name += found;
      entered = name;
    }
    if (HasDrive(found))
      Enter(listing.entries[i].second, entered);
    else
      Enter(listing.entries[i].second, entered, prefix.size() + listing.baseLength[i], listing.entries[i].withinStep);
  };
  if (extension.empty()) {
    for (size_t i = 0; i < listing.entries.size(); ++i) enterListed(i);
    return;
  }
  const std::vector<size_t>* group = listing.byExtension.Find(extension);
  if (!group) return;
  files_.ReserveFor(group->size());
  const size_t count = files_.Count() + group->size();
  ReserveAtLeast(withinStep_, count);
  ReserveAtLeast(stemLength_, count);
  ReserveAtLeast(sameStem_, count);
  for (size_t i : *group) enterListed(i);
}

size_t DirectoryCache::CountListed(std::string_view prefix, std::string_view extension) {
  if (HasWildcard(prefix) || HasWildcard(extension) || extension == "." || extension.empty()) return 0;
  const std::vector<size_t>* group = ListingOf(prefix).byExtension.Find(extension);
  return group ? group->size() : 0;
}

template <typename Visit>
void DirectoryCache::ForEachListed(std::string_view prefix, std::string_view extension, Visit visit) {
  if (HasWildcard(prefix) || HasWildcard(extension) || extension == "." || extension.empty()) {
    ListFiles(std::string(prefix) + "*" + std::string(extension), visit);
    return;
  }
  const Listing& listing = ListingOf(prefix);
  if (const std::vector<size_t>* group = listing.byExtension.Find(extension))
    for (size_t i : *group) visit(listing.entries[i].first, listing.entries[i].second);
}

std::optional<uint32_t> DirectoryCache::HeldWithinStep(std::string_view name, FileStamp stamp) const {
  if (stamp.date == 0 && stamp.time == 0) return std::nullopt;
  NameParts parts = SplitName(name);
  if (HasWildcard(parts.prefix)) return std::nullopt;
  const Listing* listing = HeldListing(parts.prefix);
  if (!listing || listing->unreadable) return std::nullopt;
  for (long next = listing->Bases().Find(parts.base, [&](size_t i) { return listing->BaseAt(i); }); next >= 0;) {
    size_t at = static_cast<size_t>(next);
    const Listing::Entry& entry = listing->entries[at];
    if (EqualNoCase(std::string_view(entry.first).substr(listing->baseLength[at]), parts.extension)) {
      if (CompareStamps(entry.second, stamp) != 0) return std::nullopt;
      return entry.withinStep;
    }
    next = static_cast<long>(listing->sameBase[at]) - 1;
  }
  return std::nullopt;
}

std::optional<uint32_t> DirectoryCache::KeptWithinStep(std::string_view name, FileStamp stamp) {
  if (keptStep_.valid && CompareStamps(keptStep_.stamp, stamp) == 0 && keptStep_.name == name) return keptStep_.ticks;
  keptStep_.ticks = HeldWithinStep(name, stamp);
  keptStep_.name.assign(name);
  keptStep_.stamp = stamp;
  keptStep_.valid = true;
  return keptStep_.ticks;
}

std::optional<uint32_t> DirectoryCache::WithinStep(std::string_view name, uint32_t hash, FileStamp stamp, bool kept) {
  long at = files_.PositionOf(name, hash);
  if (at >= 0 && static_cast<size_t>(at) >= listedFrom_) {
    const size_t position = static_cast<size_t>(at);
    if (withinStep_[position] != kTicksUnknown) {
      // Entered from the listing held for its directory, which lists it with this stamp.
      if (stamp.date == 0 && stamp.time == 0) return std::nullopt;
      if (CompareStamps(files_.ValueEntered(position), stamp) != 0) return std::nullopt;
      return withinStep_[position];
    }
  }
  return kept ? KeptWithinStep(name, stamp) : HeldWithinStep(name, stamp);
}

std::optional<bool> DirectoryCache::Lists(std::string_view prefix, std::string_view file) {
  NameParts parts = SplitName(file);
  const Listing& listing = ListingOf(prefix);
  if (listing.unreadable) return std::nullopt;
  if (!listing.basesIndexed) {
    // One name asked about (the settings file, once a run): the entries are looked through
    // rather than indexed.
    for (size_t at = 0; at < listing.entries.size(); ++at)
      if (EqualNoCase(listing.BaseAt(at), parts.base) && EqualNoCase(listing.ExtensionAt(at), parts.extension))
        return true;
    return false;
  }
  for (long next = listing.bases.Find(parts.base, [&](size_t i) { return listing.BaseAt(i); }); next >= 0;) {
    size_t at = static_cast<size_t>(next);
    if (EqualNoCase(listing.ExtensionAt(at), parts.extension)) return true;
    next = static_cast<long>(listing.sameBase[at]) - 1;
  }
  return false;
}

bool DirectoryCache::FileExists(std::string_view name, uint32_t hash) {
  if (files_.Contains(name, hash)) return true;
  NameParts parts = SplitName(name);
  std::string& pattern = patternScratch_;
  pattern.assign(parts.prefix);
  pattern += '*';
  pattern += parts.extension;
  if (patterns_.Contains(pattern)) return false;
  patterns_.Insert(0, pattern);
  ReadListing(pattern, parts.prefix, parts.extension);
  return files_.Contains(name, hash);
}

const FoldedMap<std::vector<size_t>>* DirectoryCache::ListedExtensions(std::string_view prefix) {
  // As StemExtensions: while every name entered came from a listing still held, the listing
  // answers for the directory's names.
  if (enteredUnlisted_ != 0 || listedFrom_ != 0 || HasWildcard(prefix)) return nullptr;
  const Listing& listing = ListingOf(prefix);
  return listing.unreadable ? nullptr : &listing.byExtension;
}

const std::vector<std::string_view>& DirectoryCache::StemExtensions(std::string_view prefix, std::string_view base) {
  if (lastValid_ && lastStem_.size() == prefix.size() + base.size() &&
      EqualNoCase(std::string_view(lastStem_).substr(0, prefix.size()), prefix) &&
      EqualNoCase(std::string_view(lastStem_).substr(prefix.size()), base))
    return lastExtensions_;
  lastStem_.assign(prefix);
  lastStem_ += base;
  lastExtensions_.clear();
  // The views are into names the tables keep in place: the entered names stay, and the listing
  // stays until listings are dropped, which makes the answer out of date anyway.
  const uint32_t stemHash = SlotHash(lastStem_);
  // The names entered with this stem are the directory's listing's own while every name entered
  // came from a listing still held: the listing answers for them.
  const bool enteredListed = enteredUnlisted_ == 0 && listedFrom_ == 0 && !HasWildcard(prefix);
  if (!enteredListed) IndexStems();
  for (long next = enteredListed ? -1 : stems_.Find(lastStem_, stemHash, [this](size_t i) { return StemAt(i); });
       next >= 0;) {
    size_t at = static_cast<size_t>(next);
    AddExtension(lastExtensions_, std::string_view(files_.KeyEntered(at)).substr(stemLength_[at]));
    next = static_cast<long>(sameStem_[at]) - 1;
  }
  const Listing& listing = ListingOf(prefix);
  // Without a drive and directory the stem is the base name.
  const uint32_t baseHash = prefix.empty() ? stemHash : SlotHash(base);
  for (long next = listing.Bases().Find(base, baseHash, [&](size_t i) { return listing.BaseAt(i); }); next >= 0;) {
    size_t at = static_cast<size_t>(next);
    AddExtension(lastExtensions_, std::string_view(listing.entries[at].first).substr(listing.baseLength[at]));
    next = static_cast<long>(listing.sameBase[at]) - 1;
  }
  lastValid_ = true;
  return lastExtensions_;
}

void DirectoryCache::DropListings() {
  listings_.clear();
  lastListing_ = nullptr;
  keptStep_.valid = false;
  lastValid_ = false;
  listedFrom_ = files_.Count();
  ++generation;
}

void DirectoryCache::Flush() {
  files_ = NameTable<FileStamp>();
  patterns_ = NameTable<char>();
  stems_.clear();
  stemsIndexed_ = 0;
  stemLength_.clear();
  sameStem_.clear();
  withinStep_.clear();
  enteredUnlisted_ = 0;
  DropListings();
}

uint64_t StampGeneration() { return generation; }

void DirectoryCache::RefreshDirectoryOf(std::string_view target) {
  // The command may have written other files of any directory.
  DropListings();
  NameParts parts = SplitName(target);
  std::string pattern = std::string(parts.prefix) + "*" + std::string(parts.extension);
  if (!patterns_.Contains(pattern)) {
    patterns_.Insert(0, pattern);
    ReadListing(pattern, parts.prefix, parts.extension);
    return;
  }
  // FIXME: a target that has disappeared keeps its old entry; the table has no removal.
  std::string name(target);
  ListFiles(name, [&](const std::string&, FileStamp stamp) { Enter(stamp, name); });
}

// --- time-stamp tables -------------------------------------------------------------------------

size_t StampTables::TableOf(std::string_view name) {
  // The letters after the file name's last dot, as SplitName finds its extension.
  const size_t start = HasDrive(name) ? 2 : 0;
  const char* text = name.data();
  size_t at = name.size();
  // The usual names end in ".obj" or ".c" (a last dot that no separator follows).
  if (at >= start + 4 && text[at - 4] == '.' && AsciiUpper(text[at - 3]) == 'O' && AsciiUpper(text[at - 2]) == 'B' &&
      AsciiUpper(text[at - 1]) == 'J')
    return 0;
  if (at >= start + 2 && text[at - 2] == '.' && AsciiUpper(text[at - 1]) == 'C') return 2;
  while (at > start && text[at - 1] != '.' && !IsSlash(text[at - 1])) --at;
  if (at == start || text[at - 1] != '.') return 1;
  const size_t letters = name.size() - at;
  if (letters == 0) return 1;
  const char first = AsciiUpper(text[at]);
  if (letters == 3 && first == 'O' && AsciiUpper(text[at + 1]) == 'B' && AsciiUpper(text[at + 2]) == 'J') return 0;
  return first == 'C' ? 2 : 1;
}

uint32_t StampTables::Hash(std::string_view name) {
  uint32_t hash = 0;
  for (char c : name) hash = hash * 2 + static_cast<unsigned char>(AsciiUpper(c));
  return hash;
}

StampEntry& StampTables::AddHashed(StampEntry entry, uint32_t hash, std::optional<size_t> table) {
  try {
    // A new entry answers what the directory cache would; only a changed one changes answers.
    if (entry.kind & kStampBuiltThisRun) ++builtThisRun_;
    bool added = false;
    size_t at = index_.FindOrAdd(entry.name, hash, entries_.size(), NameAt(), added);
    if (!added) {
      ++generation;
      return entries_[at] = std::move(entry);
    }
    // The position entered is filled at once (a failure here ends the run).
    size_t chosen = table ? *table : TableOf(entry.name);
    entries_.push_back(std::move(entry));
    ++tableCounts_[chosen];
    return entries_.back();
  } catch (const std::bad_alloc&) {
    // The tables of a whole run cannot hand a failure back through every lookup: the allocator's
    // exception goes on to the start of the run, which answers it with this code.
    Context().noMemoryExitCode = kExitFatal;
    throw;
  }
}

StampEntry& StampTables::AddNamed(std::string_view name, uint32_t hash, uint16_t time, uint16_t date, uint16_t kind,
                                  std::optional<size_t> table) {
  try {
    if (kind & kStampBuiltThisRun) ++builtThisRun_;
    bool added = false;
    size_t at = index_.FindOrAdd(name, hash, entries_.size(), NameAt(), added);
    if (!added) {
      ++generation;
      StampEntry& entry = entries_[at];
      entry.name.assign(name);
      entry.time = time;
      entry.date = date;
      entry.kind = kind;
      return entry;
    }
    size_t chosen = table ? *table : TableOf(name);
    StampEntry& entry = entries_.emplace_back();
    entry.name.append(name);
    entry.time = time;
    entry.date = date;
    entry.kind = kind;
    ++tableCounts_[chosen];
    return entry;
  } catch (const std::bad_alloc&) {
    Context().noMemoryExitCode = kExitFatal;
    throw;
  }
}

size_t StampTables::CountIn(size_t table) const {
  return tableCounts_[table];
}

size_t StampTables::Count() const { return entries_.size(); }

void StampTables::Clear() {
  ++generation;
  tableCounts_.fill(0);
  entries_.clear();
  index_.clear();
  builtThisRun_ = 0;
}

DirectoryCache& Directories() {
  return RunState<DirectoryCache>();
}

StampTables& Stamps() {
  return RunState<StampTables>();
}

// --- operations --------------------------------------------------------------------------------

bool FileExists(std::string_view name) { return Directories().FileExists(name); }
bool FileExists(std::string_view name, uint32_t hash) { return Directories().FileExists(name, hash); }
void FlushDirectoryCache() { Directories().Flush(); }
void FilesChanged() { Directories().DropListings(); }
void RefreshDirectoryOf(std::string_view target) { Directories().RefreshDirectoryOf(target); }

bool WrittenAfter(std::string_view a, FileStamp aStamp, std::string_view b, FileStamp bStamp) {
  return WrittenAfter(a, SlotHash(a), aStamp, b, SlotHash(b), bStamp);
}

bool WrittenAfter(std::string_view a, uint32_t aHash, FileStamp aStamp, std::string_view b, uint32_t bHash,
                  FileStamp bStamp) {
  return WrittenAfter(Directories(), a, aHash, aStamp, b, bHash, bStamp);
}

bool WrittenAfter(DirectoryCache& cache, std::string_view a, uint32_t aHash, FileStamp aStamp, std::string_view b,
                  uint32_t bHash, FileStamp bStamp) {
  // Equal stamps are one two-second step: the ticks within it decide. The listings the stamps
  // were read from hold them while they are current.
  if (CompareStamps(aStamp, bStamp) == 0) {
    std::optional<uint32_t> heldA = cache.WithinStep(a, aHash, aStamp, false);
    if (heldA) {
      // `b` is the target, the same for each dependent of its block.
      std::optional<uint32_t> heldB = cache.WithinStep(b, bHash, bStamp, true);
      if (heldB) return *heldA > *heldB;
    }
  }
  auto lastWrite = [](std::string_view name, uint64_t* ticks) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(std::string(name).c_str(), GetFileExInfoStandard, &data)) return false;
    *ticks = uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 | data.ftLastWriteTime.dwLowDateTime;
    return true;
  };
  uint64_t ta = 0, tb = 0;
  return lastWrite(a, &ta) && lastWrite(b, &tb) && ta > tb;
}

StampResult GetStamp(std::string_view name, bool asTarget) { return GetStamp(name, SlotHash(name), asTarget); }

StampResult GetStamp(std::string_view name, uint32_t hash, bool asTarget) {
  return GetStamp(Stamps(), Directories(), name, hash, asTarget);
}

StampResult GetStamp(StampTables& tables, DirectoryCache& cache, std::string_view name, uint32_t hash, bool asTarget) {
  StampResult result;
  if (const StampEntry* entry = tables.Find(name, hash)) {
    result = {true, entry->time, entry->date, entry->kind};
    return result;
  }
  const FileStamp* stamp = cache.Known(name, hash);
  if (!stamp) {
    if (!cache.FileExists(name, hash)) return result;
    stamp = cache.Known(name, hash);
  }
  result = {true, stamp->time, stamp->date, kStampFromDisk};
  if (!asTarget) tables.AddNamed(name, hash, stamp->time, stamp->date, kStampFromDisk);
  return result;
}

void MarkBuilt(std::string_view name) { MarkBuilt(name, SlotHash(name)); }

void MarkBuilt(std::string_view name, uint32_t hash) {
  StampEntry* entry = Stamps().Find(name, hash);
  if (entry) {
    entry->kind |= kStampBuiltThisRun;
    Stamps().NoteBuiltThisRun();
  } else {
    entry = &Stamps().AddHashed({std::string(name), kStampBuilt, kStampBuilt, kStampInvented}, hash);
  }
  if (const FileStamp* stamp = Directories().Known(name, hash)) {
    entry->time = stamp->time;
    entry->date = stamp->date;
  }
}

pf::Status PreloadStamps() {
  StampTables& tables = Stamps();
  if (tables.Count() > 1) return pf::Ok();
  // From the directory cache's listings, which the build goes on to use.
  DirectoryCache& cache = Directories();
  auto load = [&](const std::string& directory, const char* extension, size_t table) {
    std::string prefix = directory.empty() ? std::string() : directory + "\\";
    tables.Reserve(cache.CountListed(prefix, extension));
    std::string name;
    cache.ForEachListed(prefix, extension, [&](const std::string& found, FileStamp stamp) {
      std::string_view entered = found;
      if (!prefix.empty()) {
        name.assign(prefix);
        name += found;
        entered = name;
      }
      tables.AddNamed(entered, SlotHash(entered), stamp.time, stamp.date, kStampFromDisk, table);
    });
  };
  load("", ".h", 1);
  pf::Result<std::optional<std::string>> include = Macros().MacroValueCopy("INCLUDE");
  if (!include) return std::move(include).error();
  if (*include) {
    for (std::string directory : SplitList(**include)) {
      if (IsSlash(directory.back())) directory.pop_back();
      if (directory == "." || directory.empty()) continue;
      load(directory, ".h", 1);
    }
  }
  load("", ".cpp", 2);
  load("", ".c", 2);
  return pf::Ok();
}

bool TouchFile(std::string_view name) {
  std::string path(name);
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  SYSTEMTIME now;
  GetSystemTime(&now);
  WORD date = static_cast<WORD>(((now.wYear - 1980) << 9) | (now.wMonth << 5) | now.wDay);
  WORD time = static_cast<WORD>((now.wHour << 11) | (now.wMinute << 5) | (now.wSecond / 2));
  FILETIME lastWrite;
  FilesChanged();
  bool done = DosDateTimeToFileTime(date, time, &lastWrite) && SetFileTime(file, nullptr, nullptr, &lastWrite);
  CloseHandle(file);
  return done;
}

// --- path search -------------------------------------------------------------------------------

void SetProgramPath(std::string_view path) { ProgramPath() = std::string(path); }

pf::Result<std::optional<std::string>> FindFileOnPath(const char* variable, std::string_view name) {
  std::string plain(name);
  if (plain.find('\\') != std::string::npos || HasDrive(plain)) {
    if (!IsPlainFile(plain)) return std::optional<std::string>();
    std::string drive, rest;
    std::string current = CurrentDirectory();
    if (HasDrive(plain)) {
      drive = plain.substr(0, 2);
      rest = plain.substr(2);
      if (!current.empty() && AsciiUpper(current[0]) != AsciiUpper(drive[0])) {
        // That drive's own current directory.
        char buffer[MAX_PATH + 1];
        std::string here = drive + ".";
        DWORD length = GetFullPathNameA(here.c_str(), sizeof buffer, buffer, nullptr);
        current = length && length < sizeof buffer ? std::string(buffer, length) : drive + "\\";
      }
    } else {
      drive = current.substr(0, 2);
      rest = plain;
    }
    std::string directory = current.size() > 2 ? current.substr(2) : std::string("\\");
    std::string full;
    if (!rest.empty() && IsSlash(rest[0])) {
      full = drive + rest;
    } else if (rest.rfind(".\\", 0) == 0) {
      full = drive + WithSlash(directory) + rest.substr(2);
    } else if (rest.rfind("..\\", 0) == 0) {
      size_t cut = directory.find_last_of('\\');
      std::string parent = cut == std::string::npos || cut == 0 ? std::string("\\") : directory.substr(0, cut);
      full = drive + WithSlash(parent) + rest.substr(3);
    } else {
      full = drive + WithSlash(directory) + rest;
    }
    return std::optional<std::string>(AsciiToUpper(full));
  }

  std::vector<std::string> directories;
  std::string_view program = ProgramPath();
  bool absolute = (!program.empty() && program[0] == '\\') ||
                  (HasDrive(program) && program.size() > 2 && program[2] == '\\');
  if (absolute) {
    size_t cut = program.find_last_of("\\/:");
    directories.emplace_back(program.substr(0, cut + 1));
  }
  directories.push_back(CurrentDirectory());
  pf::Result<std::optional<std::string>> list = Macros().MacroValueCopy(variable ? variable : "PATH");
  if (!list) return list;
  if (*list)
    for (std::string& directory : SplitList(**list)) directories.push_back(std::move(directory));
  for (const std::string& directory : directories) {
    std::string candidate = WithSlash(directory) + plain;
    if (IsPlainFile(candidate)) return std::optional<std::string>(AsciiToUpper(candidate));
  }
  return std::optional<std::string>();
}

// --- start-up helpers --------------------------------------------------------------------------

void RememberStartDirectory() { StartDirectory() = CurrentDirectory(); }

void RestoreStartDirectory() {
  if (!StartDirectory().empty()) SetCurrentDirectoryA(StartDirectory().c_str());
}

char CurrentDriveLetter() {
  std::string current = CurrentDirectory();
  return HasDrive(current) ? AsciiUpper(current[0]) : 0;
}

std::string CurrentDirectoryWithoutDrive() {
  std::string current = CurrentDirectory();
  if (HasDrive(current) && current.size() >= 3 && IsSlash(current[2])) return current.substr(3);
  return current;
}

}  // namespace tinker

// File time stamps, the directory-listing cache, the time-stamp hash tables, touching a file and
// looking a file up along a search path; all file access goes through the Win32 layer.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "name_table.h"

namespace tinker {

// The DOS date and time of a file's last write. 0/0: no such file; 0xFFFF/0xFFFF: built in this
// run and not seen on disk since (newer than any real stamp).
struct FileStamp {
  uint16_t date = 0;
  uint16_t time = 0;
};
constexpr uint16_t kStampBuilt = 0xFFFF;

// Date first, then time, both unsigned: negative, zero or positive.
int CompareStamps(FileStamp a, FileStamp b);

// Kinds of time-stamp entries.
enum StampKind : uint16_t {
  kStampFromDisk = 0,
  kStampBuiltThisRun = 2,  // bit 1
  kStampInvented = 3,      // made up for a target built in this run
};

// Listings read once per drive, directory and extension, answered from memory afterwards. The
// listing of a pattern is taken from one listing of its whole directory, read at the first pattern
// of that directory and kept until the files may have changed (a command ran, a file was touched
// or written by the make utility: DropListings); then the next pattern reads the directory again.
class DirectoryCache {
 public:
  bool FileExists(std::string_view name) { return FileExists(name, SlotHash(name)); }
  // The same with the name's SlotHash.
  bool FileExists(std::string_view name, uint32_t hash);
  // The extensions (with their dots, each once without regard to case, as one of the names
  // spells it) for which FileExists(prefix + base + extension) may be true, `prefix` being a drive and directory (without wildcards) and `base` a file name
  // without extension: those of the names entered, and those listed for the directory (whose
  // patterns may be unread). Any other extension gives false. Answered from memory for the many
  // candidates of the inference search, which share their base name.
  // The views stay good until the next call.
  const std::vector<std::string_view>& StemExtensions(std::string_view prefix, std::string_view base);
  // Calls `visit(found name, stamp)` for every listed file of a drive and directory whose
  // extension (with its dot) is `extension`, as the pattern prefix + "*" + extension lists them.
  template <typename Visit>
  void ForEachListed(std::string_view prefix, std::string_view extension, Visit visit);
  // The number of files ForEachListed would visit when it is answered from a listing; 0 otherwise.
  size_t CountListed(std::string_view prefix, std::string_view extension);
  // The extensions (with their dots, as the keys of its groups) of the names the listing of a
  // drive and directory (`prefix`, without wildcards) holds, its listing read when it is not held:
  // the extensions StemExtensions can answer for any base name there. None when the names entered
  // may hold others (a name entered otherwise than from a listing still held, or listings dropped
  // since names were entered) or the directory could not be listed. Good while StampGeneration()
  // stays the same.
  const FoldedMap<std::vector<size_t>>* ListedExtensions(std::string_view prefix);
  // Whether the listing of a whole drive and directory (`prefix`, without wildcards) holds an
  // entry named `file` (any case), reading the listing when it is not held; nothing when the
  // directory could not be listed. Nothing is entered: the names and patterns stay as they were,
  // and the listing serves the next patterns of the directory.
  std::optional<bool> Lists(std::string_view prefix, std::string_view file);
  // The last write's ticks within the two-second step of `stamp` for a name that a listing held
  // now lists with that stamp; nothing when none does (no listing is read for it).
  std::optional<uint32_t> HeldWithinStep(std::string_view name, FileStamp stamp) const;
  // The same, the answer for the name last asked about kept until a listing is read or dropped:
  // a block's target is asked about once for each of its dependents.
  std::optional<uint32_t> KeptWithinStep(std::string_view name, FileStamp stamp);
  // The same as HeldWithinStep for a name with its SlotHash, answered from the entered name
  // when it was entered from a listing that is still held; `kept` asks KeptWithinStep otherwise.
  std::optional<uint32_t> WithinStep(std::string_view name, uint32_t hash, FileStamp stamp, bool kept);
  // The stamp of a name already entered, without reading any listing.
  const FileStamp* Known(std::string_view name) const { return files_.Find(name); }
  const FileStamp* Known(std::string_view name, uint32_t hash) const { return files_.Find(name, hash); }
  void Flush();
  void RefreshDirectoryOf(std::string_view target);
  // Forgets the whole-directory listings (not the names and patterns entered from them).
  void DropListings();

  const NameTable<FileStamp>& Files() const { return files_; }
  const NameTable<char>& Patterns() const { return patterns_; }

 private:
  struct Listing {
    struct Entry {
      Entry(std::string_view name, FileStamp stamp, uint32_t ticks) : first(name), second(stamp), withinStep(ticks) {}
      std::string first;  // the name as listed
      FileStamp second;
      // The last write's 100 ns ticks within its two-second stamp step (in the record's padding).
      uint32_t withinStep = 0;
    };
    StableVector<Entry> entries;  // in place as the listing grows
    FoldedMap<std::vector<size_t>> byExtension;  // by extension, with its dot
    // Entries by base name: the index gives the first entry of each base name, `sameBase` the
    // next entry with the same base name (its position + 1; 0 after the last). Made for the whole
    // listing at its first lookup by base name (Bases): a run that makes none spares it.
    mutable FoldedSlots bases;
    std::vector<uint32_t> baseLength;
    mutable std::vector<uint32_t> sameBase;
    mutable bool basesIndexed = false;
    bool unreadable = false;  // the directory could not be listed (not merely empty)
    std::string_view BaseAt(size_t at) const { return std::string_view(entries[at].first).substr(0, baseLength[at]); }
    std::string_view ExtensionAt(size_t at) const { return std::string_view(entries[at].first).substr(baseLength[at]); }
    // The index by base name, made when it is first needed.
    const FoldedSlots& Bases() const;
  };
  void ReadListing(const std::string& pattern, std::string_view prefix, std::string_view extension);
  const Listing& ListingOf(std::string_view prefix);
  // The listing held for a drive and directory, if any; the one last asked for is kept at hand.
  const Listing* HeldListing(std::string_view prefix) const;
  // `stemLength`, when known, is the length of the name's drive, directory and base name.
  static constexpr size_t kStemUnknown = SIZE_MAX;
  static constexpr uint32_t kTicksUnknown = UINT32_MAX;
  // `ticks`, when known, are the name's ticks within its stamp's step in the listing it comes from.
  void Enter(FileStamp stamp, std::string_view name, size_t stemLength = kStemUnknown,
             uint32_t ticks = kTicksUnknown);

  NameTable<FileStamp> files_;
  NameTable<char> patterns_;
  FoldedMap<Listing> listings_;  // by drive and directory
  // The names of files_ by drive, directory and base name ("stem"), in the places they were
  // entered: the index gives the first name of each stem, `sameStem_` the next (its place + 1;
  // 0 after the last). The index is brought up to date only when it is asked (IndexStems): while
  // every name entered comes from a listing still held, the listings answer instead, and a run
  // that never asks it makes none.
  FoldedSlots stems_;
  size_t stemsIndexed_ = 0;  // the names entered before this place are in stems_ and sameStem_
  void IndexStems();
  std::vector<uint32_t> stemLength_;
  std::vector<uint32_t> sameStem_;
  // By place entered: the ticks within the stamp's step of a name newly entered from a listing
  // (kTicksUnknown otherwise), good for the names entered since listings were last dropped
  // (those from `listedFrom_` on), whose listings are still held.
  std::vector<uint32_t> withinStep_;
  size_t listedFrom_ = 0;
  // The names entered whose ticks are unknown (not from a listing, or entered again). While there
  // are none and no listing was dropped, every name entered is one a held listing lists.
  size_t enteredUnlisted_ = 0;
  std::string_view StemAt(size_t at) const {
    return std::string_view(files_.KeyEntered(at)).substr(0, stemLength_[at]);
  }
  struct KeptStep {
    bool valid = false;
    FileStamp stamp;
    std::optional<uint32_t> ticks;
    std::string name;
  };
  KeptStep keptStep_;
  std::string patternScratch_;
  // The extensions StemExtensions last found for a drive, directory and base name, good while nothing
  // was entered or dropped.
  std::string lastStem_;
  std::vector<std::string_view> lastExtensions_;
  bool lastValid_ = false;
  // The listing HeldListing last found, until listings are dropped.
  mutable const Listing* lastListing_ = nullptr;
  mutable std::string lastListingPrefix_;
};

struct StampEntry {
  std::string name;
  uint16_t time = 0;
  uint16_t date = 0;
  uint16_t kind = kStampFromDisk;
};

// Three hash tables chosen by the name's extension: "obj", any other, one beginning "c"; Bucket is
// the bucket of 257 a name hashes to. The entries are found through one index over all three.
class StampTables {
  auto NameAt() const {
    return [this](size_t at) -> std::string_view { return entries_[at].name; };
  }

 public:
  static constexpr size_t kBuckets = 257;
  static size_t TableOf(std::string_view name);
  static size_t Bucket(std::string_view name) { return Hash(name) % kBuckets; }
  static uint32_t Hash(std::string_view name);

  StampEntry* Find(std::string_view name) { return Find(name, SlotHash(name)); }
  // The same with the name's SlotHash.
  StampEntry* Find(std::string_view name, uint32_t hash) {
    long at = index_.Find(name, hash, NameAt());
    return at < 0 ? nullptr : &entries_[static_cast<size_t>(at)];
  }
  // Adds an entry to the table its extension chooses, or to `table` when given.
  StampEntry& Add(StampEntry entry, std::optional<size_t> table = std::nullopt) {
    uint32_t hash = SlotHash(entry.name);
    return AddHashed(std::move(entry), hash, table);
  }
  // Room for `more` entries besides those added, without growing on the way.
  void Reserve(size_t more) { index_.Reserve(entries_.size() + more); }
  // The same with the entry name's SlotHash.
  StampEntry& AddHashed(StampEntry entry, uint32_t hash, std::optional<size_t> table = std::nullopt);
  // The same for an entry of `name` (with its SlotHash) made in place.
  StampEntry& AddNamed(std::string_view name, uint32_t hash, uint16_t time, uint16_t date, uint16_t kind,
                       std::optional<size_t> table = std::nullopt);
  size_t Count() const;
  size_t CountIn(size_t table) const;
  void Clear();
  // Whether any entry has been marked built in this run: until one is, no name needs looking up
  // to learn that it was.
  bool AnyBuiltThisRun() const { return builtThisRun_ != 0; }
  void NoteBuiltThisRun() { ++builtThisRun_; }

 private:
  // The entries never move; one index over all three tables answers lookups, so a table is
  // only its count of the entries added to it (a name stays in the table it was first added to).
  std::array<size_t, 3> tableCounts_{};
  StableVector<StampEntry> entries_;
  FoldedSlots index_;  // positions in entries_ by name
  size_t builtThisRun_ = 0;  // entries added or marked with kStampBuiltThisRun (never fewer)
};

// Changes whenever an answer of the caches may have changed (an entry made or changed, listings
// dropped): an answer worked out from them stays good while this stays the same. Marking a name
// built (MarkBuilt) changes only the answers about that name and is not counted: whoever keeps
// answers about a name forgets them when it marks the name.
uint64_t StampGeneration();

// The process-wide caches of the running make utility.
DirectoryCache& Directories();
StampTables& Stamps();

bool FileExists(std::string_view name);
bool FileExists(std::string_view name, uint32_t hash);  // with the name's SlotHash
void FlushDirectoryCache();
// The make utility itself wrote or touched a file: listings read before are out of date.
void FilesChanged();
void RefreshDirectoryOf(std::string_view target);

struct StampResult {
  bool found = false;
  uint16_t time = 0;
  uint16_t date = 0;
  uint16_t kind = kStampFromDisk;
};
StampResult GetStamp(std::string_view name, bool asTarget);
StampResult GetStamp(std::string_view name, uint32_t hash, bool asTarget);  // with the name's SlotHash
// The same with the run's tables at hand (a walk asks about many names).
StampResult GetStamp(StampTables& tables, DirectoryCache& cache, std::string_view name, uint32_t hash, bool asTarget);
// Whether file `a` was last written after file `b`, by the file system's own times, which are finer
// than stamps: two files of one two-second step are told apart. False when either time cannot be
// read.
// `aStamp` and `bStamp` are the equal stamps the caches hold for them: the listings they came from
// answer while they are held, the file system otherwise.
bool WrittenAfter(std::string_view a, FileStamp aStamp, std::string_view b, FileStamp bStamp);
// The same with the names' SlotHashes.
bool WrittenAfter(std::string_view a, uint32_t aHash, FileStamp aStamp, std::string_view b, uint32_t bHash,
                  FileStamp bStamp);
// The same with the run's directory cache at hand.
bool WrittenAfter(DirectoryCache& cache, std::string_view a, uint32_t aHash, FileStamp aStamp, std::string_view b,
                  uint32_t bHash, FileStamp bStamp);
void MarkBuilt(std::string_view name);
void MarkBuilt(std::string_view name, uint32_t hash);  // with the name's SlotHash
pf::Status PreloadStamps();
// False when the file does not exist or its time could not be set.
bool TouchFile(std::string_view name);

// The path the program was started by; its directory is searched first when it is absolute.
void SetProgramPath(std::string_view path);
// Full name in capitals, or nothing; `variable` names the macro holding the directories ("PATH"
// when null).
pf::Result<std::optional<std::string>> FindFileOnPath(const char* variable, std::string_view name);

// Start-up helpers.
void RememberStartDirectory();
void RestoreStartDirectory();
char CurrentDriveLetter();               // in capitals
std::string CurrentDirectoryWithoutDrive();  // without its "X:\" prefix

}  // namespace tinker

// File time stamps, the directory-listing cache, the time-stamp hash tables, touching a file and
// looking a file up along a search path; all file access goes through the Win32 layer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// Listings read once per drive, directory and extension, answered from memory afterwards.
class DirectoryCache {
 public:
  bool FileExists(std::string_view name);
  // The stamp of a name already entered, without reading any listing.
  const FileStamp* Known(std::string_view name) const { return files_.Find(name); }
  void Flush();
  void RefreshDirectoryOf(std::string_view target);

  const NameTable<FileStamp>& Files() const { return files_; }
  const NameTable<char>& Patterns() const { return patterns_; }

 private:
  void ReadListing(const std::string& pattern, const std::string& prefix);

  NameTable<FileStamp> files_;
  NameTable<char> patterns_;
};

struct StampEntry {
  std::string name;
  uint16_t time = 0;
  uint16_t date = 0;
  uint16_t kind = kStampFromDisk;
};

// Three chained hash tables chosen by the name's extension: "obj", any other, one beginning "c".
class StampTables {
 public:
  static constexpr size_t kBuckets = 257;
  static size_t TableOf(std::string_view name);
  static size_t Bucket(std::string_view name);

  StampEntry* Find(std::string_view name);
  // Adds an entry to the table its extension chooses, or to `table` when given.
  StampEntry& Add(StampEntry entry, std::optional<size_t> table = std::nullopt);
  size_t Count() const;
  size_t CountIn(size_t table) const;
  void Clear();

 private:
  std::array<std::array<std::vector<StampEntry>, kBuckets>, 3> tables_;
};

// The process-wide caches of the running make utility.
DirectoryCache& Directories();
StampTables& Stamps();

bool FileExists(std::string_view name);
void FlushDirectoryCache();
void RefreshDirectoryOf(std::string_view target);

struct StampResult {
  bool found = false;
  uint16_t time = 0;
  uint16_t date = 0;
  uint16_t kind = kStampFromDisk;
};
StampResult GetStamp(std::string_view name, bool asTarget);
void MarkBuilt(std::string_view name);
void PreloadStamps();
// False when the file does not exist or its time could not be set.
bool TouchFile(std::string_view name);

// The path the program was started by; its directory is searched first when it is absolute.
void SetProgramPath(std::string_view path);
// Full name in capitals, or nothing; `variable` names the macro holding the directories ("PATH"
// when null).
std::optional<std::string> FindFileOnPath(const char* variable, std::string_view name);

// Start-up helpers.
void RememberStartDirectory();
void RestoreStartDirectory();
char CurrentDriveLetter();               // in capitals
std::string CurrentDirectoryWithoutDrive();  // without its "X:\" prefix

}  // namespace tinker

// File time stamps, the directory-listing cache, the time-stamp tables, touch and path search.
#include "file_times.h"

#include <windows.h>

#include <cctype>

#include "macros.h"
#include "run_state.h"

namespace tinker {
namespace {

// ASCII letters only, as the name comparisons fold them.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string ToUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = Upper(c);
  return result;
}

bool IsSlash(char c) { return c == '\\' || c == '/'; }
bool HasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

// Drive and directory of a name (with its trailing separator), its base name, and the extension
// with its dot; views into the name.
struct NameParts {
  std::string_view prefix;
  std::string_view base;
  std::string_view extension;
};

NameParts SplitName(std::string_view name) {
  size_t start = HasDrive(name) ? 2 : 0;
  size_t last = name.find_last_of("\\/");
  size_t begin = last == std::string_view::npos || last < start ? start : last + 1;
  NameParts parts;
  parts.prefix = name.substr(0, begin);
  std::string_view file = name.substr(begin);
  size_t dot = file.rfind('.');
  parts.base = file.substr(0, dot);
  if (dot != std::string_view::npos) parts.extension = file.substr(dot);
  return parts;
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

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

// Calls `visit(found name, stamp)` for every entry matching `pattern`.
template <typename Visit>
void ListFiles(const std::string& pattern, Visit visit) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!IsDots(data.cFileName)) visit(std::string(data.cFileName), StampOf(data.ftLastWriteTime));
  } while (FindNextFileA(find, &data));
  FindClose(find);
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

void AddExtension(std::vector<std::string>& extensions, std::string_view folded) {
  for (const std::string& known : extensions)
    if (known == folded) return;
  extensions.emplace_back(folded);
}

}  // namespace

void DirectoryCache::Enter(FileStamp stamp, std::string_view name) {
  files_.Insert(stamp, name);
  NameParts parts = SplitName(name);
  FoldCase(name.substr(0, parts.prefix.size() + parts.base.size()), scratch_);
  std::vector<std::string>& extensions = stems_[scratch_];
  FoldCase(parts.extension, scratch_);
  AddExtension(extensions, scratch_);
  lastValid_ = false;
}

const DirectoryCache::Listing& DirectoryCache::ListingOf(std::string_view prefix) {
  FoldCase(prefix, scratch_);
  auto found = listings_.find(scratch_);
  if (found != listings_.end()) return found->second;
  Listing& listing = listings_[scratch_];
  std::string extension, base;
  ListFiles(std::string(prefix) + "*", [&](const std::string& name, FileStamp stamp) {
    NameParts parts = SplitName(name);
    FoldCase(parts.extension, extension);
    listing.byExtension[extension].push_back(listing.entries.size());
    FoldCase(parts.base, base);
    AddExtension(listing.bases[base], extension);
    listing.entries.emplace_back(name, stamp);
  });
  return listing;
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
  if (extension.empty()) {
    for (const auto& [found, stamp] : listing.entries) enter(found, stamp);
    return;
  }
  std::string folded;
  FoldCase(extension, folded);
  auto group = listing.byExtension.find(folded);
  if (group == listing.byExtension.end()) return;
  for (size_t i : group->second) enter(listing.entries[i].first, listing.entries[i].second);
}

bool DirectoryCache::FileExists(std::string_view name) {
  if (files_.Contains(name)) return true;
  NameParts parts = SplitName(name);
  std::string pattern;
  pattern.reserve(parts.prefix.size() + 1 + parts.extension.size());
  pattern += parts.prefix;
  pattern += '*';
  pattern += parts.extension;
  if (patterns_.Contains(pattern)) return false;
  patterns_.Insert(0, pattern);
  ReadListing(pattern, parts.prefix, parts.extension);
  return files_.Contains(name);
}

const std::vector<std::string>& DirectoryCache::StemExtensions(std::string_view prefix, std::string_view base) {
  if (lastValid_ && lastStem_.size() == prefix.size() + base.size() &&
      CompareNoCase(std::string_view(lastStem_).substr(0, prefix.size()), prefix) == 0 &&
      CompareNoCase(std::string_view(lastStem_).substr(prefix.size()), base) == 0)
    return lastExtensions_;
  lastStem_.assign(prefix);
  lastStem_ += base;
  lastExtensions_.clear();
  FoldCase(lastStem_, scratch_);
  auto entered = stems_.find(scratch_);
  if (entered != stems_.end()) lastExtensions_ = entered->second;
  std::string folded;
  FoldCase(base, folded);
  const Listing& listing = ListingOf(prefix);
  auto listed = listing.bases.find(folded);
  if (listed != listing.bases.end())
    for (const std::string& extension : listed->second) AddExtension(lastExtensions_, extension);
  lastValid_ = true;
  return lastExtensions_;
}

void DirectoryCache::DropListings() {
  listings_.clear();
  lastValid_ = false;
}

void DirectoryCache::Flush() {
  files_ = NameTable<FileStamp>();
  patterns_ = NameTable<char>();
  stems_.clear();
  DropListings();
}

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
  std::string_view extension = SplitName(name).extension;
  if (extension.empty()) return 1;
  std::string_view letters = extension.substr(1);
  if (CompareNoCase(letters, "obj") == 0) return 0;
  if (!letters.empty() && Upper(letters[0]) == 'C') return 2;
  return 1;
}

uint32_t StampTables::Hash(std::string_view name) {
  uint32_t hash = 0;
  for (char c : name) hash = hash * 2 + static_cast<unsigned char>(Upper(c));
  return hash;
}

uint32_t StampTables::Check(std::string_view name) {
  uint32_t check = 2166136261u;
  for (char c : name) check = (check ^ static_cast<unsigned char>(Upper(c))) * 16777619u;
  return check;
}

StampEntry* StampTables::Find(std::string_view name) {
  uint32_t check = Check(name);
  for (StampEntry& entry : tables_[TableOf(name)][Bucket(name)])
    if (entry.check == check && CompareNoCase(entry.name, name) == 0) return &entry;
  return nullptr;
}

StampEntry& StampTables::Add(StampEntry entry, std::optional<size_t> table) {
  try {
    entry.check = Check(entry.name);
    std::vector<StampEntry>& chain = tables_[table ? *table : TableOf(entry.name)][Bucket(entry.name)];
    for (StampEntry& existing : chain)
      if (existing.check == entry.check && CompareNoCase(existing.name, entry.name) == 0) return existing = std::move(entry);
    chain.push_back(std::move(entry));
    return chain.back();
  } catch (const std::bad_alloc&) {
    OutOfMemory(kExitFatal);
  }
}

size_t StampTables::CountIn(size_t table) const {
  size_t count = 0;
  for (const auto& chain : tables_[table]) count += chain.size();
  return count;
}

size_t StampTables::Count() const { return CountIn(0) + CountIn(1) + CountIn(2); }

void StampTables::Clear() {
  for (auto& table : tables_)
    for (auto& chain : table) chain.clear();
}

DirectoryCache& Directories() {
  return RunState<DirectoryCache>();
}

StampTables& Stamps() {
  return RunState<StampTables>();
}

// --- operations --------------------------------------------------------------------------------

bool FileExists(std::string_view name) { return Directories().FileExists(name); }
void FlushDirectoryCache() { Directories().Flush(); }
void FilesChanged() { Directories().DropListings(); }
void RefreshDirectoryOf(std::string_view target) { Directories().RefreshDirectoryOf(target); }

StampResult GetStamp(std::string_view name, bool asTarget) {
  StampResult result;
  if (const StampEntry* entry = Stamps().Find(name)) {
    result = {true, entry->time, entry->date, entry->kind};
    return result;
  }
  if (!Directories().FileExists(name)) return result;
  const FileStamp* stamp = Directories().Known(name);
  result = {true, stamp->time, stamp->date, kStampFromDisk};
  if (!asTarget) Stamps().Add({std::string(name), stamp->time, stamp->date, kStampFromDisk});
  return result;
}

void MarkBuilt(std::string_view name) {
  StampEntry* entry = Stamps().Find(name);
  if (entry) {
    entry->kind |= kStampBuiltThisRun;
  } else {
    entry = &Stamps().Add({std::string(name), kStampBuilt, kStampBuilt, kStampInvented});
  }
  if (const FileStamp* stamp = Directories().Known(name)) {
    entry->time = stamp->time;
    entry->date = stamp->date;
  }
}

void PreloadStamps() {
  StampTables& tables = Stamps();
  if (tables.Count() > 1) return;
  auto load = [&](const std::string& directory, const char* pattern, size_t table) {
    std::string prefix = directory.empty() ? std::string() : directory + "\\";
    ListFiles(prefix + pattern, [&](const std::string& found, FileStamp stamp) {
      tables.Add({prefix + found, stamp.time, stamp.date, kStampFromDisk}, table);
    });
  };
  load("", "*.h", 1);
  if (std::optional<std::string> include = Macros().MacroValueCopy("INCLUDE")) {
    for (std::string directory : SplitList(*include)) {
      if (IsSlash(directory.back())) directory.pop_back();
      if (directory == "." || directory.empty()) continue;
      load(directory, "*.h", 1);
    }
  }
  load("", "*.cpp", 2);
  load("", "*.c", 2);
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

std::optional<std::string> FindFileOnPath(const char* variable, std::string_view name) {
  std::string plain(name);
  if (plain.find('\\') != std::string::npos || HasDrive(plain)) {
    if (!IsPlainFile(plain)) return std::nullopt;
    std::string drive, rest;
    std::string current = CurrentDirectory();
    if (HasDrive(plain)) {
      drive = plain.substr(0, 2);
      rest = plain.substr(2);
      if (!current.empty() && Upper(current[0]) != Upper(drive[0])) {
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
    return ToUpper(full);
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
  if (std::optional<std::string> list = Macros().MacroValueCopy(variable ? variable : "PATH"))
    for (std::string& directory : SplitList(*list)) directories.push_back(std::move(directory));
  for (const std::string& directory : directories) {
    std::string candidate = WithSlash(directory) + plain;
    if (IsPlainFile(candidate)) return ToUpper(candidate);
  }
  return std::nullopt;
}

// --- start-up helpers --------------------------------------------------------------------------

void RememberStartDirectory() { StartDirectory() = CurrentDirectory(); }

void RestoreStartDirectory() {
  if (!StartDirectory().empty()) SetCurrentDirectoryA(StartDirectory().c_str());
}

char CurrentDriveLetter() {
  std::string current = CurrentDirectory();
  return HasDrive(current) ? Upper(current[0]) : 0;
}

std::string CurrentDirectoryWithoutDrive() {
  std::string current = CurrentDirectory();
  if (HasDrive(current) && current.size() >= 3 && IsSlash(current[2])) return current.substr(3);
  return current;
}

}  // namespace tinker

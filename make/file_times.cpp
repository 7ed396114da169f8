// File time stamps, the directory-listing cache, the time-stamp tables, touch and path search.
#include "file_times.h"

#include <windows.h>

#include <cctype>

#include "macros.h"

namespace tinker {
namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string ToUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = Upper(c);
  return result;
}

bool IsSlash(char c) { return c == '\\' || c == '/'; }
bool HasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

// Drive and directory of a name (with its trailing separator), and the extension with its dot.
struct NameParts {
  std::string prefix;
  std::string extension;
};

NameParts SplitName(std::string_view name) {
  size_t start = HasDrive(name) ? 2 : 0;
  size_t last = name.find_last_of("\\/");
  size_t base = last == std::string_view::npos || last < start ? start : last + 1;
  NameParts parts;
  parts.prefix = std::string(name.substr(0, base));
  std::string_view file = name.substr(base);
  size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) parts.extension = std::string(file.substr(dot));
  return parts;
}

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

std::string g_programPath;
std::string g_startDirectory;

}  // namespace

int CompareStamps(FileStamp a, FileStamp b) {
  if (a.date != b.date) return a.date < b.date ? -1 : 1;
  if (a.time != b.time) return a.time < b.time ? -1 : 1;
  return 0;
}

// --- directory cache ---------------------------------------------------------------------------

void DirectoryCache::ReadListing(const std::string& pattern, const std::string& prefix) {
  ListFiles(pattern, [&](const std::string& found, FileStamp stamp) { files_.Insert(stamp, prefix + found); });
}

bool DirectoryCache::FileExists(std::string_view name) {
  if (files_.Contains(name)) return true;
  NameParts parts = SplitName(name);
  std::string pattern = parts.prefix + "*" + parts.extension;
  if (patterns_.Contains(pattern)) return false;
  patterns_.Insert(0, pattern);
  ReadListing(pattern, parts.prefix);
  return files_.Contains(name);
}

void DirectoryCache::Flush() {
  files_ = NameTable<FileStamp>();
  patterns_ = NameTable<char>();
}

void DirectoryCache::RefreshDirectoryOf(std::string_view target) {
  NameParts parts = SplitName(target);
  std::string pattern = parts.prefix + "*" + parts.extension;
  if (!patterns_.Contains(pattern)) {
    patterns_.Insert(0, pattern);
    ReadListing(pattern, parts.prefix);
    return;
  }
  // FIXME: a target that has disappeared keeps its old entry; the table has no removal.
  std::string name(target);
  ListFiles(name, [&](const std::string&, FileStamp stamp) { files_.Insert(stamp, name); });
}

// --- time-stamp tables -------------------------------------------------------------------------

size_t StampTables::TableOf(std::string_view name) {
  std::string extension = SplitName(name).extension;
  if (extension.empty()) return 1;
  std::string_view letters = std::string_view(extension).substr(1);
  if (CompareNoCase(letters, "obj") == 0) return 0;
  if (!letters.empty() && Upper(letters[0]) == 'C') return 2;
  return 1;
}

size_t StampTables::Bucket(std::string_view name) {
  uint32_t hash = 0;
  for (char c : name) hash = hash * 2 + static_cast<unsigned char>(Upper(c));
  return hash % kBuckets;
}

StampEntry* StampTables::Find(std::string_view name) {
  for (StampEntry& entry : tables_[TableOf(name)][Bucket(name)])
    if (CompareNoCase(entry.name, name) == 0) return &entry;
  return nullptr;
}

StampEntry& StampTables::Add(StampEntry entry, std::optional<size_t> table) {
  try {
    std::vector<StampEntry>& chain = tables_[table ? *table : TableOf(entry.name)][Bucket(entry.name)];
    for (StampEntry& existing : chain)
      if (CompareNoCase(existing.name, entry.name) == 0) return existing = std::move(entry);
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
  static DirectoryCache& cache = *new DirectoryCache;
  return cache;
}

StampTables& Stamps() {
  static StampTables& tables = *new StampTables;
  return tables;
}

// --- operations --------------------------------------------------------------------------------

bool FileExists(std::string_view name) { return Directories().FileExists(name); }
void FlushDirectoryCache() { Directories().Flush(); }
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
  bool done = DosDateTimeToFileTime(date, time, &lastWrite) && SetFileTime(file, nullptr, nullptr, &lastWrite);
  CloseHandle(file);
  return done;
}

// --- path search -------------------------------------------------------------------------------

void SetProgramPath(std::string_view path) { g_programPath = std::string(path); }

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
  std::string_view program = g_programPath;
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

void RememberStartDirectory() { g_startDirectory = CurrentDirectory(); }

void RestoreStartDirectory() {
  if (!g_startDirectory.empty()) SetCurrentDirectoryA(g_startDirectory.c_str());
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

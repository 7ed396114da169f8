// The version-control library's entry points over the archive store: the session, the
// configuration file, and the operations on archives.
//
// A configuration file ("*.cfg") is lines of "KEY = value" (or "KEY value"); blank lines and lines
// starting with '#' or ';' are skipped. Keys, without case:
//   VCSDIR      the archive directory: a full path (a folder shared by several projects), or a
//               path relative to the configuration file's folder (default: that folder itself)
//   ACCESSLIST  a file in the configuration file's folder naming, one a line, the users who may
//               use the archives
// Any other key is refused. The names the library takes from callers and from archives (work
// files, archive files) are plain names and stay inside the folders they belong to.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "archive.h"
#include "files.h"
#include "textdiff.h"
#include "vcslib.h"

namespace vcslib {

namespace {

// Implements a version-control interface as a fixed table of function pointers working on archive
// files in one directory. Open starts the process-wide session and ReadConfig then gives it an
// archive directory; the archive operations refuse to run until both have succeeded. A typical
// operation derives the archive's path from a file name, loads and parses the whole archive, works
// on that copy in memory and, if it changed something, saves the whole archive again. Returning
// early therefore leaves the stored archive as it was. Locks are matched to the current user, and
// another user's lock stops changes to labels and revisions.
struct Library {
  bool open = false;
  std::string configFile;
  std::string archiveDir;  // set by a successful read of the configuration
};
// The one session of the process, created on first use; the entries share it because the interface
// passes no session handle.
Library& L() {
  static Library lib;
  return lib;
}

// Cuts the text to fit and always ends it with a zero: with size 5, "VCSDIR" is stored as "VCSD"
// and 4 is returned. The count leaves out the terminator, and an unusable buffer gives 0.
int32_t Copy(char* buffer, int32_t size, const std::string& text) {
  if (!buffer || size <= 0) return 0;
  size_t n = std::min<size_t>(text.size(), size_t(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return int32_t(n);
}

std::string Lower(std::string s) {
  // The cast is needed because std::tolower is undefined for negative values other than EOF, which
  // a plain char above 127 can be.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(std::string_view s) {
  // '\r' counts as blank, so lines split at '\n' from a file with Windows line ends come out
  // without it. Text that is all blanks gives an empty string.
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// The archive name of a work file's name: the extension's third character becomes 'v' (a
// one-character extension gets '_' as its second); no extension, no change.
std::string ArchiveNameOf(std::string name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return name;
  // Traced: "main.cpp" is cut after "main.cp" and becomes "main.cpv"; "main.c" is first padded to
  // "main.c_" and becomes "main.c_v"; "a.cs" loses nothing and becomes "a.csv". Without the
  // padding, the resize below would fill the gap with a zero character.
  if (dot + 2 == name.size()) name += '_';
  name.resize(dot + 3);
  name += 'v';
  return name;
}

// The shared gate of the archive operations. The last argument of a call must be -1, which is
// tested before the session state. An empty archive directory means no configuration has been read
// successfully since the last attempt.
int32_t CheckReady(int32_t end) {
  if (end != -1) return kVcsBadArgument;
  if (!L().open) return kVcsNotOpen;
  if (L().archiveDir.empty()) return kVcsNotConfigured;
  return kVcsOk;
}

// The archive of a work file (a path or a name); false when the name cannot have one.
bool ArchivePathOf(const char* workFile, std::string* archive) {
  if (!workFile || !*workFile) return false;
  // Only the name part counts, so the folder a caller gives for the work file has no influence on
  // which archive is used.
  std::string name = NamePart(workFile);
  // Tested before joining, so that the result stays inside the archive directory.
  if (!IsPlainName(name)) return false;
  *archive = Join(L().archiveDir, ArchiveNameOf(name));
  return true;
}

// Tells an absent archive from one that cannot be read or parsed; both of the latter are reported
// as damaged. The caller's archive is assigned only after a successful parse.
int32_t Load(const std::string& path, Archive* a) {
  std::string bytes;
  bool missing = false;
  if (!ReadWhole(path, &bytes, &missing)) return missing ? kVcsFileNotFound : kVcsArchiveDamaged;
  pf::Result<Archive> parsed = Parse(bytes);
  if (!parsed) return kVcsArchiveDamaged;
  *a = std::move(parsed.value());
  return kVcsOk;
}

// Writes the complete archive again. When the replacement fails the old archive is still in place,
// so callers need no rollback of their own.
int32_t Save(const std::string& path, const Archive& a) { return ReplaceFile(path, Serialize(a)) ? kVcsOk : kVcsCannotWrite; }

// The first lock held by someone other than `user`, or null. Names are compared without case, as
// in every lock test here, so "Ann" and "ANN" are one user. The pointer leads into a.locks and
// must not be used after that list changes.
const Lock* OthersLock(const Archive& a, const std::string& user) {
  for (const Lock& l : a.locks)
    if (lstrcmpiA(l.user.c_str(), user.c_str()) != 0) return &l;
  return nullptr;
}
bool HoldsLock(const Archive& a, const std::string& user) {
  for (const Lock& l : a.locks)
    if (lstrcmpiA(l.user.c_str(), user.c_str()) == 0) return true;
  return false;
}

std::string TimeText(uint32_t packed) {
  PackedTime t = UnpackTime(packed);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute, t.second);
  return buf;
}

// "MM/DD/YY[YY] [HH:MM[:SS]]" or "YYYY-MM-DD[ HH:MM[:SS]]"; the packed time, or 0 when it is
// not a date.
uint32_t ParseDateTime(const std::string& text) {
  // The time defaults to the end of the day, so that a date given alone also covers revisions
  // stored during that day.
  int a = 0, b = 0, c = 0, h = 23, m = 59, s = 58;
  char rest[8] = "";
  int year, month, day;
  std::string t = Trim(text);
  // The final %1s catches a character left over after the seconds; it makes the count 7, which is
  // refused below.
  int n = std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d%1s", &a, &b, &c, &h, &m, &s, rest);
  if (n >= 3 && t.find('-') != std::string::npos) {
    year = a, month = b, day = c;
  } else {
    h = 23, m = 59, s = 58;
    n = std::sscanf(t.c_str(), "%d/%d/%d %d:%d:%d%1s", &a, &b, &c, &h, &m, &s, rest);
    if (n < 3) return 0;
    // Two-digit years turn at 80: 79 becomes 2079 and 80 becomes 1980. Years of three or more
    // digits are taken as written.
    month = a, day = b, year = c < 100 ? (c < 80 ? 2000 + c : 1900 + c) : c;
  }
  // A count of 4 is an hour without minutes. A count of 5 has hour and minute but no seconds,
  // which then become 0 instead of the end-of-day default.
  if (n == 7 || n == 4) return 0;
  if (n == 5) s = 0;
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > 31 || h < 0 || h > 23 || m < 0 ||
      m > 59 || s < 0 || s > 59)
    return 0;
  return PackTime({year, month, day, h, m, s});
}

// Packed times in order: the fields from the year down.
uint64_t TimeKey(uint32_t packed) {
  PackedTime t = UnpackTime(packed);
  return ((((uint64_t(t.year) * 13 + t.month) * 32 + t.day) * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

// ---- the entries ----

int32_t Open(const char* application) {
  // The application name must be present but is not kept. No entry resets the flag, so a second
  // call in the same process gets kVcsAlreadyOpen.
  if (!application) return kVcsBadArgument;
  if (L().open) return kVcsAlreadyOpen;
  L().open = true;
  return kVcsOk;
}

// Reads the configuration into local variables and stores it in the session only when every check
// has passed. The buffer receives the resulting archive directory as a "VCSDIR=" line.
int32_t ReadConfig(intptr_t, int32_t size, char* buffer, const char* configFile) {
  if (!L().open) return kVcsNotOpen;
  if (!configFile || !*configFile || size <= 0 || !buffer) return kVcsBadArgument;
  // Cleared before the file is read, so a failed read leaves the library unconfigured instead of
  // working on the previous directory. The argument errors above return earlier and keep the old
  // setting.
  L().archiveDir.clear();
  const std::string path = FullPath(configFile);
  std::string text;
  bool missing = false;
  if (!ReadWhole(path, &text, &missing)) return missing ? kVcsFileNotFound : kVcsBadConfiguration;
  const std::string folder = FolderPart(path);
  // Without a VCSDIR line the archives lie beside the configuration file. If the key is repeated,
  // the last line wins.
  std::string dir = folder, access;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // The key ends at the first blank or '='. For "VCSDIR = arc" the key is "vcsdir" and the rest
    // trims to "= arc"; the '=' is then dropped and the value trimmed again to "arc". A key
    // standing alone has an empty value.
    size_t split = line.find_first_of(" \t=");
    std::string key = Lower(line.substr(0, split));
    std::string value = split == std::string::npos ? std::string() : Trim(line.substr(split));
    if (!value.empty() && value[0] == '=') value = Trim(value.substr(1));
    // Quotes come off after trimming, so blanks inside them are kept.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (key == "vcsdir") {
      if (value.empty()) return kVcsBadConfiguration;
      // A full path or one from the root stands as it is; any other is the folder's.
      const bool rooted = value[0] == '\\' || value[0] == '/' || (value.size() >= 2 && value[1] == ':');
      dir = FullPath(rooted ? value : Join(folder, value));
    } else if (key == "accesslist") {
      if (!IsPlainName(value)) return kVcsBadConfiguration;
      access = Join(folder, value);
    } else {
      return kVcsBadConfiguration;
    }
  }
  while (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  if (!access.empty()) {
    std::string list;
    // A list that is named but cannot be read refuses access, the same as a list without the user.
    if (!ReadWhole(access, &list, nullptr)) return kVcsAccessNotEnabled;
    const std::string user = UserName();
    bool listed = false;
    for (size_t s = 0; s < list.size() && !listed;) {
      size_t e = list.find('\n', s);
      if (e == std::string::npos) e = list.size();
      // Whole lines are compared, trimmed and without case; the loop stops at the first match.
      listed = lstrcmpiA(Trim(std::string_view(list).substr(s, e - s)).c_str(), user.c_str()) == 0;
      s = e + 1;
    }
    if (!listed) return kVcsAccessNotEnabled;
  }
  // The archive directory is made when it is not there yet (its last level only).
  if (!IsFolder(dir) && !CreateDirectoryA(dir.c_str(), nullptr)) return kVcsCannotWrite;
  // The session changes only from here on, after the access check and once the directory exists.
  L().configFile = path;
  L().archiveDir = dir;
  Copy(buffer, size, "VCSDIR=" + dir + "\r\n");
  return kVcsOk;
}

struct ErrorName {
  int32_t code;
  const char* text;
};
// Pairs each known code with the name handed to callers; ErrorText searches it from the top.
constexpr ErrorName kErrors[] = {
    {kVcsOk, "VCSERR_NO_ERROR"},
    {kVcsFileNotFound, "VCSERR_FILE_NOT_FOUND"},
    {kVcsArchiveDamaged, "VCSERR_ARCHIVE_IS_DAMAGED"},
    {kVcsCannotWrite, "VCSERR_CANNOT_WRITE_FILE"},
    {kVcsBadArgument, "VCSERR_INVALID_ARGUMENT"},
    {kVcsNoSuchRevision, "VCSERR_NO_SUCH_REVISION"},
    {kVcsRevisionExists, "VCSERR_REVISION_ALREADY_EXISTS"},
    {kVcsNoSuchLabel, "VCSERR_NO_SUCH_VERSION_LABEL"},
    {kVcsLabelExists, "VCSERR_VERSION_LABEL_ON_ANOTHER_REVISION"},
    {kVcsBadLabel, "VCSERR_INVALID_VERSION_LABEL"},
    {kVcsBadRevision, "VCSERR_INVALID_REVISION_NUMBER"},
    {kVcsArchiveExists, "VCSERR_ARCHIVE_ALREADY_EXISTS"},
    {kVcsHasBranches, "VCSERR_REVISION_HAS_BRANCHES"},
    {kVcsAlreadyLocked, "VCSERR_ALREADY_LOCKED_BY_YOU"},
    {kVcsNotOpen, "VCSERR_LIBRARY_NOT_OPEN"},
    {kVcsNotConfigured, "VCSERR_NO_CONFIGURATION_READ"},
    {kVcsBadConfiguration, "VCSERR_INVALID_CONFIGURATION_FILE"},
    {kVcsBadDate, "VCSERR_INVALID_DATE_OR_TIME"},
    {kVcsNotSupported, "VCSERR_NOT_SUPPORTED"},
    {kVcsNotLocked, "VCSERR_NOT_LOCKED"},
    {kVcsMergeConflicts, "VCSERR_MERGE_HAS_CONFLICTS"},
    {kVcsLockedByOther, "VCSERR_LOCKED_BY_ANOTHER_USER"},
    {kVcsAlreadyOpen, "VCSERR_ALREADY_OPEN"},
    {kVcsAccessNotEnabled, "VCSERR_ACCESS_NOT_ENABLED"},
};

// Returns the number of characters copied, not a status, and needs no open session, so a failed
// Open can be explained too. A code outside the table is written into the text as a number.
int32_t ErrorText(int32_t size, char* buffer, int32_t code) {
  for (const ErrorName& e : kErrors)
    if (e.code == code) return Copy(buffer, size, e.text);
  return Copy(buffer, size, "VCSERR_UNKNOWN_ERROR_" + std::to_string(code));
}

int32_t ConfigItem(int32_t size, char* buffer, int32_t item) {
  if (!L().open) return kVcsNotOpen;
  if (item != kConfigArchiveDirectory || !buffer || size <= 0) return kVcsBadArgument;
  if (L().archiveDir.empty()) return kVcsNotConfigured;
  // A directory that does not fit is refused instead of cut, since a shortened path would name
  // another place. The terminator needs room as well: 10 characters need a size of at least 11.
  if (L().archiveDir.size() >= size_t(size)) return kVcsBadArgument;
  Copy(buffer, size, L().archiveDir);
  return kVcsOk;
}

// Assigns a label to the latest trunk revision or removes it from whichever revision has it. Label
// names are compared with case.
int32_t VersionLabel(int32_t mode, intptr_t, const char* label, const char* workFile, int32_t end) {
  if (int32_t r = CheckReady(end)) return r;
  if (mode != kLabelAssign && mode != kLabelRemove) return kVcsBadArgument;
  std::string path;
  if (!ArchivePathOf(workFile, &path)) return kVcsBadArgument;
  if (!label || !IsGoodLabel(label)) return kVcsBadLabel;
  Archive a;
  if (int32_t r = Load(path, &a)) return r;
  if (OthersLock(a, UserName())) return kVcsLockedByOther;
  auto at = std::find_if(a.labels.begin(), a.labels.end(), [&](const Label& l) { return l.name == label; });
  if (mode == kLabelRemove) {
    if (at == a.labels.end()) return kVcsNoSuchLabel;
    a.labels.erase(at);
  } else {
    const Revision* latest = a.LatestTrunk();
    if (!latest) return kVcsNoSuchRevision;
    // Repeating an assignment succeeds without writing the archive. A label on another revision is
    // not moved; it has to be removed first.
    if (at != a.labels.end()) return at->revision == latest->number.Text() ? kVcsOk : kVcsLabelExists;
    a.labels.push_back({label, latest->number.Text()});
  }
  return Save(path, a);
}

// Fills a fixed field: at most size - 1 bytes of text, then zeros to its end, so the field is
// always terminated. `size` must be at least 1, or size - 1 wraps around.
void PutText(uint8_t* record, size_t at, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(record + at, text.data(), n);
  std::memset(record + at + n, 0, size - n);
}
void PutU32(uint8_t* p, uint32_t v) {
  // Writes the lowest byte first whatever the processor's order: 0x01020304 is stored as 04 03 02
  // 01. Working by bytes also removes any need for alignment.
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

int32_t ArchiveInfo(int32_t count, uint8_t* record, uint16_t* filled, const char* revision, const char* workFile,
                    int32_t end) {
  if (int32_t r = CheckReady(end)) return r;
  // One record is filled whatever the count, and `record` must have room for kInfoSize bytes.
  if (count < 1 || !record || !filled) return kVcsBadArgument;
  std::string path;
  if (!ArchivePathOf(workFile, &path)) return kVcsBadArgument;
  Archive a;
  if (int32_t r = Load(path, &a)) return r;
  // A null or empty revision means the latest trunk revision; other text is left to Resolve. The
  // pointer leads into `a` and is valid only as long as `a` lives unchanged.
  const Revision* rev = revision && *revision ? a.Resolve(revision) : a.LatestTrunk();
  if (!rev) return kVcsNoSuchRevision;
  // Cleared first so that bytes not set below read as zero.
  std::memset(record, 0, kInfoSize);
  PutU32(record, kInfoSize);
  PutU32(record + 4, uint32_t(a.revisions.size()));
  PutU32(record + 8, uint32_t(a.locks.size()));
  PutU32(record + kInfoTime, rev->time);
  record[kInfoFlags] = a.locks.empty() ? 0 : 1;
  PutText(record, kInfoRevision, kInfoRevisionSize, rev->number.Text());
  PutText(record, kInfoAuthor, kInfoAuthorSize, rev->author);
  *filled = 1;
  return kVcsOk;
}

int32_t Differences(intptr_t, intptr_t, intptr_t, int32_t, intptr_t, const char* output, intptr_t,
                    const char* workFile, const char* revision, const char*, int32_t end) {
  if (int32_t r = CheckReady(end)) return r;
  std::string path;
  if (!output || !*output || !ArchivePathOf(workFile, &path)) return kVcsBadArgument;
  Archive a;
  if (int32_t r = Load(path, &a)) return r;
  const Revision* rev = revision && *revision ? a.Resolve(revision) : a.LatestTrunk();
  if (!rev) return kVcsNoSuchRevision;
  std::string work;
  bool missing = false;
  // The file is read from the path as given, while its archive was found by the name part alone.
  if (!ReadWhole(workFile, &work, &missing)) return missing ? kVcsFileNotFound : kVcsCannotWrite;
  std::string report = "Differences of \"" + std::string(workFile) + "\": revision " + rev->number.Text() +
                       " (<) against the work file (>)\n\n";
  // The revision is the old side, so '<' marks its lines and '>' those of the work file, as the
  // heading says.
  std::string body = NormalDiff(rev->text, work);
  report += body.empty() ? std::string("No differences.\n") : body;
  return WriteReport(output, report) ? kVcsOk : kVcsCannotWrite;
}

// Carries the changes between revisions `base` and `master` into the work file. Both must be given
// and found. The archive is only read; the work file is what changes.
int32_t Merge(int32_t, intptr_t, intptr_t, const char* workFile, const char* master, const char*, const char* base,
              const char*, int32_t end) {
  if (int32_t r = CheckReady(end)) return r;
  std::string path;
  if (!ArchivePathOf(workFile, &path)) return kVcsBadArgument;
  Archive a;
  if (int32_t r = Load(path, &a)) return r;
  const Revision* m = master ? a.Resolve(master) : nullptr;
  const Revision* b = base ? a.Resolve(base) : nullptr;
  if (!m || !b) return kVcsNoSuchRevision;
  std::string work;
  bool missing = false;
  if (!ReadWhole(workFile, &work, &missing)) return missing ? kVcsFileNotFound : kVcsCannotWrite;
  int conflicts = 0;
  std::string merged = Merge3(work, b->text, m->text, NamePart(workFile), "revision " + m->number.Text(), &conflicts);
  // The file is replaced even when there are conflicts, so kVcsMergeConflicts means that it was
  // written and has to be edited.
  if (!ReplaceFile(workFile, merged)) return kVcsCannotWrite;
  // The file holds both sides of each conflict between marker lines: merged, but not cleanly.
  return conflicts ? kVcsMergeConflicts : kVcsOk;
}

int32_t DeleteRevision(intptr_t, const char* revision, const char* workFile, int32_t end) {
  if (int32_t r = CheckReady(end)) return r;
  std::string path;
  if (!revision || !*revision || !ArchivePathOf(workFile, &path)) return kVcsBadArgument;
  Archive a;
  if (int32_t r = Load(path, &a)) return r;
  if (OthersLock(a, UserName())) return kVcsLockedByOther;
  const Revision* rev = a.Resolve(revision);
  // Text that parses as a revision number reports a missing revision; anything else was meant as a
  // label.
  if (!rev) return ParseRevision(revision).valid() ? kVcsNoSuchRevision : kVcsNoSuchLabel;
  // A revision with branches stays, because the branch numbers are built on its own.
  if (a.HasBranches(rev->number)) return kVcsHasBranches;
  // Copied because the label test compares against text, and `rev` itself stops being valid at the
  // erase below. Labels on the revision go with it, so none is left pointing at a missing number.
  const std::string text = rev->number.Text();
  a.labels.erase(std::remove_if(a.labels.begin(), a.labels.end(), [&](const Label& l) { return l.revision == text; }),
                 a.labels.end());
  // The offset from data() turns the pointer into an index. This must be the last use of `rev`,
  // since erasing shifts the elements behind it.
  a.revisions.erase(a.revisions.begin() + (rev - a.revisions.data()));
  return Save(path, a);
}

int32_t History(intptr_t, const char* output, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                const char* workFile, int32_t end) {
  if (int32_t r = CheckReady(end)) return r;
  std::string path;
  if (!output || !*output || !ArchivePathOf(workFile, &path)) return kVcsBadArgument;
  Archive a;
  if (int32_t r = Load(path, &a)) return r;
  std::string out = "Archive:     " + path + "\nWork file:   " + a.workName + "\n";
  out += "Description: " + a.description + "\n";
  out += "Revisions:   " + std::to_string(a.revisions.size()) + "\n";
  if (!a.locks.empty()) {
    out += "Locks:\n";
    for (const Lock& l : a.locks) out += "  " + l.user + (l.revision.empty() ? "" : " (" + l.revision + ")") + "\n";
  }
  if (!a.labels.empty()) {
    out += "Version labels:\n";
    for (const Label& l : a.labels) out += "  \"" + l.name + "\" = " + l.revision + "\n";
  }
  // Walks the stored revisions backwards, last one first.
  for (auto it = a.revisions.rbegin(); it != a.revisions.rend(); ++it) {
    out += "-----------------------------------\n";
    out += "Rev " + it->number.Text() + "  checked in " + TimeText(it->time) + "  author " + it->author + "\n";
    out += it->comment;
    // Gives an empty or unterminated comment its line end, so the next separator starts on a line
    // of its own.
    if (it->comment.empty() || it->comment.back() != '\n') out += "\n";
  }
  out += "===================================\n";
  return WriteReport(output, out) ? kVcsOk : kVcsCannotWrite;
}

int32_t LockInfo(int32_t size, uint8_t* record, uint16_t* filled, intptr_t, intptr_t, const char* workFile,
                 int32_t end) {
  if (int32_t r = CheckReady(end)) return r;
  if (size < int32_t(kLockSize) || !record || !filled) return kVcsBadArgument;
  std::string path;
  if (!ArchivePathOf(workFile, &path)) return kVcsBadArgument;
  Archive a;
  if (int32_t r = Load(path, &a)) return r;
  *filled = 0;
  if (a.locks.empty()) return kVcsNotLocked;
  // The caller's own lock first, else the first holder's.
  const std::string user = UserName();
  // Starts with the first holder and lets a lock of the current user take its place.
  const Lock* lock = &a.locks.front();
  for (const Lock& l : a.locks)
    if (lstrcmpiA(l.user.c_str(), user.c_str()) == 0) lock = &l;
  std::memset(record, 0, kLockSize);
  PutU32(record, kLockSize);
  PutU32(record + 4, uint32_t(a.locks.size()));
  // The record holds a pointer into itself, to the holder's name, split into two 32-bit halves. It
  // is right only while the record stays at this address; a copy would still point at the
  // original.
  const uint64_t holder = reinterpret_cast<uintptr_t>(record + kLockHolder);
  PutU32(record + kLockHolderPointer, uint32_t(holder));
  PutU32(record + kLockHolderPointer + 4, uint32_t(holder >> 32));
  PutText(record, kLockRevision, kLockRevisionSize, lock->revision);
  PutText(record, kLockHolder, kLockHolderSize, lock->user);
  *filled = 1;
  return kVcsOk;
}

// Accepts digits and dots that neither begin nor end with a dot: "1" and "1.2" pass, "1." does
// not. It tests the form only, not whether such a revision exists.
bool IsRevisionPrefix(std::string_view t) {
  if (t.empty() || t.size() > 23) return false;
  for (char c : t)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  return t.front() != '.' && t.back() != '.';
}

int32_t LockEntry(intptr_t, const char* revision, const char* workFile, int32_t end) {
  if (int32_t r = CheckReady(end)) return r;
  std::string path;
  if (!ArchivePathOf(workFile, &path)) return kVcsBadArgument;
  if (revision && *revision && !IsRevisionPrefix(revision)) return kVcsBadRevision;
  Archive a;
  if (int32_t r = Load(path, &a)) return r;
  const std::string user = UserName();
  if (OthersLock(a, user)) return kVcsLockedByOther;
  // Past both tests nobody holds a lock, so this entry adds one only to an archive without any.
  if (HoldsLock(a, user)) return kVcsAlreadyLocked;
  // The revision text is stored as given, or empty when none was named; it is not looked up.
  a.locks.push_back({user, revision ? revision : ""});
  return Save(path, a);
}

int32_t UnlockEntry(intptr_t, intptr_t, const char* workFile, int32_t end) {
  if (int32_t r = CheckReady(end)) return r;
  std::string path;
  if (!ArchivePathOf(workFile, &path)) return kVcsBadArgument;
  Archive a;
  if (int32_t r = Load(path, &a)) return r;
  const std::string user = UserName();
  // No lock at all and locks held only by others are reported differently. Otherwise all of the
  // user's own locks are removed and the rest stay.
  if (!HoldsLock(a, user)) return a.locks.empty() ? kVcsNotLocked : kVcsLockedByOther;
  a.locks.erase(std::remove_if(a.locks.begin(), a.locks.end(),
                               [&](const Lock& l) { return lstrcmpiA(l.user.c_str(), user.c_str()) == 0; }),
                a.locks.end());
  return Save(path, a);
}

// Writes one revision into an existing folder. It takes the archive's own name, not the work
// file's. A revision or label comes before a date, and with neither the latest trunk revision is
// used.
int32_t GetEntry(int32_t flags, intptr_t, intptr_t, intptr_t, intptr_t, const char* dateTime, const char* revision,
                 const char* destination, const char* archiveName, int32_t end) {
  if (int32_t r = CheckReady(end)) return r;
  if (!archiveName || !IsPlainName(archiveName) || !destination || !*destination) return kVcsBadArgument;
  if (!IsFolder(destination)) return kVcsFileNotFound;
  const std::string path = Join(L().archiveDir, archiveName);
  Archive a;
  if (int32_t r = Load(path, &a)) return r;
  const Revision* rev = nullptr;
  if (revision && *revision) {
    rev = a.Resolve(revision);
    if (!rev) return ParseRevision(revision).valid() ? kVcsNoSuchRevision : kVcsNoSuchLabel;
  } else if (dateTime && *dateTime) {
    uint32_t when = ParseDateTime(dateTime);
    if (!when) return kVcsBadDate;
    // Picks the highest trunk number whose time is not after the given one; the number decides,
    // not the most recent time. Branch revisions are passed over.
    for (const Revision& r : a.revisions)
      if (!r.number.branch() && TimeKey(r.time) <= TimeKey(when) && (!rev || CompareRevisions(r.number, rev->number) > 0))
        rev = &r;
    if (!rev) return kVcsNoSuchRevision;
  } else {
    rev = a.LatestTrunk();
    if (!rev) return kVcsNoSuchRevision;
  }
  // The work file's name comes from the archive, which checked it is a plain name.
  const std::string work = Join(destination, a.workName);
  if (!ReplaceFile(work, rev->text)) return kVcsCannotWrite;
  // Unless kGetTouch is set, the file gets the revision's time instead of the time of writing. The
  // read-only attribute is set last, after contents and time.
  if (!(flags & kGetTouch)) SetFileTimePacked(work, rev->time);
  if (flags & kGetReadOnly) SetFileAttributesA(work.c_str(), FILE_ATTRIBUTE_READONLY);
  return kVcsOk;
}

// This form has no closing argument, so the gate is given the -1 it expects.
int32_t CreateArchive(intptr_t, intptr_t, intptr_t, const char* description, intptr_t, const char* workFile) {
  if (int32_t r = CheckReady(-1)) return r;
  std::string path;
  if (!ArchivePathOf(workFile, &path)) return kVcsBadArgument;
  // Anything already at that path counts, a folder included. The new archive holds no revisions;
  // the first PutEntry adds them.
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return kVcsArchiveExists;
  Archive a;
  a.workName = NamePart(workFile);
  a.description = description ? description : "";
  return Save(path, a);
}

// Stores the work file's present contents as a new revision. The number, label, text and released
// lock all change in memory and reach the disk in one Save, so a refusal on the way stores none of
// them.
int32_t PutEntry(int32_t flags, intptr_t, intptr_t, intptr_t, const char* label, intptr_t, const char* comment,
                 const char* revision, const char* workName, intptr_t, intptr_t, int32_t end) {
  if (int32_t r = CheckReady(end)) return r;
  if (!workName || !IsPlainName(workName)) return kVcsBadArgument;
  if (label && *label && !IsGoodLabel(label)) return kVcsBadLabel;
  std::string path;
  ArchivePathOf(workName, &path);
  Archive a;
  if (int32_t r = Load(path, &a)) return r;
  const std::string user = UserName();
  if (OthersLock(a, user)) return kVcsLockedByOther;
  std::string text;
  bool missing = false;
  // A plain name has no folder, so the file is read from the current directory.
  if (!ReadWhole(workName, &text, &missing)) return missing ? kVcsFileNotFound : kVcsCannotWrite;
  RevNum number;
  // Points into a.revisions and must not be used after Insert.
  const Revision* latest = a.LatestTrunk();
  if (revision && *revision) {
    number = ParseRevision(revision);
    if (!number.valid()) return kVcsBadRevision;
    if (a.Find(number)) return kVcsRevisionExists;
    if (number.branch()) {
      RevNum trunk;
      trunk.count = 2, trunk.c = {number.c[0], number.c[1], 0, 0};
      if (!a.Find(trunk)) return kVcsNoSuchRevision;
    } else if (latest && CompareRevisions(number, latest->number) < 0) {
      return kVcsBadRevision;  // a trunk revision goes after the latest one
    }
  } else if (!latest) {
    // The first revision of an empty archive is 1.0, even when a new branch was asked for.
    number.count = 2, number.c = {1, 0, 0, 0};
  } else if (flags & kPutNewBranch) {
    int top = 0;
    for (const Revision& r : a.revisions)
      if (r.number.branch() && r.number.c[0] == latest->number.c[0] && r.number.c[1] == latest->number.c[1])
        top = std::max(top, r.number.c[2]);
    if (top >= 32767) return kVcsBadRevision;
    number.count = 4, number.c = {latest->number.c[0], latest->number.c[1], top + 1, 0};
  } else {
    if (latest->number.c[1] >= 32767) return kVcsBadRevision;
    // The usual next number: 1.4 is followed by 1.5.
    number.count = 2, number.c = {latest->number.c[0], latest->number.c[1] + 1, 0, 0};
  }
  if (label && *label) {
    const Label* l = a.FindLabel(label);
    // The revision is new, so an existing label must belong to another one and is refused.
    if (l) return kVcsLabelExists;
    a.labels.push_back({label, number.Text()});
  }
  Revision r;
  r.number = number;
  // The revision carries the file's modification time; the current time stands in when there is
  // none.
  r.time = FileTimePacked(FullPath(workName));
  if (!r.time) r.time = NowPacked();
  r.author = user;
  r.comment = comment ? comment : "";
  r.text = std::move(text);
  a.Insert(std::move(r));
  // Checking in releases the user's own locks.
  a.locks.erase(std::remove_if(a.locks.begin(), a.locks.end(),
                               [&](const Lock& l) { return lstrcmpiA(l.user.c_str(), user.c_str()) == 0; }),
                a.locks.end());
  return Save(path, a);
}

int32_t Reserved() { return kVcsNotSupported; }

// Answers 1 or 0 for a version match, not a status code.
int32_t Version(int32_t version) { return version == kVersion ? 1 : 0; }

// Brings the differing signatures to one pointer type for the table. A caller must cast back to
// the entry's real type before calling; the assertions below tie those types to the functions.
template <class F>
EntryPoint E(F f) {
  return reinterpret_cast<EntryPoint>(f);
}

// The position is the entry's identity for callers, so the order must not change.
const EntryPoint kTable[kEntryCount] = {
    E(&Open),         E(&ReadConfig),  E(&ErrorText),      E(&ConfigItem), E(&VersionLabel), E(&ArchiveInfo),
    E(&Differences),  E(&Merge),       E(&DeleteRevision), E(&History),    E(&LockInfo),     E(&LockEntry),
    E(&UnlockEntry),  E(&GetEntry),    E(&CreateArchive),  E(&PutEntry),   E(&Reserved),     E(&Version),
};

// The entry forms of the public header, checked against the functions above.
static_assert(std::is_same_v<decltype(&Open), OpenProc>);
static_assert(std::is_same_v<decltype(&ReadConfig), ReadConfigProc>);
static_assert(std::is_same_v<decltype(&ErrorText), ErrorTextProc>);
static_assert(std::is_same_v<decltype(&ConfigItem), ConfigItemProc>);
static_assert(std::is_same_v<decltype(&VersionLabel), LabelProc>);
static_assert(std::is_same_v<decltype(&ArchiveInfo), ArchiveInfoProc>);
static_assert(std::is_same_v<decltype(&Differences), DifferencesProc>);
static_assert(std::is_same_v<decltype(&Merge), MergeProc>);
static_assert(std::is_same_v<decltype(&DeleteRevision), DeleteProc>);
static_assert(std::is_same_v<decltype(&History), HistoryProc>);
static_assert(std::is_same_v<decltype(&LockInfo), LockInfoProc>);
static_assert(std::is_same_v<decltype(&LockEntry), LockProc>);
static_assert(std::is_same_v<decltype(&UnlockEntry), UnlockProc>);
static_assert(std::is_same_v<decltype(&GetEntry), GetProc>);
static_assert(std::is_same_v<decltype(&CreateArchive), CreateProc>);
static_assert(std::is_same_v<decltype(&PutEntry), PutProc>);
static_assert(std::is_same_v<decltype(&Reserved), ReservedProc>);
static_assert(std::is_same_v<decltype(&Version), VersionProc>);

}  // namespace

}  // namespace vcslib

// The table is constant and lives as long as the program, so callers do not free it. `count` may
// be null.
const vcslib::EntryPoint* VcsEntryTable(int32_t* count) {
  if (count) *count = vcslib::kEntryCount;
  return vcslib::kTable;
}

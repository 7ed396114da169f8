// Version control: archive names and revision numbers, the session with the version-control
// library (loaded from the program folder only, its 18 entries bound by position), the
// configuration query, and the operations the version-control dialogs run on one work file.
#include "vcs.h"

#include <windows.h>

#include <pf/bytes.h>
#include <pf/crt.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "concierge.h"
#include "roster.h"
#include "roster_members.h"
#include "roster_options.h"
#include "roster_paths.h"
#include "svc.h"
#include "vcslib.h"

// ---- archive names and revision numbers ----

namespace vcs {

// Rewrites the extension in place to three characters ending in "v": "main.c" gives "main.c_v",
// "app.rc" gives "app.rcv", "main.cpp" gives "main.cpv". A name without a dot, or ending in one,
// stays as it is. The text can grow by two characters, so the buffer needs that much room. The
// last dot of the whole text is taken, so callers pass a bare file name, not a path.
void toArchiveName(char* name) {
  char* dot = std::strrchr(name, '.');
  if (!dot || !dot[1]) return;
  if (!dot[2]) {
    dot[2] = '_';
    dot[3] = 0;
  }
  dot[3] = 'v';
  dot[4] = 0;
}

// Undoes toArchiveName for the extensions listed, as the archive name alone no longer tells which
// third character was replaced. ".cpv" becomes ".cpp", ".c_v" becomes ".c" and ".rcv" becomes
// ".rc"; an extension in neither table is left alone. The result is never longer than the input.
void fromArchiveName(char* name) {
  char* dot = std::strrchr(name, '.');
  if (!dot) return;
  struct Rule {
    const char* ext;
    char last;  // 0: remove the last character; 1: remove the last two
  };
  static const Rule upper[] = {{".CPV", 'P'}, {".C_V", 1}, {".H_V", 1}, {".MOV", 'D'}, {".INV", 'C'}, {".ASV", 'M'},
                               {".PRV", 'J'}, {".MAV", 'K'}, {".DEV", 'F'}, {".DLV", 'G'}, {".RCV", 0}};
  static const Rule lower[] = {{".cpv", 'p'}, {".c_v", 1},   {".h_v", 1},   {".mov", 'd'}, {".inv", 'c'},
                               {".asv", 'm'}, {".lnv", 'k'}, {".opv", 'n'}, {".prv", 'j'}, {".mav", 'k'},
                               {".dev", 'f'}, {".dlv", 'g'}, {".rcv", 0}};
  auto apply = [&](const Rule& r) {
    size_t n = std::strlen(name);
    if (r.last == 1)
      name[n - 2] = 0;
    else if (r.last == 0)
      name[n - 1] = 0;
    else
      name[n - 1] = r.last;
  };
  // The upper-case table is compared exactly and comes first, so "MAIN.CPV" gets a capital "P"
  // back. The second table ignores case and would otherwise match it too and end it in a small
  // letter.
  for (const Rule& r : upper)
    if (std::strcmp(dot, r.ext) == 0) return apply(r);
  for (const Rule& r : lower)
    if (lstrcmpiA(dot, r.ext) == 0) return apply(r);
}

namespace {

// The unused places stay 0, which lets isNewerRevision compare a trunk number with a branch number
// place by place.
struct Parsed {
  int c[4] = {0, 0, 0, 0};
  int count = 0;  // 4 branch, 2 trunk, 0 none
};

// Reads up to `want` numbers separated by dots, as scanf's "%d.%d..." does.
int ScanNumbers(const char* s, int want, int* out) {
  int got = 0;
  const char* p = s;
  while (got < want) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    // A sign without a digit, or any other text, ends the scan here with the count so far, before
    // strtol is asked to read it.
    if (*p < '0' || *p > '9') break;
    long v = std::strtol(start, const_cast<char**>(&p), 10);
    // Each number is cut to 16 bits, so 65537 is read as 1.
    out[got++] = static_cast<int16_t>(v);
    if (got < want) {
      // Only a dot leads on to the next number. After the last wanted number nothing more is
      // looked at, so text behind it is ignored.
      if (*p != '.') break;
      ++p;
    }
  }
  return got;
}

Parsed Parse(const char* text) {
  Parsed r;
  if (!text) return r;
  int n[4] = {0, 0, 0, 0};
  if (ScanNumbers(text, 4, n) == 4) {
    std::memcpy(r.c, n, sizeof n);
    r.count = 4;
    return r;
  }
  int t[4] = {0, 0, 0, 0};
  if (ScanNumbers(text, 2, t) == 2) {
    r.c[0] = t[0], r.c[1] = t[1];
    r.count = 2;
  }
  return r;
}

// Any count but 4 prints two numbers, so callers deal with count 0 before they come here;
// otherwise a label would turn into "0.0".
void Print(const Parsed& p, char* out) {
  if (p.count == 4)
    std::sprintf(out, "%d.%d.%d.%d", p.c[0], p.c[1], p.c[2], p.c[3]);
  else
    std::sprintf(out, "%d.%d", p.c[0], p.c[1]);
}

// Callers may pass one buffer as both input and output, as putFile does with its work revision;
// then there is nothing to copy.
void CopyThrough(const char* in, char* out) {
  if (in != out) std::memmove(out, in, std::strlen(in) + 1);
}

}  // namespace

void nextRevision(const char* in, char* out) {
  Parsed p = Parse(in);
  if (p.count == 4) {
    p.c[3] += 1;
  } else if (p.count == 2) {
    p.c[2] = 1, p.c[3] = 0, p.count = 4;
  } else {
    return CopyThrough(in, out);
  }
  Print(p, out);
}

void nextBranchRevision(const char* in, char* out) {
  Parsed p = Parse(in);
  if (p.count == 4) {
    p.c[2] += 1, p.c[3] = 0;
  } else if (p.count == 2) {
    p.c[2] = 1, p.c[3] = 0, p.count = 4;
  } else {
    return CopyThrough(in, out);
  }
  Print(p, out);
}

void trunkRevision(const char* in, char* out) {
  Parsed p = Parse(in);
  if (!p.count) return CopyThrough(in, out);
  p.count = 2;
  Print(p, out);
}

int isNewerRevision(const char* a, const char* b) {
  Parsed x = Parse(a), y = Parse(b);
  if (!x.count || !y.count) return 0;
  for (int i = 0; i < 4; ++i)
    if (x.c[i] != y.c[i]) return x.c[i] > y.c[i] ? 1 : 0;
  return 0;
}

int isBranchRevision(const char* revision) { return Parse(revision).count == 4 ? 1 : 0; }

// Finds the work file of an archive name by going forward: each file in the folder that could fit
// is given its archive name and compared. This also works for extensions fromArchiveName has no
// rule for. A name that exists on disk, has no three-character extension ending in "v", or has no
// single match is returned unchanged.
std::string workFileOf(const std::string& file) {
  if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES) return file;
  const size_t slash = file.rfind('\\');
  const std::string dir = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  const std::string name = file.substr(dir.size());
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() != dot + 4 || (name.back() != 'v' && name.back() != 'V')) return file;
  // The candidates share the base and the extension's first character; one must give this name.
  WIN32_FIND_DATAA found;
  // For "main.cpv" the pattern is "main.c*": toArchiveName keeps the base and the first character
  // of the extension, so a work file must share both.
  HANDLE h = FindFirstFileA((dir + name.substr(0, dot + 2) + "*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return file;
  std::string work;
  int matches = 0;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    char archive[MAX_PATH + 4];
    // The copy is held to MAX_PATH characters so that the four spare bytes take what toArchiveName
    // may add.
    lstrcpynA(archive, found.cFileName, MAX_PATH);
    toArchiveName(archive);
    if (lstrcmpiA(archive, name.c_str()) == 0 && lstrcmpiA(found.cFileName, name.c_str()) != 0) {
      work = dir + found.cFileName;
      ++matches;
    }
  } while (FindNextFileA(h, &found));
  FindClose(h);
  // With "main.cpp" and "main.cpx" side by side both give "main.cpv"; rather than pick one, the
  // name asked for is returned.
  return matches == 1 ? work : file;
}

// ---- the session ----

namespace {

// The state of the session, shared by the operations below. vcsDirectory changes its meaning:
// before queryConfig it holds the configured text, afterwards the archive directory the library
// reports. library may be null while entries is still set, so both must be tested before a call.
// lastResult keeps the code of the latest library call, and scratch the name of the latest report.
struct Session {
  char vcsDirectory[260] = "";
  char configFile[260] = "";
  HMODULE library = nullptr;
  const vcslib::EntryPoint* entries = nullptr;
  int32_t lastResult = 0;
  char message[260] = "";
  char scratch[260] = "";
};
Session& V() {
  static Session s;
  return s;
}

// Takes an entry by its position and gives it the signature named by the caller. Neither is
// checked here: the type must match the position, and the table must be loaded, which the
// operations make sure of through Ready().
template <class P>
P Entry(int position) {
  return reinterpret_cast<P>(V().entries[position]);
}

void Status(const char* text, int level) { svc::ShowCaptionStatus(text, level); }

void Statusf(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats into the session's message buffer, cutting at its size. That buffer must not be one of
// the arguments, since it is being written while they are read.
void Statusf(int level, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(V().message, sizeof V().message, fmt, ap);
  va_end(ap);
  Status(V().message, level);
}

void WaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }

// Both are tested because some error paths clear only the library handle and leave the table
// pointer standing.
bool Loaded() { return V().library && V().entries; }

// The library's file: beside the main program, by its full path.
std::string LibraryPath() { return svc::MainProgramDir() + "\\PVCSVMW.DLL"; }

tagALL_OPT* Options() { return ProjectOptions(); }

// Without project options each bit reads as off, so the operations then take their default course.
bool OptionBit(uint32_t bit) {
  const tagALL_OPT* o = Options();
  return o && (o->vcsFlags & bit);
}

int Ask(HWND owner, const char* text) {
  return MessageBoxA(owner ? owner : svc::S().mainWindow, text, svc::ProductCaption(),
                     MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

std::string NamePart(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

// The per-user folder of the environment's scratch files, made when missing.
std::string ScratchFolder() {
  char temp[MAX_PATH] = "";
  if (!GetTempPathA(sizeof temp, temp)) return {};
  std::string dir = temp;
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  // A negative answer gives up with an empty name, which NewScratch reports. Zero means the
  // temporary folder itself is used, anything else the subfolder in it.
  int own = pf_private_folder(dir.c_str(), "atrium-vcs");
  if (own < 0) return {};
  return own == 0 ? dir : dir + "\\atrium-vcs";
}

}  // namespace

const char* Directory() { return V().vcsDirectory; }
const char* ConfigFile() { return V().configFile; }
int32_t LastResult() { return V().lastResult; }
bool LibraryLoaded() { return V().library != nullptr; }

// Keeps its answer in the shared service state as well as returning it. LoadLibraryNow looks only
// at that flag, so this has to run before the first queryConfig, or the load is refused.
int findVcsLibrary() {
  // The module file of that name beside the program, as the layer names module files.
  const std::string dir = svc::MainProgramDir();
  bool found = false;
  for (const char* file : {"\\PVCSVMW.DLL", "\\PVCSVMW.so", "\\libPVCSVMW.so"})
    if (GetFileAttributesA((dir + file).c_str()) != INVALID_FILE_ATTRIBUTES) found = true;
  svc::S().vcsLibraryFound = found ? 1 : 0;
  return svc::S().vcsLibraryFound;
}

// Clears both pointers along with the release, so that Loaded() turns false and the next
// queryConfig loads the library again instead of calling into an unloaded module.
void endVcsSession() {
  if (V().library) FreeLibrary(V().library);
  V().library = nullptr;
  V().entries = nullptr;
}

// Scratch names in the project folder belong to the library named in older configurations; the
// environment makes its own elsewhere and deletes only those.
void deleteVcsTempFiles() {}

// Turns a library code into the answer of an operation: 1 to go on, 0 after the user has been
// shown a message. "Already open" counts as success because queryConfig opens the session at each
// query.
int reportVcsError(int32_t code, const char* subject) {
  if (code == 0 || code == vcslib::kVcsAlreadyOpen) return 1;
  if (code == vcslib::kVcsAccessNotEnabled) {
    MessageBoxA(svc::S().mainWindow, "Please run makedb to enable pvcs access.", "VCS Error",
                MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    V().library = nullptr;  // mapped still; the next query loads it again
    return 0;
  }
  char text[260] = "";
  if (Loaded()) Entry<vcslib::ErrorTextProc>(2)(260, text, code);
  CharLowerA(text);
  for (char* p = text; *p; ++p)
    if (*p == '_') *p = ' ';
  char box[600];
  // The first seven characters of the library's text are left out of the box. A text of seven or
  // fewer, also the empty one when no library is loaded, shows as nothing between the brackets.
  std::snprintf(box, sizeof box, "VCS Error: (%s) \"%s\".", std::strlen(text) > 7 ? text + 7 : "", subject ? subject : "");
  MessageBoxA(svc::S().mainWindow, box, "VCS Error", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  return 0;
}

namespace {

// With the configuration name empty Ready() is false, so the operations stop even while the
// library stays loaded.
void Off() {
  V().vcsDirectory[0] = 0;
  V().configFile[0] = 0;
}

// The session takes the module and its table only after the table has passed the check. On failure
// the module is released again and the session's pointers are untouched.
bool LoadLibraryNow() {
  if (!svc::S().vcsLibraryFound) {
    Status("Unable to load vcs library.", 3);
    return false;
  }
  HMODULE h = LoadLibraryA(LibraryPath().c_str());
  if (!h) {
    Status("Unable to load vcs library.", 3);
    return false;
  }
  auto table = reinterpret_cast<const vcslib::EntryPoint* (*)(int32_t*)>(GetProcAddress(h, "VcsEntryTable"));
  int32_t count = 0;
  const vcslib::EntryPoint* entries = table ? table(&count) : nullptr;
  // The length is tested first, so a short table is refused before any of its places is read;
  // after that one required place left empty is enough to refuse it.
  bool complete = entries && count >= 17;
  for (int i = 0; complete && i <= 16; ++i)
    if (i != 3 && !entries[i]) complete = false;
  if (!complete) {
    Status("Unable to load vcs library modules.", 3);
    FreeLibrary(h);
    return false;
  }
  V().library = h;
  V().entries = entries;
  return true;
}

}  // namespace

// Takes the configured text from vcsDirectory, moves it to configFile, opens the library and has
// it read that configuration, then refills vcsDirectory with the archive directory from it. Set
// vcsDirectory again before each query that should use another configuration. It returns 1 once
// the archive directory is known; an empty text or "novcs" as the last part of the path turns
// version control off and returns 0.
int queryConfig() {
  Session& s = V();
  const char* slash = std::strrchr(s.vcsDirectory, '\\');
  const char* name = slash ? slash + 1 : s.vcsDirectory;
  if (!s.vcsDirectory[0] || lstrcmpiA(name, "novcs") == 0) {
    Off();
    return 0;
  }
  lstrcpynA(s.configFile, s.vcsDirectory, sizeof s.configFile);
  if (std::strchr(s.vcsDirectory, '\\')) {
    // A dot in the text marks it as a file, whose folder becomes the current one; without a dot
    // the whole text is taken as the folder.
    if (std::strchr(s.vcsDirectory, '.')) {
      std::string dir(s.vcsDirectory, std::strrchr(s.vcsDirectory, '\\') - s.vcsDirectory);
      // For "C:\vcs.cfg" the cut leaves "C:", which means the current folder of that drive; the
      // backslash makes it the root.
      if (dir.size() == 2 && dir[1] == ':') dir += '\\';
      CHDRIVEANDDIR(dir.c_str());
    } else {
      CHDRIVEANDDIR(s.vcsDirectory);
    }
  }
  s.vcsDirectory[0] = 0;
  WaitCursor();
  if (!s.library) {
    if (!LoadLibraryNow()) {
      Off();
      return 0;
    }
  }
  Status("Initializing VCS...", 1);
  if (s.entries[17] && Entry<vcslib::VersionProc>(17)(vcslib::kVersion) == 0) {
    Status("Invalid version of pvcs dll.", 3);
    s.library = nullptr;
    Off();
    return 0;
  }
  s.lastResult = Entry<vcslib::OpenProc>(0)("ide");
  if (s.lastResult != 0 && !reportVcsError(s.lastResult, s.configFile)) return 0;
  Status("Querying VCS Configuration...", 1);
  // The library fills this block, but only its result code is used here, so the block is freed
  // straight after the call.
  char* block = static_cast<char*>(std::malloc(2048));
  if (!block) return 0;
  s.lastResult = Entry<vcslib::ReadConfigProc>(1)(0, 2048, block, s.configFile);
  std::free(block);
  if (s.lastResult == 0) {
    deleteVcsTempFiles();
    // This code replaces the one of the read, so the test below covers both steps.
    s.lastResult = Entry<vcslib::ConfigItemProc>(3)(260, s.vcsDirectory, vcslib::kConfigArchiveDirectory);
  }
  if (s.lastResult == 0) {
    Status("VCS Configuration updated.", 1);
    return 1;
  }
  char subject[260];
  lstrcpynA(subject, s.configFile, sizeof subject);
  int answer = reportVcsError(s.lastResult, subject);
  Off();
  return answer;
}

// ---- the operations ----

namespace {

// The check before a library call on a file: a complete library and a configuration in force. When
// it fails the operations return 0 without a message box.
bool Ready() { return Loaded() && V().configFile[0]; }

// Asks for one archive record. The revision may be null, as getMasterRevision passes it, or a
// label, as LabelToRevision does. When the session is not ready the code is returned but
// lastResult keeps its former value.
int32_t Info(const char* file, const char* revision, uint8_t* record) {
  if (!Ready()) return vcslib::kVcsNotOpen;
  uint16_t count = 1;
  return V().lastResult = Entry<vcslib::ArchiveInfoProc>(5)(1, record, &count, revision, file, -1);
}

// The library is told the record has 144 bytes, so the caller's buffer must not be smaller.
int32_t LockInfo(const char* file, uint8_t* record) {
  if (!Ready()) return vcslib::kVcsNotOpen;
  deleteVcsTempFiles();
  uint16_t count = 1;
  return V().lastResult = Entry<vcslib::LockInfoProc>(10)(144, record, &count, 0, 0, file, -1);
}

// A new scratch report file, made for the user alone; its name in the scratch output name.
bool NewScratch() {
  std::string dir = ScratchFolder();
  // With 0 as the number Windows picks a free name and creates the empty file, so the name is
  // taken at once. On failure the name is emptied, so an earlier report cannot be mistaken for
  // this one.
  if (dir.empty() || !GetTempFileNameA(dir.c_str(), "vcs", 0, V().scratch)) {
    V().scratch[0] = 0;
    Status("Unable to create a temporary file for the report.", 3);
    return false;
  }
  return true;
}

}  // namespace

// Returns 1 in each case; failure shows as "0.0", which putFile reads as "no revision yet". The
// reason is left in lastResult, so read it before another library call replaces it. The output
// buffer must hold 20 characters.
int getMasterRevision(const char* file, char* out) {
  uint8_t record[vcslib::kInfoSize] = {};
  deleteVcsTempFiles();
  if (Info(file, nullptr, record) == 0) {
    pf::ByteReader r(record, sizeof record);
    std::string text;
    if (!r.TextAt(vcslib::kInfoRevision, &text)) text = "0.0";
    lstrcpynA(out, text.c_str(), 20);
  } else {
    std::strcpy(out, "0.0");
  }
  return 1;
}

namespace {
// A file version that is a version label (a get by label records the label) stands for the
// revision the label names in the archive; a revision number or an unknown text stays.
void LabelToRevision(const char* file, char* version) {
  // Text that already reads as a revision needs no lookup. A label is replaced only if the archive
  // answers with something that parses, and the buffer must hold 20 characters.
  if (!version[0] || isBranchRevision(version) || Parse(version).count) return;
  uint8_t record[vcslib::kInfoSize] = {};
  if (Info(file, version, record) != 0) return;
  pf::ByteReader r(record, sizeof record);
  std::string text;
  if (r.TextAt(vcslib::kInfoRevision, &text) && Parse(text.c_str()).count) lstrcpynA(version, text.c_str(), 20);
}
}  // namespace

// Any failure counts as "does not exist", also a session that is not ready.
int revisionExists(const char* file, const char* revision) {
  uint8_t record[vcslib::kInfoSize] = {};
  return Info(file, revision, record) == 0 ? 1 : 0;
}

// Compares the work file's write time with the time in the archive record; any difference, older
// or newer, counts as changed. Without an archive record the answer is 0. A work file that is
// missing or whose time cannot be read gives 1, so getFile tests separately whether the file is
// there.
int isWorkFileChanged(const char* file) {
  uint8_t record[vcslib::kInfoSize] = {};
  if (Info(file, nullptr, record) != 0) return 0;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file, GetFileExInfoStandard, &data)) return 1;
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &st)) return 1;
  pf::ByteReader r(record, sizeof record);
  const vcslib::PackedTime t = vcslib::UnpackTime(r.U32At(vcslib::kInfoTime));
  // The file's seconds are rounded down to an even number before the comparison: a file written at
  // second 37 matches a record that says 36.
  return (t.second == st.wSecond / 2 * 2 && t.minute == st.wMinute && t.hour == st.wHour && t.day == st.wDay &&
          t.month == st.wMonth && t.year == st.wYear)
             ? 0
             : 1;
}

// Three codes mean "no lock to speak of" and give 0 without a message. Other failures also give 0,
// but only after reportVcsError has shown them.
int queryLock(const char* file) {
  uint8_t record[vcslib::kLockSize] = {};
  int32_t r = LockInfo(file, record);
  if (r == 30 || r == 2 || r == 20) return 0;
  if (r == 0) return 1;
  return reportVcsError(r, file);
}

// Writes the name only when it returns 1, so callers start with an empty buffer; it must hold 104
// characters. The query replaces lastResult, so a caller that needs the earlier code must look at
// it first.
int getLockHolder(const char* file, char* holder) {
  uint8_t record[vcslib::kLockSize] = {};
  int32_t r = LockInfo(file, record);
  if (r == 30 || r == 2 || r == 20) return 0;
  if (r != 0) return reportVcsError(r, file);
  // The holder's name is where the record's pointer at byte 8 points: inside the record itself.
  pf::ByteReader rd(record, sizeof record);
  std::string name;
  if (!rd.TextAt(vcslib::kLockHolder, &name)) name.clear();
  lstrcpynA(holder, name.c_str(), 104);
  return 1;
}

// Some codes besides 0 also count as success here and show no message; lastResult tells which one
// came. A null revision is what lockArchive passes to name none.
int lockRevision(const char* file, const char* revision) {
  if (!Ready()) return 0;
  deleteVcsTempFiles();
  int32_t r = V().lastResult = Entry<vcslib::LockProc>(11)(0, revision, file, -1);
  if (r == 14 || r == 0 || r == 2 || r == 20) return 1;
  return reportVcsError(r, file);
}

int lockArchive(const char* file) { return lockRevision(file, nullptr); }

// Returns 1 also for codes that mean the lock was not released by this call, which is why
// unlockFile looks at lastResult before it reports the file as unlocked.
int unlockArchive(const char* file) {
  if (!Ready()) return 0;
  deleteVcsTempFiles();
  int32_t r = V().lastResult = Entry<vcslib::UnlockProc>(12)(0, 0, file, -1);
  if (r == 30 || r == 0 || r == 2 || r == 20) return 1;
  return reportVcsError(r, file);
}

int lockFile(const char* file) {
  Statusf(1, "Locking \"%s\".", file);
  if (lockArchive(file)) {
    Statusf(1, "\"%s\" locked.", file);
    return 1;
  }
  char holder[104] = "";
  getLockHolder(file, holder);
  Statusf(1, "\"%s\" locked by \"%s\".", file, holder);
  return 0;
}

int unlockFile(const char* file) {
  Statusf(1, "Unlocking \"%s\".", file);
  if (!unlockArchive(file)) return 0;
  // Another user's lock stays where it is: say whose it is rather than that it went.
  if (V().lastResult == vcslib::kVcsLockedByOther) {
    char holder[104] = "";
    getLockHolder(file, holder);
    Statusf(3, "\"%s\" locked by \"%s\".", file, holder);
    return 0;
  }
  Statusf(1, "\"%s\" unlocked.", file);
  return 1;
}

// The subject serves twice, as the status line and as the text of an error box.
int deleteRevision(const char* file, const char* revision) {
  char subject[400];
  std::snprintf(subject, sizeof subject, "Deleting \"%s\" version:%s.", file, revision);
  Status(subject, 1);
  if (!Ready()) return 0;
  deleteVcsTempFiles();
  V().lastResult = Entry<vcslib::DeleteProc>(8)(0, revision, file, -1);
  return reportVcsError(V().lastResult, subject);
}

int deleteVersion(const char* file, const char* revision) {
  Statusf(1, "Deleting \"%s\" version %s.", file, revision);
  if (!deleteRevision(file, revision)) return 0;
  Status("Deleted.", 1);
  return 1;
}

namespace {
// The form must take exactly two strings, the label first and the file second, since it is used as
// a printf format.
int Label(const char* file, const char* label, int32_t mode, const char* form) {
  char subject[400];
  std::snprintf(subject, sizeof subject, form, label, file);
  Status(subject, 1);
  if (!Ready()) return 0;
  deleteVcsTempFiles();
  V().lastResult = Entry<vcslib::LabelProc>(4)(mode, 0, label, file, -1);
  return reportVcsError(V().lastResult, subject);
}
}  // namespace

int assignVersionLabel(const char* file, const char* label) {
  return Label(file, label, vcslib::kLabelAssign, "Assigning \"%s\" to \"%s\".");
}
int unassignVersionLabel(const char* file, const char* label) {
  return Label(file, label, vcslib::kLabelRemove, "Unassigning \"%s\" to \"%s\".");
}

// Leaves the report in the session's scratch file, where showLog picks it up; the next report gets
// a new name.
int writeHistory(const char* file) {
  if (!Ready() || !NewScratch()) return 0;
  deleteVcsTempFiles();
  V().lastResult = Entry<vcslib::HistoryProc>(9)(0, V().scratch, 0, 0, 0, 0, 0, 0, 0, file, -1);
  return reportVcsError(V().lastResult, file);
}

int showLog(const char* file) {
  WaitCursor();
  if (!writeHistory(file)) return 0;
  Statusf(1, "Log of \"%s\".", file);
  OpenNewSrcWindow(V().scratch);
  return 1;
}

int showDifferences(const char* file, const char* revision) {
  WaitCursor();
  char subject[400];
  std::snprintf(subject, sizeof subject, "Differences between \"%s\" and master revision %s.", file, revision);
  Status(subject, 1);
  if (!Ready() || !NewScratch()) return 0;
  deleteVcsTempFiles();
  V().lastResult = Entry<vcslib::DifferencesProc>(6)(0, 0, 0, 2, 0, V().scratch, 0, file, revision, file, -1);
  // The report is opened only on a clean result; any other code goes to reportVcsError, which also
  // gives the return value.
  if (V().lastResult == 0) OpenNewSrcWindow(V().scratch);
  return reportVcsError(V().lastResult, subject);
}

int createArchive(const char* file, const char* description) {
  Statusf(1, "Creating archive: \"%s\".", file);
  if (!Ready()) return 0;
  deleteVcsTempFiles();
  V().lastResult = Entry<vcslib::CreateProc>(14)(0, 0, 0, description, 0, file);
  return reportVcsError(V().lastResult, file);
}

int makeWritable(const char* file) {
  DWORD a = GetFileAttributesA(file);
  if (a == INVALID_FILE_ATTRIBUTES || !SetFileAttributesA(file, a & ~FILE_ATTRIBUTE_READONLY)) return 0;
  Statusf(1, "\"%s\" read/write.", file);
  return 1;
}

// Returns 1 only when the whole text has been read and written. A failure can leave a partial
// target behind, so mergeFile and undoMerge act on the answer before they go on.
int copyTextFile(const char* source, const char* target) {
  FILE* in = pf_fopen(source, "rt");
  if (!in) return 0;
  FILE* out = pf_fopen(target, "wt");
  if (!out) {
    std::fclose(in);
    return 0;
  }
  char block[1024];
  bool ok = true;
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0)
    if (std::fwrite(block, 1, n, out) != n) ok = false;
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  // Buffered text may reach the disk only at the close, so a full disk can show up here for the
  // first time.
  if (std::fclose(out) != 0) ok = false;
  return ok ? 1 : 0;
}

// Splits the work file's path into the folder the library writes to and the bare name, which is
// turned into the archive name. A revision, when given, goes before the version label.
int getFromArchive(const char* file, int readOnly, const char* version, const char* revision, const char* dateTime) {
  std::string dest;
  const char* slash = std::strrchr(file, '\\');
  if (slash) {
    dest.assign(file, slash - file);
    if (dest.size() == 2 && dest[1] == ':') dest += '\\';
  } else {
    dest = GETPROJECTDIRECTORY();
    // The length test keeps a root such as "C:\" whole, as "C:" alone would mean the drive's
    // current folder.
    if (dest.size() > 3 && dest.back() == '\\') dest.pop_back();
  }
  char archive[260];
  // Two characters are held back for toArchiveName, which turns "a.c" into "a.c_v".
  lstrcpynA(archive, NamePart(file).c_str(), sizeof archive - 2);
  toArchiveName(archive);
  int32_t flags = vcslib::kGetBase | (readOnly ? vcslib::kGetReadOnly : vcslib::kGetWritable);
  if (OptionBit(kGetAndTouch)) flags |= vcslib::kGetTouch;
  if (!Ready()) return 0;
  deleteVcsTempFiles();
  V().lastResult = Entry<vcslib::GetProc>(13)(flags, 0, 0, 0, 0, dateTime, revision && *revision ? revision : version,
                                              dest.c_str(), archive, -1);
  return reportVcsError(V().lastResult, file);
}

int getFile(HWND owner, const char* entry, int readOnly, int addToProject, const char* version, const char* revision,
            const char* dateTime) {
  WaitCursor();
  // The work file the archive stands for, also when its extension is one the archive name cannot
  // give back: the question below must look at that file, and the project must get that name.
  std::string work = workFileOf(entry);
  const char* file = work.c_str();
  // The second test is needed because a missing work file also counts as changed, and there is
  // nothing to overwrite then.
  if (!OptionBit(kContinueOnOverwriteError) && isWorkFileChanged(file) &&
      GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES) {
    char q[400];
    std::snprintf(q, sizeof q, "\"%s\" is modified, Continue?", file);
    if (Ask(owner, q) != IDYES) {
      Status("Cancelled.", 1);
      return 0;
    }
  }
  const char* mode = readOnly ? "Read/Only" : "Read/Write";
  Statusf(1, "Getting \"%s\" %s %s %s %s", file, mode, revision, version, dateTime);
  if (!getFromArchive(file, readOnly, version, revision, dateTime)) return 0;
  // A work file that was not there before has its own name now.
  if (work == entry) {
    work = workFileOf(entry);
    file = work.c_str();
  }
  // A window on the file shows the text got, not the one it replaced (which a save would put back).
  svc::PlugInFileChanged(file);
  // The file version is what was fetched: the version label, else the revision asked for (the
  // master revision would let a put over an older revision go without the merge question), else
  // the master revision.
  char newVersion[20];
  if (version && *version)
    lstrcpynA(newVersion, version, 19);
  else if (revision && *revision)
    lstrcpynA(newVersion, revision, 19);
  else
    getMasterRevision(file, newVersion);
  if (!FILEISINPROJECT(file) && addToProject) {
    Statusf(1, "Adding \"%s\" to project.", file);
    ADDPROJECTFILE(file);
  }
  SETFILEVERSION(file, newVersion);
  // The lock is an extra: if it fails, lockFile shows who holds it, and the get still counts as
  // done.
  if (OptionBit(kGetAndLock)) lockFile(file);
  Statusf(1, "Got \"%s\" %s %s %s %s", file, mode, revision, version, dateTime);
  return 1;
}

int putToArchive(HWND owner, const char* file, const char* comment, const char* revision, const char* version,
                 const char* dateTime) {
  (void)dateTime;
  const bool newBranch = OptionBit(kCreateNewBranch);
  if (!queryLock(file)) {
    if (revision && *revision && !newBranch) {
      std::string upTo = revision;
      size_t dot = upTo.rfind('.');
      if (dot != std::string::npos) lockRevision(file, upTo.substr(0, dot).c_str());
    } else {
      lockArchive(file);
    }
  }
  char full[260];
  lstrcpynA(full, file, sizeof full);
  QUALIFYFILENAME(file, full);
  std::string dir;
  const char* slash = std::strrchr(full, '\\');
  if (slash) {
    dir.assign(full, slash - full);
    if (dir.size() == 2 && dir[1] == ':') dir += '\\';
  } else {
    dir = GETPROJECTDIRECTORY();
  }
  // The put names the file without its folder, so the current folder has to be the file's own.
  CHDRIVEANDDIR(dir.c_str());
  const std::string name = NamePart(full);
  if (!Ready()) return 0;
  deleteVcsTempFiles();
  int32_t flags = vcslib::kPutBase | (newBranch ? vcslib::kPutNewBranch : 0);
  V().lastResult = Entry<vcslib::PutProc>(15)(flags, 0, 0, 0, version && *version ? version : nullptr, 0, comment,
                                              revision && *revision ? revision : nullptr, name.c_str(), 0, 0, -1);
  if (V().lastResult == 0 && !OptionBit(kGetReadOnly)) makeWritable(full);
  // This code gets its own box with the holder's name instead of the general error text. The
  // holder's query replaces lastResult, so the code must be tested before it.
  if (V().lastResult == 30) {
    char holder[104] = "";
    getLockHolder(file, holder);
    char box[500];
    std::snprintf(box, sizeof box, "File \"%s\" is locked by \"%s\".", file, holder);
    MessageBoxA(owner ? owner : svc::S().mainWindow, box, svc::ProductCaption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return 0;
  }
  return reportVcsError(V().lastResult, file);
}

// Settles which revision to put, asks the user where work could be lost, creates the archive if
// there is none, and leaves the put itself to putToArchive. It may clear the new-branch option on
// the way, because putToArchive reads that option again; the exits after that point therefore
// restore the remembered flags.
int putFile(HWND owner, const char* file, const char* comment, const char* revision, const char* version,
            const char* dateTime) {
  WaitCursor();
  char master[20], work[20] = "", masterTrunk[20], workTrunk[20];
  getMasterRevision(file, master);
  // An archive without a revision (its first put failed after it was made) is there already.
  const bool emptyArchive = V().lastResult == vcslib::kVcsNoSuchRevision;
  GETFILEVERSION(file, work);
  // Put over a file got by label: its revision decides the branch and the merge question, so
  // a put over an older release never passes a newer trunk revision unasked (nor loops over
  // branch numbers of a text that is no revision).
  LabelToRevision(file, work);
  trunkRevision(master, masterTrunk);
  trunkRevision(work, workTrunk);
  tagALL_OPT* o = Options();
  const uint32_t remembered = o ? o->vcsFlags : 0;
  char toPut[40] = "";
  if (revision) lstrcpynA(toPut, revision, sizeof toPut);
  auto clearBranch = [&] {
    if (o) o->vcsFlags &= ~kCreateNewBranch;
  };
  if (isBranchRevision(work) && OptionBit(kCreateNewBranch)) {
    char q[400];
    std::snprintf(q, sizeof q, "Do you intend to create another branch for \"%s\"?", file);
    if (Ask(owner, q) != IDYES) {
      nextRevision(work, work);
      if (!toPut[0]) lstrcpynA(toPut, work, sizeof toPut);
      clearBranch();
    }
  }
  if (OptionBit(kCreateNewBranch)) {
    int guard = 0;
    do {
      nextBranchRevision(work, work);
    } while (revisionExists(file, work) && ++guard < 32767);
    if (!toPut[0]) lstrcpynA(toPut, work, sizeof toPut);
  }
  Statusf(1, "Putting \"%s\".", file);
  int result = 0;
  // With the master at 1.5 and the work file from 1.3, a put on the trunk would pass over 1.4 and
  // 1.5, so the user is asked. A put to a branch does not touch the trunk and skips the question,
  // as does a work file without a known revision.
  if (isNewerRevision(masterTrunk, workTrunk) && !OptionBit(kCreateNewBranch) && !isBranchRevision(work)) {
    char q[400];
    std::snprintf(q, sizeof q, "You should merge \"%s\" before putting it back, continue?", file);
    if (Ask(owner, q) != IDYES) {
      Status("Put cancelled.", 1);
      if (o) o->vcsFlags = remembered;
      return 0;
    }
  }
  // "0.0" stands for an archive without a revision or no archive at all; emptyArchive tells them
  // apart, so one that exists is not created again.
  if (std::strcmp(masterTrunk, "0.0") == 0 && !emptyArchive && !createArchive(file, comment)) {
    if (o) o->vcsFlags = remembered;
    return 0;
  }
  result = putToArchive(owner, file, comment, toPut, version, dateTime);
  if (result) {
    char newVersion[40];
    // Without a chosen revision the library picks the number, so it is asked for after the put.
    if (toPut[0])
      lstrcpynA(newVersion, toPut, 19);
    else
      getMasterRevision(file, newVersion);
    SETFILEVERSION(file, newVersion);
    Statusf(1, "\"%s\" put, new revision is %s.", file, newVersion);
  }
  if (o) o->vcsFlags = remembered;
  return result;
}

std::string backupName(const char* file) { return std::string(file) + ".bak"; }

namespace {
// The backup name older versions made: the extension cut to its first character, then "AK".
std::string OldBackupName(const char* file) {
  // "main.cpp" gives "main.cAK". A dot that belongs to a folder name, or one that ends the name,
  // gives an empty result, which undoMerge takes as no backup.
  std::string f = file;
  size_t dot = f.rfind('.');
  size_t slash = f.rfind('\\');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 >= f.size()) return {};
  return f.substr(0, dot + 2) + "AK";
}
}  // namespace

int mergeRevisions(const char* file, const char* workTrunk, const char* masterTrunk) {
  WaitCursor();
  if (!Ready()) return 0;
  deleteVcsTempFiles();
  V().lastResult = Entry<vcslib::MergeProc>(7)(2, 0, 0, file, masterTrunk, file, workTrunk, file, -1);
  // Conflicts are a merge done (the file holds both sides, marked), not a failure: 2.
  if (V().lastResult == vcslib::kVcsMergeConflicts) return 2;
  return reportVcsError(V().lastResult, "Merging");
}

// The order matters: the backup must be complete before the merge changes the file, and the file
// version moves on only once the merge is done. Conflicts still return 1, since the merged text is
// in place and the user finishes it by hand.
int mergeFile(const char* file) {
  WaitCursor();
  char master[20], work[20] = "", masterTrunk[20], workTrunk[20];
  getMasterRevision(file, master);
  GETFILEVERSION(file, work);
  trunkRevision(master, masterTrunk);
  trunkRevision(work, workTrunk);
  Statusf(1, "Creating backup of \"%s\".", file);
  const std::string backup = backupName(file);
  // The former backup is removed first, so that a failed copy does not leave the text of an
  // earlier merge under that name.
  DeleteFileA(backup.c_str());
  if (!copyTextFile(file, backup.c_str())) {
    Statusf(3, "Unable to create the backup of \"%s\"; merge stopped.", file);
    return 0;
  }
  Statusf(1, "Merging \"%s\", revision:%s with master revision:%s.", file, workTrunk, masterTrunk);
  const int merged = mergeRevisions(file, workTrunk, masterTrunk);
  if (!merged) return 0;
  // The file now contains the master's changes, so it counts as based on the master: with 1.5
  // recorded instead of 1.3, the next putFile no longer asks for a merge.
  SETFILEVERSION(file, master);
  char full[260];
  lstrcpynA(full, file, sizeof full);
  QUALIFYFILENAME(file, full);
  // A window already on the file shows the merged text too.
  svc::PlugInFileChanged(full);
  OpenNewSrcWindow(full);
  if (merged == 2) {
    // The user resolves the conflicts in the window just opened, or takes the merge back with
    // Undo Merge (the backup stays).
    Statusf(3, "Merge of \"%s\" has conflicts.", file);
    char box[400];
    std::snprintf(box, sizeof box,
                  "The merge of \"%s\" has conflicts.\nBoth texts of each are kept in the file, between "
                  "\"<<<<<<<\" and \">>>>>>>\" lines.",
                  file);
    MessageBoxA(svc::S().mainWindow, box, svc::ProductCaption(), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return 1;
  }
  Statusf(1, "Merge of \"%s\" complete.", file);
  return 1;
}

// Looks for the present backup name first and for the older form only if that is missing. The
// backup is deleted only after it has been copied back in full, so a failed attempt can be
// repeated.
int undoMerge(HWND, const char* file) {
  Statusf(1, "Reverting to backup of:\"%s\".", file);
  std::string backup = backupName(file);
  if (GetFileAttributesA(backup.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::string old = OldBackupName(file);
    if (old.empty() || GetFileAttributesA(old.c_str()) == INVALID_FILE_ATTRIBUTES) {
      Statusf(1, "No backup of \"%s\" exists.", file);
      return 0;
    }
    backup = old;
  }
  if (!copyTextFile(backup.c_str(), file)) return 0;
  DeleteFileA(backup.c_str());
  svc::PlugInFileChanged(file);
  return 1;
}

// The const is taken off because putFile changes the version-control flags for the length of a
// put. Callers must expect null, as OptionBit and putFile do.
tagALL_OPT* ProjectOptions() {
  return const_cast<tagALL_OPT*>(static_cast<const tagALL_OPT*>(GETPROJECTALLOPTIONS()));
}

}  // namespace vcs

// ---- the exports the project manager and the project window call ----

const char* getVCSDirectory(void) { return vcs::V().vcsDirectory; }
// Sets the text the next queryConfig works from; until then the session in force stays as it is.
// Null empties it, which makes that query turn version control off.
void setVCSDirectory(const char* text) { lstrcpynA(vcs::V().vcsDirectory, text ? text : "", 260); }
const char* getVCSConfigFileName(void) { return vcs::V().configFile; }
// A name set here lasts only until the next queryConfig, which replaces it with the text in
// vcsDirectory or clears it.
void setVCSConfigFileName(const char* text) { lstrcpynA(vcs::V().configFile, text ? text : "", 260); }
int queryConfig(void) { return vcs::queryConfig(); }

// The counting allocator, the bump allocator, the file-name helpers and exclusive temporary files
// shared by the librarian, the import-library maker and the object patcher.
#include "toolkit.h"

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Blocks handed out by the counted functions and not yet released. The bump allocator's chunks are
// not part of it.
long mem_count = 0;
long mem_scount = 0;

namespace {

int failureMode = MEM_FAIL_MESSAGE;
mem_failure_handler failureHandler = nullptr;
int startCount = 0;
// How many of the coming raw attempts are refused. Retries use it up too, so a value of 2 fails
// one request twice if the failure mode asks for another attempt.
int failNext = 0;
// Set when a failed allocation's mode asks the run to end (the caller ends it).
int endStatus = 0;
int (*retryHook)(void) = nullptr;

// The bump area: the current chunk's next free byte and what is left in it. Each chunk starts with
// a link to the one before, so that the end of the run can give them back; all of it is plain data,
// which a tool DLL's shell puts back to its load-time value at every run.
char* fastNext = nullptr;
size_t fastLeft = 0;
void* fastChunks = nullptr;
// Wider than a pointer needs to be, so that the first free byte of a chunk keeps the alignment
// malloc gave the chunk itself.
constexpr size_t kChunkLink = 16;


void* RawGet(size_t n, bool zeroed) {
  if (failNext > 0) {
    --failNext;
    return nullptr;
  }
  return zeroed ? std::calloc(1, n) : std::malloc(n);
}

void* RawResize(void* block, size_t n) {
  if (failNext > 0) {
    --failNext;
    return nullptr;
  }
  return std::realloc(block, n);
}

// Applies the failure mode after a failed attempt: answers true to try again, false for null.
bool OnFailure() {
  // A handler's answer replaces this local copy, so it applies to the present failure and leaves
  // the mode set for later ones alone.
  int mode = failureMode;
  for (;;) {
    switch (mode) {
      case MEM_FAIL_MESSAGE:
        std::fputs("Fatal error: out of memory\r\n", stdout);
        std::fflush(stdout);
        endStatus = 1;
        return false;
      case MEM_FAIL_EXIT:
        endStatus = 1;
        return false;
      case MEM_FAIL_NULL:
        return false;
      case MEM_FAIL_HANDLER:
        // The handler answers with a mode, which the next turn of the loop carries out:
        // MEM_FAIL_NULL gives up quietly, MEM_FAIL_MESSAGE reports and sets the end status.
        // Without a handler the failure is treated as MEM_FAIL_MESSAGE.
        mode = failureHandler ? failureHandler() : MEM_FAIL_MESSAGE;
        if (mode == MEM_FAIL_HANDLER) return true;  // the handler asks for another attempt
        continue;
      case MEM_FAIL_RETRY:
      default:
        return true;
    }
  }
}

// A size of zero gives null without an attempt, a count or the failure mode, so null from here
// does not by itself mean that memory ran out. A block is counted once, after the attempt that
// succeeds.
void* CountedGet(size_t n, bool zeroed) {
  if (n == 0) return nullptr;
  for (;;) {
    if (void* p = RawGet(n, zeroed)) {
      ++mem_count;
      return p;
    }
    if (!OnFailure()) return nullptr;
  }
}

}  // namespace

// Calls may nest: the first one resets the counts, the failure mode and the end status, later ones
// just raise the start count. The retry hook and the count of refused attempts are left as they
// are.
void mem_start(void) {
  if (startCount == 0) {
    mem_count = 0;
    mem_scount = 0;
    failureMode = MEM_FAIL_MESSAGE;
    endStatus = 0;
    failureHandler = nullptr;
    // Warms the heap up so that the first real allocation does not pay for it.
    std::free(std::malloc(1));
  }
  ++startCount;
}

// The handler is kept just for MEM_FAIL_HANDLER, so a handler passed with another mode is
// forgotten.
void mem_set_failure(int mode, mem_failure_handler handler) {
  failureMode = mode;
  failureHandler = mode == MEM_FAIL_HANDLER ? handler : nullptr;
}

void* mem_get(size_t n) { return CountedGet(n, false); }

void* mem_get_zeroed(size_t n) { return CountedGet(n, true); }

// Follows realloc: a null block is a plain request and a size of zero releases the block. The
// count stays the same on success, since one block takes the place of another. If null comes back
// for a nonzero size, the old block is still valid, still counted and still the caller's to
// release.
void* mem_resize(void* block, size_t n) {
  if (!block) return mem_get(n);
  if (n == 0) {
    mem_release(block);
    return nullptr;
  }
  for (;;) {
    if (void* p = RawResize(block, n)) return p;
    if (!OnFailure()) return nullptr;
  }
}

void mem_release(void* block) {
  if (!block) return;
  if (mem_count == 0) {
    OMF_CONSISTENCY_FAILED("mem_count != 0");
    // Kept for the run to end with: a block the count does not know of may have been given back
    // already, so it is left alone.
    return;
  }
  --mem_count;
  std::free(block);
}

char* mem_copy_text(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(mem_get(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// One call ends the run however many times mem_start was called, and a second call returns at
// once. Leaks are reported before the bump chunks go, and every pointer from mem_fast_get is dead
// afterwards.
void mem_finish(void) {
  if (startCount == 0) return;
  if (mem_count > 0) std::fprintf(stderr, "%ld unfreed items\n", mem_count);
  if (mem_scount > 0) std::fprintf(stderr, "%ld unfreed s items\n", mem_scount);
  if (!(mem_count == 0 && mem_scount == 0)) OMF_CONSISTENCY_FAILED("mem_count == 0 && mem_scount == 0");
  startCount = 0;
  while (fastChunks) {
    // The link lies inside the chunk, so it has to be read before the chunk is freed.
    void* previous = *static_cast<void**>(fastChunks);
    std::free(fastChunks);
    fastChunks = previous;
  }
  fastNext = nullptr;
  fastLeft = 0;
}

// Hands out pieces of a chunk that are not released one by one; mem_release must not be given
// them. Sizes are rounded up to a multiple of 4 (5 becomes 8) and zero becomes 4, so that each
// call gets an address of its own.
void* mem_fast_get(size_t n) {
  n = (n + 3) & ~size_t(3);
  if (n == 0) n = 4;
  if (fastLeft < n) {
    // Small requests get 15360 bytes of room behind them: 100 makes a chunk of 15460. From 1012
    // bytes on the sum reaches 16372 and the chunk is just the size asked for. Whatever was left
    // in the previous chunk is given up.
    size_t chunk = n + 15360 >= 16372 ? n : n + 15360;
    char* p = nullptr;
    for (;;) {
      p = static_cast<char*>(RawGet(chunk + kChunkLink, false));
      if (p) break;
      if (!OnFailure()) return nullptr;
    }
    *reinterpret_cast<void**>(p) = fastChunks;
    // The new chunk becomes the head of the list that mem_finish walks; its first bytes already
    // point to the previous head.
    fastChunks = p;
    fastNext = p + kChunkLink;
    fastLeft = chunk;
  }
  void* result = fastNext;
  fastNext += n;
  fastLeft -= n;
  return result;
}

void* mem_fast_get_zeroed(size_t n) {
  void* p = mem_fast_get(n);
  if (p) std::memset(p, 0, n);
  return p;
}

char* mem_fast_copy_text(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(mem_fast_get(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// The hook serves mem_get_or_hook alone; the other allocators go through the failure mode.
void mem_set_retry_hook(int (*hook)(void)) { retryHook = hook; }

// Unlike mem_get, a size of zero yields a real block of one byte. On failure the hook runs and the
// attempt is repeated for as long as the hook returns, whatever it answers; without a hook the
// caller gets null.
void* mem_get_or_hook(size_t n) {
  if (n == 0) n = 1;
  for (;;) {
    if (void* p = RawGet(n, false)) {
      ++mem_count;
      return p;
    }
    if (!retryHook) return nullptr;
    retryHook();
  }
}

int mem_start_count(void) { return startCount; }

void mem_fail_next(int count) { failNext = count; }

// Nonzero once a failure was handled as MEM_FAIL_MESSAGE or MEM_FAIL_EXIT. The allocator itself
// just returns null then, so the caller has to look here to know that the run should end.
int mem_end_status(void) { return endStatus; }

void mem_clear_end_status(void) { endStatus = 0; }

// ---- file names ----

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The result comes from mem_get, so it is counted and the caller gives it back with mem_release.
char* CopyRange(const char* text, size_t n, const char* tail = "") {
  size_t t = std::strlen(tail);
  char* out = static_cast<char*>(mem_get(n + t + 1));
  if (!out) return nullptr;
  std::memcpy(out, text, n);
  std::memcpy(out + n, tail, t);
  out[n + t] = 0;
  return out;
}

}  // namespace

// Points into `name` itself, so it lives no longer than that text. "c:x.obj" gives "x.obj", and a
// name that ends in a separator gives an empty part.
const char* path_name_part(const char* name) {
  const char* part = name;
  for (const char* p = name; *p; ++p)
    if (IsSeparator(*p)) part = p + 1;
  return part;
}

// The dot is looked for in the name part, so "a.b\c" has no extension, and the last dot counts:
// "x.y.obj" gives ".obj". Without a dot the result is the end of the text, not null, which lets
// callers subtract pointers to get the length before the extension.
const char* path_ext_part(const char* name) {
  const char* part = path_name_part(name);
  const char* dot = std::strrchr(part, '.');
  return dot ? dot : part + std::strlen(part);
}

// Keeps the directory, unlike omf::Stem: "lib\a.obj" gives "lib\a" here and "a" there.
char* path_stem(const char* name) { return CopyRange(name, size_t(path_ext_part(name) - name)); }

// Takes the extension with or without its dot: "a.obj" with "LIB" or ".LIB" gives "a.LIB". A null
// extension copies the name unchanged.
char* path_force_ext(const char* name, const char* ext) {
  if (!ext) return mem_copy_text(name);
  if (*ext == '.') ++ext;
  std::string tail = std::string(".") + ext;
  return CopyRange(name, size_t(path_ext_part(name) - name), tail.c_str());
}

// The dot is added here, so `ext` has to come without one. A name ending in a dot counts as having
// an extension and is copied as it is.
char* path_default_ext(const char* name, const char* ext) {
  if (*path_ext_part(name)) return mem_copy_text(name);
  std::string tail = std::string(".") + ext;
  return CopyRange(name, std::strlen(name), tail.c_str());
}

char* path_join(const char* dir, const char* name) {
  if (!dir || !*dir) return mem_copy_text(name);
  size_t n = std::strlen(dir);
  char last = dir[n - 1];
  std::string joined = dir;
  if (last != '\\' && last != ':' && last != '/') joined += '\\';
  joined += name;
  return mem_copy_text(joined.c_str());
}

// Takes over `name`, which must be a block from mem_get: the result is either that same block or a
// new one, with the old one released. On failure it is released as well, so the caller must use
// nothing but the result.
char* path_absolute(char* name) {
  if (!name) return nullptr;
  if (name[0] == '\\' || (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':'))
    return name;
  char cwd[133];
  DWORD got = GetCurrentDirectoryA(sizeof cwd, cwd);
  // A result as large as the buffer or larger is the size Windows would have needed; the buffer
  // then holds no usable path.
  if (got == 0 || got >= sizeof cwd) {
    mem_release(name);
    return nullptr;
  }
  std::string result = cwd;
  const char* p = name;
  while (*p) {
    const char* end = p;
    while (*end && *end != '\\' && *end != '/') ++end;
    std::string part(p, end);
    if (part == "..") {
      size_t cut = result.find_last_of('\\');
      // ".." drops the last component but keeps the root: "C:\a\b" becomes "C:\a", while "C:\a",
      // whose last backslash is at index 2, becomes "C:\".
      if (cut != std::string::npos && cut > 2) result.resize(cut);
      else if (cut != std::string::npos) result.resize(cut + 1);
    } else if (!part.empty() && part != ".") {
      // A root such as "C:\" already ends in a backslash and must not get a second one.
      if (result.empty() || result.back() != '\\') result += '\\';
      result += part;
    }
    p = *end ? end + 1 : end;
  }
  mem_release(name);
  return mem_copy_text(result.c_str());
}

char* path_backup_name(const char* name) { return path_force_ext(name, "BAK"); }

namespace omf {

// Volatile because Windows runs the console handler on a thread of its own while the tool polls
// the flag.
volatile int tool_break_flag = 0;

namespace {
BOOL WINAPI OnConsoleBreak(DWORD) {
  tool_break_flag = 1;
  // TRUE tells Windows the event is dealt with; otherwise the default handler would end the
  // process before the tool could stop by itself.
  return TRUE;
}
}  // namespace

void InstallBreakHandler() {
  static bool installed = false;
  // Windows would add the handler again at each call, so a success is remembered; after a failure
  // the next call tries once more.
  if (!installed) installed = SetConsoleCtrlHandler(OnConsoleBreak, TRUE) != FALSE;
}

std::string NamePart(const std::string& name) { return path_name_part(name.c_str()); }

std::string ExtPart(const std::string& name) { return path_ext_part(name.c_str()); }

std::string Stem(const std::string& name) {
  const char* part = path_name_part(name.c_str());
  return std::string(part, path_ext_part(part));
}

std::string ForceExt(const std::string& name, const char* ext) {
  if (!ext) return name;
  if (*ext == '.') ++ext;
  return name.substr(0, size_t(path_ext_part(name.c_str()) - name.c_str())) + "." + ext;
}

std::string DefaultExt(const std::string& name, const char* ext) {
  if (*path_ext_part(name.c_str())) return name;
  return name + "." + ext;
}

// Keeps the final separator, so a file name can be appended directly; a bare name gives an empty
// string.
std::string DirPart(const std::string& name) {
  return name.substr(0, size_t(path_name_part(name.c_str()) - name.c_str()));
}

// Tries stem + ext, then stem1, stem2 and so on in the target's own directory, where a later
// ReplaceFile needs no move between volumes. On success the caller owns the open descriptor and
// the file named by `nameOut`; on failure `nameOut` is untouched and errno tells why.
int CreateUniqueBeside(const std::string& target, const std::string& stem, const char* ext,
                       std::string& nameOut) {
  std::string dir = DirPart(target);
  for (int n = 0; n < 10000; ++n) {
    std::string candidate = dir + stem + (n ? std::to_string(n) : std::string()) + ext;
    // _O_EXCL makes the test for an existing file and its creation one step, so two runs cannot
    // end up with the same file.
    int fd = _open(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      nameOut = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Turns the Windows error into an errno value, so that callers can report it like a failure of the
// C library; codes not listed become EIO.
bool ReplaceFile(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: errno = EEXIST; break;
    default: errno = EIO; break;
  }
  return false;
}

// Folds ASCII letters alone, whatever the locale, and compares in lower case, so "_" sorts before
// "A". Bytes are taken as unsigned, which puts those above 7Fh after ASCII.
int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

}  // namespace omf

// The run-time library's assertion: the check's text and where it was made, then the end the
// program set (a broken count means the tool's own memory can no longer be trusted).
namespace {
bool keepFailures = false;
char keptFailure[600];
void (*consistencyEnd)(void) = nullptr;
}  // namespace

void omf_set_consistency_end(void (*end)(void)) { consistencyEnd = end; }

void omf_consistency_failed(const char* check, const char* file, int line) {
  if (keepFailures || !consistencyEnd) {
    // The first failure is the one kept, as later ones may just follow from it. The function then
    // returns, so code behind a failed check has to cope with going on.
    if (!keptFailure[0]) std::snprintf(keptFailure, sizeof keptFailure, "Assertion failed: %s, file %s, line %d", check, file, line);
    return;
  }
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", check, file, line);
  std::fflush(stderr);
  consistencyEnd();
}

// Clears the kept text when switching on and when switching off, so it has to be read before the
// next call.
void omf_keep_consistency_failures(bool keep) {
  keepFailures = keep;
  keptFailure[0] = 0;
}

const char* omf_kept_consistency_failure(void) { return keptFailure; }

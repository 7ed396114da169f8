// Stack traces into "stktrace.log": a walk of the saved frame pointers, each return address named
// from the module's symbol file of the map-symbol format when there is one, else from the ELF
// symbol table of the module's own file.
#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbgutil.h"
#include "str.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return U16(p) | (static_cast<uint32_t>(U16(p + 2)) << 16); }
uint64_t U64(const uint8_t* p) { return U32(p) | (static_cast<uint64_t>(U32(p + 4)) << 32); }

bool ReadAt(HFILE file, long offset, void* buffer, UINT count) {
  if (_llseek(file, offset, 0) != offset) return false;
  return _lread(file, buffer, count) == count;
}

// Demangled form of a decorated name, or the name itself.
std::string Demangle(const char* name) {
  if (name[0] == '_' && name[1] == 'Z') {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (plain && status == 0) {
      std::string s(plain);
      free(plain);
      return s;
    }
    free(plain);
  }
  return name;
}

// Function symbols of one ELF module file, sorted by address.
struct ElfSymbols {
  std::string path;
  bool loaded = false;
  bool relative = false;  // shared objects and position-independent programs: addresses from the load base
  struct Sym {
    uint64_t value;
    uint64_t size;
    std::string name;
  };
  std::vector<Sym> syms;
};

ElfSymbols& Cache() {
  static ElfSymbols* cache = new ElfSymbols;
  return *cache;
}

// Reads the symbol tables of a little-endian 64-bit ELF file through the layer's file functions.
bool LoadElfSymbols(const std::string& winPath, ElfSymbols& out) {
  out = ElfSymbols();
  out.path = winPath;
  FILE* f = fopen(winPath.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> data;
  auto readAt = [&](uint64_t off, size_t n, std::vector<uint8_t>& buf) {
    buf.resize(n);
    if (fseek(f, static_cast<long>(off), SEEK_SET) != 0) return false;
    return fread(buf.data(), 1, n, f) == n;
  };
  std::vector<uint8_t> eh;
  bool ok = readAt(0, 64, eh) && memcmp(eh.data(), "\x7f" "ELF", 4) == 0 && eh[4] == 2 && eh[5] == 1;
  if (ok) {
    out.relative = U16(&eh[16]) == 3;
    uint64_t shoff = U64(&eh[40]);
    uint16_t shentsize = U16(&eh[58]), shnum = U16(&eh[60]);
    std::vector<uint8_t> sh;
    ok = shentsize >= 64 && readAt(shoff, static_cast<size_t>(shentsize) * shnum, sh);
    for (int pass = 0; ok && pass < 2; ++pass) {
      const uint32_t wanted = pass == 0 ? 2 : 11;  // the full table first, then the dynamic one
      for (unsigned i = 0; i < shnum; ++i) {
        const uint8_t* s = &sh[i * shentsize];
        if (U32(s + 4) != wanted) continue;
        uint64_t off = U64(s + 24), size = U64(s + 32), entsize = U64(s + 56);
        uint32_t link = U32(s + 40);
        if (entsize < 24 || link >= shnum || size > (256u << 20)) continue;
        const uint8_t* ls = &sh[link * shentsize];
        std::vector<uint8_t> syms, strs;
        if (!readAt(off, size, syms) || !readAt(U64(ls + 24), U64(ls + 32), strs)) continue;
        for (uint64_t k = 0; k + entsize <= size; k += entsize) {
          const uint8_t* e = &syms[k];
          if ((e[4] & 0xF) != 2) continue;  // functions only
          uint32_t nameOff = U32(e);
          uint64_t value = U64(e + 8), sz = U64(e + 16);
          if (!value || nameOff >= strs.size()) continue;
          const char* nm = reinterpret_cast<const char*>(&strs[nameOff]);
          if (!memchr(nm, 0, strs.size() - nameOff)) continue;
          out.syms.push_back({value, sz, nm});
        }
      }
      if (!out.syms.empty()) break;
    }
  }
  fclose(f);
  out.loaded = ok;
  return ok;
}

// Symbol text for an address of a module, or false.
bool ElfSymbolFor(const std::string& winPath, uintptr_t address, uintptr_t base, std::string& text, bool& haveTable) {
  ElfSymbols& c = Cache();
  if (c.path != winPath) LoadElfSymbols(winPath, c);
  haveTable = c.loaded && !c.syms.empty();
  if (!haveTable) return false;
  uint64_t a = c.relative ? address - base : address;
  const ElfSymbols::Sym* best = nullptr;
  for (const auto& s : c.syms) {
    if (s.value <= a && (!best || s.value > best->value)) best = &s;
  }
  if (!best) return false;
  uint64_t delta = a - best->value;
  if (best->size ? delta >= best->size : delta > 0x1000) return false;
  char tail[32];
  snprintf(tail, sizeof tail, " + 0x%04llx", static_cast<unsigned long long>(delta));
  text = Demangle(best->name.c_str()) + tail;
  return true;
}

void TraceLine(FILE* out, const char* line) {
  fputs(line, out);
  fputc('\n', out);
  fflush(out);
}

__attribute__((noinline)) void WalkFrames(FILE* out) {
  void** fp = static_cast<void**>(__builtin_frame_address(0));
  for (int n = 0; n < 41 && fp; ++n) {
    if (IsBadReadPtr(fp, 2 * sizeof(void*))) break;
    void** next = static_cast<void**>(fp[0]);
    uintptr_t ra = reinterpret_cast<uintptr_t>(fp[1]);
    if (!ra) break;
    const unsigned segment = 0;
    char line[1024];
    HMODULE module = nullptr;
    char fileName[MAX_PATH] = "";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(ra - 1), &module) &&
        GetModuleFileNameA(module, fileName, sizeof fileName) > 0) {
      const char* leaf = fileName;
      for (const char* p = fileName; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') leaf = p + 1;
      std::string modName(leaf, strcspn(leaf, "."));
      Dl_info info{};
      uintptr_t base = dladdr(reinterpret_cast<void*>(ra - 1), &info) ? reinterpret_cast<uintptr_t>(info.dli_fbase) : 0;
      // A symbol file of the map-symbol format beside the module wins; the ELF table is the
      // native source otherwise.
      std::string symText;
      bool haveSource = false, found = false;
      OFSTRUCT ofs;
      HFILE sym = OpenFile((modName + ".SYM").c_str(), &ofs, OF_READ | OF_SHARE_DENY_WRITE);
      if (sym != HFILE_ERROR) {
        haveSource = true;
        char buf[300];
        if (LookupSymFile(sym, segment, static_cast<uint32_t>(ra), buf, sizeof buf)) {
          symText = buf;
          found = true;
        }
        _lclose(sym);
      } else {
        // Return addresses point after the call; the byte before names the calling function.
        found = ElfSymbolFor(fileName, ra - 1, base, symText, haveSource);
        if (found) {
          // Report the offset of the return address itself.
          size_t plus = symText.rfind(" + 0x");
          if (plus != std::string::npos) {
            unsigned long long d = strtoull(symText.c_str() + plus + 5, nullptr, 16) + 1;
            char tail[32];
            snprintf(tail, sizeof tail, " + 0x%04llx", d);
            symText = symText.substr(0, plus) + tail;
          }
        }
      }
      if (found)
        snprintf(line, sizeof line, "%-9s %s", (modName + ":").c_str(), symText.c_str());
      else if (haveSource)
        snprintf(line, sizeof line, "%-9s %x:%04lx", (modName + ":").c_str(), segment, static_cast<unsigned long>(ra));
      else
        snprintf(line, sizeof line, "%-9s %x:%04lx", modName.c_str(), segment, static_cast<unsigned long>(ra));
    } else {
      snprintf(line, sizeof line, "UNKNOWN   %x:%04lx", segment, static_cast<unsigned long>(ra));
    }
    TraceLine(out, line);
    if (next <= fp) break;  // frames only go up the stack
    fp = next;
  }
}

}  // namespace

bool LookupSymFile(HFILE file, unsigned segment, uint32_t offset, char* out, size_t outSize) {
  uint8_t h[16];
  if (!ReadAt(file, 0, h, sizeof h)) return false;
  uint8_t word[2];
  ReadAt(file, static_cast<long>(U16(h)) * 16, word, 2);  // the next map: read, not used
  if (U16(h + 4) > 255 || U16(h + 10) > 255) return false;
  unsigned segCount = U16(h + 10);
  long segPos = static_cast<long>(U16(h + 12)) * 16;
  uint8_t sd[22];
  bool found = false;
  for (unsigned i = 0; i < segCount; ++i) {
    if (!ReadAt(file, segPos, sd, sizeof sd)) return false;
    if (U16(sd + 6) == segment) {
      found = true;
      break;
    }
    segPos = static_cast<long>(U16(sd)) * 16;
  }
  if (!found) return false;
  unsigned symCount = U16(sd + 2);
  if (symCount == 0) return false;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, symCount * 2u);
  if (!block) return false;
  uint8_t* table = static_cast<uint8_t*>(GlobalLock(block));
  bool ok = table && ReadAt(file, segPos + U16(sd + 4), table, symCount * 2u);
  long candidate = -1;
  unsigned candValue = 0;
  for (unsigned i = 0; ok && i < symCount; ++i) {
    long rec = segPos + U16(table + 2 * i);
    uint8_t v[2];
    if (!ReadAt(file, rec, v, 2)) break;
    if (U16(v) > offset) break;
    candidate = rec;
    candValue = U16(v);
  }
  GlobalUnlock(block);
  GlobalFree(block);
  if (!ok || candidate < 0) return false;
  uint8_t len;
  if (!ReadAt(file, candidate + 2, &len, 1)) return false;
  char name[256];
  if (_lread(file, name, len) != len) return false;
  name[len] = 0;
  if (offset - candValue > 0x1000) return false;
  // FIXME: names decorated by the Windows compilers ('?' first) are shown as stored; the host's
  // demangler only knows its own scheme.
  snprintf(out, outSize, "%s + 0x%04x", Demangle(name).c_str(), static_cast<unsigned>(offset - candValue));
  return true;
}

void WriteStackTrace(const char* title) {
  // The trace goes to the user's own log folder, where no other user can plant a link under the
  // name for it to be written through.
  char path[MAX_PATH];
  if (!UserLogPath("stktrace.log", path, sizeof path)) return;
  FILE* out = fopen(path, "a");
  if (!out) return;
  if (title)
    fprintf(out, "%s\n", title);
  else
    fputs("Stack trace:\n", out);
  fflush(out);
  WalkFrames(out);
  fputs("---------------\n", out);
  fclose(out);
}

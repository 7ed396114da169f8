// The kit's program under the emulator back end; addresses come from the linker's map file.
#include "kit_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace w32dbg {
namespace {

#ifdef PF_W32DBG_KIT_DIR
// Runs the built kit program hello.exe and learns its addresses from two files. load() takes
// symbol addresses from the linker's map, and the image end and the entry byte from the
// executable's own headers, so that no address is fixed in the tests. MakeEmulatorKit calls load()
// before it hands the object out; both launch methods rely on the path that load() stored in exe_.
class EmulatorKit : public Kit {
 public:
  bool load() {
    std::string dir = PF_W32DBG_KIT_DIR;
    exe_ = dir + "/hello.exe";
    std::ifstream map(dir + "/hello.map");
    if (!map) return false;
    std::string line;
    while (std::getline(map, line)) {
      std::istringstream in(line);
      std::string segoff, sym, addr;
      // A symbol line has three fields: section and offset in 13 characters with the colon fifth,
      // the symbol, and a 16-digit address. The digit check keeps stoul from throwing on other
      // lines of that shape.
      if (!(in >> segoff >> sym >> addr) || segoff.size() != 13 || segoff[4] != ':' || addr.size() != 16 ||
          addr.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        continue;
      TADDR a = TADDR(std::stoul(addr, nullptr, 16));
      if (sym == "_start") info.entry = a;
      if (sym == "_marked") info.marked = a;
      if (sym == "_g_watched") info.watched = a;
      // The linker's names carry a leading underscore, and a stdcall function also the bytes of
      // its arguments: one 4-byte parameter gives @4.
      if (sym == "_worker@4") info.worker = a;
    }
    std::ifstream f(exe_, std::ios::binary);
    std::vector<char> img((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
      DWORD v = 0;
      memcpy(&v, img.data() + at, 4);
      return v;
    };
    // A file that could not be opened leaves img empty and is refused here, before u32 reads the
    // header.
    if (img.size() < 0x200) return false;
    DWORD pe = u32(0x3C);
    DWORD base = u32(pe + 0x18 + 28);
    info.imageEnd = base + u32(pe + 0x18 + 56);
    // The byte at the entry, from the section that holds it.
    unsigned nsec = BYTE(img[pe + 6]) | BYTE(img[pe + 7]) << 8;
    unsigned optSize = BYTE(img[pe + 0x14]) | BYTE(img[pe + 0x15]) << 8;
    size_t sec = pe + 0x18 + optSize;
    DWORD rva = info.entry - base;
    for (unsigned i = 0; i < nsec; ++i, sec += 40) {
      // Maps the entry from memory to file: with base 0x400000, entry 0x401010 is RVA 0x1010; in a
      // section at 0x1000 stored from offset 0x400 its byte is at 0x410.
      DWORD va = u32(sec + 12), raw = u32(sec + 16), off = u32(sec + 20);
      if (rva >= va && rva < va + raw) info.entryByte = BYTE(img[off + rva - va]);
    }
    info.dllName = "kitdll.dll";
    // A symbol that the map did not list is still 0 and fails the load.
    return info.entry && info.marked && info.watched && info.worker;
  }
  bool launch(const std::string& scenario, PROCESS_INFORMATION& pi) override {
    std::string cmd = "hello.exe " + scenario;
    return w32dbg::CreateProcessA(exe_.c_str(), cmd.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                                  nullptr, nullptr, nullptr, &pi);
  }
  bool launchWithEnvironment(const std::string& scenario, const char* env, PROCESS_INFORMATION& pi) override {
    std::string cmd = "hello.exe " + scenario;
    return w32dbg::CreateProcessA(exe_.c_str(), cmd.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                                  const_cast<char*>(env), nullptr, nullptr, &pi);
  }

 private:
  std::string exe_;
};
#endif

}  // namespace

// The emulator must be on the search path (or named by PF_QEMU_I386).
static bool EmulatorInstalled() {
  const char* named = getenv("PF_QEMU_I386");
  // A named emulator decides alone: when it cannot be executed, PATH is not tried.
  if (named && *named) return access(named, X_OK) == 0;
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/qemu-i386";
    if (access(candidate.c_str(), X_OK) == 0) return true;
    // After the last entry end equals the size, so start becomes size + 1 and the loop ends.
    start = end + 1;
  }
  return false;
}

std::unique_ptr<Kit> MakeEmulatorKit() {
#ifdef PF_W32DBG_KIT_DIR
  if (!EmulatorInstalled()) {
    fprintf(stderr, "qemu-i386 is not installed (Debian package qemu-user): emulator tests skipped\n");
    return nullptr;
  }
  auto kit = std::make_unique<EmulatorKit>();
  if (kit->load()) return kit;
#endif
  return nullptr;
}

}  // namespace w32dbg

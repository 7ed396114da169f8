// Platform kinds, network libraries and the drive-mapping list (see netlib.h).
#include "netlib.h"

#include <cstring>
#include <mutex>

#include "pf/netconn.h"

namespace netlib {
namespace {

// Finds out which Windows it runs on and then reaches network drives and shares through whatever
// that platform offers. PlatformKind's number is meant for NetworkLibraries::Load, which decides
// the route of the later calls: kinds 1 and 2 use the system's own functions, other kinds use
// pointers taken from thunk libraries. Results from the 16-bit connection functions pass through
// Translate16, so callers see Win32 codes on either route. Before Load, connection calls answer 50
// and ShareList is empty. The only state shared between objects is the cached workgroups answer,
// guarded by this lock.
std::mutex g_kindLock;
int g_wfw = -1;  // the Windows-for-Workgroups answer, once asked

bool AskWorkgroups() {
  // The lock is held across the load and the probe, so threads arriving together wait for one
  // answer instead of each asking. A failed load is stored as 0 too, which keeps the message box
  // from coming back.
  std::lock_guard<std::mutex> g(g_kindLock);
  if (g_wfw < 0) {
    HMODULE m = LoadLibraryA("lanprobe.DLL");
    if (!m) {
      MessageBoxA(nullptr, "LoadLibrary of lanprobe failed", "", MB_OK);
      g_wfw = 0;
    } else {
      auto probe = reinterpret_cast<DWORD(WINAPI*)()>(GetProcAddress(m, "_isWindowsForWorkgroups"));
      // The answer must be taken before FreeLibrary, since probe points into the library's code.
      g_wfw = probe && probe() ? 1 : 0;
      FreeLibrary(m);
    }
  }
  return g_wfw == 1;
}

}  // namespace

int PlatformKind() {
  DWORD v = GetVersion();
  // GetVersion sets the top bit on systems other than NT; the low byte holds the major version and
  // the next byte the minor one. Thus 3.95 and 4.x give kind 2, and only 3.10 needs the workgroups
  // probe.
  if (!(v & 0x80000000u)) return 1;
  int major = LOBYTE(LOWORD(v)), minor = HIBYTE(LOWORD(v));
  if (major == 4 || (major == 3 && minor >= 95)) return 2;
  if (major == 3 && minor == 10) return AskWorkgroups() ? 4 : 3;
  return 0;
}

void ForgetPlatformKindForTests() {
  std::lock_guard<std::mutex> g(g_kindLock);
  g_wfw = -1;
}

int NetworkLevel(int kind) {
  switch (kind) {
    case 1: case 2: case 4: return 2;
    case 3: return 1;
    default: return 0;
  }
}

DWORD Translate16(DWORD r) {
  static const DWORD table[][2] = {{0, 0},     {1, 50},    {2, 59},    {3, 234},   {4, 487},   {5, 87},
                                   {6, 86},    {7, 5},     {8, 170},   {9, 59},    {10, 2202}, {11, 8},
                                   {12, 1223}, {48, 2250}, {49, 2401}, {50, 67},   {51, 1200}, {52, 85},
                                   {53, 31},   {54, 1201}};
  // A code outside the table comes back unchanged, as 13 does. Translate a result once only: 1
  // becomes 50, and 50 passed in again would become 67.
  for (const auto& e : table)
    if (e[0] == r) return e[1];
  return r;
}

// The function pointers lead into these libraries, so they stay loaded for the object's whole
// life. Kinds 1 and 2 leave both handles null.
NetworkLibraries::~NetworkLibraries() {
  if (mount_) FreeLibrary(mount_);
  if (peer_) FreeLibrary(peer_);
}

bool NetworkLibraries::Load(int kind, std::string& reason) {
  kind_ = kind;
  if (kind == 1 || kind == 2) return true;  // the connection and share functions are the platform's own
  mount_ = LoadLibraryA("mountthunk.DLL");
  if (mount_) {
    addNew_ = reinterpret_cast<decltype(addNew_)>(GetProcAddress(mount_, "_WNetAddConnectionNew"));
    cancelNew_ = reinterpret_cast<decltype(cancelNew_)>(GetProcAddress(mount_, "_WNetCancelConnectionNew"));
    getNew_ = reinterpret_cast<decltype(getNew_)>(GetProcAddress(mount_, "_WNetGetConnectionNew"));
  }
  // The three connection functions are required together, and reason is written only here. A
  // library that loaded but lacks one of them is still released by the destructor.
  if (!addNew_ || !cancelNew_ || !getNew_) {
    reason = "Unable to Load network connection Dlls (mountthunk, mount16).";
    return false;
  }
  // The share library is optional: without it Load still succeeds, HasShareLibrary answers false
  // and ShareList returns nothing.
  peer_ = LoadLibraryA("peerthunk.DLL");
  if (peer_) {
    getShareName_ = reinterpret_cast<decltype(getShareName_)>(GetProcAddress(peer_, "WNetGetShareName"));
    shareEnum_ = reinterpret_cast<decltype(shareEnum_)>(GetProcAddress(peer_, "WFWShareEnum"));
  }
  return true;
}

DWORD NetworkLibraries::Connect(const std::string& networkIn, const std::string& password, const std::string& local) {
  std::string network = networkIn;
  // A device-style colon is dropped from names that start with two backslashes, so "\\SRV\INC:"
  // connects as "\\SRV\INC". The change is made on a copy, which must outlive the calls that take
  // its pointer.
  if (network.size() > 2 && network[0] == '\\' && network[1] == '\\' && network.back() == ':') network.pop_back();
  if (kind_ == 1 || kind_ == 2) {
    NETRESOURCEA r{};
    r.dwScope = RESOURCE_GLOBALNET;
    r.dwType = RESOURCETYPE_ANY;
    r.dwUsage = RESOURCEUSAGE_CONTAINER;
    r.lpLocalName = const_cast<char*>(local.c_str());
    r.lpRemoteName = const_cast<char*>(network.c_str());
    // A null password asks Windows for the current user's default one, whereas an empty string
    // would mean none. Flags of 0 leave the connection out of the user's remembered ones.
    return WNetAddConnection2A(&r, password.empty() ? nullptr : password.c_str(), nullptr, 0);
  }
  if (!addNew_) return 50;
  DWORD r = addNew_(network.c_str(), password.c_str(), local.c_str());
  // The test is on the raw 16-bit code, before Translate16 turns 2 into 59. The second try
  // replaces the first result.
  if (r == 2 && network.size() > 2 && network[0] == '\\' && network[1] == '\\') {
    // Once more in the server, volume and path form.
    std::string nw = network.substr(2);
    size_t first = nw.find('\\');
    size_t second = first == std::string::npos ? std::string::npos : nw.find('\\', first + 1);
    // "\\srv\vol\dir\sub" has become "srv\vol\dir\sub" and now turns into "srv\vol:dir\sub". A
    // name without a second backslash is tried with its leading pair removed and no colon.
    if (second != std::string::npos) nw[second] = ':';
    r = addNew_(nw.c_str(), password.c_str(), local.c_str());
  }
  return Translate16(r);
}

DWORD NetworkLibraries::Cancel(const std::string& name, bool force) {
  if (kind_ == 1 || kind_ == 2) return WNetCancelConnection2A(name.c_str(), 0, force);
  if (!cancelNew_) return 50;
  return Translate16(cancelNew_(name.c_str(), force));
}

DWORD NetworkLibraries::GetConnection(const std::string& local, std::string& network) {
  char buf[513] = {};
  DWORD size = sizeof buf;
  DWORD r;
  if (kind_ == 1 || kind_ == 2) {
    // The system function takes a bare device name, so "F:\src" is cut to "F:".
    r = WNetGetConnectionA(local.substr(0, 2).c_str(), buf, &size);
  } else {
    if (!getNew_) return 50;
    r = Translate16(getNew_(local.c_str(), buf, &size));
  }
  buf[sizeof buf - 1] = 0;
  // On failure the caller's string keeps its old content.
  if (r == 0) network = buf;
  return r;
}

std::vector<MappingItem> NetworkLibraries::DriveList() {
  std::vector<MappingItem> out;
  for (char l = 'C'; l <= 'Z'; ++l) {
    char root[4] = {l, ':', '\\', 0};
    // GetDriveTypeA wants the root with its trailing backslash. The scan starts at C:, so
    // connections on A: or B: are not listed.
    if (GetDriveTypeA(root) != DRIVE_REMOTE) continue;
    std::string network;
    if (GetConnection(root, network) == 0) out.push_back({root, network});
  }
  return out;
}

std::vector<MappingItem> NetworkLibraries::ShareList() {
  std::vector<MappingItem> out;
  if (kind_ == 1 || kind_ == 2) {
    char name[64] = {};
    DWORD size = sizeof name;
    GetComputerNameA(name, &size);
    std::string root = std::string("\\\\") + name;
    NETRESOURCEA under{};
    under.lpRemoteName = const_cast<char*>(root.c_str());
    HANDLE h = nullptr;
    if (WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &under, &h) != NO_ERROR) return out;
    std::vector<char> buf(16384);
    for (;;) {
      // Both values are overwritten by the call and must be set afresh each round; the count asks
      // for as many entries as fit.
      DWORD count = 0xFFFFFFFFu, bytes = static_cast<DWORD>(buf.size());
      DWORD r = WNetEnumResourceA(h, &count, buf.data(), &bytes);
      if (r == ERROR_MORE_DATA) {
        // The buffer was too small for even one entry, so it grows and the same position is asked
        // for again.
        buf.resize(buf.size() + 16384);
        continue;
      }
      if (r != NO_ERROR) break;
      auto* res = reinterpret_cast<NETRESOURCEA*>(buf.data());
      for (DWORD i = 0; i < count; ++i) {
        if (!res[i].lpRemoteName) continue;
        std::string remote = res[i].lpRemoteName;
        // "\\BUILDBOX\PUB" gives "PUB"; without a backslash, npos + 1 wraps to 0 and the whole
        // name is kept.
        std::string share = remote.substr(remote.find_last_of('\\') + 1);
        std::string path;
        if (kind_ == 1) {
          std::vector<WCHAR> wide(share.size() + 1, 0);
          MultiByteToWideChar(CP_ACP, 0, share.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
          LPBYTE info = nullptr;
          if (NetShareGetInfo(nullptr, wide.data(), 2, &info) == NERR_Success && info) {
            const WCHAR* p = reinterpret_cast<SHARE_INFO_2*>(info)->shi2_path;
            char narrow[MAX_PATH] = {};
            WideCharToMultiByte(CP_ACP, 0, p, -1, narrow, sizeof narrow, nullptr, nullptr);
            path = narrow;
            // The system allocated this block and p points into it, so it is freed only after the
            // path has been copied.
            NetApiBufferFree(info);
          }
        } else {
          std::vector<char> info(4096);
          unsigned short avail = 0;
          if (NetShareGetInfo50(nullptr, share.c_str(), 50, info.data(), 4096, &avail) == NERR_Success)
            path = reinterpret_cast<share_info_50*>(info.data())->shi50_path;
        }
        // Shares whose details could not be read, or that have no directory, are left out.
        if (!path.empty()) out.push_back({path, remote});
      }
    }
    WNetCloseEnum(h);
    return out;
  }
  if (!getShareName_ || !shareEnum_) return out;
  std::vector<uint8_t> buf(384);
  DWORD r;
  // The size doubles from 384 up to 49152, the last value tried, since another doubling would not
  // fit the 16-bit size. If 234 remains even then, the list is empty.
  while ((r = shareEnum_(0, buf.data(), static_cast<WORD>(buf.size()))) == 234 && buf.size() < 0x8000)
    buf.resize(buf.size() * 2);
  if (r != 0) return out;
  // Entries are 24 bytes each and a zero first byte ends the list. Byte 13 marks an entry to skip,
  // and bytes 14 and 15 hold the path's offset in the buffer, low byte first.
  for (size_t at = 0; at + 24 <= buf.size() && buf[at] != 0; at += 24) {
    if (buf[at + 13] != 0) continue;
    size_t off = buf[at + 14] | (buf[at + 15] << 8);
    // The offset comes from the 16-bit side, so it must lie in the buffer and have a terminator
    // after it; otherwise building the string would read past the end.
    if (off >= buf.size() || !std::memchr(buf.data() + off, 0, buf.size() - off)) continue;
    std::string path(reinterpret_cast<char*>(buf.data() + off));
    char share[260] = {};
    if (getShareName_(path.c_str(), share, sizeof share) == 0) {
      share[sizeof share - 1] = 0;
      out.push_back({path, share});
    }
  }
  return out;
}

}  // namespace netlib

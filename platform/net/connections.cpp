// Network connections over the drive and connection tables, the share table of this computer, the
// enumeration of both, and universal thunks for registered dispatchers (see pf/netconn.h).
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pf/netconn.h"
#include "pfi/config.h"
#include "pfi/paths.h"

namespace pf::net {
namespace {

// The unsigned char cast matters: toupper on a negative char is undefined. Server, share and
// computer names are compared only after passing through here, so a name spelled in any case finds
// the same entry.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Slashes(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// "\\server\share" (an optional trailing backslash) into its two parts.
bool ParseUnc(const char* text, std::string& server, std::string& share) {
  // Works on a copy with forward slashes turned round and every trailing backslash dropped.
  // "\\SRV\SRC\" becomes "\\SRV\SRC": the separator is found at 5, so the server is the 3
  // characters from 2 and the share starts at 6. The shortest name that passes is "\\S\A", 5
  // characters.
  if (!text) return false;
  std::string t = Slashes(text);
  while (t.size() > 2 && t.back() == '\\') t.pop_back();
  if (t.size() < 5 || t[0] != '\\' || t[1] != '\\') return false;
  size_t sep = t.find('\\', 2);
  if (sep == std::string::npos || sep == 2 || sep + 1 >= t.size()) return false;
  share = t.substr(sep + 1);
  // A further backslash means a path below the share, such as "\\SRV\SRC\deeper", which is not a
  // connection name. By now the share output has been written, so callers must use the outputs
  // only after a true result.
  if (share.find('\\') != std::string::npos) return false;
  server = t.substr(2, sep - 2);
  return true;
}

// "X:" (nothing after the colon but an optional backslash) into its letter, else 0.
char DriveLetter(const char* local) {
  // The tests run left to right, so an empty string stops at its terminator and local[1] is never
  // read past the end.
  if (!local || !isalpha(static_cast<unsigned char>(local[0])) || local[1] != ':') return 0;
  if (local[2] && !((local[2] == '\\' || local[2] == '/') && !local[3])) return 0;
  return static_cast<char>(toupper(static_cast<unsigned char>(local[0])));
}

std::string ComputerName() {
  // The buffer starts zeroed, so if the call fails without writing to it the name comes back
  // empty.
  char name[64] = {};
  DWORD size = sizeof name;
  GetComputerNameA(name, &size);
  return name;
}

struct Share {
  std::string name, path, remark;
};

// PF_NET_SHARES: "NAME=C:\path|remark;..."
std::vector<Share> Shares() {
  std::vector<Share> out;
  std::string list = pf::Setting("PF_NET_SHARES");
  size_t pos = 0;
  // The bound is inclusive so that the last item, which has no semicolon after it, is handled like
  // the rest: its end is list.size(), and pos then becomes size + 1 and ends the loop. An empty
  // setting gives one empty item, which is skipped for want of an equals sign.
  while (pos <= list.size()) {
    size_t end = list.find(';', pos);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(pos, end - pos);
    size_t eq = item.find('=');
    // Items without an equals sign or with nothing before it are dropped silently. Without a bar
    // the substr below takes the whole rest as the path, and the remark stays empty.
    if (eq != std::string::npos && eq > 0) {
      Share s;
      s.name = item.substr(0, eq);
      std::string rest = item.substr(eq + 1);
      size_t bar = rest.find('|');
      s.path = rest.substr(0, bar);
      if (bar != std::string::npos) s.remark = rest.substr(bar + 1);
      out.push_back(s);
    }
    pos = end + 1;
  }
  return out;
}

// The result points into the caller's vector, so that vector must outlive it. Of two shares whose
// names differ only in case the first one listed wins.
const Share* FindShare(const std::vector<Share>& all, const std::string& name) {
  for (const auto& s : all)
    if (Upper(s.name) == Upper(name)) return &s;
  return nullptr;
}

// Takes the name with or without its leading backslashes. An empty name means the local computer,
// which is how a null server argument reaches the share functions.
bool IsThisComputer(std::string server) {
  while (!server.empty() && server[0] == '\\') server.erase(0, 1);
  return server.empty() || Upper(server) == Upper(ComputerName());
}

// The process-wide tables behind the exported functions. The lock guards all of them; the
// functions hold it while they look up or change an entry. The drive table is not here but behind
// the pf:: drive functions.
struct State {
  std::mutex lock;
  std::map<std::string, DWORD> refusals;  // upper-case "\\SERVER\SHARE" -> error
  std::map<DWORD, std::vector<NETRESOURCEA>> enums;
  // Each enumeration is a flat list of pairs: entry i has its local name at 2*i and its remote
  // name at 2*i + 1.
  std::map<DWORD, std::vector<std::string>> enumTexts;
  // Counts entries already handed out, not strings, so it runs to half the size of the matching
  // enumTexts list.
  std::map<DWORD, size_t> enumPos;
  DWORD nextEnum = 1;
  std::map<std::string, UT32PROC> dispatchers;  // lower-case "dll|proc"
  // Holds at most one registration for a module handle; UTRegister refuses a second until
  // UTUnRegister removes the first.
  std::map<HANDLE, std::string> registered;
  std::map<DWORD, const void*> pins;
  DWORD nextPin = 0x10000;
};

State& S() {
  // Built on first use, and the language makes that initialisation safe when several threads
  // arrive together.
  static State s;
  return s;
}

// Reduces a path to its last component in lower case, so "C:\WIN\SYSTEM\MOUNT16.DLL" and
// "mount16.dll" give the same dispatcher key. Null gives an empty string.
std::string BaseLower(const char* path) {
  std::string p = path ? Slashes(path) : std::string();
  size_t b = p.find_last_of("\\:");
  if (b != std::string::npos) p = p.substr(b + 1);
  for (char& c : p) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return p;
}

std::vector<WCHAR> Wide(const std::string& s) {
  std::vector<WCHAR> w(s.size() + 1, 0);
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
  // The -1 length makes the count include the terminator, so the vector's size is text plus
  // terminator, and NetShareGetInfo relies on that when it sizes its block. A failed conversion
  // leaves a single zero, an empty string.
  w.resize(n > 0 ? n : 1);
  w.back() = 0;
  return w;
}

std::string Narrow(const WCHAR* w) {
  if (!w) return std::string();
  // The first call only measures, terminator included; the second fills the string, which is then
  // cut at the terminator so that size() is the text length.
  int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n : 1, '\0');
  WideCharToMultiByte(CP_ACP, 0, w, -1, s.data(), static_cast<int>(s.size()), nullptr, nullptr);
  s.resize(strlen(s.c_str()));
  return s;
}

// Handles are ids moved up by a fixed base, so the first enumeration, id 1, gets 0x4E450001.
// EnumId takes the base off again; nothing is ever dereferenced, and a foreign handle simply
// yields an id that the maps do not hold.
HANDLE EnumHandle(DWORD id) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x4E450000u + id)); }
DWORD EnumId(HANDLE h) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(h)) - 0x4E450000u; }

}  // namespace
}  // namespace pf::net


extern "C" {

DWORD WINAPI WNetAddConnection2A(LPNETRESOURCEA res, LPCSTR, LPCSTR, DWORD) {
  // The password and the user name are never read: the layer's connections carry no credentials.
  if (!res) return ERROR_INVALID_PARAMETER;
  std::string server, share;
  if (!pf::net::ParseUnc(res->lpRemoteName, server, share)) return ERROR_BAD_NET_NAME;
  std::string unc = "\\\\" + server + "\\" + share;
  {
    // Refusals come before the folder lookup, so a refusal can be set for a share that has no
    // folder and still answers its own code. The braces release the lock before the drive table is
    // touched.
    pf::net::State& s = pf::net::S();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.refusals.find(pf::net::Upper(unc));
    if (it != s.refusals.end()) return it->second;
  }
  if (pf::ConnectionFolder(server, share).empty()) return ERROR_BAD_NET_NAME;
  // Without a local name the call only confirms that the share can be reached; nothing is
  // recorded, so there is nothing to cancel later.
  if (!res->lpLocalName || !res->lpLocalName[0]) return NO_ERROR;
  char letter = pf::net::DriveLetter(res->lpLocalName);
  if (!letter) return ERROR_BAD_DEVICE;
  // A letter is taken whether it is a local drive or already connected, even to the same share.
  if (!pf::DriveFolder(letter).empty() || !pf::DriveRemoteName(letter).empty()) return ERROR_ALREADY_ASSIGNED;
  // The rebuilt name is stored rather than the caller's text, so WNetGetConnectionA later answers
  // it without a trailing backslash or forward slashes.
  pf::SetRemoteDrive(letter, unc);
  return NO_ERROR;
}

DWORD WINAPI WNetCancelConnection2A(LPCSTR name, DWORD, BOOL) {
  if (!name) return ERROR_NOT_CONNECTED;
  if (char letter = pf::net::DriveLetter(name)) {
    // A local drive has a folder but no remote name; this check keeps a cancel from removing it.
    if (pf::DriveRemoteName(letter).empty()) return ERROR_NOT_CONNECTED;
    pf::SetDrive(letter, std::string());
    return NO_ERROR;
  }
  std::string server, share;
  if (!pf::net::ParseUnc(name, server, share)) return ERROR_NOT_CONNECTED;
  // A share name disconnects every letter connected to it. The wanted name begins with two
  // backslashes, so letters with no remote name, which give an empty string, cannot match.
  std::string want = pf::net::Upper("\\\\" + server + "\\" + share);
  bool any = false;
  for (char l = 'A'; l <= 'Z'; ++l) {
    if (pf::net::Upper(pf::DriveRemoteName(l)) == want) {
      pf::SetDrive(l, std::string());
      any = true;
    }
  }
  return any ? NO_ERROR : ERROR_NOT_CONNECTED;
}

DWORD WINAPI WNetGetConnectionA(LPCSTR local, LPSTR remote, LPDWORD length) {
  char letter = pf::net::DriveLetter(local);
  if (!letter) return ERROR_BAD_DEVICE;
  if (!length) return ERROR_INVALID_PARAMETER;
  std::string name = pf::DriveRemoteName(letter);
  if (name.empty()) return ERROR_NOT_CONNECTED;
  // Lengths include the terminator: "\\SRV\SRC" has 9 characters and needs 10. A null buffer is a
  // way to ask for the size.
  if (!remote || *length < name.size() + 1) {
    *length = static_cast<DWORD>(name.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(remote, name.c_str(), name.size() + 1);
  return NO_ERROR;
}

DWORD WINAPI WNetOpenEnumA(DWORD scope, DWORD type, DWORD, LPNETRESOURCEA res, LPHANDLE handle) {
  if (!handle) return ERROR_INVALID_PARAMETER;
  if (type != RESOURCETYPE_ANY && type != RESOURCETYPE_DISK) {
    *handle = nullptr;
    return ERROR_INVALID_PARAMETER;
  }
  // The list is taken once, at opening, so connections made or cancelled later do not show in an
  // enumeration already open.
  std::vector<std::string> texts;  // local, remote per entry
  if (scope == RESOURCE_CONNECTED) {
    for (char l = 'A'; l <= 'Z'; ++l) {
      std::string r = pf::DriveRemoteName(l);
      if (!r.empty()) {
        texts.push_back(std::string(1, l) + ":");
        texts.push_back(r);
      }
    }
  } else if (scope == RESOURCE_GLOBALNET) {
    // Only this computer's own shares can be listed: there is no network to browse.
    std::string server = res && res->lpRemoteName ? pf::net::Slashes(res->lpRemoteName) : std::string();
    // Accepts a bare "\\NAME" only, with no further backslash. Any other root still opens, but as
    // an empty enumeration, as does RESOURCE_REMEMBERED.
    if (server.size() > 2 && server[0] == '\\' && server[1] == '\\' && server.find('\\', 2) == std::string::npos &&
        pf::net::IsThisComputer(server)) {
      for (const auto& sh : pf::net::Shares()) {
        texts.push_back(std::string());
        texts.push_back(server + "\\" + sh.name);
      }
    }
  } else if (scope != RESOURCE_REMEMBERED) {
    *handle = nullptr;
    return ERROR_INVALID_PARAMETER;
  }
  pf::net::State& s = pf::net::S();
  std::lock_guard<std::mutex> g(s.lock);
  DWORD id = s.nextEnum++;
  s.enumTexts[id] = texts;
  s.enumPos[id] = 0;
  *handle = pf::net::EnumHandle(id);
  return NO_ERROR;
}

DWORD WINAPI WNetEnumResourceA(HANDLE h, LPDWORD count, LPVOID buffer, LPDWORD size) {
  if (!count || !size) return ERROR_INVALID_PARAMETER;
  pf::net::State& s = pf::net::S();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.enumTexts.find(pf::net::EnumId(h));
  if (it == s.enumTexts.end()) return ERROR_INVALID_HANDLE;
  const auto& texts = it->second;
  // A reference, so that advancing pos at the end moves the stored position for the next call.
  size_t& pos = s.enumPos[pf::net::EnumId(h)];
  size_t total = texts.size() / 2;
  if (pos >= total) {
    *count = 0;
    return ERROR_NO_MORE_ITEMS;
  }
  // A count of 0xFFFFFFFF asks for as many entries as the buffer holds; other counts are capped by
  // what is left.
  size_t want = *count == 0xFFFFFFFFu ? total - pos : std::min<size_t>(*count, total - pos);
  // The records first, their strings packed after them.
  size_t fit = 0, bytes = 0;
  for (size_t i = 0; i < want; ++i) {
    const std::string& l = texts[2 * (pos + i)];
    const std::string& r = texts[2 * (pos + i) + 1];
    // The need covers the record and both strings with their terminators. An empty local name
    // still costs its one terminator byte, since the copy loop writes it.
    size_t need = sizeof(NETRESOURCEA) + l.size() + 1 + r.size() + 1;
    if (bytes + need > *size) break;
    bytes += need;
    ++fit;
  }
  // Not even the next entry fits: its exact need goes back through size and the position stays
  // put, so a retry with a larger buffer gets the same entry.
  if (fit == 0) {
    const std::string& l = texts[2 * pos];
    const std::string& r = texts[2 * pos + 1];
    *size = static_cast<DWORD>(sizeof(NETRESOURCEA) + l.size() + 1 + r.size() + 1);
    return ERROR_MORE_DATA;
  }
  if (!buffer) return ERROR_INVALID_PARAMETER;
  NETRESOURCEA* recs = static_cast<NETRESOURCEA*>(buffer);
  // The strings start right after the records really returned, so this must use fit and not want.
  // The pointers set below lead into the caller's buffer and last only as long as its contents.
  char* str = static_cast<char*>(buffer) + fit * sizeof(NETRESOURCEA);
  for (size_t i = 0; i < fit; ++i) {
    const std::string& l = texts[2 * (pos + i)];
    const std::string& r = texts[2 * (pos + i) + 1];
    NETRESOURCEA& n = recs[i];
    std::memset(&n, 0, sizeof n);
    n.dwType = RESOURCETYPE_DISK;
    n.dwDisplayType = RESOURCEDISPLAYTYPE_SHARE;
    n.dwUsage = RESOURCEUSAGE_CONNECTABLE;
    // Only share listings have empty local names, so that alone tells the two scopes apart.
    n.dwScope = l.empty() ? RESOURCE_GLOBALNET : RESOURCE_CONNECTED;
    std::memcpy(str, l.c_str(), l.size() + 1);
    n.lpLocalName = l.empty() ? nullptr : str;
    str += l.size() + 1;
    std::memcpy(str, r.c_str(), r.size() + 1);
    n.lpRemoteName = str;
    str += r.size() + 1;
  }
  pos += fit;
  *count = static_cast<DWORD>(fit);
  return NO_ERROR;
}

DWORD WINAPI WNetCloseEnum(HANDLE h) {
  pf::net::State& s = pf::net::S();
  std::lock_guard<std::mutex> g(s.lock);
  // Both maps are cleared together; a second close of the same handle finds no entry and answers
  // ERROR_INVALID_HANDLE.
  if (!s.enumTexts.erase(pf::net::EnumId(h))) return ERROR_INVALID_HANDLE;
  s.enumPos.erase(pf::net::EnumId(h));
  return NO_ERROR;
}

DWORD WINAPI NetShareGetInfo(WCHAR* servername, WCHAR* netname, DWORD level, LPBYTE* bufptr) {
  if (!bufptr || !netname) return ERROR_INVALID_PARAMETER;
  *bufptr = nullptr;
  // The output pointer has just been nulled, so each failure from here on leaves the caller with
  // nothing to free.
  if (!pf::net::IsThisComputer(pf::net::Narrow(servername))) return ERROR_BAD_NETPATH;
  if (level != 2) return ERROR_INVALID_LEVEL;
  std::vector<pf::net::Share> all = pf::net::Shares();
  const pf::net::Share* sh = pf::net::FindShare(all, pf::net::Narrow(netname));
  if (!sh) return NERR_NetNameNotFound;
  std::vector<WCHAR> name = pf::net::Wide(sh->name), remark = pf::net::Wide(sh->remark), path = pf::net::Wide(sh->path);
  // The three vectors already count their terminators; the extra unit is the empty password string
  // at the end.
  size_t chars = name.size() + remark.size() + path.size() + 1;
  size_t bytes = sizeof(SHARE_INFO_2) + chars * sizeof(WCHAR);
  // One zeroed block holds the structure and its strings, so a single NetApiBufferFree releases
  // everything.
  uint8_t* block = new uint8_t[bytes]();
  SHARE_INFO_2* info = reinterpret_cast<SHARE_INFO_2*>(block);
  WCHAR* w = reinterpret_cast<WCHAR*>(block + sizeof(SHARE_INFO_2));
  // Copies one string to the write position, moves past it and returns where it began.
  auto put = [&](const std::vector<WCHAR>& v) {
    WCHAR* start = w;
    std::memcpy(w, v.data(), v.size() * sizeof(WCHAR));
    w += v.size();
    return start;
  };
  info->shi2_netname = put(name);
  info->shi2_type = STYPE_DISKTREE;
  info->shi2_remark = put(remark);
  info->shi2_permissions = 0;
  info->shi2_max_uses = 0xFFFFFFFFu;
  info->shi2_current_uses = 0;
  info->shi2_path = put(path);
  info->shi2_passwd = w;  // always empty: share passwords are neither kept nor handed out
  *w = 0;
  *bufptr = block;
  return NERR_Success;
}

DWORD WINAPI NetApiBufferFree(LPVOID buffer) {
  // Must match the array new of uint8_t in NetShareGetInfo. Null is harmless, as delete[] ignores
  // it.
  delete[] static_cast<uint8_t*>(buffer);
  return NERR_Success;
}

DWORD WINAPI NetShareGetInfo50(const char* server, const char* netname, short level, char* buffer,
                               unsigned short size, unsigned short* totalAvail) {
  if (!netname) return ERROR_INVALID_PARAMETER;
  if (!pf::net::IsThisComputer(server ? server : "")) return ERROR_BAD_NETPATH;
  if (level != 50) return ERROR_INVALID_LEVEL;
  std::vector<pf::net::Share> all = pf::net::Shares();
  const pf::net::Share* sh = pf::net::FindShare(all, netname);
  // A name too long for the fixed field of this level is reported as not found instead of being
  // cut short.
  if (!sh || sh->name.size() > LM20_NNLEN) return NERR_NetNameNotFound;
  size_t need = sizeof(share_info_50) + sh->remark.size() + 1 + sh->path.size() + 1;
  // Set before the size check so that a caller with too small a buffer learns the need, capped to
  // what 16 bits can hold.
  if (totalAvail) *totalAvail = static_cast<unsigned short>(std::min<size_t>(need, 0xFFFF));
  if (!buffer || size < need) return NERR_BufTooSmall;
  // The zeroing supplies the terminator after the name copied below and leaves the password fields
  // empty.
  std::memset(buffer, 0, need);
  share_info_50* info = reinterpret_cast<share_info_50*>(buffer);
  std::string upper = pf::net::Upper(sh->name);
  std::memcpy(info->shi50_netname, upper.c_str(), upper.size());
  info->shi50_type = STYPE_DISKTREE;
  char* p = buffer + sizeof(share_info_50);
  std::memcpy(p, sh->remark.c_str(), sh->remark.size() + 1);
  info->shi50_remark = p;
  p += sh->remark.size() + 1;
  std::memcpy(p, sh->path.c_str(), sh->path.size() + 1);
  info->shi50_path = p;
  return NERR_Success;
}

BOOL WINAPI UTRegister(HANDLE hModule, LPCSTR dll16, LPCSTR, LPCSTR procName, UT32PROC* thunk, FARPROC, LPVOID) {
  pf::net::State& s = pf::net::S();
  std::lock_guard<std::mutex> g(s.lock);
  std::string key = pf::net::BaseLower(dll16) + "|" + pf::net::BaseLower(procName);
  auto it = s.dispatchers.find(key);
  // The missing dispatcher is reported before a double registration, and thunk is written only on
  // success.
  if (it == s.dispatchers.end() || !thunk) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (s.registered.count(hModule)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  *thunk = it->second;
  s.registered[hModule] = key;
  return TRUE;
}

VOID WINAPI UTUnRegister(HANDLE hModule) {
  pf::net::State& s = pf::net::S();
  std::lock_guard<std::mutex> g(s.lock);
  s.registered.erase(hModule);
}

void WINAPI PfRegisterThunkDispatcher(LPCSTR dll16, LPCSTR procName, UT32PROC dispatcher) {
  pf::net::State& s = pf::net::S();
  std::lock_guard<std::mutex> g(s.lock);
  std::string key = pf::net::BaseLower(dll16) + "|" + pf::net::BaseLower(procName);
  // A later registration replaces the earlier one and null removes it. Thunk pointers already
  // handed out by UTRegister are copies and stay as they were.
  if (dispatcher) s.dispatchers[key] = dispatcher;
  else s.dispatchers.erase(key);
}

DWORD WINAPI PfThunkPin(const void* address) {
  if (!address) return 0;
  pf::net::State& s = pf::net::S();
  std::lock_guard<std::mutex> g(s.lock);
  DWORD token = s.nextPin;
  // Tokens run from 0x10000 to 0x7FFFFFF0 in steps of 0x10 and then start over, so 0 is never a
  // token and can stand for a null address.
  s.nextPin = s.nextPin >= 0x7FFFFFF0u ? 0x10000 : s.nextPin + 0x10;
  // Only the address is recorded: the memory remains the caller's to keep alive. Pinning one
  // address twice gives two tokens, each unpinned by itself.
  s.pins[token] = address;
  return token;
}

void WINAPI PfThunkUnpin(DWORD token) {
  pf::net::State& s = pf::net::S();
  std::lock_guard<std::mutex> g(s.lock);
  s.pins.erase(token);
}

void* WINAPI PfThunkAddress(DWORD token) {
  pf::net::State& s = pf::net::S();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.pins.find(token);
  return it == s.pins.end() ? nullptr : const_cast<void*>(it->second);
}

void WINAPI PfSetConnectionRefusal(LPCSTR uncName, DWORD error) {
  std::string server, share;
  // A malformed name is ignored without a report. The key is built exactly as WNetAddConnection2A
  // builds its lookup, or the refusal would never be found.
  if (!pf::net::ParseUnc(uncName, server, share)) return;
  pf::net::State& s = pf::net::S();
  std::lock_guard<std::mutex> g(s.lock);
  std::string key = pf::net::Upper("\\\\" + server + "\\" + share);
  if (error) s.refusals[key] = error;
  else s.refusals.erase(key);
}

}  // extern "C"

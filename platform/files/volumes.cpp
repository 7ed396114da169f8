// Drives and volumes: drive types, volume data, the drive list and free space, from the layer's
// drive table (pfi/paths.h). A mapped drive letter is a fixed disk; a letter that is a network
// connection (the drive table's "N=\\SERVER\SHARE", or one WNetAddConnection2A made) and the UNC
// roots of known connections are remote; a free letter has no root directory.
#include <sys/statvfs.h>

#include <cstring>

#include "pfi/fileobj.h"
#include "fail.h"

using namespace pf::files;

namespace {

// Parses a root ("C:\", "C:", "\\server\share\"); answers the host folder or empty.
bool RootHost(const char* root, bool needSlash, std::string& host, bool& remote) {
  std::string r = root ? std::string(root) : pf::CurrentDir().substr(0, 3);
  if (r.size() >= 2 && r[1] == ':') {
    if (r.size() > 3 || (r.size() == 3 && r[2] != '\\' && r[2] != '/')) return false;
    if (needSlash && r.size() == 2) return false;
    host = pf::DriveFolder(r[0]);
    remote = !pf::DriveRemoteName(r[0]).empty();
    return true;
  }
  if (r.size() > 2 && (r[0] == '\\' || r[0] == '/') && (r[1] == '\\' || r[1] == '/')) {
    std::string rest = r.substr(2);
    for (char& c : rest) {
      if (c == '/') c = '\\';
    }
    size_t a = rest.find('\\');
    if (a == std::string::npos) return false;
    std::string server = rest.substr(0, a);
    std::string share = rest.substr(a + 1);
    if (!share.empty() && share.back() == '\\') share.pop_back();
    else if (needSlash) return false;
    if (share.empty() || share.find('\\') != std::string::npos) return false;
    host = pf::ConnectionFolder(server, share);
    remote = true;
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

UINT WINAPI GetDriveTypeA(LPCSTR root) {
  std::string host;
  bool remote = false;
  if (!RootHost(root, false, host, remote) || host.empty()) return DRIVE_NO_ROOT_DIR;
  return remote ? DRIVE_REMOTE : DRIVE_FIXED;
}

// Volumes answer an empty label, a serial number from the host file system, and the name "NTFS"
// with long, case-preserved names compared without case (what the layer's paths give).
BOOL WINAPI GetVolumeInformationA(LPCSTR root, LPSTR label, DWORD labelSize, LPDWORD serial, LPDWORD maxComponent,
                                  LPDWORD fsFlags, LPSTR fsName, DWORD fsNameSize) {
  std::string host;
  bool remote = false;
  if (!RootHost(root, true, host, remote)) return Fail(ERROR_INVALID_NAME);
  if (host.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  struct statvfs vs;
  if (statvfs(host.c_str(), &vs) != 0) return Fail(ERROR_PATH_NOT_FOUND);
  const char* kFsName = "NTFS";
  if (label) {
    if (labelSize < 1) return Fail(ERROR_BAD_LENGTH);
    label[0] = '\0';
  }
  if (fsName) {
    if (fsNameSize < std::strlen(kFsName) + 1) return Fail(ERROR_BAD_LENGTH);
    std::strcpy(fsName, kFsName);
  }
  if (serial) *serial = static_cast<DWORD>(vs.f_fsid ^ (static_cast<uint64_t>(vs.f_fsid) >> 32));
  if (maxComponent) *maxComponent = vs.f_namemax ? static_cast<DWORD>(vs.f_namemax) : 255;
  if (fsFlags) *fsFlags = FS_CASE_IS_PRESERVED | FS_UNICODE_STORED_ON_DISK;
  return TRUE;
}

DWORD WINAPI GetLogicalDrives(void) {
  SetLastError(NO_ERROR);
  return pf::DriveMask();
}

DWORD WINAPI GetLogicalDriveStringsA(DWORD size, LPSTR buffer) {
  DWORD mask = pf::DriveMask();
  std::string all;
  for (int i = 0; i < 26; ++i) {
    if (mask & (1u << i)) {
      all += static_cast<char>('A' + i);
      all += ":\\";
      all += '\0';
    }
  }
  if (!buffer || size < all.size() + 1) return static_cast<DWORD>(all.size() + 1);
  std::memcpy(buffer, all.data(), all.size());
  buffer[all.size()] = '\0';
  return static_cast<DWORD>(all.size());
}

// Clusters are the host's fragment size over 512-byte sectors; counts beyond 32 bits are capped.
BOOL WINAPI GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                              LPDWORD totalClusters) {
  std::string host;
  bool remote = false;
  if (!RootHost(root, false, host, remote)) return Fail(ERROR_INVALID_NAME);
  if (host.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  struct statvfs vs;
  if (statvfs(host.c_str(), &vs) != 0) return Fail(ERROR_PATH_NOT_FOUND);
  uint64_t frag = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
  uint64_t spc = frag >= 512 ? frag / 512 : 1;
  auto cap = [](uint64_t v) { return static_cast<DWORD>(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v); };
  if (sectorsPerCluster) *sectorsPerCluster = static_cast<DWORD>(spc);
  if (bytesPerSector) *bytesPerSector = 512;
  if (freeClusters) *freeClusters = cap(vs.f_bavail);
  if (totalClusters) *totalClusters = cap(vs.f_blocks);
  return TRUE;
}

}  // extern "C"

// The network helpers of the job distribution library and the build server: the platform kind and
// network level, the libraries each platform reaches drives and shares through, and the drive-
// mapping list. No credential is collected: items carry local and network names only, share
// passwords are never read.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace netlib {

// 1 Windows NT, 2 Windows 95, 3 Win32s on Windows 3.1, 4 Win32s on Windows for Workgroups, 0 other.
// The Windows-for-Workgroups answer ("lanprobe.DLL") is asked once per process.
int PlatformKind();
void ForgetPlatformKindForTests();
// 2 for kinds 1, 2 and 4; 1 for kind 3; 0 for kind 0.
int NetworkLevel(int kind);
// A 16-bit network result as the Win32 error code it stands for.
DWORD Translate16(DWORD result16);

struct MappingItem {
  std::string local, network;
};

class NetworkLibraries {
 public:
  NetworkLibraries() = default;
  ~NetworkLibraries();
  NetworkLibraries(const NetworkLibraries&) = delete;
  NetworkLibraries& operator=(const NetworkLibraries&) = delete;

  // Loads what `kind` needs; false with the reason when the connection library is missing.
  bool Load(int kind, std::string& reason);
  bool HasShareLibrary() const { return kind_ == 1 || kind_ == 2 || (getShareName_ && shareEnum_); }

  // Connects `local` ("Y:") to `network` with `password` (used for this connection only).
  DWORD Connect(const std::string& network, const std::string& password, const std::string& local);
  DWORD Cancel(const std::string& name, bool force);
  // The network name of a drive ("F:" or "F:\..."), or the error.
  DWORD GetConnection(const std::string& local, std::string& network);

  // The drives C: to Z: that are network connections, as items (root, network name).
  std::vector<MappingItem> DriveList();
  // This computer's shared directories, as items (local path, network name).
  std::vector<MappingItem> ShareList();

 private:
  int kind_ = -1;
  HMODULE mount_ = nullptr, peer_ = nullptr;
  DWORD(WINAPI* addNew_)(LPCSTR, LPCSTR, LPCSTR) = nullptr;
  DWORD(WINAPI* cancelNew_)(LPCSTR, BOOL) = nullptr;
  DWORD(WINAPI* getNew_)(LPCSTR, LPSTR, LPDWORD) = nullptr;
  DWORD(WINAPI* getShareName_)(LPCSTR, LPSTR, WORD) = nullptr;
  DWORD(WINAPI* shareEnum_)(WORD, LPVOID, WORD) = nullptr;
};

}  // namespace netlib

// The clipboard as the desktop service holds it for every program of the user (clipboard.cpp keeps
// the process's copy and calls in here).
//
// Rules: the formats whose data is a global memory block travel as the block's bytes; a delayed
// format travels as a promise that the owner keeps (another program asks it with WM_RENDERFORMAT,
// and the owner's answer is handed on through the service). Bitmaps, palettes and the private and
// GDI-object ranges are handles of the process that set them: they stay in that process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pf::user {

struct SharedFormat {
  UINT format = 0;
  bool delayed = false;
  std::string data;
};

struct SharedClipboard {
  uint32_t seq = 0;
  HWND owner = nullptr;
  std::vector<SharedFormat> formats;
};

enum class SharedOpen { Local, Shared, Busy };
// Takes the shared clipboard for this process: Local when there is no service (the process's own
// clipboard is all there is), Busy when another program has it open.
SharedOpen OpenShared();
void CloseShared();
// The service's clipboard; false without a service.
bool ReadShared(SharedClipboard& out);
// Replaces it (the process has it open); answers the new sequence, 0 when it failed.
uint32_t WriteShared(HWND owner, const std::vector<SharedFormat>& formats);
// The owner's answer to WM_RENDERFORMAT from another program.
void RenderShared(UINT format, const std::string& data);

// The bytes of a data handle of a format that travels; false for one that stays in the process.
bool DataBytes(UINT format, HANDLE h, std::string& out);
// A new global memory block holding the bytes.
HANDLE BytesBlock(const std::string& data);

}  // namespace pf::user

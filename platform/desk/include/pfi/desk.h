// The client side of the desktop service, for the layer's own libraries (atoms now, the window
// system later).
//
// Where the desktop is: PF_DESKTOP names its host folder (default: <layer home>/desktop); the value
// "none" makes the process a desktop of its own, with every table in process and no service.
// Other settings: PF_DESK_IDLE_MS, the idle period after which a service started by this process
// exits (default 10000); PF_DESKD, the service program (default: pfdeskd beside libpfdesk.so).
//
// Connection rule: one connection per process, opened on first use and shared by all threads (one
// request at a time). When the service has gone away the next request reconnects, starting a new
// service if none runs; a request whose connection broke is sent once more on the new one. When no
// service can be reached or started within 5 s, or an answer takes longer than 10 s, the request
// fails with ERROR_PIPE_NOT_CONNECTED; a desktop folder or service of another user fails with
// ERROR_ACCESS_DENIED.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pf::desk {

// The number for a registered name (RegisterWindowMessageA, RegisterClipboardFormatA): 0xC000 to
// 0xFFFF, the same for the same name in any case in every process of the desktop, and a string
// entry of the global atom table that deletes do not remove. 0 with the error set when the name is
// empty (ERROR_INVALID_NAME), longer than 255 characters or of the integer form "#n"
// (ERROR_INVALID_PARAMETER), or the service cannot be reached.
PFAPI UINT RegisterName(const char* name);

// True when the process is a desktop of its own (PF_DESKTOP=none).
PFAPI bool OwnDesktop();

struct Reply {
  uint32_t error = 0;
  uint32_t value = 0;
  std::string text;
};
// Sends one request of the protocol (pfi/deskproto.h) and waits for its answer. False with the error
// set when the service cannot be reached (ERROR_NOT_SUPPORTED on a desktop of its own, which has
// no service); otherwise the answer, whose error field the caller reports.
PFAPI bool Call(uint16_t kind, uint32_t value, std::string_view text, Reply& out);

// The window channel: a second connection of the process, for the window system, read by a
// thread of its own, so that several threads may have requests under way at once and the
// service's pushes (messages for this process's windows) are taken as they come. Opened on first
// use; once it broke, the next request opens a new one.
// The handler runs on the reader thread for every push; it must not wait for other requests.
using PushHandler = std::function<void(uint16_t type, std::string body)>;
PFAPI void SetChannelHandler(PushHandler handler);
// `done` runs on the reader thread with the answer, or with ok false when the channel broke before
// it came. False with the error set when no channel can be opened (ERROR_NOT_SUPPORTED on a
// desktop of its own); `done` is not called then.
using AnswerFn = std::function<void(bool ok, const Reply& answer)>;
PFAPI bool ChannelRequest(uint16_t kind, uint32_t value, std::string_view text, AnswerFn done);
// The same, waiting (up to 10 s) for the answer without serving anything meanwhile.
PFAPI bool ChannelCall(uint16_t kind, uint32_t value, std::string_view text, Reply& out);
// True when a channel is open in this process (no connection is made to find out).
PFAPI bool ChannelOpen();

// The service's process id (connecting first if needed); 0 with the error set.
PFAPI DWORD ServicePid();
// Closes this process's connection; the next request opens a new one.
PFAPI void Disconnect();
// Disconnects and empties the in-process tables (local atoms, an own desktop's global table), so a
// test can change PF_DESKTOP and start over.
PFAPI void ResetForTests();

}  // namespace pf::desk

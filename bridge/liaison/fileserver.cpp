// The bridge's file server: the debugger side of the main program reads source lines through
// the editor's own buffers (unsaved edits included) over a handle, an editor line server.
#include <windows.h>

#include "bridgestate.h"
#include "liaison.h"

namespace liaison_fileserver {

constexpr uint32_t kServerOpenFlags = 0x36F;
// Counts characters without the terminator: a path of 253 passes, one of 254 is refused.
constexpr std::size_t kLongestPath = 253;

iLineServer* Server(LiaisonFileHandle handle) {
  // Goes back through iUnknown because FileServerOpen stores the handle as that base pointer; both
  // sides must use the same type. A null handle stays null.
  return handle ? static_cast<iLineServer*>(static_cast<iUnknown*>(handle)) : nullptr;
}

}  // namespace liaison_fileserver

int FileServerOpen(LiaisonFileHandle* handle, char* path, intptr_t reserved) {
  liaison::sBridge& b = liaison::Bridge();
  liaison::Trace("FileServerOpen \"%s\"", path ? path : "");
  if (handle) *handle = nullptr;
  if (!handle || !path) return 1;
  iBufferOpening* buffers = liaison::Bound<iBufferOpening>(b.pBufferCommands);
  iAppRequests* requests = liaison::Bound<iAppRequests>(b.pAppRequests);
  char* copy = liaison::CopyText(path);
  iUnknown* buffer = nullptr;
  // The call gets the address of copy and can put another text there, so copy is tested again
  // below and its length is measured only afterwards.
  bool opened = buffers && requests && copy && buffers->OpenBufferText(&copy, liaison_fileserver::kServerOpenFlags, &buffer) == kQuillOk;
  if (!opened || !copy || std::strlen(copy) > liaison_fileserver::kLongestPath) {
    if (buffer) buffer->Release();
    liaison::FreeText(copy);
    path[0] = 0;
    return 1;
  }
  iLineServer* server = nullptr;
  if (requests->OpenLineServer(copy, reserved, &server) != kQuillOk) server = nullptr;
  *handle = server ? static_cast<iUnknown*>(server) : nullptr;
  // The opened path replaces the caller's text, so that buffer must hold 254 bytes however short
  // the path passed in was.
  std::strcpy(path, copy);
  liaison::FreeText(copy);
  if (buffer) buffer->Release();
  return 0;
}

int FileServerClose(LiaisonFileHandle handle) {
  if (iLineServer* server = liaison_fileserver::Server(handle)) server->Release();
  return 0;
}

const char* FileServerGetline(LiaisonFileHandle handle, int16_t index) {
  iLineServer* server = liaison_fileserver::Server(handle);
  const char* text = nullptr;
  // A negative index is refused before the server is asked. The text is handed on uncopied, so the
  // caller must not free it.
  if (!server || index < 0 || server->GetLine(index, &text) != kQuillOk) return nullptr;
  return text;
}

WORD FileServerGetTotalLines(LiaisonFileHandle handle) {
  iLineServer* server = liaison_fileserver::Server(handle);
  // Remains the answer when the handle is null.
  uint32_t count = 0;
  if (server) server->GetLineCount(&count);
  return static_cast<WORD>(count);
}

WORD FileServerGetMaxLineSize(LiaisonFileHandle handle) {
  iLineServer* server = liaison_fileserver::Server(handle);
  uint32_t length = 0;
  if (server) server->GetMaxLineLength(&length);
  return static_cast<WORD>(length);
}

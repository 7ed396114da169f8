// The editor library's application requests (interface 4) as the editor bridge calls them: the
// operations in their table order after QueryInterface, AddRef and Release. A header of its own so
// that the library, which answers them, takes this one declaration without the bridge's others.
#pragma once

#include <windows.h>

#include <cstdint>

#include "editorcore_ifaces.h"
#include "unknown.h"

// Application requests (interface 4).
struct iAppRequests : iUnknown {
  // A window description (the main program's view record) in, the new window out.
  virtual int32_t CreateView(void* windowDescription, HWND* window) = 0;
  virtual int32_t ClearMessages() = 0;
  // kind; file or null; line (used when above 0); text.
  virtual int32_t AddMessage(int kind, const char* file, int line, const char* text) = 0;
  virtual int32_t DebugNotification(uint16_t code) = 0;
  virtual int32_t OpenLineServer(const char* path, intptr_t reserved, iLineServer** out) = 0;
  // The interface `id` of the editor window, or null.
  virtual iUnknown* WindowContext(HWND window, uint16_t id) = 0;
  virtual int32_t GetCurrentFileName(char* buffer, int size) = 0;
  virtual int32_t SaveFiles(BOOL ask) = 0;
  virtual int32_t EnableFrame(BOOL enable) = 0;
  // The first pop-up or top-level ancestor when it is an editor window, else 0 and result 1.
  virtual int32_t OwnedWindow(HWND window, HWND* owner) = 0;
  virtual int32_t ShowExecPosition(uint32_t module, uint16_t line, BOOL mayOpen) = 0;
  // A new source link object for the module (one reference for the caller), or null.
  virtual int32_t GetSourceLink(uint32_t module, iUnknown** link) = 0;
};

// The source editor's core inside the editor library: it answers interfaces 32 (buffer commands),
// 54 (editor state), 56 (the core), 57 and 63 through its own lookup, and for the editor bridge the
// editor requests (line servers, debug state, current file name, save all, source links) over the
// real edit buffers
// (editorcore_text.cpp).
#pragma once

#include <string>

#include "dbgutil.h"
#include "editorcore_ifaces.h"
#include "quillcomp.h"

class cEditorCore final : public tQuillComponent<iEditorCore>, public iEditorRequests {
 public:
  explicit cEditorCore(iUnknown* app);
  ~cEditorCore() override;
  int32_t Initialize() override;
  int32_t Shutdown() override;
  void BeginSettings() override;
  void EndSettings() override;
  void RegisterOptions() override;
  void MainWindowCreated() override;
  void* Lookup(uint16_t id) override;

  // The editor requests (what the application's requests forward to).
  int32_t OpenLineServer(const char* path, intptr_t reserved, iLineServer** out) override;
  int32_t SetDebugState(int32_t state) override;
  int32_t GetCurrentFileName(char* buffer, int size) override;
  int32_t SaveAllFiles(BOOL ask) override;
  int32_t RefreshSourceLinks() override;

  // What a test does in place of typing: replaces line `index` of the open buffer of `path` (a
  // full path) and marks it modified; false when no such buffer or line exists.
  static bool EditOpenBuffer(const std::string& path, int index, const std::string& text);
  // The allocator of the texts handed back (the application's, interface 27); the library's own
  // when none is set.
  static void SetAppAllocator(iDllAllocator* alloc);
  // The number of open buffers.
  static int OpenBufferCount();
  // The editor's listener on the application's notification holder (advised while the core is
  // initialised).
  static iNotifySink* AppSink();

 private:
  class cBuffers;
  class cState;
  cBuffers* m_buffers;
  cState* m_state;
  cQuillPlaceholder m_sub57;
  cQuillPlaceholder m_sub63;
};

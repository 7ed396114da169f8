// The application requests of the hosted mode (interface 4): what the main program asks of the
// editor through the bridge: the message list, the debug state, line servers, the current file
// name and saving the files (through the editor core's requests), enabling the editor's frame,
// the execution position of the debugger and the debugger source positions of modules.
#pragma once

#include <string>

#include "apprequests.h"
#include "quillcomp.h"
#include "quillids.h"

class cDebugSourcePosition;
class cPlugInWinMgr;
namespace atrium {
struct sHostRecord;
}

// Source windows that can show a debugger position answer this id in the application window
// set's enumeration (the enumeration of kind 8).
enum : uint16_t { kIidSourcePositionWindow = 8 };
struct iSourcePositionWindow : iUnknown {
  // Non-zero when the window shows the position's line (with `show`, it may bring itself up).
  virtual int32_t ShowPosition(cDebugSourcePosition* position, int32_t line, int32_t show) = 0;  // 4
  // Repaints the window's debugger margin markers (the debug state changed).
  virtual void RepaintMarkers() = 0;  // 5
};

class cAppRequests final : public iAppRequests {
 public:
  // `editor`: the editor core's requests (reported when missing: the requests it serves then
  // answer 0x80000008); `buffers` null: the application's buffer commands (interface 32) when a
  // file must be opened; `record` null: the host record the bridge keeps; `windows`: the plug-in
  // window manager (the hosted views' requests and contexts; none: no hosted views).
  cAppRequests(iUnknown* outer, iEditorRequests* editor, iBufferCommands* buffers = nullptr,
               const atrium::sHostRecord* record = nullptr, cPlugInWinMgr* windows = nullptr);
  ~cAppRequests();
  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }

  int32_t CreateView(void* windowDescription, HWND* window) override;
  int32_t ClearMessages() override;
  int32_t AddMessage(int kind, const char* file, int line, const char* text) override;
  int32_t DebugNotification(uint16_t code) override;
  int32_t OpenLineServer(const char* path, intptr_t reserved, iLineServer** out) override;
  iUnknown* WindowContext(HWND window, uint16_t id) override;
  int32_t GetCurrentFileName(char* buffer, int size) override;
  int32_t SaveFiles(BOOL ask) override;
  int32_t EnableFrame(BOOL enable) override;
  int32_t OwnedWindow(HWND window, HWND* owner) override;
  int32_t ShowExecPosition(uint32_t module, uint16_t line, BOOL mayOpen) override;
  int32_t GetSourceLink(uint32_t module, iUnknown** link) override;

  const std::string& LastMissingSource() const { return m_lastMissing; }

 private:
  // Offers the position to the source windows; true when one took it.
  bool OfferPosition(cDebugSourcePosition* position, uint16_t line, bool mayShow);
  // Calls `visit` for every source window of the application window set; true when a visit
  // answered true.
  template <class Visit>
  bool ForEachSourceWindow(Visit visit);

  iUnknown* m_outer;
  iEditorRequests* m_editor;
  iBufferCommands* m_buffers;
  const atrium::sHostRecord* m_record;
  cPlugInWinMgr* m_windows;
  std::string m_lastMissing;
};

// The project services of the hosted mode (interface 46): the main program's project, reached
// through its host record.
struct iProjectServices : iUnknown {
  // The path is made a full path first.
  virtual int32_t AddFileToProject(const char* path, intptr_t argument) = 0;  // 3
  virtual int32_t RemoveProjectEntry(const char* entry) = 0;                  // 4
  // The main program builds the file (WM_IDE_BUILDFILE at its main window).
  virtual int32_t BuildFile(const char* path) = 0;                            // 5
  // A word of the project's options; 1 when the main program offers none.
  virtual int32_t GetProjectOptionWord() = 0;                                 // 6
};

class cProjectServices final : public tQuillComponent<iProjectServices> {
 public:
  // `record` null: the host record the bridge keeps.
  cProjectServices(iUnknown* outer, const atrium::sHostRecord* record = nullptr);
  int32_t QueryInterface(uint16_t id, void** out) override { return m_outer->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_outer->AddRef(); }
  uint32_t Release() override { return m_outer->Release(); }
  int32_t AddFileToProject(const char* path, intptr_t argument) override;
  int32_t RemoveProjectEntry(const char* entry) override;
  int32_t BuildFile(const char* path) override;
  int32_t GetProjectOptionWord() override;

 private:
  iUnknown* m_outer;
  const atrium::sHostRecord* m_record;
};

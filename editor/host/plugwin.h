// The window manager of the hosted mode (interface 44, module "mswinman"): the editor's views
// that the main program shows as its debugger views (the message view, the two plug-in kinds and
// the source views) are asked of the main program, which keeps their placement records and, while
// it is asked, calls back for the window (application requests, slot 3); work area, caption
// status, window list and debugging state come from the main program. The main program's main
// window is subclassed by a frame hook that sees its messages first.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "appfw/menu.h"
#include "appfw/window.h"
#include "filespec.h"
#include "hostview.h"
#include "winman.h"

namespace atrium {
struct sHostRecord;
}
class cPlugInWinMgr;
class cDebugWindowDropTarget;

// The registered message through which the frame hook carries out the resource editor's requests
// after their send has ended ("PilvoCopyData").
UINT PilvoCopyDataMessage();

// The main program's main window as the editor sees it: WM_DRAWITEM and WM_MEASUREITEM go
// straight to the main program's procedure, WM_COPYDATA requests are copied and carried out later,
// the File and Window popups get the editor's recent files and buffer windows, and the editor's
// commands among the main window's commands run in the editor.
//
// Requests that come with WM_COPYDATA (code in wParam; codes 1 to 5) are taken only from the
// resource editor the environment's services started (the process the services name), never from
// another program or from the main program itself; they are checked whole while the send lasts: every read lies inside cbData, each text ends with its NUL inside the block, the
// numbers are read unaligned; a block that is not well formed is dropped. A good request is kept
// in the hook's queue and only a token (its number) is posted; a posted token the hook did not
// hand out is ignored, so no other program can make the editor read or free memory by posting
// the message.
class cHostFrameHook final : public CWnd {
 public:
  explicit cHostFrameHook(cPlugInWinMgr* owner) : m_owner(owner) {}
  ~cHostFrameHook() override;

  // One well-formed request of the resource editor.
  struct sCopyRequest {
    uint32_t code = 0;
    std::string a, b;       // codes 1 and 2: two texts; 4 and 5: the message text (a)
    int32_t line = 0;       // code 5
    uint16_t kind = 0;      // code 5
    std::string file;       // code 5
  };
  // Where the hook learns the process of the resource editor the environment started (0: none
  // runs). By default `ResourceEditorProcess` of the services library (or of a main program that
  // keeps the services itself); null puts the default back.
  using ResourceEditorProcessProc = DWORD (*)();
  static void SetResourceEditorProcessSource(ResourceEditorProcessProc source);
  static DWORD StartedResourceEditorProcess();

  // Reads a request block; false when it is not well formed (or the code is not 1 to 5).
  static bool ReadCopyRequest(uint32_t code, const void* data, size_t size, sCopyRequest* out);
  // The requests waiting for their token.
  size_t PendingRequests() const { return m_queue.size(); }

  // Where the recent files (File popup, first item 1050) or the buffer windows (Window popup,
  // first item 227) go: before the first item of the editor's (minus one), or the item count.
  // -1 when the popup is neither.
  static int MergePosition(HMENU popup, bool* windowMenu);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  DECLARE_MESSAGE_MAP()

 private:
  LRESULT CallHost(UINT message, WPARAM wParam, LPARAM lParam);
  void TakeCopyData(WPARAM code, const COPYDATASTRUCT* data);
  void RunRequest(const sCopyRequest& request);

  cPlugInWinMgr* m_owner;
  struct sQueued {
    uint32_t token;
    sCopyRequest request;
  };
  std::deque<sQueued> m_queue;
  uint32_t m_nextToken = 1;
};

class cPlugInWinMgr final : public cWindowManager {
 public:
  // `record` null: the host record the bridge keeps (GetDbInfo2).
  cPlugInWinMgr(iUnknown* owner, const atrium::sHostRecord* record = nullptr);
  ~cPlugInWinMgr() override;

  int32_t CreateWindowContext(uint32_t kind, HWND window, PlugView* view, iWindowContext** out) override;
  HWND GetMainWindow() override;
  // The environment's main window holds the hosted frames.
  HWND GetFrameParent() override { return GetMainWindow(); }
  PlugView* OpenViewOfKind(iWindowSet* windowSet, uint32_t kind, const RECT* rect) override;
  // Whether a main program opens the source windows (it has the callback).
  bool HostOpensSources() const;
  PlugView* OpenFileView(iWindowSet* windowSet, const cFileSpec* file, const RECT* rect) override;
  int32_t GetWorkArea(RECT* out) override;
  int32_t ShowCaptionStatus(const char* text) override;
  int32_t ShowWindowList() override;
  int32_t IsDebugging() override;
  int32_t FindDropTarget(HWND window, iViewDropTarget** out) override;

  // Editor view kind to the main program's (1 → 1, 7 → 20, 8 → 21, 12 → 6; else 0, not hosted).
  static uint32_t MapToHostKind(uint32_t kind);

  // The views the main program asks for while it makes a debugger view of the editor's.
  PlugView* OpenHostedSource(const char* name, const RECT* rect);
  PlugView* OpenHostedKind7(const RECT* rect) { return OpenHostedDocumentView(kViewClassEditorKind, rect); }
  PlugView* OpenHostedKind8(const RECT* rect) { return OpenHostedDocumentView(kViewHierarchyKind, rect); }
  PlugView* OpenHostedMessages(const RECT* rect);

  // Window contexts of hosted views, keyed by the whole window handle.
  void RegisterContext(HWND window, iWindowContext* context);
  void UnregisterContext(HWND window);
  iWindowContext* FindContext(HWND window) const;
  // The main program's view record of one of its debugger windows or of a hosted view's frame
  // (by the window's class), else null.
  void* HostWindowRecordOf(HWND window);

  const atrium::sHostRecord* HostRecord() const { return m_record; }
  cHostFrameHook* FrameHook() const { return m_hook.get(); }

  // The one request in flight from the editor into the main program and back.
  sHostViewInfo* PendingInfo() const { return m_pendingInfo; }
  void SetPendingInfo(sHostViewInfo* info) { m_pendingInfo = info; }
  const RECT* PendingPlacement() const { return m_pendingPlacement; }
  void ClearCreatedView() {
    m_createdView = nullptr;
    m_pendingPlacement = nullptr;
  }
  PlugView* CreatedView() const { return m_createdView; }

 private:
  static constexpr uint16_t kViewClassEditorKind = 7;
  static constexpr uint16_t kViewHierarchyKind = 8;
  PlugView* OpenHostedDocumentView(uint16_t kind, const RECT* rect);
  void EndHostedOpen();

  const atrium::sHostRecord* m_record;
  sHostViewInfo* m_pendingInfo = nullptr;
  PlugView* m_createdView = nullptr;
  const RECT* m_pendingPlacement = nullptr;
  iWindowSet* m_pendingSet = nullptr;
  cFileSpec m_pendingFile;
  std::unique_ptr<cHostFrameHook> m_hook;
  iUnknown* m_appCommands = nullptr;
  std::unique_ptr<cDebugWindowDropTarget> m_dropTarget;
  std::unordered_map<HWND, iWindowContext*> m_contexts;
};

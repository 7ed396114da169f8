// Stand-ins of the editor host's pluggable-view framework for the outline panes, until the host
// itself is built: the view base PlugView, its list level, the colour scheme, the advise holders,
// the plug-in window manager's drag, the drag cursors and the pane's drop target, the margin
// cursor, the member name set and the font made from a face. Each keeps the least the panes call
// and records the calls a test needs to see (PlugViewCalls).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "appfw/gdi.h"
#include "appfw/window.h"
#include "outline.h"
#include "str.h"
#include "unknown.h"

// Interface ids of the panes and their subjects.
enum : uint16_t {
  kIidDragCursors = 9,
  kIidDropTarget = 10,
  kIidPlugView = 12,
  kIidAppSink = 39,
  kIidSubjectSink = 41,
  kIidSubjectAdviseHolder = 42,
};

// What the stand-ins were asked, one line per call ("TrackContextMenu 120,88", ...).
std::vector<std::string>& PlugViewCalls();

struct iColorScheme : iUnknown {
  virtual COLORREF GetListTextColor() = 0;
  virtual COLORREF GetListBackColor() = 0;
  virtual COLORREF GetSelTextColor() = 0;
  virtual COLORREF GetSelBackColor() = 0;
};

// A notification sink: display settings changed (bit 0) and the like.
struct iNotifySink : iUnknown {
  virtual void OnNotify(uint32_t flags) = 0;
};

// The application's (id 40) and a subject's (id 42) advise holders.
struct iAdviseHolder : iUnknown {
  virtual int32_t Advise(iNotifySink* sink) = 0;
  virtual int32_t Unadvise(iNotifySink* sink) = 0;
};

class cDragCursors;

// The plug-in window manager (id 44): windows of views and the drag of their objects.
struct iPlugInWindowManager : iUnknown {
  virtual void RegisterWindow(HWND window, iUnknown* dropTarget) = 0;
  virtual void UnregisterWindow(HWND window) = 0;
  virtual int32_t DragObject(iUnknown* object, cDragCursors* cursors, int* flag, int data) = 0;
};

// The stand-in application pieces a host (or a test) registers in its application object: an
// advise holder keeping its sinks, and a plug-in window manager that records its calls in
// PlugViewCalls ("windows RegisterWindow", "windows UnregisterWindow", "windows DragObject flag
// <f> data <d>") and keeps
// the last drop target and drag cursors it was given. Neither is counted (they live as long as
// their host).
class cAdviseHolderStandin : public iAdviseHolder {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  int32_t Advise(iNotifySink* sink) override;
  int32_t Unadvise(iNotifySink* sink) override;
  // Sends a notification to every sink.
  void Notify(uint32_t flags);
  std::vector<iNotifySink*> sinks;
};

class cPlugInWindowsStandin : public iPlugInWindowManager {
 public:
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  void RegisterWindow(HWND window, iUnknown* dropTarget) override;
  void UnregisterWindow(HWND window) override;
  int32_t DragObject(iUnknown* object, cDragCursors* cursors, int* flag, int data) override;
  iUnknown* lastDropTarget = nullptr;
  cDragCursors* lastCursors = nullptr;
  iUnknown* lastObject = nullptr;
};

// A counted object that lives inside its owner: its references are the owner's.
class cOwnedObject : public iUnknown {
 public:
  explicit cOwnedObject(iUnknown* owner) : owner_(owner) {}
  int32_t QueryInterface(uint16_t id, void** out) override { return owner_->QueryInterface(id, out); }
  uint32_t AddRef() override { return owner_->AddRef(); }
  uint32_t Release() override { return owner_->Release(); }

 private:
  iUnknown* owner_;
};

// The pair of cursors a drag shows (id 9 of a pane).
class cDragCursors : public cOwnedObject {
 public:
  using cOwnedObject::cOwnedObject;
  void Load(UINT first, UINT second = 0) {
    firstId = first;
    secondId = second;
  }
  UINT firstId = 0, secondId = 0;
};

// The drop target of a pane's window (id 10).
class cPaneDropTarget : public cOwnedObject {
 public:
  using cOwnedObject::cOwnedObject;
};

// The application's cursor table.
struct AppCursors {
  // Shown over the left 6 pixels of an outline pane's rows.
  static HCURSOR Margin();
};

// The list level of the pluggable-view framework.
class cPVListLevel : public cOutlineLevel {
 public:
  // Whether the row names a member (CollectRows keeps only those); none here.
  virtual BOOL IsNameRow(const sOutlineRowPos*) { return 0; }
};

// A set of names in 101 buckets and a current name.
class cMemberSelection {
 public:
  void Clear();
  void SetName(const char* name);
  BOOL Contains(const char* name) const;
  const cStr& GetName() const { return current_; }
  int GetCount() const;

 private:
  std::vector<std::string> buckets_[101];
  cStr current_;
};

// A font made from a face name, a size in points and style bits (1 bold, 2 italic, 4 underline).
class cFont : public CFont {
 public:
  BOOL InitFromFace(const char* face, int points, UINT style, HDC dc);
};

// The pluggable view base.
class PlugView : public iUnknown {
 public:
  PlugView();
  virtual ~PlugView();
  PlugView(const PlugView&) = delete;
  PlugView& operator=(const PlugView&) = delete;

  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // The name is in parentheses (here and in calls) so that <windows.h>'s CreateWindow macro,
  // which takes eleven arguments, leaves it alone.
  virtual BOOL(CreateWindow)(CWnd* parent);
  // Called when the pane is set up (after its window is made).
  virtual void Initialize() {}

  void AttachWindow(CWnd* window);
  void DetachWindow();
  void UnregisterWindow();
  void TrackContextMenu(POINT screen, UINT flags);
  void OnActivateView(BOOL active);
  BOOL ExecuteVerb(UINT id, UINT a = 0, UINT b = 0, UINT c = 0);
  // The subject request through the view's agent chain: the object the view shows, with a
  // reference added, or null. Stand-in: the object a test gave with SetSubjectForRequest.
  iUnknown* RequestSubject();

  CWnd* GetWindow() const { return m_window; }
  void SetSubjectForRequest(iUnknown* subject) { m_requestAnswer = subject; }
  void SetVerbAnswer(BOOL handled) { m_verbAnswer = handled; }

  // 1: the list keeps its own colours.
  BOOL m_keepListColors = 0;
  iPlugInWindowManager* m_windowManager = nullptr;

 protected:
  CWnd* m_window = nullptr;

 private:
  uint32_t m_refs = 1;
  bool m_registered = false;
  HWND m_registeredWindow = nullptr;
  iUnknown* m_requestAnswer = nullptr;
  BOOL m_verbAnswer = FALSE;
};

// Frame views: pluggable views whose window holds other views tiled by a pane manager, passing
// state queries of verbs on to the views inside; the class frame view ("ClassFrame"): the
// classes and members side by side above the source, each in a pane of its own; and the project
// frame view ("ProjectFrame"): one pane showing the project's files (the "Project" view).
#pragma once

#include "panemgr.h"
#include "plugview.h"
#include "relay.h"

struct iHostServices;

class cFrameView : public PlugView {
 public:
  // link: the relay agent becomes a source of the view.
  explicit cFrameView(int link);
  ~cFrameView() override;
  const sAgentMessageMap* GetMessageMap() const override { return &map; }
  // State queries go to the views inside; execution requests travel on as usual.
  int OnVerbRequest(cAgentMessage* msg);
  cRelayAgent* Relay() { return &m_relay; }

  static const sAgentMapEntry entries[];
  static const sAgentMessageMap map;

 private:
  cRelayAgent m_relay;
};

class cClassFrameView final : public cFrameView, public cPaneManager {
 public:
  cClassFrameView();
  ~cClassFrameView() override;

  // 11: busy while the document's project answers exactly 1 to its busy state (argument 0).
  int WantsDeferredActivation() override;
  // 12: the arrow with the hourglass while a parse runs, else none.
  int CursorOperation() override;
  // Activates only while the project is not busy (argument 1).
  int QueryActivate() override;
  // 14: tells the panes' views.
  void BeforeActivation() override { NotifyViews(); }
  // The three panes: classes and members side by side above the source.
  int CreateNormal(HWND parent) override;
  // Refused with 0x80000008 while the browser project is busy.
  int CreateFloating(HWND parent) override;

  // The cursor CursorOperation last answered (null: none).
  HCURSOR Cursor() const { return m_cursor; }

 private:
  // The busy state of the document's project for the argument (0 when there is none).
  int32_t DocumentProjectBusy(int32_t argument);

  iHostServices* m_hostServices = nullptr;
  HCURSOR m_cursor = nullptr;
};

class cProjectFrameView final : public cFrameView, public cPaneManager {
 public:
  cProjectFrameView() : cFrameView(0) {}
  ~cProjectFrameView() override = default;
  // The one pane of the "Project" view, filling the frame; the frame is the view's source agent.
  int CreateNormal(HWND parent) override;
};

// The descriptor of the view kind "ClassFrame".
PlugViewDesc* ClassFrameDescriptor();
// The descriptor of the view kind "ProjectFrame".
PlugViewDesc* ProjectFrameDescriptor();

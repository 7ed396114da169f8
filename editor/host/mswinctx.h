// Window contexts of the hosted views: they keep the main program's placement record of the view
// up to date and let the main program place and remove the window; and the drop target of the main
// program's own debugger windows, where a dropped source position runs the matching debugger
// command at its line.
#pragma once

#include <windows.h>

#include "appdrop.h"
#include "hostview.h"
#include "winman.h"

class cPlugInWinMgr;

// The frame stub a hosted context answers for interface 5: it holds the view's interface 8 while
// it lives; slot 3 answers 1, slot 4 "not implemented".
struct iHostFrameStub : iUnknown {
  virtual int32_t Stub3(intptr_t) = 0;
  virtual int32_t Stub4(intptr_t) = 0;
};
enum : uint16_t { kIidHostFrameStub = 5, kIidHostViewPart = 8 };

class cHostedWindowContext final : public iWindowContext {
 public:
  cHostedWindowContext(uint32_t kind, HWND window, PlugView* view, cPlugInWinMgr* manager, sHostRecordHandle* record);
  ~cHostedWindowContext();
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override;
  int32_t GetViewInterface(uint16_t id, void** out) override;
  int32_t OnClosing(intptr_t) override;
  int32_t OnMinimizing(intptr_t) override;
  int32_t OnRestoring(intptr_t) override { return 0; }
  int32_t PlaceWindow(RECT* rect) override;
  int32_t OnMoveSize(intptr_t) override;
  int32_t OnVisibility(intptr_t shown) override;
  int32_t OnActivation(intptr_t) override;
  void Destroy() override { delete this; }

  uint32_t Kind() const { return m_kind; }
  HWND Window() const { return m_window; }
  sHostRecordHandle* Record() const { return m_record; }
  // The window manager goes before the context (the editor shuts down while the view lives).
  void ForgetManager() { m_manager = nullptr; }

 private:
  class cFrameStub;
  sHostViewInfo* Info() const;

  uint32_t m_refs = 0;
  uint32_t m_kind;
  HWND m_window;
  PlugView* m_view;
  cPlugInWinMgr* m_manager;
  sHostRecordHandle* m_record;
  cFrameStub* m_stub = nullptr;
};

// A debugger window of the main program as a drop target for source positions.
class cDebugWindowDropTarget final : public cDropTargetBase {
 public:
  explicit cDebugWindowDropTarget(cPlugInWinMgr* manager) : m_manager(manager) {}
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return m_refs ? --m_refs : 0; }

  // Whether the window is one of the main program's debugger windows (remembered for the drag).
  bool Accepts(HWND window);
  int32_t DragEnter(iUnknown* data, POINT point, uint32_t* effect) override;
  int32_t DragOver(POINT point, uint32_t* effect) override;
  int32_t Drop(iUnknown* data, POINT point, uint32_t* effect) override;

  // The editor command a source position dropped on a debugger window of the kind runs (0: none).
  static uint32_t CommandForHostKind(uint8_t kind);

 private:
  // The remembered window's view kind (0 when none).
  uint8_t RememberedKind() const;
  // Whether the data offer a source position of a named file that the remembered window takes.
  bool Takes(iUnknown* data);

  cPlugInWinMgr* m_manager;
  void* m_record = nullptr;
  uint32_t m_refs = 0;
};

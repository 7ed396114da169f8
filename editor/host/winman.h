// The window manager (interface 44) of the stand-alone editor: the main window for new views,
// window contexts, views made for a window set, untitled file numbers, the registry of windows
// that take drops and the modal drag-and-drop loop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <unordered_map>

#include "quillcomp.h"

class cFileSpec;
class PlugView;

// A window context (interface 45): what a frame asks about the window of a view it holds.
struct iWindowContext : iUnknown {
  virtual int32_t GetViewInterface(uint16_t id, void** out) = 0;  // 3
  virtual int32_t OnClosing(intptr_t arg) = 0;                    // 4
  virtual int32_t OnMinimizing(intptr_t arg) = 0;                 // 5
  virtual int32_t OnRestoring(intptr_t arg) = 0;                  // 6
  // Placement of a window being shown: 0 when the context moved the rectangle, else the window
  // stays where it is.
  virtual int32_t PlaceWindow(RECT* rect) = 0;                    // 7
  virtual int32_t OnMoveSize(intptr_t arg) = 0;                   // 8
  virtual int32_t OnVisibility(intptr_t arg) = 0;                 // 9
  virtual int32_t OnActivation(intptr_t arg) = 0;                 // 10
  virtual void Destroy() = 0;                                     // 11
};

// A window's drop target (interface 10): enter, over, leave, drop.
struct iViewDropTarget : iUnknown {
  virtual int32_t DragEnter(iUnknown* data, POINT point, uint32_t* effect) = 0;  // 3
  virtual int32_t DragOver(POINT point, uint32_t* effect) = 0;                   // 4
  virtual int32_t DragLeave() = 0;                                               // 5
  virtual int32_t Drop(iUnknown* data, POINT point, uint32_t* effect) = 0;       // 6
};

// The shell's drop target as the drag loop is given it: drop, enter, over, leave.
struct iShellDropTarget : iUnknown {
  virtual int32_t Drop(iUnknown* data, POINT point, uint32_t* effect) = 0;       // 3
  virtual int32_t DragEnter(iUnknown* data, POINT point, uint32_t* effect) = 0;  // 4
  virtual int32_t DragOver(POINT point, uint32_t* effect) = 0;                   // 5
  virtual int32_t DragLeave() = 0;                                               // 6
};

// The source of a drag: shows the cursor for an effect (0 none, 1 copy, 2 move).
struct iDropSource : iUnknown {
  virtual int32_t GiveFeedback(uint32_t effect) = 0;  // 3
};

class cShowViewMsg;
class cShowSourceMsg;
class cAgent;
struct iViewInterface;

// A window set (interfaces 13 and the documents' sets): shows, makes and lists views by kind.
struct iWindowSet : iUnknown {
  virtual int32_t ShowView(cShowViewMsg* msg) = 0;                          // 3
  virtual int32_t ShowSource(cShowSourceMsg* msg) = 0;                      // 4
  virtual HWND GetMainWindow() = 0;                                         // 5
  virtual cAgent* GetAgent() = 0;                                           // 6
  virtual void SetMainWindow(HWND window) = 0;                              // 7
  virtual iUnknown* Enumerate(uint16_t id) = 0;                             // 8
  virtual PlugView* CreateView(uint16_t kind, const RECT* rect) = 0;        // 9
  virtual PlugView* CreateTextView(const cFileSpec* file, const RECT* rect) = 0;  // 10
  virtual int32_t Remove(iViewInterface* view) = 0;                         // 11
  virtual void Destroy() = 0;                                               // 12
};

// Interface 44, slots 3 to 17.
struct iPlugInWindows : iUnknown {
  virtual int32_t CreateWindowContext(uint32_t kind, HWND window, PlugView* view, iWindowContext** out) = 0;  // 3
  virtual const char* GetWindowClassName() = 0;                                                             // 4
  virtual int32_t DoDragDrop(iUnknown* data, iDropSource* source, uint32_t* effect, iShellDropTarget* shell) = 0;  // 5
  virtual int32_t RegisterWindow(HWND window, iViewDropTarget* target) = 0;                                  // 6
  virtual int32_t UnregisterWindow(HWND window) = 0;                                                         // 7
  virtual HWND GetMainWindow() = 0;                                                                          // 8
  virtual PlugView* OpenViewOfKind(iWindowSet* windowSet, uint32_t kind, const RECT* rect) = 0;             // 9
  virtual PlugView* OpenFileView(iWindowSet* windowSet, const cFileSpec* file, const RECT* rect) = 0;       // 10
  virtual int32_t GetWorkArea(RECT* out) = 0;                                                                // 11
  virtual int32_t ShowCaptionStatus(const char* text) = 0;                                                   // 12
  virtual int32_t ShowWindowList() = 0;                                                                      // 13
  virtual int32_t IsDebugging() = 0;                                                                         // 14
  virtual void MakeUntitledSpec(cFileSpec* spec) = 0;                                                        // 15
  virtual void Destroy() = 0;                                                                                // 16
  virtual int32_t FindDropTarget(HWND window, iViewDropTarget** out) = 0;                                    // 17
  // The parent of the browser's frames: the environment's window holding the plug-in windows
  // when hosted, none (top-level frames) when the editor runs alone.
  virtual HWND GetFrameParent() { return nullptr; }                                                          // 18
};

// The stand-alone window context: the kind, window and view it was made for; every question
// answers "nothing to do", placement keeps the window where it is.
class cWindowContext final : public iWindowContext {
 public:
  cWindowContext(uint32_t kind, HWND window, PlugView* view) : m_kind(kind), m_window(window), m_view(view) {}
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override;
  int32_t GetViewInterface(uint16_t id, void** out) override;
  int32_t OnClosing(intptr_t) override { return 0; }
  int32_t OnMinimizing(intptr_t) override { return 0; }
  int32_t OnRestoring(intptr_t) override { return 0; }
  int32_t PlaceWindow(RECT*) override { return kQuillNotAvailable; }
  int32_t OnMoveSize(intptr_t) override { return 0; }
  int32_t OnVisibility(intptr_t) override { return 0; }
  int32_t OnActivation(intptr_t) override { return 0; }
  void Destroy() override { delete this; }
  uint32_t Kind() const { return m_kind; }
  HWND Window() const { return m_window; }

 private:
  uint32_t m_refs = 1;
  uint32_t m_kind;
  HWND m_window;
  PlugView* m_view;
};

class cWindowManager : public tQuillComponent<iPlugInWindows> {
 public:
  explicit cWindowManager(iUnknown* owner, const char* name = "window manager");
  ~cWindowManager() override;
  // Counting and interfaces are the application object's.
  int32_t QueryInterface(uint16_t id, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  int32_t CreateWindowContext(uint32_t kind, HWND window, PlugView* view, iWindowContext** out) override;
  // The start of the popup frames' class names: "Pilvo Window", or the hosted mode's own.
  const char* GetWindowClassName() override { return m_className; }
  void SetWindowClassName(const char* name) { m_className = name; }
  int32_t DoDragDrop(iUnknown* data, iDropSource* source, uint32_t* effect, iShellDropTarget* shell) override;
  int32_t RegisterWindow(HWND window, iViewDropTarget* target) override;
  int32_t UnregisterWindow(HWND window) override;
  HWND GetMainWindow() override { return m_mainWindow; }
  PlugView* OpenViewOfKind(iWindowSet* windowSet, uint32_t kind, const RECT* rect) override;
  PlugView* OpenFileView(iWindowSet* windowSet, const cFileSpec* file, const RECT* rect) override;
  int32_t GetWorkArea(RECT* out) override;
  int32_t ShowCaptionStatus(const char*) override { return kQuillNotAvailable; }
  int32_t ShowWindowList() override { return kQuillNotAvailable; }
  int32_t IsDebugging() override { return 0; }
  void MakeUntitledSpec(cFileSpec* spec) override;
  void Destroy() override { delete this; }
  int32_t FindDropTarget(HWND window, iViewDropTarget** out) override;

  // The application's main window (the main frame sets it when it is made).
  void SetMainWindow(HWND window) { m_mainWindow = window; }
  // Whether the window under the pointer belongs to the system shell (its drops go to the shell
  // target): the desktop, and on systems from version 4 (or 3.95) a child window of the shell's
  // folder view class.
  static bool IsShellWindow(HWND window);

 private:
  iUnknown* m_owner;
  const char* m_className = "Pilvo Window";
  HWND m_mainWindow = nullptr;
  // Keyed by the whole window handle, so two windows never share an entry.
  std::unordered_map<HWND, iViewDropTarget*> m_registry;
};

// The pointer must leave this square around the press point, or the press last this long, before
// a drag starts.
constexpr int kDragStartHalfSize = 3;
constexpr DWORD kDragStartDelayMs = 333;
// While a started drag has no input, the loop still asks the target under the pointer this often
// (a target scrolls its window while the pointer rests near an edge).
constexpr DWORD kDragIdlePassMs = 10;

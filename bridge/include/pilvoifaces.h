// The editor library's application interfaces as the editor bridge `liaison` calls them: the
// operations in their table order after QueryInterface, AddRef and Release. The bridge takes a
// component's operations only when the component offers them (dynamic_cast); a component that
// answers its id without them makes the forwarding export answer its failure result.
#pragma once

#include <windows.h>

#include <cstdint>

#include "apprequests.h"
#include "editorcore_ifaces.h"
#include "unknown.h"

constexpr uint16_t kIidWindowContext = 45;

// One window of the application window set's enumeration.
struct iAppWindow : iUnknown {
  virtual int32_t RepaintMarkers() = 0;
};

// An enumerator of the application's windows of one kind (first and next answer null at the end;
// each window comes with one reference).
struct iAppWindowEnum : iUnknown {
  virtual iAppWindow* First() = 0;
  virtual iAppWindow* Next() = 0;
};

// The application window set (interface 13).
struct iAppWindowSet : iUnknown {
  virtual int32_t ShowView(intptr_t* showViewMessage) = 0;
  // One reference for the caller, or null.
  virtual iAppWindowEnum* EnumWindows(int kind) = 0;
};

// The source search path (interface 48).
struct iFileOpenPath : iUnknown {
  virtual int32_t SetPath(const char* path) = 0;
  // Out: a text allocated with the application allocator, freed by the caller.
  virtual int32_t GetPath(char** path) = 0;
  // The named file along the path (debugger variant or normal); 0 when found, the name then
  // replaced by the full path (allocated with the application allocator).
  virtual int32_t FindFile(char** name, BOOL debuggerVariant) = 0;
  virtual int32_t NoteDirectory(const char* directory) = 0;
  virtual int32_t SetMode(int mode) = 0;
};

// The colour scheme (interface 6): the colour set query and the four 3-D colour setters.
struct iColorSchemeSet : iUnknown {
  virtual int32_t GetColors(COLORREF* colors18) = 0;
  virtual int32_t Set3DShade(COLORREF color) = 0;
  virtual int32_t Set3DHilite(COLORREF color) = 0;
  virtual int32_t Set3DFace(COLORREF color) = 0;
  virtual int32_t Set3DText(COLORREF color) = 0;
};

// An editor window's context (interface 45): its sub-interfaces by id (3: the window's agent).
struct iWindowContext : iUnknown {
  virtual iUnknown* GetSubInterface(uint16_t id) = 0;
};

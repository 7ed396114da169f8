// The editor bridge's calls the services make (error view, the editor's files, the exit
// question), bound by name to "liaison" at first use so that the services load without the
// editor; each call is recorded in the services' trace.
#include <windows.h>

#include "svc.h"

namespace editorlink_impl {

FARPROC Entry(const char* name) {
  static HMODULE bridge = LoadLibraryA("liaison");
  return bridge ? GetProcAddress(bridge, name) : nullptr;
}

template <class Proc>
Proc Bound(const char* name) {
  return reinterpret_cast<Proc>(Entry(name));
}

}  // namespace editorlink_impl

namespace svc {

namespace el = editorlink_impl;

void ShowErrorView(int activate, int bringToTop) {
  Trace("ShowErrorView %d %d", activate, bringToTop);
  static auto fn = el::Bound<void (*)(int, int)>("ShowErrorView");
  if (fn) fn(activate, bringToTop);
}

int ClearErrorView() {
  Trace("ClearErrorView");
  static auto fn = el::Bound<int (*)()>("ClearErrorView");
  return fn ? fn() : 0;
}

int AddError(int kind, const char* file, int line, const char* text) {
  Trace("AddError %d \"%s\" %d \"%s\"", kind, file ? file : "", line, text ? text : "");
  static auto fn = el::Bound<int (*)(int, const char*, int, const char*)>("AddError");
  return fn ? fn(kind, file, line, text) : 0;
}

int SaveFilesIfNeeded(int ask) {
  Trace("SaveFilesIfNeeded %d", ask);
  static auto fn = el::Bound<int (*)(int)>("SaveFilesIfNeeded");
  return fn ? fn(ask) : 1;
}

BOOL PlugInQueryExit() {
  Trace("PlugInQueryExit");
  static auto fn = el::Bound<BOOL (*)()>("PlugInQueryExit");
  return fn ? fn() : TRUE;
}

int PlugInFileChanged(const char* path) {
  Trace("PlugInFileChanged \"%s\"", path ? path : "");
  static auto fn = el::Bound<int (*)(const char*)>("PlugInFileChanged");
  return fn ? fn(path) : 0;
}

int PlugInOpenFileDlg(char* path, HWND target, int line, LONG_PTR placement) {
  Trace("PlugInOpenFileDlg \"%s\" %d", path ? path : "", line);
  // The bridge opens into a source view by its window record; the services open into a new
  // window (a target window of their callers is left to the editor's own placement).
  (void)target;
  static auto fn = el::Bound<int (*)(char*, void*, int, LONG_PTR)>("PlugInOpenFileDlg");
  if (!fn) {
    if (path) path[0] = 0;
    return 1;
  }
  return fn(path, nullptr, line, placement);
}

void PlugInGetCurTextFile(char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  static auto fn = el::Bound<void (*)(char*, int)>("PlugInGetCurTextFile");
  if (fn) fn(buffer, size);
  Trace("PlugInGetCurTextFile \"%s\"", buffer ? buffer : "");
}

const char* PilvoGetSearchPath() {
  static auto fn = el::Bound<const char* (*)()>("PilvoGetSearchPath");
  const char* path = fn ? fn() : nullptr;
  return path ? path : "";
}

int PilvoSetSearchPath(const char* path) {
  Trace("PilvoSetSearchPath \"%s\"", path ? path : "");
  static auto fn = el::Bound<int (*)(const char*)>("PilvoSetSearchPath");
  return fn ? fn(path) : 0;
}

}  // namespace svc

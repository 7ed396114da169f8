#include "brappcom.h"

#include <windows.h>

#include <string>

#include "apphost.h"
#include "browapp.h"
#include "plugview.h"
#include "quillids.h"
#include "str.h"
#include "winman.h"

namespace {

constexpr size_t kAppComMaxText = 0x7FFFFBFF;

template <class T>
T* AppComInterface(uint16_t id) {
  return static_cast<T*>(GetAppInterface(id));
}

HWND AppComMainWindow() {
  cBrowserApp* app = TheBrowserApp();
  if (HWND main = app ? app->MainWindow() : nullptr) return main;
  // Without the application (tests of the verbs) the window manager names it.
  auto* windows = AppComInterface<iPlugInWindows>(kIidPlugInWindowsId);
  HWND main = windows ? windows->GetMainWindow() : nullptr;
  if (windows) windows->Release();
  return main;
}

// AppAbout (111): the about box, once.
void AppComAbout(void*, cVerbRequest*) {
  if (cBrowserApp* app = TheBrowserApp()) app->ShowAbout();
}

// CopyErrors (123): every row of the messages as text lines on the clipboard.
void AppComCopyErrors(void*, cVerbRequest*) {
  auto* messages = AppComInterface<iMessages>(kIidMessages);
  if (!messages) return;
  std::string text;
  const uint32_t count = messages->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    cStr row;
    messages->FormatEntry(i, &row);
    const size_t length = std::strlen(row.GetText());
    if (text.size() + length > kAppComMaxText) break;
    text += row.GetText();
    text += "\r\n";
  }
  messages->Release();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (!block) return;
  if (void* p = GlobalLock(block)) {
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
  }
  if (!OpenClipboard(AppComMainWindow())) {
    GlobalFree(block);
    return;
  }
  EmptyClipboard();
  // A clipboard that refuses the block leaves it with us.
  if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  CloseClipboard();
}

// ClearErrors (124) and the walks of the error list (142 to 145).
void AppComClearErrors(void*, cVerbRequest*) {
  if (auto* m = AppComInterface<iMessages>(kIidMessages)) {
    m->Clear();
    m->Release();
  }
}
template <int32_t (iMessages::*Walk)()>
void AppComWalkErrors(void*, cVerbRequest*) {
  if (auto* m = AppComInterface<iMessages>(kIidMessages)) {
    (m->*Walk)();
    m->Release();
  }
}

// FocusView (126) and FocusPane (127) take their number and do nothing.
void AppComNothing(void*, cVerbRequest*) {}

// ExitApp (141): unless an advised sink objects to the exit, the main window is asked to close.
void AppComExitApp(void*, cVerbRequest*) {
  auto* holder = AppComInterface<iAppAdviseHolder>(kIidAppAdviseHolderId);
  const int32_t objects = holder ? holder->Query() : 0;
  if (holder) holder->Release();
  if (objects) return;
  if (HWND main = AppComMainWindow()) PostMessageA(main, WM_CLOSE, 0, 0);
}

// CloseWindow (147): the close command to the frame around the focus.
void AppComCloseWindow(void*, cVerbRequest*) {
  HWND w = GetFocus();
  while (w && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD)) {
    HWND parent = GetParent(w);
    if (!parent || parent == GetDesktopWindow()) break;
    w = parent;
  }
  if (w) SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Enabled when the focus lies in a window that the main frame (the window manager's) owns or holds.
void AppComCloseWindowState(void*, cVerbRequest* request) {
  HWND w = GetFocus();
  HWND top = nullptr;
  if (w && GetParent(w)) {
    top = w;
    for (HWND up = GetParent(top); up && up != GetDesktopWindow(); up = GetParent(top)) top = up;
  }
  auto* windows = AppComInterface<iPlugInWindows>(kIidPlugInWindowsId);
  HWND main = windows ? windows->GetMainWindow() : nullptr;
  if (windows) windows->Release();
  request->result = top && top == main ? 2 : 1;
}

// ListWindows (148): the window manager's list; one it cannot show makes the verb not carried out.
void AppComListWindows(void*, cVerbRequest* request) {
  auto* windows = AppComInterface<iPlugInWindows>(kIidPlugInWindowsId);
  if (!windows) return;
  if (windows->ShowWindowList()) request->result = 1;
  windows->Release();
}

const sVerbHandler kAppComHandlers[] = {
    {111, AppComAbout, nullptr},
    {123, AppComCopyErrors, nullptr},
    {124, AppComClearErrors, nullptr},
    {126, AppComNothing, nullptr},
    {127, AppComNothing, nullptr},
    {141, AppComExitApp, nullptr},
    {147, AppComCloseWindow, AppComCloseWindowState},
    {142, AppComWalkErrors<&iMessages::NextMessage>, nullptr},
    {143, AppComWalkErrors<&iMessages::PreviousMessage>, nullptr},
    {144, AppComWalkErrors<&iMessages::ShowCurrentMessage>, nullptr},
    {145, AppComWalkErrors<&iMessages::FirstMessage>, nullptr},
    {148, AppComListWindows, nullptr},
    {0, nullptr, nullptr},
};

}  // namespace

const sVerbHandler* AppVerbHandlers() { return kAppComHandlers; }

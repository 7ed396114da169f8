// Source windows opened for the services and the resource editor's part of the exit questions.
#include <windows.h>

#include <cctype>
#include <string>

#include "concierge.h"
#include "roster_options.h"
#include "svc.h"

namespace misc_impl {
// Passes requests for source windows, modal dialogs and the thread button on to the host through
// its table of service pointers. The table and the entry are checked before each call, so a
// missing one means the request is silently dropped. The two window openers log their request and
// share OpenSource, which then sets the file commands from projectIsOpen and answers 1 whether or
// not the host was called.
int OpenSource(const char* file, const RECT* rect) {
  // The path goes to the host upper-cased; the caller's text stays as it was.
  std::string path = file ? file : "";
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 have in a signed char.
  for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  short box[4] = {};
  if (rect) {
    box[0] = static_cast<short>(rect->left);
    box[1] = static_cast<short>(rect->top);
    // The host gets width and height, not the far corner: (10,20)-(110,70) is passed as 10, 20,
    // 100, 50.
    box[2] = static_cast<short>(rect->right - rect->left);
    box[3] = static_cast<short>(rect->bottom - rect->top);
  }
  atrium::sIDEServices* r = svc::S().services;
  if (r && r->pfnOpenSourceView)
    r->pfnOpenSourceView(reinterpret_cast<intptr_t>(path.c_str()), rect ? reinterpret_cast<intptr_t>(box) : 0, 0, 0, 0);
  const bool on = svc::S().projectIsOpen != 0;
  svc::SingleFileCommands(on);
  svc::AddFileCommand(on);
  return 1;
}

}  // namespace misc_impl

int OpenNewSrcWindowEx(const char* file, const RECT* rect) {
  if (rect)
    svc::Received("OpenNewSrcWindowEx \"%s\" (%ld,%ld)-(%ld,%ld)", file ? file : "", static_cast<long>(rect->left),
                  static_cast<long>(rect->top), static_cast<long>(rect->right), static_cast<long>(rect->bottom));
  else
    svc::Received("OpenNewSrcWindowEx \"%s\"", file ? file : "");
  return misc_impl::OpenSource(file, rect);
}

int OpenNewSrcWindow(const char* file) {
  svc::Received("OpenNewSrcWindow \"%s\"", file ? file : "");
  return misc_impl::OpenSource(file, nullptr);
}


namespace svc {

void BeginHostModal(HWND dialog) {
  atrium::sIDEServices* r = S().services;
  if (r && r->pfnDisableForModal) r->pfnDisableForModal(reinterpret_cast<intptr_t>(dialog), 0, 0, 0, 0);
}

void EndHostModal(HWND dialog) {
  atrium::sIDEServices* r = S().services;
  if (r && r->pfnEnableAfterModal) r->pfnEnableAfterModal(reinterpret_cast<intptr_t>(dialog), 0, 0, 0, 0);
}

void ShowThreadButtonFor(int targetType) {
  // The limited edition leaves before the host is asked, so its button is neither shown nor hidden
  // here.
  if (roster::IsLimitedEdition()) return;
  atrium::sIDEServices* r = S().services;
  if (!r || !r->pfnSetViewsButton) return;
  // Win32 programs and DLLs of both systems, and the Java programs.
  bool threads = false;
  // A type outside this list switches the button off: 24 passes 1, 6 passes 0.
  for (int t : {2, 3, 4, 16, 17, 19, 24, 25}) threads = threads || t == targetType;
  constexpr intptr_t kThreadButton = 6;
  r->pfnSetViewsButton(kThreadButton, threads ? 1 : 0, 1, 0, 0);
}

}  // namespace svc

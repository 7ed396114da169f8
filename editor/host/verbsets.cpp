// The editor's eight verb sets, one per command module, built at start-up (entry point 4).
// FIXME: the modules that handle these verbs (class-browser, application and document commands,
// the editor's text, buffer and buffer-manager commands, the hierarchy and search views) are not
// built yet: their sets carry no handler tables, so their verbs are known but not available.
#include "apphost.h"
#include "browapp.h"
#include "pf/module.h"
#include "quillids.h"
#include "verbtset.h"

namespace {

// ExitApp (141): unless an advised sink objects to the exit, the main window is asked to close.
void QuillExitApp(void*, cVerbRequest*) {
  auto* holder = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId));
  const int32_t objects = holder ? holder->Query() : 0;
  if (holder) holder->Release();
  if (objects) return;
  cBrowserApp* app = TheBrowserApp();
  if (HWND main = app ? app->MainWindow() : nullptr) PostMessageA(main, WM_CLOSE, 0, 0);
}

const sVerbHandler kQuillApplicationVerbs[] = {
    {141, QuillExitApp, nullptr},
    {0, nullptr, nullptr},
};

// A set whose handler object is itself, so that its verbs are found and answer "not available".
class cStandinVerbSet final : public cVerbSet {
 public:
  using cVerbSet::cVerbSet;
  void* GetHandlerObject() override { return this; }
};

struct sQuillVerbSets {
  sQuillVerbSets()
      : classBrowser(200, pf::ThisModule(), nullptr),
        application(201, pf::ThisModule(), kQuillApplicationVerbs),
        document(203, pf::ThisModule(), nullptr),
        text(204, pf::ThisModule(), nullptr),
        buffer(205, pf::ThisModule(), nullptr),
        bufferManager(206, pf::ThisModule(), nullptr),
        hierarchy(207, pf::ThisModule(), nullptr),
        search(208, pf::ThisModule(), nullptr) {}
  cStandinVerbSet classBrowser, application, document, text, buffer, bufferManager, hierarchy, search;
};

PF_DEFERRED_STATIC(sQuillVerbSets, g_quillVerbSets);

}  // namespace

// The editor's eight verb sets, one per command module, built at start-up (entry point 4).
// The application verbs (brappcom), the document verbs (brdoccom), the class-browser verbs
// (browcom, which runs the class-browser command objects) and the source editor's pane, edit-view
// and buffer verbs (edvwcmds, textverbs, edappcom, with the search, bookmark, matching, pane,
// goto, Write Block, compare, printing and debugger verbs of edtoolvrb, Save, Save As and Save And
// Parse through the source view's stand-in, and NewWindow) are bound to their handlers. The
// hierarchy view's and the search view's verbs (tables 207 and 208) are carried out by those
// views themselves when a request reaches them through the focus view's agent chain; their sets
// here only make the verbs known (names, menu commands, help), so that without such a view they
// answer "not available".
#include "brappcom.h"
#include "brdoccom.h"
#include "browcom.h"
#include "edappcom.h"
#include "edvwcmds.h"
#include "pf/module.h"
#include "verbtset.h"

namespace {

// A set whose handler object is itself, so that its verbs are found and answer "not available".
class cStandinVerbSet final : public cVerbSet {
 public:
  using cVerbSet::cVerbSet;
  void* GetHandlerObject() override { return this; }
};

struct sQuillVerbSets {
  sQuillVerbSets()
      : classBrowser(200, pf::ThisModule(), ClassBrowserVerbHandlers()),
        application(201, pf::ThisModule(), AppVerbHandlers()),
        document(203, pf::ThisModule(), DocumentVerbHandlers()),
        text(204, pf::ThisModule(), EditorTextVerbHandlers()),
        buffer(205, pf::ThisModule(), EditViewVerbHandlers()),
        bufferManager(206, pf::ThisModule(), BufferVerbHandlers()),
        hierarchy(207, pf::ThisModule(), nullptr),
        search(208, pf::ThisModule(), nullptr) {}
  cStandinVerbSet classBrowser, application, document, text, buffer, bufferManager, hierarchy, search;
};

PF_DEFERRED_STATIC(sQuillVerbSets, g_quillVerbSets);

}  // namespace

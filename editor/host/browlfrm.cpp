// Frame views: pluggable views tiling other views under a pane manager (see browlfrm.h).
#include "browlfrm.h"

#include "apphost.h"
#include "brdocobj.h"
#include "brviews.h"
#include "errorpv.h"
#include "dbgutil.h"
#include "displayhelp.h"
#include "projcmds.h"
#include "verbexec.h"
#include "verbtset.h"

namespace browlfrm_local {

constexpr char kBrowlfrmModule[] = "browlfrm";
// Keeps the sign bit and the low 20 bits of a busy state and drops bits 20 to 30: 0x00100001
// becomes 1, while a value with the top bit set stays negative and so never compares equal to 1.
constexpr int32_t kBusyStateMask = static_cast<int32_t>(0x800FFFFF);

cPlugViewDescOf g_classFrameDesc("ClassFrame", 6001, 10, 6001, nullptr, 241,
                                 []() -> PlugView* { return new cClassFrameView; });

cPlugViewDescOf g_projectFrameDesc("ProjectFrame", 6004, 14, 6004, nullptr, 0,
                                   []() -> PlugView* { return new cProjectFrameView; });

// The pointer must belong to an object that really is an iBrowserParse and iProjectCommands,
// because the static casts check nothing at run time. A null project counts as not busy.
int32_t ProjectBusy(iUnknown* project, int32_t argument) {
  if (!project) return 0;
  return static_cast<iProjectCommands*>(static_cast<iBrowserParse*>(project))->GetBusyState(argument);
}

}  // namespace browlfrm_local

PlugViewDesc* ClassFrameDescriptor() {
  // The panes' views are the browser views'.
  LinkBrowserViews();
  LinkErrorView();
  return &browlfrm_local::g_classFrameDesc;
}

PlugViewDesc* ProjectFrameDescriptor() {
  // The pane's view, the project view ("Project"), is linked into the library beside the core
  // (quillexports.cpp).
  return &browlfrm_local::g_projectFrameDesc;
}

// ---- frame views ----

const sAgentMapEntry cFrameView::entries[] = {
    {&cVerbRequest::classRecord, static_cast<tAgentHandler>(&cFrameView::OnVerbRequest)},
    {nullptr, nullptr},
};
const sAgentMessageMap cFrameView::map = {&PlugView::map, cFrameView::entries};

// The class frame passes 1 and gets the relay as a source; the project frame passes 0 and its
// relay stays unconnected here.
cFrameView::cFrameView(int link) {
  if (link) AddSource(&m_relay, 0);
}

cFrameView::~cFrameView() = default;

// Only requests of kind 3 are sent to the sinks, and their answer becomes the result. Other kinds
// answer 0 here.
int cFrameView::OnVerbRequest(cAgentMessage* msg) {
  if (static_cast<cVerbRequest*>(msg)->kind != 3) return 0;
  return SendToSinks(msg);
}

// ---- the class frame ----

cClassFrameView::cClassFrameView() : cFrameView(1) {
  m_hostServices = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
}

cClassFrameView::~cClassFrameView() {
  if (m_hostServices) m_hostServices->Release();
}

// Finds the document's project by sending a cFindOwnerMsg to the sources and asking the owner
// found for its parse interface. A missing owner or interface gives 0, the same answer as an idle
// project. The reference from QueryInterface is released once the state is read.
int32_t cClassFrameView::DocumentProjectBusy(int32_t argument) {
  cFindOwnerMsg find;
  SendToSourcesFirst(&find);
  if (!find.owner) return 0;
  void* project = nullptr;
  if (find.owner->QueryInterface(kIidBrowserParse, &project) != kQuillOk || !project) return 0;
  const int32_t busy = browlfrm_local::ProjectBusy(static_cast<iUnknown*>(project), argument);
  static_cast<iUnknown*>(project)->Release();
  return busy;
}

int cClassFrameView::WantsDeferredActivation() {
  // The masked state must be exactly 1: 0x00100001 defers the activation, 2 or a negative state
  // does not.
  return (DocumentProjectBusy(0) & browlfrm_local::kBusyStateMask) == 1 ? 1 : 0;
}

int cClassFrameView::CursorOperation() {
  // Cleared first, so that Cursor() does not go on answering the cursor of an earlier parse.
  m_cursor = nullptr;
  auto* host = static_cast<cModeHostServices*>(m_hostServices);
  if (!host || host->GetMode() != kModeParsing) return 0;
  m_cursor = LoadCursorA(nullptr, IDC_APPSTARTING);
  return static_cast<int>(reinterpret_cast<intptr_t>(m_cursor));
}

// Unlike WantsDeferredActivation, this uses the unmasked state, so any nonzero value refuses the
// activation.
int cClassFrameView::QueryActivate() { return DocumentProjectBusy(1) == 0 ? 1 : 0; }

int cClassFrameView::CreateNormal(HWND parent) {
  if (!CreatePaneWindow(parent, 0)) return 1;
  struct sPaneSpec {
    const char* descriptor;
    const char* title;
    bool barAtBottom;
  };
  const sPaneSpec specs[3] = {{"Class", "Classes", false}, {"Member", "Members", false}, {"Source", "Source", true}};
  cViewPane* panes[3] = {};
  for (int i = 0; i < 3; ++i) {
    // All three panes are made before any split takes them, so a failure only has to delete the
    // panes themselves; entries not yet made are null, which delete accepts.
    panes[i] = NewPane(PlugViewDesc::Find(specs[i].descriptor), this);
    if (!panes[i]) {
      AssertionFailed("Can't create a class frame pane", browlfrm_local::kBrowlfrmModule, 90);
      for (cViewPane*& p : panes) {
        delete p;
        p = nullptr;
      }
      return 1;
    }
    panes[i]->SetTitle(specs[i].title);
    panes[i]->SetBarPosition(specs[i].barAtBottom);
  }
  RECT area;
  GetRect(area);
  RECT top = area;
  // The upper half goes to the side split, while the stack gets the whole area: from 0 to 301 the
  // upper part ends at 150.
  top.bottom = area.top + (area.bottom - area.top) / 2;
  auto* side = new cSideSplit(top, panes[0], panes[1]);
  auto* stack = new cStackSplit(area, side, panes[2]);
  ReplaceChild(nullptr, stack);
  // Shown only after the split tree is in place.
  for (cViewPane* p : panes) p->Show();
  AttachFrameView(this);
  return 0;
}

int cClassFrameView::CreateFloating(HWND parent) {
  iUnknown* project = nullptr;
  // A missing project is asserted but does not refuse the window: creation goes on in the base
  // class. Only a nonzero busy state stops it.
  if (AppGetProjectCommands(&project) != kQuillOk || !project) {
    AssertionFailed("No browser project", browlfrm_local::kBrowlfrmModule, 50);
  } else {
    const int32_t busy = browlfrm_local::ProjectBusy(project, 1);
    project->Release();
    if (busy) return static_cast<int>(kQuillFailed);
  }
  return PlugView::CreateFloating(parent);
}

// ---- the project frame ----

int cProjectFrameView::CreateNormal(HWND parent) {
  if (!CreatePaneWindow(parent, 0)) return 1;
  cViewPane* pane = NewPane(PlugViewDesc::Find("Project"), this);
  if (!pane) {
    AssertionFailed("Can't create the project frame's pane", browlfrm_local::kBrowlfrmModule, 130);
    return 1;
  }
  // The single pane becomes the frame's child directly, without a split around it.
  ReplaceChild(nullptr, pane);
  pane->Show();
  AttachFrameView(this);
  return 0;
}

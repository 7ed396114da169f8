// The class-browser verbs that need no class-browser command object (see browcom.h).
#include "browcom.h"

#include "apphost.h"
#include "brdocobj.h"
#include "classcmd.h"
#include "membercmd.h"
#include "projcmds.h"
#include "dbgutil.h"
#include "optdlg.h"
#include "plugview.h"
#include "quillids.h"

namespace browcom_local {

constexpr char kBrowComSource[] = "browcom";

cAgent* BrowComActiveView() {
  auto* executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  if (!executor) return nullptr;
  cAgent* view = executor->GetFocusAgent();
  executor->Release();
  return view;
}

// The active view's kind from its view record; -1 without an active view.
int BrowComActiveKind(cAgent** view) {
  *view = BrowComActiveView();
  if (!*view) return -1;
  void* out = nullptr;
  if ((*view)->QueryInterface(kIidViewInterface, &out) != kQuillOk || !out) {
    AssertionFailed("The active view has no view interface", kBrowComSource, 1093);
    return 0;
  }
  auto* vi = static_cast<iViewInterface*>(out);
  sViewRecord record{};
  vi->GetViewRecord(&record);
  vi->Release();
  return static_cast<int>(record.kind);
}

template <int kPage>
void BrowComLocalOpts(void*, cVerbRequest* request) {
  cAgent* view = nullptr;
  const int kind = BrowComActiveKind(&view);
  if (!view) return;
  if (RunOptionsSheet(kPage, OptionsModeOfViewKind(kind), view) == IDCANCEL) request->result = 1;
}

template <int kKindA, int kKindB>
void BrowComKindState(void*, cVerbRequest* request) {
  cAgent* view = nullptr;
  const int kind = BrowComActiveKind(&view);
  request->result = view && (kind == kKindA || kind == kKindB) ? 2 : 1;
}

void BrowComProjectOptsState(void*, cVerbRequest* request) {
  auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
  const bool hosted = host && host->IsHosted();
  if (host) host->Release();
  request->result = hosted ? 1 : 2;
}

void BrowComEditDoc(void*, cVerbRequest*) {}

bool BrowComBusy() {
  auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
  const bool busy = host && host->GetMode() != 0;
  if (host) host->Release();
  return busy;
}

// The project entry commands on the files the project view has selected: parse them again,
// drop their parse information, remove them from the database.
template <int32_t kMode>
void BrowComProjectEntry(void*, cVerbRequest* request) {
  cBrowserDocObject* doc = CurrentBrowserDocument();
  if (!doc || !RunProjectEntryCommand(doc->SourceIndex(), kMode, BrowComActiveView())) request->result = 1;
}

// Enabled while the environment is not busy and a project view offers its selected files.
void BrowComProjectEntryState(void*, cVerbRequest* request) {
  request->result = !BrowComBusy() && CurrentBrowserDocument() && ProjectEntriesOffered(BrowComActiveView()) ? 2 : 1;
}

// The class-creation verbs from the active view.
template <int kVerb>
void BrowComClass(void*, cVerbRequest* request) {
  RunClassVerb(kVerb, request, BrowComActiveView());
}

template <int kVerb>
void BrowComClassState(void*, cVerbRequest* request) {
  ClassVerbState(kVerb, request, BrowComActiveView());
}

// The member verbs from the active view.
template <int kVerb>
void BrowComMember(void*, cVerbRequest* request) {
  RunMemberVerb(kVerb, request, BrowComActiveView());
}

template <int kVerb>
void BrowComMemberState(void*, cVerbRequest* request) {
  MemberVerbState(kVerb, request, BrowComActiveView());
}

// QueryImplementors (16): the implementors of the word at the caret of the active view; it needs
// the current browser document and its database.
void BrowComQueryImplementors(void*, cVerbRequest* request) {
  cBrowserDocObject* doc = CurrentBrowserDocument();
  cAgent* view = BrowComActiveView();
  if (!doc || !doc->SourceIndex() || !doc->Agent() || !view) return;
  cQueryImplementorsCmd command;
  if (!command.Run(view)) request->result = 1;
}

// Enabled while not busy and exactly one view below the active view offers the word at its caret.
void BrowComQueryImplementorsState(void*, cVerbRequest* request) {
  cBrowserDocObject* doc = CurrentBrowserDocument();
  const bool enabled = !BrowComBusy() && doc && doc->SourceIndex() &&
                       cQueryImplementorsCmd::WordOffered(BrowComActiveView());
  request->result = enabled ? 2 : 1;
}

const sVerbHandler kBrowComHandlers[] = {
    {10, BrowComMember<10>, BrowComMemberState<10>},
    {12, BrowComMember<12>, BrowComMemberState<12>},
    {9, BrowComMember<9>, BrowComMemberState<9>},
    {11, BrowComMember<11>, BrowComMemberState<11>},
    {2, BrowComClass<2>, BrowComClassState<2>},
    {3, BrowComClass<3>, BrowComClassState<3>},
    {17, BrowComClass<17>, BrowComClassState<17>},
    {4, BrowComClass<4>, BrowComClassState<4>},
    {5, BrowComClass<5>, BrowComClassState<5>},
    {6, BrowComClass<6>, BrowComClassState<6>},
    {7, BrowComClass<7>, BrowComClassState<7>},
    {8, BrowComEditDoc, nullptr},
    {16, BrowComQueryImplementors, BrowComQueryImplementorsState},
    {13, BrowComProjectEntry<kEntryUnparse>, BrowComProjectEntryState},
    {14, BrowComProjectEntry<kEntryParse>, BrowComProjectEntryState},
    {15, BrowComProjectEntry<kEntryRemove>, BrowComProjectEntryState},
    {18, BrowComLocalOpts<104>, BrowComKindState<7, 7>},
    {19, BrowComLocalOpts<105>, BrowComKindState<8, 8>},
    {20, BrowComLocalOpts<106>, nullptr},
    {21, BrowComLocalOpts<111>, BrowComKindState<7, 8>},
    {22, BrowComLocalOpts<103>, BrowComProjectOptsState},
    {23, BrowComLocalOpts<109>, nullptr},
    {24, BrowComLocalOpts<102>, nullptr},
    {25, BrowComLocalOpts<107>, nullptr},
    {26, BrowComLocalOpts<108>, nullptr},
    {27, BrowComLocalOpts<110>, nullptr},
    {0, nullptr, nullptr},
};

}  // namespace browcom_local

const sVerbHandler* ClassBrowserVerbHandlers() { return browcom_local::kBrowComHandlers; }

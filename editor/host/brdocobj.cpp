// Everything one open browser document consists of (see brdocobj.h).
#include "brdocobj.h"

#include <new>

#include "appdrop.h"
#include "apphost.h"
#include "browapp.h"
#include "dbgutil.h"
#include "optset.h"
#include "filepath.h"
#include "filespec.h"
#include "ntfyhold.h"
#include "optman.h"
#include "projcmds.h"
#include "plugview.h"
#include "pvwinset.h"
#include "quilltrace.h"
#include "srcindex.h"
#include "stddirs.h"

namespace brdocobj_local {

constexpr char kDocObjSource[] = "brdocobj";
constexpr char kAppCmdsSource[] = "appcmds";
constexpr char kUndoFileName[] = "browundo.tmp";

// Clearing the pointer lets later tests such as the one in HasUndoFile see that the part is gone.
// Deleting a null field is harmless.
template <class T>
void DocDestroy(T*& field) {
  delete field;
  field = nullptr;
}

void DocMessage(const char* text) {
  if (cBrowserApp* app = TheBrowserApp())
    app->DoMessageBox(text, MB_OK, 0);
  else
    MessageBoxA(nullptr, text, "Browser", MB_OK | MB_ICONEXCLAMATION);
}

// The application's executor, without a reference (the application object owns it).
iExecutor* DocExecutor() {
  // Like the other lookups here, this hands back a borrowed pointer that callers must not release.
  auto* executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  if (executor) executor->Release();
  return executor;
}

cOptManBase* DocSystemOptions() {
  auto* options = static_cast<iOptionManager*>(GetAppInterface(kIidSysOptions));
  if (options) options->Release();
  return static_cast<cOptManBase*>(options);
}

// A wait cursor for the length of a database operation.
class cDocWaitCursor {
 public:
  // SetCursor returns the cursor it replaces, which the destructor puts back on whichever path
  // leaves the scope.
  cDocWaitCursor() : m_old(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~cDocWaitCursor() { SetCursor(m_old); }

 private:
  HCURSOR m_old;
};

bool DocBusy() {
  auto* host = static_cast<cModeHostServices*>(static_cast<iHostServices*>(GetAppInterface(kIidHostServices)));
  if (!host) return false;
  // The mode is read before the reference is given up.
  const bool busy = host->GetMode() != 0;
  host->Release();
  return busy;
}

}  // namespace brdocobj_local

QUILL_DEFINE_MSG_CLASS(cFindOwnerMsg)
QUILL_DEFINE_MSG_CLASS(cDocumentOnlyMsg)

const sAgentMapEntry cDocumentAgent::entries[] = {
    {&cFindOwnerMsg::classRecord, static_cast<tAgentHandler>(&cDocumentAgent::OnFindOwner)},
    {&cDocumentOnlyMsg::classRecord, static_cast<tAgentHandler>(&cDocumentAgent::OnDocumentOnly)},
    {&cSubjectRequestMsg::classRecord, static_cast<tAgentHandler>(&cDocumentAgent::OnSubjectRequest)},
    {nullptr, nullptr},
};
const sAgentMessageMap cDocumentAgent::map = {&cAgent::rootMap, cDocumentAgent::entries};

// The source index must already exist when the agent is made, because the constructor fetches it
// through the document's QueryInterface.
cDocumentAgent::cDocumentAgent(cBrowserDocObject* outer) : m_outer(outer) {
  QuillTrace("create document agent (3)");
  AddSource(&m_inner, 0);
  void* out = nullptr;
  if (outer->QueryInterface(kIidSourceIndex, &out) == kQuillOk) {
    m_sourceIndex = static_cast<iUnknown*>(out);
    m_sourceIndex->Release();  // the document owns it; the agent keeps no reference
  }
}

cDocumentAgent::~cDocumentAgent() { QuillTrace("destroy document agent"); }

// Identity and lifetime are the document's: a reference taken on the agent counts on the document,
// and the document deletes the agent itself.
int32_t cDocumentAgent::QueryInterface(uint16_t id, void** out) { return m_outer->QueryInterface(id, out); }
uint32_t cDocumentAgent::AddRef() { return m_outer->AddRef(); }
uint32_t cDocumentAgent::Release() { return m_outer->Release(); }

int cDocumentAgent::OnFindOwner(cAgentMessage* msg) {
  // The index is handed out without an added reference, unlike the subject in OnSubjectRequest.
  static_cast<cFindOwnerMsg*>(msg)->owner = m_sourceIndex;
  return 1;
}

int cDocumentAgent::OnDocumentOnly(cAgentMessage*) { return 1; }

int cDocumentAgent::OnSubjectRequest(cAgentMessage* msg) {
  auto* request = static_cast<cSubjectRequestMsg*>(msg);
  // A subject that is already filled in is kept, so the first answer wins and no second reference
  // is taken.
  if (request->subject) return 1;
  request->subject = m_outer->Outer();
  request->subject->AddRef();
  return 1;
}

// The parts are built in dependency order: project options before the parser options that register
// with them, and the source index before the agent that looks it up. Only then is the document
// linked to the application. The destructor takes the parts down in exactly the reverse order.
cBrowserDocObject::cBrowserDocObject() {
  using namespace brdocobj_local;
  QuillTrace("document object: construct");
  // 1: the fields start cleared. 2
  m_notifyHolder = new cDocNotifyHolder(Outer());
  QuillTrace("create document notification holder (42)");
  m_projectOptions = new cPrjOptMan(Outer());
  QuillTrace("create project options (24)");
  m_windowSet = new cWindowSet(Outer(), 0, "document window set");
  // The parser options register their fields with the project options as they are made.
  m_browserOptions = new cParserOptionSet(Outer());
  QuillTrace("create browser options (35)");
  m_sourceIndex = new cSourceIndex(Outer());
  m_projectCommands = new cProjectCommands(Outer());
  m_dropTarget = new cAppDropTarget(Outer());
  QuillTrace("create document drop target (11)");
  m_agent = new cDocumentAgent(this);
  // 3: the parser options start from the defaults.
  m_browserOptions->Apply(1);
  QuillTrace("browser options: apply 1");
  // 4
  void* index = nullptr;
  QueryInterface(kIidSourceIndex, &index);
  if (!index) AssertionFailed("No source index", kDocObjSource, 52);
  else Release();
  // 5
  OpenUndoFile();
  // 6
  if (auto* appAgent = static_cast<cAgent*>(static_cast<iUnknown*>(GetAppInterface(kIidAgent)))) {
    // This links the agents in a chain: the application's agent is a source of the document's
    // agent, which in turn becomes a source for the window set's and source index's agents below.
    m_agent->AddSource(appAgent, 0);
    appAgent->Release();
  }
  // From here on CurrentBrowserDocument finds this document, since it starts from the executor's
  // main agent.
  if (iExecutor* executor = DocExecutor()) executor->SetMainAgent(m_agent);
  m_windowSet->GetAgent()->AddSource(m_agent, 0);
  m_sourceIndex->GetAgent()->AddSource(m_agent, 0);
  // 7
  if (cOptManBase* system = DocSystemOptions()) {
    system->AddSubordinate(m_projectOptions);
    // The manager is remembered so the destructor unsubscribes from the same object it subscribed
    // to. It stays unused if there were no system options.
    m_advisedTo = system;
  }
  QuillTrace("document object: ready");
}

void cBrowserDocObject::OpenUndoFile() {
  using namespace brdocobj_local;
  cFilePath directory;
  if (auto* dirs = static_cast<cStdDirs*>(GetAppInterface(kIidStdDirsId))) {
    dirs->GetTempDirectory(&directory);
    dirs->Release();
  }
  // The undo log creates the file afresh (never opening one that is there already: another
  // name beside it then) and deletes it when it closes.
  cFileSpec file(directory, kUndoFileName);
  // Failure is reported to the user but does not stop construction. The document goes on without
  // an undo file, and HasUndoFile then returns false.
  if (!m_sourceIndex->OpenUndoFile(file)) {
    QuillTrace("document object: no undo file");
    DocMessage("Can't create undo file");
    return;
  }
  QuillTrace("document object: undo file opened");
}

cBrowserDocObject::~cBrowserDocObject() {
  using namespace brdocobj_local;
  QuillTrace("document object: destroy");
  // The executor must let go of the agent before it is deleted, or CurrentBrowserDocument would
  // cast a dangling pointer.
  if (iExecutor* executor = DocExecutor()) executor->ClearMainAgent(m_agent);
  // The system options no longer pass changes to the project options that go below.
  if (m_advisedTo) m_advisedTo->RemoveSubordinate(m_projectOptions);
  m_advisedTo = nullptr;
  // The parser options are disconnected while the project options they registered with still
  // exist.
  m_browserOptions->ReleaseManagers();
  QuillTrace("browser options: disconnected");
  DocDestroy(m_agent);
  DocDestroy(m_dropTarget);
  DocDestroy(m_projectCommands);
  DocDestroy(m_sourceIndex);
  DocDestroy(m_browserOptions);
  QuillTrace("destroy browser options");
  DocDestroy(m_windowSet);
  DocDestroy(m_projectOptions);
  QuillTrace("destroy project options");
  DocDestroy(m_notifyHolder);
  QuillTrace("destroy document notification holder");
}

cAgent* cBrowserDocObject::Agent() const { return m_agent; }

bool cBrowserDocObject::HasUndoFile() const { return m_sourceIndex && m_sourceIndex->UndoLog().IsOpen(); }

// Every part is reached through this one switch, and unknown ids set out to null and return
// kQuillNotAvailable. A known id whose part is missing asserts but still returns kQuillOk with a
// null pointer, so callers should check both.
int32_t cBrowserDocObject::QueryInterface(uint16_t id, void** out) {
  iUnknown* answer = nullptr;
  switch (id) {
    case kIidUnknown: answer = &m_self; break;
    case kIidBrowserParse: answer = m_projectCommands; break;
    case kIidAppWindowSet: answer = static_cast<iUnknown*>(static_cast<iWindowSet*>(m_windowSet)); break;
    case kIidSourceIndex: answer = m_sourceIndex; break;
    case kIidSysOptions: answer = m_projectOptions; break;
    case kIidAppDropTarget: answer = m_dropTarget; break;
    case kIidDocAdviseHolder: answer = m_notifyHolder; break;
    case kIidParserOptions: answer = m_browserOptions; break;
    case kIidAgent: answer = m_agent; break;
    default:
      *out = nullptr;
      return kQuillNotAvailable;
  }
  if (!answer) AssertionFailed("Uninitialized document component", brdocobj_local::kDocObjSource, 154);
  *out = answer;
  // The reference is counted on the document, not on the part, so holding any part keeps the whole
  // document alive.
  if (answer) AddRef();
  return kQuillOk;
}

cBrowserDocObject* CurrentBrowserDocument() {
  iExecutor* executor = brdocobj_local::DocExecutor();
  // The dynamic_cast gives null when the main agent is of another kind, so callers must expect to
  // get no document.
  auto* agent = executor ? dynamic_cast<cDocumentAgent*>(executor->GetMainAgent()) : nullptr;
  return agent ? agent->Document() : nullptr;
}

namespace brdocobj_local {

// The current document's source index and browser options; false (asserted) when either is missing.
bool DocParts(const char* what, long line, cSourceIndex** index, cParserOptionSet** options) {
  cBrowserDocObject* doc = CurrentBrowserDocument();
  *index = doc ? doc->SourceIndex() : nullptr;
  *options = doc ? doc->BrowserOptions() : nullptr;
  // Both parts are needed, so one missing part fails the call even though the other pointer may
  // already be filled in.
  if (!*index || !*options) {
    AssertionFailed(what, kAppCmdsSource, line);
    return false;
  }
  return true;
}

}  // namespace brdocobj_local

int32_t AppOpenDatabase(const char* path) {
  using namespace brdocobj_local;
  if (!path) return kQuillOutOfRange;
  // A busy host refuses the open before the cursor or the index is touched.
  if (DocBusy()) return kQuillFailed;
  cDocWaitCursor wait;
  cSourceIndex* index = nullptr;
  cParserOptionSet* options = nullptr;
  if (!DocParts("No browser options", 80, &index, &options)) return kQuillFailed;
  // The read's result is returned unchanged, but the options are applied and the change finished
  // even when the read failed.
  const int32_t read = index->ReadDatabase(path, 1);
  options->Apply(0);
  QuillTrace("browser options: apply 0");
  index->FinishChange();
  return read;
}

int32_t AppSwitchDatabase(const char* path) {
  using namespace brdocobj_local;
  if (!path) return kQuillOutOfRange;
  cSourceIndex* index = nullptr;
  cParserOptionSet* options = nullptr;
  if (!DocParts("No browser options", 110, &index, &options)) return kQuillFailed;
  // Switching takes two reads: first with a null path and flag 1, then the new path with flag 0.
  // If the first fails, the second is skipped.
  int32_t result = index->ReadDatabase(nullptr, 1);
  if (result == kQuillOk) result = index->ReadDatabase(path, 0);
  // The options are applied with 1, as when a document is constructed, where AppOpenDatabase uses
  // 0. This and FinishChange run whether or not the reads worked.
  options->Apply(1);
  QuillTrace("browser options: apply 1");
  index->FinishChange();
  // Any failure code from either read is reduced to kQuillFailed, so callers cannot tell which
  // step went wrong.
  return result == kQuillOk ? kQuillOk : kQuillFailed;
}

int32_t AppGetProjectCommands(iUnknown** out) {
  *out = nullptr;
  cBrowserDocObject* doc = CurrentBrowserDocument();
  void* found = nullptr;
  // The reference taken by QueryInterface is passed on to the caller, who must release it.
  // DocComProject in brdoccom.cpp gives its own back at once instead.
  if (!doc || doc->QueryInterface(kIidBrowserParse, &found) != kQuillOk || !found) return kQuillNotAvailable;
  *out = static_cast<iUnknown*>(found);
  return kQuillOk;
}

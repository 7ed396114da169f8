// The class browser's editing commands and how they find their target (see brcmd.h).
#include "brcmd.h"

#include <windows.h>

#include <vector>

#include "apphost.h"
#include "brdocobj.h"
#include "dbgutil.h"
#include "projcmds.h"
#include "quillids.h"
#include "srcindex.h"

QUILL_DEFINE_MSG_CLASS(cFindTargetMsg)
QUILL_DEFINE_MSG_CLASS(cFindMemberTargetMsg)
QUILL_DEFINE_MSG_CLASS(cFindLinkTargetMsg)
QUILL_DEFINE_MSG_CLASS(cShowClassMsg)
QUILL_DEFINE_MSG_CLASS(cQueryImplementorsMsg)

namespace brcmd_local {

constexpr char kCaption[] = "Browser";

void Hold(std::vector<tEntityHolder>* list, iBrowserEntity* entity) {
  if (!entity) return;
  list->emplace_back();
  list->back().Set(entity);
}

// Sends the query down from `agent`; on a unique answer the same message again with `collector`
// set, so that the view hands its selection over. The answer, or null.
template <class M, class C>
cAgent* RouteQuery(cAgent* agent, M* find, C* collector) {
  if (agent) agent->SendDown(find);
  cAgent* answer = find->GetAnswer();
  if (answer) {
    find->collector = collector;
    answer->SendDown(find);
  }
  return answer;
}

// Runs `one` on each holder from the first; 0 at the first that fails.
template <class F>
int ApplyEach(const std::vector<tEntityHolder>& list, F one) {
  // A copy: an entity's writer may refresh the view that filled the list.
  const std::vector<tEntityHolder> held = list;
  for (const tEntityHolder& h : held)
    if (!one(h.Get())) return 0;
  return 1;
}

}  // namespace brcmd_local

// ---- class commands ----

void cBrowserCommand::AddEntity(iBrowserEntity* entity) { brcmd_local::Hold(&m_entities, entity); }

int cBrowserCommand::ApplyAll() {
  return brcmd_local::ApplyEach(m_entities, [this](iBrowserEntity* e) { return ApplyOne(e); });
}

int cBrowserCommand::DoEntity(cCountedObject*) {
  AssertionFailed("A class command without its own step", "lzclscmd", 100);
  return 0;
}

int cBrowserCommand::ApplyOne(iBrowserEntity* entity) {
  tBrWriterOf<cCountedObject> writer(entity);
  return writer.Get() ? DoEntity(writer.Get()) : 1;
}

cAgent* cBrowserCommand::Route(cAgent* agent, int32_t memberFlag) {
  Prepare();
  cFindTargetMsg find;
  find.memberFlag = memberFlag;
  cAgent* answer = brcmd_local::RouteQuery(agent, &find, this);
  Finish(&find);
  return answer;
}

int cBrowserCommand::Run(cAgent* agent, int32_t memberFlag) {
  if (!Route(agent, memberFlag)) return 1;
  return ApplyAll();
}

// ---- member commands ----

void cMemberCommand::AddMember(iBrowserEntity* member) { brcmd_local::Hold(&m_members, member); }

int cMemberCommand::ApplyAll() {
  return brcmd_local::ApplyEach(m_members, [this](iBrowserEntity* e) { return ApplyOne(e); });
}

int cMemberCommand::DoMember(cCountedObject*) {
  AssertionFailed("A member command without its own step", "lzmbrcmd", 81);
  return 0;
}

int cMemberCommand::ApplyOne(iBrowserEntity* member) {
  tBrWriterOf<cCountedObject> writer(member);
  return writer.Get() ? DoMember(writer.Get()) : 1;
}

cAgent* cMemberCommand::Route(cAgent* agent, int32_t kind) {
  m_members.clear();
  cFindMemberTargetMsg find;
  find.flag = kind == 1 ? 1 : 0;
  return brcmd_local::RouteQuery(agent, &find, this);
}

int cMemberCommand::Run(cAgent* agent, int32_t kind) {
  if (!Route(agent, kind)) return 1;
  return ApplyAll();
}

// ---- base-connection commands ----

void cBaseConnCommand::AddBaseConn(iBrowserEntity* connection) { brcmd_local::Hold(&m_connections, connection); }

int cBaseConnCommand::ApplyAll() {
  return brcmd_local::ApplyEach(m_connections, [this](iBrowserEntity* e) { return ApplyOne(e); });
}

int cBaseConnCommand::DoBaseConn(cCountedObject*) {
  AssertionFailed("A base command without its own step", "lzbascmd", 95);
  return 0;
}

int cBaseConnCommand::ApplyOne(iBrowserEntity* connection) {
  tBrWriterOf<cCountedObject> writer(connection);
  return writer.Get() ? DoBaseConn(writer.Get()) : 1;
}

cAgent* cBaseConnCommand::Route(cAgent* agent) {
  Prepare();
  cFindLinkTargetMsg find;
  return brcmd_local::RouteQuery(agent, &find, this);
}

int cBaseConnCommand::Run(cAgent* agent) {
  if (!Route(agent)) return 1;
  return ApplyAll();
}

// ---- what the changing commands share ----

std::string BrUndoName(int id) {
  cStr text;
  text.LoadString(static_cast<unsigned>(id));
  return text.GetText() ? text.GetText() : "";
}

sConfirmOptions BrConfirmOptions() {
  sConfirmOptions options;
  if (auto* set = static_cast<iUnknown*>(GetAppInterface(kIidConfirmOptions))) {
    static_cast<cConfirmOptionSet*>(set)->GetValues(&options);
    set->Release();
  }
  return options;
}

int BrModalMessageBox(HWND owner, const std::string& text, const char* caption, UINT flags) {
  // Modal to the whole environment, as every box of the browser is: in the application's modal
  // state, with the thread's other shown windows disabled as well (the box disables its owner's
  // top-level window), so that none of them takes input or starts a second box until this one is
  // answered.
  HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  auto* modal = static_cast<iModalState*>(GetAppInterface(kIidModalState));
  if (modal) modal->BeginModal();
  struct sOthers {
    HWND top;
    std::vector<HWND> disabled;
  } others{top, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM lp) -> BOOL {
        auto* o = reinterpret_cast<sOthers*>(lp);
        if (window != o->top && IsWindowVisible(window) && IsWindowEnabled(window)) {
          EnableWindow(window, FALSE);
          o->disabled.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&others));
  const int answer = MessageBoxA(owner, text.c_str(), caption, flags);
  for (HWND window : others.disabled)
    if (IsWindow(window)) EnableWindow(window, TRUE);
  if (modal) {
    modal->EndModal();
    modal->Release();
  }
  return answer;
}

int BrMessageBox(const std::string& text, UINT flags) {
  return BrModalMessageBox(GetActiveWindow(), text, brcmd_local::kCaption, flags);
}

bool BrAskYesNo(const std::string& question) {
  const int answer = BrMessageBox(question, MB_YESNO | MB_ICONQUESTION);
  return answer == IDYES || answer == IDOK;
}

bool BrConfirm(const std::string& question, int count, bool ask) {
  const sConfirmOptions options = BrConfirmOptions();
  if (options.confirmMultiples == 0 && count > 1) {
    MessageBeep(0xFFFFFFFF);
    return false;
  }
  if (options.confirmMultiples == 2 && count > 1) ask = true;
  return !ask || BrAskYesNo(question);
}

iProjectCommands* BrProjectCommands(cSourceIndex* index) {
  void* out = nullptr;
  if (!index || index->QueryInterface(kIidBrowserParse, &out) != kQuillOk || !out) return nullptr;
  return static_cast<iProjectCommands*>(static_cast<iBrowserParse*>(out));
}

cSourceIndex* BrDocumentIndex() {
  cBrowserDocObject* doc = CurrentBrowserDocument();
  return doc ? doc->SourceIndex() : nullptr;
}

bool BrEnvironmentBusy() {
  auto* host = static_cast<iHostServices*>(GetAppInterface(kIidHostServices));
  const bool busy = host && host->GetMode() != 0;
  if (host) host->Release();
  return busy;
}

cBrUndoStep::cBrUndoStep(cSourceIndex* index, int nameId) : m_index(index) {
  if (m_index) m_index->BeginUndoGroup(BrUndoName(nameId).c_str());
}

void cBrUndoStep::Commit() {
  if (m_index && !m_committed) m_index->FlushChanges();
  m_committed = true;
}

cBrUndoStep::~cBrUndoStep() { Commit(); }

// The application's two agents at the top of the agent graph (see appagents.h).
#include "appagents.h"

#include <cctype>

#include "apphost.h"
#include "filespec.h"
#include "histlist.h"
#include "quilltrace.h"
#include "verbtset.h"

QUILL_DEFINE_MSG_CLASS(cOpenFileRequestMsg)
QUILL_DEFINE_MSG_CLASS(cOpenFileCommandMsg)

cHistoryList& RecentFiles() {
  // Four entries: as many as the File menus show.
  static cHistoryList* list = new cHistoryList(4, false);
  return *list;
}

// ---- the application's agent ----

const sAgentMapEntry cAppAgent::entries[] = {
    {&cVerbRequest::classRecord, static_cast<tAgentHandler>(&cAppAgent::OnVerbRequest)},
    {nullptr, nullptr},
};
const sAgentMessageMap cAppAgent::map = {&cAgent::rootMap, cAppAgent::entries};

cAppAgent::cAppAgent(iUnknown* outer) : m_outer(outer) {
  QuillTrace("create application agent (3)");
  m_executor = static_cast<iExecutor*>(GetAppInterface(kIidExecutor));
  // The executor lives as long as the application object: no reference is kept.
  if (m_executor) m_executor->Release();
}

cAppAgent::~cAppAgent() { QuillTrace("destroy application agent"); }

int cAppAgent::OnVerbRequest(cAgentMessage* msg) {
  auto* request = static_cast<cVerbRequest*>(msg);
  for (cVerbSet* set = cVerbSet::First(); set; set = set->Next())
    if (set->Dispatch(request)) return 1;
  cAgent* target = m_executor ? m_executor->GetThirdAgent() : nullptr;
  return target ? target->HandleMessage(request) : 0;
}

// ---- the application frame agent ----

const sAgentMapEntry cAppFrameAgent::entries[] = {
    {&cOpenFileRequestMsg::classRecord, static_cast<tAgentHandler>(&cAppFrameAgent::OnOpenFileRequest)},
    {nullptr, nullptr},
};
const sAgentMessageMap cAppFrameAgent::map = {&cAgent::rootMap, cAppFrameAgent::entries};

cAppFrameAgent::cAppFrameAgent() {
  QuillTrace("create application frame agent (3)");
  AddSource(&m_relay, 0);
}

cAppFrameAgent::~cAppFrameAgent() { QuillTrace("destroy application frame agent"); }

int cAppFrameAgent::OnOpenFileRequest(cAgentMessage* msg) {
  auto* request = static_cast<cOpenFileRequestMsg*>(msg);
  if (request->code != 1 || !request->file) return 0;
  cOpenFileCommandMsg command;
  command.file = request->file;
  if (!command.origin) command.origin = request->origin;
  SendDown(&command);
  cStr path;
  request->file->GetFullPath(path);
  if (request->file->GetVolumeFlags() & 0x8) {
    // A volume that keeps no case: one spelling of each name.
    cStr lower;
    for (const char* p = path; *p; ++p) lower += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    path = lower;
  }
  RecentFiles().Add(path, 0);
  return 1;
}

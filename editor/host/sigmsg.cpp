// Signals: numbered diagnostics posted to the application's message agent (see sigmsg.h).
#include "sigmsg.h"

#include <new>

#include "dbgutil.h"

namespace {
cAgent* g_sigMessageAgent = nullptr;
const char* const kSigKindNames[] = {"", "Warning", "Error", "Fatal Error"};
}  // namespace

QUILL_DEFINE_MSG_CLASS(cSignalMsg)
QUILL_DEFINE_MSG_CLASS(cLocatedSignalMsg)
QUILL_DEFINE_MSG_CLASS(cLocatedNoKindSignalMsg)

void cSignalMsg::Format(cStr& out) const {
  if (templateId == 0) AssertionFailed("Signal without a template", "sigmsg", 40);
  cStr templ;
  // For id 0 nothing is loaded, and the arguments are applied to the template as constructed.
  if (templateId) templ.LoadString(templateId);
  out.FormatArgs(templ, args);
}

// The kind indexes the table directly: 2 gives "Error", while 4 or more gets an empty text instead
// of a read past the end.
const char* cSignalMsg::GetSeverityText(uint32_t kind) { return kind <= 3 ? kSigKindNames[kind] : ""; }

void SetMessageAgent(cAgent* agent) { g_sigMessageAgent = agent; }
cAgent* GetMessageAgent() { return g_sigMessageAgent; }

// Answers what the agent's dispatch answers, or 0 without an agent.
int PostSignal(cSignalMsg* signal) { return g_sigMessageAgent ? g_sigMessageAgent->SendToSourcesFirst(signal) : 0; }

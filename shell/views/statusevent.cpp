// The debugger's pending status event and its texts as the shell reads them (statusevent.h): the
// view manager's pending display request, the text tables and the kernel's address text.
#include "statusevent.h"

#include "dbg/numformat.h"
#include "dbg/viewmgr.h"
#include "dbgtext.h"

namespace atrium::StatusEvent {
namespace {
Event g_seEvent;
}  // namespace

Event& Pending() {
  // A request of the view manager becomes the pending event once; the shell clears it when shown.
  const ::ViewMgr::DisplayRequest& r = ::ViewMgr::PendingRequest();
  if (r.pending) {
    g_seEvent.pending = 1;
    g_seEvent.error = r.error ? 1 : 0;
    g_seEvent.addressEvent = r.address ? 1 : 0;
    g_seEvent.address = r.addr.offset;
    g_seEvent.messageNumber = r.reason;
    ::ViewMgr::ClearRequest();
  }
  return g_seEvent;
}

std::string MessageText(int number) {
  char text[DbgText::kMessageWidth + 1] = {};
  DbgText::GetMessage(number, DbgText::kMessageWidth, text);
  return text;
}

std::string PromptText(int number) {
  char text[DbgText::kPromptWidth + 1] = {};
  DbgText::GetPrompt(number, DbgText::kPromptWidth, text);
  return text;
}

std::string FormatAddress(uint32_t address) {
  char text[32] = {};
  NumFormat::AddrToText(false, dbg::FlatAddr(address), 31, text);
  return text;
}

}  // namespace atrium::StatusEvent

namespace atrium::ViewMgr {
namespace {
void (*g_seFlushProc)() = nullptr;
}  // namespace
void SetFlushRequest(void (*proc)()) { g_seFlushProc = proc; }
void FlushRequest() {
  if (g_seFlushProc) g_seFlushProc();
}
}  // namespace atrium::ViewMgr

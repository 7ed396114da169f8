// The debugger kernel's pending status event and its message texts as the shell reads them, with
// the view manager's flush-request hook: the event is the view manager's pending display request
// (taken once), the texts are the debugger's message and prompt tables.
#pragma once

#include <cstdint>
#include <string>

namespace atrium::StatusEvent {

struct Event {
  uint8_t pending = 0, error = 0, addressEvent = 0;
  uint32_t address = 0;     // target address of an address event
  int messageNumber = 0;    // the kernel's current message number
};

Event& Pending();
// The text of a message of the debugger's message table, and of a prompt of its prompt table.
std::string MessageText(int number);
std::string PromptText(int number);
// The kernel's address formatting.
std::string FormatAddress(uint32_t address);

}  // namespace atrium::StatusEvent

namespace atrium::ViewMgr {
// The procedure behind FlushRequest (installed by the shell's caption module).
void SetFlushRequest(void (*proc)());
// Carries out the pending display request through the installed procedure.
void FlushRequest();
}  // namespace atrium::ViewMgr

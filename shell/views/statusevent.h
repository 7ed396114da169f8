// The debugger kernel's pending status event and its message texts as the shell reads them, with
// the view manager's flush-request hook. The kernel's records stand in here until the kernel is
// joined to the shell (statusevent_standin.cpp); tests set the event and the texts.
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
// The text of a message of the debugger's message table.
std::string MessageText(int number);
void SetMessageText(int number, const std::string& text);
// The kernel's address formatting.
std::string FormatAddress(uint32_t address);

}  // namespace atrium::StatusEvent

namespace atrium::ViewMgr {
// The procedure behind FlushRequest (installed by the shell's caption module).
void SetFlushRequest(void (*proc)());
// Carries out the pending display request through the installed procedure.
void FlushRequest();
}  // namespace atrium::ViewMgr

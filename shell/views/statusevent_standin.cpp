// Stand-in for the debugger kernel's status event, message table and address formatting (see
// statusevent.h): one pending event, texts set by tests ("Message <n>" otherwise).
#include "statusevent.h"

#include <cstdio>
#include <map>

namespace atrium::StatusEvent {
namespace {
Event g_seEvent;
std::map<int, std::string> g_seTexts;
}  // namespace

Event& Pending() { return g_seEvent; }

std::string MessageText(int number) {
  auto it = g_seTexts.find(number);
  if (it != g_seTexts.end()) return it->second;
  return "Message " + std::to_string(number);
}

void SetMessageText(int number, const std::string& text) { g_seTexts[number] = text; }

std::string FormatAddress(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", address);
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

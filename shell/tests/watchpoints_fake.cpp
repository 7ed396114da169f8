// The view tests' answering table for the watchpoint list, kernel log, display requests, address
// dialog and the memory view's address (see watchpoints.h).
#include "watchpoints.h"

#include <cstdio>
#include <cstdlib>

#include "atrium/standin.h"

namespace atrium {
namespace {
// Answers the views from file-level vectors and values and logs many of the calls to the standin
// log, so a test can drive a view and then check what it asked for. Watchpoints edits one list
// kept in insertion order, DbgKernel appends to a message list and a request list, and standin
// lookups can force a failure code or supply the address dialog's reply. The state outlives a
// single test: ClearAll empties the watchpoints and ClearLog the messages and requests, while the
// granularity and memory address keep their last values.
std::vector<WatchpointRec> g_wpList;
int g_wpGranularity = 3;
std::vector<std::string> g_wpLog;
std::vector<std::pair<int, int>> g_wpRequests;
TaggedAddr g_wpMemAddr;
bool g_wpMemExpr = true;
}  // namespace

int Watchpoints::Count() { return static_cast<int>(g_wpList.size()); }

// Positions count from 1, so 1 gives g_wpList[0], and 0 or Count() + 1 gives null. The pointer
// goes into the vector and must not be kept across an add or a removal.
const WatchpointRec* Watchpoints::Nth(int n) {
  if (n < 1 || n > Count()) return nullptr;
  return &g_wpList[static_cast<size_t>(n - 1)];
}

void Watchpoints::Set(TaggedAddr start, uint32_t size, int access, int options, const std::string& expression,
                      int* result) {
  long forced = 0;
  standin::Log("watchpoints", "Set %u bytes at %08X access=%d options=%d", size, start.offset, access, options);
  // A forced code of 0 counts as no failure and the watchpoint is still recorded; another value
  // goes back with the list untouched.
  if (standin::Lookup("watchpoints", "set", forced) && forced != 0) {
    *result = static_cast<int>(forced);
    return;
  }
  // The access and options values reach the log only; the record does not carry them.
  WatchpointRec w;
  char text[16];
  std::snprintf(text, sizeof text, "%X", start.offset);
  w.text = text;
  w.start = start;
  w.size = size;
  w.expression = expression;
  // A software watchpoint keeps the watched bytes; the stand-in's memory holds the address's low byte
  // counting up.
  for (uint32_t i = 0; i < size; ++i) w.saved.push_back(static_cast<uint8_t>(start.offset + i));
  g_wpList.push_back(w);
  *result = 0;
}

void Watchpoints::RemoveRange(uint8_t tag, uint32_t offset, uint16_t segment, int* result) {
  standin::Log("watchpoints", "RemoveRange tag=%u %04X:%08X", tag, segment, offset);
  for (size_t i = 0; i < g_wpList.size(); ++i) {
    const WatchpointRec& w = g_wpList[i];
    if (!w.isExpression && w.start.tag == tag && w.start.offset == offset && w.start.segment == segment) {
      // Only the first match goes, so duplicates need one call each. The erase ends the life of w,
      // hence the return straight after it.
      g_wpList.erase(g_wpList.begin() + static_cast<long>(i));
      *result = 0;
      return;
    }
  }
  *result = 2;
}

void Watchpoints::RemoveExpr(const std::string& expression, int* result) {
  standin::Log("watchpoints", "RemoveExpr %s", expression.c_str());
  *result = 0;
}

void Watchpoints::ClearAll() {
  standin::Log("watchpoints", "ClearAll");
  g_wpList.clear();
}

void Watchpoints::SetGranularity(int g) {
  standin::Log("watchpoints", "SetGranularity %d", g);
  g_wpGranularity = g;
}
int Watchpoints::Granularity() { return g_wpGranularity; }

void Watchpoints::Add(const WatchpointRec& rec) { g_wpList.push_back(rec); }

void DbgKernel::WriteMsg(int n) {
  g_wpLog.push_back("message " + std::to_string(n));
  standin::Log("dbgkernel", "WriteMsg %d", n);
}
void DbgKernel::WriteMsgNum(int n, int value) {
  g_wpLog.push_back("message " + std::to_string(n) + " " + std::to_string(value));
  standin::Log("dbgkernel", "WriteMsgNum %d %d", n, value);
}
const std::vector<std::string>& DbgKernel::LogLines() { return g_wpLog; }
void DbgKernel::ClearLog() {
  g_wpLog.clear();
  g_wpRequests.clear();
}
int DbgKernel::TargetKind() { return static_cast<int>(standin::Answer("dbgkernel", "targetkind", 3)); }
int DbgKernel::StateCode() { return static_cast<int>(standin::Answer("dbgkernel", "state", 0)); }
void DbgKernel::RequestUpdate(int kind, int reason) {
  g_wpRequests.emplace_back(kind, reason);
  standin::Log("dbgkernel", "RequestUpdate kind=%d reason=%d", kind, reason);
}
const std::vector<std::pair<int, int>>& DbgKernel::Requests() { return g_wpRequests; }

bool AddressDialog::Ask(const std::string& offered, int access, int options, TaggedAddr* start, uint32_t* size) {
  standin::Log("addrdlg", "Ask \"%s\" %d %d", offered.c_str(), access, options);
  std::string text;
  if (!standin::LookupText("addrdlg", "answer", text)) return false;
  char* end = nullptr;
  // Base 0 accepts decimal, octal and 0x forms: "0x1000,16" gives offset 0x1000 and size 16.
  // Without the comma directly after the first number the answer is refused and both outputs stay
  // as they were.
  const unsigned long a = std::strtoul(text.c_str(), &end, 0);
  if (!end || *end != ',') return false;
  const unsigned long n = std::strtoul(end + 1, nullptr, 0);
  start->tag = 4;
  start->segment = 0;
  start->offset = static_cast<uint32_t>(a);
  *size = static_cast<uint32_t>(n);
  return true;
}

void MemoryViewAddr::Set(TaggedAddr a) { g_wpMemAddr = a; }
TaggedAddr MemoryViewAddr::Get() { return g_wpMemAddr; }
void MemoryViewAddr::FreeExpr() { g_wpMemExpr = false; }
bool MemoryViewAddr::HasExpr() { return g_wpMemExpr; }

}  // namespace atrium

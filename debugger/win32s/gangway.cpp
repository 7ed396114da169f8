// The thunk library's attach and detach, its twelve exports and the companion they reach.
#include "gangway.h"

#include <windows.h>

#include <atomic>
#include <mutex>

#include "pf/module.h"
#include "pf/msgbox.h"
#include "pf/netconn.h"

namespace gangway {
namespace {

// Connects the library's exports to a companion object through the universal thunk. GangwayEntry
// registers CompanionProc and keeps the thunk it gets back; an export then calls Thunk, which goes
// through that pointer to CompanionProc and on to the companion in use. The state they share sits
// in one Library object behind its mutex. Before a successful attach and after detach there is no
// thunk, and the forwarded calls give 0.
constexpr char kCompanionLibrary[] = "gangplank";
constexpr char kCompanionProc[] = "UTProc";

// The library's state: its own companion, the one calls go to, and the thunk while registered.
struct Library {
  std::mutex lock;
  Gangplank own;
  Companion* companion = nullptr;
  UT32PROC thunk = nullptr;
  HINSTANCE module = nullptr;
};

// Built on the first call, so its users do not depend on the order in which static objects are
// constructed.
Library& L() {
  static Library library;
  return library;
}

// The companion's procedure as the thunk reaches it.
DWORD WINAPI CompanionProc(LPVOID buffer, DWORD function, LPVOID*) {
  Library& l = L();
  // The lock is held during the companion's whole call, so calls run one at a time. A companion
  // must not call one of the forwarding exports or GangwaySetCompanion from within Call, as both
  // take this same non-recursive mutex.
  std::lock_guard<std::mutex> g(l.lock);
  Companion* c = l.companion ? l.companion : &l.own;
  return c->Call(buffer, function);
}

DWORD Thunk(void* buffer, uint32_t function) {
  UT32PROC thunk;
  {
    // The pointer is copied out and the lock released before the call, because CompanionProc takes
    // the same mutex and would otherwise block forever.
    Library& l = L();
    std::lock_guard<std::mutex> g(l.lock);
    thunk = l.thunk;
  }
  return thunk ? thunk(buffer, function, nullptr) : 0;
}

BOOL WINAPI GangwayEntry(HINSTANCE module, DWORD reason, LPVOID) {
  Library& l = L();
  if (reason == DLL_PROCESS_ATTACH) {
    // Already registered: a second attach must not register the thunk again.
    if (l.thunk) return TRUE;
    // The dispatcher is put in place before UTRegister, which asks for the same library and
    // procedure by name.
    PfRegisterThunkDispatcher(kCompanionLibrary, kCompanionProc, CompanionProc);
    UT32PROC thunk = nullptr;
    BOOL ok = UTRegister(reinterpret_cast<HANDLE>(module), kCompanionLibrary, nullptr, kCompanionProc, &thunk,
                         nullptr, nullptr);
    std::lock_guard<std::mutex> g(l.lock);
    // On failure the thunk stays null and FALSE goes back as the entry's result.
    if (ok) {
      l.thunk = thunk;
      l.module = module;
    }
    return ok;
  }
  if (reason == DLL_PROCESS_DETACH && l.thunk) {
    // Unregistering takes the module handle that was registered, hence the copy kept at attach.
    UTUnRegister(reinterpret_cast<HANDLE>(l.module));
    std::lock_guard<std::mutex> g(l.lock);
    l.thunk = nullptr;
  }
  return TRUE;
}

}  // namespace
}  // namespace gangway

using gangway::Thunk;

extern "C" {

void GangwaySetCompanion(gangway::Companion* companion) {
  gangway::Library& l = gangway::L();
  std::lock_guard<std::mutex> g(l.lock);
  // Only the pointer is kept and nothing here deletes it, so the object must outlive its use or be
  // replaced first.
  l.companion = companion;
}

gangway::Gangplank* GangwayDefaultCompanion() { return &gangway::L().own; }

BOOL WINAPI GangwayCheckVersion() {
  // With no thunk registered the answer is 0, not 2, so that case shows the message as well.
  if (Thunk(nullptr, gangway::kCheckVersion) == gangway::Gangplank::kVersion) return TRUE;
  MessageBoxA(nullptr, "Incompatible versions of gangxx.DLL", "Vantorix C++", MB_OK | MB_ICONWARNING);
  return FALSE;
}

// The parameter's own address serves as the buffer, which works because the call is finished
// before the function returns.
DWORD WINAPI GangwaySelToFlat(DWORD pointer1616) { return Thunk(&pointer1616, gangway::kSelToFlat); }
DWORD WINAPI GangwayFlatToSel(DWORD flat) { return Thunk(&flat, gangway::kFlatToSel); }
BOOL WINAPI GangwayInitPeerlineLook() { return Thunk(nullptr, gangway::kInitLook); }
DWORD WINAPI GangwayClearAllWatch() { return Thunk(nullptr, gangway::kClearAllWatch); }
DWORD WINAPI GangwaySet386DebugRegs(const gangway::WatchBlock* watches) {
  // The cast only fits the thunk's untyped buffer; Gangplank copies the block and does not write
  // to it.
  return Thunk(const_cast<gangway::WatchBlock*>(watches), gangway::kSetDebugRegs);
}
// The buffer is a two-byte WORD, so a companion may read no more than two bytes for this function.
DWORD WINAPI GangwayGetBaseAddress(WORD selector) { return Thunk(&selector, gangway::kGetBaseAddress); }
DWORD WINAPI GangwayResetKeyboard() { return Thunk(nullptr, gangway::kResetKeyboard); }
DWORD WINAPI GangwayCls() { return Thunk(nullptr, gangway::kCls); }
DWORD WINAPI GangwayWriteChar(char c) { return Thunk(&c, gangway::kWriteChar); }
DWORD WINAPI GangwayWriteLn() { return Thunk(nullptr, gangway::kWriteLn); }
// The text must end in a NUL, as no length goes along; for a null pointer Gangplank answers 0.
DWORD WINAPI GangwayWriteString(const char* text) { return Thunk(const_cast<char*>(text), gangway::kWriteString); }

}  // extern "C"

// Names here begin with an underscore and lack the functions' prefix: "_Cls" leads to GangwayCls.
PF_EXPORTS_BEGIN
PF_EXPORT(1, "_CheckVersion", GangwayCheckVersion)
PF_EXPORT(2, "_SelToFlat", GangwaySelToFlat)
PF_EXPORT(3, "_FlatToSel", GangwayFlatToSel)
PF_EXPORT(4, "_InitPeerlineLook", GangwayInitPeerlineLook)
PF_EXPORT(5, "_ClearAllWatch", GangwayClearAllWatch)
PF_EXPORT(6, "_Set386DebugRegs", GangwaySet386DebugRegs)
PF_EXPORT(7, "_GetBaseAddress", GangwayGetBaseAddress)
PF_EXPORT(8, "_ResetKeyboard", GangwayResetKeyboard)
PF_EXPORT(9, "_Cls", GangwayCls)
PF_EXPORT(10, "_WriteChar", GangwayWriteChar)
PF_EXPORT(11, "_WriteLn", GangwayWriteLn)
PF_EXPORT(12, "_WriteString", GangwayWriteString)
PF_EXPORTS_END

PF_DLL_ENTRY(gangway::GangwayEntry)

// The thunk library: the agent's way to the services only 16-bit code performs (16:16 and flat
// pointers, a selector's base, the debug registers through the look device, the keyboard state and
// a debug screen). Each export forwards one call, by function number, through the universal thunk
// to the 16-bit companion library "gangplank" and returns the companion's answer.
//
// The 16-bit side is a companion object here: `Gangplank` by default, another one (a test's) after
// GangwaySetCompanion. The thunk itself is the layer's (UTRegister), registered when the library is
// attached and unregistered when it is detached.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lookdevice.h"
#include "lookmachine.h"

namespace gangway {

// Function numbers of the thunk calls.
enum Function : uint32_t {
  kCheckVersion = 0,
  kSelToFlat = 1,
  kFlatToSel = 2,
  kInitLook = 3,
  kClearAllWatch = 4,
  kSetDebugRegs = 5,
  kGetBaseAddress = 6,
  kResetKeyboard = 7,
  kCls = 100,
  kWriteChar = 101,
  kWriteLn = 102,
  kWriteString = 103,
};

// The watch block of _Set386DebugRegs: four linear addresses and the control word (DR7).
struct WatchBlock {
  uint32_t address[4];
  uint32_t control;
};
static_assert(sizeof(WatchBlock) == 20);

// The 16-bit side: one call with the caller's buffer (null when the function takes none).
class Companion {
 public:
  virtual ~Companion() = default;
  virtual uint32_t Call(void* buffer, uint32_t function) = 0;
};

// The default companion. Version 2; pointers convert through the system machine's selector table
// (a flat address gets the selector of its 64 KB tile, made when first needed); functions 3 to 5
// call the look device from the protected-mode side; the debug screen is kept as lines of text.
class Gangplank final : public Companion {
 public:
  static constexpr uint32_t kVersion = 2;

  Gangplank();
  uint32_t Call(void* buffer, uint32_t function) override;

  win32s::LookMachine& machine() { return machine_; }
  win32s::LookDevice& look() { return look_; }
  // The debug screen: finished lines, then the line being written.
  const std::vector<std::string>& screen() const { return screen_; }
  const std::string& currentLine() const { return line_; }
  int keyboardResets() const { return keyboardResets_; }

 private:
  uint32_t SelToFlat(uint32_t pointer) const;
  uint32_t FlatToSel(uint32_t flat);
  uint32_t BaseAddress(uint16_t selector) const;
  uint32_t LoadDebugRegisters(const WatchBlock& block);

  win32s::LookMachine machine_;
  win32s::LookDevice look_;
  std::vector<std::string> screen_;
  std::string line_;
  int keyboardResets_ = 0;
};

}  // namespace gangway

// The library's interface, visible to its callers and to GetProcAddress.
#define GANGWAY_API __attribute__((visibility("default")))

extern "C" {

// The companion the thunk forwards to; null goes back to the library's own Gangplank.
GANGWAY_API void GangwaySetCompanion(gangway::Companion* companion);
// The library's own Gangplank (the companion while no other is set).
GANGWAY_API gangway::Gangplank* GangwayDefaultCompanion();

// The exports, found by GetProcAddress under their names "_CheckVersion" ... "_WriteString".
GANGWAY_API BOOL WINAPI GangwayCheckVersion();
GANGWAY_API DWORD WINAPI GangwaySelToFlat(DWORD pointer1616);
GANGWAY_API DWORD WINAPI GangwayFlatToSel(DWORD flat);
GANGWAY_API BOOL WINAPI GangwayInitPeerlineLook();
GANGWAY_API DWORD WINAPI GangwayClearAllWatch();
GANGWAY_API DWORD WINAPI GangwaySet386DebugRegs(const gangway::WatchBlock* watches);
GANGWAY_API DWORD WINAPI GangwayGetBaseAddress(WORD selector);
GANGWAY_API DWORD WINAPI GangwayResetKeyboard();
GANGWAY_API DWORD WINAPI GangwayCls();
GANGWAY_API DWORD WINAPI GangwayWriteChar(char c);
GANGWAY_API DWORD WINAPI GangwayWriteLn();
GANGWAY_API DWORD WINAPI GangwayWriteString(const char* text);
}

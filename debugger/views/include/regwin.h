// The register view (kind 9): the integer registers of the current thread, optionally the eight
// floating-point registers, and the flags decoded into two-letter texts; hexadecimal or unsigned
// decimal values, one register a line (flags on three lines) or four a line (flags in the header).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dbg/viewmgr.h"

namespace RegWin {
// The registers the view shows: EAX EBX ECX EDX ESI EDI EBP ESP, CS DS ES FS GS SS, EIP, flags,
// and the eight 80-bit floating-point registers; false when there is no current thread.
struct Registers {
  uint32_t r[16] = {};
  uint8_t fp[8][10] = {};
};
using RegisterSource = std::function<bool(Registers* out)>;
// By default the registers of the current stop (the session's current register set).
void SetRegisterSource(RegisterSource source);
// The debugger option that shows the floating-point registers.
void SetShowFloatingPoint(bool on);

void Setup(ViewRec& view);
void Rebuild(ViewRec& view);
// Commands: hex and decimal mode, vertical/horizontal toggle (each logged and rebuilt).
void HexMode();
void DecimalMode();
void ToggleLayout();
bool Vertical();
// The register under a cell (row 1-based from the first shown line, column from the body's
// start); -1 for none.
int HitCell(int row, int column);
int SelectedRegister();
// Following the selected register: the address it holds (false with the error shown for a
// floating-point register).
bool SelectedAddress(bool forCode, dbg::TargetAddrRec* out);
// The two-letter flag text of a flags bit (empty for bits 1, 3 and 5 and above 11).
std::string FlagText(int bit, uint32_t flags);
}  // namespace RegWin

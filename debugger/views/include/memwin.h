// The memory view (kind 7): the program's memory from the memory address, 16 bytes a line (20 for
// extended reals), in one of eleven element formats, with unreadable memory marked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dbg/viewmgr.h"

namespace MemWin {
enum Format { Character, Byte, Word, Integer, Unsigned, LongReal, Address, Text, ShortReal, ExtReal, Longint };
constexpr char kSeparator = char(0x81);
// The text format's mark for a control character: the middle dot, which the view fonts draw as
// a dot (their character 0xFA is a letter).
constexpr char kUnprintable = char(0xB7);

void Setup(ViewRec& view);
void Rebuild(ViewRec& view);
// A format command: logs its entry and switches the format (nothing else when it is current).
void SetFormat(int format);
int CurrentFormat();
int BytesPerLine();
int ColumnWidth(int format);
int ElementSize(int format);
// The memory address: the shown base from the next rebuild on (the view is reset).
void SetAddress(dbg::TargetAddrRec a);
dbg::TargetAddrRec MemoryAddress();
// Set Memory Address with an evaluated address expression: one element of the current format
// must be readable there (else "Invalid address" is shown and false answered); the command is
// logged with the expression's text and the view reset at the address.
bool SetAddressCommand(dbg::TargetAddrRec a, const std::string& text);
// A live memory expression: at each rebuild of the memory views (after every stop) the memory
// address is evaluated again from it (the current address's segment the default one), until an
// address is set by hand (SetAddress, SetAddressCommand), which releases it. An evaluation that
// gives no address leaves the address as it is.
using LiveEval = std::function<bool(uint16_t defaultSelector, dbg::TargetAddrRec* out)>;
// Set Live Memory Expression: keeps the expression (the previous one released), logs its text and
// rebuilds the memory views.
void SetLiveExpression(LiveEval evaluate, const std::string& text);
bool HasLiveExpression();
void ReleaseLiveExpression();
// Show Child: follows the pointer at the memory address; false with "Invalid address" shown.
bool ShowChild();
// The element under a cell (row 1-based from the first shown line, column of the line); selecting
// it makes its address the memory address. False when nothing readable is there.
bool HitElement(ViewRec& view, int row, int column, dbg::TargetAddrRec* at);
}  // namespace MemWin

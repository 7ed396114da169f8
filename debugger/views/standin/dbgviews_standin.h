// Stand-in for what the debugger kernel needs of the debugger views until they are built: the
// command-name table (DbgText), the real conversions and arithmetic (RealConv) and the window
// set-up procedures, which prepare nothing yet.
#pragma once

#include <cstdint>

namespace DbgText {
// Copies text n of the command-name table (192 entries of 31 characters; each stored entry begins
// with its two-letter group code) into dest, bounded by its highest index.
void GetCommandName(int n, int high, char* dest);
}  // namespace DbgText

namespace RealConv {
double FloatToDouble(const uint8_t four[4]);
double ExtendedToDouble(const uint8_t ten[10]);
double PascalToDouble(const uint8_t six[6]);
// Operation codes: 0 add, 1 subtract, 2 multiply, 5 divide.
double Arith(int op, double a, double b);
// Relational codes of the address comparisons: 0 >, 1 >=, 2 =, 3 <=, 4 <, 5 <>.
bool Relop(double a, int op, double b);
}  // namespace RealConv

namespace CallWin { void Setup(void* view); }
namespace DataWin { void Setup(void* view); }
namespace WatchWin { void Setup(void* view); }
namespace ModWin { void Setup(void* view); }
namespace AsmWin { void Setup(void* view); }
namespace ProcWin { void Setup(void* view); }
namespace MemWin { void Setup(void* view); }
namespace ThreadWin { void Setup(void* view); }
namespace SrcWin { void Setup(void* view); }
namespace TraceWin { void Setup(void* view); }
namespace RegWin { void Setup(void* view); }

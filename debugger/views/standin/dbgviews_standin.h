// Stand-in for what the debugger kernel needs of the debugger views until they are built: the
// command-name table (DbgText) and the window set-up procedures, which prepare nothing yet. The
// real conversions (RealConv) are the views' own, in realconv/.
#pragma once

#include <cstdint>

#include "realconv.h"

namespace DbgText {
// Copies text n of the command-name table (192 entries of 31 characters; each stored entry begins
// with its two-letter group code) into dest, bounded by its highest index.
void GetCommandName(int n, int high, char* dest);
}  // namespace DbgText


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

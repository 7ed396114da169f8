// What the runtime's parts share inside the library.
#pragma once

namespace pf::com {
// The calling thread called CoInitialize (or OleInitialize) and not yet as often CoUninitialize.
bool ThreadInitialized();
// The calling thread called OleInitialize.
bool ThreadOleInitialized();
}  // namespace pf::com

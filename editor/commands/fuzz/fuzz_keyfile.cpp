// Fuzz target: a key file as the key-binding manager reads it (the flags, the global set and the
// named sets with their bindings); what it reads is written back and must read again to the same
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "keymgr.h"

int PfFuzzKeyFile(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  cKeyBindingManager keys;
  if (!keys.ReadKeyText(text)) return 0;
  const std::string written = keys.WriteKeyText();
  cKeyBindingManager again;
  if (!again.ReadKeyText(written) || again.WriteKeyText() != written) std::abort();
  return 0;
}

#include "cmdstandins.h"

#include <cstdio>

void cMacroManagerStandin::SetHelpFile(const char* path) { QuillTrace("macros: help file %s", path ? path : "(none)"); }

// The macro menu commands as the application's command routing gives them today.
const char* cMacroManagerStandin::FindCommand(UINT commandId) {
  if (commandId < 6196 || commandId > 6227) return nullptr;
  snprintf(m_found, sizeof m_found, "Macro%u", commandId - 6196 + 1);
  return m_found;
}

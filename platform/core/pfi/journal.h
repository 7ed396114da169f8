// Journals of outside effects (beeps, debug output, help calls, process starts): the layer records
// them instead of touching the machine, and tests read them back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace pf {

PFAPI void Journal(const char* channel, const std::string& text);
PFAPI std::vector<std::string> JournalEntries(const char* channel);
PFAPI void ClearJournal(const char* channel);

}  // namespace pf

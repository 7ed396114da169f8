// Journals of outside effects (beeps, debug output, help calls, process starts): the layer records
// them instead of touching the machine, and tests read them back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace pf {

// Each channel keeps its newest 10,000 entries.
PFAPI void Journal(const char* channel, const std::string& text);
PFAPI std::vector<std::string> JournalEntries(const char* channel);
PFAPI void ClearJournal(const char* channel);

// One listener may see every entry as it is made, and the notes below (a scripted session writes
// them to its transcript). It is called on the thread that made the entry, without locks held.
using JournalListener = void (*)(const char* channel, const std::string& text);
PFAPI void SetJournalListener(JournalListener fn);
PFAPI bool JournalListened();
// An event only the listener sees; nothing is kept (clipboard changes, printed jobs).
PFAPI void Note(const char* channel, const std::string& text);

}  // namespace pf

// Member selection: the selected member names and the one selected last (see selmem.h).
#include "selmem.h"

#include <iterator>

#include "dbgutil.h"

// Keeps the selected names in a set and the latest one beside it; a null name counts as the empty
// string, and selecting a name again only makes it the current one.
void cMemberSelection::SetName(const char* text) {
  std::string name(text ? text : "");
  m_names.insert(name);
  m_current = name.c_str();
  if (!Contains(m_current)) AssertionFailed("Selection lost its name", "selmem", 30);
}

int cMemberSelection::Contains(const char* text) const { return m_names.count(text ? text : "") ? 1 : 0; }

const char* cMemberSelection::First(int& cursor) const {
  cursor = 0;
  return Next(cursor);
}

const char* cMemberSelection::Next(int& cursor) const {
  if (cursor < 0 || cursor >= GetCount()) return nullptr;
  auto it = m_names.begin();
  // Each step counts again from the start of the set, so a change of the set between calls can
  // shift what the cursor stands for.
  std::advance(it, cursor++);
  return it->c_str();
}

void cMemberSelection::Clear() {
  m_names.clear();
  m_current = "";
}

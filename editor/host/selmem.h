// Member selection: the names of the class members the user selected, and the one selected last.
#pragma once

#include <string>
#include <unordered_set>

#include "str.h"

class cMemberSelection {
 public:
  virtual ~cMemberSelection() { Clear(); }
  void SetName(const char* text);
  int Contains(const char* text) const;
  int GetCount() const { return static_cast<int>(m_names.size()); }
  // Walks the names (in the set's order): First starts the cursor, Next moves it; null at the end.
  const char* First(int& cursor) const;
  const char* Next(int& cursor) const;
  void Clear();
  const cStr& Current() const { return m_current; }

 private:
  std::unordered_set<std::string> m_names;
  cStr m_current;
};

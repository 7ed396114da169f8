// The Java breakpoint store: the source breakpoints of Java programs, kept independently of a
// debug session as {source file, class, line} entries (newest first), applied to the Java debug
// engine at each start, and saved beside the project in its own file (the project's name with
// ".JBP", so that it never overwrites a native program's ".BPT").
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace JavaBptStore {

struct Entry {
  std::string file;   // at most 259 characters
  std::string klass;  // empty when none
  int32_t line = 0;
};

bool Has(const std::string& file, int32_t line);
// True when the entry is there (a second one for the same file and line is not added).
bool Add(const std::string& file, const std::string& klass, int32_t line);
// The first entry of that file and line with that class (an empty class: one without).
bool Remove(const std::string& file, const std::string& klass, int32_t line);
void Clear();
size_t Count();
const Entry* Nth(size_t n);
// Calls the procedure for every entry and drops those it answers false for (the engine could
// not place them).
void Apply(const std::function<bool(const Entry&)>& place);

// The store's file for a project: its folder and name with ".JBP".
std::string FileName(const std::string& projectPath);
// Clears the store and reads the file (remembered for the next save); false when there is none
// or it is not a breakpoint file of this kind and version.
bool Load(const std::string& fileName);
// Writes the entries in list order to the file of the last load; false without one or when it
// cannot be written.
bool Save();

}  // namespace JavaBptStore

// The switch scanner of the NMAKE-style reader, its table rows and the library-name rule, with
// the 32-bit linker and librarian tables.
#pragma once

#include <string>

namespace mslink {

enum Matcher { kExact, kPrefix, kExactAnyCase, kPrefixAnyCase };

struct Scan;
using Handler = int (*)(Scan& scan, const std::string& rest);

struct Row {
  Matcher matcher;
  const char* key;
  Handler handler;  // null: not carried over (result 1)
};

// What the scanner needs of the reader: the message sink, macro expansion and the kept names.
struct Host {
  virtual ~Host() = default;
  virtual void Report(int kind, const std::string& text) = 0;
  virtual bool ExpandText(const std::string& text, std::string& out) = 0;
  virtual bool AddLibrary(const std::string& name) = 0;
  std::string outName, implibName;
};

struct Scan {
  Host* host;
  int applied = 0;
};

// Library classes: 1 for a name not in the table.
int LibraryClass(const char* name);
int LibraryTableSize();
const char* LibraryName(int index, int* cls);

// Runs the words of text through a table; false when a handler failed (result 5).
bool RunTable(Host& host, const Row* rows, int count, const std::string& text, bool libraryWords, int* applied = nullptr);
const Row* Linker32(int* count);
const Row* Librarian32(int* count);
// The row of the table that a switch (without its '-' or '/') meets first, or null.
const Row* Match(const Row* rows, int count, const std::string& sw);

}  // namespace mslink

// The switch scanner of the NMAKE-style reader, its table rows and the library-name rule, with
// the 32-bit linker and librarian tables.
#pragma once

#include <windows.h>

#include <string>

struct tagALL_OPT;
class tagALL_VAROPT;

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
  // Where the handlers write: the current option set, or a per-file snapshot.
  tagALL_OPT* opt = nullptr;
  tagALL_VAROPT* var = nullptr;
  bool fileLevel = false;
  bool oldLayout = false;
  bool modelWarned = false;
};

struct Scan {
  Host* host;
  int applied = 0;
  const std::string* text = nullptr;
  std::size_t position = 0;
  // The value of a switch written apart from it: the next word when it is plain.
  PFAPI std::string Next();
};

// Library classes: 1 for a name not in the table.
PFAPI int LibraryClass(const char* name);
PFAPI int LibraryTableSize();
PFAPI const char* LibraryName(int index, int* cls);

// Runs the words of text through a table; false when a handler failed (result 5).
PFAPI bool RunTable(Host& host, const Row* rows, int count, const std::string& text, bool libraryWords, int* applied = nullptr);
PFAPI const Row* Linker32(int* count);
PFAPI const Row* Librarian32(int* count);
PFAPI const Row* Compiler(int* count);
PFAPI const Row* Resource32(int* count);  // the new layout's resource compiler
// The old layout's segmented linker, segmented librarian and resource compiler.
PFAPI const Row* Linker16(int* count);
PFAPI const Row* Librarian16(int* count);
PFAPI const Row* Resource(int* count);
// The row of the table that a switch (without its '-' or '/') meets first, or null.
PFAPI const Row* Match(const Row* rows, int count, const std::string& sw);

}  // namespace mslink

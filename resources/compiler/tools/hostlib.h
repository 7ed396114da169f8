// The test host's engine: loads the compiler library by absolute path, implements the editor's
// interface by recording every call in a fixed line form, and runs one compile. Shared by the
// `kilnhost` program and the tests.
#pragma once

#include <string>
#include <vector>

namespace kilnhost {

struct Options {
  std::string library;                   // absolute Windows path of the compiler library
  std::vector<std::string> args;         // compiler arguments after the program name
  std::string strip;                     // text replaced by "$DIR" in every printed name
  std::string haltAt;                    // "DEFINE:1", "RESOURCE:2", "MSG:1": call Halt in that call
  int cancelAtProgress = 0;              // answer 1 to the n-th progress report
  std::vector<std::pair<std::string, std::string>> addSymbols;  // AddSymbol from PreCompile
  std::vector<std::string> queries;      // QuerySymbolTable/IsSymbolDefined from PreCompile
  bool fullData = false;                 // print every data byte, however many
};

// Runs one compile; the trace lines are appended to `out`. Answers DOCOMPILE's result, or -1 when
// the library or one of its exports is missing.
int Run(const Options& options, std::string& out);

// Hex of a byte block: the bytes themselves up to 256, else the first 256 and a digest.
std::string Hex(const unsigned char* p, size_t n, bool full);

}  // namespace kilnhost

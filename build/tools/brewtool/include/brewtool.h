// The Java compiler adapter's parts that its tests reach: the command line's translation from
// the environment's Windows form to the host's, and the reading of javac's diagnostics.
#pragma once

#include <string>
#include <vector>

namespace brewtool {

// Blank-separated words; a double-quoted part keeps its blanks (the quotes are dropped).
std::vector<std::string> SplitWords(const std::string& text);

// A Windows path's host form (the text itself when the layer cannot map it).
std::string HostPathOf(const std::string& windowsPath);
// A ";"-separated class path of Windows paths as a ":"-separated host list (empty entries left
// out; "." when nothing is left).
std::string HostClassPath(const std::string& list);

struct Arguments {
  std::vector<std::string> args;     // for javac, paths in host form
  std::vector<std::string> sources;  // the source files as named
  std::vector<size_t> sourceArgs;    // where each source stands in args
  std::vector<std::string> dropped;  // switches javac has no use for, once each
  std::string outDir;                // the -d folder in host form (empty: beside each source)
  bool make = false;                 // the project compiler's -make: only the sources out of date
};
Arguments TranslateArguments(const std::vector<std::string>& words);

// Whether a source's class file (OUTDIR/PACKAGE/NAME.class, or NAME.class beside the source
// without an output folder) is there and not older than the source; both paths in host form.
bool ClassIsCurrent(const std::string& hostSource, const std::string& hostOutDir);
// Leaves out of a -make command the sources whose classes are current; false when none is left.
bool DropCurrentSources(Arguments& a);

struct JavacDiagnostic {
  std::string file;  // as javac wrote it (a host path)
  long line = -1;
  int type = 0;  // eMsgError or eMsgWarning
  std::string text;
};
// "PATH:LINE: error: TEXT" / "PATH:LINE: warning: TEXT".
bool ParseJavacDiagnostic(const std::string& line, JavacDiagnostic* out);

// The compiler run on a makefile's command line (the build client's one argument, or several):
// response files read, paths translated, javac run and its diagnostics reported; javac's exit
// code, or 1 when nothing could be compiled.
int Compile(int argc, char** argv);

}  // namespace brewtool

// The link: OMF objects and libraries converted to COFF in a folder of the run's own, the host's
// lld-link run on them (an argument vector and an explicit environment through the layer's
// process calls), its messages turned into the build's "FILE : error TEXT" lines, and cvgen run on
// a debug image so that it carries CodeView NB09 beside its DWARF.
#pragma once

#include <string>
#include <vector>

#include "linkcmd.h"

namespace bindtool {

// A message of the link: an error or warning about a file (an input, or the image).
struct LinkMessage {
  bool error = true;
  std::string file, text;
  // The build's line form: "FILE : error TEXT".
  std::string Line() const { return file + (error ? " : error " : " : warning ") + text; }
};

// What the link needs of the tool that runs it.
class LinkHost {
 public:
  virtual ~LinkHost() = default;
  // An error or warning for the build's message list.
  virtual void Message(const LinkMessage& message) = 0;
  // A line of other output (without its line end).
  virtual void Output(const std::string& text) = 0;
  // Polled while a host program runs: true stops it and ends the link.
  virtual bool Cancelled() = 0;
};

struct LinkSettings {
  std::string lldLink = "lld-link";  // the host's linker: a program name searched on the path, or a path
  std::string cvgen;                 // the CodeView converter (Windows or host path)
  // Where the default libraries and the runtime are (Windows paths), searched after the
  // library field's folders.
  std::vector<std::string> libraryDirs;
  std::string tempDir;  // a Windows folder for the converted files; the system's when empty
};

// The libraries linked unless /NOD: the runtime, then the system's import library.
extern const char* const kDefaultLibraries[];

// The libraries of system DLLs the runtime does not provide (programs with windows need them);
// named in a response, they are left out when not installed.
bool IsWindowedSystemLibrary(const std::string& name);

// Links; answers the tool's exit code (0 done, 1 errors, 3 cancelled). Every problem is reported
// through the host as a line of the build's form.
int RunLink(const LinkRequest& request, const LinkSettings& settings, LinkHost& host);

// lld-link's text turned into the build's messages: host file names replaced by the names the
// build knows (`names`: host name -> build name), the file the referring object for an undefined
// symbol, else `output`; lines that are no messages stay output.
struct MessageSummary {
  std::vector<std::string> output;
  std::vector<LinkMessage> messages;
  int errors = 0;
  std::vector<std::string> undefined;  // the undefined symbols
};
MessageSummary TranslateLinkerOutput(const std::string& text, const std::string& output,
                                     const std::vector<std::pair<std::string, std::string>>& names);

}  // namespace bindtool

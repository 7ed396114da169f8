// The project generator: walks a template directory into a new project directory, gives every
// template file the output name its token declares, copies binary files (expanding compressed
// ones), translates text files line by line, then finishes the project: fresh GUIDs, stale files
// removed, the type-library source of a document class, and the hand-off to the environment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sprout/host.h"
#include "sprout/iniscan.h"
#include "sprout/xlit.h"

namespace sprout {

// What the generator asks of the running environment (the hand-off, filespec.h); each answers
// whether the environment took the request.
class EnvironmentLink {
 public:
  virtual ~EnvironmentLink() = default;
  // Write default project options for the platform and the application kind into `optionFile`.
  virtual bool GenerateOptionFile(const std::string& optionFile, int platform, int kind) = 0;
  // Open the project file.
  virtual bool OpenProject(const std::string& projectFile) = 0;
};

// Reads a template text file through the LZ layer, so that a compressed template reads as plain
// text: whole lines, each ending in a single '\n' (a '\r' before it dropped), the last one
// without when the file has no line end there; a rest that begins with Ctrl+Z ends the file.
class CLzLineReader {
 public:
  ~CLzLineReader() { Close(); }
  // False when the file cannot be opened or holds no bytes.
  bool Open(const std::string& path);
  bool ReadLine(std::string* line);
  void Close();

 private:
  void Fill();
  int handle_ = -1;
  bool atEnd_ = false;
  std::string pending_;
};

struct GenerationChoices {
  int kind = 2;             // application kind: 1 console, 2 Windows application, 3 OCX, 5, 6 Java
  bool includeHelp = true;  // the template's hlp subdirectory is generated
};

class CProjectGenerator {
 public:
  CProjectGenerator(EngineHost& host, EnvironmentLink& environment) : host_(host), environment_(environment) {}

  // Directories (Windows paths) and the template description; fails after a box when the
  // template directory is missing, the template has too many tokens or the target cannot be made.
  bool Prepare(std::string_view targetDirectory, std::string_view templateDirectory, const CIniScan& scan,
               const GenerationChoices& choices);
  // Generates and finishes the project; `status` is shown each file's output path.
  bool Generate(std::function<void(std::string_view)> status = {});

  const TokenTable& Tokens() const { return table_; }
  // Whether the user has agreed to overwrite existing files in this run.
  bool OverwriteAnswered() const { return overwriteAnswered_; }

  // The steps, each answering success.
  void MakeGuids();
  bool WalkDirectory(const std::string& target, const std::string& source, bool walkOk);
  // The table entry of a template file name, or none (after a box, unless the file belongs to the
  // other platform); `output` gets the output path, which is always inside the target directory.
  const TokenEntry* ResolveOutputFile(const std::string& target, const std::string& fileName, std::string* output,
                                      bool* silent);
  bool GenerateTextFile(const std::string& source, const std::string& output);
  bool TranslateFile(const std::string& source, const std::string& output);
  bool CopyBinaryFile(const std::string& source, const std::string& output);
  void WriteOdlFiles(const std::string& projectFile);

 private:
  bool MayOverwrite(const std::string& output, const std::string& shown);
  void Status(std::string_view text) {
    if (status_) status_(text);
  }

  EngineHost& host_;
  EnvironmentLink& environment_;
  const CIniScan* scan_ = nullptr;
  GenerationChoices choices_;
  std::string target_;    // ends with a backslash
  std::string template_;  // without one
  TokenTable table_;
  int mode_ = kModePlain;
  bool overwriteAnswered_ = false;
  std::function<void(std::string_view)> status_;
};

// The file spec of the project file: the replacement of the [FileNames] token named
// "_PROJEC_.prj", else "project.16", else "project.32"; false when there is none.
bool FindProjectFileSpec(const CIniScan& scan, std::string* spec);
// The name of the project file's token: "_PROJEC_.prj", else "project.16" on platform 1 and
// "project.32" otherwise.
bool FindProjectFileTokenName(const CIniScan& scan, int platform, std::string* name);

}  // namespace sprout

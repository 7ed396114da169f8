// A recording parser for the project manager's tests: the command interface and the
// parse-project interface as the project manager reaches the editor library's parser
// (docparser.h), recording every call as one line and answering as a test chooses.
#pragma once

#include <string>
#include <vector>

#include "roster_parser.h"

namespace parserlink_recorder {

class RecordingParser : public roster::ParserLink, public roster::ParserProject {
 public:
  // Calls in order, for example "RegisterFile C:\W\A.CPP source" or "OpenDatabase C:\W\P.BRO".
  std::vector<std::string> calls;
  bool handsOutProject = true;  // false: the command interface has no parse-project interface
  bool openSucceeds = true;
  int fileState = 0;            // what every file object reports
  int references = 0;           // project references handed out and not given back
  bool stopped = false;         // what LastParseStopped answers: the user stopped the last parse

  roster::ParserProject* AcquireProject() override;
  void CloseDatabase() override;
  bool OpenDatabase(const char* path) override;
  bool CreateDatabase(const char* path) override;
  void* RegisterFile(const char* path, bool source) override;
  int FileState(void* file) override;
  void ParseFile(void* file) override;    // "ParseFile C:\W\A.CPP"
  void UnparseFile(void* file) override;  // "UnparseFile C:\W\A.CPP"
  void Commit() override;                 // "Commit"
  void DropFile(void* file) override;
  void ReleaseFile(void* file) override;
  void SetIncludes(const char* includePath, int value, const char* settings, uint32_t optionWord) override;
  void SetTarget(const uint32_t target[8], const char* defines) override;
  void Refresh(int how) override;
  void StartParsing() override;
  void StopParsing() override;
  void Release() override;
  bool LastParseStopped() override { return stopped; }

  // File objects alive (registered and neither dropped nor released).
  std::size_t LiveFiles() const;

 private:
  struct File {
    std::string path;
    bool alive;
  };
  std::vector<File*> files_;

 public:
  ~RecordingParser();
};

}  // namespace parserlink_recorder

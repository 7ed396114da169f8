// The parse-project interface and the command interface that hands it out: what the project
// manager needs of a source parser. Whoever parses the project's sources implements them (the
// editor library over its browser document's database, or the project manager's own
// dictionary parser when no editor is loaded).
#pragma once

#include <cstdint>

namespace roster {

// One parse-project interface, handed out with a reference that Release gives back.
class ParserProject {
 public:
  virtual void CloseDatabase() = 0;
  virtual bool OpenDatabase(const char* path) = 0;
  virtual bool CreateDatabase(const char* path) = 0;
  // A file the parser follows; answers its file object (null when refused).
  virtual void* RegisterFile(const char* path, bool source) = 0;
  // The parse state of a file object: 0 parsed, other values not parsed.
  virtual int FileState(void* file) = 0;
  // Asks for one file object to be parsed, or its parse to be undone; a request takes effect when
  // the parser commits.
  virtual void ParseFile(void* file) = 0;
  virtual void UnparseFile(void* file) = 0;
  // Brings the parser's pending parse and unparse requests in line with the project and carries
  // them out.
  virtual void Commit() = 0;
  virtual void DropFile(void* file) = 0;
  virtual void ReleaseFile(void* file) = 0;
  virtual void SetIncludes(const char* includePath, int value, const char* settings, uint32_t optionWord) = 0;
  // Memory model, platform, processor, fast floating point, above 8086, unsigned chars, inline
  // 8087, -ND; with the compiler defines.
  virtual void SetTarget(const uint32_t target[8], const char* defines) = 0;
  virtual void Refresh(int how) = 0;
  virtual void StartParsing() = 0;
  virtual void StopParsing() = 0;
  virtual void Release() = 0;
  // Whether the user stopped the last parse run (a parser that cannot be stopped: never).
  virtual bool LastParseStopped() { return false; }

 protected:
  ~ParserProject() = default;
};

// The editor library's command interface: hands out the parse-project interface, or null.
class ParserLink {
 public:
  virtual ParserProject* AcquireProject() = 0;

 protected:
  ~ParserLink() = default;
};

}  // namespace roster

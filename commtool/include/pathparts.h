// cPathParts: splits a path into drive, directory, name and extension without copying; the
// parts are found lazily, scanning only as far as the part asked for needs.
#pragma once

#include <cstdint>

#include "commtool.h"

class cStr;

class cPathParts {
 public:
  struct Span {
    const char* start;
    int32_t length;  // -1 while not known
  };
  cPathParts(const char* text, int mode);
  void GetDrive(cStr& out);
  void GetDirectory(cStr& out);
  bool GetName(cStr& out);
  void GetExtension(cStr& out);
  bool SplitPath(cStr* drive, cStr* directory, cStr* name, cStr* extension);
  const Span& Drive() { Split(); return m_drive; }
  const Span& Directory() { Split(); return m_directory; }

 private:
  void Split();
  const char* m_text;
  int32_t m_mode;
  int32_t m_progress;
  int32_t m_length;
  Span m_drive;
  Span m_directory;
  Span m_name;
  Span m_extension;
};

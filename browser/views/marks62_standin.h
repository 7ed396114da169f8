// Stand-in for the browser views' file-position registry (application interface 62), until the
// browser views are built: per file, line marks that follow the edits the editor reports (lines
// inserted or deleted, a file renamed), so that a message entry still points at its line after
// the text above it changed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quillcomp.h"

class cLineMark {
 public:
  cLineMark(std::string file, long line, long column) : m_file(std::move(file)), m_line(line), m_column(column) {}
  const char* File() const { return m_file.c_str(); }
  long Line() const { return m_line; }
  long Column() const { return m_column; }

 private:
  friend class cBrowserMarks;
  std::string m_file;
  long m_line;
  long m_column;
};

class cBrowserMarks final : public tQuillComponent<iUnknown> {
 public:
  cBrowserMarks() : tQuillComponent("browser marks registry", kIidBrowserMarks) {}
  // A mark at (line, column) of the file; the caller keeps it as long as it needs it.
  std::shared_ptr<cLineMark> MarkAt(const char* file, long line, long column);
  // Edits: `count` lines inserted before `line`, or deleted from `line` on (marks inside the
  // deleted lines move to its first line); a file renamed.
  void LinesInserted(const char* file, long line, long count);
  void LinesDeleted(const char* file, long line, long count);
  void FileRenamed(const char* from, const char* to);

 private:
  template <class Fn>
  void ForMarksOf(const char* file, Fn fn);
  std::vector<std::weak_ptr<cLineMark>> m_marks;
};

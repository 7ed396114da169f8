/*
 * Keeps weak pointers to the marks it hands out and, on each reported edit, adjusts the line or
 * name of those still held whose file name matches without regard to case.
 */
#include "marks62_standin.h"

#include <cstring>


cBrowserMarks* CreateBrowserMarks() { return new cBrowserMarks; }

std::shared_ptr<cLineMark> cBrowserMarks::MarkAt(const char* file, long line, long column) {
  auto mark = std::make_shared<cLineMark>(file ? file : "", line, column);
  // Forget the marks nobody holds any more before adding one.
  std::vector<std::weak_ptr<cLineMark>> live;
  for (auto& w : m_marks)
    if (!w.expired()) live.push_back(w);
  live.push_back(mark);
  m_marks.swap(live);
  return mark;
}

template <class Fn>
void cBrowserMarks::ForMarksOf(const char* file, Fn fn) {
  // Marks whose holders are gone fail to lock and are passed over until MarkAt drops them.
  for (auto& w : m_marks)
    if (auto m = w.lock())
      if (_stricmp(m->m_file.c_str(), file ? file : "") == 0) fn(*m);
}

void cBrowserMarks::LinesInserted(const char* file, long line, long count) {
  ForMarksOf(file, [&](cLineMark& m) {
    if (m.m_line >= line) m.m_line += count;
  });
}

void cBrowserMarks::LinesDeleted(const char* file, long line, long count) {
  ForMarksOf(file, [&](cLineMark& m) {
    // Deleting 3 lines from 10 on takes a mark at 14 to 11 and one at 11 to 10.
    if (m.m_line >= line + count)
      m.m_line -= count;
    else if (m.m_line >= line)
      m.m_line = line;
  });
}

void cBrowserMarks::FileRenamed(const char* from, const char* to) {
  ForMarksOf(from, [&](cLineMark& m) { m.m_file = to ? to : ""; });
}

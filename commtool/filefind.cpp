// cFileFinder: the directory walk with its pattern list and filters.
#include "filefind.h"

#include <cstring>
#include <vector>

#include "datetime.h"
#include "dbgutil.h"

// Walks a directory, and its sub-directories if m_recurse is set, and hands FoundFile the files
// that match a pattern and pass the date, time and attribute filters. SetDirectory and SetPatterns
// come before Run, which starts the recursive Walk and then calls Finished however the walk ended.
// A zero from FoundFile, EnterDirectory or KeepGoing travels up through the levels of Walk and
// ends the whole search.
static const char kSrcFilefind[] = "filefind.cpp";

namespace {
bool Holds(int relation, uint32_t fileValue, uint32_t filterValue) {
  switch (relation) {
    case cFileFinder::kEqual: return fileValue == filterValue;
    case cFileFinder::kNotEqual: return fileValue != filterValue;
    case cFileFinder::kLess: return fileValue < filterValue;
    case cFileFinder::kLessEqual: return fileValue <= filterValue;
    case cFileFinder::kGreater: return fileValue > filterValue;
    case cFileFinder::kGreaterEqual: return fileValue >= filterValue;
    default:
      AssertionFailed("Unhandled relation", kSrcFilefind, 58);
      return true;
  }
}
// A filter of 2 accepts either state, 1 requires the attribute, and other values require its
// absence.
bool AttributePasses(int filter, bool has) { return filter == 2 || (filter == 1) == has; }
}  // namespace

cFileFinder::cFileFinder() : m_patterns{}, m_patternText(nullptr), m_patternCount(0) {}

cFileFinder::~cFileFinder() { MemFree(m_patternText); }

int cFileFinder::FoundFile() {
  // The zero returned below tells Walk to stop, so with this version the search ends at the first
  // match, kept in m_result.
  m_result = m_current;
  return 0;
}

int cFileFinder::SetDirectory(const cFilePath& directory) {
  m_start = directory;
  return 1;
}

int cFileFinder::GetDirectory(cFilePath& out) const {
  out = m_start;
  return !m_start.IsEmpty();
}

int cFileFinder::SetPatterns(const char* text, const char* separators) {
  MemFree(m_patternText);
  m_patternText = MemStrDup(text ? text : "");
  m_patternCount = 0;
  m_separators = separators ? separators : "";
  if (!m_patternText) return 1;
  if (!separators || !*separators) {
    // Without separators the whole text is one pattern, even when it is empty.
    m_patterns[m_patternCount++] = m_patternText;
    return 1;
  }
  char* p = m_patternText;
  while (*p && m_patternCount < kMaxPatterns) {
    p += strspn(p, separators);
    if (!*p) break;
    // Patterns point into m_patternText, which is cut up in place, so they live only as long as
    // that buffer. With ";" as separator, "*.txt;;*.doc" gives two patterns, as empty pieces are
    // skipped. Pieces beyond kMaxPatterns are dropped.
    m_patterns[m_patternCount++] = p;
    p += strcspn(p, separators);
    if (*p) *p++ = 0;
  }
  return 1;
}

int cFileFinder::GetPatterns(cStr& out) const {
  out.Empty();
  if (!m_patternText) return 0;
  for (uint32_t i = 0; i < m_patternCount; ++i) {
    // The first separator character joins the patterns, whichever one stood in the original text.
    if (i && !m_separators.IsEmpty()) out += m_separators[0];
    out += m_patterns[i];
  }
  return 1;
}

bool cFileFinder::Passes(const cFileSpec& file) const {
  cDateTime when;
  // A relation of 0 turns that filter off.
  if (m_dateRelation || m_timeRelation) {
    uint32_t dos = file.GetDosDateTime();
    if (dos) when.SetDosDateTime(dos);
  }
  if (m_dateRelation) {
    // Year, month and day are packed into one number so that a single comparison weighs the year
    // first, then the month, then the day.
    uint32_t fileDate = static_cast<uint32_t>(when.year * 10000 + when.month * 100 + when.day);
    uint32_t filterDate = static_cast<uint32_t>((m_year % 100) * 10000 + (m_month - 1) * 100 + m_day);
    if (!Holds(m_dateRelation, fileDate, filterDate)) return false;
  }
  if (m_timeRelation) {
    int hour = m_hour;
    if (!m_24hour) {
      // On the 12-hour clock 12 is the special case: 12 in the morning becomes 0, 12 in the
      // afternoon stays 12, and 3 in the afternoon becomes 15.
      if (hour == 12)
        hour = m_afternoon ? 12 : 0;
      else if (m_afternoon)
        hour += 12;
    }
    uint32_t fileTime = static_cast<uint32_t>(when.hour * 10000 + when.minute * 100 + when.second);
    uint32_t filterTime = static_cast<uint32_t>(hour * 10000 + m_minute * 100 + m_second);
    if (!Holds(m_timeRelation, fileTime, filterTime)) return false;
  }
  return AttributePasses(m_readOnly, file.IsReadOnly()) && AttributePasses(m_invisible, file.IsInvisible()) &&
         AttributePasses(m_archive, file.IsArchive()) && AttributePasses(m_system, file.IsSystem());
}

int cFileFinder::Walk(const cFilePath& directory, bool isStart) {
  // With no patterns the result is 0, the same as for a stopped walk.
  if (!m_patternCount) return 0;
  sPathFindState state{};
  cFileSpec file;
  for (int ok = directory.FindFirst(file, state); ok; ok = directory.FindNext(file, state)) {
    m_current = file;
    for (uint32_t i = 0; i < m_patternCount; ++i) {
      if (!file.Matches(m_patterns[i]) || !Passes(file)) continue;
      if (!FoundFile()) {
        cFilePath::EndFind(state);
        return 0;
      }
      // One matching pattern is enough; going on would report the same file again for another
      // pattern.
      break;
    }
  }
  int result = 1;
  if (m_recurse) {
    // The sub-directories are collected first, in enumeration order, then walked.
    std::vector<cFilePath> subs;
    cFilePath sub;
    for (int ok = directory.FindFirstDir(sub, state); ok; ok = directory.FindNextDir(sub, state)) subs.push_back(sub);
    for (const cFilePath& s : subs) {
      // A zero from EnterDirectory doesn't just skip that directory, it ends the walk.
      if (!EnterDirectory(s) || !Walk(s, false)) {
        result = 0;
        break;
      }
    }
  }
  // KeepGoing is asked once after each completed sub-directory, but not for the start directory.
  if (result && !isStart) result = KeepGoing();
  cFilePath::EndFind(state);
  return result;
}

int cFileFinder::Run() {
  int result = Walk(m_start, true);
  Finished();
  return result;
}

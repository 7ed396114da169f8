// cPathParts: one backward scan gives name and extension, the rest gives drive and directory.
// FIXME: the parts are computed in one go on the first question rather than part by part; the
// answers are the same.
#include "pathparts.h"

#include <cstring>

#include "str.h"

// Null is treated as an empty path. The parts keep the length -1 until Split fills them.
cPathParts::cPathParts(const char* text, int mode)
    : m_text(text ? text : ""),
      m_mode(mode),
      m_progress(0),
      m_length(0),
      m_drive{nullptr, -1},
      m_directory{nullptr, -1},
      m_name{nullptr, -1},
      m_extension{nullptr, -1} {}

static bool IsSep(char c) { return c == '\\' || c == '/'; }

// Does its work once; each getter calls it first, and m_progress turns later calls into no-ops.
void cPathParts::Split() {
  if (m_progress == 1) return;
  m_progress = 1;
  const char* t = m_text;
  if (m_mode == 0)
    while (*t == ' ' || *t == '\t' || *t == '\n' || *t == '\r') ++t;
  int len = static_cast<int>(strlen(t));
  // Only the first 255 characters count, so in a longer path the name and extension are taken from
  // where the cut falls.
  if (len > 255) len = 255;
  m_length = len;
  m_text = t;
  if (len == 0) {
    m_drive = m_directory = m_name = m_extension = {t, 0};
    return;
  }
  int end = len;  // the name and extension end here
  int extStart = -1;
  int i = len - 1;
  bool directoryOnly = false;
  // The first dot met from the right starts the extension, so "b.tar.gz" gives "b.tar" and ".gz".
  // A colon ends the scan only at index 1, as in "C:x.c".
  for (; i >= 0; --i) {
    char c = t[i];
    if (IsSep(c) || (c == ':' && i == 1)) break;
    if (c == '.' && extStart < 0) {
      if (i == len - 1) {
        // A trailing "." or ".." component names a directory.
        int j = i;
        while (j > 0 && t[j - 1] == '.') --j;
        bool startsComponent = j == 0 || IsSep(t[j - 1]) || (j == 2 && t[1] == ':');
        // One or two dots making up a whole component, as in "a\..", belong to the directory; "a."
        // instead has the name "a" and the extension ".".
        if (startsComponent && i - j + 1 <= 2) {
          directoryOnly = true;
          break;
        }
      }
      extStart = i;
    }
  }
  int nameStart;
  if (directoryOnly) {
    nameStart = len;
    m_name = {t + len, 0};
    m_extension = {t + len, 0};
  } else {
    nameStart = i + 1;
    if (extStart < 0) extStart = end;
    m_name = {t + nameStart, extStart - nameStart};
    m_extension = {t + extStart, end - extStart};
  }
  int dirStart = 0;
  // "C:\dir\a.txt" gives "C:", "\dir\", "a" and ".txt": the directory keeps its separators and the
  // extension its dot.
  if (len >= 2 && t[1] == ':') {
    m_drive = {t, 2};
    dirStart = 2;
  } else {
    m_drive = {t, 0};
  }
  if (nameStart < dirStart) nameStart = dirStart;
  m_directory = {t + dirStart, nameStart - dirStart};
  // A part over 239 characters keeps its beginning and loses its end.
  if (m_directory.length > 239) m_directory.length = 239;
  if (m_name.length > 239) m_name.length = 239;
  if (m_extension.length > 239) m_extension.length = 239;
}

void cPathParts::GetDrive(cStr& out) {
  Split();
  out.Set(m_drive.length, m_drive.start);
}

void cPathParts::GetDirectory(cStr& out) {
  Split();
  out.Set(m_directory.length, m_directory.start);
}

// False means an empty name, as for "C:\dir\" or ".txt", whose text is all extension.
bool cPathParts::GetName(cStr& out) {
  Split();
  if (m_name.length <= 0) {
    out.Empty();
    return false;
  }
  out.Set(m_name.length, m_name.start);
  return true;
}

void cPathParts::GetExtension(cStr& out) {
  Split();
  out.Set(m_extension.length, m_extension.start);
}

// Null skips a part. The result is true even when the name is empty.
bool cPathParts::SplitPath(cStr* drive, cStr* directory, cStr* name, cStr* extension) {
  if (drive) GetDrive(*drive);
  if (directory) GetDirectory(*directory);
  if (name) GetName(*name);
  if (extension) GetExtension(*extension);
  return true;
}

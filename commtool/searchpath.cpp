// Ordered lists of directories to look for files in (see searchpath.h).
#include "searchpath.h"

#include <cstring>

#include "filefind.h"

// Keeps directories in the order they were added and answers whether a path is among or below
// them, or where a file is found. The comparisons work on full copies of the entries, leaving the
// stored text as it was given. FindFile tries the entries in order and stops at the first hit, so
// earlier directories take precedence.
int cSearchPath::AddDirectory(const char* text) {
  cStr t(text);
  t.Quote(4);
  m_entries.SetCount(m_entries.GetCount() + 1);
  m_entries[m_entries.GetCount() - 1].Set(t);
  return 1;
}

void cSearchPath::Clear() { m_entries.SetCount(0); }

int cSearchPath::Contains(const cFilePath& directory) const {
  cFilePath full(directory);
  full.MakeFull();
  for (uint32_t i = 0; i < m_entries.GetCount(); ++i) {
    cFilePath e(m_entries[i]);
    e.MakeFull();
    if (e.IsSame(full)) return 1;
  }
  return 0;
}

int cSearchPath::IsUnder(const char* path) const {
  cFilePath full(path);
  full.MakeFull();
  for (uint32_t i = 0; i < m_entries.GetCount(); ++i) {
    cFilePath e(m_entries[i]);
    e.MakeFull();
    if (e.GetLength() <= full.GetLength() && _strnicmp(e, full, static_cast<size_t>(e.GetLength())) == 0) return 1;
  }
  return 0;
}

int cSearchPath::FindFile(const cFileSpec& spec, cFileSpec& out, const cFilePath* base) const {
  cStr subdir;
  spec.GetDirectory(subdir);
  cFileSpec work(spec);
  for (uint32_t i = 0; i < m_entries.GetCount(); ++i) {
    cFilePath entry(m_entries[i]);
    bool recursive = false;
    int n = entry.GetLength();
    // An entry ending in "+\" asks for its subdirectories too: "c:\inc+\" has length 8, the plus
    // is at index 6, and the first six characters, "c:\inc", remain.
    if (m_allowSubdirectories && n > 2 && entry[n - 2] == '+') {
      cStr rest;
      entry.Mid(rest, n - 2, 0);
      entry.Set(rest);
      recursive = true;
    }
    if (base) entry.MakeAbsolute(*base);
    if (recursive) {
      cFileFinder finder;
      finder.SetDirectory(entry);
      // The recursive search goes by file name alone; the directory part of spec is not used.
      finder.SetPatterns(spec.GetFileNamePtr(), nullptr);
      finder.m_recurse = 1;
      finder.Run();
      if (finder.m_result.GetKind() != cFileSpec::kNone) {
        out = finder.m_result;
        return 1;
      }
      continue;
    }
    if (!entry.Append(subdir)) continue;
    // Only the directory is replaced, so work keeps the file name of spec from one entry to the
    // next.
    work.SetDirectory(entry);
    if (work.Exists()) {
      out = work;
      return 1;
    }
  }
  return 0;
}

// The resource database beside a resource file (the file's path with the extension ".RDB"): the
// document's resources in their editors' own form with their symbols, the dictionary and the
// source files, written after each save in the document's own kind and read instead of the file
// while neither the file nor any file it depends on has changed since.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "multidoc.h"

namespace atelier {

// The first 36 bytes: the signature (32, zero-padded) and the format version.
constexpr char kDatabaseSignature[] = "Vantorixland Formwright 1.0\x1A";
constexpr uint32_t kDatabaseVersion = 0x00070020;

// The database path of a resource file: its extension (if any) replaced by ".RDB".
std::string DatabasePathFor(const std::string& path);

// A file's last-modification time in seconds since 1 January 1970 UTC; false when it is not there.
bool FileModificationTime(const std::string& path, uint32_t& seconds);

class CResourceDatabase {
 public:
  explicit CResourceDatabase(CMultiDocument* doc) : m_pDoc(doc) {}

  // Writes the database of the document, saved as `sourcePath`; FALSE (no message; no database
  // left at `databasePath`) when it cannot be written in full, for instance when an editor has no
  // state form for a resource that holds bytes.
  BOOL Save(const std::string& databasePath, const std::string& sourcePath);
  // Fills the document from the database when it belongs to `sourcePath` (the same full path,
  // case and all) and neither that file nor a file it depends on changed since it was written.
  // kNotUsed: a missing, foreign or stale database (nothing touched); kFilled; kFailed: a database
  // that passed the checks and could not be read (the document holds what was made so far).
  enum LoadResult { kNotUsed, kFilled, kFailed };
  LoadResult Load(const std::string& databasePath, const std::string& sourcePath);

 private:
  CMultiDocument* m_pDoc;
};

}  // namespace atelier

// The library's file access through the layer: whole files in and out, replacing a file only
// once its new bytes are all written, modification times as packed local times.
#pragma once

#include <cstdint>
#include <string>

#include "vcslib.h"

namespace vcslib {

// The bytes of a file; false when it cannot be opened or read (`missing` says it is not there).
bool ReadWhole(const std::string& path, std::string* out, bool* missing);
// Writes `bytes` to a new file beside `path` and renames it over `path`; on any failure the old
// file is untouched and the new one removed. A read-only file being replaced is made writable.
bool ReplaceFile(const std::string& path, const std::string& bytes);
// Writes a report to a file the caller named (created or emptied).
bool WriteReport(const std::string& path, const std::string& text);
// The file's modification time as a packed local time; 0 when it has none.
uint32_t FileTimePacked(const std::string& path);
bool SetFileTimePacked(const std::string& path, uint32_t packed);
// The current local time, packed.
uint32_t NowPacked();
bool IsFolder(const std::string& path);
std::string FullPath(const std::string& path);
// The part after the last separator.
std::string NamePart(const std::string& path);
std::string FolderPart(const std::string& path);  // without the final separator; empty for a bare name
std::string Join(const std::string& folder, const std::string& name);
std::string UserName();

}  // namespace vcslib

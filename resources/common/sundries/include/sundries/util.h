// Small building blocks for binary resource files and resource scripts: counted and 16-bit
// strings, 4-byte alignment, the current directory and path-name surgery (Windows paths: a
// backslash separates folders, a colon ends a drive prefix), and the escapes of resource-script
// string literals.
#pragma once

#include <pf/bytes.h>
#include <pf/export.h>

#include <cstdint>
#include <string>
#include <string_view>

// Strings in binary files. 8-bit characters widen by zero extension; a 16-bit unit read back keeps
// its low byte. A read that runs past the end answers false and leaves the reader failed.
PFAPI void RU_WriteCountedString(pf::ByteWriter& out, std::string_view text);  // u32 length, characters
PFAPI bool RU_ReadCountedString(pf::ByteReader& in, std::string& text);
PFAPI bool RU_ReadByteCountedString(pf::ByteReader& in, std::string& text);  // byte length, characters
PFAPI void RU_WriteWideChars(pf::ByteWriter& out, std::string_view text);    // u16 each, no terminator
PFAPI bool RU_ReadWideChars(pf::ByteReader& in, int count, std::string& text);
PFAPI void RU_WriteText16(pf::ByteWriter& out, std::string_view text);  // u16 each and a 0 unit
PFAPI bool RU_ReadText16(pf::ByteReader& in, std::string& text);
PFAPI void RU_WriteText8(pf::ByteWriter& out, std::string_view text);  // the bytes and a zero byte
PFAPI bool RU_ReadText8(pf::ByteReader& in, std::string& text);
PFAPI void RU_WriteText(pf::ByteWriter& out, bool is32, std::string_view text);
PFAPI bool RU_ReadText(pf::ByteReader& in, bool is32, std::string& text);

// Zero bytes (writing) or a skip (reading) up to the next multiple of 4 counted from `base`.
PFAPI void RU_AlignWriter(pf::ByteWriter& out, size_t base);
PFAPI bool RU_AlignReader(pf::ByteReader& in, size_t base);

// The current directory and paths.
PFAPI void RU_GetCurrentDir(std::string& dir);
PFAPI int RU_SetCurrentDir(const char* path);  // 0 on success, -1 on failure
PFAPI void RU_ReplaceFileName(std::string& path, std::string_view name);
PFAPI void RU_ReplaceExtension(std::string& path, std::string_view ext);
PFAPI void RU_GetFileName(std::string_view path, std::string& name);
PFAPI void RU_GetDirectory(const char* path, std::string& dir);
PFAPI void RU_AddDefaultExtension(std::string& path, std::string_view ext);
PFAPI void RU_MakeFullPath(const char* name, const char* dir, std::string& full);
PFAPI int RU_CheckPath(const char* path);  // 0, or 3 (path not found)
PFAPI void RU_EscapeBackslashes(std::string_view text, std::string& out);

// Texts of resource-script string literals.
PFAPI void RU_EscapeRCString(std::string_view text, std::string& out);
PFAPI void RU_UnescapeRCString(std::string_view text, std::string& out);
PFAPI void RU_EscapeHighChars(std::string_view text, std::string& out);

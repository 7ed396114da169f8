// The buffer commands' open: turns a file name into an open buffer by the open flags (load from
// disk, offer the open dialog, report invalid or missing files, create a missing one after asking,
// refuse binary files, remember the file in the file history), and the text-file check. The file
// dialog and the binary-extension test are seams the editor library fills in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "edbuffer.h"

namespace edbufcmd {

// Open flags.
constexpr uint32_t kOpenLoad = 0x001;
constexpr uint32_t kOpenSearch = 0x002;
constexpr uint32_t kOpenReportInvalid = 0x004;
constexpr uint32_t kOpenOfferDialog = 0x008;
constexpr uint32_t kOpenAlwaysDialog = 0x010;
constexpr uint32_t kOpenMayCreate = 0x020;
constexpr uint32_t kOpenReportMissing = 0x040;
constexpr uint32_t kOpenAcceptBinary = 0x100;
constexpr uint32_t kOpenReportBinary = 0x200;
constexpr uint32_t kOpenRemember = 0x400;
constexpr uint32_t kOpenDebugSearch = 0x800;

// Result codes.
constexpr int32_t kOpenOk = 0;
constexpr int32_t kOpenFailed = static_cast<int32_t>(0x80000008u);
constexpr int32_t kOpenBadFile = static_cast<int32_t>(0x80000003u);
constexpr int32_t kOpenDeclined = static_cast<int32_t>(0x80000007u);
constexpr int32_t kOpenNoMemory = static_cast<int32_t>(0x80000002u);

// The open dialog: preset name in, the chosen file out; answers false when cancelled. The
// editor's file dialog installs itself here; without one an offered dialog counts as cancelled.
using OpenDialog = std::function<bool(const std::string& preset, std::string* chosen)>;
void SetOpenDialog(OpenDialog dialog);
// Whether an extension (with its dot) names a binary file kind; null: none does.
void SetBinaryExtensionTest(int (*test)(const char* extension));

// Opens the buffer of a file: on kOpenOk *out holds the buffer with one reference for the caller
// (linesrv) and *fullPath its full path.
int32_t OpenBuffer(const std::string& path, uint32_t flags, cEditBuffer** out, std::string* fullPath);
// kOpenOk for a text file (or a binary one with kOpenAcceptBinary), else kOpenBadFile.
int32_t CheckTextFile(const std::string& fullPath, uint32_t flags);

// File history list 0: at most ten full paths, newest first, each once (case-blind), kept in
// the "HistoryTextFile" section ("Item0" ... "Item9") of the editor's options file.
void SetHistoryIniFile(const std::string& iniPath);
void RememberFile(const std::string& fullPath);
std::vector<std::string> FileHistory();

}  // namespace edbufcmd

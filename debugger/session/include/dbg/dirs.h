// Where the debugger's configuration and temporary files live (set once at start-up), the path
// splitting helpers for program paths and command lines, and the Windows platform flags.
// The "Windows directory" here is the layer's, which lives in the user's own layer home (owner
// only), so the configuration files are never put in a directory shared between users.
#pragma once

#include <cstdint>

namespace Util {

constexpr int kDirSize = 260;

extern uint8_t WinPlatform;  // 1: Windows 95 family (top two bits of GetVersion set), else 2
extern bool NewShell;        // Windows version 3.95 or later

// The start-up chain: buffers, directories, platform flags.
void Init();
// Empties the directory buffers and records the start directory.
void AllocDirBuffers();
void SetupDirectories();
void ChangeToProgramDir();
// The program path ChangeToProgramDir takes apart (GetModuleFileNameA of the program when unset).
void SetProgramPath(const char* path);
// The check of step 4 of SetupDirectories (CanWriteCurrentDir when unset).
void SetWritableProbe(bool (*probe)());
void SetPlatformFlags(uint32_t version);

void GetCfgDir(char* dest);
void GetIniDir(char* dest);
void GetOpnDir(char* dest);
void GetStartDir(char* dest);
void GetTempDir(char* dest);
void SetTempDir(const char* dir);

bool IsCfgFileIn(const char* dir);
bool IsIniFileIn(const char* dir);
bool IsOpnFileIn(const char* dir);
bool CopyFileToDir(const char* name, const char* dir);
void CopyConfigFiles(const char* dir);
bool CanWriteCurrentDir();

void GetDrive(int srcHigh, char* src, int destHigh, char* dest);
void ExtractPath(int srcHigh, char* src, int destHigh, char* dest);
void GetBaseName(int srcHigh, const char* src, int destHigh, char* dest);
void GetExtension(int srcHigh, char* src, int destHigh, char* dest);

bool IsBlank(char c);
void SkipBlanksAndOptions(const char* text, int* pos);
int NextArg(const char* text, char* dest);
void SplitProgramPath(char* text, char* dir);
void SplitExtension(char* text, char* ext);
void SetArgText(const char* text);
void GetArgText(int high, char* dest);
void StripQuotes(char* text);

}  // namespace Util

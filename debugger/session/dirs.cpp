// Configuration directories, path parts and platform flags: see dbg/dirs.h.
#include "dbg/dirs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <direct.h>
#include <string>
#include <windows.h>

#include "dbg/win32dbg.h"

namespace Util {

// 1 when both top bits of the version word are set, otherwise 2; see SetPlatformFlags.
uint8_t WinPlatform = 2;
bool NewShell = true;

namespace {

// The directory buffers live with the module, so setting them up cannot fail.
char g_temp[kDirSize] = "";
char g_opn[kDirSize] = "";
char g_ini[kDirSize] = "";
char g_cfg[kDirSize] = "";
char g_start[kDirSize] = "";
// Lets SetupDirectories and SetTempDir prepare the buffers when nobody has, without clearing them
// a second time.
bool g_buffersReady = false;
// When empty, ChangeToProgramDir asks the system for the running module's path instead.
std::string g_programPath;
bool (*g_writable)() = nullptr;
char g_argText[129] = "";

const char kCfgName[] = "QOV32.CFG";
const char kIniName[] = "QOV.INI";
const char kOpnName[] = "QOVDEF.OPN";

// Every destination passed here must hold kDirSize bytes; longer text is cut to fit and a null
// source gives an empty string.
void CopyDir(char* dest, const char* src) {
  if (!dest) return;
  snprintf(dest, kDirSize, "%s", src ? src : "");
}

std::string InDir(const char* dir, const char* name) {
  char path[2 * kDirSize + 2];
  snprintf(path, sizeof path, "%s\\%s", dir, name);
  return path;
}

bool CanOpen(const char* dir, const char* name) {
  FILE* f = fopen(InDir(dir, name).c_str(), "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

struct Parts {
  char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
};

// The pieces keep their separators, "C:", "\A\", "B" and ".EXE", so joining them gives the path
// back.
Parts Split(const char* path) {
  Parts p{};
  _splitpath(path, p.drive, p.dir, p.name, p.ext);
  return p;
}

// The high argument is the last valid index, not the size: with 3, "ABCDE" becomes "ABC" and the
// terminator lands in dest[3]. A null dest or negative high writes nothing.
void Put(int high, char* dest, const std::string& s) {
  if (!dest || high < 0) return;
  size_t n = s.size() < size_t(high) ? s.size() : size_t(high);
  memcpy(dest, s.data(), n);
  dest[n] = 0;
}

// Reads no further than index high, so an unterminated buffer is not overrun.
std::string Bounded(int high, const char* s) { return s && high >= 0 ? std::string(s, strnlen(s, size_t(high) + 1)) : ""; }

}  // namespace

void SetProgramPath(const char* path) { g_programPath = path ? path : ""; }
void SetWritableProbe(bool (*probe)()) { g_writable = probe; }

void AllocDirBuffers() {
  for (char* b : {g_temp, g_opn, g_ini, g_cfg, g_start}) b[0] = 0;
  // The start directory must be taken before ChangeToProgramDir moves away from it.
  if (!_getcwd(g_start, kDirSize)) g_start[0] = 0;
  g_buffersReady = true;
}

void ChangeToProgramDir() {
  char path[kDirSize] = "";
  if (!g_programPath.empty())
    snprintf(path, sizeof path, "%s", g_programPath.c_str());
  else
    GetModuleFileNameA(nullptr, path, kDirSize - 1);
  char* cut = strrchr(path, '\\');
  if (!cut) return;
  *cut = 0;
  // A network path has no drive letter to switch to; _chdir alone deals with it.
  bool network = path[0] == '\\' && path[1] == '\\';
  if (!network && path[0] && path[1] == ':') {
    // Clearing bit 0x20 makes the letter upper case, and subtracting 64 gives the number _chdrive
    // wants: "c" becomes "C", 67, drive 3.
    char letter = char(path[0] & ~0x20);
    _chdrive(letter - 64);
  }
  // For "C:\DBG.EXE" the cut leaves "C:", which means the current directory of that drive, so the
  // backslash is put back to reach the root.
  if (path[0]) _chdir(cut == path + 2 && path[1] == ':' ? (std::string(path) + "\\").c_str() : path);
}

void SetupDirectories() {
  if (!g_buffersReady) AllocDirBuffers();
  // Must come before the lookups below, which use names relative to the current directory.
  ChangeToProgramDir();
  GetPrivateProfileStringA("Environment", "tmp", "", g_temp, kDirSize, ".\\QN.INI");
  if (!g_temp[0]) {
    char tmp[kDirSize];
    DWORD n = GetEnvironmentVariableA("TMP", tmp, sizeof tmp);
    // A result of 0 means TMP is not set, and one not below the buffer size means it did not fit;
    // either way the directory stays empty.
    if (n > 0 && n < sizeof tmp) CopyDir(g_temp, tmp);
  }
  // Done before the last fallback, so a value of nothing but quotes counts as empty.
  StripQuotes(g_temp);
  char win[kDirSize] = "";
  GetWindowsDirectoryA(win, sizeof win);
  CopyDir(g_cfg, win);
  CopyDir(g_ini, win);
  CopyDir(g_opn, win);
  bool writable = g_writable ? g_writable() : CanWriteCurrentDir();
  if (writable) {
    char here[kDirSize] = "";
    if (!_getcwd(here, sizeof here)) here[0] = 0;
    // Each file is judged by itself: one found in the Windows directory keeps that directory,
    // otherwise the program directory is used, even if the file is not there yet.
    if (!IsCfgFileIn(win)) CopyDir(g_cfg, here);
    if (!IsIniFileIn(win)) CopyDir(g_ini, here);
    if (!IsOpnFileIn(win)) CopyDir(g_opn, here);
  } else {
    // All three directories stay the Windows directory, so files missing there are brought over.
    CopyConfigFiles(win);
  }
  // Comes last because it needs the final option-file directory.
  if (!g_temp[0]) CopyDir(g_temp, g_cfg);
}

void SetPlatformFlags(uint32_t version) {
  WinPlatform = version >= 0xC0000000u ? 1 : 2;
  uint32_t major = version & 0xFF, minor = (version >> 8) & 0xFF;
  uint16_t word = uint16_t((minor << 8) | major);
  // The minor version is the upper byte, so 3.95 is 0x5F03. Version 4.0 is just 0x0004, which is
  // why the major number is tested separately.
  NewShell = major > 3 || word >= 0x5F03;
}

void Init() {
  AllocDirBuffers();
  SetupDirectories();
  SetPlatformFlags(GetVersion());
}

void GetCfgDir(char* dest) { CopyDir(dest, g_cfg); }
void GetIniDir(char* dest) { CopyDir(dest, g_ini); }
void GetOpnDir(char* dest) { CopyDir(dest, g_opn); }
void GetStartDir(char* dest) { CopyDir(dest, g_start); }
void GetTempDir(char* dest) { CopyDir(dest, g_temp); }
void SetTempDir(const char* dir) {
  // Without this, a later SetupDirectories would prepare the buffers and clear the start
  // directory. It also chooses the temporary directory anew.
  if (!g_buffersReady) AllocDirBuffers();
  CopyDir(g_temp, dir);
}

bool IsCfgFileIn(const char* dir) {
  FILE* f = fopen(InDir(dir, kCfgName).c_str(), "rb");
  if (!f) return false;
  uint8_t b[4];
  // The file must begin with two little-endian words, 29549 (bytes 6D 73) and 915 (93 03); a file
  // shorter than four bytes fails.
  bool ok = fread(b, 1, 4, f) == 4 && (b[0] | b[1] << 8) == 29549 && (b[2] | b[3] << 8) == 915;
  fclose(f);
  return ok;
}
bool IsIniFileIn(const char* dir) { return CanOpen(dir, "qov.ini"); }
bool IsOpnFileIn(const char* dir) { return CanOpen(dir, "qovdef.opn"); }

bool CopyFileToDir(const char* name, const char* dir) {
  // The source is opened first, so a missing one does not leave an empty target behind.
  FILE* in = fopen(name, "rb");
  if (!in) return false;
  FILE* out = fopen(InDir(dir, name).c_str(), "wb");
  if (!out) {
    fclose(in);
    return false;
  }
  // The int keeps a byte of 0xFF apart from EOF.
  for (int c; (c = fgetc(in)) != EOF;) fputc(c, out);
  fclose(in);
  fclose(out);
  return true;
}

void CopyConfigFiles(const char* dir) {
  // The names are relative, so the program directory must be current. An option file with a wrong
  // stamp counts as missing and is replaced.
  if (!IsCfgFileIn(dir)) CopyFileToDir(kCfgName, dir);
  if (!IsIniFileIn(dir)) CopyFileToDir(kIniName, dir);
  if (!IsOpnFileIn(dir)) CopyFileToDir(kOpnName, dir);
}

bool CanWriteCurrentDir() {
  FILE* f = fopen(".\\QOV$$$.999", "wb");
  if (!f) return false;
  fclose(f);
  remove(".\\QOV$$$.999");
  return true;
}

// Splits in place: "C:\A\B.EXE" leaves "B.EXE" in src and puts "C:\A\" in dest. Both limits are
// last indexes and must be at least kDirSize.
void GetDrive(int srcHigh, char* src, int destHigh, char* dest) {
  Win32Dbg::Require(srcHigh >= kDirSize && destHigh >= kDirSize, 1, "Buffer size too small for GetDrive");
  Parts p = Split(Bounded(srcHigh, src).c_str());
  Put(destHigh, dest, std::string(p.drive) + p.dir);
  Put(srcHigh, src, std::string(p.name) + p.ext);
}

void ExtractPath(int srcHigh, char* src, int destHigh, char* dest) {
  Win32Dbg::Require(srcHigh >= kDirSize && destHigh >= kDirSize, 1, "Buffer size too small for ExtractPath");
  Parts p = Split(Bounded(srcHigh, src).c_str());
  Put(destHigh, dest, std::string(p.drive) + p.dir);
  Put(srcHigh, src, std::string(p.name) + p.ext);
}

void GetBaseName(int srcHigh, const char* src, int destHigh, char* dest) {
  Win32Dbg::Require(srcHigh >= kDirSize && destHigh >= kDirSize, 1, "Buffer size too small for GetBaseName");
  Parts p = Split(Bounded(srcHigh, src).c_str());
  Put(destHigh, dest, std::string(p.name) + p.ext);
}

void GetExtension(int srcHigh, char* src, int destHigh, char* dest) {
  Win32Dbg::Require(srcHigh >= kDirSize && destHigh >= kDirSize, 1, "Buffer size too small for GetExtension");
  Parts p = Split(Bounded(srcHigh, src).c_str());
  Put(destHigh, dest, p.ext);
  Put(srcHigh, src, std::string(p.drive) + p.dir + p.name);
}

bool IsBlank(char c) { return c == 0 || c == '\t' || c == ' '; }

// An option runs up to a space, not a tab. In "  /x /y:z prog" the position becomes 10, the "p".
void SkipBlanksAndOptions(const char* text, int* pos) {
  int i = 0;
  for (;;) {
    char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (c == '/') {
      while (text[i] && text[i] != ' ') ++i;
    } else {
      break;
    }
  }
  *pos = i;
}

// Copies one argument without its quotes, inside which blanks do not end it, and returns the index
// where the next one starts. Control characters after the argument are skipped like blanks; the
// cast keeps bytes above 127 from being taken for them.
int NextArg(const char* text, char* dest) {
  int i = 0, o = 0;
  bool quoted = false;
  for (; text[i]; ++i) {
    char c = text[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t')) break;
    dest[o++] = c;
  }
  dest[o] = 0;
  while (text[i] && uint8_t(text[i]) < uint8_t('!')) ++i;
  return i;
}

void SplitProgramPath(char* text, char* dir) {
  int pos = 0;
  SkipBlanksAndOptions(text, &pos);
  char path[kDirSize];
  NextArg(text + pos, path);
  Parts p = Split(path);
  std::string drive = p.drive;
  // A path with neither drive nor network prefix gets the current drive. If the current directory
  // has no drive either, none is added.
  if (drive.empty() && !(p.dir[0] == '\\' && p.dir[1] == '\\')) {
    char cwd[kDirSize] = "";
    if (_getcwd(cwd, sizeof cwd) && cwd[0] && cwd[1] == ':') drive = std::string(cwd, 2);
  }
  Put(kDirSize - 1, dir, drive + p.dir);
  // The name replaces the whole text, so any arguments after the path are gone.
  Put(kDirSize - 1, text, std::string(p.name) + p.ext);
}

void SplitExtension(char* text, char* ext) {
  int pos = 0;
  SkipBlanksAndOptions(text, &pos);
  char path[kDirSize];
  NextArg(text + pos, path);
  Parts p = Split(path);
  Put(kDirSize - 1, ext, p.ext);
  Put(kDirSize - 1, text, std::string(p.drive) + p.dir + p.name);
}

void SetArgText(const char* text) { snprintf(g_argText, sizeof g_argText, "%s", text ? text : ""); }
void GetArgText(int high, char* dest) { Put(high, dest, g_argText); }

void StripQuotes(char* text) {
  if (!text) return;
  // Works in place: the writing position never passes the reading one.
  char* o = text;
  for (char* i = text; *i; ++i)
    if (*i != '"') *o++ = *i;
  *o = 0;
}

}  // namespace Util

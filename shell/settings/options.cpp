// The configuration file and the recent programs (see options.h).
#include "options.h"

#include <cstdio>
#include <cstring>

#include "cfgbytes.h"
#include "concierge.h"
#include "envoptions.h"
#include "exclist.h"
#include "workarea.h"
#include "workspace_sets.h"
#include "workspace_windows.h"

namespace atrium::Options {
namespace {

constexpr size_t kOptBlock = EnvOptions::kBlockBytes;
// Also the file offset of block byte 0, the save flag, which PatchSaveFlag changes in place.
constexpr size_t kOptHeader = 4;  // magic and version

LiveSettings g_optLive;
// Taken from the file before Parse puts the present screen's size over those fields of the block,
// so the stored placement can still be compared with the screen it was made on.
SavedMainPlacement g_optSavedMain;
// Its size tells Parse and ResetWorkspace how many palette bytes stand in the file, so it has to
// be set before either runs; an empty vector means none are read or written.
std::vector<uint8_t> g_optPalette;
// Oldest first, newest at the back, at most kMaxRecent entries. Menu ids and INI key numbers are
// indexes into this order.
std::vector<std::string> g_optRecent;
std::string g_optCfgDir, g_optProgramDir;
bool g_optDirsSet = false;
bool g_optRead = false;
// The configuration file exists but could not be read: it is never written over in this run.
bool g_optUntouchable = false;
int g_optMenuAnchor = -1;  // position of the first recent item ever built, or -1
HMENU g_optMenu = nullptr;

// Stores the low byte first whatever the alignment of `at`: 0x0393 becomes 93 03. The file and the
// block in memory share this layout.
void OptPut16(BYTE* b, size_t at, uint16_t v) {
  b[at] = static_cast<BYTE>(v);
  b[at + 1] = static_cast<BYTE>(v >> 8);
}
uint16_t OptGet16(const BYTE* b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
void OptPut32(BYTE* b, size_t at, uint32_t v) {
  OptPut16(b, at, static_cast<uint16_t>(v));
  OptPut16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
uint32_t OptGet32(const BYTE* b, size_t at) { return OptGet16(b, at) | (uint32_t(OptGet16(b, at + 2)) << 16); }

// An empty directory stays empty rather than becoming the root "\", so file names joined to it are
// relative.
std::string OptWithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir;
}

// Finds both directories once; SetDirectories called earlier wins because it sets the same flag.
// Both Windows calls return a value not below the buffer size when the path does not fit, and such
// a path is treated as empty instead of being used cut off.
void OptEnsureDirs() {
  if (g_optDirsSet) return;
  char buffer[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
  g_optCfgDir = OptWithSlash(std::string(buffer, n < sizeof buffer ? n : 0));
  DWORD m = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  std::string program(buffer, m < sizeof buffer ? m : 0);
  size_t slash = program.rfind('\\');
  g_optProgramDir = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
  g_optDirsSet = true;
}

bool OptFileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

enum class OptReadResult { kOk, kMissing, kUnreadable };

// Tells an absent file from one that exists but cannot be opened or read. Load depends on the
// difference: a missing file may be replaced by the defaults, an unreadable one must be left
// alone.
OptReadResult OptReadFile(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ? OptReadResult::kUnreadable : OptReadResult::kMissing;
  uint8_t chunk[4096];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, chunk, sizeof chunk, &got, nullptr) != 0) && got) out->insert(out->end(), chunk, chunk + got);
  CloseHandle(h);
  return ok ? OptReadResult::kOk : OptReadResult::kUnreadable;
}

// The temporary beside a file: "$" in place of the extension's first character (the path at
// most 127 characters and at least 5, with a "." four characters from its end).
bool OptTempName(const std::string& path, std::string* temp) {
  // For example "C:\W\QOV32.CFG" gives "C:\W\QOV32.$FG". Staying in the same directory keeps the
  // later move a plain rename on one volume.
  if (path.size() > 127 || path.size() < 5 || path[path.size() - 4] != '.') return false;
  *temp = path;
  (*temp)[path.size() - 3] = '$';
  return true;
}

// Writes the bytes to an exclusively created temporary in the file's directory, flushes it and
// renames it over the file, so that a failed write leaves the old file whole.
bool OptWriteReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string temp;
  if (!OptTempName(path, &temp)) return false;
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE && OptFileExists(temp)) {
    // A temporary left by an earlier run that stopped half-way.
    DeleteFileA(temp.c_str());
    h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = bytes.empty() || (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                              written == bytes.size());
  // The calls stand before `ok` so that they run even after a failed write; the other way round,
  // the handle would stay open and the temporary could be neither renamed nor deleted.
  ok = FlushFileBuffers(h) && ok;
  ok = CloseHandle(h) && ok;
  if (ok) ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

// Fills the 22 colours at offsets 64 to 151, four bytes each: the first six from the table, the
// remaining sixteen white.
void OptColorDefaults(BYTE* block) {
  const uint32_t first[6] = {0x000000, 0xC0C0C0, 0xFFFFFF, 0x808080, 0xFFFFFF, 0x808080};
  for (int i = 0; i < 22; ++i) OptPut32(block, 64 + 4 * i, i < 6 ? first[i] : 0xFFFFFF);
}

// Takes out the first "\.\" so that one program is not listed under two spellings: "C:\a\.\b.exe"
// becomes "C:\a\b.exe".
std::string OptFoldDotSlash(std::string path) {
  size_t at = path.find("\\.\\");
  if (at != std::string::npos) path.erase(at, 2);
  return path;
}

bool OptSameCaseBlind(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

}  // namespace

LiveSettings& Live() { return g_optLive; }
const SavedMainPlacement& SavedMain() { return g_optSavedMain; }

// Drops what was learnt about the previous directory's file, including the ban on writing it, but
// loads nothing; Init or Load has to follow.
void SetDirectories(const std::string& cfgDir, const std::string& programDir) {
  g_optCfgDir = OptWithSlash(cfgDir);
  g_optProgramDir = OptWithSlash(programDir);
  g_optDirsSet = true;
  g_optUntouchable = false;
  g_optRead = false;
}

std::string CfgPath() {
  OptEnsureDirs();
  return g_optCfgDir + "QOV32.CFG";
}
std::string DefaultPath() {
  OptEnsureDirs();
  return g_optProgramDir + "QOVDEF32.CFG";
}
std::string ProgramDir() {
  OptEnsureDirs();
  return g_optProgramDir;
}
std::string IniPath() {
  OptEnsureDirs();
  return g_optCfgDir + "qov.ini";
}

std::vector<uint8_t>& PaletteState() { return g_optPalette; }

// Load fills only the block, so both branches call Apply to bring the live settings into line.
// Without a usable file the built-in defaults are written out at once, unless the existing file
// could not be read.
void Init() {
  OptEnsureDirs();
  g_optUntouchable = false;
  g_optRead = Load();
  if (!g_optRead) {
    SetDefaults();
    Apply();
    if (!g_optUntouchable) Save(true);
  } else {
    Apply();
    LoadRecentExes();
  }
}

bool WasRead() { return g_optRead; }

// A missing file, or one whose workspace sets do not validate, leads to the default file. One that
// Parse rejects returns false, and Init then takes the built-in defaults.
bool Load() {
  std::vector<uint8_t> bytes;
  switch (OptReadFile(CfgPath(), &bytes)) {
    case OptReadResult::kMissing: return LoadDefaults();
    case OptReadResult::kUnreadable: g_optUntouchable = true; return false;
    case OptReadResult::kOk: break;
  }
  if (!Parse(bytes)) return false;
  if (!Workspace::Validate()) return LoadDefaults();
  return true;
}

// The settings are parsed from the bytes in memory, so they load even when the copy to the
// configuration directory cannot be written.
bool LoadDefaults() {
  std::vector<uint8_t> bytes;
  if (OptReadFile(DefaultPath(), &bytes) != OptReadResult::kOk) return false;
  // The copy replaces the configuration file whole or not at all.
  OptWriteReplacing(CfgPath(), bytes);
  if (!Parse(bytes)) return false;
  return Workspace::Validate();
}

// Reads the sections in the order Serialise writes them: header, option block, Java list, native
// list, palette, workspace sets. The block is edited in a local copy and reaches EnvOptions in the
// last step; the live settings follow only when Apply is called.
bool Parse(const std::vector<uint8_t>& bytes) {
  CfgBytes::Reader in(bytes.data(), bytes.size());
  const uint32_t magic = in.U16();
  const uint32_t version = in.U16();
  if (in.Short() || magic != kMagic || (version != kVersion && version != kOldVersion)) return false;
  const bool old = version == kOldVersion;
  BYTE block[kOptBlock];
  in.Bytes(block, sizeof block);
  if (in.Short()) return false;
  // A stored tab width of 0 is replaced by 8, the same width SetDefaults uses.
  if (OptGet16(block, 8) == 0) OptPut16(block, 8, 8);

  // The lists and the sets are read aside first so that a damaged file changes nothing.
  const int wasSelected = ExcList::Selected();
  // The exception list functions work on whichever list is selected, so each Get needs its Select
  // first; the comma keeps the two together. The copies are what `restore` puts back.
  const std::vector<ExcList::ExceptionEntry> keepJava = (ExcList::Select(ExcList::kJava), ExcList::Get());
  const std::vector<ExcList::ExceptionEntry> keepNative = (ExcList::Select(ExcList::kNative), ExcList::Get());
  auto restore = [&] {
    ExcList::Select(ExcList::kJava);
    ExcList::Set(keepJava);
    ExcList::Select(ExcList::kNative);
    ExcList::Set(keepNative);
    ExcList::Select(wasSelected);
  };
  ExcList::Select(ExcList::kJava);
  bool ok = ExcList::Read(in);
  // A file of the old version still has its Java list read, because the reader must move past it,
  // but the entries are then replaced by the defaults.
  if (ok && old) ExcList::ResetDefaults();
  const size_t javaCount = ExcList::Get().size();
  ExcList::Select(ExcList::kNative);
  ok = ok && ExcList::Read(in);
  const size_t nativeCount = ExcList::Get().size();
  // Read into a separate buffer, so that g_optPalette keeps its contents if the workspace sets
  // after it turn out to be bad.
  std::vector<uint8_t> palette(g_optPalette.size());
  if (ok && !palette.empty()) {
    // The palette's announced size must fit in what is left before the workspace count.
    if (in.Left() < palette.size() + 2) ok = false;
    else in.Bytes(palette.data(), palette.size());
  }
  // The number of the current workspace set, which Save stores here from Workspace::CurrentNumber.
  const int current = OptGet16(block, 56);
  ok = ok && Workspace::Read(in, current);
  if (!ok) {
    restore();
    return false;
  }
  ExcList::Select(wasSelected);
  g_optPalette = palette;

  // This must come before the writes below, which replace the stored screen size and perhaps part
  // of the placement with present values.
  g_optSavedMain.available = true;
  g_optSavedMain.screenWidth = static_cast<int16_t>(OptGet16(block, 14));
  g_optSavedMain.screenHeight = static_cast<int16_t>(OptGet16(block, 16));
  std::memcpy(g_optSavedMain.bytes, block + 20, 20);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  OptPut16(block, 14, static_cast<uint16_t>(screenWidth));
  OptPut16(block, 16, static_cast<uint16_t>(GetSystemMetrics(SM_CYSCREEN)));
  // With byte 62 set, the window starts at the top left and spans the present screen: a file saved
  // on a screen 800 wide and loaded on one 1024 wide gets 1024 at offset 24.
  if (block[62]) {
    OptPut16(block, 20, 0);
    OptPut16(block, 22, 0);
    OptPut16(block, 24, static_cast<uint16_t>(screenWidth));
  }
  Frame::SetRememberedWorkArea(static_cast<int32_t>(OptGet32(block, 40)), static_cast<int32_t>(OptGet32(block, 44)),
                               static_cast<int32_t>(OptGet32(block, 48)), static_cast<int32_t>(OptGet32(block, 52)));
  Frame::ForgetWorkArea();
  // The counts come from the lists as they now stand, not from the file, since an old file's Java
  // list has just been exchanged for the defaults.
  OptPut32(block, 156, static_cast<uint32_t>(nativeCount));
  OptPut32(block, 160, 0);
  OptPut32(block, 164, static_cast<uint32_t>(javaCount));
  OptPut32(block, 168, 0);
  std::memcpy(EnvOptions::Block(), block, sizeof block);
  return true;
}

// Resets the block, both exception lists, the workspace sets and the saved placement. The live
// settings and the palette state are untouched, so Apply has to follow, as in Init.
void SetDefaults() {
  BYTE* b = EnvOptions::Block();
  std::memset(b, 0, kOptBlock);
  b[0] = 1;
  b[3] = 1;
  b[4] = 1;
  OptPut16(b, 8, 8);
  b[10] = 1;
  b[11] = 1;
  b[13] = 2;
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  OptPut16(b, 14, static_cast<uint16_t>(screenWidth));
  OptPut16(b, 16, static_cast<uint16_t>(GetSystemMetrics(SM_CYSCREEN)));
  b[62] = 1;
  // Byte 62 was set just above, so this takes the screen width; 600 applies only if that default
  // is changed to 0.
  OptPut16(b, 24, static_cast<uint16_t>(b[62] ? screenWidth : 600));
  OptPut16(b, 26, 60);
  RECT area{};
  Frame::GetWorkArea(&area);
  OptPut32(b, 40, static_cast<uint32_t>(area.left));
  OptPut32(b, 44, static_cast<uint32_t>(area.top));
  OptPut32(b, 48, static_cast<uint32_t>(area.right));
  OptPut32(b, 52, static_cast<uint32_t>(area.bottom));
  OptPut16(b, 56, 1);
  b[58] = 1;
  b[59] = 1;
  b[60] = 0;
  b[61] = 1;
  OptColorDefaults(b);
  const int wasSelected = ExcList::Selected();
  ExcList::Select(ExcList::kNative);
  ExcList::ResetDefaults();
  OptPut32(b, 156, static_cast<uint32_t>(ExcList::Get().size()));
  ExcList::Select(ExcList::kJava);
  ExcList::ResetDefaults();
  OptPut32(b, 164, static_cast<uint32_t>(ExcList::Get().size()));
  ExcList::Select(wasSelected);
  Workspace::Reset();
  g_optSavedMain = SavedMainPlacement{};
}

// Copies block to live settings; Collect is the reverse and must cover the same offsets, or a
// setting would be lost on the next save.
void Apply() {
  const BYTE* b = EnvOptions::Block();
  g_optLive.flipScreen = b[1];
  g_optLive.asmOpcodes = b[5];
  g_optLive.asmFlags = b[6];
  g_optLive.currentModuleOnly = b[7];
  g_optLive.tabWidth = OptGet16(b, 8);
  g_optLive.charPtrAsString = b[10];
  g_optLive.classDisplay = b[11];
  g_optLive.altClassDisplay = b[12];
  g_optLive.flagBits = b[13] & 0x0F;
}

void Collect() {
  BYTE* b = EnvOptions::Block();
  b[1] = g_optLive.flipScreen;
  b[5] = g_optLive.asmOpcodes;
  b[6] = g_optLive.asmFlags;
  b[7] = g_optLive.currentModuleOnly;
  OptPut16(b, 8, g_optLive.tabWidth);
  b[10] = g_optLive.charPtrAsString;
  b[11] = g_optLive.classDisplay;
  b[12] = g_optLive.altClassDisplay;
  // Only the low four bits belong to the live settings; the high four are kept. A byte of 0x52
  // with flagBits 3 becomes 0x53.
  b[13] = static_cast<BYTE>((b[13] & 0xF0) | (g_optLive.flagBits & 0x0F));
  const int wasSelected = ExcList::Selected();
  ExcList::Select(ExcList::kNative);
  OptPut32(b, 156, static_cast<uint32_t>(ExcList::Get().size()));
  ExcList::Select(ExcList::kJava);
  OptPut32(b, 164, static_cast<uint32_t>(ExcList::Get().size()));
  ExcList::Select(wasSelected);
}

// The section order must match Parse and ResetWorkspace, which read by position alone. The current
// version is written even when the settings came from an old file, so the next load keeps the Java
// list instead of resetting it.
std::vector<uint8_t> Serialise() {
  CfgBytes::Writer out;
  out.U16(kMagic);
  out.U16(kVersion);
  BYTE block[kOptBlock];
  // Works on a copy, so that clearing the two fields below does not alter the block in use.
  std::memcpy(block, EnvOptions::Block(), sizeof block);
  // Offsets 160 and 168 held addresses once; they mean nothing in a file.
  OptPut32(block, 160, 0);
  OptPut32(block, 168, 0);
  out.Bytes(block, sizeof block);
  const int wasSelected = ExcList::Selected();
  ExcList::Select(ExcList::kJava);
  ExcList::Write(out);
  ExcList::Select(ExcList::kNative);
  ExcList::Write(out);
  ExcList::Select(wasSelected);
  out.Bytes(g_optPalette.data(), g_optPalette.size());
  Workspace::Write(out);
  return out.Data();
}

// The recent programs go to the INI file first, so they are kept even when the configuration file
// may not be written. Block byte 0 is the save flag: when it is 0 and `full` is false, only that
// flag reaches the file.
bool Save(bool full) {
  SaveRecentExes();
  if (g_optUntouchable) return false;
  if (!full && EnvOptions::Block()[0] == 0) return PatchSaveFlag();
  // Live settings, window layout, work area and set number must all be gathered before Serialise,
  // which writes just what the block, the lists and the sets hold at that moment.
  Collect();
  Workspace::StoreWindows();
  RECT area{};
  Frame::GetWorkArea(&area);
  BYTE* b = EnvOptions::Block();
  OptPut32(b, 40, static_cast<uint32_t>(area.left));
  OptPut32(b, 44, static_cast<uint32_t>(area.top));
  OptPut32(b, 48, static_cast<uint32_t>(area.right));
  OptPut32(b, 52, static_cast<uint32_t>(area.bottom));
  OptPut16(b, 56, static_cast<uint16_t>(Workspace::CurrentNumber()));
  return OptWriteReplacing(CfgPath(), Serialise());
}

// Changes one byte of the file as it stands on disk, so turning saving off is remembered while the
// other settings changed in this run are not. A file of four bytes or fewer has no flag to change
// and gives false.
bool PatchSaveFlag() {
  if (g_optUntouchable) return false;
  std::vector<uint8_t> bytes;
  if (OptReadFile(CfgPath(), &bytes) != OptReadResult::kOk || bytes.size() <= kOptHeader) return false;
  const BYTE live = EnvOptions::Block()[0];
  if (bytes[kOptHeader] == live) return true;
  bytes[kOptHeader] = live;
  return OptWriteReplacing(CfgPath(), bytes);
}

// Walks through the file like Parse, but leaves the option block and the palette state in use as
// they are; the earlier sections mostly have to be passed to reach the workspace sets at the end.
bool ResetWorkspace() {
  std::vector<uint8_t> bytes;
  if (OptReadFile(CfgPath(), &bytes) != OptReadResult::kOk) return false;
  CfgBytes::Reader in(bytes.data(), bytes.size());
  const uint32_t magic = in.U16(), version = in.U16();
  if (magic != kMagic || (version != kVersion && version != kOldVersion)) return false;
  BYTE block[kOptBlock];
  in.Bytes(block, sizeof block);
  if (in.Short()) return false;
  g_optSavedMain.available = true;
  g_optSavedMain.screenWidth = static_cast<int16_t>(OptGet16(block, 14));
  g_optSavedMain.screenHeight = static_cast<int16_t>(OptGet16(block, 16));
  std::memcpy(g_optSavedMain.bytes, block + 20, 20);
  Frame::SetRememberedWorkArea(static_cast<int32_t>(OptGet32(block, 40)), static_cast<int32_t>(OptGet32(block, 44)),
                               static_cast<int32_t>(OptGet32(block, 48)), static_cast<int32_t>(OptGet32(block, 52)));
  const int wasSelected = ExcList::Selected();
  ExcList::Select(ExcList::kJava);
  // Reading replaces the selected live list and also moves the reader on to the next section.
  bool ok = ExcList::Read(in);
  if (ok && version == kOldVersion) ExcList::ResetDefaults();
  ExcList::Select(ExcList::kNative);
  ok = ok && ExcList::Read(in);
  ExcList::Select(wasSelected);
  if (!ok || in.Left() < g_optPalette.size()) return false;
  // These palette bytes are thrown away; reading them brings the reader to the workspace sets.
  std::vector<uint8_t> skip(g_optPalette.size());
  in.Bytes(skip.data(), skip.size());
  return Workspace::ResetCurrentFrom(in);
}

// Puts a program at the newest end. One already listed, compared without regard to case, moves
// there with its old spelling; a new one pushes out the oldest once there are more than eight.
void AddRecentExe(const std::string& given) {
  const std::string path = OptFoldDotSlash(given);
  for (size_t i = 0; i < g_optRecent.size(); ++i) {
    if (OptSameCaseBlind(g_optRecent[i], path)) {
      // Copied first, because the erase destroys the element.
      std::string keep = g_optRecent[i];
      g_optRecent.erase(g_optRecent.begin() + static_cast<long>(i));
      g_optRecent.push_back(keep);
      return;
    }
  }
  g_optRecent.push_back(path);
  if (g_optRecent.size() > kMaxRecent) g_optRecent.erase(g_optRecent.begin());
}

// Reads LastEXE0, LastEXE1 and so on, oldest first as SaveRecentExes wrote them, up to the first
// missing or empty key. Programs that no longer exist are passed over without ending the search.
void LoadRecentExes() {
  const std::string ini = IniPath();
  for (int n = 0;; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "LastEXE%d", n);
    char value[257] = {};
    GetPrivateProfileStringA("DebugMRUList32", key, "", value, sizeof value, ini.c_str());
    if (!value[0]) break;
    // Without the IsRecentExe test a repeated entry would be moved to the newest end and change
    // the order.
    if (OptFileExists(value) && !IsRecentExe(value)) AddRecentExe(value);
  }
}

void SaveRecentExes() {
  const std::string ini = IniPath();
  for (size_t n = 0; n < g_optRecent.size() && n < kMaxRecent; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "LastEXE%zu", n);
    WritePrivateProfileStringA("DebugMRUList32", key, g_optRecent[n].c_str(), ini.c_str());
  }
}

bool IsRecentExe(const std::string& path) {
  for (const std::string& p : g_optRecent)
    if (OptSameCaseBlind(p, path)) return true;
  return false;
}

const std::vector<std::string>& RecentExes() { return g_optRecent; }

void ClearRecentExes() {
  g_optRecent.clear();
  g_optMenuAnchor = -1;
  g_optMenu = nullptr;
}

// Each item goes in at the same position and pushes the earlier ones down, so the newest ends on
// top. With three programs, index 0 gets id 320 and "&3", index 2 gets id 322 and "&1".
void BuildRecentExeMenu(HMENU debugMenu, bool enabled) {
  if (!debugMenu) return;
  // The anchor is a position in one particular menu and means nothing in another.
  if (g_optMenu != debugMenu) {
    g_optMenu = debugMenu;
    g_optMenuAnchor = -1;
  }
  // Removal is by id, so the separator stays and is not added again on the next build.
  for (int id = kFirstRecentId; id <= kFirstRecentId + kMaxRecent; ++id) RemoveMenu(debugMenu, id, MF_BYCOMMAND);
  // Programs deleted since are dropped; their numbers are not used up.
  for (size_t i = 0; i < g_optRecent.size();) {
    if (OptFileExists(g_optRecent[i])) ++i;
    else g_optRecent.erase(g_optRecent.begin() + static_cast<long>(i));
  }
  const UINT grey = enabled ? MF_ENABLED : MF_GRAYED;
  const size_t count = g_optRecent.size();
  for (size_t i = 0; i < count; ++i) {
    // The path is shortened in a copy; the list keeps the full one for RecentExeById.
    char shortened[MAX_PATH + 1] = {};
    lstrcpynA(shortened, g_optRecent[i].c_str(), sizeof shortened);
    NormalizeGivenPath(shortened, 40);
    char text[MAX_PATH + 16];
    std::snprintf(text, sizeof text, "&%ld %s", static_cast<long>(count - i), shortened);
    const UINT id = static_cast<UINT>(kFirstRecentId + i);
    if (g_optMenuAnchor < 0) {
      AppendMenuA(debugMenu, MF_SEPARATOR, 0, nullptr);
      // Counted after the separator is added: a menu of 10 items has the separator at position 10
      // and the anchor at 11. It stays right only while the items above it keep their number.
      g_optMenuAnchor = GetMenuItemCount(debugMenu);
      AppendMenuA(debugMenu, MF_STRING | grey, id, text);
    } else {
      InsertMenuA(debugMenu, static_cast<UINT>(g_optMenuAnchor), MF_BYPOSITION | MF_STRING | grey, id, text);
    }
  }
}

// Succeeds only for an id that stands for a listed program, and makes that program the newest.
// This shifts the indexes, so the menu has to be rebuilt before its ids are used again.
bool RecentExeById(UINT id, std::string* path) {
  path->clear();
  if (id < kFirstRecentId || id > kFirstRecentId + kMaxRecent) return false;
  const size_t index = id - kFirstRecentId;
  // The range test above lets id 328 through; its index 8 is stopped here, as the list holds at
  // most eight.
  if (index >= g_optRecent.size()) return false;
  *path = g_optRecent[index];
  AddRecentExe(*path);
  return true;
}

void EnableRecentExes(HMENU debugMenu, bool enabled) {
  if (!debugMenu) return;
  for (int id = kFirstRecentId; id <= kFirstRecentId + kMaxRecent; ++id)
    EnableMenuItem(debugMenu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

}  // namespace atrium::Options

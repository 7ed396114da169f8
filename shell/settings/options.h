// The environment's configuration file "QOV32.CFG": the 172-byte option block, the two exception
// lists, the plug-in view palette's state and the workspace sets, read once at start-up (from the
// default file "QOVDEF32.CFG" beside the program when the configuration file is missing or
// unusable) and written on request and at exit. The recent programs of the Debug menu are kept
// in the environment INI file "qov.ini" of the same per-user configuration directory.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace atrium::Options {

constexpr uint16_t kMagic = 0x736D, kVersion = 915, kOldVersion = 914;
constexpr int kFirstRecentId = 320, kMaxRecent = 8;

// The debugger's live settings that the option block feeds (offsets 1, 5, 6, 7, 8, 10, 11, 12
// and the four bits of 13), until the debugger's own variables exist.
struct LiveSettings {
  uint8_t flipScreen = 0, asmOpcodes = 0, asmFlags = 0, currentModuleOnly = 0;
  uint16_t tabWidth = 8;
  uint8_t charPtrAsString = 1, classDisplay = 1, altClassDisplay = 0, flagBits = 2;
};
LiveSettings& Live();

// The saved main window placement (the stored screen size and the 20 bytes at offset 20).
struct SavedMainPlacement {
  bool available = false;
  int16_t screenWidth = 0, screenHeight = 0;
  uint8_t bytes[20] = {};
};
const SavedMainPlacement& SavedMain();

// Where the files live: the configuration directory (the layer's per-user Windows directory
// unless set) and the program's directory for the default file. Both end in a backslash.
void SetDirectories(const std::string& cfgDir, const std::string& programDir);
std::string CfgPath();
std::string DefaultPath();
std::string ProgramDir();
std::string IniPath();

// The plug-in view palette's state block (its size is announced by the palette; none when empty).
std::vector<uint8_t>& PaletteState();

// Module body: loads the file (or takes and writes the built-in defaults) and the recent list.
void Init();
// True when the configuration file was read at start-up.
bool WasRead();
bool Load();
bool LoadDefaults();
// Parses a configuration file's bytes into the block, the lists, the palette state and the
// workspace sets; false with nothing changed for another magic or version or a short file.
bool Parse(const std::vector<uint8_t>& bytes);
void SetDefaults();
void Apply();
void Collect();
// The configuration file's bytes as they would be written now.
std::vector<uint8_t> Serialise();
// Writes the file (full, or only the save flag when saving on exit is off). False when the file
// could not be written; the caller reports it.
bool Save(bool full);
bool PatchSaveFlag();
// The Workspace Reset command: re-reads the file (its exception lists and saved placements are
// taken on the way) and puts the stored set of the current set's name in the current one's place.
bool ResetWorkspace();

// Recent programs.
void AddRecentExe(const std::string& path);
void LoadRecentExes();
void SaveRecentExes();
bool IsRecentExe(const std::string& path);
const std::vector<std::string>& RecentExes();
void ClearRecentExes();
// Rebuilds the recent items of a Debug menu (items from id 320, newest first as "&1 ...").
void BuildRecentExeMenu(HMENU debugMenu, bool enabled);
bool RecentExeById(UINT id, std::string* path);
void EnableRecentExes(HMENU debugMenu, bool enabled);

}  // namespace atrium::Options

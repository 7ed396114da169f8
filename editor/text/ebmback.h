// Backups before a save: a copy beside the file with the extension ".BAK" (".BK1" for a ".BAK"
// file), a copy of the same name in a backup folder, or the macro event "OnBackupFile". Copies
// are written under a unique name beside the backup and renamed over it, so an old backup is
// replaced whole or not at all.
#pragma once

#include <cstdint>
#include <string>

#include "filepath.h"

struct iOptionManager;

// The options' place in the options file: section "Backup" and its keys.
constexpr uint16_t kBackupSection = 14;
constexpr uint16_t kKeyBackupDirectory = 0x579;
constexpr uint16_t kKeyBackupType = 0x57A;
constexpr uint16_t kKeyBackupOnSave = 0x57B;
constexpr uint16_t kKeyAutoSaveEnabled = 0x57D;
constexpr uint16_t kKeyAutoSaveCount = 0x57E;
constexpr uint16_t kKeyAutoSaveType = 0x57F;

// The macro system's "OnBackupFile" event (backup method 2): the file's folder with its closing
// backslash and the file's name with extension.
struct iBackupEvents {
  virtual int32_t OnBackupFile(const std::string& folder, const std::string& name) = 0;

 protected:
  ~iBackupEvents() = default;
};

class cBackupMaker {
 public:
  void SetOnSave(int32_t on) { m_onSave = on; }
  int32_t GetOnSave() const { return m_onSave; }
  void SetType(int32_t type) { m_type = type; }
  int32_t GetType() const { return m_type; }
  // An empty folder means ".".
  void SetDirectory(const std::string& folder);
  const std::string& GetDirectory() const { return m_directory; }
  void SetEvents(iBackupEvents* events) { m_events = events; }
  // Backs up the file about to be overwritten: 1 done or nothing to do, 0 failed.
  int32_t MakeBackup(const std::string& path);
  // The backup file the current settings give for a file (empty for method 2 or when none can be
  // made).
  std::string BackupPathFor(const std::string& path) const;
  // Binds "Directory", "Type" and "OnSave" of the options file's "Backup" section to the
  // settings, so the option manager reads them and writes them back.
  void RegisterOptions(iOptionManager* options);
  // After the option manager read the options: the folder it read takes effect.
  void OptionsRead();

 private:
  int32_t m_type = 0;
  int32_t m_onSave = 0;
  std::string m_directory = ".";
  cFilePath m_directoryOption{"."};
  iBackupEvents* m_events = nullptr;
};

// The backup maker the buffers' saves use (the buffer manager's), or null.
cBackupMaker* GetBufferBackupMaker();
void SetBufferBackupMaker(cBackupMaker* maker);
// Copies a file's bytes through one buffer into a new file of a unique name beside `to`, then
// renames it over `to`; false (nothing left behind) on any failure.
bool CopyFileContents(const std::string& from, const std::string& to);

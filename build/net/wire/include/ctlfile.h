// The shared control file "fanout.ctl" of a build network: one 76-byte record per build server, read
// and written by build clients and servers alike. The exclusive open is the only lock between
// stations; each user keeps the file open for one read-change-write step and dispatches its
// messages while it waits for the file. The file is a hint: its fields are checked on reading, and a
// server acts only on claims that reach it over an authenticated session.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "netwire.h"

namespace netwire {

class ControlFile {
 public:
  // `directory` is the control directory (a Windows path); the pause between two open attempts is
  // TimeToOpenCtlFile in [Quenlor] of "Vuririzo.ini" (default 250 ms), read here.
  explicit ControlFile(std::string directory);
  ~ControlFile() { Close(); }
  ControlFile(const ControlFile&) = delete;
  ControlFile& operator=(const ControlFile&) = delete;

  const std::string& Path() const { return path_; }
  DWORD Pause() const { return pause_; }

  // Opens (creating it) and reads the whole file, retrying up to 500 times while another station
  // holds it. False when it cannot be opened; `error` gets the last error code.
  bool OpenAndRead(DWORD* error = nullptr);
  // A server's registration: opens as above (also retrying access denied and file not found),
  // finds or makes this station's record; an existing record is written afresh only at the
  // process's first registration of the station. False with the text for the "ControlFileError" box.
  bool Register(const NetCommAddress& self, const std::string& name, uint32_t platform, uint32_t level,
                std::string& errorText);
  // Writes the records when changed (attributes set to normal first) and closes the file in every case.
  bool WriteAndClose();
  void Close();

  // Records visible to readers: up to the first empty one.
  int Count() const;
  // Record i, or null past the visible list.
  const ControlRecord* Record(int i) const;
  // Whether record i passed the field checks when it was read.
  bool Valid(int i) const;
  int OwnIndex() const { return own_; }

  // Updates of the record of the server with this 16-byte name (false when there is none); each
  // marks the buffer changed.
  bool ClearRecord(const uint8_t* name);
  bool MarkBusy(const uint8_t* name);
  bool SetJobCount(const uint8_t* name, uint8_t jobs);
  bool LowerJobCount(const uint8_t* name);
  bool MakeIdle(const uint8_t* name);
  bool SetHolder(const uint8_t* name, const NetCommAddress& holder, uint32_t claim);
  bool ClearHolder(const uint8_t* name);
  bool Touch(const uint8_t* name);
  // Direct access for the client's choice (marks changed).
  ControlRecord* Mutable(int i);

  // Orders the records by class (free servers first, cleared records last); marks changed.
  void Sort();
  bool Changed() const { return changed_; }

  // The text of a failed registration for an error code.
  static std::string RegistrationErrorText(DWORD error, const std::string& path);

 private:
  bool OpenWithRetries(bool registration, DWORD* error);
  int Find(const uint8_t* name) const;

  std::string path_;
  DWORD pause_ = 250;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::vector<ControlRecord> records_;
  std::vector<bool> valid_;
  int own_ = -1;
  bool changed_ = false;
};

}  // namespace netwire

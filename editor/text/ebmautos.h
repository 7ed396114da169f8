// Autosave: copies of modified buffers written from time to time into scratch files
// "~NNNNNNN.sav" of the temporary folder, headed by the file's name and the time, so typed text
// survives a crash. Two policies: after a number of changes to one buffer, or after a number of
// minutes (checked on each pass). The copies go when the buffer is saved or destroyed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class cEditBuffer;
struct iOptionManager;

class cAutoSaver {
 public:
  cAutoSaver() = default;
  // Destroys the timer window.
  ~cAutoSaver();
  cAutoSaver(const cAutoSaver&) = delete;
  cAutoSaver& operator=(const cAutoSaver&) = delete;
  // Turns autosaving on or off. On with the timed policy, a hidden child window of the main
  // window, "__VtxCPPAutosaveTimerHook", checks every 30 seconds whether a pass is due; any other
  // setting destroys it.
  void SetEnabled(int32_t on);
  int32_t GetEnabled() const { return m_enabled; }
  // The application's main window, the timer window's parent (null: no timer window).
  void SetMainWindow(HWND main) { m_main = main; }
  // Binds "AutoSaveEnabled", "AutoSaveCount" and "AutoSaveType" of the options file's "Backup"
  // section to the settings, so the option manager reads them and writes them back.
  void RegisterOptions(iOptionManager* options);
  // The options were read or changed: the timer window is made or destroyed to match them.
  void OptionsChanged() { SetEnabled(m_enabled); }
  HWND TimerWindow() const { return m_timer; }
  // 1 timed policy, 0 change policy; any other value saves on neither trigger.
  void SetType(int32_t type) { m_type = type; }
  int32_t GetType() const { return m_type; }
  void SetCount(uint16_t count) { m_count = count; }
  uint16_t GetCount() const { return m_count; }
  // The tick count the timed policy counts from.
  void SetLastPass(uint32_t ticks) { m_lastPass = ticks; }

  // One pass over a buffer, or over every live buffer when null: 0 when autosaving is off.
  int32_t Pass(cEditBuffer* buffer);
  // Whether a buffer's change count calls for a pass under the change policy.
  bool WantsPassAt(uint32_t changes) const { return m_enabled && m_type == 0 && m_count && m_count <= changes; }
  // A new scratch file name in the folder: "~" and up to seven digits from the tick count, ".sav";
  // the file is created empty (never opened over an existing one). Empty on failure.
  static std::string MakeAutoSaveFile(const std::string& folder);
  // Writes the buffer's scratch file: the header line, then its text as a save writes it.
  void WriteAutoSave(cEditBuffer& buffer);

 private:
  uint16_t m_count = 0;
  int32_t m_type = 0;
  int32_t m_enabled = 0;
  uint32_t m_lastPass = 0;
  HWND m_main = nullptr;
  HWND m_timer = nullptr;
  bool m_pending = false;
  static LRESULT CALLBACK TimerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};

// The autosaver the buffers consult (the buffer manager's), or null.
cAutoSaver* GetBufferAutoSaver();
void SetBufferAutoSaver(cAutoSaver* saver);

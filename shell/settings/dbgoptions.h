// The debugger's live settings that the Debugger Settings dialog moves, and their exchange with the
// open project's debugging options (the project manager's record). The flip screen, class display
// and flag bits live in the option block (Options::Live); what is kept here: animate delay, load
// symbols while editing, debug the start-up code, the EXE/DLL mode bits and file list, and the Java
// debugger's remote-agent switch, host and password. The record's watchpoint kind, connection,
// serial speed and port, node name and DLL mode go to the debugger's option settings
// (dbg/dbgoptions.h), and the programs and DLLs to debug to its list, as the options would give them.
//
// The agent password is kept for the session only: it is never written into the project's
// options, never logged, and handed to the Java debugger in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace atrium::DbgLive {

constexpr uint32_t kModeSpecific = 1, kModeAll = 2;
constexpr int kAgentField = 33;  // host and password: 32 characters and the terminator

struct Settings {
  uint16_t animateDelay = 1;
  uint8_t loadSymbols = 0, debugStartup = 0;
  uint32_t modeBits = 0;
  std::vector<std::string> files;  // upper-case full paths
  uint16_t javaRemote = 0;
  char host[kAgentField] = {};
  char password[kAgentField] = {};
};
Settings& Get();

// The project's debugging options into the live settings (start-up, load symbols, the mode bits
// and the file list), and back. The password is not part of them.
void LoadFromProject();
void SaveToProject();

// The Java debugger's hand-over after the dialog: the "Always Stop" entries of the Java exception
// list, kept for the Java debugging engine (not built yet), which takes them from here.
void ApplyJavaOptions();
const std::vector<uint32_t>& JavaStopCodes();

}  // namespace atrium::DbgLive

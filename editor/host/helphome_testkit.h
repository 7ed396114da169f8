// For tests that need the help services of a real application object: a private folder holding
// a help file "QOV32.HLP" that the HELP variable names, the application object made with it, and
// the help calls the window system records.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apphost.h"
#include "brappobj.h"
#include "helpsrv.h"
#include "pfi/journal.h"
#include "pfi/paths.h"

class cHelpHome {
 public:
  // The host path as the library sees it: a drive and backslashes.
  static std::string WinPath(const std::filesystem::path& host) {
    return pf::ToWindows(host.string());
  }
  // Makes the folder and the standalone application object; null help services on failure.
  cHelpServices* Open(const char* tag) {
    dir = std::filesystem::temp_directory_path() / (std::string(tag) + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "QOV32.HLP") << "help";
    SetEnvironmentVariableA("HELP", WinPath(dir).c_str());
    app = new cBrowserAppObject(false);
    auto* help = static_cast<cHelpServices*>(static_cast<iHelpServices*>(GetAppInterface(kIidHelpServices)));
    if (help) help->Release();
    pf::ClearJournal("help");
    return help;
  }
  void Close() {
    delete app;
    app = nullptr;
    SetEnvironmentVariableA("HELP", nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string HelpFile() const { return WinPath(dir / "QOV32.HLP"); }
  static std::vector<std::string> HelpCalls() { return pf::JournalEntries("help"); }

  std::filesystem::path dir;
  cBrowserAppObject* app = nullptr;
};

// The run's switches as one process-wide record, filled by the command line and by the .IGNORE and
// .SILENT directives, and the run's tables of targets and rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "targets.h"

namespace tinker {

// Bits of the first and second flag bytes.
enum RunFlags1 : uint8_t {
  kFlagAll = 1 << 0,          // /a
  kFlagEqualIsOld = 1 << 1,   // /b
  kFlagC = 1 << 2,            // /c
  kFlagDisplay = 1 << 3,      // /d
  kFlagEnvironment = 1 << 4,  // /e
  kFlagIgnore = 1 << 5,       // /i
  kFlagKeepGoing = 1 << 6,    // /k
  kFlagNoExecute = 1 << 7,    // /n
};
enum RunFlags2 : uint8_t {
  kFlagPrint = 1 << 0,     // /p
  kFlagQuery = 1 << 1,     // /q
  kFlagNoRules = 1 << 2,   // /r
  kFlagSilent = 1 << 3,    // /s
  kFlagTouch = 1 << 4,     // /t
  kFlagNoBanner = 1 << 5,  // /l, /nologo
  kFlagQ1 = 1 << 6,        // /q1
};

struct RunOptions {
  uint8_t flags1 = 0;
  uint8_t flags2 = 0;
  bool skipSettingsIni = false;             // /noini
  std::optional<std::string> makefileName;  // /f, in capitals
  std::optional<std::string> errorFileName; // /x, in capitals
  std::optional<std::string> responseFileName;
  std::string programPath;
  std::vector<std::string> targets;  // named on the command line
  std::string temporaryDirectory = ".\\";
  uint16_t temporarySeed = 0;
  bool usage = false;

  bool Has1(uint8_t bit) const { return (flags1 & bit) != 0; }
  bool Has2(uint8_t bit) const { return (flags2 & bit) != 0; }
  // The letters of MAKEFLAGS, one per set bit, in the order A B C D E I K N P Q R S T L.
  std::string MakeFlags() const;
};

RunOptions& Options();
TargetTables& Targets();

}  // namespace tinker

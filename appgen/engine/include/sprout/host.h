// What the generator's engine needs of the program it runs in: message boxes, the current
// platform choice, the program's own folder and the local year. The wizard program implements it
// over the window system; the test driver and the tests implement it over a transcript.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sprout {

// Target platforms as the wizard numbers them.
enum Platform : int { kWin16 = 1, kWinNT = 2, kWin95 = 3 };

class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // Shows a message box (MB_* style bits) and answers the button chosen (IDOK, IDYES, ...).
  virtual int ShowMessage(std::string_view text, std::string_view title, unsigned style) = 0;
  // The platform currently chosen on the wizard's second page.
  virtual int CurrentPlatform() const = 0;
  // The program file's folder, Windows form, without a trailing backslash.
  virtual std::string ProgramDirectory() const = 0;
  // The current local year, or nothing when the local time cannot be had.
  virtual std::optional<int> LocalYear() const = 0;
};

}  // namespace sprout

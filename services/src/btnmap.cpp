// The map of platform and target choices to project types: which pairs exist, and the pair a
// project type is chosen by.
#include <windows.h>

#include "tabdlg.h"

namespace {

constexpr int kMap[MAX_OS_BUTTONS][MAX_TARGET_BUTTONS] = {
    {-1, -1, -1, -1, 24, 25},  // Java
    {16, 17, 18, -1, 19, -1},  // Windows 95
    {2, 3, 13, -1, 4, -1},     // Windows NT
    {20, 21, 22, -1, -1, -1},  // Win32s
    {0, 1, 12, -1, 5, -1},     // Windows 3.1
    {6, -1, 14, 7, -1, -1},    // DOS
    {8, -1, 15, -1, -1, -1},   // DOSX
};

// The entries' texts in the system's ANSI code page: the registered sign of the Java platform is
// the byte 0xAE.
const char* const kPlatforms[MAX_OS_BUTTONS] = {"Java\xAE", "Windows 95", "Windows NT", "Win32s", "Windows 3.1",
                                                "DOS",      "DOSX"};
const char* const kTargets[MAX_TARGET_BUTTONS] = {"Executable", "Dynamic Link Library", "Static Library", "COM",
                                                  "Console",    "Applet"};

}  // namespace

void GetButtonsFromProjType(int projType, short* osButton, short* targetButton) {
  for (int row = 0; row < MAX_OS_BUTTONS; ++row)
    for (int col = 0; col < MAX_TARGET_BUTTONS; ++col)
      if (kMap[row][col] == projType) {
        if (osButton) *osButton = static_cast<short>(row);
        if (targetButton) *targetButton = static_cast<short>(col);
        return;
      }
  if (osButton) *osButton = 0;
  if (targetButton) *targetButton = 0;
}

int ProjTypeOfButtons(int osButton, int targetButton) {
  if (osButton < 0 || osButton >= MAX_OS_BUTTONS || targetButton < 0 || targetButton >= MAX_TARGET_BUTTONS) return -1;
  return kMap[osButton][targetButton];
}

const char* PlatformButtonText(int osButton) {
  return osButton >= 0 && osButton < MAX_OS_BUTTONS ? kPlatforms[osButton] : "";
}

const char* TargetButtonText(int targetButton, int java) {
  if (targetButton == 4 && java) return "Application";
  return targetButton >= 0 && targetButton < MAX_TARGET_BUTTONS ? kTargets[targetButton] : "";
}

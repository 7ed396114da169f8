// The start-up launcher `porch`: shows the product logo at once, starts the main program
// `atrium` beside it (or brings the running one forward) and removes the logo.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "dibfile.h"

namespace porch {

constexpr char kLogoClass[] = "Peerline IDE Startup Logo Class";
constexpr char kMainClass[] = "Peerline Dbgr Class";
constexpr char kPictureFile[] = "QOVLOGO.DAT";
constexpr char kMainProgram[] = "atrium.EXE";
constexpr UINT kStartMessage = WM_USER;

// What the logo window shows: the picture file (picture mode) or the edition library's bitmap.
struct sLogo {
  bool pictureMode = false;
  sDib dib;
  HPALETTE palette = nullptr;
  HBITMAP bitmap = nullptr;
  HDC memory = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  int width = 0;
  int height = 0;
  std::vector<std::string> arguments;  // the launcher's own, for the main program
};

// The launcher's directory with its trailing backslash, or empty.
std::string LauncherDirectory();
// The product caption from the edition library.
const char* ProductCaption();
// Picture mode when the screen has more than 4 bits per pixel, the directory is known and the
// picture file loads; otherwise the edition library's "IDELOGO". False when neither is there.
bool ChooseLogo(const std::string& directory, int bitsPerPixel, sLogo& logo);
// Registers the logo class and makes the logo window (width + 7 by height + 7, centred on the
// desktop), shown and focused; null on failure.
HWND CreateLogoWindow(sLogo* logo);
// Starts the main program beside the launcher with "/NOLOGO:<window>" and the arguments, each
// as an argument of its own; answers above 31 on success, else 2 (not found), 8 (no memory) or
// another code below 32.
UINT StartMainProgram(const std::string& directory, HWND logoWindow, const std::vector<std::string>& arguments);
// The whole program: answers the exit code.
int Run(HINSTANCE instance);

}  // namespace porch

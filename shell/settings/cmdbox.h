// The command-line box (view kind 13): a small pop-up window "Command" of up to seven lines, each
// a command line behind the prompt ">" or an output line, in which debugger commands are typed and
// answered; function keys send fixed commands. The commands are the debugger's command
// interpreter's; here are the window, its lines, keys and sizing.
#pragma once

#include <windows.h>

#include <string>

#include "viewkinds.h"

namespace atrium::CmdBox {

constexpr char kClassName[] = "Peerline Debuggers CmdLine Box Class";
constexpr int kKind = 13;
constexpr int kSlots = 7;
constexpr int kFirstPromptId = 1024, kFirstFieldId = 1031;
constexpr int kFieldLimit = 128;
// The box's own commands (its accelerators; the main window passes them on).
enum : UINT { kEnter = 901, kUp = 902, kDown = 903, kF2 = 904, kF3 = 905, kF5 = 906, kF8 = 907, kF10 = 908, kF11 = 909 };
// Sources of a command.
constexpr int kTyped = 255, kFunctionKey = 1, kSteppingKey = 2;
constexpr int kHelpTopic = 65;

// The module body: the F3 toggle and the flags back to their start.
void Init();
// Registers the class (once) and makes the box at its window entry; null on failure.
HWND Create(ViewPlacement* placement);
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Runs one command (see the sources above).
void Execute(int source, const std::string& text);
// Writes an output line.
void Print(int length, const char* text);
// The view font changed: size limits, layout and font again.
void FitToFont();
void Destroy();
// Carries out one of the box's commands 901 to 909; false for other ids or without a box.
bool Command(UINT id);

// What the box shows, for its tests.
HWND Window();
int CurrentLine();
int VisibleLines();
std::string LineText(int slot);
bool PromptShown(int slot);

// The size limits for a font of character width w and height h under a title strip of height t.
struct Limits {
  int minWidth, minHeight, maxWidth, trackMaxHeight, clampMaxHeight;
};
Limits LimitsFor(int w, int h, int t);
// The number of line slots shown in a client area of that height (0 to 7).
int SlotsFor(int clientHeight, int h, int t);
// The command list printed for answer 3.
extern const char* const kCommandList[6];

}  // namespace atrium::CmdBox

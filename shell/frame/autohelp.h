// AutoHelp tips of the toolbox buttons: resting on a button shows its tip after a delay (1500 ms,
// then 300 ms while the user moves from button to button, back to 1500 ms after 4000 ms without
// a tip), placed below the cursor or above the button near the work area's bottom.
#pragma once

#include <windows.h>

#include <string>

namespace atrium::AutoHelp {

constexpr UINT kDelayTimer = 7321;
constexpr UINT kResetTimer = 7322;
constexpr char kClassName[] = "Peerline AutoHelp Window";

bool RegisterClass(HINSTANCE instance);
void UnregisterClass(HINSTANCE instance);
// Where a button's tip text comes from and the toolbox window that owns its tip (the toolbox
// module tells; by default the button's window text and its parent).
void SetTipSource(std::string (*textOf)(HWND button), HWND (*ownerOf)(HWND button));
// The button-pressed flag of the toolboxes and the application's activation.
void SetButtonPressed(bool pressed);
void SetAppActive(bool active);

void Arm(HWND button);
void Cancel();
bool ShowTip(const std::string& text, HWND owner, bool fromTimer);
bool HideTip();
// Called by the buttons for every message before they handle it.
void FilterMessage(UINT msg);

HWND TipWindow();
HWND TipButton();
UINT Delay();
// The tip's rectangle for a cursor position, a tip size, the button's rectangle and the work area.
RECT PlaceTip(POINT cursor, SIZE size, const RECT& button, const RECT& workArea, int cursorHeight);

}  // namespace atrium::AutoHelp

// The environment's colour set: 22 colours kept in the option block (plain text, window
// background, two view colours, 3-D highlight and shade, the colour chooser's 16 custom colours),
// looked up by the environment's colour indices or, for other indices, the system's colours.
// Installing a set re-makes the views' background brush and hands the editor its four colours.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

namespace atrium::Colors {

constexpr int kColours = 22, kCustomColours = 16;
using ColorSet = std::array<COLORREF, kColours>;
// Slots of the set.
enum Slot { kPlainText = 0, kBackground = 1, kView2 = 2, kView1 = 3, kHighlight = 4, kShade = 5, kFirstCustom = 6 };
// Indices beside the system's: 8 plain text, 5 background, 0x6000-0x6003 the view colours and the
// 3-D colours, 0x6005-0x6014 the custom colours; 0x6004 and 0x6015 are the system's button face
// and button text, never stored.
constexpr int kButtonFace = 0x6004, kButtonText = 0x6015;

// The slot of an environment index (-1 for the system's own indices and the two button colours).
int SlotOf(int index);
COLORREF Get(int index);
// Stores colours by index: the environment's into the set (the button colours into the system's),
// each run of other indices handed to the system in one call.
void SetByIndex(int count, const int* indices, const COLORREF* colours);
// The current set and the built-in defaults.
void GetDefaults(ColorSet* out);
void InitDefaults(ColorSet* out);
// Installs a set: the option block, the views' background brush, the editor's colours.
void Set(const ColorSet& set);
// Set, then every window of the environment repainted at once.
void SetAndRefresh(const ColorSet& set);
// The system colour chooser on `colour` with the set's custom colours; on OK the colour and the
// custom colours come back into `set`. False on cancel (a failure shows its message).
bool ChooseColor(COLORREF* colour, ColorSet* set, HWND owner);
// The solid brush of the window background colour (the views and the command-line box).
HBRUSH BackgroundBrush();
// The editor's colour setter (3-D shade, 3-D highlight, window background, plain text), given by
// the main program; none by default.
void SetEditorColours(int (*give)(const DWORD* colours));
// Frees the brush (the main window goes).
void Cleanup();

}  // namespace atrium::Colors

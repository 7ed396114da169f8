// The colour panel (command 706): a window "Color Panel" of its own class in which the text and
// window colours of the debugger views and the colours of the graphic data view are adjusted with
// red, green and blue scroll bars over a live sample, colours matched to the display's palette.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace atrium::PanelWin {

constexpr char kClassName[] = "Peerline Panel", kSampleClass[] = "Peerline PanelMiniDebugger";
constexpr int kEntries = 38;
constexpr int kListId = 16, kRedId = 17, kGreenId = 18, kBlueId = 19;
enum : UINT { kQuitAndSave = 20001, kQuitKeep = 20002, kDiscard = 20003, kHelp = 30000 };
constexpr UINT kOpenCommand = 706;
constexpr int kGraphWindowEntry = 17, kFirstGraphEntry = 8, kLastGraphEntry = 16;

struct Entry {
  uint16_t red = 0, green = 0, blue = 0;
  COLORREF shown = 0;  // the nearest displayable colour
};

// The entries' names in list order (the list position is the entry index).
extern const char* const kNames[kEntries];
// The text entry of a view kind (-1 when the kind has no pair; the window entry is the next).
int TextEntryOf(int kind);
// The entry the panel opens on for the current view kind.
int OpeningEntry(int kind);
// A channel after a scroll bar code (line 1, page 20, the thumb), within 0 to 255.
int ChannelAfter(int value, int code, int thumb);
// The palette index nearest to a colour: the smallest sum of the channels' absolute differences,
// the first such index winning; -1 for an empty range.
int NearestIndex(const PALETTEENTRY* entries, int count, int red, int green, int blue);
// Text and graph entries (the two sets built at start).
bool IsTextEntry(int entry);
bool IsGraphEntry(int entry);

// The displayable colours the panel matches to: the system palette's entries 0 to PaletteSize()
// - 1 (none on a display without a palette).
int PaletteSize();
COLORREF PaletteColour(int index);

// The main window's class registration and destruction.
void RegisterClasses(HINSTANCE instance);
void DeletePalette();
// Opens the panel on the current view kind; null when it cannot be made (or is open already).
HWND Open();

// What the panel holds, for its tests.
HWND Window();
int Selected();
const Entry& EntryAt(int entry);
bool Changed(int entry);

}  // namespace atrium::PanelWin

// The workspace sets: one to five named workspaces in number order (the first called "Editing"),
// the current one, adding (new or clone), deleting with renumbering, renaming and switching. Each
// workspace holds a window entry per open view window of every kind (shown or not), its five
// toolbox placements (the third is the Workspace toolbox's, applied on a switch unless it is the
// same in every workspace), its flag bytes, active kind and last source-window placement. The
// sets are written to and read from the configuration file record by record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cfgbytes.h"
#include "toolbox_layout.h"

namespace atrium::Workspace {

constexpr int kMaxSets = 5;
constexpr int kWorkspaceToolboxSlot = 2;
constexpr int kKinds = 25;
constexpr int kKindSource = 6, kKindRegister = 9, kKindClassInfo = 11, kKindGraphData = 24;
constexpr int16_t kNoCoord = static_cast<int16_t>(0x85A7);
constexpr size_t kPathBytes = 260, kNameBytes = 50, kGraphBytes = 36;

// The 20-byte placement header of a window entry.
struct EntryPlacement {
  int16_t x = kNoCoord, y = kNoCoord, width = 0, height = 0;
  uint8_t invisible = 1, maximised = 0, fontIndex = 2, reserved = 0;
  uint32_t colour = 0xC0C0C0, reserved2 = 0;
};

struct WindowEntry {
  EntryPlacement place;
  uint8_t kind = 0;
  std::string path;     // source windows
  uint16_t line = 1;    // source windows
  uint8_t regByte = 0;  // register window
  uint16_t classValue = 80;  // class information window
  uint8_t graph[kGraphBytes] = {};  // graphic data window
};

// Back to one set "Editing", current, with default entries and placements.
void Reset();
int Count();
int CurrentNumber();
// The name of set `number` (1-based; "" when there is none).
std::string Name(int number);
// A new set at the end: cloning copies the current set's entries and placements, otherwise its
// entries are the current ones made invisible and its placements the defaults. False at five sets.
bool Add(const std::string& name, bool clone);
// Deletes a set (never the last one); the sets after it move up one number.
bool Delete(int number);
bool Rename(int number, const std::string& name);
// Makes set `number` current: the toolbox layouts kept in every set (cloning: all of them, the
// last source placement too) follow from the old set, the windows take the new set's entries and
// the Workspace toolbox its placement.
bool Switch(int number, bool clone);
Toolbox::ToolboxPlacement* Placement(int number, int slot);

// The default entry of a kind for a screen of the given width.
WindowEntry DefaultEntry(int kind, int screenWidth);
// The screen width the default entries are sized by (the screen's, unless set).
void SetScreenWidth(int width);

// Window entries of a kind in set `number`.
int EntryCount(int number, int kind);
WindowEntry* Entry(int number, int kind, int index);
// A window of the kind was opened: a shown entry in the current set, an invisible copy in every
// other one. Answers its index.
int AddWindow(int kind, const WindowEntry* entryTemplate);
// Appends an entry of the kind to set `number` only (a switch finds more windows than entries).
void AppendEntry(int number, int kind, const WindowEntry& entry);
// The index-th window of the kind was closed: its entry goes from every set.
bool RemoveWindow(int kind, int index);
uint8_t ActiveKind(int number);
void SetActiveKind(uint8_t kind);
const uint8_t* Flags(int number);
EntryPlacement* LastSourcePlacement(int number);

// The sets in the configuration file's form: a 16-bit count, then every set in number order.
void Write(CfgBytes::Writer& out);
// Reads the count and the sets; the set numbered `current` becomes current. False (nothing
// changed) when the bytes run short, there is no set or too many, or no set has that number.
bool Read(CfgBytes::Reader& in, int current);
// Reset of the current set from a stored one: reads the sets of a configuration file and puts the
// stored set of the current set's name (first 49 characters) in its place, keeping its number.
// False (nothing changed) when none has that name or its window counts differ from the open ones.
bool ResetCurrentFrom(CfgBytes::Reader& in);
// The workspace items of the Environment menu: "&N  name" with ids 260 to 265, the current one
// checked; New and Clone grey at five sets, Delete at one.
void RebuildMenu(HMENU environmentMenu, HMENU menuBar);
// Every set agrees with the first in its window counts and source paths; missing source files
// are then blanked in all sets. False when a set disagrees.
bool Validate();

}  // namespace atrium::Workspace

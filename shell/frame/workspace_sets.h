// The least of the workspace sets that the Workspace toolbox needs until the sets are built with
// the configuration file: one to five named sets in number order (the first called "Editing"),
// the current set, adding (new or clone), deleting with renumbering, renaming and switching. Each
// set holds its five toolbox placements; the third is the Workspace toolbox's, applied on a switch
// unless the placement is the same in every workspace.
#pragma once

#include <string>

#include "toolbox_layout.h"

namespace atrium::Workspace {

constexpr int kMaxSets = 5;
constexpr int kWorkspaceToolboxSlot = 2;

// Back to one set "Editing", current, with default placements.
void Reset();
int Count();
int CurrentNumber();
// The name of set `number` (1-based; "" when there is none).
std::string Name(int number);
// A new set at the end (cloning copies the current set's placements); false at five sets.
bool Add(const std::string& name, bool clone);
// Deletes a set (never the last one); the sets after it move up one number.
bool Delete(int number);
bool Rename(int number, const std::string& name);
// Makes set `number` current and applies its Workspace toolbox placement.
bool Switch(int number, bool clone);
Toolbox::ToolboxPlacement* Placement(int number, int slot);

}  // namespace atrium::Workspace

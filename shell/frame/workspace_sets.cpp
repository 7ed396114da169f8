// The least of the workspace sets (see workspace_sets.h).
#include "workspace_sets.h"

#include <vector>

#include "debugtoolbox.h"
#include "workspace_toolbox.h"

namespace atrium::Workspace {
namespace {

struct WsSet {
  std::string name;
  Toolbox::ToolboxPlacement placements[5]{};
};

std::vector<WsSet> g_wsSets;
int g_wsCurrent = 1;

void WsDefaults(WsSet& s) {
  DebugToolbox::SetDefaults(s.placements[0], false);
  DebugToolbox::SetDefaults(s.placements[1], false);
  WorkspaceToolbox::SetDefaults(s.placements[kWorkspaceToolboxSlot]);
  // The fourth placement takes the Debug toolbox's defaults with its offset; it is only stored.
  DebugToolbox::SetDefaults(s.placements[3], true);
  DebugToolbox::SetDefaults(s.placements[4], false);
}

void WsEnsure() {
  if (!g_wsSets.empty()) return;
  WsSet first;
  first.name = "Editing";
  WsDefaults(first);
  g_wsSets.push_back(first);
  g_wsCurrent = 1;
}

std::string WsCut(const std::string& name) { return name.substr(0, 49); }

}  // namespace

void Reset() {
  g_wsSets.clear();
  WsEnsure();
}

int Count() {
  WsEnsure();
  return static_cast<int>(g_wsSets.size());
}

int CurrentNumber() {
  WsEnsure();
  return g_wsCurrent;
}

std::string Name(int number) {
  WsEnsure();
  if (number < 1 || number > Count()) return {};
  return g_wsSets[number - 1].name;
}

bool Add(const std::string& name, bool clone) {
  WsEnsure();
  if (Count() >= kMaxSets) return false;
  WsSet s;
  s.name = WsCut(name);
  if (clone) {
    for (int i = 0; i < 5; ++i) s.placements[i] = g_wsSets[g_wsCurrent - 1].placements[i];
  } else {
    WsDefaults(s);
  }
  g_wsSets.push_back(s);
  return true;
}

bool Delete(int number) {
  WsEnsure();
  if (Count() <= 1 || number < 1 || number > Count()) return false;
  g_wsSets.erase(g_wsSets.begin() + (number - 1));
  if (g_wsCurrent == number) {
    g_wsCurrent = 1;
    Toolbox::ToolboxPlacement* p = Placement(1, kWorkspaceToolboxSlot);
    if (!p->sameInEveryWorkspace) WorkspaceToolbox::Apply(p);
  } else if (g_wsCurrent > number) {
    --g_wsCurrent;
  }
  return true;
}

bool Rename(int number, const std::string& name) {
  WsEnsure();
  if (number < 1 || number > Count()) return false;
  g_wsSets[number - 1].name = WsCut(name);
  return true;
}

bool Switch(int number, bool) {
  WsEnsure();
  if (number < 1 || number > Count()) return false;
  if (number == g_wsCurrent) return true;
  Toolbox::ToolboxPlacement* was = Placement(g_wsCurrent, kWorkspaceToolboxSlot);
  g_wsCurrent = number;
  Toolbox::ToolboxPlacement* now = Placement(number, kWorkspaceToolboxSlot);
  if (was->sameInEveryWorkspace) {
    *now = *was;  // the layout follows into every set
  }
  WorkspaceToolbox::Apply(now);
  return true;
}

Toolbox::ToolboxPlacement* Placement(int number, int slot) {
  WsEnsure();
  if (number < 1 || number > Count() || slot < 0 || slot > 4) return nullptr;
  return &g_wsSets[number - 1].placements[slot];
}

}  // namespace atrium::Workspace

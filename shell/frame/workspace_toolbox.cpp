// The Workspace toolbox (see workspace_toolbox.h).
#include "workspace_toolbox.h"

#include <cstdio>
#include <string>

#include "workspace_sets.h"

namespace atrium::WorkspaceToolbox {
namespace {

// The one definition shared by every function here: its five buttons are made once, then their
// texts and default visibility are rewritten in place.
ToolboxWin::ToolboxDef g_wtDef;
ToolboxWin::Toolbox* g_wtBox = nullptr;
HWND g_wtWindow = nullptr;
HWND g_wtMain = nullptr;
char g_wtTips[kTabs][128];
bool g_wtHelpMode = false;
DWORD g_wtLastHelp = 0;

// Indexes all five buttons, so WtMakeDef must have run first. Slots past the last set get an empty
// name.
void WtFillNames() {
  const int count = Workspace::Count();
  for (int i = 0; i < kTabs; ++i) {
    ToolboxWin::ToolboxButtonDef& b = g_wtDef.buttons[i];
    const std::string name = i < count ? Workspace::Name(i + 1) : std::string();
    std::snprintf(b.name, sizeof b.name, "%.31s", name.c_str());
    // At most 117 characters of the name, 10 of " workspace" and the terminator fill the 128-byte
    // buffer exactly.
    std::snprintf(g_wtTips[i], sizeof g_wtTips[i], "%.117s workspace", name.c_str());
    b.tip = g_wtTips[i];
  }
}

void WtMakeDef() {
  // A filled button list means the definition exists; returning here keeps the visibility that
  // Refresh has since written.
  if (!g_wtDef.buttons.empty()) return;
  g_wtDef.text = true;
  g_wtDef.title = "Workspace";
  g_wtDef.help = kHelpContext;
  for (int i = 0; i < kTabs; ++i) {
    ToolboxWin::ToolboxButtonDef b{};
    b.help = kHelpContext;
    b.shownByDefault = i == 0;
    g_wtDef.buttons.push_back(b);
  }
  g_wtDef.onCommand = OnCommand;
  g_wtDef.isMarked = IsCurrent;
}

}  // namespace

void SetDefaults(Toolbox::ToolboxPlacement& p) {
  WtMakeDef();
  p = Toolbox::ToolboxPlacement{};
  p.dock = Toolbox::DockTop;
  p.dockable = 1;
  p.captionHeight = 1;
  p.sideMargin = 1;
  const Toolbox::ButtonSize medium = Toolbox::SizeOf(1, true);
  p.buttonSize = 1;
  p.buttonHeight = static_cast<int16_t>(medium.height);
  p.buttonWidth = static_cast<int16_t>(medium.width);
  p.labelHeight = static_cast<int16_t>(medium.labelHeight);
  p.left = 5;
  p.top = 150;
  p.width = 0;
  p.invisible = 0;
  p.floatingWidth = p.floatingHeight = 0;
  p.floatingLeft = 5;
  p.floatingTop = 150;
  // The i < kTabs test comes first because only five buttons exist to index. Before any Refresh
  // this shows tab 1 alone; after one with three sets, tabs 1 to 3.
  for (int i = 0; i < Toolbox::kMaxButtons; ++i)
    p.buttonVisible[i] = i < kTabs && g_wtDef.buttons[i].shownByDefault ? 1 : 0;
  p.reserved20 = 1;
  p.sameInEveryWorkspace = 1;
}

ToolboxWin::Toolbox* Create(Toolbox::ToolboxPlacement* placement) {
  WtMakeDef();
  WtFillNames();
  // The sets there are show their tabs.
  const int count = Workspace::Count();
  // Overwrites the caller's visibility flags, so the number of sets decides the tabs whatever the
  // placement held.
  for (int i = 0; i < kTabs; ++i) placement->buttonVisible[i] = i < count ? 1 : 0;
  g_wtBox = ToolboxWin::Create(placement, &g_wtDef);
  g_wtWindow = g_wtBox ? g_wtBox->toolBarHandle : nullptr;
  return g_wtBox;
}

void Apply(Toolbox::ToolboxPlacement* placement) {
  if (g_wtBox && placement) ToolboxWin::ApplyPlacement(g_wtBox, placement);
}

// Clearing both pointers turns later Apply and Destroy calls into no-ops and makes Refresh update
// the definition only.
void Destroy() {
  if (g_wtBox) ToolboxWin::Destroy(g_wtBox);
  g_wtBox = nullptr;
  g_wtWindow = nullptr;
}

void Refresh() {
  WtMakeDef();
  WtFillNames();
  const int count = Workspace::Count();
  for (int i = 0; i < kTabs; ++i) g_wtDef.buttons[i].shownByDefault = i < count;
  if (g_wtBox) {
    // The live placement must carry the new flags before Refit runs. With three sets, slots 0 to 2
    // become 1 and slots 3 and 4 become 0.
    for (int i = 0; i < kTabs; ++i) g_wtBox->placement->buttonVisible[i] = i < count ? 1 : 0;
    ToolboxWin::Refit(g_wtBox);
  }
  // The tab names show in every window that lists the sets.
  RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
}

// Takes the click's path with notification 0, so in help mode it records the help context and does
// not switch.
void Select(int number) { OnCommand(number, g_wtWindow, 0); }

bool IsCurrent(int number) { return number == Workspace::CurrentNumber(); }

void OnCommand(int number, HWND, int notification) {
  if (notification != 0) return;
  if (g_wtHelpMode) {
    g_wtLastHelp = kHelpContext;
  } else if (number <= Workspace::Count() && number != Workspace::CurrentNumber()) {
    Workspace::Switch(number, false);
    if (g_wtMain) SetActiveWindow(g_wtMain);
  }
  // Repainted even when no switch happened; after a switch this moves the current mark to the new
  // tab.
  if (g_wtWindow) RedrawWindow(g_wtWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
}

ToolboxWin::Toolbox* Object() { return g_wtBox; }
HWND Window() { return g_wtWindow; }
// The pointer leads into the button's own buffer, whose text the next Refresh overwrites.
const char* TabName(int number) {
  return number >= 1 && number <= kTabs && !g_wtDef.buttons.empty() ? g_wtDef.buttons[number - 1].name : "";
}
const char* TabTip(int number) { return number >= 1 && number <= kTabs ? g_wtTips[number - 1] : ""; }
void SetMainWindow(HWND main) { g_wtMain = main; }
void SetHelpMode(bool on) { g_wtHelpMode = on; }
DWORD LastHelpContext() { return g_wtLastHelp; }

}  // namespace atrium::WorkspaceToolbox

namespace atrium::Frame {
int MinMainHeight() {
  return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) + GetSystemMetrics(SM_CYBORDER);
}
// A null or minimised window answers false before its rectangle is read.
bool IsMainWindowTall(HWND main) {
  if (!main || IsIconic(main)) return false;
  RECT r;
  GetWindowRect(main, &r);
  return r.bottom - r.top != MinMainHeight();
}
}  // namespace atrium::Frame

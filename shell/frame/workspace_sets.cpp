// The workspace sets (see workspace_sets.h).
#include "workspace_sets.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "debugtoolbox.h"
#include "envoptions.h"
#include "standard_toolboxes.h"
#include "workspace_toolbox.h"
#include "workspace_windows.h"

namespace atrium::Workspace {
namespace {

// Keeps the numbered workspaces, each with its own window lists, toolbox placements, name and last
// source placement, and adds, deletes, switches, saves and loads them. Numbers are 1-based
// positions in g_wsSets, and the public functions make a first default set when there is none. An
// index into a kind's list means the same window in every set, so windows are added to and removed
// from all sets together, and a set merely marks a window invisible. After the current set changes
// or is replaced, the toolboxes must be pointed at its placements before the old set is freed.
struct WsSet {
  uint8_t flags[3] = {1, 0, 1};
  std::vector<WindowEntry> lists[kKinds];
  Toolbox::ToolboxPlacement placements[5]{};
  std::string name;
  uint8_t activeKind = kKindSource;
  EntryPlacement lastSource;
};

// Each set stays at its address while it exists: the Workspace toolbox keeps a pointer to the
// current set's placement.
std::vector<std::unique_ptr<WsSet>> g_wsSets;
// 1-based, and kept between 1 and the number of sets whenever sets exist; code subtracts 1 to
// index g_wsSets.
int g_wsCurrent = 1;
// Zero means that no width was set, and WsScreenWidth then asks the system.
int g_wsScreenWidth = 0;

void WsPlacementDefaults(WsSet& s) {
  DebugToolbox::SetDefaults(s.placements[0], false);
  // The Build and Views toolboxes start further down the screen.
  DebugToolbox::SetDefaults(s.placements[1], false);
  // The cast is needed because adding to a 16-bit value yields an int.
  s.placements[1].top = static_cast<int16_t>(s.placements[1].top + 120);
  WorkspaceToolbox::SetDefaults(s.placements[kWorkspaceToolboxSlot]);
  // The fourth placement takes the Debug toolbox's defaults with its offset; it is only stored.
  DebugToolbox::SetDefaults(s.placements[3], true);
  DebugToolbox::SetDefaults(s.placements[4], false);
  s.placements[4].top = static_cast<int16_t>(s.placements[4].top + 240);
  s.placements[4].sameInEveryWorkspace = EnvOptions::Block()[59];
}

int WsScreenWidth() { return g_wsScreenWidth ? g_wsScreenWidth : GetSystemMetrics(SM_CXSCREEN); }

// A new record: flag bytes from the option block, one default entry for every single-window
// kind, none for source, plug-in and unused kinds.
WsSet WsNewRecord() {
  WsSet s;
  const BYTE* block = EnvOptions::Block();
  s.flags[0] = block[58];
  s.flags[1] = block[60];
  s.flags[2] = 1;
  for (int kind = 1; kind < kKinds; ++kind) {
    // Skipped kinds start with an empty list, and kind 0 is left out by the loop's start; their
    // entries come later through AddWindow, AppendEntry or a read.
    if (kind == kKindSource || (kind >= 20 && kind <= 23)) continue;
    s.lists[kind].push_back(DefaultEntry(kind, WsScreenWidth()));
  }
  WsPlacementDefaults(s);
  s.name = "Editing";
  s.lastSource = EntryPlacement{kNoCoord, kNoCoord, 0, 0, 0, 0, 0, 0, 0, 0};
  return s;
}

void WsEnsure() {
  if (!g_wsSets.empty()) return;
  g_wsSets.push_back(std::make_unique<WsSet>(WsNewRecord()));
  g_wsCurrent = 1;
}

// The Workspace toolbox follows the current set's placement (after the sets were replaced or the
// one it showed went away).
void WsRepointToolbox() {
  // Needs at least one set and a valid g_wsCurrent, and does not check either.
  WorkspaceToolbox::Apply(&g_wsSets[g_wsCurrent - 1]->placements[kWorkspaceToolboxSlot]);
  StandardToolboxes::ApplyWorkspace();
}

// Leaves room for a terminating zero in the fixed field of kNameBytes that Write stores.
std::string WsCut(const std::string& name) { return name.substr(0, kNameBytes - 1); }

// The pointer stays good when other sets are added or deleted, because the vector holds pointers
// to the sets, not the sets themselves. A number out of range gives null.
WsSet* WsAt(int number) {
  WsEnsure();
  if (number < 1 || number > static_cast<int>(g_wsSets.size())) return nullptr;
  return g_wsSets[number - 1].get();
}

// Writes 20 bytes: four 16-bit values, four single bytes and two 32-bit values. WsReadPlace must
// read the same fields in the same order, and the smallest entry size that WsReadSets assumes
// counts on this length.
void WsWritePlace(CfgBytes::Writer& out, const EntryPlacement& p) {
  out.U16(static_cast<uint16_t>(p.x));
  out.U16(static_cast<uint16_t>(p.y));
  out.U16(static_cast<uint16_t>(p.width));
  out.U16(static_cast<uint16_t>(p.height));
  out.U8(p.invisible);
  out.U8(p.maximised);
  out.U8(p.fontIndex);
  out.U8(p.reserved);
  out.U32(p.colour);
  out.U32(p.reserved2);
}

EntryPlacement WsReadPlace(CfgBytes::Reader& in) {
  EntryPlacement p;
  // The cast to a signed type restores negative positions: -1 is written as 0xFFFF and comes back
  // as -1.
  p.x = static_cast<int16_t>(in.U16());
  p.y = static_cast<int16_t>(in.U16());
  p.width = static_cast<int16_t>(in.U16());
  p.height = static_cast<int16_t>(in.U16());
  p.invisible = static_cast<uint8_t>(in.U8());
  p.maximised = static_cast<uint8_t>(in.U8());
  p.fontIndex = static_cast<uint8_t>(in.U8());
  p.reserved = static_cast<uint8_t>(in.U8());
  p.colour = in.U32();
  p.reserved2 = in.U32();
  return p;
}

bool WsFileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void Reset() {
  // The old sets live until the toolbox no longer points into them.
  std::vector<std::unique_ptr<WsSet>> old = std::move(g_wsSets);
  // A moved-from vector is emptied explicitly, because WsEnsure makes the default set only when it
  // finds no sets.
  g_wsSets.clear();
  WsEnsure();
  WsRepointToolbox();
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
  WsSet* s = WsAt(number);
  return s ? s->name : std::string();
}

// The new set goes to the end and does not become current. It gets a copy of every window entry
// even without clone, because all sets must list the same windows; they are then just marked
// invisible. Its flags come from the option block in both cases.
bool Add(const std::string& name, bool clone) {
  WsEnsure();
  if (Count() >= kMaxSets) return false;
  const WsSet& current = *g_wsSets[g_wsCurrent - 1];
  WsSet s = WsNewRecord();
  s.name = WsCut(name);
  for (int kind = 0; kind < kKinds; ++kind) {
    // Replaces the default entries that WsNewRecord made, so the counts match the current set's
    // exactly.
    s.lists[kind] = current.lists[kind];
    if (!clone)
      for (WindowEntry& e : s.lists[kind]) e.place.invisible = 1;
  }
  if (clone) {
    for (int i = 0; i < 5; ++i) s.placements[i] = current.placements[i];
    s.lastSource = current.lastSource;
  }
  g_wsSets.push_back(std::make_unique<WsSet>(std::move(s)));
  return true;
}

bool Delete(int number) {
  WsEnsure();
  // The last set cannot be deleted, which keeps g_wsCurrent valid.
  if (Count() <= 1 || number < 1 || number > Count()) return false;
  // Holds the set until the function ends, since its placement is still read below and the toolbox
  // may point at it.
  std::unique_ptr<WsSet> gone = std::move(g_wsSets[number - 1]);
  g_wsSets.erase(g_wsSets.begin() + (number - 1));
  if (g_wsCurrent == number) {
    // The set that took its place (the old second one for the first) or the one before it.
    g_wsCurrent = number == 1 ? 1 : number - 1;
    Toolbox::ToolboxPlacement& now = g_wsSets[g_wsCurrent - 1]->placements[kWorkspaceToolboxSlot];
    const Toolbox::ToolboxPlacement& was = gone->placements[kWorkspaceToolboxSlot];
    if (was.sameInEveryWorkspace) now = was;  // the layout follows into every set
    // The toolbox may still point at the deleted set's placement: point it at the new one.
    WsRepointToolbox();
    ApplyCurrent();
  } else if (g_wsCurrent > number) {
    // The current set moved down one position. With set 3 current, deleting set 1 makes the same
    // set number 2.
    --g_wsCurrent;
  }
  return true;
}

bool Rename(int number, const std::string& name) {
  WsSet* s = WsAt(number);
  if (!s) return false;
  s->name = WsCut(name);
  return true;
}

// Switching to the current set succeeds without doing anything. Otherwise the placements are
// carried over first, then the windows change, and only then does the new number become current
// for ApplyCurrent and the toolboxes to work with.
bool Switch(int number, bool clone) {
  WsEnsure();
  if (number < 1 || number > Count()) return false;
  if (number == g_wsCurrent) return true;
  const int oldNumber = g_wsCurrent;
  WsSet& old = *g_wsSets[oldNumber - 1];
  WsSet& now = *g_wsSets[number - 1];
  Toolbox::ToolboxPlacement& third = old.placements[kWorkspaceToolboxSlot];
  if (clone) {
    // A docked Workspace toolbox's floating width grows by one button width on the way.
    if (third.dock != 4) third.floatingWidth = static_cast<int16_t>(third.floatingWidth + third.buttonWidth);
    now.lastSource = old.lastSource;
    for (int i = 0; i < 5; ++i) now.placements[i] = old.placements[i];
  } else {
    for (int i = 0; i < 5; ++i) {
      if (old.placements[i].sameInEveryWorkspace) {
        now.placements[i] = old.placements[i];  // the layout follows into every set
      } else if (i == kWorkspaceToolboxSlot) {
        // The tabs shown follow the sets whatever the layout.
        std::copy(std::begin(old.placements[i].buttonVisible), std::end(old.placements[i].buttonVisible),
                  std::begin(now.placements[i].buttonVisible));
      }
    }
  }
  // Runs while g_wsCurrent still names the old set, and gets both numbers for that reason.
  SwitchWindows(oldNumber, number, clone);
  g_wsCurrent = number;
  ApplyCurrent();
  WorkspaceToolbox::Apply(&now.placements[kWorkspaceToolboxSlot]);
  StandardToolboxes::ApplyWorkspace();
  return true;
}

// Adds to one set only, unlike AddWindow. The lists agree again only when every other set has
// received an entry of this kind too; until then Validate answers false and RemoveWindow may
// refuse.
void AppendEntry(int number, int kind, const WindowEntry& entry) {
  WsSet* s = WsAt(number);
  if (!s || kind < 0 || kind >= kKinds) return;
  s->lists[kind].push_back(entry);
}

// The pointer leads into the set itself, so changes through it take effect there, and it must not
// be kept after the set is deleted or replaced.
Toolbox::ToolboxPlacement* Placement(int number, int slot) {
  WsSet* s = WsAt(number);
  if (!s || slot < 0 || slot > 4) return nullptr;
  return &s->placements[slot];
}

// Sizes go by the screen's width: at 800 pixels a source window gets 500 by 400 and any other kind
// 500 by 250. The position keeps the value a new WindowEntry has.
WindowEntry DefaultEntry(int kind, int screenWidth) {
  WindowEntry e;
  e.kind = static_cast<uint8_t>(kind);
  const bool source = kind == kKindSource;
  if (screenWidth <= 700) {
    e.place.width = 400, e.place.height = 200;
  } else if (screenWidth <= 1000) {
    e.place.width = 500, e.place.height = source ? 400 : 250;
  } else {
    e.place.width = source ? 550 : 510, e.place.height = source ? 450 : 250;
  }
  return e;
}

void SetScreenWidth(int width) { g_wsScreenWidth = width; }

int EntryCount(int number, int kind) {
  WsSet* s = WsAt(number);
  if (!s || kind < 0 || kind >= kKinds) return 0;
  return static_cast<int>(s->lists[kind].size());
}

WindowEntry* Entry(int number, int kind, int index) {
  WsSet* s = WsAt(number);
  if (!s || kind < 0 || kind >= kKinds || index < 0 || index >= static_cast<int>(s->lists[kind].size()))
    return nullptr;
  return &s->lists[kind][index];
}

// Adds one entry to every set, visible only in the current one, and answers its index there, or -1
// for a bad kind. With lists of equal length that index holds in all sets.
int AddWindow(int kind, const WindowEntry* entryTemplate) {
  WsEnsure();
  if (kind < 1 || kind >= kKinds) return -1;
  WindowEntry e = entryTemplate ? *entryTemplate : DefaultEntry(kind, WsScreenWidth());
  // A template may carry another kind, and Write chooses an entry's extra fields by this byte.
  e.kind = static_cast<uint8_t>(kind);
  for (int i = 0; i < Count(); ++i) {
    WindowEntry copy = e;
    copy.place.invisible = i + 1 == g_wsCurrent ? 0 : 1;
    g_wsSets[i]->lists[kind].push_back(copy);
  }
  return static_cast<int>(g_wsSets[g_wsCurrent - 1]->lists[kind].size()) - 1;
}

bool RemoveWindow(int kind, int index) {
  WsEnsure();
  if (kind < 1 || kind >= kKinds || index < 0) return false;
  // All sets are checked before any is changed, so a refused call leaves every list as it was.
  for (const auto& s : g_wsSets)
    if (index >= static_cast<int>(s->lists[kind].size())) return false;
  for (const auto& s : g_wsSets) s->lists[kind].erase(s->lists[kind].begin() + index);
  return true;
}

uint8_t ActiveKind(int number) {
  WsSet* s = WsAt(number);
  return s ? s->activeKind : 0;
}

// The pointer needs no test, since CurrentNumber makes a set when there is none and answers a
// valid number.
void SetActiveKind(uint8_t kind) { WsAt(CurrentNumber())->activeKind = kind; }

const uint8_t* Flags(int number) {
  WsSet* s = WsAt(number);
  return s ? s->flags : nullptr;
}

EntryPlacement* LastSourcePlacement(int number) {
  WsSet* s = WsAt(number);
  return s ? &s->lastSource : nullptr;
}

// Writes the count and then each set in a fixed order that WsReadSets mirrors; a change here needs
// the same change there. The number of the current set is not written, so Read has to be given it.
void Write(CfgBytes::Writer& out) {
  WsEnsure();
  out.U16(static_cast<uint32_t>(g_wsSets.size()));
  int number = 0;
  for (const auto& set : g_wsSets) {
    const WsSet& s = *set;
    ++number;
    out.Bytes(s.flags, 3);
    for (int kind = 0; kind < kKinds; ++kind) {
      out.U16(static_cast<uint32_t>(s.lists[kind].size()));
      for (const WindowEntry& e : s.lists[kind]) {
        WsWritePlace(out, e.place);
        out.U8(e.kind);
        // The extra fields depend on the entry's own kind byte, which is written before them so
        // that a reader knows what follows. Other kinds take just the 21 bytes of placement and
        // kind.
        switch (e.kind) {
          case kKindGraphData: out.Bytes(e.graph, kGraphBytes); break;
          case kKindClassInfo: out.U16(e.classValue); break;
          case kKindRegister: out.U8(e.regByte); break;
          case kKindSource:
            // Cut to one byte less than the field, so a long path still ends in a zero.
            out.Fixed(e.path.substr(0, kPathBytes - 1), kPathBytes);
            out.U16(e.line);
            break;
          default: break;
        }
      }
    }
    for (const Toolbox::ToolboxPlacement& p : s.placements) {
      BYTE raw[Toolbox::kPlacementBytes];
      Toolbox::WritePlacement(p, raw);
      out.Bytes(raw, sizeof raw);
    }
    out.Fixed(s.name, kNameBytes);
    out.U16(static_cast<uint32_t>(number));
    out.U8(s.activeKind);
    WsWritePlace(out, s.lastSource);
  }
}

namespace {
// Reads the count and the sets; `found` is the position of the set numbered `current` (0: none).
bool WsReadSets(CfgBytes::Reader& in, int current, std::vector<std::unique_ptr<WsSet>>& sets, int& found) {
  const uint32_t count = in.U16();
  // A count of zero is refused as well, because the rest of the code relies on having at least one
  // set.
  if (in.Short() || count == 0 || count > kMaxSets) return false;
  found = 0;
  for (uint32_t i = 0; i < count; ++i) {
    sets.push_back(std::make_unique<WsSet>());
    WsSet& s = *sets.back();
    in.Bytes(s.flags, 3);
    for (int kind = 0; kind < kKinds; ++kind) {
      const uint32_t entries = in.U16();
      // Each entry takes at least 21 bytes: a count beyond what is left is damage.
      if (in.Short() || entries > in.Left() / 21) return false;
      for (uint32_t n = 0; n < entries; ++n) {
        WindowEntry e;
        e.place = WsReadPlace(in);
        e.kind = static_cast<uint8_t>(in.U8());
        switch (e.kind) {
          case kKindGraphData: in.Bytes(e.graph, kGraphBytes); break;
          case kKindClassInfo: e.classValue = static_cast<uint16_t>(in.U16()); break;
          case kKindRegister: e.regByte = static_cast<uint8_t>(in.U8()); break;
          case kKindSource:
            e.path = in.Fixed(kPathBytes);
            e.line = static_cast<uint16_t>(in.U16());
            break;
          default: break;
        }
        s.lists[kind].push_back(e);
      }
    }
    for (Toolbox::ToolboxPlacement& p : s.placements) {
      BYTE raw[Toolbox::kPlacementBytes];
      in.Bytes(raw, sizeof raw);
      p = Toolbox::ReadPlacement(raw);
    }
    s.name = in.Fixed(kNameBytes).substr(0, kNameBytes - 1);
    const int number = static_cast<int>(in.U16());
    s.activeKind = static_cast<uint8_t>(in.U8());
    s.lastSource = WsReadPlace(in);
    // A short read anywhere in this set shows up here, so the fields above need no check of their
    // own.
    if (in.Short()) return false;
    // The position is recorded, not the stored number, as the two may differ in the data; the
    // first match wins.
    if (number == current && !found) found = static_cast<int>(i) + 1;
  }
  return true;
}
}  // namespace

// Reads into a separate vector first, so damaged data, or data without the wanted set, leaves the
// present sets untouched. The windows themselves are not applied here, unlike in ResetCurrentFrom.
bool Read(CfgBytes::Reader& in, int current) {
  std::vector<std::unique_ptr<WsSet>> sets;
  int found = 0;
  if (!WsReadSets(in, current, sets, found) || !found) return false;
  // Keeps the old sets alive until the toolbox has been pointed at the new ones.
  std::vector<std::unique_ptr<WsSet>> old = std::move(g_wsSets);
  g_wsSets = std::move(sets);
  g_wsCurrent = found;
  WsRepointToolbox();
  return true;
}

// Replaces just the current set with the stored one of the same name, and answers false when there
// is none or the data is damaged.
bool ResetCurrentFrom(CfgBytes::Reader& in) {
  WsEnsure();
  std::vector<std::unique_ptr<WsSet>> sets;
  int found = 0;
  // The number 0 is passed because the set is looked up by name; the position found is ignored.
  if (!WsReadSets(in, 0, sets, found)) return false;
  WsSet& current = *g_wsSets[g_wsCurrent - 1];
  for (auto& stored : sets) {
    if (stored->name.compare(0, kNameBytes - 1, current.name, 0, kNameBytes - 1) != 0) continue;
    for (int kind = 0; kind < kKinds; ++kind)
      if (stored->lists[kind].size() != current.lists[kind].size()) return false;
    // The old set has to outlive WsRepointToolbox, as the toolbox may still point at its
    // placement.
    std::unique_ptr<WsSet> old = std::move(g_wsSets[g_wsCurrent - 1]);
    g_wsSets[g_wsCurrent - 1] = std::move(stored);
    WsRepointToolbox();
    ApplyCurrent();
    return true;
  }
  return false;
}

void RebuildMenu(HMENU environmentMenu, HMENU menuBar) {
  WsEnsure();
  if (environmentMenu) {
    // All six possible items are removed first, so those of deleted sets go too; removing an id
    // that is not in the menu does nothing.
    for (UINT id = 260; id <= 265; ++id) RemoveMenu(environmentMenu, id, MF_BYCOMMAND);
    for (int n = 1; n <= Count() && n <= 6; ++n) {
      std::string text = "&0  " + g_wsSets[n - 1]->name;
      // Puts the set's digit over the 0, which makes it the access key: set 2 named "Editing"
      // becomes "&2  Editing" with id 261. One digit is enough because at most 6 sets are listed.
      text[1] = static_cast<char>('0' + n);
      text = text.substr(0, 49);
      AppendMenuA(environmentMenu, MF_STRING | (n == g_wsCurrent ? MF_CHECKED : MF_UNCHECKED),
                  static_cast<UINT_PTR>(259 + n), text.c_str());
    }
  }
  if (menuBar) {
    // Greyed at the same limit at which Add answers false, as the item below is at the one where
    // Delete does.
    const UINT full = Count() >= kMaxSets ? MF_GRAYED : MF_ENABLED;
    EnableMenuItem(menuBar, 250, MF_BYCOMMAND | full);
    EnableMenuItem(menuBar, 251, MF_BYCOMMAND | full);
    EnableMenuItem(menuBar, 253, MF_BYCOMMAND | (Count() <= 1 ? MF_GRAYED : MF_ENABLED));
  }
}

// Answers false, with nothing changed, when the sets do not list the same windows: equal counts
// for every kind and equal source paths in the same order. After that it clears the paths of
// source files that no longer exist.
bool Validate() {
  WsEnsure();
  const WsSet& first = *g_wsSets[0];
  for (size_t i = 1; i < g_wsSets.size(); ++i) {
    for (int kind = 0; kind < kKinds; ++kind) {
      if (g_wsSets[i]->lists[kind].size() != first.lists[kind].size()) return false;
    }
    for (size_t n = 0; n < first.lists[kKindSource].size(); ++n) {
      if (first.lists[kKindSource][n].path.compare(0, 259, g_wsSets[i]->lists[kKindSource][n].path, 0, 259) != 0)
        return false;
    }
  }
  // Checking the first set is enough, and indexing the others by n is in range, because the loop
  // above has shown that the lists agree.
  for (size_t n = 0; n < first.lists[kKindSource].size(); ++n) {
    if (first.lists[kKindSource][n].path.empty() || WsFileExists(first.lists[kKindSource][n].path)) continue;
    for (const auto& s : g_wsSets) {
      // The entry stays in the list with an empty path, since removing it would shift the indexes
      // of the windows after it.
      s->lists[kKindSource][n].path.clear();
      s->lists[kKindSource][n].line = 1;
    }
  }
  return true;
}

}  // namespace atrium::Workspace

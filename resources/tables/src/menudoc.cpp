// The menu document: the tree's owner, its commands and undo steps.
#include <sundries/util.h>

#include <algorithm>

#include "tables/accel.h"
#include "tables/menu.h"
#include "tables/strings.h"

namespace tables {

// Holds the menu tree with its current item and carries out the edits on them. Requests come in
// through OnCommand and Edit, change the tree mostly through Insert and Detach, and leave hints
// with row numbers and undo steps behind. The steps keep paths and archived bytes instead of
// pointers, because deleting and restoring an item destroys and rebuilds the object. A path must
// therefore be taken while the tree stands as the step will find it: before a removal, after an
// insertion. Loading puts in a new tree and clears the steps, whose paths would no longer fit.
const char kMenuClipboardFormat[] = "{8D1DAE40-1CA2-101B-AFE9-04021C007002}";

namespace {

const char kMoveItem[] = "Move item", kDropCopy[] = "Drop copy", kSetFlags[] = "Set flags", kSetText[] = "Set text",
           kSeparator[] = "Separator", kDelete[] = "Delete", kNewItem[] = "New item", kNewPopup[] = "New popup",
           kNewSeparator[] = "New separator", kCut[] = "Cut", kPaste[] = "Paste", kBarwright[] = "Barwright",
           kSetId[] = "Set id";
const char kDamaged[] = "The menu editor's data for this resource is damaged and cannot be read.";
const char kBadId[] = "A menu command's ID must be a number from 0 to 65535 or a symbol with such a value.";
// The value at which NewUniqueId starts its search.
constexpr int kFirstCommandValue = 32771;
constexpr int kPageItem = 2010, kPageConnect = 2014, kPagePopup = 2011, kPageBar = 2004;
constexpr int kFocusText = 19010, kFieldId = 19000;

// The same bytes serve the clipboard, the undo steps, dropped copies and the saved state, so a
// change to ArchiveItem reaches all four.
std::vector<uint8_t> Archive(const CMenuItem& item) {
  std::vector<uint8_t> bytes;
  pf::ByteWriter out(bytes);
  ArchiveItem(out, item);
  return bytes;
}

// Returns null for damaged data and drops whatever was half-built. The parent is stored in the
// item, but the item is not added to that parent's children; Insert does that.
std::unique_ptr<CMenuItem> Unarchive(const std::vector<uint8_t>& bytes, CMenuItem* parent) {
  pf::ByteReader in(bytes);
  std::unique_ptr<CMenuItem> item;
  if (!LoadArchivedItem(in, parent, item)) return nullptr;
  return item;
}

// Lists the item and everything below it, parents first, with end markers and the contents of
// collapsed popups included. A bar holding one popup with one item gives five rows: bar 0, popup
// 1, item 2, the popup's end 3, the bar's end 4.
void Rows(CMenuItem* item, std::vector<CMenuItem*>& out) {
  out.push_back(item);
  if (item->IsPopup())
    for (const auto& c : item->children) Rows(c.get(), out);
}

}  // namespace

CMenuEditorDoc::CMenuEditorDoc(RE_IResourceItemSite* site, RE_IPropertyWindow* window, TemplateLoader templates)
    : site_(site), window_(window), templates_(std::move(templates)), bar_(CMenuItem::NewMenuBar()) {
  current_ = bar_.get();
}

// The row is worked out now, so the hint describes the tree as it stands at this call. A null
// item, or one no longer in the tree, gives -1; the pointer is compared and not followed.
void CMenuEditorDoc::Hint(int hint, const CMenuItem* item) {
  std::vector<CMenuItem*> rows = Rows();
  auto it = std::find(rows.begin(), rows.end(), item);
  hints_.push_back({hint, it == rows.end() ? -1 : static_cast<int>(it - rows.begin())});
}

std::vector<CMenuItem*> CMenuEditorDoc::Rows() const {
  std::vector<CMenuItem*> rows;
  tables::Rows(bar_.get(), rows);
  return rows;
}

// Gathers the value of each ID below and including the item, and the names of those of kind 0, for
// finding values and names not yet taken.
void CMenuEditorDoc::CollectIds(const CMenuItem* item, std::vector<int>& values, std::vector<std::string>& names) const {
  if (item->id) {
    values.push_back(item->id->value);
    if (item->id->kind == 0) names.push_back(item->id->name);
  }
  for (const auto& c : item->children) CollectIds(c.get(), values, names);
}

// The value and the name are searched for separately, so their numbers need not match. With 32771
// and 32772 in use and the name IDM_ITEM taken, the result is IDM_ITEM1 with the value 32773.
ResourceId CMenuEditorDoc::NewUniqueId() const {
  std::vector<int> values;
  std::vector<std::string> names;
  CollectIds(bar_.get(), values, names);
  int value = kFirstCommandValue;
  while (std::find(values.begin(), values.end(), value) != values.end()) ++value;
  std::string name = "IDM_ITEM";
  for (int n = 1; std::find(names.begin(), names.end(), name) != names.end(); ++n) name = "IDM_ITEM" + std::to_string(n);
  return ResourceId::Symbol(name, value);
}

// The popup joins the tree before the item's ID is made, so that NewUniqueId sees it: the popup
// gets IDM_ITEM = 32771 and the item IDM_ITEM1 = 32772. Nothing here can be undone, as the steps
// are cleared at the end.
int CMenuEditorDoc::InitNewResource() {
  bar_ = CMenuItem::NewMenuBar();
  auto popup = CMenuItem::NewPopup(bar_.get(), 0, "Popup menu");
  popup->id = NewUniqueId();
  CMenuItem* p = popup.get();
  bar_->children.insert(bar_->children.begin(), std::move(popup));
  auto item = std::make_unique<CMenuItem>(p, 0, "Item");
  item->id = NewUniqueId();
  p->children.insert(p->children.begin(), std::move(item));
  current_ = bar_.get();
  undo_.Clear();
  return 0;
}

// The steps go first, even if reading then fails, because ReadMenu replaces the tree in either
// case.
int CMenuEditorDoc::LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>& names) {
  undo_.Clear();
  return ReadMenu(data, names.empty() ? nullptr : &names);
}

// Returns -1 when WriteMenu refuses the menu, which happens for a popup without items.
int CMenuEditorDoc::SaveToFile(std::vector<uint8_t>& data) {
  return WriteMenu(data, site_->Is32Bit(), site_->IsExtendedFormat()) ? 0 : -1;
}

int CMenuEditorDoc::WriteScript(std::string& text) {
  text = WriteMenuScript(site_->IsExtendedFormat());
  return 0;
}

int CMenuEditorDoc::SaveState(std::vector<uint8_t>& data) {
  data = Archive(*bar_);
  return 0;
}

// The new tree is read and checked for a menu bar at its top before the old one is given up, so
// damaged data leaves the document and its undo steps as they were.
int CMenuEditorDoc::LoadState(const std::vector<uint8_t>& data) {
  std::unique_ptr<CMenuItem> bar = Unarchive(data, nullptr);
  if (!bar || !bar->IsMenuBar()) return site_->ShowMessage(0, kDamaged), -1;
  bar_ = std::move(bar);
  current_ = bar_.get();
  undo_.Clear();
  return 0;
}

void CMenuEditorDoc::UpdateProperties() {
  if (!window_) return;
  CMenuItem* item = current_;
  std::string caption = "Menu item (" + site_->GetResourceName() + ")";
  // The first page of the set stands for the whole set. If the window already has it, just the
  // caption and contents are refreshed; otherwise the object is set anew and its pages added, with
  // the focus on the given field.
  auto show = [&](std::initializer_list<std::pair<const char*, int>> pages, unsigned focus) {
    if (window_->HasPage(pages.begin()->second)) return window_->UpdateObject(caption);
    window_->SetObject(caption, focus, kFieldId);
    for (const auto& [title, id] : pages) window_->AddPage(title, id, true);
  };
  if (!item || item->IsEndMarker()) return window_->SetNoSelection();
  if (item->IsMenuBar()) return show({{"General", kPageBar}}, 0);
  if (item->IsPopup()) return show({{"General", kPagePopup}}, kFocusText);
  show({{"General", kPageItem}, {"Connect", kPageConnect}}, kFocusText);
}

// Both the old and the new row get a selection hint. The old one may be null after Detach, which
// gives a hint with row -1. Choosing the item that is already current does nothing, so callers
// that changed its contents must call UpdateProperties themselves.
void CMenuEditorDoc::SetCurrentItem(CMenuItem* item) {
  if (item == current_) return;
  Hint(kHintSelection, current_);
  current_ = item;
  Hint(kHintSelection, current_);
  UpdateProperties();
}

int CMenuEditorDoc::SelectElement(int index) {
  std::vector<CMenuItem*> rows = Rows();
  if (index < 0 || static_cast<size_t>(index) >= rows.size()) return 1;
  SetCurrentItem(rows[static_cast<size_t>(index)]);
  // SetCurrentItem returns early for the item that is already current; this call makes the window
  // show it in that case too.
  UpdateProperties();
  return 0;
}

// Takes ownership and sets the parent, so an item may be built without one. A position past the
// end is pulled back to the marker's index: with two items and the marker, 5 becomes 2.
void CMenuEditorDoc::Insert(CMenuItem* parent, size_t position, std::unique_ptr<CMenuItem> item) {
  position = std::min(position, parent->children.size() - 1);  // never behind the end marker
  item->parent = parent;
  parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
}

// Hands the item to the caller, who must keep or insert it, as dropping the result destroys it.
// The item's parent pointer still names the old parent until Insert sets it. If the current item
// was this one or lay below it, current_ becomes null, so callers select something afterwards.
std::unique_ptr<CMenuItem> CMenuEditorDoc::Detach(CMenuItem* item) {
  CMenuItem* parent = item->parent;
  size_t i = item->IndexInParent();
  std::unique_ptr<CMenuItem> owned = std::move(parent->children[i]);
  parent->children.erase(parent->children.begin() + static_cast<std::ptrdiff_t>(i));
  if (current_ && item->Contains(current_)) current_ = nullptr;
  return owned;
}

// Opens the popups above the item so that it can be seen; a popup passed in keeps its own state.
void CMenuEditorDoc::ExpandAncestors(CMenuItem* item) {
  for (CMenuItem* p = item->parent; p; p = p->parent) p->expanded = true;
}

// The last index of the path is the place and those before it lead to the parent. They are
// followed without checks, so the path must not be empty and the parents must stand where they
// stood when it was taken. For {1, 2} the item becomes the second child of the first popup.
void CMenuEditorDoc::MoveToPath(std::unique_ptr<CMenuItem> item, const std::vector<uint32_t>& path) {
  CMenuItem* parent = bar_.get();
  for (size_t i = 0; i + 1 < path.size(); ++i) parent = parent->children[path[i] - 1].get();
  CMenuItem* raw = item.get();
  Insert(parent, path.back() - 1, std::move(item));
  ExpandAncestors(raw);
}

// Created: undo takes the item out (archived), redo puts it back; deleted: the reverse. Steps
// find items by path only, the tree standing as the step left it.
void CMenuEditorDoc::RecordPresence(const std::string& description, CMenuItem* item, bool created) {
  struct Record {
    std::vector<uint32_t> path;
    std::vector<uint8_t> archive;
  };
  // The record is shared by both functions, so what taking the item out stores is what putting it
  // back reads. The item must be in the tree at this point, or its path would be wrong.
  auto rec = std::make_shared<Record>(Record{PathOf(item), Archive(*item)});
  auto takeOut = [this, rec] {
    CMenuItem* it = ItemAtPath(bar_.get(), rec->path);
    if (!it) return;
    // The item is archived again each time it is taken out, so changes that made no undo step,
    // such as a new help ID, come back with it.
    rec->archive = Archive(*it);
    CMenuItem* parent = it->parent;
    // The neighbour and the parent are looked up before Detach, since the item is destroyed as
    // soon as the detached pointer is dropped.
    CMenuItem* prev = it->PrevSibling();
    Detach(it);
    SetCurrentItem(prev ? prev : parent);
    Hint(kHintStructure, parent);
    Hint(kHintExtent, nullptr);
  };
  auto putBack = [this, rec] {
    // The restored item is a new object, so a pointer to the former one must not be kept across
    // undo and redo.
    std::unique_ptr<CMenuItem> it = Unarchive(rec->archive, nullptr);
    if (!it) return;
    CMenuItem* raw = it.get();
    MoveToPath(std::move(it), rec->path);
    Hint(kHintStructure, raw->parent);
    SetCurrentItem(raw);
  };
  if (created) {
    undo_.Record({description, takeOut, putBack});
  } else {
    undo_.Record({description, putBack, takeOut});
  }
}

// A text or flags step: the item's path and the field's former value, swapped back and forth.
template <typename T>
void CMenuEditorDoc::RecordField(const std::string& description, CMenuItem* item, T CMenuItem::*field) {
  // Copies the field as it is now, so this must be called before the change.
  auto rec = std::make_shared<std::pair<std::vector<uint32_t>, T>>(PathOf(item), item->*field);
  // One function serves undo and redo because it swaps. After "Item" became "Open" the record
  // holds "Item"; undo puts that back and keeps "Open" for redo.
  auto swap = [this, rec, field] {
    CMenuItem* it = ItemAtPath(bar_.get(), rec->first);
    std::swap(it->*field, rec->second);
    Hint(kHintItem, it);
    SetCurrentItem(it);
  };
  undo_.Record({description, swap, swap});
}

// An unchanged text makes neither a step nor a hint.
void CMenuEditorDoc::SetItemText(CMenuItem* item, const std::string& text, bool record) {
  if (text == item->text) return;
  if (record) RecordField(kSetText, item, &CMenuItem::text);
  item->text = text;
  Hint(kHintItem, item);
}

void CMenuEditorDoc::SetItemFlags(CMenuItem* item, int32_t flags, bool record) {
  if (record) RecordField(kSetFlags, item, &CMenuItem::flags);
  item->flags = flags;
  Hint(kHintItem, item);
}

// Turning a separator on drops the ID, and turning it off sets a new ID and the text "Item", so
// the step keeps all three fields together and restores them at once.
void CMenuEditorDoc::SetSeparator(CMenuItem* item, bool on) {
  struct State {
    std::string text;
    int32_t flags;
    std::optional<ResourceId> id;
  };
  auto rec = std::make_shared<std::pair<std::vector<uint32_t>, State>>(PathOf(item), State{item->text, item->flags, item->id});
  auto swap = [this, rec] {
    CMenuItem* it = ItemAtPath(bar_.get(), rec->first);
    // The present state is copied before it is overwritten and then becomes the record, which
    // makes the next call go the other way.
    State now{it->text, it->flags, it->id};
    it->text = rec->second.text;
    it->flags = rec->second.flags;
    it->id = rec->second.id;
    rec->second = now;
    SetCurrentItem(it);
    Hint(kHintItem, it);
    // SetCurrentItem refreshes nothing when the item is already current, yet its fields have just
    // changed, so the window is told here.
    UpdateProperties();
  };
  undo_.Record({kSeparator, swap, swap});
  if (on) {
    item->flags |= kMfSeparator;
    item->id.reset();
  } else {
    item->id = NewUniqueId();
    item->text = "Item";
    item->flags &= ~kMfSeparator;
  }
  Hint(kHintItem, item);
  UpdateProperties();
}

// Makes no undo step. A caller that wants one calls RecordField before this, as SetItemIDStep
// does.
void CMenuEditorDoc::SetItemID(CMenuItem* item, std::optional<ResourceId> id) {
  item->id = std::move(id);
  Hint(kHintItem, item);
}

// Returns true without a step when the item already has this ID. It refuses IDs of kind 1, values
// outside 0 to 65535, separators and items that cannot be selected.
bool CMenuEditorDoc::SetItemIDStep(CMenuItem* item, const ResourceId& id) {
  if (!item || !item->IsSelectable() || item->IsSeparator()) return false;
  if (id.kind == 1 || id.value < 0 || id.value > 0xFFFF) return false;
  if (item->id && *item->id == id) return true;
  RecordField(kSetId, item, &CMenuItem::id);
  SetItemID(item, id);
  return true;
}

std::vector<CMenuItem*> CMenuEditorDoc::IdItems() const {
  std::vector<CMenuItem*> items;
  for (CMenuItem* row : Rows()) {
    if (!row->IsSelectable() || row->IsSeparator()) continue;
    // A popup counts when the format is extended and it has an ID; the normal form writes no ID
    // for popups.
    if (row->IsPopup() && (!site_->IsExtendedFormat() || !row->id)) continue;
    if (row->id) items.push_back(row);
  }
  return items;
}

// The order matters: the step needs the item's path and contents, and the neighbour and parent are
// needed for the new selection, all while the item is still in the tree. Detach's result is
// dropped here, so the item is gone afterwards and the caller must not use its pointer again.
void CMenuEditorDoc::RemoveItem(CMenuItem* item, bool record, const std::string& description) {
  if (record) RecordPresence(description, item, false);
  CMenuItem* parent = item->parent;
  CMenuItem* prev = item->PrevSibling();
  Detach(item);
  SetCurrentItem(prev ? prev : parent);
  Hint(kHintStructure, parent);
  Hint(kHintExtent, nullptr);
}

// Makes the kind of item the flags ask for at the current item's insert point, or at the bar's
// when nothing is current. A plain item gets a fresh ID; a popup and a separator start without
// one. The new item becomes current.
CMenuItem* CMenuEditorDoc::NewItem(int32_t flags, const std::string& description) {
  CMenuItem* parent = nullptr;
  size_t position = 0;
  (current_ ? current_ : bar_.get())->GetInsertPoint(parent, position);
  std::unique_ptr<CMenuItem> item;
  if (flags & kMfPopup) {
    item = CMenuItem::NewPopup(parent, 0, "Popup menu");
  } else if (flags & kMfSeparator) {
    item = std::make_unique<CMenuItem>(parent, kMfSeparator);
  } else {
    item = std::make_unique<CMenuItem>(parent, 0, "Item");
    item->id = NewUniqueId();
  }
  CMenuItem* raw = item.get();
  Insert(parent, position, std::move(item));
  ExpandAncestors(raw);
  SetCurrentItem(raw);
  Hint(kHintStructure, parent);
  Hint(kHintExtent, nullptr);
  // Recorded after the insertion, because the path is read from the item's place in the tree.
  RecordPresence(description, raw, true);
  return raw;
}

// Reads a template: placement, flags and title, then a count of items, each a value followed by
// its symbol and text. The value 0xFFFF stands for a separator and has nothing after it. The popup
// is built apart from the tree and read to its end first, so damaged data changes nothing.
bool CMenuEditorDoc::InsertStandardMenu(const std::vector<uint8_t>& bytes) {
  pf::ByteReader in(bytes);
  uint16_t placement = in.U16(), flags = in.U16();
  std::string text;
  if (!RU_ReadText8(in, text)) return false;
  auto popup = CMenuItem::NewPopup(nullptr, flags, text);
  uint16_t count = in.U16();
  for (uint16_t i = 0; i < count && in.ok(); ++i) {
    uint16_t value = in.U16();
    std::unique_ptr<CMenuItem> item;
    if (value == 0xFFFF) {
      item = std::make_unique<CMenuItem>(popup.get(), kMfSeparator);
    } else {
      std::string symbol, itemText;
      if (!RU_ReadText8(in, symbol) || !RU_ReadText8(in, itemText)) return false;
      item = std::make_unique<CMenuItem>(popup.get(), 0, itemText);
      item->id = ResourceId::Symbol(symbol, value);
    }
    popup->children.insert(popup->children.end() - 1, std::move(item));
  }
  if (!in.ok()) return false;
  CMenuItem* parent = bar_.get();
  size_t position = 0;
  // Placement 1 puts the popup at the current item's insert point and 2 behind the last popup or
  // item of the bar; with other values it becomes the first on the bar.
  if (placement == 1) {
    (current_ ? current_ : bar_.get())->GetInsertPoint(parent, position);
  } else if (placement == 2) {
    position = bar_->children.size() - 1;
  }
  CMenuItem* raw = popup.get();
  Insert(parent, position, std::move(popup));
  ExpandAncestors(raw);
  SetCurrentItem(raw);
  Hint(kHintStructure, parent);
  Hint(kHintExtent, nullptr);
  RecordPresence(kBarwright, raw, true);
  return true;
}

// A "Move item" step: the item's paths before and after the move.
void CMenuEditorDoc::RecordMove(std::vector<uint32_t> before, std::vector<uint32_t> after) {
  auto paths = std::make_shared<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>>(std::move(before), std::move(after));
  // The first path finds the item in the tree as it stands, the second is its place once it has
  // been taken out. If the first of A, B, C moved behind B, the paths are {1} and {2}: undo takes
  // A from {2}, leaving B, C, and puts it back in front.
  auto move = [this](const std::vector<uint32_t>& from, const std::vector<uint32_t>& to) {
    CMenuItem* it = ItemAtPath(bar_.get(), from);
    // The object itself survives the move, so the pointer stays valid. Detach may have cleared
    // current_, which is why the item is selected again below.
    MoveToPath(Detach(it), to);
    Hint(kHintOutline, nullptr);
    SetCurrentItem(it);
  };
  undo_.Record({kMoveItem, [move, paths] { move(paths->second, paths->first); },
                [move, paths] { move(paths->first, paths->second); }});
}

// Refuses to drop an item onto itself or into its own contents, which would cut that branch off
// from the tree. Returns true without a step if the item would stay where it is.
bool CMenuEditorDoc::DropItem(CMenuItem* item, CMenuItem* target, bool copy) {
  if (!item || !target || !item->IsSelectable() || item->Contains(target)) return false;
  CMenuItem* parent = nullptr;
  size_t position = 0;
  target->GetInsertPoint(parent, position);
  // A copy goes through the archive and PasteItem, so it gets IDs that keep clear of the
  // original's in the same way as a paste.
  if (copy) return PasteItem(Archive(*item), target, kDropCopy);
  if (parent == item->parent && (position == item->IndexInParent() || position == item->IndexInParent() + 1))
    return true;  // it stands there already
  std::vector<uint32_t> before = PathOf(item);
  // The position was counted with the item still in place, and taking it out moves the later ones
  // down by one. In A, B, C, dropping A on B gives position 2, which becomes 1 and yields B, A, C.
  if (parent == item->parent && position > item->IndexInParent()) --position;
  std::unique_ptr<CMenuItem> owned = Detach(item);
  Insert(parent, position, std::move(owned));
  ExpandAncestors(item);
  RecordMove(std::move(before), PathOf(item));
  SetCurrentItem(item);
  Hint(kHintOutline, nullptr);
  return true;
}

bool CMenuEditorDoc::PasteItem(const std::vector<uint8_t>& archive, CMenuItem* target, const std::string& description) {
  std::unique_ptr<CMenuItem> item = Unarchive(archive, nullptr);
  // A whole menu bar, the form SaveState writes, cannot stand inside another menu.
  if (!item || item->IsMenuBar()) return false;
  // Pasted IDs keep clear of the document's: a value used here under another name moves up.
  std::vector<int> values;
  std::vector<std::string> names;
  CollectIds(bar_.get(), values, names);
  // Goes through the pasted item and all below it. A symbol the document already has keeps its ID;
  // another ID with a used value becomes a plain number. With 32771 and 32772 in use, a pasted
  // 32771 under an unknown name becomes 32773.
  std::function<void(CMenuItem*)> fix = [&](CMenuItem* it) {
    if (it->id) {
      bool sameSymbol = it->id->kind == 0 && std::find(names.begin(), names.end(), it->id->name) != names.end();
      if (!sameSymbol && std::find(values.begin(), values.end(), it->id->value) != values.end()) {
        int v = it->id->value;
        while (std::find(values.begin(), values.end(), v) != values.end()) ++v;
        it->id = ResourceId::Number(v);
      }
      // Pasted values join the list, so later items of the same block also keep clear of them.
      values.push_back(it->id->value);
    }
    for (const auto& c : it->children) fix(c.get());
  };
  fix(item.get());
  CMenuItem* parent = nullptr;
  size_t position = 0;
  target->GetInsertPoint(parent, position);
  CMenuItem* raw = item.get();
  Insert(parent, position, std::move(item));
  ExpandAncestors(raw);
  SetCurrentItem(raw);
  // The step is recorded after the IDs were changed, so redo restores the new ones and does not
  // work them out again.
  RecordPresence(description, raw, true);
  Hint(kHintOutline, nullptr);
  return true;
}

// Each command works out a target parent and a position; the move itself is then the same for all.
// It returns false, with the tree untouched, when the move is not possible.
bool CMenuEditorDoc::MoveCurrent(unsigned command) {
  CMenuItem* item = current_;
  if (!item || !item->IsSelectable()) return false;
  CMenuItem* parent = item->parent;
  CMenuItem* target = nullptr;
  size_t position = 0;
  switch (command) {
    case kCmdPromote:
      // Nothing rises above the bar, and a plain item may not rise onto the bar, where a popup
      // may.
      if (parent->IsMenuBar() || (parent->parent->IsMenuBar() && item->IsLeaf())) return false;
      target = parent->parent;
      // Directly behind the popup it leaves. Taking the item out does not change this index, as it
      // is a child of that popup and not of the target.
      position = parent->IndexInParent() + 1;
      break;
    case kCmdDemote: {
      CMenuItem* prev = item->PrevSibling();
      // Needs a popup directly before the item; the item becomes that popup's last entry, in front
      // of the end marker.
      if (!prev || prev->IsLeaf()) return false;
      target = prev;
      position = prev->children.size() - 1;
      break;
    }
    case kCmdMoveUp:
      if (!item->PrevSibling()) return false;
      target = parent;
      position = item->IndexInParent() - 1;
      break;
    case kCmdMoveDown:
      // An item that can be selected always has a next sibling, at the latest the end marker, so
      // the pointer is not null here.
      if (item->NextSibling()->IsEndMarker()) return false;
      target = parent;
      position = item->IndexInParent() + 1;  // after the next sibling, once the item is out
      break;
    default: return false;
  }
  std::vector<uint32_t> before = PathOf(item);
  std::unique_ptr<CMenuItem> owned = Detach(item);
  Insert(target, position, std::move(owned));
  ExpandAncestors(item);
  // Detach cleared the current item, since it is the one being moved; the same object is made
  // current again.
  current_ = item;
  RecordMove(std::move(before), PathOf(item));
  Hint(kHintOutline, nullptr);
  return true;
}

// Returns 0 when done, 1 when the command does not apply at the moment, -1 when copying or
// inserting a standard menu fails, and 2 for an unknown command.
int CMenuEditorDoc::OnCommand(unsigned id) {
  bool selectable = current_ && current_->IsSelectable();
  switch (id) {
    case kCmdDeleteItem:
      if (!selectable) return 1;
      RemoveItem(current_, true, kDelete);
      return 0;
    case kCmdNewItem:
    case kCmdNewSeparator:
      if (!selectable) return 1;
      NewItem(id == kCmdNewItem ? 0 : int32_t{kMfSeparator}, id == kCmdNewItem ? kNewItem : kNewSeparator);
      return 0;
    // A new popup needs no selectable item; with the bar current it is placed on the bar.
    case kCmdNewPopup: NewItem(kMfPopup, kNewPopup); return 0;
    case kCmdCopy:
    case kCmdCut:
      if (!selectable) return 1;
      // Cut copies first, so if the clipboard refuses the block the item stays in the menu.
      if (!CopyBlockToClipboard(kMenuClipboardFormat, Archive(*current_))) return -1;
      if (id == kCmdCut) RemoveItem(current_, true, kCut);
      return 0;
    case kCmdPaste: {
      std::vector<uint8_t> block;
      if (!ClipboardHasBlock(kMenuClipboardFormat) || !PasteBlockFromClipboard(kMenuClipboardFormat, block)) return 1;
      return PasteItem(block, current_ ? current_ : bar_.get(), kPaste) ? 0 : 1;
    }
    case kCmdStdFile:
    case kCmdStdEdit:
    case kCmdStdHelp: {
      std::vector<uint8_t> bytes;
      if (!templates_ || !templates_(id, bytes)) return 0;  // a missing template inserts nothing
      return InsertStandardMenu(bytes) ? 0 : -1;
    }
    case kCmdExpand:
      if (!current_ || !current_->IsPopup()) return 1;
      current_->expanded = !current_->expanded;
      Hint(kHintStructure, current_);
      return 0;
    case kCmdPromote:
    case kCmdDemote:
    case kCmdMoveUp:
    case kCmdMoveDown: return MoveCurrent(id) ? 0 : 1;
    case kCmdUndo: return undo_.Undo() ? 0 : 1;
    case kCmdRedo: return undo_.Redo() ? 0 : 1;
  }
  return 2;
}

// Asks for a string table without giving a name and returns null if there is none, in which case
// the page shows the prompt as disabled.
RE_IStringTableDoc* CMenuEditorDoc::FindStringTable() const {
  RE_IEditorDocument* doc = site_->FindResourceDocument(kStringEditorClsid, nullptr);
  return doc ? static_cast<RE_IStringTableDoc*>(doc->QueryInterface(kIID_RE_IStringTableDoc)) : nullptr;
}

// The accelerator table that belongs to the menu has the menu's own resource ID.
RE_IAccelTableDoc* CMenuEditorDoc::FindAccelTable() const {
  std::string name = site_->GetResourceName();
  RE_IEditorDocument* doc = site_->FindResourceDocument(kAccelEditorClsid, &name);
  return doc ? static_cast<RE_IAccelTableDoc*>(doc->QueryInterface(kIID_RE_IAccelTableDoc)) : nullptr;
}

// Refuses items without an ID, as the accelerator table ties a key to the command's ID. The key is
// kept in that table, so no undo step is made in this document.
bool CMenuEditorDoc::SetConnectKey(uint32_t key, uint8_t flags) {
  CMenuItem* item = current_;
  if (!item || !item->IsSelectable() || item->IsPopup() || item->IsSeparator() || !item->id) return false;
  RE_IAccelTableDoc* keys = FindAccelTable();
  if (!keys) return false;
  keys->SetCapturedKey(*item->id, key, flags);
  return true;
}

// Collects what the Connect page shows. The two enabled marks are set just when the matching table
// was found, and Edit relies on them before it uses a table. Popups and items that cannot be
// selected give a page with nothing filled in.
ConnectPage CMenuEditorDoc::Connect() const {
  ConnectPage page;
  const CMenuItem* item = current_;
  if (!item || !item->IsSelectable() || item->IsPopup()) return page;
  if (item->IsSeparator()) {
    page.prompt = "N/A";
    return page;
  }
  uint16_t value = static_cast<uint16_t>(item->id ? item->id->value : 0);
  if (RE_IStringTableDoc* strings = FindStringTable()) {
    page.promptEnabled = true;
    page.prompt = strings->GetString(value);
  } else {
    page.prompt = "No string table";
  }
  if (RE_IAccelTableDoc* keys = FindAccelTable()) {
    page.keyButtons = true;
    if (!keys->GetKeyText(value, page.key)) page.key = "none";
  } else {
    page.key = "No accelerator table";
  }
  return page;
}

// Carries out one text request, a verb and the rest. Returns 0 when done or when nothing needed
// changing, 1 when it does not fit the current item or its value is refused, and 2 for an unknown
// verb or flag name.
int CMenuEditorDoc::Edit(const std::string& request) {
  std::string verb, rest;
  SplitRequest(request, verb, rest);
  CMenuItem* item = current_;
  bool selectable = item && item->IsSelectable();
  if (verb == "prompt" || verb == "nextkey" || verb == "nokey") {
    ConnectPage page = Connect();
    if (!selectable || item->IsPopup() || item->IsSeparator() || !item->id) return 1;
    if (verb == "prompt") {
      if (!page.promptEnabled) return 1;
      std::string raw;
      // The text arrives with the escapes of a resource script and is stored raw; Dump and the
      // script writer escape it again.
      RU_UnescapeRCString(rest, raw);
      // promptEnabled was set by Connect just now because a table was found, so the result is used
      // without another test.
      FindStringTable()->SetString(*item->id, raw);
      return 0;
    }
    if (!page.keyButtons) return 1;
    if (verb == "nokey") {
      FindAccelTable()->RemoveKey(static_cast<uint16_t>(item->id->value));
      return 0;
    }
    CaptureOutcome o = CaptureKeys(rest);
    if (o.what == CaptureOutcome::Captured) SetConnectKey(o.key, o.flags);
    return 0;  // a cancelled capture leaves the key as it was
  }
  if (verb == "text") {
    if (!selectable || item->IsSeparator()) return 1;
    std::string raw;
    RU_UnescapeRCString(rest, raw);
    SetItemText(item, raw, true);
    return 0;
  }
  if (verb == "noid") {
    // "[None]" in the ID field of an extended popup.
    if (!selectable || !item->IsPopup()) return 1;
    if (!item->id) return 0;
    // The former ID must be recorded before SetItemID clears it.
    RecordField(kSetId, item, &CMenuItem::id);
    SetItemID(item, std::nullopt);
    return 0;
  }
  if (verb == "id") {
    ResourceId id;
    if (!selectable || item->IsSeparator()) return 1;
    if (!ParseIdText(rest, id) || id.kind == 1 || id.value < 0 || id.value > 0xFFFF)
      return site_->ShowMessage(0, kBadId), 1;
    return SetItemIDStep(item, id) ? 0 : 1;
  }
  if (verb == "flag") {
    struct Name {
      const char* name;
      uint32_t bit;
    } names[] = {{"checked", kMfChecked},     {"grayed", kMfGrayed},           {"help", kMfHelp},
                 {"inactive", kMfDisabled},   {"menubreak", kMfMenuBreak},     {"menubarbreak", kMfMenuBarBreak}};
    // A separator's forms hold no flags (the page hides its boxes).
    if (!selectable || item->IsSeparator()) return 1;
    for (const Name& n : names) {
      if (rest != n.name) continue;
      // Each request flips its bit. With the menu break 0x0040 set, asking for the menu bar break
      // gives 0x0060, and the lines below take the first one off, leaving 0x0020.
      int32_t flags = item->flags ^ static_cast<int32_t>(n.bit);
      // The page's Break combo never sets the two breaks together.
      if (n.bit == kMfMenuBreak && (flags & kMfMenuBreak)) flags &= ~kMfMenuBarBreak;
      if (n.bit == kMfMenuBarBreak && (flags & kMfMenuBarBreak)) flags &= ~kMfMenuBreak;
      SetItemFlags(item, flags, true);
      return 0;
    }
    return 2;
  }
  if (verb == "separator") {
    if (!selectable || item->IsPopup() || (rest != "on" && rest != "off")) return 1;
    // Asking for the state the item already has must not reach SetSeparator, which would record a
    // step and, for "off", replace the ID and text.
    if ((rest == "on") == item->IsSeparator()) return 0;
    SetSeparator(item, rest == "on");
    return 0;
  }
  if (verb == "helpid") {
    if (!selectable || !item->IsPopup() || !site_->IsExtendedFormat()) return 1;
    // Makes no undo step. Text that does not start with a number gives 0.
    item->helpId = static_cast<uint32_t>(std::strtoul(rest.c_str(), nullptr, 10));
    return 0;
  }
  if (verb == "drop" || verb == "dropcopy") {
    std::vector<CMenuItem*> rows = Rows();
    // The row counts as in Rows and Dump, end markers included, so an item can be dropped at the
    // end of a popup's parent. Text without a number gives row 0, the menu bar.
    size_t row = static_cast<size_t>(std::strtoul(rest.c_str(), nullptr, 10));
    if (row >= rows.size()) return 1;
    return DropItem(item, rows[row], verb == "dropcopy") ? 0 : 1;
  }
  return 2;
}

// Writes a line for each row: a star for the current item, the row number as "drop" takes it, and
// two spaces of indent for each level. A current item in row 2 inside a popup on the bar begins
// with "* 2 " and four more spaces.
std::string CMenuEditorDoc::Dump() {
  std::string out;
  std::vector<CMenuItem*> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const CMenuItem* it = rows[i];
    std::string line = (it == current_ ? "* " : "  ") + std::to_string(i) + " " +
                       std::string(static_cast<size_t>(it->Depth()) * 2, ' ');
    if (it->IsMenuBar()) {
      line += "menu bar";
    } else if (it->IsEndMarker()) {
      line += "End of popup";
    } else if (it->IsSeparator()) {
      line += "separator";
    } else {
      std::string escaped;
      RU_EscapeRCString(it->text, escaped);
      line += std::string(it->IsPopup() ? "popup \"" : "item \"") + escaped + "\"";
      // An ID of kind 0 appears as name=value, the others as the value alone.
      if (it->id) line += " " + (it->id->kind == 0 ? it->id->name + "=" : std::string()) + std::to_string(it->id->value);
      // The popup bit is left out because the word "popup" already tells it.
      int32_t shown = it->flags & ~kMfPopup;
      if (shown) line += " flags 0x" + [&] {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(shown));
        return std::string(buf);
      }();
      if (it->IsPopup() && !it->expanded) line += " (collapsed)";
    }
    out += line + "\n";
  }
  // The Connect page, while the property window shows it.
  if (window_ && window_->HasPage(kPageConnect) && current_ && current_->IsSelectable() && !current_->IsPopup()) {
    ConnectPage page = Connect();
    out += "connect: prompt \"" + page.prompt + "\"" + (page.promptEnabled ? "" : " (disabled)") + ", key " +
           page.key + (page.keyButtons ? "" : " (disabled)") + "\n";
  }
  return out + undo_.DumpLine();
}

}  // namespace tables

// The menu editor's model: the tree of menu items (plain items, separators, popups with their
// end markers, the menu bar), the binary menu resource in its normal and extended forms, the
// MENU and MENUEX statements, the archive form, item paths, and the document with its commands
// and undo steps.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "tables/common.h"

namespace tables {

enum : uint32_t {
  kMfGrayed = 0x0001,
  kMfDisabled = 0x0002,
  kMfChecked = 0x0008,
  kMfPopup = 0x0010,
  kMfMenuBarBreak = 0x0020,
  kMfMenuBreak = 0x0040,
  kMfEnd = 0x0080,
  kMfSeparator = 0x0800,
  kMfHelp = 0x4000,
};
constexpr int32_t kEndMarkerFlags = -1, kMenuBarFlags = -2;
constexpr unsigned kMsgBadMenuHeader = 2013;
constexpr int kErrBadMenu = static_cast<int>(0x80070000u);
enum : unsigned {
  kCmdDeleteItem = 57632,
  kCmdNewItem = 43002,
  kCmdNewPopup = 43003,
  kCmdNewSeparator = 43004,
  kCmdExpand = 43015,
  kCmdPromote = 43016,
  kCmdDemote = 43017,
  kCmdMoveUp = 43018,
  kCmdMoveDown = 43019,
  kCmdCheckIds = 19024,
  kCmdStdFile = 19025,
  kCmdStdEdit = 19026,
  kCmdStdHelp = 19027,
};
// Update hints to the views.
enum : int { kHintOutline = 5, kHintItem = 6, kHintStructure = 7, kHintSelection = 8, kHintExtent = 9 };

class CMenuEditorDoc;
class RE_IStringTableDoc;
class RE_IAccelTableDoc;

// What the Connect page shows for the current item: its prompt from the file's string table and
// its key from the accelerator table with the menu's own ID.
struct ConnectPage {
  std::string prompt;  // "N/A" for a separator, "No string table" when the file has none
  bool promptEnabled = false;
  std::string key;     // "none" when the command has no key, "No accelerator table"
  bool keyButtons = false;
};

class CMenuItem {
 public:
  CMenuItem(CMenuItem* parent, int32_t flags, std::string text = {}) : parent(parent), flags(flags), text(std::move(text)) {}

  CMenuItem* parent = nullptr;
  std::optional<ResourceId> id;
  int32_t flags = 0;  // menu flags; kEndMarkerFlags, kMenuBarFlags
  std::string text;   // raw
  // Popups and the menu bar.
  bool expanded = true;
  uint32_t helpId = 0;
  std::vector<std::unique_ptr<CMenuItem>> children;  // ends with the end marker

  bool IsMenuBar() const { return flags == kMenuBarFlags; }
  bool IsEndMarker() const { return flags == kEndMarkerFlags; }
  bool IsPopup() const { return IsMenuBar() || (flags >= 0 && (flags & kMfPopup)); }
  bool IsSeparator() const { return flags >= 0 && (flags & kMfSeparator); }
  bool IsLeaf() const { return !IsPopup(); }
  bool IsSelectable() const { return !IsMenuBar() && !IsEndMarker(); }

  // Popups: a new one with its end marker.
  static std::unique_ptr<CMenuItem> NewPopup(CMenuItem* parent, int32_t flags, std::string text);
  static std::unique_ptr<CMenuItem> NewMenuBar();

  size_t IndexInParent() const;
  CMenuItem* PrevSibling() const;
  CMenuItem* NextSibling() const;
  CMenuItem* EndMarker() const { return children.empty() ? nullptr : children.back().get(); }
  // The last outline row of the item's block: itself, or a popup's end marker.
  const CMenuItem* BlockEnd() const { return IsPopup() ? EndMarker() : this; }
  int Depth() const;
  // Where a new, pasted or dropped item goes when this item is the target.
  void GetInsertPoint(CMenuItem*& parentOut, size_t& position) const;
  bool Contains(const CMenuItem* other) const;  // other is this item or inside it
};

// Item paths: u32 count, then 1-based positions from the menu bar's children down.
std::vector<uint32_t> PathOf(const CMenuItem* item);
CMenuItem* ItemAtPath(CMenuItem* bar, const std::vector<uint32_t>& path);

// The archive form of one item (with its subtree).
void ArchiveItem(pf::ByteWriter& out, const CMenuItem& item);
// Reads one archived item for the given parent; false on damaged data.
bool LoadArchivedItem(pf::ByteReader& in, CMenuItem* parent, std::unique_ptr<CMenuItem>& item, int depth = 0);

class CMenuEditorDoc : public RE_IEditorDocument {
 public:
  // `templates` loads a standard-menu template (resource type BARWRIGHT) of the plug-in.
  using TemplateLoader = std::function<bool(unsigned id, std::vector<uint8_t>& bytes)>;
  explicit CMenuEditorDoc(RE_IResourceItemSite* site, RE_IPropertyWindow* window = nullptr,
                          TemplateLoader templates = {});

  // RE_IEditorDocument
  int InitNewResource() override;
  int LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>& names) override;
  int SaveToFile(std::vector<uint8_t>& data) override;
  int WriteScript(std::string& text) override;
  int SaveState(std::vector<uint8_t>& data) override;
  int LoadState(const std::vector<uint8_t>& data) override;
  int OnCommand(unsigned id) override;
  // Outline rows in order: 0 the menu bar, then every item and end marker depth first.
  int SelectElement(int index) override;
  std::string Dump() override;
  // "text TEXT" (escapes read), "id ID", "flag NAME" (checked, grayed, help, inactive, menubreak,
  // menubarbreak: flips it), "separator on|off", "helpid N", "drop ROW" and "dropcopy ROW" (the
  // current item dragged onto the row); the Connect page's "prompt TEXT" (escapes read),
  // "nextkey KEYS" (Next Key... with the keys pressed, as the accelerator editor's capture window
  // reads them) and "nokey" (None).
  int Edit(const std::string& request) override;

  // The forms.
  int ReadMenu(const std::vector<uint8_t>& data, const std::vector<uint8_t>* names);
  // False (with a message naming the popup) when an empty popup cannot be written.
  bool WriteMenu(std::vector<uint8_t>& data, bool is32, bool extended);
  std::string WriteMenuScript(bool extended) const;

  // Document operations.
  void SetCurrentItem(CMenuItem* item);
  void SetItemText(CMenuItem* item, const std::string& text, bool record);
  void SetItemFlags(CMenuItem* item, int32_t flags, bool record);
  void SetSeparator(CMenuItem* item, bool on);
  void SetItemID(CMenuItem* item, std::optional<ResourceId> id);
  // The item's ID as one "Set id" step (the "id" edit on any item): false when the item has no
  // ID to set (the menu bar, a separator, an end marker) or the ID is not a command's.
  bool SetItemIDStep(CMenuItem* item, const ResourceId& id);
  // The items whose IDs must be unique among the menu's commands, in outline order: every plain
  // item and, in the extended form, every popup that has an ID.
  std::vector<CMenuItem*> IdItems() const;
  void RemoveItem(CMenuItem* item, bool record, const std::string& description);
  CMenuItem* NewItem(int32_t flags, const std::string& description);
  bool InsertStandardMenu(const std::vector<uint8_t>& bytes);
  // Moves the item onto the target's insert point (with copy, a copy of it); false when refused.
  bool DropItem(CMenuItem* item, CMenuItem* target, bool copy);
  bool PasteItem(const std::vector<uint8_t>& archive, CMenuItem* target, const std::string& description);
  // Promote, Demote, MoveUp, MoveDown of the current item ("Move item"); false when refused.
  bool MoveCurrent(unsigned command);

  CMenuItem* menuBar() const { return bar_.get(); }
  CMenuItem* current() const { return current_; }
  std::vector<CMenuItem*> Rows() const;
  UndoStack& undo() { return undo_; }
  std::vector<std::pair<int, int>> TakeHints() { return std::exchange(hints_, {}); }
  void UpdateProperties();
  ResourceId NewUniqueId() const;
  ConnectPage Connect() const;
  // A key the capture window read for the current item's command, put into the accelerator table
  // with the menu's ID; false when the item or the file has none.
  bool SetConnectKey(uint32_t key, uint8_t flags);
  // The ID the property window shows for the current item: none for the menu bar, separators and
  // popups of the normal form (their pages show "N/A"); a popup of the extended form has one or
  // none ("[None]" may be typed for it).
  std::optional<ResourceId> CurrentId() const {
    if (!current_ || !current_->IsSelectable() || current_->IsSeparator()) return std::nullopt;
    if (current_->IsPopup() && !site_->IsExtendedFormat()) return std::nullopt;
    return current_->id;
  }
  // Whether the current item's ID may be none: a popup of the extended form.
  bool CurrentIdMayBeNone() const { return current_ && current_->IsSelectable() && current_->IsPopup() && site_->IsExtendedFormat(); }

 private:
  void Hint(int hint, const CMenuItem* item);
  void Insert(CMenuItem* parent, size_t position, std::unique_ptr<CMenuItem> item);
  std::unique_ptr<CMenuItem> Detach(CMenuItem* item);
  void MoveToPath(std::unique_ptr<CMenuItem> item, const std::vector<uint32_t>& path);
  void ExpandAncestors(CMenuItem* item);
  // A step that takes an item out (undo) and puts it back (redo) by path, or the reverse.
  void RecordPresence(const std::string& description, CMenuItem* item, bool created);
  RE_IStringTableDoc* FindStringTable() const;
  RE_IAccelTableDoc* FindAccelTable() const;
  void RecordMove(std::vector<uint32_t> before, std::vector<uint32_t> after);
  template <typename T>
  void RecordField(const std::string& description, CMenuItem* item, T CMenuItem::*field);
  void CollectIds(const CMenuItem* item, std::vector<int>& values, std::vector<std::string>& names) const;

  RE_IResourceItemSite* site_;
  RE_IPropertyWindow* window_;
  TemplateLoader templates_;
  std::unique_ptr<CMenuItem> bar_;
  CMenuItem* current_ = nullptr;
  UndoStack undo_;
  std::vector<std::pair<int, int>> hints_;
};

extern const char kMenuClipboardFormat[];

}  // namespace tables

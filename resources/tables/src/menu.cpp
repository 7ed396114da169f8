// The menu tree, its outside forms (binary normal and extended, script, archive) and item paths.
#include <sundries/util.h>

#include <algorithm>

#include "tables/menu.h"

namespace tables {

namespace {

// Builds the menu tree and turns it into and out of its outside forms. A popup or bar owns its
// children and ends with a marker child, so new children go in before the last one. ReadMenu
// checks the header and lets MenuReader fill a fresh tree record by record; WriteMenu and
// WriteMenuScript walk the tree the other way, and the archive functions carry a single item or a
// whole bar. Paths of indices name an item by its place, so it can be found again after the object
// itself was replaced.
constexpr uint32_t kMftSeparator = 0x0800;
// Menus nest a few levels; a deeper nesting in outside data is damage, not a menu.
constexpr int kMaxDepth = 64;

// One flag bit with its wording in both script forms. The order of the table is the order of the
// words in the script.
struct FlagWord {
  uint32_t bit;
  const char* normal;
  const char* extended;
};
const FlagWord kFlagWords[] = {
    {kMfChecked, ", CHECKED", "0x0008 /*MF_CHECKED*/"},       {kMfGrayed, ", GRAYED", "0x0001 /*MF_GRAYED*/"},
    {kMfHelp, ", HELP", "0x4000 /*MF_HELP*/"},                {kMfDisabled, ", INACTIVE", "0x0002 /*MF_DISABLED*/"},
    {kMfMenuBreak, ", MENUBREAK", "0x0040 /*MF_MENUBREAK*/"}, {kMfMenuBarBreak, ", MENUBARBREAK", "0x0020 /*MF_MENUBARBREAK*/"},
};

// Each word brings its own leading comma, so the result can be put straight behind the ID or the
// text and is empty when no flag is set.
std::string NormalWords(int32_t flags) {
  std::string out;
  for (const FlagWord& w : kFlagWords)
    if (flags & w.bit) out += w.normal;
  return out;
}

std::string ExtendedWords(int32_t flags) {
  std::string out;
  for (const FlagWord& w : kFlagWords)
    if (flags & w.bit) out += (out.empty() ? "" : " | ") + std::string(w.extended);
  return out;
}

std::string Quoted(const std::string& raw) {
  std::string escaped;
  RU_EscapeRCString(raw, escaped);
  return "\"" + escaped + "\"";
}

}  // namespace

// The popup is born with its end marker, so a popup without items has exactly one child and
// children.end() - 1 is a valid place to insert.
std::unique_ptr<CMenuItem> CMenuItem::NewPopup(CMenuItem* parent, int32_t flags, std::string text) {
  auto popup = std::make_unique<CMenuItem>(parent, flags | kMfPopup, std::move(text));
  popup->children.push_back(std::make_unique<CMenuItem>(popup.get(), kEndMarkerFlags));
  return popup;
}

// The bar has no parent, and that null is where Depth, Contains and PathOf stop climbing.
std::unique_ptr<CMenuItem> CMenuItem::NewMenuBar() {
  auto bar = std::make_unique<CMenuItem>(nullptr, kMenuBarFlags);
  bar->children.push_back(std::make_unique<CMenuItem>(bar.get(), kEndMarkerFlags));
  return bar;
}

// Finds the item by address among its parent's children. The item must have a parent, so callers
// that may hold the menu bar test for that first.
size_t CMenuItem::IndexInParent() const {
  for (size_t i = 0; i < parent->children.size(); ++i)
    if (parent->children[i].get() == this) return i;
  return 0;
}

CMenuItem* CMenuItem::PrevSibling() const {
  if (!parent) return nullptr;
  size_t i = IndexInParent();
  return i == 0 ? nullptr : parent->children[i - 1].get();
}

// For the last real item this is the end marker, not null, so callers looking for a movable
// neighbour must test for the marker.
CMenuItem* CMenuItem::NextSibling() const {
  if (!parent) return nullptr;
  size_t i = IndexInParent();
  return i + 1 < parent->children.size() ? parent->children[i + 1].get() : nullptr;
}

int CMenuItem::Depth() const {
  int d = 0;
  for (const CMenuItem* p = parent; p; p = p->parent) ++d;
  return d;
}

// Gives the place for something new relative to this item: after a plain item, first inside a
// popup, and from a popup's end marker behind that popup in its parent. With File, Edit and the
// marker on the bar, the bar's own marker gives position 2 and the marker inside File gives
// position 1 on the bar.
void CMenuItem::GetInsertPoint(CMenuItem*& parentOut, size_t& position) const {
  if (IsEndMarker()) {
    CMenuItem* popup = parent;
    if (popup->IsMenuBar()) {
      parentOut = popup;
      position = popup->children.size() - 1;
    } else {
      parentOut = popup->parent;
      position = popup->IndexInParent() + 1;
    }
  } else if (IsPopup()) {
    parentOut = const_cast<CMenuItem*>(this);
    position = 0;
  } else {
    parentOut = parent;
    position = IndexInParent() + 1;
  }
}

// An item contains itself, which lets one test refuse a drop onto the item and onto anything below
// it.
bool CMenuItem::Contains(const CMenuItem* other) const {
  for (const CMenuItem* p = other; p; p = p->parent)
    if (p == this) return true;
  return false;
}

// The indices count from 1 and run from the bar downwards: the second item of the first popup is
// {1, 2}, and the bar itself is the empty path.
std::vector<uint32_t> PathOf(const CMenuItem* item) {
  std::vector<uint32_t> path;
  for (const CMenuItem* p = item; p && p->parent; p = p->parent) path.insert(path.begin(), uint32_t(p->IndexInParent() + 1));
  return path;
}

// Returns null for an index of 0, one past the children, or a step into an item that is no popup.
// The end marker counts as a child, so a path can name it.
CMenuItem* ItemAtPath(CMenuItem* bar, const std::vector<uint32_t>& path) {
  CMenuItem* p = bar;
  for (uint32_t index : path) {
    if (!p->IsPopup() || index == 0 || index > p->children.size()) return nullptr;
    p = p->children[index - 1].get();
  }
  return p;
}

// ------------------------------------------------------------------------------------------
// Archive form: each object is its class name and schema 0, then its fields.

void ArchiveItem(pf::ByteWriter& out, const CMenuItem& item) {
  // The bar is tested first because it counts as a popup too and would otherwise be written under
  // the popup's class name.
  reedit::WriteArchiveString(out, item.IsMenuBar() ? "CMenuBar" : item.IsPopup() ? "CPopupMenu" : "CMenuItem");
  out.U16(0);
  reedit::WriteArchiveString(out, item.text);
  out.U16(static_cast<uint16_t>(item.flags));
  out.U16(item.id ? 1 : 0);
  if (item.id) {
    out.U16(static_cast<uint16_t>(item.id->kind));
    reedit::WriteArchiveString(out, item.id->kind == 2 ? std::string() : item.id->name);
    out.U16(static_cast<uint16_t>(item.id->value));
  }
  if (!item.IsPopup()) return;
  out.U32(item.helpId);
  // The count includes the end marker although the marker is not written: a popup with two items
  // stores 3 and then two items. LoadArchivedItem reads one item fewer than the count and refuses
  // a count of 0.
  out.U16(static_cast<uint16_t>(item.children.size()));
  for (const auto& child : item.children)
    if (!child->IsEndMarker()) ArchiveItem(out, *child);
}

// Reads what ArchiveItem writes. It fails on short data, a schema other than 0, an unknown class,
// an ID kind above 2 or too deep a nesting. After a failure the item may hold a half-built tree,
// which the caller must drop.
bool LoadArchivedItem(pf::ByteReader& in, CMenuItem* parent, std::unique_ptr<CMenuItem>& item, int depth) {
  std::string cls, text, name;
  if (depth > kMaxDepth || !reedit::ReadArchiveString(in, cls) || in.U16() != 0 || !in.ok()) return false;
  if (!reedit::ReadArchiveString(in, text)) return false;
  uint16_t flags = in.U16();
  std::optional<ResourceId> id;
  if (in.U16() == 1) {
    ResourceId r;
    r.kind = in.U16();
    if (!reedit::ReadArchiveString(in, name) || r.kind > 2) return false;
    r.name = name;
    r.value = in.U16();
    id = r;
  }
  if (!in.ok()) return false;
  if (cls == "CMenuItem") {
    item = std::make_unique<CMenuItem>(parent, flags, text);
  } else if (cls == "CPopupMenu" || cls == "CMenuBar") {
    // Both factories add the end marker that the archive leaves out, and the children read below
    // go in before it.
    item = cls == "CMenuBar" ? CMenuItem::NewMenuBar() : CMenuItem::NewPopup(parent, flags, text);
    item->text = text;
    item->helpId = in.U32();
    uint16_t count = in.U16();
    if (!in.ok() || count == 0) return false;
    for (uint16_t i = 0; i + 1 < count; ++i) {
      std::unique_ptr<CMenuItem> child;
      if (!LoadArchivedItem(in, item.get(), child, depth + 1)) return false;
      item->children.insert(item->children.end() - 1, std::move(child));
    }
  } else {
    return false;
  }
  item->id = id;
  return true;
}

// ------------------------------------------------------------------------------------------
// Binary forms

namespace {

// Reads the records of both binary forms into a tree. Level calls itself for a popup's records,
// which directly follow the popup's own record.
struct MenuReader {
  pf::ByteReader& in;
  bool is32, extended;
  NamesList& names;

  // One level, record by record until the one with the end flag; false when the data ends first.
  bool Level(CMenuItem* popup, int depth) {
    if (depth > kMaxDepth) return false;
    for (;;) {
      if (in.atEnd()) return false;
      std::unique_ptr<CMenuItem> item;
      bool end = false;
      if (!extended) {
        uint16_t flags = in.U16();
        // The end bit says that this is the last record of its level. It is taken off before the
        // flags are stored, since MenuWriter sets it anew from the item's position.
        end = flags & kMfEnd;
        flags &= ~kMfEnd;
        std::string text;
        if (flags & kMfPopup) {
          if (!RU_ReadText(in, is32, text)) return false;
          item = CMenuItem::NewPopup(popup, flags, text);
          if (!Level(item.get(), depth + 1)) return false;
        } else {
          uint16_t id = in.U16();
          if (!RU_ReadText(in, is32, text)) return false;
          // The normal form has no separator flag of its own: a record with ID 0, no flags and no
          // text is the separator. With the end bit already removed, a separator that closes its
          // level is recognised as well.
          if (id == 0 && flags == 0 && text.empty()) {
            item = std::make_unique<CMenuItem>(popup, kMfSeparator);
          } else {
            // The separator bit is dropped from an item that carries an ID, text or other flags,
            // so the tree does not treat it as a separator and lose them on writing.
            item = std::make_unique<CMenuItem>(popup, flags & ~kMfSeparator, text);
            item->id = names.IdFor(id);
          }
        }
      } else {
        // Records of the extended form start on a DWORD boundary, so padding left by the text
        // before must be skipped first.
        if (!RU_AlignReader(in, 0)) return false;
        uint32_t type = in.U32(), state = in.U32(), id = in.U32();
        uint16_t resFlags = in.U16();
        std::string text;
        // The padding after the data's last text may be left out (windres leaves it out).
        if (!RU_ReadText16(in, text) || (!in.atEnd() && !RU_AlignReader(in, 0))) return false;
        end = resFlags & kMfEnd;
        // In the extended form the popup mark is bit 0 of this word, not part of the state. The
        // help ID follows the text for popups alone and must be read before the children.
        if (resFlags & 0x0001) {
          item = CMenuItem::NewPopup(popup, static_cast<int32_t>(state & 0xFFFF), text);
          if (id != 0) item->id = names.IdFor(static_cast<int>(id));
          item->helpId = in.U32();
          if (!in.ok() || !Level(item.get(), depth + 1)) return false;
        } else if (type & kMftSeparator) {
          item = std::make_unique<CMenuItem>(popup, kMfSeparator);
        } else {
          item = std::make_unique<CMenuItem>(popup, static_cast<int32_t>(state & 0xFFFF & ~kMfSeparator), text);
          item->id = names.IdFor(static_cast<int>(id));
        }
      }
      if (!in.ok()) return false;
      popup->children.insert(popup->children.end() - 1, std::move(item));
      // A popup's end bit closes the level the popup stands in, so it is acted on after the
      // popup's own children have been read and the popup has been added.
      if (end) return true;
    }
  }
};

// Writes the records MenuReader reads, parents before children. It goes on writing after meeting
// an empty popup and remembers the first one; WriteMenu then throws the bytes away.
struct MenuWriter {
  pf::ByteWriter& out;
  bool is32, extended;
  const CMenuItem* empty = nullptr;  // the first popup without items

  void Level(const CMenuItem& popup) {
    for (size_t i = 0; i + 1 < popup.children.size(); ++i) {
      const CMenuItem& item = *popup.children[i];
      // The last child is the end marker, which gets no record, so the last real item is the one
      // before it. With three items and the marker the size is 4, the loop runs from 0 to 2, and
      // index 2 carries the end bit.
      bool last = i + 2 == popup.children.size();
      uint32_t id = item.id ? static_cast<uint32_t>(item.id->value) : 0;
      if (item.IsPopup() && item.children.size() == 1 && !empty) empty = &item;
      if (!extended) {
        // A separator goes out with no flags, ID 0 and empty text, the pattern by which the reader
        // knows it, whatever text the item still holds.
        uint16_t flags = item.IsSeparator() ? 0 : static_cast<uint16_t>(item.flags);
        out.U16(static_cast<uint16_t>(flags | (last ? uint32_t{kMfEnd} : 0u)));
        if (!item.IsPopup()) out.U16(item.IsSeparator() ? 0 : static_cast<uint16_t>(id));
        RU_WriteText(out, is32, item.IsSeparator() ? std::string() : item.text);
      } else {
        RU_AlignWriter(out, 0);
        out.U32(item.IsSeparator() ? kMftSeparator : 0);
        // The two bits are kept out of the state because the extended form tells a separator by
        // the type and a popup by the last word.
        out.U32(static_cast<uint32_t>(item.flags) & ~(kMfSeparator | kMfPopup));
        out.U32(item.IsSeparator() ? 0 : id);
        out.U16(static_cast<uint16_t>((item.IsPopup() ? 0x0001u : 0u) | (last ? uint32_t{kMfEnd} : 0u)));
        RU_WriteText16(out, item.IsSeparator() ? std::string() : item.text);
        RU_AlignWriter(out, 0);
        if (item.IsPopup()) out.U32(item.helpId);
      }
      if (item.IsPopup()) Level(item);
    }
  }
};

// Writes one level, indented by four spaces for each depth, and calls itself between a popup's
// BEGIN and END. A popup's ID and help ID appear in the extended form alone; the normal POPUP line
// has no place for them.
void ScriptLevel(const CMenuItem& popup, bool extended, int depth, std::string& out) {
  std::string indent(static_cast<size_t>(depth) * 4, ' ');
  for (const auto& child : popup.children) {
    const CMenuItem& item = *child;
    if (item.IsEndMarker()) continue;
    std::string id = item.id ? item.id->ScriptName() : "0";
    if (item.IsSeparator()) {
      out += indent + "MENUITEM " + (extended ? "\"\", , 0x0800 /*MFT_SEPARATOR*/" : "SEPARATOR") + "\r\n";
    } else if (!item.IsPopup()) {
      out += indent + "MENUITEM " + Quoted(item.text) + ", " + id;
      int32_t flags = item.flags & ~kMfPopup;
      if (extended) {
        if (flags) out += ", , " + ExtendedWords(flags);
      } else {
        out += NormalWords(flags);
      }
      out += "\r\n";
    } else {
      out += indent + "POPUP " + Quoted(item.text);
      if (extended) {
        out += ", " + (item.id ? item.id->ScriptName() : std::string()) + ", , " + ExtendedWords(item.flags) + ", " +
               std::to_string(item.helpId);
      } else {
        out += NormalWords(item.flags);  // HELP and the breaks of a popup are kept
      }
      out += "\r\n" + indent + "BEGIN\r\n";
      ScriptLevel(item, extended, depth + 1, out);
      out += indent + "END\r\n";
    }
  }
}

}  // namespace

// Version 1 with offset 4 is the extended form and 0 with 0 the normal one; other headers are
// refused with a message.
int CMenuEditorDoc::ReadMenu(const std::vector<uint8_t>& data, const std::vector<uint8_t>* namesBlock) {
  bar_ = CMenuItem::NewMenuBar();
  current_ = bar_.get();
  pf::ByteReader in(data);
  uint16_t version = in.U16(), offset = in.U16();
  bool extended = version == 1 && offset == 4;
  // Records may already be in the tree when reading fails, so a fresh bar replaces it and current_
  // moves along, as it could point into the discarded one.
  auto fail = [&] {
    bar_ = CMenuItem::NewMenuBar();
    current_ = bar_.get();
    site_->ShowMessage(kMsgBadMenuHeader, "The menu resource contains an invalid header");
    return kErrBadMenu;
  };
  if (!in.ok() || !(extended || (version == 0 && offset == 0))) return fail();
  if (extended) {
    site_->RequireExtendedFormat();
    in.U32();  // the menu's help ID, not kept
    if (!in.ok()) return fail();
  }
  NamesList names(namesBlock);
  MenuReader reader{in, site_->Is32Bit(), extended, names};
  // An empty menu bar is the header alone.
  if (!in.atEnd() && !reader.Level(bar_.get(), 1)) return fail();
  return 0;
}

bool CMenuEditorDoc::WriteMenu(std::vector<uint8_t>& data, bool is32, bool extended) {
  data.clear();
  pf::ByteWriter out(data);
  if (extended) {
    out.U16(1);
    out.U16(4);
    out.U32(0);
  } else {
    out.U16(0);
    out.U16(0);
  }
  MenuWriter writer{out, is32, extended};
  writer.Level(*bar_);
  if (writer.empty) {
    // Our reader reads at least one record for every level, so an empty popup would come back as
    // another menu: refuse rather than write it.
    site_->ShowMessage(0, "The popup menu \"" + writer.empty->text +
                              "\" has no items, and a menu resource cannot hold an empty popup. Add an item to it or "
                              "delete it, then save again.");
    // A refused menu leaves no bytes behind, so a caller cannot mistake the part already written
    // for a resource.
    data.clear();
    return false;
  }
  return true;
}

std::string CMenuEditorDoc::WriteMenuScript(bool extended) const {
  std::string out = site_->GetResourceName() + (extended ? "\tMENUEX " : "\tMENU ") + site_->GetMemoryFlagsText() +
                    "\r\nBEGIN\r\n";
  ScriptLevel(*bar_, extended, 1, out);
  return out + "END\r\n";
}

}  // namespace tables

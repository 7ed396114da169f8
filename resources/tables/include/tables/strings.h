// The string table editor's model: the strings of one language in ID order, read from and written
// to the joined form the shell hands over, the STRINGTABLE statement, the editor's own stream and
// clipboard block, the document's commands with undo, and the interface the menu editor uses for
// command prompts.
#pragma once

#include <memory>
#include <optional>

#include "tables/common.h"

namespace tables {

// Strings of the editor's table and message IDs.
constexpr unsigned kMsgStringNotFound = 2602, kMsgStringIdNotUnique = 2609;
enum : unsigned { kCmdNewString = 47000, kCmdDeleteString = 47001, kCmdFindString = 47002, kCmdFindAgain = 47003 };
// Update hints to the views.
enum : int {
  kHintAll = 0,
  kHintChanged = 99,
  kHintAnchor = 100,
  kHintInserted = 101,
  kHintRemoved = 102,
  kHintCurrent = 103,
  kHintMovedToEnd = 104,
  kHintMovedBeforeAnchor = 105,
};

struct CStringItem {
  ResourceId id;
  std::string text;  // raw: real control characters, no quoting
  uint16_t value() const { return static_cast<uint16_t>(id.value); }
};

// What other editors ask of an open string table (the menu editor's prompts).
class RE_IStringTableDoc {
 public:
  virtual ~RE_IStringTableDoc() = default;
  // The escaped text of the first string with the value; empty when there is none.
  virtual std::string GetString(uint16_t value) = 0;
  // Sets (raw text), removes (empty text) or adds the string of the ID; no undo step.
  virtual void SetString(const ResourceId& id, const std::string& text) = 0;
};

class CStringDoc : public RE_IEditorDocument, public RE_IStringTableDoc {
 public:
  explicit CStringDoc(RE_IResourceItemSite* site, RE_IPropertyWindow* window = nullptr);

  // RE_IEditorDocument
  int InitNewResource() override;
  int LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>& names) override;
  int SaveToFile(std::vector<uint8_t>& data) override;
  int WriteScript(std::string& text) override;
  int SaveState(std::vector<uint8_t>& data) override;
  int LoadState(const std::vector<uint8_t>& data) override;
  int OnCommand(unsigned id) override;
  int SelectElement(int index) override;
  std::string Dump() override;
  // "text TEXT" (as typed: escapes are read), "id ID" (NAME=VALUE, or a value), "find TEXT" and
  // "findcase TEXT" (the Find dialog's OK without and with Match Case).
  int Edit(const std::string& request) override;
  void* QueryInterface(const char* iid) override;

  // RE_IStringTableDoc
  std::string GetString(uint16_t value) override;
  void SetString(const ResourceId& id, const std::string& text) override;

  // Document operations.
  void NewString();
  void DeleteCurrent(const std::string& description);
  // A string dropped from a view (its clipboard block): inserted in ID order as current, its value
  // made free as for Paste, with no undo step; false for a block that does not read.
  bool DropString(const std::vector<uint8_t>& block);
  // The current string after it was moved out to another view: removed with no undo step.
  void RemoveDraggedString();
  bool SetItemText(const std::string& raw);
  // Refused with message 2609 when another string has the value.
  bool SetResourceID(const ResourceId& id);
  bool IsIDUnique(uint16_t value, const CStringItem* except) const;
  // Searches from the current string (Find Again steps past it when it matches); false and
  // message 2602 when nothing matches.
  bool FindNext(bool again);
  const std::string& findText() const { return findText_; }
  bool matchCase() const { return matchCase_; }
  void SetFind(const std::string& text, bool matchCase) {
    findText_ = text;
    matchCase_ = matchCase;
  }

  const std::vector<std::unique_ptr<CStringItem>>& strings() const { return list_; }
  CStringItem* current() const { return current_; }
  int CurrentIndex() const;
  UndoStack& undo() { return undo_; }
  bool modified() const { return modified_; }
  // The hints sent to the views since the last call, with the index of the string concerned.
  std::vector<std::pair<int, int>> TakeHints() { return std::exchange(hints_, {}); }
  void UpdateProperties();

 private:
  size_t InsertSorted(std::unique_ptr<CStringItem> item);
  std::unique_ptr<CStringItem> RemoveAt(size_t index);
  void Resort(CStringItem* item);
  void Hint(int hint, const CStringItem* item);
  void Message(unsigned id, const std::string& text) { site_->ShowMessage(id, text); }
  void CopyCurrent();
  int Paste();
  ResourceId FreeIdInGroup(const ResourceId& id) const;
  void RecordCreateOrDelete(bool create, const std::string& description);

  RE_IResourceItemSite* site_;
  RE_IPropertyWindow* window_;
  std::vector<std::unique_ptr<CStringItem>> list_;
  CStringItem* current_ = nullptr;
  std::string findText_;
  bool matchCase_ = true;
  bool modified_ = false;
  UndoStack undo_;
  std::vector<std::pair<int, int>> hints_;
};

// The clipboard block of one string: ID record, u32 length, the text.
std::vector<uint8_t> StringClipboardBlock(const CStringItem& item);
bool ReadStringClipboardBlock(const std::vector<uint8_t>& block, CStringItem& item);

extern const char kStringClipboardFormat[];
extern const char kStringEditorClsid[], kIID_RE_IStringTableDoc[];

}  // namespace tables

// The accelerator editor's model: entries binding a key with modifiers to a command, the key texts
// and the virtual-key names, the binary ACCELERATORS resource in its 32-bit and 16-bit layouts,
// the script statement, the editor's own stream and clipboard block, the capture loop's rules,
// the document's commands with undo, and the interface the menu editor uses for command keys.
#pragma once

#include <memory>
#include <optional>

#include "tables/common.h"

namespace tables {

// Accelerator flags.
enum : uint8_t { kVirtKey = 0x01, kNoInvert = 0x02, kShift = 0x04, kControl = 0x08, kAlt = 0x10, kLastEntry = 0x80 };
enum : unsigned { kCmdNewEntry = 50000, kCmdDeleteEntry = 50001 };
// Messages of the property page.
constexpr unsigned kMsgNoKeyName = 3212, kMsgBadAsciiKey = 3213, kMsgBadVirtualKey = 3214;
// Update hints to the views.
enum : int { kHintEntryChanged = 333, kHintEntryInserted = 334, kHintEntryRemoved = 335, kHintEntryCurrent = 336 };

struct VirtualKey {
  uint32_t code;
  const char* name;
};
extern const VirtualKey kVirtualKeys[66];

// "\"A\"" for a digit or capital letter, the table's name, else the decimal code.
std::string VirtualKeyName(uint32_t code);
// The table's names in any case, "\"A\"" (a digit or capital letter), or a decimal number that is
// not 0 unless written with a leading 0.
bool ParseVirtualKeyName(const std::string& text, uint32_t& code);
bool IsVirtualKeyCode(uint32_t code);

class CAccelDoc;

struct CAccelItem {
  ResourceId id;
  uint8_t flags = kVirtKey | kNoInvert | kControl;
  uint32_t key = 1;
  CAccelDoc* doc = nullptr;

  bool IsVirtual() const { return flags & kVirtKey; }
  std::string FormatKey() const;      // the Key field: a virtual key's name, "^C" or the character
  std::string FormatKeyText() const;  // lists: "Shift+Ctrl+VK_F1" for virtual keys
};

// One message the key-capture window sees, and what the capture loop makes of it.
enum class CaptureEvent { KeyDown, SysKeyDown, Char, ButtonDown };
struct CaptureOutcome {
  enum What { Continue, Cancel, Captured } what = Continue;
  uint32_t key = 0;
  uint8_t flags = 0;
};
// `code`: the virtual-key code of a key message or the character of a character message; the
// modifier states of the moment and the message's Alt bit (bit 29).
CaptureOutcome KeyCaptureStep(CaptureEvent event, uint32_t code, bool ctrl, bool shift, bool altBit);
// A key press sequence in words ("Ctrl+Shift+VK_F5", "a", ",", "Esc", "click") as the messages
// the capture window would see, run through the loop.
CaptureOutcome CaptureKeys(const std::string& keys);

// What other editors ask of an open accelerator table (the menu editor's keys).
class RE_IAccelTableDoc {
 public:
  virtual ~RE_IAccelTableDoc() = default;
  // The display key text of the first entry for the command; false when there is none.
  virtual bool GetKeyText(uint16_t command, std::string& text) = 0;
  // A key the capture window captured for the command: the command's entry changes ("Set key")
  // or a new one is appended ("New entry").
  virtual void SetCapturedKey(const ResourceId& id, uint32_t key, uint8_t flags) = 0;
  virtual void RemoveKey(uint16_t command) = 0;
};

class CAccelDoc : public RE_IEditorDocument, public RE_IAccelTableDoc {
 public:
  explicit CAccelDoc(RE_IResourceItemSite* site, RE_IPropertyWindow* window = nullptr);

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
  // The property page: "key TEXT" (the Key field), "ctrl", "shift", "alt", "noinvert" (the
  // modifier boxes), "ascii", "virtual" (the type buttons), "id ID", "nexttyped KEYS" (Next
  // Typed with the keys pressed); the menu editor's "capture VALUE KEYS" and "removekey VALUE".
  int Edit(const std::string& request) override;
  void* QueryInterface(const char* iid) override;

  // RE_IAccelTableDoc
  bool GetKeyText(uint16_t command, std::string& text) override;
  void SetCapturedKey(const ResourceId& id, uint32_t key, uint8_t flags) override;
  void RemoveKey(uint16_t command) override;

  // Document operations.
  CAccelItem* NewEntry();
  void AddEntry(const ResourceId& id, uint32_t key, uint8_t flags);
  void DeleteCurrent(const std::string& description);
  void RemoveEntry(CAccelItem* entry, bool quiet);
  // The Key field's text applied: false (with message 3212, 3213 or 3214) when refused.
  bool ApplyKeyText(const std::string& text);
  void SetKey(uint32_t key, uint8_t flags);  // with a "Set key" step
  void SetIDObject(CAccelItem* entry, const ResourceId& id);

  const std::vector<std::unique_ptr<CAccelItem>>& entries() const { return list_; }
  CAccelItem* current() const { return current_; }
  int CurrentIndex() const;
  UndoStack& undo() { return undo_; }
  std::vector<std::pair<int, int>> TakeHints() { return std::exchange(hints_, {}); }
  void UpdateProperties();
  std::string PropertyCaption() const;

 private:
  void RecordEntryStep(bool create, const std::string& description);
  void RecordSetKey();
  void Hint(int hint, const CAccelItem* item);
  void InsertAt(size_t position, std::unique_ptr<CAccelItem> item);
  int Paste();
  ResourceId FreeId(const ResourceId& id) const;
  bool ValueTaken(int value) const;

  RE_IResourceItemSite* site_;
  RE_IPropertyWindow* window_;
  std::vector<std::unique_ptr<CAccelItem>> list_;
  CAccelItem* current_ = nullptr;
  bool modified_ = false;
  UndoStack undo_;
  std::vector<std::pair<int, int>> hints_;
};

// The clipboard block of one entry: ID record, u32 key, u32 flags.
std::vector<uint8_t> AccelClipboardBlock(const CAccelItem& item);
bool ReadAccelClipboardBlock(const std::vector<uint8_t>& block, CAccelItem& item);

extern const char kAccelClipboardFormat[];
extern const char kAccelEditorClsid[], kIID_RE_IAccelTableDoc[];

}  // namespace tables

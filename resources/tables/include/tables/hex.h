// The hex editor's model: a resource's bytes, edited one byte (or one nibble) at a time in the hex
// view with undo, resized with undo, and written as the raw-data statement of the resource script.
#pragma once

#include "tables/common.h"

namespace tables {

constexpr uint32_t kMaxHexSize = 16u << 20;  // larger sizes are refused
// Update hints: 512 the caret moves to a byte (the offset passed), 513 the size changed.
enum : int { kHintCaretTo = 512, kHintResized = 513 };

class CHexEditorDoc : public RE_IEditorDocument {
 public:
  explicit CHexEditorDoc(RE_IResourceItemSite* site, RE_IPropertyWindow* window = nullptr);

  // RE_IEditorDocument
  int InitNewResource() override;
  int LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>& names) override;
  int SaveToFile(std::vector<uint8_t>& data) override;
  int WriteScript(std::string& text) override;
  int SaveState(std::vector<uint8_t>& data) override;
  int LoadState(const std::vector<uint8_t>& data) override;
  int OnCommand(unsigned id) override;
  int SelectElement(int index) override;  // the caret to byte N of the hex column
  std::string Dump() override;
  // The view's typing: "hex DIGITS" (hex column, a nibble each), "text CHARS" (text column, a byte
  // each), "caret N" (byte N, hex column), "caret text N"; the page: "size N".
  int Edit(const std::string& request) override;

  // Writes one byte with its undo step ("Data change").
  void ChangeByte(uint32_t offset, uint8_t value);
  // False (with a message) above the size limit; no step when the size stays.
  bool SetSize(uint32_t size);
  std::string WriteRawData() const;

  const std::vector<uint8_t>& data() const { return data_; }
  uint32_t caret() const { return caret_; }
  UndoStack& undo() { return undo_; }
  std::vector<std::pair<int, int>> TakeHints() { return std::exchange(hints_, {}); }
  void UpdateProperties();

 private:
  bool TypeHexDigit(char c);
  bool TypeChar(char c);

  RE_IResourceItemSite* site_;
  RE_IPropertyWindow* window_;
  std::vector<uint8_t> data_;
  uint32_t caret_ = 0;
  bool lowNibble_ = false, textColumn_ = false;
  UndoStack undo_;
  std::vector<std::pair<int, int>> hints_;
};

}  // namespace tables

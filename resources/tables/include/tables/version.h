// The version information editor's model: the fixed file information and the language blocks,
// the name tables, version numbers as text, the binary resource in its 16-bit and 32-bit node
// layouts, the VERSIONINFO statement, the editor's stream and block record, and the document with
// its commands and undo steps.
#pragma once

#include <array>
#include <memory>

#include "tables/common.h"

namespace tables {

constexpr unsigned kMsgBadVersion = 3536, kMsgBadVersionNumber = 3439;
constexpr int kErrBadVersion = static_cast<int>(0x80070000u);
enum : unsigned { kCmdNewBlock = 51000, kCmdDeleteBlock = 51001, kCmdShowProperties = 51004 };
// Hints: 1200 + field number for a row (the header row or a block's), 1301 inserted, 1302 removed.
enum : int { kHintRow = 1200, kHintBlockInserted = 1301, kHintBlockRemoved = 1302 };

// The 52 bytes of fixed file information as thirteen 32-bit fields.
enum FixedField { kSignature, kStrucVersion, kFileVersionMS, kFileVersionLS, kProductVersionMS, kProductVersionLS,
                  kFlagsMask, kFlags, kFileOS, kFileType, kFileSubtype, kFileDateMS, kFileDateLS };
using FixedInfo = std::array<uint32_t, 13>;
FixedInfo NewFixedInfo();

struct NameRow {
  uint32_t value;
  const char* display;
  const char* symbol;  // null for the language and character-set tables
};
struct NameTable {
  const NameRow* rows;
  size_t count;
  const NameRow* Find(uint32_t value) const;
};
extern const NameTable kOsNames, kTypeNames, kDriverSubtypes, kFontSubtypes, kFlagNames, kLanguageNames, kCharsetNames;

std::string FormatVersion(uint32_t high, uint32_t low);
bool ParseVersion(const std::string& text, uint32_t& high, uint32_t& low);
// Display form: names joined by ", "; script form: symbols joined by "|"; "0" for none.
std::string FormatFlags(uint32_t flags, bool script);
// The script symbols of OS, type and subtype (a value no row names is written as a number).
std::string OsSymbol(uint32_t os);
std::string TypeSymbol(uint32_t type);
std::string SubtypeSymbol(uint32_t type, uint32_t subtype);

struct TextMember {
  const char* key;
  int field;
  const char* label;
  const char* description;
  bool writtenWhenEmpty;
};
extern const TextMember kTextMembers[12];

struct CVarInfoBlock {
  uint16_t language = 0x0409, codePage = 1252;
  std::array<std::string, 12> texts;

  std::string Key() const;  // "%04X%04X"
  bool AssignByKey(const std::string& key, const std::string& text);  // without case
  void Serialize(pf::ByteWriter& out) const;
  bool Serialize(pf::ByteReader& in);
};
// The index of a member by key (exact spelling or any case); -1 for none.
int MemberByKey(const std::string& key);

class CVersionDoc : public RE_IEditorDocument {
 public:
  explicit CVersionDoc(RE_IResourceItemSite* site, RE_IPropertyWindow* window = nullptr);

  // RE_IEditorDocument
  int InitNewResource() override;
  int LoadFromFile(const std::vector<uint8_t>& data, const std::vector<uint8_t>& names) override;
  int SaveToFile(std::vector<uint8_t>& data) override;
  int WriteScript(std::string& text) override;
  int SaveState(std::vector<uint8_t>& data) override;
  int LoadState(const std::vector<uint8_t>& data) override;
  int OnCommand(unsigned id) override;
  // Rows: 0 the header row (the fixed file information), then the blocks.
  int SelectElement(int index) override;
  std::string Dump() override;
  // The in-place editor: "fileversion TEXT", "productversion TEXT", "value KEY TEXT" (the current
  // block's text, raw); the pages: "os N", "type N", "subtype N", "flag NAME" (debug, prerelease,
  // patched, private, special: flips it), "language N", "codepage N".
  int Edit(const std::string& request) override;

  // The forms.
  bool ReadResource(const std::vector<uint8_t>& data, bool is32);
  bool WriteResource(std::vector<uint8_t>& data, bool is32) const;
  std::string WriteVersionScript() const;

  // Setters with their undo steps.
  void SetFileVersion(uint32_t high, uint32_t low);
  void SetProductVersion(uint32_t high, uint32_t low);
  void SetHeaderWord(FixedField field, uint32_t value, const std::string& description);
  void SetFileFlags(uint32_t set, uint32_t clear);
  void SetText(CVarInfoBlock* block, int member, const std::string& text);
  void SetLanguage(CVarInfoBlock* block, uint16_t value);
  void SetCodePage(CVarInfoBlock* block, uint16_t value);
  CVarInfoBlock* AddBlock();
  void DeleteCurrentBlock(const std::string& description);
  // A block dropped from a view (its block record): appended as current with a "Drop create"
  // step; false for a record that does not read.
  bool DropCreate(const std::vector<uint8_t>& record);

  const FixedInfo& fixed() const { return fixed_; }
  const std::vector<std::unique_ptr<CVarInfoBlock>>& blocks() const { return blocks_; }
  CVarInfoBlock* current() const { return current_; }
  int IndexOf(const CVarInfoBlock* block) const;  // 1-based; 0 for none (the header row)
  UndoStack& undo() { return undo_; }
  std::vector<std::pair<int, int>> TakeHints() { return std::exchange(hints_, {}); }
  void UpdateProperties();

 private:
  void Hint(int hint, const CVarInfoBlock* block) { hints_.push_back({hint, IndexOf(block)}); }
  void RecordBlock(const std::string& description, bool created);
  void SetVersionPair(FixedField highField, uint32_t high, uint32_t low, const std::string& description, int hint);
  void SetBlockWord(CVarInfoBlock* block, uint16_t CVarInfoBlock::*word, uint16_t value, const std::string& description);
  void InsertBlockAt(size_t position, std::unique_ptr<CVarInfoBlock> block);
  void RemoveBlock(CVarInfoBlock* block);
  bool AppendBlock(const std::vector<uint8_t>& record, const std::string& description);
  int Fail();

  RE_IResourceItemSite* site_;
  RE_IPropertyWindow* window_;
  FixedInfo fixed_ = NewFixedInfo();
  std::vector<std::unique_ptr<CVarInfoBlock>> blocks_;
  CVarInfoBlock* current_ = nullptr;
  UndoStack undo_;
  std::vector<std::pair<int, int>> hints_;
};

extern const char kVersionClipboardFormat[];

}  // namespace tables

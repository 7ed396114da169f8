// The dialog editor's model: control kinds (templates), the records of the dialog resource's
// binary forms, data blocks, ID values, dialog elements and their list.
#pragma once

#include <pf/bytes.h>
#include <sundries/nameord.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "paneler/styles.h"
#include "reediting/resid.h"

namespace paneler {

// Window and dialog style bits the model itself acts on.
constexpr uint32_t kWsChild = 0x40000000, kWsPopup = 0x80000000, kWsVisible = 0x10000000,
                   kWsDisabled = 0x08000000, kWsBorder = 0x00800000, kWsDlgFrame = 0x00400000,
                   kWsTabStop = 0x00010000, kWsGroup = 0x00020000;
constexpr uint32_t kDsSetFont = 0x40, kDsModalFrame = 0x80, kDs3DLook = 0x04, kDsSysModal = 0x02;
constexpr uint32_t kWsExDlgModalFrame = 0x1;
constexpr uint32_t kDlgInitMagic = 0x73915461;
constexpr int kFirstTool = 13001;
constexpr int kToolCount = 21;  // the selection tool and the 20 standard and common kinds

// A byte block: a control's creation data or its initialisation records, each record
// {message u32, length u32, bytes} back to back.
class DataBlock {
 public:
  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  size_t GetSize() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  void AppendRecord(uint32_t key, const void* data, uint32_t length);
  struct Record {
    uint32_t key;
    const uint8_t* data;
    uint32_t length;
  };
  // The records in order; false when the block is not a well-formed record sequence.
  bool Records(std::vector<Record>& out) const;

 private:
  std::vector<uint8_t> bytes_;
};

using reedit::ResourceId;

// One control as the binary forms hold it.
struct ControlRecord {
  uint32_t style = 0, exStyle = 0, helpId = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  uint16_t id = 0;
  uint8_t classByte = 0;  // 0x80-0x85, or 0 when the class is a name
  std::string className;
  bool textIsOrdinal = false;
  std::string text;
  int textOrdinal = -1;
  std::vector<uint8_t> creationData;
};

// The dialog header as the binary forms hold it.
struct DialogHeaderRecord {
  uint32_t helpId = 0, style = 0, exStyle = 0, count = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  uint16_t pointSize = 0, weight = 0;
  uint8_t italic = 0, charset = 0;
  std::string face;
  RU_CNameOrOrdinal className{-1};
  RU_CNameOrOrdinal menu{-1};
  bool extended = false;
};

enum class Kind {
  Dialog, Picture, StaticText, Edit, GroupBox, PushButton, CheckBox, RadioButton, ListBox, ComboBox,
  VScrollBar, HScrollBar, Animate, TabControl, TreeView, ListView, HotKey, TrackBar, Progress, UpDown,
  UserControl, CustomControl
};

// What a custom-control library says of its controls: the information record of the
// custom-control interface in its 32-bit unpadded form (version, type count, a 20-byte class name,
// a 94-byte title, 10 reserved bytes, then 38 bytes a type: type, width, height and style as
// DWORDs and a 22-byte description).
struct CustomControlType {
  uint32_t type = 0, cx = 0, cy = 0, style = 0;
  std::string description;
};
struct CustomControlInfo {
  uint32_t version = 0;
  std::string className, title;
  std::vector<CustomControlType> types;
};
constexpr size_t kCtlInfoHeaderSize = 132, kCtlTypeSize = 38, kMaxCtlTypes = 12;
// False when the record is shorter than its types or holds none or more than 12.
bool ReadCustomControlInfo(const uint8_t* data, size_t size, CustomControlInfo& info);
std::vector<uint8_t> WriteCustomControlInfo(const CustomControlInfo& info);
// The style record a library's style function edits: x, y, width, height (dialog units), ID and
// style as DWORDs, a 20-byte class name and a 94-byte title; 138 bytes.
struct CustomControlStyle {
  uint32_t x = 0, y = 0, cx = 0, cy = 0, id = 0, style = 0;
  std::string className, title;
};
constexpr size_t kCtlStyleSize = 138;
std::vector<uint8_t> WriteCustomControlStyle(const CustomControlStyle& style);
bool ReadCustomControlStyle(const uint8_t* data, size_t size, CustomControlStyle& style);

// The defaults of one kind of control.
struct ControlKindInfo {
  const char* idSymbol;   // default ID symbol
  int idValue;            // -1: the symbol's fixed value; 0: a new unique value
  const char* kindName;
  const char* className;  // window class
  uint32_t style;         // default style, without WS_CHILD
  const char* text;       // default text, "" for none
  int cx, cy;
  bool inPixels;
};

// One header or control record in the binary forms: 32-bit (standard or extended) or 16-bit. The
// control records of the 32-bit forms start at multiples of 4 from the start of the reader's or
// writer's block. Header modes: 0 the resource, 1 a test run (a top-level popup), 2 a preview (a
// child at 10, 10); 1 and 2 write no menu and no class. Reads fail (false) when the block ends.
bool ReadDialogHeader(pf::ByteReader& in, bool is32, DialogHeaderRecord& h);
void WriteDialogHeader(pf::ByteWriter& out, bool is32, const DialogHeaderRecord& h, int mode);
bool ReadControlRecord(pf::ByteReader& in, bool is32, bool extended, ControlRecord& r);
void WriteControlRecord(pf::ByteWriter& out, bool is32, bool extended, const ControlRecord& r);

class CDialogItem;

// The kind-specific knowledge of one kind of element, shared by all documents.
class CControlTemplate {
 public:
  CControlTemplate(Kind kind, uint8_t classByte, const ControlKindInfo* info, const StyleTableEntry* table,
                   bool usesCommonStyles);
  // A kind of a custom-control library: its class and title, the size and style of its current
  // control type (the first).
  explicit CControlTemplate(const CustomControlInfo& library);
  ~CControlTemplate();
  CControlTemplate(const CControlTemplate&) = delete;
  CControlTemplate& operator=(const CControlTemplate&) = delete;
  // A custom control's library record and current type; SelectType takes a type number of the
  // library (false for one it lacks).
  const CustomControlInfo* customInfo() const;
  int currentType() const;
  bool SelectType(int type);
  Kind kind() const { return kind_; }
  uint8_t classByte() const { return classByte_; }
  const ControlKindInfo* info() const { return info_; }
  const StyleTableEntry* table() const { return table_; }
  bool usesCommonStyles() const { return common_; }
  bool IsCommonKind() const { return kind_ >= Kind::Animate && kind_ <= Kind::UpDown; }

  // Size of a new control; the scroll bars take the system scroll-bar width or height.
  void GetDefaultSize(int& cx, int& cy, bool& inPixels) const;
  void GetCreateInfo(std::string& className, std::string& text, uint32_t& style) const;
  void GetDefaultID(std::string& symbol, int& value) const;
  std::string GetKindName() const;

  bool Matches(const ControlRecord& record) const;
  bool HasImageText(uint32_t style) const { return kind_ == Kind::Picture && (style & 0xF) == 3; }
  // The image ID named by a control record's text.
  ResourceId CreateImageID(const ControlRecord& record) const;

  // The record of an item as the binary forms write it.
  void WriteBinary(const CDialogItem& item, ControlRecord& record) const;
  // The item's statement of the resource script (the keyword or CONTROL line, no line end).
  std::string WriteScript(const CDialogItem& item) const;
  // The style field: the kind's table, then the common table.
  std::string StyleNames(uint32_t style) const { return paneler::StyleNames(style, table_, common_); }

 private:
  Kind kind_;
  uint8_t classByte_;
  const ControlKindInfo* info_;
  const StyleTableEntry* table_;
  bool common_;
  struct Custom;
  std::unique_ptr<Custom> custom_;
};

// The template table: index = palette tool id - 13001 (0, the selection tool, is empty).
const CControlTemplate* TemplateForTool(int tool);
int ToolOfTemplate(const CControlTemplate* t);  // -1 when not in the table
const CControlTemplate* DialogTemplate();
// The first template of tools 1 to 20 that matches the record, or none; with `customFirst` (a
// 16-bit target) the installed custom-control templates are asked before them.
const CControlTemplate* FindTemplate(const ControlRecord& record, bool customFirst = false);
// Custom-control templates, shared by every document: installed from tool 13022 on (at most 100;
// 0 when full); by tool, and the first whose class name is `className` (letter case ignored).
int InstallCustomTemplate(std::unique_ptr<CControlTemplate> t);
std::vector<CControlTemplate*> CustomTemplates();
CControlTemplate* CustomTemplateForTool(int tool);
const CControlTemplate* FindCustomTemplate(const std::string& className);

// A rectangle in dialog units.
struct DlgRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const DlgRect&) const = default;
};

class CDialogItemList;
class CDialogDoc;

// A property page of a kind: its caption (string id and text) and its dialog template.
struct PageInfo {
  int captionId;
  const char* caption;
  int templateId;
};
// The pages on which elements of a kind are edited, in the order they are shown.
std::vector<PageInfo> PagesOfKind(Kind kind);

// One element of the dialog: the dialog itself or a control.
class CDialogItem {
 public:
  explicit CDialogItem(const CControlTemplate* tmpl) : template_(tmpl) {}

  const CControlTemplate* GetTemplate() const { return template_; }
  void SetTemplate(const CControlTemplate* t) { template_ = t; }
  bool IsDialog() const { return template_ && template_->kind() == Kind::Dialog; }

  uint32_t GetStyle() const { return style_; }
  void SetStyle(uint32_t s) { style_ = s; }
  uint32_t GetExStyle() const { return exStyle_; }
  void SetExStyle(uint32_t s) { exStyle_ = s; }
  uint32_t GetHelpID() const { return helpId_; }
  void SetHelpID(uint32_t h) { helpId_ = h; }
  const std::string& GetText() const { return text_; }
  void SetText(std::string t) { text_ = std::move(t); }
  const std::string& GetClassName() const { return className_; }
  void SetClassName(std::string c) { className_ = std::move(c); }
  // The rectangle in dialog units (the live windows of the editing surface convert it).
  const DlgRect& GetRect() const { return rect_; }
  void SetRect(const DlgRect& r) { rect_ = r; }
  const ResourceId* GetID() const { return id_ ? &*id_ : nullptr; }
  void SetIDObject(std::optional<ResourceId> id) {
    if (!IsDialog()) id_ = std::move(id);
  }
  const ResourceId* GetImageID() const { return imageId_ ? &*imageId_ : nullptr; }
  void SetImageIDObject(std::optional<ResourceId> id) { imageId_ = std::move(id); }
  const DataBlock& InitData() const { return initData_; }
  DataBlock& InitData() { return initData_; }
  const DataBlock& CreationData() const { return creationData_; }
  DataBlock& CreationData() { return creationData_; }

  // Replaces the records of `message` by one record (none when data is null or size 0).
  void SetInitDataEntry(uint32_t message, const void* data, uint32_t size);
  // The first record of `message`; null when none.
  const uint8_t* GetInitDataEntry(uint32_t message, uint32_t& size) const;
  // The choices of a list or combo box as one text: each record of `message` up to its first
  // zero byte, then CR LF.
  std::string GetChoicesText(uint32_t message) const;
  // The choices from such a text: the records emptied, then one record of `message` per line
  // (split at CR, an LF after it skipped, a last line without CR taken when not empty), the line
  // and a terminating zero; an empty text leaves no records at all.
  void SetChoicesText(uint32_t message, const std::string& text);

  int tabIndex = 0, groupNumber = 0, positionInGroup = 0;
  bool selected = false;

  // The element as a property object: its list and document, the ID it shows (method 3), the
  // caption of the property window "Type (dialog ID)" (method 5), the ID kind of controls in
  // the ID dictionary (method 6: 4) and method 7's answer (1).
  CDialogItemList* GetList() const { return list_; }
  void SetList(CDialogItemList* list) { list_ = list; }
  std::string GetPropertyCaption() const;
  int GetIDKind() const { return 4; }
  int GetPropertyFlags() const { return 1; }

 private:
  const CControlTemplate* template_;
  CDialogItemList* list_ = nullptr;
  uint32_t style_ = 0, exStyle_ = 0, helpId_ = 0;
  std::string text_, className_;
  DlgRect rect_;
  std::optional<ResourceId> id_, imageId_;
  DataBlock initData_, creationData_;
};

// The elements of one dialog in resource order, the dialog element first.
class CDialogItemList {
 public:
  explicit CDialogItemList(CDialogDoc* document = nullptr) : document_(document) {}
  CDialogDoc* GetDocument() const { return document_; }
  size_t GetCount() const { return items_.size(); }
  CDialogItem* GetDialogItem() const { return dialog_; }
  // index -1: at the tail; otherwise after the element at position index - 2 (0-based).
  CDialogItem* InsertItem(std::unique_ptr<CDialogItem> item, int index = -1);
  void RemoveItem(CDialogItem* item);
  void SetDialogItem(CDialogItem* item) { dialog_ = item; }
  void Clear() {
    items_.clear();
    dialog_ = nullptr;
  }
  CDialogItem* FindByID(int value) const;
  // Moves an element to position `index` of the list (0-based, the dialog element's place
  // included), the others keeping their order.
  void MoveItem(CDialogItem* item, size_t index);
  size_t IndexOf(const CDialogItem* item) const;
  void RenumberTabOrder();
  const std::vector<std::unique_ptr<CDialogItem>>& items() const { return items_; }
  // The controls in order (the dialog element left out).
  std::vector<CDialogItem*> Controls() const;

 private:
  std::vector<std::unique_ptr<CDialogItem>> items_;
  CDialogItem* dialog_ = nullptr;
  CDialogDoc* document_;
};

}  // namespace paneler

// The control kinds: their defaults, how a control read from a resource is recognised, and the
// records and script statements each kind writes.
#include <pf/uiservices.h>
#include <pf/winuser.h>

#include <cstdio>
#include <cstring>

#include "paneler/model.h"
#include "paneler/script.h"

namespace paneler {

namespace {

// Maps palette tool numbers and controls read from a resource to shared templates, and turns an
// edited control back into a resource record. The built-in templates each pair a row of this table
// with a class byte and a style table; installed custom controls add templates of their own,
// numbered after them. On reading, FindTemplate asks the templates in order through Matches and
// takes the first that accepts the record; on writing, WriteBinary fills a record from the item.
// The custom-control structures are converted to and from fixed-width byte layouts by matching
// pairs of functions.
const ControlKindInfo kKindInfo[] = {
    {"IDC_STATIC", -1, "Picture", "Static", 0x00000007, "", 45, 45, false},
    {"IDC_STATIC", -1, "Text", "Static", 0x00020000, "Text", 40, 8, false},
    {"IDC_EDIT", 0, "Edit control", "Edit", 0x00810080, "", 45, 12, false},
    {"IDC_STATIC", -1, "Group box", "Button", 0x00000007, "Group box", 48, 40, false},
    {"IDC_BUTTON", 0, "Push button", "Button", 0x00010000, "Push button", 50, 14, false},
    {"IDC_CHECK", 0, "Check box", "Button", 0x00010003, "Check box", 60, 10, false},
    {"IDC_RADIO", 0, "Radio button", "Button", 0x00000009, "Radio button", 60, 10, false},
    {"IDC_LISTBOX", 0, "List box", "Listbox", 0x00A10103, "List box", 48, 40, false},
    {"IDC_COMBOBOX", 0, "Combo box", "Combobox", 0x00210102, "Combo box", 48, 40, false},
    {"IDC_SCROLLBAR", 0, "Scroll bar", "ScrollBar", 0x00000003, "Scroll bar", 0, 80, true},
    {"IDC_SCROLLBAR", 0, "Scroll bar", "ScrollBar", 0x00000002, "Scroll bar", 80, 0, true},
    {"IDC_ANIMATE", 0, "Animate", "SysAnimate32", 0x00800000, "Animate", 45, 45, true},
    {"IDC_TABCONTROL", 0, "Tab Control", "SysTabControl32", 0, "Tab Control", 45, 12, true},
    {"IDC_TREEVIEW", 0, "Tree View", "SysTreeView32", 0x00800000, "Tree View", 48, 40, true},
    {"IDC_LISTVIEW", 0, "List View", "SysListView32", 0x00800000, "List View", 48, 40, true},
    {"IDC_HOTKEY", 0, "Hotkey", "msctls_hotkey32", 0, "Hotkey", 45, 12, true},
    {"IDC_TRACKBAR", 0, "Track Bar", "msctls_trackbar32", 0, "Track Bar", 45, 12, true},
    {"IDC_PROGRESS", 0, "Progress Gauge", "msctls_progress32", 0, "Progress Gauge", 45, 12, true},
    {"IDC_UPDOWN", 0, "Up/Down", "msctls_updown32", 0, "Up/Down", 10, 10, true},
    {"IDC_USER", 0, "User Control", "ClassName", 0x00010000, "User Control", 50, 14, false},
};

// Holds the built-in templates in one object so that their addresses stay fixed; ToolOfTemplate
// recognises a template by its address. The dialog's template has no ControlKindInfo, which is why
// the getters test info_ for null.
struct TemplateTable {
  CControlTemplate dialog{Kind::Dialog, 0, nullptr, kDialogStyles, false};
  // Position matters: entry i uses row i of kKindInfo and answers to tool kFirstTool + 1 + i, so
  // the two lists and the tool numbers change together. The user control must stay last, because
  // it matches any named class and would hide the kinds after it. Class byte 0 marks a kind known
  // by its class name.
  CControlTemplate kinds[20] = {
      {Kind::Picture, 0x82, &kKindInfo[0], kPictureStyles, true},
      {Kind::StaticText, 0x82, &kKindInfo[1], kStaticStyles, true},
      {Kind::Edit, 0x81, &kKindInfo[2], kEditStyles, true},
      {Kind::GroupBox, 0x80, &kKindInfo[3], kGroupBoxStyles, true},
      {Kind::PushButton, 0x80, &kKindInfo[4], kPushButtonStyles, true},
      {Kind::CheckBox, 0x80, &kKindInfo[5], kCheckBoxStyles, true},
      {Kind::RadioButton, 0x80, &kKindInfo[6], kRadioButtonStyles, true},
      {Kind::ListBox, 0x83, &kKindInfo[7], kListBoxStyles, true},
      {Kind::ComboBox, 0x85, &kKindInfo[8], kComboBoxStyles, true},
      {Kind::VScrollBar, 0x84, &kKindInfo[9], kVScrollStyles, true},
      {Kind::HScrollBar, 0x84, &kKindInfo[10], kHScrollStyles, true},
      {Kind::Animate, 0, &kKindInfo[11], kAnimateStyles, true},
      {Kind::TabControl, 0, &kKindInfo[12], kTabControlStyles, true},
      {Kind::TreeView, 0, &kKindInfo[13], kTreeViewStyles, true},
      {Kind::ListView, 0, &kKindInfo[14], kListViewStyles, true},
      {Kind::HotKey, 0, &kKindInfo[15], kHotKeyStyles, true},
      {Kind::TrackBar, 0, &kKindInfo[16], kTrackBarStyles, true},
      {Kind::Progress, 0, &kKindInfo[17], kProgressStyles, true},
      {Kind::UpDown, 0, &kKindInfo[18], kUpDownStyles, true},
      {Kind::UserControl, 0, &kKindInfo[19], kUserStyles, true},
  };
};

const TemplateTable& Table() {
  static const TemplateTable table;
  return table;
}

// Folds only the ASCII letters, independent of the locale; other bytes must be equal.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool OneOf(uint32_t v, std::initializer_list<uint32_t> list) {
  for (uint32_t x : list)
    if (v == x) return true;
  return false;
}

}  // namespace

CControlTemplate::CControlTemplate(Kind kind, uint8_t classByte, const ControlKindInfo* info,
                                   const StyleTableEntry* table, bool usesCommonStyles)
    : kind_(kind), classByte_(classByte), info_(info), table_(table), common_(usesCommonStyles) {}

// A custom control's defaults follow its library and its current type.
struct CControlTemplate::Custom {
  CustomControlInfo library;
  int current = 0;
  ControlKindInfo info{"IDD_CUSTOM", 0, "Custom Control", "", 0, "", 0, 0, false};
  // Must run again whenever library or current changes: info borrows the character pointers of the
  // library's strings and copies the type's numbers. It needs current to be a valid index into
  // types.
  void Follow() {
    const CustomControlType& t = library.types[static_cast<size_t>(current)];
    info.className = library.className.c_str();
    info.text = library.title.c_str();
    // The child bit is left out of the stored default because GetCreateInfo adds it for every
    // kind.
    info.style = t.style & ~kWsChild;
    info.cx = static_cast<int>(t.cx);
    info.cy = static_cast<int>(t.cy);
  }
};

// Custom sits on the heap, so info_ and the string pointers inside it stay valid as long as the
// template lives.
CControlTemplate::CControlTemplate(const CustomControlInfo& library)
    : kind_(Kind::CustomControl), classByte_(0), info_(nullptr), table_(kCustomStyles), common_(true),
      custom_(std::make_unique<Custom>()) {
  custom_->library = library;
  // A library without types gets one zeroed type, so that index 0 exists for Follow.
  if (custom_->library.types.empty()) custom_->library.types.push_back({});
  custom_->Follow();
  info_ = &custom_->info;
}

CControlTemplate::~CControlTemplate() = default;

const CustomControlInfo* CControlTemplate::customInfo() const { return custom_ ? &custom_->library : nullptr; }
int CControlTemplate::currentType() const { return custom_ ? custom_->current : 0; }

// Answers false for a built-in template or a number out of range and keeps the current type. On
// success the default size and style change for everyone who uses this template.
bool CControlTemplate::SelectType(int type) {
  if (!custom_ || type < 0 || static_cast<size_t>(type) >= custom_->library.types.size()) return false;
  custom_->current = type;
  custom_->Follow();
  return true;
}

namespace {

// Stops at the first zero byte or after n bytes, so a field filled to its end without a terminator
// is still read within bounds.
std::string FixedText(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n)); }

// Writes exactly n bytes, padded with zeros. The last is always zero, so a 20-byte field keeps at
// most 19 characters and longer text is cut.
void PutFixed(pf::ByteWriter& out, const std::string& text, size_t n) {
  for (size_t i = 0; i < n; ++i) out.U8(i + 1 < n && i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

}  // namespace

// Expects two 32-bit numbers, 124 bytes of header fields, then 38 bytes per type (four numbers and
// a 22-byte description); two types take 132 + 76 = 208 bytes. The result is cleared first and
// filled as reading goes on, so after false it may hold a partial list.
bool ReadCustomControlInfo(const uint8_t* data, size_t size, CustomControlInfo& info) {
  pf::ByteReader in(data, size);
  info = {};
  info.version = in.U32();
  const uint32_t count = in.U32();
  // The 124 bytes are the name, title and reserved fields (20 + 94 + 10), checked here because
  // FixedText looks at the raw bytes without asking the reader.
  if (!in.Has(124) || count == 0 || count > kMaxCtlTypes) return false;
  info.className = FixedText(in.current(), 20);
  in.Skip(20);
  info.title = FixedText(in.current(), 94);
  // The ten bytes after the title are not kept; WriteCustomControlInfo puts zeros there.
  in.Skip(94 + 10);
  for (uint32_t i = 0; i < count; ++i) {
    CustomControlType t;
    t.type = in.U32();
    t.cx = in.U32();
    t.cy = in.U32();
    t.style = in.U32();
    if (!in.Has(22)) return false;
    t.description = FixedText(in.current(), 22);
    in.Skip(22);
    info.types.push_back(t);
  }
  return in.ok();
}

// Mirrors the field order and widths of ReadCustomControlInfo. The count is not limited here, but
// the reader refuses a list that is empty or longer than kMaxCtlTypes.
std::vector<uint8_t> WriteCustomControlInfo(const CustomControlInfo& info) {
  std::vector<uint8_t> bytes;
  pf::ByteWriter out(bytes);
  out.U32(info.version);
  out.U32(static_cast<uint32_t>(info.types.size()));
  PutFixed(out, info.className, 20);
  PutFixed(out, info.title, 94);
  PutFixed(out, "", 10);
  for (const CustomControlType& t : info.types) {
    for (uint32_t v : {t.type, t.cx, t.cy, t.style}) out.U32(v);
    PutFixed(out, t.description, 22);
  }
  return bytes;
}

// Gives 138 bytes: six 32-bit numbers, then the 20-byte class name and the 94-byte title.
// ReadCustomControlStyle takes the fields in the same order, so the two change together.
std::vector<uint8_t> WriteCustomControlStyle(const CustomControlStyle& style) {
  std::vector<uint8_t> bytes;
  pf::ByteWriter out(bytes);
  for (uint32_t v : {style.x, style.y, style.cx, style.cy, style.id, style.style}) out.U32(v);
  PutFixed(out, style.className, 20);
  PutFixed(out, style.title, 94);
  return bytes;
}

bool ReadCustomControlStyle(const uint8_t* data, size_t size, CustomControlStyle& style) {
  // Input that is too short is refused before the caller's style is touched.
  if (size < kCtlStyleSize) return false;
  pf::ByteReader in(data, size);
  style.x = in.U32();
  style.y = in.U32();
  style.cx = in.U32();
  style.cy = in.U32();
  style.id = in.U32();
  style.style = in.U32();
  style.className = FixedText(in.current(), 20);
  in.Skip(20);
  style.title = FixedText(in.current(), 94);
  return in.Skip(94);
}

void CControlTemplate::GetDefaultSize(int& cx, int& cy, bool& inPixels) const {
  cx = info_ ? info_->cx : 0;
  cy = info_ ? info_->cy : 0;
  inPixels = info_ && info_->inPixels;
  // The table leaves a scroll bar's thickness at 0 because it depends on the system; the metric is
  // in pixels, as are these two rows. A vertical bar becomes the system width by 80.
  if (kind_ == Kind::VScrollBar) cx = GetSystemMetrics(SM_CXVSCROLL);
  if (kind_ == Kind::HScrollBar) cy = GetSystemMetrics(SM_CYHSCROLL);
}

void CControlTemplate::GetCreateInfo(std::string& className, std::string& text, uint32_t& style) const {
  className = info_ ? info_->className : "";
  text = info_ ? info_->text : "";
  style = (info_ ? info_->style : 0) | kWsChild;
}

void CControlTemplate::GetDefaultID(std::string& symbol, int& value) const {
  symbol = info_ ? info_->idSymbol : "";
  value = info_ ? info_->idValue : 0;
}

std::string CControlTemplate::GetKindName() const { return info_ ? info_->kindName : "Dialog"; }

// Decides by class byte and the low four style bits, or by class name. Some button and static
// types belong to no kind: class byte 0x80 with type 8 matches nothing.
bool CControlTemplate::Matches(const ControlRecord& r) const {
  uint32_t type = r.style & 0xF;
  // A class name overrides the class byte, so a record with a name never matches the kinds tested
  // by byte.
  uint8_t cb = r.className.empty() ? r.classByte : 0;
  switch (kind_) {
    case Kind::Dialog: return false;
    case Kind::Picture: return cb == 0x82 && type >= 3 && type <= 9;
    case Kind::StaticText: return cb == 0x82 && OneOf(type, {0, 1, 2, 0xB, 0xC});
    case Kind::Edit: return cb == 0x81;
    case Kind::GroupBox: return cb == 0x80 && type == 7;
    case Kind::PushButton: return cb == 0x80 && OneOf(type, {0, 1, 0xB});
    case Kind::CheckBox: return cb == 0x80 && OneOf(type, {2, 3, 5, 6});
    case Kind::RadioButton: return cb == 0x80 && OneOf(type, {4, 9});
    case Kind::ListBox: return cb == 0x83;
    case Kind::ComboBox: return cb == 0x85;
    case Kind::VScrollBar: return cb == 0x84 && (r.style & 1);
    case Kind::HScrollBar: return cb == 0x84 && !(r.style & 1);
    // Accepts any named class, so the outcome depends on this kind being asked after the more
    // specific ones.
    case Kind::UserControl: return !r.className.empty();
    case Kind::CustomControl: return !r.className.empty() && EqualNoCase(r.className, custom_->library.className);
    default: return !r.className.empty() && EqualNoCase(r.className, info_->className);
  }
}

// Number -1 stands for no image; WriteBinary writes a negative number back as empty text.
ResourceId CControlTemplate::CreateImageID(const ControlRecord& r) const {
  if (r.textIsOrdinal) return ResourceId::Number(r.textOrdinal);
  if (r.text.empty()) return ResourceId::Number(-1);
  return ResourceId::String(r.text);
}

// Sets the identity, geometry, text and creation data of the record, clearing the text fields
// first so that nothing remains from earlier use of it.
void CControlTemplate::WriteBinary(const CDialogItem& item, ControlRecord& r) const {
  r.style = item.GetStyle();
  r.exStyle = item.GetExStyle();
  r.helpId = item.GetHelpID();
  const DlgRect& rc = item.GetRect();
  r.x = rc.left;
  r.y = rc.top;
  r.cx = rc.width();
  r.cy = rc.height();
  // The record's ID has 16 bits: -1 becomes 65535, and an item without an ID gets 0.
  r.id = static_cast<uint16_t>(item.GetID() ? item.GetID()->value : 0);
  r.classByte = classByte_;
  r.className = classByte_ ? std::string() : item.GetClassName();
  r.textIsOrdinal = false;
  r.textOrdinal = -1;
  r.text.clear();
  // For these styles the text field carries the image's name or number, so the item's caption is
  // not written.
  if (HasImageText(item.GetStyle())) {
    const ResourceId* image = item.GetImageID();
    if (image && image->kind == 1) {
      r.text = image->name;
    } else if (image && image->value >= 0) {
      r.textIsOrdinal = true;
      r.textOrdinal = image->value;
    }
  } else {
    r.text = item.GetText();
  }
  r.creationData = item.CreationData().bytes();
}

namespace {

constexpr size_t kMaxCustomTemplates = 100;

// Owns the installed templates in order of installation, which fixes their tool numbers. Templates
// are only appended, so pointers handed out stay good while the list grows.
std::vector<std::unique_ptr<CControlTemplate>>& Installed() {
  static std::vector<std::unique_ptr<CControlTemplate>> templates;
  return templates;
}

}  // namespace

// Takes ownership. Answers the new tool number, or 0 when the template is null, of another kind or
// over the limit; a refused template is destroyed.
int InstallCustomTemplate(std::unique_ptr<CControlTemplate> t) {
  if (!t || t->kind() != Kind::CustomControl || Installed().size() >= kMaxCustomTemplates) return 0;
  Installed().push_back(std::move(t));
  // The size is taken after the append, so the first custom control gets kFirstTool + 21, just
  // behind the twenty built-in tools.
  return kFirstTool + 20 + static_cast<int>(Installed().size());
}

std::vector<CControlTemplate*> CustomTemplates() {
  std::vector<CControlTemplate*> out;
  for (const auto& t : Installed()) out.push_back(t.get());
  return out;
}

CControlTemplate* CustomTemplateForTool(int tool) {
  const int index = tool - kFirstTool - 21;
  if (index < 0 || static_cast<size_t>(index) >= Installed().size()) return nullptr;
  return Installed()[static_cast<size_t>(index)].get();
}

// When two libraries share a class name, the one installed first wins.
const CControlTemplate* FindCustomTemplate(const std::string& className) {
  for (const auto& t : Installed())
    if (EqualNoCase(className, t->customInfo()->className)) return t.get();
  return nullptr;
}

// Offset 0, the selection tool, has no template and gives null; 1 to 20 are the built-in kinds, so
// offset 1 is the picture; higher offsets go to the installed list.
const CControlTemplate* TemplateForTool(int tool) {
  int index = tool - kFirstTool;
  if (index > 20) return CustomTemplateForTool(tool);
  if (index < 1) return nullptr;
  return &Table().kinds[index - 1];
}

// The inverse of TemplateForTool. It compares addresses, not contents, so the dialog's template or
// null gives -1.
int ToolOfTemplate(const CControlTemplate* t) {
  for (int i = 0; i < 20; ++i)
    if (&Table().kinds[i] == t) return kFirstTool + 1 + i;
  for (size_t i = 0; i < Installed().size(); ++i)
    if (Installed()[i].get() == t) return kFirstTool + 21 + static_cast<int>(i);
  return -1;
}

const CControlTemplate* DialogTemplate() { return &Table().dialog; }

// With customFirst an installed control claims its class before the built-in kinds; without it, a
// class no built-in kind names comes out as a user control. Null means that no template accepts
// the record, which callers must handle.
const CControlTemplate* FindTemplate(const ControlRecord& record, bool customFirst) {
  if (customFirst)
    for (const auto& t : Installed())
      if (t->Matches(record)) return t.get();
  for (const CControlTemplate& t : Table().kinds)
    if (t.Matches(record)) return &t;
  return nullptr;
}

}  // namespace paneler

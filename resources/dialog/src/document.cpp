// The dialog document: creation, settings, grid snapping and the model's dump.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "paneler/document.h"
#include "paneler/script.h"
#include "paneler/transfer.h"

namespace paneler {

namespace {

// Holds the editing logic of one dialog resource on top of items_, the list that owns the dialog
// item and its controls. New controls come from AddControl, which ApplyWizardLayout and
// PlaceControl then adjust. Selection is a flag on each item, and the layout, clipboard, tab order
// and property window code start from it. LayoutMoves just proposes rectangles, while
// MoveInTabOrder and DeleteSelection change the list and then renumber it. The grid settings come
// from the site's profile and steer SnapPoint.
const char kSection[] = "DialogEditor";

// The kind's numeric value is the index, so the names must stay in the order of the kinds, and a
// new kind needs its name at the matching place. A null template gives "?".
const char* KindLabel(const CControlTemplate* t) {
  static const char* const names[] = {"dialog",   "picture",  "text",     "edit",     "groupbox", "pushbutton",
                                      "checkbox", "radio",    "listbox",  "combobox", "vscroll",  "hscroll",
                                      "animate",  "tab",      "treeview", "listview", "hotkey",   "trackbar",
                                      "progress", "updown",   "user"};
  return t ? names[static_cast<int>(t->kind())] : "?";
}

}  // namespace

// The site is used at once and must not be null, whereas the window may be: UpdateProperties
// checks it before use.
CDialogDoc::CDialogDoc(RE_IResourceItemSite* site, RE_IPropertyWindow* window) : site_(site), window_(window) {
  use3D = site_->GetProfileValue(kSection, "Use CTL3D", 1) != 0;
  gridX = site_->GetProfileValue(kSection, "Grid Step X", 4);
  gridY = site_->GetProfileValue(kSection, "Grid Step Y", 4);
  showGrid = site_->GetProfileValue(kSection, "Show Grid", 1) != 0;
  snapToGrid = site_->GetProfileValue(kSection, "Snap To Grid", 1) != 0;
  // SnapPoint takes remainders by these steps, so a stored 0 would divide by zero. SetGrid applies
  // the same lower limit.
  if (gridX < 1) gridX = 1;
  if (gridY < 1) gridY = 1;
}

void CDialogDoc::SetGrid(int x, int y, bool show, bool snap) {
  gridX = x < 1 ? 1 : x;
  gridY = y < 1 ? 1 : y;
  showGrid = show;
  snapToGrid = snap;
  // The corrected steps are written, not the arguments, so the profile holds what the document is
  // using.
  site_->WriteProfileValue(kSection, "Grid Step X", gridX);
  site_->WriteProfileValue(kSection, "Grid Step Y", gridY);
  site_->WriteProfileValue(kSection, "Show Grid", showGrid);
  site_->WriteProfileValue(kSection, "Snap To Grid", snapToGrid);
}

// The list takes ownership and hands back a plain pointer, which is valid until the item is
// removed or the list is cleared. SetDialogItem then marks this item as the one GetDialogItem
// returns.
CDialogItem* CDialogDoc::CreateDialogItem() {
  CDialogItem* item = items_.InsertItem(std::make_unique<CDialogItem>(DialogTemplate()));
  items_.SetDialogItem(item);
  return item;
}

// Builds the control completely from its template's defaults before the list takes it over, with
// its corner at 0,0. Callers set the position, and the ID where the default does not do. An
// unknown tool gives null and leaves the list unchanged.
CDialogItem* CDialogDoc::AddControl(int tool) {
  const CControlTemplate* t = TemplateForTool(tool);
  if (!t) return nullptr;
  auto item = std::make_unique<CDialogItem>(t);
  std::string cls, text, symbol;
  uint32_t style;
  int value, cx, cy;
  bool inPixels;
  t->GetCreateInfo(cls, text, style);
  t->GetDefaultID(symbol, value);
  t->GetDefaultSize(cx, cy, inPixels);
  item->SetClassName(cls);
  item->SetText(text);
  item->SetStyle(style | kWsVisible);
  item->SetRect({0, 0, cx, cy});
  item->SetIDObject(ResourceId::Symbol(symbol, value));
  CDialogItem* p = items_.InsertItem(std::move(item));
  items_.RenumberTabOrder();
  return p;
}

int CDialogDoc::InitNewResource() {
  // The old items must go first, because CreateDialogItem adds to the list without replacing
  // anything.
  items_.Clear();
  CDialogItem* dialog = CreateDialogItem();
  // A standard dialog: a modal popup with a title bar and a system menu in the editor's font.
  dialog->SetStyle(kWsPopup | 0x00C00000 | 0x00080000);
  dialog->SetExStyle(kWsExDlgModalFrame);
  dialog->SetRect({0, 0, 186, 95});
  dialog->SetText("Dialog");
  dialogX = dialogY = 10;
  dialogClass.clear();
  menuId.reset();
  charset = 0;
  pointSize = 8;
  face = "MS Sans Serif";
  weight = 700;
  italic = false;
  return 0;
}

// Works on the dialog that InitNewResource made: it resizes and renames it and adds controls, but
// removes none, so a second call would add them again. The standard type needs no change and
// succeeds at once; an unknown type gives false.
bool CDialogDoc::ApplyWizardLayout(int type) {
  struct Control {
    int tool, x, y, cx, cy;
    const char* symbol;
    int value;
    const char* text;
  };
  struct Layout {
    int type, cx, cy;
    const char* caption;
    std::vector<Control> controls;
  };
  // Positions are left, top, width and height. The space after \xA9 also ends the hex escape,
  // which would otherwise swallow any hex digits that follow.
  static const Layout kLayouts[] = {
      {kWizardAbout, 120, 60, "About...",
       {{13003, 10, 5, 80, 8, "IDC_STATIC", -1, "About ..."},
        {13003, 10, 35, 80, 8, "IDC_STATIC", -1, "Copyright \xA9 ..."},
        {13006, 75, 45, 40, 12, "IDOK", 1, "OK"}}},
      {kWizardButtonsBottom, 160, 85, "Dialog Box",
       {{13006, 45, 65, 50, 14, "IDOK", 1, "OK"}, {13006, 105, 65, 50, 14, "IDCANCEL", 2, "Cancel"}}},
      {kWizardButtonsRight, 160, 85, "Dialog Box",
       {{13006, 105, 45, 50, 14, "IDOK", 1, "OK"}, {13006, 105, 65, 50, 14, "IDCANCEL", 2, "Cancel"}}},
  };
  if (type == kWizardStandard) return true;
  for (const Layout& layout : kLayouts) {
    if (layout.type != type) continue;
    CDialogItem* dialog = items_.GetDialogItem();
    if (!dialog) return false;
    dialog->SetRect({0, 0, layout.cx, layout.cy});
    dialog->SetText(layout.caption);
    for (const Control& c : layout.controls) {
      CDialogItem* item = AddControl(c.tool);
      if (!item) break;  // the dialog keeps what was made so far
      // Replaces the default rectangle from AddControl, turning width and height into right and
      // bottom: the OK button at 105,45 sized 50 by 14 becomes 105,45,155,59.
      item->SetRect({c.x, c.y, c.x + c.cx, c.y + c.cy});
      item->SetIDObject(ResourceId::Symbol(c.symbol, c.value));
      item->SetText(c.text);
    }
    return true;
  }
  return false;
}

// Changes both coordinates in place, or neither when snapping is off. With a step of 4, half is 2:
// 5 has remainder 1 and goes down to 4, 6 has remainder 2 and goes up to 8.
void CDialogDoc::SnapPoint(int& x, int& y) const {
  if (!snapToGrid) return;
  auto snap = [](int c, int g) {
    int r = c % g;  // the sign of c
    int h = g / 2;
    if (r >= h) return c + (g - r);
    return c - r;
  };
  x = snap(x, gridX);
  y = snap(y, gridY);
}

// Counts from 1, so 0 is free to mean "not among the controls". ControlAt is the inverse and
// returns null for 0 and for numbers past the end.
int CDialogDoc::PositionOf(const CDialogItem* control) const {
  std::vector<CDialogItem*> controls = items_.Controls();
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i] == control) return static_cast<int>(i) + 1;
  return 0;
}

CDialogItem* CDialogDoc::ControlAt(int position) const {
  std::vector<CDialogItem*> controls = items_.Controls();
  return position >= 1 && position <= static_cast<int>(controls.size()) ? controls[position - 1] : nullptr;
}

CDialogItem* CDialogDoc::PlaceControl(int tool, int x, int y) {
  CDialogItem* item = AddControl(tool);
  if (!item) return nullptr;
  const ResourceId* id = item->GetID();
  // Just a symbol with value 0 is numbered; a control whose template gives a real value keeps it.
  if (id && id->kind == 0 && id->value == 0) {
    // A kind without a fixed ID gets the first control value from 1000 and the first numbered
    // symbol that no other control of the dialog uses (IDC_BUTTON1, IDC_BUTTON2, ...).
    auto used = [&](auto&& same) {
      for (const CDialogItem* c : items_.Controls())
        if (c != item && c->GetID() && same(*c->GetID())) return true;
      return false;
    };
    // Value and name are searched separately, so their numbers need not run in step. With
    // IDC_BUTTON1 at 1000 and another control at 1001, the next button becomes IDC_BUTTON2 with
    // 1002.
    int value = 1000;
    while (used([&](const ResourceId& other) { return other.value == value; })) ++value;
    std::string name;
    for (int n = 1;; ++n) {
      name = id->name + std::to_string(n);
      if (!used([&](const ResourceId& other) { return other.kind == 0 && other.name == name; })) break;
    }
    item->SetIDObject(ResourceId::Symbol(name, value));
  }
  SnapPoint(x, y);
  DlgRect r = item->GetRect();
  item->SetRect({x, y, x + r.width(), y + r.height()});
  // Goes through items(), not Controls(), so that the dialog itself loses its selection too and
  // the new control is the only one selected.
  for (const auto& other : items_.items()) other->selected = false;
  item->selected = true;
  return item;
}

// Gives the shift that puts the reference's corner on the grid point, so a whole group can move by
// it and keep its spacing. With a step of 4 and a reference at left 10, x = 13 snaps to 12 and dx
// is 2.
void CDialogDoc::SnappedOffset(const CDialogItem& reference, int x, int y, int& dx, int& dy) const {
  SnapPoint(x, y);
  dx = x - reference.GetRect().left;
  dy = y - reference.GetRect().top;
}

std::vector<uint8_t> CDialogDoc::TestTemplate() const {
  std::vector<uint8_t> bytes;
  pf::ByteWriter out(bytes);
  WriteDialogTemplate(out, true, site_->IsExtendedFormat(), 1);
  return bytes;
}

std::vector<uint8_t> CDialogDoc::PreviewTemplate() const {
  std::vector<uint8_t> bytes;
  pf::ByteWriter out(bytes);
  // Differs from TestTemplate in the last argument alone.
  WriteDialogTemplate(out, true, site_->IsExtendedFormat(), 2);
  return bytes;
}

// Changes nothing itself: it returns the new rectangle of each selected control that would really
// move or change size. An empty result therefore means either that the command does not apply or
// that all is in place already.
std::vector<std::pair<CDialogItem*, DlgRect>> CDialogDoc::LayoutMoves(unsigned command,
                                                                       const CDialogItem* reference) const {
  std::vector<CDialogItem*> selected;
  for (CDialogItem* c : items_.Controls())
    if (c->selected) selected.push_back(c);
  std::vector<std::pair<CDialogItem*, DlgRect>> out;
  auto put = [&](CDialogItem* c, DlgRect r) {
    // Leaves out unchanged rectangles, so callers get no moves without effect.
    if (!(r == c->GetRect())) out.push_back({c, r});
  };
  auto shifted = [](DlgRect r, int dx, int dy) { return DlgRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; };
  const CDialogItem* dialog = items_.GetDialogItem();
  switch (command) {
    case 32777: case 32778: case 32779: case 32780:  // Align left, right, top, bottom
    case 32785: case 32786: case 32787: {              // Same size vertically, horizontally, both
      // Aligning and sizing need a reference and at least one other control; the reference itself
      // is skipped and stays as it is.
      if (!reference || selected.size() < 2) return out;
      const DlgRect& ref = reference->GetRect();
      for (CDialogItem* c : selected) {
        if (c == reference) continue;
        DlgRect r = c->GetRect();
        switch (command) {
          case 32777: r = shifted(r, ref.left - r.left, 0); break;
          case 32778: r = shifted(r, ref.right - r.right, 0); break;
          case 32779: r = shifted(r, 0, ref.top - r.top); break;
          case 32780: r = shifted(r, 0, ref.bottom - r.bottom); break;
          // Sizing keeps the top left corner and moves the bottom or right edge.
          case 32785: r.bottom = r.top + ref.height(); break;
          case 32786: r.right = r.left + ref.width(); break;
          case 32787: r.bottom = r.top + ref.height(), r.right = r.left + ref.width(); break;
        }
        put(c, r);
      }
      return out;
    }
    case 32783: case 32784: {  // Center vertically, horizontally: the selection as a block
      if (selected.empty() || !dialog) return out;
      const bool horizontal = command == 32784;
      // Starting from the opposite extremes lets the first control set both ends, whatever its
      // coordinates.
      int low = INT32_MAX, high = INT32_MIN;
      for (CDialogItem* c : selected) {
        const DlgRect& r = c->GetRect();
        low = std::min(low, horizontal ? r.left : r.top);
        high = std::max(high, horizontal ? r.right : r.bottom);
      }
      if (high == low) return out;
      const int extent = horizontal ? dialog->GetRect().width() : dialog->GetRect().height();
      // One offset for all controls keeps their distances. In a dialog 186 wide, a block from 10
      // to 60 gets (186 - 50) / 2 - 10 = 58 and lands at 68 to 118, with 68 left on both sides.
      const int offset = (extent - (high - low)) / 2 - low;
      for (CDialogItem* c : selected) put(c, shifted(c->GetRect(), horizontal ? offset : 0, horizontal ? 0 : offset));
      return out;
    }
    case 32781: case 32782: {  // Space evenly vertically, horizontally
      if (selected.size() < 3) return out;
      const bool horizontal = command == 32782;
      auto lowOf = [&](const CDialogItem* c) { return horizontal ? c->GetRect().left : c->GetRect().top; };
      auto sizeOf = [&](const CDialogItem* c) { return horizontal ? c->GetRect().width() : c->GetRect().height(); };
      auto centreOf = [&](const CDialogItem* c) {
        const DlgRect& r = c->GetRect();
        return horizontal ? (r.left + r.right) / 2 : (r.top + r.bottom) / 2;
      };
      std::vector<CDialogItem*> ordered = selected;
      // Orders by centre, so controls of different sizes keep their visual order; the stable sort
      // leaves those with equal centres in their listed order.
      std::stable_sort(ordered.begin(), ordered.end(),
                       [&](const CDialogItem* a, const CDialogItem* b) { return centreOf(a) < centreOf(b); });
      int sum = 0;
      for (const CDialogItem* c : ordered) sum += sizeOf(c);
      const int first = lowOf(ordered.front());
      const int span = lowOf(ordered.back()) + sizeOf(ordered.back()) - first;
      // Controls at 0, 15 and 60 with widths 10, 20 and 10 span 70 and fill 40, so the gap is 30 /
      // 2 = 15 and they go to 0, 25 and 60. The division drops a remainder, which can pull the
      // last control in slightly, and overlapping controls can make the gap negative.
      const int gap = (span - sum) / static_cast<int>(ordered.size() - 1);
      int placed = 0;
      for (size_t i = 0; i < ordered.size(); ++i) {
        CDialogItem* c = ordered[i];
        const int to = first + placed + static_cast<int>(i) * gap;
        put(c, shifted(c->GetRect(), horizontal ? to - lowOf(c) : 0, horizontal ? 0 : to - lowOf(c)));
        placed += sizeOf(c);
      }
      // The moves were collected by position; this puts them back in the order of the item list.
      std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        return items_.IndexOf(a.first) < items_.IndexOf(b.first);
      });
      return out;
    }
    case 32792: {  // Snap to grid: each corner to its grid point, the size kept
      if (!snapToGrid) return out;
      for (CDialogItem* c : selected) {
        int x = c->GetRect().left, y = c->GetRect().top;
        SnapPoint(x, y);
        put(c, shifted(c->GetRect(), x - c->GetRect().left, y - c->GetRect().top));
      }
      return out;
    }
    default:
      return out;
  }
}

bool CDialogDoc::MoveInTabOrder(unsigned command) {
  std::vector<CDialogItem*> controls = items_.Controls();
  CDialogItem* only = nullptr;
  int count = 0;
  for (const auto& item : items_.items())
    if (item->selected) ++count, only = item.get();
  // Exactly one item must be selected, and it must not be the dialog, which has no place among the
  // controls.
  if (count != 1 || only->IsDialog()) return false;
  const int at = PositionOf(only) - 1, last = static_cast<int>(controls.size()) - 1;
  int to = at;
  switch (command) {
    case 32793: to = 0; break;
    case 32794: to = last; break;
    case 32795: to = at - 1; break;
    case 32796: to = at + 1; break;
    default: return false;
  }
  // Moving the first control up or the last one down ends here with false, so true means that the
  // order did change.
  if (to < 0 || to > last || to == at) return false;
  // The target was found among the controls, but MoveItem works on the full item list, hence the
  // conversion through IndexOf.
  items_.MoveItem(only, items_.IndexOf(controls[to]));
  items_.RenumberTabOrder();
  return true;
}

// Walks the full item list, the dialog included, and wraps at both ends. A list with a single item
// gives null, as there is nothing to move on to.
CDialogItem* CDialogDoc::NextInTabOrder(const CDialogItem* current, bool forward) const {
  const auto& all = items_.items();
  if (!current || all.empty()) return nullptr;
  size_t at = items_.IndexOf(current);
  if (at >= all.size()) return nullptr;
  // Adding the size before subtracting 1 keeps the unsigned index from wrapping below zero at the
  // first item.
  size_t next = forward ? (at + 1) % all.size() : (at + all.size() - 1) % all.size();
  return next == at ? nullptr : all[next].get();
}

std::vector<const CDialogItem*> CDialogDoc::SelectedControls() const {
  std::vector<const CDialogItem*> out;
  for (const CDialogItem* c : items_.Controls())
    if (c->selected) out.push_back(c);
  return out;
}

void CDialogDoc::DeleteSelection() {
  // SelectedControls returns its own list of pointers, so removing items does not disturb the
  // loop.
  for (const CDialogItem* c : SelectedControls()) items_.RemoveItem(const_cast<CDialogItem*>(c));
  items_.RenumberTabOrder();
}

// Returns 0 when done, 1 when there was nothing to act on, -1 when the operation failed and 2 for
// a command it does not handle.
int CDialogDoc::OnCommand(unsigned id) {
  enum : unsigned { kDelete = 57632, kCopy = 57634, kCut = 57635, kPaste = 57637, kSelectAll = 57642 };
  switch (id) {
    case kSelectAll:
      for (CDialogItem* c : items_.Controls()) c->selected = true;
      return items_.Controls().empty() ? 1 : 0;
    case kCopy:
    case kCut: {
      std::vector<const CDialogItem*> selected = SelectedControls();
      if (selected.empty()) return 1;
      std::vector<uint8_t> stream = SerializeControls(selected, 0, 0);
      if (stream.empty()) return -1;  // the message has been shown
      CDialogDataSource* source = new CDialogDataSource();
      bool ok = source->SetBytes(stream) && CopyDialogData(source);
      // The document gives up its own reference whether or not the copy worked.
      source->Release();
      if (!ok) return -1;
      // Deletes only after the copy has succeeded, so a failed cut loses nothing.
      if (id == kCut) DeleteSelection();
      return 0;
    }
    case kDelete:
      if (SelectedControls().empty()) return 1;
      DeleteSelection();
      return 0;
    case kPaste: {
      CDialogDataSource* source = PasteDialogData();
      if (!source) return 1;
      // The old selection is cleared first, so that afterwards just the pasted controls are
      // selected. Controls that were added before a failure are selected as well.
      for (CDialogItem* c : items_.Controls()) c->selected = false;
      std::vector<CDialogItem*> added;
      bool ok = PasteControls(source->Bytes(), &added);
      source->Release();
      for (CDialogItem* c : added) c->selected = true;
      return ok ? 0 : -1;
    }
    default:
      return 2;
  }
}

// Takes an index into the full item list; a negative one clears the selection. An index past the
// end returns 1 before anything is touched.
int CDialogDoc::SelectElement(int index) {
  const auto& all = items_.items();
  if (index >= static_cast<int>(all.size())) return 1;
  for (const auto& item : all) item->selected = false;
  if (index >= 0) all[index]->selected = true;
  UpdateProperties();
  return 0;
}

void CDialogDoc::UpdateProperties() {
  if (!window_) return;
  std::vector<const CDialogItem*> selected;
  for (const auto& item : items_.items())
    if (item->selected) selected.push_back(item.get());
  if (selected.empty()) return window_->SetNoSelection();
  if (selected.size() > 1) return window_->SetMultipleSelection();
  const CDialogItem* item = selected[0];
  std::string caption = item->IsDialog() ? "Dialog" : item->GetPropertyCaption();
  std::vector<PageInfo> pages = PagesOfKind(item->GetTemplate()->kind());
  bool allShown = true;
  for (const PageInfo& p : pages) allShown = allShown && window_->HasPage(p.templateId);
  // If the window already has the pages this kind needs, refreshing them is enough and the page
  // set is not built again.
  if (allShown) return window_->UpdateObject(caption);
  // Read before SetObject starts the new set of pages, so that the page the user was on can be
  // selected again by its caption.
  std::string current = window_->GetCurrentPageCaption().substr(0, 128);
  window_->SetObject(caption, 12019, 12020);
  for (const PageInfo& p : pages) {
    // The dialog's extended-styles page is for the extended format only.
    bool enabled = !(item->IsDialog() && p.templateId == 313) || site_->IsExtendedFormat();
    window_->AddPage(p.caption, p.templateId, enabled);
  }
  if (!current.empty()) window_->SelectPageByCaption(current);
}

// Gives one line for each part, in a fixed order, so that two states can be compared as text. A
// new resource, for example, has the line: font 8 "MS Sans Serif" weight 700 italic 0.
std::string CDialogDoc::Dump() {
  std::string out;
  char buf[256];
  const CDialogItem* d = items_.GetDialogItem();
  if (!d) return "no dialog\n";
  std::snprintf(buf, sizeof buf, "dialog at %d,%d size %d,%d style 0x%08X exstyle 0x%08X help %u 3d %d\n", dialogX,
                dialogY, d->GetRect().width(), d->GetRect().height(), d->GetStyle(), d->GetExStyle(),
                d->GetHelpID(), use3D ? 1 : 0);
  out += buf;
  out += "caption " + QuoteText(d->GetText()) + "\n";
  if (pointSize) {
    std::snprintf(buf, sizeof buf, "font %u \"%s\" weight %u italic %d\n", pointSize, face.c_str(), weight,
                  italic ? 1 : 0);
    out += buf;
  }
  if (menuId) out += "menu " + menuId->ScriptName() + "\n";
  if (!dialogClass.empty()) out += "class \"" + dialogClass + "\"\n";
  for (const CDialogItem* c : items_.Controls()) {
    const DlgRect& r = c->GetRect();
    std::snprintf(buf, sizeof buf, "%d %s id %s rect %d,%d,%d,%d style 0x%08X exstyle 0x%08X help %u", c->tabIndex,
                  KindLabel(c->GetTemplate()), c->GetID() ? c->GetID()->ScriptName().c_str() : "-", r.left, r.top,
                  r.width(), r.height(), c->GetStyle(), c->GetExStyle(), c->GetHelpID());
    out += buf;
    // Class and text can be of any length, so they are appended directly instead of going through
    // the 256 bytes of buf.
    out += " class \"" + c->GetClassName() + "\" text " + QuoteText(c->GetText());
    if (c->GetImageID()) out += " image " + c->GetImageID()->ScriptName();
    if (!c->CreationData().empty()) out += " data " + std::to_string(c->CreationData().GetSize());
    if (c->selected) out += " selected";
    std::vector<DataBlock::Record> records;
    if (c->InitData().Records(records)) {
      for (const DataBlock::Record& rec : records) {
        std::snprintf(buf, sizeof buf, " init 0x%04X:", rec.key);
        out += buf;
        // The record is passed with its length, because its data may contain zero bytes or lack a
        // terminator.
        out += QuoteText(std::string(reinterpret_cast<const char*>(rec.data), rec.length));
      }
    }
    out += "\n";
  }
  return out;
}

}  // namespace paneler

// The dialog document: one dialog resource, its elements and the dialog-level properties, read
// from and written to the resource's binary forms, the resource script and the editor's streams.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "paneler/editor.h"
#include "paneler/model.h"

namespace paneler {

// Messages the document shows.
constexpr unsigned kMsgOutOfMemory = 745, kMsgUnknownControls = 746, kMsgBadDlgInit = 760;
// Messages of our own, without a string of the editor's table.
constexpr unsigned kMsgOwn = 0;

class CDialogDoc : public RE_IEditorDocument {
 public:
  explicit CDialogDoc(RE_IResourceItemSite* site, RE_IPropertyWindow* window = nullptr);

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

  // The binary forms.
  bool ReadDialogTemplate(pf::ByteReader& in, bool is32, const std::vector<uint8_t>* names);
  bool ReadInitData(pf::ByteReader& in, size_t length);
  void FillDialogHeader(DialogHeaderRecord& h) const;
  // The dialog block (header and controls; mode 0 the resource, 1 a test run, 2 a preview) and
  // the appendix of initialisation records (empty when no control has any).
  void WriteDialogTemplate(pf::ByteWriter& out, bool is32, bool extended, int mode) const;
  void WriteInitData(pf::ByteWriter& out) const;

  // The script statements.
  std::string WriteDialogScript(bool is32, bool extended) const;
  std::string WriteInitDataScript() const;

  // The clipboard and drag stream of the given controls, and the controls it holds.
  std::vector<uint8_t> SerializeControls(const std::vector<const CDialogItem*>& controls, int x, int y) const;
  // The controls of a clipboard or drag stream appended to the list, each moved by (dx, dy)
  // dialog units from where the stream has it.
  bool PasteControls(const std::vector<uint8_t>& stream, std::vector<CDialogItem*>* added = nullptr, int dx = 0,
                     int dy = 0);

  // The start point and the controls' rectangles of a clipboard or drag stream (dialog units);
  // false when the stream does not read.
  bool ReadDragStream(const std::vector<uint8_t>& stream, int& x, int& y, std::vector<DlgRect>& rects);

  std::vector<const CDialogItem*> SelectedControls() const;
  void DeleteSelection();
  // Shows the selection in the property window.
  void UpdateProperties();

  // Grid snapping in dialog units: ties go up, negative values towards zero.
  void SnapPoint(int& x, int& y) const;

  // The editing surface's edits, in dialog units. Controls are named by their 1-based position
  // among the controls in resource order (the undo records' form).
  int PositionOf(const CDialogItem* control) const;
  CDialogItem* ControlAt(int position) const;
  // A new control of a palette tool with its top-left corner at (x, y), snapped to the grid when
  // snapping is on, made the only selection; null for the selection tool or an unknown one. A
  // kind without a fixed ID gets the first value from 1000 and the first numbered symbol of its
  // kind's name that the dialog's other controls leave free.
  CDialogItem* PlaceControl(int tool, int x, int y);
  // The new-dialog wizard's kinds (the dialog-type chooser's radio buttons) and the layout each
  // gives a new resource: its size, caption and controls. Standard keeps the new resource's
  // defaults. False for an unknown kind, which changes nothing.
  enum WizardType { kWizardStandard = 12068, kWizardAbout = 12069, kWizardButtonsBottom = 12070, kWizardButtonsRight = 12071 };
  bool ApplyWizardLayout(int type);
  // The offset that takes the reference control's top-left corner from where it is to (x, y)
  // snapped to the grid: what a drag of the selection moves every selected control by.
  void SnappedOffset(const CDialogItem& reference, int x, int y, int& dx, int& dy) const;
  // A press followed by a move of (dx, dy) pixels starts a drag only beyond 5 pixels either way.
  static bool StartsDrag(int dx, int dy) { return dx > 5 || dx < -5 || dy > 5 || dy < -5; }
  // The layout commands of the Controls menu and Dialog's Snap to Grid (32777-32787, 32792) on
  // the selected controls, the reference being `reference` (the current control): the controls
  // whose rectangle would change, with their new rectangles, in list order; nothing when the
  // command does not apply (too few controls selected, snapping off, nothing to centre).
  std::vector<std::pair<CDialogItem*, DlgRect>> LayoutMoves(unsigned command, const CDialogItem* reference) const;
  // The tab-order commands (32793 First, 32794 Last, 32795 Forward, 32796 Back) on the one
  // selected control: its place in the list (the order of the tab stops and of the template)
  // changes; false when nothing moved.
  bool MoveInTabOrder(unsigned command);
  // Tab and Shift+Tab: the next (previous) element in list order after the current one, the
  // dialog element included, wrapping at the ends; null without a selection or when it would be
  // the current element again.
  CDialogItem* NextInTabOrder(const CDialogItem* current, bool forward) const;
  // The binary form of the dialog for a test run (a top-level popup, no menu or class) and the
  // initialisation records of its controls, in that order.
  std::vector<uint8_t> TestTemplate() const;
  // The binary form of the dialog for the shell's preview: a child window (no menu or class) at
  // 10, 10 dialog units.
  std::vector<uint8_t> PreviewTemplate() const;

  CDialogItemList& items() { return items_; }
  const CDialogItemList& items() const { return items_; }
  CDialogItem* CreateDialogItem();
  CDialogItem* AddControl(int tool);

  int dialogX = 10, dialogY = 10;
  std::string dialogClass;
  std::optional<ResourceId> menuId;
  uint16_t pointSize = 0, weight = 0;  // point size 0: the system font
  bool italic = false;
  uint8_t charset = 0;  // kept from an extended header
  std::string face;
  bool use3D = true;
  bool snapToGrid = true, showGrid = true;
  int gridX = 4, gridY = 4;
  bool loaded = false;

  void SetGrid(int x, int y, bool show, bool snap);
  RE_IResourceItemSite* site() const { return site_; }

 private:
  void SetFontFromHeader(const DialogHeaderRecord& h);
  bool Fail(unsigned id, const std::string& text);
  RE_IResourceItemSite* site_;
  RE_IPropertyWindow* window_;
  CDialogItemList items_{this};
};

}  // namespace paneler

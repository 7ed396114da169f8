// The outline panes' test fixtures: a list level of fixed row texts whose name rows, drawing and
// clicks are recorded, and a pane that sets its rows 16 pixels high, installs its root, rebuilds
// around the caret, collects its row names and hands out drag objects that record what became of
// them.
#pragma once

#include <string>
#include <vector>

#include "outlnpv.h"

class cFixedRowsLevel : public cOutlinePVLevel {
 public:
  struct Row {
    std::string text;
    bool isName;
  };
  explicit cFixedRowsLevel(std::vector<Row> rows);
  void GetDisplayText(const sOutlineRowPos* pos, int width, cStr* text) override;
  BOOL IsNameRow(const sOutlineRowPos* pos) override;
  void RowClicked(const sOutlineRowPos* pos, WORD keyFlags, POINT* point) override;
  void RowDoubleClicked(const sOutlineRowPos* pos, WORD keyFlags, POINT* point) override;
  void DrawRow(CDC* dc, const sOutlineRowPos* pos, const RECT* rect, UINT flags) override;
  // Replaces the rows (a rebuild), telling the list.
  void SetRows(std::vector<Row> rows);
  std::vector<std::string> events;

 private:
  std::vector<Row> rows_;
};

// What a pane hands out to drag: it records its release.
class cRecordedDragObject : public iUnknown {
 public:
  explicit cRecordedDragObject(std::vector<std::string>* log) : log_(log) {}
  virtual ~cRecordedDragObject() = default;
  int32_t QueryInterface(uint16_t, void** out) override {
    *out = nullptr;
    return CT_E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override;

 private:
  std::vector<std::string>* log_;
  uint32_t refs_ = 1;
};

class cRecordingPane : public OutlinePV {
 public:
  cRecordingPane();
  // Makes the window in `parent`, installs `root` and sets the drag data.
  BOOL Open(CWnd* parent, cOutlineLevel* root, iShellDropTarget* dragData);
  // Rebuilds the outline around the caret: BeginRowAction, the change, RefreshFromLevel.
  template <class F>
  void Rebuild(F change) {
    BeginRowAction();
    change();
    RefreshFromLevel();
  }
  iUnknown* BeginDrag(const sOutlineRowPos* pos, BOOL fromMargin) override;
  void OnEnterKey() override { events.push_back("enter"); }
  void GetViewText(WORD, cStr* out) override { *out = "Browser pane"; }
  std::vector<std::string> events;
  bool offerDrag = true;
};

// The outline panes: SmcPV, a pluggable view that listens to the application's and its subject's
// notifications, and OutlinePV, an SmcPV that owns an outline list box (cOutlinePaneListBox) and
// gives the browser's panes their row and level services: mapping rows to levels, the root, the
// names of the rows, and the caret kept on its item while the outline is rebuilt.
#pragma once

#include "outline.h"
#include "plugview_standin.h"

class OutlinePV;

class SmcPV : public PlugView {
 public:
  SmcPV();
  ~SmcPV() override;

  int32_t QueryInterface(uint16_t id, void** out) override;
  void Initialize() override;

  // Notifications of the application (display settings changed: bit 0) and of the subject.
  virtual void OnAppNotify(uint32_t) {}
  virtual void OnSubjectNotify(uint32_t) {}

  iUnknown* GetSubject() const { return m_subject; }

 private:
  class cSink : public iNotifySink {
   public:
    cSink(SmcPV* pane, bool app) : pane_(pane), app_(app) {}
    int32_t QueryInterface(uint16_t id, void** out) override { return pane_->QueryInterface(id, out); }
    uint32_t AddRef() override { return pane_->AddRef(); }
    uint32_t Release() override { return pane_->Release(); }
    void OnNotify(uint32_t flags) override {
      if (app_)
        pane_->OnAppNotify(flags);
      else
        pane_->OnSubjectNotify(flags);
    }

   private:
    SmcPV* pane_;
    bool app_;
  };
  cSink m_appSink;
  cSink m_subjectSink;
  iUnknown* m_subject = nullptr;  // not deleted by the pane; its reference is given back at the end
  bool m_advised = false;
};

// The outline level class the panes' lists derive from.
class cOutlinePVLevel : public cPVListLevel {
 public:
  // Two operations the browser's lists give a meaning to; none here.
  virtual int LevelOperation1() { return 0; }
  virtual int LevelOperation2() { return 0; }
};

class cOutlinePaneListBox : public cOutlineListBox {
 public:
  cOutlinePaneListBox(OutlinePV* pane, BOOL keepOwnColors);
  ~cOutlinePaneListBox() override;

  int SetFrameOption(int option) override;
  BOOL GetFrameOption() const { return m_frameOption; }
  void ApplyColorScheme();
  void SetDragData(int data) { m_dragData = data; }
  int GetDragData() const { return m_dragData; }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnSetFocus(CWnd* oldWnd);
  afx_msg void OnKillFocus(CWnd* newWnd);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  afx_msg void OnNcDestroy();

 private:
  OutlinePV* m_pane;
  iColorScheme* m_colorScheme = nullptr;
  int m_dragData = 0;
  BOOL m_frameOption = 1;
  DECLARE_MESSAGE_MAP()
};

class OutlinePV : public SmcPV {
 public:
  OutlinePV();
  ~OutlinePV() override;

  int32_t QueryInterface(uint16_t id, void** out) override;
  BOOL(CreateWindow)(CWnd* parent) override;

  virtual void GetViewText(WORD, cStr* out) { out->Empty(); }
  // An object to drag for the row (null: no drag); `fromMargin` when the press was in the margin.
  virtual iUnknown* BeginDrag(const sOutlineRowPos*, BOOL) { return nullptr; }
  virtual void OnEnterKey() {}
  virtual BOOL GetFrameOption() { return 1; }
  virtual int OnOptionsChanged(uint32_t flags);
  void OnAppNotify(uint32_t flags) override { OnOptionsChanged(flags); }

  iOutlineOwner* GetListBox() const { return m_list && m_list->GetSafeHwnd() ? m_list : nullptr; }
  cOutlinePaneListBox* GetOutlineWnd() const { return m_list && m_list->GetSafeHwnd() ? m_list : nullptr; }
  int GetRowCount() const;
  WORD GetRowLevel(WORD row, cOutlineLevel** level);
  void SetOutline(cOutlineLevel* root);
  cOutlineLevel* GetOutline();
  void SetOption(BYTE minRowHeight) { m_minRowHeight = minRowHeight; }
  void CollectRows();
  void BeginRowAction();
  void RefreshFromLevel();

  const cMemberSelection& GetNames() const { return m_names; }
  cDragCursors* GetDragCursors() { return &m_dragCursors; }
  BOOL IsDragging() const { return m_dragging; }
  BOOL IsRowActionPending() const { return m_savedPending; }

 private:
  friend class cOutlinePaneListBox;
  cPaneDropTarget m_dropTarget;
  cDragCursors m_dragCursors;
  cStr m_savedText;
  int m_savedOffset = 0;
  sOutlineRowPos m_savedRow{0, 0};
  BOOL m_savedPending = 0;
  cMemberSelection m_names;
  BOOL m_dragging = 0;
  BYTE m_minRowHeight = 0;
  cOutlinePaneListBox* m_list = nullptr;
};

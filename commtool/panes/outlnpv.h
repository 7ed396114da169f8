// The outline panes: SmcPV, a pluggable view that listens to the application's and its subject's
// notifications, and OutlinePV, an SmcPV that owns an outline list box (cOutlinePaneListBox) and
// gives the browser's panes their row and level services: mapping rows to levels, the root, the
// names of the rows, and the caret kept on its item while the outline is rebuilt. Built on the
// editor library's pluggable views (plugview.h): the panes' library sits above the editor's core.
#pragma once

#include <windows.h>

#include "appdrop.h"
#include "appfw/gdi.h"
#include "colors.h"
#include "ntfyhold.h"
#include "outline.h"
#include "plugview.h"
#include "selmem.h"
#include "winman.h"

class OutlinePV;

// Interface ids of the panes (the sinks are 39 and 41, the subject's holder 42: quillids.h).
enum : uint16_t { kIidDragCursors = 9 };

// The application's cursor table.
struct AppCursors {
  // Shown over the left 6 pixels of an outline pane's rows.
  static HCURSOR Margin();
};

// The list level of the pluggable-view framework.
class cPVListLevel : public cOutlineLevel {
 public:
  // Whether the row names a member (CollectRows keeps only those); none here.
  virtual BOOL IsNameRow(const sOutlineRowPos*) { return 0; }
};

// The pair of cursors a drag shows (id 9 of a pane): the drag loop's source, which shows the first
// cursor while a drop would be taken and the second (the system's "no" cursor when none is loaded)
// while it would not. Its references are the pane's.
class cDragCursors final : public iDropSource {
 public:
  explicit cDragCursors(iUnknown* owner) : m_owner(owner) {}
  int32_t QueryInterface(uint16_t id, void** out) override { return m_owner->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_owner->AddRef(); }
  uint32_t Release() override { return m_owner->Release(); }
  int32_t GiveFeedback(uint32_t effect) override;
  void Load(UINT first, UINT second = 0) {
    firstId = first;
    secondId = second;
  }
  UINT firstId = 0, secondId = 0;

 private:
  iUnknown* m_owner;
};

// The drop target of a pane's window (id 10): a pane takes no drops. Its references are the pane's.
class cPaneDropTarget final : public cDropTargetBase {
 public:
  explicit cPaneDropTarget(iUnknown* owner) : m_owner(owner) {}
  int32_t QueryInterface(uint16_t id, void** out) override { return m_owner->QueryInterface(id, out); }
  uint32_t AddRef() override { return m_owner->AddRef(); }
  uint32_t Release() override { return m_owner->Release(); }

 private:
  iUnknown* m_owner;
};

class SmcPV : public PlugView {
 public:
  SmcPV();
  ~SmcPV() override;

  int32_t QueryInterface(uint16_t id, void** out) override;
  // Called when the pane is set up (after its window is made): finds the subject and advises the
  // application's and the subject's holders.
  virtual void Initialize();
  // A pane set up before its frame joined the window set (the frame's panes are made with the
  // frame's window) finds its subject when the frame is connected.
  void OnFirstConnect() override { Initialize(); }

  // Change notifications of the application (display settings changed: bit 0).
  virtual void OnAppNotify(uint32_t) {}
  // The subject's changes: a change of its contents begins (phase 1) or was finished (phase 0),
  // and every change of one operation has been told (the end). Nothing here.
  virtual int32_t OnChangeBegin(iUnknown* /*subject*/, int32_t /*phase*/) { return 0; }
  virtual int32_t OnChangeEnd() { return 0; }

  iUnknown* GetSubject() const { return m_subject; }

 private:
  class cAppSink final : public cNotifySinkBase {
   public:
    explicit cAppSink(SmcPV* pane) : pane_(pane) {}
    int32_t QueryInterface(uint16_t id, void** out) override { return pane_->QueryInterface(id, out); }
    uint32_t AddRef() override { return pane_->AddRef(); }
    uint32_t Release() override { return pane_->Release(); }
    int32_t OnChange(uint32_t flags) override {
      pane_->OnAppNotify(flags);
      return kQuillOk;
    }

   private:
    SmcPV* pane_;
  };
  class cSubjectSink final : public cDocNotifySinkBase {
   public:
    explicit cSubjectSink(SmcPV* pane) : pane_(pane) {}
    int32_t QueryInterface(uint16_t id, void** out) override { return pane_->QueryInterface(id, out); }
    uint32_t AddRef() override { return pane_->AddRef(); }
    uint32_t Release() override { return pane_->Release(); }
    // (phase, what changed): the subject's contents.
    int32_t OnFirst(intptr_t phase, intptr_t) override {
      return pane_->OnChangeBegin(pane_->GetSubject(), static_cast<int32_t>(phase));
    }
    int32_t OnFourth() override { return pane_->OnChangeEnd(); }

   private:
    SmcPV* pane_;
  };
  cAppSink m_appSink;
  cSubjectSink m_subjectSink;
  iUnknown* m_subject = nullptr;  // not deleted by the pane; its reference is given back at the end
  bool m_advised = false;
  bool m_subjectAdvised = false;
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
  // What the drag hands the drag loop as its shell drop target (null at start).
  void SetDragData(iShellDropTarget* data) { m_dragData = data; }
  iShellDropTarget* GetDragData() const { return m_dragData; }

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
  iShellDropTarget* m_dragData = nullptr;
  BOOL m_frameOption = 1;
  DECLARE_MESSAGE_MAP()
};

class OutlinePV : public SmcPV {
 public:
  OutlinePV();
  ~OutlinePV() override;

  int32_t QueryInterface(uint16_t id, void** out) override;
  // Makes the pane's list box window in the parent; answers 0 on success.
  int CreateNormal(HWND parent) override;

  virtual void GetViewText(WORD, cStr* out) { out->Empty(); }
  // An object to drag for the row (null: no drag); `fromMargin` when the press was in the margin.
  virtual iUnknown* BeginDrag(const sOutlineRowPos*, BOOL) { return nullptr; }
  virtual void OnEnterKey() {}
  virtual BOOL GetFrameOption() { return 1; }
  virtual int OnOptionsChanged(uint32_t flags);
  void OnAppNotify(uint32_t flags) override { OnOptionsChanged(flags); }

  iOutlineOwner* GetListBox() const { return m_list && m_list->GetSafeHwnd() ? m_list : nullptr; }
  cOutlinePaneListBox* GetOutlineWnd() const { return m_list && m_list->GetSafeHwnd() ? m_list : nullptr; }
  // The list lets go of its root level, also after its window went (a pane whose level is part
  // of itself calls it before that part is destroyed).
  void ReleaseOutline() {
    if (m_list) m_list->SetOutline(nullptr);
  }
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
  // 1: the list keeps its own colours (read when the window is made).
  void SetKeepListColors(BOOL keep) { m_keepListColors = keep; }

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
  BOOL m_keepListColors = 0;
  cOutlinePaneListBox* m_list = nullptr;
};

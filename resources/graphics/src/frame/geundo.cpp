// The graphics documents' undo steps on the resource editor framework's undo manager: each step
// of the library becomes a framework action whose undo and redo are the step's, described by the
// step's string.
#include "frame/geframe.h"

namespace {

class GE_CFrameworkAction : public UR_CAction {
 public:
  GE_CFrameworkAction(UR_CActionStateHolder* holder, std::unique_ptr<GE_CUndoAction> step)
      : UR_CAction(holder), m_step(std::move(step)) {}
  void GetDescription(CString& out) override {
    out.Empty();
    if (m_step->description) out.LoadString(m_step->description);
  }
  BOOL OnUndo() override {
    m_step->Undo();
    return TRUE;
  }
  BOOL OnRedo() override {
    m_step->Redo();
    return TRUE;
  }
  UINT Description() const { return m_step->description; }

 private:
  std::unique_ptr<GE_CUndoAction> m_step;
};

// The editor's tool bar: the drop-downs of Undo and Redo list the document's steps and undo or
// redo the chosen ones through the document, which refreshes its panes and pages after them.
class GE_CUndoToolBar : public UR_CToolBar {
 public:
  explicit GE_CUndoToolBar(GE_CDocument* doc) : UR_CToolBar(&doc->GetUndoManager().Holder()), m_pDoc(doc) {}

 protected:
  void OnActionsChosen(UINT id, int n) override { m_pDoc->UndoSteps(id == UR_ID_EDIT_REDO, n); }
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point) {
    const int index = HitButton(point);
    if (index >= 0 && !(GetButtonStyle(index) & TBBS_DISABLED) &&
        (GetItemID(index) == UR_ID_EDIT_UNDO || GetItemID(index) == UR_ID_EDIT_REDO))
      m_pDoc->PrepareUndoChoice();
    // The manager is made anew when the document reloads: the bar follows it.
    SetStateHolder(&m_pDoc->GetUndoManager().Holder());
    UR_CToolBar::OnRButtonDown(nFlags, point);
  }
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point) { OnRButtonDown(nFlags, point); }
  // A press on the bar leaves the active window active: where the bar sits in the shell's main
  // window, the document window keeps the keyboard (the bar's commands go to the document).
  afx_msg int OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }
  DECLARE_MESSAGE_MAP()

 private:
  GE_CDocument* m_pDoc;
};

BEGIN_MESSAGE_MAP(GE_CUndoToolBar, UR_CToolBar)
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONDBLCLK()
  ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

}  // namespace

UR_CToolBar* GE_CDocument::CreateUndoToolBar() { return new GE_CUndoToolBar(this); }

GE_CFrameworkUndo::GE_CFrameworkUndo(BOOL* modified) : m_pModified(modified) {
  m_pHolder = std::make_unique<UR_CActionStateHolder>(modified);
}

GE_CFrameworkUndo::~GE_CFrameworkUndo() = default;

void GE_CFrameworkUndo::Perform(std::unique_ptr<GE_CUndoAction> action) {
  // The step has been recorded before its change: doing it is only handing it over.
  (new GE_CFrameworkAction(m_pHolder.get(), std::move(action)))->Do();
}

bool GE_CFrameworkUndo::Undo() {
  if (!m_pHolder->CanUndo()) return false;
  m_pHolder->UndoActions(1);
  return true;
}

bool GE_CFrameworkUndo::Redo() {
  if (!m_pHolder->CanRedo()) return false;
  m_pHolder->RedoActions(1);
  return true;
}

void GE_CFrameworkUndo::Revoke() { m_pHolder->RevokeLastAction(); }

void GE_CFrameworkUndo::Clear() { m_pHolder = std::make_unique<UR_CActionStateHolder>(m_pModified); }

size_t GE_CFrameworkUndo::Count() const { return static_cast<size_t>(m_pHolder->UndoCount()); }

bool GE_CFrameworkUndo::CanRedo() const { return m_pHolder->CanRedo(); }

UINT GE_CFrameworkUndo::LastDescription() const {
  if (!m_pHolder->CanUndo()) return 0;
  return static_cast<GE_CFrameworkAction*>(m_pHolder->m_undo.m_list.GetTail())->Description();
}

// The outline panes: the notification sinks of SmcPV, the pane's list box with its drags,
// margin cursor, context menu and commands, and OutlinePV's row services.
#include "outlnpv.h"

#include "apphost.h"
#include "colors.h"
#include "dbgutil.h"
#include "nefont.h"
#include "resblock.h"

// Connects outline panes to the application's and the subject's notifications and runs the list
// box inside them. CreateNormal makes the list and registers its window, while Initialize advises
// the sinks that the SmcPV destructor later takes back. The list box sends commands, drags, focus
// changes and Enter to its pane through m_pane. BeginRowAction and RefreshFromLevel form a pair
// around a rebuild of the outline, sharing the m_saved fields. Pane and window can go in either
// order, so both sides detach.
HCURSOR AppCursors::Margin() {
  static HCURSOR margin = LoadCursorA(nullptr, IDC_UPARROW);
  return margin;
}

int32_t cDragCursors::GiveFeedback(uint32_t effect) {
  // A nonzero effect picks the first cursor, zero the second. An id of 0 or a resource that fails
  // to load falls back to the system arrow or to NoDropCursor().
  UINT id = effect ? firstId : secondId;
  HCURSOR cursor = id ? LoadCursorA(CommtoolModule(), MAKEINTRESOURCEA(id)) : nullptr;
  if (!cursor) cursor = effect ? LoadCursorA(nullptr, IDC_ARROW) : NoDropCursor();
  ::SetCursor(cursor);
  return kQuillOk;
}

// ---- SmcPV ----

SmcPV::SmcPV() : m_appSink(this), m_subjectSink(this) {}

SmcPV::~SmcPV() {
  // The sinks are members of this object, so the holders must drop them before it is gone.
  if (m_advised) {
    auto* app = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId));
    CT_ASSERT(app, "smcpv", 28, nullptr);
    if (app) {
      app->Unadvise(&m_appSink);
      app->Release();
    }
  }
  if (m_subject) {
    void* holder = nullptr;
    m_subject->QueryInterface(kIidDocAdviseHolder, &holder);
    CT_ASSERT(holder, "smcpv", 39, nullptr);
    if (holder) {
      static_cast<iDocAdviseHolder*>(holder)->Unadvise(&m_subjectSink);
      static_cast<iDocAdviseHolder*>(holder)->Release();
    }
    m_subject->Release();
    m_subject = nullptr;
  }
}

int32_t SmcPV::QueryInterface(uint16_t id, void** out) {
  if (id == kIidNotifySink) {
    *out = static_cast<iNotifySink*>(&m_appSink);
    // The sinks forward their counting to the pane, so this reference is the one a caller gives
    // back by releasing the sink.
    AddRef();
    return kQuillOk;
  }
  if (id == kIidDocNotifySink) {
    *out = static_cast<iDocNotifySink*>(&m_subjectSink);
    AddRef();
    return kQuillOk;
  }
  return PlugView::QueryInterface(id, out);
}

// May run more than once, after the window is made and again on first connection. A subject not
// found yet is requested again, and the two flags keep a sink from being advised twice.
void SmcPV::Initialize() {
  // The subject's holder is advised once, when the subject is found.
  if (!m_subject) m_subject = RequestSubject();
  if (m_subject && !m_subjectAdvised) {
    m_subjectAdvised = true;
    void* holder = nullptr;
    if (m_subject->QueryInterface(kIidDocAdviseHolder, &holder) == kQuillOk && holder) {
      static_cast<iDocAdviseHolder*>(holder)->Advise(&m_subjectSink);
      static_cast<iDocAdviseHolder*>(holder)->Release();
    }
  }
  if (!m_advised) {
    if (auto* app = static_cast<iAppAdviseHolder*>(GetAppInterface(kIidAppAdviseHolderId))) {
      app->Advise(&m_appSink);
      app->Release();
      // Set only after Advise, so if the holder wasn't available the next call tries again.
      m_advised = true;
    }
  }
}

// ---- the pane's list box ----

BEGIN_MESSAGE_MAP(cOutlinePaneListBox, cOutlineListBox)
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_CHAR()
  ON_WM_SETCURSOR()
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()

cOutlinePaneListBox::cOutlinePaneListBox(OutlinePV* pane, BOOL keepOwnColors)
    : cOutlineListBox(1, FALSE, FALSE), m_pane(pane) {
  // With a value of 1 m_colorScheme stays null, which turns later ApplyColorScheme calls into
  // no-ops.
  if (keepOwnColors != 1) {
    m_colorScheme = static_cast<iColorScheme*>(GetAppInterface(kIidColorSchemeId));
    ApplyColorScheme();
  }
  Reserved2(0, 1);
  SetColumns(1, 0);
}

cOutlinePaneListBox::~cOutlinePaneListBox() {
  if (m_pane) m_pane->DetachWindow();
  // The window is destroyed here, while the object is still a cOutlinePaneListBox, so that this
  // class's OnNcDestroy handles the message. In the base destructor its handlers would no longer
  // be reached.
  if (m_hWnd) DestroyWindow();
  if (m_colorScheme) m_colorScheme->Release();
  m_colorScheme = nullptr;
}

void cOutlinePaneListBox::ApplyColorScheme() {
  if (!m_colorScheme) return;
  // Words 4 and 3 are the text and background, 5 and 6 the selected text and background.
  SetColors(m_colorScheme->GetColor4(), m_colorScheme->GetColor3(), m_colorScheme->GetColor5(),
            m_colorScheme->GetColor6());
}

int cOutlinePaneListBox::SetFrameOption(int option) {
  BOOL previous = m_frameOption;
  m_frameOption = option;
  return previous;
}

BOOL cOutlinePaneListBox::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The pane gets the command first; the base class sees it only when ExecuteVerb answers 0.
  if (m_pane && m_pane->ExecuteVerb(LOWORD(wParam), 0, 0, 0)) return TRUE;
  return cOutlineListBox::OnCommand(wParam, lParam);
}

void cOutlinePaneListBox::OnLButtonDown(UINT flags, CPoint point) {
  iPlugInWindows* manager = m_pane ? m_pane->WindowManager() : nullptr;
  // Presses with Shift or Ctrl skip the drag path and go straight to the base class.
  bool modifier = (GetKeyState(VK_SHIFT) & 0x8000) || (GetKeyState(VK_CONTROL) & 0x8000);
  if (manager && !modifier) {
    POINT screen = point;
    ClientToScreen(&screen);
    int index = m_state->HitTest(screen.y);
    if (index >= 0) {
      // HitTest takes a screen coordinate and its result counts from the top visible row: with
      // topRow 20 and index 3 the row is 23.
      int row = m_state->topRow + index;
      cOutlineLevel* level = nullptr;
      int levelRow = GetOutlineRow(row, &level);
      sOutlineRowPos levelPos{levelRow, 0};
      POINT inRow = point;
      bool margin = point.x < 6;
      // A drag may start from the margin, from a row without a level, or where the level's own
      // HitTest answers 0. The row is selected before BeginDrag is asked; if that answers null,
      // the base handler below still gets the press.
      if (margin || !level || level->HitTest(&levelPos, &inRow) == 0) {
        POINT client = point;
        SelectRowAtPoint(&client, TRUE);
        sOutlineRowPos pos{row, 0};
        if (iUnknown* object = m_pane->BeginDrag(&pos, margin ? TRUE : FALSE)) {
          // The list receives its button-up before the drag loop starts, so it doesn't enter the
          // drag with a press still open.
          SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
          m_pane->m_dragging = 1;
          uint32_t effect = 1;
          manager->DoDragDrop(object, &m_pane->m_dragCursors, &effect, m_dragData);
          // BeginDrag hands over a reference, which is given back once the loop has ended.
          object->Release();
          m_pane->m_dragging = 0;
          return;
        }
      }
    }
  }
  cOutlineListBox::OnLButtonDown(flags, point);
}

void cOutlinePaneListBox::OnRButtonUp(UINT, CPoint point) {
  POINT screen = point;
  ClientToScreen(&screen);
  // Places the menu 10 pixels below the pointer.
  screen.y += 10;
  Default();
  if (m_pane) m_pane->TrackContextMenu(screen, nullptr);
}

void cOutlinePaneListBox::OnSetFocus(CWnd* oldWnd) {
  cOutlineListBox::OnSetFocus(oldWnd);
  if (m_pane) m_pane->OnActivateView(1);
}

void cOutlinePaneListBox::OnKillFocus(CWnd* newWnd) {
  cOutlineListBox::OnKillFocus(newWnd);
  if (m_pane) m_pane->OnActivateView(0);
}

void cOutlinePaneListBox::OnChar(UINT ch, UINT repeat, UINT flags) {
  // Enter is consumed by the pane and never reaches the base class, where other characters go.
  if (ch == 13 && m_pane) {
    m_pane->OnEnterKey();
    return;
  }
  cOutlineListBox::OnChar(ch, repeat, flags);
}

BOOL cOutlinePaneListBox::OnSetCursor(CWnd* wnd, UINT hitTest, UINT) {
  if (wnd && wnd->GetSafeHwnd() == m_hWnd && hitTest == HTCLIENT) {
    POINT pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    // The same 6-pixel limit as in OnLButtonDown; change both together, or the cursor will no
    // longer show where a margin drag starts.
    if (pt.x < 6) {
      ::SetCursor(AppCursors::Margin());
      return TRUE;
    }
  }
  return static_cast<BOOL>(Default());
}

void cOutlinePaneListBox::OnNcDestroy() {
  if (m_pane) {
    m_pane->UnregisterWindow();
    // The pane's own window is gone (a popup frame destroys it before the view): the view lets go.
    if (m_pane->GetFirstWindow() == m_hWnd) m_pane->DetachWindow();
  }
  // Must come last: the base handler detaches the window handle, and the comparison above needs
  // m_hWnd.
  cOutlineListBox::OnNcDestroy();
}

// ---- OutlinePV ----

OutlinePV::OutlinePV() : m_dropTarget(this), m_dragCursors(this) {}

OutlinePV::~OutlinePV() {
  // Deleted here rather than left to later, because the list's destructor calls back into the
  // pane, which must still be whole.
  delete m_list;
  m_list = nullptr;
}

int32_t OutlinePV::QueryInterface(uint16_t id, void** out) {
  if (id == kIidDropTarget || id == kIidDragCursors) {
    *out = id == kIidDropTarget ? static_cast<iUnknown*>(static_cast<iViewDropTarget*>(&m_dropTarget))
                                : static_cast<iUnknown*>(static_cast<iDropSource*>(&m_dragCursors));
    // Both objects pass Release on to the pane, so the reference is taken on the pane.
    AddRef();
    return kQuillOk;
  }
  return SmcPV::QueryInterface(id, out);
}

int OutlinePV::CreateNormal(HWND parent) {
  // A repeated call replaces the earlier list. Row height, frame option and colour choice are read
  // only here, so they have to be set beforehand.
  delete m_list;
  m_list = new cOutlinePaneListBox(this, m_keepListColors);
  m_list->SetMinRowHeight(m_minRowHeight);
  m_list->SetFrameOption(GetFrameOption());
  DWORD style = WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | 0x111;
  if (m_list->GetFrameOption()) style |= 0x808;
  if (!m_list->Create(style, RECT{0, 0, 40, 40}, CWnd::FromHandle(parent), 0)) {
    delete m_list;
    // Leaves the pane without a list, so GetListBox answers null and the row services take their
    // no-list paths.
    m_list = nullptr;
    return 1;
  }
  cFont face("MS Serif", 10, 0);
  // Detach moves the handle out of the local face, whose destructor would otherwise delete a font
  // in use. The heap CFont takes it over, and whatever font SetFont hands back is deleted.
  if (HFONT handle = face.Detach()) {
    auto* font = new CFont;
    font->Attach(handle);
    delete m_list->SetFont(font);
  }
  AttachWindow(m_list->GetSafeHwnd());
  return 0;
}

int OutlinePV::OnOptionsChanged(uint32_t flags) {
  // Only bit 0 matters: flags 3 recolours and repaints, flags 2 does nothing.
  if ((flags & 1) && GetOutlineWnd()) {
    m_list->ApplyColorScheme();
    ::InvalidateRect(m_list->GetSafeHwnd(), nullptr, TRUE);
  }
  return 0;
}

int OutlinePV::GetRowCount() const {
  iOutlineOwner* list = GetListBox();
  return list ? list->GetRowCount() : 0;
}

WORD OutlinePV::GetRowLevel(WORD row, cOutlineLevel** level) {
  iOutlineOwner* list = GetListBox();
  if (!list) {
    AssertionFailed("No outline", "outlnpv", 68);
    if (level) *level = nullptr;
    // Row 0 is also a valid answer, so a null level is what marks failure.
    return 0;
  }
  return static_cast<WORD>(list->GetOutlineRow(row, level));
}

void OutlinePV::SetOutline(cOutlineLevel* root) {
  iOutlineOwner* list = GetListBox();
  if (!list) {
    AssertionFailed("No outline", "outlnpv", 122);
    return;
  }
  list->SetOutline(root);
}

cOutlineLevel* OutlinePV::GetOutline() {
  iOutlineOwner* list = GetListBox();
  if (!list) {
    AssertionFailed("No outline", "outlnpv", 138);
    return nullptr;
  }
  return list->GetOutline();
}

void OutlinePV::CollectRows() {
  m_names.Clear();
  iOutlineOwner* list = GetListBox();
  if (!list) return;
  int rows = list->GetRowCount();
  for (int row = 0; row < rows; ++row) {
    cOutlineLevel* level = nullptr;
    int levelRow = list->GetOutlineRow(row, &level);
    if (!level) {
      AssertionFailed("GetOutlineRow failed", "outlnpv", 251);
      return;
    }
    sOutlineRowPos pos{levelRow, 0};
    auto* listLevel = dynamic_cast<cPVListLevel*>(level);
    // Keeps only rows that a cPVListLevel reports as names and that have no children.
    if (!listLevel || !listLevel->IsNameRow(&pos) || level->HasChild(levelRow)) continue;
    cStr text;
    level->GetRowText(&pos, &text, 1);
    m_names.SetName(text);
  }
}

void OutlinePV::BeginRowAction() {
  // A second call before RefreshFromLevel keeps the first saved position, so nested actions return
  // to where the outermost one began.
  if (m_savedPending) return;
  cOutlinePaneListBox* list = GetOutlineWnd();
  if (!list) return;
  int caret = list->GetCaretIndex();
  cOutlineLevel* level = nullptr;
  int levelRow = list->GetOutlineRow(caret, &level);
  if (!level) return;
  cStr text;
  sOutlineRowPos pos{levelRow, 0};
  level->GetRowText(&pos, &text, 0);
  if (strcmp(text ? static_cast<const char*>(text) : "", "?invalid row") == 0) return;
  m_savedText = text;
  m_savedRow = sOutlineRowPos{caret, 0};
  // The caret's distance from the top visible row: caret 12 with top row 8 saves 4.
  m_savedOffset = caret - list->GetTopIndex();
  m_savedPending = 1;
}

void OutlinePV::RefreshFromLevel() {
  if (!m_savedPending) return;
  cOutlinePaneListBox* list = GetOutlineWnd();
  if (list) {
    bool selection = list->GetSelCount() != 0;
    // Only the caret is moved in both cases. With rows selected the search doesn't scroll either.
    UINT flags = selection ? kFindCaretOnly | kFindNoScroll : kFindCaretOnly;
    // Without prefix or case flags this is a whole-text match ignoring case, and the first such
    // row from the top wins.
    if (!list->FindRow(m_savedText, flags)) {
      // The item is gone: the caret goes back to its row number (the last row when the list
      // became shorter).
      int row = m_savedRow.row;
      // Saved row 9 in a list now holding 5 rows becomes 4; an empty list gives -1 and the caret
      // is left alone.
      if (row > list->GetCount() - 1) row = list->GetCount() - 1;
      if (row >= 0) {
        sOutlineRowPos pos{row, 0};
        if (!selection)
          list->SelectRow(&pos, FALSE, 0);
        else
          list->SetCaretRow(&pos);
      }
    }
    // Puts the caret at its old height in the window: now in row 15 with offset 4, the top row
    // becomes 11. Results below 0 are raised to 0.
    int top = list->GetCaretIndex() - m_savedOffset;
    if (top < 0) top = 0;
    sOutlineRowPos topPos{top, 0};
    list->ScrollRowToTop(&topPos);
  }
  // Cleared even when the window is gone, otherwise the next BeginRowAction would return without
  // saving.
  m_savedText.Empty();
  m_savedOffset = 0;
  m_savedPending = 0;
}

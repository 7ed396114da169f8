// The ID manager's dialogs: the Resource ID Browser with its New and Change dialogs, the
// Renumber Resource IDs question, Choose File and Resolve Duplicate IDs.
#include <ctl3d.h>

#include <appfw/appfw.h>

#include <memory>
#include <vector>

#include "internal.h"
#include "sundries/dialogfont.h"
#include "sundries/windows.h"
#include "tagbook/propwnd.h"
#include "winhelp.h"

using namespace tagbook;

namespace {

// Control IDs of the templates.
enum : int {
  // CheckRadioButton and GetCheckedRadioButton treat kRangeResource to kRangeUser as one span, so
  // 23007 to 23010 must stay consecutive. kViewUsage doubles as the browser's DoModal result.
  kShowReadOnly = 23000,
  kFileList = 23001,
  kFileMessage = 23002,
  kRenumberName = 23003,
  kRenumberResources = 23004,
  kRenumberControls = 23005,
  kRenumberCommands = 23006,
  kRangeResource = 23007,
  kRangeControl = 23008,
  kRangeCommand = 23009,
  kRangeUser = 23010,
  kDuplicates = 23011,
  kDuplicateUsers = 23012,
  kResolveOne = 23013,
  kResolved = 23014,
  kNew = 23015,
  kDelete = 23016,
  kChange = 23017,
  kViewUsage = 23018,
  kRenumber = 23019,
  kSymbols = 23020,
  kUsages = 23021,
  kName = 23022,
  kValue = 23023,
};

// Fill reads it and OnShowReadOnly flips it, so a browser opened later starts with the last
// setting.
BOOL g_showReadOnly = FALSE;  // "Show Read-only Symbols", for the whole process

// With a null ID the pointer stays null, and TakeTaskText turns that into the result. OnOK
// compares names through this form, not through the display text.
CString BrName(RE_IResourceID* id) {
  char* text = nullptr;
  if (id != nullptr) id->GetName(&text);
  return TakeTaskText(text);
}

CString BrDisplay(RE_IResourceID* id) {
  char* text = nullptr;
  if (id != nullptr) id->GetDisplayText(&text);
  return TakeTaskText(text);
}

CString BrCaption(RE_IPropertyObject* object) {
  char* text = nullptr;
  if (object != nullptr) object->GetCaption(&text);
  return TakeTaskText(text);
}

// Two locks count: the ID's own flag and that of its source file. An ID without a source file is
// writable unless it is flagged itself. The ID must not be null.
BOOL BrWritable(RE_IResourceID* id) {
  if (id->IsReadOnly() == S_OK) return FALSE;
  RE_ISourceFile* file = id->GetSourceFile();
  return file == nullptr || !file->IsReadOnly();
}

// ---------------------------------------------------------------- New and Change

class CIDEditDialog : public CDialog {
 public:
  // One class serves two templates: a null ID means New, otherwise the dialog edits that ID. It
  // never writes to the ID itself; the caller reads m_strName and m_nValue after IDOK.
  CIDEditDialog(UINT templateID, RE_IResourceIDDictionary* dictionary, RE_IResourceID* id)
      : CDialog(templateID, nullptr), m_pID(id), m_pDictionary(dictionary) {}

  CString m_strName;
  int m_nValue = 0;

 protected:
  // The members are filled before the base call because CDialog::OnInitDialog moves them into the
  // controls through DoDataExchange. Set later, they would not show.
  BOOL OnInitDialog() override {
    if (m_pID == nullptr) {
      char* name = nullptr;
      int value = 0;
      // NewSymbol draws from the Symed counter, so a second New proposes a later number even after
      // a Cancel, unless the counters were refreshed in between.
      m_pDictionary->NewSymbol(&name, &value);
      m_strName = TakeTaskText(name);
      m_nValue = value;
    } else {
      m_strName = BrDisplay(m_pID);
      m_nValue = static_cast<int>(m_pID->GetValue());
    }
    CDialog::OnInitDialog();
    Give3DLook(m_hWnd);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, kName, m_strName);
    DDX_Text(pDX, kValue, m_nValue);
  }
  void OnOK() override {
    // UpdateData fails when the value is not a whole number. DDX_Text has then told the user
    // already, so the dialog just stays open.
    if (!UpdateData(TRUE)) return;
    if (!m_pDictionary->IsValidName(m_strName)) {
      StopBox(IDS_RE_BADSYMBOLNAME, this);
      GotoDlgCtrl(GetDlgItem(kName));
      return;
    }
    // An unchanged name skips the search, which would otherwise find the ID being edited and
    // refuse it. The dictionary's name map also holds string IDs, so a name used by one of those
    // is refused too.
    const bool renamed = m_pID == nullptr || m_strName != BrName(m_pID);
    if (renamed && m_pDictionary->FindByName(m_strName) != nullptr) {
      StopBox(IDS_RE_NAMEUSED, this);
      GotoDlgCtrl(GetDlgItem(kName));
      return;
    }
    EndDialog(IDOK);
  }
  // OK only while the edit just changed holds something.
  void OnEditChange(int id) {
    CString text;
    GetDlgItemText(id, text);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!text.IsEmpty());
  }
  afx_msg void OnNameChange() { OnEditChange(kName); }
  afx_msg void OnValueChange() { OnEditChange(kValue); }
  DECLARE_MESSAGE_MAP()

 private:
  // Both pointers are borrowed: the dialog neither adds nor releases a reference, so they must
  // outlive it.
  RE_IResourceID* m_pID;
  RE_IResourceIDDictionary* m_pDictionary;
};

BEGIN_MESSAGE_MAP(CIDEditDialog, CDialog)
  ON_EN_CHANGE(kName, OnNameChange)
  ON_EN_CHANGE(kValue, OnValueChange)
END_MESSAGE_MAP()

// ---------------------------------------------------------------- Resource ID Browser

class CResourceIDBrowser : public CDialog {
 public:
  // The initial ID becomes the selection that Fill looks for. If it is not listed, for example a
  // read-only symbol while those are hidden, the browser opens with nothing selected.
  CResourceIDBrowser(RE_IResourceIDDictionary* dictionary, RE_IResourceID* initial)
      : CDialog(2809, nullptr), m_pDictionary(dictionary), m_pSelected(initial) {}

  // Set by OnViewUsage just before the dialog closes, and shown by RunBrowser afterwards.
  RE_IPropertyObject* m_pUsage = nullptr;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    Give3DLook(m_hWnd);
    // New and Renumber concern the file as a whole and are settled once here. Delete and Change
    // depend on the selected symbol and are left to UpdateButtons.
    RE_ISourceFile* file = m_pDictionary->GetSourceFile();
    if (file != nullptr && file->IsReadOnly()) {
      GetDlgItem(kNew)->EnableWindow(FALSE);
      GetDlgItem(kRenumber)->EnableWindow(FALSE);
    }
    CheckDlgButton(kShowReadOnly, g_showReadOnly ? BST_CHECKED : BST_UNCHECKED);
    // The same 20 pixels as in OnMeasureItem; change the two together.
    SendDlgItemMessage(kSymbols, LB_SETITEMHEIGHT, 0, 20);
    Fill();
    return TRUE;
  }

  CListBox* Symbols() { return static_cast<CListBox*>(GetDlgItem(kSymbols)); }
  HWND SymbolList() { return ::GetDlgItem(m_hWnd, kSymbols); }

  // Rebuilds the symbol list from the dictionary for the current sort column and read-only
  // setting, then selects m_pSelected again if it is still listed. The rows carry the ID pointers
  // themselves as item data, which IndexOf, OnSymbolChange and OnDrawItem rely on.
  void Fill() {
    CWinApp* app = AfxGetApp();
    if (app != nullptr) app->DoWaitCursor(1);
    // Drawing is off from here until the list is complete. An early return added in between would
    // leave the list frozen and the wait cursor on.
    HWND list = SymbolList();
    ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    RE_IResourceIDIterator* it = nullptr;
    // Mode 1 sorts by value and mode 0 by name. The "used" column takes name order and splits it
    // in two passes below.
    m_pDictionary->CreateIterator(m_nSort == 1 ? 1 : 0, g_showReadOnly, &it);
    if (it != nullptr) {
      // For the "used" column the first pass adds the symbols without users and the second those
      // with users. With A used, B unused and C used the list reads B, A, C.
      const int passes = m_nSort == 2 ? 2 : 1;
      for (int pass = 0; pass < passes; ++pass) {
        // The first pass has run the iterator to its end, so without the reset the second would
        // add nothing.
        if (pass == 1) it->Reset();
        RE_IResourceID* id = nullptr;
        while (it->Next(&id) == S_OK && id != nullptr) {
          const bool used = id->GetUserCount() > 0;
          if (passes == 2 && used != (pass == 1)) continue;
          ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(id));
        }
      }
      it->Release();
    }
    GetDlgItem(kDelete)->EnableWindow(FALSE);
    GetDlgItem(kChange)->EnableWindow(FALSE);
    GetDlgItem(kViewUsage)->EnableWindow(FALSE);
    SendDlgItemMessage(kUsages, LB_RESETCONTENT);
    // The selection is found by pointer, since sorting or filtering may have moved its row.
    const int index = IndexOf(m_pSelected);
    if (index >= 0) {
      ::SendMessageA(list, LB_SETCURSEL, index, 0);
      UpdateButtons();
      FillUsages();
    } else {
      // Forgetting a symbol that is no longer listed keeps Delete and Change from acting on
      // something the user can't see.
      m_pSelected = nullptr;
    }
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    if (app != nullptr) app->DoWaitCursor(-1);
  }

  int IndexOf(RE_IResourceID* id) {
    if (id == nullptr) return -1;
    HWND list = SymbolList();
    const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
      if (reinterpret_cast<RE_IResourceID*>(::SendMessageA(list, LB_GETITEMDATA, i, 0)) == id) return i;
    return -1;
  }

  // Delete stays enabled for a writable symbol that has users; OnDelete refuses that case with a
  // message.
  void UpdateButtons() {
    const BOOL writable = m_pSelected != nullptr && BrWritable(m_pSelected);
    GetDlgItem(kDelete)->EnableWindow(writable);
    GetDlgItem(kChange)->EnableWindow(writable);
  }

  // Lists the captions of the selected symbol's users, with the user's pointer as item data for
  // OnViewUsage. The fresh list has no selection, so View Usage goes off until OnUsageChange finds
  // one.
  void FillUsages() {
    HWND usages = ::GetDlgItem(m_hWnd, kUsages);
    ::SendMessageA(usages, LB_RESETCONTENT, 0, 0);
    GetDlgItem(kViewUsage)->EnableWindow(FALSE);
    if (m_pSelected == nullptr) return;
    for (RE_POSITION pos = m_pSelected->GetFirstUserPosition(); pos != nullptr;) {
      RE_IPropertyObject* user = m_pSelected->GetNextUser(&pos);
      // The item data goes to the index that LB_ADDSTRING returns, because a sorting list box may
      // insert the row anywhere.
      int index = static_cast<int>(::SendMessageA(usages, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((LPCSTR)BrCaption(user))));
      ::SendMessageA(usages, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(user));
    }
  }

  // The three column spans over a row from `left` to `right` (the list's width without its
  // scroll bar).
  void Columns(int left, int right, CRect* name, CRect* value, CRect* used, int top, int bottom) const {
    // The columns are laid out from right to left, and the name takes what is left. With a base
    // unit of 8 and a row from 0 to 300, "used" spans 260 to 301, the value 199 to 259 and the
    // name -1 to 198.
    const int u = LOWORD(::GetDialogBaseUnits());
    used->SetRect(right - 5 * u, top, right + 1, bottom);
    value->SetRect(used->left - 30 * u / 4 - 1, top, used->left - 1, bottom);
    name->SetRect(left - 1, top, value->left - 1, bottom);
  }

  // Works out the header boxes from the list's place in the dialog. The scroll bar's width is
  // taken off so that the boxes line up with the columns OnDrawItem gets from the row rectangle.
  void HeaderRects(CRect* name, CRect* value, CRect* used) {
    CRect list;
    ::GetWindowRect(SymbolList(), &list);
    ScreenToClient(&list);
    Columns(list.left, list.right - ::GetSystemMetrics(SM_CXVSCROLL), name, value, used, 5, list.top - 2);
  }

  // The raised look comes from fills laid over each other, each leaving an edge of the one below.
  // For a box of 60 by 20, black stays as the outer frame, white at column 1 and row 1, dark grey
  // at column 58 and row 18.
  void DrawHeader(CDC& dc, const CRect& r, UINT titleID, bool sorted) {
    dc.FillSolidRect(&r, RGB(0, 0, 0));
    CRect in = r;
    in.DeflateRect(1, 1);
    dc.FillSolidRect(&in, RGB(128, 128, 128));
    dc.FillSolidRect(in.left, in.top, in.Width() - 1, in.Height() - 1, RGB(255, 255, 255));
    CRect face = in;
    face.DeflateRect(1, 1, 1, 1);
    face.left += 0;
    dc.FillSolidRect(&face, RGB(192, 192, 192));
    CFont* old = dc.SelectObject(SharedFont(sorted ? 0 : 1));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CString title = LoadText(titleID);
    dc.DrawText(title, title.GetLength(), &face, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    dc.SelectObject(old);
  }

  // The headers are painted on the dialog itself and are not controls, so OnLButtonDown must find
  // clicks with the same HeaderRects. The last argument compares the column's number with m_nSort;
  // the title IDs do not follow the column order.
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect name, value, used;
    HeaderRects(&name, &value, &used);
    DrawHeader(dc, name, 2822, m_nSort == 0);
    DrawHeader(dc, value, 2824, m_nSort == 1);
    DrawHeader(dc, used, 2823, m_nSort == 2);
  }

  afx_msg void OnLButtonDown(UINT, CPoint point) {
    CRect rects[3];
    HeaderRects(&rects[0], &rects[1], &rects[2]);
    for (int column = 0; column < 3; ++column) {
      if (!rects[column].PtInRect(point)) continue;
      // A click on the column already sorted by does nothing; there is no reverse order.
      if (column != m_nSort) {
        m_nSort = column;
        // The three headers stand side by side, so the union of the first and the last covers the
        // middle one too.
        CRect all = rects[0] | rects[2];
        InvalidateRect(&all, TRUE);
        Fill();
      }
      return;
    }
    Default();
  }

  afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis) {
    if (id == kSymbols)
      mis->itemHeight = 20;
    else
      CDialog::OnMeasureItem(id, mis);
  }

  // Draws one row from the live ID, so a changed name or value needs only a repaint. The font
  // shows whether the symbol is writable.
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT dis) {
    if (id != kSymbols) {
      CDialog::OnDrawItem(id, dis);
      return;
    }
    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect r = dis->rcItem;
    // An item ID of -1 means the list is empty but has the focus: there is no symbol behind
    // itemData, and only background and focus frame are drawn.
    const bool selected = (dis->itemState & ODS_SELECTED) != 0 && dis->itemID != static_cast<UINT>(-1);
    const COLORREF back = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF fore = ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    dc->FillSolidRect(&r, back);
    if (dis->itemID != static_cast<UINT>(-1)) {
      auto* symbol = reinterpret_cast<RE_IResourceID*>(dis->itemData);
      CRect name, value, used;
      Columns(r.left, r.right, &name, &value, &used, r.top, r.bottom);
      dc->SetBkMode(TRANSPARENT);
      dc->SetTextColor(fore);
      CFont* old = dc->SelectObject(SharedFont(BrWritable(symbol) ? 0 : 1));
      CString display = BrDisplay(symbol);
      CRect text = name;
      text.left += 3;
      dc->DrawText(display, display.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      // Zeroed so that DrawText, which is told to look for the terminator, finds one even if
      // FormatValue writes nothing.
      char number[21] = {};
      symbol->FormatValue(number, sizeof number);
      CRect valueText = value;
      valueText.right -= 3;
      dc->DrawText(number, -1, &valueText, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
      dc->SelectObject(old);
      if (symbol->GetUserCount() > 0) DrawCheck(dc, used, fore, selected);
    }
    if (dis->itemState & ODS_FOCUS) dc->DrawFocusRect(&r);
  }

  void DrawCheck(CDC* dc, const CRect& cell, COLORREF colour, bool selected) {
    // The system's check mark is black on white: on a highlighted row it is drawn as a tick of
    // the highlight's text colour.
    HBITMAP check = selected ? nullptr : ::LoadBitmapA(nullptr, MAKEINTRESOURCEA(32760));  // OBM_CHECK
    if (check != nullptr) {
      BITMAP bm{};
      ::GetObjectA(check, sizeof bm, &bm);
      CDC memory;
      memory.CreateCompatibleDC(dc);
      HGDIOBJ old = ::SelectObject(memory.m_hDC, check);
      // SRCAND keeps the background where the bitmap is white and gives black where it is black.
      // The mark is centred: a bitmap 10 wide in a cell 40 wide starts 15 pixels in.
      dc->BitBlt(cell.left + (cell.Width() - bm.bmWidth) / 2, cell.top + (cell.Height() - bm.bmHeight) / 2, bm.bmWidth,
                 bm.bmHeight, &memory, 0, 0, SRCAND);
      ::SelectObject(memory.m_hDC, old);
      ::DeleteObject(check);
      return;
    }
    // Without the system's bitmap: a tick of the text colour.
    CPen pen(PS_SOLID, 2, colour);
    CPen* old = dc->SelectObject(&pen);
    // A short stroke down and a longer one up: around a centre of (20, 10) the tick runs from (16,
    // 10) over (19, 13) towards (25, 6).
    CPoint c = cell.CenterPoint();
    dc->MoveTo(c.x - 4, c.y);
    dc->LineTo(c.x - 1, c.y + 3);
    dc->LineTo(c.x + 5, c.y - 4);
    // The pen is deleted when it goes out of scope, so it must be out of the device context by
    // then.
    dc->SelectObject(old);
  }

  // OnDelete and OnNew call this directly, because LB_SETCURSEL sends no LBN_SELCHANGE.
  afx_msg void OnSymbolChange() {
    int index = static_cast<int>(SendDlgItemMessage(kSymbols, LB_GETCURSEL));
    m_pSelected = index >= 0 ? reinterpret_cast<RE_IResourceID*>(SendDlgItemMessage(kSymbols, LB_GETITEMDATA, index)) : nullptr;
    UpdateButtons();
    FillUsages();
  }

  afx_msg void OnDelete() {
    if (m_pSelected == nullptr) return;
    if (m_pSelected->GetUserCount() > 0) {
      StopBox(IDS_RE_IDINUSE, this);
      return;
    }
    int index = IndexOf(m_pSelected);
    // The row goes before the reference is released, since painting it later would use an ID that
    // may be gone.
    SendDlgItemMessage(kSymbols, LB_DELETESTRING, index);
    RE_IResourceID* gone = m_pSelected;
    m_pSelected = nullptr;
    gone->Release();  // the symbol leaves the dictionary with its last reference
    const int count = static_cast<int>(SendDlgItemMessage(kSymbols, LB_GETCOUNT));
    if (count == 0) {
      UpdateButtons();
      FillUsages();
      return;
    }
    // The selection moves to the row above: after deleting row 3 it is row 2, after deleting row 0
    // it is the new row 0.
    index = index > 0 ? index - 1 : 0;
    SendDlgItemMessage(kSymbols, LB_SETCURSEL, index);
    OnSymbolChange();
  }

  afx_msg void OnNew() {
    CIDEditDialog dialog(2810, m_pDictionary, nullptr);
    if (dialog.DoModal() != IDOK) return;
    RE_IResourceID* id = m_pDictionary->FindOrAdd(RE_IDKIND_SYMBOL, dialog.m_strName, dialog.m_nValue);
    if (id == nullptr) return;
    id->SetAutoRelease(FALSE);
    // The row is added without a Fill, so it need not stand where m_nSort would put it until the
    // list is next rebuilt.
    int index = static_cast<int>(SendDlgItemMessage(kSymbols, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(id)));
    SendDlgItemMessage(kSymbols, LB_SETCURSEL, index);
    OnSymbolChange();
  }

  afx_msg void OnChange() {
    // Needed although the Change button is disabled for such symbols: a double-click on the list
    // comes here as well.
    if (m_pSelected == nullptr || !BrWritable(m_pSelected)) return;
    CIDEditDialog dialog(2811, m_pDictionary, m_pSelected);
    if (dialog.DoModal() != IDOK) return;
    m_pSelected->SetValue(dialog.m_nValue);
    m_pSelected->SetName(dialog.m_strName);
    // The row holds the pointer, so a repaint shows the new texts. The row moves to its sorted
    // place only at the next Fill.
    GetDlgItem(kSymbols)->Invalidate();
  }

  afx_msg void OnRenumber() {
    m_pDictionary->RenumberAll();
    GetDlgItem(kSymbols)->Invalidate();
  }

  afx_msg void OnViewUsage() {
    int index = static_cast<int>(SendDlgItemMessage(kUsages, LB_GETCURSEL));
    if (index < 0) return;
    m_pUsage = reinterpret_cast<RE_IPropertyObject*>(SendDlgItemMessage(kUsages, LB_GETITEMDATA, index));
    // Closes with a result of its own, which RunBrowser tells apart from OK and Cancel. m_pUsage
    // has to be set before this.
    EndDialog(kViewUsage);
  }

  afx_msg void OnUsageChange() {
    GetDlgItem(kViewUsage)->EnableWindow(SendDlgItemMessage(kUsages, LB_GETCURSEL) >= 0);
  }
  // While the usage list has the focus, Enter means View Usage; leaving the list gives the default
  // back to OK.
  afx_msg void OnUsageFocus() { SetDefID(kViewUsage); }
  afx_msg void OnUsageLeft() { SetDefID(IDOK); }

  afx_msg void OnShowReadOnly() {
    g_showReadOnly = !g_showReadOnly;
    Fill();
  }

  DECLARE_MESSAGE_MAP()

 private:
  RE_IResourceIDDictionary* m_pDictionary;
  // The sort column: 0 name, 1 value, 2 used. Unlike g_showReadOnly it starts afresh with each
  // browser.
  int m_nSort = 0;
  // Borrowed, and null when nothing is selected. OnDelete clears it before giving up the ID's
  // reference.
  RE_IResourceID* m_pSelected;
};

BEGIN_MESSAGE_MAP(CResourceIDBrowser, CDialog)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MEASUREITEM()
  ON_WM_DRAWITEM()
  ON_CONTROL(LBN_SELCHANGE, kSymbols, OnSymbolChange)
  ON_CONTROL(LBN_DBLCLK, kSymbols, OnChange)
  ON_CONTROL(LBN_SELCHANGE, kUsages, OnUsageChange)
  ON_CONTROL(LBN_DBLCLK, kUsages, OnViewUsage)
  ON_CONTROL(LBN_SETFOCUS, kUsages, OnUsageFocus)
  ON_CONTROL(LBN_KILLFOCUS, kUsages, OnUsageLeft)
  ON_BN_CLICKED(kDelete, OnDelete)
  ON_BN_CLICKED(kNew, OnNew)
  ON_BN_CLICKED(kChange, OnChange)
  ON_BN_CLICKED(kRenumber, OnRenumber)
  ON_BN_CLICKED(kViewUsage, OnViewUsage)
  ON_BN_CLICKED(kShowReadOnly, OnShowReadOnly)
END_MESSAGE_MAP()

// ---------------------------------------------------------------- Renumber Resource IDs

class CRenumberDialog : public CDialog {
 public:
  // The name and the captions are copied, so the dialog does not depend on the caller's strings.
  CRenumberDialog(const char* name, const RenumberCaptions& captions) : CDialog(2800, nullptr), m_strName(name), m_captions(captions) {}
  int m_nRange = RE_RANGE_SYMED;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    Give3DLook(m_hWnd);
    SetDlgItemText(kRenumberName, m_strName);
    // The two arrays run in parallel: list i shows the captions in texts[i].
    const int lists[3] = {kRenumberResources, kRenumberControls, kRenumberCommands};
    const std::vector<std::string>* texts[3] = {&m_captions.resources, &m_captions.controls, &m_captions.commands};
    for (int i = 0; i < 3; ++i)
      for (const std::string& t : *texts[i]) SendDlgItemMessage(lists[i], LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    CheckRadioButton(kRangeResource, kRangeUser, kRangeResource);
    GotoDlgCtrl(GetDlgItem(kRangeResource));
    // FALSE because the focus was set by hand; TRUE would let the dialog manager move it to its
    // own first control.
    return FALSE;
  }
  void OnOK() override {
    // The answer is always a single range, as NextValue needs: a mask of several bits would count
    // as Resource there. The default also covers kRangeUser.
    switch (GetCheckedRadioButton(kRangeResource, kRangeUser)) {
      case kRangeResource: m_nRange = RE_RANGE_RESOURCE; break;
      case kRangeControl: m_nRange = RE_RANGE_CONTROL; break;
      case kRangeCommand: m_nRange = RE_RANGE_COMMAND; break;
      default: m_nRange = RE_RANGE_SYMED; break;
    }
    EndDialog(IDOK);
  }

 private:
  CString m_strName;
  RenumberCaptions m_captions;
};

// ---------------------------------------------------------------- Choose File

class CChooseFileDialog : public CDialog {
 public:
  CChooseFileDialog(RE_ISourceFileList* list, UINT messageID) : CDialog(2812, AfxGetMainWnd()), m_pList(list), m_nMessage(messageID) {}
  // Follows the list's selection through OnSelect and stays null when the list has no files.
  RE_ISourceFile* m_pChoice = nullptr;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (m_nMessage != 0) SetDlgItemText(kFileMessage, LoadText(m_nMessage));
    for (RE_POSITION pos = m_pList->GetHeadPosition(); pos != nullptr;) {
      RE_ISourceFile* file = m_pList->GetNext(&pos);
      char* name = nullptr;
      file->GetFileName(&name);
      CString text = TakeTaskText(name);
      RU_FitPathToControl(this, kFileList, text);
      int index = static_cast<int>(SendDlgItemMessage(kFileList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((LPCSTR)text)));
      SendDlgItemMessage(kFileList, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(file));
    }
    SendDlgItemMessage(kFileList, LB_SETCURSEL, 0);
    // Setting the selection by code sends no notification, so OnSelect is called to make the first
    // file the choice.
    OnSelect();
    Give3DLook(m_hWnd);
    return TRUE;
  }
  afx_msg void OnSelect() {
    int index = static_cast<int>(SendDlgItemMessage(kFileList, LB_GETCURSEL));
    if (index >= 0) m_pChoice = reinterpret_cast<RE_ISourceFile*>(SendDlgItemMessage(kFileList, LB_GETITEMDATA, index));
  }
  afx_msg void OnDouble() { EndDialog(IDOK); }
  DECLARE_MESSAGE_MAP()

 private:
  RE_ISourceFileList* m_pList;
  UINT m_nMessage;
};

BEGIN_MESSAGE_MAP(CChooseFileDialog, CDialog)
  ON_CONTROL(LBN_SELCHANGE, kFileList, OnSelect)
  ON_CONTROL(LBN_DBLCLK, kFileList, OnDouble)
END_MESSAGE_MAP()

// ---------------------------------------------------------------- Resolve Duplicate IDs

struct BrDuplicate {
  // The shared value as decimal text. It is both the key for grouping and the row shown in the
  // dialog.
  CString text;
  // The objects whose symbols have this value, in group order and not owned here. The first one
  // keeps its ID when the entry is resolved.
  std::vector<RE_IPropertyObject*> members;
};

class CResolveDialog : public CDialog {
 public:
  // The dialog takes over the entries. The rows point at the BrDuplicate objects, and these stay
  // where they are when the vector shifts its unique_ptrs.
  CResolveDialog(RE_IResourceIDGroup* group, std::vector<std::unique_ptr<BrDuplicate>> entries)
      : CDialog(2805, nullptr), m_pGroup(group), m_entries(std::move(entries)) {}
  // TRUE once at least one entry was resolved, even if others are left.
  BOOL m_bResolved = FALSE;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    for (auto& e : m_entries) {
      int index = static_cast<int>(SendDlgItemMessage(kDuplicates, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((LPCSTR)e->text)));
      SendDlgItemMessage(kDuplicates, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(e.get()));
    }
    Give3DLook(m_hWnd);
    return TRUE;
  }

  static CString Line(RE_IPropertyObject* member) {
    CString line;
    AfxFormatString2(line, 2806, BrCaption(member), BrName(member->GetResourceID()));
    return line;
  }

  BrDuplicate* Selected(int* index) {
    *index = static_cast<int>(SendDlgItemMessage(kDuplicates, LB_GETCURSEL));
    return *index >= 0 ? reinterpret_cast<BrDuplicate*>(SendDlgItemMessage(kDuplicates, LB_GETITEMDATA, *index)) : nullptr;
  }

  afx_msg void OnSelect() {
    int index = 0;
    BrDuplicate* entry = Selected(&index);
    SendDlgItemMessage(kDuplicateUsers, LB_RESETCONTENT);
    if (entry == nullptr) return;
    for (RE_IPropertyObject* member : entry->members) {
      int line = static_cast<int>(SendDlgItemMessage(kDuplicateUsers, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((LPCSTR)Line(member))));
      SendDlgItemMessage(kDuplicateUsers, LB_SETITEMDATA, line, reinterpret_cast<LPARAM>(member));
    }
    GetDlgItem(kResolveOne)->EnableWindow(TRUE);
  }

  // Leaves the first member its ID and gives the others new ones, logs a line for each, then drops
  // the entry from list and vector.
  afx_msg void OnResolveOne() {
    int index = 0;
    BrDuplicate* entry = Selected(&index);
    if (entry == nullptr) return;
    // A separator goes between the results of one entry and the next, but not above the first.
    if (SendDlgItemMessage(kResolved, LB_GETCOUNT) > 0) SendDlgItemMessage(kResolved, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("----------"));
    // front() is valid because RunResolveDuplicates passes on only entries with two members or
    // more.
    RE_IResourceIDDictionary* dictionary = entry->members.front()->GetResourceID()->GetDictionary();
    bool first = true;
    for (RE_IPropertyObject* member : entry->members) {
      // Built before SetResourceID, so that the line shows the old name; the new one is appended.
      CString line = Line(member);
      if (first || dictionary == nullptr) {
        line += LoadText(2807);
        first = false;
      } else {
        // The old name serves as base, and the group keeps the new name and value from clashing
        // inside it. A member named IDC_OK gets IDC_OK1 if the group has no such name yet.
        RE_IResourceID* fresh = dictionary->CreateForResource(BrName(member->GetResourceID()), member->GetRange(), m_pGroup);
        if (fresh != nullptr) member->SetResourceID(fresh);
        CString changed;
        AfxFormatString1(changed, 2808, BrName(fresh));
        line += changed;
      }
      SendDlgItemMessage(kResolved, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((LPCSTR)line));
    }
    // The row goes first because its item data points at the entry erased below. After the erase,
    // entry must not be used.
    SendDlgItemMessage(kDuplicates, LB_DELETESTRING, index);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (it->get() == entry) {
        m_entries.erase(it);
        break;
      }
    SendDlgItemMessage(kDuplicateUsers, LB_RESETCONTENT);
    GetDlgItem(kResolveOne)->EnableWindow(FALSE);
    m_bResolved = TRUE;
  }
  DECLARE_MESSAGE_MAP()

 private:
  RE_IResourceIDGroup* m_pGroup;
  std::vector<std::unique_ptr<BrDuplicate>> m_entries;
};

BEGIN_MESSAGE_MAP(CResolveDialog, CDialog)
  ON_CONTROL(LBN_SELCHANGE, kDuplicates, OnSelect)
  ON_BN_CLICKED(kResolveOne, OnResolveOne)
END_MESSAGE_MAP()

}  // namespace

namespace tagbook {

HRESULT RunBrowser(RE_IResourceIDDictionary* dictionary, RE_IResourceID* initial) {
  // The focus is noted before the dialog takes it, and given back unless a usage is shown instead.
  // The window may have been destroyed meanwhile, hence the IsWindow test.
  HWND focus = ::GetFocus();
  CResourceIDBrowser browser(dictionary, initial);
  INT_PTR result = browser.DoModal();
  if (result == kViewUsage && browser.m_pUsage != nullptr)
    browser.m_pUsage->ShowObject();
  else if (focus != nullptr && ::IsWindow(focus))
    ::SetFocus(focus);
  return result == -1 ? E_FAIL : S_OK;
}

// Returns 0 for anything but OK, which RenumberAll takes as "keep the value".
int AskRenumberRange(const char* name, const RenumberCaptions& captions) {
  CRenumberDialog dialog(name, captions);
  return dialog.DoModal() == IDOK ? dialog.m_nRange : 0;
}

RE_ISourceFile* RunChooseFile(RE_ISourceFileList* list, UINT messageID) {
  CChooseFileDialog dialog(list, messageID);
  dialog.DoModal();
  return dialog.m_pChoice;
}

HRESULT RunResolveDuplicates(RE_IResourceIDGroup* group) {
  // One entry per value text of the members' symbols, each with its members in group order.
  std::vector<std::unique_ptr<BrDuplicate>> entries;
  for (RE_POSITION pos = group->GetHeadPosition(); pos != nullptr;) {
    RE_IPropertyObject* member = group->GetNext(&pos);
    RE_IResourceID* id = member != nullptr ? member->GetResourceID() : nullptr;
    // Only symbols are compared; two plain numbers of the same value are not reported.
    if (id == nullptr || id->GetKind() != RE_IDKIND_SYMBOL) continue;
    CString text = DecimalText(id->GetValue()).c_str();
    BrDuplicate* entry = nullptr;
    // No break is needed, as no two entries have the same text.
    for (auto& e : entries)
      if (e->text == text) entry = e.get();
    if (entry == nullptr) {
      entries.push_back(std::make_unique<BrDuplicate>());
      entry = entries.back().get();
      entry->text = text;
    }
    entry->members.push_back(member);
  }
  // An entry with one member is no duplicate. Members with the values 100, 101 and 100 leave just
  // the entry "100" with its two members.
  std::erase_if(entries, [](const std::unique_ptr<BrDuplicate>& e) { return e->members.size() < 2; });
  if (entries.empty()) {
    AfxMessageBox(2805, MB_OK);
    return S_FALSE;
  }
  CResolveDialog dialog(group, std::move(entries));
  dialog.DoModal();
  // S_FALSE covers both nothing found and nothing resolved.
  return dialog.m_bResolved ? S_OK : S_FALSE;
}

}  // namespace tagbook

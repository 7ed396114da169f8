// The edit view: an edit control as a view, its Edit commands, plain-text serialisation and the
// printing of its lines.
#include "appfw/editview.h"

#include <algorithm>
#include <string>

#include "appfw/archive.h"
#include "appfw/document.h"
#include "appfw/exception.h"
#include "appfw/file.h"
#include "appfw/gdi.h"

// ---- CEditView ------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CEditView, CView)

BEGIN_MESSAGE_MAP(CEditView, CView)
  ON_WM_PAINT()
  ON_CONTROL_REFLECT_EX(EN_CHANGE, OnEditChangeReflect)
  ON_COMMAND(ID_EDIT_CUT, OnEditCut)
  ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
  ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
  ON_COMMAND(ID_EDIT_CLEAR, OnEditClear)
  ON_COMMAND(ID_EDIT_SELECT_ALL, OnEditSelectAll)
  ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
  ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateNeedSel)
  ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateNeedSel)
  ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateNeedSel)
  ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateNeedClip)
  ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
END_MESSAGE_MAP()

CEditView::CEditView() = default;

// Covers a view destroyed without OnEndPrinting, which otherwise frees the font.
CEditView::~CEditView() {
  if (m_hPrinterFont) ::DeleteObject(m_hPrinterFont);
}

// The class name is set before the base class sees the structure, and the styles are added after
// it so that they hold whatever it chose. ES_AUTOHSCROLL keeps the control from wrapping, so its
// lines are those of the text; ES_NOHIDESEL keeps the selection visible without the focus.
BOOL CEditView::PreCreateWindow(CREATESTRUCT& cs) {
  cs.lpszClass = "EDIT";
  CView::PreCreateWindow(cs);
  cs.style |= WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE | ES_NOHIDESEL | ES_WANTRETURN;
  return TRUE;
}

CEdit& CEditView::GetEditCtrl() const {
  // The view's window is the edit control itself.
  return *reinterpret_cast<CEdit*>(const_cast<CEditView*>(this));
}

// Goes straight to CWnd, past CView, so that the edit control paints itself.
void CEditView::OnPaint() { CWnd::OnPaint(); }

// Empty because the control draws the screen and OnPrint draws the pages.
void CEditView::OnDraw(CDC*) {}

// The control's own EN_CHANGE comes back to the view by reflection, which is how typing marks the
// document as modified.
BOOL CEditView::OnEditChangeReflect() {
  if (CDocument* doc = GetDocument()) doc->SetModifiedFlag();
  return FALSE;  // the parent may handle it too
}

void CEditView::GetWindowTextAll(CString& rString) const {
  int n = ::GetWindowTextLengthA(m_hWnd);
  // One more than the length, for the terminating null that GetWindowTextA writes.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  ::GetWindowTextA(m_hWnd, text.data(), n + 1);
  rString = text.c_str();
}

void CEditView::SetWindowTextAll(LPCTSTR lpszText) { ::SetWindowTextA(m_hWnd, lpszText); }

// Stores the bare text with neither length nor terminator, which makes the file plain text.
// Loading therefore has to take its size from the file, and expects the text to be all that the
// file holds.
void CEditView::SerializeRaw(CArchive& ar) {
  if (ar.IsStoring()) {
    CString text;
    GetWindowTextAll(text);
    ar.Write(static_cast<LPCSTR>(text), static_cast<UINT>(text.GetLength()));
    return;
  }
  CFile* file = ar.GetFile();
  ULONGLONG length = file->GetLength();
  // Keeps the length well inside the range of the UINT that Read takes; anything above 134,217,727
  // bytes is refused before memory is allocated.
  if (length > 0x7FFFFFF) AfxThrowArchiveException(CArchiveException::generic);
  std::string text(static_cast<size_t>(length), '\0');
  UINT got = length ? ar.Read(text.data(), static_cast<UINT>(length)) : 0;
  // A short read leaves only the bytes that really arrived. The text handed to the control ends at
  // the first null character, if there is one.
  text.resize(got);
  SetWindowTextAll(text.c_str());
}

void CEditView::OnEditCut() { ::SendMessageA(m_hWnd, WM_CUT, 0, 0); }
void CEditView::OnEditCopy() { ::SendMessageA(m_hWnd, WM_COPY, 0, 0); }
void CEditView::OnEditPaste() { ::SendMessageA(m_hWnd, WM_PASTE, 0, 0); }
void CEditView::OnEditClear() { ::SendMessageA(m_hWnd, WM_CLEAR, 0, 0); }
// From 0 to -1 is the control's way of saying the whole text.
void CEditView::OnEditSelectAll() { ::SendMessageA(m_hWnd, EM_SETSEL, 0, -1); }
void CEditView::OnEditUndo() { ::SendMessageA(m_hWnd, EM_UNDO, 0, 0); }

// Without a selection both ends are the caret's position, so equal values disable Cut, Copy and
// Clear.
void CEditView::OnUpdateNeedSel(CCmdUI* pCmdUI) {
  DWORD start = 0, end = 0;
  ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  pCmdUI->Enable(start != end);
}

void CEditView::OnUpdateNeedClip(CCmdUI* pCmdUI) { pCmdUI->Enable(::IsClipboardFormatAvailable(CF_TEXT)); }

void CEditView::OnUpdateEditUndo(CCmdUI* pCmdUI) {
  pCmdUI->Enable(::SendMessageA(m_hWnd, EM_CANUNDO, 0, 0) != 0);
}

namespace {

// The printed rows of one line: its tabs expanded to a stop every eight characters, then broken so
// that no row is wider than the page's width, after the last blank that fits when the row has one.
void AddPrintedRows(HDC dc, const char* text, int n, int width, std::vector<std::string>& rows) {
  std::string line;
  for (int i = 0; i < n; ++i) {
    // A tab always adds at least one blank: after "a" it adds 7 and the next character lands in
    // column 8, while at column 8 it adds a full 8.
    if (text[i] == '\t')
      line.append(8 - line.size() % 8, ' ');
    else
      line += text[i];
  }
  size_t at = 0;
  // The test is at the end so that an empty line still yields one empty row and keeps its height
  // on paper.
  do {
    const size_t rest = line.size() - at;
    int fit = 0;
    SIZE size{};
    ::GetTextExtentExPointA(dc, line.data() + at, static_cast<int>(rest), width, &fit, nullptr, &size);
    // At least one character is taken even if none fits, or the loop would never advance.
    size_t take = std::clamp<size_t>(static_cast<size_t>(std::max(fit, 0)), 1, std::max<size_t>(rest, 1));
    if (take < rest) {
      // Example: "aaaa bbbb" with room for 7 characters finds the blank at index 4, so take
      // becomes 5 and the rows are "aaaa " and "bbbb". A blank at the very start of the row is
      // ignored, as breaking there would give a row of nothing but that blank.
      const size_t blank = line.rfind(' ', at + take - 1);
      if (blank != std::string::npos && blank > at) take = blank - at + 1;
    }
    rows.push_back(line.substr(at, std::min(take, rest)));
    at += take;
  } while (at < line.size());
}

}  // namespace

// Breaks the whole text into rows once and records the row that starts each page. OnPrint relies
// on these rows, the page starts and the font until OnEndPrinting drops them.
void CEditView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
  // Pages of rows in a 10-point font, with half-inch margins; a line wider than the page goes on
  // over as many rows as it needs.
  HDC dc = pDC->m_hDC;
  if (m_hPrinterFont) ::DeleteObject(m_hPrinterFont);
  // The negative height asks for the character height without internal leading. At 600 dots per
  // inch, 10 points are 10 * 600 / 72, rounded to 83 dots.
  m_hPrinterFont = ::CreateFontA(-MulDiv(10, ::GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                 FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 FIXED_PITCH | FF_MODERN, "Courier New");
  // The font has to be selected before anything is measured, since both the line height and the
  // row widths come from the device context's current font.
  HGDIOBJ old = ::SelectObject(dc, m_hPrinterFont);
  TEXTMETRICA tm{};
  ::GetTextMetricsA(dc, &tm);
  int lineHeight = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
  int margin = ::GetDeviceCaps(dc, LOGPIXELSY) / 2;
  int usable = ::GetDeviceCaps(dc, VERTRES) - 2 * margin;
  // Half an inch on each side: 4800 dots across at 600 per inch leave 4200.
  int width = std::max(1, ::GetDeviceCaps(dc, HORZRES) - 2 * ::GetDeviceCaps(dc, LOGPIXELSX) / 2);
  int perPage = std::max(1, usable / lineHeight);
  int lines = std::max<int>(1, static_cast<int>(::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0)));
  m_printRows.clear();
  for (int line = 0; line < lines; ++line) {
    char buf[1024];
    *reinterpret_cast<WORD*>(buf) = sizeof buf - 1;
    // EM_GETLINE does not terminate the text it copies, so the returned count is passed on as the
    // length.
    int n = static_cast<int>(::SendMessageA(m_hWnd, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buf)));
    AddPrintedRows(dc, buf, std::clamp(n, 0, static_cast<int>(sizeof buf) - 1), width, m_printRows);
  }
  ::SelectObject(dc, old);
  m_pageStarts.clear();
  // With 130 rows and 60 to a page the starts are 0, 60 and 120, which makes three pages.
  for (int first = 0; first < static_cast<int>(m_printRows.size()); first += perPage) m_pageStarts.push_back(first);
  pInfo->SetMaxPage(static_cast<UINT>(m_pageStarts.size()));
  if (pInfo->m_nToPage > pInfo->GetMaxPage()) pInfo->m_nToPage = pInfo->GetMaxPage();
}

// Page numbers start at 1, so page n begins at m_pageStarts[n - 1] and ends before the next page's
// start, or at the last row. The line height and margins must be worked out as in OnBeginPrinting,
// or the rows would not fill the page as planned.
void CEditView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  HDC dc = pDC->m_hDC;
  if (pInfo->m_nCurPage < 1 || pInfo->m_nCurPage > m_pageStarts.size()) return;
  HGDIOBJ old = m_hPrinterFont ? ::SelectObject(dc, m_hPrinterFont) : nullptr;
  TEXTMETRICA tm{};
  ::GetTextMetricsA(dc, &tm);
  int lineHeight = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
  int margin = ::GetDeviceCaps(dc, LOGPIXELSY) / 2;
  int left = ::GetDeviceCaps(dc, LOGPIXELSX) / 2;
  size_t first = static_cast<size_t>(m_pageStarts[pInfo->m_nCurPage - 1]);
  size_t last = pInfo->m_nCurPage < m_pageStarts.size() ? static_cast<size_t>(m_pageStarts[pInfo->m_nCurPage]) : m_printRows.size();
  ::SetBkMode(dc, TRANSPARENT);
  int y = margin;
  for (size_t row = first; row < last && row < m_printRows.size(); ++row) {
    const std::string& text = m_printRows[row];
    ::TextOutA(dc, left, y, text.data(), static_cast<int>(text.size()));
    y += lineHeight;
  }
  // Restored after each page because a font still selected into a device context can't be deleted,
  // which OnEndPrinting does next.
  if (old) ::SelectObject(dc, old);
}

void CEditView::OnEndPrinting(CDC*, CPrintInfo*) {
  if (m_hPrinterFont) ::DeleteObject(m_hPrinterFont);
  m_hPrinterFont = nullptr;
  m_pageStarts.clear();
  m_printRows.clear();
}

// The Color page (see colorpage.h).
#include "colorpage.h"

#include "childwin.h"
#include "tabdlg.h"

namespace atrium::ColorPage {
namespace {

// Edits a private copy of the colour set in a heap record, whose pointer the page window keeps in
// DWLP_USER. WM_INITDIALOG makes that record or takes one over from lp; clicks and label commands
// move its focus, and choosing a colour changes the copy and installs it at once as a preview.
// WM_TD_END then keeps the copy or puts the saved set back, and frees the record. Painting and hit
// testing both derive their rectangles from the template's controls, so they stay in step with the
// layout.
constexpr int kCpSamples[4] = {211, 213, 215, 217};
constexpr int kCpChange = 220, kCpNeverShown = 1236;

Record* CpRecord(HWND page) { return reinterpret_cast<Record*>(GetWindowLongPtrA(page, DWLP_USER)); }

// The hidden button still has a rectangle, which serves as the place of the painted sample.
// Mapping from the screen (nullptr) as two points converts both corners; a missing button gives an
// empty rectangle.
RECT CpSampleRect(HWND page, int sample) {
  RECT r{};
  if (HWND b = GetDlgItem(page, kCpSamples[sample])) {
    GetWindowRect(b, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

// The focus frame: around the sample and its label, 6 pixels wider and 3 taller on each side.
RECT CpFocusRect(HWND page, int sample) {
  RECT r = CpSampleRect(page, sample);
  if (HWND label = GetDlgItem(page, kCpSamples[sample] + 1)) {
    RECT l;
    GetWindowRect(label, &l);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&l), 2);
    UnionRect(&r, &r, &l);
  }
  InflateRect(&r, 6, 3);
  return r;
}

void CpPaint(HWND page, HDC dc, const Record& rec) {
  HBRUSH hatch = CreateHatchBrush(HS_FDIAGONAL, RGB(0, 0, 0));
  for (int i = 0; i < 4; ++i) {
    const RECT f = CpFocusRect(page, i);
    // The frame is four bands, so that the sample and its label stay readable.
    HBRUSH band = i == rec.focus ? hatch : static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    const RECT bands[4] = {{f.left, f.top, f.right, f.top + 3},
                           {f.left, f.bottom - 3, f.right, f.bottom},
                           {f.left, f.top, f.left + 3, f.bottom},
                           {f.right - 3, f.top, f.right, f.bottom}};
    for (const RECT& b : bands) FillRect(dc, &b, band);
    RECT s = CpSampleRect(page, i);
    // The sample's frame: white top and left lines, grey bottom and right ones, the colour inside.
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255)), grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(dc, white);
    // LineTo starts where the last line ended and leaves out its end point, so the order matters:
    // white runs up from the bottom left and across to the top right, and grey goes on from there.
    MoveToEx(dc, s.left, s.bottom - 1, nullptr);
    LineTo(dc, s.left, s.top);
    LineTo(dc, s.right - 1, s.top);
    SelectObject(dc, grey);
    LineTo(dc, s.right - 1, s.bottom - 1);
    LineTo(dc, s.left, s.bottom - 1);
    // The old pen goes back first, because a pen still selected into a DC must not be deleted.
    SelectObject(dc, old);
    DeleteObject(white);
    DeleteObject(grey);
    HBRUSH fill = CreateSolidBrush(rec.copy[SampleSlot(i)]);
    RECT inside = s;
    InflateRect(&inside, -1, -1);
    FillRect(dc, &inside, fill);
    DeleteObject(fill);
  }
  DeleteObject(hatch);
}

void CpFocus(HWND page, Record& rec, int sample) {
  // Keeps rec.focus within 0 to 3, which CpChoose and CpPaint rely on.
  if (sample < 0 || sample > 3) return;
  rec.focus = sample;
  InvalidateRect(page, nullptr, TRUE);
}

void CpChoose(HWND page, Record& rec) {
  const int slot = SampleSlot(rec.focus);
  COLORREF colour = rec.copy[slot];
  // The whole copy goes in because the chooser also edits the custom colours in it. On cancel
  // neither the copy nor the screen changes.
  if (!Colors::ChooseColor(&colour, &rec.copy, page)) return;
  // The nearest colour the main window's display shows.
  if (HWND main = ChildWin::MainWindow()) {
    HDC dc = GetDC(main);
    colour = GetNearestColor(dc, colour);
    ReleaseDC(main, dc);
  }
  rec.copy[slot] = colour;
  Colors::SetAndRefresh(rec.copy);  // a live preview
  InvalidateRect(page, nullptr, TRUE);
}

int CpSampleAt(HWND page, POINT p) {
  for (int i = 0; i < 4; ++i) {
    // Tests the frame and not the bare sample, so a click on the label or in the margin counts
    // too.
    const RECT r = CpFocusRect(page, i);
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

}  // namespace

int SampleSlot(int sample) {
  static const int kSlots[4] = {Colors::kPlainText, Colors::kBackground, Colors::kHighlight, Colors::kShade};
  return sample >= 0 && sample < 4 ? kSlots[sample] : Colors::kPlainText;
}

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  Record* rec = page ? CpRecord(page) : nullptr;
  switch (msg) {
    case WM_INITDIALOG: {
      rec = reinterpret_cast<Record*>(lp);
      if (!rec) {
        // The first time: the current set, once to edit and once for Cancel.
        rec = new Record;
        Colors::GetDefaults(&rec->copy);
        rec->saved = rec->copy;
      }
      SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(rec));
      for (int id : kCpSamples) ShowWindow(GetDlgItem(page, id), SW_HIDE);
      if (HWND frame = GetParent(page)) {
        SendMessageA(frame, DM_SETDEFID, kCpNeverShown, 0);
        SendMessageA(frame, DM_SETDEFID, IDOK, 0);
      }
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(page, &ps);
      if (rec) CpPaint(page, dc, *rec);
      EndPaint(page, &ps);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!rec) return FALSE;
      // The casts to short keep the sign: a coordinate of -1 arrives as 0xFFFF and would otherwise
      // read as 65535.
      const int at = CpSampleAt(page, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      if (at >= 0) {
        // The focus must move before the chooser opens, since CpChoose edits the sample in
        // rec.focus.
        CpFocus(page, *rec, at);
        if (msg == WM_LBUTTONDBLCLK) CpChoose(page, *rec);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      if (!rec) return FALSE;
      const int id = LOWORD(wp);
      if (id == kCpChange) {
        CpChoose(page, *rec);
        return TRUE;
      }
      // The labels move the focus frame to their sample.
      for (int i = 0; i < 4; ++i)
        if (id == kCpSamples[i] + 1) {
          CpFocus(page, *rec, i);
          return TRUE;
        }
      return id == IDOK || id == IDCANCEL;
    }
    case WM_TD_QUERYEND:
    case WM_CLOSE:
      // This destroys the window but not the record, which lives on until WM_TD_END.
      if (page) DestroyWindow(page);
      return TRUE;
    case WM_TD_END: {
      // The record in lp comes first, since the window may be gone by now and its DWLP_USER with
      // it.
      auto* r = lp ? reinterpret_cast<Record*>(lp) : rec;
      if (r) {
        // With wp 1 the copy stays. Otherwise the saved set returns, but only if something
        // differs, which spares a needless repaint of every window.
        if (wp == 1) {
          Colors::Set(r->copy);
        } else if (r->copy != r->saved) {
          Colors::SetAndRefresh(r->saved);  // the preview is undone
        }
      }
      delete r;
      // Clears the pointer so that later messages find no record instead of the freed one.
      if (page && IsWindow(page)) SetWindowLongPtrA(page, DWLP_USER, 0);
      return 2;
    }
    default:
      return FALSE;
  }
}

}  // namespace atrium::ColorPage

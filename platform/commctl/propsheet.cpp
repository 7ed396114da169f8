// Property sheets and wizards: a dialog of our own that holds the pages (DS_CONTROL child dialogs
// made from the callers' templates), a row of tabs across the top (the "SysTabControl32" class when
// it is registered, else tabs the sheet paints itself) and the OK / Cancel / Apply / Help buttons, or,
// in wizard mode, Back / Next / Finish / Cancel / Help with no tabs.
//
// Pages are created the first time they are shown. Every page notification is WM_NOTIFY sent to the
// page with a PSHNOTIFY whose hwndFrom is the sheet; the page answers through DWL_MSGRESULT, which
// the dialog manager hands back as the answer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pfi/cc2common.h"

// What an HPROPSHEETPAGE points to. It owns a copy of the caller's record, and the page's callback
// and dialog procedure are handed pointers into that copy, so `data` must not be resized once
// MakePage has filled it. `hwnd` stays null until Sheet::Create makes the page's dialog.
struct _PSP {
  std::vector<BYTE> data;  // the caller's PROPSHEETPAGEA, dwSize bytes (at least our record)
  HWND hwnd = nullptr;
  bool refused = false;  // the page's callback answered 0 to PSPCB_CREATE
  PROPSHEETPAGEA* page() { return reinterpret_cast<PROPSHEETPAGEA*>(data.data()); }
};

namespace propsheet_detail {

// Name of the window property that leads from the sheet's window to its Sheet; set at
// WM_INITDIALOG.
const char kSheetProp[] = "PfPropertySheet";

// Accepts the shorter record that stops before pcRefParent; the upper bound limits how much
// MakePage allocates and copies.
bool ValidPage(const PROPSHEETPAGEA* p) {
  return p && p->dwSize >= offsetof(PROPSHEETPAGEA, pcRefParent) && p->dwSize < 0x10000;
}

HPROPSHEETPAGE MakePage(const PROPSHEETPAGEA* p) {
  if (!ValidPage(p)) return nullptr;
  auto* h = new _PSP;
  // At least a full record, filled with zeros, so fields beyond a shorter caller's dwSize read as
  // zero. A longer record keeps its extra bytes behind the known fields.
  h->data.assign(std::max<size_t>(p->dwSize, sizeof(PROPSHEETPAGEA)), 0);
  std::memcpy(h->data.data(), p, p->dwSize);
  return h;
}

// Gives up a handle for good. The callback runs while the record still exists, then the parent's
// counter drops, but not below zero, and the memory goes last. It does not destroy the page's
// window: callers that may have one do so first.
void ReleasePage(HPROPSHEETPAGE h) {
  if (!h) return;
  PROPSHEETPAGEA* p = h->page();
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) p->pfnCallback(nullptr, PSPCB_RELEASE, p);
  if ((p->dwFlags & PSP_USEREFPARENT) && p->pcRefParent && *p->pcRefParent) --*p->pcRefParent;
  delete h;
}

// ---- templates ----

WORD Read16(const BYTE* t, size_t off) { return static_cast<WORD>(t[off] | (t[off + 1] << 8)); }
// Built from two words, low word first, so the offset need not be aligned to four bytes.
DWORD Read32(const BYTE* t, size_t off) { return Read16(t, off) | (static_cast<DWORD>(Read16(t, off + 2)) << 16); }

// Steps over a menu, class or text field: 0xFFFF and an ordinal take four bytes, anything else is
// a string of 16-bit units ending in zero. An empty field is the lone zero, two bytes.
size_t SkipNameOrOrdinal(const BYTE* t, size_t off) {
  WORD w = Read16(t, off);
  if (w == 0xFFFF) return off + 4;
  while (Read16(t, off) != 0) off += 2;
  return off + 2;
}
// Answers the offset behind the terminating zero. With a null `out` the string is only skipped;
// units of 256 and above become a question mark.
size_t ReadString(const BYTE* t, size_t off, std::string* out) {
  for (WORD c; (c = Read16(t, off)) != 0; off += 2)
    if (out) out->push_back(c < 256 ? static_cast<char>(c) : '?');
  return off + 2;
}

// What Scan learns about a template. `size` lets PageTemplate copy it, `styleOffset` lets Create
// patch the style in place, and the position and size are in dialog units, which PageSize
// converts.
struct TemplateFacts {
  bool extended = false;
  size_t size = 0;
  size_t styleOffset = 0;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string title;
};

// Walks a template of either form (as the dialog manager lays them out) for its size and caption.
TemplateFacts Scan(const BYTE* t) {
  TemplateFacts f;
  // The extended form opens with version 1 and the signature 0xFFFF; in the plain form these four
  // bytes are the style.
  f.extended = Read16(t, 0) == 1 && Read16(t, 2) == 0xFFFF;
  size_t off;
  WORD count;
  if (f.extended) {
    // In the extended form the version, signature, help id and extended style (2 + 2 + 4 + 4
    // bytes) come before the style. The plain form starts with the style.
    f.styleOffset = 12;
    count = Read16(t, 16);
    off = 18;
  } else {
    f.styleOffset = 0;
    count = Read16(t, 8);
    off = 10;
  }
  f.style = Read32(t, f.styleOffset);
  f.x = static_cast<short>(Read16(t, off));
  f.y = static_cast<short>(Read16(t, off + 2));
  f.cx = static_cast<short>(Read16(t, off + 4));
  f.cy = static_cast<short>(Read16(t, off + 6));
  off += 8;
  off = SkipNameOrOrdinal(t, off);  // menu
  off = SkipNameOrOrdinal(t, off);  // class
  off = ReadString(t, off, &f.title);
  if (f.style & DS_SETFONT) {
    // The extended form stores point size, weight, italic and character set (6 bytes) before the
    // face name, the plain form only the point size (2 bytes).
    off += f.extended ? 6 : 2;
    off = ReadString(t, off, nullptr);
  }
  for (WORD i = 0; i < count; ++i) {
    // Items start on a four-byte boundary counted from the template's start: offset 42 moves on to
    // 44, while 44 stays.
    off = (off + 3) & ~static_cast<size_t>(3);
    // The fixed part of an item. The extended one has a help id and a 32-bit control id, which
    // makes 24 bytes instead of 18.
    off += f.extended ? 24 : 18;
    off = SkipNameOrOrdinal(t, off);
    off = SkipNameOrOrdinal(t, off);
    WORD extra = Read16(t, off);
    off += 2 + extra;
  }
  f.size = off;
  return f;
}

// The page's template bytes, or empty when it cannot be found.
std::vector<BYTE> PageTemplate(PROPSHEETPAGEA* p) {
  const BYTE* t = nullptr;
  // With PSP_DLGINDIRECT the record points at a template in memory; otherwise it names a dialog
  // resource of hInstance.
  if (p->dwFlags & PSP_DLGINDIRECT) {
    t = static_cast<const BYTE*>(p->pResource);
  } else {
    HRSRC r = FindResourceA(p->hInstance, p->pszTemplate, RT_DIALOG);
    HGLOBAL g = r ? LoadResource(p->hInstance, r) : nullptr;
    t = g ? static_cast<const BYTE*>(LockResource(g)) : nullptr;
  }
  if (!t) return {};
  TemplateFacts f = Scan(t);
  // Answers a copy because Create rewrites the style bytes, which must not touch the caller's
  // template or the loaded resource.
  return std::vector<BYTE>(t, t + f.size);
}

// Turns a string-or-resource-id argument into text. Null gives an empty string, and so does an id
// that cannot be loaded, since the buffer starts zeroed; a loaded string is cut at 255 characters.
std::string ResourceText(HINSTANCE inst, LPCSTR s) {
  if (!s) return "";
  if (!IS_INTRESOURCE(s)) return s;
  char buf[256] = {};
  LoadStringA(inst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(s)), buf, sizeof buf);
  return buf;
}

// ---- the sheet ----

struct Sheet {
  HWND hwnd = nullptr;
  PROPSHEETHEADERA header{};
  // The sheet owns these handles and gives them up through ReleasePage. `titles` runs parallel to
  // it, so adding or removing a page must change both.
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<std::string> titles;
  // Index into `pages`, or -1 before the first page is shown and after the current one was
  // removed. Removing an earlier page shifts it down.
  int current = -1;
  HWND tab = nullptr;  // the tab control, or null when the sheet paints its own tabs
  // Pages that reported PSM_CHANGED. A set, so a page reporting twice needs only one PSM_UNCHANGED
  // to leave it; Apply is disabled when the last one leaves.
  std::set<HWND> changed;
  // Set once an apply or a finish succeeded; a later Cancel then still answers 1.
  bool applied = false;
  bool ended = false;
  // Also decides who frees this object: WM_DESTROY for a modeless sheet, RunSheet for a modal one.
  bool modeless = false;
  int restart = 0;  // ID_PSRESTARTWINDOWS / ID_PSREBOOTSYSTEM asked by pages
  RECT pageArea{};  // where pages go, sheet client coordinates
  RECT tabArea{};   // own tabs: the strip and the frame around the pages
  int tabHeight = 0;
  // The flags last given, kept so that PSM_SETFINISHTEXTA can add Finish to them.
  DWORD wizButtons = PSWIZB_BACK | PSWIZB_NEXT;
  // Once set it stays set, and Finish keeps replacing Next whatever flags follow.
  bool finishText = false;

  bool wizard() const { return (header.dwFlags & PSH_WIZARD) != 0; }
  HWND Item(int id) const { return GetDlgItem(hwnd, id); }

  // Dialog units to pixels, in the font of the sheet's own dialog; `hwnd` must already be set.
  SIZE Dlu(int x, int y) const {
    RECT r{0, 0, x, y};
    MapDialogRect(hwnd, &r);
    return SIZE{r.right, r.bottom};
  }

  std::string TitleOf(HPROPSHEETPAGE h) const {
    PROPSHEETPAGEA* p = h->page();
    if (p->dwFlags & PSP_USETITLE) return ResourceText(p->hInstance, p->pszTitle);
    std::vector<BYTE> t = PageTemplate(p);
    return t.empty() ? std::string() : Scan(t.data()).title;
  }
  // The size from the template, measured without creating the page, so Layout can fit pages that
  // have not been shown yet. A missing template counts as 0 by 0.
  SIZE PageSize(HPROPSHEETPAGE h) const {
    std::vector<BYTE> t = PageTemplate(h->page());
    if (t.empty()) return SIZE{0, 0};
    TemplateFacts f = Scan(t.data());
    return Dlu(f.cx, f.cy);
  }

  // The page's notification; its answer through DWL_MSGRESULT.
  LRESULT Tell(HWND page, UINT code, LPARAM lp = 0) {
    // A missing page answers 0, which callers read as consent.
    if (!page) return 0;
    PSHNOTIFY n{};
    n.hdr.hwndFrom = hwnd;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = lp;
    return SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  }
  HWND CurrentPage() const { return current >= 0 ? pages[current]->hwnd : nullptr; }

  // Makes page `i`'s dialog on first use and answers whether it has a window. A refusal by the
  // callback is remembered, so the page is not asked again; a failure of the template or the
  // window is not, and the next call tries afresh.
  bool Create(int i) {
    HPROPSHEETPAGE h = pages[i];
    if (h->hwnd) return true;
    if (h->refused) return false;
    PROPSHEETPAGEA* p = h->page();
    if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback && !p->pfnCallback(nullptr, PSPCB_CREATE, p)) {
      h->refused = true;
      return false;
    }
    std::vector<BYTE> t = PageTemplate(p);
    if (t.empty()) return false;
    TemplateFacts f = Scan(t.data());
    DWORD style = f.style;
    // The template may describe a free-standing dialog, but the page has to be a frameless child.
    // Visibility is taken away too, because SetCurrent shows the page only after it accepted
    // PSN_SETACTIVE.
    style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | WS_DISABLED |
               DS_CENTER | DS_SYSMODAL | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    style |= WS_CHILD | DS_CONTROL | DS_3DLOOK;
    // Writes the style back low byte first, at the place where this form of template keeps it.
    for (int k = 0; k < 4; ++k) t[f.styleOffset + k] = static_cast<BYTE>(style >> (8 * k));
    // The page's WM_INITDIALOG receives the handle's own copy of the record as lParam, not the
    // caller's original.
    h->hwnd = CreateDialogIndirectParamA(p->hInstance, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), hwnd,
                                         reinterpret_cast<DLGPROC>(p->pfnDlgProc), reinterpret_cast<LPARAM>(p));
    if (!h->hwnd) return false;
    // On top of its siblings, as the page lies over the tab control's display area.
    SetWindowPos(h->hwnd, HWND_TOP, pageArea.left, pageArea.top, pageArea.right - pageArea.left,
                 pageArea.bottom - pageArea.top, SWP_NOACTIVATE);
    return true;
  }

  // Leaves the current page (PSN_KILLACTIVE may keep it) and shows page `i` (PSN_SETACTIVE; a
  // wizard page answering -1 is skipped in the direction `step`, another answer names a page).
  bool SetCurrent(int i, int step = 1, bool askLeave = true) {
    if (i < 0 || i >= static_cast<int>(pages.size())) return false;
    HWND old = CurrentPage();
    // Choosing the page already shown succeeds without sending it any notification.
    if (i == current && old) return true;
    if (old && askLeave && Tell(old, PSN_KILLACTIVE)) return false;
    // Pages can pass the choice on to one another, so the tries are bounded: three pages allow
    // four. Without the limit two wizard pages naming each other would loop forever.
    for (int guard = 0; guard < static_cast<int>(pages.size()) + 1; ++guard) {
      if (!Create(i)) {
        // A page that cannot be made is passed over in the direction of travel: going forward from
        // 0, a refused page 1 leads to page 2. Running past either end answers false with
        // `current` unchanged.
        i += step;
        if (i < 0 || i >= static_cast<int>(pages.size())) return false;
        continue;
      }
      int before = current;
      // Set before the notification, so that a page asking for PSM_GETCURRENTPAGEHWND while it
      // handles PSN_SETACTIVE gets itself.
      current = i;
      LRESULT r = Tell(pages[i]->hwnd, PSN_SETACTIVE);
      if (wizard() && r == -1) {
        current = before;
        i += step;
        if (i < 0 || i >= static_cast<int>(pages.size())) return false;
        continue;
      }
      if (wizard() && r != 0 && r != -1) {
        // The answer is a template id. One that matches no page, or the page itself, counts as
        // acceptance.
        int target = IndexOfId(static_cast<int>(r));
        if (target >= 0 && target != i) {
          current = before;
          i = target;
          continue;
        }
      }
      break;
    }
    // Done only after the choice is settled, so pages that declined are never shown on the way.
    for (size_t k = 0; k < pages.size(); ++k)
      if (pages[k]->hwnd) ShowWindow(pages[k]->hwnd, static_cast<int>(k) == current ? SW_SHOW : SW_HIDE);
    // Keeps the tab control in step when the change came from a message or a failed apply rather
    // than from a click on it.
    if (tab) SendMessageA(tab, TCM_SETCURSEL, current, 0);
    InvalidateRect(hwnd, &tabArea, TRUE);
    if (!wizard()) {
      // The focus follows into the page when it was on the tabs or the old page.
      HWND f = GetFocus();
      // Focus on one of the sheet's buttons or on the tab control stays where it is, so the
      // keyboard can go on moving along the tabs.
      if (!f || f == hwnd || (old && IsChild(old, f)) || !IsChild(hwnd, f)) {
        HWND first = GetNextDlgTabItem(CurrentPage(), nullptr, FALSE);
        if (first) SetFocus(first);
      }
    } else {
      HWND first = GetNextDlgTabItem(CurrentPage(), nullptr, FALSE);
      if (first) SetFocus(first);
    }
    return true;
  }

  // Finds the page by the resource id of its template. Pages with an in-memory or a named template
  // have no id and never match; -1 means not found.
  int IndexOfId(int id) const {
    for (size_t k = 0; k < pages.size(); ++k) {
      PROPSHEETPAGEA* p = pages[k]->page();
      if (!(p->dwFlags & PSP_DLGINDIRECT) && IS_INTRESOURCE(p->pszTemplate) &&
          static_cast<int>(reinterpret_cast<ULONG_PTR>(p->pszTemplate)) == id)
        return static_cast<int>(k);
    }
    return -1;
  }
  int IndexOf(HPROPSHEETPAGE h) const {
    auto it = std::find(pages.begin(), pages.end(), h);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
  }

  // PSN_APPLY to every page made; false when a page refused (and then that page is current).
  bool ApplyAll(bool ok) {
    HWND cur = CurrentPage();
    // The current page validates its input first; a nonzero answer stops everything before any
    // page is told to apply.
    if (cur && Tell(cur, PSN_KILLACTIVE)) return false;
    for (size_t k = 0; k < pages.size(); ++k) {
      HWND p = pages[k]->hwnd;
      // Pages that were never shown hold no edits and are left out.
      if (!p) continue;
      // lParam tells a page whether the sheet is about to close (OK) or stays open (Apply).
      LRESULT r = Tell(p, PSN_APPLY, ok ? TRUE : FALSE);
      if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
      if (r == PSNRET_INVALID) {
        // Brings the refusing page to the front without asking the current one again, which
        // already agreed above. Pages before `k` have applied by now, and that is not undone.
        SetCurrent(static_cast<int>(k), 1, false);
        return false;
      }
    }
    applied = true;
    changed.clear();
    if (HWND a = Item(IDC_PS_APPLYNOW)) EnableWindow(a, FALSE);
    return true;
  }

  // Closes the sheet once; later calls do nothing. A modal sheet ends its dialog with `result`. A
  // modeless one is only hidden: PSM_GETCURRENTPAGEHWND then answers null, and its memory is freed
  // when the window is destroyed.
  void End(int result) {
    if (ended) return;
    ended = true;
    if (modeless) {
      ShowWindow(hwnd, SW_HIDE);
      modelessResult = result;
    } else {
      EndDialog(hwnd, result);
    }
  }
  int modelessResult = 0;
  int Result(bool ok) const {
    // A restart or reboot asked for by a page outranks the rest, even when the sheet is cancelled.
    if (restart) return restart;
    return (ok || applied) ? 1 : 0;
  }

  void Ok() {
    if (ApplyAll(true)) End(Result(true));
  }
  void Cancel() {
    HWND cur = CurrentPage();
    // A nonzero answer from the current page keeps the sheet open. Only after its consent do the
    // created pages get PSN_RESET.
    if (cur && Tell(cur, PSN_QUERYCANCEL)) return;
    for (HPROPSHEETPAGE h : pages)
      if (h->hwnd) Tell(h->hwnd, PSN_RESET);
    End(Result(false));
  }
  // The page's answer decides: 0 goes one page back, -1 stays, anything else names a template id.
  // On the first page the target becomes -1 and nothing happens. The step of -1 makes SetCurrent
  // skip declining pages backwards.
  void Back() {
    HWND cur = CurrentPage();
    LRESULT r = Tell(cur, PSN_WIZBACK);
    if (r == -1) return;
    int target = r ? IndexOfId(static_cast<int>(r)) : current - 1;
    if (target >= 0) SetCurrent(target, -1);
  }
  // Like Back but forwards; past the last page SetCurrent's range check refuses the move.
  void Next() {
    HWND cur = CurrentPage();
    LRESULT r = Tell(cur, PSN_WIZNEXT);
    if (r == -1) return;
    int target = r ? IndexOfId(static_cast<int>(r)) : current + 1;
    if (target >= 0) SetCurrent(target, 1);
  }
  // Sends PSN_WIZFINISH to the current page alone, and a nonzero answer keeps the wizard open. No
  // PSN_APPLY goes out here, so pages must save their data on the wizard notifications.
  void Finish() {
    HWND cur = CurrentPage();
    if (Tell(cur, PSN_WIZFINISH)) return;
    applied = true;
    End(Result(true));
  }
  // Serves PSM_PRESSBUTTON through the same methods as real clicks, but without looking at whether
  // the button is enabled or visible.
  void Press(int which) {
    switch (which) {
      case PSBTN_BACK: Back(); break;
      case PSBTN_NEXT: Next(); break;
      case PSBTN_FINISH: Finish(); break;
      case PSBTN_OK: Ok(); break;
      case PSBTN_APPLYNOW: ApplyAll(false); break;
      case PSBTN_CANCEL: Cancel(); break;
      case PSBTN_HELP: Tell(CurrentPage(), PSN_HELP); break;
      default: break;
    }
  }

  // Applies PSWIZB_ flags to the wizard's buttons. Next and Finish share one place, so exactly one
  // of them is shown: Back plus Finish enables Back, hides Next and shows Finish.
  // PSWIZB_DISABLEDFINISH shows Finish greyed out.
  void SetWizButtons(DWORD flags) {
    wizButtons = flags;
    // Read before the buttons change, because hiding or disabling the focused one can move the
    // focus.
    HWND f = GetFocus();
    if (HWND b = Item(IDC_PS_BACK)) EnableWindow(b, (flags & PSWIZB_BACK) != 0);
    HWND next = Item(IDC_PS_NEXT), fin = Item(IDC_PS_FINISH);
    bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) || finishText;
    if (next) {
      EnableWindow(next, (flags & PSWIZB_NEXT) != 0);
      ShowWindow(next, finish ? SW_HIDE : SW_SHOW);
    }
    if (fin) {
      ShowWindow(fin, finish ? SW_SHOW : SW_HIDE);
      EnableWindow(fin, !(flags & PSWIZB_DISABLEDFINISH));
    }
    SendMessageA(hwnd, DM_SETDEFID, finish ? IDC_PS_FINISH : IDC_PS_NEXT, 0);
    // A button that lost its use while it had the focus hands the focus to the default one.
    if (f && GetParent(f) == hwnd && (!IsWindowEnabled(f) || !IsWindowVisible(f) || GetFocus() != f)) {
      // When the default button is itself disabled, Cancel takes the focus so the keyboard still
      // reaches the sheet.
      HWND def = finish ? fin : next;
      if (def && IsWindowEnabled(def)) SetFocus(def);
      else if (HWND c = Item(IDCANCEL)) SetFocus(c);
    }
  }

  // ---- own tabs ----

  std::vector<RECT> TabRects() const {
    // Worked out afresh from `titles` on each call, so adding or removing a title is enough to
    // move the tabs for both painting and hit testing.
    std::vector<RECT> out;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    int x = tabArea.left + 2;
    for (const std::string& t : titles) {
      int w = pf::cc2::TextWidth(font, t) + 12;
      out.push_back(RECT{x, tabArea.top, x + w, tabArea.top + tabHeight});
      x += w;
    }
    return out;
  }
  void PaintTabs(HDC dc) {
    if (tab || wizard()) return;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, pf::cc2::FontOr(font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // The frame starts one pixel above the tabs' lower end, so that the selected tab can cover its
    // upper edge.
    RECT body{tabArea.left, tabArea.top + tabHeight - 1, tabArea.right, tabArea.bottom};
    DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
    std::vector<RECT> rects = TabRects();
    for (size_t k = 0; k < rects.size(); ++k) {
      RECT r = rects[k];
      bool sel = static_cast<int>(k) == current;
      // Unselected tabs are drawn lower and narrower, the selected one wider, which makes it stand
      // out in front.
      if (!sel) {
        r.top += 2;
        r.left += 1;
        r.right -= 1;
      } else {
        r.left -= 2;
        r.right += 2;
      }
      // The selected tab fills one pixel further down, over the frame's two-pixel edge, and so
      // opens into the page. With a tab height of 21 the edge lies in rows 20 and 21, and the fill
      // reaches both.
      RECT fill{r.left + 1, r.top + 1, r.right - 1, r.bottom + (sel ? 1 : 0)};
      FillRect(dc, &fill, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
      RECT t = r;
      DrawTextA(dc, titles[k].c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      // The sheet's own window holds the focus only when no child does; the dotted rectangle then
      // marks the tab.
      if (sel && GetFocus() == hwnd) {
        InflateRect(&t, -3, -3);
        DrawFocusRect(dc, &t);
      }
    }
    SelectObject(dc, old);
  }
  // Tests the plain rectangles, without the widening PaintTabs gives the selected tab. Answers -1
  // outside the tabs, in a wizard, or when a tab control handles its own clicks.
  int TabAt(POINT p) const {
    if (tab || wizard()) return -1;
    std::vector<RECT> rects = TabRects();
    for (size_t k = 0; k < rects.size(); ++k)
      if (PtInRect(&rects[k], p)) return static_cast<int>(k);
    return -1;
  }

  // `titles[at]` must already be in place. Tabs the sheet paints itself need only the repaint.
  void AddTab(int at) {
    if (tab) {
      TCITEMA ti{};
      ti.mask = TCIF_TEXT;
      ti.pszText = const_cast<char*>(titles[at].c_str());
      SendMessageA(tab, TCM_INSERTITEMA, at, reinterpret_cast<LPARAM>(&ti));
    }
    InvalidateRect(hwnd, &tabArea, TRUE);
  }

  HWND Button(int id, const char* text, int x, int y, SIZE size, bool def = false) {
    HWND b = CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | (def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                             x, y, size.cx, size.cy, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             nullptr, nullptr);
    // Controls created by hand do not inherit the dialog's font, so it is passed on here.
    SendMessageA(b, WM_SETFONT, SendMessageA(hwnd, WM_GETFONT, 0, 0), FALSE);
    return b;
  }

  // Fixes the page area from the largest page, creates the tabs and buttons around it, then sizes
  // and centres the window. Runs once from Init, after `titles` is filled and before any page is
  // created, since Create places pages in `pageArea`.
  void Layout() {
    SIZE most{0, 0};
    for (HPROPSHEETPAGE h : pages) {
      SIZE s = PageSize(h);
      most.cx = std::max(most.cx, s.cx);
      most.cy = std::max(most.cy, s.cy);
    }
    if (wizard()) {
      // Wizards are at least a standard size.
      SIZE least = Dlu(276, 140);
      most.cx = std::max(most.cx, least.cx);
      most.cy = std::max(most.cy, least.cy);
    }
    SIZE margin = Dlu(7, 7), button = Dlu(50, 14), gap = Dlu(4, 4);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    int right, bottom;
    if (wizard()) {
      pageArea = RECT{0, 0, most.cx, most.cy};
      int lineY = pageArea.bottom + gap.cy;
      CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, margin.cx, lineY, most.cx - margin.cx, 2,
                      hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(0x3026)), nullptr, nullptr);
      int y = lineY + gap.cy + 2;
      right = most.cx;
      // Buttons are placed from the right edge leftwards, `x` being the left side of the one just
      // placed.
      int x = right - margin.cx;
      bool help = (header.dwFlags & PSH_HASHELP) != 0;
      if (help) {
        x -= button.cx;
        Button(IDHELP, "Help", x, y, button);
        x -= gap.cx;
      }
      x -= button.cx;
      Button(IDCANCEL, "Cancel", x, y, button);
      x -= gap.cx + button.cx;
      Button(IDC_PS_NEXT, "&Next >", x, y, button, true);
      // Lies exactly over Next and stays hidden until SetWizButtons swaps the two.
      HWND fin = Button(IDC_PS_FINISH, "Finish", x, y, button);
      ShowWindow(fin, SW_HIDE);
      x -= button.cx;
      Button(IDC_PS_BACK, "< &Back", x, y, button);
      bottom = y + button.cy + margin.cy;
    } else {
      tabHeight = pf::cc2::LineHeight(font) + 8;
      int inset = 4;
      tabArea = RECT{margin.cx, margin.cy, margin.cx + most.cx + 2 * inset,
                     margin.cy + tabHeight + most.cy + 2 * inset};
      pageArea = RECT{tabArea.left + inset, tabArea.top + tabHeight + inset, tabArea.left + inset + most.cx,
                      tabArea.top + tabHeight + inset + most.cy};
      WNDCLASSA wc;
      if (GetClassInfoA(nullptr, WC_TABCONTROLA, &wc)) {
        tab = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS,
                              tabArea.left, tabArea.top, tabArea.right - tabArea.left, tabArea.bottom - tabArea.top,
                              hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PS_TABCONTROL)), nullptr, nullptr);
        if (tab) SendMessageA(tab, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      }
      // The tabs go in before TCM_ADJUSTRECT is asked, because the rows they take up decide where
      // the display area begins.
      for (size_t k = 0; k < titles.size(); ++k) AddTab(static_cast<int>(k));
      if (tab) {
        // The tab control says where its display area lies; the pages go there.
        RECT inside{0, 0, tabArea.right - tabArea.left, tabArea.bottom - tabArea.top};
        SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&inside));
        // How much the largest page exceeds the display area. If it is 10 pixels wider, the
        // control grows by 10 and is asked again; spare room is left as it is.
        int extraX = most.cx - (inside.right - inside.left), extraY = most.cy - (inside.bottom - inside.top);
        if (extraX > 0 || extraY > 0) {
          tabArea.right += std::max(0, extraX);
          tabArea.bottom += std::max(0, extraY);
          MoveWindow(tab, tabArea.left, tabArea.top, tabArea.right - tabArea.left, tabArea.bottom - tabArea.top,
                     FALSE);
          inside = RECT{0, 0, tabArea.right - tabArea.left, tabArea.bottom - tabArea.top};
          SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&inside));
        }
        pageArea = RECT{tabArea.left + inside.left, tabArea.top + inside.top, tabArea.left + inside.left + most.cx,
                        tabArea.top + inside.top + most.cy};
      }
      int y = tabArea.bottom + margin.cy;
      right = tabArea.right + margin.cx;
      int x = tabArea.right;
      // Listed from right to left, so on screen they read OK, Cancel, Apply, Help.
      std::vector<std::pair<int, const char*>> buttons;
      if (header.dwFlags & PSH_HASHELP) buttons.push_back({IDHELP, "Help"});
      if (!(header.dwFlags & PSH_NOAPPLYNOW)) buttons.push_back({IDC_PS_APPLYNOW, "&Apply"});
      buttons.push_back({IDCANCEL, "Cancel"});
      buttons.push_back({IDOK, "OK"});
      for (auto& [id, text] : buttons) {
        x -= button.cx;
        HWND b = Button(id, text, x, y, button, id == IDOK);
        // Nothing has changed yet; PSM_CHANGED enables it.
        if (id == IDC_PS_APPLYNOW) EnableWindow(b, FALSE);
        x -= gap.cx;
      }
      bottom = y + button.cy + margin.cy;
    }
    // Size the sheet's window around the client area and centre it on its owner (or the screen).
    // The frame's size is measured on a window large enough to have a client area.
    SetWindowPos(hwnd, nullptr, 0, 0, right + 100, bottom + 100, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    RECT wr, cr;
    GetWindowRect(hwnd, &wr);
    GetClientRect(hwnd, &cr);
    // Client size plus frame: with `right` at 300 the trial window is 400 wide, and a client width
    // of 394 leaves 6 for the frame, so `w` is 306.
    int w = right + (wr.right - wr.left) - cr.right, h = bottom + (wr.bottom - wr.top) - cr.bottom;
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (header.hwndParent) GetWindowRect(header.hwndParent, &over);
    // Never left of or above the screen's origin: a sheet 300 wide over an owner spanning 0 to 200
    // would start at -50 and is moved to 0.
    int x = std::max(0, static_cast<int>(over.left + (over.right - over.left - w) / 2));
    int y = std::max(0, static_cast<int>(over.top + (over.bottom - over.top - h) / 2));
    SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  std::string Caption(LPCSTR text, bool propTitle) const {
    std::string s = ResourceText(header.hInstance, text);
    return propTitle ? s + " Properties" : s;
  }

  // Runs inside WM_INITDIALOG. Titles come first because Layout makes tabs from them, and the
  // first page comes after Layout because it needs the page area. The callback hears
  // PSCB_INITIALIZED last, with the sheet complete.
  void Init() {
    SetWindowTextA(hwnd, Caption(header.pszCaption, (header.dwFlags & PSH_PROPTITLE) != 0).c_str());
    for (HPROPSHEETPAGE h : pages) titles.push_back(TitleOf(h));
    Layout();
    int start = 0;
    if (header.dwFlags & PSH_USEPSTARTPAGE) {
      std::string want = ResourceText(header.hInstance, header.pStartPage);
      // Compared without regard to case. The last of several equal titles wins, and without a
      // match page 0 is used, as it is for a start index out of range.
      for (size_t k = 0; k < titles.size(); ++k)
        if (lstrcmpiA(titles[k].c_str(), want.c_str()) == 0) start = static_cast<int>(k);
    } else if (header.nStartPage < pages.size()) {
      start = static_cast<int>(header.nStartPage);
    }
    if (wizard()) SetWizButtons(wizButtons);
    else SendMessageA(hwnd, DM_SETDEFID, IDOK, 0);
    SetCurrent(start);
    if ((header.dwFlags & PSH_USECALLBACK) && header.pfnCallback) header.pfnCallback(hwnd, PSCB_INITIALIZED, 0);
  }

  // The sheet takes over the handle and releases it with the others. The page's dialog is made
  // only when it is first shown.
  bool AddPage(HPROPSHEETPAGE h) {
    if (!h) return false;
    pages.push_back(h);
    titles.push_back(TitleOf(h));
    AddTab(static_cast<int>(pages.size()) - 1);
    // FIXME: a page larger than the sheet is clipped; the sheet keeps the size it opened with.
    return true;
  }
  bool RemovePage(int index, HPROPSHEETPAGE h) {
    // A handle, when given, takes precedence over the index.
    int i = h ? IndexOf(h) : index;
    if (i < 0 || i >= static_cast<int>(pages.size())) return false;
    HPROPSHEETPAGE gone = pages[i];
    bool wasCurrent = i == current;
    pages.erase(pages.begin() + i);
    titles.erase(titles.begin() + i);
    if (tab) SendMessageA(tab, TCM_DELETEITEM, i, 0);
    if (gone->hwnd) {
      changed.erase(gone->hwnd);
      // The window goes before the record, since the page's procedure may still use the record
      // while it is being destroyed.
      DestroyWindow(gone->hwnd);
      gone->hwnd = nullptr;
    }
    ReleasePage(gone);
    // Removing page 1 while page 3 is shown makes the shown page number 2.
    if (current > i) --current;
    if (wasCurrent) {
      // Without this CurrentPage would index a page that has moved or is gone. The page that slid
      // into the gap is shown next, or the new last one.
      current = -1;
      if (!pages.empty()) SetCurrent(std::min(i, static_cast<int>(pages.size()) - 1), 1, false);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
  }

  // Destroys the page windows that still exist and releases the handles. After a modal dialog its
  // children are already gone, hence IsWindow. The list is emptied, so a second call finds
  // nothing.
  void ReleaseAll() {
    for (HPROPSHEETPAGE h : pages) {
      if (h->hwnd && IsWindow(h->hwnd)) DestroyWindow(h->hwnd);
      h->hwnd = nullptr;
      ReleasePage(h);
    }
    pages.clear();
  }
};

// Null until WM_INITDIALOG has stored the object, and again after a modeless sheet has freed it;
// SheetProc ignores messages in both states.
Sheet* SheetOf(HWND hwnd) { return reinterpret_cast<Sheet*>(GetPropA(hwnd, kSheetProp)); }

INT_PTR CALLBACK SheetProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  Sheet* s = SheetOf(hwnd);
  if (m == WM_INITDIALOG) {
    s = reinterpret_cast<Sheet*>(lp);
    s->hwnd = hwnd;
    SetPropA(hwnd, kSheetProp, reinterpret_cast<HANDLE>(s));
    s->Init();
    return FALSE;  // the focus was set on the page
  }
  if (!s) return FALSE;
  // A dialog procedure answers a message by storing the value in DWL_MSGRESULT and returning TRUE;
  // returning `r` itself would not reach the sender.
  auto answer = [&](LRESULT r) {
    SetWindowLongA(hwnd, DWL_MSGRESULT, r);
    return TRUE;
  };
  switch (m) {
    case WM_COMMAND: {
      // From a control only clicks count. With a null lp the command comes from the keyboard or a
      // menu and is taken whatever its code.
      if (HIWORD(wp) != BN_CLICKED && lp) return FALSE;
      switch (LOWORD(wp)) {
        case IDOK:
          if (s->wizard()) {
            // Enter in a wizard presses the default button.
            if (IsWindowVisible(s->Item(IDC_PS_FINISH))) {
              if (IsWindowEnabled(s->Item(IDC_PS_FINISH))) s->Finish();
            } else if (IsWindowEnabled(s->Item(IDC_PS_NEXT))) {
              s->Next();
            }
          } else {
            s->Ok();
          }
          return TRUE;
        case IDCANCEL: s->Cancel(); return TRUE;
        case IDC_PS_APPLYNOW: s->ApplyAll(false); return TRUE;
        case IDHELP: s->Tell(s->CurrentPage(), PSN_HELP); return TRUE;
        case IDC_PS_BACK: s->Back(); return TRUE;
        case IDC_PS_NEXT: s->Next(); return TRUE;
        case IDC_PS_FINISH: s->Finish(); return TRUE;
        default: return FALSE;
      }
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (s->tab && nm->hwndFrom == s->tab) {
        if (nm->code == TCN_SELCHANGING) {
          HWND cur = s->CurrentPage();
          // TRUE forbids the change. The page is asked here, while it is still selected, which is
          // why TCN_SELCHANGE below calls SetCurrent without asking again.
          return answer(cur && s->Tell(cur, PSN_KILLACTIVE) ? TRUE : FALSE);
        }
        if (nm->code == TCN_SELCHANGE) {
          int i = static_cast<int>(SendMessageA(s->tab, TCM_GETCURSEL, 0, 0));
          // The tab control has already moved its selection, so it is set back when the page could
          // not be shown.
          if (!s->SetCurrent(i, 1, false)) SendMessageA(s->tab, TCM_SETCURSEL, s->current, 0);
          return TRUE;
        }
      }
      return FALSE;
    }
    case WM_PAINT: {
      // With a tab control or in a wizard there is nothing of the sheet's own to paint.
      if (s->tab || s->wizard()) return FALSE;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      s->PaintTabs(dc);
      EndPaint(hwnd, &ps);
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      int i = s->TabAt(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      if (i >= 0) s->SetCurrent(i);
      return TRUE;
    }
    case WM_DESTROY:
      if (s->modeless) {
        // The pages go while the property still leads here, so messages they send on the way still
        // find the sheet. The property is removed before the delete, so later messages such as
        // WM_NCDESTROY see null.
        s->ReleaseAll();
        RemovePropA(hwnd, kSheetProp);
        delete s;
      }
      return FALSE;

    case PSM_SETCURSEL: {
      int i = lp ? s->IndexOf(reinterpret_cast<HPROPSHEETPAGE>(lp)) : static_cast<int>(wp);
      return answer(s->SetCurrent(i));
    }
    case PSM_SETCURSELID: return answer(s->SetCurrent(s->IndexOfId(static_cast<int>(lp))));
    case PSM_ADDPAGE: return answer(s->AddPage(reinterpret_cast<HPROPSHEETPAGE>(lp)));
    case PSM_REMOVEPAGE: s->RemovePage(static_cast<int>(wp), reinterpret_cast<HPROPSHEETPAGE>(lp)); return answer(0);
    case PSM_CHANGED:
      s->changed.insert(reinterpret_cast<HWND>(wp));
      if (HWND a = s->Item(IDC_PS_APPLYNOW)) EnableWindow(a, TRUE);
      return answer(0);
    case PSM_UNCHANGED:
      s->changed.erase(reinterpret_cast<HWND>(wp));
      if (s->changed.empty())
        if (HWND a = s->Item(IDC_PS_APPLYNOW)) EnableWindow(a, FALSE);
      return answer(0);
    // Collected in `restart`, which Result returns in place of 1 or 0 when the sheet ends.
    case PSM_RESTARTWINDOWS: s->restart |= ID_PSRESTARTWINDOWS; return answer(0);
    case PSM_REBOOTSYSTEM: s->restart |= ID_PSREBOOTSYSTEM; return answer(0);
    case PSM_CANCELTOCLOSE:
      if (HWND ok = s->Item(IDOK)) SetWindowTextA(ok, "Close");
      if (HWND c = s->Item(IDCANCEL)) EnableWindow(c, FALSE);
      return answer(0);
    case PSM_QUERYSIBLINGS:
      // Asks the created pages in order and stops at the first nonzero answer.
      for (HPROPSHEETPAGE h : s->pages)
        if (h->hwnd)
          if (LRESULT r = SendMessageA(h->hwnd, PSM_QUERYSIBLINGS, wp, lp)) return answer(r);
      return answer(0);
    case PSM_APPLY: return answer(s->ApplyAll(false));
    case PSM_SETTITLEA:
      SetWindowTextA(hwnd, s->Caption(reinterpret_cast<LPCSTR>(lp), (wp & PSH_PROPTITLE) != 0).c_str());
      return answer(0);
    case PSM_SETWIZBUTTONS: s->SetWizButtons(static_cast<DWORD>(lp)); return answer(0);
    case PSM_SETFINISHTEXTA: {
      s->finishText = true;
      if (HWND f = s->Item(IDC_PS_FINISH)) SetWindowTextA(f, lp ? reinterpret_cast<LPCSTR>(lp) : "Finish");
      if (HWND b = s->Item(IDC_PS_BACK)) ShowWindow(b, SW_HIDE);
      // Adds Finish to the flags last set; `finishText`, set above, keeps it shown when later
      // flags leave it out.
      s->SetWizButtons(s->wizButtons | PSWIZB_FINISH);
      return answer(0);
    }
    case PSM_PRESSBUTTON: s->Press(static_cast<int>(wp)); return answer(0);
    case PSM_GETTABCONTROL: return answer(reinterpret_cast<LRESULT>(s->tab));
    case PSM_ISDIALOGMESSAGE: return answer(IsDialogMessageA(hwnd, reinterpret_cast<LPMSG>(lp)));
    // Null after the sheet has ended, which tells the owner of a modeless sheet to destroy the
    // window.
    case PSM_GETCURRENTPAGEHWND: return answer(s->ended ? 0 : reinterpret_cast<LRESULT>(s->CurrentPage()));
    default: return FALSE;
  }
}

// The sheet's own template: a captioned modal frame in the dialog font, sized when it opens.
std::vector<WORD> SheetTemplate(bool modeless) {
  std::vector<WORD> t;
  auto dword = [&](DWORD v) {
    t.push_back(static_cast<WORD>(v & 0xFFFF));
    t.push_back(static_cast<WORD>(v >> 16));
  };
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK | WS_CLIPCHILDREN;
  // The dialog manager shows a modal dialog itself; a modeless one appears only with this style.
  if (modeless) style |= WS_VISIBLE;
  dword(style);
  // WS_EX_CONTROLPARENT lets the Tab key travel from the sheet's buttons into the page's controls.
  dword(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
  t.push_back(0);  // no controls
  for (int i = 0; i < 4; ++i) t.push_back(0);
  t.push_back(0);  // menu
  t.push_back(0);  // class
  t.push_back(0);  // title (set when it opens)
  // Point size, then the face name; both are read only because DS_SETFONT is in the style.
  t.push_back(8);
  for (const char* c = "MS Sans Serif"; *c; ++c) t.push_back(static_cast<WORD>(*c));
  t.push_back(0);
  return t;
}



// Copies the caller's record into a new handle. The parent's counter goes up only when the handle
// was made, and ReleasePage takes it down again.
HPROPSHEETPAGE CreatePage(LPCPROPSHEETPAGEA page) {
  HPROPSHEETPAGE h = MakePage(page);
  if (!h) SetLastError(ERROR_INVALID_PARAMETER);
  else if ((page->dwFlags & PSP_USEREFPARENT) && page->pcRefParent) ++*page->pcRefParent;
  return h;
}

BOOL DestroyPage(HPROPSHEETPAGE page) {
  if (!page) return FALSE;
  if (page->hwnd && IsWindow(page->hwnd)) DestroyWindow(page->hwnd);
  page->hwnd = nullptr;
  ReleasePage(page);
  return TRUE;
}

INT_PTR RunSheet(LPCPROPSHEETHEADERA header) {
  // A header may end before pfnCallback, but everything up to that field must be there.
  if (!header || header->dwSize < offsetof(PROPSHEETHEADERA, pfnCallback) || header->dwSize > 0x1000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto sheet = std::make_unique<Sheet>();
  std::memcpy(&sheet->header, header, std::min<size_t>(header->dwSize, sizeof(PROPSHEETHEADERA)));
  // A shorter header may hold only part of this field or none, so no callback is taken from it.
  if (header->dwSize < sizeof(PROPSHEETHEADERA)) sheet->header.pfnCallback = nullptr;
  // Pages given as records lie dwSize bytes apart; handles are the caller's, taken over by the sheet.
  const BYTE* rec = reinterpret_cast<const BYTE*>(header->ppsp);
  for (UINT i = 0; i < header->nPages; ++i) {
    HPROPSHEETPAGE h;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      auto* p = reinterpret_cast<const PROPSHEETPAGEA*>(rec);
      h = CreatePropertySheetPageA(p);
      // Steps by the record's own size, since callers may append data of their own to it.
      if (p && ValidPage(p)) rec += p->dwSize;
    } else {
      h = header->phpage ? header->phpage[i] : nullptr;
    }
    if (!h) {
      // The pages gathered so far are released on failure, handles passed in by the caller
      // included.
      for (HPROPSHEETPAGE made : sheet->pages) ReleasePage(made);
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    sheet->pages.push_back(h);
  }
  bool modeless = (header->dwFlags & PSH_MODELESS) != 0;
  sheet->modeless = modeless;
  std::vector<WORD> tmpl = SheetTemplate(modeless);
  // The callback gets the template before the window exists, so changes it makes there take
  // effect.
  if ((header->dwFlags & PSH_USECALLBACK) && sheet->header.pfnCallback)
    sheet->header.pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(tmpl.data()));
  auto* dt = reinterpret_cast<LPCDLGTEMPLATEA>(tmpl.data());
  HINSTANCE inst = header->hInstance;
  if (modeless) {
    // From here the window owns the sheet, and WM_DESTROY deletes it.
    Sheet* s = sheet.release();
    HWND h = CreateDialogIndirectParamA(inst, dt, header->hwndParent, SheetProc, reinterpret_cast<LPARAM>(s));
    if (!h) {
      s->ReleaseAll();
      delete s;
      return -1;
    }
    return reinterpret_cast<INT_PTR>(h);
  }
  // Returns when End calls EndDialog, with the value from Result. `sheet` has to outlive this call
  // because the window refers to it throughout.
  INT_PTR r = DialogBoxIndirectParamA(inst, dt, header->hwndParent, SheetProc, reinterpret_cast<LPARAM>(sheet.get()));
  sheet->ReleaseAll();
  return r;
}

}  // namespace propsheet_detail

// The exported functions, each handing over to its helper above.
PF_BEGIN_C

HPROPSHEETPAGE WINAPI CreatePropertySheetPageA(LPCPROPSHEETPAGEA page) {
  return propsheet_detail::CreatePage(page);
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  return propsheet_detail::DestroyPage(page);
}

INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header) {
  return propsheet_detail::RunSheet(header);
}

PF_END_C

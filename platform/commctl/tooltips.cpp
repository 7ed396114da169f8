// Tooltips ("tooltips_class32"): a small popup with a tool's text, shown when the mouse rests on a
// tool for the initial delay (by default the double-click time), hidden after the auto-pop delay
// (ten times that), when the mouse leaves the tool or a button is pressed. Mouse messages reach
// the tooltip through TTM_RELAYEVENT, or by themselves for TTF_SUBCLASS tools. Tools with
// LPSTR_TEXTCALLBACK text are asked with TTN_NEEDTEXT each time; TTN_SHOW and TTN_POP go to the
// tool's window too. Delays run on the layer's timers (the virtual clock in tests).
// Without TTS_ALWAYSTIP a tip shows only while the tool's top-level window is active.
#include <algorithm>
#include <vector>

#include "commctl_init.h"

namespace {

using namespace pf::cc1;

// Tool texts copied into a TOOLINFO buffer of no stated size are cut at 80 characters with the
// terminating null, as programs size those buffers.
constexpr int kInfoText = 80;

// Ids of the two timers set on the tooltip window: one runs out the delay before showing, the
// other the time a tip stays up.
constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2;
// Properties set on a subclassed tool window. SubclassProc gets nothing but the window handle, so
// through these it finds the tooltip to relay to and the procedure to call next.
const char kTipsProp[] = "PfTooltips";
const char kOldProcProp[] = "PfTooltipsOldProc";

// One registered tool. The pair of hwnd and id identifies it in FindTool, and with TTF_IDISHWND
// the id is itself a window handle and rect plays no part in hit testing.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  // Empty while callback is set; the text is then fetched from the tool's window when a tip is
  // about to show.
  std::string text;
  bool callback = false;
  LPARAM param = 0;
};

// State of one tooltip window. Mouse messages enter through Relay, which finds the tool, stores
// its index in current and starts the show timer; the timer leads to Show, which fetches the text,
// places the window and starts the pop timer; Hide undoes that. Because current is an index into
// tools, code that removes a tool has to adjust it.
struct Tips {
  HWND hwnd = nullptr;
  std::vector<Tool> tools;
  int current = -1;  // tool under the mouse
  bool shown = false;
  bool active = true;
  bool blocked = false;  // a button was pressed over the current tool
  int initial = -1, autopop = -1, reshow = -1;  // -1: from the double-click time
  // Tick count of the last hiding; Relay compares it with the reshow delay to choose the shorter
  // wait.
  ULONGLONG lastPop = 0;
  // The text on screen, kept apart from the tool's own text so that WM_PAINT need not ask the
  // tool's window again.
  std::string showing;
  HFONT font = nullptr;
};

// Works out a delay in milliseconds. A negative setting means it follows the double-click time: at
// 500 ms that gives 500 before showing, 5000 on screen and 100 when moving between tools. The
// double-click time is read on each call, so a change to it takes effect at once.
int Delay(const Tips& t, int which) {
  int base = static_cast<int>(GetDoubleClickTime());
  switch (which) {
    case TTDT_INITIAL: return t.initial >= 0 ? t.initial : base;
    case TTDT_AUTOPOP: return t.autopop >= 0 ? t.autopop : base * 10;
    default: return t.reshow >= 0 ? t.reshow : base / 5;
  }
}

// The window the mouse is watched on; notifications go to tl.hwnd instead, which for a
// TTF_IDISHWND tool may be a different window.
HWND ToolWindow(const Tool& tl) { return (tl.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tl.id) : tl.hwnd; }

// Both parts of the key must match, since two windows may use the same id. Gives the index in
// tools, or -1.
int FindTool(const Tips& t, HWND hwnd, UINT_PTR id) {
  for (size_t i = 0; i < t.tools.size(); ++i)
    if (t.tools[i].hwnd == hwnd && t.tools[i].id == id) return static_cast<int>(i);
  return -1;
}

std::string ResourceText(HINSTANCE hi, LPCSTR p) {
  // Zeroed first, so a string that cannot be loaded yields an empty text; longer ones are cut at
  // 255 characters.
  char buf[256] = {};
  LoadStringA(hi, static_cast<UINT>(reinterpret_cast<UINT_PTR>(p)), buf, sizeof buf);
  return buf;
}

void SetText(Tool& tl, LPCSTR text, HINSTANCE hi) {
  // Tested before anything reads through the pointer: the callback value is a marker, not an
  // address. Null leaves an empty text, and a value that fits a resource id is loaded from hi.
  tl.callback = text == LPSTR_TEXTCALLBACKA;
  tl.text.clear();
  if (tl.callback || !text) return;
  tl.text = IS_INTRESOURCE(text) ? ResourceText(hi, text) : text;
}

void FillInfo(const Tool& tl, TOOLINFOA* ti) {
  ti->uFlags = tl.flags;
  ti->hwnd = tl.hwnd;
  ti->uId = tl.id;
  ti->rect = tl.rect;
  ti->hinst = tl.hinst;
  // lpszText is the caller's buffer on input; null means the caller does not want the text.
  if (ti->lpszText) {
    if (tl.callback)
      ti->lpszText = LPSTR_TEXTCALLBACKA;
    else
      CopyOut(tl.text, ti->lpszText, kInfoText);  // the caller's buffer has no stated size
  }
  // lParam is written only when cbSize says the caller's structure reaches that far; the shorter
  // V1 layout ends before it.
  if (ti->cbSize >= sizeof(TOOLINFOA)) ti->lParam = tl.param;
}

// Fills the header and sends WM_NOTIFY synchronously, so the handler's changes to the structure
// around hdr are there on return. A tool without a window counts as answering 0.
LRESULT NotifyTool(Tips& t, const Tool& tl, UINT code, NMHDR* hdr) {
  hdr->hwndFrom = t.hwnd;
  hdr->idFrom = tl.id;
  hdr->code = code;
  return tl.hwnd ? SendMessageA(tl.hwnd, WM_NOTIFY, tl.id, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// Takes the tip down and sends TTN_POP to the tool in current. Callers must therefore run it
// before they change current or erase the tool, or the notice would go to the wrong one.
void Hide(Tips& t) {
  KillTimer(t.hwnd, kPopTimer);
  if (!t.shown) return;
  // Cleared before the window is hidden and the tool notified, so a nested call from a handler
  // ends at the check above.
  t.shown = false;
  ShowWindow(t.hwnd, SW_HIDE);
  t.lastPop = GetTickCount64();
  if (t.current >= 0 && t.current < static_cast<int>(t.tools.size())) {
    NMHDR h{};
    NotifyTool(t, t.tools[static_cast<size_t>(t.current)], TTN_POP, &h);
  }
}

std::string TextOf(Tips& t, Tool& tl) {
  if (!tl.callback) return tl.text;
  NMTTDISPINFOA di{};
  // Points at the built-in buffer, so a handler may either write into szText or set lpszText to a
  // string or resource id of its own.
  di.lpszText = di.szText;
  di.uFlags = tl.flags;
  di.lParam = tl.param;
  NotifyTool(t, tl, TTN_NEEDTEXTA, &di.hdr);
  std::string s;
  if (!di.lpszText || di.lpszText == LPSTR_TEXTCALLBACKA)
    s.clear();
  else if (IS_INTRESOURCE(di.lpszText))
    s = ResourceText(di.hinst, di.lpszText);
  else
    s = di.lpszText;
  // The handler asks for its answer to be kept: the tool becomes a fixed-text one and is not asked
  // again.
  if (di.uFlags & TTF_DI_SETITEM) {
    tl.text = s;
    tl.callback = false;
  }
  return s;
}

// Whether the pointer is still over the tool: its window (or one of its children) is the window
// under the pointer, and for a rectangle tool the point lies in the rectangle.
bool PointerStillOver(const Tips& t, const Tool& tl) {
  POINT screen;
  // Without a pointer position there is no ground for suppressing the tip.
  if (!GetCursorPos(&screen)) return true;
  HWND under = WindowFromPoint(screen);
  if (under == t.hwnd) return true;
  // A window tool is matched by window alone; its rect is not looked at.
  if (tl.flags & TTF_IDISHWND) {
    HWND w = reinterpret_cast<HWND>(tl.id);
    return under == w || IsChild(w, under);
  }
  if (under != tl.hwnd && !IsChild(tl.hwnd, under)) return false;
  POINT p = screen;
  // rect is in client coordinates of the tool's window, while the pointer position is in screen
  // coordinates.
  ScreenToClient(tl.hwnd, &p);
  return PtInRect(&tl.rect, p) != FALSE;
}

// Runs when the show timer fires. It gives up if no tool is current, tips are switched off, the
// tool's top-level window is not active or the pointer has gone; otherwise it gets the text, sizes
// and places the window, notifies the tool and starts the auto-pop timer.
void Show(Tips& t) {
  // Window timers repeat until killed, and this one must fire once per wait.
  KillTimer(t.hwnd, kShowTimer);
  if (t.current < 0 || t.current >= static_cast<int>(t.tools.size()) || !t.active) return;
  Tool& tl = t.tools[static_cast<size_t>(t.current)];
  HWND tw = ToolWindow(tl);
  if (!(GetWindowLongA(t.hwnd, GWL_STYLE) & TTS_ALWAYSTIP) && GetActiveWindow() != GetAncestor(tw, GA_ROOT)) return;
  if (!PointerStillOver(t, tl)) {
    // The pointer went away without the tool's window seeing it go (through a popup over it,
    // say): the tip is not shown, and the next move over the tool starts the delay again.
    t.current = -1;
    return;
  }
  std::string text = TextOf(t, tl);
  // TextOf runs the parent's handler, which may delete the current tool and so set current to -1.
  // An empty text shows no tip.
  if (text.empty() || t.current < 0) return;
  t.showing = text;
  HDC dc = GetDC(t.hwnd);
  // Measured in the font WM_PAINT draws with, or the window would not fit its text.
  HGDIOBJ old = SelectObject(dc, FontOr(t.font));
  RECT tr{0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), -1, &tr, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(t.hwnd, dc);
  // Padding around the text: one measured at 50 by 13 gets a window of 58 by 17.
  int w = tr.right + 8, h = tr.bottom + 4;
  POINT at;
  if (tl.flags & TTF_CENTERTIP) {
    RECT r = tl.rect;
    if (tl.flags & TTF_IDISHWND) GetClientRect(tw, &r);
    // Centred under the tool: for a rect from 10 to 110 across the middle is 60, and a 58-pixel
    // tip starts 29 to the left of it, 2 below the bottom edge.
    POINT c{(r.left + r.right) / 2, r.bottom};
    ClientToScreen(tw, &c);
    at = {c.x - w / 2, c.y + 2};
  } else {
    GetCursorPos(&at);
    // Below the pointer, so that the tip does not lie under its hot spot.
    at.y += 20;
  }
  SetWindowPos(t.hwnd, HWND_TOPMOST, at.x, at.y, w, h, SWP_NOACTIVATE);
  NMHDR hdr{};
  // The window already has its place when TTN_SHOW arrives, so the handler can move it. A nonzero
  // answer keeps the handler's placement; 0 puts the computed one back.
  if (NotifyTool(t, tl, TTN_SHOW, &hdr) == 0) SetWindowPos(t.hwnd, HWND_TOPMOST, at.x, at.y, w, h, SWP_NOACTIVATE);
  ShowWindow(t.hwnd, SW_SHOWNOACTIVATE);
  t.shown = true;
  InvalidateRect(t.hwnd, nullptr, TRUE);
  SetTimer(t.hwnd, kPopTimer, static_cast<UINT>(Delay(t, TTDT_AUTOPOP)), nullptr);
}

// The tool under a point of `hwnd`'s client area, or -1.
int ToolAt(const Tips& t, HWND hwnd, POINT p) {
  // The first match wins, so with overlapping rectangles the tool added earlier is found.
  for (size_t i = 0; i < t.tools.size(); ++i) {
    const Tool& tl = t.tools[i];
    if (tl.flags & TTF_IDISHWND) {
      HWND w = reinterpret_cast<HWND>(tl.id);
      // A window tool also covers its child windows, while a rectangle tool needs the message's
      // own window to be tl.hwnd.
      if (w == hwnd || IsChild(w, hwnd)) return static_cast<int>(i);
    } else if (tl.hwnd == hwnd && PtInRect(&tl.rect, p)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Relay(Tips& t, const MSG& m) {
  switch (m.message) {
    case WM_MOUSEMOVE: {
      // Sign-extended, because a window with the mouse captured gets negative coordinates left of
      // or above it.
      POINT p{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
      int at = ToolAt(t, m.hwnd, p);
      // Moves within the same tool neither restart the delay nor bring back a tip that timed out
      // or was dismissed by a click; the pointer has to leave the tool first.
      if (at == t.current) return;
      bool wasShown = t.shown;
      // Before current changes, so that TTN_POP goes to the tool being left.
      Hide(t);
      t.current = at;
      t.blocked = false;
      if (at < 0) {
        KillTimer(t.hwnd, kShowTimer);
        return;
      }
      // Moving on from a visible tip, or soon after one closed, uses the short delay. wasShown
      // matters when the reshow delay is 0: Hide has just set lastPop, and 0 < 0 would not count
      // as recent.
      bool recent = wasShown || GetTickCount64() - t.lastPop < static_cast<ULONGLONG>(Delay(t, TTDT_RESHOW));
      // Setting a timer with the same id replaces the pending one, so the wait starts afresh for
      // the new tool.
      SetTimer(t.hwnd, kShowTimer, static_cast<UINT>(Delay(t, recent ? TTDT_RESHOW : TTDT_INITIAL)), nullptr);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // Also cancels a tip still waiting. current is left alone, so further moves over the tool do
      // not start a new wait.
      KillTimer(t.hwnd, kShowTimer);
      Hide(t);
      t.blocked = true;
      return;
  }
}

// Window procedure put in front of a TTF_SUBCLASS tool's own. It hands mouse messages to the
// tooltip first, then passes the message on to the saved procedure.
LRESULT CALLBACK SubclassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Both properties are read up front, because the WM_NCDESTROY branch removes them and old is
  // still needed for the final call.
  auto old = reinterpret_cast<WNDPROC>(GetPropA(h, kOldProcProp));
  HWND tips = reinterpret_cast<HWND>(GetPropA(h, kTipsProp));
  // The tooltip may have been destroyed before the tool's window, hence the IsWindow check.
  if (tips && IsWindow(tips) && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
    MSG m{h, msg, wp, lp, 0, {}};
    SendMessageA(tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  if (msg == WM_NCDESTROY) {
    RemovePropA(h, kTipsProp);
    RemovePropA(h, kOldProcProp);
    if (old) SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  }
  return old ? CallWindowProcA(old, h, msg, wp, lp) : DefWindowProcA(h, msg, wp, lp);
}

void Subclass(Tips& t, HWND w) {
  // A window is subclassed once, however many tools it holds. Doing it twice would save
  // SubclassProc as its own predecessor and make it call itself without end.
  if (!w || !IsWindow(w) || GetPropA(w, kOldProcProp)) return;
  SetPropA(w, kTipsProp, t.hwnd);
  // Stored before the procedure is switched, since SubclassProc looks it up on the first message
  // it gets.
  SetPropA(w, kOldProcProp, reinterpret_cast<HANDLE>(GetWindowLongA(w, GWL_WNDPROC)));
  SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
}

void Unsubclass(Tips& t, HWND w) {
  // Leaves a window alone that is tied to another tooltip.
  if (!w || !IsWindow(w) || reinterpret_cast<HWND>(GetPropA(w, kTipsProp)) != t.hwnd) return;
  if (reinterpret_cast<WNDPROC>(GetWindowLongA(w, GWL_WNDPROC)) == SubclassProc)
    SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(GetPropA(w, kOldProcProp)));
  RemovePropA(w, kTipsProp);
  RemovePropA(w, kOldProcProp);
}

// Accepts the shorter V1 structure too, so code that touches lParam has to check cbSize again.
bool ValidInfo(LPARAM lp) {
  auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
  return ti && ti->cbSize >= TTTOOLINFOA_V1_SIZE;
}

LRESULT CALLBACK TipsProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto t = Attach<Tips>(hwnd, msg);
  if (!t) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_CREATE:
      // Makes the window a bordered popup whatever style its creator gave it, as a child or
      // captioned window could not float over the tool.
      SetWindowLongA(hwnd, GWL_STYLE, (GetWindowLongA(hwnd, GWL_STYLE) & ~WS_CHILD & ~WS_CAPTION) | WS_POPUP | WS_BORDER);
      return 0;
    case WM_DESTROY:
      // Done while the tool list still exists; the state is released later, at WM_NCDESTROY.
      for (const Tool& tl : t->tools)
        if (tl.flags & TTF_SUBCLASS) Unsubclass(*t, ToolWindow(tl));
      break;
    case WM_NCDESTROY: Detach<Tips>(hwnd); return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Lets hit testing pass through the tip to the windows of the same thread below, so it does
    // not get in the way of the mouse.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_SETFONT: t->font = reinterpret_cast<HFONT>(wp); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
    case WM_TIMER:
      if (wp == kShowTimer) Show(*t);
      if (wp == kPopTimer) {
        // After the auto-pop time the tool stays current, so the tip does not return until the
        // pointer has left it.
        Hide(*t);
        t->blocked = true;
      }
      return 0;
    // Nothing to erase: WM_PAINT fills the whole client area.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
      return Painted(hwnd, [&](HDC dc) {
        RECT r;
        GetClientRect(hwnd, &r);
        FillSys(dc, r, COLOR_INFOBK);
        DrawSysText(dc, t->font, t->showing, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, COLOR_INFOTEXT);
      });
    case TTM_ACTIVATE:
      t->active = wp != 0;
      // Switching off also drops a pending wait; switching on starts none, and the next move onto
      // a tool does.
      if (!t->active) {
        KillTimer(hwnd, kShowTimer);
        Hide(*t);
      }
      return 0;
    case TTM_SETDELAYTIME: {
      // Signed 16-bit, so -1 restores the default taken from the double-click time.
      int v = static_cast<short>(LOWORD(lp));
      switch (wp) {
        case TTDT_INITIAL: t->initial = v; break;
        case TTDT_AUTOPOP: t->autopop = v; break;
        case TTDT_RESHOW: t->reshow = v; break;
        // Sets the three delays from one value in the default proportions: 300 gives 300 initial,
        // 3000 auto-pop and 60 reshow.
        case TTDT_AUTOMATIC:
          t->initial = v;
          t->autopop = v < 0 ? -1 : v * 10;
          t->reshow = v < 0 ? -1 : v / 5;
          break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME: return Delay(*t, static_cast<int>(wp));
    case TTM_ADDTOOLA: {
      if (!ValidInfo(lp)) return FALSE;
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
      Tool tl;
      tl.flags = ti->uFlags;
      tl.hwnd = ti->hwnd;
      tl.id = ti->uId;
      tl.rect = ti->rect;
      tl.hinst = ti->hinst;
      if (ti->cbSize >= sizeof(TOOLINFOA)) tl.param = ti->lParam;
      SetText(tl, ti->lpszText, ti->hinst);
      // Adding a pair of window and id that is already known replaces that tool, so keys stay
      // unique and indexes do not shift.
      int at = FindTool(*t, tl.hwnd, tl.id);
      if (at >= 0)
        t->tools[static_cast<size_t>(at)] = tl;
      else
        t->tools.push_back(tl);
      if (tl.flags & TTF_SUBCLASS) Subclass(*t, ToolWindow(tl));
      return TRUE;
    }
    case TTM_DELTOOLA: {
      if (!ValidInfo(lp)) return 0;
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
      int at = FindTool(*t, ti->hwnd, ti->uId);
      if (at < 0) return 0;
      // Hide has to run while the tool is still in the list, since it sends TTN_POP to it.
      if (at == t->current) {
        KillTimer(hwnd, kShowTimer);
        Hide(*t);
        t->current = -1;
      } else if (at < t->current) {
        // Erasing moves later tools down by one: with current at 3 and tool 1 deleted, the same
        // tool is then at 2.
        --t->current;
      }
      if (t->tools[static_cast<size_t>(at)].flags & TTF_SUBCLASS) Unsubclass(*t, ToolWindow(t->tools[static_cast<size_t>(at)]));
      t->tools.erase(t->tools.begin() + at);
      return 0;
    }
    case TTM_NEWTOOLRECTA: {
      if (!ValidInfo(lp)) return FALSE;
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
      int at = FindTool(*t, ti->hwnd, ti->uId);
      if (at < 0) return FALSE;
      t->tools[static_cast<size_t>(at)].rect = ti->rect;
      return TRUE;
    }
    case TTM_GETTOOLINFOA: {
      if (!ValidInfo(lp)) return FALSE;
      auto* ti = reinterpret_cast<TOOLINFOA*>(lp);
      int at = FindTool(*t, ti->hwnd, ti->uId);
      if (at < 0) return FALSE;
      FillInfo(t->tools[static_cast<size_t>(at)], ti);
      return TRUE;
    }
    case TTM_SETTOOLINFOA: {
      if (!ValidInfo(lp)) return 0;
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
      int at = FindTool(*t, ti->hwnd, ti->uId);
      if (at < 0) return 0;
      // hwnd and id are the search key and stay as they are; the other fields are overwritten.
      Tool& tl = t->tools[static_cast<size_t>(at)];
      tl.flags = ti->uFlags;
      tl.rect = ti->rect;
      tl.hinst = ti->hinst;
      SetText(tl, ti->lpszText, ti->hinst);
      if (ti->cbSize >= sizeof(TOOLINFOA)) tl.param = ti->lParam;
      return 0;
    }
    case TTM_UPDATETIPTEXTA: {
      if (!ValidInfo(lp)) return 0;
      auto* ti = reinterpret_cast<const TOOLINFOA*>(lp);
      int at = FindTool(*t, ti->hwnd, ti->uId);
      if (at < 0) return 0;
      SetText(t->tools[static_cast<size_t>(at)], ti->lpszText, ti->hinst);
      // A visible tip paints from showing, so the new text has to be fetched into it and the
      // window redrawn.
      if (at == t->current && t->shown) {
        t->showing = TextOf(*t, t->tools[static_cast<size_t>(at)]);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case TTM_GETTEXTA: {
      if (!ValidInfo(lp)) return 0;
      auto* ti = reinterpret_cast<TOOLINFOA*>(lp);
      int at = FindTool(*t, ti->hwnd, ti->uId);
      if (at < 0 || !ti->lpszText) return 0;
      // wParam: the buffer's size; without one, the size the tool-information messages assume.
      CopyOut(t->tools[static_cast<size_t>(at)].text, ti->lpszText,
              wp ? static_cast<int>(std::min<WPARAM>(wp, 0x7FFFFFFF)) : kInfoText);
      return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(t->tools.size());
    case TTM_ENUMTOOLSA: {
      // wParam is a zero-based index here, not a tool id; one past the end answers FALSE, which
      // ends a caller's loop.
      if (wp >= t->tools.size() || !ValidInfo(lp)) return FALSE;
      FillInfo(t->tools[wp], reinterpret_cast<TOOLINFOA*>(lp));
      return TRUE;
    }
    case TTM_GETCURRENTTOOLA: {
      // A tool whose delay is still running does not count as current for the caller. With a null
      // lParam the answer alone is given.
      if (t->current < 0 || !t->shown) return FALSE;
      if (ValidInfo(lp)) FillInfo(t->tools[static_cast<size_t>(t->current)], reinterpret_cast<TOOLINFOA*>(lp));
      return TRUE;
    }
    case TTM_HITTESTA: {
      auto* hi = reinterpret_cast<TTHITTESTINFOA*>(lp);
      if (!hi) return FALSE;
      int at = ToolAt(*t, hi->hwnd, hi->pt);
      if (at < 0) return FALSE;
      // The caller must set ti.cbSize to have the tool described; otherwise just the hit is
      // reported.
      if (hi->ti.cbSize >= TTTOOLINFOA_V1_SIZE) FillInfo(t->tools[static_cast<size_t>(at)], &hi->ti);
      return TRUE;
    }
    case TTM_WINDOWFROMPOINT: {
      auto* p = reinterpret_cast<const POINT*>(lp);
      return p ? reinterpret_cast<LRESULT>(WindowFromPoint(*p)) : 0;
    }
    case TTM_RELAYEVENT:
      // Entry point for programs that forward messages themselves, and for SubclassProc.
      if (lp) Relay(*t, *reinterpret_cast<const MSG*>(lp));
      return 0;
    case TTM_POP:
      KillTimer(hwnd, kShowTimer);
      Hide(*t);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

namespace pf::cc1 {
void RegisterTooltips() { RegisterControlClass(TOOLTIPS_CLASSA, TipsProc, CS_SAVEBITS); }
}  // namespace pf::cc1

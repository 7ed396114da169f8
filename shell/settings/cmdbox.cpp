// The command-line box (see cmdbox.h).
#include "cmdbox.h"

#include <algorithm>
#include <cstring>

#include "childwin.h"
#include "cmdinterp.h"
#include "colors.h"
#include "viewpaint.h"
#include "wnclass.h"

namespace atrium::CmdBox {

// Runs a small console made of a fixed row of prompt and edit controls instead of one text buffer.
// Enter and the function keys reach Command, which hands text to CbExecute; the interpreter's code
// then decides whether an answer is printed, the lines are cleared or the box closes. Typed lines
// and answers share the slots, and CbNextLine moves down or scrolls by copying texts upwards.
// Everything works on the one g_cb state, so only one box can exist; WM_CREATE fills it and
// WM_DESTROY empties it. Every size change passes CbClamp and CbLayout, which settle how many
// slots are shown.
const char* const kCommandList[6] = {"Valid commands are:",
                                     "  BP, BC, BD, BE, BL",
                                     "  DA, DB, DI, DU, DW, DD, DS, DL, DT",
                                     "  SA, SS",
                                     "  P, T, G, L",
                                     "  K, M, Q, R, U, V, CLS, HELP"};

namespace {

// There is no caption, as CbPaint draws the title itself. WS_CLIPCHILDREN keeps its fills off the
// prompts and fields.
constexpr DWORD kCbStyle = WS_POPUP | WS_BORDER | WS_THICKFRAME | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

struct CbState {
  HWND box = nullptr;
  HWND prompt[kSlots] = {};
  HWND field[kSlots] = {};
  // Also tells commands from answers: Print clears it for its line, and the Up key stops only at
  // lines where it is set.
  bool promptShown[kSlots] = {};
  // May be at or past `visible` after the box was made smaller, so it is compared with `visible`
  // before its field is used.
  int current = 0;
  int visible = 0;
  // Not reset when the box closes, only by Init, so the alternation goes on in the next box.
  bool secondF3 = false;  // the next F3 sends "SA"
  bool exists = false;
  bool sizing = false;  // the user is sizing the box
  int sizeEdge = 0;  // the edge being dragged (WMSZ_*)
  // Set only while Create is inside CreateWindowExA, for CbOnCreate to pick up; null at other
  // times.
  ViewPlacement* pending = nullptr;
};
CbState g_cb;
bool g_cbRegistered = false;
WNDPROC g_cbStaticProc = nullptr, g_cbEditProc = nullptr;
HACCEL g_cbAccel = nullptr;

struct CbMetrics {
  HFONT font;
  int w, h, t;
};

CbMetrics CbMetricsOf(HWND box) {
  ViewPaint::FontMetrics m = ViewPaint::MetricsOf(box);
  return CbMetrics{m.font, std::max(m.charWidth, 1), std::max(m.lineHeight, 1), ViewPaint::kTitleHeight};
}

// Hidden slots keep their text and prompt mark, so they come back unchanged when the box grows.
// SW_SHOWNA shows them without activating anything.
void CbShowSlot(int i) {
  if (i < g_cb.visible) {
    ShowWindow(g_cb.field[i], SW_SHOWNA);
    ShowWindow(g_cb.prompt[i], g_cb.promptShown[i] ? SW_SHOWNA : SW_HIDE);
  } else {
    ShowWindow(g_cb.field[i], SW_HIDE);
    ShowWindow(g_cb.prompt[i], SW_HIDE);
  }
}

void CbLayout() {
  HWND box = g_cb.box;
  // There are no fields before CbOnCreate has made them or after WM_DESTROY has cleared them.
  if (!box || !g_cb.field[0]) return;
  const CbMetrics m = CbMetricsOf(box);
  RECT client;
  GetClientRect(box, &client);
  g_cb.visible = SlotsFor(client.bottom, m.h, m.t);
  for (int i = 0; i < kSlots; ++i) {
    const int y = m.t + i * (m.h + 2) + 22;
    if (i < g_cb.visible) {
      MoveWindow(g_cb.prompt[i], 6, y, m.w + 2, m.h + 2, TRUE);
      // The field ends 15 pixels before the client's right edge: with a client width of 300 and w
      // = 8 it starts at 24 and is 261 wide, ending at 285. The lower bound of 0 covers a very
      // narrow box.
      MoveWindow(g_cb.field[i], m.w + 16, y, std::max(0, static_cast<int>(client.right) - 10 - m.w - 21), m.h + 2,
                 TRUE);
    }
    CbShowSlot(i);
  }
}

void CbApplyFont() {
  const CbMetrics m = CbMetricsOf(g_cb.box);
  for (int i = 0; i < kSlots; ++i) {
    // No redraw is asked for here, since both callers go on to CbLayout, which moves the shown
    // controls with repainting.
    SendMessageA(g_cb.prompt[i], WM_SETFONT, reinterpret_cast<WPARAM>(m.font), FALSE);
    SendMessageA(g_cb.field[i], WM_SETFONT, reinterpret_cast<WPARAM>(m.font), FALSE);
  }
}

std::string CbText(HWND field) {
  char text[256] = {};
  const int n = GetWindowTextA(field, text, sizeof text);
  return std::string(text, static_cast<size_t>(std::max(n, 0)));
}

void CbFocusCurrent() {
  if (g_cb.box && IsWindowVisible(g_cb.box) && g_cb.current < g_cb.visible) SetFocus(g_cb.field[g_cb.current]);
}

// The next line: the next shown slot, or past the last one a scroll when a new line is wanted.
void CbNextLine(bool wantNew) {
  if (g_cb.visible == 0) return;
  if (g_cb.current + 1 < g_cb.visible) {
    ++g_cb.current;
  } else if (wantNew) {
    // With three shown slots and the last one current, the texts of slots 1 and 2 move to 0 and 1,
    // the text of slot 0 is lost, and slot 2 is emptied below for the new line.
    for (int i = 0; i + 1 < g_cb.visible; ++i) {
      SetWindowTextA(g_cb.field[i], CbText(g_cb.field[i + 1]).c_str());
      g_cb.promptShown[i] = g_cb.promptShown[i + 1];
      CbShowSlot(i);
    }
    g_cb.current = g_cb.visible - 1;
  } else {
    // Moving down without wanting a new line stops at the last shown slot.
    return;
  }
  if (wantNew) {
    SetWindowTextA(g_cb.field[g_cb.current], "");
    g_cb.promptShown[g_cb.current] = true;
    CbShowSlot(g_cb.current);
  }
}

void CbPreviousCommandLine() {
  // Starts at the last shown slot when the current one is hidden, and leaves the current line
  // alone when no earlier prompt line exists.
  for (int j = std::min(g_cb.current, g_cb.visible) - 1; j >= 0; --j)
    if (g_cb.promptShown[j]) {
      g_cb.current = j;
      return;
    }
}

void CbClear() {
  // Covers the hidden slots too, or old text would reappear when the box is enlarged.
  for (int i = 0; i < kSlots; ++i) {
    SetWindowTextA(g_cb.field[i], "");
    g_cb.promptShown[i] = true;
    CbShowSlot(i);
  }
  g_cb.current = 0;
}

bool CbCannotTakeCommands() {
  // Without a loaded program only `running` blocks commands; with one, the editing loop must be
  // active as well.
  const ViewFlags& f = WnClass::Flags();
  return f.running || (f.programLoaded && !f.editingLoop);
}

// Runs a command; answers the interpreter's code (0 when it was not asked).
int CbExecute(int source, const std::string& text) {
  if (WnClass::Flags().helpMode) {
    WnClass::ShowHelp(kHelpTopic);
    return 0;
  }
  if (CbCannotTakeCommands()) {
    static const char kRunning[] = "Executing application...";
    Print(static_cast<int>(sizeof kRunning - 1), kRunning);
    return 0;
  }
  std::string answer;
  const int code = CmdInterp::Execute(text, source, &answer);
  switch (code) {
    case 1:
      // The length is cut to 127 before the conversion to int; Print then applies the field limit
      // on top.
      Print(static_cast<int>(std::min<size_t>(answer.size(), 127)), answer.c_str());
      break;
    case 3:
      // Each line takes a slot of its own, so a box with fewer than six shown slots keeps only the
      // last ones.
      for (const char* line : kCommandList) Print(static_cast<int>(std::strlen(line)), line);
      break;
    case 4:
      CbClear();
      break;
    case 5:
      if (g_cb.box) SendMessageA(g_cb.box, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
  // The command may have activated another window, or hidden or destroyed the box, hence the fresh
  // look at g_cb.box. After code 5 the box has been told to close and must not be activated again.
  if (code != 5 && g_cb.box && IsWindowVisible(g_cb.box)) {
    SetActiveWindow(g_cb.box);
    CbFocusCurrent();
  }
  return code;
}

bool CbLeftEdge(int edge) { return edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT; }
bool CbTopEdge(int edge) { return edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT; }

// Keeps a new size within the limits; dragging the left or top edge into the maximum keeps the
// opposite edge where it stood.
void CbClamp(HWND box, WINDOWPOS* pos) {
  // A plain move carries no valid size to limit.
  if (pos->flags & SWP_NOSIZE) return;
  const CbMetrics m = CbMetricsOf(box);
  const Limits l = LimitsFor(m.w, m.h, m.t);
  RECT before;
  GetWindowRect(box, &before);
  const int wantW = pos->cx, wantH = pos->cy;
  // std::clamp requires the lower bound not to exceed the upper one, which the inner maximum
  // ensures.
  pos->cx = std::clamp(pos->cx, l.minWidth, std::max(l.minWidth, l.maxWidth));
  pos->cy = std::clamp(pos->cy, l.minHeight, std::max(l.minHeight, l.clampMaxHeight));
  if (g_cb.sizing && !(pos->flags & SWP_NOMOVE)) {
    // If the right edge stands at 700 and a width of 500 is cut to 422, x becomes 278. Without
    // this the box would slide along with the mouse once it is at its maximum.
    if (wantW > pos->cx && CbLeftEdge(g_cb.sizeEdge)) pos->x = before.right - pos->cx;
    if (wantH > pos->cy && CbTopEdge(g_cb.sizeEdge)) pos->y = before.bottom - pos->cy;
  }
}

void CbPaint(HWND box) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(box, &ps);
  RECT client;
  GetClientRect(box, &client);
  // WM_ERASEBKGND does nothing and the class has no brush, so the whole client area has to be
  // filled here.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const int t = ViewPaint::kTitleHeight;
  RECT area{6, t + 18, client.right - 6, client.bottom - 6};
  FillRect(dc, &area, Colors::BackgroundBrush());
  ViewPaint::PaintTitle(box, dc);
  // Two 3-D frames around the lines: the outer one sunk into the face, the inner one darker.
  auto frame = [dc](RECT r, COLORREF topLeft, COLORREF bottomRight) {
    HBRUSH tl = CreateSolidBrush(topLeft), br = CreateSolidBrush(bottomRight);
    RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
    RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &top, tl);
    FillRect(dc, &left, tl);
    // Bottom and right are filled last and so own the two corners they share with the other
    // colour.
    FillRect(dc, &bottom, br);
    FillRect(dc, &right, br);
    DeleteObject(tl);
    DeleteObject(br);
  };
  frame(RECT{area.left - 2, area.top - 2, area.right + 2, area.bottom + 2}, GetSysColor(COLOR_BTNSHADOW),
        GetSysColor(COLOR_BTNHIGHLIGHT));
  frame(RECT{area.left - 1, area.top - 1, area.right + 1, area.bottom + 1}, RGB(0, 0, 0), GetSysColor(COLOR_BTNFACE));
  EndPaint(box, &ps);
}

void CbKeepPlacement(HWND box) {
  ViewRec* v = ViewKinds::GetViewRec(box);
  // The entry handed to Create is written through this pointer, so it must outlive the box. While
  // the program runs, the stored place is left as it was.
  if (!v || !v->placement || WnClass::Flags().running) return;
  v->placement->iconic = IsIconic(box) ? 1 : 0;
  v->placement->zoomed = IsZoomed(box) ? 1 : 0;
  // An iconic or maximised box keeps the last normal rectangle in its entry, so there is a size to
  // go back to.
  if (!IsIconic(box) && !IsZoomed(box)) {
    RECT r;
    GetWindowRect(box, &r);
    v->placement->x = static_cast<int16_t>(r.left);
    v->placement->y = static_cast<int16_t>(r.top);
    v->placement->width = static_cast<int16_t>(r.right - r.left);
    v->placement->height = static_cast<int16_t>(r.bottom - r.top);
  }
}

// Prompts and fields: help mode, F1 and the right button; the rest is their class's own.
LRESULT CALLBACK CbChildProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // One procedure serves both control classes; prompts and fields are told apart by their ids,
  // which requires the prompt ids to lie below kFirstFieldId.
  const bool field = GetDlgCtrlID(h) >= kFirstFieldId;
  WNDPROC base = field ? g_cbEditProc : g_cbStaticProc;
  ViewFlags& f = WnClass::Flags();
  switch (msg) {
    case WM_SETCURSOR:
      if (f.helpMode) {
        SetCursor(LoadCursorA(nullptr, IDC_HELP));
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      if (f.helpMode) {
        WnClass::ShowHelp(kHelpTopic);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      if (wp == VK_ESCAPE && f.helpMode) {
        f.helpMode = false;
        return 0;
      }
      if (wp == VK_F1 || wp == VK_HELP) {
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        if (!shift)
          WnClass::ShowHelp(f.helpMode ? 0xFFFF : 0);  // help on help, or the default command
        else if (f.helpMode)
          WnClass::ShowHelp(kHelpTopic);
        else
          f.helpMode = true;
        return 0;
      }
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      // The box gets the message as its own, so the point is converted to its client area. The
      // casts to short keep negative coordinates negative.
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      MapWindowPoints(h, g_cb.box, &pt, 1);
      return SendMessageA(g_cb.box, msg, wp, MAKELPARAM(pt.x, pt.y));
    }
    default:
      break;
  }
  return base ? CallWindowProcA(base, h, msg, wp, lp) : DefWindowProcA(h, msg, wp, lp);
}

bool CbOnCreate(HWND box) {
  SendMessageA(box, WM_SETREDRAW, FALSE, 0);
  SetWindowWord(box, 0, kKind);
  // Must come before CbApplyFont and CbLayout, which find the window through g_cb.box.
  g_cb.box = box;
  ViewRec* view = ViewKinds::CreateView(kKind, box);
  view->placement = g_cb.pending;
  view->loaded = WnClass::Flags().programLoaded ? 1 : 0;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  if (!g_cbAccel) g_cbAccel = LoadAcceleratorsA(inst, "CVBoxAccelerators");
  WnClass::SetKindAccelerators(kKind, g_cbAccel);
  for (int i = 0; i < kSlots; ++i) {
    g_cb.prompt[i] = CreateWindowExA(0, "Static", ">", WS_CHILD | SS_LEFT, 0, 0, 0, 0, box,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstPromptId + i)), inst, nullptr);
    g_cb.field[i] = CreateWindowExA(0, "Edit", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 0, 0, box,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstFieldId + i)), inst, nullptr);
    // Makes WM_CREATE answer -1; Windows then destroys the box, and WM_DESTROY clears the controls
    // made so far.
    if (!g_cb.prompt[i] || !g_cb.field[i]) return false;
    SendMessageA(g_cb.field[i], EM_LIMITTEXT, kFieldLimit, 0);
    WNDPROC s = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(g_cb.prompt[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CbChildProc)));
    WNDPROC e = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(g_cb.field[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CbChildProc)));
    // New controls start with their class's procedure, so the first one saved serves all slots and
    // later boxes.
    if (!g_cbStaticProc) g_cbStaticProc = s;
    if (!g_cbEditProc) g_cbEditProc = e;
    g_cb.promptShown[i] = true;
  }
  CbApplyFont();
  g_cb.current = 0;
  g_cb.exists = true;
  CbLayout();
  SendMessageA(box, WM_SETREDRAW, TRUE, 0);
  return true;
}

}  // namespace

// For w = 8, h = 16 and t = 20 the five values are 122, 90, 422, 198 and 196, in the order of the
// struct's members.
Limits LimitsFor(int w, int h, int t) {
  return Limits{10 * w + 42, t + 2 * h + 38, 50 * w + 22, t + 8 * h + 50, t + 8 * h + 48};
}

// With h = 16 and t = 20, a client height of 130 leaves room 70; 70 / 18 = 3, so three slots are
// shown. The fourth needs a height of 132, and kSlots is the upper bound.
int SlotsFor(int clientHeight, int h, int t) {
  const int room = clientHeight - h - t - 24;
  if (room < 0) return 0;
  const int last = room / (h + 2) - 1;
  if (last < 0) return 0;
  return std::min(last, kSlots - 1) + 1;
}

void Init() {
  g_cb.secondF3 = false;
  g_cb.exists = false;
  g_cb.sizing = false;
}

HWND Create(ViewPlacement* placement) {
  // A second box is refused while one exists, as all state is shared.
  if (!placement || g_cb.box) return nullptr;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  if (!g_cbRegistered) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WndProc;
    // The word at offset 0 of these extra bytes receives the window's kind in CbOnCreate.
    wc.cbWndExtra = 10;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kClassName;
    g_cbRegistered = RegisterClassA(&wc) != 0;
    if (!g_cbRegistered) return nullptr;
  }
  g_cb.pending = placement;
  HWND box = CreateWindowExA(0, kClassName, "Command", kCbStyle, placement->x, placement->y, placement->width,
                             placement->height, WnClass::MainWindow(), nullptr, inst, nullptr);
  g_cb.pending = nullptr;
  // The window entry's size within the limits of the font.
  if (box) FitToFont();
  return box;
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      return CbOnCreate(hwnd) ? 0 : -1;
    case WM_SIZE:
      CbLayout();
      InvalidateRect(hwnd, nullptr, TRUE);
      CbKeepPlacement(hwnd);
      return 0;
    case WM_PAINT:
      CbPaint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wp);
      // The controls are painted with the brush CbPaint uses for the area around them, so they
      // blend into it.
      SetTextColor(dc, Colors::Get(8));
      SetBkColor(dc, Colors::Get(5));
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(Colors::BackgroundBrush());
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      const CbMetrics m = CbMetricsOf(hwnd);
      const Limits l = LimitsFor(m.w, m.h, m.t);
      RECT free;
      ChildWin::FreeClientRect(&free);
      // The tracking height is also bounded by the free client area, which CbClamp does not look
      // at.
      const int maxH = std::min<int>(l.trackMaxHeight, free.bottom - free.top);
      info->ptMinTrackSize = {l.minWidth, l.minHeight};
      info->ptMaxTrackSize = {l.maxWidth, maxH};
      info->ptMaxSize = {l.maxWidth, maxH};
      info->ptMaxPosition = {free.left, free.top};
      return 0;
    }
    case WM_WINDOWPOSCHANGING:
      CbClamp(hwnd, reinterpret_cast<WINDOWPOS*>(lp));
      return WnClass::WndProc(hwnd, msg, wp, lp);
    case WM_SIZING:
      g_cb.sizing = true;
      g_cb.sizeEdge = static_cast<int>(wp);
      return WnClass::WndProc(hwnd, msg, wp, lp);
    case WM_EXITSIZEMOVE:
      g_cb.sizing = false;
      return WnClass::WndProc(hwnd, msg, wp, lp);
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_SIZE) {
        g_cb.sizing = true;
        // The low four bits of an SC_SIZE command name the edge, numbered like WMSZ_*. The flag
        // stays set for the whole call, so that CbClamp sees it during the sizing.
        g_cb.sizeEdge = static_cast<int>(wp & 0xF);
        const LRESULT r = WnClass::WndProc(hwnd, msg, wp, lp);
        g_cb.sizing = false;
        return r;
      }
      return WnClass::WndProc(hwnd, msg, wp, lp);
    case WM_SETFOCUS:
      if (g_cb.current < g_cb.visible) SetFocus(g_cb.field[g_cb.current]);
      return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wp);
      if (id >= kFirstFieldId && id < kFirstFieldId + kSlots) {
        // Clicking into a field makes it the current line, so Enter takes the text from where the
        // caret is.
        if (HIWORD(wp) == EN_SETFOCUS) {
          const int slot = static_cast<int>(id) - kFirstFieldId;
          if (slot < g_cb.visible) {
            g_cb.current = slot;
          } else {
            // The focus went to a slot that is not shown; the box starts afresh on its first line.
            CbClear();
            CbFocusCurrent();
          }
        }
        return 0;
      }
      if (id >= kFirstPromptId && id < kFirstPromptId + kSlots) return 0;
      // Ids outside kEnter to kF11 are refused by Command and travel on to the main window.
      if (Command(id)) return 0;
      // The main menu's shortcuts in the box's table belong to the main window.
      if (HWND main = WnClass::MainWindow()) return SendMessageA(main, WM_COMMAND, wp, lp);
      return 0;
    }
    case WM_DESTROY:
      for (int i = 0; i < kSlots; ++i) {
        if (g_cb.prompt[i]) DestroyWindow(g_cb.prompt[i]);
        if (g_cb.field[i]) DestroyWindow(g_cb.field[i]);
        // The handles are cleared so that CbLayout and LineText do not touch destroyed controls.
        g_cb.prompt[i] = g_cb.field[i] = nullptr;
      }
      g_cb.box = nullptr;
      g_cb.exists = false;
      g_cb.visible = 0;
      return 0;
    case WM_MOVE:
      CbKeepPlacement(hwnd);
      return WnClass::WndProc(hwnd, msg, wp, lp);
    case WM_ACTIVATE:
    case WM_CLOSE:
    case WM_SHOWWINDOW:
    case WM_QUERYOPEN:
    case WM_WINDOWPOSCHANGED:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_SYSKEYUP:
    case WM_ENTERSIZEMOVE:
      return WnClass::WndProc(hwnd, msg, wp, lp);
    default:
      if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCCREATE && msg <= WM_NCACTIVATE) ||
          (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK))
        return WnClass::WndProc(hwnd, msg, wp, lp);
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void Execute(int source, const std::string& text) { CbExecute(source, text); }

void Print(int length, const char* text) {
  // Without a shown slot the text is dropped, not kept for later.
  if (!g_cb.box || g_cb.visible == 0) return;
  CbNextLine(true);
  // `text` need not end in a zero, but must hold at least this many characters.
  const int n = std::clamp(length, 0, kFieldLimit);
  SetWindowTextA(g_cb.field[g_cb.current], std::string(text ? text : "", static_cast<size_t>(n)).c_str());
  g_cb.promptShown[g_cb.current] = false;
  CbShowSlot(g_cb.current);
}

void FitToFont() {
  HWND box = g_cb.box;
  if (!box) return;
  CbApplyFont();
  RECT r;
  GetWindowRect(box, &r);
  // The size is unchanged on purpose: the call sends WM_WINDOWPOSCHANGING, where CbClamp applies
  // the new font's limits. SWP_NOSIZE would make CbClamp skip it.
  SetWindowPos(box, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CbLayout();
  InvalidateRect(box, nullptr, TRUE);
}

void Destroy() {
  if (g_cb.box) DestroyWindow(g_cb.box);
}

bool Command(UINT id) {
  // An id inside the range that has no case below still counts as handled and only returns the
  // focus.
  if (!g_cb.box || id < kEnter || id > kF11) return false;
  switch (id) {
    case kEnter: {
      int code = 0;
      if (g_cb.current < g_cb.visible) {
        const std::string text = CbText(g_cb.field[g_cb.current]);
        // Enter on an empty line runs nothing but still opens a new line. After going back with
        // Up, the answer and the new prompt overwrite the lines below the repeated command instead
        // of being inserted.
        if (!text.empty()) code = CbExecute(kTyped, text);
      }
      // A cleared box starts again on its first line; a closed one waits for the next time.
      if (code != 4 && code != 5) CbNextLine(true);
      break;
    }
    case kUp:
      CbPreviousCommandLine();
      break;
    case kDown:
      CbNextLine(false);
      break;
    case kF2:
      CbExecute(kFunctionKey, "R");
      break;
    case kF3:
      CbExecute(kSteppingKey, g_cb.secondF3 ? "SA" : "SS");
      // Switches even when CbExecute refused the command, for example in help mode.
      g_cb.secondF3 = !g_cb.secondF3;
      break;
    case kF5:
      CbExecute(kFunctionKey, "G");
      break;
    case kF8:
      CbExecute(kFunctionKey, "T");
      break;
    case kF10:
      CbExecute(kFunctionKey, "P");
      break;
    case kF11:
      CbExecute(kFunctionKey, "Q");
      break;
    default:
      break;
  }
  // Harmless after a closing command, since CbFocusCurrent checks that the box still exists.
  CbFocusCurrent();
  return true;
}

HWND Window() { return g_cb.box; }
int CurrentLine() { return g_cb.current; }
int VisibleLines() { return g_cb.visible; }
// Answers an empty string for a slot out of range and when there is no box.
std::string LineText(int slot) { return slot >= 0 && slot < kSlots && g_cb.field[slot] ? CbText(g_cb.field[slot]) : ""; }
bool PromptShown(int slot) { return slot >= 0 && slot < kSlots && g_cb.promptShown[slot]; }

}  // namespace atrium::CmdBox

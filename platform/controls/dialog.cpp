// The dialog manager: dialogs from templates, the dialog class "#32770", DefDlgProcA, modal loops
// and EndDialog.
//
// Each dialog has a state record here (font, base units, default button id, saved focus, modal
// result), found by handle. The dialog procedure lives in DWL_DLGPROC so that a program may swap
// it. A modal loop runs the WH_MSGFILTER hooks, IsDialogMessageA and dispatch for each message,
// and when the queue is empty sends WM_ENTERIDLE to the owner; under the test driver it then runs
// the answer queued for the dialog, or reports a dialog nobody answered and ends it with IDCANCEL.
// A modal dialog opens at the front of its owner's family: when the family (the root of the
// owner chain and the windows it owns) shows a topmost window, such as a floating tool window,
// the dialog joins the topmost band so that it is not drawn under it.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "dialog_state.h"
#include "pfi/control_look.h"
#include "pfi/dialog_internal.h"
#include "pfi/scripthook.h"
#include "pfi/window.h"

namespace pf::ctl {

namespace {

// Builds dialogs from parsed templates, gives them their default behaviour and runs modal ones
// until a result is set. CreateDialogFromTemplate makes the state, the window and its controls and
// sends WM_INITDIALOG; modeless calls stop there, while modal ones go on to RunModal. DefDlgProcA
// asks the dialog procedure first and falls back on DefaultDialogMessage. EndDialog only marks the
// state and wakes the loop, and RunModal then destroys the window. g_lock guards the state map,
// the worker queue and the unanswered handler, but not the contents of a DialogState, and it is
// released before a worker or handler runs.
std::mutex g_lock;
// Callers hold g_lock. The map is allocated on first use and not freed, so it can be used by other
// static constructors and by windows destroyed while the process exits.
std::map<HWND, std::shared_ptr<DialogState>>& States() {
  static auto* m = new std::map<HWND, std::shared_ptr<DialogState>>;
  return *m;
}

// Carries the procedure and state into the window procedure, because WM_NCCREATE arrives before
// CreateWindowExA has returned a handle to attach them to.
struct Creating {
  DLGPROC proc = nullptr;
  std::shared_ptr<DialogState> state;
};
// One per thread, since creation messages arrive on the thread that creates the window; two
// threads can build dialogs at once without mixing them up.
thread_local Creating t_creating;

// An answer waiting for a dialog. An empty caption or a templateId of 0 matches any dialog, and an
// entry is used once.
struct WorkerEntry {
  std::string caption;
  int templateId;
  DialogWorker worker;
};
std::deque<WorkerEntry>& Workers() {
  static auto* q = new std::deque<WorkerEntry>;
  return *q;
}
UnansweredDialogHandler& Unanswered() {
  static auto* h = new UnansweredDialogHandler;
  return *h;
}

// Reached from WM_NCCREATE in the usual case, or from CreateDialogFromTemplate once the window
// exists. Messages that come before it find neither a state nor a procedure.
void Attach(HWND hwnd, const std::shared_ptr<DialogState>& st, DLGPROC proc) {
  st->hwnd = hwnd;
  {
    std::lock_guard<std::mutex> g(g_lock);
    States()[hwnd] = st;
  }
  SetWindowLongA(hwnd, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
}

// A dialog procedure's TRUE answer is the message's result for these; for the rest the result is
// DWL_MSGRESULT.
bool AnswersDirectly(UINT msg) {
  // The WM_CTLCOLOR messages have consecutive numbers, so one range test covers them. A brush
  // returned for WM_CTLCOLOREDIT goes back to the sender as it is, while TRUE for WM_COMMAND only
  // means handled.
  return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM ||
         msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON || msg == WM_INITDIALOG;
}

// Goes by the control's answer to WM_GETDLGCODE, not by its class name. When h is null, code is
// left untouched, so callers set it beforehand.
bool IsPushButton(HWND h, UINT* code = nullptr) {
  if (!h) return false;
  UINT c = static_cast<UINT>(SendMessageA(h, WM_GETDLGCODE, 0, 0));
  if (code) *code = c;
  return (c & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void SetButtonDefault(HWND b, bool on) {
  UINT code = 0;
  if (!IsPushButton(b, &code)) return;
  bool isDef = (code & DLGC_DEFPUSHBUTTON) != 0;
  if (isDef == on) return;
  DWORD style = static_cast<DWORD>(GetWindowLongA(b, GWL_STYLE));
  DWORD type = style & BS_TYPEMASK;
  // Other button types, such as owner-drawn ones, may also answer as push buttons; rewriting their
  // type bits would turn them into plain buttons.
  if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) return;
  // Only the low word holds button styles: the type bits are replaced, the other bits there are
  // kept, and TRUE asks for a redraw.
  SendMessageA(b, BM_SETSTYLE, (style & ~BS_TYPEMASK & 0xFFFF) | (on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), TRUE);
}

// Makes the default look follow the focus: a focused push button shows as the default, else the
// dialog's default id does.
void UpdateDefaultLook(HWND dlg, DialogState& st) {
  HWND focus = GetFocus();
  // Focus in another window leaves the buttons as they are. With no focus at all, the default id
  // decides.
  if (focus && !IsChild(dlg, focus)) return;
  HWND def = st.defId ? GetDlgItem(dlg, st.defId) : nullptr;
  HWND want = IsPushButton(focus) ? focus : def;
  for (HWND c : pf::user::ChildrenOf(dlg)) {
    // The others lose the default look before the wanted button gets it, so two buttons never show
    // it together.
    if (c == want) continue;
    SetButtonDefault(c, false);
  }
  if (want) SetButtonDefault(want, true);
}

// Focus to a control the way the dialog manager gives it: an edit's text is selected.
void DlgSetFocus(HWND dlg, DialogState& st, HWND ctl) {
  if (!ctl) return;
  UINT code = static_cast<UINT>(SendMessageA(ctl, WM_GETDLGCODE, 0, 0));
  // 0 and -1 select the whole text; controls that do not report DLGC_HASSETSEL are not sent the
  // message.
  if (code & DLGC_HASSETSEL) SendMessageA(ctl, EM_SETSEL, 0, -1);
  // Stored before SetFocus, which sends messages that can lead back into this dialog's handlers,
  // where st.focus is read.
  st.focus = ctl;
  SetFocus(ctl);
  UpdateDefaultLook(dlg, st);
}

// Moves a top-level dialog into the work area without resizing it. The right and bottom limits are
// applied first and the left and top last, so a dialog larger than the area keeps its top left
// corner in view. With a work area of 0 to 1024, a 300 wide dialog at 900 moves to 724, and a 1200
// wide one to 0.
void Reposition(HWND hwnd) {
  if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) return;
  RECT work, r;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(hwnd, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = std::max<int>(work.left, std::min<int>(r.left, work.right - w));
  int y = std::max<int>(work.top, std::min<int>(r.top, work.bottom - h));
  if (x != r.left || y != r.top) SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT MakeTemplateFont(const DialogTemplate& t) {
  LOGFONTA lf{};
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  int points = (t.pointSize <= 0 || t.pointSize >= 0x7FFF) ? 8 : t.pointSize;
  // A negative height means the character height without internal leading: 8 points at 96 dots per
  // inch give 10.67, rounded to -11.
  lf.lfHeight = -MulDiv(points, dpi, 72);
  lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
  lf.lfItalic = t.italic ? 1 : 0;
  lf.lfCharSet = t.charset;
  // A face name longer than the field is cut and still ends in a zero.
  snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", t.face.empty() ? "MS Sans Serif" : t.face.c_str());
  return CreateFontIndirectA(&lf);
}

// The result refers to storage, which must outlive every use of a pointer taken from it. Ordinal 5
// becomes "#5", the text form of a number used as a name.
const std::string& NameArg(const TemplateName& n, std::string& storage) {
  storage = n.isOrdinal ? "#" + std::to_string(n.ordinal) : n.text;
  return storage;
}

}  // namespace

// Returns null for a window without a state. The shared pointer lets a caller go on using the
// state even if its own messages destroy the window and WM_NCDESTROY removes the entry.
std::shared_ptr<DialogState> FindState(HWND hwnd) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = States().find(hwnd);
  return it == States().end() ? nullptr : it->second;
}

bool IsDialogWindow(HWND hwnd) { return FindState(hwnd) != nullptr; }

SIZE FontBaseUnits(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SIZE s{0, 0};
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32A(dc, kAlphabet, 52, &s);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Averages the 52 letters and rounds to the nearest pixel: an extent of 338 gives 338 / 26 = 13,
  // then 14 / 2 = 7, for an average of 6.5. The floor of 1 below keeps a font that could not be
  // measured from shrinking the dialog to nothing.
  SIZE out{(s.cx / 26 + 1) / 2, tm.tmHeight};
  if (out.cx <= 0) out.cx = 1;
  if (out.cy <= 0) out.cy = 1;
  return out;
}

SIZE DialogBaseUnits(HWND dlg) {
  auto st = FindState(dlg);
  if (st) return st->base;
  // A window that is no dialog gets the system units, packed as width in the low word and height
  // in the high word.
  LONG b = GetDialogBaseUnits();
  return SIZE{LOWORD(b), HIWORD(b)};
}

HFONT DialogFont(HWND dlg) {
  auto st = FindState(dlg);
  return st ? st->font : nullptr;
}

DWORD DialogTemplateStyle(HWND dlg) {
  auto st = FindState(dlg);
  return st ? st->templateStyle : 0;
}

// Remembers the focused control only when it lies inside the dialog, so that a later activation
// can return to it; the default button is refreshed in either case.
void DialogFocusChanged(HWND dlg) {
  auto st = FindState(dlg);
  if (!st) return;
  HWND f = GetFocus();
  if (f && IsChild(dlg, f)) st->focus = f;
  UpdateDefaultLook(dlg, *st);
}

void QueueDialogWorker(const std::string& caption, int templateId, DialogWorker worker) {
  std::lock_guard<std::mutex> g(g_lock);
  Workers().push_back(WorkerEntry{caption, templateId, std::move(worker)});
}

void ClearDialogWorkers() {
  std::lock_guard<std::mutex> g(g_lock);
  Workers().clear();
}

int PendingDialogWorkers() {
  std::lock_guard<std::mutex> g(g_lock);
  return static_cast<int>(Workers().size());
}

// Replaces the previous handler. With an empty one, an idle dialog that has no worker simply waits
// for messages.
void SetUnansweredDialogHandler(UnansweredDialogHandler handler) {
  std::lock_guard<std::mutex> g(g_lock);
  Unanswered() = std::move(handler);
}

// Returns null when the dialog cannot be made or is destroyed on the way; messages sent here run
// the program's code, hence the repeated IsWindow checks. The font comes first because its units
// scale everything else, and WM_INITDIALOG last because it may use any control. A modal dialog is
// returned hidden, for RunModal to show.
HWND CreateDialogFromTemplate(HINSTANCE inst, const BYTE* data, size_t size, HWND owner, DLGPROC proc, LPARAM param,
                              bool modal, int templateId) {
  DialogTemplate t;
  if (!ParseDialogTemplate(data, size, t)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto st = std::make_shared<DialogState>();
  st->templateStyle = t.style;
  st->templateId = templateId;
  st->caption = t.title;
  st->modal = modal;
  if (t.hasFont) {
    st->font = MakeTemplateFont(t);
    st->ownFont = st->font != nullptr;
  }
  // Used when the template names no font or its font could not be made; ownFont is set only for a
  // font created here.
  if (!st->font) st->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  st->base = FontBaseUnits(st->font);

  DWORD style = t.style, ex = t.exStyle;
  if (style & DS_MODALFRAME) ex |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) ex |= WS_EX_CONTROLPARENT;
  if (style & DS_SYSMODAL) ex |= WS_EX_TOPMOST;
  if (style & DS_CONTEXTHELP) ex |= WS_EX_CONTEXTHELP;
  // Horizontal template units are quarters of the base width and vertical ones eighths of the base
  // height. With base units of 6 by 13, a size of 200 by 100 becomes 300 by 163, since MulDiv
  // rounds 162.5 up.
  int x = MulDiv(t.x, st->base.cx, 4), y = MulDiv(t.y, st->base.cy, 8);
  int cx = MulDiv(t.cx, st->base.cx, 4), cy = MulDiv(t.cy, st->base.cy, 8);
  // The position counts from the owner's client area unless DS_ABSALIGN makes it a screen
  // position; a child's position is relative to its parent already.
  if (!(style & WS_CHILD) && !(style & DS_ABSALIGN) && owner) {
    POINT o{0, 0};
    ClientToScreen(owner, &o);
    x += o.x;
    y += o.y;
  }
  HMENU menu = nullptr;
  std::string menuName;
  // A child window has no menu bar, and for it this creation argument would be an identifier.
  if (!t.menu.empty() && !(style & WS_CHILD))
    menu = LoadMenuA(inst, t.menu.isOrdinal ? MAKEINTRESOURCEA(t.menu.ordinal) : t.menu.text.c_str());
  std::string clsName;
  LPCSTR cls = "#32770";
  if (t.cls.isOrdinal)
    cls = MAKEINTATOM(t.cls.ordinal);
  else if (!t.cls.text.empty())
    cls = NameArg(t.cls, clsName).c_str();

  t_creating = Creating{proc, st};
  // WS_VISIBLE is held back so that the window does not appear before it has its final size and
  // its controls.
  HWND hwnd = CreateWindowExA(ex, cls, t.title.c_str(), style & ~WS_VISIBLE, x, y, cx, cy, owner, menu, inst, nullptr);
  // Cleared here as well, in case creation failed before WM_NCCREATE or the class has a window
  // procedure that never took the values.
  t_creating = Creating{};
  if (!hwnd) return nullptr;
  // A template may name a class whose procedure does not pass WM_NCCREATE to DefDlgProcA; its
  // state is attached here instead.
  if (!FindState(hwnd)) Attach(hwnd, st, proc);

  // The template gives the client size: grow the window by its frame.
  RECT wr, cr;
  GetWindowRect(hwnd, &wr);
  GetClientRect(hwnd, &cr);
  // Frame size is window size less client size: a window made 300 wide with a client width of 294
  // has 6 of frame and is resized to 306, which leaves 300 inside.
  int fw = (wr.right - wr.left) - cr.right, fh = (wr.bottom - wr.top) - cr.bottom;
  int left = x, top = y;
  if ((style & DS_CENTER) && !(style & WS_CHILD)) {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    left = work.left + ((work.right - work.left) - (cx + fw)) / 2;
    top = work.top + ((work.bottom - work.top) - (cy + fh)) / 2;
  }
  // Tested after DS_CENTER, so it decides the position when both styles are set.
  if ((style & DS_CENTERMOUSE) && !(style & WS_CHILD)) {
    POINT p;
    GetCursorPos(&p);
    left = p.x - (cx + fw) / 2;
    top = p.y - (cy + fh) / 2;
  }
  SetWindowPos(hwnd, nullptr, left, top, cx + fw, cy + fh, SWP_NOZORDER | SWP_NOACTIVATE);
  if (!(style & DS_CENTER)) Reposition(hwnd);

  // Sent before the controls exist, and only if the template names a font.
  if (t.hasFont) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(st->font), FALSE);
  if (!IsWindow(hwnd)) return nullptr;

  for (const TemplateItem& it : t.items) {
    // These strings hold the text that the class and title pointers refer to until the control has
    // been created.
    std::string itemCls, itemTitle;
    LPCSTR c;
    if (it.cls.isOrdinal) {
      c = ClassOfOrdinal(it.cls.ordinal);
      if (!c) c = MAKEINTATOM(it.cls.ordinal);
    } else {
      c = NameArg(it.cls, itemCls).c_str();
    }
    NameArg(it.title, itemTitle);
    std::vector<BYTE> block;
    LPVOID create = nullptr;
    if (!it.data.empty()) {
      // The control gets its creation data with the leading size word, as in the template.
      WORD n = static_cast<WORD>(it.data.size() + 2);
      block.resize(it.data.size() + 2);
      // The leading word counts itself and is stored low byte first: 10 bytes of data give 12,
      // written as 12 and 0.
      block[0] = static_cast<BYTE>(n);
      block[1] = static_cast<BYTE>(n >> 8);
      std::copy(it.data.begin(), it.data.end(), block.begin() + 2);
      create = block.data();
    }
    // WS_EX_NOPARENTNOTIFY keeps the control's creation and destruction from being reported to the
    // dialog. The identifier is cut to 16 bits, so -1 becomes 65535.
    HWND ctl = CreateWindowExA(it.exStyle | WS_EX_NOPARENTNOTIFY, c, itemTitle.c_str(), it.style | WS_CHILD,
                               MulDiv(it.x, st->base.cx, 4), MulDiv(it.y, st->base.cy, 8),
                               MulDiv(it.cx, st->base.cx, 4), MulDiv(it.cy, st->base.cy, 8), hwnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(static_cast<WORD>(it.id))), inst, create);
    if (!IsWindow(hwnd)) return nullptr;
    if (!ctl) {
      // With DS_NOFAILCREATE the dialog goes on without this control; otherwise one failure gives
      // up the whole dialog.
      if (t.style & DS_NOFAILCREATE) continue;
      // Read before DestroyWindow, which may change the last error, and put back afterwards.
      DWORD err = GetLastError();
      DestroyWindow(hwnd);
      SetLastError(err ? err : ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (t.hasFont) SendMessageA(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(st->font), FALSE);
    // The first control that reports itself as the default push button gives the default id; later
    // ones do not replace it.
    if (!st->defId && (SendMessageA(ctl, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
      st->defId = static_cast<int>(static_cast<WORD>(it.id));
  }

  HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  LRESULT focusIt = SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(hwnd)) return nullptr;
  // A nonzero answer to WM_INITDIALOG accepts the first tab stop; zero means the program chose, so
  // whatever now has the focus is remembered. The accepted control is only recorded here and gets
  // the focus once the dialog is shown.
  if (focusIt && first) {
    UINT code = static_cast<UINT>(SendMessageA(first, WM_GETDLGCODE, 0, 0));
    if (code & DLGC_HASSETSEL) SendMessageA(first, EM_SETSEL, 0, -1);
    st->focus = first;
  } else {
    HWND f = GetFocus();
    if (f && IsChild(hwnd, f)) st->focus = f;
  }
  UpdateDefaultLook(hwnd, *st);
  if ((style & WS_VISIBLE) && !modal) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    if (style & DS_SETFOREGROUND) SetForegroundWindow(hwnd);
    // Focus moves only if showing the dialog made it active and activation has not already put the
    // focus inside.
    if (st->focus && IsWindow(st->focus) && GetActiveWindow() == GetAncestor(hwnd, GA_ROOT) &&
        !IsChild(hwnd, GetFocus()))
      SetFocus(st->focus);
    UpdateWindow(hwnd);
  }
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// The template of a dialog resource of a module.
static const BYTE* FindTemplate(HINSTANCE inst, LPCSTR name, size_t* size) {
  HRSRC r = FindResourceA(inst, name, RT_DIALOG);
  if (!r) return nullptr;
  HGLOBAL h = LoadResource(inst, r);
  if (!h) return nullptr;
  *size = SizeofResource(inst, r);
  return static_cast<const BYTE*>(LockResource(h));
}

// The number 101 and the name "#101" both give 101. Other names, and null, give 0, which only
// workers without a templateId match.
static int TemplateIdOf(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
  if (name && name[0] == '#') return atoi(name + 1);
  return 0;
}

// Templates given by address carry no size: they are trusted to this much.
constexpr size_t kIndirectLimit = 0x100000;

// Tells RunModal what to do next: go round again after a worker, end the dialog after an
// unanswered report, or wait. Once worked is true no second worker is taken, so a dialog still
// open after its answer goes to the handler.
IdleWork WorkIdleDialog(HWND hwnd, bool worked) {
  auto st = FindState(hwnd);
  if (!st) return IdleWork::kNone;
  DialogWorker worker;
  UnansweredDialogHandler unanswered;
  // Answers match the caption the dialog shows now (a dialog may set its own at WM_INITDIALOG)
  // or the one in its template.
  char liveText[256] = {};
  GetWindowTextA(hwnd, liveText, sizeof liveText);
  const std::string live = liveText;
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (!worked) {
      auto& q = Workers();
      for (auto it = q.begin(); it != q.end(); ++it) {
        if (!it->caption.empty() && it->caption != st->caption && it->caption != live) continue;
        if (it->templateId && it->templateId != st->templateId) continue;
        // Taken out of the queue under the lock but run after it is released: a worker may open
        // another dialog or queue more work, and taking g_lock again on the same thread would
        // hang. The search stops here because erasing invalidates the iterator.
        worker = std::move(it->worker);
        q.erase(it);
        break;
      }
    }
    // Copied, not moved, so the handler stays in place for later dialogs.
    unanswered = Unanswered();
  }
  if (worker) {
    worker(hwnd);
    return IdleWork::kWorked;
  }
  if (unanswered) {
    unanswered(hwnd, live.empty() ? st->caption : live, st->templateId, worked);
    return IdleWork::kUnanswered;
  }
  return IdleWork::kNone;
}

// True when a visible topmost window belongs to the owner's family (the root of its owner chain
// and the windows that root owns): a modal dialog of that owner must not open under it.
bool OwnerFamilyHasTopmost(HWND owner) {
  HWND root = owner;
  // The limit of 64 steps ends the walk whatever the owner chain looks like.
  for (int depth = 0; depth < 64; ++depth) {
    HWND up = GetWindow(root, GW_OWNER);
    if (!up) break;
    root = up;
  }
  struct Look {
    HWND root;
    bool found;
  } look{root, false};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* l = reinterpret_cast<Look*>(lp);
        if (!IsWindowVisible(w) || !(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST)) return TRUE;
        HWND o = w;
        // The walk starts at the window itself, so a topmost root counts as well as the windows
        // below it.
        for (int depth = 0; o && depth < 64; ++depth, o = GetWindow(o, GW_OWNER))
          if (o == l->root) {
            l->found = true;
            // FALSE stops the enumeration early; the answer is in look.found, not in the return
            // value of EnumWindows.
            return FALSE;
          }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&look));
  return look.found;
}

// Expects a dialog made with modal set. The shared pointer is needed to the end, since the window
// and its map entry may be gone before the result is read.
INT_PTR RunModal(HWND hwnd) {
  auto st = FindState(hwnd);
  if (!st) return -1;
  pf::user::NoteWindow(pf::user::WindowNote::DialogStarted, hwnd);
  HWND owner = GetWindow(hwnd, GW_OWNER);
  // An owner that was already disabled, say by an outer dialog, is not noted, so the end of this
  // dialog does not enable it too early.
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    st->ownerDisabled = owner;
  }
  // The program may have called EndDialog during WM_INITDIALOG; the dialog is then never shown and
  // the loop below is skipped.
  if (!st->ended) {
    // A modal dialog comes to the front of its owner's family, above the owner's topmost tool
    // windows too.
    if (owner && !(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) && OwnerFamilyHasTopmost(owner))
      SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    if (st->templateStyle & DS_SETFOREGROUND) SetForegroundWindow(hwnd);
    if (st->focus && IsWindow(st->focus) && GetFocus() != st->focus) SetFocus(st->focus);
    UpdateWindow(hwnd);
  }
  bool worked = false;
  bool quit = false;
  int quitCode = 0;
  while (!st->ended && IsWindow(hwnd)) {
    MSG m;
    // Only looks whether a message is waiting. It stays in the queue for GetMessageA, which is
    // what reports WM_QUIT.
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      if (owner && !(st->templateStyle & DS_NOIDLEMSG))
        SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(hwnd));
      if (st->ended || !IsWindow(hwnd)) break;
      // The owner's WM_ENTERIDLE handler may have posted messages or ended the dialog, so both are
      // checked again before a worker runs.
      if (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) continue;
      const IdleWork done = WorkIdleDialog(hwnd, worked);
      if (done == IdleWork::kWorked) {
        worked = true;
        continue;
      }
      if (done == IdleWork::kUnanswered) {
        // A handler that ended the dialog itself keeps its own result; otherwise the result is
        // IDCANCEL.
        if (IsWindow(hwnd) && !st->ended) EndDialog(hwnd, IDCANCEL);
        break;
      }
      WaitMessage();
      continue;
    }
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    // A hook that claims the message keeps it from both keyboard navigation and dispatch.
    if (CallMsgFilterA(&m, MSGF_DIALOGBOX)) continue;
    if (!DialogMessage(hwnd, &m, false)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // WM_NCDESTROY also sets ended, so a dialog destroyed by its own code returns the result stored
  // at that time. WM_QUIT gives 0.
  INT_PTR result = st->ended ? st->result : (quit ? 0 : -1);
  pf::user::NoteWindow(pf::user::WindowNote::DialogEnded, hwnd, result);
  // EndDialog has normally done this already; here it covers leaving the loop by WM_QUIT. It comes
  // before the window is destroyed so that the owner can be activated.
  if (st->ownerDisabled) {
    if (IsWindow(st->ownerDisabled)) EnableWindow(st->ownerDisabled, TRUE);
    st->ownerDisabled = nullptr;
  }
  if (IsWindow(hwnd)) {
    // Asked before the window goes, so that the owner is activated only if the dialog was active
    // and no other window loses its place.
    bool wasActive = GetActiveWindow() == hwnd;
    DestroyWindow(hwnd);
    if (wasActive && owner && IsWindow(owner)) SetActiveWindow(owner);
  }
  // The loop has consumed WM_QUIT, so it is posted again for the message loop outside.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

}  // namespace pf::ctl

using namespace pf::ctl;

namespace {

// The state may be missing, before Attach or after WM_NCDESTROY, so cases that need it test for
// it. Cases that break go on to DefWindowProcA.
LRESULT DefaultDialogMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto st = FindState(hwnd);
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wp);
      // Sent to the dialog itself so that its procedure can supply the brush; when it declines,
      // the colour case below answers.
      HBRUSH b = reinterpret_cast<HBRUSH>(SendMessageA(hwnd, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(hwnd)));
      if (!b) b = DefaultControlColor(dc, WM_CTLCOLORDLG);
      RECT c;
      GetClientRect(hwnd, &c);
      FillRect(dc, &c, b);
      return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(DefaultControlColor(reinterpret_cast<HDC>(wp), msg));
    case WM_SETFONT:
      if (st && wp) st->font = reinterpret_cast<HFONT>(wp);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(st ? st->font : nullptr);
    case WM_ACTIVATE:
      if (!st) break;
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(hwnd, f)) st->focus = f;
        return 0;
      }
      if (HIWORD(wp)) return 0;  // minimised
      [[fallthrough]];
    case WM_SETFOCUS: {
      if (!st) break;
      HWND f = st->focus;
      // The remembered control may since have been destroyed, moved elsewhere, disabled or hidden;
      // the first tab stop then takes its place.
      if (!f || !IsWindow(f) || !IsChild(hwnd, f) || !IsWindowEnabled(f) || !IsWindowVisible(f))
        f = GetNextDlgTabItem(hwnd, nullptr, FALSE);
      if (f && f != hwnd) {
        DlgSetFocus(hwnd, *st, f);
      } else if (msg == WM_ACTIVATE) {
        // No control can take the focus, so the dialog does. On WM_SETFOCUS it has the focus
        // already.
        SetFocus(hwnd);
      }
      return 0;
    }
    case WM_CLOSE: {
      // Closing becomes a posted Cancel command, so the dialog procedure decides whether to end. A
      // disabled Cancel button refuses with a beep, while a missing one still lets the command
      // through with a null handle.
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return 0;
      }
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      if (!st) return 0;
      HWND target;
      // A nonzero low word means that wParam is the handle of the control. Otherwise wParam gives
      // the direction: nonzero for the previous tab stop, zero for the next.
      if (LOWORD(lp)) {
        target = reinterpret_cast<HWND>(wp);
      } else {
        HWND f = GetFocus();
        if (f && !IsChild(hwnd, f)) f = nullptr;
        target = GetNextDlgTabItem(hwnd, f, wp != 0);
      }
      if (target && IsWindow(target)) DlgSetFocus(hwnd, *st, target);
      return 0;
    }
    case DM_GETDEFID:
      // The flag in the high word tells a real identifier from the plain 0 returned when there is
      // none.
      if (st && st->defId) return MAKELRESULT(st->defId, DC_HASDEFID);
      return 0;
    case DM_SETDEFID:
      if (!st) return FALSE;
      st->defId = static_cast<int>(wp);
      UpdateDefaultLook(hwnd, *st);
      return TRUE;
    case DM_REPOSITION:
      Reposition(hwnd);
      return 0;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      // Tells the list box to carry out its own default action for the key.
      return -1;
    case WM_NCDESTROY: {
      if (st) {
        // Covers a dialog destroyed without EndDialog, whose owner would otherwise stay disabled.
        if (st->ownerDisabled && IsWindow(st->ownerDisabled)) EnableWindow(st->ownerDisabled, TRUE);
        st->ownerDisabled = nullptr;
        if (st->ownFont && st->font) DeleteObject(st->font);
        st->font = nullptr;
        // Ends RunModal's loop, which still holds this state after the map entry is erased.
        st->ended = true;
        std::lock_guard<std::mutex> g(g_lock);
        States().erase(hwnd);
      }
      break;
    }
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

PF_BEGIN_C

LRESULT WINAPI DefDlgProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE && t_creating.state && !FindState(hwnd)) {
    // Copied and cleared before anything else, so that a window created from inside this one's
    // creation cannot take over the same state.
    Creating c = t_creating;
    t_creating = Creating{};
    Attach(hwnd, c.state, c.proc);
  }
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongA(hwnd, DWL_DLGPROC));
  if (proc) {
    // Reset for each message, so that a procedure returning TRUE without setting a result gives 0
    // and not the result of an earlier message.
    SetWindowLongA(hwnd, DWL_MSGRESULT, 0);
    INT_PTR r = proc(hwnd, msg, wp, lp);
    // The result slot can be read only while the window exists. If the procedure destroyed it,
    // direct answers still go back and other messages give 0; default handling is then skipped
    // too.
    if (r && IsWindow(hwnd)) return AnswersDirectly(msg) ? r : GetWindowLongA(hwnd, DWL_MSGRESULT);
    if (r) return AnswersDirectly(msg) ? r : 0;
    if (!IsWindow(hwnd)) return 0;
  }
  return DefaultDialogMessage(hwnd, msg, wp, lp);
}

// A template given by address has no resource number, so templateId is 0.
HWND WINAPI CreateDialogIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc, LPARAM param) {
  return CreateDialogFromTemplate(inst, reinterpret_cast<const BYTE*>(tmpl), kIndirectLimit, parent, proc, param,
                                  false, 0);
}

HWND WINAPI CreateDialogParamA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  size_t size = 0;
  const BYTE* t = FindTemplate(inst, name, &size);
  if (!t) return nullptr;
  return CreateDialogFromTemplate(inst, t, size, parent, proc, param, false, TemplateIdOf(name));
}

// -1 means that the dialog could not be made or was destroyed during its setup.
INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc, LPARAM param) {
  HWND h = CreateDialogFromTemplate(inst, reinterpret_cast<const BYTE*>(tmpl), kIndirectLimit, parent, proc, param,
                                    true, 0);
  if (!h) return -1;
  return RunModal(h);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  size_t size = 0;
  const BYTE* t = FindTemplate(inst, name, &size);
  if (!t) return -1;
  HWND h = CreateDialogFromTemplate(inst, t, size, parent, proc, param, true, TemplateIdOf(name));
  if (!h) return -1;
  return RunModal(h);
}

// Does not destroy the window. For a modal dialog it hides it and leaves the rest to RunModal; for
// a modeless one it only records the result. It may be called before RunModal starts, as from
// WM_INITDIALOG.
BOOL WINAPI EndDialog(HWND hwnd, INT_PTR result) {
  auto st = FindState(hwnd);
  if (!st) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  st->ended = true;
  st->result = result;
  if (st->modal) {
    // The owner comes back before the dialog goes, so that activation can return to it.
    if (st->ownerDisabled && IsWindow(st->ownerDisabled)) EnableWindow(st->ownerDisabled, TRUE);
    st->ownerDisabled = nullptr;
    ShowWindow(hwnd, SW_HIDE);
    // The message does nothing in itself: it wakes a loop blocked in WaitMessage, which then sees
    // that the dialog has ended.
    PostMessageA(hwnd, WM_NULL, 0, 0);
  }
  return TRUE;
}

PF_END_C

namespace {

// The dialog class, registered when the library loads.
struct DialogClassRegistration {
  // Runs as the constructor of a global object, so the class exists before the program creates its
  // first dialog.
  DialogClassRegistration() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProcA;
    // Reserves the window bytes behind DWL_MSGRESULT and DWL_DLGPROC, which Attach and DefDlgProcA
    // read and write.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = "#32770";
    pf::user::RegisterSystemClass(wc);
  }
} g_dialogClass;

}  // namespace

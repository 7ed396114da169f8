// Drag windows (dragwnd.h).
#include "dragwnd.h"

namespace dragwnd {

namespace {
constexpr char kDwClass[] = "ProjectDragWindow";
constexpr UINT_PTR kDwTimer = 5;

bool DwRegister(WNDPROC proc) {
  // The static initializer runs once, so later calls return the first registration's result, a
  // failure included.
  static bool done = [proc] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kDwClass;
    return RegisterClassA(&wc) != 0;
  }();
  return done;
}

// Proc reads this at WM_NCCREATE, which arrives while CreateWindowExA is still running, to tie the
// new window to its object.
CDragWnd* g_dwCreating = nullptr;  // the object whose window is being created
}  // namespace

DragPayload::~DragPayload() = default;

UINT DragObjectMessage() {
  static UINT id = RegisterWindowMessageA("DRAGWINDOWOBJ");
  return id;
}

UINT DragOwnerMessage() {
  static UINT id = RegisterWindowMessageA("DRAGWINDOWOWNER");
  return id;
}

CDragWnd::~CDragWnd() { delete payload_; }

// The payload belongs to this object from here on, even if no window results. Since the result is
// TRUE either way, derived classes check Window() instead. Owner and options must be set before
// CreateWindowExA, because WM_CREATE already uses the options.
BOOL CDragWnd::Create(HWND owner, DragPayload* payload, UINT options) {
  delete payload_;
  payload_ = nullptr;
  owner_ = target_ = nullptr;
  askAgain_ = 0;
  payload_ = payload;
  owner_ = owner;
  options_ = options;
  if (!DwRegister(&CDragWnd::Proc)) return TRUE;
  g_dwCreating = this;
  CreateWindowExA(0, kDwClass, "DragWindowObject", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  g_dwCreating = nullptr;
  return TRUE;
}

LRESULT CALLBACK CDragWnd::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE && g_dwCreating) {
    g_dwCreating->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(g_dwCreating));
  }
  auto* self = reinterpret_cast<CDragWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  return self->Handle(msg, wp, lp);
}

LRESULT CDragWnd::NotifyOwner(WPARAM code) {
  return owner_ ? SendMessageA(owner_, DragOwnerMessage(), code, reinterpret_cast<LPARAM>(this)) : 0;
}

// With kOwnerLocal, being over the owner is what counts as accepted. Otherwise the window under
// the cursor is asked when it changes, or on each move if its last answer was 2 or 3. Answers 1
// and 2 accept; 1 is remembered until the target changes, 2 is asked again.
int CDragWnd::Track(POINT client) {
  POINT pt = client;
  ClientToScreen(hwnd_, &pt);
  HWND under = WindowFromPoint(pt);
  if (options_ & kOwnerLocal) {
    if (under == owner_) {
      accepted_ = 1;
    } else {
      if (options_ & kTimer) NotifyOwner(kOutside);
      accepted_ = 0;
    }
  } else if (under != target_ || askAgain_) {
    LRESULT answer = under ? SendMessageA(under, DragObjectMessage(), kQuery, reinterpret_cast<LPARAM>(this)) : 0;
    askAgain_ = answer == 2 || answer == 3;
    accepted_ = answer == 1 || answer == 2;
  }
  target_ = under;
  // screen_ still holds the previous position here and must be updated after this call, or the old
  // image could not be found and removed.
  MoveDragImage(screen_.x, screen_.y, pt.x, pt.y, accepted_ || under == owner_);
  screen_ = pt;
  targetPt_ = pt;
  if (target_) ScreenToClient(target_, &targetPt_);
  return accepted_;
}

LRESULT CDragWnd::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = hwnd_;
  switch (msg) {
    case WM_CREATE:
      shown_ = 0;
      hwnd_ = hwnd;
      SetCapture(hwnd);
      GetCursorPos(&screen_);
      // The first show is posted rather than done here because the derived Create may still have
      // work to do: CStretchDrag fills clip_ after CDragWnd::Create returns, and its outline is
      // drawn from it.
      PostMessageA(hwnd, WM_USER, 0, 0);
      if (options_ & kTimer) timer_ = SetTimer(hwnd, kDwTimer, 100, nullptr);
      return 0;
    case WM_USER:
      if (!shown_) {
        ShowDragImage(screen_.x, screen_.y);
        shown_ = 1;
      }
      return 0;
    case WM_MOUSEMOVE: {
      // A move without the left button ends the drag with no drop and no message to the owner.
      if (!(wp & MK_LBUTTON)) {
        DestroyWindow(hwnd);
        return 0;
      }
      // Captured coordinates can be negative, so each half is sign-extended: 0xFFFB means -5, not
      // 65531.
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (!shown_) {
        screen_ = pt;
        ClientToScreen(hwnd, &screen_);
        ShowDragImage(screen_.x, screen_.y);
        shown_ = 1;
      }
      Track(pt);
      return 0;
    }
    case WM_LBUTTONUP: {
      POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      if (!shown_) {
        // Released before the first show: the feedback is still shown (and hidden) once.
        ShowDragImage(screen_.x, screen_.y);
        shown_ = 1;
      }
      // A last Track brings the target, its point and the acceptance up to the release position
      // before anyone reads them.
      int accepted = Track(pt);
      if (timer_) KillTimer(hwnd, timer_);
      timer_ = 0;
      ReleaseCapture();
      HideDragImage(screen_.x, screen_.y);
      // In the owner modes the drop goes to the owner whatever Track returned. In both this and
      // the accepted case the owner hears kReleased first and can suppress the drop by answering
      // 5.
      if (options_ & (kOwnerLocal | kToOwner)) {
        if (NotifyOwner(kReleased) != 5 && owner_) SendMessageA(owner_, DragObjectMessage(), kDrop, reinterpret_cast<LPARAM>(this));
      } else if (accepted) {
        if (NotifyOwner(kReleased) != 5 && target_) SendMessageA(target_, DragObjectMessage(), kDrop, reinterpret_cast<LPARAM>(this));
      } else {
        NotifyOwner(kNoDrop);
      }
      // This comes last because the drop handler still reads the payload, and WM_NCDESTROY may
      // delete the object; no member may be touched afterwards.
      DestroyWindow(hwnd);
      return 0;
    }
    case WM_TIMER:
      if ((options_ & kTimer) && wp == kDwTimer) {
        POINT pt;
        GetCursorPos(&pt);
        if (WindowFromPoint(pt) != owner_) NotifyOwner(kOutside);
      }
      return 0;
    // Also reached when a move without the button ended the drag, so timer and capture are
    // released here again. ClipCursor lifts the confinement set by CStretchDrag.
    case WM_DESTROY:
      if (timer_) KillTimer(hwnd, timer_);
      timer_ = 0;
      if (GetCapture() == hwnd) ReleaseCapture();
      ClipCursor(nullptr);
      OnDestroyWindow();
      return 0;
    // The last message of the window: the link is cut before the object deletes itself, and the
    // result is kept in a local because members are gone by then.
    case WM_NCDESTROY: {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
      if (!(options_ & kKeepObject)) delete this;
      return r;
    }
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}


// ---- The bitmap drag

BOOL CBitmapDrag::Create(HWND owner, int column, int hotX, int hotY) {
  // `image` must be set before this call, since its size is taken here and used for every later
  // copy.
  BITMAP bm{};
  if (image && GetObjectA(image, sizeof bm, &bm)) {
    width_ = bm.bmWidth;
    height_ = bm.bmHeight;
  }
  hotX_ = hotX;
  hotY_ = hotY;
  BOOL r = CDragWnd::Create(owner, new CBitmapObject(column, hotX, hotY), kOwnerLocal | kToOwner);
  // Without a window nothing would ever delete the object the creator forgets.
  if (!Window() && !(options_ & kKeepObject)) {
    OnDestroyWindow();
    delete this;
  }
  return r;
}

void CBitmapDrag::ShowDragImage(int x, int y) {
  HDC screen = GetDC(nullptr);
  if (!saved_) saved_ = CreateCompatibleBitmap(screen, width_, height_);
  if (!work_) work_ = CreateCompatibleBitmap(screen, 2 * width_, 2 * height_);
  HDC mem = CreateCompatibleDC(screen);
  // The pixels under the image are saved before it is painted, as HideDragImage puts them back.
  // With the cursor at (50, 50) and a hot spot of (5, 5), the image's corner lands at (45, 45).
  HGDIOBJ old = SelectObject(mem, saved_);
  BitBlt(mem, 0, 0, width_, height_, screen, x - hotX_, y - hotY_, SRCCOPY);
  SelectObject(mem, image);
  BitBlt(screen, x - hotX_, y - hotY_, width_, height_, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

void CBitmapDrag::HideDragImage(int x, int y) {
  if (!saved_) return;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, saved_);
  BitBlt(screen, x - hotX_, y - hotY_, width_, height_, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

void CBitmapDrag::MoveDragImage(int oldX, int oldY, int newX, int newY, int) {
  if (!saved_ || !work_) return;
  const RECT from{oldX - hotX_, oldY - hotY_, oldX - hotX_ + width_, oldY - hotY_ + height_};
  const RECT to{newX - hotX_, newY - hotY_, newX - hotX_ + width_, newY - hotY_ + height_};
  HDC screen = GetDC(nullptr);
  HDC work = CreateCompatibleDC(screen);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ oldWork = SelectObject(work, work_);
  HGDIOBJ oldMem = SelectObject(mem, saved_);
  RECT both;
  if (IntersectRect(&both, &from, &to)) {
    // Off the screen: the union of both places (at most twice the image each way) is put
    // together in the work bitmap and copied back in one piece.
    UnionRect(&both, &from, &to);
    int w = both.right - both.left, h = both.bottom - both.top;
    BitBlt(work, 0, 0, w, h, screen, both.left, both.top, SRCCOPY);
    // The old place is restored before the new one is saved; otherwise saved_ would pick up part
    // of the dragged image. A 20 by 10 image moved by (3, 2) gives a union of 23 by 12.
    BitBlt(work, from.left - both.left, from.top - both.top, width_, height_, mem, 0, 0, SRCCOPY);
    BitBlt(mem, 0, 0, width_, height_, work, to.left - both.left, to.top - both.top, SRCCOPY);
    SelectObject(mem, image);
    BitBlt(work, to.left - both.left, to.top - both.top, width_, height_, mem, 0, 0, SRCCOPY);
    BitBlt(screen, both.left, both.top, w, h, work, 0, 0, SRCCOPY);
  } else {
    BitBlt(screen, from.left, from.top, width_, height_, mem, 0, 0, SRCCOPY);
    BitBlt(mem, 0, 0, width_, height_, screen, to.left, to.top, SRCCOPY);
    SelectObject(mem, image);
    BitBlt(screen, to.left, to.top, width_, height_, mem, 0, 0, SRCCOPY);
  }
  SelectObject(work, oldWork);
  SelectObject(mem, oldMem);
  DeleteDC(work);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

void CBitmapDrag::OnDestroyWindow() {
  for (HBITMAP* b : {&image, &saved_, &work_}) {
    if (*b) DeleteObject(*b);
    *b = nullptr;
  }
}

// ---- The stretch drag

BOOL CStretchDrag::Create(HWND owner, int column, int columnLeft, int x, int y) {
  BOOL r = CDragWnd::Create(owner, new CStretchObject(column, x, y), kOwnerLocal);
  if (owner) {
    GetClientRect(owner, &clip_);
    clip_.left = columnLeft;
    RECT screen = clip_;
    MapWindowPoints(owner, nullptr, reinterpret_cast<POINT*>(&screen), 2);
    // Confined only if the window exists, because its WM_DESTROY is what frees the cursor again.
    if (Window()) ClipCursor(&screen);
  }
  if (!Window() && !(options_ & kKeepObject)) delete this;
  return r;
}

// Drawing with exclusive-or twice at the same x restores the pixels, so each outline must be
// repeated once at its old position. y has no effect on the shape, which spans the full height of
// clip_.
void CStretchDrag::Outline(int x, int y) {
  HWND owner = Owner();
  if (!owner || !pen_) return;
  POINT pt{x, y};
  ScreenToClient(owner, &pt);
  HDC dc = GetDC(owner);
  int rop = SetROP2(dc, R2_XORPEN);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, pen_);
  Rectangle(dc, clip_.left, clip_.top, pt.x, clip_.bottom);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SetROP2(dc, rop);
  ReleaseDC(owner, dc);
}

void CStretchDrag::ShowDragImage(int x, int y) {
  if (!pen_) pen_ = CreatePen(PS_INSIDEFRAME, GetSystemMetrics(SM_CXFRAME), RGB(0, 255, 0));
  Outline(x, y);
}

void CStretchDrag::HideDragImage(int x, int y) {
  // Outline does nothing without a pen, so the erasing pass must come before the pen is deleted.
  Outline(x, y);
  if (pen_) DeleteObject(pen_);
  pen_ = nullptr;
}

void CStretchDrag::MoveDragImage(int oldX, int oldY, int newX, int newY, int) {
  Outline(oldX, oldY);
  Outline(newX, newY);
}

void CStretchDrag::OnDestroyWindow() {
  // Frees the pen when the drag ended without HideDragImage, as after a move without the button.
  if (pen_) DeleteObject(pen_);
  pen_ = nullptr;
}

}  // namespace dragwnd

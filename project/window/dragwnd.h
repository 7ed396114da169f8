// Drag windows: an invisible pop-up that captures the mouse while something is dragged, draws
// the feedback, asks the window under the cursor whether it takes a drop (registered message
// "DRAGWINDOWOBJ", code 1) and delivers the drop (code 2); its owner hears of the drag's end
// through "DRAGWINDOWOWNER" (codes 3 to 5). `CBitmapDrag` drags a picture across the screen,
// `CStretchDrag` an outline that follows the cursor while a column's width changes. A drag window
// owns itself and its payload: it deletes both when its window goes.
#pragma once

#include <windows.h>

namespace dragwnd {

// What is being dragged; the drop target tells the kinds apart by type.
class PFAPI DragPayload {
 public:
  virtual ~DragPayload();
};
class PFAPI CBitmapObject : public DragPayload {
 public:
  CBitmapObject(int c, int x, int y) : column(c), hotX(x), hotY(y) {}
  int column, hotX, hotY;
};
class PFAPI CStretchObject : public DragPayload {
 public:
  CStretchObject(int c, int x, int y) : column(c), startX(x), startY(y) {}
  int column, startX, startY;
};

enum DragCode : WPARAM { kQuery = 1, kDrop = 2, kReleased = 3, kNoDrop = 4, kOutside = 5 };
// The two registered messages (registered on first use).
PFAPI UINT DragObjectMessage();
PFAPI UINT DragOwnerMessage();

class PFAPI CDragWnd {
 public:
  enum Options : UINT { kOwnerLocal = 1, kToOwner = 2, kTimer = 4, kKeepObject = 8 };
  CDragWnd() = default;
  virtual ~CDragWnd();
  CDragWnd(const CDragWnd&) = delete;
  CDragWnd& operator=(const CDragWnd&) = delete;

  // Takes the payload and creates the capturing window; 1 also when the window could not be made.
  BOOL Create(HWND owner, DragPayload* payload, UINT options);
  POINT GetScreenPoint() const { return screen_; }
  POINT GetTargetPoint() const { return targetPt_; }
  DragPayload* Payload() const { return payload_; }
  HWND Window() const { return hwnd_; }
  HWND Owner() const { return owner_; }

 protected:
  virtual void ShowDragImage(int x, int y) = 0;
  virtual void HideDragImage(int x, int y) = 0;
  virtual void MoveDragImage(int oldX, int oldY, int newX, int newY, int accepted) = 0;
  virtual void OnDestroyWindow() {}
  UINT options_ = 0;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  int Track(POINT client);
  LRESULT NotifyOwner(WPARAM code);
  HWND hwnd_ = nullptr;
  HWND owner_ = nullptr;
  HWND target_ = nullptr;
  DragPayload* payload_ = nullptr;
  POINT targetPt_{}, screen_{};
  int askAgain_ = 0, accepted_ = 0;
  UINT_PTR timer_ = 0;
  int shown_ = 0;
};

// Drags a picture (placed in `image` by the creator; the drag window deletes it) over the screen.
class PFAPI CBitmapDrag : public CDragWnd {
 public:
  HBITMAP image = nullptr;
  // Starts the drag of a column's header image, the cursor at (hotX, hotY) inside the image.
  BOOL Create(HWND owner, int column, int hotX, int hotY);

 protected:
  void ShowDragImage(int x, int y) override;
  void HideDragImage(int x, int y) override;
  void MoveDragImage(int oldX, int oldY, int newX, int newY, int accepted) override;
  void OnDestroyWindow() override;

 private:
  int width_ = 0, height_ = 0, hotX_ = 0, hotY_ = 0;
  HBITMAP saved_ = nullptr, work_ = nullptr;
};

// An exclusive-or outline from a column's left edge to the cursor while its width is dragged; the
// cursor is kept inside the owner's client area right of the column's left edge.
class PFAPI CStretchDrag : public CDragWnd {
 public:
  BOOL Create(HWND owner, int column, int columnLeft, int x, int y);

 protected:
  void ShowDragImage(int x, int y) override;
  void HideDragImage(int x, int y) override;
  void MoveDragImage(int oldX, int oldY, int newX, int newY, int accepted) override;
  void OnDestroyWindow() override;

 private:
  void Outline(int x, int y);
  RECT clip_{};
  HPEN pen_ = nullptr;
};

}  // namespace dragwnd

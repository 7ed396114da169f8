// The drawing tools on an image in edit form, the pixel snapshots of undo, and the stroke: what
// a view does between a button's press and its release, without the window messages.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "easel/image.h"

// Stroke flags of BeginTrack.
constexpr UINT GE_TRACK_COMPLETE = 1, GE_TRACK_RECT_VALID = 2, GE_TRACK_AT_PRESS = 4, GE_TRACK_CLAMP = 8;

// The tool shapes (monochrome bitmaps, set bits paint): brushes 1304-1315, sprays 1301-1303,
// eraser sizes 1337-1340. Null for other IDs.
HBITMAP GE_CreateToolShape(int id);

class CDrawingTool {
 public:
  CDrawingTool(UINT nameId, UINT cursorId, std::vector<int> shapes = {});
  virtual ~CDrawingTool();

  virtual BOOL ChangesImage() const { return TRUE; }
  virtual UINT BeginTrack(GE_CImage& image, POINT point, RECT* changed);
  virtual BOOL TrackTo(GE_CImage& image, POINT point, RECT* changed);
  virtual void EndTrack(GE_CImage& image);
  virtual BOOL Apply(GE_CImage& image, RECT* changed);
  virtual void SelectShape(int index);
  virtual void DrawFeedback(GE_CImage& image);

  void SetDrawingOptions(const LOGPEN& pen, const LOGBRUSH& brush, COLORREF foreground, COLORREF background);
  void SwapColors();
  RECT GetTrackRect(BOOL oneLarger) const;
  UINT GetName() const { return nameId_; }
  UINT GetCursorID() const { return cursorId_; }
  const std::vector<int>& GetShapes() const { return shapes_; }
  int GetSelectedShape() const { return selectedShape_; }
  COLORREF GetForeground() const { return foreground_; }
  COLORREF GetBackground() const { return background_; }

 protected:
  void CreateDrawingObjects(GE_CImage& image);
  void DeleteDrawingObjects(GE_CImage& image);
  SIZE ShapeSize() const;

  POINT start_{0, 0}, current_{0, 0};
  BOOL active_ = FALSE, firstMove_ = FALSE;
  COLORREF foreground_ = RGB(0, 0, 0), background_ = RGB(255, 255, 255);
  LOGPEN pen_{PS_SOLID, {1, 1}, RGB(0, 0, 0)};
  LOGBRUSH brush_{BS_SOLID, RGB(255, 255, 255), 0};
  UINT nameId_, cursorId_;
  std::vector<int> shapes_;
  int selectedShape_ = 0;
  HBITMAP shape_ = nullptr;
  HDC shapeDC_ = nullptr;
  HGDIOBJ savedShape_ = nullptr;
  HPEN pens_[2] = {nullptr, nullptr};
  HBRUSH brushes_[2] = {nullptr, nullptr};
};

// Rectangle, round rectangle and ellipse, hollow or filled.
class CShapeDrawingTool : public CDrawingTool {
 public:
  enum Kind { kRect, kRoundRect, kEllipse };
  CShapeDrawingTool(Kind kind, BOOL filled);
  BOOL Apply(GE_CImage& image, RECT* changed) override;
  void DrawFeedback(GE_CImage& image) override;

 private:
  void Draw(HDC dc, const RECT& r);
  Kind kind_;
  BOOL filled_;
};

class CLineDrawingTool : public CDrawingTool {
 public:
  CLineDrawingTool();
  BOOL Apply(GE_CImage& image, RECT* changed) override;
  void DrawFeedback(GE_CImage& image) override;
};

class CPencilDrawingTool : public CDrawingTool {
 public:
  CPencilDrawingTool();
  UINT BeginTrack(GE_CImage& image, POINT point, RECT* changed) override;
  BOOL TrackTo(GE_CImage& image, POINT point, RECT* changed) override;
};

class CBrushDrawingTool : public CDrawingTool {
 public:
  CBrushDrawingTool();
  UINT BeginTrack(GE_CImage& image, POINT point, RECT* changed) override;
  BOOL TrackTo(GE_CImage& image, POINT point, RECT* changed) override;
  void Stamp(int x, int y);

 protected:
  CBrushDrawingTool(UINT nameId, UINT cursorId, std::vector<int> shapes);
  // Selects the brush of the picture colour and answers the mask's raster operation.
  DWORD PrepareStamp(GE_CImage& image);
  void EndStamp(GE_CImage& image);
  GE_CImage* image_ = nullptr;
  DWORD maskRop_ = 0;
  HBRUSH stampBrush_ = nullptr;
  HGDIOBJ savedBrush_ = nullptr;
};

class CAirbrushDrawingTool : public CBrushDrawingTool {
 public:
  CAirbrushDrawingTool();
  BOOL TrackTo(GE_CImage& image, POINT point, RECT* changed) override;
};

class CEraserTool : public CDrawingTool {
 public:
  CEraserTool();
  UINT BeginTrack(GE_CImage& image, POINT point, RECT* changed) override;
  BOOL TrackTo(GE_CImage& image, POINT point, RECT* changed) override;
  BOOL Apply(GE_CImage& image, RECT* changed) override;
  void SelectShape(int index) override;

 private:
  POINT Clamp(const GE_CImage& image, POINT p) const;
  void Erase(GE_CImage& image, POINT p, COLORREF picture, COLORREF mask);
  SIZE size_{4, 4};
};

class CFillTool : public CDrawingTool {
 public:
  CFillTool();
  UINT BeginTrack(GE_CImage& image, POINT point, RECT* changed) override;
};

class CEyeDropTool : public CDrawingTool {
 public:
  CEyeDropTool();
  BOOL ChangesImage() const override { return FALSE; }
  UINT BeginTrack(GE_CImage& image, POINT point, RECT* changed) override;
  COLORREF GetPickedColor() const { return picked_; }

 private:
  COLORREF picked_ = 0;
};

class CSelectionTool : public CDrawingTool {
 public:
  CSelectionTool();
  BOOL ChangesImage() const override { return FALSE; }
  UINT BeginTrack(GE_CImage& image, POINT point, RECT* changed) override;
  BOOL Apply(GE_CImage& image, RECT* changed) override;
  void DrawFeedback(GE_CImage& image) override;
};

// The tool of a command 38001-38015 (a table made once per process).
CDrawingTool* GE_GetTool(UINT command);

// A bitmap's bits and its BITMAP record, put back by recreating the bitmap when the record
// differs (a canvas resized since) and by SetBitmapBits otherwise.
class GR_BitmapSnapshot {
 public:
  void Save(HBITMAP bitmap);
  // The bitmap may be replaced: pass the handle by reference; it must not be selected anywhere.
  void Restore(HBITMAP& bitmap) const;
  BOOL IsEmpty() const { return bits_.empty(); }
  const BITMAP& Record() const { return record_; }

 private:
  std::vector<uint8_t> bits_;
  BITMAP record_{};
};

// Saves and restores an image in edit form: its picture and, when it has one, its mask.
struct GE_ImageSnapshot {
  GR_BitmapSnapshot picture, mask;
  void Save(GE_CImage& image);
  void Restore(GE_CImage& image) const;
};

// While Shift is held the point keeps the anchor's y when it moved more across than down, else
// the anchor's x.
POINT GE_ConstrainPoint(POINT anchor, POINT point, bool shift);

// One stroke of a tool: press, moves, then release or cancel (the other button or Escape). The
// image's state before the press is kept; a cancelled stroke puts it back.
class GE_CStroke {
 public:
  GE_CStroke(CDrawingTool& tool, GE_CImage& image) : tool_(tool), image_(image) {}
  void Press(POINT point, bool rightButton);
  void Move(POINT point, bool shift);
  // A first press of Shift (not a repeat): the point reached so far anchors the constraint.
  void ShiftPressed();
  void Release();
  void Cancel();
  bool Active() const { return active_; }
  const GE_ImageSnapshot& Before() const { return before_; }
  RECT Changed() const { return changed_; }

 private:
  void Add(const RECT& r);
  CDrawingTool& tool_;
  GE_CImage& image_;
  GE_ImageSnapshot before_;
  UINT flags_ = 0;
  bool active_ = false, swapped_ = false;
  POINT anchor_{0, 0}, last_{0, 0};
  RECT changed_{0, 0, 0, 0};
};

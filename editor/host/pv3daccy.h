// The status accessory that draws itself: a one-line bar along the top or bottom edge of its
// frame window with the title (or prompt) on the left and the fields right-aligned, each in a
// sunken box, in the colour scheme's colours; a one-pixel sunken line frames the view's area.
#pragma once

#include <windows.h>

#include "pvaccy.h"

struct iColorScheme;

class c3DStatusAccessory final : public cStatusAccessory {
 public:
  // Without a scheme given, the application's colour scheme is taken.
  c3DStatusAccessory(HWND frame, void* view, iColorScheme* scheme = nullptr);
  ~c3DStatusAccessory() override;

  void* GetFont() override { return m_font; }
  void OnTextChanged(int kind, const char* text, int index) override;
  void OnFieldsReplaced() override;

  // The accessory owns the font from then on.
  void SetFont(HFONT font);
  void SetFrameRect(const RECT& rect);
  void SetCaptionMode(bool on) { m_captionMode = on; }
  RECT ClientArea() const;
  RECT ViewArea() const;
  void Paint(HDC dc);
  int BarHeight() const { return m_textHeight + 1; }

  // The geometry, laid out first when needed.
  RECT BarRect();
  RECT InnerRect();
  RECT FieldRect(int index);
  RECT TitleRect();

 private:
  void Layout();
  void DrawText(HDC dc, const RECT& r, const char* text);
  void DrawEdge3D(HDC dc, const RECT& r, int kind);
  int MeasureHeight(HFONT font) const;

  bool m_captionMode = false;
  HWND m_frame;
  bool m_dirty = true;
  RECT m_frameRect{};
  RECT m_bar{};
  RECT m_inner{};
  int m_textHeight = 0;
  HFONT m_font = nullptr;
  iColorScheme* m_scheme;
};

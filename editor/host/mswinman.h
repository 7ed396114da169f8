// The painted-frame base of the editor's floating frames: the frame's caption, frame, buttons and
// menu bar are painted by the window-frame painting library `bevel`. A cFramePainter registers
// the window with the library, keeps the frame metrics and the colours, brushes, fonts and
// bitmaps wanted for each painted part, and answers the library's questions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "appfw/frame.h"
#include "appfw/gdi.h"
#include "bevel.h"

// The key of a paint answer: the five fields of a paint query (NcPaintQuery), in its order.
struct sNcStyleKey {
  uint16_t kind;
  uint16_t part;
  uint16_t subKind;
  uint16_t item;   // 0x8000: any item
  uint16_t state;
};

// One stored answer. `owned`: 1 the entry deletes its brush, 2 its font, 4 its bitmap.
struct sNcStyleEntry {
  sNcStyleKey key;
  COLORREF colour;  // BEVEL_NO_COLOR: not set
  HBRUSH brush;
  HFONT font;
  HBITMAP bitmap;
  uint32_t owned;
};

// Key order: kind, part, sub-kind, state, then item position, each as an unsigned 16-bit number;
// item positions compare equal when either is 0x8000.
int CompareNcStyleKeys(const sNcStyleKey& a, const sNcStyleKey& b);

class cFramePainter {
 public:
  static constexpr DWORD kUnset = BEVEL_OUT_OF_RANGE;  // a metric not set

  cFramePainter(CWnd* owner, DWORD registerFlags);
  ~cFramePainter();
  cFramePainter(const cFramePainter&) = delete;
  cFramePainter& operator=(const cFramePainter&) = delete;

  // CPNCREGISTER with the registration flags, when the owner has a window.
  void Register();
  // The metrics that are set, then the scroll-bar style, to the library (at NCM_REGISTERED).
  void ApplyMetrics();
  // Answers a paint query from the stored entry with its key, if any.
  void AnswerPaintQuery(HWND window, const NcPaintQuery* query);
  // Index 8 or more: 0x80000002 and nothing stored. Otherwise the library's previous value when
  // the window exists, else the stored previous value.
  DWORD SetMetric(int index, DWORD value);
  // A key pattern: kind, part, sub-kind and state are bit sets (each combination of one set bit of
  // bits 0..14, 0x8000 standing for none, makes one key); the item position is used as it is.
  // The font is copied (the caller keeps its own); the bitmap is taken over.
  void SetFont(const sNcStyleKey& pattern, CFont* font);
  void SetBitmap(const sNcStyleKey& pattern, HBITMAP bitmap);
  DWORD GetRegisterFlags() const { return m_registerFlags; }
  DWORD AddRegisterFlags(DWORD bits) { return m_registerFlags |= bits; }

  const std::vector<sNcStyleEntry>& Entries() const { return m_styles; }

 private:
  enum Type { kFont = 2, kBitmap = 4 };
  HWND Window() const;
  void Store(const sNcStyleKey& pattern, Type type, HGDIOBJ value);
  void SetValue(size_t entry, Type type, HGDIOBJ value, bool owner);

  CWnd* m_owner;
  int m_reserved = 0;
  DWORD m_registerFlags;
  DWORD m_sbarStyle = 0;  // no operation sets it; starts with no scroll-bar styles
  DWORD m_metrics[8];
  std::vector<sNcStyleEntry> m_styles;
};

// A frame window whose non-client area the painting library paints.
class cPaintedFrameWnd : public CFrameWnd {
 public:
  explicit cPaintedFrameWnd(DWORD registerFlags);
  ~cPaintedFrameWnd() override;
  cFramePainter* GetPainter() const { return m_pPainter; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnNcDestroy();
  afx_msg LRESULT OnNcRegistered(WPARAM, LPARAM);
  afx_msg LRESULT OnNcQueryPaint(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  cFramePainter* m_pPainter;
};

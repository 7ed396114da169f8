// The framework's hexadecimal dump view: offsets, hex byte cells and a character column over the
// bytes of a stream the derived view supplies, with a caret moved by keys or the mouse and new
// values typed as hex digits or characters.
#pragma once

#include <appfw/appfw.h>
#include <appfw/olebase.h>

// The dump's columns for a font of average width w and height h, n bytes a line.
struct PFAPI RE_HEXLAYOUT {
  int offsetX, hexX, cellWidth, gap, hexEnd, asciiX, asciiEnd, charWidth, lineHeight, bytesPerLine;
  static RE_HEXLAYOUT Compute(int w, int h, int n);
};

// The caret and what keys, clicks and typing do to it and to the bytes (no window needed).
class PFAPI RE_CHexCaret {
 public:
  int current = 0;
  bool highNibble = true;
  bool hexColumn = true;

  // A caret key (VK_*) on data of `length` bytes, n a line: true when it is one (the caret may
  // have stayed), false for any other key.
  bool Key(UINT key, int length, int n);
  // The byte under the point of the dump (scroll position added), or -1.
  static int HitTest(const RE_HEXLAYOUT& layout, CPoint point, int length, bool* hexColumn);
  // A typed character applied to `value` (the caret byte): true with the new value when it
  // changes the byte; `advance` tells whether the caret moves on afterwards.
  bool Type(UINT ch, BYTE value, BYTE* newValue, bool* advance);
  // Keeps the caret inside data of `length` bytes.
  void Clamp(int length);
};

// The character the character column shows for a byte.
inline char RE_HexDisplayChar(BYTE b) { return b < 0x20 ? '\x03' : static_cast<char>(b); }

class PFAPI CHexView : public CScrollView {
  DECLARE_DYNAMIC(CHexView)

 public:
  explicit CHexView(int bytesPerLine = 16);
  ~CHexView() override;

  // The derived view attaches `file` to its data stream (a borrowed reference).
  virtual void GetStream(COleStreamFile& file) = 0;
  // Called before a typed value is written.
  virtual void OnByteChanged(int, BYTE) {}

  void OnDraw(CDC* pDC) override;
  void OnInitialUpdate() override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

  // Draws the bytes of `stream` 16 a line with the dump's origin at (x, y), the lines that meet the
  // rectangle only.
  static void DrawHexDump(CDC* pDC, int x, int y, IStream* stream, int left, int top, int right, int bottom, int bkMode);

  const RE_HEXLAYOUT& Layout() const { return m_layout; }
  const RE_CHexCaret& Caret() const { return m_caret; }

 protected:
  RE_CHexCaret m_caret;
  int m_nBytesPerLine;
  RE_HEXLAYOUT m_layout{};

  int DataLength();
  void Recalc();
  void DrawCaretCell(CDC* pDC, int index);

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

constexpr LPARAM HINT_HEX_BYTE = 512;    // repaint the byte whose index is the hint object
constexpr LPARAM HINT_HEX_LENGTH = 513;  // the data length changed

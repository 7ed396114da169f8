// The project window frame's look: the metrics, colours, brushes, fonts and bitmaps that the
// window-frame painting library asks the frame for, kept per element key. The look registers the
// frame with the library and answers its requests through the library's setters.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// An element key: five 16-bit masks (element bits, second and third dimension bits, a plain
// value, state bits). 0x8000 in a mask means none; in the value it matches any value.
struct LookKey {
  uint16_t element = 0, second = 0, third = 0, value = 0, state = 0;
};
constexpr uint16_t kLookAny = 0x8000;
// Element, second, third and state as unsigned numbers in that order, then the value (equal
// when either side is kLookAny). Negative, 0 or positive.
PFAPI int CompareLookKeys(const LookKey& a, const LookKey& b);

constexpr DWORD kLookUnset = 0x80000002;  // a metric not set; also the answer to a bad index
constexpr COLORREF kLookNoColor = 0x80000000;

// The painting library's entry points the look uses (bound by ordinal from the library, or set
// by a test).
struct LookPainter {
  LONG(WINAPI* reg)(DWORD, HWND) = nullptr;
  void(WINAPI* release)(HWND) = nullptr;
  DWORD(WINAPI* setSbarStyle)(DWORD, HWND) = nullptr;
  DWORD(WINAPI* getMetric)(int, HWND) = nullptr;
  DWORD(WINAPI* setMetric)(DWORD, int, HWND) = nullptr;
  BOOL(WINAPI* setBrush)(HBRUSH, HWND) = nullptr;
  BOOL(WINAPI* setBitmap)(HBITMAP, HWND) = nullptr;
  BOOL(WINAPI* setFont)(HFONT, HWND) = nullptr;
  BOOL(WINAPI* setColor)(COLORREF, HWND) = nullptr;
  BOOL(WINAPI* deleteObject)(HGDIOBJ) = nullptr;  // frees a handle the look owned
};
// The library's entry points, bound once by ordinal ("bevel"); missing ones stay null.
PFAPI const LookPainter& FramePainter();

class PFAPI CFrameLook {
 public:
  enum Kind { kColor = 0, kBrush = 1, kFont = 2, kBitmap = 3 };
  struct Element {
    LookKey key;
    COLORREF color = kLookNoColor;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    uint8_t owned = 0;  // bit 0 brush, bit 1 font, bit 2 bitmap
  };

  explicit CFrameLook(HWND owner = nullptr, DWORD style = 0, const LookPainter* painter = nullptr);
  virtual ~CFrameLook();
  CFrameLook(const CFrameLook&) = delete;
  CFrameLook& operator=(const CFrameLook&) = delete;

  void SetOwner(HWND owner) { owner_ = owner; }
  HWND Owner() const { return owner_; }
  LONG Register();
  DWORD SetMetric(int index, DWORD value);
  DWORD GetMetric(int index);
  void ApplyMetrics();
  void ApplyElement(HWND target, const LookKey* key);
  // Stores a value for every key the masks combine to; the first element touched owns a handle.
  void SetElementValue(const LookKey& key, Kind kind, uintptr_t value);
  void SetColor(const LookKey& key, COLORREF color) { SetElementValue(key, kColor, color); }
  void SetBrush(const LookKey& key, HBRUSH brush) { SetElementValue(key, kBrush, reinterpret_cast<uintptr_t>(brush)); }
  // Fonts and bitmaps are copied; the caller keeps its own.
  void SetFont(const LookKey& key, HFONT font);
  void SetBitmap(const LookKey& key, HBITMAP bitmap);
  // Takes a bitmap the caller hands over (the look deletes it).
  void TakeBitmap(const LookKey& key, HBITMAP bitmap) { SetElementValue(key, kBitmap, reinterpret_cast<uintptr_t>(bitmap)); }

  const Element* Find(const LookKey& key) const;
  const std::vector<Element>& Elements() const { return elements_; }
  DWORD scrollBarStyle = 0;

 private:
  Element& FindOrAdd(const LookKey& key);
  void Disown(std::size_t index, int kind, uintptr_t old);
  HWND owner_;
  DWORD style_;
  const LookPainter& painter_;
  DWORD metrics_[8];
  std::vector<Element> elements_;  // ordered by CompareLookKeys
};

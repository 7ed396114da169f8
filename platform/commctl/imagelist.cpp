// Image lists: equal-sized images, each a colour bitmap with an optional monochrome mask (white
// where the image is transparent; the colour image is black there, so that drawing is mask AND
// then image XOR). Handles are numbers of a table, checked on every call.
//
// Selected and focus drawing (ILD_SELECTED, ILD_FOCUS) lay the highlight colour over every second
// (every fourth) opaque pixel, a dither in place of a true blend.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <memory>
#include <mutex>
#include <vector>

#include "commctl_init.h"

namespace {

// One picture of a list: plain handles without a destructor, so copying an Image copies the
// handles and one holder has to own them. NewImage makes the bitmaps, the List owns them once the
// Image is in its vector, and they are deleted by ~List, by the calls that remove or replace
// images, and by SetMask for a mask it replaces.
struct Image {
  HBITMAP color = nullptr;
  HBITMAP mask = nullptr;
  // Kept in step with the mask by NewImage and SetMask, so pixels can be tested without reading
  // the bitmap back. Empty in a list without ILC_MASK, which readers take as opaque throughout.
  std::vector<uint8_t> clear;  // 1 where the image is transparent (the mask's white), row by row
};

// Settings and images behind one handle. The bitmaps and the clear vectors are sized by cx and cy,
// so the size may change just when there are no images, as ImageList_SetIconSize ensures.
struct List {
  int cx = 0, cy = 0;
  // ILC_MASK is the flag that shapes images here; the colour bitmaps match the screen, whatever
  // depth the flags name.
  UINT flags = 0;
  int grow = 4;
  COLORREF bk = CLR_NONE;
  std::vector<Image> images;
  // Zero means unset, hence the + 1: overlay 2 showing image 0 is stored as overlays[2] = 1, and
  // DrawOne takes the 1 off again.
  int overlays[16] = {};  // overlay n (1-15) -> image index + 1
  bool masked() const { return (flags & ILC_MASK) != 0; }
  // Runs when the last shared_ptr goes, which may be after ImageList_Destroy if another call still
  // holds the list.
  ~List() {
    for (Image& i : images) {
      DeleteObject(i.color);
      if (i.mask) DeleteObject(i.mask);
    }
  }
};

// Sides of an image: their product (a pixel count) must stay an int.
constexpr int kMaxSide = 0x7FFF;

// Covers the handle table and g_next. It is held for the lookup or change of the table, not while
// a list's images are read or drawn.
std::mutex g_lock;
std::map<UINT_PTR, std::shared_ptr<List>> g_lists;
UINT_PTR g_next = 0x1000;

// Looks the number up without dereferencing it, so null or a destroyed handle yields an empty
// pointer. The returned shared_ptr keeps the list alive after the lock is released, even if the
// handle is erased meanwhile.
std::shared_ptr<List> Find(HIMAGELIST h) {
  std::lock_guard<std::mutex> g(g_lock);
  auto it = g_lists.find(reinterpret_cast<UINT_PTR>(h));
  return it == g_lists.end() ? nullptr : it->second;
}

// A memory DC with `bm` selected, released with its old bitmap back.
class MemDC {
 public:
  // dc_ has to be declared before old_, since members are initialised in that order and
  // SelectObject needs the finished DC. A bitmap can be selected into one DC at a time, so a
  // MemDC's scope has to end before the same bitmap is selected elsewhere.
  explicit MemDC(HBITMAP bm) : dc_(CreateCompatibleDC(nullptr)), old_(SelectObject(dc_, bm)) {}
  // The old bitmap goes back first, because a bitmap still selected into a DC cannot be deleted.
  ~MemDC() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  operator HDC() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A monochrome bitmap from the transparency of each pixel (rows padded to 16 bits, set bits
// white).
HBITMAP MaskBitmap(int cx, int cy, const std::vector<uint8_t>& clear) {
  // CreateBitmap wants rows of whole 16-bit words: 8 pixels take 2 bytes, 17 take (17 + 15) / 16 *
  // 2 = 4. The leftmost pixel is the top bit, so x = 10 sets 0x20 in byte 1.
  int stride = (cx + 15) / 16 * 2;
  std::vector<uint8_t> bits(static_cast<size_t>(stride * cy), 0);
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x)
      if (clear[static_cast<size_t>(y * cx + x)]) bits[static_cast<size_t>(y * stride + x / 8)] |= 0x80 >> (x % 8);
  return CreateBitmap(cx, cy, 1, 1, bits.data());
}

// Makes an opaque black image of the list's size, with a mask of zeros if the list has masks. It
// is not stored yet: the caller must put it into a list or delete its bitmaps.
Image NewImage(const List& l) {
  HDC screen = GetDC(nullptr);
  Image im;
  im.color = CreateCompatibleBitmap(screen, l.cx, l.cy);
  ReleaseDC(nullptr, screen);
  {
    MemDC d(im.color);
    RECT r{0, 0, l.cx, l.cy};
    FillRect(d, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  if (l.masked()) {
    im.clear.assign(static_cast<size_t>(l.cx * l.cy), 0);
    im.mask = MaskBitmap(l.cx, l.cy, im.clear);
  }
  return im;
}

// Reads a monochrome bitmap's pixels from column x0 through a colour copy.
std::vector<uint8_t> ReadMono(HBITMAP mono, int x0, int cx, int cy) {
  HDC screen = GetDC(nullptr);
  HBITMAP tmp = CreateCompatibleBitmap(screen, cx, cy);
  ReleaseDC(nullptr, screen);
  std::vector<uint8_t> out(static_cast<size_t>(cx * cy), 0);
  {
    MemDC t(tmp), m(mono);
    // A blit from monochrome to colour turns 0 bits into the destination's text colour and 1 bits
    // into its background colour, so with these two settings a white mask pixel comes back as 1.
    SetTextColor(t, RGB(0, 0, 0));
    SetBkColor(t, RGB(255, 255, 255));
    BitBlt(t, 0, 0, cx, cy, m, x0, 0, SRCCOPY);
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) out[static_cast<size_t>(y * cx + x)] = GetPixel(t, x, y) == RGB(255, 255, 255);
  }
  DeleteObject(tmp);
  return out;
}

// Gives the image its mask from `clear` and makes the colour image black where it is clear.
void SetMask(const List& l, Image& im, std::vector<uint8_t> clear) {
  if (!l.masked()) return;
  im.clear = std::move(clear);
  if (im.mask) DeleteObject(im.mask);
  im.mask = MaskBitmap(l.cx, l.cy, im.clear);
  // Drawing XORs the colours in, so a transparent pixel that kept its colour would tint the
  // background; black leaves it as it was.
  MemDC c(im.color);
  for (int y = 0; y < l.cy; ++y)
    for (int x = 0; x < l.cx; ++x)
      if (im.clear[static_cast<size_t>(y * l.cx + x)]) SetPixel(c, x, y, RGB(0, 0, 0));
}

// Fills image `im` from column `x` of `src` (and `mask`, or a mask made from `maskColor`).
void Fill(const List& l, Image& im, HBITMAP src, int x, HBITMAP mask, COLORREF maskColor) {
  {
    // This block ends before im.color is needed again, because the colour-key loop and SetMask
    // select it into DCs of their own.
    MemDC s(src), c(im.color);
    BitBlt(c, 0, 0, l.cx, l.cy, s, x, 0, SRCCOPY);
  }
  if (!l.masked()) return;
  std::vector<uint8_t> clear(static_cast<size_t>(l.cx * l.cy), 0);
  // A given mask wins over a colour key. With neither, the zeros stay and the image is opaque.
  if (mask) {
    clear = ReadMono(mask, x, l.cx, l.cy);
  } else if (maskColor != CLR_NONE) {
    MemDC c(im.color);
    for (int py = 0; py < l.cy; ++py)
      for (int px = 0; px < l.cx; ++px) clear[static_cast<size_t>(py * l.cx + px)] = GetPixel(c, px, py) == maskColor;
  }
  SetMask(l, im, std::move(clear));
}

int Width(HBITMAP bm) {
  BITMAP b{};
  return GetObjectA(bm, sizeof b, &b) ? b.bmWidth : 0;
}

// Cuts the bitmap into images of the list's width and appends them, returning the index of the
// first, or -1 if the bitmap has no width. In a list of width 8 a 24-pixel strip gives 3 images, a
// 20-pixel one gives 2 and its last 4 columns are dropped, and one narrower than 8 still counts as
// 1.
int AddStrip(List& l, HBITMAP bm, HBITMAP mask, COLORREF maskColor) {
  int w = Width(bm);
  if (w <= 0) return -1;
  int n = std::max(1, w / l.cx), first = static_cast<int>(l.images.size());
  for (int i = 0; i < n; ++i) {
    Image im = NewImage(l);
    Fill(l, im, bm, i * l.cx, mask, maskColor);
    l.images.push_back(im);
  }
  return first;
}

// Dithers a colour over the opaque pixels of an image already drawn. A step of 2 paints where i +
// j is even, a checkerboard; a step of 4 where i and j are both even, one pixel in four.
// CLR_DEFAULT and CLR_NONE both mean the system highlight colour.
void Blend(HDC dc, const List& l, const Image& im, int x, int y, int dx, int dy, COLORREF fg, int every) {
  COLORREF c = (fg == CLR_DEFAULT || fg == CLR_NONE) ? GetSysColor(COLOR_HIGHLIGHT) : fg;
  for (int j = 0; j < dy && j < l.cy; ++j)
    for (int i = 0; i < dx && i < l.cx; ++i) {
      if (every == 2 ? ((i + j) & 1) : ((i & 1) || (j & 1))) continue;
      if (!im.clear.empty() && im.clear[static_cast<size_t>(j * l.cx + i)]) continue;
      SetPixel(dc, x + i, y + j, c);
    }
}

// Draws one image for the public draw calls, merging and dragging. Sizes of 0 or less mean the
// list's own, and a CLR_DEFAULT background means the list's. A masked image may get a solid
// background first, then the mask is ANDed and the colours XORed; an image without a mask is
// copied whole.
bool DrawOne(const List& l, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg, UINT style) {
  if (i < 0 || i >= static_cast<int>(l.images.size()) || !dc) return false;
  const Image& im = l.images[static_cast<size_t>(i)];
  if (dx <= 0) dx = l.cx;
  if (dy <= 0) dy = l.cy;
  if (bk == CLR_DEFAULT) bk = l.bk;
  // The mask is shown through dc's own text and background colours: with a DC's defaults of black
  // and white, transparent pixels come out white. An unmasked image is opaque throughout, so its
  // mask is plain black.
  if (style & ILD_MASK) {
    if (im.mask) {
      MemDC m(im.mask);
      BitBlt(dc, x, y, dx, dy, m, 0, 0, SRCCOPY);
    } else {
      PatBlt(dc, x, y, dx, dy, BLACKNESS);
    }
    return true;
  }
  MemDC c(im.color);
  // ILD_TRANSPARENT beats a background colour, and a background of CLR_NONE has the same effect.
  bool transparent = im.mask && ((style & ILD_TRANSPARENT) || bk == CLR_NONE);
  if (im.mask && !transparent) {
    HBRUSH b = CreateSolidBrush(bk);
    RECT r{x, y, x + dx, y + dy};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  if (im.mask) {
    MemDC m(im.mask);
    // Black and white make the mask act as all zeros or all ones. Under a transparent pixel, grey
    // AND white stays grey and XOR with black keeps it; under an opaque red one, grey AND black
    // gives 0 and XOR gives red. The caller's colours are then put back.
    COLORREF ot = SetTextColor(dc, RGB(0, 0, 0)), ob = SetBkColor(dc, RGB(255, 255, 255));
    BitBlt(dc, x, y, dx, dy, m, 0, 0, SRCAND);
    SetTextColor(dc, ot);
    SetBkColor(dc, ob);
    BitBlt(dc, x, y, dx, dy, c, 0, 0, SRCINVERT);
  } else {
    BitBlt(dc, x, y, dx, dy, c, 0, 0, SRCCOPY);
  }
  if (style & ILD_BLEND50)
    Blend(dc, l, im, x, y, dx, dy, fg, 2);
  else if (style & ILD_BLEND25)
    Blend(dc, l, im, x, y, dx, dy, fg, 4);
  // The overlay number sits in bits 8 to 11 of the style. The nested call passes no overlay bits,
  // so it goes one level deep, and an index past the end is turned away by its first check.
  int overlay = (style & ILD_OVERLAYMASK) >> 8;
  if (overlay > 0 && overlay < 16 && l.overlays[overlay] > 0)
    DrawOne(l, l.overlays[overlay] - 1, dc, x, y, dx, dy, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
  return true;
}

// Handles count up by 4 and are not handed out again, so a destroyed list's handle does not come
// to name a newer one.
HIMAGELIST NewList(std::shared_ptr<List> l) {
  std::lock_guard<std::mutex> g(g_lock);
  UINT_PTR h = g_next;
  g_next += 4;
  g_lists[h] = std::move(l);
  return reinterpret_cast<HIMAGELIST>(h);
}

// The drag image: a copy of one image drawn over the locked window, with what it covers saved.
struct Drag {
  // The private one-image copy made by ImageList_BeginDrag; non-null means that a drag is in
  // progress.
  HIMAGELIST list = nullptr;
  // Where the pointer lies inside the image: with hotspot (3, 3) and pos (20, 20) the image is
  // drawn at (17, 17).
  POINT hotspot{0, 0};
  HWND lock = nullptr;
  POINT pos{0, 0};
  bool shown = false;
  // Made at the first DragShow and used again by later ones, as the image size stays fixed during
  // a drag.
  HBITMAP saved = nullptr;
  POINT savedAt{0, 0};
} g_drag;

// GetWindowDC spans the whole window with its frame, so drag coordinates count from the window's
// top-left corner; null means the screen.
HDC LockDC(HWND h) { return h ? GetWindowDC(h) : GetDC(nullptr); }

// Puts the saved pixels back, or does nothing if no image shows. It has to run before the lock
// window changes or the list is dropped, since it needs both to restore the right place.
void DragHide() {
  if (!g_drag.shown || !g_drag.saved) return;
  auto l = Find(g_drag.list);
  HDC dc = LockDC(g_drag.lock);
  if (dc && l) {
    MemDC s(g_drag.saved);
    BitBlt(dc, g_drag.savedAt.x, g_drag.savedAt.y, l->cx, l->cy, s, 0, 0, SRCCOPY);
  }
  if (dc) ReleaseDC(g_drag.lock, dc);
  g_drag.shown = false;
}

// Saves first and draws second: the other order would save the drag image itself and leave it
// behind on hiding. For the same reason a call while the image shows returns at once.
void DragShow() {
  auto l = Find(g_drag.list);
  if (!l || g_drag.shown) return;
  HDC dc = LockDC(g_drag.lock);
  if (!dc) return;
  POINT at{g_drag.pos.x - g_drag.hotspot.x, g_drag.pos.y - g_drag.hotspot.y};
  if (!g_drag.saved) g_drag.saved = CreateCompatibleBitmap(dc, l->cx, l->cy);
  {
    MemDC s(g_drag.saved);
    BitBlt(s, 0, 0, l->cx, l->cy, dc, at.x, at.y, SRCCOPY);
  }
  g_drag.savedAt = at;
  DrawOne(*l, 0, dc, at.x, at.y, 0, 0, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
  ReleaseDC(g_drag.lock, dc);
  g_drag.shown = true;
}

}  // namespace

namespace pf::cc1 {

// Empty, as image lists are entries in a table and not windows with a class.
void RegisterImageLists() {}

HBITMAP LoadBitmapResource(HINSTANCE hi, LPCSTR name) {
  // Through the window system's loader, which checks every size and offset of the resource
  // against its length (the device-independent bitmap calls cannot: they are given no length).
  // As a DIB section, so that a picture of few colours keeps its palette's colours.
  return static_cast<HBITMAP>(LoadImageA(hi, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

}  // namespace pf::cc1

PF_BEGIN_C

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  // The side limit keeps cx * cy within an int: 32767 * 32767 is 1073676289. A width of zero would
  // also make AddStrip divide by zero.
  if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide || initial < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto l = std::make_shared<List>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  l->grow = std::max(grow, 1);
  l->images.reserve(static_cast<size_t>(std::min(initial, 256)));  // a hint, not a promise
  return NewList(l);
}

// Takes the entry out of the table under the lock and lets go of the list after it, so the bitmaps
// are deleted without holding the lock, or later if another call still uses the list.
BOOL WINAPI ImageList_Destroy(HIMAGELIST h) {
  std::shared_ptr<List> l;
  {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_lists.find(reinterpret_cast<UINT_PTR>(h));
    if (it == g_lists.end()) return FALSE;
    l = it->second;
    g_lists.erase(it);
  }
  return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST h) {
  auto l = Find(h);
  return l ? static_cast<int>(l->images.size()) : 0;
}

// Shrinking deletes images from the end with their bitmaps; growing appends opaque black ones.
BOOL WINAPI ImageList_SetImageCount(HIMAGELIST h, UINT count) {
  auto l = Find(h);
  if (!l) return FALSE;
  while (l->images.size() > count) {
    DeleteObject(l->images.back().color);
    if (l->images.back().mask) DeleteObject(l->images.back().mask);
    l->images.pop_back();
  }
  while (l->images.size() < count) l->images.push_back(NewImage(*l));
  return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
  auto l = Find(h);
  return l && image ? AddStrip(*l, image, mask, CLR_NONE) : -1;
}

int WINAPI ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF maskColor) {
  auto l = Find(h);
  return l && image ? AddStrip(*l, image, nullptr, maskColor) : -1;
}

// Overwrites the picture inside the existing colour bitmap, from column 0 of the source, while
// Fill swaps the mask for a new one.
BOOL WINAPI ImageList_Replace(HIMAGELIST h, int i, HBITMAP image, HBITMAP mask) {
  auto l = Find(h);
  if (!l || !image || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  Fill(*l, l->images[static_cast<size_t>(i)], image, 0, mask, CLR_NONE);
  return TRUE;
}

// Index -1 appends and a valid index replaces. The new image is built completely before the old
// bitmaps are deleted. Returns the index used, or -1.
int WINAPI ImageList_ReplaceIcon(HIMAGELIST h, int i, HICON icon) {
  auto l = Find(h);
  if (!l || !icon || i < -1 || i >= static_cast<int>(l->images.size())) return -1;
  Image im = NewImage(*l);
  {
    MemDC c(im.color);
    DrawIconEx(c, 0, 0, icon, l->cx, l->cy, 0, nullptr, DI_NORMAL);
  }
  if (l->masked()) {
    // The icon's own mask, drawn black on white into a colour bitmap and read back.
    HDC screen = GetDC(nullptr);
    HBITMAP tmp = CreateCompatibleBitmap(screen, l->cx, l->cy);
    ReleaseDC(nullptr, screen);
    std::vector<uint8_t> clear(static_cast<size_t>(l->cx * l->cy), 0);
    {
      MemDC t(tmp);
      PatBlt(t, 0, 0, l->cx, l->cy, WHITENESS);
      DrawIconEx(t, 0, 0, icon, l->cx, l->cy, 0, nullptr, DI_MASK);
      for (int y = 0; y < l->cy; ++y)
        for (int x = 0; x < l->cx; ++x) clear[static_cast<size_t>(y * l->cx + x)] = GetPixel(t, x, y) == RGB(255, 255, 255);
    }
    DeleteObject(tmp);
    SetMask(*l, im, std::move(clear));
  }
  if (i == -1) {
    l->images.push_back(im);
    return static_cast<int>(l->images.size()) - 1;
  }
  Image& old = l->images[static_cast<size_t>(i)];
  DeleteObject(old.color);
  if (old.mask) DeleteObject(old.mask);
  old = im;
  return i;
}

BOOL WINAPI ImageList_Remove(HIMAGELIST h, int i) {
  auto l = Find(h);
  if (!l) return FALSE;
  if (i == -1) return ImageList_SetImageCount(h, 0);
  if (i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  // Later images move down by one: after removing image 1 of 6, the former image 2 answers to
  // index 1.
  Image im = l->images[static_cast<size_t>(i)];
  DeleteObject(im.color);
  if (im.mask) DeleteObject(im.mask);
  l->images.erase(l->images.begin() + i);
  return TRUE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST h, COLORREF bk) {
  auto l = Find(h);
  if (!l) return CLR_NONE;
  COLORREF old = l->bk;
  l->bk = bk;
  return old;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST h) {
  auto l = Find(h);
  return l ? l->bk : CLR_NONE;
}

BOOL WINAPI ImageList_SetOverlayImage(HIMAGELIST h, int image, int overlay) {
  auto l = Find(h);
  if (!l || overlay < 1 || overlay > 15 || image < 0 || image >= static_cast<int>(l->images.size())) return FALSE;
  l->overlays[overlay] = image + 1;
  return TRUE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST h, int i, HDC dc, int x, int y, UINT style) {
  auto l = Find(h);
  return l && DrawOne(*l, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST h, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                             UINT style) {
  auto l = Find(h);
  return l && DrawOne(*l, i, dc, x, y, dx, dy, bk, fg, style);
}

// CreateIconIndirect copies both bitmaps, so the list keeps its colour bitmap and the temporary
// mask is deleted at once. An unmasked image gets a mask of zeros, which makes the icon opaque.
HICON WINAPI ImageList_GetIcon(HIMAGELIST h, int i, UINT flags) {
  (void)flags;
  auto l = Find(h);
  if (!l || i < 0 || i >= static_cast<int>(l->images.size())) return nullptr;
  const Image& im = l->images[static_cast<size_t>(i)];
  HBITMAP mask = MaskBitmap(l->cx, l->cy,
                            im.clear.empty() ? std::vector<uint8_t>(static_cast<size_t>(l->cx * l->cy), 0) : im.clear);
  ICONINFO ii{TRUE, 0, 0, mask, im.color};
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(mask);
  return icon;
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  auto l = Find(h);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

// The images have to go before the new size is stored: a kept image would be indexed with the
// wrong row length.
BOOL WINAPI ImageList_SetIconSize(HIMAGELIST h, int cx, int cy) {
  auto l = Find(h);
  if (!l || cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide) return FALSE;
  ImageList_SetImageCount(h, 0);  // a new size empties the list
  l->cx = cx;
  l->cy = cy;
  return TRUE;
}

BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST h, int i, IMAGEINFO* info) {
  auto l = Find(h);
  if (!l || !info || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  // Each image is a bitmap of its own here: the rectangle is the whole of it.
  info->hbmImage = l->images[static_cast<size_t>(i)].color;
  info->hbmMask = l->images[static_cast<size_t>(i)].mask;
  info->rcImage = {0, 0, l->cx, l->cy};
  return TRUE;
}

// Lays the second image over the first at offset (dx, dy) and returns a new masked list holding
// the result, sized to enclose both. For two 8x8 images, dx = 4 gives a width of max(8, 12) - 0 =
// 12; dx = -4 gives max(8, 4) + 4 = 12, with the first image drawn at x = 4.
HIMAGELIST WINAPI ImageList_Merge(HIMAGELIST h1, int i1, HIMAGELIST h2, int i2, int dx, int dy) {
  auto a = Find(h1), b = Find(h2);
  if (!a || !b || i1 < 0 || i2 < 0 || i1 >= static_cast<int>(a->images.size()) ||
      i2 >= static_cast<int>(b->images.size()))
    return nullptr;
  // Checked before the sums below, which could overflow an int; widening first lets abs take the
  // lowest int as well.
  if (std::abs(static_cast<long long>(dx)) > kMaxSide || std::abs(static_cast<long long>(dy)) > kMaxSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int left = std::min(0, dx), top = std::min(0, dy);
  int cx = std::max(a->cx, dx + b->cx) - left, cy = std::max(a->cy, dy + b->cy) - top;
  HIMAGELIST out = ImageList_Create(cx, cy, ILC_MASK | (a->flags & ~ILC_MASK), 1, 1);
  auto l = Find(out);
  if (!l) return nullptr;  // too large together
  Image im = NewImage(*l);
  std::vector<uint8_t> clear(static_cast<size_t>(cx * cy), 1);
  {
    MemDC c(im.color);
    DrawOne(*a, i1, c, -left, -top, 0, 0, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
    DrawOne(*b, i2, c, dx - left, dy - top, 0, 0, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
  }
  // Opaque wherever either image is.
  for (auto [list, index, ox, oy] : {std::tuple{a, i1, -left, -top}, std::tuple{b, i2, dx - left, dy - top}}) {
    const Image& src = list->images[static_cast<size_t>(index)];
    for (int y = 0; y < list->cy; ++y)
      for (int x = 0; x < list->cx; ++x)
        if (src.clear.empty() || !src.clear[static_cast<size_t>(y * list->cx + x)])
          clear[static_cast<size_t>((y + oy) * cx + x + ox)] = 0;
  }
  SetMask(*l, im, std::move(clear));
  l->images.push_back(im);
  return out;
}

// Loads a strip and cuts it into a new list. A cx of 0 or less becomes the size reported for a
// built-in bitmap, or the height of another one, which gives square images. A mask colour other
// than CLR_NONE makes the list masked.
HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE hi, LPCSTR name, int cx, int grow, COLORREF mask, UINT type,
                                       UINT flags) {
  (void)flags;
  if (type != IMAGE_BITMAP) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  HBITMAP bm = nullptr;
  if (hi == HINST_COMMCTRL) {
    int count = 0, size = 0;
    bm = pf::cc1::StandardBitmap(reinterpret_cast<UINT_PTR>(name), &count, &size);
    if (bm && cx <= 0) cx = size;
  } else {
    bm = pf::cc1::LoadBitmapResource(hi, name);
  }
  if (!bm) return nullptr;
  BITMAP b{};
  GetObjectA(bm, sizeof b, &b);
  if (cx <= 0) cx = b.bmHeight;
  HIMAGELIST h = ImageList_Create(cx, b.bmHeight, ILC_COLOR | (mask != CLR_NONE ? ILC_MASK : 0),
                                  std::max(1, b.bmWidth / std::max(cx, 1)), grow);
  if (h) {
    if (mask != CLR_NONE)
      ImageList_AddMasked(h, bm, mask);
    else
      ImageList_Add(h, bm, nullptr);
  }
  // The images are copies, so the loaded bitmap is deleted whether or not the list was made.
  DeleteObject(bm);
  return h;
}

// The source is looked up before the running drag is ended, so it stays alive even if it is that
// drag's own list. The image is copied into a masked list of its own, so later changes to the
// source do not reach the drag.
BOOL WINAPI ImageList_BeginDrag(HIMAGELIST track, int i, int dx, int dy) {
  auto l = Find(track);
  if (!l || i < 0 || i >= static_cast<int>(l->images.size())) return FALSE;
  ImageList_EndDrag();
  HIMAGELIST copy = ImageList_Create(l->cx, l->cy, l->flags | ILC_MASK, 1, 1);
  auto c = Find(copy);
  Image im = NewImage(*c);
  {
    MemDC d(im.color);
    DrawOne(*l, i, d, 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
  }
  const Image& src = l->images[static_cast<size_t>(i)];
  SetMask(*c, im, src.clear.empty() ? std::vector<uint8_t>(static_cast<size_t>(l->cx * l->cy), 0) : src.clear);
  c->images.push_back(im);
  g_drag = Drag{};
  g_drag.list = copy;
  g_drag.hotspot = {dx, dy};
  return TRUE;
}

// Hiding comes first, as it needs both the list and the saved bitmap. Without a drag the call just
// resets the state.
void WINAPI ImageList_EndDrag(void) {
  DragHide();
  if (g_drag.list) ImageList_Destroy(g_drag.list);
  if (g_drag.saved) DeleteObject(g_drag.saved);
  g_drag = Drag{};
}

// Hides before the new window is stored, so that the pixels go back to the window they came from.
BOOL WINAPI ImageList_DragEnter(HWND lock, int x, int y) {
  if (!g_drag.list) return FALSE;
  DragHide();
  g_drag.lock = lock;
  g_drag.pos = {x, y};
  DragShow();
  return TRUE;
}

// A hidden image stays hidden; the new position is kept for the next showing.
BOOL WINAPI ImageList_DragMove(int x, int y) {
  if (!g_drag.list) return FALSE;
  bool shown = g_drag.shown;
  DragHide();
  g_drag.pos = {x, y};
  if (shown) DragShow();
  return TRUE;
}

BOOL WINAPI ImageList_DragLeave(HWND lock) {
  if (!g_drag.list || lock != g_drag.lock) return FALSE;
  DragHide();
  return TRUE;
}

BOOL WINAPI ImageList_DragShowNolock(BOOL show) {
  if (!g_drag.list) return FALSE;
  if (show)
    DragShow();
  else
    DragHide();
  return TRUE;
}

// The list returned still belongs to the drag and is destroyed when the drag ends.
HIMAGELIST WINAPI ImageList_GetDragImage(POINT* pt, POINT* hotspot) {
  if (!g_drag.list) return nullptr;
  if (pt) *pt = g_drag.pos;
  if (hotspot) *hotspot = g_drag.hotspot;
  return g_drag.list;
}

PF_END_C

// The GDI handle table, stock objects, and the calls that work on any drawing object.
#include <cstring>

#include "objects.h"

namespace pf::gdi {

namespace {

// Maps opaque handle values to reference-counted drawing objects through one table guarded by a
// mutex, and builds the stock objects on first use. Creating calls pass an object to AddObject and
// get a handle; later calls turn it back into a shared reference with LookupObject, so the object
// outlives the lock and even its own removal. A slot's generation changes on removal, which makes
// older handles to that slot fail to resolve. The public calls below check an object's type before
// casting it. SelectObject stores both the reference and the handle in the DC, so a pen, brush or
// font deleted while selected keeps drawing.
constexpr uint32_t kTag = 0x40000000u;
// With the two low bits clear, the slot takes bits 2 to 21 and the 8-bit generation bits 22 to 29,
// just under the tag in bit 30. Slot 5 at generation 3 gives 0x40C00014. Widening any field makes
// it run into its neighbour.
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kMaxSlots = 1u << kSlotBits;

// A free slot has a null obj but keeps its gen, so the next object placed there gets a different
// handle value.
struct Slot {
  GRef obj;
  uint8_t gen = 0;
};

// All members are read and written under mu. Slot 0 is reserved so that Decode can treat it as
// invalid.
struct Table {
  std::mutex mu;
  std::vector<Slot> slots{1};  // slot 0 is never used
  std::vector<uint32_t> free;
  size_t live = 0;
};

Table& table() {
  static Table* t = new Table;  // lives until exit: stock objects may be used by static destructors
  return *t;
}

// Checks the form of the value only: bits above 32, bit 31 or either low bit set, or bit 30 clear,
// all fail. A null handle fails here too. Whether the slot exists and the generation matches is
// left to the caller, which must test that under the lock.
bool Decode(HANDLE h, uint32_t& slot, uint8_t& gen) {
  uint32_t v = (uint32_t)(uintptr_t)h;
  if ((uintptr_t)h > 0xFFFFFFFFu || (v & 0xC0000003u) != kTag) return false;
  slot = (v >> 2) & (kMaxSlots - 1);
  gen = (uint8_t)((v >> (2 + kSlotBits)) & 0xff);
  return slot != 0;
}

}  // namespace

// Takes over the caller's reference and returns the handle. Freed slots are reused last in, first
// out before the table grows, and the handle carries whatever generation the slot has reached.
// When all slots are taken it returns null with ERROR_NOT_ENOUGH_MEMORY.
HANDLE AddObject(GRef obj) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  uint32_t slot;
  if (!t.free.empty()) {
    slot = t.free.back();
    t.free.pop_back();
  } else {
    if (t.slots.size() >= kMaxSlots) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    slot = (uint32_t)t.slots.size();
    t.slots.emplace_back();
  }
  Slot& s = t.slots[slot];
  s.obj = std::move(obj);
  ++t.live;
  uint32_t v = kTag | ((uint32_t)s.gen << (2 + kSlotBits)) | (slot << 2);
  return (HANDLE)(uintptr_t)v;
}

// Returns a shared reference taken under the lock, so another thread may remove the handle while
// the caller still uses the object. It sets no error; callers choose their own.
GRef LookupObject(HANDLE h) {
  uint32_t slot;
  uint8_t gen;
  if (!Decode(h, slot, gen)) return nullptr;
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  if (slot >= t.slots.size() || t.slots[slot].gen != gen) return nullptr;
  return t.slots[slot].obj;
}

// Drops the table's reference only; other holders keep the object alive. A second call with the
// same handle returns false, because the generation has moved on.
bool RemoveObject(HANDLE h) {
  uint32_t slot;
  uint8_t gen;
  if (!Decode(h, slot, gen)) return false;
  // The mutex is not recursive, so a destructor that ran inside the locked block and called
  // LookupObject would block on its own thread.
  GRef gone;  // released outside the lock: a DC's destructor may look up other objects
  {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mu);
    if (slot >= t.slots.size() || t.slots[slot].gen != gen || !t.slots[slot].obj) return false;
    gone = std::move(t.slots[slot].obj);
    t.slots[slot].gen = (uint8_t)(t.slots[slot].gen + 1);
    t.free.push_back(slot);
    --t.live;
  }
  return true;
}

// Stock objects count as well: the first use of any of them adds 18 at once (6 brushes, 3 pens, 7
// fonts, a palette and a bitmap).
size_t ObjectCount() {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  return t.live;
}

// ---- stock objects ----
namespace {

// Indexed by the platform's stock numbers, 0 to 17. The default bitmap has no such number, so it
// is kept apart and GetStockObject cannot return it.
struct Stock {
  HGDIOBJ h[18] = {};
  HBITMAP defaultBitmap = nullptr;
};

HGDIOBJ MakeStockBrush(UINT style, COLORREF c) {
  auto b = std::make_shared<BrushObj>();
  b->style = style;
  b->color = c;
  b->stock = true;
  return AddObject(b);
}

// Width 0 is the platform's way to ask for a line one pixel wide whatever the scaling.
HGDIOBJ MakeStockPen(int style, COLORREF c) {
  auto p = std::make_shared<PenObj>();
  p->style = (UINT)style;
  p->width = 0;
  p->color = c;
  p->stock = true;
  return AddObject(p);
}

HGDIOBJ MakeStockFont(int index) {
  pf::font::Request rq = pf::font::StockRequest(index);
  auto f = std::make_shared<FontObj>();
  f->lf.lfHeight = rq.height;
  f->lf.lfWidth = rq.width;
  f->lf.lfWeight = rq.weight;
  f->lf.lfItalic = rq.italic;
  f->lf.lfCharSet = rq.charSet;
  f->lf.lfPitchAndFamily = rq.pitchAndFamily;
  // The LOGFONTA starts zeroed and at most LF_FACESIZE - 1 characters are copied, so a long face
  // name is cut but still ends in a null.
  std::strncpy(f->lf.lfFaceName, rq.faceName.c_str(), LF_FACESIZE - 1);
  f->stock = true;
  return AddObject(f);
}

// The static initialiser runs once, even when several threads arrive together. Nothing called
// inside it may use stock() again, directly or through DefaultPalette or StockFont, since that
// would re-enter an unfinished initialisation.
Stock& stock() {
  static Stock* s = [] {
    auto* st = new Stock;
    st->h[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
    st->h[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
    st->h[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
    st->h[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
    st->h[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
    st->h[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
    st->h[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
    st->h[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
    st->h[NULL_PEN] = MakeStockPen(PS_NULL, 0);
    for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT,
                  DEFAULT_GUI_FONT})
      st->h[i] = MakeStockFont(i);
    auto pal = std::make_shared<PaletteObj>();
    pal->stock = true;
    // The twenty static colours of a palette device.
    static const BYTE k[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                  {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                  {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                  {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                  {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (auto& e : k) pal->entries.push_back({e[0], e[1], e[2], 0});
    st->h[DEFAULT_PALETTE] = AddObject(pal);
    auto bm = NewBitmap(1, 1, 1);
    bm->stock = true;
    bm->surf->store[0] = 0;
    st->defaultBitmap = (HBITMAP)AddObject(bm);
    return st;
  }();
  return *s;
}

}  // namespace

HBITMAP DefaultBitmapHandle() { return stock().defaultBitmap; }
std::shared_ptr<PaletteObj> DefaultPalette() { return Lookup<PaletteObj>(stock().h[DEFAULT_PALETTE], GType::Palette); }
// There is no range check as in GetStockObject: which must be a valid index into the stock array.
HGDIOBJ StockFont(int which) { return stock().h[which]; }

// The object has no handle until it is passed to AddObject. Pixels take a 32-bit word each at
// either depth; bitsPixel 1 only marks the surface as mono.
std::shared_ptr<BitmapObj> NewBitmap(int w, int h, int bitsPixel) {
  auto b = std::make_shared<BitmapObj>();
  b->surf = NewSurface(w, h, bitsPixel == 1 ? 0 : 0);
  b->surf->mono = bitsPixel == 1;
  b->bitsPixel = bitsPixel;
  return b;
}

// Negative sizes become 0 and give an empty surface. The stride counts pixels, not bytes, and bits
// points into store, so resizing store would leave bits dangling. The cast to size_t comes before
// the multiplication so that the product is not computed in int.
SurfaceRef NewSurface(int width, int height, uint32_t fill) {
  auto s = std::make_shared<Surface>();
  s->width = width < 0 ? 0 : width;
  s->height = height < 0 ? 0 : height;
  s->store.assign((size_t)s->width * s->height, fill);
  s->bits = s->store.data();
  s->stride = s->width;
  return s;
}

// Returns the bitmap's own surface, not a copy: writing to it changes the bitmap.
SurfaceRef SurfaceOfBitmap(HBITMAP hbm) {
  auto b = Lookup<BitmapObj>(hbm, GType::Bitmap);
  return b ? b->surf : nullptr;
}

}  // namespace pf::gdi

using namespace pf::gdi;

PF_BEGIN_C

HGDIOBJ WINAPI GetStockObject(int i) {
  // Number 9 is a gap between the stock pens and the fonts; the upper bound keeps the index inside
  // the array.
  if (i < 0 || i > DEFAULT_GUI_FONT || i == 9) return nullptr;
  return stock().h[i];
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  GRef o = LookupObject(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->type) {
    case GType::Pen: return static_cast<PenObj&>(*o).ext ? OBJ_EXTPEN : OBJ_PEN;
    case GType::Brush: return OBJ_BRUSH;
    case GType::DC: return static_cast<DCObj&>(*o).memory ? OBJ_MEMDC : OBJ_DC;
    case GType::Palette: return OBJ_PAL;
    case GType::Font: return OBJ_FONT;
    case GType::Bitmap: return OBJ_BITMAP;
    case GType::Region: return OBJ_REGION;
    case GType::Icon: return 0;
  }
  return 0;
}

// DCs and icons are refused here because DeleteDC and DestroyIcon end them. Stock objects report
// success and stay in the table, so programs may delete them freely.
BOOL WINAPI DeleteObject(HGDIOBJ h) {
  GRef o = LookupObject(h);
  if (!o || o->type == GType::DC || o->type == GType::Icon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  if (o->type == GType::Bitmap && static_cast<BitmapObj&>(*o).selectedIn) {
    // A bitmap stays while a DC draws on it: the platform refuses to delete it.
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  // A DC that still has the object selected keeps its own reference and goes on drawing with
  // it; the handle is gone either way. A bitmap selected into a DC stays selected.
  return RemoveObject(h) ? TRUE : FALSE;
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  GRef o = LookupObject(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A null buffer asks for the size needed; a short one receives the leading bytes. With c = 8 a
  // 16-byte LOGPEN yields its style and the x part of its width, and the result is 8.
  auto copyOut = [&](const void* src, int size) -> int {
    if (!pv) return size;
    int n = c < size ? c : size;
    if (n <= 0) return 0;
    std::memcpy(pv, src, (size_t)n);
    return n;
  };
  switch (o->type) {
    case GType::Pen: {
      auto& p = static_cast<PenObj&>(*o);
      LOGPEN lp{};
      lp.lopnStyle = p.style;
      lp.lopnWidth.x = p.width;
      lp.lopnColor = p.color;
      return copyOut(&lp, sizeof lp);
    }
    case GType::Brush: {
      auto& b = static_cast<BrushObj&>(*o);
      LOGBRUSH lb{};
      lb.lbStyle = b.style;
      // A system colour brush reports the colour in force now, so two calls may differ.
      lb.lbColor = b.sysColorIndex >= 0 ? SysColor(b.sysColorIndex) : b.color;
      lb.lbHatch = b.style == BS_HATCHED ? (ULONG_PTR)b.hatch
                   : b.style == BS_PATTERN ? (ULONG_PTR)b.patternHandle : 0;
      return copyOut(&lb, sizeof lb);
    }
    case GType::Font: return copyOut(&static_cast<FontObj&>(*o).lf, sizeof(LOGFONTA));
    case GType::Palette: {
      // A palette gives just its entry count as a WORD, 20 for the default one.
      WORD n = (WORD)static_cast<PaletteObj&>(*o).entries.size();
      return copyOut(&n, sizeof n);
    }
    case GType::Bitmap: {
      auto& b = static_cast<BitmapObj&>(*o);
      DIBSECTION ds{};
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = b.surf->width;
      ds.dsBm.bmHeight = b.surf->height;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = (WORD)b.bitsPixel;
      if (b.dib) {
        ds.dsBm.bmWidthBytes = b.dibStride();
        ds.dsBm.bmBits = b.dibBits;
        ds.dsBmih = b.bih;
        ds.dsBmih.biSizeImage = (DWORD)(b.dibStride() * b.surf->height);
        for (int i = 0; i < 3; ++i) ds.dsBitfields[i] = b.masks[i];
        // The full DIBSECTION goes out only to a buffer that can hold it. A smaller buffer, or a
        // null one asking for the size, gets the BITMAP answer below.
        if (pv && c >= (int)sizeof(DIBSECTION)) return copyOut(&ds, sizeof ds);
      } else {
        // Device bitmaps report rows padded to 16 bits, as the platform does.
        ds.dsBm.bmWidthBytes = ((b.surf->width * b.bitsPixel + 15) / 16) * 2;
      }
      return copyOut(&ds.dsBm, sizeof(BITMAP));
    }
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
  }
}

// Returns the handle recorded at selection time. It may already have been deleted, as the DC keeps
// the object itself and not the table entry.
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  auto dc = Lookup<DCObj>(hdc, GType::DC);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->s.hPen;
    case OBJ_BRUSH: return dc->s.hBrush;
    case OBJ_FONT: return dc->s.hFont;
    case OBJ_PAL: return dc->s.hPalette;
    case OBJ_BITMAP: return dc->s.hBitmap;
    default: return nullptr;
  }
}

BOOL WINAPI UnrealizeObject(HGDIOBJ h) {
  // Brushes are realised afresh for every call, so there is nothing to undo; palettes neither.
  return LookupObject(h) ? TRUE : FALSE;
}

BOOL WINAPI GdiFlush(void) { return TRUE; }

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  auto dc = Lookup<DCObj>(hdc, GType::DC);
  GRef o = LookupObject(h);
  if (!dc || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Each case must change the reference and the handle together: drawing needs the object, while
  // GetCurrentObject and the returned previous value need the handle.
  DcState& s = dc->s;
  HGDIOBJ prev = nullptr;
  switch (o->type) {
    case GType::Pen:
      prev = s.hPen;
      s.pen = std::static_pointer_cast<PenObj>(o);
      s.hPen = h;
      return prev;
    case GType::Brush:
      prev = s.hBrush;
      s.brush = std::static_pointer_cast<BrushObj>(o);
      s.hBrush = h;
      return prev;
    case GType::Font:
      prev = s.hFont;
      s.font = std::static_pointer_cast<FontObj>(o);
      s.hFont = h;
      return prev;
    case GType::Region: {
      int r = SelectClipRgn(hdc, (HRGN)h);
      // A region is copied into the clip rather than held, so the result is the region's kind as a
      // number, not a previous handle.
      return (HGDIOBJ)(intptr_t)r;
    }
    case GType::Bitmap: {
      auto bm = std::static_pointer_cast<BitmapObj>(o);
      if (!dc->memory) return nullptr;
      if (bm->selectedIn && bm->selectedIn != dc.get()) return nullptr;  // one DC at a time
      prev = s.hBitmap;
      // The old bitmap is released for other DCs and for deletion. Selecting the same bitmap again
      // skips this step.
      if (s.bitmap && s.bitmap != bm) s.bitmap->selectedIn = nullptr;
      s.bitmap = bm;
      s.hBitmap = h;
      // The stock bitmap is shared by many memory DCs at once, so it is left unmarked; marking it
      // would make the next DC's selection fail.
      if (!bm->stock) bm->selectedIn = dc.get();
      // Selecting a bitmap resets the clipping to the whole bitmap.
      s.clip.reset();
      for (auto& st : dc->saved) st.clip.reset();
      // The effective clip is cached, and without this the DC would go on using the region worked
      // out for the old bitmap.
      dc->clipChanged();
      return prev;
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
}

PF_END_C

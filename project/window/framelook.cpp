// The project window frame's look (framelook.h).
#include "framelook.h"

#include <algorithm>

namespace framelook {

// Looks an export up by ordinal and casts it to the type of the slot it fills, so the slot's
// declared signature must match that export; the compiler can't check it. A null library or an
// export that isn't found leaves the slot null, which is why every call through the table tests
// its slot first.
template <class T>
void Bind(HMODULE lib, WORD ordinal, T& fn) {
  fn = lib ? reinterpret_cast<T>(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal))) : nullptr;
}

// The single bits of a mask, lowest first (never bit 15); a mask without such bits stands for
// itself.
std::vector<uint16_t> Bits(uint16_t mask) {
  // For example 0x0005 gives {1, 4}, 0x8001 gives {1}, and both 0 and 0x8000 come back unchanged
  // as the only entry, so a caller's loop runs at least once.
  std::vector<uint16_t> out;
  for (int b = 0; b < 15; ++b)
    if (mask & (1u << b)) out.push_back(static_cast<uint16_t>(1u << b));
  if (out.empty()) out.push_back(mask);
  return out;
}

// The handle of a kind an element holds, and storing one.
uintptr_t Held(const CFrameLook::Element& e, int kind) {
  switch (kind) {
    case CFrameLook::kBrush:
      return reinterpret_cast<uintptr_t>(e.brush);
    case CFrameLook::kFont:
      return reinterpret_cast<uintptr_t>(e.font);
    case CFrameLook::kBitmap:
      return reinterpret_cast<uintptr_t>(e.bitmap);
    default:
      return 0;
  }
}

// Only replaces the stored handle: the previous one is not deleted and the ownership bits stay as
// they were, so the caller settles both.
void Hold(CFrameLook::Element& e, int kind, uintptr_t value) {
  switch (kind) {
    case CFrameLook::kBrush:
      e.brush = reinterpret_cast<HBRUSH>(value);
      break;
    case CFrameLook::kFont:
      e.font = reinterpret_cast<HFONT>(value);
      break;
    case CFrameLook::kBitmap:
      e.bitmap = reinterpret_cast<HBITMAP>(value);
      break;
    default:
      break;
  }
}

// The bit in Element::owned for a kind: 1 brush, 2 font, 4 for anything else. The destructor tests
// the same three values, so they must change together.
uint8_t OwnBit(int kind) { return static_cast<uint8_t>(kind == CFrameLook::kBrush ? 1 : kind == CFrameLook::kFont ? 2 : 4); }

}  // namespace framelook

// Orders keys by element, second, third and state, and by value only when those four are equal.
// kLookAny on either side equals every value, so a lookup with it can meet an entry stored for one
// particular value.
int CompareLookKeys(const LookKey& a, const LookKey& b) {
  const uint16_t left[] = {a.element, a.second, a.third, a.state};
  const uint16_t right[] = {b.element, b.second, b.third, b.state};
  for (int i = 0; i < 4; ++i)
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  if (a.value == kLookAny || b.value == kLookAny || a.value == b.value) return 0;
  return a.value < b.value ? -1 : 1;
}

const LookPainter& FramePainter() {
  // Filled once, on the first call. The library is never freed, because the table keeps pointers
  // into it.
  static const LookPainter painter = [] {
    LookPainter p;
    HMODULE lib = LoadLibraryA("bevel");
    framelook::Bind(lib, 10, p.reg);
    framelook::Bind(lib, 11, p.release);
    framelook::Bind(lib, 17, p.setSbarStyle);
    framelook::Bind(lib, 18, p.getMetric);
    framelook::Bind(lib, 19, p.setMetric);
    framelook::Bind(lib, 20, p.setBrush);
    framelook::Bind(lib, 21, p.setBitmap);
    framelook::Bind(lib, 22, p.setFont);
    framelook::Bind(lib, 23, p.setColor);
    p.deleteObject = [](HGDIOBJ h) WINAPI -> BOOL { return DeleteObject(h); };
    return p;
  }();
  return painter;
}

CFrameLook::CFrameLook(HWND owner, DWORD style, const LookPainter* painter)
    : owner_(owner), style_(style), painter_(painter ? *painter : FramePainter()) {
  std::fill(std::begin(metrics_), std::end(metrics_), kLookUnset);
}

CFrameLook::~CFrameLook() {
  // An element may hold a handle that another one owns; deleting by owned bit frees a shared
  // handle once.
  for (Element& e : elements_) {
    if (!painter_.deleteObject) break;
    if ((e.owned & 1) && e.brush) painter_.deleteObject(e.brush);
    if ((e.owned & 2) && e.font) painter_.deleteObject(e.font);
    if ((e.owned & 4) && e.bitmap) painter_.deleteObject(e.bitmap);
  }
  if (owner_ && IsWindow(owner_) && painter_.release) painter_.release(owner_);
}

LONG CFrameLook::Register() { return owner_ && painter_.reg ? painter_.reg(style_, owner_) : 0; }

DWORD CFrameLook::SetMetric(int index, DWORD value) {
  if (index < 0 || index > 7) return kLookUnset;
  DWORD previous = metrics_[index];
  // Remembered even when there is no window yet, so that ApplyMetrics can send it later.
  metrics_[index] = value;
  if (owner_ && IsWindow(owner_) && painter_.setMetric) return painter_.setMetric(value, index, owner_);
  return previous;
}

DWORD CFrameLook::GetMetric(int index) {
  if (index < 0 || index > 7) return kLookUnset;
  if (owner_ && IsWindow(owner_) && painter_.getMetric) {
    DWORD v = painter_.getMetric(index, owner_);
    // An answer with the top bit set is not taken over; the remembered value is returned instead.
    if (!(v & 0x80000000u)) metrics_[index] = v;
  }
  return metrics_[index];
}

void CFrameLook::ApplyMetrics() {
  if (!owner_ || !IsWindow(owner_)) return;
  if (painter_.setMetric)
    for (int i = 0; i < 8; ++i)
      if (metrics_[i] != kLookUnset) painter_.setMetric(metrics_[i], i, owner_);
  if (painter_.setSbarStyle) painter_.setSbarStyle(scrollBarStyle, owner_);
}

void CFrameLook::ApplyElement(HWND target, const LookKey* key) {
  if (!target || !key) return;
  const Element* e = Find(*key);
  if (!e) return;
  if (e->color != kLookNoColor && painter_.setColor) painter_.setColor(e->color, target);
  if (e->brush && painter_.setBrush) painter_.setBrush(e->brush, target);
  if (e->font && painter_.setFont) painter_.setFont(e->font, target);
  if (e->bitmap && painter_.setBitmap) painter_.setBitmap(e->bitmap, target);
}

const CFrameLook::Element* CFrameLook::Find(const LookKey& key) const {
  for (const Element& e : elements_) {
    int c = CompareLookKeys(key, e.key);
    // The elements are kept in ascending key order, so the first entry not below the key decides:
    // it either matches or the key is absent.
    if (c > 0) continue;
    return c == 0 ? &e : nullptr;
  }
  return nullptr;
}

// Inserts at the sorted position that Find relies on. An insertion can move the other elements, so
// a reference returned earlier must not be used after the next call.
CFrameLook::Element& CFrameLook::FindOrAdd(const LookKey& key) {
  std::size_t i = 0;
  while (i < elements_.size() && CompareLookKeys(key, elements_[i].key) > 0) ++i;
  if (i < elements_.size() && CompareLookKeys(key, elements_[i].key) == 0) return elements_[i];
  Element e;
  e.key = key;
  return *elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(i), e);
}

// Element `index` gives up the handle `old` it owned: another holder of it takes it over, or it
// is deleted.
void CFrameLook::Disown(std::size_t index, int kind, uintptr_t old) {
  uint8_t bit = framelook::OwnBit(kind);
  elements_[index].owned &= static_cast<uint8_t>(~bit);
  for (std::size_t j = 0; j < elements_.size(); ++j)
    if (j != index && framelook::Held(elements_[j], kind) == old) {
      elements_[j].owned |= bit;
      return;
    }
  if (painter_.deleteObject) painter_.deleteObject(reinterpret_cast<HGDIOBJ>(old));
}

// Stores the value under every combination of the key's mask bits: element 5 with single bits
// elsewhere reaches elements 1 and 4. A handle is shared by all of them but owned by the first
// alone. Colours are plain values and skip the ownership steps.
void CFrameLook::SetElementValue(const LookKey& key, Kind kind, uintptr_t value) {
  bool first = true;
  for (uint16_t el : framelook::Bits(key.element))
    for (uint16_t se : framelook::Bits(key.second))
      for (uint16_t th : framelook::Bits(key.third))
        for (uint16_t st : framelook::Bits(key.state)) {
          LookKey k{el, se, th, key.value, st};
          Element& e = FindOrAdd(k);
          std::size_t index = static_cast<std::size_t>(&e - elements_.data());
          if (kind == kColor) {
            e.color = static_cast<COLORREF>(value);
            continue;
          }
          uint8_t bit = framelook::OwnBit(kind);
          uintptr_t old = framelook::Held(e, kind);
          bool ownedOld = (e.owned & bit) != 0;
          framelook::Hold(e, kind, value);
          // With elements 1 and 4 sharing an old handle owned by 1, replacing it at 1 passes
          // ownership to 4, which still holds it; replacing it at 4 then finds no other holder and
          // deletes it.
          if (ownedOld && old && old != value) {
            Disown(index, kind, old);
          } else if (ownedOld && old == value) {
            e.owned &= static_cast<uint8_t>(~bit);  // taken again below when this is the first
          }
          if (first && value) e.owned |= bit;
          first = false;
        }
}

// Stores a copy made from the font's description, so the caller keeps its own handle. A null
// handle, or one that GetObjectA can't describe, changes nothing.
void CFrameLook::SetFont(const LookKey& key, HFONT font) {
  LOGFONTA lf{};
  if (!font || !GetObjectA(font, sizeof lf, &lf)) return;
  HFONT copy = CreateFontIndirectA(&lf);
  if (copy) SetElementValue(key, kFont, reinterpret_cast<uintptr_t>(copy));
}

void CFrameLook::SetBitmap(const LookKey& key, HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return;
  HDC screen = GetDC(nullptr);
  HDC from = CreateCompatibleDC(screen);
  HDC to = CreateCompatibleDC(screen);
  // Made compatible with the screen DC, not with the new memory DC, whose initial one-pixel
  // monochrome bitmap would make the copy monochrome.
  HBITMAP copy = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
  if (copy) {
    HGDIOBJ oldFrom = SelectObject(from, bitmap);
    HGDIOBJ oldTo = SelectObject(to, copy);
    BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
    // Both bitmaps are deselected before their DCs go, since a bitmap still selected into a DC
    // can't be deleted or selected into another.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
  }
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  if (copy) SetElementValue(key, kBitmap, reinterpret_cast<uintptr_t>(copy));
}

// The value-carrying drop-down list of the project dialogs: each item of the control has a slot
// in the tables below, in the order the control holds them.
#include "combo.h"

#include <cstring>

// Pairs the items of an owner-drawn drop-down list with a value and an enabled mark, held in
// tables that share the control's indexes. Callers attach a control, add items and then work by
// value: FindValue turns a value into the index that selecting, deleting and enabling need. A
// disabled item stays in the list, drawn grey, and OnSelChange moves a choice of it to the first
// enabled item. Attach and Clear reset the tables, so values must be disabled after the items are
// added.
CCombo::CCombo() { ResetItems(); }

void CCombo::Attach(HWND combo) {
  hwndCombo = combo;
  ResetItems();
}

void CCombo::ResetItems() {
  itemCount = 0;
  std::memset(itemEnabled, 1, sizeof itemEnabled);
  for (WORD& v : itemValue) v = kFreeSlot;
}

void CCombo::AddItem(const char* text, WORD value) {
  if (!hwndCombo) return;
  // The tables hold 32 items; a further one would be an item without a value.
  if (itemCount >= kMaxItems) return;
  const LRESULT index = SendMessageA(hwndCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // The slots above are not moved up, so the control has to append its items; a sorted list would
  // put values beside the wrong texts.
  if (index >= 0 && index < kMaxItems) itemValue[index] = value;
  ++itemCount;
}

// Gives the first index with this value, so of two items with the same value only the first can be
// reached.
int CCombo::FindValue(WORD value) const {
  // The free-slot mark is no value: looking it up would find an empty slot past the items.
  if (value == kFreeSlot) return -1;
  for (int i = 0; i < kMaxItems; ++i)
    if (itemValue[i] == value) return i;
  return -1;
}

void CCombo::DeleteValue(WORD value) {
  const int at = FindValue(value);
  if (at < 0) return;
  if (hwndCombo) SendMessageA(hwndCombo, CB_DELETESTRING, static_cast<WPARAM>(at), 0);
  // The control moves its later items up by one, and the tables must follow: deleting 1 from 0, 1,
  // 2, 3 leaves 0, 2, 3 at indexes 0 to 2.
  for (int i = at; i + 1 < kMaxItems; ++i) {
    itemValue[i] = itemValue[i + 1];
    itemEnabled[i] = itemEnabled[i + 1];
  }
  // After the shift the last slot would still hold a copy of its old value.
  itemValue[kMaxItems - 1] = kFreeSlot;
  itemEnabled[kMaxItems - 1] = 1;
  if (itemCount > 0) --itemCount;
}

WORD CCombo::GetSelValue() const {
  const int sel = GetCurSel();
  return sel >= 0 && sel < kMaxItems ? itemValue[sel] : kFreeSlot;
}

void CCombo::SelectValue(WORD value) {
  const int at = FindValue(value);
  if (at >= 0) SetCurSel(at);
}

void CCombo::Clear() {
  if (hwndCombo) SendMessageA(hwndCombo, CB_RESETCONTENT, 0, 0);
  ResetItems();
}

void CCombo::EnableValue(WORD value) {
  const int at = FindValue(value);
  if (at >= 0) itemEnabled[at] = 1;
}

void CCombo::DisableValue(WORD value) {
  const int at = FindValue(value);
  if (at >= 0) itemEnabled[at] = 0;
}

// A value not in the list counts as disabled.
int CCombo::IsValueEnabled(WORD value) const {
  const int at = FindValue(value);
  return at >= 0 ? itemEnabled[at] : 0;
}

int CCombo::SetCurSel(int index) {
  return hwndCombo ? static_cast<int>(SendMessageA(hwndCombo, CB_SETCURSEL, static_cast<WPARAM>(index), 0)) : CB_ERR;
}

int CCombo::GetCurSel() const {
  return hwndCombo ? static_cast<int>(SendMessageA(hwndCombo, CB_GETCURSEL, 0, 0)) : CB_ERR;
}

int CCombo::GetItemText(int index, char* buffer, int* length) const {
  buffer[0] = '\0';
  const LRESULT n = hwndCombo ? SendMessageA(hwndCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) : CB_ERR;
  // Longer texts are refused before anything is copied; a caller's buffer needs 33 bytes for 32
  // characters and the null.
  if (n < 0 || n > 32) {
    if (length) *length = 0;
    return 0;
  }
  const LRESULT got = SendMessageA(hwndCombo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  if (length) *length = got < 0 ? 0 : static_cast<int>(got);
  return 1;
}

// Answers the value now selected, or -1 for another notification or when no item is enabled. With
// values 0 and 1 disabled, choosing 0 selects 2 and answers 2.
int CCombo::OnSelChange(int code) {
  if (code != CBN_SELCHANGE) return -1;
  const int sel = GetCurSel();
  if (sel < 0 || sel >= itemCount || sel >= kMaxItems) return -1;
  if (IsValueEnabled(itemValue[sel])) return itemValue[sel];
  for (int i = 0; i < itemCount && i < kMaxItems; ++i)
    if (IsValueEnabled(itemValue[i])) {
      // CB_SETCURSEL sends no CBN_SELCHANGE, so this does not come back here.
      SetCurSel(i);
      return itemValue[i];
    }
  return -1;
}

int CCombo::OnDrawItem(HWND, UINT msg, WPARAM, LPARAM lp) {
  if (msg != WM_DRAWITEM) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
  // Answering 0 for another control's item lets a page offer the same message to several lists in
  // turn.
  if (!item || item->hwndItem != hwndCombo) return 0;
  // An empty list reports item -1: there is no text to draw, but the message is handled.
  if (item->itemID == static_cast<UINT>(-1)) return 1;
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    DrawItem(item);
    return 1;
  }
  return item->itemAction == ODA_FOCUS ? 1 : 0;
}

namespace {
// GrayString has its callback draw into a bitmap of its own, so the text goes to 0, 0 and not to
// the item's position.
BOOL CALLBACK DrawGreyed(HDC dc, LPARAM text, int length) {
  return TextOutA(dc, 0, 0, reinterpret_cast<const char*>(text), length);
}
}  // namespace

void CCombo::DrawItem(const DRAWITEMSTRUCT* item) {
  char text[40];
  int length = 0;
  if (!GetItemText(static_cast<int>(item->itemID), text, &length)) return;
  const bool selected = (item->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  HDC dc = item->hDC;
  const COLORREF oldText = SetTextColor(dc, fore);
  const COLORREF oldBack = SetBkColor(dc, back);
  // The whole item is filled first, so an old highlight does not stay beside the text.
  if (HBRUSH brush = CreateSolidBrush(back)) {
    FillRect(dc, &item->rcItem, brush);
    DeleteObject(brush);
  }
  const RECT& r = item->rcItem;
  const bool enabled = item->itemID < static_cast<UINT>(kMaxItems) && itemEnabled[item->itemID];
  if (enabled) {
    TextOutA(dc, r.left + 8, r.top, text, length);
  } else if (const COLORREF grey = GetSysColor(COLOR_GRAYTEXT)) {
    SetTextColor(dc, grey);
    TextOutA(dc, r.left + 8, r.top, text, length);
  } else if (HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1))) {
    // A display without a grey: the system greys the text.
    GrayStringA(dc, brush, DrawGreyed, reinterpret_cast<LPARAM>(text), length, r.left + 8, r.top,
                r.right - r.left - 8, r.bottom - r.top);
    DeleteObject(brush);
  }
  // The device context belongs to the control, so its colors are put back.
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

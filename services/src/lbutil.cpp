// The list-box save records the environment's dialogs share: a record copies the texts of a list
// box while the box's window goes away and puts them back when it is made again. The record owns
// its array and every text in it.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "concierge.h"

void LBConstruct(LBSaveRecord* record) {
  if (!record) return;
  record->count = 0;
  record->items = nullptr;
}

void LBDestruct(LBSaveRecord* record) {
  if (!record) return;
  if (record->items) {
    for (int32_t i = 0; i < record->count; ++i) std::free(record->items[i]);
    std::free(record->items);
  }
  record->count = 0;
  record->items = nullptr;
}

int LBSuspend(LBSaveRecord* record, int, HWND listBox) {
  if (!record) return 0;
  LRESULT n = SendMessageA(listBox, LB_GETCOUNT, 0, 0);
  if (n < 0) n = 0;  // a failing count saves nothing
  LBDestruct(record);
  auto** items = static_cast<char**>(std::calloc(static_cast<std::size_t>(n) + 1, sizeof(char*)));
  if (!items) return 0;
  record->items = items;
  record->count = static_cast<int32_t>(n);
  for (LRESULT i = n - 1; i >= 0; --i) {
    const LRESULT len = SendMessageA(listBox, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (len <= 0) continue;
    char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(len) + 1));
    if (!text) {
      LBDestruct(record);
      return 0;
    }
    const LRESULT got = SendMessageA(listBox, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    text[got >= 0 && got <= len ? got : 0] = 0;
    items[i] = text;
  }
  return 1;
}

void LBRestore(LBSaveRecord* record, int, HWND listBox) {
  if (!record) return;
  SendMessageA(listBox, LB_RESETCONTENT, 0, 0);
  for (int32_t i = 0; i < record->count && record->items; ++i)
    if (record->items[i]) SendMessageA(listBox, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(record->items[i]));
}

int LBEnumList(LBSaveRecord* record, int (*callback)(int, const char*, LPARAM), LPARAM user) {
  if (!record || !callback || !record->items) return 0;
  for (int32_t i = 0; i < record->count; ++i)
    if (int answer = callback(i, record->items[i], user)) return answer;
  return 0;
}

namespace lbutil_impl {
struct Search {
  const char* text;
  int found;
};
// An empty saved entry (null) matches no text.
int Compare(int index, const char* entry, LPARAM user) {
  auto* s = reinterpret_cast<Search*>(user);
  if (!entry || lstrcmpiA(entry, s->text) != 0) return 0;
  s->found = index;
  return 1;
}
}  // namespace lbutil_impl

int LBFind(LBSaveRecord* record, const char* text) {
  if (!record || !text) return -1;
  lbutil_impl::Search s{text, -1};
  LBEnumList(record, lbutil_impl::Compare, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

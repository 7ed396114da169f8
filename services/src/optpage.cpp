// What the option pages of the settings dialogs share: the error box of a page, numbers typed
// into edits, and disabling a page's controls.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "svc.h"
#include "tabdlg.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // The 99 lies above every base ParseNumber uses, so a character that is no digit ends its digit
  // loop.
  return 99;
}

}  // namespace

void ShowPageError(HWND page, const char* text) {
  atrium::sIDEServices* r = svc::S().services;
  if (r && r->pfnDisableForModal) r->pfnDisableForModal(reinterpret_cast<intptr_t>(page), 0, 0, 0, 0);
  MessageBoxA(page, text ? text : "", "Error", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  if (r && r->pfnEnableAfterModal) r->pfnEnableAfterModal(reinterpret_cast<intptr_t>(page), 0, 0, 0, 0);
}

// Reads decimal, "0x" hex, "0b" binary and leading-zero octal: "0x1F" gives 31, "0b101" gives 5,
// "017" gives 15. Blanks around the number are skipped, and text that is null or blank counts as
// 0. *value is written only on success.
int ParseNumber(const char* text, DWORD* value) {
  const char* p = text ? text : "";
  while (Blank(*p)) ++p;
  if (*p == '+') ++p;
  uint64_t v = 0;
  unsigned base = 10;
  if (*p == '0' && p[1]) {
    if (p[1] == 'x' || p[1] == 'X') {
      base = 16;
      p += 2;
    } else if (p[1] == 'b' || p[1] == 'B') {
      base = 2;
      p += 2;
    } else {
      base = 8;
      ++p;
    }
  }
  const char* digits = p;
  for (; *p; ++p) {
    const int d = DigitValue(*p);
    if (d >= static_cast<int>(base)) break;
    v = v * base + static_cast<unsigned>(d);
    // Checked after each digit, so the 64-bit v cannot wrap before a number beyond a DWORD is
    // refused.
    if (v > 0xFFFFFFFFull) return 0;
  }
  // "0x" or "0b" without digits is no number.
  if (p == digits && base != 10 && base != 8) return 0;
  while (Blank(*p)) ++p;
  // Whatever stopped the digit loop must be the end of the text: "08" stops at the 8 under base 8
  // and is refused.
  if (*p) return 0;
  if (value) *value = static_cast<DWORD>(v);
  return 1;
}

int CheckNumberText(HWND page, const char* text, DWORD minimum, DWORD maximum, const char* item) {
  DWORD v = 0;
  if (ParseNumber(text, &v) && v >= minimum && v <= maximum) return 1;
  char message[300];
  std::snprintf(message, sizeof message, "Invalid %s specified", item ? item : "");
  ShowPageError(page, message);
  return 0;
}

// Checks "64,128" as two numbers under the same limits by cutting the text at its first comma, so
// the buffer must be writable. The comma is put back before the second half is checked, and a bad
// first half skips the second, which keeps it to one error box.
int CheckNumberPair(HWND page, char* text, DWORD minimum, DWORD maximum, const char* item) {
  char* comma = text ? std::strchr(text, ',') : nullptr;
  if (!comma) return CheckNumberText(page, text, minimum, maximum, item);
  *comma = 0;
  int ok = CheckNumberText(page, text, minimum, maximum, item);
  *comma = ',';
  if (ok) ok = CheckNumberText(page, comma + 1, minimum, maximum, item);
  return ok;
}

// The result is the reverse of CheckNumberText's: 0 means in range, 1 means the error was shown.
int CheckRangeOrReport(HWND page, long value, long minimum, long maximum, const char* item) {
  if (value >= minimum && value <= maximum) return 0;
  char message[300];
  std::snprintf(message, sizeof message, "Invalid %s specified", item ? item : "");
  ShowPageError(page, message);
  return 1;
}

BOOL CALLBACK DisableChildWin(HWND window, LPARAM) {
  EnableWindow(window, FALSE);
  return TRUE;
}

void DisableAllChildren(HWND page) { EnumChildWindows(page, DisableChildWin, 0); }

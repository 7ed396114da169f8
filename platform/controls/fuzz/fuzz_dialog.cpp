// Fuzz target: dialog templates over any bytes (both forms). A template that reads is also made
// into a dialog, hidden, with its controls and their creation data, and destroyed again.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pfi/dialog_internal.h"

namespace {
INT_PTR CALLBACK FuzzDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
}  // namespace

int PfFuzzDialogTemplate(const uint8_t* data, size_t size) {
  pf::ctl::DialogTemplate t;
  std::string error;
  if (!pf::ctl::ParseDialogTemplate(data, size, t, &error)) return 0;
  for (const pf::ctl::TemplateItem& item : t.items)
    if (item.cls.isOrdinal) pf::ctl::ClassOfOrdinal(item.cls.ordinal);
  if (t.items.size() > 64) return 0;  // reading is the target; making many windows is not
  // Aligned copy with the dialog's visible and child bits cleared (it has no parent here).
  std::vector<DWORD> copy((size + 3) / 4 + 1, 0);
  std::memcpy(copy.data(), data, size);
  auto* bytes = reinterpret_cast<BYTE*>(copy.data());
  const size_t styleAt = t.extended ? 12 : 0;
  if (size >= styleAt + 4) {
    DWORD style;
    std::memcpy(&style, bytes + styleAt, 4);
    style &= ~(WS_VISIBLE | WS_CHILD);
    std::memcpy(bytes + styleAt, &style, 4);
  }
  HWND dlg = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(bytes), nullptr,
                                        FuzzDialogProc, 0);
  if (dlg) DestroyWindow(dlg);
  return 0;
}

// The environment's colour set (see colors.h).
#include "colors.h"

#include <commdlg.h>

#include <vector>

#include "childwin.h"
#include "commondlg.h"
#include "envoptions.h"

namespace atrium::Colors {
namespace {

// Stores the environment's colours as four-byte entries in the option block from byte 64 on, and
// translates colour indices into slots there. Get and SetByIndex pass indices without a slot to
// the system. Set writes a whole set, renews the cached background brush and tells the editor;
// SetAndRefresh adds the repaint, which has to come last so that windows paint with the new
// values.
constexpr size_t kClrOffset = 64;
HBRUSH g_clrBrush = nullptr;
int (*g_clrEditor)(const DWORD*) = nullptr;

// The low byte comes first: slot 5 is read from bytes 84 to 87. The slot is not checked, so
// callers must pass 0 to 21.
COLORREF ClrRead(int slot) {
  const BYTE* b = EnvOptions::Block() + kClrOffset + 4 * slot;
  return static_cast<COLORREF>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

void ClrWrite(int slot, COLORREF c) {
  BYTE* b = EnvOptions::Block() + kClrOffset + 4 * slot;
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>((c >> (8 * i)) & 0xFF);
}

BOOL CALLBACK ClrInvalidate(HWND w, LPARAM) {
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  return TRUE;
}

}  // namespace

int SlotOf(int index) {
  switch (index) {
    case 8: return kPlainText;
    case 5: return kBackground;
    case 0x6001: return kView2;
    case 0x6000: return kView1;
    case 0x6002: return kHighlight;
    case 0x6003: return kShade;
    default: break;
  }
  // Index 0x6005 gives slot 6 and 0x6014 gives slot 21, the last one.
  if (index >= 0x6005 && index <= 0x6014) return kFirstCustom + (index - 0x6005);
  return -1;
}

COLORREF Get(int index) {
  // The two button colours are tested first because SlotOf gives -1 for them and their own numbers
  // are no system indices.
  if (index == kButtonFace) return GetSysColor(COLOR_BTNFACE);
  if (index == kButtonText) return GetSysColor(COLOR_BTNTEXT);
  const int slot = SlotOf(index);
  return slot >= 0 ? ClrRead(slot) : GetSysColor(index);
}

void SetByIndex(int count, const int* indices, const COLORREF* colours) {
  std::vector<INT> runIndices;
  std::vector<COLORREF> runColours;
  auto flush = [&] {
    if (!runIndices.empty())
      SetSysColors(static_cast<int>(runIndices.size()), runIndices.data(), runColours.data());
    runIndices.clear();
    runColours.clear();
  };
  for (int i = 0; i < count; ++i) {
    const int index = indices[i];
    const int slot = SlotOf(index);
    if (slot >= 0 || index == kButtonFace || index == kButtonText) {
      // Sends the pending run first, so that colours take effect in the order given. With indices
      // 1, 2, 8, 3 the system gets 1 and 2 together, slot 0 is written, and the flush after the
      // loop sends 3.
      flush();
      if (slot >= 0) {
        ClrWrite(slot, colours[i]);
      } else {
        const INT system = index == kButtonFace ? COLOR_BTNFACE : COLOR_BTNTEXT;
        SetSysColors(1, &system, &colours[i]);
      }
    } else {
      runIndices.push_back(index);
      runColours.push_back(colours[i]);
    }
  }
  flush();
}

void GetDefaults(ColorSet* out) {
  if (!out) return;
  for (int i = 0; i < kColours; ++i) (*out)[i] = ClrRead(i);
}

void InitDefaults(ColorSet* out) {
  if (!out) return;
  const COLORREF first[6] = {0x000000, 0xC0C0C0, 0xFFFFFF, 0x808080, 0xFFFFFF, 0x808080};
  for (int i = 0; i < kColours; ++i) (*out)[i] = i < 6 ? first[i] : 0xFFFFFF;
}

void Set(const ColorSet& set) {
  for (int i = 0; i < kColours; ++i) ClrWrite(i, set[i]);
  // A handle from BackgroundBrush is therefore good only until the next Set or Cleanup; fetch it
  // again instead of keeping it.
  if (g_clrBrush) DeleteObject(g_clrBrush);
  g_clrBrush = CreateSolidBrush(set[kBackground]);
  if (g_clrEditor) {
    // The array lives only during this call.
    const DWORD four[4] = {set[kShade], set[kHighlight], set[kBackground], set[kPlainText]};
    g_clrEditor(four);
  }
}

void SetAndRefresh(const ColorSet& set) {
  Set(set);
  if (HWND main = ChildWin::MainWindow()) {
    ClrInvalidate(main, 0);
    for (HWND w : ChildWin::Collect()) ClrInvalidate(w, 0);
  }
}

bool ChooseColor(COLORREF* colour, ColorSet* set, HWND owner) {
  if (!colour || !set) return false;
  COLORREF custom[kCustomColours];
  // The chooser works on this local array, so a cancel leaves the set's custom colours as they
  // were.
  for (int i = 0; i < kCustomColours; ++i) custom[i] = (*set)[kFirstCustom + i];
  CHOOSECOLORA record;
  CommonDlg::PrepareColour(&record, *colour, custom);
  // Must follow PrepareColour, which clears the record and enters the main window as owner.
  if (owner) record.hwndOwner = owner;
  if (!ChooseColorA(&record)) {
    CommonDlg::ReportError(CommDlgExtendedError());
    return false;
  }
  *colour = record.rgbResult;
  for (int i = 0; i < kCustomColours; ++i) (*set)[kFirstCustom + i] = custom[i];
  return true;
}

HBRUSH BackgroundBrush() {
  if (!g_clrBrush) g_clrBrush = CreateSolidBrush(ClrRead(kBackground));
  return g_clrBrush;
}

void SetEditorColours(int (*give)(const DWORD* colours)) { g_clrEditor = give; }

void Cleanup() {
  if (g_clrBrush) DeleteObject(g_clrBrush);
  g_clrBrush = nullptr;
}

}  // namespace atrium::Colors

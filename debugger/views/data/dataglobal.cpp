// The data module's global commands: the number conversions and the tab width of view text
// (datawin.h).
#include <string>

#include "asmwin.h"
#include "datawin.h"
#include "dbg/bstr.h"
#include "dbg/kernel.h"
#include "dbg/viewmgr.h"
#include "prompt.h"

namespace DataWin {
namespace {
constexpr int kLogTabWidth = 185, kLogDecimalToHex = 189, kLogHexToDecimal = 190;
constexpr int kPromptTabWidth = 37;
constexpr int kFormHex = 2, kFormUnsigned = 5;
constexpr int kErrorTabWidth = 73;
constexpr int kKindSource = 6, kKindAssembly = 8;
constexpr uint8_t kAsmShowsSource = 2;  // display flag bit 1

uint16_t dg_tabWidth = 8;

// The zeroed 12-byte buffer is offered as 11 characters, which keeps the last byte as the
// terminator the std::string conversion relies on.
std::string DgNumber(uint8_t base, uint16_t value) {
  char text[12] = {};
  Util::CardToText(1, base, true, value, sizeof text - 1, text);
  return text;
}

// The form governs how the prompt takes the input, while from and to only choose the bases of the
// two printed numbers. A cancelled prompt returns before anything is logged or shown.
void DgConvert(int log, int form, uint8_t from, uint8_t to) {
  uint16_t value = 0;
  bool accepted = false;
  Prompt::AskTypedValue(&accepted, form, &value);
  if (!accepted) return;
  Kernel::WriteMsg(log);
  const std::string note = DgNumber(from, value) + " => " + DgNumber(to, value);
  // The length goes out as size minus one; the " => " in the middle keeps the note non-empty, so
  // the subtraction cannot wrap.
  ViewMgr::RequestShowText(false, uint16_t(note.size() - 1), note.c_str());
}
}  // namespace

void ConvertDecimalToHex() { DgConvert(kLogDecimalToHex, kFormUnsigned, 10, 16); }
void ConvertHexToDecimal() { DgConvert(kLogHexToDecimal, kFormHex, 16, 10); }

uint16_t TabWidth() { return dg_tabWidth; }
void SetTabWidth(uint16_t width) {
  // Zero is ignored without a message, so the stored width stays at least 1.
  if (width) dg_tabWidth = width;
}

bool AskTabWidth() {
  uint16_t width = dg_tabWidth;
  bool accepted = false;
  Prompt::AskNumber(kPromptTabWidth, kFormUnsigned, &accepted, &width);
  if (!accepted) return false;
  if (width == 0) {
    ViewMgr::RequestUpdate(true, kErrorTabWidth);
    return false;
  }
  Kernel::WriteMsgNum(kLogTabWidth, width);
  dg_tabWidth = width;
  ViewMgr::MarkKindDirty(kKindSource, 0);
  // Assembly text depends on the tab width only while it includes source lines, so otherwise no
  // repaint is requested there.
  if (AsmWin::DisplayFlags() & kAsmShowsSource) {
    const std::vector<ViewRec*>& views = ViewKinds::Views(kKindAssembly);
    if (!views.empty()) ViewMgr::MarkDirty(views.front(), 0);
  }
  return true;
}

}  // namespace DataWin

// The register view (regwin.h).
#include "regwin.h"

#include <cstdio>
#include <cstring>

#include "dbg/kernel.h"
#include "dbg/numformat.h"
#include "dbg/win32dbg.h"

namespace RegWin {
namespace {
// Position is the register number used throughout the view: it indexes r[] as RwDefaultSource
// fills it, so 14 is EIP and 15 the flags. Short names are padded to three characters so that all
// cells line up.
const char* const kRwNames[16] = {"EAX", "EBX", "ECX", "EDX", "ESI", "EDI", "EBP", "ESP",
                                  "CS ", "DS ", "ES ", "FS ", "GS ", "SS ", "EIP", "F  "};
// Indexed by flag bit number. Bits 1, 3 and 5 stay empty and RwFlags leaves them out; the other
// texts are two characters in both tables, so the flags line keeps its length when a flag changes.
const char* const kRwFlagClear[12] = {"NC", "", "PO", "", "NA", "", "NZ", "PL", "NT", "DI", "UP", "NV"};
const char* const kRwFlagSet[12] = {" C", "", "PE", "", " A", "", " Z", "MI", " T", "EI", "DN", "OV"};

struct RwState {
  int radix = 16, valueWidth = 8, cellWidth = 13;
  bool vertical = false;
  int fpRows = 0, perLine = 4, selected = 0;
  bool showFp = false;
  Registers regs;
  bool haveRegs = false;
  RegisterSource source;
};
RwState rw;

// The current thread's registers as the debug layer holds them at the stop, else the register
// set kept from the last stop.
bool RwDefaultSource(Registers* out) {
  RegSetRec live;
  FpuBlockRec liveFpu;
  const bool haveLive = dbg::ProgramLoaded && Win32Dbg::CurrentThreadId() != 0 &&
                        Win32Dbg::GetRegisters(Win32Dbg::CurrentProcessId(), Win32Dbg::CurrentThreadId(), &live, &liveFpu);
  RegSetRec* r = haveLive ? &live : TargetRegs::CurrentRegs();
  if (!r) return false;
  // The order must match kRwNames. The segment registers contribute only their selectors.
  const uint32_t v[16] = {r->eax, r->ebx, r->ecx, r->edx, r->esi, r->edi, r->ebp, r->esp, r->cs.selector,
                          r->ds.selector, r->es.selector, r->fs.selector, r->gs.selector, r->ss.selector, r->eip,
                          r->eflags};
  memcpy(out->r, v, sizeof v);
  // Without an FPU block out->fp keeps what the caller put there, and the call still succeeds.
  if (FpuBlockRec* f = haveLive ? &liveFpu : TargetRegs::CurrentFpu()) memcpy(out->fp, f->regs, sizeof out->fp);
  return true;
}

void RwPut(ViewRec& v, const std::string& text) {
  for (char c : text) ViewOut::PutChar(v.output, c);
}

// Both formats fill exactly valueWidth characters, 8 in hexadecimal and 11 in decimal; the hit
// test relies on that fixed width.
std::string RwValue(uint32_t value) {
  char text[16];
  if (rw.radix == 16)
    snprintf(text, sizeof text, "%08X", value);
  else
    snprintf(text, sizeof text, "%11u", value);
  return text;
}

std::string RwCell(int reg) { return std::string(kRwNames[reg]) + "=" + RwValue(rw.regs.r[reg]) + " "; }

std::string RwFp(int n) {
  char text[40] = {};
  NumFormat::LongRealToText(rw.regs.fp[n], 15, 39, text);
  char line[64];
  snprintf(line, sizeof line, "ST(%d)=%20s", n, text);
  return line;
}

// With bit 6 set and bits 7 and 8 clear, the range 6 to 8 gives " Z PL NT ".
std::string RwFlags(int from, int to) {
  std::string s;
  for (int bit = from; bit <= to; ++bit) {
    const std::string t = FlagText(bit, rw.regs.r[15]);
    if (!t.empty()) s += t + " ";
  }
  return s;
}

void RwBody(ViewRec& v) {
  if (!dbg::ProgramLoaded || !rw.haveRegs) return;
  const int n = v.drawLine;
  if (rw.vertical) {
    if (n >= 1 && n <= 16)
      RwPut(v, RwCell(n - 1));
    else if (n <= 16 + rw.fpRows)
      RwPut(v, RwFp(n - 17));
    else if (n == 17 + rw.fpRows)
      RwPut(v, RwFlags(0, 4));
    else if (n == 18 + rw.fpRows)
      RwPut(v, RwFlags(6, 8));
    else if (n == 19 + rw.fpRows)
      RwPut(v, RwFlags(9, 11));
  } else {
    if (n >= 1 && n <= 4)
      for (int i = 0; i < 4; ++i) RwPut(v, RwCell(4 * (n - 1) + i));
    else if (n <= 4 + rw.fpRows)
      RwPut(v, RwFp(n - 5));
  }
}

// Flags appear here only in the horizontal layout, since the vertical one has its own rows for
// them.
void RwHeader(ViewRec& v) {
  if (!dbg::ProgramLoaded) {
    RwPut(v, "Unavailable.");
    return;
  }
  if (v.contentShown && !rw.vertical) RwPut(v, "Flags: " + RwFlags(0, 11));
  RwPut(v, rw.radix == 10 ? "(DEC) " : "(HEX) ");
}

int RwLineCount() { return rw.vertical ? rw.fpRows + 19 : rw.fpRows + 4; }

// Flag rows hold no register, so HitCell gives -1 and they cannot be selected.
bool RwRowIsLine(ViewRec& v, int row) { return v.contentShown && HitCell(row + 1, 0) >= 0; }

// The row counts from 0 at the top of the view, while HitCell counts from 1. The selection start
// is rounded down to its cell: column 30 with 13-character cells gives 26. Floating-point rows are
// selected from column 0.
void RwSelectAt(ViewRec& v, int row, int column) {
  const int reg = HitCell(row + 1, column);
  if (reg < 0) return;
  rw.selected = reg;
  v.previousLine = v.currentLine;
  v.currentLine = uint16_t(v.firstLine + row);
  v.selStart = uint16_t(rw.vertical || reg >= 16 ? 0 : (column / rw.cellWidth) * rw.cellWidth);
  v.selWidth = uint16_t(reg >= 16 ? 29 : rw.cellWidth);
  v.dirty |= 1u << 4;
}

void RwCommand(int log) {
  if (!dbg::ProgramLoaded) return;
  Kernel::WriteMsg(log);
  for (ViewRec* v : ViewKinds::Views(9)) {
    v->currentLine = 1;
    v->seventh = 0;
    v->selStart = 0;
  }
  ViewMgr::RefreshKinds(1u << 9);
}
}  // namespace

void SetRegisterSource(RegisterSource source) { rw.source = std::move(source); }
void SetShowFloatingPoint(bool on) { rw.showFp = on; }

// Resets the state but carries over the source, the floating-point switch and the layout; the
// radix returns to hexadecimal and the selection to EAX. The widths set here fit four 13-character
// cells.
void Setup(ViewRec& view) {
  const RegisterSource source = rw.source;
  const bool showFp = rw.showFp;
  const bool vertical = rw.vertical;
  rw = RwState{};
  rw.source = source;
  rw.showFp = showFp;
  rw.vertical = vertical;
  view.lineCount = 4;
  view.currentLine = 1;
  view.width = 52;
  view.hits.savedWidth = 52;
  view.selStart = 0;
  view.selWidth = 13;
  view.bodyStart = 0;
  view.redraw = Rebuild;
  view.outputs.slot[ViewOutputTable::Header] = RwHeader;
  view.outputs.slot[ViewOutputTable::Body] = RwBody;
  view.hits.rowIsLine = RwRowIsLine;
  view.hits.savedRowIsLine = RwRowIsLine;
  // Selecting by row alone stays in the column of the present selection.
  auto select = [](ViewRec& v, int row) { RwSelectAt(v, row, v.selStart); };
  view.hits.selectRow = select;
  view.hits.savedSelectRow = select;
}

// Reads the registers again and derives the geometry. The row count and cell width must be set
// before the line count and view width computed from them. If no registers are obtained, RwBody
// draws nothing.
void Rebuild(ViewRec& view) {
  rw.haveRegs = false;
  if (dbg::ProgramLoaded) {
    rw.regs = Registers{};
    rw.haveRegs = rw.source ? rw.source(&rw.regs) : RwDefaultSource(&rw.regs);
  }
  rw.fpRows = rw.showFp ? 8 : 0;
  rw.valueWidth = rw.radix == 16 ? 8 : 11;
  rw.cellWidth = rw.valueWidth + 5;
  rw.perLine = rw.vertical ? 1 : 4;
  view.lineCount = uint16_t(RwLineCount());
  view.width = uint16_t(rw.vertical ? rw.cellWidth : 4 * rw.cellWidth);
  view.selWidth = uint16_t(rw.selected >= 16 ? 29 : rw.cellWidth);
  view.dirty = 1;
}

void HexMode() {
  rw.radix = 16;
  rw.valueWidth = 8;
  RwCommand(71);
}
void DecimalMode() {
  rw.radix = 10;
  rw.valueWidth = 11;
  RwCommand(72);
}
void ToggleLayout() {
  rw.vertical = !rw.vertical;
  RwCommand(73);
}
bool Vertical() { return rw.vertical; }
int SelectedRegister() { return rw.selected; }

// Maps a row counted from 1 and a column to a register number, or -1. With 13-character cells, row
// 2 and column 30 give 4 + 2 = 6, EBP. Horizontal floating-point rows begin at row 5, so row + 11
// makes that 16, ST(0), whatever the column. The vertical layout ignores the column.
int HitCell(int row, int column) {
  if (row < 1) return -1;
  if (rw.vertical) return row <= 16 + rw.fpRows ? row - 1 : -1;
  const int width = 4 * rw.cellWidth;
  if (column < 0 || column >= width || row > 4 + rw.fpRows) return -1;
  const int reg = 4 * (row - 1) + column / rw.cellWidth;
  return reg >= 16 ? row + 11 : reg;
}

bool SelectedAddress(bool forCode, dbg::TargetAddrRec* out) {
  if (rw.selected >= 16) {
    const char text[] = "Cannot use FP register as an address";
    // sizeof counts the terminating zero, so this passes the text length less one.
    ViewMgr::RequestShowText(true, sizeof text - 2, text);
    return false;
  }
  (void)forCode;
  // Win32 programs are flat: the register's value is the address.
  *out = dbg::FlatAddr(rw.regs.r[rw.selected]);
  return true;
}

std::string FlagText(int bit, uint32_t flags) {
  if (bit < 0 || bit > 11) return "";
  return (flags >> bit) & 1 ? kRwFlagSet[bit] : kRwFlagClear[bit];
}
}  // namespace RegWin

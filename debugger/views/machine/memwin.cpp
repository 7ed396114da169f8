// The memory view (memwin.h).
#include "memwin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbg/kernel.h"
#include "dbg/numformat.h"

namespace MemWin {
namespace {
struct MwFormat {
  const char* name;
  int size, width, log;
};
const MwFormat kMwFormats[11] = {
    {"Character", 1, 4, 89}, {"Byte", 1, 3, 91},      {"Word", 2, 5, 92},       {"Integer", 2, 7, 93},
    {"Unsigned", 2, 6, 94},  {"LongReal", 8, 23, 97}, {"Address", 4, 10, 96},   {"Text", 1, 2, 90},
    {"ShortReal", 4, 15, 98}, {"Ext. Real", 10, 24, 155}, {"Longint", 4, 12, 95}};
const char kMwPlaceholder[] = " XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";

struct MwState {
  dbg::TargetAddrRec address = dbg::FlatAddr(0), base = dbg::FlatAddr(0);
  int format = Word, bytesPerLine = 16;
  LiveEval live;  // the live memory expression (empty: none)
};
MwState mw;

// The bytes of the lines a paint shows, read once at its start (two target reads instead of two a
// line); empty when any of them cannot be read, and outside a paint.
struct MwPaintCache {
  bool valid = false;
  dbg::TargetAddrRec start;
  std::vector<uint8_t> bytes;
};
MwPaintCache mw_cache;
constexpr int kMwCachedLines = 64;

bool MwFlat() { return dbg::Win32Target || mw.base.tag == dbg::AddrFlat; }
uint32_t MwHighest(const dbg::TargetAddrRec& a) { return a.tag == dbg::AddrFlat ? 0xFFFFFFFFu : 0xFFFFu; }

// The address `delta` bytes past a (false when it passes the segment's highest offset).
bool MwAdvance(const dbg::TargetAddrRec& a, uint64_t delta, dbg::TargetAddrRec* out) {
  const uint64_t off = uint64_t(a.offset) + delta;
  *out = a;
  if (off <= MwHighest(a)) {
    out->offset = uint32_t(off);
    return true;
  }
  if (a.tag == dbg::AddrSegmented && dbg::TargetEnvKind == 0) {
    // Real mode: the offset's whole lines are carried into the segment.
    const uint64_t seg = std::min<uint64_t>(0xFFFF, a.segment + off / uint64_t(mw.bytesPerLine));
    out->segment = uint16_t(seg);
    out->offset = uint32_t(off % uint64_t(mw.bytesPerLine));
    return seg < 0xFFFF || out->offset <= 0xFFFF;
  }
  return false;
}

int MwElements() { return mw.bytesPerLine / kMwFormats[mw.format].size; }
int MwLineWidth() { return 10 + kMwFormats[mw.format].width * MwElements() + 1; }

void MwPut(ViewRec& v, const std::string& s) {
  for (char c : s) ViewOut::PutChar(v.output, c);
}

std::string MwRight(const std::string& text, int width) {
  return int(text.size()) >= width ? text : std::string(size_t(width) - text.size(), ' ') + text;
}

std::string MwElement(const uint8_t* p) {
  char text[64] = {};
  uint16_t w = uint16_t(p[0] | p[1] << 8);
  uint32_t l = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  switch (mw.format) {
    case Character: NumFormat::ByteToText(1, false, p[0], 39, text); break;
    case Byte: snprintf(text, sizeof text, "%02X", p[0]); break;
    case Word: snprintf(text, sizeof text, "%04X", w); break;
    case Integer: snprintf(text, sizeof text, "%d", int16_t(w)); break;
    case Unsigned: snprintf(text, sizeof text, "%u", w); break;
    case LongReal: {
      double d;
      memcpy(&d, p, 8);
      NumFormat::RealToText(&d, 15, 39, text);
      break;
    }
    case Address:
      if (MwFlat())
        NumFormat::AddrToText(false, dbg::FlatAddr(l), 39, text);
      else
        NumFormat::AddrToText(false, dbg::MakeAddr(dbg::AddrSegmented, uint16_t(l >> 16), l & 0xFFFF), 39, text);
      break;
    case Text:
      text[0] = ' ';
      text[1] = p[0] < 32 || p[0] == 127 ? kUnprintable : char(p[0]);
      break;
    case ShortReal: NumFormat::LongToText(6, false, p, 0, 39, text); break;
    case ExtReal: NumFormat::LongRealToText(p, 15, 39, text); break;
    case Longint: snprintf(text, sizeof text, "%d", int32_t(l)); break;
  }
  return MwRight(text, kMwFormats[mw.format].width);
}

std::string MwPlaceholder() { return std::string(kMwPlaceholder).substr(0, size_t(kMwFormats[mw.format].width)); }

void MwMargin(ViewRec& v) {
  if (!dbg::ProgramLoaded) return;  // no program: no addresses either
  dbg::TargetAddrRec a;
  if (!MwAdvance(mw.base, uint64_t(v.drawLine - 1) * uint64_t(mw.bytesPerLine), &a))
    MwPut(v, mw.base.tag == dbg::AddrFlat ? " XXXXXXXX" : "XXXX:XXXX");
  else
    ViewOut::PutAddr(v.output, a, 9);
  ViewOut::PutChar(v.output, kSeparator);
}

void MwBeginPaint(ViewRec& v) {
  mw_cache.valid = false;
  if (!dbg::ProgramLoaded) return;
  const int first = v.firstLine ? v.firstLine : 1;
  dbg::TargetAddrRec a;
  if (!MwAdvance(mw.base, uint64_t(first - 1) * uint64_t(mw.bytesPerLine), &a)) return;
  uint64_t span = uint64_t(kMwCachedLines) * uint64_t(mw.bytesPerLine);
  span = std::min<uint64_t>(span, uint64_t(MwHighest(a)) - a.offset + 1);
  if (span == 0 || Kernel::CheckDataAccess(a, uint32_t(span)) != 0) return;
  mw_cache.bytes.assign(size_t(span), 0);
  Kernel::ReadBytes(a, mw_cache.bytes.data(), uint32_t(span));
  mw_cache.start = a;
  mw_cache.valid = true;
}

void MwEndPaint(ViewRec&) { mw_cache.valid = false; }

// A whole line's bytes from the paint's read, when it holds them.
bool MwCached(const dbg::TargetAddrRec& a, uint8_t* out) {
  if (!mw_cache.valid || a.tag != mw_cache.start.tag || a.segment != mw_cache.start.segment ||
      a.offset < mw_cache.start.offset)
    return false;
  const uint64_t from = a.offset - mw_cache.start.offset;
  if (from + uint64_t(mw.bytesPerLine) > mw_cache.bytes.size()) return false;
  memcpy(out, mw_cache.bytes.data() + from, size_t(mw.bytesPerLine));
  return true;
}

void MwBody(ViewRec& v) {
  if (!dbg::ProgramLoaded) return;
  const int size = kMwFormats[mw.format].size, n = MwElements();
  std::string line;
  dbg::TargetAddrRec a;
  if (!MwAdvance(mw.base, uint64_t(v.drawLine - 1) * uint64_t(mw.bytesPerLine), &a)) {
    for (int i = 0; i < n; ++i) line += MwPlaceholder();
  } else if (uint8_t cached[20] = {}; MwCached(a, cached)) {
    for (int i = 0; i < n; ++i) line += MwElement(cached + i * size);
  } else if (uint64_t(a.offset) + uint64_t(mw.bytesPerLine) - 1 <= MwHighest(a) &&
             Kernel::CheckDataAccess(a, uint32_t(mw.bytesPerLine)) == 0) {
    uint8_t buf[20] = {};
    Kernel::ReadBytes(a, buf, uint32_t(mw.bytesPerLine));
    for (int i = 0; i < n; ++i) line += MwElement(buf + i * size);
  } else {
    bool inside = true;
    for (int i = 0; i < n; ++i) {
      uint8_t buf[10] = {};
      if (inside && uint64_t(a.offset) + uint64_t(size) - 1 <= MwHighest(a) && Kernel::CheckDataAccess(a, uint32_t(size)) == 0) {
        Kernel::ReadBytes(a, buf, uint32_t(size));
        line += MwElement(buf);
      } else {
        line += MwPlaceholder();
      }
      dbg::TargetAddrRec next;
      inside = inside && MwAdvance(a, uint64_t(size), &next) && next.segment == a.segment;
      if (inside) a = next;
    }
  }
  if (line.size() > 81) line.resize(81);
  MwPut(v, line);
}

void MwOffsets(ViewRec& v) {
  const int size = kMwFormats[mw.format].size, width = kMwFormats[mw.format].width;
  for (int i = 0; i < MwElements(); ++i) {
    char text[16];
    snprintf(text, sizeof text, " %X", unsigned((mw.base.offset + uint32_t(i * size)) % uint32_t(mw.bytesPerLine)));
    std::string t = text;
    if (int(t.size()) < width) t.append(size_t(width) - t.size(), ' ');
    MwPut(v, t);
  }
}

void MwHeader(ViewRec& v) {
  if (!dbg::ProgramLoaded) return;
  std::string name = kMwFormats[mw.format].name;
  name.resize(9, ' ');
  MwPut(v, name);
  ViewOut::PutChar(v.output, kSeparator);
  MwOffsets(v);
}

void MwReset(ViewRec& v, bool mark) {
  v.previousLine = v.currentLine;
  v.currentLine = 1;
  v.selStart = uint16_t(v.bodyStart + 1);
  mw.base = mw.address;
  if (MwFlat()) mw.base.tag = dbg::AddrFlat;
  v.outputs.columns[3][1] = uint8_t(std::min(255, kMwFormats[mw.format].width * MwElements()));
  if (mark) {
    v.dirty |= 1u;
    ViewMgr::EnsureVisible(v);
  }
}

void MwSetState(ViewRec& v) {
  const int lines = 65535 / mw.bytesPerLine + (65535 % mw.bytesPerLine ? 1 : 0);
  v.lineCount = uint16_t(lines);
  v.width = uint16_t(MwLineWidth());
  if (v.contentShown) v.hits.savedWidth = v.width;
  v.selWidth = uint16_t(kMwFormats[mw.format].width);
}

bool MwRowIsLine(ViewRec& v, int row) {
  dbg::TargetAddrRec a;
  return v.contentShown && HitElement(v, row + 1, v.selStart, &a);
}
}  // namespace

void Setup(ViewRec& view) {
  if (dbg::JavaSession) return;
  mw.bytesPerLine = 16;
  mw.format = Word;
  view.lineCount = uint16_t(65536 % 16 ? 4097 : 4096);
  view.bodyStart = 10;
  view.outputs.columns[0][1] = 10;
  view.selWidth = 5;
  view.width = uint16_t(MwLineWidth());
  view.hits.savedWidth = view.width;
  view.outputs.columns[3][0] = 10;
  view.outputs.columns[3][1] = uint8_t(view.width - 10);
  view.redraw = Rebuild;
  view.outputs.slot[ViewOutputTable::Header] = MwHeader;
  view.outputs.slot[ViewOutputTable::Header2] = MwOffsets;
  view.outputs.slot[ViewOutputTable::PartA] = MwMargin;
  view.outputs.slot[ViewOutputTable::Body] = MwBody;
  view.outputs.slot[ViewOutputTable::BeginPaint] = MwBeginPaint;
  view.outputs.slot[ViewOutputTable::EndPaint] = MwEndPaint;
  view.hits.rowIsLine = MwRowIsLine;
  view.hits.savedRowIsLine = MwRowIsLine;
}

void Rebuild(ViewRec& view) {
  dbg::TargetAddrRec live;
  const bool moved = mw.live && mw.live(mw.address.segment, &live);
  if (moved) mw.address = live;
  MwReset(view, moved);
  MwSetState(view);
  view.dirty = 1;
}

void SetFormat(int format) {
  if (format < 0 || format > 10) return;
  Kernel::WriteMsg(kMwFormats[format].log);
  mw.bytesPerLine = format == ExtReal ? 20 : 16;
  if (format == mw.format) return;
  mw.format = format;
  for (ViewRec* v : ViewKinds::Views(7)) {
    MwSetState(*v);
    MwReset(*v, true);
  }
}

int CurrentFormat() { return mw.format; }
int BytesPerLine() { return mw.bytesPerLine; }
int ColumnWidth(int format) { return format >= 0 && format <= 10 ? kMwFormats[format].width : 0; }
int ElementSize(int format) { return format >= 0 && format <= 10 ? kMwFormats[format].size : 0; }

void SetAddress(dbg::TargetAddrRec a) {
  mw.live = nullptr;
  mw.address = a;
  for (ViewRec* v : ViewKinds::Views(7)) MwReset(*v, true);
}
dbg::TargetAddrRec MemoryAddress() { return mw.address; }

bool SetAddressCommand(dbg::TargetAddrRec a, const std::string& text) {
  const char invalid[] = "Invalid address";
  if (Kernel::CheckDataAccess(a, uint32_t(kMwFormats[mw.format].size)) != 0) {
    ViewMgr::RequestShowText(true, sizeof invalid - 2, invalid);
    return false;
  }
  Kernel::WriteMsgStr(88, int(text.size()) - 1, text.c_str());
  SetAddress(a);
  return true;
}

void SetLiveExpression(LiveEval evaluate, const std::string& text) {
  mw.live = std::move(evaluate);
  Kernel::WriteMsgStr(172, int(text.size()) - 1, text.c_str());
  ViewMgr::RefreshKinds(1u << 7);
}
bool HasLiveExpression() { return static_cast<bool>(mw.live); }
void ReleaseLiveExpression() { mw.live = nullptr; }

bool ShowChild() {
  const char invalid[] = "Invalid address";
  Kernel::WriteMsgAddr(86, mw.address);
  dbg::TargetAddrRec target;
  if (Kernel::CheckDataAccess(mw.address, 4) != 0) {
    ViewMgr::RequestShowText(true, sizeof invalid - 2, invalid);
    return false;
  }
  Kernel::ReadAddr(mw.address, &target);
  if ((target.tag == dbg::AddrFlat && target.offset == 0) ||
      Kernel::CheckDataAccess(target, uint32_t(kMwFormats[mw.format].size)) != 0) {
    ViewMgr::RequestShowText(true, sizeof invalid - 2, invalid);
    return false;
  }
  SetAddress(target);
  return true;
}

bool HitElement(ViewRec& view, int row, int column, dbg::TargetAddrRec* at) {
  const int size = kMwFormats[mw.format].size, width = kMwFormats[mw.format].width;
  const int index = (column + view.seventh - view.bodyStart) / width;
  if (column + view.seventh < view.bodyStart || index >= MwElements()) return false;
  const uint64_t offset = uint64_t(index) * uint64_t(size) + uint64_t(view.firstLine + row - 2) * uint64_t(mw.bytesPerLine);
  dbg::TargetAddrRec a;
  if (!MwAdvance(mw.base, offset, &a)) return false;
  if (Kernel::CheckDataAccess(a, uint32_t(size)) != 0) return false;
  *at = a;
  return true;
}
}  // namespace MemWin

// VERSIONINFO, the file-based resources, TOOLBAR and the ENUM statements.
#include <cstring>

#include "kiln.h"
#include "pf/bytes.h"

namespace kiln {

namespace {
uint32_t rd32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// Version-information layout into a growable buffer; every element starts at a multiple of 4.
struct VLayout {
  std::vector<uint8_t> b;
  bool wide;
  void pad() {
    while (b.size() % 4) b.push_back(0);
  }
  void u16(uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  void text(const std::string& s, size_t units) {
    for (size_t i = 0; i < units; i++) {
      unsigned char c = i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
      if (wide) u16(c);
      else b.push_back(c);
    }
  }
  size_t begin(uint16_t valueLen, uint16_t type, const std::string& key, size_t keyUnits) {
    pad();
    size_t start = b.size();
    u16(0);
    u16(valueLen);
    if (wide) u16(type);
    text(key, keyUnits);
    pad();
    return start;
  }
  void end(size_t start, size_t endAt) {
    size_t len = endAt - start;
    b[start] = static_cast<uint8_t>(len);
    b[start + 1] = static_cast<uint8_t>(len >> 8);
  }
};
}  // namespace

// ---------------------------------------------------------------- version information

void Kiln::CompileFileOrProductVersion(uint32_t* ms, uint32_t* ls, int error) {
  if (tok.val != TKnum && tok.val != TKlnum) {
    synerr(error);
    return;
  }
  eol_is_token = true;
  int commaCount = 0;
  bool parsed = false;
  for (;;) {
    int t = tok.val;
    if (t == TKeol) break;
    if (t == TKeof) {
      err_fatal(MsgUnexpectedEndFile);
      break;
    }
    if (t == TKnum || t == TKlnum) {
      if (parsed) {
        synerr(MsgInvalidNumericExpression);
        nexttok();
        continue;
      }
      int32_t v;
      if (numExpr(v)) {
        CompileLNumToNum();
        uint32_t u = static_cast<uint32_t>(v);
        if (commaCount == 0) *ms = u << 16;
        else if (commaCount == 1) *ms |= u;
        else if (commaCount == 2) *ls = u << 16;
        else if (commaCount == 3) *ls |= u;
        else warerr(1);
      } else {
        synerr(error);
      }
      parsed = true;
      continue;
    }
    if (t == TKcomma) {
      if (!parsed && commaCount != 0) synerr(error);
      commaCount++;
      parsed = false;
      nexttok();
      continue;
    }
    synerr(error);
    nexttok();
  }
  eol_is_token = false;
  nexttok();
}

void Kiln::CompileStringFileInfo() {
  if (tok.val != TKbegin) return;
  nexttok();
  if (tok.val != TKblock) {
    synerr(MsgMissingStringFileInfo);
    return;
  }
  while (!atEndKw()) {
    if (tok.val == TKeof) return;
    nexttok();
    VTable table;
    bool have = false;
    if (tok.val == TKstring) {
      table.key = combinestrings();
      have = true;
    } else {
      synerr(MsgInvalidTextVersioninfoResource);
      nexttok();
    }
    nexttok();
    while (!atEndKw()) {
      if (tok.val == TKeof) return;
      if (tok.val != TKvalue) synerr(MsgExpectingStringFileInfoValue);
      nexttok();
      std::string key, text;
      if (tok.val == TKstring) key = combinestrings();
      else {
        synerr(MsgInvalidTextVersioninfoResource);
        nexttok();
      }
      if (tok.val != TKcomma) synerr(MsgExpectingStringFileInfoValue);
      nexttok();
      int32_t v;
      if (tok.val == TKstring) {
        text = combinestrings();
      } else if (tok.val == TKnum || tok.val == TKlnum) {
        numExpr(v);
        if (v & 0xFF) text = std::string(1, static_cast<char>(v & 0xFF));
      } else {
        synerr(MsgExpectedData);
        nexttok();
      }
      while (tok.val == TKcomma) {
        nexttok();
        if (tok.val == TKstring) {
          text += combinestrings();
        } else if (tok.val == TKnum || tok.val == TKlnum) {
          numExpr(v);
          if (v & 0xFF) text += static_cast<char>(v & 0xFF);
        } else {
          synerr(MsgExpectedData);
          nexttok();
        }
      }
      table.strings.push_back({key, text});
    }
    nexttok();
    if (have) vTables.push_back(std::move(table));
  }
  nexttok();
}

void Kiln::CompileVarFileInfo() {
  if (tok.val != TKbegin) return;
  nexttok();
  while (!atEndKw()) {
    if (tok.val == TKeof) return;
    if (tok.val != TKvalue) synerr(MsgExpectingVarFileInfoValue);
    nexttok();
    VVar var;
    if (tok.val == TKstring) var.key = combinestrings();
    else {
      synerr(MsgInvalidTextVersioninfoResource);
      nexttok();
    }
    if (tok.val != TKcomma) synerr(MsgExpectingVarFileInfoValue);
    nexttok();
    int32_t v;
    if (tok.val == TKnum || tok.val == TKlnum) {
      numExpr(v);
      var.a = static_cast<uint16_t>(v);
    }
    if (tok.val != TKcomma) synerr(MsgExpectingVarFileInfoValue);
    nexttok();
    if (tok.val == TKnum || tok.val == TKlnum) {
      numExpr(v);
      var.b = static_cast<uint16_t>(v);
    }
    vVars.push_back(var);
    if (!atEndKw() && tok.val != TKeof) nexttok();
  }
  LastToken(tok);
  nexttok();
}

void Kiln::CompileVersionInfoBlock() {
  nexttok();
  if (!atEndKw()) {
    for (int i = 0; i < 2; i++) {
      nexttok();
      if (tok.val != TKstring) {
        synerr(MsgStringConstantExpected);
        app_exit(1);
        return endRun(1);
      }
      std::string name = combinestrings();
      if (_stricmp(name.c_str(), "StringFileInfo") == 0) {
        CompileStringFileInfo();
      } else if (_stricmp(name.c_str(), "VarFileInfo") == 0) {
        CompileVarFileInfo();
      } else {
        synerr(MsgExpectedFileInfoBlock);
        app_exit(1);
        return endRun(1);
      }
      if (atEndKw() || tok.val == TKeof) break;
    }
  }
  if (atEndKw()) {
    LastToken(tok);
    nexttok();
  } else {
    synerr(MsgExpectedEnd);
  }
}

void Kiln::WriteVersionInfo() {
  VLayout L;
  L.wide = switch_32 != 0;
  auto keyUnits = [](const std::string& k) { return k.size() + 1; };
  size_t root = L.begin(52, 0, "VS_VERSION_INFO", 16);
  for (uint32_t v : ffi) L.u32(v);
  bool anyTable = !vTables.empty();
  if (anyTable) {
    size_t sfi = L.begin(0, 1, "StringFileInfo", 15);
    for (const VTable& t : vTables) {
      size_t ts = L.begin(0, 1, t.key, keyUnits(t.key));
      for (const VStr& s : t.strings) {
        uint16_t vlen = static_cast<uint16_t>(L.wide ? s.value.size() + 2 : s.value.size() + 1);
        size_t es = L.begin(vlen, 1, s.key, keyUnits(s.key));
        L.text(s.value, s.value.size() + 1);
        L.end(es, L.b.size());
      }
      L.pad();
      L.end(ts, L.b.size());
    }
    L.pad();
    L.end(sfi, L.b.size());
  }
  if (!vVars.empty()) {
    size_t vfi = L.begin(0, 1, "VarFileInfo", 12);
    for (const VVar& v : vVars) {
      size_t units = (v.key.size() + 1 + 3) & ~static_cast<size_t>(3);
      size_t es = L.begin(4, 0, v.key, units);
      L.u16(v.a);
      L.u16(v.b);
      L.end(es, L.b.size());
    }
    L.pad();
    L.end(vfi, L.b.size());
  }
  L.end(root, L.b.size());
  out(L.b.data(), static_cast<uint32_t>(L.b.size()));
}

void Kiln::CompileVersionInfo() {
  vTables.clear();
  vVars.clear();
  memset(ffi, 0, sizeof ffi);
  ffi[0] = 0xFEEF04BD;
  ffi[1] = 0x00010000;
  ffi[6] = 0x3F;
  while (!atEndKw() && !atBeginKw()) {
    if (tok.val == TKeof) break;
    int t = tok.val;
    int32_t v;
    switch (t) {
      case TKfileversion:
        nexttok();
        CompileFileOrProductVersion(&ffi[2], &ffi[3], 164);
        break;
      case TKproductversion:
        nexttok();
        CompileFileOrProductVersion(&ffi[4], &ffi[5], 165);
        break;
      case TKfileflagsmask:
      case TKfileflags:
      case TKfileos:
      case TKfiletype:
      case TKfilesubtype: {
        nexttok();
        int idx = t == TKfileflagsmask ? 6 : t == TKfileflags ? 7 : t == TKfileos ? 8 : t == TKfiletype ? 9 : 10;
        int err = MsgExpectedFileFlagsMask + (idx - 6);
        if (numExpr(v)) ffi[idx] = static_cast<uint32_t>(v);
        else synerr(err);
        break;
      }
      default:
        synerr(MsgInvalidTextVersioninfoResource);
        nexttok();
    }
  }
  if (tok.val == TKbegin) CompileVersionInfoBlock();
  else synerr(MsgMissingStringFileInfo);
  WriteVersionInfo();
  vTables.clear();
  vVars.clear();
}

// ---------------------------------------------------------------- file-based resources

void Kiln::CompileBitMap() {
  const char* fn = importFileName.c_str();
  std::vector<uint8_t> file = readImportFile();
  pf::ByteReader r(file);
  r.Skip(14);
  if (r.failed()) {
    synerr(MsgBitmapFileEnds, fn);
    closeIfh();
    return;
  }
  if (r.U16At(0) != 0x4D42) {
    synerr(MsgNotBitmapFile, fn);
    closeIfh();
    return;
  }
  uint32_t headerSize = r.U32();
  if (r.failed()) {
    synerr(MsgBitmapFileEnds, fn);
    closeIfh();
    return;
  }
  // The header (40 bytes, or 12 in the older form) and its colour table, then the pixels.
  int64_t pixels = 0;
  uint32_t table = 0;
  bool ok = false;
  if (headerSize == 40 && r.Has(36)) {
    int64_t w = r.I32(), h = r.I32();
    r.Skip(2);
    uint16_t bits = r.U16();
    uint32_t comp = r.U32(), imageSize = r.U32();
    r.Skip(16);
    if (h < 0) h = -h;
    if (w < 0) w = -w;
    pixels = comp == 0 ? h * 4 * ((w * bits + 31) / 32) : imageSize;
    ok = true;
    if (bits == 1) table = 8;
    else if (bits == 4) table = 64;
    else if (bits == 8) table = 1024;
    else if (bits == 24) table = 0;
    else ok = false;
  } else if (headerSize == 12 && r.Has(8)) {
    int64_t w = r.I16(), h = r.I16();
    r.Skip(2);
    uint16_t bits = r.U16();
    if (h < 0) h = -h;
    if (w < 0) w = -w;
    pixels = h * 4 * ((w * bits + 31) / 32);
    ok = true;
    if (bits == 1) table = 6;
    else if (bits == 4) table = 48;
    else if (bits == 8) table = 768;
    else if (bits == 24) table = 0;
    else ok = false;
  }
  const uint8_t* colors = ok ? r.Bytes(table) : nullptr;
  if (!ok || r.failed()) {
    synerr(MsgNotBitmapFile, fn);
    closeIfh();
    return;
  }
  ResourceOutputHeader();
  out(file.data() + 14, headerSize);
  out(colors, table);
  // The pixels go over in pieces of 4,096 bytes, as long as the image needs more.
  while (pixels > 0) {
    size_t n = r.remaining() < 4096 ? r.remaining() : 4096;
    if (n == 0) {
      synerr(MsgBitmapFileEnds, fn);
      break;
    }
    pixels -= static_cast<int64_t>(n);
    out(r.Bytes(n), static_cast<uint32_t>(n));
  }
  rewriteSize();
  closeIfh();
}

void Kiln::CompileIconCursor(bool cursor) {
  const char* fn = importFileName.c_str();
  int premature = cursor ? MsgCursorFileEnds : MsgIconFileEnds, invalid = cursor ? MsgNotCursorFile : MsgNotIconFile;
  std::string savedName = szResourceName;
  szResourceName.clear();
  std::vector<uint8_t> file = readImportFile();
  pf::ByteReader r(file);
  r.Skip(2);
  uint16_t type = r.U16(), count = r.U16();
  if (r.failed()) {
    synerr(premature, fn);
    closeIfh();
    return;
  }
  if (type != (cursor ? 2 : 1)) {
    synerr(invalid, fn);
    closeIfh();
    return;
  }
  IDT statementName = res.name;
  res.type = IDT::Ord(cursor ? 1 : 3);
  struct Entry { uint8_t b[14]; };
  std::vector<Entry> group;
  bool failed = false;
  for (uint16_t i = 0; i < count; i++) {
    const uint8_t* e = r.Bytes(16);
    if (!e) {
      synerr(premature, fn);
      failed = true;
      break;
    }
    pf::ByteReader entry(e, 16);
    entry.Skip(4);
    uint16_t hotX = entry.U16(), hotY = entry.U16();
    uint32_t dibSize = entry.U32(), dibOffset = entry.U32();
    // Sizes from the file are checked against the file before anything is read or allocated;
    // an image that does not lie wholly inside the file is a cut file.
    if (dibSize < 40 || !r.HasAt(dibOffset, dibSize)) {
      synerr(dibSize < 40 ? invalid : premature, fn);
      failed = true;
      break;
    }
    pf::ByteReader dib(file.data() + dibOffset, dibSize);
    if (dib.U32At(0) != 40) {
      synerr(invalid, fn);
      failed = true;
      break;
    }
    iconCursorOrdinalCount++;
    res.name = IDT::Ord(static_cast<uint16_t>(iconCursorOrdinalCount));
    StartResource();
    ResourceOutputHeader();
    res.MemoryFlags |= kMemPure;
    if (toolBuild) {
      res.MemoryFlags |= kMemMoveableDiscardable;
      if (res.MemoryFlags & kMemPreload) res.MemoryFlags &= ~kMemPure;
    }
    if (cursor) {
      out16(hotX);
      out16(hotY);
    }
    out(dib.data(), dibSize);
    rewriteSize();
    EndResource();
    // Every header of the 32-bit form starts on a 4-byte boundary.
    padBytes(res.size, 0);
    const uint8_t* bih = dib.data();
    Entry g{};
    g.b[0] = e[0], g.b[1] = e[1], g.b[2] = e[2], g.b[3] = e[3];
    g.b[4] = bih[12], g.b[5] = bih[13], g.b[6] = bih[14], g.b[7] = bih[15];
    uint32_t size = res.size;
    g.b[8] = static_cast<uint8_t>(size), g.b[9] = static_cast<uint8_t>(size >> 8);
    g.b[10] = static_cast<uint8_t>(size >> 16), g.b[11] = static_cast<uint8_t>(size >> 24);
    g.b[12] = static_cast<uint8_t>(iconCursorOrdinalCount), g.b[13] = static_cast<uint8_t>(iconCursorOrdinalCount >> 8);
    group.push_back(g);
  }
  closeIfh();
  if (failed) {
    hdrDone = false;
    szResourceName = savedName;
    return;
  }
  res.type = IDT::Ord(cursor ? 12 : 14);
  res.name = statementName;
  StartResource();
  ResourceOutputHeader();
  out(file.data(), 6);
  for (Entry& g : group) {
    if (cursor) {
      uint8_t w = g.b[0], h = static_cast<uint8_t>(g.b[1] * 2);
      g.b[0] = w, g.b[1] = 0, g.b[2] = h, g.b[3] = 0;
    }
    out(g.b, 14);
  }
  rewriteSize();
  szResourceName = savedName;
  EndResource();
}

std::vector<uint8_t> Kiln::readImportFile() {
  std::vector<uint8_t> bytes;
  if (!ifh) return bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, ifh)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  return bytes;
}

void Kiln::CompileFont() {
  const char* fn = importFileName.c_str();
  ResourceOutputHeader();
  FontDirEntry e;
  e.ordinal = res.name.isOrd ? res.name.ord : 0x8000;
  if (fread(e.header, 1, 113, ifh) != 113) {
    synerr(MsgFontFileEnds, fn);
    padBytes(res.size, 0);
    rewriteSize();
    closeIfh();
    return;
  }
  out(e.header, 113);
  char buf[4096];
  size_t r;
  while ((r = fread(buf, 1, sizeof buf, ifh)) > 0) out(buf, static_cast<uint32_t>(r));
  auto readString = [&](uint32_t at) {
    std::string s;
    long back = ftell(ifh);
    fseek(ifh, static_cast<long>(at), SEEK_SET);
    int c;
    while (s.size() < 4095 && (c = fgetc(ifh)) != EOF && c != 0) s += static_cast<char>(c);
    fseek(ifh, back, SEEK_SET);
    return s;
  };
  uint32_t dev = rd32(e.header + 101), face = rd32(e.header + 105);
  if (dev) {
    e.hasDevice = true;
    e.device = readString(dev);
  }
  if (face) {
    e.face = readString(face);
  } else {
    std::string n = importFileName;
    size_t slash = n.find_last_of("\\/:");
    size_t dot = n.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) n = n.substr(0, dot);
    for (char& c : n) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    e.face = n;
  }
  fontDir.push_back(std::move(e));
  padBytes(res.size, 0);
  rewriteSize();
  closeIfh();
}

void Kiln::CompileMessageTable() {
  ResourceOutputHeader();
  char buf[4096];
  size_t r;
  while ((r = fread(buf, 1, sizeof buf, ifh)) > 0) out(buf, static_cast<uint32_t>(r));
  closeIfh();
  rewriteSize();
}

// ---------------------------------------------------------------- toolbar

void Kiln::CompileToolbar() {
  uint16_t wh[2] = {0, 0};
  int got = 0, commas = 0;
  while (got < 2) {
    if (tok.val == TKcomma) {
      commas++;
      nexttok();
      continue;
    }
    int32_t v;
    if (numExpr(v)) {
      CompileLNumToNum();
      wh[got++] = static_cast<uint16_t>(v);
      CompileCommaWarning(commas);
      commas = 0;
      continue;
    }
    if (tok.val != TKeof) nexttok();
    synerr(got == 0 ? MsgExpectedDimensionWidthHeight : MsgExpectedDimensionHeight);
    break;
  }
  out16(1);
  out16(wh[0]);
  out16(wh[1]);
  uint32_t countPos = outPos;
  out16(0);
  std::vector<uint16_t> items;
  if (CompileBegin()) {
    for (;;) {
      if (atEndKw() || tok.val == TKeof) {
        nexttok();
        break;
      }
      if (tok.val == TKbutton) {
        nexttok();
        if (tok.val == TKnum || tok.val == TKlnum) {
          items.push_back(static_cast<uint16_t>(tok.num));
          nexttok();
        } else {
          synerr(MsgExpectedId);
          nexttok();
        }
        continue;
      }
      if (tok.val == TKseparator) {
        items.push_back(0);
        nexttok();
        continue;
      }
      synerr(MsgExpectingButtonOrSeparator);
      nexttok();
    }
  }
  rewrite16(countPos, static_cast<uint16_t>(items.size()));
  for (uint16_t i : items) out16(i);
}

// ---------------------------------------------------------------- enum statements

void Kiln::CompileEnumerate(bool resource) {
  EnumRec e;
  e.resource = resource ? 1 : 0;
  int nOn = 0, nFrom = 0, nStep = 0, nOutput = 0;
  int forCount[11] = {};
  uint16_t forEnum = 0;
  static const int classKw[11] = {TKmenu, TKdialog, TKaccelerators, TKstringtable, TKerrtable, TKrcdata,
                                  TKuserdefined, TKicon, TKbitmap, TKcursor, TKfont};
  for (;;) {
    int t = tok.val;
    int32_t v;
    if (t == TKon || t == TKoff) {
      e.on = t == TKon ? 1 : 0;
      nOn++;
      nexttok();
    } else if (t == TKidonly) {
      nexttok();
      if (tok.val != TKon && tok.val != TKoff) synerr(MsgExpectedOnOffFollowIdonly);
      nexttok();
    } else if (t == TKfrom || t == TKstep) {
      nexttok();
      if (numExpr(v)) {
        CompileLNumToNum();
        if (t == TKfrom) e.from = static_cast<uint16_t>(v);
        else e.step = static_cast<uint16_t>(v);
      } else {
        synerr(t == TKfrom ? MsgExpectedIntegerValueFollowFrom : MsgExpectedIntegerValueFollowStep);
        nexttok();
      }
      (t == TKfrom ? nFrom : nStep)++;
    } else if (t == TKfor) {
      nexttok();
      int k = -1;
      for (int i = 0; i < 11; i++)
        if (tok.val == classKw[i]) k = i;
      if (k < 0) {
        synerr(MsgExpectedKeywordFollowKeyword);
        nexttok();
        continue;
      }
      if (k >= 5 && !resource) synerr(MsgCanEnumeratedEnumresid);
      else forEnum |= static_cast<uint16_t>(1u << k);
      forCount[k]++;
      nexttok();
    } else if (t == TKoutputfile) {
      nexttok();
      res.type = IDT::Ord(13);
      if (CompileFilename()) e.filename = importFileName;
      else synerr(MsgExpectedOutputFileName);
      nOutput++;
      if (tok.val == TKeol) nexttok();
    } else {
      break;
    }
  }
  EnumRec* set = resource ? enumResource : enumStatement;
  for (int i = 0; i < 11; i++) {
    if (forEnum == 0 || (forEnum & (1u << i))) {
      set[i].from = e.from;
      set[i].step = e.step;
      set[i].on = e.on;
      set[i].filename = e.filename;
    }
  }
  if (nOn > 1) synerr(MsgOnOffSpecifiedMoreThan);
  if (nFrom > 1) synerr(MsgFromSpecifiedMoreThanOnce);
  if (nStep > 1) synerr(MsgStepSpecifiedMoreThanOnce);
  static const int forMsg[11] = {75, 76, 77, 78, 79, 80, 82, 88, 83, 92, 87};
  // Reported in the order MENU, DIALOG, ACCELERATORS, STRINGTABLE, ERRTABLE, RCDATA, USERDEFINED,
  // BITMAP, FONT, ICON, CURSOR.
  static const int order[11] = {0, 1, 2, 3, 4, 5, 6, 8, 10, 7, 9};
  for (int i : order)
    if (forCount[i] > 1) synerr(forMsg[i]);
  if (nOutput > 1) synerr(MsgOutputfileSpecifiedMoreThanOnce);
  warerr(37);
}

}  // namespace kiln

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

void Statements::CompileFileOrProductVersion(uint32_t* ms, uint32_t* ls, int error) {
  if (lex_.tok.val != TKnum && lex_.tok.val != TKlnum) {
    run_.synerr(error);
    return;
  }
  lex_.eol_is_token = true;
  int commaCount = 0;
  bool parsed = false;
  for (;;) {
    int t = lex_.tok.val;
    if (t == TKeol) break;
    if (t == TKeof) {
      run_.err_fatal(MsgUnexpectedEndFile);
      break;
    }
    if (t == TKnum || t == TKlnum) {
      if (parsed) {
        run_.synerr(MsgInvalidNumericExpression);
        lex_.nexttok();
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
        else run_.warerr(WarExtraneousComma);
      } else {
        run_.synerr(error);
      }
      parsed = true;
      continue;
    }
    if (t == TKcomma) {
      if (!parsed && commaCount != 0) run_.synerr(error);
      commaCount++;
      parsed = false;
      lex_.nexttok();
      continue;
    }
    run_.synerr(error);
    lex_.nexttok();
  }
  lex_.eol_is_token = false;
  lex_.nexttok();
}

void Statements::CompileStringFileInfo() {
  if (lex_.tok.val != TKbegin) return;
  lex_.nexttok();
  // An empty block holds no table; it is not written.
  if (atEndKw()) {
    lex_.nexttok();
    return;
  }
  if (lex_.tok.val != TKblock) {
    run_.synerr(MsgMissingStringFileInfo);
    return;
  }
  while (!atEndKw()) {
    if (lex_.tok.val == TKeof) return;
    lex_.nexttok();
    VTable table;
    bool have = false;
    if (lex_.tok.val == TKstring) {
      table.key = lex_.combinestrings();
      have = true;
    } else {
      run_.synerr(MsgInvalidTextVersioninfoResource);
      lex_.nexttok();
    }
    lex_.nexttok();
    while (!atEndKw()) {
      if (lex_.tok.val == TKeof) return;
      if (lex_.tok.val != TKvalue) run_.synerr(MsgExpectingStringFileInfoValue);
      lex_.nexttok();
      std::string key, text;
      if (lex_.tok.val == TKstring) key = lex_.combinestrings();
      else {
        run_.synerr(MsgInvalidTextVersioninfoResource);
        lex_.nexttok();
      }
      if (lex_.tok.val != TKcomma) run_.synerr(MsgExpectingStringFileInfoValue);
      lex_.nexttok();
      int32_t v;
      if (lex_.tok.val == TKstring) {
        text = lex_.combinestrings();
      } else if (lex_.tok.val == TKnum || lex_.tok.val == TKlnum) {
        numExpr(v);
        if (v & 0xFF) text = std::string(1, static_cast<char>(v & 0xFF));
      } else {
        run_.synerr(MsgExpectedData);
        lex_.nexttok();
      }
      while (lex_.tok.val == TKcomma) {
        lex_.nexttok();
        if (lex_.tok.val == TKstring) {
          text += lex_.combinestrings();
        } else if (lex_.tok.val == TKnum || lex_.tok.val == TKlnum) {
          numExpr(v);
          if (v & 0xFF) text += static_cast<char>(v & 0xFF);
        } else {
          run_.synerr(MsgExpectedData);
          lex_.nexttok();
        }
      }
      table.strings.push_back({key, text});
    }
    lex_.nexttok();
    if (have) vTables.push_back(std::move(table));
  }
  lex_.nexttok();
}

void Statements::CompileVarFileInfo() {
  if (lex_.tok.val != TKbegin) return;
  lex_.nexttok();
  while (!atEndKw()) {
    if (lex_.tok.val == TKeof) return;
    if (lex_.tok.val != TKvalue) run_.synerr(MsgExpectingVarFileInfoValue);
    lex_.nexttok();
    VVar var;
    if (lex_.tok.val == TKstring) var.key = lex_.combinestrings();
    else {
      run_.synerr(MsgInvalidTextVersioninfoResource);
      lex_.nexttok();
    }
    if (lex_.tok.val != TKcomma) run_.synerr(MsgExpectingVarFileInfoValue);
    lex_.nexttok();
    int32_t v;
    if (lex_.tok.val == TKnum || lex_.tok.val == TKlnum) {
      numExpr(v);
      var.a = static_cast<uint16_t>(v);
    }
    if (lex_.tok.val != TKcomma) run_.synerr(MsgExpectingVarFileInfoValue);
    lex_.nexttok();
    if (lex_.tok.val == TKnum || lex_.tok.val == TKlnum) {
      numExpr(v);
      var.b = static_cast<uint16_t>(v);
    }
    // The next VALUE line, or the block's END, is where the next round starts: anything else
    // there is reported by it.
    vVars.push_back(var);
  }
  wr_.LastToken(lex_.tok);
  lex_.nexttok();
}

void Statements::CompileVersionInfoBlock() {
  lex_.nexttok();
  if (!atEndKw()) {
    for (int i = 0; i < 2; i++) {
      lex_.nexttok();
      if (lex_.tok.val != TKstring) {
        run_.synerr(MsgStringConstantExpected);
        run_.app_exit(1);
        return run_.endRun(1);
      }
      std::string name = lex_.combinestrings();
      if (_stricmp(name.c_str(), "StringFileInfo") == 0) {
        CompileStringFileInfo();
      } else if (_stricmp(name.c_str(), "VarFileInfo") == 0) {
        CompileVarFileInfo();
      } else {
        run_.synerr(MsgExpectedFileInfoBlock);
        run_.app_exit(1);
        return run_.endRun(1);
      }
      if (atEndKw() || lex_.tok.val == TKeof) break;
    }
  }
  if (atEndKw()) {
    wr_.LastToken(lex_.tok);
    lex_.nexttok();
  } else {
    run_.synerr(MsgExpectedEnd);
  }
}

void Statements::WriteVersionInfo() {
  VLayout L;
  L.wide = run_.switch_32 != 0;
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
      // The numbers follow the key's terminator at the next multiple of 4, where readers look.
      size_t es = L.begin(4, 0, v.key, keyUnits(v.key));
      L.u16(v.a);
      L.u16(v.b);
      L.end(es, L.b.size());
    }
    L.pad();
    L.end(vfi, L.b.size());
  }
  L.end(root, L.b.size());
  wr_.out(L.b.data(), static_cast<uint32_t>(L.b.size()));
}

void Statements::CompileVersionInfo() {
  vTables.clear();
  vVars.clear();
  memset(ffi, 0, sizeof ffi);
  ffi[0] = 0xFEEF04BD;
  ffi[1] = 0x00010000;
  ffi[6] = 0x3F;
  while (!atEndKw() && !atBeginKw()) {
    if (lex_.tok.val == TKeof) break;
    int t = lex_.tok.val;
    int32_t v;
    switch (t) {
      case TKfileversion:
        lex_.nexttok();
        CompileFileOrProductVersion(&ffi[2], &ffi[3], 164);
        break;
      case TKproductversion:
        lex_.nexttok();
        CompileFileOrProductVersion(&ffi[4], &ffi[5], 165);
        break;
      case TKfileflagsmask:
      case TKfileflags:
      case TKfileos:
      case TKfiletype:
      case TKfilesubtype: {
        lex_.nexttok();
        int idx = t == TKfileflagsmask ? 6 : t == TKfileflags ? 7 : t == TKfileos ? 8 : t == TKfiletype ? 9 : 10;
        int err = MsgExpectedFileFlagsMask + (idx - 6);
        if (numExpr(v)) ffi[idx] = static_cast<uint32_t>(v);
        else run_.synerr(err);
        break;
      }
      default:
        run_.synerr(MsgInvalidTextVersioninfoResource);
        lex_.nexttok();
    }
  }
  if (lex_.tok.val == TKbegin) CompileVersionInfoBlock();
  else run_.synerr(MsgMissingStringFileInfo);
  WriteVersionInfo();
  vTables.clear();
  vVars.clear();
}

// ---------------------------------------------------------------- file-based resources

void Statements::CompileBitMap() {
  const char* fn = importFileName.c_str();
  std::vector<uint8_t> file = readImportFile();
  pf::ByteReader r(file);
  r.Skip(14);
  if (r.failed()) {
    run_.synerr(MsgBitmapFileEnds, fn);
    closeIfh();
    return;
  }
  if (r.U16At(0) != 0x4D42) {
    run_.synerr(MsgNotBitmapFile, fn);
    closeIfh();
    return;
  }
  uint32_t headerSize = r.U32();
  if (r.failed()) {
    run_.synerr(MsgBitmapFileEnds, fn);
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
    run_.synerr(MsgNotBitmapFile, fn);
    closeIfh();
    return;
  }
  wr_.ResourceOutputHeader();
  wr_.out(file.data() + 14, headerSize);
  wr_.out(colors, table);
  // The pixels go over in pieces of 4,096 bytes, as long as the image needs more.
  while (pixels > 0) {
    size_t n = r.remaining() < 4096 ? r.remaining() : 4096;
    if (n == 0) {
      run_.synerr(MsgBitmapFileEnds, fn);
      break;
    }
    pixels -= static_cast<int64_t>(n);
    wr_.out(r.Bytes(n), static_cast<uint32_t>(n));
  }
  wr_.rewriteSize();
  closeIfh();
}

void Statements::CompileIconCursor(bool cursor) {
  const char* fn = importFileName.c_str();
  int premature = cursor ? MsgCursorFileEnds : MsgIconFileEnds, invalid = cursor ? MsgNotCursorFile : MsgNotIconFile;
  std::string savedName = wr_.szResourceName;
  wr_.szResourceName.clear();
  std::vector<uint8_t> file = readImportFile();
  pf::ByteReader r(file);
  r.Skip(2);
  uint16_t type = r.U16(), count = r.U16();
  if (r.failed()) {
    run_.synerr(premature, fn);
    closeIfh();
    return;
  }
  if (type != (cursor ? 2 : 1)) {
    run_.synerr(invalid, fn);
    closeIfh();
    return;
  }
  IDT statementName = wr_.res.name;
  wr_.res.type = IDT::Ord(cursor ? 1 : 3);
  struct Entry { uint8_t b[14]; };
  std::vector<Entry> group;
  bool failed = false;
  for (uint16_t i = 0; i < count; i++) {
    const uint8_t* e = r.Bytes(16);
    if (!e) {
      run_.synerr(premature, fn);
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
      run_.synerr(dibSize < 40 ? invalid : premature, fn);
      failed = true;
      break;
    }
    pf::ByteReader dib(file.data() + dibOffset, dibSize);
    if (dib.U32At(0) != 40) {
      run_.synerr(invalid, fn);
      failed = true;
      break;
    }
    iconCursorOrdinalCount++;
    wr_.res.name = IDT::Ord(static_cast<uint16_t>(iconCursorOrdinalCount));
    wr_.StartResource();
    wr_.ResourceOutputHeader();
    wr_.res.MemoryFlags |= kMemPure;
    if (run_.toolBuild) {
      wr_.res.MemoryFlags |= kMemMoveableDiscardable;
      if (wr_.res.MemoryFlags & kMemPreload) wr_.res.MemoryFlags &= ~kMemPure;
    }
    if (cursor) {
      wr_.out16(hotX);
      wr_.out16(hotY);
    }
    wr_.out(dib.data(), dibSize);
    wr_.rewriteSize();
    wr_.EndResource();
    // Every header of the 32-bit form starts on a 4-byte boundary.
    wr_.padBytes(wr_.res.size, 0);
    const uint8_t* bih = dib.data();
    Entry g{};
    g.b[0] = e[0], g.b[1] = e[1], g.b[2] = e[2], g.b[3] = e[3];
    g.b[4] = bih[12], g.b[5] = bih[13], g.b[6] = bih[14], g.b[7] = bih[15];
    uint32_t size = wr_.res.size;
    g.b[8] = static_cast<uint8_t>(size), g.b[9] = static_cast<uint8_t>(size >> 8);
    g.b[10] = static_cast<uint8_t>(size >> 16), g.b[11] = static_cast<uint8_t>(size >> 24);
    g.b[12] = static_cast<uint8_t>(iconCursorOrdinalCount), g.b[13] = static_cast<uint8_t>(iconCursorOrdinalCount >> 8);
    group.push_back(g);
  }
  closeIfh();
  if (failed) {
    wr_.hdrDone = false;
    wr_.szResourceName = savedName;
    return;
  }
  wr_.res.type = IDT::Ord(cursor ? 12 : 14);
  wr_.res.name = statementName;
  wr_.StartResource();
  wr_.ResourceOutputHeader();
  wr_.out(file.data(), 6);
  for (Entry& g : group) {
    if (cursor) {
      uint8_t w = g.b[0], h = static_cast<uint8_t>(g.b[1] * 2);
      g.b[0] = w, g.b[1] = 0, g.b[2] = h, g.b[3] = 0;
    }
    wr_.out(g.b, 14);
  }
  wr_.rewriteSize();
  wr_.szResourceName = savedName;
  wr_.EndResource();
}

std::vector<uint8_t> Statements::readImportFile() {
  std::vector<uint8_t> bytes;
  if (!ifh) return bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, ifh)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  return bytes;
}

void Statements::CompileFont() {
  const char* fn = importFileName.c_str();
  wr_.ResourceOutputHeader();
  FontDirEntry e;
  e.ordinal = wr_.res.name.isOrd ? wr_.res.name.ord : 0x8000;
  if (fread(e.header, 1, 113, ifh) != 113) {
    run_.synerr(MsgFontFileEnds, fn);
    wr_.padBytes(wr_.res.size, 0);
    wr_.rewriteSize();
    closeIfh();
    return;
  }
  wr_.out(e.header, 113);
  char buf[4096];
  size_t r;
  while ((r = fread(buf, 1, sizeof buf, ifh)) > 0) wr_.out(buf, static_cast<uint32_t>(r));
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
  wr_.fontDir.push_back(std::move(e));
  wr_.padBytes(wr_.res.size, 0);
  wr_.rewriteSize();
  closeIfh();
}

void Statements::CompileMessageTable() {
  wr_.ResourceOutputHeader();
  char buf[4096];
  size_t r;
  while ((r = fread(buf, 1, sizeof buf, ifh)) > 0) wr_.out(buf, static_cast<uint32_t>(r));
  closeIfh();
  wr_.rewriteSize();
}

// ---------------------------------------------------------------- toolbar

void Statements::CompileToolbar() {
  uint16_t wh[2] = {0, 0};
  int got = 0, commas = 0;
  while (got < 2) {
    if (lex_.tok.val == TKcomma) {
      commas++;
      lex_.nexttok();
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
    if (lex_.tok.val != TKeof) lex_.nexttok();
    run_.synerr(got == 0 ? MsgExpectedDimensionWidthHeight : MsgExpectedDimensionHeight);
    break;
  }
  wr_.out16(1);
  wr_.out16(wh[0]);
  wr_.out16(wh[1]);
  uint32_t countPos = wr_.outPos;
  wr_.out16(0);
  std::vector<uint16_t> items;
  if (CompileBegin()) {
    for (;;) {
      if (atEndKw() || lex_.tok.val == TKeof) {
        lex_.nexttok();
        break;
      }
      if (lex_.tok.val == TKbutton) {
        lex_.nexttok();
        if (lex_.tok.val == TKnum || lex_.tok.val == TKlnum) {
          items.push_back(static_cast<uint16_t>(lex_.tok.num));
          lex_.nexttok();
        } else {
          run_.synerr(MsgExpectedId);
          lex_.nexttok();
        }
        continue;
      }
      if (lex_.tok.val == TKseparator) {
        items.push_back(0);
        lex_.nexttok();
        continue;
      }
      run_.synerr(MsgExpectingButtonOrSeparator);
      lex_.nexttok();
    }
  }
  wr_.rewrite16(countPos, static_cast<uint16_t>(items.size()));
  for (uint16_t i : items) wr_.out16(i);
}

// ---------------------------------------------------------------- enum statements

void Statements::CompileEnumerate(bool resource) {
  EnumRec e;
  e.resource = resource ? 1 : 0;
  int nOn = 0, nFrom = 0, nStep = 0, nOutput = 0;
  int forCount[11] = {};
  uint16_t forEnum = 0;
  static const int classKw[11] = {TKmenu, TKdialog, TKaccelerators, TKstringtable, TKerrtable, TKrcdata,
                                  TKuserdefined, TKicon, TKbitmap, TKcursor, TKfont};
  for (;;) {
    int t = lex_.tok.val;
    int32_t v;
    if (t == TKon || t == TKoff) {
      e.on = t == TKon ? 1 : 0;
      nOn++;
      lex_.nexttok();
    } else if (t == TKidonly) {
      lex_.nexttok();
      if (lex_.tok.val != TKon && lex_.tok.val != TKoff) run_.synerr(MsgExpectedOnOffFollowIdonly);
      lex_.nexttok();
    } else if (t == TKfrom || t == TKstep) {
      lex_.nexttok();
      if (numExpr(v)) {
        CompileLNumToNum();
        if (t == TKfrom) e.from = static_cast<uint16_t>(v);
        else e.step = static_cast<uint16_t>(v);
      } else {
        run_.synerr(t == TKfrom ? MsgExpectedIntegerValueFollowFrom : MsgExpectedIntegerValueFollowStep);
        lex_.nexttok();
      }
      (t == TKfrom ? nFrom : nStep)++;
    } else if (t == TKfor) {
      lex_.nexttok();
      int k = -1;
      for (int i = 0; i < 11; i++)
        if (lex_.tok.val == classKw[i]) k = i;
      if (k < 0) {
        run_.synerr(MsgExpectedKeywordFollowKeyword);
        lex_.nexttok();
        continue;
      }
      if (k >= 5 && !resource) run_.synerr(MsgCanEnumeratedEnumresid);
      else forEnum |= static_cast<uint16_t>(1u << k);
      forCount[k]++;
      lex_.nexttok();
    } else if (t == TKoutputfile) {
      lex_.nexttok();
      wr_.res.type = IDT::Ord(kRtEnumerate);
      if (CompileFilename()) e.filename = importFileName;
      else run_.synerr(MsgExpectedOutputFileName);
      nOutput++;
      if (lex_.tok.val == TKeol) lex_.nexttok();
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
  if (nOn > 1) run_.synerr(MsgOnOffSpecifiedMoreThan);
  if (nFrom > 1) run_.synerr(MsgFromSpecifiedMoreThanOnce);
  if (nStep > 1) run_.synerr(MsgStepSpecifiedMoreThanOnce);
  static const int forMsg[11] = {75, 76, 77, 78, 79, 80, 82, 88, 83, 92, 87};
  // Reported in the order MENU, DIALOG, ACCELERATORS, STRINGTABLE, ERRTABLE, RCDATA, USERDEFINED,
  // BITMAP, FONT, ICON, CURSOR.
  static const int order[11] = {0, 1, 2, 3, 4, 5, 6, 8, 10, 7, 9};
  for (int i : order)
    if (forCount[i] > 1) run_.synerr(forMsg[i]);
  if (nOutput > 1) run_.synerr(MsgOutputfileSpecifiedMoreThanOnce);
  run_.warerr(WarEnumNotImplemented);
}

}  // namespace kiln

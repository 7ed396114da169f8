// The statement loop, the attributes every resource shares, user-defined and raw-data resources,
// names, types and file names.
#include <cstring>

#include "kiln.h"

namespace kiln {

namespace {
bool standaloneNext(int c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n' || c == 0; }
std::string upperStr(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string extOfName(const std::string& name) {
  size_t slash = name.find_last_of("\\/:");
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return upperStr(name.substr(dot));
}
}  // namespace

bool Kiln::numExpr(int32_t& v) {
  optionalexpression = true;
  v = expression();
  return mtok.val == TKnum || mtok.val == TKlnum;
}

void Kiln::CompileLNumToNum() {
  if (mtok.val == TKlnum) {
    warerr(34);
    mtok.val = TKnum;
  }
}

void Kiln::CompileCommaWarning(int n) {
  if (n >= 2) warerr(1);
}

int Kiln::CompileCommaStrip() {
  int n = 0;
  while (tok.val == TKcomma) {
    n++;
    nexttok();
  }
  CompileCommaWarning(n);
  return n;
}

bool Kiln::CompileBegin() {
  if (atBeginKw()) {
    nexttok();
    return true;
  }
  synerr(MsgExpectedBegin);
  return false;
}

// ---------------------------------------------------------------- names

std::string Kiln::glue() {
  std::string text = StringizeToken();
  while (!standaloneNext(xc) && xc != 0) {
    if (text.size() < 255) text += static_cast<char>(xc);
    EGCHAR();
  }
  tok.endpos = xcpos();
  if (text.size() > 255) text.resize(255);
  Macro* m = macfind(text);
  if (m && macprocess(m)) {
    stoken();
    if (tok.val == TKident) text = tok.ident;
    else synerr(MsgExpectedIntegerOrString);
  }
  return text;
}

int Kiln::CompileMultiTokenExpression() {
  if (tok.val == TKstring) {
    mtok.val = TKident;
    mtok.ident = tok.str.substr(0, 255);
  } else if ((tok.val == TKnum || tok.val == TKlnum) && standaloneNext(xc)) {
    mtok.val = tok.val;
    mtok.num = tok.num;
  } else {
    std::string text = glue();
    mtok.val = TKident;
    mtok.ident = text.empty() ? "NONAME" : text;
  }
  nexttok();
  return mtok.val;
}

bool Kiln::CompileFilename() {
  if (tok.val == TKeof) {
    synerr(MsgFileNameExpected);
    return false;
  }
  LastToken(tok);
  std::string name;
  if (tok.val == TKstring) {
    // File names keep their whole length.
    name = tok.str;
  } else if ((tok.val == TKnum || tok.val == TKlnum) && standaloneNext(xc)) {
    name = std::to_string(tok.num);
  } else {
    name = glue();
    if (name.empty()) name = "NOFILE";
    std::string r;
    for (size_t i = 0; i < name.size(); i++) {
      r += name[i];
      if (name[i] == '\\' && i + 1 < name.size() && name[i + 1] == '\\') i++;
    }
    name = r;
  }
  tok.val = TKeol;
  std::string ext = extOfName(name);
  if (res.type.isOrd) {
    switch (res.type.ord) {
      case 1: if (ext != ".CUR") warerr(17); break;
      case 3: if (ext != ".ICO") warerr(18); break;
      case 8: if (ext != ".FNT") warerr(19); break;
      case 2: if (ext != ".BMP" && ext != ".DIB" && ext != ".DDB") warerr(20); break;
      case 13: if (ext != ".H" && ext != ".HPP") warerr(35); break;
      default: break;
    }
    if (res.type.ord == 13) {
      importFileName = name;
      return true;
    }
  }
  importFileName = name;
  // The tool build looks resource files up as included files are looked up.
  std::string opened = toolBuild ? file_qualify(name, '"', blFile) : name;
  FILE* f = pf_fopen(opened.c_str(), "rb");
  bool absolute = (!name.empty() && (name[0] == '\\' || name[0] == '/')) || (name.size() > 1 && name[1] == ':');
  if (!f && !absolute) {
    for (const std::string& d : pathinc) {
      std::string c = d;
      if (!c.empty() && c.back() != '\\' && c.back() != '/' && c.back() != ':') c += '\\';
      c += name;
      f = pf_fopen(c.c_str(), "rb");
      if (f) {
        opened = c;
        break;
      }
    }
  }
  if (!f) {
    synerr(MsgUnableOpenInputFile, name.c_str());
    return false;
  }
  ifh = f;
  if (toolBuild) {
    ifhName = opened;
    reportFile(opened, IncludeLevel);
  }
  char full[4096];
  DWORD n = GetFullPathNameA(opened.c_str(), sizeof full, full, nullptr);
  referencedFile = (n > 0 && n < sizeof full) ? std::string(full, n) : opened;
  return true;
}

void Kiln::closeIfh() {
  if (ifh) {
    fclose(ifh);
    ifh = nullptr;
    if (toolBuild) reportFile(ifhName, -1);
  }
}

// ---------------------------------------------------------------- common attributes

void Kiln::CompileLanguage(bool local) {
  if (!switch_32) warerr(40);
  int32_t prim, sub;
  if (!numExpr(prim)) {
    synerr(MsgIntegerConstantExpected);
    return;
  }
  CompileLNumToNum();
  while (tok.val == TKcomma) nexttok();
  if (!numExpr(sub)) {
    synerr(MsgIntegerConstantExpected);
    return;
  }
  CompileLNumToNum();
  res.LanguageId = static_cast<uint16_t>((static_cast<uint32_t>(sub) << 10) | static_cast<uint32_t>(prim));
  if (!local) currentLanguageId = res.LanguageId;
}

void Kiln::CompileVersion(bool local) {
  if (!switch_32) warerr(41);
  int32_t v;
  if (!numExpr(v)) synerr(MsgIntegerConstantExpected);
  res.version = static_cast<uint32_t>(v);
  if (!local) currentVersion = res.version;
}

void Kiln::CompileCharacteristics(bool local) {
  if (!switch_32) warerr(42);
  int32_t v;
  if (!numExpr(v)) synerr(MsgIntegerConstantExpected);
  res.Characteristics = static_cast<uint32_t>(v);
  if (!local) currentCharacteristics = res.Characteristics;
}

// LANGUAGE, VERSION or CHARACTERISTICS inside a statement; with rewriteHeader the value also goes
// into the header already written. Answers false when the token is none of them.
bool Kiln::CompileCommonAttr(bool rewriteHeader) {
  int t = tok.val;
  if (t != TKlanguage && t != TKversion && t != TKcharacteristics) return false;
  nexttok();
  if (t == TKlanguage) CompileLanguage(true);
  else if (t == TKversion) CompileVersion(true);
  else CompileCharacteristics(true);
  if (rewriteHeader && hdrDone) rewriteLangVerChar(t == TKlanguage ? 0 : (t == TKversion ? 1 : 2));
  return true;
}

void Kiln::CompileLoadAndMemoryOptions() {
  int load = 0, fixed = 0, moveable = 0, pure = 0, discardable = 0, memory = 0;
  for (;;) {
    switch (tok.val) {
      case TKloadoncall: res.MemoryFlags &= ~kMemPreload; load++; break;
      case TKpreload: res.MemoryFlags |= kMemPreload; load++; break;
      case TKfixed: res.MemoryFlags &= ~kMemMoveable; fixed++; break;
      case TKimpure: res.MemoryFlags &= ~kMemPure; pure = 0; break;
      case TKmoveable: res.MemoryFlags |= kMemMoveable; moveable++; memory++; break;
      case TKpure: res.MemoryFlags |= kMemPure; pure++; memory++; break;
      case TKdiscardable: res.MemoryFlags |= kMemDiscardable; discardable++; memory++; break;
      default: goto done;
    }
    nexttok();
  }
done:
  if (load > 1) warerr(12);
  else if (memory && fixed) warerr(13);
  else if (moveable > 1) warerr(14);
  else if (discardable > 1) warerr(15);
  else if (fixed > 1) warerr(16);
  else if (pure > 1) warerr(39);
}

int Kiln::CompileSingleLine(uint16_t flags) {
  res.type = IDT::Ord(typeOrdinal);
  res.MemoryFlags = flags;
  CompileLoadAndMemoryOptions();
  return CompileFilename() ? 1 : 0;
}

// ---------------------------------------------------------------- the loop

void Kiln::CompileResource() {
  if (switch_32) {
    InitializeResHeader();
    res.LanguageId = 0;
    ResourceOutputHeader();
  }
  while (tok.val != TKeof) {
    InitializeResHeader();
    switch (tok.val) {
      case TKeol:
        nexttok();
        break;
      case TKlanguage:
        nexttok();
        CompileLanguage(false);
        break;
      case TKversion:
        nexttok();
        CompileVersion(false);
        break;
      case TKcharacteristics:
        nexttok();
        CompileCharacteristics(false);
        break;
      case TKenumerate:
        nexttok();
        CompileEnumerate(false);
        break;
      case TKenumresid:
        nexttok();
        CompileEnumerate(true);
        break;
      case TKstringtable:
      case TKerrtable: {
        bool err = tok.val == TKerrtable;
        enumerateType = err ? 16 : 8;
        errTableFlag = err;
        res.type = IDT::Ord(err ? 11 : 6);
        res.MemoryFlags = kMemMoveablePureDiscardable;
        FirstToken(tok);
        nexttok();
        StartResource();
        MarkEndOfHeader();
        CompileLoadAndMemoryOptions();
        CompileStringTable();
        EndResource();
        LastToken(tok);
        break;
      }
      case TKguidelines:
        while (!atBeginKw() && tok.val != TKeof) nexttok();
        if (tok.val == TKeof) break;
        nexttok();
        CompileDesignInfoBody();
        break;
      default: {
        FirstToken(tok);
        szResourceName = lastmacro;
        ClearSymbol();
        CompileMultiTokenExpression();
        CompileLNumToNum();
        if (mtok.val == TKnum || mtok.val == TKlnum) {
          res.name = IDT::Ord(static_cast<uint16_t>(mtok.num));
          szResourceType = lastmacro;
          std::string text = std::to_string(static_cast<uint16_t>(mtok.num));
          if (tagNames.count(text)) warerr(36, text.c_str());
          else tagNames.insert(text);
        } else {
          if (symNames.count(mtok.ident)) warerr(36, mtok.ident.c_str());
          else symNames.insert(mtok.ident);
          res.name = IDT::Text(mtok.ident);
        }
        CompileStatement();
        break;
      }
    }
  }
  if (!stringTableList.empty()) outStringTableList(stringTableList, 6);
  if (!errTableList.empty()) outStringTableList(errTableList, 11);
  if (!fontDir.empty()) outFontDirectory();
}

void Kiln::CompileDesignInfoBody() {
  int depth = 0;
  for (;;) {
    if (tok.val == TKeof) return;
    if (atBeginKw()) depth++;
    if (atEndKw()) {
      if (depth == 0) {
        nexttok();
        return;
      }
      depth--;
    }
    nexttok();
  }
}

void Kiln::CompileStatement() {
  if (tok.val == TKeof) {
    synerr(MsgExpectedStatement);
    return;
  }
  if (yieldProc && yieldProc() != 0) {
    app_exit(1);
    return endRun(1);
  }
  int t = tok.val;
  switch (t) {
    case TKmessagetable:
      typeOrdinal = kRtMessageTable;
      nexttok();
      if (CompileSingleLine(kMemMoveablePure)) {
        StartResource();
        CompileMessageTable();
        EndResource();
        if (hdrDone) padBytes(res.size, 0);
      }
      return;
    case TKcursor:
    case TKicon:
      typeOrdinal = t == TKcursor ? kRtCursor : kRtIcon;
      nexttok();
      if (CompileSingleLine(kMemMoveableDiscardable)) {
        CompileIconCursor(t == TKcursor);
        if (hdrDone) padBytes(res.size, 0);
      }
      return;
    case TKbitmap:
      typeOrdinal = kRtBitmap;
      nexttok();
      if (CompileSingleLine(kMemMoveablePure)) {
        StartResource();
        CompileBitMap();
        EndResource();
        if (hdrDone) padBytes(res.size, 0);
      }
      return;
    case TKfont:
      typeOrdinal = kRtFont;
      nexttok();
      if (CompileSingleLine(kMemMoveablePureDiscardable)) {
        StartResource();
        CompileFont();
        EndResource();
      }
      return;
    case TKaccelerators: {
      nexttok();
      res.type = IDT::Ord(kRtAccelerator);
      res.MemoryFlags = kMemMoveablePure;
      uint16_t before = res.MemoryFlags;
      CompileLoadAndMemoryOptions();
      if (res.MemoryFlags != before) warerr(38);
      StartResource();
      ResourceOutputHeader();
      CompileAccelerator();
      EndResource();
      rewriteSize();
      return;
    }
    case TKdialogex:
    case TKdialog:
      nexttok();
      res.type = IDT::Ord(kRtDialog);
      res.MemoryFlags = kMemMoveablePureDiscardable;
      CompileLoadAndMemoryOptions();
      StartResource();
      ResourceOutputHeader();
      CompileDialog(t == TKdialogex);
      EndResource();
      rewriteSize();
      padBytes(res.size, 0);
      return;
    case TKmenuex:
    case TKmenu:
      nexttok();
      res.type = IDT::Ord(kRtMenu);
      res.MemoryFlags = kMemMoveablePureDiscardable;
      CompileLoadAndMemoryOptions();
      StartResource();
      ResourceOutputHeader();
      if (t == TKmenuex) {
        out16(1);
        out16(4);
        CompileMenuEx();
      } else {
        out16(0);
        out16(0);
        CompileMenu();
      }
      EndResource();
      padBytes(res.size, 0);
      rewriteSize();
      return;
    case TKtoolbar:
      nexttok();
      res.type = IDT::Ord(kRtToolbar);
      res.MemoryFlags = kMemMoveablePureDiscardable;
      CompileLoadAndMemoryOptions();
      ResourceOutputHeader();
      CompileToolbar();
      rewriteSize();
      padBytes(res.size, 0);
      return;
    case TKversioninfo:
      nexttok();
      res.type = IDT::Ord(kRtVersion);
      res.MemoryFlags = kMemMoveablePure;
      CompileLoadAndMemoryOptions();
      StartResource();
      ResourceOutputHeader();
      CompileVersionInfo();
      EndResource();
      padBytes(res.size, 0);
      rewriteSize();
      return;
    case TKrcdata:
    case TKdlginit:
      nexttok();
      res.type = IDT::Ord(t == TKrcdata ? kRtRcData : kRtDlgInit);
      break;
    case TKlnum:
      synerr(MsgUserResourceNeedsOrdinal);
      nexttok();
      return;
    default:
      szResourceType = lastmacro;
      CompileMultiTokenExpression();
      CompileLNumToNum();
      if (mtok.val == TKnum) {
        typeOrdinal = static_cast<uint16_t>(mtok.num);
        res.type = IDT::Ord(typeOrdinal);
      } else {
        res.type = IDT::Text(mtok.ident);
      }
      break;
  }
  res.MemoryFlags = kMemMoveablePure;
  CompileLoadAndMemoryOptions();
  StartResource();
  CompileUserDefined();
  if (hdrDone) {
    EndResource();
    padBytes(res.size, 0);
    rewriteSize();
  }
}

// ---------------------------------------------------------------- user-defined and raw data

void Kiln::CompileUserDefined() {
  while (CompileCommonAttr(false)) {
  }
  if (atBeginKw()) {
    nexttok();
    CompileRawData();
    return;
  }
  if (res.type.isOrd && res.type.ord == 10 && !toolBuild) warerr(21);
  if (!CompileFilename()) return;
  ResourceOutputHeader();
  // A fatal error while the header went out ends the run and closes the data file with it.
  if (!ifh) return;
  char buf[4096];
  size_t r;
  while ((r = fread(buf, 1, sizeof buf, ifh)) > 0) out(buf, static_cast<uint32_t>(r));
  closeIfh();
}

void Kiln::CompileRawData() {
  ResourceOutputHeader();
  CompileRawDataItems();
}

// The items of a BEGIN ... END block of raw data, BEGIN already read; ends after the END.
void Kiln::CompileRawDataItems() {
  static const int outOfContext[] = {
      TKaccelerators, TKalt, TKascii, TKbegin, TKbitmap, TKcaption, TKcheckbox, TKchecked, TKclass, TKcombobox,
      TKcontrol, TKctext, TKcursor, TKdefpushbutton, TKdialog, TKdiscardable, TKedittext, TKfileflags,
      TKfileflagsmask, TKfileos, TKfilesubtype, TKfiletype, TKfileversion, TKfixed, TKfont, TKgrayed, TKgroupbox,
      TKhelp, TKicon, TKinactive, TKlistbox, TKloadoncall, TKltext, TKmenu, TKmenubarbreak, TKmenubreak,
      TKmenuitem, TKmoveable, TKnoinvert, TKownerdraw, TKpopup, TKpreload, TKproductversion, TKpure,
      TKpushbutton, TKradiobutton, TKrcdata, TKrtext, TKscrollbar, TKseparator, TKshift, TKstringtable, TKstyle,
      TKversioninfo, TKvirtkey, TKlcur};
  int commas = 0;
  while (!atEndKw()) {
    if (tok.val == TKeof) {
      synerr(MsgPrematureEnd);
      return;
    }
    if (tok.val == TKstring) {
      outString(tok.str, static_cast<uint32_t>(tok.str.size()), false);
      nexttok();
      CompileCommaWarning(commas);
      commas = 0;
      continue;
    }
    if (tok.val == TKcomma) {
      commas++;
      nexttok();
      continue;
    }
    bool kw = false;
    for (int k : outOfContext)
      if (tok.val == k) kw = true;
    if (kw) {
      synerr(MsgKeywordOutContext);
      nexttok();
      continue;
    }
    int32_t v;
    if (numExpr(v)) {
      if (mtok.val == TKnum) out16(static_cast<uint16_t>(v));
      else out32(static_cast<uint32_t>(v));
      CompileCommaWarning(commas);
      commas = 0;
    } else {
      synerr(MsgExpectedData);
      nexttok();
    }
  }
  LastToken(tok);
  nexttok();
}

// The numbers after a statement's fixed part, each after its comma, up to the line end (or until
// `stop` answers true): `field` reads each with the count of commas before it. Anything else is
// error 189 and is passed over. False when an error was reported.
bool Kiln::ReadNumberList(const std::function<void(int commas)>& field, const std::function<bool()>& stop) {
  int commas = 0;
  bool afterComma = false, ok = true;
  for (;;) {
    if (tok.val == TKeol) break;
    if (stop()) break;
    if (tok.val == TKeof) {
      err_fatal(MsgUnexpectedEndFile);
      return false;
    }
    if (tok.val == TKcomma) {
      commas++;
      afterComma = true;
      nexttok();
      continue;
    }
    if ((tok.val == TKnum || tok.val == TKlnum) && afterComma) {
      field(commas);
      afterComma = false;
      continue;
    }
    synerr(MsgInvalidNumericExpression);
    nexttok();
    afterComma = false;
    ok = false;
  }
  return ok;
}

}  // namespace kiln

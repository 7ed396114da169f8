// The statement loop, the attributes every resource shares, user-defined and raw-data resources,
// names, types and file names.
#include <cstring>

#include "kiln.h"

namespace kiln {

namespace {
// The cast to unsigned char matters: toupper has undefined behaviour for a negative char, which
// bytes above 127 are where char is signed.
std::string upperStr(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}
// Gives the extension in upper case with its dot, so "res\app.ico" gives ".ICO". A dot counts only
// after the last slash or colon: "v1.2\app" has no extension and gives "".
std::string extOfName(const std::string& name) {
  size_t slash = name.find_last_of("\\/:");
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return upperStr(name.substr(dot));
}
}  // namespace

// Success is read from the token kind left in mtok, not from the value, so 0 is an ordinary
// result. v is assigned even on failure, which callers that carry on after the error depend on.
bool Statements::numExpr(int32_t& v) {
  in_.optionalexpression = true;
  v = in_.expression();
  return lex_.mtok.val == TKnum || lex_.mtok.val == TKlnum;
}

// Changes only the token kind; the number in mtok.num keeps its full value, and callers that need
// 16 bits narrow it themselves.
void Statements::CompileLNumToNum() {
  if (lex_.mtok.val == TKlnum) {
    run_.warerr(WarLongForInteger);
    lex_.mtok.val = TKnum;
  }
}

// One comma is the normal separator and none is accepted silently; the warning starts at the
// second in a row.
void Statements::CompileCommaWarning(int n) {
  if (n >= 2) run_.warerr(WarExtraneousComma);
}

// Returns how many commas were passed, so a caller can tell none from some. For ",," it returns 2
// after a single warning.
int Statements::CompileCommaStrip() {
  int n = 0;
  while (lex_.tok.val == TKcomma) {
    n++;
    lex_.nexttok();
  }
  CompileCommaWarning(n);
  return n;
}

// Reads past the BEGIN only when it is there. After the error the current token is left in place
// for the caller.
bool Statements::CompileBegin() {
  if (atBeginKw()) {
    lex_.nexttok();
    return true;
  }
  run_.synerr(MsgExpectedBegin);
  return false;
}

// ---------------------------------------------------------------- names

int Statements::CompileMultiTokenExpression() {
  // Leaves the name or type in mtok and moves tok on. A quoted string is text even if it holds
  // digits, so "12" in quotes is a text name while a bare 12 stays a number. Quoted text is cut to
  // 255 characters.
  if (lex_.tok.val == TKstring) {
    lex_.mtok.val = TKident;
    lex_.mtok.ident = lex_.tok.str.substr(0, 255);
  } else if ((lex_.tok.val == TKnum || lex_.tok.val == TKlnum) && Lexer::standaloneNext(in_.xc)) {
    lex_.mtok.val = lex_.tok.val;
    lex_.mtok.num = lex_.tok.num;
  } else {
    std::string text = lex_.glue();
    lex_.mtok.val = TKident;
    lex_.mtok.ident = text.empty() ? "NONAME" : text;
  }
  lex_.nexttok();
  return lex_.mtok.val;
}

// Reads the file name and opens the file. wr_.res.type must be set beforehand, because the
// extension check depends on it. On success ifh holds the open file, which closeIfh must release,
// except for ENUMERATE, where only importFileName is set.
bool Statements::CompileFilename() {
  if (lex_.tok.val == TKeof) {
    run_.synerr(MsgFileNameExpected);
    return false;
  }
  // Has to come before tok is overwritten with TKeol further down, while it still describes the
  // file name.
  wr_.LastToken(lex_.tok);
  std::string name;
  if (lex_.tok.val == TKstring) {
    // File names keep their whole length.
    name = lex_.tok.str;
  } else if ((lex_.tok.val == TKnum || lex_.tok.val == TKlnum) && Lexer::standaloneNext(in_.xc)) {
    name = std::to_string(lex_.tok.num);
  } else {
    name = lex_.glue();
    if (name.empty()) name = "NOFILE";
    // Folds each pair of backslashes in an unquoted name into one, so res\\app.ico becomes
    // res\app.ico. The quoted branch takes its string as the lexer delivered it.
    std::string r;
    for (size_t i = 0; i < name.size(); i++) {
      r += name[i];
      if (name[i] == '\\' && i + 1 < name.size() && name[i + 1] == '\\') i++;
    }
    name = r;
  }
  // Marks the name as used up without reading on. The TKeol case in CompileResource then fetches
  // the next real token.
  lex_.tok.val = TKeol;
  std::string ext = extOfName(name);
  // Only types given by number are checked, and a wrong extension is just a warning: the file is
  // still opened.
  if (wr_.res.type.isOrd) {
    switch (wr_.res.type.ord) {
      case kRtCursor: if (ext != ".CUR") run_.warerr(WarCursorsExpectCurFileExtension); break;
      case kRtIcon: if (ext != ".ICO") run_.warerr(WarIconsExpectIcoFileExtension); break;
      case kRtFont: if (ext != ".FNT") run_.warerr(WarFontsExpectFntFileExtension); break;
      case kRtBitmap: if (ext != ".BMP" && ext != ".DIB" && ext != ".DDB") run_.warerr(WarBitmapsExpectBmpDibDdb); break;
      case kRtEnumerate: if (ext != ".H" && ext != ".HPP") run_.warerr(WarEnumFileExtension); break;
      default: break;
    }
    // ENUMERATE leaves here with the name alone; the file is neither searched for nor opened, and
    // ifh is not touched.
    if (wr_.res.type.ord == kRtEnumerate) {
      importFileName = name;
      return true;
    }
  }
  importFileName = name;
  // The tool build looks resource files up as included files are looked up.
  std::string opened = run_.toolBuild ? in_.file_qualify(name, '"', in_.blFile) : name;
  FILE* f = pf_fopen(opened.c_str(), "rb");
  // A leading slash or a colon in second place counts as absolute, so "c:app.ico" does too. Such a
  // name gets the one attempt above and is not tried in the include directories.
  bool absolute = (!name.empty() && (name[0] == '\\' || name[0] == '/')) || (name.size() > 1 && name[1] == ':');
  if (!f && !absolute) {
    // Directories are tried in list order and the first that has the file wins. A separator is
    // added only where the directory lacks one, and an empty entry leaves the name as it is.
    for (const std::string& d : run_.pathinc) {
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
    run_.synerr(MsgUnableOpenInputFile, name.c_str());
    return false;
  }
  ifh = f;
  if (run_.toolBuild) {
    ifhName = opened;
    run_.reportFile(opened, in_.IncludeLevel);
  }
  char full[4096];
  // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small. Both
  // cases fall back to the name the file was opened by.
  DWORD n = GetFullPathNameA(opened.c_str(), sizeof full, full, nullptr);
  wr_.referencedFile = (n > 0 && n < sizeof full) ? std::string(full, n) : opened;
  return true;
}

// Clearing ifh makes a second call do nothing. The -1 report is the counterpart of the one
// CompileFilename makes with the include level when it opens the file.
void Statements::closeIfh(bool report) {
  if (ifh) {
    fclose(ifh);
    ifh = nullptr;
    if (report && run_.toolBuild) run_.reportFile(ifhName, -1);
  }
}

// ---------------------------------------------------------------- common attributes

void Statements::CompileLanguage(bool local) {
  // The 16-bit warning does not end the statement: the numbers are still parsed and stored.
  if (!run_.switch_32) run_.warerr(WarLanguageIgnored16Bit);
  int32_t prim, sub;
  if (!numExpr(prim)) {
    run_.synerr(MsgIntegerConstantExpected);
    return;
  }
  CompileLNumToNum();
  while (lex_.tok.val == TKcomma) lex_.nexttok();
  if (!numExpr(sub)) {
    run_.synerr(MsgIntegerConstantExpected);
    return;
  }
  CompileLNumToNum();
  // The primary language sits in the low 10 bits with the sublanguage above it: LANGUAGE 9, 1
  // gives (1 << 10) | 9 = 0x0409.
  wr_.res.LanguageId = static_cast<uint16_t>((static_cast<uint32_t>(sub) << 10) | static_cast<uint32_t>(prim));
  // A statement of its own also updates the run's current language, while one inside a resource
  // changes that resource alone. VERSION and CHARACTERISTICS make the same distinction.
  if (!local) run_.currentLanguageId = wr_.res.LanguageId;
}

// Unlike CompileLanguage, this goes on after a missing number: the error is reported, and the
// value numExpr left in v is stored all the same.
void Statements::CompileVersion(bool local) {
  if (!run_.switch_32) run_.warerr(WarVersionIgnored16Bit);
  int32_t v;
  if (!numExpr(v)) run_.synerr(MsgIntegerConstantExpected);
  wr_.res.version = static_cast<uint32_t>(v);
  if (!local) run_.currentVersion = wr_.res.version;
}

void Statements::CompileCharacteristics(bool local) {
  if (!run_.switch_32) run_.warerr(WarCharacteristicsIgnored16Bit);
  int32_t v;
  if (!numExpr(v)) run_.synerr(MsgIntegerConstantExpected);
  wr_.res.Characteristics = static_cast<uint32_t>(v);
  if (!local) run_.currentCharacteristics = wr_.res.Characteristics;
}

// LANGUAGE, VERSION or CHARACTERISTICS inside a statement; with rewriteHeader the value also goes
// into the header already written. Answers false when the token is none of them.
bool Statements::CompileCommonAttr(bool rewriteHeader) {
  // The keyword is kept in t because parsing its value replaces the current token, and t is needed
  // again to choose the header field.
  int t = lex_.tok.val;
  if (t != TKlanguage && t != TKversion && t != TKcharacteristics) return false;
  lex_.nexttok();
  if (t == TKlanguage) CompileLanguage(true);
  else if (t == TKversion) CompileVersion(true);
  else CompileCharacteristics(true);
  if (rewriteHeader && wr_.hdrDone) wr_.rewriteLangVerChar(t == TKlanguage ? 0 : (t == TKversion ? 1 : 2));
  return true;
}

// Edits the flags the caller has already put in MemoryFlags, so those defaults must be set first.
// Options apply in written order and the last one wins: 0x1030 followed by FIXED becomes 0x1020.
// The counters serve only the warnings.
void Statements::CompileLoadAndMemoryOptions() {
  int load = 0, fixed = 0, moveable = 0, pure = 0, discardable = 0, memory = 0;
  for (;;) {
    switch (lex_.tok.val) {
      // LOADONCALL and PRELOAD share one counter, so writing both warns just as repeating one
      // does.
      case TKloadoncall: wr_.res.MemoryFlags &= ~kMemPreload; load++; break;
      case TKpreload: wr_.res.MemoryFlags |= kMemPreload; load++; break;
      case TKfixed: wr_.res.MemoryFlags &= ~kMemMoveable; fixed++; break;
      // IMPURE also resets the count of PURE, so PURE IMPURE PURE does not warn of a repeat.
      case TKimpure: wr_.res.MemoryFlags &= ~kMemPure; pure = 0; break;
      case TKmoveable: wr_.res.MemoryFlags |= kMemMoveable; moveable++; memory++; break;
      case TKpure: wr_.res.MemoryFlags |= kMemPure; pure++; memory++; break;
      case TKdiscardable: wr_.res.MemoryFlags |= kMemDiscardable; discardable++; memory++; break;
      default: goto done;
    }
    lex_.nexttok();
  }
// At most one warning comes out, the first that applies in this order. FIXED conflicts with
// MOVEABLE, PURE or DISCARDABLE, whichever came first.
done:
  if (load > 1) run_.warerr(WarMoreThanOneLoadOption);
  else if (memory && fixed) run_.warerr(WarConflictingMemoryOptions);
  else if (moveable > 1) run_.warerr(WarSpecifiedMoveableMoreThanOnce);
  else if (discardable > 1) run_.warerr(WarSpecifiedDiscardableMoreThanOnce);
  else if (fixed > 1) run_.warerr(WarSpecifiedFixedMoreThanOnce);
  else if (pure > 1) run_.warerr(WarSpecifiedPureMoreThanOnce);
}

// The caller sets typeOrdinal first. Type and flags are stored before parsing because the options
// modify the flags and CompileFilename checks the extension against the type. A result of 1 means
// ifh is open.
int Statements::CompileSingleLine(uint16_t flags) {
  wr_.res.type = IDT::Ord(typeOrdinal);
  wr_.res.MemoryFlags = flags;
  CompileLoadAndMemoryOptions();
  return CompileFilename() ? 1 : 0;
}

// ---------------------------------------------------------------- the loop

void Statements::CompileResource() {
  // A 32-bit .RES file begins with an empty resource entry, written here with language 0 before
  // any statement is read.
  if (run_.switch_32) {
    wr_.InitializeResHeader();
    wr_.res.LanguageId = 0;
    wr_.ResourceOutputHeader();
  }
  while (lex_.tok.val != TKeof) {
    // Each pass starts from a fresh header, so attributes of the previous resource do not carry
    // over through wr_.res. Every case must also move past its token, or the loop would not end.
    wr_.InitializeResHeader();
    switch (lex_.tok.val) {
      case TKeol:
        lex_.nexttok();
        break;
      case TKlanguage:
        lex_.nexttok();
        CompileLanguage(false);
        break;
      case TKversion:
        lex_.nexttok();
        CompileVersion(false);
        break;
      case TKcharacteristics:
        lex_.nexttok();
        CompileCharacteristics(false);
        break;
      case TKenumerate:
        lex_.nexttok();
        CompileEnumerate(false);
        break;
      case TKenumresid:
        lex_.nexttok();
        CompileEnumerate(true);
        break;
      case TKstringtable:
      case TKerrtable: {
        bool err = lex_.tok.val == TKerrtable;
        errTableFlag = err;
        wr_.res.type = IDT::Ord(err ? kRtMessageTable : kRtString);
        wr_.res.MemoryFlags = kMemMoveablePureDiscardable;
        wr_.FirstToken(lex_.tok);
        lex_.nexttok();
        wr_.StartResource();
        wr_.MarkEndOfHeader();
        CompileLoadAndMemoryOptions();
        CompileStringTable();
        wr_.EndResource();
        wr_.LastToken(lex_.tok);
        break;
      }
      case TKguidelines:
        while (!atBeginKw() && lex_.tok.val != TKeof) lex_.nexttok();
        // This break leaves only the switch; the loop condition then sees the end of the file and
        // stops.
        if (lex_.tok.val == TKeof) break;
        lex_.nexttok();
        CompileDesignInfoBody();
        break;
      default: {
        wr_.FirstToken(lex_.tok);
        wr_.szResourceName = lex_.lastmacro;
        wr_.ClearSymbol();
        CompileMultiTokenExpression();
        CompileLNumToNum();
        if (lex_.mtok.val == TKnum || lex_.mtok.val == TKlnum) {
          // Numeric names keep their low 16 bits, and the duplicate check uses the narrowed
          // number: 65537 becomes 1 and clashes with an earlier 1.
          wr_.res.name = IDT::Ord(static_cast<uint16_t>(lex_.mtok.num));
          wr_.szResourceType = lex_.lastmacro;
          std::string text = std::to_string(static_cast<uint16_t>(lex_.mtok.num));
          // The type has not been read yet, so the same number used for an icon and a bitmap also
          // warns. The resource is compiled regardless. Text names are checked the same way, but
          // in in_.symNames.
          if (tagNames.count(text)) run_.warerr(WarAlreadyDefined, text.c_str());
          else tagNames.insert(text);
        } else {
          if (in_.symNames.count(lex_.mtok.ident)) run_.warerr(WarAlreadyDefined, lex_.mtok.ident.c_str());
          else in_.symNames.insert(lex_.mtok.ident);
          wr_.res.name = IDT::Text(lex_.mtok.ident);
        }
        CompileStatement();
        break;
      }
    }
  }
  // These come after the loop because the lists and the font directory are complete only once
  // every statement has been read.
  if (!stringTableList.empty()) wr_.outStringTableList(stringTableList, kRtString);
  if (!errTableList.empty()) wr_.outStringTableList(errTableList, kRtMessageTable);
  if (!wr_.fontDir.empty()) wr_.outFontDirectory();
}

// Skips a block whose opening BEGIN was already read. depth counts the inner blocks, so an END
// closes the skipped block only at depth 0, and that END is read too. The end of the file stops
// the skipping without an error.
void Statements::CompileDesignInfoBody() {
  int depth = 0;
  for (;;) {
    if (lex_.tok.val == TKeof) return;
    if (atBeginKw()) depth++;
    if (atEndKw()) {
      if (depth == 0) {
        lex_.nexttok();
        return;
      }
      depth--;
    }
    lex_.nexttok();
  }
}

void Statements::CompileStatement() {
  if (lex_.tok.val == TKeof) {
    run_.synerr(MsgExpectedStatement);
    return;
  }
  // A nonzero answer from the callback cancels the run with exit code 1. It is asked once per
  // named resource, before its statement is parsed.
  if (run_.yieldProc && run_.yieldProc() != 0) {
    run_.app_exit(1);
    return run_.endRun(1);
  }
  int t = lex_.tok.val;
  switch (t) {
    case TKmessagetable:
      typeOrdinal = kRtMessageTable;
      lex_.nexttok();
      // The file is opened before StartResource, so a failed open starts no resource. The other
      // file-based types below keep the same order.
      if (CompileSingleLine(kMemMoveablePure)) {
        wr_.StartResource();
        CompileMessageTable();
        wr_.EndResource();
        if (wr_.hdrDone) wr_.padBytes(wr_.res.size, 0);
      }
      return;
    case TKcursor:
    case TKicon:
      typeOrdinal = t == TKcursor ? kRtCursor : kRtIcon;
      lex_.nexttok();
      if (CompileSingleLine(kMemMoveableDiscardable)) {
        CompileIconCursor(t == TKcursor);
        if (wr_.hdrDone) wr_.padBytes(wr_.res.size, 0);
      }
      return;
    case TKbitmap:
      typeOrdinal = kRtBitmap;
      lex_.nexttok();
      if (CompileSingleLine(kMemMoveablePure)) {
        wr_.StartResource();
        CompileBitMap();
        wr_.EndResource();
        if (wr_.hdrDone) wr_.padBytes(wr_.res.size, 0);
      }
      return;
    case TKfont:
      typeOrdinal = kRtFont;
      lex_.nexttok();
      if (CompileSingleLine(kMemMoveablePureDiscardable)) {
        wr_.StartResource();
        CompileFont();
        wr_.EndResource();
      }
      return;
    case TKaccelerators: {
      lex_.nexttok();
      wr_.res.type = IDT::Ord(kRtAccelerator);
      wr_.res.MemoryFlags = kMemMoveablePure;
      // Only a real change of flags warns. MOVEABLE leaves 0x0030 as it was and is silent, while
      // DISCARDABLE makes it 0x1030 and warns.
      uint16_t before = wr_.res.MemoryFlags;
      CompileLoadAndMemoryOptions();
      if (wr_.res.MemoryFlags != before) run_.warerr(WarMemoryKeywordsForAccelerators);
      wr_.StartResource();
      // The header goes out before the body, whose length is not known yet; rewriteSize follows
      // once the body is done. The other block statements work the same way.
      wr_.ResourceOutputHeader();
      CompileAccelerator();
      wr_.EndResource();
      wr_.rewriteSize();
      return;
    }
    case TKdialogex:
    case TKdialog:
      lex_.nexttok();
      wr_.res.type = IDT::Ord(kRtDialog);
      wr_.res.MemoryFlags = kMemMoveablePureDiscardable;
      CompileLoadAndMemoryOptions();
      wr_.StartResource();
      wr_.ResourceOutputHeader();
      CompileDialog(t == TKdialogex);
      wr_.EndResource();
      wr_.rewriteSize();
      wr_.padBytes(wr_.res.size, 0);
      return;
    case TKmenuex:
    case TKmenu:
      lex_.nexttok();
      wr_.res.type = IDT::Ord(kRtMenu);
      wr_.res.MemoryFlags = kMemMoveablePureDiscardable;
      CompileLoadAndMemoryOptions();
      wr_.StartResource();
      wr_.ResourceOutputHeader();
      if (t == TKmenuex) {
        // The extended menu template starts with version 1 and the offset 4 to its first item,
        // which leaves room for a 32-bit help id. A plain menu has 0 in both words.
        wr_.out16(1);
        wr_.out16(4);
        CompileMenuEx();
      } else {
        wr_.out16(0);
        wr_.out16(0);
        CompileMenu();
      }
      wr_.EndResource();
      wr_.padBytes(wr_.res.size, 0);
      wr_.rewriteSize();
      return;
    case TKtoolbar:
      lex_.nexttok();
      wr_.res.type = IDT::Ord(kRtToolbar);
      wr_.res.MemoryFlags = kMemMoveablePureDiscardable;
      CompileLoadAndMemoryOptions();
      wr_.ResourceOutputHeader();
      CompileToolbar();
      wr_.rewriteSize();
      wr_.padBytes(wr_.res.size, 0);
      return;
    case TKversioninfo:
      lex_.nexttok();
      wr_.res.type = IDT::Ord(kRtVersion);
      wr_.res.MemoryFlags = kMemMoveablePure;
      CompileLoadAndMemoryOptions();
      wr_.StartResource();
      wr_.ResourceOutputHeader();
      CompileVersionInfo();
      wr_.EndResource();
      wr_.padBytes(wr_.res.size, 0);
      wr_.rewriteSize();
      return;
    case TKrcdata:
    case TKdlginit:
      lex_.nexttok();
      // RCDATA and DLGINIT leave the switch here to share the code after it with user-defined
      // types.
      wr_.res.type = IDT::Ord(t == TKrcdata ? kRtRcData : kRtDlgInit);
      break;
    case TKlnum:
      // A type number must fit 16 bits, so a long one is refused rather than narrowed. Parsing
      // resumes in the main loop at the token after it.
      run_.synerr(MsgUserResourceNeedsOrdinal);
      lex_.nexttok();
      return;
    default:
      wr_.szResourceType = lex_.lastmacro;
      CompileMultiTokenExpression();
      CompileLNumToNum();
      if (lex_.mtok.val == TKnum) {
        // A type written as a number is treated like its keyword from here on: type 10 is
        // kRtRcData, so it also gets the RCDATA file warning in CompileUserDefined.
        typeOrdinal = static_cast<uint16_t>(lex_.mtok.num);
        wr_.res.type = IDT::Ord(typeOrdinal);
      } else {
        wr_.res.type = IDT::Text(lex_.mtok.ident);
      }
      break;
  }
  wr_.res.MemoryFlags = kMemMoveablePure;
  CompileLoadAndMemoryOptions();
  wr_.StartResource();
  CompileUserDefined();
  // When the data file could not be opened no header was written, so there is no size to patch or
  // padding to add.
  if (wr_.hdrDone) {
    wr_.EndResource();
    wr_.padBytes(wr_.res.size, 0);
    wr_.rewriteSize();
  }
}

// ---------------------------------------------------------------- user-defined and raw data

void Statements::CompileUserDefined() {
  // The attributes are read before the header goes out, so nothing has to be rewritten and false
  // is passed.
  while (CompileCommonAttr(false)) {
  }
  if (atBeginKw()) {
    lex_.nexttok();
    wr_.ResourceOutputHeader();
    CompileRawDataItems();
    return;
  }
  if (wr_.res.type.isOrd && wr_.res.type.ord == kRtRcData && !run_.toolBuild) run_.warerr(WarRcdataFileImported);
  // Opening the file first means a missing one leaves no header without data in the output.
  if (!CompileFilename()) return;
  wr_.ResourceOutputHeader();
  // A fatal error while the header went out ends the run and closes the data file with it.
  if (!ifh) return;
  char buf[4096];
  // Copies the file unchanged in blocks of up to 4096 bytes; an empty file gives a resource with
  // no data.
  size_t r;
  while ((r = fread(buf, 1, sizeof buf, ifh)) > 0) wr_.out(buf, static_cast<uint32_t>(r));
  closeIfh();
}

// The items of a BEGIN ... END block of raw data, BEGIN already read; ends after the END.
void Statements::CompileRawDataItems() {
  // Statement keywords that are refused as data. Each is reported and skipped on its own, so the
  // items after it are still checked.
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
    if (lex_.tok.val == TKeof) {
      run_.synerr(MsgPrematureEnd);
      return;
    }
    if (lex_.tok.val == TKstring) {
      wr_.outString(lex_.tok.str, static_cast<uint32_t>(lex_.tok.str.size()), false);
      lex_.nexttok();
      // Commas are counted up to the next item and judged there: "1,,2" warns once, at the 2.
      // Items with no comma between them are accepted, and commas just before END are not judged.
      CompileCommaWarning(commas);
      commas = 0;
      continue;
    }
    if (lex_.tok.val == TKcomma) {
      commas++;
      lex_.nexttok();
      continue;
    }
    bool kw = false;
    for (int k : outOfContext)
      if (lex_.tok.val == k) kw = true;
    if (kw) {
      run_.synerr(MsgKeywordOutContext);
      lex_.nexttok();
      continue;
    }
    int32_t v;
    if (numExpr(v)) {
      // The token kind decides the width: 1, 2L writes two bytes and then four.
      if (lex_.mtok.val == TKnum) wr_.out16(static_cast<uint16_t>(v));
      else wr_.out32(static_cast<uint32_t>(v));
      CompileCommaWarning(commas);
      commas = 0;
    } else {
      run_.synerr(MsgExpectedData);
      // Steps over the token that is not data, so that the loop moves on after the error.
      lex_.nexttok();
    }
  }
  wr_.LastToken(lex_.tok);
  lex_.nexttok();
}

// The numbers after a statement's fixed part, each after its comma, up to the line end (or until
// `stop` answers true): `field` reads each with the count of commas before it. Anything else is
// error 189 and is passed over. False when an error was reported.
bool Statements::ReadNumberList(const std::function<void(int commas)>& field, const std::function<bool()>& stop) {
  // commas is never reset, so it gives the position of a field and lets fields be left out: for ",
  // 1,, 3" the callback gets 1 and then 3.
  int commas = 0;
  bool afterComma = false, ok = true;
  for (;;) {
    if (lex_.tok.val == TKeol) break;
    if (stop()) break;
    if (lex_.tok.val == TKeof) {
      run_.err_fatal(MsgUnexpectedEndFile);
      return false;
    }
    if (lex_.tok.val == TKcomma) {
      commas++;
      afterComma = true;
      lex_.nexttok();
      continue;
    }
    if ((lex_.tok.val == TKnum || lex_.tok.val == TKlnum) && afterComma) {
      // The callback must read the number itself, since the loop does not move on here. A number
      // left unread would come round again without a comma before it and be reported as an error.
      field(commas);
      afterComma = false;
      continue;
    }
    run_.synerr(MsgInvalidNumericExpression);
    lex_.nexttok();
    // After a bad token a new comma is needed before the next number is accepted.
    afterComma = false;
    ok = false;
  }
  return ok;
}

}  // namespace kiln

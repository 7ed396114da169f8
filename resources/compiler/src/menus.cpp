// MENU and MENUEX statements, accelerator tables and string tables.
#include <cstring>

#include "kiln.h"

namespace kiln {

// Compiles menus, accelerator tables and string tables from the tokens in lex_, reporting errors
// and warnings through run_. Plain menus and accelerator tables go out through wr_ while they are
// parsed. An entry is known to be the last only when the end keyword follows, so its flags are
// patched with 0x80 afterwards. The extended menu form instead collects its items in exItems and
// writes them once the whole tree has been parsed. Strings are not written here: they are gathered
// into blocks of 16 in a list.
void Statements::CompileMenuOptionList(uint16_t& flags) {
  int commas = 0;
  int nOwner = 0, nBitmap = 0, nChecked = 0, nGrayed = 0, nInactive = 0, nBar = 0, nBreak = 0;
  bool help = false, any = false;
  for (;;) {
    int t = lex_.tok.val;
    if (t == TKcomma) {
      commas++;
      lex_.nexttok();
      continue;
    }
    switch (t) {
      case TKownerdraw: flags |= 0x0100; nOwner++; break;
      case TKbitmap: flags |= 0x0004; nBitmap++; break;
      case TKchecked: flags |= 0x0008; nChecked++; break;
      // GRAYED and INACTIVE clear each other's bit, so the later one wins: "GRAYED, INACTIVE" ends
      // with 0x0002. Both counters stay set, which brings the warning below.
      case TKgrayed: flags = static_cast<uint16_t>((flags & ~0x0002) | 0x0001); nGrayed++; break;
      case TKinactive: flags = static_cast<uint16_t>((flags & ~0x0001) | 0x0002); nInactive++; break;
      case TKmenubarbreak: flags |= 0x0020; nBar++; break;
      case TKmenubreak: flags |= 0x0040; nBreak++; break;
      case TKhelp:
        if (run_.toolBuild) flags |= 0x4000;
        else help = true;
        break;
      default: goto done;
    }
    any = true;
    // Only the commas since the previous option are checked, and the count then restarts, so what
    // is left at the end belongs to the tail of the list.
    CompileCommaWarning(commas);
    commas = 0;
    lex_.nexttok();
  }
done:
  // A single comma after the last option passes silently; two or more get the warning.
  bool trailing = any && commas > 1;
  if (!(nOwner > 1 || nBitmap > 1 || nChecked > 1 || nGrayed > 1 || nInactive > 1 || nBar > 1 || nBreak > 1 || help ||
        trailing))
    return;
  if (nBar > 1) run_.warerr(WarMenubarbreakSetMoreThanOnce);
  if (nBreak > 1) run_.warerr(WarMenubreakSetMoreThanOnce);
  if (nBar && nBreak) run_.warerr(WarMenubarbreakMenubreakBothSet);
  if (help) run_.warerr(WarHelpHasNoEffect);
  if (nChecked > 1) run_.warerr(WarCheckedSetMoreThanOnce);
  if (nGrayed > 1) run_.warerr(WarGrayedSetMoreThanOnce);
  if (nInactive > 1) run_.warerr(WarInactiveSetMoreThanOnce);
  if (nBitmap > 1) run_.warerr(WarBitmapSetMoreThanOnce);
  if (nOwner > 1) run_.warerr(WarOwnerdrawSetMoreThanOnce);
  if (nGrayed && nInactive) run_.warerr(WarGrayedInactiveBothSet);
  if (trailing) run_.warerr(WarExtraneousComma);
}

// Writes flags, id and text only after everything has parsed, so a false result means no entry
// bytes went out and CompileMenuBody keeps its earlier last entry.
bool Statements::CompileMenuItem() {
  uint16_t flags = 0;
  std::string text;
  if (lex_.tok.val == TKstring) {
    text = lex_.tok.str;
    lex_.nexttok();
  } else if (lex_.tok.val == TKseparator) {
    lex_.nexttok();
    // A separator has the layout of a normal item with zero flags, zero id and empty text, so it
    // can be patched as the last entry like any other.
    wr_.out16(0);
    wr_.out16(0);
    wr_.outText("");
    return true;
  } else {
    run_.synerr(MsgExpectedStringMenuLabel);
    lex_.nexttok();
    return false;
  }
  wr_.ClearSymbol();
  CompileCommaStrip();
  // The macro name must be taken after the comma is skipped and before numExpr reads on past the
  // id.
  wr_.EdAddSymbol(lex_.lastmacro);
  int32_t v;
  if (!numExpr(v)) {
    run_.synerr(MsgExpectedIntegerMenuResult);
    lex_.nexttok();
    return false;
  }
  CompileLNumToNum();
  CompileCommaStrip();
  CompileMenuOptionList(flags);
  wr_.out16(flags);
  wr_.out16(static_cast<uint16_t>(v));
  wr_.outText(text);
  return true;
}

// Writes the popup's own flags and text, then its children straight behind them through
// CompileMenuBody. A popup has no id word. The result is true even when no body follows, because
// the header is already in the output and may need the end mark.
bool Statements::CompileMenuPopUp() {
  uint16_t flags = 0x0010;
  if (lex_.tok.val != TKstring) {
    run_.synerr(MsgExpectedStringMenuLabel);
    lex_.nexttok();
    return false;
  }
  std::string text = lex_.tok.str;
  lex_.nexttok();
  CompileMenuOptionList(flags);
  wr_.out16(flags);
  wr_.outText(text);
  if (CompileBegin()) CompileMenuBody();
  return true;
}

void Statements::CompileMenuBody() {
  // Each POPUP compiles its body here again, one level deeper.
  if (!run_.enterNesting(menuNesting, kMaxMenuNesting, MsgMenuTooDeep)) return;
  NestingExit leave{menuNesting};
  // count covers the statements seen, written only those that produced output; a menu whose items
  // were all faulty is therefore not also reported as empty.
  int count = 0;
  bool written = false;
  uint32_t lastPos = 0;
  while (!atEndKw()) {
    if (lex_.tok.val == TKeof) return;
    if (lex_.tok.val == TKmenuitem || lex_.tok.val == TKpopup) {
      bool popup = lex_.tok.val == TKpopup;
      count++;
      // Taken before compiling, since a popup's children move outPos far past its own entry. Both
      // kinds of entry start with their flags word, so this is where the end mark goes.
      uint32_t pos = wr_.outPos;
      lex_.nexttok();
      if (popup ? CompileMenuPopUp() : CompileMenuItem()) {
        written = true;
        lastPos = pos;
      }
      continue;
    }
    run_.synerr(MsgExpectedMenuitemPopup);
    wr_.LastToken(lex_.tok);
    lex_.nexttok();
    return;
  }
  if (written) {
    // Reads the flags back with the low byte first and adds the end mark: a last item with CHECKED
    // goes from 0x0008 to 0x0088, a last popup from 0x0010 to 0x0090.
    uint16_t f = static_cast<uint16_t>(wr_.outbuf[lastPos] | (wr_.outbuf[lastPos + 1] << 8));
    wr_.rewrite16(lastPos, static_cast<uint16_t>(f | 0x0080));
  }
  if (!count) run_.synerr(MsgEmptyMenusNotAllowed);
  wr_.LastToken(lex_.tok);
  lex_.nexttok();
}

void Statements::CompileMenu() {
  while (!atBeginKw()) {
    if (lex_.tok.val == TKeof) break;
    if (CompileCommonAttr(true)) continue;
    run_.synerr(MsgExpectedBegin);
    lex_.nexttok();
  }
  if (CompileBegin()) CompileMenuBody();
}

// Stores one number of an extended item, where n is how many commas came before it. After the
// label, "100, 0, 8" gives id 100, type 0 and state 8. The number is read before n is examined, so
// a surplus one is consumed and dropped with a warning.
void Statements::CompileMenuExComma(size_t idx, int n) {
  if (n == 1) wr_.EdAddSymbol(lex_.lastmacro);
  int32_t v;
  if (!numExpr(v)) run_.synerr(MsgIntegerConstantExpected);
  MenuExItem& it = exItems[idx];
  switch (n) {
    case 1: it.id = static_cast<uint32_t>(v); break;
    case 2: it.type = static_cast<uint32_t>(v); break;
    case 3: it.state = static_cast<uint32_t>(v); break;
    case 4:
      // Only a popup has a help id; on a plain item a fourth number is surplus.
      if (it.popup) {
        it.helpID = static_cast<uint32_t>(v);
        break;
      }
      [[fallthrough]];
    default:
      run_.warerr(WarExtraneousComma);
  }
}

// Takes an index and not a reference, because compiling a popup's body appends to exItems and may
// move its storage.
void Statements::CompileMenuExItem(size_t idx) {
  bool old = lex_.eol_is_token;
  // The numbers after the label are optional, so the end of the line has to show up as a token to
  // end the list.
  lex_.eol_is_token = true;
  if (lex_.tok.val == TKstring) {
    exItems[idx].text = lex_.tok.str;
    lex_.nexttok();
  } else {
    run_.synerr(MsgExpectedStringMenuLabel);
    lex_.nexttok();
    lex_.eol_is_token = old;
    if (lex_.tok.val == TKeol) lex_.nexttok();
    return;
  }
  bool popup = exItems[idx].popup;
  ReadNumberList([&](int commas) { CompileMenuExComma(idx, commas); }, [&] { return popup && atBeginKw(); });
  // The old mode is restored before the line end is skipped, so that the token fetched next is
  // already read under it.
  lex_.eol_is_token = old;
  if (lex_.tok.val == TKeol) lex_.nexttok();
  if (popup && CompileBegin()) CompileMenuExBody();
}

// Appends each item before compiling it, so exItems holds a popup directly followed by its
// children, which is the order CompileMenuEx writes.
void Statements::CompileMenuExBody() {
  if (!run_.enterNesting(menuNesting, kMaxMenuNesting, MsgMenuTooDeep)) return;
  NestingExit leave{menuNesting};
  // Index of this level's latest item. The back of exItems would not do: with a popup at 0 and its
  // children at 1 and 2, the outer level must mark 0 (giving 0x81) and the inner one 2 (giving
  // 0x80).
  size_t last = SIZE_MAX;
  while (!atEndKw()) {
    if (lex_.tok.val == TKeof) return;
    if (lex_.tok.val == TKmenuitem || lex_.tok.val == TKpopup) {
      MenuExItem it;
      it.popup = lex_.tok.val == TKpopup;
      it.resinfo = it.popup ? 1 : 0;
      exItems.push_back(it);
      last = exItems.size() - 1;
      lex_.nexttok();
      CompileMenuExItem(last);
      continue;
    }
    run_.synerr(MsgExpectedMenuitemPopup);
    return;
  }
  if (last == SIZE_MAX) run_.synerr(MsgEmptyMenusNotAllowed);
  else exItems[last].resinfo |= 0x80;
  wr_.LastToken(lex_.tok);
  lex_.nexttok();
}

// Reads an optional help id from the statement's line, parses the body, and then writes the help
// id followed by the collected items. If several numbers are given, the last one is kept.
void Statements::CompileMenuEx() {
  exItems.clear();
  uint32_t helpID = 0;
  bool old = lex_.eol_is_token;
  lex_.eol_is_token = true;
  while (lex_.tok.val != TKeol && !atBeginKw()) {
    if (lex_.tok.val == TKeof) break;
    if (lex_.tok.val == TKnum || lex_.tok.val == TKlnum) {
      int32_t v;
      if (numExpr(v)) helpID = static_cast<uint32_t>(v);
      else run_.synerr(MsgIntegerConstantExpected);
      continue;
    }
    if (lex_.tok.val == TKcomma) run_.synerr(MsgTooManyArguments);
    else run_.synerr(MsgIntegerConstantExpected);
    lex_.nexttok();
  }
  lex_.eol_is_token = old;
  if (lex_.tok.val == TKeol) lex_.nexttok();
  if (CompileBegin()) CompileMenuExBody();
  wr_.out32(helpID);
  for (const MenuExItem& it : exItems) {
    wr_.out32(it.type);
    wr_.out32(it.state);
    // The 16-bit form keeps only the low word of the id, so 0x12345 becomes 0x2345. The resinfo
    // values used here, 0, 1, 0x80 and 0x81, fit its single byte.
    if (run_.switch_32) wr_.out32(it.id);
    else wr_.out16(static_cast<uint16_t>(it.id));
    if (run_.switch_32) wr_.out16(it.resinfo);
    else wr_.out8(static_cast<uint8_t>(it.resinfo));
    wr_.outText(it.text);
    // The text has a variable length, so padding follows it before the popup's help id or the next
    // item.
    if (run_.switch_32) wr_.res.size += wr_.padBytes(wr_.res.size, 0);
    if (it.popup) wr_.out32(it.helpID);
  }
  exItems.clear();
}

// ---------------------------------------------------------------- accelerators

void Statements::CompileAccelerator() {
  while (!atBeginKw()) {
    if (lex_.tok.val == TKeof) return;
    if (CompileCommonAttr(true)) continue;
    run_.synerr(MsgExpectedBegin);
    lex_.nexttok();
  }
  if (CompileBegin()) CompileAcceleratorsBody();
}

// Each entry is a key (string or number), an id and a list of modifiers. Errors in the key string
// or a missing key type are reported, but the entry is still written.
void Statements::CompileAcceleratorsBody() {
  bool written = false;
  uint32_t lastPos = 0;
  uint16_t lastFlags = 0;
  while (!atEndKw()) {
    if (lex_.tok.val == TKeof) return;
    uint16_t flags = 0, key = 0, id = 0;
    bool typeRequired = false, virtkeyError = false;
    if (lex_.tok.val == TKstring) {
      // This length is one more than the number of characters: 2 stands for "A" and 3 for "^A".
      int len = lex_.tok.lenstr();
      int control = 0;
      std::string s = lex_.tok.str;
      if (len > 3) {
        run_.synerr(MsgAcceleratorSingleCharacter);
      } else if (len == 3) {
        if (s[0] == '^') {
          if (!isalpha(static_cast<unsigned char>(s[1]))) run_.synerr(MsgAcceleratorNotLetter);
          s[1] = static_cast<char>(toupper(static_cast<unsigned char>(s[1])));
          control = 1;
        } else {
          run_.synerr(MsgAcceleratorSingleCharacter);
        }
      }
      // Pads with zeros so that s[control] can be read even for an empty string, whose key becomes
      // 0.
      s.resize(4, '\0');
      // For "^c" the letter was raised to 'C', so the key is 67 - 64 = 3. Without the caret the
      // character is its own key, sign-extended: 0xE9 becomes 0xFFE9.
      key = static_cast<uint16_t>(static_cast<signed char>(s[control]) - 64 * control);
      virtkeyError = !(len == 2 && isalnum(static_cast<unsigned char>(s[0])));
      lex_.nexttok();
    } else {
      int32_t v;
      if (!numExpr(v)) {
        run_.synerr(MsgExpectedIntegerOrString);
        lex_.nexttok();
        continue;
      }
      CompileLNumToNum();
      key = static_cast<uint16_t>(v);
      // A number alone does not tell a character code from a virtual key, so VIRTKEY or ASCII must
      // follow. ASCII sets no flag bit and is only counted.
      typeRequired = true;
    }
    wr_.ClearSymbol();
    CompileCommaStrip();
    wr_.EdAddSymbol(lex_.lastmacro);
    int32_t v;
    if (!numExpr(v)) {
      run_.synerr(MsgAcceleratorIdValueExpected);
      continue;
    }
    CompileLNumToNum();
    id = static_cast<uint16_t>(v);
    CompileCommaStrip();
    int nVirt = 0, nAscii = 0, nAlt = 0, nShift = 0, nControl = 0, nNoinvert = 0;
    for (;;) {
      int t = lex_.tok.val;
      if (t == TKvirtkey) flags |= 0x01, nVirt++;
      else if (t == TKascii) nAscii++;
      else if (t == TKalt) flags |= 0x10, nAlt++;
      else if (t == TKshift) flags |= 0x04, nShift++;
      else if (t == TKcontrol) flags |= 0x08, nControl++;
      else if (t == TKnoinvert) flags |= 0x02, nNoinvert++;
      else break;
      lex_.nexttok();
      CompileCommaStrip();
    }
    if (typeRequired && !nVirt && !nAscii) run_.synerr(MsgAcceleratorTypeRequired);
    if (nVirt && virtkeyError) run_.warerr(WarVirtkeyWithAscii);
    if (nVirt > 1) run_.warerr(WarVirtkeyTwice);
    if (nAscii > 1) run_.warerr(WarAsciiTwice);
    if (nAlt > 1) run_.warerr(WarAltTwice);
    if (nShift > 1) run_.warerr(WarShiftTwice);
    if (nControl > 1) run_.warerr(WarControlTwice);
    if (nNoinvert > 1) run_.warerr(WarNoinvertTwice);
    // Remembers where the entry starts and what its flags are, so the end mark can be added later
    // without reading the output back.
    lastPos = wr_.outPos;
    lastFlags = flags;
    written = true;
    if (run_.switch_32) {
      wr_.out16(flags);
      wr_.out16(key);
      wr_.out16(id);
      // Fills the 32-bit entry up to 8 bytes; the 16-bit entry takes 5, with a single byte of
      // flags.
      wr_.out16(0);
    } else {
      wr_.out8(static_cast<uint8_t>(flags));
      wr_.out16(key);
      wr_.out16(id);
    }
  }
  wr_.LastToken(lex_.tok);
  lex_.nexttok();
  if (written) {
    if (run_.switch_32) {
      wr_.rewrite16(lastPos, static_cast<uint16_t>(lastFlags | 0x80));
    } else {
      uint8_t b = static_cast<uint8_t>(lastFlags | 0x80);
      wr_.rewrite(lastPos, &b, 1);
    }
  }
}

// ---------------------------------------------------------------- string tables

void Statements::CompileStringTable() {
  while (!atBeginKw()) {
    if (lex_.tok.val == TKeof) return;
    if (CompileCommonAttr(false)) continue;
    run_.synerr(MsgExpectedBegin);
    lex_.nexttok();
  }
  if (CompileBegin()) CompileStringTableBody();
}

void Statements::CompileStringTableBody() {
  while (!atEndKw()) {
    if (lex_.tok.val == TKeof) return;
    StringEntry e;
    // Saved before numExpr moves on, then handed to AddStringEntry through curStringToken once the
    // text has been accepted.
    std::string stringToken = lex_.lastmacro;
    int32_t v;
    int errorsBefore = run_.errcnt;
    if (numExpr(v)) {
      CompileLNumToNum();
      // A bad word after an entry's string was reported as a bad number; when no string follows
      // it, the next entry starts here instead of being read as this one's string.
      if (run_.errcnt > errorsBefore && lex_.tok.val != TKstring && lex_.tok.val != TKcomma) continue;
      e.id = static_cast<uint16_t>(v);
    } else {
      run_.synerr(MsgIntegerConstantExpected);
      lex_.nexttok();
      if (lex_.tok.val != TKident) run_.err_fatal(MsgStringIdExpected);
      e.id = 0;
    }
    CompileCommaStrip();
    if (lex_.tok.val == TKstring) {
      std::string text = lex_.tok.str;
      if (text.size() > 255) {
        run_.warerr(WarStringTooLong);
        text.resize(255);
      }
      e.text = text;
      lex_.nexttok();
      curStringToken = stringToken;
      AddStringEntry(e);
      CompileCommaStrip();
    } else {
      run_.synerr(MsgStringConstantExpected);
      lex_.nexttok();
    }
  }
  wr_.LastToken(lex_.tok);
  lex_.nexttok();
}

// Files a string under block (id >> 4) + 1 and slot id & 15: id 35 goes to block 3, slot 3, and id
// 0 to block 1, slot 0. The block is created on first use.
void Statements::AddStringEntry(const StringEntry& e) {
  auto& list = errTableFlag ? errTableList : stringTableList;
  uint16_t blockId = static_cast<uint16_t>(((e.id & 0xFFF0) >> 4) + 1);
  int slot = e.id & 15;
  // A block is one resource: its number and its language identify it, so that tables of several
  // languages that use the same string numbers keep every language.
  StringBlock* b = nullptr;
  for (auto& p : list)
    if (p->id == blockId && p->LanguageId == wr_.res.LanguageId) b = p.get();
  if (!b) {
    list.push_back(std::make_unique<StringBlock>());
    b = list.back().get();
    b->id = blockId;
    b->LanguageId = wr_.res.LanguageId;
  }
  // Set again for every string, so a block shared by several tables ends up with the attributes in
  // force at its latest entry.
  b->memoryFlags = wr_.res.MemoryFlags;
  b->version = wr_.res.version;
  b->characteristics = wr_.res.Characteristics;
  // A duplicate id replaces the earlier text but leaves count alone, so count stays the number of
  // filled slots.
  if (b->list[slot]) {
    run_.warerr(WarDuplicateStringId);
  } else {
    b->count++;
  }
  b->list[slot] = std::make_unique<StringEntry>(e);
  b->name[slot] = run_.toolBuild ? std::string() : curStringToken;
}

}  // namespace kiln

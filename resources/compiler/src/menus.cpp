// MENU and MENUEX statements, accelerator tables and string tables.
#include <cstring>

#include "kiln.h"

namespace kiln {

void Kiln::CompileMenuOptionList(uint16_t& flags) {
  int commas = 0;
  int nOwner = 0, nBitmap = 0, nChecked = 0, nGrayed = 0, nInactive = 0, nBar = 0, nBreak = 0;
  bool help = false, any = false;
  for (;;) {
    int t = tok.val;
    if (t == TKcomma) {
      commas++;
      nexttok();
      continue;
    }
    switch (t) {
      case TKownerdraw: flags |= 0x0100; nOwner++; break;
      case TKbitmap: flags |= 0x0004; nBitmap++; break;
      case TKchecked: flags |= 0x0008; nChecked++; break;
      case TKgrayed: flags = static_cast<uint16_t>((flags & ~0x0002) | 0x0001); nGrayed++; break;
      case TKinactive: flags = static_cast<uint16_t>((flags & ~0x0001) | 0x0002); nInactive++; break;
      case TKmenubarbreak: flags |= 0x0020; nBar++; break;
      case TKmenubreak: flags |= 0x0040; nBreak++; break;
      case TKhelp:
        if (toolBuild) flags |= 0x4000;
        else help = true;
        break;
      default: goto done;
    }
    any = true;
    CompileCommaWarning(commas);
    commas = 0;
    nexttok();
  }
done:
  bool trailing = any && commas > 1;
  if (!(nOwner > 1 || nBitmap > 1 || nChecked > 1 || nGrayed > 1 || nInactive > 1 || nBar > 1 || nBreak > 1 || help ||
        trailing))
    return;
  if (nBar > 1) warerr(2);
  if (nBreak > 1) warerr(3);
  if (nBar && nBreak) warerr(4);
  if (help) warerr(5);
  if (nChecked > 1) warerr(6);
  if (nGrayed > 1) warerr(7);
  if (nInactive > 1) warerr(8);
  if (nBitmap > 1) warerr(9);
  if (nOwner > 1) warerr(10);
  if (nGrayed && nInactive) warerr(11);
  if (trailing) warerr(1);
}

bool Kiln::CompileMenuItem() {
  uint16_t flags = 0;
  std::string text;
  if (tok.val == TKstring) {
    text = tok.str;
    nexttok();
  } else if (tok.val == TKseparator) {
    nexttok();
    out16(0);
    out16(0);
    outText("");
    return true;
  } else {
    synerr(MsgExpectedStringMenuLabel);
    nexttok();
    return false;
  }
  ClearSymbol();
  CompileCommaStrip();
  EdAddSymbol(lastmacro);
  int32_t v;
  if (!numExpr(v)) {
    synerr(MsgExpectedIntegerMenuResult);
    nexttok();
    return false;
  }
  CompileLNumToNum();
  CompileCommaStrip();
  CompileMenuOptionList(flags);
  out16(flags);
  out16(static_cast<uint16_t>(v));
  outText(text);
  return true;
}

bool Kiln::CompileMenuPopUp() {
  uint16_t flags = 0x0010;
  if (tok.val != TKstring) {
    synerr(MsgExpectedStringMenuLabel);
    nexttok();
    return false;
  }
  std::string text = tok.str;
  nexttok();
  CompileMenuOptionList(flags);
  out16(flags);
  outText(text);
  if (CompileBegin()) CompileMenuBody();
  return true;
}

void Kiln::CompileMenuBody() {
  // Each POPUP compiles its body here again, one level deeper.
  if (!enterNesting(menuNesting, kMaxMenuNesting, MsgMenuTooDeep)) return;
  NestingExit leave{menuNesting};
  int count = 0;
  bool written = false;
  uint32_t lastPos = 0;
  while (!atEndKw()) {
    if (tok.val == TKeof) return;
    if (tok.val == TKmenuitem || tok.val == TKpopup) {
      bool popup = tok.val == TKpopup;
      count++;
      uint32_t pos = outPos;
      nexttok();
      if (popup ? CompileMenuPopUp() : CompileMenuItem()) {
        written = true;
        lastPos = pos;
      }
      continue;
    }
    synerr(MsgExpectedMenuitemPopup);
    LastToken(tok);
    nexttok();
    return;
  }
  if (written) {
    uint16_t f = static_cast<uint16_t>(outbuf[lastPos] | (outbuf[lastPos + 1] << 8));
    rewrite16(lastPos, static_cast<uint16_t>(f | 0x0080));
  }
  if (!count) synerr(MsgEmptyMenusNotAllowed);
  LastToken(tok);
  nexttok();
}

void Kiln::CompileMenu() {
  while (!atBeginKw()) {
    if (tok.val == TKeof) break;
    if (CompileCommonAttr(true)) continue;
    synerr(MsgExpectedBegin);
    nexttok();
  }
  if (CompileBegin()) CompileMenuBody();
}

void Kiln::CompileMenuExComma(size_t idx, int n) {
  if (n == 1) EdAddSymbol(lastmacro);
  int32_t v;
  if (!numExpr(v)) synerr(MsgIntegerConstantExpected);
  MenuExItem& it = exItems[idx];
  switch (n) {
    case 1: it.id = static_cast<uint32_t>(v); break;
    case 2: it.type = static_cast<uint32_t>(v); break;
    case 3: it.state = static_cast<uint32_t>(v); break;
    case 4:
      if (it.popup) {
        it.helpID = static_cast<uint32_t>(v);
        break;
      }
      [[fallthrough]];
    default:
      warerr(1);
  }
}

void Kiln::CompileMenuExItem(size_t idx) {
  bool old = eol_is_token;
  eol_is_token = true;
  if (tok.val == TKstring) {
    exItems[idx].text = tok.str;
    nexttok();
  } else {
    synerr(MsgExpectedStringMenuLabel);
    nexttok();
    eol_is_token = old;
    if (tok.val == TKeol) nexttok();
    return;
  }
  bool popup = exItems[idx].popup;
  ReadNumberList([&](int commas) { CompileMenuExComma(idx, commas); }, [&] { return popup && atBeginKw(); });
  eol_is_token = old;
  if (tok.val == TKeol) nexttok();
  if (popup && CompileBegin()) CompileMenuExBody();
}

void Kiln::CompileMenuExBody() {
  if (!enterNesting(menuNesting, kMaxMenuNesting, MsgMenuTooDeep)) return;
  NestingExit leave{menuNesting};
  size_t last = SIZE_MAX;
  while (!atEndKw()) {
    if (tok.val == TKeof) return;
    if (tok.val == TKmenuitem || tok.val == TKpopup) {
      MenuExItem it;
      it.popup = tok.val == TKpopup;
      it.resinfo = it.popup ? 1 : 0;
      exItems.push_back(it);
      last = exItems.size() - 1;
      nexttok();
      CompileMenuExItem(last);
      continue;
    }
    synerr(MsgExpectedMenuitemPopup);
    return;
  }
  if (last == SIZE_MAX) synerr(MsgEmptyMenusNotAllowed);
  else exItems[last].resinfo |= 0x80;
  LastToken(tok);
  nexttok();
}

void Kiln::CompileMenuEx() {
  exItems.clear();
  uint32_t helpID = 0;
  bool old = eol_is_token;
  eol_is_token = true;
  while (tok.val != TKeol && !atBeginKw()) {
    if (tok.val == TKeof) break;
    if (tok.val == TKnum || tok.val == TKlnum) {
      int32_t v;
      if (numExpr(v)) helpID = static_cast<uint32_t>(v);
      else synerr(MsgIntegerConstantExpected);
      continue;
    }
    if (tok.val == TKcomma) synerr(MsgTooManyArguments);
    else synerr(MsgIntegerConstantExpected);
    nexttok();
  }
  eol_is_token = old;
  if (tok.val == TKeol) nexttok();
  if (CompileBegin()) CompileMenuExBody();
  out32(helpID);
  for (const MenuExItem& it : exItems) {
    out32(it.type);
    out32(it.state);
    if (switch_32) out32(it.id);
    else out16(static_cast<uint16_t>(it.id));
    if (switch_32) out16(it.resinfo);
    else out8(static_cast<uint8_t>(it.resinfo));
    outText(it.text);
    if (switch_32) res.size += padBytes(res.size, 0);
    if (it.popup) out32(it.helpID);
  }
  exItems.clear();
}

// ---------------------------------------------------------------- accelerators

void Kiln::CompileAccelerator() {
  while (!atBeginKw()) {
    if (tok.val == TKeof) return;
    if (CompileCommonAttr(true)) continue;
    synerr(MsgExpectedBegin);
    nexttok();
  }
  if (CompileBegin()) CompileAcceleratorsBody();
}

void Kiln::CompileAcceleratorsBody() {
  bool written = false;
  uint32_t lastPos = 0;
  uint16_t lastFlags = 0;
  while (!atEndKw()) {
    if (tok.val == TKeof) return;
    uint16_t flags = 0, key = 0, id = 0;
    bool typeRequired = false, virtkeyError = false;
    if (tok.val == TKstring) {
      int len = tok.lenstr();
      int control = 0;
      std::string s = tok.str;
      if (len > 3) {
        synerr(MsgAcceleratorSingleCharacter);
      } else if (len == 3) {
        if (s[0] == '^') {
          if (!isalpha(static_cast<unsigned char>(s[1]))) synerr(MsgAcceleratorNotLetter);
          s[1] = static_cast<char>(toupper(static_cast<unsigned char>(s[1])));
          control = 1;
        } else {
          synerr(MsgAcceleratorSingleCharacter);
        }
      }
      s.resize(4, '\0');
      key = static_cast<uint16_t>(static_cast<signed char>(s[control]) - 64 * control);
      virtkeyError = !(len == 2 && isalnum(static_cast<unsigned char>(s[0])));
      nexttok();
    } else {
      int32_t v;
      if (!numExpr(v)) {
        synerr(MsgExpectedIntegerOrString);
        nexttok();
        continue;
      }
      CompileLNumToNum();
      key = static_cast<uint16_t>(v);
      typeRequired = true;
    }
    ClearSymbol();
    CompileCommaStrip();
    EdAddSymbol(lastmacro);
    int32_t v;
    if (!numExpr(v)) {
      synerr(MsgAcceleratorIdValueExpected);
      continue;
    }
    CompileLNumToNum();
    id = static_cast<uint16_t>(v);
    CompileCommaStrip();
    int nVirt = 0, nAscii = 0, nAlt = 0, nShift = 0, nControl = 0, nNoinvert = 0;
    for (;;) {
      int t = tok.val;
      if (t == TKvirtkey) flags |= 0x01, nVirt++;
      else if (t == TKascii) nAscii++;
      else if (t == TKalt) flags |= 0x10, nAlt++;
      else if (t == TKshift) flags |= 0x04, nShift++;
      else if (t == TKcontrol) flags |= 0x08, nControl++;
      else if (t == TKnoinvert) flags |= 0x02, nNoinvert++;
      else break;
      nexttok();
      CompileCommaStrip();
    }
    if (typeRequired && !nVirt && !nAscii) synerr(MsgAcceleratorTypeRequired);
    if (nVirt && virtkeyError) warerr(24);
    if (nVirt > 1) warerr(25);
    if (nAscii > 1) warerr(26);
    if (nAlt > 1) warerr(27);
    if (nShift > 1) warerr(28);
    if (nControl > 1) warerr(29);
    if (nNoinvert > 1) warerr(30);
    lastPos = outPos;
    lastFlags = flags;
    written = true;
    if (switch_32) {
      out16(flags);
      out16(key);
      out16(id);
      out16(0);
    } else {
      out8(static_cast<uint8_t>(flags));
      out16(key);
      out16(id);
    }
  }
  LastToken(tok);
  nexttok();
  if (written) {
    if (switch_32) {
      rewrite16(lastPos, static_cast<uint16_t>(lastFlags | 0x80));
    } else {
      uint8_t b = static_cast<uint8_t>(lastFlags | 0x80);
      rewrite(lastPos, &b, 1);
    }
  }
}

// ---------------------------------------------------------------- string tables

void Kiln::CompileStringTable() {
  while (!atBeginKw()) {
    if (tok.val == TKeof) return;
    if (CompileCommonAttr(false)) continue;
    synerr(MsgExpectedBegin);
    nexttok();
  }
  if (CompileBegin()) CompileStringTableBody();
}

void Kiln::CompileStringTableBody() {
  while (!atEndKw()) {
    if (tok.val == TKeof) return;
    StringEntry e;
    std::string stringToken = lastmacro;
    int32_t v;
    int errorsBefore = errcnt;
    if (numExpr(v)) {
      CompileLNumToNum();
      // A bad word after an entry's string was reported as a bad number; when no string follows
      // it, the next entry starts here instead of being read as this one's string.
      if (errcnt > errorsBefore && tok.val != TKstring && tok.val != TKcomma) continue;
      e.id = static_cast<uint16_t>(v);
    } else {
      synerr(MsgIntegerConstantExpected);
      nexttok();
      if (tok.val != TKident) err_fatal(MsgStringIdExpected);
      e.id = 0;
    }
    CompileCommaStrip();
    if (tok.val == TKstring) {
      std::string text = tok.str;
      if (text.size() > 255) {
        warerr(22);
        text.resize(255);
      }
      e.text = text;
      nexttok();
      curStringToken = stringToken;
      AddStringEntry(e);
      CompileCommaStrip();
    } else {
      synerr(MsgStringConstantExpected);
      nexttok();
    }
  }
  LastToken(tok);
  nexttok();
}

void Kiln::AddStringEntry(const StringEntry& e) {
  auto& list = errTableFlag ? errTableList : stringTableList;
  uint16_t blockId = static_cast<uint16_t>(((e.id & 0xFFF0) >> 4) + 1);
  int slot = e.id & 15;
  // A block is one resource: its number and its language identify it, so that tables of several
  // languages that use the same string numbers keep every language.
  StringBlock* b = nullptr;
  for (auto& p : list)
    if (p->id == blockId && p->LanguageId == res.LanguageId) b = p.get();
  if (!b) {
    list.push_back(std::make_unique<StringBlock>());
    b = list.back().get();
    b->id = blockId;
    b->LanguageId = res.LanguageId;
  }
  b->memoryFlags = res.MemoryFlags;
  b->version = res.version;
  b->characteristics = res.Characteristics;
  if (b->list[slot]) {
    warerr(23);
  } else {
    b->count++;
  }
  b->list[slot] = std::make_unique<StringEntry>(e);
  b->name[slot] = toolBuild ? std::string() : curStringToken;
}

}  // namespace kiln

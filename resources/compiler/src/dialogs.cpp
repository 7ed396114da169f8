// DIALOG and DIALOGEX statements with their control statements.
#include <cstring>

#include "kiln.h"

namespace kiln {

namespace {
enum Form { FText, FNoText, FIcon, FControl };
struct ControlKind {
  int kw;
  uint8_t cls;
  uint32_t style;
  Form form;
};
const ControlKind kControls[] = {
    {TKltext, 0x82, 0x00020000, FText},         {TKrtext, 0x82, 0x00020002, FText},
    {TKctext, 0x82, 0x00020001, FText},         {TKcheckbox, 0x80, 0x00010002, FText},
    {TKpushbutton, 0x80, 0x00010000, FText},    {TKdefpushbutton, 0x80, 0x00010001, FText},
    {TKradiobutton, 0x80, 0x00000004, FText},   {TKautoradiobutton, 0x80, 0x00000009, FText},
    {TKautocheckbox, 0x80, 0x00010003, FText},  {TKstate3, 0x80, 0x00010005, FText},
    {TKauto3state, 0x80, 0x00010006, FText},    {TKgroupbox, 0x80, 0x00000007, FText},
    {TKuserbutton, 0x80, 0x00010008, FText},    {TKpushbox, 0x80, 0x0001000A, FText},
    {TKedittext, 0x81, 0x00810000, FNoText},    {TKlistbox, 0x83, 0x00800001, FNoText},
    {TKcombobox, 0x85, 0, FNoText},             {TKscrollbar, 0x84, 0, FNoText},
    {TKicon, 0x82, 0x00000003, FIcon},          {TKcontrol, 0, 0, FControl},
};
const ControlKind* controlKind(int t) {
  for (const ControlKind& k : kControls)
    if (k.kw == t) return &k;
  return nullptr;
}
}  // namespace

int Kiln::CompileDialogCoordinates(uint16_t* c) {
  int got = 0, commas = 0;
  while (got < 4) {
    if (tok.val == TKcomma) {
      commas++;
      nexttok();
      continue;
    }
    int32_t v;
    if (numExpr(v)) {
      CompileLNumToNum();
      c[got++] = static_cast<uint16_t>(v);
      CompileCommaWarning(commas);
      commas = 0;
      continue;
    }
    if (tok.val != TKeof) nexttok();
    synerr(MsgExpectedCoordinates + got);
    return got;
  }
  return 4;
}

bool Kiln::CompileDialogStyleSub(uint32_t* style, uint32_t* mask) {
  int32_t m = -1;
  optionalexpression = true;
  int32_t v = expression_not(&m);
  if (mtok.val != TKnum && mtok.val != TKlnum) return false;
  *style = static_cast<uint32_t>(v);
  *mask = static_cast<uint32_t>(m);
  return true;
}

void Kiln::WriteControl(bool ex) {
  auto writeClass = [&]() {
    if (ctl.classOrdinal & 0x80) {
      if (switch_32) {
        out16(0xFFFF);
        out16(ctl.classOrdinal);
      } else {
        out8(ctl.classOrdinal);
      }
    } else {
      outText(ctl.className);
    }
  };
  if (switch_32) res.size += padBytes(res.size, 0);
  if (!ex) {
    if (switch_32) {
      out32(ctl.style);
      out32(0);
      out16(ctl.x), out16(ctl.y), out16(ctl.cx), out16(ctl.cy), out16(static_cast<uint16_t>(ctl.id));
      writeClass();
      outOrdOrString(ctl.text);
      out16(0);
    } else {
      out16(ctl.x), out16(ctl.y), out16(ctl.cx), out16(ctl.cy), out16(static_cast<uint16_t>(ctl.id));
      out32(ctl.style);
      writeClass();
      outOrdOrString(ctl.text);
      out8(0);
    }
  } else {
    out32(ctl.helpID);
    out32(ctl.exStyle);
    if (switch_32) {
      out32(ctl.style);
      out16(ctl.x), out16(ctl.y), out16(ctl.cx), out16(ctl.cy);
      out32(ctl.id);
    } else {
      out16(ctl.x), out16(ctl.y), out16(ctl.cx), out16(ctl.cy);
      out16(static_cast<uint16_t>(ctl.id));
      out32(ctl.style);
    }
    writeClass();
    outOrdOrString(ctl.text);
    uint32_t extraPos = outPos;
    out16(0);
    // The tool build takes a block of raw data after the control; its length is the extra count.
    if (toolBuild && atBeginKw()) {
      nexttok();
      uint32_t start = outPos;
      CompileRawDataItems();
      rewrite16(extraPos, static_cast<uint16_t>(outPos - start));
    }
  }
  dlgCount++;
}

bool Kiln::CompileExExtensions() {
  bool ok = ReadNumberList(
      [&](int commas) {
        int32_t v = expression();
        if (commas == 1) ctl.style |= static_cast<uint32_t>(v);
        else if (commas == 2) ctl.exStyle = static_cast<uint32_t>(v);
        else if (commas == 3) ctl.helpID = static_cast<uint32_t>(v);
        else warerr(1);
      },
      [] { return false; });
  eol_is_token = false;
  nexttok();
  return ok;
}

bool Kiln::CompileControlId(bool ex) {
  CompileCommaStrip();
  EdAddSymbol(lastmacro);
  int32_t v;
  if (!numExpr(v)) {
    synerr(MsgExpectedIdControl);
    if (tok.val != TKeof) nexttok();
    return false;
  }
  CompileLNumToNum();
  ctl.id = ex ? static_cast<uint32_t>(v) : static_cast<uint16_t>(v);
  CompileCommaStrip();
  if (ex) eol_is_token = true;
  uint16_t c[4] = {};
  int got = CompileDialogCoordinates(c);
  if (got != 4) return false;
  ctl.x = c[0], ctl.y = c[1], ctl.cx = c[2], ctl.cy = c[3];
  if (ex) return CompileExExtensions();
  CompileCommaStrip();
  uint32_t s, m;
  if (CompileDialogStyleSub(&s, &m)) ctl.style = (ctl.style | s) & m;
  return true;
}

void Kiln::CompileControl(bool ex, int kw) {
  const ControlKind* k = controlKind(kw);
  ctl = Ctl{};
  ctl.classOrdinal = k->cls;
  ctl.style = k->style | 0x50000000;
  bool oldEol = eol_is_token;
  switch (k->form) {
    case FText:
      if (tok.val != TKstring) {
        synerr(MsgExpectedTextLabel);
        nexttok();
        break;
      }
      ctl.text = IDT::Text(tok.str);
      nexttok();
      if (!ex) ClearSymbol();
      if (CompileControlId(ex)) WriteControl(ex);
      break;
    case FNoText:
      if (CompileControlId(ex)) {
        ctl.text = IDT::Text("");
        WriteControl(ex);
      }
      break;
    case FIcon: {
      std::string sym;
      if (tok.val == TKstring) {
        ctl.text = IDT::Text(tok.str);
        sym = tok.str;
        nexttok();
      } else {
        std::string macro = lastmacro;
        int32_t v;
        if (!numExpr(v)) {
          synerr(MsgExpectedIntegerOrString);
          nexttok();
          break;
        }
        ctl.text = IDT::Ord(static_cast<uint16_t>(v));
        sym = macro;
      }
      if (sym.size() > 255) sym.resize(255);
      if (!ex) ClearSymbol();
      if (CompileControlId(ex)) {
        if (!ex) EdAddSymbol(sym);
        if (ctl.style != 0x50000003 && !(toolBuild && !ex)) warerr(32);
        WriteControl(ex);
      }
      break;
    }
    case FControl: {
      ctl.style = 0x50000000;
      if (tok.val == TKstring) {
        ctl.text = IDT::Text(tok.str);
        nexttok();
      } else {
        int32_t v;
        if (!numExpr(v)) {
          synerr(MsgExpectedIntegerOrString);
          nexttok();
          break;
        }
        ctl.text = IDT::Ord(static_cast<uint16_t>(v));
      }
      ClearSymbol();
      CompileCommaStrip();
      EdAddSymbol(lastmacro);
      int32_t v;
      if (!numExpr(v)) {
        synerr(MsgExpectedId);
        nexttok();
        break;
      }
      CompileLNumToNum();
      ctl.id = ex ? static_cast<uint32_t>(v) : static_cast<uint16_t>(v);
      CompileCommaStrip();
      std::string cls;
      bool haveText = false;
      if (tok.val == TKstring) {
        cls = tok.str;
        haveText = true;
        nexttok();
      } else if (toolBuild && (tok.val == TKbutton || tok.val == TKedit || tok.val == TKstatic ||
                               tok.val == TKlistbox || tok.val == TKscrollbar || tok.val == TKcombobox)) {
        cls = tok.ident;
        for (char& c : cls) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        haveText = true;
        nexttok();
      }
      if (haveText) {
        ctl.classOrdinal = 0;
        ctl.className = cls;
        char f = static_cast<char>(tolower(static_cast<unsigned char>(cls.empty() ? 0 : cls[0])));
        const char* cand = nullptr;
        uint8_t ord = 0;
        if (f == 'b') cand = "button", ord = 0x80;
        else if (f == 'e') cand = "edit", ord = 0x81;
        else if (f == 's') {
          if (_stricmp(cls.c_str(), "static") == 0) cand = "static", ord = 0x82;
          else cand = "scrollbar", ord = 0x84;
        } else if (f == 'l') cand = "listbox", ord = 0x83;
        else if (f == 'c') cand = "combobox", ord = 0x85;
        if (cand && _stricmp(cls.c_str(), cand) == 0) ctl.classOrdinal = ord;
      } else {
        int32_t c;
        if (!numExpr(c)) {
          synerr(MsgExpectedClassSpec);
          nexttok();
          break;
        }
        uint8_t ord = static_cast<uint8_t>(c);
        if (!(ord & 0x80)) {
          if (!(toolBuild && !ex)) warerr(33);
          ctl.classOrdinal = 0;
          ctl.className = std::string(1, static_cast<char>(ord));
        } else {
          ctl.classOrdinal = ord;
        }
      }
      CompileCommaStrip();
      uint32_t s, m;
      if (!CompileDialogStyleSub(&s, &m)) {
        synerr(MsgExpectedStyleFollowClass);
        nexttok();
        break;
      }
      ctl.style = (0x50000000 | s) & m;
      CompileCommaStrip();
      if (ex) eol_is_token = true;
      uint16_t co[4] = {};
      if (CompileDialogCoordinates(co) != 4) break;
      ctl.x = co[0], ctl.y = co[1], ctl.cx = co[2], ctl.cy = co[3];
      if (ex && !CompileExExtensions()) break;
      WriteControl(ex);
      break;
    }
  }
  if (eol_is_token && !oldEol) {
    eol_is_token = false;
    if (tok.val == TKeol) nexttok();
  }
}

void Kiln::CompileDialogBody(bool ex) {
  bool commaSeen = false;
  while (!atEndKw()) {
    if (tok.val == TKeof) return;
    if (controlKind(tok.val)) {
      int kw = tok.val;
      nexttok();
      CompileControl(ex, kw);
      commaSeen = false;
      continue;
    }
    if (tok.val == TKcomma) {
      if (!commaSeen) warerr(1);
      commaSeen = true;
      nexttok();
      continue;
    }
    synerr(MsgExpectedControlStatement);
    nexttok();
  }
  LastToken(tok);
  nexttok();
}

void Kiln::CompileDialog(bool ex) {
  uint32_t style = 0x80880000, exStyle = 0, helpID = 0;
  uint16_t xywh[4] = {};
  IDT menu = IDT::Text(""), cls = IDT::Text("");
  std::string caption, font;
  uint16_t pointSize = 0, weight = 0;
  // The tool build writes character set 1 for a font that is not italic.
  uint16_t italic = toolBuild ? 0x0100 : 0;
  ctl = Ctl{};
  uint16_t c[4] = {};
  int got = CompileDialogCoordinates(c);
  if (!ex || got == 4) memcpy(xywh, c, sizeof xywh);
  if (ex && got == 4) {
    CompileCommaStrip();
    int32_t v;
    if (numExpr(v)) helpID = static_cast<uint32_t>(v);
  }
  while (!atBeginKw()) {
    if (tok.val == TKeof) break;
    int t = tok.val;
    if (CompileCommonAttr(true)) continue;
    switch (t) {
      case TKstyle: {
        nexttok();
        uint32_t s, m;
        if (!CompileDialogStyleSub(&s, &m)) {
          synerr(MsgExpectedStyleType);
          nexttok();
          break;
        }
        uint32_t keep = style & 0x40;
        if ((style & 0x00C00000) == 0x00C00000) keep |= 0x00C00000;
        style = (s & m) | keep;
        break;
      }
      case TKcaption:
        nexttok();
        if (tok.val == TKstring) {
          caption = tok.str;
          style |= 0x00C00000;
        } else {
          synerr(MsgExpectedCaptionTextFollow);
        }
        nexttok();
        break;
      case TKmenu: {
        nexttok();
        int32_t v;
        if (tok.val == TKstring) {
          menu = IDT::Text(tok.str);
          nexttok();
        } else if (numExpr(v)) {
          menu = IDT::Ord(static_cast<uint16_t>(v));
        } else {
          synerr(MsgExpectedMenuNumberNameFollow);
          nexttok();
        }
        break;
      }
      case TKfont: {
        nexttok();
        int32_t v;
        if (numExpr(v)) {
          style |= 0x40;
          pointSize = static_cast<uint16_t>(v);
          while (tok.val == TKcomma) nexttok();
          if (tok.val == TKstring) font = tok.str;
          else synerr(MsgExpectedFontNameFollow);
        } else {
          synerr(MsgExpectedPointsizeFollow);
        }
        nexttok();
        if (ex) {
          while (tok.val == TKcomma) nexttok();
          if (numExpr(v)) weight = static_cast<uint16_t>(v);
          while (tok.val == TKcomma) nexttok();
          if (numExpr(v)) italic = v ? 0x0101 : (toolBuild ? 0x0100 : 0);
        }
        break;
      }
      case TKclass: {
        nexttok();
        int32_t v;
        if (controlKind(tok.val)) {
          synerr(MsgPredefinedClassAsDialogClass);
          nexttok();
        } else if (tok.val == TKstring) {
          cls = IDT::Text(tok.str);
          nexttok();
        } else if (numExpr(v)) {
          cls = IDT::Ord(static_cast<uint16_t>(v));
        } else {
          synerr(MsgExpectedClassNumberNameFollow);
          nexttok();
        }
        break;
      }
      case TKexstyle: {
        nexttok();
        if (!ex) synerr(MsgExstyleRequiresDialogexTemplate);
        uint32_t s, m;
        if (!CompileDialogStyleSub(&s, &m)) {
          synerr(MsgExpectedStyleType);
          nexttok();
          break;
        }
        exStyle = s & m;
        break;
      }
      default:
        synerr(MsgExpectedBegin);
        nexttok();
    }
  }
  uint32_t countPos;
  if (!ex) {
    out32(style);
    if (switch_32) out32(exStyle);
    countPos = outPos;
    if (switch_32) out16(0);
    else out8(0);
  } else {
    out16(1);
    out16(0xFFFF);
    out32(helpID);
    out32(exStyle);
    out32(style);
    countPos = outPos;
    if (switch_32) out16(0);
    else out8(0);
  }
  for (uint16_t v : xywh) out16(v);
  outOrdOrString(menu);
  outOrdOrString(cls);
  outText(caption);
  if (style & 0x40) {
    out16(pointSize);
    if (ex) {
      out16(weight);
      if (switch_32) out16(italic);
      else out8(static_cast<uint8_t>(italic));
    }
    outText(font);
  }
  dlgCount = 0;
  if (atBeginKw()) {
    nexttok();
    CompileDialogBody(ex);
  } else {
    synerr(MsgExpectedBegin);
  }
  if (switch_32) rewrite16(countPos, dlgCount);
  else {
    uint8_t low = static_cast<uint8_t>(dlgCount & 0xFF);
    rewrite(countPos, &low, 1);
  }
}

}  // namespace kiln

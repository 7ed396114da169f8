// DIALOG and DIALOGEX statements with their control statements.
#include <cstring>

#include "kiln.h"

namespace kiln {

namespace {
// The form fixes the operand order CompileControl expects after the keyword: a quoted text then
// the ID, the ID at once, a text or number then the ID, or the full list of text, ID, class, style
// and coordinates.
enum Form { FText, FNoText, FIcon, FControl };
// One control keyword with its class ordinal and default style bits; CompileControl adds
// 0x50000000, so LTEXT starts as 0x50020000.
struct ControlKind {
  int kw;
  uint8_t cls;
  uint32_t style;
  Form form;
};
// The CONTROL row has no class or style of its own, because the statement spells both out. It must
// still be listed, or the dialog body would not recognise the keyword.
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
// Gives null for a token that starts no control. CompileControl uses the result without a test, so
// its caller must have checked the keyword here first.
const ControlKind* controlKind(int t) {
  for (const ControlKind& k : kControls)
    if (k.kw == t) return &k;
  return nullptr;
}
}  // namespace

// Reads up to four numbers with optional commas between them and returns how many it got. Fewer
// than four means the error is already reported, so callers only have to give up. Values keep
// their low 16 bits, so -1 is stored as 0xFFFF.
int Statements::CompileDialogCoordinates(uint16_t* c) {
  int got = 0, commas = 0;
  while (got < 4) {
    if (lex_.tok.val == TKcomma) {
      commas++;
      lex_.nexttok();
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
    if (lex_.tok.val != TKeof) lex_.nexttok();
    // The message number is counted up from the first one, so the four coordinate messages must
    // stay consecutive and in x, y, width, height order.
    run_.synerr(MsgExpectedCoordinates + got);
    return got;
  }
  return 4;
}

// Reads an optional style expression into bits to set and a mask of bits to keep. On false neither
// output is written, so a caller must not use them.
bool Statements::CompileDialogStyleSub(uint32_t* style, uint32_t* mask) {
  // The mask starts with all bits set and callers AND it in last. With a default of 0x50810000, no
  // new bits and a mask of 0xFFFEFFFF, the style ends as 0x50800000.
  int32_t m = -1;
  in_.optionalexpression = true;
  int32_t v = in_.expression_not(&m);
  if (lex_.mtok.val != TKnum && lex_.mtok.val != TKlnum) return false;
  *style = static_cast<uint32_t>(v);
  *mask = static_cast<uint32_t>(m);
  return true;
}

// Writes the record gathered in ctl. Field order and widths differ between plain and extended
// dialogs and between 16-bit and 32-bit output, so a change to one of the four layouts must not
// leak into the others.
void Statements::WriteControl(bool ex) {
  auto writeClass = [&]() {
    // Bit 0x80 separates a class ordinal from a class name. The 32-bit form puts 0xFFFF before the
    // ordinal to tell it from text, while the 16-bit form writes the bare byte.
    if (ctl.classOrdinal & 0x80) {
      if (run_.switch_32) {
        wr_.out16(0xFFFF);
        wr_.out16(ctl.classOrdinal);
      } else {
        wr_.out8(ctl.classOrdinal);
      }
    } else {
      wr_.outText(ctl.className);
    }
  };
  // In 32-bit output the padding goes before the control, not after it, and must be added to the
  // resource size or the recorded length would fall short of the bytes written.
  if (run_.switch_32) wr_.res.size += wr_.padBytes(wr_.res.size, 0);
  if (!ex) {
    if (run_.switch_32) {
      wr_.out32(ctl.style);
      // A plain control has no syntax for an extended style, but the 32-bit record still holds the
      // field.
      wr_.out32(0);
      wr_.out16(ctl.x), wr_.out16(ctl.y), wr_.out16(ctl.cx), wr_.out16(ctl.cy), wr_.out16(static_cast<uint16_t>(ctl.id));
      writeClass();
      wr_.outOrdOrString(ctl.text);
      wr_.out16(0);
    } else {
      wr_.out16(ctl.x), wr_.out16(ctl.y), wr_.out16(ctl.cx), wr_.out16(ctl.cy), wr_.out16(static_cast<uint16_t>(ctl.id));
      wr_.out32(ctl.style);
      writeClass();
      wr_.outOrdOrString(ctl.text);
      wr_.out8(0);
    }
  } else {
    wr_.out32(ctl.helpID);
    wr_.out32(ctl.exStyle);
    if (run_.switch_32) {
      wr_.out32(ctl.style);
      wr_.out16(ctl.x), wr_.out16(ctl.y), wr_.out16(ctl.cx), wr_.out16(ctl.cy);
      wr_.out32(ctl.id);
    } else {
      wr_.out16(ctl.x), wr_.out16(ctl.y), wr_.out16(ctl.cx), wr_.out16(ctl.cy);
      wr_.out16(static_cast<uint16_t>(ctl.id));
      wr_.out32(ctl.style);
    }
    writeClass();
    wr_.outOrdOrString(ctl.text);
    // The zero is a placeholder at a remembered position. If raw data follows, its byte length
    // replaces it: data running from position 200 to 206 stores 6.
    uint32_t extraPos = wr_.outPos;
    wr_.out16(0);
    // The tool build takes a block of raw data after the control; its length is the extra count.
    if (run_.toolBuild && atBeginKw()) {
      lex_.nexttok();
      uint32_t start = wr_.outPos;
      CompileRawDataItems();
      wr_.rewrite16(extraPos, static_cast<uint16_t>(wr_.outPos - start));
    }
  }
  // Counts only controls really written; CompileDialog stores the total in the header afterwards,
  // so a statement dropped for an error does not upset it.
  dlgCount++;
}

// Reads the optional style, extended style and help ID that follow the coordinates of an extended
// control. The number of commas passed, not the number of values read, picks the field.
bool Statements::CompileExExtensions() {
  bool ok = ReadNumberList(
      [&](int commas) {
        int32_t v = in_.expression();
        if (commas == 1) ctl.style |= static_cast<uint32_t>(v);
        else if (commas == 2) ctl.exStyle = static_cast<uint32_t>(v);
        else if (commas == 3) ctl.helpID = static_cast<uint32_t>(v);
        else run_.warerr(WarExtraneousComma);
      },
      [] { return false; });
  // Line ends must stop being tokens before the lexer moves on, so that the next token is the
  // first one of the following statement.
  lex_.eol_is_token = false;
  lex_.nexttok();
  return ok;
}

// Reads the part most controls share: ID, coordinates, then the extended fields or an optional
// plain style. False means an error was reported and the control must not be written.
bool Statements::CompileControlId(bool ex) {
  CompileCommaStrip();
  // The macro name belongs to the token now current, so it is recorded before numExpr moves the
  // lexer past the ID.
  wr_.EdAddSymbol(lex_.lastmacro);
  int32_t v;
  if (!numExpr(v)) {
    run_.synerr(MsgExpectedIdControl);
    if (lex_.tok.val != TKeof) lex_.nexttok();
    return false;
  }
  CompileLNumToNum();
  // An extended dialog keeps 32 bits of the ID and a plain one 16, so -1 becomes 0xFFFFFFFF or
  // 0xFFFF.
  ctl.id = ex ? static_cast<uint32_t>(v) : static_cast<uint16_t>(v);
  CompileCommaStrip();
  // Switched on before the coordinates are read, because the lexer looks ahead: the token after
  // the last coordinate may already be the line end that closes the optional list.
  if (ex) lex_.eol_is_token = true;
  uint16_t c[4] = {};
  int got = CompileDialogCoordinates(c);
  if (got != 4) return false;
  ctl.x = c[0], ctl.y = c[1], ctl.cx = c[2], ctl.cy = c[3];
  if (ex) return CompileExExtensions();
  CompileCommaStrip();
  uint32_t s, m;
  // New bits are added to the keyword's defaults first and the mask is applied last, so that a
  // masked bit also drops out of the defaults.
  if (CompileDialogStyleSub(&s, &m)) ctl.style = (ctl.style | s) & m;
  return true;
}

// Compiles one control whose keyword the caller has already stepped over. On a bad operand it
// reports, usually skips a token and writes nothing, and the dialog body carries on with what
// follows.
void Statements::CompileControl(bool ex, int kw) {
  const ControlKind* k = controlKind(kw);
  ctl = Ctl{};
  ctl.classOrdinal = k->cls;
  ctl.style = k->style | 0x50000000;
  bool oldEol = lex_.eol_is_token;
  switch (k->form) {
    case FText:
      if (lex_.tok.val != TKstring) {
        run_.synerr(MsgExpectedTextLabel);
        lex_.nexttok();
        break;
      }
      ctl.text = IDT::Text(lex_.tok.str);
      lex_.nexttok();
      // The editor's symbol list is emptied before CompileControlId, which adds the ID's macro to
      // it.
      if (!ex) wr_.ClearSymbol();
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
      if (lex_.tok.val == TKstring) {
        ctl.text = IDT::Text(lex_.tok.str);
        sym = lex_.tok.str;
        lex_.nexttok();
      } else {
        // Saved now, since numExpr reads on and lastmacro may then belong to a later token.
        std::string macro = lex_.lastmacro;
        int32_t v;
        if (!numExpr(v)) {
          run_.synerr(MsgExpectedIntegerOrString);
          lex_.nexttok();
          break;
        }
        ctl.text = IDT::Ord(static_cast<uint16_t>(v));
        sym = macro;
      }
      if (sym.size() > 255) sym.resize(255);
      if (!ex) wr_.ClearSymbol();
      if (CompileControlId(ex)) {
        // Added after CompileControlId so that the list holds the ID's name first and the image's
        // name second.
        if (!ex) wr_.EdAddSymbol(sym);
        // 0x50000003 is the untouched default, the table's 3 with 0x50000000 added, so a warning
        // means the script changed the style. The tool build does not warn for plain dialogs.
        if (ctl.style != 0x50000003 && !(run_.toolBuild && !ex)) run_.warerr(WarIconControlStyle);
        WriteControl(ex);
      }
      break;
    }
    case FControl: {
      ctl.style = 0x50000000;
      // The text names the image of a static icon control: its text, or the macro of its number.
      std::string image;
      if (lex_.tok.val == TKstring) {
        ctl.text = IDT::Text(lex_.tok.str);
        image = lex_.tok.str;
        lex_.nexttok();
      } else {
        image = lex_.lastmacro;
        int32_t v;
        if (!numExpr(v)) {
          run_.synerr(MsgExpectedIntegerOrString);
          lex_.nexttok();
          break;
        }
        ctl.text = IDT::Ord(static_cast<uint16_t>(v));
      }
      wr_.ClearSymbol();
      CompileCommaStrip();
      wr_.EdAddSymbol(lex_.lastmacro);
      int32_t v;
      if (!numExpr(v)) {
        run_.synerr(MsgExpectedId);
        lex_.nexttok();
        break;
      }
      CompileLNumToNum();
      ctl.id = ex ? static_cast<uint32_t>(v) : static_cast<uint16_t>(v);
      CompileCommaStrip();
      std::string cls;
      bool haveText = false;
      if (lex_.tok.val == TKstring) {
        cls = lex_.tok.str;
        haveText = true;
        lex_.nexttok();
      } else if (run_.toolBuild && (lex_.tok.val == TKbutton || lex_.tok.val == TKedit || lex_.tok.val == TKstatic ||
                               lex_.tok.val == TKlistbox || lex_.tok.val == TKscrollbar || lex_.tok.val == TKcombobox)) {
        // The tool build also takes an unquoted class keyword; its spelling then goes through the
        // same name lookup as a quoted class.
        cls = lex_.tok.ident;
        for (char& c : cls) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        haveText = true;
        lex_.nexttok();
      }
      if (haveText) {
        ctl.classOrdinal = 0;
        ctl.className = cls;
        // The first letter picks the one known class the name could be, and only a full match
        // regardless of case gives an ordinal. "Button" becomes 0x80, while "bitmap" also tries
        // "button", fails and stays a name.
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
          run_.synerr(MsgExpectedClassSpec);
          lex_.nexttok();
          break;
        }
        // Only the low byte of a numeric class counts. From 0x80 up it is an ordinal; below that
        // it becomes a one-character class name, so 0x41 gives "A".
        uint8_t ord = static_cast<uint8_t>(c);
        if (!(ord & 0x80)) {
          if (!(run_.toolBuild && !ex)) run_.warerr(WarControlClassBelow0x80);
          ctl.classOrdinal = 0;
          ctl.className = std::string(1, static_cast<char>(ord));
        } else {
          ctl.classOrdinal = ord;
        }
      }
      CompileCommaStrip();
      uint32_t s, m;
      // Unlike the other control statements, CONTROL must give a style, since its table row
      // supplies no default.
      if (!CompileDialogStyleSub(&s, &m)) {
        run_.synerr(MsgExpectedStyleFollowClass);
        lex_.nexttok();
        break;
      }
      ctl.style = (0x50000000 | s) & m;
      CompileCommaStrip();
      if (ex) lex_.eol_is_token = true;
      uint16_t co[4] = {};
      if (CompileDialogCoordinates(co) != 4) break;
      ctl.x = co[0], ctl.y = co[1], ctl.cx = co[2], ctl.cy = co[3];
      if (ex && !CompileExExtensions()) break;
      // A plain dialog's static icon control names its image after its ID, as ICON does, so the
      // editor's list of names keeps one image name for every icon control.
      if (!ex && ctl.classOrdinal == 0x82 && (ctl.style & 0xF) == 3) {
        if (image.size() > 255) image.resize(255);
        wr_.EdAddSymbol(image);
      }
      WriteControl(ex);
      break;
    }
  }
  // Undoes the line-end mode when an extended control failed before CompileExExtensions could
  // switch it off. A pending line end is skipped too, as the dialog body would report it as an
  // unexpected token.
  if (lex_.eol_is_token && !oldEol) {
    lex_.eol_is_token = false;
    if (lex_.tok.val == TKeol) lex_.nexttok();
  }
}

// Compiles controls up to END. A token that fits nothing is reported and skipped, so the loop
// keeps moving, and the end of input returns without a message here.
void Statements::CompileDialogBody(bool ex) {
  bool commaSeen = false;
  while (!atEndKw()) {
    if (lex_.tok.val == TKeof) return;
    if (controlKind(lex_.tok.val)) {
      int kw = lex_.tok.val;
      lex_.nexttok();
      CompileControl(ex, kw);
      commaSeen = false;
      continue;
    }
    if (lex_.tok.val == TKcomma) {
      // Only the first comma of a run is reported: three in a row give one warning.
      if (!commaSeen) run_.warerr(WarExtraneousComma);
      commaSeen = true;
      lex_.nexttok();
      continue;
    }
    run_.synerr(MsgExpectedControlStatement);
    lex_.nexttok();
  }
  wr_.LastToken(lex_.tok);
  lex_.nexttok();
}

// Collects coordinates and option statements first, then writes the header, then the controls, and
// last patches their count. Nothing can be written earlier, because CAPTION and FONT still change
// the style that stands near the front of the header.
void Statements::CompileDialog(bool ex) {
  uint32_t style = 0x80880000, exStyle = 0, helpID = 0;
  uint16_t xywh[4] = {};
  IDT menu = IDT::Text(""), cls = IDT::Text("");
  std::string caption, font;
  uint16_t pointSize = 0, weight = 0;
  // The tool build writes character set 1 for a font that is not italic.
  uint16_t italic = run_.toolBuild ? 0x0100 : 0;
  ctl = Ctl{};
  uint16_t c[4] = {};
  int got = CompileDialogCoordinates(c);
  // A plain dialog keeps the coordinates read before an error and leaves the others 0; an extended
  // one takes all four or none.
  if (!ex || got == 4) memcpy(xywh, c, sizeof xywh);
  if (ex && got == 4) {
    CompileCommaStrip();
    int32_t v;
    if (numExpr(v)) helpID = static_cast<uint32_t>(v);
  }
  while (!atBeginKw()) {
    if (lex_.tok.val == TKeof) break;
    int t = lex_.tok.val;
    if (CompileCommonAttr(true)) continue;
    switch (t) {
      case TKstyle: {
        lex_.nexttok();
        uint32_t s, m;
        if (!CompileDialogStyleSub(&s, &m)) {
          run_.synerr(MsgExpectedStyleType);
          lex_.nexttok();
          break;
        }
        // STYLE replaces the style but must not undo an earlier FONT (0x40) or CAPTION
        // (0x00C00000). The caption test needs both bits, because the default 0x80880000 already
        // holds one of them. CAPTION followed by STYLE 0x80000000 gives 0x80C00000.
        uint32_t keep = style & 0x40;
        if ((style & 0x00C00000) == 0x00C00000) keep |= 0x00C00000;
        style = (s & m) | keep;
        break;
      }
      case TKcaption:
        lex_.nexttok();
        if (lex_.tok.val == TKstring) {
          caption = lex_.tok.str;
          style |= 0x00C00000;
        } else {
          run_.synerr(MsgExpectedCaptionTextFollow);
        }
        lex_.nexttok();
        break;
      case TKmenu: {
        lex_.nexttok();
        int32_t v;
        if (lex_.tok.val == TKstring) {
          menu = IDT::Text(lex_.tok.str);
          lex_.nexttok();
        } else if (numExpr(v)) {
          menu = IDT::Ord(static_cast<uint16_t>(v));
        } else {
          run_.synerr(MsgExpectedMenuNumberNameFollow);
          lex_.nexttok();
        }
        break;
      }
      case TKfont: {
        lex_.nexttok();
        int32_t v;
        if (numExpr(v)) {
          // This bit later decides whether the font fields are written at all, so it has to be set
          // together with the point size.
          style |= 0x40;
          pointSize = static_cast<uint16_t>(v);
          while (lex_.tok.val == TKcomma) lex_.nexttok();
          if (lex_.tok.val == TKstring) font = lex_.tok.str;
          else run_.synerr(MsgExpectedFontNameFollow);
        } else {
          run_.synerr(MsgExpectedPointsizeFollow);
        }
        lex_.nexttok();
        if (ex) {
          while (lex_.tok.val == TKcomma) lex_.nexttok();
          if (numExpr(v)) weight = static_cast<uint16_t>(v);
          while (lex_.tok.val == TKcomma) lex_.nexttok();
          if (numExpr(v)) {
            italic = v ? 0x0101 : (run_.toolBuild ? 0x0100 : 0);
            // A character set after the italic value, as the resource editor writes the font
            // back, takes the high byte.
            while (lex_.tok.val == TKcomma) lex_.nexttok();
            // The low byte keeps the italic flag and the high byte takes the character set: italic
            // 1 with set 204 gives 0xCC01.
            if (numExpr(v)) italic = static_cast<uint16_t>((italic & 0xFF) | ((v & 0xFF) << 8));
          }
        }
        break;
      }
      case TKclass: {
        lex_.nexttok();
        int32_t v;
        // Control keywords are tested before numbers and texts, so that a dialog cannot take the
        // bare name of a built-in control as its class.
        if (controlKind(lex_.tok.val)) {
          run_.synerr(MsgPredefinedClassAsDialogClass);
          lex_.nexttok();
        } else if (lex_.tok.val == TKstring) {
          cls = IDT::Text(lex_.tok.str);
          lex_.nexttok();
        } else if (numExpr(v)) {
          cls = IDT::Ord(static_cast<uint16_t>(v));
        } else {
          run_.synerr(MsgExpectedClassNumberNameFollow);
          lex_.nexttok();
        }
        break;
      }
      case TKexstyle: {
        lex_.nexttok();
        // The statement is still parsed after this error, so its operands do not set off further
        // messages.
        if (!ex) run_.synerr(MsgExstyleRequiresDialogexTemplate);
        uint32_t s, m;
        if (!CompileDialogStyleSub(&s, &m)) {
          run_.synerr(MsgExpectedStyleType);
          lex_.nexttok();
          break;
        }
        exStyle = s & m;
        break;
      }
      default:
        run_.synerr(MsgExpectedBegin);
        lex_.nexttok();
    }
  }
  // Remembers where the control count goes, since it is known only after the body. The field is a
  // word in 32-bit output and a byte in 16-bit output, and the patch at the end must use the same
  // width.
  uint32_t countPos;
  if (!ex) {
    wr_.out32(style);
    if (run_.switch_32) wr_.out32(exStyle);
    countPos = wr_.outPos;
    if (run_.switch_32) wr_.out16(0);
    else wr_.out8(0);
  } else {
    // These two words mark the extended form; a plain header begins with its style instead.
    wr_.out16(1);
    wr_.out16(0xFFFF);
    wr_.out32(helpID);
    wr_.out32(exStyle);
    wr_.out32(style);
    countPos = wr_.outPos;
    if (run_.switch_32) wr_.out16(0);
    else wr_.out8(0);
  }
  for (uint16_t v : xywh) wr_.out16(v);
  wr_.outOrdOrString(menu);
  wr_.outOrdOrString(cls);
  wr_.outText(caption);
  if (style & 0x40) {
    wr_.out16(pointSize);
    if (ex) {
      wr_.out16(weight);
      if (run_.switch_32) wr_.out16(italic);
      else wr_.out8(static_cast<uint8_t>(italic));
    }
    wr_.outText(font);
  }
  // Reset before the body because WriteControl raises it for each control written.
  dlgCount = 0;
  if (atBeginKw()) {
    lex_.nexttok();
    CompileDialogBody(ex);
  } else {
    run_.synerr(MsgExpectedBegin);
  }
  if (run_.switch_32) wr_.rewrite16(countPos, dlgCount);
  else {
    uint8_t low = static_cast<uint8_t>(dlgCount & 0xFF);
    wr_.rewrite(countPos, &low, 1);
  }
}

}  // namespace kiln

// The lexer: raw tokens from the block stack, keywords, and the token helpers of the statements.
#include <algorithm>
#include <cstring>

#include "kiln.h"

namespace kiln {

// Turns characters from the input blocks into tokens in layers. The raw reader, token, works from
// the current character in_.xc; ptoken runs directives and expands macros on top of it; stoken
// then maps identifiers to keywords for the statements. The layers share tok, which the next read
// overwrites, and the flags preprocessor, ininclude and eol_is_token, which change how the same
// character is read. The keyword table is searched by halving and a match's index becomes the
// token kind, so it must stay in strcmp order and in step with TK.
const char* const kKeywords[99] = {
    "ACCELERATORS", "ALT", "ASCII", "AUTO3STATE", "AUTOCHECKBOX", "AUTORADIOBUTTON", "BEGIN", "BITMAP", "BLOCK",
    "BUTTON", "CAPTION", "CHARACTERISTICS", "CHECKBOX", "CHECKED", "CLASS", "COMBOBOX", "COMMENTS", "CONTROL",
    "CTEXT", "CURSOR", "DEFPUSHBUTTON", "DESIGNTIME", "DIALOG", "DIALOGEX", "DISCARDABLE", "DLGINIT", "EDIT",
    "EDITTEXT", "END", "ENUM", "ENUMRESID", "ERRTABLE", "EXSTYLE", "FILEFLAGS", "FILEFLAGSMASK", "FILEOS",
    "FILESUBTYPE", "FILETYPE", "FILEVERSION", "FIXED", "FONT", "FOR", "FROM", "GRAYED", "GROUPBOX", "GUIDELINES",
    "HELP", "ICON", "IDONLY", "IMPURE", "INACTIVE", "INTERNALNAME", "LANGUAGE", "LEGALCOPYRIGHT",
    "LEGALTRADEMARKS", "LISTBOX", "LOADONCALL", "LTEXT", "MENU", "MENUBARBREAK", "MENUBREAK", "MENUEX",
    "MENUITEM", "MESSAGETABLE", "MOVEABLE", "NOINVERT", "NOT", "OFF", "ON", "ORIGINALFILENAME", "OUTPUTFILE",
    "OWNERDRAW", "POPUP", "PRELOAD", "PRIVATEBUILD", "PRODUCTNAME", "PRODUCTVERSION", "PURE", "PUSHBOX",
    "PUSHBUTTON", "RADIOBUTTON", "RCDATA", "RTEXT", "SCROLLBAR", "SEPARATOR", "SHIFT", "SPECIALBUILD", "STATE3",
    "STATIC", "STEP", "STRINGTABLE", "STYLE", "TOOLBAR", "USERBUTTON", "USERDEFINED", "VALUE", "VERSION",
    "VERSIONINFO", "VIRTKEY"};

namespace {
// Kept in strcmp order for lookup. The index found travels through directiveIndex to
// in_.directive, so inserting a name shifts the numbers of those after it.
const char* const kDirectives[13] = {"define", "elif",    "else",    "endif", "error",  "ident", "if",
                                     "ifdef",  "ifndef", "include", "line",  "pragma", "undef"};

// Binary search with an exact, case-sensitive compare; returns the index, or -1 when the key is
// absent. The caller folds case first where case should not matter.
int lookup(const char* const* table, int n, const char* key) {
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = strcmp(table[mid], key);
    if (c == 0) return mid;
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

// A '.' may start an identifier but identChar does not let it continue one, so "a.b" reads as "a"
// and then ".b".
inline bool identStart(int c) { return isalpha(c) || c == '_' || c == '.'; }
}  // namespace

// Stops on the newline without consuming it, so that token still sees it and can return TKeol
// inside a directive.
void Lexer::lineComment() {
  while (in_.xc != '\n' && in_.xc != 0) in_.EGCHAR();
}

void Lexer::blockComment() {
  // xc is the '*' of "/*". A comment left open is named where it started.
  SourceSpot start = run_.spotHere();
  in_.EGCHAR();
  for (;;) {
    if (in_.xc == 0) {
      // In skipped text the lexical error is left out, but the fatal one below is still given.
      if (!skipping) run_.generrAt(start, "Lexical error: ", MsgEofInComment, nullptr);
      return run_.err_fatal_at(start, MsgPrematureEnd);
    }
    if (in_.xc == '*') {
      in_.EGCHAR();
      if (in_.xc == '/') {
        in_.EGCHAR();
        return;
      }
      continue;
    }
    if (in_.xc == '/') {
      in_.EGCHAR();
      if (in_.xc == '*') {
        run_.warerr(WarCantNestComments);
        in_.EGCHAR();
      }
      continue;
    }
    in_.EGCHAR();
  }
}

void Lexer::instring(int quote, bool escapes) {
  tok.str.clear();
  in_.EGCHAR();
  for (;;) {
    int c = in_.xc;
    if (c == 0) {
      run_.lexerr(MsgUnterminatedString);
      return run_.err_fatal(MsgPrematureEnd);
    }
    if (c == quote) {
      in_.EGCHAR();
      // A doubled quote inside a double-quoted string stands for one: "a""b" gives a"b. The other
      // delimiters have no such form.
      if (quote == '"' && in_.xc == '"') {
        tok.str += '"';
        in_.EGCHAR();
        continue;
      }
      return;
    }
    if (c == '\n') {
      // Reading goes on into the next line after the error, and the newline itself is not stored.
      run_.lexerr(MsgUnterminatedString);
      in_.EGCHAR();
      continue;
    }
    // In a double-byte character set, the byte after a lead byte is copied unexamined. It may have
    // the value of a backslash or a quote, and would otherwise start an escape or end the string.
    if (run_.asian_char) {
      bool lead = run_.asian_char == 1 ? ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))
                                  : (run_.asian_char == 2 ? (c >= 0x81 && c <= 0xFC) : (c >= 0x81 && c <= 0xFD));
      if (lead) {
        tok.str += static_cast<char>(c);
        in_.EGCHAR();
        if (in_.xc != 0) {
          tok.str += static_cast<char>(in_.xc);
          in_.EGCHAR();
        }
        continue;
      }
    }
    if (c == '\\') {
      in_.EGCHAR();
      if (in_.xc == '\n') {
        in_.EGCHAR();
        continue;
      }
      if (in_.xc == '\r') {
        in_.EGCHAR();
        if (in_.xc == '\n') in_.EGCHAR();
        continue;
      }
      if (!escapes) {
        // The character after the backslash is not consumed here; the next round takes it as plain
        // text, so the path dir\new keeps both its backslash and its n.
        tok.str += '\\';
        continue;
      }
      int e = in_.xc;
      switch (e) {
        case 'a': case 'b': tok.str += '\x08'; in_.EGCHAR(); continue;
        case 'f': tok.str += '\x0C'; in_.EGCHAR(); continue;
        case 'n': tok.str += '\n'; in_.EGCHAR(); continue;
        case 'r': tok.str += '\r'; in_.EGCHAR(); continue;
        case 't': tok.str += '\t'; in_.EGCHAR(); continue;
        case 'v': tok.str += '\x0B'; in_.EGCHAR(); continue;
        case '\'': case '"': case '\\': case '?': tok.str += static_cast<char>(e); in_.EGCHAR(); continue;
        default: break;
      }
      // Takes up to three octal digits and keeps the low byte: \101 gives 65, and \777 gives 511,
      // stored as 255.
      if (e >= '0' && e <= '7') {
        int v = 0;
        for (int k = 0; k < 3 && in_.xc >= '0' && in_.xc <= '7'; k++) {
          v = v * 8 + (in_.xc - '0');
          in_.EGCHAR();
        }
        tok.str += static_cast<char>(v & 0xFF);
        continue;
      }
      if (e == 'x') {
        in_.EGCHAR();
        if (!isxdigit(in_.xc)) {
          // With no hex digit after it, \x stands for a plain x and gives no message.
          tok.str += 'x';
          continue;
        }
        int v = 0;
        // Up to three hex digits are taken but one byte is stored, so \x141 gives 0x141 and keeps
        // 0x41.
        for (int k = 0; k < 3 && isxdigit(in_.xc); k++) {
          v = v * 16 + (isdigit(in_.xc) ? in_.xc - '0' : (toupper(in_.xc) - 'A' + 10));
          in_.EGCHAR();
        }
        tok.str += static_cast<char>(v & 0xFF);
        continue;
      }
      // Input ended right after the backslash; the check at the top of the loop reports it.
      if (e == 0) continue;
      run_.lexerr(MsgUndefinedEscapeSequence);
      tok.str += static_cast<char>(e);
      in_.EGCHAR();
      continue;
    }
    tok.str += static_cast<char>(c);
    in_.EGCHAR();
  }
}

// Collects the value in 64 bits so that passing 32 bits can be noticed, and leaves the upper-cased
// spelling, prefix and suffix included, in tok.str. After the first bad digit, bad holds back
// further digit messages and stops the value from growing.
void Lexer::lexNumber() {
  std::string spell;
  int base = 10;
  bool bad = false;
  auto up = [](int c) { return static_cast<char>(toupper(c)); };
  if (in_.xc == '0') {
    spell += '0';
    in_.EGCHAR();
    int p = toupper(in_.xc);
    if (p == 'X') {
      base = 16;
      spell += 'X';
      in_.EGCHAR();
      if (!isxdigit(in_.xc)) {
        run_.lexerr(MsgHexDigitExpected);
        bad = true;
      }
    } else if (p == 'B') {
      base = 2;
      spell += 'B';
      in_.EGCHAR();
      if (in_.xc != '0' && in_.xc != '1') {
        run_.lexerr(MsgText, "binary digit expected");
        bad = true;
      }
    } else if (p == 'O') {
      base = 8;
      spell += 'O';
      in_.EGCHAR();
      if (!(in_.xc >= '0' && in_.xc <= '7')) {
        run_.lexerr(MsgOctalDigitExpected);
        bad = true;
      }
    } else if (isdigit(in_.xc)) {
      // A leading zero followed by a digit means octal, so 010 is 8 and 08 is an error. A lone 0
      // stays decimal.
      base = 8;
    }
  }
  uint64_t v = 0;
  bool overflow = false;
  // Takes the whole run of letters and digits, so that in 12ab the ab does not come back as an
  // identifier of its own. L and U end the run because they are suffixes, and neither is a hex
  // digit.
  while (isalnum(in_.xc) && toupper(in_.xc) != 'L' && toupper(in_.xc) != 'U') {
    // 99 is larger than every base, so a character that is no digit in this base fails the test
    // below.
    int d = isdigit(in_.xc) ? in_.xc - '0' : (isxdigit(in_.xc) && base == 16 ? toupper(in_.xc) - 'A' + 10 : 99);
    if (d >= base) {
      if (!bad) run_.lexerr(base == 8 ? MsgOctalDigitExpected : (base == 16 ? MsgHexDigitExpected : (base == 2 ? MsgText : MsgUnrecognizedToken)), base == 2 ? "binary digit expected" : nullptr);
      bad = true;
    } else if (!bad) {
      v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      if (v > 0xFFFFFFFFull) overflow = true;
    }
    spell += up(in_.xc);
    in_.EGCHAR();
  }
  if (overflow && !bad) run_.lexerr(MsgNumberNotRepresentable);
  bool isLong = false, isU = false;
  // The suffixes may come in either order and either case; a repeated one is an error.
  while (toupper(in_.xc) == 'L' || toupper(in_.xc) == 'U') {
    if (toupper(in_.xc) == 'L') {
      if (isLong) run_.lexerr(MsgUnrecognizedToken);
      isLong = true;
    } else {
      if (isU) run_.lexerr(MsgUnrecognizedToken);
      isU = true;
    }
    spell += up(in_.xc);
    in_.EGCHAR();
  }
  tok.str = spell;
  tok.num = static_cast<int32_t>(static_cast<uint32_t>(v));
  // The kind depends on the value as a signed 32-bit number: 65535 is TKnum and 65536 is TKlnum,
  // while 0xFFFFFFFF has become -1 and is TKnum. An L suffix forces TKlnum; U has no effect on the
  // kind.
  tok.val = (isLong || tok.num > 65535 || tok.num < -32768) ? TKlnum : TKnum;
}

// Takes the current character unchecked, so the caller must have tested it with identStart.
// Characters beyond the 127th are consumed but dropped, which keeps the rest of a long name from
// turning into another token.
void Lexer::lexIdent() {
  std::string& id = tok.ident;
  id.clear();
  bool extended = false, tooLong = false;
  id += static_cast<char>(in_.xc);
  in_.EGCHAR();
  for (;;) {
    int c = in_.xc;
    if (identChar(c) || c == '$' || (extended && (c == '(' || c == ')'))) {
      // Once a '$' has been seen, parentheses belong to the name too: a$(b) is one identifier,
      // whereas a(b) is four tokens.
      if (c == '$') extended = true;
      if (id.size() < 127) id += static_cast<char>(c);
      else tooLong = true;
      in_.EGCHAR();
      continue;
    }
    break;
  }
  if (tooLong) run_.lexerr(MsgIdentifierTooLong);
  tok.val = TKident;
}

// Each pass of the loop either returns a token or drops something (white space, a comment, a bad
// character) and starts again. startpos is set anew on each pass, so it marks the token and not
// what was skipped before it.
int Lexer::token() {
  for (;;) {
    tok.startpos = in_.xcpos();
    int c = in_.xc;
    switch (c) {
      case ' ': case '\t': case '\v': case '\f': case '\r':
        in_.EGCHAR();
        continue;
      case '\n':
        in_.EGCHAR();
        // A newline is a token while a directive is being read, since it ends the directive, or
        // when the caller asks through eol_is_token; elsewhere it is white space.
        if (preprocessor || eol_is_token) {
          tok.val = TKeol;
          tok.endpos = tok.startpos + 1;
          return TKeol;
        }
        continue;
      case 0:
        tok.val = TKeof;
        tok.endpos = tok.startpos;
        return TKeof;
      // This character ends the input like a zero does; it is not consumed, so reading again gives
      // TKeof again.
      case 0x1A:
        tok.val = TKeof;
        return TKeof;
      case '"':
        // Escapes are off in an include so that the backslashes of a path stay as written.
        instring('"', !ininclude);
        tok.val = TKstring;
        tok.endpos = in_.xcpos();
        return TKstring;
      case '\'': {
        instring('\'', true);
        const std::string& s = tok.str;
        int32_t v = 0;
        // A single character is sign-extended, so byte 0xFF gives -1. Two to four are packed with
        // the first one highest: 'AB' gives 0x4142. An empty constant, or one reported as too
        // long, gives 0.
        if (s.size() == 1) v = static_cast<signed char>(s[0]);
        else if (s.size() > 4) run_.lexerr(MsgCharConstantTooLong);
        else
          for (unsigned char ch : s) v = static_cast<int32_t>((static_cast<uint32_t>(v) << 8) | ch);
        tok.num = v;
        tok.val = TKnum;
        tok.endpos = in_.xcpos();
        return TKnum;
      }
      case '#': {
        in_.directiveStart = tok.startpos;
        in_.EGCHAR();
        while (in_.xc == ' ' || in_.xc == '\t') in_.EGCHAR();
        if (identStart(in_.xc)) {
          lexIdent();
          int d = lookup(kDirectives, 13, tok.ident.c_str());
          if (d >= 0) {
            // Set before the rest of the line is read, so that its newline comes back as TKeol.
            // TKpragma stands for any directive here; directiveIndex tells which, and ptoken
            // clears the flag afterwards.
            preprocessor = true;
            directiveIndex = d;
            tok.val = TKpragma;
            return TKpragma;
          }
          run_.lexerr(MsgUnrecognizedPreprocessingDirective, tok.ident.c_str());
          continue;
        }
        // A '#' alone on its line is accepted and does nothing.
        if (in_.xc == '\n' || in_.xc == 0) continue;
        run_.lexerr(MsgText, "preprocessing directive name expected after '#'");
        continue;
      }
      case ';':
        lineComment();
        continue;
      case '/':
        in_.EGCHAR();
        if (in_.xc == '/') {
          lineComment();
          continue;
        }
        if (in_.xc == '*') {
          blockComment();
          continue;
        }
        if (in_.xc == '=') {
          in_.EGCHAR();
          tok.val = TKdivass;
        } else {
          tok.val = TKdiv;
        }
        tok.endpos = in_.xcpos();
        return tok.val;
      default:
        break;
    }
    if (c >= '0' && c <= '9') {
      lexNumber();
      tok.endpos = in_.xcpos();
      return tok.val;
    }
    if (identStart(c)) {
      lexIdent();
      // The L before a string or character constant is dropped; the next pass reads the constant
      // as if it had no prefix.
      if (tok.ident == "L" && (in_.xc == '"' || in_.xc == '\'')) continue;
      if ((tok.ident[0] == 'r' || tok.ident[0] == 'R') && _stricmp(tok.ident.c_str(), "rcinclude") == 0)
        tok.val = TKrcinclude;
      tok.endpos = in_.xcpos();
      return tok.val;
    }
    // Must come before the operators, where '<' would be read as less-than or a shift.
    if (c == '<' && ininclude) {
      instring('>', false);
      tok.val = TKfilespec;
      tok.endpos = in_.xcpos();
      return TKfilespec;
    }
    if (c < 32) {
      char buf[16];
      snprintf(buf, sizeof buf, "%d", c);
      run_.lexerr(MsgIllegalCharacter, buf);
      in_.EGCHAR();
      continue;
    }
    if (c == '$' || c == '@' || c == '`' || c >= 127) {
      run_.lexerr(MsgUnrecognizedToken);
      in_.EGCHAR();
      continue;
    }
    // Operators: longest match.
    in_.EGCHAR();
    // c has been consumed and n is the character after it, still unread. A one-character operator
    // leaves n for the next token, while take consumes it as part of this one.
    int n = in_.xc;
    int t = TKnone;
    auto take = [&](int kind) {
      in_.EGCHAR();
      return kind;
    };
    switch (c) {
      case '*': t = n == '=' ? take(TKmulass) : TKstar; break;
      case '&': t = n == '&' ? take(TKandand) : (n == '=' ? take(TKandass) : TKand); break;
      case '-': t = n == '-' ? take(TKmimi) : (n == '=' ? take(TKminass) : (n == '>' ? take(TKarrow) : TKmin)); break;
      case '+': t = n == '+' ? take(TKplpl) : (n == '=' ? take(TKaddass) : TKadd); break;
      case '~': t = TKcom; break;
      case '(': t = TKlpar; break;
      case ')': t = TKrpar; break;
      case '?': t = TKques; break;
      case ':': t = TKcolon; break;
      case ',': t = TKcomma; break;
      case '{': t = TKlcur; break;
      case '}': t = TKrcur; break;
      case '[': t = TKlbra; break;
      case ']': t = TKrbra; break;
      case '%': t = n == '=' ? take(TKmodass) : TKmod; break;
      case '^': t = n == '=' ? take(TKxorass) : TKxor; break;
      case '|': t = n == '|' ? take(TKoror) : (n == '=' ? take(TKorass) : TKor); break;
      case '=': t = n == '=' ? take(TKeqeq) : TKeq; break;
      case '\\': t = TKbackslash; break;
      case '<':
        if (n == '<') {
          in_.EGCHAR();
          t = in_.xc == '=' ? take(TKshlass) : TKshl;
        } else if (n == '=') {
          t = take(TKle);
        } else if (n == '>') {
          in_.EGCHAR();
          t = in_.xc == '=' ? take(TKleg) : TKlg;
        } else {
          t = TKlt;
        }
        break;
      case '>':
        if (n == '>') {
          in_.EGCHAR();
          t = in_.xc == '=' ? take(TKshrass) : TKshr;
        } else if (n == '=') {
          t = take(TKge);
        } else {
          t = TKgt;
        }
        break;
      case '!':
        if (n == '=') {
          t = take(TKne);
        } else if (n == '<') {
          in_.EGCHAR();
          // Tells four operators apart after "!<": "!<>=" is TKunord, "!<>" is TKue, "!<=" is TKug
          // and "!<" alone is TKuge.
          if (in_.xc == '>') {
            in_.EGCHAR();
            t = in_.xc == '=' ? take(TKunord) : TKue;
          } else if (in_.xc == '=') {
            t = take(TKug);
          } else {
            t = TKuge;
          }
        } else if (n == '>') {
          in_.EGCHAR();
          t = in_.xc == '=' ? take(TKul) : TKule;
        } else {
          t = TKnot;
        }
        break;
      default:
        run_.lexerr(MsgUnrecognizedToken);
        continue;
    }
    tok.val = t;
    tok.endpos = in_.xcpos();
    return t;
  }
}

// Repeats until a token is left that is neither a directive, an rcinclude nor a macro that
// expands. A macro's expansion is read by going round again, so macros inside it are expanded in
// turn.
int Lexer::ptoken() {
  uint32_t start = 0;
  bool expanded = false;
  for (;;) {
    int t = token();
    // Once a macro has expanded, start stays at the macro's name, so the token's position is the
    // place in the file where the macro was called.
    if (!expanded) start = tok.startpos;
    if (t == TKident) {
      auto it = in_.macros.find(tok.ident);
      if (it != in_.macros.end()) {
        // When macprocess returns false the name is passed on as an ordinary identifier.
        if (in_.macprocess(&it->second)) {
          expanded = true;
          continue;
        }
      }
      break;
    }
    if (t == TKrcinclude) {
      in_.doRcinclude();
      continue;
    }
    if (t == TKpragma) {
      in_.directive(directiveIndex);
      preprocessor = false;
      // What follows a directive is new text, so its start position is taken afresh.
      expanded = false;
      continue;
    }
    break;
  }
  tok.startpos = start;
  return tok.val;
}

// Keywords match in any case, after macros have been expanded, so a macro with a keyword's name
// wins. Only tok.val changes: tok.ident keeps the spelling, which lets StringizeToken give back a
// keyword used as a name.
int Lexer::stoken() {
  lastmacro.clear();
  int t = ptoken();
  // up has room for 15 characters and the NUL, so a longer identifier must not get past this test.
  if (t == TKident && tok.ident.size() <= 15) {
    char up[16];
    size_t n = tok.ident.size();
    for (size_t i = 0; i < n; i++) up[i] = static_cast<char>(toupper(static_cast<unsigned char>(tok.ident[i])));
    up[n] = 0;
    int k = lookup(kKeywords, 99, up);
    // In a tool build these two words stay plain identifiers.
    if (k >= 0 && !(run_.toolBuild && (k == TKdesigninfo || k == TKguidelines))) tok.val = k;
  }
  return tok.val;
}

// Passes on tokens read while the current file is a script (kind 4) and drops those from header
// files, whose directives have still taken effect in ptoken.
int Lexer::__stoken() {
  for (;;) {
    int t = stoken();
    if (t == TKeof) return t;
    if (in_.blFile && in_.blFile->kind == 4) return t;
    if (!in_.blFile) return tok.val = TKeof;
  }
}

// Expects tok to be a string already. Joins the strings that follow, so "ab" "cd" gives abcd, and
// leaves tok on the first token that is not a string.
std::string Lexer::combinestrings() {
  std::string s = tok.str;
  nexttok();
  while (tok.val == TKstring) {
    s += tok.str;
    nexttok();
  }
  return s;
}

std::string Lexer::StringizeToken() {
  // Must follow the order of TK from TKstar to TKue, as it is indexed by the difference: TKle is
  // 138, 39 past TKstar, and entry 39 is "<=".
  static const char* const ops[] = {"*",  "&",  "-",  "!",  "~",   "++",  "(",  ")",  "?",  ":",  ",",  "--",
                                    "{",  "[",  "]",  "->", "/",   "%",   "^",  "|",  "||", "&&", "<<", ">>",
                                    "}",  "=",  "+=", "-=", "*=",  "/=",  "%=", ">>=", "<<=", "&=", "^=", "|=",
                                    ";",  "+",  "\\", "<=", ">",   "<",   ">=", "==", "!=", "!<>=", "<>", "<>=",
                                    "!>", "!>=", "!<", "!<=", "!<>"};
  int t = tok.val;
  char buf[32];
  if (t == TKident || t < 99) return tok.ident;
  if (t == TKnum || t == TKlnum) {
    // Gives the value and not the spelling: 0x10 becomes "16".
    snprintf(buf, sizeof buf, "%d", tok.num);
    return buf;
  }
  if (t >= TKstar && t <= TKue) return ops[t - TKstar];
  if (t == TKstring || t == TKfilespec) return tok.str;
  return "";
}

// A name glued from the token just read and the characters up to the next white space (a file
// name or a resource name written without quotes); a macro of that name stands for its value.
std::string Lexer::glue() {
  std::string text = StringizeToken();
  while (!standaloneNext(in_.xc) && in_.xc != 0) {
    // Characters past the limit of 255 are still consumed, so that they do not become the next
    // token.
    if (text.size() < 255) text += static_cast<char>(in_.xc);
    in_.EGCHAR();
  }
  // The token now ends after the glued characters: for app.ico, token itself had stopped after
  // app.
  tok.endpos = in_.xcpos();
  if (text.size() > 255) text.resize(255);
  Macro* m = in_.macfind(text);
  // The macro's value is read back through stoken, and just its first token is used. It has to be
  // a plain identifier; otherwise an error is given and the glued text is returned.
  if (m && in_.macprocess(m)) {
    stoken();
    if (tok.val == TKident) text = tok.ident;
    else run_.synerr(MsgExpectedIntegerOrString);
  }
  return text;
}

}  // namespace kiln

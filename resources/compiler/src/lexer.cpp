// The lexer: raw tokens from the block stack, keywords, and the token helpers of the statements.
#include <algorithm>
#include <cstring>

#include "kiln.h"

namespace kiln {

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
const char* const kDirectives[13] = {"define", "elif",    "else",    "endif", "error",  "ident", "if",
                                     "ifdef",  "ifndef", "include", "line",  "pragma", "undef"};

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

inline bool identStart(int c) { return isalpha(c) || c == '_' || c == '.'; }
inline bool identChar(int c) { return isalnum(c) || c == '_'; }
}  // namespace

void Kiln::lineComment() {
  while (xc != '\n' && xc != 0) EGCHAR();
}

void Kiln::blockComment() {
  // xc is the '*' of "/*". A comment left open is named where it started.
  SourceSpot start = spotHere();
  EGCHAR();
  for (;;) {
    if (xc == 0) {
      if (!skipping) generrAt(start, "Lexical error: ", MsgEofInComment, nullptr);
      return err_fatal_at(start, MsgPrematureEnd);
    }
    if (xc == '*') {
      EGCHAR();
      if (xc == '/') {
        EGCHAR();
        return;
      }
      continue;
    }
    if (xc == '/') {
      EGCHAR();
      if (xc == '*') {
        warerr(43);
        EGCHAR();
      }
      continue;
    }
    EGCHAR();
  }
}

void Kiln::instring(int quote, bool escapes) {
  tok.str.clear();
  EGCHAR();
  for (;;) {
    int c = xc;
    if (c == 0) {
      lexerr(MsgUnterminatedString);
      return err_fatal(MsgPrematureEnd);
    }
    if (c == quote) {
      EGCHAR();
      if (quote == '"' && xc == '"') {
        tok.str += '"';
        EGCHAR();
        continue;
      }
      return;
    }
    if (c == '\n') {
      lexerr(MsgUnterminatedString);
      EGCHAR();
      continue;
    }
    if (asian_char) {
      bool lead = asian_char == 1 ? ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))
                                  : (asian_char == 2 ? (c >= 0x81 && c <= 0xFC) : (c >= 0x81 && c <= 0xFD));
      if (lead) {
        tok.str += static_cast<char>(c);
        EGCHAR();
        if (xc != 0) {
          tok.str += static_cast<char>(xc);
          EGCHAR();
        }
        continue;
      }
    }
    if (c == '\\') {
      EGCHAR();
      if (xc == '\n') {
        EGCHAR();
        continue;
      }
      if (xc == '\r') {
        EGCHAR();
        if (xc == '\n') EGCHAR();
        continue;
      }
      if (!escapes) {
        tok.str += '\\';
        continue;
      }
      int e = xc;
      switch (e) {
        case 'a': case 'b': tok.str += '\x08'; EGCHAR(); continue;
        case 'f': tok.str += '\x0C'; EGCHAR(); continue;
        case 'n': tok.str += '\n'; EGCHAR(); continue;
        case 'r': tok.str += '\r'; EGCHAR(); continue;
        case 't': tok.str += '\t'; EGCHAR(); continue;
        case 'v': tok.str += '\x0B'; EGCHAR(); continue;
        case '\'': case '"': case '\\': case '?': tok.str += static_cast<char>(e); EGCHAR(); continue;
        default: break;
      }
      if (e >= '0' && e <= '7') {
        int v = 0;
        for (int k = 0; k < 3 && xc >= '0' && xc <= '7'; k++) {
          v = v * 8 + (xc - '0');
          EGCHAR();
        }
        tok.str += static_cast<char>(v & 0xFF);
        continue;
      }
      if (e == 'x') {
        EGCHAR();
        if (!isxdigit(xc)) {
          tok.str += 'x';
          continue;
        }
        int v = 0;
        for (int k = 0; k < 3 && isxdigit(xc); k++) {
          v = v * 16 + (isdigit(xc) ? xc - '0' : (toupper(xc) - 'A' + 10));
          EGCHAR();
        }
        tok.str += static_cast<char>(v & 0xFF);
        continue;
      }
      if (e == 0) continue;
      lexerr(MsgUndefinedEscapeSequence);
      tok.str += static_cast<char>(e);
      EGCHAR();
      continue;
    }
    tok.str += static_cast<char>(c);
    EGCHAR();
  }
}

void Kiln::lexNumber() {
  std::string spell;
  int base = 10;
  bool bad = false;
  auto up = [](int c) { return static_cast<char>(toupper(c)); };
  if (xc == '0') {
    spell += '0';
    EGCHAR();
    int p = toupper(xc);
    if (p == 'X') {
      base = 16;
      spell += 'X';
      EGCHAR();
      if (!isxdigit(xc)) {
        lexerr(MsgHexDigitExpected);
        bad = true;
      }
    } else if (p == 'B') {
      base = 2;
      spell += 'B';
      EGCHAR();
      if (xc != '0' && xc != '1') {
        lexerr(MsgText, "binary digit expected");
        bad = true;
      }
    } else if (p == 'O') {
      base = 8;
      spell += 'O';
      EGCHAR();
      if (!(xc >= '0' && xc <= '7')) {
        lexerr(MsgOctalDigitExpected);
        bad = true;
      }
    } else if (isdigit(xc)) {
      base = 8;
    }
  }
  uint64_t v = 0;
  bool overflow = false;
  while (isalnum(xc) && toupper(xc) != 'L' && toupper(xc) != 'U') {
    int d = isdigit(xc) ? xc - '0' : (isxdigit(xc) && base == 16 ? toupper(xc) - 'A' + 10 : 99);
    if (d >= base) {
      if (!bad) lexerr(base == 8 ? MsgOctalDigitExpected : (base == 16 ? MsgHexDigitExpected : (base == 2 ? MsgText : MsgUnrecognizedToken)), base == 2 ? "binary digit expected" : nullptr);
      bad = true;
    } else if (!bad) {
      v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      if (v > 0xFFFFFFFFull) overflow = true;
    }
    spell += up(xc);
    EGCHAR();
  }
  if (overflow && !bad) lexerr(MsgNumberNotRepresentable);
  bool isLong = false, isU = false;
  while (toupper(xc) == 'L' || toupper(xc) == 'U') {
    if (toupper(xc) == 'L') {
      if (isLong) lexerr(MsgUnrecognizedToken);
      isLong = true;
    } else {
      if (isU) lexerr(MsgUnrecognizedToken);
      isU = true;
    }
    spell += up(xc);
    EGCHAR();
  }
  tok.str = spell;
  tok.num = static_cast<int32_t>(static_cast<uint32_t>(v));
  tok.val = (isLong || tok.num > 65535 || tok.num < -32768) ? TKlnum : TKnum;
}

void Kiln::lexIdent() {
  std::string& id = tok.ident;
  id.clear();
  bool extended = false, tooLong = false;
  id += static_cast<char>(xc);
  EGCHAR();
  for (;;) {
    int c = xc;
    if (identChar(c) || c == '$' || (extended && (c == '(' || c == ')'))) {
      if (c == '$') extended = true;
      if (id.size() < 127) id += static_cast<char>(c);
      else tooLong = true;
      EGCHAR();
      continue;
    }
    break;
  }
  if (tooLong) lexerr(MsgIdentifierTooLong);
  tok.val = TKident;
}

int Kiln::token() {
  for (;;) {
    tok.startpos = xcpos();
    int c = xc;
    switch (c) {
      case ' ': case '\t': case '\v': case '\f': case '\r':
        EGCHAR();
        continue;
      case '\n':
        EGCHAR();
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
      case 0x1A:
        tok.val = TKeof;
        return TKeof;
      case '"':
        instring('"', !ininclude);
        tok.val = TKstring;
        tok.endpos = xcpos();
        return TKstring;
      case '\'': {
        instring('\'', true);
        const std::string& s = tok.str;
        int32_t v = 0;
        if (s.size() == 1) v = static_cast<signed char>(s[0]);
        else if (s.size() > 4) lexerr(MsgCharConstantTooLong);
        else
          for (unsigned char ch : s) v = static_cast<int32_t>((static_cast<uint32_t>(v) << 8) | ch);
        tok.num = v;
        tok.val = TKnum;
        tok.endpos = xcpos();
        return TKnum;
      }
      case '#': {
        directiveStart = tok.startpos;
        EGCHAR();
        while (xc == ' ' || xc == '\t') EGCHAR();
        if (identStart(xc)) {
          lexIdent();
          int d = lookup(kDirectives, 13, tok.ident.c_str());
          if (d >= 0) {
            preprocessor = true;
            directiveIndex = d;
            tok.val = TKpragma;
            return TKpragma;
          }
          lexerr(MsgUnrecognizedPreprocessingDirective, tok.ident.c_str());
          continue;
        }
        if (xc == '\n' || xc == 0) continue;
        lexerr(MsgText, "preprocessing directive name expected after '#'");
        continue;
      }
      case ';':
        lineComment();
        continue;
      case '/':
        EGCHAR();
        if (xc == '/') {
          lineComment();
          continue;
        }
        if (xc == '*') {
          blockComment();
          continue;
        }
        if (xc == '=') {
          EGCHAR();
          tok.val = TKdivass;
        } else {
          tok.val = TKdiv;
        }
        tok.endpos = xcpos();
        return tok.val;
      default:
        break;
    }
    if (c >= '0' && c <= '9') {
      lexNumber();
      tok.endpos = xcpos();
      return tok.val;
    }
    if (identStart(c)) {
      lexIdent();
      if (tok.ident == "L" && (xc == '"' || xc == '\'')) continue;
      if ((tok.ident[0] == 'r' || tok.ident[0] == 'R') && _stricmp(tok.ident.c_str(), "rcinclude") == 0)
        tok.val = TKrcinclude;
      tok.endpos = xcpos();
      return tok.val;
    }
    if (c == '<' && ininclude) {
      instring('>', false);
      tok.val = TKfilespec;
      tok.endpos = xcpos();
      return TKfilespec;
    }
    if (c < 32) {
      char buf[16];
      snprintf(buf, sizeof buf, "%d", c);
      lexerr(MsgIllegalCharacter, buf);
      EGCHAR();
      continue;
    }
    if (c == '$' || c == '@' || c == '`' || c >= 127) {
      lexerr(MsgUnrecognizedToken);
      EGCHAR();
      continue;
    }
    // Operators: longest match.
    EGCHAR();
    int n = xc;
    int t = TKnone;
    auto take = [&](int kind) {
      EGCHAR();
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
          EGCHAR();
          t = xc == '=' ? take(TKshlass) : TKshl;
        } else if (n == '=') {
          t = take(TKle);
        } else if (n == '>') {
          EGCHAR();
          t = xc == '=' ? take(TKleg) : TKlg;
        } else {
          t = TKlt;
        }
        break;
      case '>':
        if (n == '>') {
          EGCHAR();
          t = xc == '=' ? take(TKshrass) : TKshr;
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
          EGCHAR();
          if (xc == '>') {
            EGCHAR();
            t = xc == '=' ? take(TKunord) : TKue;
          } else if (xc == '=') {
            t = take(TKug);
          } else {
            t = TKuge;
          }
        } else if (n == '>') {
          EGCHAR();
          t = xc == '=' ? take(TKul) : TKule;
        } else {
          t = TKnot;
        }
        break;
      default:
        lexerr(MsgUnrecognizedToken);
        continue;
    }
    tok.val = t;
    tok.endpos = xcpos();
    return t;
  }
}

int Kiln::ptoken() {
  uint32_t start = 0;
  bool expanded = false;
  for (;;) {
    int t = token();
    if (!expanded) start = tok.startpos;
    if (t == TKident) {
      auto it = macros.find(tok.ident);
      if (it != macros.end()) {
        if (macprocess(&it->second)) {
          expanded = true;
          continue;
        }
      }
      break;
    }
    if (t == TKrcinclude) {
      doRcinclude();
      continue;
    }
    if (t == TKpragma) {
      directive(directiveIndex);
      preprocessor = false;
      expanded = false;
      continue;
    }
    break;
  }
  tok.startpos = start;
  return tok.val;
}

int Kiln::stoken() {
  lastmacro.clear();
  int t = ptoken();
  if (t == TKident && tok.ident.size() <= 15) {
    char up[16];
    size_t n = tok.ident.size();
    for (size_t i = 0; i < n; i++) up[i] = static_cast<char>(toupper(static_cast<unsigned char>(tok.ident[i])));
    up[n] = 0;
    int k = lookup(kKeywords, 99, up);
    if (k >= 0 && !(toolBuild && (k == TKdesigninfo || k == TKguidelines))) tok.val = k;
  }
  return tok.val;
}

int Kiln::__stoken() {
  for (;;) {
    int t = stoken();
    if (t == TKeof) return t;
    if (blFile && blFile->kind == 4) return t;
    if (!blFile) return tok.val = TKeof;
  }
}

std::string Kiln::combinestrings() {
  std::string s = tok.str;
  nexttok();
  while (tok.val == TKstring) {
    s += tok.str;
    nexttok();
  }
  return s;
}

std::string Kiln::StringizeToken() {
  static const char* const ops[] = {"*",  "&",  "-",  "!",  "~",   "++",  "(",  ")",  "?",  ":",  ",",  "--",
                                    "{",  "[",  "]",  "->", "/",   "%",   "^",  "|",  "||", "&&", "<<", ">>",
                                    "}",  "=",  "+=", "-=", "*=",  "/=",  "%=", ">>=", "<<=", "&=", "^=", "|=",
                                    ";",  "+",  "\\", "<=", ">",   "<",   ">=", "==", "!=", "!<>=", "<>", "<>=",
                                    "!>", "!>=", "!<", "!<=", "!<>"};
  int t = tok.val;
  char buf[32];
  if (t == TKident || t < 99) return tok.ident;
  if (t == TKnum || t == TKlnum) {
    snprintf(buf, sizeof buf, "%d", tok.num);
    return buf;
  }
  if (t >= TKstar && t <= TKue) return ops[t - TKstar];
  if (t == TKstring || t == TKfilespec) return tok.str;
  return "";
}

}  // namespace kiln

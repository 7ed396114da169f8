// The preprocessor: macros and their expansion, directives, conditional skipping, and the
// expression evaluator shared by directives and statements.
#include <cstring>

#include "kiln.h"

namespace kiln {

namespace {
inline bool blank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
enum { DDefine, DElif, DElse, DEndif, DError, DIdent, DIf, DIfdef, DIfndef, DInclude, DLine, DPragma, DUndef };
}  // namespace

Macro* Source::macfind(const std::string& name) {
  auto it = macros.find(name);
  return it != macros.end() && it->second.defined ? &it->second : nullptr;
}

Macro* Source::macinsert(const std::string& name) {
  Macro& m = macros[name];
  if (m.name.empty()) m.name = name;
  return &m;
}

Macro* Source::defmac(const std::string& name, const char* text, bool predefined) {
  Macro* m = macinsert(name.substr(0, 255));
  m->hasBody = text != nullptr;
  m->body = text ? std::string(" ") + text + " " : std::string();
  m->expansion = m->body;
  m->nargs = -1;
  m->defined = true;
  m->dynamic = false;
  if (predefined) m->predefined = true;
  return m;
}

void Source::undefmac(const std::string& name) {
  auto it = macros.find(name);
  if (it == macros.end()) return;
  it->second.defined = false;
  it->second.predefined = false;
  it->second.body.clear();
  it->second.expansion.clear();
  it->second.hasBody = false;
}

bool Source::readArgs(Macro* m, std::vector<std::string>& args) {
  // xc is the opening parenthesis.
  EGCHAR();
  std::string cur;
  int depth = 0;
  char lit = 0;
  bool any = false;
  for (;;) {
    int c = xc;
    if (c == 0) {
      run_.preerr(MsgEofInArgument);
      run_.err_fatal(MsgPrematureEnd);
      return false;
    }
    if (!lit) {
      if (cur.empty() && blank(c == '\n' ? ' ' : c)) {
        EGCHAR();
        continue;
      }
      if ((c == ',' || c == ')') && depth == 0) {
        if (!cur.empty() && cur.back() == ' ') cur.pop_back();
        if (c == ')' && !any && cur.empty() && m->nargs <= 0) {
          // "()" passes no argument.
        } else {
          args.push_back(cur);
        }
        cur.clear();
        any = true;
        if (c == ')') return true;
        EGCHAR();
        continue;
      }
      if (blank(c) || c == '\n') {
        if (cur.empty() || cur.back() != ' ') cur += ' ';
        EGCHAR();
        continue;
      }
      if (c == '/') {
        EGCHAR();
        if (xc == '*') {
          lex_.blockComment();
          if (cur.empty() || cur.back() != ' ') cur += ' ';
          continue;
        }
        if (xc == '/') {
          lex_.lineComment();
          continue;
        }
        cur += '/';
        continue;
      }
      if (c == '(') depth++;
      if (c == ')') depth--;
      if (c == '"' || c == '\'') lit = static_cast<char>(c);
      cur += static_cast<char>(c);
      EGCHAR();
      continue;
    }
    // Inside a literal.
    cur += static_cast<char>(c);
    EGCHAR();
    if (c == '\\') {
      if (xc != 0) {
        cur += static_cast<char>(xc);
        EGCHAR();
      }
      continue;
    }
    if (c == lit) lit = 0;
  }
}

bool Source::macprocess(Macro* m) {
  lex_.lastmacro = m->name;
  if (!m->defined) return false;
  if (m->inUse) {
    for (size_t i = stack.size(); i-- > 0;) {
      Block* b = stack[i].get();
      if (b->kind == 1 && b->macro == m) return false;
      if (b->kind == 1 || b->kind == 2) continue;
      break;
    }
  }
  if (m->dynamic) {
    Block* f = getcurblk();
    if (!f) return false;
    putback(xc);
    if (m->name == "__LINE__") {
      insblk(std::to_string(f->linnum), 5);
    } else {
      std::string q = "\"";
      for (char c : f->filename) {
        q += c;
        if (c == '\\') q += '\\';
      }
      insblk(q + "\"", 2);
    }
    EGCHAR();
    return true;
  }
  std::vector<std::string> args;
  if (m->nargs >= 0) {
    while (blank(xc) || xc == '\n') EGCHAR();
    if (xc != '(') return false;
    readArgs(m, args);
    int want = m->nargs;
    for (const std::string& a : args)
      if (a.empty() && want > 0) {
        run_.preerr(MsgText, "empty macro argument");
        break;
      }
    if (static_cast<int>(args.size()) != want) {
      std::string text = "macro '" + m->name + "' expects " + std::to_string(want) + " argument(s)";
      run_.preerr(MsgText, text.c_str());
    }
  } else {
    putback(xc);
  }
  insblk(m->expansion, 1, m, std::move(args));
  EGCHAR();
  return true;
}

void Source::skipLine() {
  while (xc != '\n' && xc != 0) EGCHAR();
  if (xc == '\n') EGCHAR();
}

bool Source::restBlank() {
  int t = lex_.token();
  if (t == TKeol || t == TKeof) return true;
  run_.preerr(MsgEndLineExpected);
  skipLine();
  return false;
}

void Source::doDefine() {
  uint32_t start = directiveStart;
  std::string defineFile = run_.curFileName().substr(0, 127);
  SourceSpot spot = run_.spotHere();
  int t = lex_.token();
  if (t != TKident) {
    run_.generrAt(spot, "Preprocessor error: ", MsgIdentifierExpected, nullptr);
    if (t != TKeol) skipLine();
    return;
  }
  std::string name = lex_.tok.ident;
  Macro* m = macinsert(name);
  if (m->defined && (m->predefined || m->inUse)) {
    run_.preerr(MsgMacroCantBeRedefined, name.c_str());
    skipLine();
    return;
  }
  std::vector<std::string> params;
  bool hasParams = false;
  if (xc == '(') {
    hasParams = true;
    EGCHAR();
    for (;;) {
      while (blank(xc)) EGCHAR();
      if (xc == ')' && params.empty()) {
        EGCHAR();
        break;
      }
      std::string p;
      while (identChar(xc) || xc == '$') {
        p += static_cast<char>(xc);
        EGCHAR();
      }
      if (p.empty()) {
        run_.preerr(MsgIdentifierExpected);
        skipLine();
        return;
      }
      params.push_back(p);
      while (blank(xc)) EGCHAR();
      if (xc == ',') {
        EGCHAR();
        continue;
      }
      if (xc == ')') {
        EGCHAR();
        break;
      }
      run_.preerr(MsgExpectedRightParen);
      skipLine();
      return;
    }
  }
  auto paramIndex = [&](const std::string& id) -> int {
    for (size_t i = 0; i < params.size(); i++)
      if (params[i] == id) return static_cast<int>(i) + 1;
    return 0;
  };
  std::string body = " ";
  bool afterPaste = false;
  char lit = 0;
  while (blank(xc)) EGCHAR();
  uint32_t endpos = 0;
  for (;;) {
    int c = xc;
    if (c == '\n' || c == 0) {
      endpos = xcpos();
      if (c == '\n') EGCHAR();
      break;
    }
    if (lit) {
      body += static_cast<char>(c);
      EGCHAR();
      if (c == '\\' && xc != '\n' && xc != 0) {
        body += static_cast<char>(xc);
        EGCHAR();
      } else if (c == lit) {
        lit = 0;
      }
      continue;
    }
    if (c == '\r') {
      EGCHAR();
      continue;
    }
    if (blank(c)) {
      if (body.back() != ' ') body += ' ';
      EGCHAR();
      continue;
    }
    if (c == '/') {
      EGCHAR();
      if (xc == '/') {
        lex_.lineComment();
        continue;
      }
      if (xc == '*') {
        lex_.blockComment();
        if (body.back() != ' ') body += ' ';
        continue;
      }
      body += '/';
      afterPaste = false;
      continue;
    }
    if (c == '\\') {
      body += '\\';
      EGCHAR();
      if (xc != '\n' && xc != 0) {
        body += static_cast<char>(xc);
        EGCHAR();
      }
      afterPaste = false;
      continue;
    }
    if (c == '"' || c == '\'') {
      lit = static_cast<char>(c);
      body += static_cast<char>(c);
      EGCHAR();
      afterPaste = false;
      continue;
    }
    if (c == '#') {
      EGCHAR();
      if (xc == '#') {
        EGCHAR();
        while (body.size() > 1 && body.back() == ' ') body.pop_back();
        // A parameter before "##" is pasted as written, not expanded first.
        if (body.size() >= 3 && body[body.size() - 2] == '\xFF') body.insert(body.size() - 1, 1, '\xFD');
        while (blank(xc)) EGCHAR();
        afterPaste = true;
        continue;
      }
      if (hasParams) {
        while (blank(xc)) EGCHAR();
        std::string id;
        while (identChar(xc)) {
          id += static_cast<char>(xc);
          EGCHAR();
        }
        int n = id.empty() ? 0 : paramIndex(id);
        if (n) {
          if (!afterPaste && body.back() != ' ') body += ' ';
          body += '\xFF';
          body += '\xFE';
          body += static_cast<char>(n);
          body += ' ';
          afterPaste = false;
          continue;
        }
        body += '#';
        body += id;
        afterPaste = false;
        continue;
      }
      body += '#';
      afterPaste = false;
      continue;
    }
    if (identChar(c) || c == '$') {
      std::string id;
      bool number = isdigit(c);
      while (identChar(xc) || xc == '$') {
        id += static_cast<char>(xc);
        EGCHAR();
      }
      int n = (!number && hasParams) ? paramIndex(id) : 0;
      if (n) {
        bool pasted = afterPaste;
        if (afterPaste) {
          while (body.size() > 1 && body.back() == ' ') body.pop_back();
        } else if (body.back() != ' ') {
          body += ' ';
        }
        body += '\xFF';
        if (pasted) body += '\xFD';
        body += static_cast<char>(n);
        body += ' ';
      } else {
        if (afterPaste)
          while (body.size() > 1 && body.back() == ' ') body.pop_back();
        body += id;
      }
      afterPaste = false;
      continue;
    }
    if (afterPaste)
      while (body.size() > 1 && body.back() == ' ') body.pop_back();
    body += static_cast<char>(c);
    EGCHAR();
    afterPaste = false;
  }
  if (body.back() != ' ') body += ' ';
  std::string expansion = body;
  for (size_t i = 0; i + 1 < body.size(); ++i)
    if (body[i] == '\xFF' && body[i + 1] == '\xFD') body.erase(i + 1, 1);
  if (m->defined && m->body != body) run_.preerr(-MsgAlreadyDefined, name.c_str());
  m->body = body;
  m->expansion = std::move(expansion);
  m->hasBody = true;
  m->nargs = hasParams ? static_cast<int>(params.size()) : -1;
  m->defined = true;
  m->dynamic = false;
  posDefineFile = defineFile;
  posDefine.dwStart = start;
  posDefine.dwEnd = endpos;
  posDefine.isRO = 0;
  posDefine.lpszReferencedFile = nullptr;
  wr_.AddDefine(name, body);
}

void Source::doInclude() {
  // The line's end may already close the including file (an #include on its last line): the
  // name is looked up from that file's folder, and a failure names that file and line.
  SourceSpot spot = run_.spotHere();
  lex_.ininclude = true;
  int t = lex_.ptoken();
  lex_.ininclude = false;
  int flag;
  std::string name;
  if (t == TKstring) {
    flag = '"';
  } else if (t == TKfilespec) {
    flag = '>';
  } else {
    run_.preerr(MsgFilespecStringExpected);
    if (t != TKeol) skipLine();
    return;
  }
  name = lex_.tok.str;
  if (!restBlank()) return;
  std::string q = file_qualify_from(name, flag, spot.file);
  for (const std::string& o : once)
    if (_stricmp(o.c_str(), q.c_str()) == 0) return;
  std::string ext = name.substr(name.find_last_of('.') == std::string::npos ? name.size() : name.find_last_of('.'));
  int kind = (_stricmp(ext.c_str(), ".h") == 0 || _stricmp(ext.c_str(), ".hpp") == 0 || _stricmp(ext.c_str(), ".hxx") == 0) ? 3 : 4;
  putback(xc);
  if (!pushFile(name, kind, flag, false, &spot.file)) {
    return run_.err_fatal_at(spot, MsgUnableOpenInputFile, q.c_str());
  }
  EGCHAR();
}

void Source::doLine() {
  Block* f = blFile;
  int32_t before = f ? f->linnum : 0;
  int t = lex_.token();
  if (t != TKnum && t != TKlnum) {
    run_.preerr(MsgLineNumberExpected);
    if (t != TKeol) skipLine();
    return;
  }
  int32_t n = lex_.tok.num;
  t = lex_.token();
  std::string newName;
  bool haveName = false;
  while (t == TKstring) {
    newName += lex_.tok.str;
    haveName = true;
    t = lex_.token();
  }
  if (t != TKeol && t != TKeof) {
    run_.preerr(MsgEndLineExpected);
    skipLine();
  }
  if (f) {
    f->linnum = n + (f->linnum - before);
    if (haveName) f->filename = newName;
  }
}

void Source::doPragma() {
  int t = lex_.ptoken();
  if (t != TKident) {
    if (t != TKeol) skipLine();
    return;
  }
  std::string p = lex_.tok.ident;
  if (p == "message") {
    t = lex_.token();
    bool paren = false;
    if (t == TKlpar) {
      paren = true;
      t = lex_.token();
    }
    if (t != TKstring) {
      run_.preerr(MsgStringConstantExpected);
      if (t != TKeol) skipLine();
      return;
    }
    std::string text;
    while (t == TKstring) {
      text += lex_.tok.str;
      t = lex_.token();
    }
    if (paren) {
      if (t != TKrpar) {
        run_.preerr(MsgExpectedRightParen);
        if (t != TKeol) skipLine();
        return;
      }
      t = lex_.token();
    }
    run_.say("%s\n", text.c_str());
    if (t != TKeol && t != TKeof) skipLine();
    return;
  }
  if (p == "once") {
    if (blFile) once.push_back(blFile->filename);
    skipLine();
    return;
  }
  if (p == "res32" || p == "res16") {
    int want = p == "res32" ? 1 : 0;
    if (!wr_.resWritten) {
      run_.switch_32 = want;
      if (!run_.switch_U) {
        if (want) {
          defmac("__NT__", "1", true);
          defmac("__INTSIZE", "4", true);
        } else {
          undefmac("__NT__");
          defmac("__INTSIZE", "2", true);
        }
      }
    } else if (run_.switch_32 != want) {
      run_.preerr(MsgMisplacedResourceSizePragma);
    }
    skipLine();
    return;
  }
  skipLine();
}

void Source::doIf() {
  SourceSpot spot = run_.spotHere();
  lex_.stoken();
  int32_t v = expression();
  // Text after the condition is an error of this line; the conditional still opens, so that its
  // #else and #endif are not reported again on lines that are right.
  if (lex_.tok.val != TKeol && lex_.tok.val != TKeof) {
    run_.preerr(MsgEndLineExpected);
    skipLine();
  }
  ifn.push_back(v ? 1 : 0);
  ifSpots.push_back(std::move(spot));
  if (!v) skipFalseGroup();
}

void Source::doIfdef(bool neg) {
  SourceSpot spot = run_.spotHere();
  int t = lex_.token();
  bool take = true;
  if (t != TKident) {
    // Reported on the directive's line (a line end read as the token has moved on to the next
    // one); the group is read, and its #endif closes it without a second message.
    run_.generrAt(spot, "Preprocessor error: ", MsgIdentifierExpected, nullptr);
    if (t != TKeol) skipLine();
  } else {
    bool def = macfind(lex_.tok.ident) != nullptr;
    restBlank();
    take = neg ? !def : def;
  }
  ifn.push_back(take ? 1 : 0);
  ifSpots.push_back(std::move(spot));
  if (!take) skipFalseGroup();
}

// Skips the false group of the innermost level; the level's byte says whether a group was taken
// (bit 0) and whether #else was met (bit 1).
void Source::skipFalseGroup() {
  size_t level = ifn.size() - 1;
  int nested = 0;
  bool wasSkipping = lex_.skipping;
  lex_.skipping = true;
  for (;;) {
    while (xc == ' ' || xc == '\t' || xc == '\r' || xc == '\f' || xc == '\v') EGCHAR();
    if (xc == 0) {
      lex_.skipping = wasSkipping;
      // Named where the conditional that is still open was written.
      SourceSpot open = ifSpots.empty() ? run_.spotHere() : ifSpots.back();
      run_.generrAt(open, "Preprocessor error: ", MsgEofBeforeEndif, nullptr);
      return run_.err_fatal_at(open, MsgPrematureEnd);
    }
    if (xc != '#') {
      skipLine();
      continue;
    }
    EGCHAR();
    while (xc == ' ' || xc == '\t') EGCHAR();
    std::string name;
    while (identChar(xc)) {
      name += static_cast<char>(xc);
      EGCHAR();
    }
    if (name == "if" || name == "ifdef" || name == "ifndef") {
      nested++;
      skipLine();
      continue;
    }
    if (nested > 0) {
      if (name == "endif") nested--;
      skipLine();
      continue;
    }
    if (name == "elif") {
      if (ifn[level] & 2) {
        lex_.skipping = false;
        run_.preerr(MsgElseWithoutIf);
        lex_.skipping = true;
        skipLine();
        continue;
      }
      if (!(ifn[level] & 1)) {
        ifn.pop_back();
        if (!ifSpots.empty()) ifSpots.pop_back();
        lex_.skipping = wasSkipping;
        lex_.preprocessor = true;
        doIf();
        return;
      }
      skipLine();
      continue;
    }
    if (name == "else") {
      if (ifn[level] & 2) {
        lex_.skipping = false;
        run_.preerr(MsgElseWithoutIf);
        lex_.skipping = true;
        skipLine();
        continue;
      }
      ifn[level] |= 2;
      if (!(ifn[level] & 1)) {
        ifn[level] |= 1;
        skipLine();
        lex_.skipping = wasSkipping;
        return;
      }
      skipLine();
      continue;
    }
    if (name == "endif") {
      ifn.pop_back();
      if (!ifSpots.empty()) ifSpots.pop_back();
      skipLine();
      lex_.skipping = wasSkipping;
      return;
    }
    skipLine();
  }
}

void Source::directive(int which) {
  switch (which) {
    case DDefine:
      doDefine();
      break;
    case DElif:
    case DElse:
      if (ifn.empty() || (ifn.back() & 2)) {
        run_.preerr(MsgElseWithoutIf);
        skipLine();
        break;
      }
      // Reached after a taken group: the rest of the chain is skipped.
      if (which == DElse) ifn.back() |= 2;
      ifn.back() |= 1;
      skipLine();
      skipFalseGroup();
      break;
    case DEndif:
      // The level is checked before the line end is read, so the message names this line.
      if (ifn.empty()) {
        run_.preerr(MsgEndifWithoutIf);
        skipLine();
        break;
      }
      ifn.pop_back();
      if (!ifSpots.empty()) ifSpots.pop_back();
      restBlank();
      break;
    case DError: {
      while (xc == ' ' || xc == '\t') EGCHAR();
      std::string text;
      while (xc != '\n' && xc != 0) {
        if (text.size() < 1023) text += static_cast<char>(xc);
        EGCHAR();
      }
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
      std::string file = run_.curFileName();
      int32_t line = getlinnum();
      run_.say("Error %s %d: %s\n", file.c_str(), line, text.c_str());
      run_.reportMessage(2, MsgErrorDirective, text, file, line);
      if (run_.runEnded) return;
      return run_.endWith(pf::MakePositionalError(file, line, text, 1));
    }
    case DIdent: {
      int t = lex_.token();
      if (t != TKstring) {
        run_.preerr(MsgStringConstantExpected);
        if (t != TKeol) skipLine();
        break;
      }
      while (t == TKstring) t = lex_.token();
      if (t != TKeol && t != TKeof) {
        run_.preerr(MsgEndLineExpected);
        skipLine();
      }
      break;
    }
    case DIf:
      doIf();
      break;
    case DIfdef:
      doIfdef(false);
      break;
    case DIfndef:
      doIfdef(true);
      break;
    case DInclude:
      doInclude();
      break;
    case DLine:
      doLine();
      break;
    case DPragma:
      doPragma();
      break;
    case DUndef: {
      int t = lex_.token();
      if (t != TKident) {
        run_.preerr(MsgIdentifierExpected);
        if (t != TKeol) skipLine();
        break;
      }
      std::string name = lex_.tok.ident;
      auto it = macros.find(name);
      if (it != macros.end() && it->second.defined && (it->second.predefined || it->second.inUse)) {
        run_.preerr(MsgMacroCantBeRedefined, name.c_str());
        skipLine();
        break;
      }
      if (!restBlank()) break;
      undefmac(name);
      break;
    }
    default:
      skipLine();
  }
}

void Source::doRcinclude() {
  int t = lex_.stoken();
  std::string name;
  if (t == TKstring) {
    name = lex_.tok.str;
  } else {
    name = lex_.glue();
  }
  putback(xc);
  if (!pushFile(name, 4, '"', false)) {
    std::string q = file_qualify(name, '"', blFile);
    return run_.err_fatal(MsgUnableOpenInputFile, q.c_str());
  }
  EGCHAR();
}

// ---------------------------------------------------------------- expressions

void Source::finishExpr(int32_t v) {
  lex_.mtok.num = v;
  if (noValue) lex_.mtok.val = lex_.tok.val;
  else lex_.mtok.val = (!longvalue && v >= -32768 && v <= 65535) ? TKnum : TKlnum;
}

int32_t Source::expression() {
  longvalue = false;
  noValue = false;
  int32_t v = exCond();
  finishExpr(v);
  optionalexpression = false;
  return v;
}

int32_t Source::expression_not(int32_t* enot) {
  bool saved = inNotExpr;
  inNotExpr = true;
  notvalue = 0;
  int32_t v = expression();
  inNotExpr = saved;
  if (enot) *enot = ~notvalue;
  return v & ~notvalue;
}

bool Run::enterNesting(int& counter, int limit, int message) {
  if (counter >= limit) {
    err_fatal(message, std::to_string(limit).c_str());
    return false;
  }
  ++counter;
  return true;
}

int32_t Source::exCond() {
  int32_t a = exBin(0);
  if (lex_.tok.val != TKques) return a;
  // A conditional operator, as a parenthesis or a unary operator, recurses once more.
  if (!run_.enterNesting(expressionNesting, kMaxExpressionNesting, MsgExpressionTooDeep)) return 0;
  NestingExit leave{expressionNesting};
  lex_.nexttok();
  int32_t b = exCond();
  if (lex_.tok.val != TKcolon) {
    run_.synerr(MsgExpectedColon);
    return a ? b : 0;
  }
  lex_.nexttok();
  int32_t c = exCond();
  return a ? b : c;
}

int32_t Source::exBin(int level) {
  if (level > 9) return exUnary();
  int32_t a = exBin(level + 1);
  for (;;) {
    int t = lex_.tok.val;
    bool match = false;
    switch (level) {
      case 0: match = t == TKoror; break;
      case 1: match = t == TKandand; break;
      case 2: match = t == TKor; break;
      case 3: match = t == TKxor; break;
      case 4: match = t == TKand; break;
      case 5: match = t == TKeqeq || t == TKne; break;
      case 6: match = t == TKlt || t == TKgt || t == TKle || t == TKge; break;
      case 7: match = t == TKshl || t == TKshr; break;
      case 8: match = t == TKadd || t == TKmin; break;
      case 9: match = t == TKstar || t == TKdiv || t == TKmod; break;
    }
    if (!match) return a;
    lex_.nexttok();
    int32_t b = exBin(level + 1);
    uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (t) {
      case TKoror: a = (a || b) ? 1 : 0; break;
      case TKandand: a = (a && b) ? 1 : 0; break;
      case TKor: a = static_cast<int32_t>(ua | ub); break;
      case TKxor: a = static_cast<int32_t>(ua ^ ub); break;
      case TKand: a = static_cast<int32_t>(ua & ub); break;
      case TKeqeq: a = a == b; break;
      case TKne: a = a != b; break;
      case TKlt: a = a < b; break;
      case TKgt: a = a > b; break;
      case TKle: a = a <= b; break;
      case TKge: a = a >= b; break;
      case TKshl: a = static_cast<int32_t>(ua << (ub & 31)); break;
      case TKshr: a = a >> (ub & 31); break;
      case TKadd: a = static_cast<int32_t>(ua + ub); break;
      case TKmin: a = static_cast<int32_t>(ua - ub); break;
      case TKstar: a = static_cast<int32_t>(ua * ub); break;
      case TKdiv:
      case TKmod:
        if (b == 0) {
          run_.synerr(MsgDivide0);
          a = 0;
        } else if (b == -1) {
          a = t == TKdiv ? static_cast<int32_t>(0u - ua) : 0;
        } else {
          a = t == TKdiv ? a / b : a % b;
        }
        break;
    }
  }
}

int32_t Source::exUnary() {
  if (!run_.enterNesting(expressionNesting, kMaxExpressionNesting, MsgExpressionTooDeep)) return 0;
  NestingExit leave{expressionNesting};
  switch (lex_.tok.val) {
    case TKadd:
      lex_.nexttok();
      return exUnary();
    case TKmin:
      lex_.nexttok();
      return static_cast<int32_t>(0u - static_cast<uint32_t>(exUnary()));
    case TKnot:
      lex_.nexttok();
      return exUnary() == 0 ? 1 : 0;
    case TKcom:
      lex_.nexttok();
      return ~exUnary();
    case TKnotstring:
      lex_.nexttok();
      if (inNotExpr) {
        int32_t v = exUnary();
        notvalue |= v;
        return 0;
      }
      run_.synerr(MsgInvalidUseNotKeyword);
      return exUnary();
    case TKlpar: {
      optionalexpression = false;
      lex_.nexttok();
      int32_t v = exCond();
      if (lex_.tok.val != TKrpar) run_.synerr(MsgExpectedRightParen);
      else lex_.nexttok();
      return v;
    }
    default:
      return exPrimary();
  }
}

int32_t Source::exPrimary() {
  int t = lex_.tok.val;
  if (t == TKnum || t == TKlnum) {
    if (t == TKlnum) longvalue = true;
    int32_t v = lex_.tok.num;
    optionalexpression = false;
    lex_.nexttok();
    return v;
  }
  if (t == TKident || (lex_.preprocessor && t < 99)) {
    optionalexpression = false;
    if (lex_.preprocessor && lex_.tok.ident == "defined") {
      int r = lex_.token();
      bool paren = false;
      if (r == TKlpar) {
        paren = true;
        r = lex_.token();
      }
      int32_t v = 0;
      if (r != TKident && !(r < 99)) {
        run_.synerr(MsgIdentifierExpected);
      } else {
        v = macfind(lex_.tok.ident) ? 1 : 0;
        if (paren) {
          r = lex_.token();
          if (r != TKrpar) run_.synerr(MsgExpectedRightParen);
        }
      }
      lex_.nexttok();
      return v;
    }
    if (!lex_.preprocessor) {
      run_.synerr(MsgUndefinedIdentifier, lex_.tok.ident.c_str());
      symNames.insert(lex_.tok.ident);
    }
    lex_.nexttok();
    return 0;
  }
  if (optionalexpression) {
    noValue = true;
    return 0;
  }
  run_.synerr(MsgIntegerConstantExpected);
  if (lex_.tok.val != TKeof && lex_.tok.val != TKeol) lex_.nexttok();
  return 0;
}

}  // namespace kiln

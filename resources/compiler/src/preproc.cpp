// The preprocessor: macros and their expansion, directives, conditional skipping, and the
// expression evaluator shared by directives and statements.
#include <cstring>

#include "kiln.h"

namespace kiln {

namespace {
inline bool identChar(int c) { return isalnum(c) || c == '_'; }
inline bool blank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }
enum { DDefine, DElif, DElse, DEndif, DError, DIdent, DIf, DIfdef, DIfndef, DInclude, DLine, DPragma, DUndef };
}  // namespace

Macro* Kiln::macfind(const std::string& name) {
  auto it = macros.find(name);
  return it != macros.end() && it->second.defined ? &it->second : nullptr;
}

Macro* Kiln::macinsert(const std::string& name) {
  Macro& m = macros[name];
  if (m.name.empty()) m.name = name;
  return &m;
}

Macro* Kiln::defmac(const std::string& name, const char* text, bool predefined) {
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

void Kiln::undefmac(const std::string& name) {
  auto it = macros.find(name);
  if (it == macros.end()) return;
  it->second.defined = false;
  it->second.predefined = false;
  it->second.body.clear();
  it->second.expansion.clear();
  it->second.hasBody = false;
}

bool Kiln::readArgs(Macro* m, std::vector<std::string>& args) {
  // xc is the opening parenthesis.
  EGCHAR();
  std::string cur;
  int depth = 0;
  char lit = 0;
  bool any = false;
  for (;;) {
    int c = xc;
    if (c == 0) {
      preerr(MsgEofInArgument);
      err_fatal(MsgPrematureEnd);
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
          blockComment();
          if (cur.empty() || cur.back() != ' ') cur += ' ';
          continue;
        }
        if (xc == '/') {
          lineComment();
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

bool Kiln::macprocess(Macro* m) {
  lastmacro = m->name;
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
        preerr(MsgText, "empty macro argument");
        break;
      }
    if (static_cast<int>(args.size()) != want) {
      std::string text = "macro '" + m->name + "' expects " + std::to_string(want) + " argument(s)";
      preerr(MsgText, text.c_str());
    }
  } else {
    putback(xc);
  }
  insblk(m->expansion, 1, m, std::move(args));
  EGCHAR();
  return true;
}

void Kiln::skipLine() {
  while (xc != '\n' && xc != 0) EGCHAR();
  if (xc == '\n') EGCHAR();
}

bool Kiln::restBlank() {
  int t = token();
  if (t == TKeol || t == TKeof) return true;
  preerr(MsgEndLineExpected);
  skipLine();
  return false;
}

void Kiln::doDefine() {
  uint32_t start = directiveStart;
  std::string defineFile = curFileName().substr(0, 127);
  SourceSpot spot = spotHere();
  int t = token();
  if (t != TKident) {
    generrAt(spot, "Preprocessor error: ", MsgIdentifierExpected, nullptr);
    if (t != TKeol) skipLine();
    return;
  }
  std::string name = tok.ident;
  Macro* m = macinsert(name);
  if (m->defined && (m->predefined || m->inUse)) {
    preerr(MsgMacroCantBeRedefined, name.c_str());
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
        preerr(MsgIdentifierExpected);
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
      preerr(MsgExpectedRightParen);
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
        lineComment();
        continue;
      }
      if (xc == '*') {
        blockComment();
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
  if (m->defined && m->body != body) preerr(-MsgAlreadyDefined, name.c_str());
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
  AddDefine(name, body);
}

void Kiln::doInclude() {
  // The line's end may already close the including file (an #include on its last line): the
  // name is looked up from that file's folder, and a failure names that file and line.
  SourceSpot spot = spotHere();
  ininclude = true;
  int t = ptoken();
  ininclude = false;
  int flag;
  std::string name;
  if (t == TKstring) {
    flag = '"';
  } else if (t == TKfilespec) {
    flag = '>';
  } else {
    preerr(MsgFilespecStringExpected);
    if (t != TKeol) skipLine();
    return;
  }
  name = tok.str;
  if (!restBlank()) return;
  std::string q = file_qualify_from(name, flag, spot.file);
  for (const std::string& o : once)
    if (_stricmp(o.c_str(), q.c_str()) == 0) return;
  std::string ext = name.substr(name.find_last_of('.') == std::string::npos ? name.size() : name.find_last_of('.'));
  int kind = (_stricmp(ext.c_str(), ".h") == 0 || _stricmp(ext.c_str(), ".hpp") == 0 || _stricmp(ext.c_str(), ".hxx") == 0) ? 3 : 4;
  putback(xc);
  if (!pushFile(name, kind, flag, false, &spot.file)) {
    return err_fatal_at(spot, MsgUnableOpenInputFile, q.c_str());
  }
  EGCHAR();
}

void Kiln::doLine() {
  Block* f = blFile;
  int32_t before = f ? f->linnum : 0;
  int t = token();
  if (t != TKnum && t != TKlnum) {
    preerr(MsgLineNumberExpected);
    if (t != TKeol) skipLine();
    return;
  }
  int32_t n = tok.num;
  t = token();
  std::string newName;
  bool haveName = false;
  while (t == TKstring) {
    newName += tok.str;
    haveName = true;
    t = token();
  }
  if (t != TKeol && t != TKeof) {
    preerr(MsgEndLineExpected);
    skipLine();
  }
  if (f) {
    f->linnum = n + (f->linnum - before);
    if (haveName) f->filename = newName;
  }
}

void Kiln::doPragma() {
  int t = ptoken();
  if (t != TKident) {
    if (t != TKeol) skipLine();
    return;
  }
  std::string p = tok.ident;
  if (p == "message") {
    t = token();
    bool paren = false;
    if (t == TKlpar) {
      paren = true;
      t = token();
    }
    if (t != TKstring) {
      preerr(MsgStringConstantExpected);
      if (t != TKeol) skipLine();
      return;
    }
    std::string text;
    while (t == TKstring) {
      text += tok.str;
      t = token();
    }
    if (paren) {
      if (t != TKrpar) {
        preerr(MsgExpectedRightParen);
        if (t != TKeol) skipLine();
        return;
      }
      t = token();
    }
    say("%s\n", text.c_str());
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
    if (!resWritten) {
      switch_32 = want;
      if (!switch_U) {
        if (want) {
          defmac("__NT__", "1", true);
          defmac("__INTSIZE", "4", true);
        } else {
          undefmac("__NT__");
          defmac("__INTSIZE", "2", true);
        }
      }
    } else if (switch_32 != want) {
      preerr(MsgMisplacedResourceSizePragma);
    }
    skipLine();
    return;
  }
  skipLine();
}

void Kiln::doIf() {
  SourceSpot spot = spotHere();
  stoken();
  int32_t v = expression();
  // Text after the condition is an error of this line; the conditional still opens, so that its
  // #else and #endif are not reported again on lines that are right.
  if (tok.val != TKeol && tok.val != TKeof) {
    preerr(MsgEndLineExpected);
    skipLine();
  }
  ifn.push_back(v ? 1 : 0);
  ifSpots.push_back(std::move(spot));
  if (!v) skipFalseGroup();
}

void Kiln::doIfdef(bool neg) {
  SourceSpot spot = spotHere();
  int t = token();
  bool take = true;
  if (t != TKident) {
    // Reported on the directive's line (a line end read as the token has moved on to the next
    // one); the group is read, and its #endif closes it without a second message.
    generrAt(spot, "Preprocessor error: ", MsgIdentifierExpected, nullptr);
    if (t != TKeol) skipLine();
  } else {
    bool def = macfind(tok.ident) != nullptr;
    restBlank();
    take = neg ? !def : def;
  }
  ifn.push_back(take ? 1 : 0);
  ifSpots.push_back(std::move(spot));
  if (!take) skipFalseGroup();
}

// Skips the false group of the innermost level; the level's byte says whether a group was taken
// (bit 0) and whether #else was met (bit 1).
void Kiln::skipFalseGroup() {
  size_t level = ifn.size() - 1;
  int nested = 0;
  bool wasSkipping = skipping;
  skipping = true;
  for (;;) {
    while (xc == ' ' || xc == '\t' || xc == '\r' || xc == '\f' || xc == '\v') EGCHAR();
    if (xc == 0) {
      skipping = wasSkipping;
      // Named where the conditional that is still open was written.
      SourceSpot open = ifSpots.empty() ? spotHere() : ifSpots.back();
      generrAt(open, "Preprocessor error: ", MsgEofBeforeEndif, nullptr);
      return err_fatal_at(open, MsgPrematureEnd);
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
        skipping = false;
        preerr(MsgElseWithoutIf);
        skipping = true;
        skipLine();
        continue;
      }
      if (!(ifn[level] & 1)) {
        ifn.pop_back();
        if (!ifSpots.empty()) ifSpots.pop_back();
        skipping = wasSkipping;
        preprocessor = true;
        doIf();
        return;
      }
      skipLine();
      continue;
    }
    if (name == "else") {
      if (ifn[level] & 2) {
        skipping = false;
        preerr(MsgElseWithoutIf);
        skipping = true;
        skipLine();
        continue;
      }
      ifn[level] |= 2;
      if (!(ifn[level] & 1)) {
        ifn[level] |= 1;
        skipLine();
        skipping = wasSkipping;
        return;
      }
      skipLine();
      continue;
    }
    if (name == "endif") {
      ifn.pop_back();
      if (!ifSpots.empty()) ifSpots.pop_back();
      skipLine();
      skipping = wasSkipping;
      return;
    }
    skipLine();
  }
}

void Kiln::directive(int which) {
  switch (which) {
    case DDefine:
      doDefine();
      break;
    case DElif:
    case DElse:
      if (ifn.empty() || (ifn.back() & 2)) {
        preerr(MsgElseWithoutIf);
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
        preerr(MsgEndifWithoutIf);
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
      std::string file = curFileName();
      int32_t line = getlinnum();
      say("Error %s %d: %s\n", file.c_str(), line, text.c_str());
      reportMessage(2, MsgErrorDirective, text, file, line);
      if (runEnded) return;
      fatalError = pf::MakePositionalError(file, line, text, 1);
      app_exit(1);
      return endRun(1);
    }
    case DIdent: {
      int t = token();
      if (t != TKstring) {
        preerr(MsgStringConstantExpected);
        if (t != TKeol) skipLine();
        break;
      }
      while (t == TKstring) t = token();
      if (t != TKeol && t != TKeof) {
        preerr(MsgEndLineExpected);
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
      int t = token();
      if (t != TKident) {
        preerr(MsgIdentifierExpected);
        if (t != TKeol) skipLine();
        break;
      }
      std::string name = tok.ident;
      auto it = macros.find(name);
      if (it != macros.end() && it->second.defined && (it->second.predefined || it->second.inUse)) {
        preerr(MsgMacroCantBeRedefined, name.c_str());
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

void Kiln::doRcinclude() {
  int t = stoken();
  std::string name;
  if (t == TKstring) {
    name = tok.str;
  } else {
    name = glue();
  }
  putback(xc);
  if (!pushFile(name, 4, '"', false)) {
    std::string q = file_qualify(name, '"', blFile);
    return err_fatal(MsgUnableOpenInputFile, q.c_str());
  }
  EGCHAR();
}

// ---------------------------------------------------------------- expressions

void Kiln::finishExpr(int32_t v) {
  mtok.num = v;
  if (noexpression == 1) mtok.val = tok.val;
  else mtok.val = (!longvalue && v >= -32768 && v <= 65535) ? TKnum : TKlnum;
}

int32_t Kiln::expression() {
  longvalue = false;
  noexpression = 0;
  int32_t v = exCond();
  finishExpr(v);
  optionalexpression = false;
  return v;
}

int32_t Kiln::expression_not(int32_t* enot) {
  bool saved = inNotExpr;
  inNotExpr = true;
  notvalue = 0;
  int32_t v = expression();
  inNotExpr = saved;
  if (enot) *enot = ~notvalue;
  return v & ~notvalue;
}

bool Kiln::enterNesting(int& counter, int limit, int message) {
  if (counter >= limit) {
    err_fatal(message, std::to_string(limit).c_str());
    return false;
  }
  ++counter;
  return true;
}

int32_t Kiln::exCond() {
  int32_t a = exBin(0);
  if (tok.val != TKques) return a;
  // A conditional operator, as a parenthesis or a unary operator, recurses once more.
  if (!enterNesting(expressionNesting, kMaxExpressionNesting, MsgExpressionTooDeep)) return 0;
  NestingExit leave{expressionNesting};
  nexttok();
  int32_t b = exCond();
  if (tok.val != TKcolon) {
    synerr(MsgExpectedColon);
    return a ? b : 0;
  }
  nexttok();
  int32_t c = exCond();
  return a ? b : c;
}

int32_t Kiln::exBin(int level) {
  if (level > 9) return exUnary();
  int32_t a = exBin(level + 1);
  for (;;) {
    int t = tok.val;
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
    nexttok();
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
          synerr(MsgDivide0);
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

int32_t Kiln::exUnary() {
  if (!enterNesting(expressionNesting, kMaxExpressionNesting, MsgExpressionTooDeep)) return 0;
  NestingExit leave{expressionNesting};
  switch (tok.val) {
    case TKadd:
      nexttok();
      return exUnary();
    case TKmin:
      nexttok();
      return static_cast<int32_t>(0u - static_cast<uint32_t>(exUnary()));
    case TKnot:
      nexttok();
      return exUnary() == 0 ? 1 : 0;
    case TKcom:
      nexttok();
      return ~exUnary();
    case TKnotstring:
      nexttok();
      if (inNotExpr) {
        int32_t v = exUnary();
        notvalue |= v;
        return 0;
      }
      synerr(MsgInvalidUseNotKeyword);
      return exUnary();
    case TKlpar: {
      optionalexpression = false;
      nexttok();
      int32_t v = exCond();
      if (tok.val != TKrpar) synerr(MsgExpectedRightParen);
      else nexttok();
      return v;
    }
    default:
      return exPrimary();
  }
}

int32_t Kiln::exPrimary() {
  int t = tok.val;
  if (t == TKnum || t == TKlnum) {
    if (t == TKlnum) longvalue = true;
    int32_t v = tok.num;
    optionalexpression = false;
    nexttok();
    return v;
  }
  if (t == TKident || (preprocessor && t < 99)) {
    optionalexpression = false;
    if (preprocessor && tok.ident == "defined") {
      int r = token();
      bool paren = false;
      if (r == TKlpar) {
        paren = true;
        r = token();
      }
      int32_t v = 0;
      if (r != TKident && !(r < 99)) {
        synerr(MsgIdentifierExpected);
      } else {
        v = macfind(tok.ident) ? 1 : 0;
        if (paren) {
          r = token();
          if (r != TKrpar) synerr(MsgExpectedRightParen);
        }
      }
      nexttok();
      return v;
    }
    if (!preprocessor) {
      synerr(MsgUndefinedIdentifier, tok.ident.c_str());
      if (!symNames.count(tok.ident)) symNames.insert(tok.ident);
    }
    nexttok();
    return 0;
  }
  if (optionalexpression) {
    noexpression = 1;
    return 0;
  }
  synerr(MsgIntegerConstantExpected);
  if (tok.val != TKeof && tok.val != TKeol) nexttok();
  noexpression = 2;
  return 0;
}

}  // namespace kiln

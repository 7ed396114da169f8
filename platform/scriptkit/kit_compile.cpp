// The compiler: BASIC source into the kit's tree, resolving names against the instance's sets.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "kit_internal.h"

namespace kit {

// Turns BASIC source text into the node tree of a Program, working from one token list. The lexer
// fills the list, a scan for Sub and Function headers numbers the procedures so that a call may
// come before the definition, and a recursive-descent parser then builds the bodies. While
// parsing, names become slot, procedure, string or reference indexes, with the Lookup sets
// consulted for classes, structures, constants and routines. A syntax error is thrown as Syntax,
// caught at statement or top level and recorded, and parsing resumes further on, so one run can
// report several errors.
std::string Upper(const std::string& s) {
  std::string r = s;
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF, which a plain char can hold for bytes above 127.
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Compares without building upper-cased copies, and must fold case just as Upper does: the name
// maps are keyed by Upper, while keywords and procedure names are matched here.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(a[k])) != std::toupper(static_cast<unsigned char>(b[k]))) return false;
  return true;
}

namespace compile_detail {

// Line comes in two kinds told apart by the token's text: empty for a real line end, ":" for a
// colon. SkipLine and InlineStatements depend on that difference.
enum class Tok { End, Line, Ident, Int, Str, Sym };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier, string value or symbol
  // Wider than the 32-bit literals of the tree, so that an oversized number is still recognisable
  // when Primary checks its range.
  int64_t value = 0;
  int line = 0;
};

// Splits the source into tokens; a line end (or ':') is a token of its own.
bool Lex(const char* src, std::vector<Token>& out, std::vector<CompileError>& errors) {
  int line = 1;
  const char* p = src;
  bool ok = true;
  auto push = [&](Tok k, std::string t, int64_t v = 0) { out.push_back(Token{k, std::move(t), v, line}); };
  while (*p) {
    char c = *p;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++p;
    } else if (c == '\n') {
      // Pushed before the counter moves, so the token carries the number of the line it ends.
      push(Tok::Line, "");
      ++line;
      ++p;
    } else if (c == ':') {
      push(Tok::Line, ":");
      ++p;
    } else if (c == '\'') {
      while (*p && *p != '\n') ++p;
    } else if (c == '_' && (p[1] == '\r' || p[1] == '\n' || p[1] == ' ' || p[1] == '\t') &&
               (p == src || p[-1] == ' ' || p[-1] == '\t')) {
      // a line continued: skip to the next line without a line token
      const char* q = p + 1;
      while (*q == ' ' || *q == '\t' || *q == '\r') ++q;
      // The underscore continues the line only if nothing but blanks stands between it and the
      // line end. The line counter still advances, which keeps later error positions right
      // although no Line token is made.
      if (*q == '\n') {
        ++line;
        p = q + 1;
      } else {
        push(Tok::Sym, "_");
        ++p;
      }
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const char* s = p;
      while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ++p;
      if (*p == '$' || *p == '%' || *p == '&') {
        // type suffixes belong to the name only for '$'
        if (*p == '$') ++p;
      }
      // The word includes a trailing '$', so Name and Name$ are two different names to the rest of
      // the compiler.
      std::string word(s, p);
      // Compared as a whole word, so Remark stays an identifier. The newline is left unread, so
      // the main loop still makes the Line token that ends the statement.
      if (SameName(word, "Rem")) {
        while (*p && *p != '\n') ++p;
      } else {
        push(Tok::Ident, word);
      }
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      int64_t v = 0;
      while (std::isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + (*p - '0');
        // Capping just above the 32-bit range keeps the next multiplication far from the int64_t
        // limit, however many digits follow. 99999999999 ends as 0x100000000, which Primary
        // reports as Overflow.
        if (v > 0xFFFFFFFFLL) v = 0x100000000LL;
        ++p;
      }
      push(Tok::Int, "", v);
    } else if (c == '&' && (p[1] == 'H' || p[1] == 'h') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
      p += 2;
      int64_t v = 0;
      while (std::isxdigit(static_cast<unsigned char>(*p))) {
        int d = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (std::toupper(*p) - 'A' + 10);
        v = v * 16 + d;
        if (v > 0xFFFFFFFFLL) v = 0x100000000LL;
        ++p;
      }
      // &H literals are 16-bit below 0x10000 (so &HFFFF is -1) and 32-bit above
      if (v <= 0xFFFF) v = static_cast<int16_t>(v);
      else if (v <= 0xFFFFFFFFLL) v = static_cast<int32_t>(v);
      // Worked values: &HFF stays 255, &H8000 becomes -32768, &H10000 stays 65536 and &HFFFFFFFF
      // becomes -1. A literal wider than 32 bits matches neither conversion and keeps the cap
      // 0x100000000.
      push(Tok::Int, "", v);
    } else if (c == '"') {
      ++p;
      std::string s;
      bool closed = false;
      while (*p && *p != '\n') {
        if (*p == '"') {
          // A doubled quote stands for one quote character inside the string, so "a""b" yields
          // a"b. The closing quote has to be told from it by looking one character ahead.
          if (p[1] == '"') {
            s += '"';
            p += 2;
            continue;
          }
          ++p;
          closed = true;
          break;
        }
        s += *p++;
      }
      // The error is recorded, and the text read so far still becomes a Str token, so the parser
      // can go on and report further errors in the same run.
      if (!closed) {
        errors.push_back({"Unterminated string", line});
        ok = false;
      }
      push(Tok::Str, s);
    } else {
      std::string sym(1, c);
      // Joins <>, <= and >= into one symbol, since Compare looks for them as single tokens. The
      // later advance by sym.size() relies on this being decided first.
      if ((c == '<' && (p[1] == '>' || p[1] == '=')) || (c == '>' && p[1] == '=')) sym += p[1];
      p += sym.size();
      push(Tok::Sym, sym);
    }
  }
  // The extra Line closes a last statement that has no newline. The final End gives Peek a token
  // to return beyond the end and lets lookahead read one place past a token that is not End.
  push(Tok::Line, "");
  push(Tok::End, "");
  (void)ok;
  return true;
}

// Thrown by the parsing methods and caught in Run and ParseBlock. It carries no line: Error takes
// that from the token where parsing stopped.
struct Syntax {
  std::string message;
};

// Nesting of statements and expressions, undone also when a syntax error unwinds.
struct NestGuard {
  int& depth;
  NestGuard(int& d, const char* what) : depth(d) {
    // The hundredth level is accepted and the next one throws. The count is taken back by hand
    // first, because a destructor does not run for an object whose constructor threw.
    if (++depth > 100) {
      --depth;
      throw Syntax{what};
    }
  }
  ~NestGuard() { --depth; }
  NestGuard(const NestGuard&) = delete;
  NestGuard& operator=(const NestGuard&) = delete;
};

// What the first scan learns from a header, enough to compile a call to a procedure whose body
// comes later. The index is the position in procInfo_ and in prog_.procs alike.
struct ProcInfo {
  std::string name;
  bool isFunction = false;
  size_t paramCount = 0;
  size_t index = 0;
};

class Compiler {
 public:
  Compiler(const Lookup& lookup, Program& prog, std::vector<CompileError>& errors)
      : lookup_(lookup), prog_(prog), errors_(errors) {}

  bool Run(const char* src) {
    if (!Lex(src, toks_, errors_)) return false;
    CollectProcs();
    pos_ = 0;
    inProc_ = nullptr;
    // Each round makes progress even after an error, since SkipLine consumes at least one token
    // unless the source has ended.
    while (Peek().kind != Tok::End) {
      try {
        TopLevel();
      } catch (const Syntax& e) {
        Error(e.message);
        SkipLine();
      }
    }
    return errors_.empty();
  }

 private:
  const Lookup& lookup_;
  Program& prog_;
  std::vector<CompileError>& errors_;
  // Not resized once Lex has filled it, so references returned by Peek and Next stay valid while
  // the position moves. Statement1 overwrites single elements in place for a while.
  std::vector<Token> toks_;
  size_t pos_ = 0;
  std::vector<ProcInfo> procInfo_;
  // Stands in for the ProcInfo of a duplicate definition, whose real entry belongs to the first
  // one.
  ProcInfo scratchInfo_;
  // Points into prog_.procs, or at a local of ProcDef while a duplicate body is checked. Slots,
  // parameters and the result type of the current procedure are reached through it.
  Proc* inProc_ = nullptr;
  size_t inProcIndex_ = 0;
  // Maps a name to its slot in the current procedure's locals. ProcDef clears it, so names do not
  // carry over from one procedure to the next.
  std::unordered_map<std::string, uint32_t> localNames_;   // upper-cased
  std::unordered_map<std::string, uint32_t> globalNames_;  // upper-cased
  // Keyed by the exact spelling, unlike the other name maps, because string literals share this
  // table and their case matters.
  std::unordered_map<std::string, uint32_t> stringIndex_;
  std::unordered_map<std::string, uint32_t> refIndex_;     // upper-cased names
  // Count the loops around the statement being parsed, so that Exit For and Exit Do can be refused
  // outside a loop. While...Wend counts as a Do loop here.
  int loopDepthFor_ = 0, loopDepthDo_ = 0;
  int depth_ = 0;
  int exprDepth_ = 0;

  // ---- tokens
  const Token& Peek(size_t ahead = 0) const {
    size_t k = pos_ + ahead;
    return k < toks_.size() ? toks_[k] : toks_.back();
  }
  const Token& Next() {
    const Token& t = Peek();
    // Stops on the End token instead of running past it, so the loops that wait for End find it
    // however often Next is called.
    if (pos_ < toks_.size() - 1) ++pos_;
    return t;
  }
  bool IsWord(const Token& t, const char* w) const { return t.kind == Tok::Ident && SameName(t.text, w); }
  bool IsSym(const Token& t, const char* s) const { return t.kind == Tok::Sym && t.text == s; }
  bool AcceptWord(const char* w) {
    if (IsWord(Peek(), w)) {
      Next();
      return true;
    }
    return false;
  }
  bool AcceptSym(const char* s) {
    if (IsSym(Peek(), s)) {
      Next();
      return true;
    }
    return false;
  }
  void ExpectWord(const char* w) {
    if (!AcceptWord(w)) throw Syntax{std::string("Expected: ") + w};
  }
  void ExpectSym(const char* s) {
    if (!AcceptSym(s)) throw Syntax{std::string("Expected: ") + s};
  }
  bool AtEndOfStatement() const { return Peek().kind == Tok::Line || Peek().kind == Tok::End; }
  // Takes one Line token at the most and leaves End in place, so the enclosing loops still see
  // that the source is over.
  void EndStatement() {
    if (!AtEndOfStatement()) throw Syntax{"Syntax error"};
    if (Peek().kind == Tok::Line) Next();
  }
  void SkipLine() {
    while (Peek().kind != Tok::End) {
      const Token& t = Next();
      // A colon does not stop the skip: after an error the rest of the physical line is dropped,
      // including further statements on it, which avoids follow-on messages.
      if (t.kind == Tok::Line && t.text.empty()) return;
    }
  }
  void SkipBlankLines() {
    while (Peek().kind == Tok::Line) Next();
  }
  std::string Ident() {
    if (Peek().kind != Tok::Ident) throw Syntax{"Expected: identifier"};
    return Next().text;
  }
  void Error(const std::string& m) { errors_.push_back({m, Peek().line}); }

  // Interns the text: equal strings share one index into prog_.strings. Nodes store that index, so
  // entries must not be moved or removed later.
  uint32_t Str(const std::string& s) {
    auto it = stringIndex_.find(s);
    if (it != stringIndex_.end()) return it->second;
    uint32_t k = static_cast<uint32_t>(prog_.strings.size());
    prog_.strings.push_back(s);
    stringIndex_[s] = k;
    return k;
  }
  // Adds a second level: the result indexes prog_.refs, whose entry in turn indexes prog_.strings.
  // Names differing in case share one reference, and the spelling seen first is kept. An index
  // from here must not be mixed up with one from Str.
  uint32_t Ref(const std::string& name) {
    std::string key = Upper(name);
    auto it = refIndex_.find(key);
    if (it != refIndex_.end()) return it->second;
    uint32_t k = static_cast<uint32_t>(prog_.refs.size());
    prog_.refs.push_back(Str(name));
    refIndex_[key] = k;
    return k;
  }
  Node Make(Op op, int line) {
    Node n;
    n.op = op;
    // The node's line has 16 bits, so lines past 65535 are all stored as 65535 instead of wrapping
    // round to a small, misleading number.
    n.line = static_cast<uint16_t>(line > 0xFFFF ? 0xFFFF : line);
    return n;
  }

  // ---- pass 1: the procedures' names
  void CollectProcs() {
    bool lineStart = true;
    for (size_t k = 0; k < toks_.size(); ++k) {
      const Token& t = toks_[k];
      if (t.kind == Tok::Line) {
        lineStart = true;
        continue;
      }
      // A header counts only at the start of a statement and with a name behind it, so End Sub and
      // Exit Function are not taken for definitions.
      if (lineStart && (IsWord(t, "Sub") || IsWord(t, "Function")) && k + 1 < toks_.size() &&
          toks_[k + 1].kind == Tok::Ident && !(k > 0 && IsWord(toks_[k - 1], "End"))) {
        ProcInfo info;
        info.name = toks_[k + 1].text;
        info.isFunction = IsWord(t, "Function");
        size_t q = k + 2, count = 0;
        if (q < toks_.size() && IsSym(toks_[q], "(")) {
          ++q;
          int nest = 0;
          bool any = false;
          for (; q < toks_.size() && toks_[q].kind != Tok::Line; ++q) {
            if (IsSym(toks_[q], "(")) ++nest;
            if (IsSym(toks_[q], ")")) {
              if (nest == 0) break;
              --nest;
            }
            // Counts the commas outside inner parentheses, with one more added below if there was
            // anything between the outer ones. (x, y) gives 1 + 1 = 2 and () gives 0.
            if (nest == 0 && IsSym(toks_[q], ",")) ++count;
            any = true;
          }
          if (any) ++count;
        }
        info.paramCount = count;
        info.index = procInfo_.size();
        bool dup = false;
        for (const ProcInfo& p : procInfo_)
          if (SameName(p.name, info.name)) dup = true;
        // a second definition is reported when its body is compiled
        if (!dup) procInfo_.push_back(info);
      }
      lineStart = false;
    }
    // Sized once, before any body is compiled. ProcDef holds a reference into this vector while it
    // parses, and growing the vector later would leave that reference dangling.
    prog_.procs.resize(procInfo_.size());
  }
  const ProcInfo* FindProc(const std::string& name) const {
    for (const ProcInfo& p : procInfo_)
      if (SameName(p.name, name)) return &p;
    return nullptr;
  }

  // ---- types
  VarDecl ParseAsType(bool* isNew = nullptr) {
    VarDecl d;
    if (!AcceptWord("As")) return d;
    if (isNew) *isNew = AcceptWord("New");
    std::string t = Ident();
    if (SameName(t, "Integer")) d.type = kInteger;
    else if (SameName(t, "Long")) d.type = kLong;
    else if (SameName(t, "String")) d.type = kString;
    else if (SameName(t, "Boolean")) d.type = kBoolean;
    else if (SameName(t, "Variant")) d.type = kVariant;
    else if (SameName(t, "Object")) d.type = kObject;
    else if (const ExtClass* c = lookup_.FindClass(t)) {
      d.type = kObject;
      // For a class, typeRef is an index from Ref, while for a structure it is a plain string
      // index from Str. CheckField has to undo the right one, so it looks at the type before it
      // uses typeRef.
      d.typeRef = Ref(c->name);
      d.hasTypeRef = true;
    } else if (const ExtStruct* s = lookup_.FindStruct(t)) {
      d.type = kStruct;
      d.typeRef = Str(s->name);
      d.hasTypeRef = true;
    } else {
      throw Syntax{"Unknown type: " + t};
    }
    // New needs a named class to create, so a plain Object is refused along with the scalar types
    // and structures. The DimNew node relies on this, as it copies typeRef as a class reference.
    if (isNew && *isNew && !(d.type == kObject && d.hasTypeRef)) throw Syntax{"New needs an object class"};
    return d;
  }

  // ---- top level
  void TopLevel() {
    SkipBlankLines();
    if (Peek().kind == Tok::End) return;
    if (IsWord(Peek(), "Sub") || IsWord(Peek(), "Function")) {
      ProcDef();
      return;
    }
    if (AcceptWord("Option")) {
      while (!AtEndOfStatement()) Next();
      EndStatement();
      return;
    }
    if (AcceptWord("Dim") || AcceptWord("Global") || AcceptWord("Public") || AcceptWord("Private")) {
      do {
        int line = Peek().line;
        std::string name = Ident();
        bool isNew = false;
        VarDecl d = ParseAsType(&isNew);
        if (isNew) throw Syntax{"New is allowed only inside a procedure"};
        // Globals are registered as the parser meets them, with no earlier scan as for procedures.
        // One must therefore stand above the procedures that use it, or its name there is not
        // found as a global.
        if (globalNames_.count(Upper(name))) throw Syntax{"Duplicate definition: " + name};
        globalNames_[Upper(name)] = static_cast<uint32_t>(prog_.globals.size());
        prog_.globals.push_back(d);
        (void)line;
      } while (AcceptSym(","));
      EndStatement();
      return;
    }
    throw Syntax{"Statement outside of a procedure"};
  }

  void ProcDef() {
    bool isFunction = IsWord(Next(), "Function");
    int line = Peek().line;
    std::string name = Ident();
    const ProcInfo* info = FindProc(name);
    Proc scratch;
    // A line other than zero marks an entry already filled by an earlier header, so the second Sub
    // with the same name ends up here as a duplicate.
    bool duplicate = !info || prog_.procs[info->index].line != 0;
    if (duplicate) {
      // the body of a second definition is still checked, then dropped
      Error("Duplicate definition: " + name);
    }
    // The duplicate's body goes to a local Proc that is discarded on return, which leaves the
    // first definition untouched while errors in the second are still found.
    Proc& proc = duplicate ? scratch : prog_.procs[info->index];
    if (duplicate) {
      ProcInfo* scratchInfo = &scratchInfo_;
      scratchInfo->name = name;
      scratchInfo->isFunction = isFunction;
      info = scratchInfo;
    }
    proc.name = Str(info->name);
    proc.isFunction = isFunction;
    proc.line = static_cast<uint16_t>(line);
    localNames_.clear();
    inProc_ = &proc;
    inProcIndex_ = duplicate ? 0 : info->index;
    if (AcceptSym("(")) {
      if (!AcceptSym(")")) {
        do {
          ParamDecl pd;
          if (AcceptWord("ByVal")) pd.byVal = true;
          else AcceptWord("ByRef");
          std::string pn = Ident();
          pd.decl = ParseAsType();
          if (localNames_.count(Upper(pn))) throw Syntax{"Duplicate definition: " + pn};
          // Parameters take the first slots in order, so a parameter's slot equals its position in
          // params. FindVar counts on this to locate the result slot.
          localNames_[Upper(pn)] = static_cast<uint32_t>(proc.locals.size());
          proc.locals.push_back(pd.decl);
          proc.params.push_back(pd);
        } while (AcceptSym(","));
        ExpectSym(")");
      }
    }
    // a procedure named like a registered entry point must take the entry's parameters
    for (const auto& set : lookup_.sets)
      for (const ExtRoutine& r : set->content.routines)
        if (r.isEntry && SameName(r.name, name) && r.params.size() != proc.params.size())
          Error("Entry point " + r.name + " takes " + std::to_string(r.params.size()) + " parameters");
    if (isFunction) {
      // For Function F(a, b), a is slot 0, b is slot 1, the result is slot 2 and the first Dim
      // gets slot 3. The result has to be added before the body is parsed, or a local variable
      // would take its place.
      proc.result = ParseAsType();
      if (proc.result.type == kStruct) throw Syntax{"A function cannot return a structure"};
      // the function's result lives in the slot after the parameters
      proc.locals.push_back(proc.result);
    }
    EndStatement();
    proc.body = Make(Op::Block, line);
    const char* endWord = isFunction ? "Function" : "Sub";
    ParseBlock(proc.body, [&] {
      if (IsWord(Peek(), "End") && IsWord(Peek(1), endWord)) return true;
      return false;
    });
    if (Peek().kind == Tok::End) {
      // Reported at the line of the header, as the end of the source would tell the reader little
      // about which procedure was left open.
      errors_.push_back({std::string("Missing End ") + endWord, line});
    } else {
      Next();
      Next();
      EndStatement();
    }
    inProc_ = nullptr;
  }

  // Parses statements into `block` until `stop` says so (at the stopping token) or the source ends.
  void ParseBlock(Node& block, const std::function<bool()>& stop) {
    NestGuard nest(depth_, "Statements nested too deeply");
    while (true) {
      SkipBlankLines();
      if (Peek().kind == Tok::End) break;
      if (stop()) break;
      // A new procedure header or an End Sub ends the block even if stop does not ask for it, so
      // that a loop or If left open does not take in the procedures that follow.
      if ((IsWord(Peek(), "Sub") || IsWord(Peek(), "Function")) && Peek(1).kind == Tok::Ident) break;
      if (IsWord(Peek(), "End") && (IsWord(Peek(1), "Sub") || IsWord(Peek(1), "Function"))) break;
      try {
        Statement(block);
      } catch (const Syntax& e) {
        Error(e.message);
        SkipLine();
      }
    }
  }

  // ---- variables
  bool FindVar(const std::string& name, Node& out, int line) {
    std::string key = Upper(name);
    if (inProc_) {
      auto it = localNames_.find(key);
      if (it != localNames_.end()) {
        out = Make(Op::Local, line);
        out.u = it->second;
        return true;
      }
      if (inProc_->isFunction && SameName(name, prog_.strings[inProc_->name])) {
        out = Make(Op::Local, line);
        // The function's own name means its result, whose slot number equals the number of
        // parameters.
        out.u = static_cast<uint32_t>(inProc_->params.size());
        return true;
      }
    }
    auto g = globalNames_.find(key);
    if (g != globalNames_.end()) {
      out = Make(Op::Global, line);
      out.u = g->second;
      return true;
    }
    return false;
  }
  // Returns null for nodes that are not plain variables, such as a Field or a call result, as
  // their type is not known here. The pointer refers into a vector that NewLocal can grow, so it
  // must not be kept across further parsing.
  const VarDecl* DeclOf(const Node& var) const {
    if (var.op == Op::Local && inProc_ && var.u < inProc_->locals.size()) return &inProc_->locals[var.u];
    if (var.op == Op::Global && var.u < prog_.globals.size()) return &prog_.globals[var.u];
    return nullptr;
  }
  Node NewLocal(const std::string& name, const VarDecl& d, int line) {
    if (!inProc_) throw Syntax{"Statement outside of a procedure"};
    // Variables created by first use are registered here as well, so x = 1 followed by Dim x in
    // the same procedure is a duplicate. Blocks open no scope of their own.
    if (localNames_.count(Upper(name))) throw Syntax{"Duplicate definition: " + name};
    uint32_t slot = static_cast<uint32_t>(inProc_->locals.size());
    if (slot >= 4000) throw Syntax{"Too many variables"};
    localNames_[Upper(name)] = slot;
    inProc_->locals.push_back(d);
    Node n = Make(Op::Local, line);
    n.u = slot;
    return n;
  }

  // ---- statements
  void Statement(Node& block) {
    const Token& t = Peek();
    int line = t.line;
    // A statement has to begin with a word. Statement is reached from ProcDef through ParseBlock,
    // so inProc_ is set throughout.
    if (t.kind != Tok::Ident) throw Syntax{"Syntax error"};
    if (AcceptWord("Dim") || AcceptWord("Static")) {
      do {
        std::string name = Ident();
        bool isNew = false;
        VarDecl d = ParseAsType(&isNew);
        Node var = NewLocal(name, d, line);
        // A plain Dim only reserves a slot and adds no node. With New, a DimNew node is placed
        // here in the block, holding the class reference and the variable.
        if (isNew) {
          Node dn = Make(Op::DimNew, line);
          dn.u = d.typeRef;
          dn.kids.push_back(var);
          block.kids.push_back(std::move(dn));
        }
      } while (AcceptSym(","));
      EndStatement();
      return;
    }
    if (AcceptWord("Set")) {
      Node target = LValue();
      ExpectSym("=");
      Node value = Expr();
      Node a = Make(Op::Assign, line);
      // Tells Set apart from Let and from a plain assignment, which build the same node and leave
      // this field at its default.
      a.i = 1;
      a.kids.push_back(std::move(target));
      a.kids.push_back(std::move(value));
      block.kids.push_back(std::move(a));
      EndStatement();
      return;
    }
    if (AcceptWord("Let")) {
      Node target = LValue();
      ExpectSym("=");
      Node a = Make(Op::Assign, line);
      a.kids.push_back(std::move(target));
      a.kids.push_back(Expr());
      block.kids.push_back(std::move(a));
      EndStatement();
      return;
    }
    if (IsWord(t, "If")) return IfStatement(block);
    if (AcceptWord("While")) {
      Node w = Make(Op::While, line);
      w.kids.push_back(Expr());
      EndStatement();
      Node body = Make(Op::Block, line);
      ++loopDepthDo_;
      ParseBlock(body, [&] { return IsWord(Peek(), "Wend"); });
      --loopDepthDo_;
      ExpectWord("Wend");
      EndStatement();
      w.kids.push_back(std::move(body));
      block.kids.push_back(std::move(w));
      return;
    }
    if (AcceptWord("Do")) {
      Node w = Make(Op::While, line);
      bool until = false;
      if (AcceptWord("While")) {
        w.kids.push_back(Expr());
      } else if (AcceptWord("Until")) {
        until = true;
        w.kids.push_back(Expr());
      } else {
        // Do without a condition becomes a While on the constant -1, the value that Primary gives
        // to True.
        Node one = Make(Op::IntLit, line);
        one.i = -1;
        w.kids.push_back(one);
      }
      if (until) {
        // Until is turned into While by wrapping the condition in Not, so the tree needs one kind
        // of loop node. The old condition is moved into the wrapper before the wrapper takes its
        // place.
        Node n = Make(Op::Unary, line);
        n.i = kNot;
        n.kids.push_back(std::move(w.kids[0]));
        w.kids[0] = std::move(n);
      }
      EndStatement();
      Node body = Make(Op::Block, line);
      ++loopDepthDo_;
      ParseBlock(body, [&] { return IsWord(Peek(), "Loop"); });
      --loopDepthDo_;
      ExpectWord("Loop");
      // A condition is read only after Do, so anything behind Loop on the same statement is a
      // syntax error.
      EndStatement();
      w.kids.push_back(std::move(body));
      block.kids.push_back(std::move(w));
      return;
    }
    if (AcceptWord("For")) {
      Node f = Make(Op::For, line);
      // Keeps the spelling of the loop variable before LValue consumes it, for the comparison with
      // the optional name after Next.
      std::string vname = Peek().text;
      Node var = LValue();
      if (var.op == Op::Field) throw Syntax{"Syntax error"};
      ExpectSym("=");
      f.kids.push_back(var);
      f.kids.push_back(Expr());
      ExpectWord("To");
      f.kids.push_back(Expr());
      if (AcceptWord("Step")) {
        f.kids.push_back(Expr());
      } else {
        // The step is filled in as 1 when absent, so a For node has five children in fixed order:
        // variable, start, end, step, body.
        Node one = Make(Op::IntLit, line);
        one.i = 1;
        f.kids.push_back(one);
      }
      EndStatement();
      Node body = Make(Op::Block, line);
      ++loopDepthFor_;
      ParseBlock(body, [&] { return IsWord(Peek(), "Next"); });
      --loopDepthFor_;
      ExpectWord("Next");
      if (Peek().kind == Tok::Ident) {
        std::string n = Ident();
        if (!SameName(n, vname)) throw Syntax{"Next without For: " + n};
      }
      EndStatement();
      f.kids.push_back(std::move(body));
      block.kids.push_back(std::move(f));
      return;
    }
    if (AcceptWord("Exit")) {
      // The value i tells what is left: 1 the procedure, 2 a For loop, 3 a Do or While loop.
      Node e = Make(Op::Exit, line);
      if (AcceptWord("Sub")) {
        if (inProc_->isFunction) throw Syntax{"Exit Sub inside a function"};
        e.i = 1;
      } else if (AcceptWord("Function")) {
        if (!inProc_->isFunction) throw Syntax{"Exit Function inside a sub"};
        e.i = 1;
      } else if (AcceptWord("For")) {
        if (!loopDepthFor_) throw Syntax{"Exit For outside a loop"};
        e.i = 2;
      } else if (AcceptWord("Do")) {
        if (!loopDepthDo_) throw Syntax{"Exit Do outside a loop"};
        e.i = 3;
      } else {
        throw Syntax{"Syntax error"};
      }
      block.kids.push_back(std::move(e));
      EndStatement();
      return;
    }
    if (AcceptWord("SendKeys")) {
      Node s = Make(Op::SendKeys, line);
      bool paren = AcceptSym("(");
      s.kids.push_back(Expr());
      if (AcceptSym(",")) s.kids.push_back(Expr());
      if (paren) ExpectSym(")");
      block.kids.push_back(std::move(s));
      EndStatement();
      return;
    }
    if (AcceptWord("Call")) {
      Node call = CallTarget(true);
      Node cs = Make(Op::CallStmt, line);
      cs.kids.push_back(std::move(call));
      block.kids.push_back(std::move(cs));
      EndStatement();
      return;
    }
    // an assignment or a call
    size_t save = pos_;
    if (IsWord(t, "MsgBox")) {
      Node call = CallTarget(false);
      Node cs = Make(Op::CallStmt, line);
      cs.kids.push_back(std::move(call));
      block.kids.push_back(std::move(cs));
      EndStatement();
      return;
    }
    // look ahead for "name [. member] =" to tell an assignment
    {
      // Steps over pairs of dot and name, and an equals sign right behind them means an
      // assignment. In a.b.c = 1 the index goes 1, 3, 5 and finds it. In Foo a = b the token after
      // Foo is a, so this is a call whose argument is a comparison.
      size_t k = 1;
      while (IsSym(Peek(k), ".") && Peek(k + 1).kind == Tok::Ident) k += 2;
      if (IsSym(Peek(k), "=")) {
        Node target = LValue();
        ExpectSym("=");
        Node a = Make(Op::Assign, line);
        a.kids.push_back(std::move(target));
        a.kids.push_back(Expr());
        block.kids.push_back(std::move(a));
        EndStatement();
        return;
      }
    }
    pos_ = save;
    Node call = CallTarget(false);
    Node cs = Make(Op::CallStmt, line);
    cs.kids.push_back(std::move(call));
    block.kids.push_back(std::move(cs));
    EndStatement();
  }

  void IfStatement(Node& block) {
    int line = Peek().line;
    ExpectWord("If");
    Node n = Make(Op::If, line);
    // The children alternate between condition and block, with a last lone block for Else, marked
    // by i = 1. If a, ElseIf b, Else gives a, block, b, block, block.
    n.kids.push_back(Expr());
    ExpectWord("Then");
    if (!AtEndOfStatement()) {
      // one-line form: If c Then statement [Else statement]
      Node thenBlock = Make(Op::Block, line);
      InlineStatements(thenBlock);
      n.kids.push_back(std::move(thenBlock));
      if (AcceptWord("Else")) {
        Node elseBlock = Make(Op::Block, line);
        InlineStatements(elseBlock);
        n.kids.push_back(std::move(elseBlock));
        n.i = 1;
      }
      if (Peek().kind == Tok::Line) Next();
      block.kids.push_back(std::move(n));
      return;
    }
    EndStatement();
    // Shared by the branches, so each one ends at whichever of these words comes next. The loop
    // below then decides which of them may follow.
    auto stop = [&] {
      return IsWord(Peek(), "ElseIf") || IsWord(Peek(), "Else") ||
             (IsWord(Peek(), "End") && IsWord(Peek(1), "If")) || IsWord(Peek(), "EndIf");
    };
    Node body = Make(Op::Block, line);
    ParseBlock(body, stop);
    n.kids.push_back(std::move(body));
    while (true) {
      if (AcceptWord("ElseIf")) {
        n.kids.push_back(Expr());
        ExpectWord("Then");
        EndStatement();
        Node b = Make(Op::Block, line);
        ParseBlock(b, stop);
        n.kids.push_back(std::move(b));
        continue;
      }
      if (AcceptWord("Else")) {
        EndStatement();
        Node b = Make(Op::Block, line);
        ParseBlock(b, stop);
        n.kids.push_back(std::move(b));
        n.i = 1;
        if (IsWord(Peek(), "ElseIf") || IsWord(Peek(), "Else")) throw Syntax{"Else without If"};
      }
      break;
    }
    if (AcceptWord("EndIf")) {
    } else if (IsWord(Peek(), "End") && IsWord(Peek(1), "If")) {
      Next();
      Next();
    } else {
      // Recorded directly instead of thrown, since a throw would make ParseBlock skip the current
      // line. That line may be the End Sub that the enclosing procedure still needs.
      errors_.push_back({"Missing End If", line});
      block.kids.push_back(std::move(n));
      return;
    }
    block.kids.push_back(std::move(n));
    EndStatement();
  }

  // Statements of a one-line If, up to Else or the line end.
  void InlineStatements(Node& block) {
    while (true) {
      Statement1(block);
      // A colon joins another statement to the same branch. A real line end or Else stops the loop
      // and is left for IfStatement.
      if (IsSym(Peek(), ":") || (Peek().kind == Tok::Line && Peek().text == ":")) {
        Next();
        continue;
      }
      break;
    }
  }
  void Statement1(Node& block) {
    // a statement that stops at Else or the line end without taking the line token
    size_t before = toks_.size();
    (void)before;
    std::vector<Token> saved;
    // find the end of this statement (Else or a line token) and parse a copy of it
    size_t end = pos_;
    while (end < toks_.size() && toks_[end].kind != Tok::Line && toks_[end].kind != Tok::End && !IsWord(toks_[end], "Else"))
      ++end;
    Token stopTok = toks_[end];
    Token fake;
    fake.kind = Tok::Line;
    fake.text = "\x01";
    fake.line = stopTok.line;
    toks_[end] = fake;
    try {
      Statement(block);
    } catch (...) {
      toks_[end] = stopTok;
      throw;
    }
    // Statement consumed the fake line token: step back onto the real one
    toks_[end] = stopTok;
    // Moves back onto the restored token, so InlineStatements can see whether it is a colon, an
    // Else or the line end.
    pos_ = end;
  }

  Node LValue() {
    int line = Peek().line;
    std::string name = Ident();
    Node var;
    if (!FindVar(name, var, line)) {
      // An unknown name becomes a new local variable, but not if it belongs to a procedure,
      // routine or constant. The current function's own name passes, because FindVar has already
      // resolved it to the result slot.
      if (FindProc(name) || lookup_.FindRoutine(name) || lookup_.FindConst(name))
        throw Syntax{"Cannot assign to " + name};
      var = NewLocal(name, VarDecl{}, line);
    }
    while (AcceptSym(".")) {
      std::string member = Ident();
      // Has to run before var is wrapped in a Field node. In a.b.c the member b is checked against
      // the declared type of a, while c goes unchecked because a Field has no declaration to look
      // up.
      CheckField(var, member);
      Node f = Make(Op::Field, line);
      f.u = Str(member);
      f.kids.push_back(std::move(var));
      var = std::move(f);
    }
    return var;
  }
  void CheckField(const Node& base, const std::string& member) {
    const VarDecl* d = DeclOf(base);
    // Variables without a named class or structure are let through, as nothing is known here about
    // their members.
    if (!d || !d->hasTypeRef) return;
    if (d->type == kStruct) {
      const ExtStruct* s = lookup_.FindStruct(prog_.strings[d->typeRef]);
      if (s && !s->FindMember(member)) throw Syntax{"Unknown member: " + s->name + "." + member};
    } else if (d->type == kObject) {
      // A class goes through refs to reach its name, where a structure's typeRef indexes strings
      // directly.
      const ExtClass* c = lookup_.FindClass(prog_.strings[prog_.refs[d->typeRef]]);
      if (c && !c->FindMember(member)) throw Syntax{"Unknown member: " + c->name + "." + member};
    }
  }

  // Arguments of a statement call: "a, b" or "(a, b)"; an empty place is Missing.
  void StatementArgs(Node& call, bool requireParens) {
    bool paren = false;
    if (IsSym(Peek(), "(")) {
      // "(a, b)" as the whole argument list, unless more follows the closing parenthesis
      size_t k = pos_ + 1;
      int nest = 0;
      for (; k < toks_.size() && toks_[k].kind != Tok::Line && toks_[k].kind != Tok::End; ++k) {
        if (IsSym(toks_[k], "(")) ++nest;
        if (IsSym(toks_[k], ")")) {
          if (nest == 0) break;
          --nest;
        }
      }
      // The parentheses enclose the whole list only if the matching one ends the statement. Foo
      // (a, b) passes two arguments, whereas in Foo (a), b the closing one is followed by a comma,
      // so (a) is just the first argument's expression.
      if (k < toks_.size() && IsSym(toks_[k], ")") &&
          (toks_[k + 1].kind == Tok::Line || toks_[k + 1].kind == Tok::End)) {
        paren = true;
      }
    }
    if (requireParens && !paren && !AtEndOfStatement()) throw Syntax{"Expected: ("};
    if (paren) Next();
    if ((paren && IsSym(Peek(), ")")) || (!paren && AtEndOfStatement())) {
      if (paren) Next();
      return;
    }
    while (true) {
      if (IsSym(Peek(), ",")) {
        // Keeps the place of a skipped argument, so later ones hold their position: a, , b gives
        // a, Missing, b. The placeholder also counts when the number of arguments is checked.
        call.kids.push_back(Make(Op::Missing, Peek().line));
      } else {
        call.kids.push_back(Expr());
      }
      if (!AcceptSym(",")) break;
      if ((paren && IsSym(Peek(), ")")) || (!paren && AtEndOfStatement())) call.kids.push_back(Make(Op::Missing, Peek().line));
    }
    if (paren) ExpectSym(")");
  }

  Node CallTarget(bool requireParens) {
    int line = Peek().line;
    std::string name = Ident();
    if (SameName(name, "MsgBox")) {
      Node m = Make(Op::MsgBoxFn, line);
      StatementArgs(m, requireParens);
      CheckMsgBox(m);
      return m;
    }
    Node var;
    // A variable counts here only with a dot behind it. Otherwise the search goes on, so a
    // function can call itself by a statement that begins with its own name.
    if (FindVar(name, var, line) && IsSym(Peek(), ".")) {
      while (IsSym(Peek(), ".")) {
        Next();
        std::string member = Ident();
        CheckField(var, member);
        // Another dot means this member is just a step on the way and becomes a Field. The last
        // member becomes the call, with its receiver as first child and the arguments after it.
        if (IsSym(Peek(), ".")) {
          Node f = Make(Op::Field, line);
          f.u = Str(member);
          f.kids.push_back(std::move(var));
          var = std::move(f);
          continue;
        }
        Node c = Make(Op::CallMember, line);
        c.u = Str(member);
        c.kids.push_back(std::move(var));
        StatementArgs(c, requireParens);
        return c;
      }
    }
    // The source's own procedures are tried before the external routines and so hide them. For a
    // procedure u is its index in prog_.procs; for a routine it is an index into refs.
    if (const ProcInfo* p = FindProc(name)) {
      Node c = Make(Op::CallProc, line);
      c.u = static_cast<uint32_t>(p->index);
      StatementArgs(c, requireParens);
      if (c.kids.size() != p->paramCount) throw Syntax{"Wrong number of arguments: " + p->name};
      return c;
    }
    if (const ExtRoutine* r = lookup_.FindRoutine(name)) {
      Node c = Make(Op::CallExt, line);
      c.u = Ref(r->name);
      StatementArgs(c, requireParens);
      CheckExtArgs(*r, c.kids.size(), 0);
      return c;
    }
    throw Syntax{"Undefined sub or function: " + name};
  }
  void CheckExtArgs(const ExtRoutine& r, size_t given, size_t skip) {
    size_t n = given - skip;
    if (n < r.required || n > r.params.size()) throw Syntax{"Wrong number of arguments: " + r.name};
  }
  void CheckMsgBox(const Node& m) {
    // MsgBox takes one to three arguments. The later ones may be left out or Missing, the first
    // may not.
    if (m.kids.empty() || m.kids.size() > 3 || m.kids[0].op == Op::Missing) throw Syntax{"Wrong number of arguments: MsgBox"};
  }

  // ---- expressions
  Node Expr() {
    NestGuard nest(exprDepth_, "Expression too complex");
    return OrExpr();
  }
  Node Bin(int32_t op, Node a, Node b, int line) {
    Node n = Make(Op::Binary, line);
    n.i = op;
    n.kids.push_back(std::move(a));
    n.kids.push_back(std::move(b));
    return n;
  }
  Node OrExpr() {
    Node a = AndExpr();
    // The loop makes operators of equal rank group to the left, as in the levels below: 10 - 4 - 3
    // is built as (10 - 4) - 3.
    while (true) {
      int line = Peek().line;
      if (AcceptWord("Or")) a = Bin(kOr, std::move(a), AndExpr(), line);
      else if (AcceptWord("Xor")) a = Bin(kXor, std::move(a), AndExpr(), line);
      else return a;
    }
  }
  Node AndExpr() {
    Node a = NotExpr();
    while (true) {
      int line = Peek().line;
      if (AcceptWord("And")) a = Bin(kAnd, std::move(a), NotExpr(), line);
      else return a;
    }
  }
  Node NotExpr() {
    int line = Peek().line;
    if (AcceptWord("Not")) {
      NestGuard nest(exprDepth_, "Expression too complex");
      Node n = Make(Op::Unary, line);
      n.i = kNot;
      // The operand is again a NotExpr, which covers a whole comparison: Not a = b means Not (a =
      // b), while Not a And b means (Not a) And b.
      n.kids.push_back(NotExpr());
      return n;
    }
    return Compare();
  }
  Node Compare() {
    Node a = Concat();
    while (true) {
      int line = Peek().line;
      // Zero means that no comparison follows, so the operator constants used here have to differ
      // from zero. Is shares the code of the equals sign.
      int32_t op = 0;
      if (IsSym(Peek(), "=")) op = kEq;
      else if (IsSym(Peek(), "<>")) op = kNe;
      else if (IsSym(Peek(), "<")) op = kLt;
      else if (IsSym(Peek(), ">")) op = kGt;
      else if (IsSym(Peek(), "<=")) op = kLe;
      else if (IsSym(Peek(), ">=")) op = kGe;
      else if (IsWord(Peek(), "Is")) op = kEq;
      if (!op) return a;
      Next();
      a = Bin(op, std::move(a), Concat(), line);
    }
  }
  Node Concat() {
    Node a = Additive();
    while (true) {
      int line = Peek().line;
      if (AcceptSym("&")) a = Bin(kConcat, std::move(a), Additive(), line);
      else return a;
    }
  }
  Node Additive() {
    Node a = ModExpr();
    while (true) {
      int line = Peek().line;
      if (AcceptSym("+")) a = Bin(kAdd, std::move(a), ModExpr(), line);
      else if (AcceptSym("-")) a = Bin(kSub, std::move(a), ModExpr(), line);
      else return a;
    }
  }
  Node ModExpr() {
    Node a = IntDivExpr();
    while (true) {
      int line = Peek().line;
      if (AcceptWord("Mod")) a = Bin(kMod, std::move(a), IntDivExpr(), line);
      else return a;
    }
  }
  Node IntDivExpr() {
    Node a = Mult();
    while (true) {
      int line = Peek().line;
      if (AcceptSym("\\")) a = Bin(kIntDiv, std::move(a), Mult(), line);
      else return a;
    }
  }
  Node Mult() {
    Node a = Unary();
    while (true) {
      int line = Peek().line;
      if (AcceptSym("*")) a = Bin(kMul, std::move(a), Unary(), line);
      else if (AcceptSym("/")) a = Bin(kDiv, std::move(a), Unary(), line);
      else return a;
    }
  }
  Node Unary() {
    int line = Peek().line;
    if (AcceptSym("-")) {
      Node inner;
      {
        NestGuard nest(exprDepth_, "Expression too complex");
        inner = Unary();
      }
      // Folds the sign into a literal, so -5 is one IntLit. INT32_MIN, which can be written as
      // &H80000000, is left out because negating it overflows int32_t; it keeps a Unary node.
      if (inner.op == Op::IntLit && inner.i != INT32_MIN) {
        inner.i = -inner.i;
        return inner;
      }
      Node n = Make(Op::Unary, line);
      n.i = kNeg;
      n.kids.push_back(std::move(inner));
      return n;
    }
    if (AcceptSym("+")) return Unary();
    // Reached when Not follows a tighter operator, as in a + Not b, which NotExpr does not see.
    // Here it covers just the next unary operand.
    if (AcceptWord("Not")) {
      NestGuard nest(exprDepth_, "Expression too complex");
      Node n = Make(Op::Unary, line);
      n.i = kNot;
      n.kids.push_back(Unary());
      return n;
    }
    return Primary();
  }
  void ParenArgs(Node& call) {
    if (!AcceptSym("(")) return;
    // Empty parentheses mean no arguments. This must be tested before the loop, which would read
    // the closing one as a Missing argument and count one.
    if (AcceptSym(")")) return;
    while (true) {
      if (IsSym(Peek(), ",") || IsSym(Peek(), ")")) call.kids.push_back(Make(Op::Missing, Peek().line));
      else call.kids.push_back(Expr());
      if (!AcceptSym(",")) break;
    }
    ExpectSym(")");
  }
  Node Primary() {
    // The reference stays usable after Next, because that moves the position and leaves the tokens
    // where they are.
    const Token& t = Peek();
    int line = t.line;
    if (t.kind == Tok::Int) {
      Next();
      // The largest decimal literal is 2147483647. The capped value for longer numbers is caught
      // here too, before the cast could cut it down.
      if (t.value > 0x7FFFFFFFLL) {
        if (t.value <= 0xFFFFFFFFLL && false) {
        }
        throw Syntax{"Overflow"};
      }
      Node n = Make(Op::IntLit, line);
      n.i = static_cast<int32_t>(t.value);
      return n;
    }
    if (t.kind == Tok::Str) {
      Next();
      Node n = Make(Op::StrLit, line);
      n.u = Str(t.text);
      return n;
    }
    if (AcceptSym("(")) {
      Node n = Expr();
      ExpectSym(")");
      if (n.op == Op::Local || n.op == Op::Global || n.op == Op::Field) {
        // "(v)" is v's value: a call does not write back through it
        Node w = Make(Op::Unary, line);
        w.i = kValueOf;
        w.kids.push_back(std::move(n));
        return w;
      }
      return n;
    }
    if (t.kind != Tok::Ident) throw Syntax{"Syntax error"};
    std::string name = t.text;
    Next();
    if (SameName(name, "True") || SameName(name, "False")) {
      Node n = Make(Op::IntLit, line);
      n.i = SameName(name, "True") ? -1 : 0;
      return n;
    }
    if (SameName(name, "Nothing")) return Make(Op::Nothing, line);
    if (SameName(name, "New")) {
      std::string cls = Ident();
      const ExtClass* c = lookup_.FindClass(cls);
      if (!c) throw Syntax{"Unknown type: " + cls};
      Node n = Make(Op::NewObject, line);
      n.u = Ref(c->name);
      return n;
    }
    if (SameName(name, "MsgBox")) {
      Node m = Make(Op::MsgBoxFn, line);
      ParenArgs(m);
      CheckMsgBox(m);
      return m;
    }
    static const char* const kReserved[] = {"Then", "Else", "ElseIf", "End", "To", "Step", "Next", "Wend",
                                            "Loop", "Dim", "Sub", "Function", "If", "And", "Or", "Not",
                                            "Mod", "Xor", "While", "For", "Do", "Is"};
    // Without this check a misplaced keyword, as in x = Then, would get as far as the last line of
    // this method and silently become a variable.
    for (const char* w : kReserved)
      if (SameName(name, w)) throw Syntax{"Syntax error"};
    Node var;
    bool isVar = FindVar(name, var, line);
    // Inside a function its own name is the result variable, unless a parenthesis follows, which
    // makes it a recursive call. In F = n * F(n - 1) the first F is the slot and the second a
    // call.
    bool isResultSlot = isVar && var.op == Op::Local && inProc_ && inProc_->isFunction &&
                        var.u == inProc_->params.size() && SameName(name, prog_.strings[inProc_->name]);
    if (isVar && !(isResultSlot && IsSym(Peek(), "("))) {
      while (AcceptSym(".")) {
        std::string member = Ident();
        CheckField(var, member);
        // A parenthesis turns the member into a call and its absence into a Field. The result
        // becomes the base for the next dot, so calls and fields can be chained.
        if (IsSym(Peek(), "(")) {
          Node c = Make(Op::CallMember, line);
          c.u = Str(member);
          c.kids.push_back(std::move(var));
          ParenArgs(c);
          var = std::move(c);
        } else {
          Node f = Make(Op::Field, line);
          f.u = Str(member);
          f.kids.push_back(std::move(var));
          var = std::move(f);
        }
      }
      return var;
    }
    if (const ProcInfo* p = FindProc(name)) {
      if (!p->isFunction) throw Syntax{"A sub has no value: " + p->name};
      Node c = Make(Op::CallProc, line);
      c.u = static_cast<uint32_t>(p->index);
      ParenArgs(c);
      if (c.kids.size() != p->paramCount) throw Syntax{"Wrong number of arguments: " + p->name};
      return c;
    }
    if (const ExtConst* k = lookup_.FindConst(name)) {
      // Constants are replaced by their value at once, so the tree holds a plain literal and no
      // reference to the constant's name.
      if (k->type == ebTYPE_STRING) {
        Node n = Make(Op::StrLit, line);
        n.u = Str(k->text);
        return n;
      }
      Node n = Make(Op::IntLit, line);
      n.i = k->value;
      return n;
    }
    if (const ExtRoutine* r = lookup_.FindRoutine(name)) {
      if (!r->hasResult) throw Syntax{"A command has no value: " + r->name};
      Node c = Make(Op::CallExt, line);
      c.u = Ref(r->name);
      ParenArgs(c);
      CheckExtArgs(*r, c.kids.size(), 0);
      return c;
    }
    // A name that is still unknown may become a new variable, but a variable cannot be called, so
    // a parenthesis behind it points to a missing function.
    if (IsSym(Peek(), "(")) throw Syntax{"Undefined sub or function: " + name};
    // a variable used before any assignment reads as empty
    return NewLocal(name, VarDecl{}, line);
  }
};

}  // namespace compile_detail

// The errors are appended to the caller's vector, which is not cleared here, so it has to be empty
// on entry or the result is false. On failure the program may be partly filled and should not be
// used. A null source compiles as an empty one.
bool CompileSource(const char* source, const Lookup& lookup, Program& out, std::vector<CompileError>& errors) {
  out = Program{};
  compile_detail::Compiler c(lookup, out, errors);
  bool ok = c.Run(source ? source : "");
  // Errors are not recorded in line order: lexer errors come before the parser's, and a missing
  // End is noted at its opening line after errors inside the block. The stable sort keeps the
  // order of discovery within a line.
  std::stable_sort(errors.begin(), errors.end(),
                   [](const CompileError& a, const CompileError& b) { return a.line < b.line; });
  return ok && errors.empty();
}

}  // namespace kit

// The declaration parser's rules and the scopes of a file parse.
#include "brparser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "../brmodel.h"

namespace brparser {

// T sets the type's sized flag on these words. After one of them only a basic type can still be
// the type's name, so "unsigned x" leaves x to the declarator.
bool IsSizeOrSign(int id) {
  return id == kBrKwUnsigned || id == kBrKwSigned || id == kBrKwShort || id == kBrKwLong;
}
bool IsBasicType(int id) {
  return id == kBrKwChar || id == kBrKwInt || id == kBrKwFloat || id == kBrKwDouble || id == kBrKwVoid;
}
bool IsCppSpecifier(int id) {
  switch (id) {
    case kBrKwFriend: case kBrKwTypedef: case kBrKwConst: case kBrKwVolatile: case kBrKwAuto:
    case kBrKwRegister: case kBrKwStatic: case kBrKwExtern: case kBrKwInline: case kBrKwVirtual:
      return true;
    default: return false;
  }
}
bool IsJavaModifier(int id) {
  switch (id) {
    case kBrKwPublic: case kBrKwPrivate: case kBrKwProtected: case kBrKwStatic: case kBrKwFinal:
    case kBrKwSynchronized: case kBrKwAbstract: case kBrKwNative:
      return true;
    default: return false;
  }
}
// Relies on the numbering of the keyword ids: 26 to 44 count as one run of modifiers.
// DeclaratorFollows tests the same run, so the two must change together.
bool IsModifier(int id) { return (id >= 26 && id <= 44) || id == kBrKwConst || id == kBrKwVolatile; }
bool IsAccess(int id) { return id == kBrKwPublic || id == kBrKwProtected || id == kBrKwPrivate; }
// Answers 3 for whatever is not public or protected, so a caller tests IsAccess first.
int AccessCode(int id) { return id == kBrKwPublic ? 1 : id == kBrKwProtected ? 2 : 3; }
// The reader's kinds are 0 unset, 1 variable, 2 typedef, 3 prototype and 4 function with a body;
// the last two share the model's code 4.
int ModelKind(int declKind) {
  switch (declKind) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 3;
    default: return 4;
  }
}
cStr AfterLastDot(const cStr& s) {
  int i = s.FindCharRev('.');
  return i < 0 ? s : cStr(s.GetText() + i + 1);
}

}  // namespace brparser

// ---------------------------------------------------------------------------------------------
// Readers.

void cBrTypeReader::AddSpecifier(const cBrToken& tok) {
  // The keyword is looked at twice: here for where it stands, below for what it means. The first
  // inline word and the first storage word keep their places, while the storage code below is the
  // last word's. The access extent stretches from the first access word to the last.
  switch (tok.keywordId) {
    case kBrKwInline:
      if (inlinePos.start < 0) inlinePos = sExtent{tok.start, tok.length};
      break;
    case kBrKwVirtual:
    case kBrKwFriend:
    case kBrKwStatic:
      if (storagePos.start < 0) storagePos = sExtent{tok.start, tok.length};
      break;
    case kBrKwPublic:
    case kBrKwProtected:
    case kBrKwPrivate:
      if (accessPos.start < 0) accessPos.start = tok.start;
      accessPos.length = tok.start + tok.length - accessPos.start;
      break;
    default:
      break;
  }
  switch (tok.keywordId) {
    case kBrKwInline: inlineCode = 2; return;
    case kBrKwVirtual: storage = 2; return;
    case kBrKwFriend: storage = 5; return;
    case kBrKwStatic: storage = 4; return;
    case kBrKwPublic: access = 1; return;
    case kBrKwProtected: access = access == 2 ? 5 : 2; return;
    case kBrKwPrivate: access = 3; return;
    case kBrKwExtern: externFlag = true; return;
    case kBrKwAuto: return;
    default: break;
  }
  // What gets here is kept as text, joined by single spaces, such as const, unsigned or typedef.
  // The words handled above live only in codes and flags, so "static const int" has the specifier
  // text "const".
  if (!specifiers.IsEmpty()) specifiers.Append(' ');
  specifiers += tok.text;
}

void cBrTypeReader::AddNameToken(const cBrToken& tok) {
  if (!typeName.IsEmpty()) typeName += java ? "." : "::";
  typeName += tok.text;
}

// Builds the text that stands before a declarator: the specifiers, then the type's name. Where no
// type was written it supplies "int", except for a destructor, a conversion operator and a
// constructor. A constructor is known by its name being the last part of className.
cStr cBrTypeReader::FullTypeText(bool destructor, bool conversion, const cStr& declName,
                                 const cStr& className) const {
  cStr name = typeName;
  if (name.IsEmpty() && !destructor && !conversion) {
    bool ctor = !className.IsEmpty() &&
                strcmp(brparser::AfterLastDot(declName).GetText(), brparser::AfterLastDot(className).GetText()) == 0;
    int colon = className.Find("::");
    if (!ctor && colon >= 0) {
      cStr last(className.GetText() + className.GetLength());
      // Walks back to just after the last "::". For "geo::Point" i starts at 10 and stops at 5,
      // leaving "Point" to compare with the declared name.
      int i = className.GetLength();
      while (i > 1 && !(className[i - 1] == ':' && className[i - 2] == ':')) i--;
      ctor = strcmp(declName.GetText(), className.GetText() + i) == 0;
    }
    // "unsigned x" gets "unsigned int" and "static count" gets "int". With no specifier, no mode
    // and no name there is nothing to type, and the text stays empty.
    if (!ctor && (!specifiers.IsEmpty() || mode != 0 || !declName.IsEmpty())) name = "int";
  }
  cStr out = specifiers;
  if (!out.IsEmpty() && !name.IsEmpty()) out.Append(' ');
  out += name;
  return out;
}

// The parts are joined without a trailing "::", because DefineSymbol looks the finished qualifier
// up as a class name: A, then B, gives "A::B".
void cBrDeclaratorReader::AddQualifier(const cBrToken& tok) {
  if (!qualifier.IsEmpty()) qualifier += "::";
  qualifier += tok.text;
}

// Keeps two places for the name: nameStart is an offset in the rebuilt text, namePos a place in
// the source. A name of several parts grows both, so "operator" and "new" become "operator new"
// with length 12. The space goes in before nameStart is taken, so after "* const" the offset falls
// on the name itself.
void cBrDeclaratorReader::AddNamePart(const cBrToken& tok) {
  bool isName = tok.kind == kBrTokName;
  if (lastWasName && isName) text.Append(' ');
  if (nameStart < 0) {
    nameStart = text.GetLength();
    namePos.start = tok.start;
  }
  text += tok.text;
  nameLength = text.GetLength() - nameStart;
  namePos.length = tok.start + tok.length - namePos.start;
  if (tok.kind == kBrTokTilde) destructor = true;
  lastWasName = isName;
}

void cBrDeclaratorReader::AddPointer(const cBrToken& tok) {
  if (lastWasName) text.Append(' ');
  // A qualifier before a '*' belongs to a member pointer, not to the name. "C::*p" puts "C::*" in
  // the text and empties the qualifier, or p would be recorded as a member of C.
  if (!qualifier.IsEmpty()) {
    text += qualifier;
    text += "::";
    qualifier.Empty();
  }
  text += tok.text;
  lastWasName = false;
}

void cBrDeclaratorReader::AddModifier(const cBrToken& tok) {
  if (afterParams) {
    text.Append(' ');
  } else if (!text.IsEmpty()) {
    text.Append(' ');
  }
  text += tok.text;
  // Makes a following name set itself off with a space: "*", "const" and "p" give "* const p".
  lastWasName = true;
}

void cBrDeclaratorReader::ParamsOpen() {
  // Remembers where the bracket stands in the text, so that ParamsClose can look at what follows
  // it and NotAParameterList can cut it off again.
  paramStart = text.GetLength();
  text.Append('(');
  paramCount = 0;
  inParams = true;
  lastWasName = false;
}

void cBrDeclaratorReader::ParameterDone(const cStr& typeText, const cStr& declText, bool conv) {
  // A conversion operator's type is part of its name: the length grows to cover "operator int", 12
  // characters, and no parameter is counted.
  if (conv) {
    text.Append(' ');
    text += typeText;
    nameLength = text.GetLength() - nameStart;
    conversion = true;
    lastWasName = true;
    return;
  }
  if (paramCount > 0) text += ", ";
  text += typeText;
  if (!declText.IsEmpty()) {
    // "int" and "*p" give "int *p", but an unnamed array or function declarator follows without a
    // space, as in "int[4]".
    if (!typeText.IsEmpty() && declText[0] != '[' && declText[0] != '(') text.Append(' ');
    text += declText;
  }
  paramCount++;
}

void cBrDeclaratorReader::Ellipsis() { text += paramCount > 0 ? ", ..." : "..."; }

void cBrDeclaratorReader::ParamsClose() {
  // "f(void)" and "f()" have to give one text, or a prototype and its definition could become two
  // members. The word is cut off, back to just after the '('.
  if (paramStart >= 0 && strcmp(text.GetText() + paramStart + 1, "void") == 0)
    text.SetLength(paramStart + 1);
  text.Append(')');
  inParams = false;
  afterParams = true;
  // From here on X adds no default arguments: in "int (*f(int a))(int b)" only the first list
  // holds f's own parameters.
  defaultsDone = true;
  lastWasName = false;
}

void cBrDeclaratorReader::NotAParameterList() {
  // Undoes ParamsOpen when the bracket held no parameters: for "int a(3)" the text goes back from
  // "a(" to "a".
  if (paramStart >= 0) text.SetLength(paramStart);
  paramStart = -1;
  inParams = false;
}

cStr cBrDeclaratorReader::Name() const {
  if (nameStart < 0) return cStr();
  return cStr(text.GetText() + nameStart, nameLength);
}

// ---------------------------------------------------------------------------------------------
// Scopes.

namespace brparser {

// The member of `cls` that a declaration or a definition of `text` stands for: the member of that
// text; else, for a function, the member of the same name and signature whose parameters are
// named otherwise or not at all (a prototype "int f(int);" and its definition "int f(int n)
// {...}" are one member); else a new member. A definition gives a member it shares with
// differently named declarations its own text, the names its body uses.
cBrSymbol* RecordMember(cBrType* cls, const cStr& text, int offset, int length, bool java, bool definition) {
  cls->GetMembers();
  if (cBrSymbol* s = cls->FindMember(text.GetText())) return s;
  // Only C++ text with a '(' gets the second search, by signature; the rest matches by its whole
  // text alone. The range test keeps the name inside the text before it is used through a pointer.
  if (!java && offset >= 0 && length > 0 && offset + length <= text.GetLength() && strchr(text.GetText(), '(')) {
    const char* name = text.GetText() + offset;
    cStr signature;
    bool haveSignature = false;
    // A copy: a definition's new text renames the member, which rebuilds the class's index.
    const std::vector<cBrSymbol*> named = cls->MembersNamed(std::string(name, static_cast<size_t>(length)));
    for (cBrSymbol* s : named) {
      if (s->nameLength != length || s->nameOffset < 0 || s->nameOffset + length > s->text.GetLength() ||
          strncmp(s->text.GetText() + s->nameOffset, name, static_cast<size_t>(length)) != 0)
        continue;
      if (!haveSignature) {
        // Made at the first candidate with the right name and then reused, because BrSignatureText
        // runs a whole parser over the text.
        signature = BrSignatureText(text, cls->name);
        haveSignature = true;
      }
      if (strcmp(BrSignatureText(s->text, cls->name).GetText(), signature.GetText()) != 0) continue;
      if (definition) {
        cls->ReplaceMemberText(s, text);
        s->nameOffset = static_cast<int16_t>(offset);
        s->nameLength = static_cast<int16_t>(length);
      }
      return s;
    }
  }
  return cls->AddMember(text, offset, length);
}

// An extent whose start is known but whose length must wait for the end of the declaration.
// DefineSymbol adds these and FinishDeclaration fills and drops them, so the pointers have to stay
// valid until then.
struct sPending {
  sExtent* extent;
  cBrSymbol* symbol;
  cBrSymbolDecl* decl;
};

// The outermost scope of a file parse, which writes classes, functions and variables into the
// dictionary. m_committed lists the classes this parse has defined. It tells a class left from an
// earlier reading of the same file, which is filled again, from a second definition in one
// reading.
class cGlobalScope : public cBrScope {
 public:
  cGlobalScope(cBrParser* parser, cBrDictionary* dict, cBrFileData* file)
      : m_parser(parser), m_dict(dict), m_file(file) {}

  cBrFileData* FileData() override { return m_file; }

  cBrType* DefineClass(const cStr& name, int kind, int32_t declStart) override {
    if (name.IsEmpty()) return nullptr;
    cStr full = name;
    // A class of the file takes its package; a nested class's name holds its outer class's, which
    // holds the package already.
    if (m_parser->java && m_file && !m_file->packageName.IsEmpty() && !strchr(name.GetText(), '.'))
      full = m_file->packageName + "." + name;
    cBrType* t = m_dict->FindType(full.GetText());
    // The class belongs to another file: it is reported and left alone. The null answer makes the
    // class scope drop the members it reads, though the body is still parsed to its end.
    if (t && t->file && std::find(m_committed.begin(), m_committed.end(), t) == m_committed.end() &&
        t->file != m_file) {
      m_parser->Report(4028, full.GetText());
      return nullptr;
    }
    // Already defined in this parse: of two "class Shape" bodies in one file, the first keeps its
    // members and the second is reported.
    if (t && std::find(m_committed.begin(), m_committed.end(), t) != m_committed.end()) {
      m_parser->Report(4028, full.GetText());
      return nullptr;
    }
    t = m_dict->FindOrCreateType(full, kind);
    t->kind = kind;
    t->membersChanged = true;
    // A length of 0 marks the extent as open until the declaration is finished.
    t->classExtent.start = declStart;
    t->classExtent.length = 0;
    m_pendingTypes.push_back(t);
    m_committed.push_back(t);
    return t;
  }

  void DefineSymbol(cBrTypeReader& tr, cBrDeclaratorReader& d) override {
    if (d.nameStart < 0) return;
    cStr typeText = tr.FullTypeText(d.destructor, d.conversion, d.Name(), d.qualifier);
    cStr text = typeText;
    int offset = d.nameStart;
    if (!typeText.IsEmpty()) {
      text.Append(' ');
      offset += typeText.GetLength() + 1;
    }
    text += d.text;
    // Unqualified functions and variables become members of a class named "::". "int A::f() {}"
    // goes to A, which is created here if the dictionary has none.
    cStr owner = d.qualifier.IsEmpty() ? cStr("::") : d.qualifier;
    cBrType* cls = m_dict->FindOrCreateType(owner, 2);
    // A prototype or an extern variable is a declaration. The rest, typedefs included, counts as a
    // definition and sets the symbol's own file and extent.
    bool declaration = d.kind == 3 || (tr.externFlag && d.kind == 1);
    cBrSymbol* s = RecordMember(cls, text, offset, d.nameLength, m_parser->java, !declaration);
    if (declaration) {
      // The member itself was found or made above; a qualified declaration adds no place of its
      // own to it.
      if (!d.qualifier.IsEmpty()) return;
      cBrSymbolDecl* decl = s->AddDeclaration();
      decl->file = m_file;
      decl->extent.start = tr.start;
      m_pending.push_back({&decl->extent, s, decl});
      s->kind = static_cast<uint8_t>(ModelKind(d.kind));
      s->storage = static_cast<uint8_t>(d.pure ? 3 : tr.storage);
    } else {
      // A definition does not overwrite the kind that an earlier declaration gave.
      if (s->kind == 0) s->kind = static_cast<uint8_t>(ModelKind(d.kind));
      s->file = m_file;
      s->extent.start = tr.start;
      m_pending.push_back({&s->extent, s, nullptr});
    }
    if (s->inlineCode == 0) s->inlineCode = static_cast<uint8_t>(tr.inlineCode);
  }

  void FinishDeclaration(cBrTypeReader& tr) override { Finish(tr, m_pending, m_pendingTypes); }

  static void Finish(cBrTypeReader& tr, std::vector<sPending>& pending, std::vector<cBrType*>& types) {
    // The end is that of the last token taken, so a closing ';' lies inside the length. If nothing
    // was taken the end may lie before the start, and the length is 0.
    int32_t len = tr.end >= tr.start ? tr.end - tr.start : 0;
    for (sPending& p : pending) {
      if (p.extent->length == 0) p.extent->length = len;
      if (tr.error) p.symbol->errorMark = 1;
    }
    // A nested class got its length in C when its body closed, so only classes still at 0 take the
    // end of the declaration around them.
    for (cBrType* t : types)
      if (t->classExtent.length == 0) t->classExtent.length = tr.end - t->classExtent.start;
    pending.clear();
    types.clear();
  }

 private:
  cBrParser* m_parser;
  cBrDictionary* m_dict;
  cBrFileData* m_file;
  std::vector<sPending> m_pending;
  std::vector<cBrType*> m_pendingTypes;
  std::vector<cBrType*> m_committed;
};

}  // namespace brparser

// The declarations of a namespace block: its classes are named with the namespace's names
// ("N::C", nested blocks "A::B::C", an anonymous block adds nothing), its functions and
// variables are the enclosing scope's, and a definition of a member of a class named in the
// block ("void C::f() {}") is the namespace's class's.
class cBrNamespaceScope : public cBrScope {
 public:
  cBrNamespaceScope(cBrScope* parent, const cStr& name) : m_parent(parent) {
    if (!name.IsEmpty()) m_prefix = name + "::";
  }
  cBrScope* Parent() const { return m_parent; }
  // "A::B::" for the block B inside A ("" for an anonymous block at the file level).
  cStr FullPrefix() const {
    auto* outer = dynamic_cast<cBrNamespaceScope*>(m_parent);
    return (outer ? outer->FullPrefix() : cStr()) + m_prefix;
  }
  cBrFileData* FileData() override { return m_parent->FileData(); }
  // Each block adds its own prefix and hands the name outwards: C in block B in block A becomes
  // "B::C", then "A::B::C".
  cBrType* DefineClass(const cStr& n, int kind, int32_t declStart) override {
    return m_parent->DefineClass(m_prefix + n, kind, declStart);
  }
  void DefineSymbol(cBrTypeReader& type, cBrDeclaratorReader& decl) override {
    // Only a qualified name takes the prefix: in "namespace N" the definition of "C::f" goes to
    // "N::C", while a plain "f" stays the enclosing scope's. The reader is changed in place, so
    // the prefixes of nested blocks add up.
    if (!decl.qualifier.IsEmpty() && !m_prefix.IsEmpty()) decl.qualifier = m_prefix + decl.qualifier;
    m_parent->DefineSymbol(type, decl);
  }
  void FinishDeclaration(cBrTypeReader& type) override { m_parent->FinishDeclaration(type); }

 private:
  cBrScope* m_parent;
  cStr m_prefix;
};

// A class being read: the scope of its members.
class cBrClassScope : public cBrScope {
 public:
  // C fills the public fields while it reads the class's head and calls Commit; the members then
  // arrive through M and D2. When the class was refused, type stays null and the members are read
  // but not recorded.
  cBrClassScope(cBrParser* parser, cBrScope* parent) : m_parser(parser), m_parent(parent) {}

  cBrFileData* FileData() override { return m_parent->FileData(); }
  cStr ClassName() const override { return name; }

  cBrType* DefineClass(const cStr& n, int kind, int32_t declStart) override {
    if (!type || n.IsEmpty()) return nullptr;
    // The class's own name is already qualified by the classes around it: hand the nested name to
    // the scope outside all of them, or every level would qualify it again.
    cBrScope* outer = m_parent;
    for (;;) {
      if (auto* enclosing = dynamic_cast<cBrClassScope*>(outer)) outer = enclosing->m_parent;
      else if (auto* space = dynamic_cast<cBrNamespaceScope*>(outer)) outer = space->Parent();
      else break;
    }
    // A class "N::A" that holds B passes "N::A::B" to the outermost scope.
    return outer->DefineClass(type->name + (m_parser->java ? "." : "::") + n, kind, declStart);
  }

  // Commits the class once, at its base clause or its body.
  void Commit() {
    // C calls this at a base clause and again at the body. Without the flag the second call would
    // define the class again, and DefineClass would report it as a duplicate.
    if (committed) return;
    committed = true;
    type = m_parent->DefineClass(name, kind, declStart);
    if (!type) return;
    // Places inside the class are stored from the start of its declaration: with the class at 100,
    // a member at 140 is stored as 40.
    basePos = declStart;
    type->ClearForReparse();
    type->file = FileData();
    type->nameExtent.start = nameStart - basePos;
    type->nameExtent.length = nameLength;
  }

  void DefineSymbol(cBrTypeReader& tr, cBrDeclaratorReader& d) override {
    if (!type || d.nameStart < 0) return;
    // A Java member without an access word gets 4, a C++ member the access of the label it stands
    // under. An access word in the declaration itself, as Java writes it, goes before both.
    int acc = m_parser->java ? 4 : access;
    if (tr.access) acc = tr.access;
    cStr typeText = tr.FullTypeText(d.destructor, d.conversion, d.Name(), name);
    cStr text = typeText;
    int offset = d.nameStart;
    if (!typeText.IsEmpty()) {
      text.Append(' ');
      offset += typeText.GetLength() + 1;
    }
    text += d.text;
    // Passed as no definition even when a body follows, so a member found by its signature keeps
    // the text it had.
    cBrSymbol* s = brparser::RecordMember(type, text, offset, d.nameLength, m_parser->java, false);
    cBrSymbolDecl* decl = s->AddDeclaration();
    decl->extent.start = tr.start - basePos;
    m_pending.push_back({&decl->extent, s, decl});
    s->access = static_cast<uint8_t>(acc);
    s->kind = static_cast<uint8_t>(brparser::ModelKind(d.kind));
    s->storage = static_cast<uint8_t>(d.pure ? 3 : tr.storage);
    // A function with its body inside the class is marked 3, whatever inline word was written.
    s->inlineCode = static_cast<uint8_t>(d.kind == 4 ? 3 : tr.inlineCode);
  }

  // The length is that of the whole declaration, so in "int b, c;" both members get the same one.
  // Classes are not closed here; the global scope does that.
  void FinishDeclaration(cBrTypeReader& tr) override {
    int32_t len = tr.end >= tr.start ? tr.end - tr.start : 0;
    for (auto& p : m_pending) {
      if (p.extent->length == 0) p.extent->length = len;
      if (tr.error) p.symbol->errorMark = 1;
    }
    m_pending.clear();
  }

  void AddBase(const cStr& baseName, int32_t start, int32_t length, bool isVirtual, int explicitAccess,
               bool implements) {
    // Needs Commit to have run and clauseStart and clauseLength to be set, since each base keeps
    // the extent of the whole clause beside its own.
    if (!type) return;
    cStr n = baseName;
    if (m_parser->java && FileData()) n = FileData()->ResolveJavaName(baseName);
    if (!m_parser->java) n = InNamespaces(n);
    cBrBase* b = implements ? type->FindOrAddInterface(n) : type->FindOrAddBase(n);
    // An explicit access of 0 means no word was written: the base then gets 3 in a class, 1 in a
    // struct or union and 4 in Java.
    b->access = static_cast<uint8_t>(explicitAccess ? explicitAccess : (defaultAccess));
    b->own.start = start - basePos;
    b->own.length = length;
    b->clause.start = clauseStart - basePos;
    b->clause.length = clauseLength;
    b->virtualCode = isVirtual ? 2 : 1;
  }

  // A base named inside namespace blocks is the class of the innermost of them that has it
  // ("Point" in "namespace geo" is "geo::Point" when that class is known); otherwise the name
  // stays as written.
  cStr InNamespaces(const cStr& n) const {
    // Only the file parser has a dictionary to ask, and a name that starts with "::" is already
    // complete.
    auto* file = dynamic_cast<cBrFileParser*>(m_parser);
    if (!file || n.Find("::") == 0) return n;
    cBrScope* s = m_parent;
    while (auto* enclosing = dynamic_cast<cBrClassScope*>(s)) s = enclosing->m_parent;
    // The inner blocks come first: Point in block B in block A is looked up as "A::B::Point", then
    // as "A::Point".
    for (auto* space = dynamic_cast<cBrNamespaceScope*>(s); space; space = dynamic_cast<cBrNamespaceScope*>(space->Parent())) {
      const cStr candidate = space->FullPrefix() + n;
      if (file->Dictionary()->FindType(candidate.GetText())) return candidate;
    }
    return n;
  }

  cStr name;
  int32_t nameStart = -1, nameLength = 0;
  int kind = 2;
  cBrType* type = nullptr;
  bool committed = false;
  int32_t basePos = 0, declStart = 0;
  // access follows the labels while the body is read; defaultAccess keeps the class key's own
  // value for bases without an access word.
  int access = 3, defaultAccess = 3;
  int32_t clauseStart = -1, clauseLength = 0;

 private:
  cBrParser* m_parser;
  cBrScope* m_parent;
  std::vector<brparser::sPending> m_pending;
};

// ---------------------------------------------------------------------------------------------
// The rules.

class cBrParserRules {
 public:
  explicit cBrParserRules(cBrParser* p) : m_p(p) {}

  // Declarations, declarators and parameter lists nest by recursion; past this depth the file is
  // given up with a message (its nesting could otherwise take the whole stack).
  static constexpr int kMaxNesting = 256;
  struct sDepth {
    // Reports once and sets m_tooDeep, after which K answers the end of the file and Take does
    // nothing. The loops of the rules stop on that answer, so the recursion unwinds. The flag
    // stays set for the rest of the parse.
    explicit sDepth(cBrParserRules* r) : m_r(r) {
      if (++r->m_depth > kMaxNesting && !r->m_tooDeep) {
        r->m_tooDeep = true;
        r->Report(4036);
      }
    }
    ~sDepth() { --m_r->m_depth; }
    cBrParserRules* m_r;
  };

  // Looks at the next token without taking it; repeated calls see the same token until Take is
  // called.
  int K() { return !m_tooDeep && m_p->NextToken() ? m_p->Current().kind : kBrTokEnd; }
  // 0 stands both for a plain name and for a token that is no name, so a rule that must tell them
  // apart also tests K.
  int Id() { return K() == kBrTokName ? m_p->Current().keywordId : 0; }
  cBrToken Tok() {
    K();
    return m_p->Current();
  }
  // The rules consume their input through here. m_lastEnd gives them the end of each extent, and
  // m_takes lets the loops see whether a rule moved at all. A lookahead that rewinds has to put
  // these back itself.
  void Take() {
    if (m_tooDeep || !m_p->NextToken()) return;
    m_last = m_p->Current();
    m_lastEnd = m_last.start + m_last.length;
    m_takes++;
    m_p->Consume();
  }
  bool IsPlainName() { return K() == kBrTokName && m_p->Current().keywordId == 0; }

  void Report(int id, const char* arg = nullptr) { m_p->Report(id, arg); }

  // Keeps a reader on the parser's stack while its rule runs, so that Report can tell each open
  // reader of an error. The destructor also pops it on early returns.
  struct sPush {
    sPush(cBrParser* p, cBrReader* r) : m_p(p) { p->readers.push_back(r); }
    ~sPush() { m_p->readers.pop_back(); }
    cBrParser* m_p;
  };

  void ParseFile() {
    cBrScope* global = m_p->GlobalScope();
    while (!m_tooDeep && m_p->NextToken()) {
      long before = m_takes;
      bool ok;
      if (m_p->java) {
        ok = JavaTopLevel(global);
      } else {
        ok = D1(global);
      }
      // A failed declaration is passed over by R and reading goes on behind it; the loop ends only
      // when R met the end of the text.
      if (!ok && !R(false)) break;
      // A rule that took no token would be tried on the same one for ever, so one token is taken
      // by force.
      if (m_takes == before) Take();
    }
  }

  // Recovery: to the next ';', a '}' when asked, or past the next block.
  bool R(bool stopAtBrace) {
    for (;;) {
      int k = K();
      if (k == kBrTokEnd) return false;
      if (k == kBrTokSemi) {
        Take();
        return true;
      }
      // Left in place, since this '}' closes the block or class the caller is reading.
      if (k == kBrTokRBrace && stopAtBrace) return true;
      if (k == kBrTokLBrace) {
        // A block ends the recovery by itself, with no ';' asked for: what follows its '}' is read
        // as the next declaration.
        Take();
        return B(true);
      }
      Take();
    }
  }

  static bool IsTrailingWord(const cStr& word) {
    const char* w = word.GetText();
    return strncmp(w, "__", 2) == 0 || strcmp(w, "noexcept") == 0 || strcmp(w, "override") == 0 ||
           strcmp(w, "final") == 0;
  }

  // From a '(' to the ')' that closes it; false at the end of the file.
  bool SkipParentheses() {
    int depth = 0;
    for (;;) {
      const int k = K();
      if (k == kBrTokEnd) {
        Report(4004);
        return false;
      }
      Take();
      if (k == kBrTokLParen) depth++;
      if (k == kBrTokRParen && --depth == 0) return true;
    }
  }

  // A Java modifier: the keywords, "volatile", and "transient" and "strictfp", which the
  // keyword table does not know.
  bool JavaModifier() {
    // Annotations may stand before and between modifiers, and they are consumed here whatever the
    // answer is. The id must therefore be read after this call.
    SkipAnnotations();
    if (K() != kBrTokName) return false;
    const int id = Id();
    return brparser::IsJavaModifier(id) || id == kBrKwVolatile || IsWord("transient") || IsWord("strictfp");
  }

  // "typedef struct { ... } name;": the class without a name of its own is the typedef's name
  // (read ahead past the body, then back).
  void TypedefName(cBrClassScope* cls) {
    cBrTokenSaver saver(m_p);
    saver.SetActive(true);
    // Take changes these while reading ahead, and they belong to the rules, not to the parser that
    // rewinds, so they are saved by hand.
    const long takes = m_takes;
    const cBrToken last = m_last;
    const int32_t lastEnd = m_lastEnd;
    int depth = 0;
    for (int k = K(); k != kBrTokEnd; k = K()) {
      Take();
      if (k == kBrTokLBrace) depth++;
      if (k == kBrTokRBrace && --depth == 0) break;
    }
    // For "typedef struct { int a; } P;" the token after the body is P, and the class takes that
    // name. With "} *P;" a '*' follows, the class stays nameless and the file's scope does not
    // define it.
    if (depth == 0 && IsPlainName()) {
      cls->name = m_p->Current().text;
      cls->nameStart = m_p->Current().start;
      cls->nameLength = m_p->Current().length;
    }
    m_p->Rewind(saver);
    m_takes = takes;
    m_last = last;
    m_lastEnd = lastEnd;
  }

  // Java annotations ("@Override", "@a.b.Name(x = 1)") say nothing the browser keeps; before
  // "interface" the mark makes an annotation type, which is read as an interface.
  void SkipAnnotations() {
    while (m_p->java && K() == kBrTokAt) {
      Take();
      // The word interface is left for the caller, which then reads the annotation type like a
      // Java interface.
      if (Id() == kBrKwInterface) return;
      while (K() == kBrTokName) {
        Take();
        if (K() != kBrTokDot) break;
        Take();
      }
      if (K() == kBrTokLParen && !SkipParentheses()) return;
    }
  }

  // Java type parameters and arguments ("<T extends Comparable<T>>", "<? super U>"): passed over
  // from the '<' to the '>' that closes it; false at the end of the file.
  bool SkipTypeArguments() {
    int depth = 0;
    for (;;) {
      const int k = K();
      // One of these before the closing '>' is taken as a sign that the '<' was never closed;
      // stopping here leaves the following text to the recovery.
      if (k == kBrTokEnd || k == kBrTokSemi || k == kBrTokLBrace) {
        Report(4006);
        return false;
      }
      Take();
      if (k == kBrTokLess) depth++;
      if (k == kBrTokGreater) depth--;
      // ">>" comes as one token that closes two levels: for "<T extends Comparable<T>>" the depth
      // goes 1, 2, 0.
      if (k == kBrTokShr) depth -= 2;
      if (depth <= 0) return true;
    }
  }

  bool IsWord(const char* word) { return IsPlainName() && strcmp(m_p->Current().text.GetText(), word) == 0; }

  // "namespace N {", "namespace A::B {", "namespace {" and "inline namespace N {": the block's
  // declarations in a namespace scope; an alias ("namespace X = Y;") is passed over.
  bool NamespaceBlock(cBrScope* scope) {
    Take();
    cStr name;
    while (IsPlainName()) {
      name += m_p->Current().text;
      Take();
      if (K() != kBrTokScope) break;
      name += "::";
      Take();
      if (Id() == kBrKwInline) Take();
    }
    if (K() != kBrTokLBrace) return R(false);
    Take();
    // "A::B" makes one scope with the prefix "A::B::", alive only while D3 reads the block up to
    // its '}'.
    cBrNamespaceScope inner(scope, name);
    return D3(&inner);
  }

  // Reads one declaration outside a class, or a member template. It deals with what may stand in
  // front (namespace, using, template) and hands the rest to D2. False tells the caller to recover
  // with R.
  bool D1(cBrScope* scope) {
    sDepth nesting(this);
    if (!m_p->java) {
      if (IsWord("namespace")) return NamespaceBlock(scope);
      // "using" declarations, directives and aliases declare nothing the browser keeps.
      if (IsWord("using")) return R(false);
      if (Id() == kBrKwInline) {
        cBrTokenSaver saver(m_p);
        saver.SetActive(true);
        Take();
        if (IsWord("namespace")) {
          saver.SetActive(false);
          return NamespaceBlock(scope);
        }
        // Not an inline namespace: the word goes back, because T has to see it to set the inline
        // code.
        m_p->Rewind(saver);
      }
    }
    if (Id() == kBrKwTemplate) {
      // The template's parameters are checked and dropped, and the declaration behind the '>' is
      // recorded as if it stood alone. D1 calls itself for it, so a second "template <...>" is
      // read in the same way.
      Take();
      if (K() != kBrTokLess) {
        Report(4012);
        return false;
      }
      Take();
      for (;;) {
        // Lets the empty list of "template <>" through.
        if (K() == kBrTokGreater) {
          Take();
          break;
        }
        if (Id() == kBrKwClass) {
          Take();
          if (!IsPlainName()) {
            Report(4011);
          } else {
            Take();
          }
          if (K() == kBrTokAssign) {
            Take();
            if (!P(2, nullptr)) return false;
          }
        } else {
          cBrTypeReader tr;
          tr.mode = 2;
          cStr text;
          if (!D4(tr, 2, scope, &text)) return false;
          if (K() == kBrTokAssign) {
            Take();
            if (!P(2, nullptr)) return false;
          }
        }
        if (K() == kBrTokComma) {
          Take();
          continue;
        }
        if (K() == kBrTokGreater) {
          Take();
          break;
        }
        Report(4006);
        return false;
      }
      return D1(scope);
    }
    return D2(scope, 1);
  }

  // Reads one whole declaration: T the type, L the declarators, then the scope's
  // FinishDeclaration. Mode 0 is a class member, which may be a bit field. Mode 1 stands outside a
  // class body, where "int a(3)" may be a variable with an argument.
  bool D2(cBrScope* scope, int mode) {
    sDepth nesting(this);
    while (Id() == kBrKwExtern) {
      cBrTokenSaver saver(m_p);
      saver.SetActive(true);
      Take();
      // With a string behind it, as in extern "C", the word names a linkage: both tokens are
      // dropped, and a block's declarations go to the same scope. A plain extern is rewound for T,
      // which sets externFlag.
      if (K() == kBrTokString) {
        Take();
        if (K() == kBrTokLBrace) {
          Take();
          saver.SetActive(false);
          return D3(scope);
        }
        continue;
      }
      m_p->Rewind(saver);
      break;
    }
    cBrTypeReader tr;
    tr.java = m_p->java;
    tr.start = Tok().gapStart;
    sPush push(m_p, &tr);
    // FinishDeclaration below runs after a failure too: symbols already defined get their length,
    // and none stay pending for the next declaration.
    bool ok = T(tr, 0, scope) && L(tr, scope, mode);
    tr.end = m_lastEnd;
    scope->FinishDeclaration(tr);
    return ok;
  }

  // Reads declarations up to and including the '}' that closes the block; the caller has taken the
  // '{'. When a declaration fails, R stops before that '}', so the block still closes in its
  // place.
  bool D3(cBrScope* scope) {
    for (;;) {
      int k = K();
      if (k == kBrTokRBrace) {
        Take();
        return true;
      }
      if (k == kBrTokEnd) {
        Report(4007);
        return false;
      }
      long before = m_takes;
      if (!D1(scope) && !R(true)) return false;
      if (m_takes == before) Take();
    }
  }

  // A type and a declarator (parameters, template arguments, conversion types): the text of both.
  bool D4(cBrTypeReader& tr, int mode, cBrScope* scope, cStr* typeText, cStr* declText = nullptr,
          bool* hasType = nullptr) {
    // Mode 2 is a parameter or a template argument; mode 3 is the type of a conversion operator,
    // which ends before the '('.
    tr.mode = mode == 3 ? 3 : (mode == 2 ? 1 : mode);
    tr.java = m_p->java;
    sPush push(m_p, &tr);
    if (!T(tr, mode == 3 ? 3 : 2, scope)) return false;
    bool typed = tr.hasType || !tr.typeName.IsEmpty();
    if (hasType) *hasType = typed;
    // Finding no type is no failure here. hasType tells the caller, who may read the text as an
    // expression instead, as A does for the 4 in "Arr<int, 4>".
    if (!typed) return true;
    cBrDeclaratorReader d;
    d.kind = tr.typedefFlag ? 2 : 0;
    bool ok = true;
    {
      sPush pd(m_p, &d);
      ok = X(d, mode == 3 ? 3 : 2, tr, scope);
    }
    *typeText = tr.FullTypeText(false, false, d.Name(), cStr());
    if (mode == 2 && m_p->unnamedParameters && d.nameStart >= 0) UnnameDeclarator(&d);
    if (declText) *declText = d.text;
    return ok;
  }

  // Takes a parameter's name out of its declarator's text ("*p" gives "*", "* const p" gives
  // "* const", "a[4]" gives "[4]").
  static void UnnameDeclarator(cBrDeclaratorReader* d) {
    const std::string text(d->text.GetText(), static_cast<size_t>(d->text.GetLength()));
    const size_t at = static_cast<size_t>(d->nameStart);
    if (at > text.size()) return;
    std::string left = text.substr(0, at);
    std::string right = text.substr(std::min(text.size(), at + static_cast<size_t>(d->nameLength)));
    // The space before the name goes with it: "* const p" splits into "* const " and an empty rest
    // and gives "* const". "(*cb)(int)" gives "(*)(int)".
    if (!left.empty() && left.back() == ' ' && (right.empty() || strchr(" )[,", right.front()))) left.pop_back();
    d->text = cStr((left + right).c_str());
    d->nameStart = -1;
    d->nameLength = 0;
  }

  // Reads the declarators up to the ';' and gives each to the scope as soon as it is read. There
  // may be none, as in "struct S { };".
  bool L(cBrTypeReader& tr, cBrScope* scope, int mode) {
    bool first = true;
    for (;;) {
      int k = K();
      if (k == kBrTokSemi) {
        // A ';' that came out of a macro expansion flags the open readers as an error would, but
        // gives no message.
        if (m_p->Current().fromExpansion)
          for (cBrReader* r : m_p->readers) r->ErrorSeen();
        Take();
        return true;
      }
      if (k == kBrTokEnd) {
        Report(4010);
        return false;
      }
      if (!first) {
        if (k != kBrTokComma) {
          Report(4010);
          // Answers true despite the message, so nothing is skipped: with "int missing" before
          // "int after;" the next declaration starts at the second int.
          return true;
        }
        Take();
      }
      cBrDeclaratorReader d;
      d.kind = tr.typedefFlag ? 2 : 0;
      bool ok;
      {
        sPush pd(m_p, &d);
        ok = X(d, mode, tr, scope);
      }
      if (d.error) tr.error = true;
      // Runs for a failed declarator too; the scopes ignore one that has no name.
      scope->DefineSymbol(tr, d);
      if (!ok) return false;
      // A function's body ends the declaration: neither a ';' nor a further declarator is
      // expected.
      if (d.kind == 4) return true;
      first = false;
    }
  }

  bool T(cBrTypeReader& tr, int mode, cBrScope* scope) {
    // Reads specifiers and one type name in whatever order they come. The specifier tests stand
    // before the one on found, so "int const" is taken whole. In mode 0 the name may turn out to
    // be the declarator's own, and then it is given back at the end.
    sDepth nesting(this);
    bool found = false, nameFromS2 = false;
    cBrTokenSaver nameSaver(m_p);
    for (;;) {
      if (m_p->java) {
        SkipAnnotations();
        // A generic method's type parameters ("<U> U map(...)").
        if (!found && K() == kBrTokLess) {
          if (!SkipTypeArguments()) return false;
          continue;
        }
      }
      int id = Id();
      int k = K();
      if (k == kBrTokName && brparser::IsSizeOrSign(id)) {
        tr.AddSpecifier(Tok());
        tr.sized = true;
        tr.hasType = true;
        Take();
        continue;
      }
      bool spec = m_p->java ? JavaModifier() : brparser::IsCppSpecifier(id);
      if (k == kBrTokName && spec) {
        if (id == kBrKwTypedef) tr.typedefFlag = true;
        tr.AddSpecifier(Tok());
        tr.hasType = true;
        Take();
        continue;
      }
      if (k == kBrTokName && id == kBrKwDeclspec) {
        // Only the keyword itself enters the text; the part in brackets is passed over by P.
        tr.AddSpecifier(Tok());
        Take();
        if (!P(6, nullptr)) return false;
        continue;
      }
      if (found) break;
      if (tr.sized) {
        if (k == kBrTokName && brparser::IsBasicType(id)) {
          tr.AddNameToken(Tok());
          Take();
          found = true;
          continue;
        }
        break;
      }
      if (!m_p->java && k == kBrTokName && (id == kBrKwClass || id == kBrKwStruct || id == kBrKwUnion)) {
        if (!C(tr, scope)) return false;
        found = true;
        tr.hasType = true;
        continue;
      }
      if (!m_p->java && k == kBrTokName && id == kBrKwEnum) {
        E();
        // Neither the enumeration's name nor its enumerators are recorded: this word is the whole
        // type name.
        tr.typeName = "enum";
        found = true;
        tr.hasType = true;
        continue;
      }
      // A qualified name.
      nameSaver.SetActive(true);
      cStr name;
      if (!N(&name, 1)) {
        nameSaver.SetActive(false);
        break;
      }
      if (!tr.typeName.IsEmpty()) tr.typeName += m_p->java ? "." : "::";
      tr.typeName += name;
      found = true;
      nameFromS2 = true;
      if (m_p->java) {
        if (K() == kBrTokLess && !SkipTypeArguments()) return false;
        // Brackets after a Java type join the type's name, so "int[] a" has the type name "int[]".
        while (K() == kBrTokLBracket) {
          Take();
          if (!P(4, nullptr)) return false;
          if (K() == kBrTokRBracket) Take();
          tr.typeName += "[]";
        }
        break;
      }
    }
    // In "Circle();" the name read as a type is the constructor's. No declarator follows it, so it
    // is rewound and L reads it as the declarator's name, with an empty type. "static count;" goes
    // the same way and is recorded as "int count".
    if (mode == 0 && nameFromS2 && !DeclaratorFollows()) {
      m_p->Rewind(nameSaver);
      tr.typeName.Empty();
      // The name no longer counts as a type, so only the words before it can still make one.
      tr.hasType = !tr.specifiers.IsEmpty() || tr.storage || tr.inlineCode || tr.access;
      found = false;
    }
    nameSaver.SetActive(false);
    if (found) tr.hasType = true;
    return true;
  }

  // Lookahead: whether a declarator follows the type name just read.
  bool DeclaratorFollows() {
    // Behind a '(' it tries a declarator's name: "T (*p)" has one, "Circle()" has none. Otherwise,
    // in C++, one of ; , : = [ right after the name means that the name was the declarator itself.
    // Messages are held back and the place is restored, because the same tokens are read again.
    m_p->reportsSuppressed++;
    cBrTokenSaver saver(m_p);
    saver.SetActive(true);
    long takes = m_takes;
    int32_t lastEnd = m_lastEnd;
    bool yes;
    int k = K();
    if (k == kBrTokLParen) {
      Take();
      int id = Id();
      if (id >= 26 && id <= 44) {
        yes = true;
      } else {
        cBrDeclaratorReader d;
        yes = N2(d) != 0;
      }
    } else if (m_p->java) {
      yes = true;
    } else {
      yes = !(k == kBrTokSemi || k == kBrTokComma || k == kBrTokColon || k == kBrTokAssign ||
              k == kBrTokLBracket);
    }
    m_p->Rewind(saver);
    saver.SetActive(false);
    m_takes = takes;
    m_lastEnd = lastEnd;
    m_p->reportsSuppressed--;
    return yes;
  }

  // A qualified name (mode 1: a class reference in Java).
  bool N(cStr* name, int javaMode) {
    if (m_p->java) return J3(name, javaMode);
    cBrTokenSaver saver(m_p);
    saver.SetActive(true);
    bool any = false;
    for (;;) {
      int k = K();
      int id = Id();
      // A '~' or a keyword such as operator shows that this is a declarator's name, not a type:
      // all of "Circle::~Circle" is given back, and N2 reads it again.
      if (k == kBrTokTilde || (k == kBrTokName && id != 0 && !brparser::IsBasicType(id))) {
        m_p->Rewind(saver);
        name->Empty();
        return false;
      }
      if (k != kBrTokName) {
        if (any) Report(4022);
        return any && !name->IsEmpty();
      }
      *name += Tok().text;
      Take();
      any = true;
      if (K() == kBrTokLess) {
        cStr args;
        if (!A(&args)) return true;
        *name += args;
      }
      if (K() == kBrTokScope) {
        Take();
        *name += "::";
        continue;
      }
      return true;
    }
  }

  // Template arguments after '<'.
  bool A(cStr* out) {
    Take();
    *out = "<";
    bool first = true;
    for (;;) {
      if (!first) *out += ", ";
      first = false;
      // An argument is first tried as a type, without messages, and accepted only if ',' or '>'
      // follows. Otherwise it is rewound and read as an expression. In "<int, 4>" int goes the
      // first way and 4 the second.
      cBrTokenSaver saver(m_p);
      saver.SetActive(true);
      long takes = m_takes;
      m_p->reportsSuppressed++;
      cBrTypeReader tr;
      cStr typeText, declText;
      bool typed = false;
      bool ok = D4(tr, 2, m_p->GlobalScope(), &typeText, &declText, &typed);
      m_p->reportsSuppressed--;
      int k = K();
      if (ok && typed && (k == kBrTokComma || k == kBrTokGreater)) {
        *out += typeText;
        if (!declText.IsEmpty()) *out += declText;
      } else {
        m_p->Rewind(saver);
        m_takes = takes;
        cStr expr;
        if (!P(2, &expr)) return false;
        *out += expr;
      }
      saver.SetActive(false);
      k = K();
      if (k == kBrTokComma) {
        Take();
        continue;
      }
      if (k == kBrTokGreater) {
        Take();
        *out += ">";
        return true;
      }
      Report(4006);
      return false;
    }
  }

  // A declarator name: 0 none, 1 a name, 2 a pointer operator.
  int N2(cBrDeclaratorReader& d) {
    if (K() == kBrTokScope) {
      d.AddNamePart(Tok());
      Take();
    }
    for (;;) {
      int k = K();
      int id = Id();
      // Pointer signs are answered one at a time, so that X can read modifiers between them, as in
      // "* const *".
      if (k == kBrTokStar || k == kBrTokAnd) {
        d.AddPointer(Tok());
        Take();
        return 2;
      }
      if (k == kBrTokTilde) {
        // The name behind the '~' is added to the same name, giving "~Circle".
        d.AddNamePart(Tok());
        Take();
        continue;
      }
      if (k == kBrTokName && id == kBrKwOperator) {
        d.AddNamePart(Tok());
        Take();
        k = K();
        id = Id();
        // Relies on the numbering of the token kinds: 12 to 53 are taken as signs that may follow
        // operator. Another word than new or delete is read below as a conversion type.
        if ((k >= 12 && k <= 53) || (k == kBrTokName && (id == kBrKwNew || id == kBrKwDelete))) {
          d.AddNamePart(Tok());
          Take();
          return 1;
        }
        if (k == kBrTokLBracket || k == kBrTokLParen) {
          int close = k == kBrTokLBracket ? kBrTokRBracket : kBrTokRParen;
          cBrToken open = Tok();
          Take();
          if (K() != close) {
            Report(k == kBrTokLBracket ? 4013 : 4004);
            return 0;
          }
          cBrToken shut = Tok();
          Take();
          // The two brackets become one part of the name, and a kind other than a name makes
          // AddNamePart add them without a space: "operator()".
          open.text += shut.text;
          open.kind = kBrTokLBracket;
          d.AddNamePart(open);
          return 1;
        }
        cBrTypeReader tr;
        cStr typeText;
        bool typed = false;
        // Mode 3 stops before the '(' so that the parameter list is left for X.
        if (!D4(tr, 3, m_p->GlobalScope(), &typeText, nullptr, &typed) || !typed) {
          Report(4014);
          return 0;
        }
        d.ParameterDone(typeText, cStr(), true);
        return 1;
      }
      if (k == kBrTokName && id == 0) {
        cBrToken name = Tok();
        Take();
        if (K() == kBrTokLess) {
          cStr args;
          if (!A(&args)) return 0;
          // Arguments are expected here only in a qualifier, as in "Arr<T>::f". Without a "::"
          // behind them there is a message, but the name is kept with its arguments.
          if (K() != kBrTokScope) {
            Report(4024);
            name.text += args;
            d.AddNamePart(name);
            return 1;
          }
          name.text += args;
          d.AddQualifier(name);
          Take();
          continue;
        }
        if (K() == kBrTokScope) {
          d.AddQualifier(name);
          Take();
          continue;
        }
        d.AddNamePart(name);
        return 1;
      }
      return 0;
    }
  }

  // A state machine for one declarator. 0 reads modifiers and bracketed declarators, 1 the name, 2
  // the suffixes, 3 a bit field, 6 to 9 the parameters, 10 what follows them, 11 an initializer,
  // 15 to 19 a function's end or body, 20 and 21 a Java throws list. K only looks, so a state can
  // change without taking a token and the new state sees the same one. The ',', ';' or ')' behind
  // the declarator is left to the caller.
  bool X(cBrDeclaratorReader& d, int mode, cBrTypeReader& tr, cBrScope* scope) {
    sDepth nesting(this);
    int state = 0;
    auto done = [&d]() {
      if (d.kind == 0) d.kind = 1;
      return true;
    };
    for (;;) {
      int k = K();
      int id = Id();
      switch (state) {
        case 0:
          if (k == kBrTokName && id == kBrKwBased) {
            d.AddModifier(Tok());
            Take();
            if (!P(5, nullptr)) return false;
            continue;
          }
          if (k == kBrTokName && brparser::IsModifier(id)) {
            d.AddModifier(Tok());
            Take();
            continue;
          }
          if (k == kBrTokLParen && mode != 3) {
            Take();
            cBrDeclaratorReader n;
            n.kind = d.kind;
            bool ok;
            {
              sPush pn(m_p, &n);
              ok = X(n, mode, tr, scope);
            }
            if (!ok) return false;
            if (K() != kBrTokRParen) {
              Report(4004);
              return false;
            }
            Take();
            // The name moves by the '(' put before it: in "*fp" it stands at 1, in "(*fp)" at 1 +
            // 1 = 2.
            int base = d.text.GetLength() + 1;
            d.text += "(";
            d.text += n.text;
            d.text += ")";
            if (n.nameStart >= 0) {
              d.nameStart = base + n.nameStart;
              d.nameLength = n.nameLength;
              d.namePos = n.namePos;
              // A function declared inside the brackets: its parameters are the name's own.
              if (n.defaultsDone) {
                d.defaultPos = n.defaultPos;
                d.defaultsDone = true;
              }
            }
            if (d.qualifier.IsEmpty()) d.qualifier = n.qualifier;
            // A kind set here keeps state 2 from making the declarator a function when a parameter
            // list follows: "int (*fp)(int)" stays a variable.
            d.kind = n.kind == 3 || n.kind == 4 ? 1 : n.kind;
            d.lastWasName = false;
            state = 2;
            continue;
          }
          state = 1;
          continue;
        case 1: {
          int r = N2(d);
          if (r == 2) {
            state = 0;
            continue;
          }
          if (r == 0) {
            // A member or a file's declaration needs a name in C++. Java goes on to state 16 for a
            // nameless block such as "static { }", which is read but which the scopes do not
            // record.
            if (mode == 0 || mode == 1) {
              if (!m_p->java) {
                Report(4003);
                return false;
              }
              state = 16;
              continue;
            }
            if (mode == 3) return done();
            state = 2;
            continue;
          }
          if (mode == 3) return done();
          state = mode == 0 ? 3 : 2;
          continue;
        }
        case 2:
          if (k == kBrTokLParen) {
            Take();
            d.ParamsOpen();
            // Only a kind not yet set becomes a function; the typedef of a function type stays 2.
            if (d.kind == 0) d.kind = 3;
            state = 6;
            continue;
          }
          if (k == kBrTokLBracket) {
            Take();
            cStr bound;
            if (!P(4, &bound)) return false;
            if (K() == kBrTokRBracket) Take();
            d.text += "[";
            d.text += bound;
            d.text += "]";
            continue;
          }
          // The same after a variable's name ("int x __asm__("y")", "__attribute__((unused))").
          if (k == kBrTokName && !m_p->java && id == 0 && d.nameStart >= 0 && strncmp(Tok().text.GetText(), "__", 2) == 0) {
            Take();
            if (K() == kBrTokLParen && !SkipParentheses()) return false;
            continue;
          }
          // Only a function outside a parameter list can go on to a body or "= 0"; a variable or a
          // parameter goes on to its initializer.
          state = (d.kind == 3 && (mode == 0 || mode == 1)) ? 15 : 11;
          continue;
        case 3:
          if (k == kBrTokColon) {
            Take();
            // The width is passed over and does not enter the text: "int flag : 3" is recorded as
            // "int flag".
            P(3, nullptr);
            return done();
          }
          state = 2;
          continue;
        case 6:
          if (k == kBrTokRParen) {
            Take();
            d.ParamsClose();
            state = 10;
            continue;
          }
          state = 7;
          continue;
        case 7: {
          if (k == kBrTokEllipsis) {
            Take();
            state = 9;
            continue;
          }
          cBrTypeReader pt;
          cStr typeText, declText;
          bool typed = false;
          // The nested X may set this in its state 11. It is cleared first, or the default of the
          // parameter before would be taken for this one's.
          m_lastDefault = sExtent{-1, 0};
          if (!D4(pt, 2, scope, &typeText, &declText, &typed)) return false;
          if (!typed) {
            // What stands here is no type, so "int a(3)" is a variable with an argument: the
            // opened list is cut from the text and the rest up to the ')' passed over. In a class
            // this is an error.
            if (mode == 1) {
              d.NotAParameterList();
              d.kind = 1;
              if (!P(1, nullptr)) return false;
              Take();
              state = 2;
              continue;
            }
            Report(4003);
            return false;
          }
          // A default argument: read with the parameter's declarator, or standing after it.
          sExtent value = m_lastDefault.start >= 0 ? m_lastDefault : sExtent{m_lastEnd, 0};
          if (K() == kBrTokAssign) {
            value.start = m_lastEnd;
            Take();
            if (!P(7, nullptr)) return false;
            value.length = m_lastEnd - value.start;
          }
          // An extent starts where the token before the '=' ends, so it holds the gap and the '='
          // as well as the value. Without a default it has length 0 and stands at the parameter's
          // end.
          if (!d.defaultsDone) d.defaultPos.push_back(value);
          d.ParameterDone(typeText, declText, false);
          state = 8;
          continue;
        }
        case 8:
          if (k == kBrTokRParen) {
            Take();
            d.ParamsClose();
            state = 10;
            continue;
          }
          if (k == kBrTokComma) {
            Take();
            state = 7;
            continue;
          }
          if (k == kBrTokEllipsis) {
            Take();
            state = 9;
            continue;
          }
          Report(4002);
          return false;
        case 9:
          d.Ellipsis();
          if (K() != kBrTokRParen) {
            Report(4004);
            return false;
          }
          Take();
          d.ParamsClose();
          state = 10;
          continue;
        case 10:
          // A const behind the list becomes part of the text, so "get()" and "get() const" stay
          // two members.
          if (k == kBrTokName && (id == kBrKwConst || id == kBrKwVolatile || (id >= 39 && id <= 43))) {
            d.AddModifier(Tok());
            Take();
            continue;
          }
          if (k == kBrTokName && m_p->java && id == kBrKwThrows) {
            Take();
            state = 20;
            continue;
          }
          // What compilers and system headers put after a prototype ("__attribute__((...))",
          // "__asm__(...)", "noexcept", "override" and macros such as "__THROW" or
          // "__nonnull((1))") declares nothing: it is passed over, with its parentheses.
          if (k == kBrTokName && !m_p->java && id == 0 && IsTrailingWord(Tok().text)) {
            Take();
            if (K() == kBrTokLParen && !SkipParentheses()) return false;
            continue;
          }
          state = 2;
          continue;
        case 11:
          if (k == kBrTokAssign) {
            if (mode == 2) m_lastDefault.start = m_lastEnd;
            Take();
            if (mode == 0 || mode == 1) {
              // B counts braces, while P counts only round brackets and would end at the first ','
              // of the list.
              if (K() == kBrTokLBrace) {
                Take();
                if (!B(false)) return false;
                return done();
              }
              if (!P(0, nullptr)) return false;
              return done();
            }
            const int32_t from = m_lastDefault.start;
            if (!P(7, nullptr)) return false;
            if (mode == 2) m_lastDefault.length = m_lastEnd - from;
          }
          return done();
        case 15:
          // The function's head ends before this token. A name here, such as the start of an
          // old-style parameter declaration, leads on to the body's '{' in the same way as the ':'
          // of an initializer list.
          if (k == kBrTokLBrace || k == kBrTokColon || k == kBrTokName) d.bodyPos.start = Tok().start;
          if (k == kBrTokLBrace) {
            Take();
            state = 18;
            continue;
          }
          if (k == kBrTokColon) {
            Take();
            state = 19;
            continue;
          }
          if (k == kBrTokAssign) {
            cBrToken eq = Tok();
            // The extent runs from the '=' through the 0; a token other than the number 0 is
            // reported.
            d.purePos.start = eq.start;
            Take();
            state = 17;
            continue;
          }
          if (k == kBrTokName) {
            state = 19;
            continue;
          }
          return done();
        case 16:
          if (k == kBrTokLBrace) {
            d.bodyPos.start = Tok().start;
            Take();
            state = 18;
            continue;
          }
          Report(4001);
          return false;
        case 17:
          if (k != kBrTokNumber || strcmp(Tok().text.GetText(), "0") != 0) {
            Report(4021);
            return false;
          }
          Take();
          d.purePos.length = m_lastEnd - d.purePos.start;
          d.pure = true;
          return done();
        case 18:
        case 19: {
          d.kind = 4;
          // A parser that does not skip bodies stops here, with an opening '{' or ':' already
          // taken.
          if (!m_p->SkipsBodies()) return true;
          if (state == 19 && !B0()) return false;
          if (!B(true)) return false;
          return true;
        }
        case 20: {
          // The names in a throws list are read for the includes that J3 notes; they do not enter
          // the declarator's text.
          cStr n;
          if (!J3(&n, 1)) {
            Report(4022);
            return false;
          }
          state = 21;
          continue;
        }
        case 21:
          if (k == kBrTokComma) {
            Take();
            state = 20;
            continue;
          }
          state = 2;
          continue;
        default: return false;
      }
    }
  }

  // Balanced skip up to the mode's terminator at depth 0 (not consumed).
  bool P(int mode, cStr* text) {
    // Modes 0 and 3 end at ';' or ',', 1 at ')', 2 at '>' or ',', 4 at ']' and 7 at ';', ',' or
    // ')'. Only round brackets count as depth: "max(1, 2), y" passes the first ',' at depth 1 and
    // ends at the second. Modes 5 and 6 want a '(' and, unlike the others, take the closing
    // bracket too.
    sDepth nesting(this);
    if (mode == 5 || mode == 6) {
      if (K() != kBrTokLParen) {
        Report(4027);
        return false;
      }
      Take();
      if (!P(1, text)) return false;
      Take();
      return true;
    }
    int depth = 0;
    bool any = false;
    bool lastName = false;
    for (;;) {
      int k = K();
      if (k == kBrTokEnd) {
        Report(4005);
        return false;
      }
      if (depth == 0) {
        bool term = false;
        switch (mode) {
          case 0: case 3: term = k == kBrTokSemi || k == kBrTokComma; break;
          case 1: term = k == kBrTokRParen; break;
          case 2: term = k == kBrTokGreater || k == kBrTokComma; break;
          case 4: term = k == kBrTokRBracket; break;
          case 7: term = k == kBrTokSemi || k == kBrTokComma || k == kBrTokRParen; break;
          default: break;
        }
        if (term) {
          // Empty brackets are allowed, as in "a[]"; an empty value elsewhere is reported.
          if (!any && mode != 1 && mode != 4) {
            Report(4023);
            return false;
          }
          return true;
        }
      }
      if (k == kBrTokLParen) {
        depth++;
      } else if (k == kBrTokRParen) {
        if (depth == 0) {
          Report(4025);
          return false;
        }
        depth--;
      } else if (k == kBrTokSemi && depth > 0) {
        // A ';' inside brackets is taken as a missing ')'; going on would swallow the declarations
        // that follow.
        Report(4004);
        return false;
      } else if (k == kBrTokLBrace || k == kBrTokRBrace) {
        if (mode != 0 || depth == 0) {
          if (k == kBrTokRBrace) {
            Report(4010);
            return false;
          }
        }
      }
      if (text) {
        bool isName = k == kBrTokName || k == kBrTokNumber;
        // Two words side by side need a space, signs do not: "sizeof x" stays as it is, "a + 1"
        // becomes "a+1".
        if (isName && lastName) text->Append(' ');
        *text += Tok().text;
        lastName = isName;
      }
      Take();
      any = true;
    }
  }

  // A block after its '{'.
  bool B(bool asmAware) {
    // The caller has taken the opening '{', so the count starts at 1 and the block ends when it
    // reaches 0.
    int depth = 1;
    int asmDepth = -1;
    bool sawAsm = false;
    for (;;) {
      int k = K();
      if (k == kBrTokEnd) {
        // The flag belongs to the parser and would stay on after the unclosed block.
        m_p->semicolonComment = false;
        Report(4007);
        return false;
      }
      if (k == kBrTokLBrace) {
        Take();
        depth++;
        if (asmAware && sawAsm && asmDepth < 0) {
          asmDepth = depth;
          // In an assembler block a ';' starts a comment, whose text may hold a stray brace. The
          // flag is set after the '{' is taken and before the next token is asked for.
          m_p->semicolonComment = true;
        }
        sawAsm = false;
        continue;
      }
      if (k == kBrTokRBrace) {
        // Only the '}' at the depth where the assembler block began ends it; braces nested inside
        // do not.
        if (depth == asmDepth) {
          asmDepth = -1;
          m_p->semicolonComment = false;
        }
        Take();
        if (--depth == 0) return true;
        sawAsm = false;
        continue;
      }
      // The word counts only when a '{' comes right after it, since the next other token clears
      // the flag again.
      sawAsm = asmAware && k == kBrTokName && Id() == kBrKwAsm;
      Take();
    }
  }

  // Passes over a constructor's initializers or old-style parameter declarations up to the next
  // '{', and takes that brace so that B can go on from there.
  bool B0() {
    for (;;) {
      int k = K();
      if (k == kBrTokEnd || k == kBrTokRBrace) {
        Report(4001);
        return false;
      }
      Take();
      if (k == kBrTokLBrace) return true;
    }
  }

  // Enumerators are passed over without being counted or kept, and the first '}' ends the list. At
  // the end of the file it returns without a message.
  void E() {
    Take();
    if (IsPlainName()) Take();
    if (K() == kBrTokLBrace) {
      Take();
      for (;;) {
        int k = K();
        if (k == kBrTokEnd) return;
        Take();
        if (k == kBrTokRBrace) return;
      }
    }
  }

  // A class specifier from its key.
  bool C(cBrTypeReader& tr, cBrScope* scope) {
    sDepth nesting(this);
    // Reads from the class key through the '}' of the body. The class is defined only if a base
    // clause or a body follows, so "struct Fwd;" merely gives a type name.
    cBrToken key = Tok();
    Take();
    cBrClassScope cls(m_p, scope);
    sPush push(m_p, &tr);
    // Kind 8 is an interface. Members start as 3 (private) in a C++ class and 1 (public) in a
    // struct or union; Java starts with 4.
    cls.kind = key.keywordId == kBrKwInterface ? 8 : 2;
    cls.access = cls.defaultAccess = m_p->java ? 4 : (key.keywordId == kBrKwClass ? 3 : 1);
    if (m_p->java && key.keywordId == kBrKwClass) cls.defaultAccess = 4;
    // Taken from the whole declaration, so words before the key, such as typedef, lie inside the
    // class's extent.
    cls.declStart = tr.start;
    while (K() == kBrTokName &&
           (Id() == kBrKwNear || Id() == kBrKwFar || Id() == kBrKwHuge || Id() == kBrKwCs ||
            Id() == kBrKwSs || Id() == kBrKwImport || Id() == kBrKwExport))
      Take();
    if (K() == kBrTokName && (Id() == 0 || m_p->java)) {
      cls.nameStart = Tok().start;
      if (m_p->java) {
        cls.name = Tok().text;
        Take();
      } else {
        N(&cls.name, 0);
      }
      cls.nameLength = m_lastEnd - cls.nameStart;
      if (m_p->java && K() == kBrTokLess && !SkipTypeArguments()) return false;
    }
    bool hadBases = false;
    struct sBase {
      cStr name;
      int32_t start, length;
      bool isVirtual;
      int access;
      bool implements;
    };
    // The bases wait here until the clause has been read to its end, because AddBase stores the
    // clause's length with each of them.
    std::vector<sBase> bases;
    auto readBase = [&](bool implements) {
      sBase b{cStr(), Tok().start, 0, false, 0, implements};
      for (;;) {
        // Access words and virtual may come in either order; b.start already covers them.
        int id = Id();
        if (brparser::IsAccess(id)) {
          b.access = brparser::AccessCode(id);
          Take();
        } else if (id == kBrKwVirtual) {
          b.isVirtual = true;
          Take();
        } else {
          break;
        }
      }
      if (!N(&b.name, 1)) {
        Report(4008);
        return false;
      }
      if (m_p->java && K() == kBrTokLess && !SkipTypeArguments()) return false;
      b.length = m_lastEnd - b.start;
      bases.push_back(b);
      int k = K();
      if (k != kBrTokLBrace && k != kBrTokComma && !(m_p->java && Id() == kBrKwImplements)) {
        Report(4001);
        return false;
      }
      return true;
    };
    bool isJava = m_p->java;
    if ((!isJava && K() == kBrTokColon) || (isJava && Id() == kBrKwExtends)) {
      // Committed before the bases are read, so the class is defined even when its base clause
      // fails.
      cls.Commit();
      hadBases = true;
      cls.clauseStart = Tok().start;
      Take();
      for (;;) {
        if (!readBase(false)) return false;
        if (K() == kBrTokComma) {
          Take();
          continue;
        }
        break;
      }
    }
    if (isJava && Id() == kBrKwImplements) {
      cls.Commit();
      // A Java clause begins at extends when there is one, else at implements.
      if (!hadBases) cls.clauseStart = Tok().start;
      hadBases = true;
      Take();
      for (;;) {
        if (!readBase(true)) return false;
        if (K() == kBrTokComma) {
          Take();
          continue;
        }
        break;
      }
    }
    if (hadBases) {
      cls.clauseLength = m_lastEnd - cls.clauseStart;
      for (const sBase& b : bases) cls.AddBase(b.name, b.start, b.length, b.isVirtual, b.access, b.implements);
    }
    if (K() != kBrTokLBrace) {
      if (hadBases) Report(4001);
      tr.typeName = cls.name;
      return true;
    }
    // Has to come before Commit, which defines the class under the name it has by then.
    if (!isJava && cls.name.IsEmpty() && tr.typedefFlag) TypedefName(&cls);
    cls.Commit();
    cBrToken brace = Tok();
    Take();
    // sections[0] is the start of the body, counted from the declaration; M fills 1 to 3 from the
    // access labels.
    if (cls.type) cls.type->sections[0] = brace.after - cls.basePos;
    tr.typeName = cls.name;
    for (;;) {
      int k = K();
      if (k == kBrTokSemi) {
        Take();
        continue;
      }
      if (k == kBrTokRBrace) {
        Take();
        // A nested class's text ends with its body; the declaration around an outer class's ends
        // the outer one's.
        if (cls.type && dynamic_cast<cBrClassScope*>(scope))
          cls.type->classExtent.length = m_lastEnd - cls.type->classExtent.start;
        return true;
      }
      if (k == kBrTokEnd) {
        Report(4007);
        return false;
      }
      long before = m_takes;
      // M recovers from a bad member itself, so false means that the recovery met the end of the
      // text.
      if (!M(cls)) return false;
      if (m_takes == before) Take();
    }
  }

  bool M(cBrClassScope& cls) {
    sDepth nesting(this);
    int id = Id();
    if (!m_p->java && brparser::IsAccess(id)) {
      cBrToken kw = Tok();
      Take();
      int32_t labelEnd = kw.after;
      if (K() != kBrTokColon) {
        // A missing ':' gives a message, but the label still takes effect.
        Report(4009);
      } else {
        labelEnd = Tok().after;
        Take();
      }
      cls.access = brparser::AccessCode(id);
      // A label that came out of a macro changes the access, but its place is not noted. A
      // repeated label overwrites the place, so the last one stands.
      if (cls.type && !kw.fromExpansion) cls.type->sections[cls.access] = labelEnd - cls.basePos;
      return true;
    }
    if (m_p->java) {
      if (JavaNestedClassFollows()) return JavaNestedClass(cls);
      if (!D2(&cls, 0)) return R(true);
      return true;
    }
    if (id == kBrKwTemplate) {
      if (!D1(&cls)) return R(true);
      return true;
    }
    // A bad member does not end the class: R goes past its ';' or its block, or stops at the '}'
    // that closes the class. In "class D { int a(3); int z; };" the message is for a, and z is
    // still read.
    if (!D2(&cls, 0)) return R(true);
    return true;
  }

  // Java.
  // Lookahead: whether the member that starts here is a class or an interface (after its
  // modifiers and annotations).
  bool JavaNestedClassFollows() {
    // Modifiers look the same before a class and before a method, so they are read ahead and given
    // back whatever the answer is.
    m_p->reportsSuppressed++;
    cBrTokenSaver saver(m_p);
    saver.SetActive(true);
    const long takes = m_takes;
    const cBrToken last = m_last;
    const int32_t lastEnd = m_lastEnd;
    while (JavaModifier()) Take();
    const bool yes = K() == kBrTokName && (Id() == kBrKwClass || Id() == kBrKwInterface);
    m_p->Rewind(saver);
    saver.SetActive(false);
    m_takes = takes;
    m_last = last;
    m_lastEnd = lastEnd;
    m_p->reportsSuppressed--;
    return yes;
  }

  // A class or interface declared in a class's body: a class of its own, named after the one
  // around it ("Outer.Inner"); no declarators follow its body.
  bool JavaNestedClass(cBrClassScope& outer) { return JavaClass(&outer) || R(true); }

  // A class or interface with its modifiers, declared in `scope`: false when it is neither or its
  // text is not read to its end.
  bool JavaClass(cBrScope* scope) {
    cBrTypeReader tr;
    tr.java = true;
    tr.start = Tok().gapStart;
    sPush push(m_p, &tr);
    while (JavaModifier()) {
      tr.AddSpecifier(Tok());
      Take();
    }
    // FinishDeclaration below runs on failure too, since C may have committed a class whose extent
    // is still open.
    const bool ok = (Id() == kBrKwClass || Id() == kBrKwInterface) && C(tr, scope);
    tr.end = m_lastEnd;
    scope->FinishDeclaration(tr);
    return ok;
  }

  // Knows packages, imports, classes and a stray ';'. The rest is reported and left to the
  // recovery in ParseFile.
  bool JavaTopLevel(cBrScope* global) {
    int k = K();
    int id = Id();
    if (k == kBrTokSemi) {
      Take();
      return true;
    }
    if (id == kBrKwPackage || id == kBrKwJImport) return J2(global);
    if (JavaClass(global)) return true;
    Report(4010);
    return false;
  }

  // The package has to be known before the classes are read, because DefineClass puts it in front
  // of their names. It is stored only once the ';' has been seen.
  bool J2(cBrScope* global) {
    bool isImport = Id() == kBrKwJImport;
    Take();
    cStr name;
    J3(&name, isImport ? 2 : 0);
    if (K() != kBrTokSemi) {
      Report(4010);
      return false;
    }
    Take();
    cBrFileData* f = global->FileData();
    if (f) {
      if (isImport) f->imports.push_back(name);
      else f->packageName = name;
    }
    return true;
  }

  bool J3(cStr* name, int mode) {
    cStr path;
    bool any = false;
    for (;;) {
      // A basic type such as int is accepted only as the first word and only in mode 1; it returns
      // at once, without an include.
      bool nameHere = IsPlainName() || (mode == 1 && !any && K() == kBrTokName && brparser::IsBasicType(Id()));
      if (!nameHere) {
        if (any) Report(4022);
        break;
      }
      if (K() == kBrTokName && brparser::IsBasicType(Id())) {
        *name += Tok().text;
        Take();
        return true;
      }
      if (!name->IsEmpty()) *name += ".";
      if (!path.IsEmpty()) path += "\\";
      *name += Tok().text;
      path += Tok().text;
      Take();
      any = true;
      if (K() != kBrTokDot) break;
      Take();
      if (mode == 2 && K() == kBrTokStar) {
        *name += ".*";
        Take();
        m_p->IncludeFile(13, (path + "\\.").GetText());
        return true;
      }
    }
    if (any && mode != 0) m_p->IncludeFile(mode == 1 ? 25 : 9, (path + ".java").GetText());
    return any;
  }

 private:
  cBrParser* m_p;
  cBrToken m_last;
  int32_t m_lastEnd = 0;
  // The default argument the last parameter declarator read (start -1: none).
  sExtent m_lastDefault{-1, 0};
  long m_takes = 0;
  int m_depth = 0;
  bool m_tooDeep = false;
};

// Answers true even for text with errors; callers look at totalMessages.
bool cBrParser::Parse() {
  cBrParserRules rules(this);
  rules.ParseFile();
  return true;
}

void cBrParser::Report(int id, const char* argument) {
  // While a lookahead holds reports back the readers are not marked either, so a wrong guess
  // leaves no error on the declaration.
  if (reportsSuppressed == 0)
    for (cBrReader* r : readers) r->ErrorSeen();
  cBrTokenizer::Report(id, argument);
}

// The file's name chooses the language: ".java" in any letter case means Java; another name leaves
// the setting alone, as does a null file. Macros go into the dictionary's table, with the file's
// own list handed over beside it.
cBrFileParser::cBrFileParser(cBrDictionary* dict, cBrFileData* file, bool reportEnabled)
    : cBrParser(&dict->macros, reportEnabled, file ? &file->macros : nullptr), m_dict(dict), m_file(file) {
  m_global = new brparser::cGlobalScope(this, dict, file);
  if (file) {
    SetFileName(file->name.GetText());
    int n = file->name.GetLength();
    java = n >= 5 && strcasecmp(file->name.GetText() + n - 5, ".java") == 0;
  }
}

cBrFileParser::~cBrFileParser() { delete m_global; }

// Adds the kind and the name to the file's list, for instance "9 a\B.java" for "import a.B;". A
// preprocess-only run writes the kind two higher. Only with resolveIncludes does the dictionary
// hear of the included file.
void cBrFileParser::IncludeFile(int kind, const char* name) {
  if (!name || !*name) {
    Report(4033, name ? name : "");
    return;
  }
  if (!m_file) return;
  cStr entry;
  entry.FormatN(64, "%d ", preprocessOnly ? kind + 2 : kind);
  entry += name;
  m_file->includes.push_back(entry);
  if (resolveIncludes) m_dict->AddIncludedFile(kind, name, m_file);
}

namespace brparser {

// The scope of a signature's reading: the text of the first symbol, nothing recorded.
class cSignatureScope : public cBrScope {
 public:
  explicit cSignatureScope(const cStr& className) : m_class(className) {}
  void DefineSymbol(cBrTypeReader& tr, cBrDeclaratorReader& d) override {
    // The first named declarator gives the signature; what comes after it is ignored.
    if (found || d.nameStart < 0) return;
    found = true;
    text = tr.FullTypeText(d.destructor, d.conversion, d.Name(), m_class);
    if (!text.IsEmpty()) text.Append(' ');
    text += d.text;
  }
  void FinishDeclaration(cBrTypeReader&) override {}
  cBrType* DefineClass(const cStr&, int, int32_t) override { return nullptr; }
  cBrFileData* FileData() override { return nullptr; }
  cStr ClassName() const override { return m_class; }
  bool found = false;
  cStr text;

 private:
  cStr m_class;
};

class cSignatureParser : public cBrParser {
 public:
  cSignatureParser(cBrPPSymbolTable* macros, cSignatureScope* scope) : cBrParser(macros, false, nullptr), m_scope(scope) {}
  cBrScope* GlobalScope() override { return m_scope; }

 private:
  cSignatureScope* m_scope;
};

}  // namespace brparser

// Gives the text with its parameters' names taken out, so that two spellings of one function can
// be compared: "int f(int n)" gives "int f(int)". Text that cannot be read without a message comes
// back unchanged, and so matches only an equal text.
cStr BrSignatureText(const cStr& text, const cStr& className) {
  // The text is already preprocessed: it is read without macros.
  cBrPPSymbolTable macros(1);
  brparser::cSignatureScope scope(className);
  brparser::cSignatureParser parser(&macros, &scope);
  // Makes D4 drop the parameters' names, so it has to be set before Parse.
  parser.unnamedParameters = true;
  // A member's stored text has no ';', and L would report a declaration that ends without one.
  cBrTextLineSource source(text + ";");
  parser.SetSource(&source);
  parser.Parse();
  return scope.found && parser.totalMessages == 0 ? scope.text : text;
}

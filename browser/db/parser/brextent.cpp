// Re-reading one declaration for the source writers: where each part of it lies (see brextent.h).
#include "brextent.h"

namespace brextent {

// A variable (1) becomes 2 and a typedef (2) becomes 3; a prototype (3) and a definition with a
// body (4) both become 4.
int ModelKind(int declKind) {
  switch (declKind) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 3;
    default: return 4;
  }
}

sExtent OrAt(const sExtent& e, int32_t at) { return e.start >= 0 ? e : sExtent{at, 0}; }

// Collects one record for each named declarator of the first declaration. DefineSymbol runs while
// the declaration's end is still unknown, so the record's length stays 0 until FinishDeclaration
// fills it.
class cExtentScope : public cBrScope {
 public:
  cExtentScope(const cStr& className, std::vector<cBrExtentRecord>* out) : m_class(className), m_out(out) {}
  void DefineSymbol(cBrTypeReader& tr, cBrDeclaratorReader& d) override {
    if (finished || d.nameStart < 0) return;
    cBrExtentRecord r;
    r.storage = OrAt(tr.storagePos, tr.start);
    r.access = OrAt(tr.accessPos, tr.start);
    r.inlineKw = OrAt(tr.inlinePos, tr.start);
    r.name = d.namePos;
    r.pure = d.purePos;
    r.defaults = d.defaultPos;
    r.body = d.bodyPos;
    r.declaratorStart = d.namePos.start;
    r.declaration.start = tr.start;
    r.typeName = tr.typeName;
    r.declarator = d.text;
    r.className = m_class;
    cStr typeText = tr.FullTypeText(d.destructor, d.conversion, d.Name(), m_class);
    r.symbolText = typeText;
    r.nameOffset = d.nameStart;
    if (!typeText.IsEmpty()) {
      r.symbolText.Append(' ');
      // The type's text and one space now stand before the declarator, so the name moves by both:
      // for "int f(int a)" the offset goes from 0 to 3 + 1 = 4.
      r.nameOffset += typeText.GetLength() + 1;
    }
    r.symbolText += d.text;
    r.nameLength = d.nameLength;
    r.kind = ModelKind(d.kind);
    r.storageCode = d.pure ? 3 : tr.storage;
    r.inlineCode = tr.inlineCode;
    r.accessCode = tr.access;
    m_out->push_back(r);
  }
  void FinishDeclaration(cBrTypeReader& tr) override {
    // Only the first declaration counts: what follows a function's opening brace is not read.
    if (finished) return;
    finished = true;
    // The parser reads on after the first declaration, into an unread body for instance, and may
    // report there. The count is kept now so that those messages do not fail this reading.
    if (parser) messagesAtEnd = parser->totalMessages;
    for (cBrExtentRecord& r : *m_out)
      if (r.declaration.length == 0 && tr.end >= tr.start) r.declaration.length = tr.end - tr.start;
  }
  cBrType* DefineClass(const cStr&, int, int32_t) override { return nullptr; }
  cBrFileData* FileData() override { return nullptr; }
  cStr ClassName() const override { return m_class; }
  cBrParser* parser = nullptr;
  bool finished = false;
  int messagesAtEnd = 0;

 private:
  cStr m_class;
  std::vector<cBrExtentRecord>* m_out;
};

// The plain parser of one declaration: its scope records extents, nothing goes to the model.
class cDeclarationParser : public cBrParser {
 public:
  cDeclarationParser(cBrPPSymbolTable* macros, cExtentScope* scope) : cBrParser(macros, false, nullptr), m_scope(scope) {}
  cBrScope* GlobalScope() override { return m_scope; }
  // With bodies not skipped, the declarator's rule returns as soon as a body begins, so the
  // declaration is finished before the body's tokens are met.
  bool SkipsBodies() const override { return false; }

 private:
  cExtentScope* m_scope;
};

}  // namespace brextent

uint32_t BrReadDeclaration(cBrDictionary& dict, const cStr& text, const cStr& className,
                           std::vector<cBrExtentRecord>* records) {
  records->clear();
  brextent::cExtentScope scope(className, records);
  brextent::cDeclarationParser parser(&dict.macros, &scope);
  scope.parser = &parser;
  cBrTextLineSource source(text);
  parser.SetSource(&source);
  parser.Parse();
  int messages = scope.finished ? scope.messagesAtEnd : parser.totalMessages;
  // Text that holds no declaration leaves finished unset, so it answers the error even without a
  // message.
  return messages == 0 && scope.finished ? 0u : 0x80000008u;
}

void BrShiftExtents(cBrExtentRecord* r, int32_t delta) {
  // A start of -1 means the part is absent and has to stay -1; shifted, it would look present.
  for (sExtent* e : {&r->storage, &r->access, &r->inlineKw, &r->name, &r->pure, &r->value, &r->declaration, &r->body})
    if (e->start != -1) e->start += delta;
  for (sExtent& e : r->defaults)
    if (e.start != -1) e.start += delta;
  if (r->declaratorStart != -1) r->declaratorStart += delta;
}

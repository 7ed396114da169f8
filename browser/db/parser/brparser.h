// The browser's declaration parser: a tolerant recursive-descent reader of the declaration
// level of C, C++ and Java. Each construct is handed, while it is read, to a reader; the scopes
// commit what the readers collected to the browser model. Bodies, initialisers, enumerators and
// expressions are skipped by bracket matching.
#pragma once

#include <vector>

#include "brtoken.h"

class cBrDictionary;
class cBrFileData;
class cBrType;
class cBrParser;

// Every reader on the parser's stack hears of parse messages met while it is open.
class cBrReader {
 public:
  virtual ~cBrReader() = default;
  virtual void ErrorSeen() { error = true; }
  bool error = false;
};

class cBrTypeReader : public cBrReader {
 public:
  void AddSpecifier(const cBrToken& tok);
  void AddNameToken(const cBrToken& tok);
  // The specifier text and the type name; "int" stands in for a missing name unless the
  // declarator is a destructor, a conversion or a constructor of `className`.
  cStr FullTypeText(bool destructor, bool conversion, const cStr& declName, const cStr& className) const;

  int mode = 0;
  cStr specifiers;
  cStr typeName;
  int access = 0;
  int storage = 0;
  int inlineCode = 0;
  bool externFlag = false;
  bool hasType = false;
  bool typedefFlag = false;
  bool java = false;
  bool sized = false;
  int32_t start = -1;
  int32_t end = -1;
  // Where the first storage keyword, the access keywords (first to last) and `inline` stand.
  sExtent storagePos, accessPos, inlinePos;
};

class cBrDeclaratorReader : public cBrReader {
 public:
  void AddQualifier(const cBrToken& tok);
  void AddNamePart(const cBrToken& tok);
  void AddPointer(const cBrToken& tok);
  void AddModifier(const cBrToken& tok);
  void ParamsOpen();
  void ParameterDone(const cStr& typeText, const cStr& declText, bool conversion);
  void Ellipsis();
  void ParamsClose();
  void NotAParameterList();
  void AppendText(const cStr& s) { text += s; lastWasName = false; }
  cStr Name() const;

  int kind = 0;
  cStr qualifier;
  cStr text;
  int32_t nameStart = -1;
  int32_t nameLength = 0;
  int paramCount = 0;
  int32_t paramStart = -1;
  bool inParams = false;
  bool afterParams = false;
  bool lastWasName = false;
  bool destructor = false;
  bool conversion = false;
  bool pure = false;
  // bodyPos: where a definition's body begins (its brace, or the initialiser list's colon).
  sExtent namePos, paramsPos, purePos, bodyPos;
  // Per parameter of the first parameter list: its default argument from the end of the
  // parameter's declarator to the end of the value ("= 0" with the blanks before it); length 0
  // at the parameter's end when it has none.
  std::vector<sExtent> defaultPos;
  bool defaultsDone = false;  // the name's own parameter list has been read
};

// A scope records what the readers collected: the file level, or a class for its members.
class cBrScope {
 public:
  virtual ~cBrScope() = default;
  virtual void DefineSymbol(cBrTypeReader& type, cBrDeclaratorReader& decl) = 0;
  virtual void FinishDeclaration(cBrTypeReader& type) = 0;
  // The class for a class name (nested names come prefixed by their outer class); none when it
  // is not to be recorded.
  virtual cBrType* DefineClass(const cStr& name, int kind, int32_t declStart) = 0;
  virtual cBrFileData* FileData() = 0;
  // Whether a declarator named `name` would be this scope's constructor.
  virtual cStr ClassName() const { return cStr(); }
};

class cBrParser : public cBrTokenizer {
 public:
  cBrParser(cBrPPSymbolTable* macros, bool reportEnabled, cBrPPMacroList* fileMacros)
      : cBrTokenizer(macros, reportEnabled, fileMacros) {}
  bool Parse();
  void Report(int id, const char* argument) override;
  virtual cBrScope* GlobalScope() = 0;
  // Whether bodies are skipped; the re-reading of one declaration for editing stops at them.
  virtual bool SkipsBodies() const { return true; }

  std::vector<cBrReader*> readers;
  // The texts leave the parameters' names out (a function's signature: "int f(int)" for
  // "int f(int n)").
  bool unnamedParameters = false;

 protected:
  friend class cBrClassScope;
  friend class cBrParserRules;
};

// The parse of one project file into the dictionary.
class cBrFileParser : public cBrParser {
 public:
  cBrFileParser(cBrDictionary* dict, cBrFileData* file, bool reportEnabled);
  ~cBrFileParser() override;
  void IncludeFile(int kind, const char* name) override;
  cBrScope* GlobalScope() override { return m_global; }
  cBrDictionary* Dictionary() { return m_dict; }
  cBrFileData* File() { return m_file; }
  // Whether includes join the dictionary's file set and are parsed (the file set's parses).
  bool resolveIncludes = false;

 private:
  cBrDictionary* m_dict;
  cBrFileData* m_file;
  cBrScope* m_global;
};

// The signature of a member's declaration text (as a member of `className`): the text read again
// with its parameters' names left out, so that "int f(int n)" and "int f(int)" give the same one.
// A text that does not read as a declaration is its own signature.
cStr BrSignatureText(const cStr& text, const cStr& className);

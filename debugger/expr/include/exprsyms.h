// The syntax-independent entry of the expression compilers: the start and end of a compilation
// (the address kind of the current module, the predefined names) and the parse by the syntax the
// module's language selects.
#pragma once

#include <cstdint>

#include "dbg/addr.h"
#include "interpass.h"

namespace ExprSyms {
// Language of the current module (0 C, 1 Modula-2, 3 Pascal, 6 and 7 C++) and its address kind,
// as the module table gives them.
void SetCurrentModule(uint8_t language, uint8_t addrKind);
uint8_t CurrentLanguage();
void BeginParse();
// Parses by the module's language; false when the language has no expression syntax here.
bool ParseByLanguage(const char* text);
void EndParse();

// The near-data test: whether the memory model of the scope's module passes data pointers as
// offsets alone (models 0, 1, 2, 3, 7 and 8). The module of the module table whose code holds the
// scope address gives its model from its compile flags, else the symbol table's scope module.
bool NearData();

// The expression scope: the module and procedure whose code holds the address.
void SetScope(dbg::TargetAddrRec a);
uint16_t ScopeModule();
uint16_t ScopeProc();  // 2072 when none
// The general search (after the predefined names, which each syntax searches itself): the scope
// procedure's locals, the scope module's globals, those of the module of the call view's current
// entry, a module's name (class 6), a data symbol or procedure of the symbol file (the own symbols,
// statics included, of the module-table module holding the scope address, then the file's global
// symbols), a public symbol of the current symbol file (class 5, kind 46), a window-message name
// (a constant of kind 5), then every module in turn (the symbol table's, then the module
// table's) with the caption showing "Searching FILE..." before each but the last. FindGlobal
// leaves out the locals.
// With thisSym given and a local "this" in the scope procedure, the members of the current object
// come after the locals: a member of the record "this" points to is answered with *throughThis set
// and "this" in *thisSym; else the newest procedure of the call chain that is known and has no
// "this" of its own lends its locals.
bool Find(const char* name, ExprSymRec* out, ExprSymRec* thisSym = nullptr, bool* throughThis = nullptr);
// A data member of a record (or of the record a pointer points to) by name: class 4, the member's
// offset as location.
bool FindMember(const ExprTypeDesc& object, const char* name, ExprSymRec* out);
bool FindGlobal(const char* name, ExprSymRec* out);
// A global symbol, procedure or type name of one module (a module's name qualified by ".").
bool FindInModule(const char* name, uint16_t module, ExprSymRec* out);
// A local of a procedure (class 5 or 9) by name: the procedure's own locals, found by its module
// and number or by the symbol file's procedure at its start.
bool FindLocal(const char* name, const ExprSymRec& proc, ExprSymRec* out);
// The address of a variable (class 4): a static one's location; a stack variable's frame (its
// procedure's entry in the call list) plus its frame offset. False for register variables and for
// a stack variable whose procedure is not in the call chain.
bool VariableAddress(const ExprSymRec& var, dbg::TargetAddrRec* out);
// The language of a procedure's module (class 5): the module the symbol names, else the module of
// the module table whose code holds the procedure's start (a procedure of the symbol file); false
// when no module is known.
bool ProcLanguage(const ExprSymRec& proc, uint8_t* language);
}  // namespace ExprSyms

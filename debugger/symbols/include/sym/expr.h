// The debugger's expression interface: a text compiled once into a CompiledExprRec by the
// expression evaluator, evaluated as often as needed into a value record (ValueFmt::ValueRec,
// the result taken off the operand stack by its value class), tested for truth (breakpoint
// conditions), freed; and the selected expression syntax.
#pragma once

#include <cstdint>
#include <string>

#include "exprmachine.h"
#include "sym/valuefmt.h"

namespace Expr {
// Compiles text[0..high] (stopping at a NUL) with the selected syntax. An empty text gives ok and
// no record; an error gives ok false and no record, its message in LastError.
void Compile(int high, const char* text, bool* ok, CompiledExprRec** out);
// Runs the compiled expression in the current context into v; ok false when the run fails, and v
// is then untouched. A procedure-typed result becomes a procedure value (kind 30) in the record.
void Evaluate(CompiledExprRec* rec, bool* ok, ValueFmt::ValueRec* v);
// Evaluates and tells whether the result is true: a number other than 0, a real with any bit set,
// an address whose segment and offset are both not 0; false when the evaluation fails.
bool IsTrue(CompiledExprRec* rec);
// The truth of an evaluated value by its value class (what IsTrue tests).
bool Truth(const ValueFmt::ValueRec& v);
// Frees the record with its code, data and text and sets the pointer to none.
void Free(CompiledExprRec** rec);
// Compiles and evaluates a text once in the current context, as Evaluate Expression does: true
// with the value's text (ValueFmt::ResultText), or false with the compiler's or the run's error
// text; the evaluator's own marks (characters below 32) taken out.
bool EvaluateText(const std::string& text, std::string* shown);

// The syntax: 0 C and C++, 1 Modula-2, 3 Pascal.
void UseC();
void UseModula2();
void UsePascal();
uint8_t Syntax();
// The host's menu: command 401 C/C++, 402 Modula-2, 403 Pascal checked for the selected syntax.
using MenuCheck = void (*)(int command, bool checked);
void SetMenuCheck(MenuCheck check);
void CheckLanguageMenu();

// The text of the last failed compilation (the views show it).
const char* LastError();
}  // namespace Expr

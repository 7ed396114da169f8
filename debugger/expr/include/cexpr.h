// The C/C++ expression syntax: the scanner and the recursive-descent parser, the emit step with
// the operand type check, the predefined names, and the code generator that turns the node tree
// into stack-machine code. Errors end the compilation by an exception caught at the compile entry.
#pragma once

#include <cstdint>
#include <string>

#include "exprmachine.h"
#include "interpass.h"

namespace CExpr {

// The fixed messages of the compilers.
const char* Message(int n);
// The text of the last reported error: the expression with character 30 at the error index, cut
// to 21 characters, then " : " and the message (messages 23 and 24 alone).
const std::string& ShownText();
[[noreturn]] void ReportError(int code, int index);
[[noreturn]] void Fail(int code);
// The expression text the error texts quote (set by every syntax's parse).
void SetSource(const char* text);

void BeginParse();
void EndParse();
// Parses the text into the node store; false when an error was reported (it unwinds first).
bool Parse(const char* text);
// Generates the code of the node tree; the record is null when the tree makes no code.
void GenerateCode(bool* ok, CompiledExprRec** out);

// Size in bytes of a value of the type; 0 when it has none.
uint16_t SizeOf(const ExprTypeDesc& t);
// Finds a predefined name (registers, "NULL"); false when it is none.
bool FindPredefined(const char* name, ExprSymRec* out);

}  // namespace CExpr

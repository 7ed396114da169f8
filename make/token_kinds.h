// The kinds of tokens the makefile lexer delivers, numbered as the makefile reader expects them.
#pragma once

namespace tinker {

// The position in this list is the token's number, counted from 0: Bang is 7 and Equ is 69.
// Inserting or moving a name renumbers the ones after it, so the order must stay as it is. The
// enum and the name table both expand this one list, which keeps numbers and names in step.
#define TINKER_TOKENS(X)                                                                              \
  X(Invalid) X(EndOfFile) X(NewLine) X(Comment) X(MacroName) X(Include2) X(Error2) X(Bang)            \
  X(Include1) X(Else) X(EndIf) X(If) X(ElIf) X(ElseIf) X(Else_If) X(IfDef) X(IfNDef) X(Else_IfDef)    \
  X(Else_IfNDef) X(ElseIfDef) X(ElseIfNDef) X(ElIfDef) X(ElIfNDef) X(UnDef) X(Error) X(Message)       \
  X(CmdSwitches) X(FC_NotSpace) X(FC_Space) X(BangDud) X(Ignore) X(Precious) X(Silent) X(Suffixes)    \
  X(LongCmdLine) X(Rule) X(Targ0) X(Targ1) X(Targ2) X(Targ3) X(Command) X(BlankLine) X(Lbrace)        \
  X(CommentText) X(M_Spc1) X(M_Spc2) X(M_Spc3) X(M_Spc4) X(M_Spc5) X(M_Spc6) X(Msym) X(Mmod) X(Msub)  \
  X(Mrpar) X(Mchr2) X(Mschr) X(Mequ) X(Continue) X(Mdlr) X(Mmac2) X(Mmac1) X(Mbsl) X(Mbsl3) X(Mchr)   \
  X(WhiteSpace) X(Mbsl2) X(Mdot) X(Mstr) X(Mexclm) X(Equ) X(Neq) X(And) X(Or) X(Lsh) X(Rsh) X(Leq)    \
  X(Geq) X(Lt) X(Gt) X(Add) X(Sub) X(Mul) X(Div) X(Not) X(AndB) X(OrB) X(XorB) X(Comp) X(Lpar)        \
  X(Rpar) X(Onum) X(Inum) X(Hnum) X(StrBeg) X(Lbkt) X(White) X(Defined) X(Exist) X(Text) X(Ctxt)      \
  X(Rbkt) X(Literal) X(StrEnd) X(Semi) X(Dot) X(Arg) X(Spath) X(Rbrace1) X(Rbrace2) X(ExtChar)        \
  X(Colon) X(InStart) X(Dlr) X(CmdWhite) X(CmdTxt) X(InStop) X(InTxt) X(TargA) X(TargB) X(TargC)      \
  X(Colon2) X(Dep) X(Dep2)

// No enumerator has an explicit value, so TokenKindCount, placed last, equals the number of names,
// 123, and serves as the upper bound in TokenKindName.
enum TokenKind : int {
// The trailing comma lets TokenKindCount follow the expanded list directly.
#define TINKER_TOKEN_ENUM(name) name,
  TINKER_TOKENS(TINKER_TOKEN_ENUM)
#undef TINKER_TOKEN_ENUM
  TokenKindCount
};

// The kind's name as the table spells it; "?" outside the table.
const char* TokenKindName(int kind);

}  // namespace tinker

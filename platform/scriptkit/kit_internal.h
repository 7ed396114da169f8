// Inside the scripting kit: extension sets, the compiled tree, images, threads and values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/scriptkit.h"

namespace kit {

// ---- case-insensitive names
std::string Upper(const std::string& s);
bool SameName(const std::string& a, const std::string& b);

// ---- extension sets
struct ExtParam {
  uint16_t type = 0;  // with ebTYPE_BYREF
  std::string typeName;
};

struct ExtRoutine {
  std::string name;
  uint16_t id = 0;
  uint32_t flags = 0;
  uint16_t required = 0;
  std::vector<ExtParam> params;
  bool hasResult = false;
  ExtParam result;
  bool isProperty = false;
  bool isEntry = false;
};

struct ExtClass {
  std::string name;
  uint16_t objectId = 0;
  std::string description;
  std::vector<ExtRoutine> members;
  const ExtRoutine* FindMember(const std::string& name) const;
};

struct StructMember {
  std::string name;
  uint16_t type = 0;
  std::string typeText;
  uint16_t offset = 0;
  uint16_t size = 0;  // 2 or 4
  bool isString = false;
};

struct ExtStruct {
  std::string name;
  std::vector<StructMember> members;
  uint32_t size = 0;
  void Layout();
  const StructMember* FindMember(const std::string& name) const;
};

struct ExtConst {
  std::string name;
  uint16_t type = 0;
  int32_t value = 0;
  std::string text;
};

// One prototype table's content (also a registered set's).
struct ProtoContent {
  std::vector<ExtRoutine> routines;  // commands, functions, entries
  std::vector<ExtConst> consts;
  std::vector<ExtClass> classes;
  std::vector<ExtStruct> structs;
  void Merge(const ProtoContent& later);
};

struct ExtSet {
  std::string name;
  ebEXTCALLBACK callback = nullptr;
  ProtoContent content;
};

// Serialises a prototype table into a block and reads one back (false for a damaged block).
std::vector<uint8_t> WriteProtoBlock(const ProtoContent& content);
bool ReadProtoBlock(const uint8_t* data, size_t size, ProtoContent& out);

// What a compile or a run sees of an instance's sets, in registration order.
struct Lookup {
  std::vector<std::shared_ptr<ExtSet>> sets;
  const ExtRoutine* FindRoutine(const std::string& name, std::shared_ptr<ExtSet>* set = nullptr) const;
  const ExtConst* FindConst(const std::string& name) const;
  const ExtClass* FindClass(const std::string& name, std::shared_ptr<ExtSet>* set = nullptr) const;
  const ExtStruct* FindStruct(const std::string& name) const;
};

// ---- the compiled tree
enum class Op : uint8_t {
  // expressions
  IntLit = 1,   // i = value
  StrLit,       // u = string index
  Local,        // u = slot
  Global,       // u = slot
  Field,        // kids {base}, u = name index (structure field or object property)
  Unary,        // i = operator, kids {a}
  Binary,       // i = operator, kids {a, b}
  CallProc,     // u = procedure index, kids = arguments
  CallExt,      // u = reference index (extension routine name), kids = arguments
  CallMember,   // u = member name index, kids {object, arguments...}
  NewObject,    // u = reference index (class name)
  MsgBoxFn,     // kids {text [, buttons [, title]]}
  Nothing,      // the null object
  Missing,      // an argument left out
  // statements
  Block = 40,   // kids = statements
  Assign,       // i = 1 for Set; kids {target, value}
  CallStmt,     // kids {call expression}
  If,           // kids {cond, then, cond, then, ..., [else]}; i = 1 when the last kid is an else block
  While,        // kids {cond, body}
  For,          // kids {variable, from, to, step, body}
  Exit,         // i = 1 sub/function, 2 for, 3 loop
  SendKeys,     // kids {text [, wait]}
  DimNew,       // kids {variable}, u = reference index (class name)
};

enum BinOp : int32_t {
  kAdd = 1, kSub, kMul, kDiv, kIntDiv, kMod, kConcat, kEq, kNe, kLt, kGt, kLe, kGe, kAnd, kOr, kXor
};
enum UnOp : int32_t { kNeg = 1, kNot, kValueOf };  // kValueOf: a parenthesised variable, passed by value

struct Node {
  Op op = Op::IntLit;
  uint16_t line = 0;
  int32_t i = 0;
  uint32_t u = 0;
  std::vector<Node> kids;
};

// Declared types of variables and parameters.
enum VarType : uint8_t { kVariant = 0, kInteger = 2, kLong = 3, kString = 8, kBoolean = 11, kObject = 9, kStruct = 15 };

struct VarDecl {
  uint8_t type = kVariant;
  uint32_t typeRef = 0;  // string index of the class or structure name (kObject with a class, kStruct)
  bool hasTypeRef = false;
};

struct ParamDecl {
  VarDecl decl;
  bool byVal = false;
};

struct Proc {
  uint32_t name = 0;  // string index
  bool isFunction = false;
  VarDecl result;
  std::vector<ParamDecl> params;  // the first locals
  std::vector<VarDecl> locals;     // parameters first, then the rest; the result of a function last
  uint16_t line = 0;
  Node body;
};

struct Program {
  std::vector<std::string> strings;
  std::vector<uint32_t> refs;  // string indexes of the extension names used (routines, classes)
  std::vector<VarDecl> globals;
  std::vector<Proc> procs;
};

// Image blocks <-> program. WriteImage is deterministic; ReadImage validates everything and answers
// false for any damage.
void WriteImage(const Program& p, std::vector<uint8_t> blocks[3]);
bool ReadImage(const uint8_t* const blocks[3], const uint32_t sizes[3], Program& out);
bool ReadImageRecord(const ebSCRIPTIMAGE* image, Program& out);

// Compiles `source`; errors go to `report` (message, line). Answers true on success.
struct CompileError {
  std::string message;
  int line = 0;
};
bool CompileSource(const char* source, const Lookup& lookup, Program& out, std::vector<CompileError>& errors);

}  // namespace kit

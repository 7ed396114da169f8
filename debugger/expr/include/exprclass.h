// The program's own types as the expression compilers see them: type records of the current symbol
// file (structures, unions, classes, arrays, pointers, member pointers, procedures and methods) and
// the class member search over the class information of the symbol file (data members at their
// offsets, static members, methods with their virtual-table places, nested types, members of base
// classes, names qualified by a class, members scoped by a class type name).
#pragma once

#include <cstdint>
#include <string>

#include "interpass.h"
#include "sym/typeinfo.h"

namespace ExprClass {

// byKind of a descriptor whose index is the position of a type record of the current symbol file
// (kind 1: the type itself; kind 36: the pointer's target type).
constexpr uint8_t kFromSymbolFile = 2;

// A type of the symbol reader as an evaluator descriptor. Pointers become kind 36 (near, far or
// based by their size in the program's address kind), procedures and methods kind 2 (index the
// calling convention, targetKind the return kind), bit fields kind 43; other records stay kind 1.
ExprTypeDesc FromTypeRef(const TypeInfo::TypeRef& r);
// The same for a CodeView type index of the current symbol file.
ExprTypeDesc FromTypeIndex(uint16_t index);
// The descriptor of the type record at a position of the current symbol file.
ExprTypeDesc FromRecord(uint32_t pos);

// What a descriptor of kind 1 names.
struct Shape {
  uint8_t kind = 0;       // 37 structure, 38 union, 65 class, 39 array, 64 member pointer, 26 set;
                          // 0 unknown
  uint32_t size = 0;
  ExprTypeDesc element;   // arrays: the element type; member pointers: the member's type; sets: the
                          // element type with the set's bounds
  uint32_t elemSize = 0;
  uint32_t fieldList = 0;  // records: their field list; member pointers: their class's
};
bool ShapeOf(const ExprTypeDesc& t, Shape* out);
bool IsRecord(const ExprTypeDesc& t);  // a structure, union or class
// A set of the program (more than one word: its words on the stack, the lowest elements on top).
bool IsSet(const ExprTypeDesc& t, Shape* out = nullptr);
bool IsClass(const ExprTypeDesc& t);
bool IsArray(const ExprTypeDesc& t);
bool IsMemberPointer(const ExprTypeDesc& t);  // kind 64 or a record naming one
// The same record (both by type index of the same kind).
bool SameType(const ExprTypeDesc& a, const ExprTypeDesc& b);
// The target of a pointer (kind 36): a kind it was built from or a type of the program.
bool PointerTarget(const ExprTypeDesc& p, ExprTypeDesc* out);
uint32_t SizeOf(const ExprTypeDesc& t);  // of kind 1; 0 when unknown

// A member of a record (or of the record a pointer points to) by name, the name perhaps qualified
// by the class or one of its base classes, plain or virtual ("Base::m"): class 4 data members at
// their offset in the object (flag 2 and their address for static members), class 5 methods with
// their code address and, for virtual ones, isVirtual with virtualInfo {table pointer offset in the
// object, entry offset in the table, 0}. A data member of a virtual base (direct or indirect) has
// isVirtual 2, virtualInfo {the object's virtual-base table pointer's offset in the object, the
// base's entry offset in that table (entries of the address size), 0} and its offset in the base's
// part as location.
bool FindMember(const ExprTypeDesc& object, const char* name, ExprSymRec* out);

// A member of the class or structure that a type name names (class 7 or 8, as a search found it),
// by its name as written after the type name's "::": the class member search inside the type name
// (members of base classes and nested types included). A structure's or union's type name scopes
// no member (37 "Illegal Scoping"); nor does a class's, outside a method of its object, reach a
// data member that lives in an object (37 too: there is no object to find it in) or a virtual
// method without code of its own (36 "Inline function", as for other methods without code).
bool FindInTypeName(const ExprSymRec& typeName, const char* name, bool throughThis, ExprSymRec* out);

// The value of an enumeration's constant by name (the enumeration type of the program's symbol
// information: kind 32 holding its field list, or a type record of one); -1 when the type is no
// enumeration or has no such constant.
int32_t LookupEnumConst(const ExprTypeDesc& enumType, const char* name);

// For a member pointer (kind 1 naming one) whose class has virtual bases: the place of the
// class's virtual-base table pointer in the object and the offset of its first virtual base's
// entry in that table (entries of the address size). False for a class without virtual bases.
bool MemberPointerVirtualBase(const ExprTypeDesc& memberPointer, uint32_t* tableAt, uint32_t* entry);

}  // namespace ExprClass

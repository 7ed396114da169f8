// Type kinds (TypeKind codes 2 to 71): their names in the current module's source language, the
// kind of a basic type name, their value classes and number display, the size of a value of a kind,
// and the short type descriptor `TypeRef` that carries a kind with its bounds, pointer form or the
// position of its type record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace TypeInfo {

// The short type descriptor: a plain value, copied whole. Which of the kind-dependent fields
// mean something depends on the kind:
//   3-10, 17-19 ordinals: low, high (the value range);
//   36 pointer: targetKind, ptrWide (0 a 16-bit near offset, 1 a 32-bit offset or a far pointer),
//      segment (the selector that completes a near pointer);
//   43 bit field: bitLength, bitPos;
//   32 enumeration: low (of the underlying integer type), size (1), fieldListPos, reserved (0);
//   1 record not yet read, 2 procedure type: recordPos.
struct TypeRef {
  uint32_t namePos = 0;  // position of the type's name (enumerations), else 0
  uint8_t kind = 0;
  int64_t low = 0;
  uint64_t high = 0;
  uint8_t targetKind = 0;
  uint8_t ptrWide = 0;
  uint16_t segment = 0;
  uint16_t bitLength = 0;
  uint16_t bitPos = 0;
  uint16_t size = 0;
  uint32_t fieldListPos = 0;
  uint16_t reserved = 0;
  uint32_t recordPos = 0;
};

// The name of a kind in the current module's language, into a bounded buffer (always terminated).
void NameOfKind(int kind, int high, char* out);
// The kind whose name in the current module's language is the given name (kinds 3 to 35; in C
// "enum" gives 1 and "short" 6); 1 when none.
int KindOfName(int high, const char* name);
int ValueClassOf(int kind);
// Size in bytes of a value the descriptor describes; 0 for what has no size. Kinds 1 and 2 read
// their type record from the current symbol file.
unsigned SizeOf(const TypeRef& t);
// Fills low and high from the kind (ordinals and booleans; other kinds are left unchanged).
void SetBounds(TypeRef& t);
// The value class of a kind and its default number display (0 bits, 1 character, 2 hexadecimal,
// 4 signed decimal, 5 unsigned decimal, 6 real) in the current module's language; a language
// code above 7 leaves display unchanged.
void Classify(int kind, uint8_t* valueClass, uint8_t* display);
// Classify for a descriptor; a pointer in C, C++ or Pascal shows as characters when it points to
// kind 3 or 4, else as signed decimal.
void ClassifyRef(const TypeRef& t, uint8_t* valueClass, uint8_t* display);
// The label of the n-th element (from 1) of an array along its index type: the index value
// n - 1 + low written in the display of the index kind in the current module's language (kinds 7
// and 8 count n - 1 in 16 bits), an enumeration's constant name, a boolean name from n - 1, else
// "(unknown type)"; at most capacity characters.
void FormatScalar(uint32_t n, const TypeRef& index, size_t capacity, std::string* out);
}  // namespace TypeInfo

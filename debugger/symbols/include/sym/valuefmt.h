// Values of data nodes moved between the debugged program and the debugger: a node's value read
// from memory or from its register (bit fields, every pointer form, set summaries and elements),
// a changed value stored back, and the registers of the current thread by CodeView register code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dbg/addr.h"
#include "sym/symread.h"

namespace ValueFmt {

// The value of one node, with its value class (which of the value fields mean something, see
// TypeInfo::ValueClassOf), its number display and where it lives.
struct ValueRec {
  uint8_t display = 0;
  uint8_t valueClass = 0;
  // classes 0-2: the bounds and the value (a byte or a 16-bit word widened with zero, or 32
  // bits; a bit field: low 0, high 2^length - 1); classes 6 and 15 use value's low 16 bits
  uint32_t low = 0, high = 0, value = 0;
  // classes 3, 4, 5: 6, 8 or 10 bytes; 16, 17, 18: the real part then the imaginary part
  uint8_t bytes[20] = {};
  // class 6: the type's first two bound words, the module of the enumeration (0 the current one)
  // and its field list (0 a boolean)
  uint16_t bound1 = 0, bound2 = 0, module = 0;
  uint32_t fieldListPos = 0;
  // classes 7-11, 13, 14, 31, 34, 35 and 32: the address pointed to or the node's own address;
  // class 19 (a string): the address of its characters, their number in count
  dbg::TargetAddrRec target;
  uint16_t firstLine = 0, lastLine = 0;  // class 12
  uint8_t elemClass = 0, elemDisplay = 0;  // class 22, with the element count
  uint16_t count = 0;
  bool empty = false, undefined = false;  // class 23
  bool member = false;                    // class 24
  uint16_t pmForm = 0, pmModel = 0, pmExtra1 = 0, pmExtra2 = 0;  // class 32
  uint8_t invalid = 0;  // 0, or the access check's code (nothing was read)
  dbg::TargetAddrRec where;
};

// A register's value: size 0 when the register has none, else 1, 2 or 4 bytes.
struct RegValueRec {
  uint16_t size = 0;
  uint32_t value = 0;
};

// Character pointers shown as strings (the data views' command toggles it).
extern bool CharPtrsAsStrings;

// A register of the current thread by CodeView code (1-8 the byte registers AL..BH, 9-16 the
// word registers, 17-24 EAX..EDI, 25-30 the segment registers, 31 IP, 32 FLAGS, 33 EIP).
void ReadRegisterValue(uint16_t code, RegValueRec* out);
// Merges the value into a writable register (its byte, its low word or all of it), records the
// merged register in the session's register table and sends the thread's registers to the target.
void WriteRegisterValue(uint16_t code, const RegValueRec& r);
// The address a register variable stands at: segment 0 and the register code as offset.
dbg::TargetAddrRec RegisterPseudoAddr(uint16_t code);

// The value of a node; n is the node's place on its level (a set element's number, from 1).
void GetNodeValue(const SymRead::DataNodeRec& node, uint16_t n, ValueRec* v);
// Writes a value back into the node's memory or register; nothing when the value is invalid.
void StoreNodeValue(const SymRead::DataNodeRec& node, uint16_t n, const ValueRec& v);

// Reads a pointer of the type's form stored at location.
void ReadPointer(const TypeInfo::TypeRef& type, dbg::TargetAddrRec location, dbg::TargetAddrRec* target);
void ReadPointer(const SymRead::TypeDescRec& type, dbg::TargetAddrRec location, dbg::TargetAddrRec* target);
// A set of `size` bytes at where whose elements run from low to high: true when it is empty;
// *undefined when the word holding element high has a bit above it.
bool SetSummary(dbg::TargetAddrRec where, uint32_t size, int64_t low, uint64_t high, bool* undefined);

// ---- Value text ----

// The one-line text of a value by its class and display: numbers through the kernel's number
// texts (hexadecimal with the "h" marker), reals as the number texts write them, pointers as
// addresses or, for C and Pascal character pointers shown as characters, as a quote of at most
// 13 characters; names of booleans and enumerations, procedure names, line ranges and the fixed
// texts ("invalid address", "unknown value", ...). At most capacity characters, but a 64-bit
// integer is always whole.
void FormatValue(const ValueRec& v, size_t capacity, std::string* out);
// The text of an evaluated expression's value, as Evaluate Expression shows it: an array (class
// 22) the address it starts at; a pointer, a procedure value, a function, a record or an object
// (classes 7 to 9, 11, 21, 33) the address it holds or stands at; every other value its value
// text (FormatValue), without leading blanks.
void ResultText(const ValueRec& v, size_t capacity, std::string* out);
// The characters at a target address between double quotes: at most min(limit, 13) of them,
// ".." in place of the closing quote when the limit is above 13 and more follow; "NULL" for the
// zero address, "invalid address" when the first byte cannot be read.
void StringText(dbg::TargetAddrRec a, uint16_t limit, std::string* out);
// The real and the imaginary part of a complex value (classes 16 to 18): "re,im".
void ComplexText(const ValueRec& v, std::string* out);
// The module file name and printable procedure name of the procedure that starts exactly at the
// address; both empty otherwise.
void ProcNameAt(dbg::TargetAddrRec a, std::string* module, std::string* proc);
// The name of a boolean or enumeration value (class 6).
void OrdinalText(const ValueRec& v, std::string* out);
// A NUL-terminated string of the target: the characters up to the NUL, the first byte the target
// refuses, or kMaxTargetString characters, whichever comes first.
constexpr size_t kMaxTargetString = 65536;
size_t ReadTargetString(dbg::TargetAddrRec a, std::string* out);

// ---- Type texts ----

// The type description of a node in the current module's language: kind names ("int",
// "8-bit boolean"), pointers and references with their target ("char *", "struct D *"), records
// by their kind and name ("struct D"), arrays with their dimensions ("int [10]"), enumerations
// with their name ("enum Shade"), bit fields with their length ("bitfield:3").
void TypeText(const SymRead::DataNodeRec& node, std::string* out);
// The description of an array type record: its dimensions and element type.
void ArrayTypeText(const SymRead::TypeDescRec& array, std::string* out);

}  // namespace ValueFmt

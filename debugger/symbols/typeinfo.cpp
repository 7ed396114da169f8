// Type kinds of the debugger's symbol side: the name of each kind in the source languages of the
// modules, the reverse lookup from a name to a kind, and each kind's value class.
#include "sym/typeinfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "sym/modtable.h"
#include "sym/symread.h"

namespace TypeInfo {
namespace {

// Translates type kind numbers into names, value classes, display codes, sizes and bounds. One
// table gives each kind its name per language and its value class. The current module, asked of
// ModTable at each call, selects the language, so names, name lookups and display codes can change
// when another module becomes current; with no module the C column applies. Sizes and bounds
// depend on the type reference alone, and for kinds 1 and 2 the size comes from the type's record
// in the symbol file. ClassifyRef refines what Classify answers for pointers.
struct TiRow {
  int kind;
  const char* names[6];  // C, Modula-2, assembler, Pascal, FORTRAN, BASIC
  int valueClass;
};
// Each kind from 2 to 71 has one row; 0 and 1 have none. A null name means that the language has
// no word for the kind, so readers of a name must check it. Names may repeat within a column: in
// C, kinds 7 and 25 are both "unsigned long", and a lookup by name then depends on the order of
// the kinds.
const TiRow kTiRows[] = {
    {2, {"Function", "MODULE", "PROC", "PROCEDURE", "PROCEDURE", "FUNCTION"}, 11},
    {3, {"unsigned char", "CHAR", "DB", "BYTE", "CHARACTER*1", "UNSIGNED CHAR"}, 0},
    {4, {"char", "SHORTINT", "DB", "CHAR", "INTEGER*1", "CHAR"}, 0},
    {5, {"unsigned int", "CARDINAL", "DW", "WORD", "CHARACTER*2", "UNSIGNED INTEGER"}, 1},
    {6, {"int", "INTEGER", "DW", "INTEGER", "INTEGER*2", "INTEGER"}, 1},
    {7, {"unsigned long", "LONGCARD", "DD", "DOUBLEWORD", "CHARACTER*4", "UNSIGNED LONG"}, 2},
    {8, {"long", "LONGINT", "DD", "LONGINT", "INTEGER*4", "LONG INTEGER"}, 2},
    {9, {"unsigned long long", "LONGINT", "DQ", "LONGINT", "INTEGER*4", "LONG INTEGER"}, 4},
    {10, {"long long", "LONGINT", "DQ", "LONGINT", "INTEGER*4", "LONG INTEGER"}, 4},
    {11, {"float", "REAL", "SHORT REAL", "SINGLE", "REAL*4", "SINGLE"}, 2},
    {12, {"double", "LONGREAL", "LONG REAL", "DOUBLE", "REAL*8", "DOUBLE"}, 4},
    {13, {"long double", "EXTENDED REAL", "EXTENDED REAL", "EXTENDED", "REAL*10", "EXTENDED REAL"}, 5},
    {14, {"64-bit complex", "COMPLEX8", "COMPLEX8", "COMPLEX8", "COMPLEX*8", "COMPLEX8"}, 16},
    {15, {"128-bit complex", "COMPLEX16", "COMPLEX16", "COMPLEX16", "COMPLEX*16", "COMPLEX16"}, 17},
    {16, {"160-bit complex", "COMPLEX20", "COMPLEX20", "COMPLEX20", "COMPLEX*20", "COMPLEX20"}, 18},
    {17, {"8-bit boolean", "BOOLEAN", "DB", "BOOLEAN", "LOGICAL*1", "BOOLEAN1"}, 6},
    {18, {"16-bit boolean", "BOOLEAN2", "DW", "BOOLEAN2", "LOGICAL*2", "BOOLEAN2"}, 6},
    {19, {"32-bit boolean", "BOOLEAN4", "DD", "BOOLEAN4", "LOGICAL*4", "BOOLEAN4"}, 6},
    {20, {"8-bit ascii", "ASCII1", "DB", "SHORTINT", "ASCII*1", "ASCII1"}, 0},
    {21, {"16-bit ascii", "ASCII2", "DW", "ASCII2", "ASCII*2", "ASCII2"}, 0},
    {22, {"32-bit ascii", "ASCII4", "DD", "ASCII4", "ASCII*4", "ASCII4"}, 0},
    {23, {"unsigned byte", "BYTE", "DB", "BYTE", "BYTE", "BYTE"}, 0},
    {24, {"unsigned word", "WORD", "DW", "WORD", "WORD", "WORD"}, 1},
    {25, {"unsigned long", "LONGWORD", "DD", "DOUBLEWORD", "LONGWORD", "LONGWORD"}, 2},
    {26, {"bitset", "BITSET", "BITSET", "BITSET", "BITSET", "BITSET"}, 1},
    {27, {"basic string", "STRING", "STRING", "STRING", "STRING", "STRING"}, 19},
    {28, {"(unknown type)", "(unknown type)", "(unknown type)", "(unknown type)", "(unknown type)", "(unknown type)"}, 20},
    {29, {"ADDRESS", "ADDRESS", "ADDRESS", "ADS", "ADS", "ADDRESS"}, 7},
    {30, {"proc", "PROC", "PROC", "PROCEDURE", "PROCEDURE", "PROC"}, 9},
    {31, {"PROCESS", "PROCESS", "PROCESS", "PROCESS", "PROCESS", "PROCESS"}, 10},
    {32, {"enum", "enumeration", "enumeration", "enumeration", "enumeration", "ENUMERATION"}, 6},
    {33, {"short", nullptr, nullptr, nullptr, nullptr, nullptr}, 20},
    {34, {"hidden", "HIDDEN", "HIDDEN", "HIDDEN", "HIDDEN", "HIDDEN"}, 2},
    {35, {"currency", "CURRENCY", "CURRENCY", "CURRENCY", "CURRENCY", "CURRENCY"}, 20},
    {36, {"*", "POINTER", "PTR", "POINTER", "POINTER", "POINTER"}, 8},
    {37, {"struct", "RECORD", "STRUC", "RECORD", "RECORD", "RECORD"}, 21},
    {38, {"union", "UNION", "UNION", "UNION", "UNION", "UNION"}, 21},
    {39, {nullptr, "ARRAY", "ARRAY", "ARRAY", nullptr, "ARRAY"}, 22},
    {40, {"dynamic", "dynamic ARRAY", "DYNAMIC ARRAY", "DYNAMIC ARRAY", "dynamic ARRAY", "DYNAMIC ARRAY"}, 22},
    {41, {"array", "ARRAY", "ARRAY", "ARRAY", "ARRAY", "DIM"}, 22},
    {42, {"set", "SET", "SET", "SET", "SET", "SET"}, 23},
    {43, {"bitfield", "BITFIELD", "BITFIELD", "BITFIELD", "BITFIELD", "BITFIELD"}, 2},
    {44, {"hidden", "HIDDEN", "HIDDEN", "HIDDEN", "HIDDEN", "HIDDEN"}, 2},
    {45, {"Nested block", "Nested block", "Nested block", "Nested block", "Nested block", "Nested block"}, 12},
    {46, {"external public", "external public", "external public", "external public", "external public", "external public"}, 13},
    {47, {"external absolute", "external absolute", "external absolute", "external absolute", "external absolute", "external absolute"}, 14},
    {48, {"_segment", "SEGMENT", "SEG", "SEGMENT", "SEGMENT", "SEGMENT"}, 15},
    {49, {"4-bytes BCD", "BCD4", "DD", "BCD4", "BCD4", "BCD4"}, 26},
    {50, {"8-bytes BCD", "BCD8", "DQ", "BCD8", "BCD8", "BCD8"}, 27},
    {51, {"10-bytes BCD", "BCD10", "DT", "BCD10", "BCD10", "BCD10"}, 28},
    {52, {"Cobol BCD", "BCDCOBOL", "DT", "BCDCOBOL", "BCDCOBOL", "BCDCOBOL"}, 29},
    {53, {"unsigned quad int", "QUADCARD", "DQ", "QUADCARD", "QUADCARD", "UNSIGNED QUAD"}, 4},
    {54, {"quad int", "QUADINTEGER", "DQ", "QUADINTEGER", "QUADINTEGER", "TBYTE"}, 4},
    {55, {"ten bytes", "TBYTE", "DT", "TBYTE", "ten bytes", "QUAD"}, 5},
    {56, {"6-bytes real", "REAL6", "DF", "REAL", "6-bytes REAL", "6-bytes REAL"}, 3},
    {57, {"6-bytes 386-ptr", "6-bytes 386-PTR", "DP", "PWORD", "6-bytes 386-PTR", "6-bytes 386-PTR"}, 3},
    {58, {"Text File", "Text FILE", "Text FILE", "Text FILE", "Text FILE", "Text FILE"}, 31},
    {59, {"Binary File", "Binary FILE", "Binary FILE", "Binary FILE", "Binary FILE", "Binary FILE"}, 31},
    {60, {"very large array", "VERY LARGE ARRAY", "VERY LARGE ARRAY", "VERY LARGE ARRAY", "VERY LARGE ARRAY", "VERY LARGE ARRAY"}, 22},
    {61, {"very large struct", "VERY LARGE RECORD", "VERY LARGE STRUC", "VERY LARGE RECORD", "VERY LARGE RECORD", "VERY LARGE RECORD"}, 21},
    {62, {"array desc", "ARRAY DESC", "ARRAY DESC", "ARRAY DESC", "ARRAY DESC", "ARRAY DESC"}, 8},
    {63, {"Windows handle", "Windows HANDLE", "Windows HANDLE", "Windows HANDLE", "Windows HANDLE", "Windows HANDLE"}, 1},
    {64, {"class::*", "MEMBER POINTER", "MEMBER POINTER", "MEMBER POINTER", nullptr, "MEMBER POINTER"}, 32},
    {65, {"class", "CLASS", "CLASS", "OBJECT", nullptr, "CLASS"}, 33},
    {66, {"Inherited Members", "Inherited Members", "Inherited Members", "Inherited Members", nullptr, "Inherited Members"}, 33},
    {67, {"&", "REFERENCE", "REFERENCE", "REFERENCE", nullptr, "REFERENCE"}, 34},
    {68, {"method", "SPECIAL FUNC", "METHOD", "METHOD", nullptr, "SPECIAL FUNC"}, 35},
    {69, {"parent class", "Parent Class", "Parent Class", "Parent Class", nullptr, "Parent Class"}, 36},
    {70, {"const", "CONST", "EQU", "CONST", "CONST", "CONST"}, 24},
    {71, {"void", nullptr, "-", nullptr, nullptr, nullptr}, 38},
};

// Answers null for a kind without a row, such as 0, 1 or 72; the callers test for it.
const TiRow* TiFind(int kind) {
  for (const auto& r : kTiRows)
    if (r.kind == kind) return &r;
  return nullptr;
}

// The language column of the current module: C and both C++ kinds share the C column.
int TiColumn(uint8_t language) {
  switch (language) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 5: return 5;
    // Also takes any value not listed, so the column is always a valid index into the six names.
    default: return 0;
  }
}

const ModTable::SymModuleRec* TiModule() {
  // Module number 0 stands for no current module and is not looked up.
  uint16_t m = ModTable::CurrentModule();
  return m ? ModTable::Get(m) : nullptr;
}
uint8_t TiLanguage() {
  const ModTable::SymModuleRec* rec = TiModule();
  return rec ? rec->language : 0;
}

// Answers a constant string, or null when the kind has no row or no name in the language.
const char* TiName(int kind) {
  const ModTable::SymModuleRec* rec = TiModule();
  uint8_t language = rec ? rec->language : 0;
  int column = TiColumn(language);
  // The table's C names suit a two-byte int. In a C module with addrKind 4, int is the four-byte
  // kind 8 and the two-byte kind 6 becomes "short"; the unsigned kinds shift likewise. Without a
  // module the table's names stand.
  if (column == 0 && rec && rec->addrKind == 4) {
    switch (kind) {
      case 5: return "unsigned short";
      case 6: return "short";
      case 7: return "unsigned int";
      case 8: return "int";
      case 25: return "unsigned int";
      default: break;
    }
  }
  const TiRow* r = TiFind(kind);
  return r ? r->names[column] : nullptr;
}

}  // namespace

// The buffer needs high + 1 bytes: up to high characters and the closing zero. With high 3,
// "unsigned int" is cut to "uns". A kind without a name gives an empty string, while a null buffer
// or a negative high leaves everything untouched.
void NameOfKind(int kind, int high, char* out) {
  if (!out || high < 0) return;
  const char* name = TiName(kind);
  size_t n = name ? std::min<size_t>(strlen(name), size_t(high)) : 0;
  if (name) memcpy(out, name, n);
  out[n] = 0;
}

int KindOfName(int high, const char* name) {
  // Here high is the last index that may be read, so the name need not end in a zero: with high 3,
  // at most four characters are taken. A negative high counts as 0.
  std::string wanted(name, strnlen(name, size_t(std::max(high, 0)) + 1));
  bool cColumn = TiColumn(TiLanguage()) == 0;
  // Only kinds 3 to 35 can be found by name, so pointers, records and arrays are not. The search
  // climbs and the first match wins: "unsigned long" in C gives 7, not 25. The comparison is
  // exact, including case.
  for (int k = 3; k <= 35; ++k) {
    const TiRow* r = TiFind(k);
    const char* n = r ? r->names[TiColumn(TiLanguage())] : nullptr;
    if (!n || wanted != n) continue;
    // In the C column "enum" answers 1, the same as a name that is not found, so a caller cannot
    // tell the two apart.
    if (cColumn && k == 32) return 1;
    // "short" has a row of its own but is answered as kind 6, the two-byte integer, for which
    // SizeOf and SetBounds have values; they have none for 33.
    if (cColumn && k == 33) return 6;
    return k;
  }
  return 1;
}

int ValueClassOf(int kind) {
  // Kinds 0 and 1 have no row; they get class 20, as does any other kind missing from the table.
  if (kind == 0 || kind == 1) return 20;
  const TiRow* r = TiFind(kind);
  return r ? r->valueClass : 20;
}

unsigned SizeOf(const TypeRef& t) {
  switch (t.kind) {
    case 3: case 4: case 17: case 20: case 23: return 1;
    case 5: case 6: case 18: case 21: case 24: case 26: return 2;
    case 7: case 8: case 11: case 19: case 22: case 29: case 31: return 4;
    case 9: case 10: case 12: return 8;
    case 13: return 10;
    // An enumeration's size varies, so it is carried in the reference itself.
    case 32: return t.size;
    // Only ptrWide 1 makes a pointer four bytes; any other value gives two.
    case 36: return t.ptrWide == 1 ? 4 : 2;
    case 1: {
      // The kind alone does not tell the size here, so the record at recordPos is read again on
      // each call.
      SymRead::TypeDescRec d;
      SymRead::ReadType(t.recordPos, &d);
      return d.size;
    }
    case 2: {
      SymRead::TypeDescRec d;
      SymRead::ReadType(t.recordPos, &d);
      // For a function type the size follows from the calling convention in its record: 4 for
      // those listed, 2 for the rest. The record's own size is not used.
      switch (d.callConv) {
        case 0: case 3: case 6: case 8: case 10: case 17: return 4;
        default: return 2;
      }
    }
    // Zero means that no size is given here, as for structures (37) and arrays (41); callers must
    // not take it for a real length.
    default: return 0;
  }
}

// Sets the range of values of the integer and boolean kinds. Kind 9 reaches UINT64_MAX at the top
// and kind 10 INT64_MIN at the bottom, so no single 64-bit type could hold both ends.
void SetBounds(TypeRef& t) {
  switch (t.kind) {
    case 3: t.low = 0, t.high = 255; break;
    case 4: t.low = -128, t.high = 127; break;
    case 5: t.low = 0, t.high = 65535; break;
    case 6: t.low = -32768, t.high = 32767; break;
    case 7: t.low = 0, t.high = 4294967295u; break;
    case 8: t.low = INT32_MIN, t.high = INT32_MAX; break;
    case 9: t.low = 0, t.high = UINT64_MAX; break;
    case 10: t.low = INT64_MIN, t.high = uint64_t(INT64_MAX); break;
    // Booleans of one, two and four bytes share the range 0 to 1, whatever their storage could
    // hold.
    case 17: case 18: case 19: t.low = 0, t.high = 1; break;
    // Other kinds keep the bounds they came with, so these must have been set before the call.
    default: break;
  }
}

namespace {
bool TiIn(int kind, std::initializer_list<int> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}
}  // namespace

// Gives the value class from the table and a display code chosen by language. Within a language
// the first list holding the kind decides, and a kind in none of them gets 4. The same kind can
// thus differ: 7 gives 5 in C but 4 in language 1.
void Classify(int kind, uint8_t* valueClass, uint8_t* display) {
  uint8_t language = TiLanguage();
  *valueClass = uint8_t(ValueClassOf(kind));
  // Beyond language 7 only the value class is written; the display code keeps the caller's value,
  // which should therefore be set beforehand.
  if (language > 7) return;
  uint8_t d = 4;
  switch (language) {
    // Language 5 shares these display codes with C, although it has its own column of names.
    case 0: case 6: case 7: case 5:
      if (TiIn(kind, {3, 4})) d = 1;
      else if (TiIn(kind, {23, 24, 25, 48})) d = 2;
      else if (TiIn(kind, {5, 7, 9, 43, 53, 57, 63})) d = 5;
      else if (TiIn(kind, {11, 12, 13})) d = 6;
      break;
    // Differs from the C group in that kinds 7, 9 and 13 fall through to 4, and a bitset (26) gets
    // 0.
    case 1:
      if (TiIn(kind, {3, 4})) d = 1;
      else if (TiIn(kind, {23, 24, 25, 34, 44})) d = 2;
      else if (TiIn(kind, {5, 43, 57, 63})) d = 5;
      else if (TiIn(kind, {11, 12})) d = 6;
      else if (kind == 26) d = 0;
      break;
    // Only kind 4 is "CHAR" in this language's column. Kind 3 is "BYTE" there and so joins the
    // unsigned numbers with 5 instead of the characters with 1.
    case 3:
      if (kind == 4) d = 1;
      else if (TiIn(kind, {23, 24, 25, 34, 44})) d = 2;
      else if (TiIn(kind, {3, 5, 43, 57, 63})) d = 5;
      else if (TiIn(kind, {11, 12})) d = 6;
      else if (kind == 26) d = 0;
      break;
    // The reverse of language 3: kind 3 is the character type here, and kind 4, an "INTEGER*1",
    // keeps the default 4.
    case 4:
      if (kind == 3) d = 1;
      else if (TiIn(kind, {23, 24, 25, 48})) d = 2;
      else if (TiIn(kind, {5, 7, 43, 57, 63})) d = 5;
      else if (TiIn(kind, {11, 12, 13})) d = 6;
      break;
    case 2:
      // The test for kind 7 stands outside the else chain, so that kind gets display code 2 as
      // well as value class 7, the class of kind 29, in place of the table's 2.
      if (kind == 20) d = 1;
      else if (TiIn(kind, {7, 23, 24, 25})) d = 2;
      // A doubleword of an assembler module is shown and handled as an address.
      if (kind == 7) *valueClass = 7;
      break;
    default: break;
  }
  *display = d;
}

void ClassifyRef(const TypeRef& t, uint8_t* valueClass, uint8_t* display) {
  // Must run first, since the pointer rule below replaces the display code it sets.
  Classify(t.kind, valueClass, display);
  uint8_t language = TiLanguage();
  bool cOrPascal = language == 0 || language == 6 || language == 7 || language == 3;
  // A pointer to kind 3 or 4 gets the character code 1, any other pointer 4. Both targets count in
  // language 3 too, although Classify gives a plain kind 3 the code 5 there. In the remaining
  // languages a pointer keeps what Classify answered.
  if (cOrPascal && t.kind == 36) *display = (t.targetKind == 3 || t.targetKind == 4) ? 1 : 4;
}

}  // namespace TypeInfo

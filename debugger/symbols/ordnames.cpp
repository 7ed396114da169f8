// Names of ordinal values: enumeration constants and the boolean names both ways, and the labels
// of array elements along their index type.
#include <algorithm>
#include <cstring>
#include <string>

#include "dbg/numformat.h"
#include "sym/symread.h"
#include "sym/typeinfo.h"

namespace SymRead {
namespace {
// Turns ordinal values into names and back. The two enumeration functions walk a field list from
// its first constant until one matches, and a field list position of 0 selects the built-in
// boolean names instead. FormatScalar builds on this to label the n-th element of an array by its
// index type, with n counted from 1. This limit applies to the names read from the list and to the
// name searched for.
constexpr size_t kOnNameChars = 259;
}  // namespace

void EnumNameOfValue(uint32_t fieldListPos, uint16_t value, std::string* out) {
  if (fieldListPos == 0) {
    *out = value == 0 ? "FALSE" : value == 1 ? "TRUE" : "illegal";
    return;
  }
  uint32_t cursor = 0;
  int64_t v = 0;
  // The walk reads each name straight into *out, so a match needs no copy, but running off the end
  // must overwrite the last name read.
  for (bool ok = FirstField(fieldListPos, &cursor, kOnNameChars, out, &v); ok;
       ok = NextField(&cursor, kOnNameChars, out, &v)) {
    // Only the low 16 bits count, so a constant of -1 matches 0xFFFF. Of constants with equal
    // values the first one names it.
    if (uint16_t(v) == value) return;
  }
  *out = "illegal";
}

int32_t LookupEnumConst(uint32_t fieldListPos, const char* name) {
  const std::string want(name, strnlen(name, kOnNameChars));
  if (fieldListPos == 0) return want == "FALSE" ? 0 : want == "TRUE" ? 1 : -1;
  uint32_t cursor = 0;
  int64_t v = 0;
  std::string member;
  for (bool ok = FirstField(fieldListPos, &cursor, kOnNameChars, &member, &v); ok;
       ok = NextField(&cursor, kOnNameChars, &member, &v)) {
    // The cast keeps results within 0 to 65535, so a constant of -1 returns 65535 and stays
    // distinct from the -1 for not found.
    if (member == want) return uint16_t(v);
  }
  return -1;
}

}  // namespace SymRead

namespace TypeInfo {

void FormatScalar(uint32_t n, const TypeRef& index, size_t capacity, std::string* out) {
  uint8_t valueClass = 0, display = 0;
  Classify(index.kind, &valueClass, &display);
  char text[40] = {};
  std::string name;
  switch (index.kind) {
    case 3:
    case 4:
      // Element 1 has the value low. The sum wraps to the type's width: low 250 and n 7 give 256,
      // shown as 0.
      NumFormat::ByteToText(display, false, uint8_t(n - 1 + uint64_t(index.low)), int(sizeof text) - 2, text);
      name = text;
      break;
    case 5:
    case 6:
      NumFormat::WordToText(display, false, uint16_t(n - 1 + uint64_t(index.low)), int(sizeof text) - 2, text);
      name = text;
      break;
    case 7:
    case 8: {
      // The element offset is cut to 16 bits before low is added, so n = 65537 gives the label of
      // element 1 again.
      const uint32_t sum = uint32_t(uint16_t(n - 1)) + uint32_t(index.low);
      const uint8_t four[4] = {uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24)};
      NumFormat::LongToText(display, false, four, 10, int(sizeof text) - 2, text);
      name = text;
      break;
    }
    case 32:
      SymRead::EnumNameOfValue(index.fieldListPos, uint16_t(n - 1 + uint64_t(index.low)), &name);
      break;
    case 17:
      // low plays no part here: element 1 is "FALSE", 2 is "TRUE" and 3 is "illegal".
      SymRead::EnumNameOfValue(0, uint16_t(n - 1), &name);
      break;
    default:
      name = "(unknown type)";
  }
  out->assign(name, 0, std::min(capacity, name.size()));
}

}  // namespace TypeInfo

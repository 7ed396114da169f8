// The items of the editor's object and structure resources: NUL-ended texts, 16-bit values
// (little-endian, signed or not as the caller reads them) and the 0xFFFF marks between groups.
// Every read stays inside the resource and answers false where an item would run past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct cResourceItemReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool AtMark() const { return at + 2 <= size && data[at] == 0xFF && data[at + 1] == 0xFF; }
  template <class T>
  bool Word(T* out) {
    static_assert(sizeof(T) == 2, "a resource word is 16 bits");
    if (at + 2 > size) return false;
    *out = static_cast<T>(static_cast<uint16_t>(data[at] | data[at + 1] << 8));
    at += 2;
    return true;
  }
  bool Text(std::string* out) {
    size_t end = at;
    while (end < size && data[end]) ++end;
    if (end >= size) return false;
    out->assign(reinterpret_cast<const char*>(data + at), end - at);
    at = end + 1;
    return true;
  }
};

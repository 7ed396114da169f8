// Case-insensitive name comparison and the binary search of the sorted name table.
#include "name_table.h"

namespace tinker {

bool EqualNoCaseLong(const char* a, const char* b, size_t size) {
  // The loop stops with one to eight bytes unread, which the last load covers: a size of 24
  // compares the words at 0 and 8 here and the one at 16 below.
  for (size_t i = 0; i + 8 < size; i += 8)
    if (!SameFolded(LoadEight(a + i), LoadEight(b + i))) return false;
  return SameFolded(LoadEight(a + size - 8), LoadEight(b + size - 8));
}

uint64_t HashNoCaseLong(std::string_view name, uint64_t seed) {
  const size_t size = name.size();
  const char* text = name.data();
  // At size 17 one round takes bytes 0 to 15, and the last two words are then read from 1 and 9,
  // reaching back over them.
  for (size_t at = 0; at + 16 < size; at += 16)
    seed = FoldedProduct(FoldEight(LoadEight(text + at)) ^ kHashFirst, FoldEight(LoadEight(text + at + 8)) ^ seed);
  return FoldedProduct(FoldEight(LoadEight(text + size - 16)) ^ kHashFirst,
                       FoldEight(LoadEight(text + size - 8)) ^ kHashSecond ^ seed);
}

namespace {
unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }
}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t length = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < length; ++i) {
    unsigned char x = Lower(static_cast<unsigned char>(a[i]));
    unsigned char y = Lower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void FoldCase(std::string_view name, std::string& out) {
  out.assign(name);
  for (char& c : out) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
}

size_t SearchPosition(const void* key, const void* array, size_t count, size_t elementSize,
                      SearchCompare compare) {
  if (count == 0) return 0;
  const char* base = static_cast<const char*>(array);
  size_t low = 0;
  size_t high = count - 1;
  size_t middle = 0;
  while (low <= high) {
    middle = (low + high) / 2;
    int result = compare(key, base + middle * elementSize);
    if (result < 0) {
      // The index is unsigned, so going below 0 would wrap to a huge upper bound.
      if (middle == 0) break;
      high = middle - 1;
    } else if (result == 0) {
      return middle;
    } else {
      low = middle + 1;
    }
  }
  // Without a match the loop ends with the last element probed, a neighbour of the key: key 15 in
  // 10, 20, 30, 40, 50 probes 30, 10, 20 and belongs before 20, giving 1.
  return compare(key, base + middle * elementSize) > 0 ? middle + 1 : middle;
}

}  // namespace tinker

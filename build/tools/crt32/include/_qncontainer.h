// What the containers share: raw storage that never throws (the runtime has no exceptions, so a
// request for more memory than there is ends the program with a message, as a throw would).
#pragma once
#include <new>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
namespace std {
namespace _qn {
[[noreturn]] inline void out_of_memory(const char* what) {
  fprintf(stderr, "%s: out of memory\n", what);
  abort();
}
template <class T>
T* allocate(size_t n, const char* what) {
  if (n == 0) return nullptr;
  if (n > size_t(-1) / sizeof(T)) out_of_memory(what);
  void* p = ::operator new(n * sizeof(T), std::nothrow);
  if (!p) out_of_memory(what);
  return static_cast<T*>(p);
}
inline void deallocate(void* p) { ::operator delete(p); }
}  // namespace _qn
}  // namespace std

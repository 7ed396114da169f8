/* Strings and memory blocks. */
#include <string.h>
#include <stdlib.h>
#include <ctype.h>
#include <errno.h>
#include "crt.h"

/* Supplies the memory-block and string routines of the C library and the texts for error numbers.
   The block operations run on the x86 string instructions, and larger routines are built from
   smaller ones: strcat from strlen and strcpy, strtok from strspn and strcspn. Unbounded copies
   such as strcpy rely on the caller for terminated input and enough room. Apart from the position
   strtok keeps per thread, no state survives a call. */
void* memcpy(void* d, const void* s, size_t n) {
  void* r = d;
  __asm__ volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return r;
}
void* memmove(void* d, const void* s, size_t n) {
  unsigned char* a = d;
  const unsigned char* b = s;
  if (a == b || n == 0) return d;
  /* An ascending copy is right when the destination starts below the source or past its end.
     Otherwise, as with b = 100, n = 8, a = 104, it would overwrite bytes 104 to 107 before reading
     them, so the copy runs down from 107 to 111. */
  if (a < b || a >= b + n) return memcpy(d, s, n);
  a += n - 1;
  b += n - 1;
  /* std makes rep movsb count downwards; cld must follow, because compiled code and the other
     routines here expect the direction flag clear. */
  __asm__ volatile("std\n\trep movsb\n\tcld" : "+D"(a), "+S"(b), "+c"(n) : : "memory");
  return d;
}
void* memset(void* d, int c, size_t n) {
  void* r = d;
  __asm__ volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return r;
}
int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char *x = a, *y = b;
  for (; n; --n, ++x, ++y)
    if (*x != *y) return *x < *y ? -1 : 1;
  return 0;
}
void* memchr(const void* s, int c, size_t n) {
  const unsigned char* p = s;
  for (; n; --n, ++p)
    if (*p == (unsigned char)c) return (void*)p;
  return 0;
}
size_t strlen(const char* s) {
  const char* p = s;
  while (*p) ++p;
  return (size_t)(p - s);
}
size_t strnlen(const char* s, size_t n) {
  size_t k = 0;
  while (k < n && s[k]) ++k;
  return k;
}
char* strcpy(char* d, const char* s) {
  char* r = d;
  while ((*d++ = *s++)) {
  }
  return r;
}
char* strncpy(char* d, const char* s, size_t n) {
  /* When s has n or more characters no terminator is written; when it is shorter, the rest of the
     n bytes is zeroed. */
  size_t i = 0;
  for (; i < n && s[i]; ++i) d[i] = s[i];
  for (; i < n; ++i) d[i] = 0;
  return d;
}
char* strcat(char* d, const char* s) {
  strcpy(d + strlen(d), s);
  return d;
}
char* strncat(char* d, const char* s, size_t n) {
  /* The terminator comes on top of the n characters, so d needs room for strlen(d) + n + 1 bytes. */
  char* p = d + strlen(d);
  while (n-- && *s) *p++ = *s++;
  *p = 0;
  return d;
}
int strcmp(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return (unsigned char)*a < (unsigned char)*b ? -1 : (unsigned char)*a > (unsigned char)*b;
}
int strncmp(const char* a, const char* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    if (*a != *b) return (unsigned char)*a < (unsigned char)*b ? -1 : 1;
    if (!*a) return 0;
  }
  return 0;
}
int strcoll(const char* a, const char* b) { return strcmp(a, b); }
size_t strxfrm(char* d, const char* s, size_t n) {
  size_t len = strlen(s);
  /* With n of 0 nothing is written, so a caller can ask for the length first. For length 5 and n =
     4, three characters and a terminator are stored and 5 is returned. */
  if (n) {
    size_t k = len < n - 1 ? len : n - 1;
    memcpy(d, s, k);
    d[k] = 0;
  }
  return len;
}
char* strchr(const char* s, int c) {
  for (;; ++s) {
    /* Testing for a match before the end lets a search for 0 find the terminator itself. */
    if (*s == (char)c) return (char*)s;
    if (!*s) return 0;
  }
}
char* strrchr(const char* s, int c) {
  const char* r = 0;
  for (;; ++s) {
    if (*s == (char)c) r = s;
    if (!*s) return (char*)r;
  }
}
char* strstr(const char* h, const char* n) {
  size_t k = strlen(n);
  if (!k) return (char*)h;
  for (; *h; ++h)
    if (*h == *n && strncmp(h, n, k) == 0) return (char*)h;
  return 0;
}
size_t strspn(const char* s, const char* set) {
  size_t n = 0;
  while (s[n] && strchr(set, s[n])) ++n;
  return n;
}
size_t strcspn(const char* s, const char* set) {
  size_t n = 0;
  while (s[n] && !strchr(set, s[n])) ++n;
  return n;
}
char* strpbrk(const char* s, const char* set) {
  s += strcspn(s, set);
  return *s ? (char*)s : 0;
}
char* strtok(char* s, const char* delim) {
  static __declspec(thread) char* next; /* each thread splits its own string */
  if (!s) s = next;
  if (!s) return 0;
  /* For "a,,b" split at ",", the first call returns "a" and leaves next at the second comma; the
     second call skips that comma here and returns "b". */
  s += strspn(s, delim);
  if (!*s) {
    next = 0;
    return 0;
  }
  char* e = s + strcspn(s, delim);
  if (*e) {
    *e = 0;
    next = e + 1;
  } else {
    next = 0;
  }
  return s;
}
char* strdup(const char* s) {
  size_t n = strlen(s) + 1;
  char* d = malloc(n);
  if (d) memcpy(d, s, n);
  return d;
}
char* _strdup(const char* s) { return strdup(s); }
int _stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    /* The unsigned char cast keeps characters above 127 from reaching tolower as negative numbers. */
    int x = tolower((unsigned char)*a), y = tolower((unsigned char)*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}
int _strnicmp(const char* a, const char* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    int x = tolower((unsigned char)*a), y = tolower((unsigned char)*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
  return 0;
}
char* _strupr(char* s) {
  for (char* p = s; *p; ++p) *p = (char)toupper((unsigned char)*p);
  return s;
}
char* _strlwr(char* s) {
  for (char* p = s; *p; ++p) *p = (char)tolower((unsigned char)*p);
  return s;
}
char* _strrev(char* s) {
  size_t n = strlen(s);
  /* An odd length leaves the middle character alone: five characters take two swaps. */
  for (size_t i = 0; i < n / 2; ++i) {
    char t = s[i];
    s[i] = s[n - 1 - i];
    s[n - 1 - i] = t;
  }
  return s;
}

/* The index is the error number, so the "Unknown error" fillers must stay: the one at 15 keeps
   "File exists" at 17. */
static const char* const qn_errtext[] = {
    "Success", "Operation not permitted", "No such file or directory", "No such process",
    "Interrupted function call", "Input/output error", "No such device or address", "Argument list too long",
    "Exec format error", "Bad file descriptor", "No child processes", "Resource temporarily unavailable",
    "Not enough space", "Permission denied", "Bad address", "Unknown error", "Resource busy",
    "File exists", "Improper link", "No such device", "Not a directory", "Is a directory",
    "Invalid argument", "Too many open files in system", "Too many open files",
    "Inappropriate I/O control operation", "Unknown error", "File too large", "No space left on device",
    "Invalid seek", "Read-only file system", "Too many links", "Broken pipe", "Domain error",
    "Result too large", "Unknown error", "Resource deadlock avoided", "Unknown error", "Filename too long",
    "No locks available", "Function not implemented", "Directory not empty", "Illegal byte sequence"};

char* strerror(int e) {
  if (e >= 0 && e < (int)(sizeof qn_errtext / sizeof qn_errtext[0])) return (char*)qn_errtext[e];
  return (char*)"Unknown error";
}

/* Strings and memory blocks. */
#ifndef _QN_STRING_H
#define _QN_STRING_H
#include <_qncrt.h>
#include <stddef.h>
/* Declares block and string calls with C linkage. The mem calls work on an explicit length; string
   arguments are in general read up to a zero byte, and the copying calls rely on the caller for
   enough room. */
_QN_BEGIN

void* memcpy(void* d, const void* s, size_t n);
/* Allows the blocks to overlap, which memcpy does not. */
void* memmove(void* d, const void* s, size_t n);
void* memset(void* d, int c, size_t n);
int memcmp(const void* a, const void* b, size_t n);
void* memchr(const void* s, int c, size_t n);
size_t strlen(const char* s);
size_t strnlen(const char* s, size_t n);
char* strcpy(char* d, const char* s);
/* Adds no terminator when s has n or more characters: "abcd" with n = 4 leaves d unterminated. */
char* strncpy(char* d, const char* s, size_t n);
char* strcat(char* d, const char* s);
/* n leaves out the terminator, so up to n + 1 bytes are written after the existing text. */
char* strncat(char* d, const char* s, size_t n);
int strcmp(const char* a, const char* b);
int strncmp(const char* a, const char* b, size_t n);
int strcoll(const char* a, const char* b);
size_t strxfrm(char* d, const char* s, size_t n);
char* strchr(const char* s, int c);
char* strrchr(const char* s, int c);
char* strstr(const char* h, const char* n);
size_t strspn(const char* s, const char* set);
size_t strcspn(const char* s, const char* set);
char* strpbrk(const char* s, const char* set);
/* Overwrites delimiters in s with zeros; pass null to continue in the same string. */
char* strtok(char* s, const char* delim);
char* strerror(int e);
char* strdup(const char* s);
char* _strdup(const char* s);
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t n);
char* _strupr(char* s);
char* _strlwr(char* s);
char* _strrev(char* s);
#define stricmp _stricmp
#define strnicmp _strnicmp
#define strupr _strupr
#define strlwr _strlwr

_QN_END
#endif

/* Memory, conversions, sorting, the environment and ending the program. */
#ifndef _QN_STDLIB_H
#define _QN_STDLIB_H
#include <_qncrt.h>
#include <stddef.h>
/* Declares memory, conversion, sorting, process and environment calls with C linkage. Widths
   follow the 32-bit Windows ABI, where long is no wider than int and long long is the 64-bit type. */
_QN_BEGIN

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1
#define RAND_MAX 0x7fff
#define MB_CUR_MAX 1
#define _MAX_PATH 260

typedef struct { int quot, rem; } div_t;
typedef struct { long quot, rem; } ldiv_t;
typedef struct { long long quot, rem; } lldiv_t;

void* malloc(size_t n);
void* calloc(size_t n, size_t size);
/* A failed call returns null and leaves the old block allocated, so keep the old pointer until the
   result is checked. */
void* realloc(void* p, size_t n);
void free(void* p);
size_t _msize(void* p);

int atoi(const char* s);
long atol(const char* s);
long long atoll(const char* s);
double atof(const char* s);
/* *end equal to s means nothing was converted. Base 0 reads the prefix: "0x1F" gives 31 and "010"
   gives 8. */
long strtol(const char* s, char** end, int base);
unsigned long strtoul(const char* s, char** end, int base);
long long strtoll(const char* s, char** end, int base);
unsigned long long strtoull(const char* s, char** end, int base);
double strtod(const char* s, char** end);
float strtof(const char* s, char** end);
long double strtold(const char* s, char** end);
/* The caller supplies the room: base 2 can need 33 bytes, 32 digits and the terminator. */
char* _itoa(int v, char* buf, int base);
char* _ltoa(long v, char* buf, int base);

/* cmp answers by sign; returning a - b overflows for values far apart. Equal elements may end up
   in any order. */
void qsort(void* base, size_t n, size_t size, int (*cmp)(const void*, const void*));
/* The array must already be ordered consistently with cmp, which gets the key as its first
   argument. */
void* bsearch(const void* key, const void* base, size_t n, size_t size, int (*cmp)(const void*, const void*));

_QN_NORETURN void exit(int code);
_QN_NORETURN void _exit(int code);
_QN_NORETURN void _Exit(int code);
_QN_NORETURN void abort(void);
int atexit(void (*fn)(void));
char* getenv(const char* name);
int _putenv(const char* text);
int system(const char* cmd);

int rand(void);
void srand(unsigned seed);

int abs(int v);
long labs(long v);
long long llabs(long long v);
/* Division truncates toward zero: -7 by 2 gives quot -3 and rem -1. */
div_t div(int a, int b);
ldiv_t ldiv(long a, long b);
lldiv_t lldiv(long long a, long long b);

int mblen(const char* s, size_t n);
int mbtowc(wchar_t* w, const char* s, size_t n);
int wctomb(char* s, wchar_t w);
size_t mbstowcs(wchar_t* w, const char* s, size_t n);
size_t wcstombs(char* s, const wchar_t* w, size_t n);

extern int __argc;
extern char** __argv;
extern char** _environ;

_QN_END
#endif

/* Character classes (the "C" locale). */
#ifndef _QN_CTYPE_H
#define _QN_CTYPE_H
#include <_qncrt.h>
/* Declares character tests and conversions with C linkage, so C and C++ callers link to the same
   functions. */
_QN_BEGIN
int isalnum(int c);
int isalpha(int c);
int isblank(int c);
int iscntrl(int c);
int isdigit(int c);
int isgraph(int c);
int islower(int c);
int isprint(int c);
int ispunct(int c);
int isspace(int c);
int isupper(int c);
int isxdigit(int c);
int tolower(int c);
int toupper(int c);
int isascii(int c);
int toascii(int c);
_QN_END
#endif

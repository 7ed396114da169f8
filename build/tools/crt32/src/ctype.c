/* Character classes of the "C" locale (ASCII; bytes above 127 are in no class). */
#include <ctype.h>

/* Turns a character code into a set of class bits by range tests; most of the is functions then
   mask that set. isgraph, isprint, isascii and the conversions work on the code directly. */
#define C_UP 1
#define C_LO 2
#define C_DI 4
#define C_SP 8
#define C_PU 16
#define C_CT 32
#define C_BL 64
/* The eighth bit, so unsigned char is full; another class needs a wider type in qn_class. */
#define C_HX 128

static unsigned char qn_class(int c) {
  /* Covers EOF and sign-extended chars, such as 0xE9 arriving as -23. */
  if (c < 0 || c > 127) return 0;
  unsigned char k = 0;
  if (c >= 'A' && c <= 'Z') k |= C_UP;
  if (c >= 'a' && c <= 'z') k |= C_LO;
  if (c >= '0' && c <= '9') k |= C_DI | C_HX;
  if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) k |= C_HX;
  /* Codes 9 to 13 run from tab to carriage return; tab ends with C_SP, C_CT and C_BL, 104 in all. */
  if (c == ' ' || (c >= 9 && c <= 13)) k |= C_SP;
  if (c < 32 || c == 127) k |= C_CT;
  if (c == ' ' || c == '\t') k |= C_BL;
  /* Must follow the letter and digit tests, since punctuation is whatever visible character they
     left unmarked, such as '_'. */
  if (c > 32 && c < 127 && !(k & (C_UP | C_LO | C_DI))) k |= C_PU;
  return k;
}
int isalnum(int c) { return (qn_class(c) & (C_UP | C_LO | C_DI)) != 0; }
int isalpha(int c) { return (qn_class(c) & (C_UP | C_LO)) != 0; }
int isblank(int c) { return (qn_class(c) & C_BL) != 0; }
int iscntrl(int c) { return (qn_class(c) & C_CT) != 0; }
int isdigit(int c) { return (qn_class(c) & C_DI) != 0; }
int isgraph(int c) { return c > 32 && c < 127; }
int islower(int c) { return (qn_class(c) & C_LO) != 0; }
int isprint(int c) { return c >= 32 && c < 127; }
int ispunct(int c) { return (qn_class(c) & C_PU) != 0; }
int isspace(int c) { return (qn_class(c) & C_SP) != 0; }
int isupper(int c) { return (qn_class(c) & C_UP) != 0; }
int isxdigit(int c) { return (qn_class(c) & C_HX) != 0; }
int tolower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
int toupper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
int isascii(int c) { return c >= 0 && c < 128; }
/* Drops the higher bits, so 200 becomes 72, the code of 'H'. */
int toascii(int c) { return c & 127; }

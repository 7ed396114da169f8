/* Locales: only the "C" locale. */
#ifndef _QN_LOCALE_H
#define _QN_LOCALE_H
#include <_qncrt.h>
#include <stddef.h>
/* Declares the locale calls and the structure of number and money conventions, with C linkage. */
_QN_BEGIN
struct lconv {
  char *decimal_point, *thousands_sep, *grouping, *int_curr_symbol, *currency_symbol, *mon_decimal_point,
      *mon_thousands_sep, *mon_grouping, *positive_sign, *negative_sign;
  /* Small numbers kept in char, not text; standard C uses CHAR_MAX here for a value that is not
     available. */
  char int_frac_digits, frac_digits, p_cs_precedes, p_sep_by_space, n_cs_precedes, n_sep_by_space, p_sign_posn,
      n_sign_posn;
};
#define LC_ALL 0
#define LC_COLLATE 1
#define LC_CTYPE 2
#define LC_MONETARY 3
#define LC_NUMERIC 4
#define LC_TIME 5
char* setlocale(int category, const char* name);
struct lconv* localeconv(void);
_QN_END
#endif

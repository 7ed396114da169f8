/* What the runtime's parts share inside the library. */
#ifndef QN_CRT_H
#define QN_CRT_H

#ifdef __cplusplus
extern "C" {
#endif

#include <stddef.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include "k32.h"

/* ---- streams ---- */
#define QF_READ 1     /* opened for reading */
#define QF_WRITE 2    /* opened for writing */
#define QF_APPEND 4   /* every write goes to the end */
#define QF_TEXT 8     /* "\r\n" on the file is "\n" in the program */
#define QF_EOF 16
#define QF_ERR 32
#define QF_STRING 64  /* a string source (sscanf) */
#define QF_OWNBUF 128 /* the buffer is the runtime's own */
#define QF_TEMP 256   /* removed when closed (tmpfile) */
#define QF_CONSOLE 512

enum { QS_IDLE, QS_READING, QS_WRITING };

struct _qn_file {
  K_HANDLE h;
  int flags;
  int state;
  int mode; /* _IOFBF, _IOLBF, _IONBF */
  unsigned char* buf;
  size_t size; /* buffer capacity */
  size_t pos;  /* reading: next byte; writing: bytes held */
  size_t end;  /* reading: bytes in the buffer */
  int ungot[4];
  int nungot;
  unsigned char one; /* the buffer of an unbuffered stream */
  char* tempName;
  int used;
  volatile int lock;
};

/* A character sink for the formatter. */
typedef struct qn_sink {
  void (*put)(struct qn_sink* s, const char* p, size_t n);
  char* dst;   /* string sinks: where to write, room left in `room` */
  size_t room;
  FILE* f;
  size_t count; /* characters produced */
  int failed;
} qn_sink;

int _qn_format(qn_sink* s, const char* fmt, va_list ap);
void _qn_stdio_init(void);
void _qn_flush_all(void);
int _qn_fill(FILE* f);      /* refills a read buffer; answers EOF at the end */
int _qn_getc(FILE* f);
int _qn_ungetc(int c, FILE* f);
int _qn_scan(FILE* f, const char* fmt, va_list ap);

/* ---- numbers ---- */
/* Exact decimal digits of a finite double |v|: mode 'f' gives `prec` digits after the point, mode
   'e' gives prec + 1 significant digits, both correctly rounded (ties to even, on the exact value).
   Writes the digits to `digits` (no point) and the decimal exponent of the first digit to *exp10
   (value = 0.d1d2... x 10^(exp10+1)); answers the number of digits. */
int _qn_dtoa(double v, int mode, int prec, char* digits, int cap, int* exp10);
/* Shortest digits are not needed: %g goes through mode 'e'. */
double _qn_strtod(const char* s, char** end);

/* ---- errors and the environment ---- */
void _qn_set_errno_from_win32(unsigned long e);
extern __declspec(thread) int _qn_errno_value;
extern char** _qn_envp;
void _qn_heap_lock(void);
void _qn_heap_unlock(void);
void _qn_run_atexit(void);
void _qn_tz_init(void);
void _qn_tls_init(void); /* the thread-local initialisers of the calling thread */
void _qn_tls_term(void); /* and their destructors */

#ifdef __cplusplus
}
#endif

#endif

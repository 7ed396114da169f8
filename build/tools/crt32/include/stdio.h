/* Streams, formatted input and output. */
#ifndef _QN_STDIO_H
#define _QN_STDIO_H
#include <_qncrt.h>
#include <stddef.h>
#include <stdarg.h>
/* Declares streams around an opaque FILE, so callers hold pointers and cannot depend on its
   layout. The standard streams are pointer variables behind macros, and the v forms of the
   formatted calls take an argument list the caller has already started. */
_QN_BEGIN

typedef struct _qn_file FILE;
/* 64 bits wide, so fgetpos and fsetpos can carry positions beyond the 2 GB that the 32-bit long of
   ftell can express. */
typedef long long fpos_t;

#define EOF (-1)
#define BUFSIZ 4096
#define FILENAME_MAX 260
#define FOPEN_MAX 64
#define L_tmpnam 260
#define TMP_MAX 32767
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#define _IOFBF 0
#define _IOLBF 1
#define _IONBF 2

extern FILE* _qn_stdin;
extern FILE* _qn_stdout;
extern FILE* _qn_stderr;
#define stdin _qn_stdin
#define stdout _qn_stdout
#define stderr _qn_stderr

FILE* fopen(const char* name, const char* mode);
FILE* freopen(const char* name, const char* mode, FILE* f);
int fclose(FILE* f);
int fflush(FILE* f);
int setvbuf(FILE* f, char* buf, int mode, size_t size);
void setbuf(FILE* f, char* buf);
/* Counts whole items, not bytes: with size 4 and 10 bytes left in the file, the answer is 2. */
size_t fread(void* p, size_t size, size_t n, FILE* f);
size_t fwrite(const void* p, size_t size, size_t n, FILE* f);
/* Returns int so that EOF (-1) differs from the byte 0xFF (255); keeping the result in a char
   loses that difference. */
int fgetc(FILE* f);
int getc(FILE* f);
int getchar(void);
int ungetc(int c, FILE* f);
/* n includes the terminating zero, so n = 10 stores at most 9 characters, with the newline kept if
   it fits. */
char* fgets(char* s, int n, FILE* f);
int fputc(int c, FILE* f);
int putc(int c, FILE* f);
int putchar(int c);
int fputs(const char* s, FILE* f);
int puts(const char* s);
int fseek(FILE* f, long off, int whence);
long ftell(FILE* f);
int _fseeki64(FILE* f, long long off, int whence);
long long _ftelli64(FILE* f);
void rewind(FILE* f);
int fgetpos(FILE* f, fpos_t* pos);
int fsetpos(FILE* f, const fpos_t* pos);
int feof(FILE* f);
int ferror(FILE* f);
void clearerr(FILE* f);
void perror(const char* s);
int remove(const char* name);
int rename(const char* from, const char* to);
FILE* tmpfile(void);
/* A buffer passed in needs room for L_tmpnam characters. */
char* tmpnam(char* s);
int _fileno(FILE* f);
#define fileno _fileno

int printf(const char* fmt, ...);
int fprintf(FILE* f, const char* fmt, ...);
int sprintf(char* s, const char* fmt, ...);
int snprintf(char* s, size_t n, const char* fmt, ...);
/* The list is used up by the call; to format the same arguments twice, va_copy it first. */
int vprintf(const char* fmt, va_list ap);
int vfprintf(FILE* f, const char* fmt, va_list ap);
int vsprintf(char* s, const char* fmt, va_list ap);
int vsnprintf(char* s, size_t n, const char* fmt, va_list ap);
int _snprintf(char* s, size_t n, const char* fmt, ...);
int _vsnprintf(char* s, size_t n, const char* fmt, va_list ap);

int scanf(const char* fmt, ...);
int fscanf(FILE* f, const char* fmt, ...);
int sscanf(const char* s, const char* fmt, ...);
int vscanf(const char* fmt, va_list ap);
int vfscanf(FILE* f, const char* fmt, va_list ap);
int vsscanf(const char* s, const char* fmt, va_list ap);

_QN_END
#endif

/* Streams over kernel32 files and the console: buffering (full, line, none), text mode ("\n" is
   "\r\n" on the file), ungetc, positioning, one lock per stream. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>
#include "crt.h"

/* Turns C stream calls into reads and writes on kernel32 handles, with one buffer per stream that
   serves either reading or writing, as its state tells. Output passes through qf_write and
   qf_write1 into the buffer and leaves through qf_flushw; input arrives through _qn_fill and is
   taken a byte at a time by _qn_getc, or in blocks by fread on binary streams. Calls that move
   data on an open stream take its lock, and the helpers beneath expect it held. _qn_stdio_init
   must run before the standard streams are used, and _qn_flush_all before the process ends, or
   buffered output is lost. */
#define QN_NFILES FOPEN_MAX
static FILE qn_files[QN_NFILES];
FILE* _qn_stdin = &qn_files[0];
FILE* _qn_stdout = &qn_files[1];
FILE* _qn_stderr = &qn_files[2];
static volatile int qn_tableLock;

/* The lock is not recursive: a thread that holds it and calls a locking function on the same
   stream waits for ever. Code under the lock therefore uses the unlocked helpers such as qf_write
   and _qn_getc. */
static void qf_lock(FILE* f) {
  while (__sync_lock_test_and_set(&f->lock, 1)) Sleep(0);
}
static void qf_unlock(FILE* f) { __sync_lock_release(&f->lock); }

static void qf_std(FILE* f, K_DWORD which, int flags) {
  f->h = GetStdHandle(which);
  f->flags = flags | QF_TEXT;
  f->used = 1;
  f->mode = _IOFBF;
  /* A process without standard handles gets null or an invalid one, and neither is asked for its
     type. Type 2 is FILE_TYPE_CHAR, a character device. */
  if (f->h != K_INVALID_HANDLE && f->h && GetFileType(f->h) == 2) f->flags |= QF_CONSOLE;
}

void _qn_stdio_init(void) {
  qf_std(_qn_stdin, (K_DWORD)-10, QF_READ);
  qf_std(_qn_stdout, (K_DWORD)-11, QF_WRITE);
  qf_std(_qn_stderr, (K_DWORD)-12, QF_WRITE);
  /* Line buffering shows each finished line on a console; output sent to a file or pipe stays
     fully buffered. */
  if (_qn_stdout->flags & QF_CONSOLE) _qn_stdout->mode = _IOLBF;
  _qn_stderr->mode = _IONBF;
}

/* Runs at the first read or write, so a stream that is opened and never used allocates nothing. It
   cannot fail: without memory the stream goes on with the single byte inside FILE. */
static int qf_buffer(FILE* f) {
  if (f->buf) return 1;
  if (f->mode != _IONBF) {
    f->buf = malloc(BUFSIZ);
    if (f->buf) {
      f->size = BUFSIZ;
      /* Only a buffer with this flag is freed by qf_close and setvbuf; one handed in by the caller
         never gets it. */
      f->flags |= QF_OWNBUF;
      return 1;
    }
  }
  f->buf = &f->one;
  f->size = 1;
  return 1;
}

/* writes the bytes held; 0 on failure */
static int qf_flushw(FILE* f) {
  if (f->state != QS_WRITING || f->pos == 0) return 1;
  /* Another handle may have made the file longer since the last write, so an appending stream
     looks up the end again before each flush. */
  if (f->flags & QF_APPEND) {
    long hi = 0;
    SetFilePointer(f->h, 0, &hi, 2);
  }
  size_t off = 0;
  /* WriteFile may take fewer bytes than asked, for example on a pipe, so the rest is offered again
     until all are gone. */
  while (off < f->pos) {
    K_DWORD done = 0;
    if (!WriteFile(f->h, f->buf + off, (K_DWORD)(f->pos - off), &done, 0) || done == 0) {
      _qn_set_errno_from_win32(GetLastError());
      f->flags |= QF_ERR;
      /* The bytes that could not be written are dropped; the buffer is empty again and later calls
         do not retry them. */
      f->pos = 0;
      return 0;
    }
    off += done;
  }
  f->pos = 0;
  return 1;
}

/* leaves reading: the file position goes back to what the program has consumed */
static void qf_dropread(FILE* f) {
  if (f->state == QS_READING) {
    /* Bytes read ahead but not consumed, plus those pushed back: with 512 read, pos at 100 and one
       byte pushed back, the file pointer moves back 413. */
    long back = (long)(f->end - f->pos) + f->nungot;
    if (back) {
      /* The distance is a 64-bit number in two halves; -1 in the high half carries the sign of the
         negative low half. */
      long hi = -1;
      SetFilePointer(f->h, -back, &hi, 1);
    }
  }
  f->pos = f->end = 0;
  f->nungot = 0;
  f->state = QS_IDLE;
}

static int qf_towrite(FILE* f) {
  if (!(f->flags & QF_WRITE)) {
    f->flags |= QF_ERR;
    errno = EBADF;
    return 0;
  }
  if (f->state == QS_WRITING) return 1;
  /* Gives back the read-ahead first, so the new bytes land where the program stopped reading and
     not where the last block ended. */
  if (f->state == QS_READING) qf_dropread(f);
  qf_buffer(f);
  f->state = QS_WRITING;
  f->pos = 0;
  return 1;
}

/* Needs a stream already in the writing state with a buffer. A full buffer is flushed before the
   byte is stored, so pos never passes size. */
static int qf_putraw(FILE* f, unsigned char c) {
  if (f->pos == f->size && !qf_flushw(f)) return 0;
  f->buf[f->pos++] = c;
  return 1;
}

static size_t qf_write1(FILE* f, const void* data, size_t n);

/* the unlocked write of n bytes; answers how many went (an unbuffered stream gets them in one
   piece through a buffer on the stack) */
static size_t qf_write(FILE* f, const void* data, size_t n) {
  /* Lends the stream a 512-byte buffer for this call, since the one-byte buffer would cost a
     WriteFile for each character. A single byte gains nothing from it and takes the plain way. */
  if (f->mode == _IONBF && f->buf == &f->one && n > 1) {
    unsigned char tmp[512];
    if (f->state == QS_READING) qf_dropread(f);
    f->buf = tmp;
    f->size = sizeof tmp;
    size_t r = qf_write1(f, data, n);
    qf_flushw(f);
    /* The stream must point at its own byte again before tmp goes out of scope. */
    f->buf = &f->one;
    f->size = 1;
    return r;
  }
  return qf_write1(f, data, n);
}

/* Answers how many of the caller's bytes were taken, not how many reach the file: "a\nb" in text
   mode stores four bytes and answers 3. */
static size_t qf_write1(FILE* f, const void* data, size_t n) {
  if (!n) return 0;
  if (!qf_towrite(f)) return 0;
  const unsigned char* p = data;
  /* Text needs "\n" expanded and a line-buffered stream needs its newlines seen, so both go byte
     by byte below. Bytes already held are flushed first to keep the order. */
  if (!(f->flags & QF_TEXT) && f->mode != _IOLBF && n >= f->size) {
    /* a large binary block goes straight to the file */
    if (!qf_flushw(f)) return 0;
    if (f->flags & QF_APPEND) {
      long hi = 0;
      SetFilePointer(f->h, 0, &hi, 2);
    }
    size_t off = 0;
    while (off < n) {
      K_DWORD done = 0;
      if (!WriteFile(f->h, p + off, (K_DWORD)(n - off), &done, 0) || !done) {
        _qn_set_errno_from_win32(GetLastError());
        f->flags |= QF_ERR;
        return off;
      }
      off += done;
    }
    return n;
  }
  int line = 0;
  size_t i = 0;
  for (; i < n; ++i) {
    unsigned char c = p[i];
    if (c == '\n') {
      line = 1;
      if ((f->flags & QF_TEXT) && !qf_putraw(f, '\r')) break;
    }
    if (!qf_putraw(f, c)) break;
  }
  /* The flush waits for the end of the call, so a text with several lines goes out together, along
     with whatever follows its last newline. */
  if (f->mode == _IONBF || (line && f->mode == _IOLBF)) qf_flushw(f);
  return i;
}

/* Overwrites the buffer from its start, so it may be called only when everything in it has been
   consumed (pos == end). Answers 0 when at least one byte arrived, else EOF with QF_EOF or QF_ERR
   set. */
int _qn_fill(FILE* f) {
  /* A string stream has no handle to read more from. */
  if (f->flags & QF_STRING) return EOF;
  if (f == _qn_stdin || (f->flags & QF_CONSOLE)) {
    /* a prompt shows before the program waits for input */
    if (_qn_stdout->used && _qn_stdout->state == QS_WRITING) {
      qf_lock(_qn_stdout);
      qf_flushw(_qn_stdout);
      qf_unlock(_qn_stdout);
    }
  }
  qf_buffer(f);
  K_DWORD got = 0;
  if (!ReadFile(f->h, f->buf, (K_DWORD)f->size, &got, 0)) {
    K_DWORD e = GetLastError();
    if (e != 109) { /* a closed pipe is the end of the input */
      _qn_set_errno_from_win32(e);
      f->flags |= QF_ERR;
      return EOF;
    }
    got = 0;
  }
  f->pos = 0;
  f->end = got;
  if (!got) {
    f->flags |= QF_EOF;
    return EOF;
  }
  return 0;
}

static int qf_toread(FILE* f) {
  if (!(f->flags & QF_READ)) {
    f->flags |= QF_ERR;
    errno = EBADF;
    return 0;
  }
  if (f->state == QS_READING) return 1;
  if (f->state == QS_WRITING) {
    /* Held output goes to the file first, so that reading starts after it and the buffer is free
       for input. */
    if (!qf_flushw(f)) return 0;
  }
  f->state = QS_READING;
  f->pos = f->end = 0;
  return 1;
}

/* the unlocked getc */
int _qn_getc(FILE* f) {
  /* Pushed-back characters come first, the latest one first, and skip the "\r\n" and Ctrl-Z
     handling below. */
  if (f->nungot) return f->ungot[--f->nungot];
  if (f->flags & QF_STRING) {
    if (f->pos < f->end) return f->buf[f->pos++];
    f->flags |= QF_EOF;
    return EOF;
  }
  if (!qf_toread(f)) return EOF;
  if (f->pos == f->end && _qn_fill(f) == EOF) return EOF;
  int c = f->buf[f->pos++];
  /* In a file, pos steps back so that the mark stays the next byte and every later read ends there
     too. */
  if (c == 0x1A && (f->flags & QF_TEXT)) {
    /* Ctrl-Z ends a text file; on the console it ends this input and reading may go on */
    if (!(f->flags & QF_CONSOLE)) f->pos--;
    f->flags |= QF_EOF;
    return EOF;
  }
  if (c == '\r' && (f->flags & QF_TEXT)) {
    /* The '\r' was the last byte of the block, and its '\n' may open the next one. The refill is
       harmless because '\r' is already in c. */
    if (f->pos == f->end) {
      if (_qn_fill(f) == EOF) {
        /* The '\r' itself is still a character to deliver, so the end is not reported yet; the
           next read finds it again. */
        f->flags &= ~QF_EOF;
        return '\r';
      }
    }
    if (f->buf[f->pos] == '\n') {
      f->pos++;
      return '\n';
    }
  }
  return c;
}

/* Holds up to four characters in an array of their own, so the buffer is not altered and a
   caller's read-only string can be scanned. */
int _qn_ungetc(int c, FILE* f) {
  if (c == EOF || f->nungot == 4) return EOF;
  f->ungot[f->nungot++] = (unsigned char)c;
  f->flags &= ~QF_EOF;
  return (unsigned char)c;
}

/* ---- opening and closing ---- */
static FILE* qf_slot(void) {
  while (__sync_lock_test_and_set(&qn_tableLock, 1)) Sleep(0);
  FILE* r = 0;
  /* Slots 0 to 2 belong to the standard streams and are never handed out. */
  for (int i = 3; i < QN_NFILES && !r; ++i)
    if (!qn_files[i].used) {
      r = &qn_files[i];
      /* Clearing and claiming happen under the table lock, so two threads cannot take the same
         slot and nothing of the previous stream remains. */
      memset(r, 0, sizeof *r);
      r->used = 1;
    }
  __sync_lock_release(&qn_tableLock);
  if (!r) errno = EMFILE;
  return r;
}

/* Turns the mode text into CreateFile arguments and stream flags; 0 for an unknown first letter.
   Text is the default and 'b' turns it off. Later letters may come in any order ("rb+" equals
   "r+b"), and unknown ones are ignored. */
static int qf_parse(const char* mode, K_DWORD* access, K_DWORD* disp, int* flags) {
  int f = QF_TEXT;
  switch (*mode) {
    case 'r': *access = K_GENERIC_READ, *disp = K_OPEN_EXISTING, f |= QF_READ; break;
    case 'w': *access = K_GENERIC_WRITE, *disp = K_CREATE_ALWAYS, f |= QF_WRITE; break;
    case 'a': *access = K_GENERIC_WRITE, *disp = K_OPEN_ALWAYS, f |= QF_WRITE | QF_APPEND; break;
    default: return 0;
  }
  for (const char* p = mode + 1; *p; ++p) {
    if (*p == '+') {
      *access = K_GENERIC_READ | K_GENERIC_WRITE;
      f |= QF_READ | QF_WRITE;
    } else if (*p == 'b') {
      f &= ~QF_TEXT;
    } else if (*p == 't') {
      f |= QF_TEXT;
    } else if (*p == 'x' && *mode == 'w') {
      *disp = K_CREATE_NEW;
    }
  }
  *flags = f;
  return 1;
}

static FILE* qf_open(FILE* f, const char* name, const char* mode, K_DWORD extra) {
  K_DWORD access, disp;
  int flags;
  if (!name || !mode || !qf_parse(mode, &access, &disp, &flags)) {
    errno = EINVAL;
    return 0;
  }
  /* Share mode 3 lets others open the file for reading and writing meanwhile; extra adds flags for
     tmpfile. */
  K_HANDLE h = CreateFileA(name, access, 3, 0, disp, 0x80 | extra, 0);
  if (h == K_INVALID_HANDLE) {
    _qn_set_errno_from_win32(GetLastError());
    return 0;
  }
  /* The stream is changed only after the file is open, so a failed open leaves its fields as they
     were. */
  f->h = h;
  f->flags = flags;
  f->mode = _IOFBF;
  f->state = QS_IDLE;
  if (GetFileType(h) == 2) {
    f->flags |= QF_CONSOLE;
    f->mode = _IOLBF;
  }
  return f;
}

FILE* fopen(const char* name, const char* mode) {
  FILE* f = qf_slot();
  if (!f) return 0;
  if (!qf_open(f, name, mode, 0)) {
    /* Returns the claimed slot to the table; otherwise each failed open would use one up. */
    f->used = 0;
    return 0;
  }
  return f;
}

static int qf_close(FILE* f) {
  int r = 0;
  /* Held output must go out while the handle is still open. A failure is remembered, but the
     handle and buffer are released all the same. */
  if (f->state == QS_WRITING && !qf_flushw(f)) r = EOF;
  if (f->h && f->h != K_INVALID_HANDLE && !CloseHandle(f->h)) r = EOF;
  if (f->flags & QF_OWNBUF) free(f->buf);
  f->buf = 0;
  f->size = f->pos = f->end = 0;
  f->nungot = 0;
  f->state = QS_IDLE;
  return r;
}

int fclose(FILE* f) {
  if (!f || !f->used) {
    errno = EBADF;
    return EOF;
  }
  qf_lock(f);
  int r = qf_close(f);
  f->flags = 0;
  f->used = 0;
  qf_unlock(f);
  return r;
}

FILE* freopen(const char* name, const char* mode, FILE* f) {
  if (!f) return 0;
  qf_lock(f);
  if (!name) {
    /* the same file in another mode: only text and binary can change */
    K_DWORD a, d;
    int flags;
    if (!mode || !qf_parse(mode, &a, &d, &flags)) {
      qf_unlock(f);
      errno = EINVAL;
      return 0;
    }
    f->flags = (f->flags & ~QF_TEXT) | (flags & QF_TEXT);
    qf_unlock(f);
    return f;
  }
  /* The old file is closed before the new one is opened, whether or not the open succeeds. The
     FILE keeps its address, so stdout can be redirected this way. */
  qf_close(f);
  FILE* r = qf_open(f, name, mode, 0);
  if (!r) f->used = 0;
  qf_unlock(f);
  return r;
}

FILE* tmpfile(void) {
  static volatile int counter;
  char dir[300], name[400];
  K_DWORD n = GetTempPathA(sizeof dir, dir);
  if (n == 0 || n >= sizeof dir) strcpy(dir, ".\\");
  for (int tries = 0; tries < 100; ++tries) {
    int k = __sync_add_and_fetch(&counter, 1);
    /* The process id separates programs running at once, the counter the files within one program. */
    snprintf(name, sizeof name, "%sqn%lu_%d.tmp", dir, (unsigned long)GetCurrentProcessId(), k);
    FILE* f = qf_slot();
    if (!f) return 0;
    /* removed when closed (or when the program ends) */
    if (qf_open(f, name, "wxb+", 0x04000000)) return f;
    f->used = 0;
    /* "x" makes the open fail if the name exists; only then is the next number worth trying, as
       any other error would repeat. */
    if (errno != EEXIST) return 0;
  }
  return 0;
}

/* Only makes up a name and creates nothing. With a null argument the result lies in one static
   buffer that the next such call overwrites. */
char* tmpnam(char* s) {
  static char own[L_tmpnam];
  static volatile int counter;
  char dir[200];
  K_DWORD n = GetTempPathA(sizeof dir, dir);
  if (n == 0 || n >= sizeof dir) strcpy(dir, ".\\");
  if (!s) s = own;
  snprintf(s, L_tmpnam, "%sqn%lu_t%d.tmp", dir, (unsigned long)GetCurrentProcessId(),
           __sync_add_and_fetch(&counter, 1));
  return s;
}

int remove(const char* name) {
  if (!DeleteFileA(name)) {
    _qn_set_errno_from_win32(GetLastError());
    return -1;
  }
  return 0;
}
int rename(const char* from, const char* to) {
  if (!MoveFileA(from, to)) {
    _qn_set_errno_from_win32(GetLastError());
    return -1;
  }
  return 0;
}

int fflush(FILE* f) {
  if (!f) {
    _qn_flush_all();
    return 0;
  }
  qf_lock(f);
  int r = 0;
  if (f->state == QS_WRITING) r = qf_flushw(f) ? 0 : EOF;
  else if (f->state == QS_READING && !(f->flags & QF_CONSOLE) && f != _qn_stdin) qf_dropread(f);
  qf_unlock(f);
  return r;
}

/* Used by exit, raise and abort before they end the process. Streams not in the writing state hold
   no output and are passed over without taking their lock. */
void _qn_flush_all(void) {
  for (int i = 0; i < QN_NFILES; ++i) {
    FILE* f = &qn_files[i];
    if (f->used && f->state == QS_WRITING) {
      qf_lock(f);
      qf_flushw(f);
      qf_unlock(f);
    }
  }
}

int setvbuf(FILE* f, char* buf, int mode, size_t size) {
  if (!f || (mode != _IOFBF && mode != _IOLBF && mode != _IONBF)) return -1;
  qf_lock(f);
  if (f->state == QS_WRITING) qf_flushw(f);
  if (f->flags & QF_OWNBUF) free(f->buf);
  f->flags &= ~QF_OWNBUF;
  f->buf = 0;
  f->size = 0;
  f->mode = mode;
  /* When no usable buffer is given, buf stays null and qf_buffer allocates BUFSIZ bytes at the
     next use, whatever size was asked. A buffer that is given must outlive its use by the stream. */
  if (mode != _IONBF && buf && size > 1) {
    f->buf = (unsigned char*)buf;
    f->size = size;
  }
  f->pos = f->end = 0;
  f->nungot = 0;
  f->state = QS_IDLE;
  qf_unlock(f);
  return 0;
}
void setbuf(FILE* f, char* buf) { setvbuf(f, buf, buf ? _IOFBF : _IONBF, BUFSIZ); }

/* ---- characters and blocks ---- */
int fputc(int c, FILE* f) {
  unsigned char b = (unsigned char)c;
  qf_lock(f);
  size_t n = qf_write(f, &b, 1);
  qf_unlock(f);
  /* Answers the byte as unsigned, so writing 0xFF gives 255 and is not mistaken for EOF. */
  return n == 1 ? b : EOF;
}
int putc(int c, FILE* f) { return fputc(c, f); }
int putchar(int c) { return fputc(c, stdout); }
int fputs(const char* s, FILE* f) {
  size_t n = strlen(s);
  qf_lock(f);
  size_t w = qf_write(f, s, n);
  qf_unlock(f);
  return w == n ? 0 : EOF;
}
int puts(const char* s) {
  size_t n = strlen(s);
  /* One lock spans the text and its newline, so output from another thread cannot come between
     them. */
  qf_lock(stdout);
  size_t w = qf_write(stdout, s, n);
  size_t nl = w == n ? qf_write(stdout, "\n", 1) : 0;
  qf_unlock(stdout);
  return nl == 1 ? 0 : EOF;
}
size_t fwrite(const void* p, size_t size, size_t n, FILE* f) {
  if (!size || !n) return 0;
  qf_lock(f);
  size_t w = qf_write(f, p, size * n);
  qf_unlock(f);
  /* Counts whole items only: 10 bytes written of 4-byte items answer 2. */
  return w / size;
}
int fgetc(FILE* f) {
  qf_lock(f);
  int c = _qn_getc(f);
  qf_unlock(f);
  return c;
}
int getc(FILE* f) { return fgetc(f); }
int getchar(void) { return fgetc(stdin); }
int ungetc(int c, FILE* f) {
  qf_lock(f);
  int r = _qn_ungetc(c, f);
  qf_unlock(f);
  return r;
}
char* fgets(char* s, int n, FILE* f) {
  if (n <= 0) return 0;
  qf_lock(f);
  int k = 0;
  while (k < n - 1) {
    int c = _qn_getc(f);
    if (c == EOF) break;
    s[k++] = (char)c;
    if (c == '\n') break;
  }
  qf_unlock(f);
  /* Null means that the input ended before any character; a last line without newline is still
     returned. With n of 1 nothing is read and the result is an empty string. */
  if (k == 0 && n > 1) return 0;
  s[k] = 0;
  return s;
}
size_t fread(void* p, size_t size, size_t n, FILE* f) {
  if (!size || !n) return 0;
  size_t want = size * n, got = 0;
  unsigned char* d = p;
  qf_lock(f);
  /* Binary streams copy whole blocks; text and string streams go through _qn_getc, which does the
     translation. */
  if (!(f->flags & QF_TEXT) && !(f->flags & QF_STRING) && qf_toread(f)) {
    while (got < want && f->nungot) d[got++] = (unsigned char)f->ungot[--f->nungot];
    while (got < want) {
      if (f->pos < f->end) {
        size_t k = f->end - f->pos;
        if (k > want - got) k = want - got;
        memcpy(d + got, f->buf + f->pos, k);
        f->pos += k;
        got += k;
      } else if (want - got >= f->size) {
        /* The buffer is empty here and the rest is at least its size, so it is read straight into
           the caller's memory. Before a buffer exists size is 0, and this way is taken too. */
        K_DWORD r = 0;
        if (!ReadFile(f->h, d + got, (K_DWORD)(want - got), &r, 0)) {
          f->flags |= QF_ERR;
          break;
        }
        if (!r) {
          f->flags |= QF_EOF;
          break;
        }
        got += r;
      } else if (_qn_fill(f) == EOF) {
        break;
      }
    }
  } else {
    while (got < want) {
      int c = _qn_getc(f);
      if (c == EOF) break;
      d[got++] = (unsigned char)c;
    }
  }
  qf_unlock(f);
  return got / size;
}

/* ---- positions ---- */
static long long qf_where(FILE* f) {
  long hi = 0;
  K_DWORD lo = SetFilePointer(f->h, 0, &hi, 1);
  if (lo == 0xFFFFFFFFu && GetLastError() != 0) return -1;
  return ((long long)hi << 32) | lo;
}

long long _ftelli64(FILE* f) {
  qf_lock(f);
  long long at = qf_where(f);
  if (at >= 0) {
    /* The file pointer is ahead of the program by the unread bytes. With 512 read, pos at 100 and
       one byte pushed back, the answer is 512 - 412 - 1 = 99. */
    if (f->state == QS_READING) at -= (long long)(f->end - f->pos) + f->nungot;
    else if (f->state == QS_WRITING) {
      if (f->flags & QF_APPEND) {
        /* Held bytes of an appending stream will land at the end of the file, wherever the pointer
           is now, so they are written before the position is asked. */
        qf_flushw(f);
        at = qf_where(f);
      } else {
        at += (long long)f->pos;
      }
    }
  } else {
    errno = ESPIPE;
  }
  qf_unlock(f);
  return at;
}
long ftell(FILE* f) {
  long long at = _ftelli64(f);
  /* A position of 2 GB or more does not fit the 32-bit long; _ftelli64 can answer it. */
  if (at > 0x7FFFFFFF) {
    errno = EINVAL;
    return -1;
  }
  return (long)at;
}

int _fseeki64(FILE* f, long long off, int whence) {
  if (whence < 0 || whence > 2) {
    errno = EINVAL;
    return -1;
  }
  qf_lock(f);
  if (f->state == QS_WRITING) qf_flushw(f);
  /* The caller counts from what the program has consumed, the system from the end of the
     read-ahead; the difference is taken off before the counters are cleared. */
  if (whence == SEEK_CUR && f->state == QS_READING) off -= (long long)(f->end - f->pos) + f->nungot;
  f->pos = f->end = 0;
  f->nungot = 0;
  f->state = QS_IDLE;
  long hi = (long)(off >> 32);
  /* 0xFFFFFFFF is also a valid low half of a position, so only the error code tells failure from
     success, and an old one must not remain. */
  SetLastError(0);
  K_DWORD lo = SetFilePointer(f->h, (long)(off & 0xFFFFFFFF), &hi, (K_DWORD)whence);
  int r = 0;
  if (lo == 0xFFFFFFFFu && GetLastError() != 0) {
    _qn_set_errno_from_win32(GetLastError());
    r = -1;
  } else {
    f->flags &= ~QF_EOF;
  }
  qf_unlock(f);
  return r;
}
int fseek(FILE* f, long off, int whence) { return _fseeki64(f, off, whence); }
void rewind(FILE* f) {
  _fseeki64(f, 0, SEEK_SET);
  f->flags &= ~QF_ERR;
}
int fgetpos(FILE* f, fpos_t* pos) {
  long long at = _ftelli64(f);
  if (at < 0) return -1;
  *pos = at;
  return 0;
}
int fsetpos(FILE* f, const fpos_t* pos) { return _fseeki64(f, *pos, SEEK_SET); }
int feof(FILE* f) { return (f->flags & QF_EOF) != 0; }
int ferror(FILE* f) { return (f->flags & QF_ERR) != 0; }
void clearerr(FILE* f) { f->flags &= ~(QF_EOF | QF_ERR); }
/* The index in the table, so the standard streams give 0, 1 and 2. */
int _fileno(FILE* f) { return (int)(f - qn_files); }

void perror(const char* s) {
  /* The message is fetched before any writing, which could itself change errno. */
  const char* m = strerror(errno);
  qf_lock(stderr);
  if (s && *s) {
    qf_write(stderr, s, strlen(s));
    qf_write(stderr, ": ", 2);
  }
  qf_write(stderr, m, strlen(m));
  qf_write(stderr, "\n", 1);
  qf_unlock(stderr);
}

/* ---- formatted output to streams ---- */
static void file_put(qn_sink* s, const char* p, size_t n) {
  /* The formatter has no way to see a short write, so it is noted in the sink. */
  if (qf_write(s->f, p, n) != n) s->failed = 1;
}

int vfprintf(FILE* f, const char* fmt, va_list ap) {
  qn_sink s = {file_put, 0, 0, f, 0, 0};
  qf_lock(f);
  int keep = f->mode;
  /* On first use the stream has no buffer yet; this gives it the single byte that the next test
     looks for. */
  if (keep == _IONBF && !f->buf) qf_buffer(f);
  /* an unbuffered stream gets the whole text in one write */
  if (keep == _IONBF && f->buf == &f->one && (f->flags & QF_WRITE)) {
    unsigned char tmp[512];
    f->buf = tmp;
    f->size = sizeof tmp;
    /* While the mode says full buffering, qf_write neither swaps in its own buffer nor flushes
       after each piece the formatter delivers. */
    f->mode = _IOFBF;
    qf_towrite(f);
    int r = _qn_format(&s, fmt, ap);
    qf_flushw(f);
    f->buf = &f->one;
    f->size = 1;
    f->mode = keep;
    qf_unlock(f);
    return r;
  }
  int r = _qn_format(&s, fmt, ap);
  qf_unlock(f);
  return r;
}
int fprintf(FILE* f, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = vfprintf(f, fmt, ap);
  va_end(ap);
  return r;
}
int vprintf(const char* fmt, va_list ap) { return vfprintf(stdout, fmt, ap); }
int printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = vfprintf(stdout, fmt, ap);
  va_end(ap);
  return r;
}

/* ---- formatted input ---- */
int vfscanf(FILE* f, const char* fmt, va_list ap) {
  qf_lock(f);
  int r = _qn_scan(f, fmt, ap);
  qf_unlock(f);
  return r;
}
int fscanf(FILE* f, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = vfscanf(f, fmt, ap);
  va_end(ap);
  return r;
}
int vscanf(const char* fmt, va_list ap) { return vfscanf(stdin, fmt, ap); }
int scanf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = vfscanf(stdin, fmt, ap);
  va_end(ap);
  return r;
}
int vsscanf(const char* s, const char* fmt, va_list ap) {
  /* A private FILE over the string: no slot, no handle and, as no other thread can see it, no
     lock. */
  FILE f;
  memset(&f, 0, sizeof f);
  f.flags = QF_STRING | QF_READ;
  f.buf = (unsigned char*)s;
  /* The end lies before the terminating zero, so the scan sees EOF there and never the zero
     itself. */
  f.end = strlen(s);
  return _qn_scan(&f, fmt, ap);
}
int sscanf(const char* s, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = vsscanf(s, fmt, ap);
  va_end(ap);
  return r;
}

// Console output of a tool run. The module is linked with the C runtime's output functions wrapped
// (ToolDll.cmake), so every write of the tool to its console arrives here and becomes one
// ReportOutput call of the current run. Writes to other files, and writes outside a run, go to the
// C runtime as they are.
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shellrun.h"

extern "C" {
int __real_vfprintf(FILE* stream, const char* format, va_list args);
int __real_fputs(const char* text, FILE* stream);
int __real_fputc(int c, FILE* stream);
int __real_putc(int c, FILE* stream);
size_t __real_fwrite(const void* data, size_t size, size_t count, FILE* stream);
void __real_perror(const char* text);
}

namespace {

using pfshell::Run;

// The run whose callbacks get a write to `stream`, or null when the write goes to the stream.
// The output and error streams are the console; other streams are when they are character devices.
Run* ConsoleRun(FILE* stream) {
  Run* run = pfshell::CurrentRun();
  if (!run || !stream) return nullptr;
  if (stream == stdout || stream == stderr) return run;
  int fd = fileno(stream);
  return fd >= 0 && isatty(fd) ? run : nullptr;
}

// One write: a terminated copy of the bytes to ReportOutput. When no copy can be had, the bytes go
// in terminated pieces through a buffer of our own; the caller's bytes are never written to.
void Emit(Run* run, const char* bytes, size_t n) {
  if (n == 0 || !run->callbacks.ReportOutput) return;
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) {
    std::memcpy(copy, bytes, n);
    copy[n] = '\0';
    run->callbacks.ReportOutput(copy);
    std::free(copy);
    return;
  }
  char piece[256];
  while (n > 0) {
    size_t k = n < sizeof piece - 1 ? n : sizeof piece - 1;
    std::memcpy(piece, bytes, k);
    piece[k] = '\0';
    run->callbacks.ReportOutput(piece);
    bytes += k;
    n -= k;
  }
}

int EmitFormatted(Run* run, const char* format, va_list args) {
  char small[512];
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  if (n < 0) {
    va_end(again);
    return n;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    if (n > 0 && run->callbacks.ReportOutput) run->callbacks.ReportOutput(small);
    va_end(again);
    return n;
  }
  char* text = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
  if (!text) {
    // Without memory the first part is what can be shown.
    if (run->callbacks.ReportOutput) run->callbacks.ReportOutput(small);
    va_end(again);
    return n;
  }
  std::vsnprintf(text, static_cast<size_t>(n) + 1, format, again);
  va_end(again);
  if (run->callbacks.ReportOutput) run->callbacks.ReportOutput(text);
  std::free(text);
  return n;
}

}  // namespace

extern "C" {

int __wrap_vfprintf(FILE* stream, const char* format, va_list args) {
  if (Run* run = ConsoleRun(stream)) return EmitFormatted(run, format, args);
  return __real_vfprintf(stream, format, args);
}

int __wrap_fprintf(FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = __wrap_vfprintf(stream, format, args);
  va_end(args);
  return n;
}

int __wrap_vprintf(const char* format, va_list args) { return __wrap_vfprintf(stdout, format, args); }

int __wrap_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = __wrap_vfprintf(stdout, format, args);
  va_end(args);
  return n;
}

// The checking forms the compiler uses when the sources ask for fortified calls.
int __wrap___vfprintf_chk(FILE* stream, int, const char* format, va_list args) {
  return __wrap_vfprintf(stream, format, args);
}
int __wrap___fprintf_chk(FILE* stream, int, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = __wrap_vfprintf(stream, format, args);
  va_end(args);
  return n;
}
int __wrap___vprintf_chk(int, const char* format, va_list args) { return __wrap_vfprintf(stdout, format, args); }
int __wrap___printf_chk(int, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = __wrap_vfprintf(stdout, format, args);
  va_end(args);
  return n;
}

int __wrap_fputs(const char* text, FILE* stream) {
  if (Run* run = ConsoleRun(stream)) {
    Emit(run, text, std::strlen(text));
    return 0;
  }
  return __real_fputs(text, stream);
}

int __wrap_puts(const char* text) {
  if (Run* run = ConsoleRun(stdout)) {
    size_t n = std::strlen(text);
    char* line = static_cast<char*>(std::malloc(n + 2));
    if (line) {
      std::memcpy(line, text, n);
      line[n] = '\n';
      line[n + 1] = '\0';
      Emit(run, line, n + 1);
      std::free(line);
    } else {
      Emit(run, text, n);
      Emit(run, "\n", 1);
    }
    return 0;
  }
  if (__real_fputs(text, stdout) == EOF) return EOF;
  return __real_fputc('\n', stdout) == EOF ? EOF : 0;
}

int __wrap_fputc(int c, FILE* stream) {
  if (Run* run = ConsoleRun(stream)) {
    char ch = static_cast<char>(c);
    Emit(run, &ch, 1);
    return static_cast<unsigned char>(c);
  }
  return __real_fputc(c, stream);
}

int __wrap_putc(int c, FILE* stream) {
  if (ConsoleRun(stream)) return __wrap_fputc(c, stream);
  return __real_putc(c, stream);
}

int __wrap_putchar(int c) { return ConsoleRun(stdout) ? __wrap_fputc(c, stdout) : __real_fputc(c, stdout); }

size_t __wrap_fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  if (Run* run = ConsoleRun(stream)) {
    Emit(run, static_cast<const char*>(data), size * count);
    return count;
  }
  return __real_fwrite(data, size, count, stream);
}

void __wrap_perror(const char* text) {
  if (Run* run = ConsoleRun(stderr)) {
    const char* reason = std::strerror(errno);
    char line[512];
    if (text && *text) {
      std::snprintf(line, sizeof line, "%s: %s\n", text, reason);
    } else {
      std::snprintf(line, sizeof line, "%s\n", reason);
    }
    Emit(run, line, std::strlen(line));
    return;
  }
  __real_perror(text);
}

}  // extern "C"

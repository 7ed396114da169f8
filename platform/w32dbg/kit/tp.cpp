// tp.exe: the program the debug engine's front end is checked on. It carries the engine's
// transport, so the engine can debug it; a loop with a direct call, a function returning a
// 64-bit integer, and a store to an int at an odd address.
#include "kit.h"
#include "transp.h"

#pragma pack(push, 1)
struct Packed {
  char tag;
  int value;  // at an odd address
};
#pragma pack(pop)

Packed g_packed = {'p', 0};
int g_total;

static void say(const char* text) {
  DWORD n = 0, len = 0;
  while (text[len]) ++len;
  WriteFile(GetStdHandle((DWORD)-11), text, len, &n, 0);
}

int twice(int v) {
  int r = v * 2;
  return r;
}

long long wide(int a, int b) {
  long long w = (long long)a * 100000 + b;
  return w;
}

extern "C" int extra(void);

int main() {
  int sum = 0;
  for (int i = 0; i < 3; ++i)
    sum += twice(i);
  g_total = sum;
  long long w = wide(sum, 7);
  g_packed.value = (int)w;
  say(g_total == 6 ? "tp: total 6\n" : "tp: total changed\n");
  return extra();
}

extern "C" int start(void) {
  kt_start();
  int code = main();
  ExitProcess(code);
  return code;
}

// What the first argument asks for beside main's work (after it, in the same run): "div" divides
// by g_divisor (0), "loop" runs until g_stop is set.
volatile int g_divisor;
volatile int g_stop;

static bool has_word(const char* cmd, const char* word) {
  for (; *cmd; ++cmd) {
    const char *a = cmd, *b = word;
    while (*b && *a == *b) ++a, ++b;
    if (!*b && (!*a || *a == ' ')) return true;
  }
  return false;
}

extern "C" int extra(void) {
  const char* cmd = GetCommandLineA();
  if (has_word(cmd, "div")) return 10 / g_divisor;
  if (has_word(cmd, "loop"))
    while (!g_stop) ++g_total;
  return 0;
}

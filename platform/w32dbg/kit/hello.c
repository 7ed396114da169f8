/* The kit's main program. Its first argument picks what it does (see the scenarios of the
   debugging tests): nothing given says "hi" to the debugger and exits with 7. */
#include "kit.h"

/* Volatile makes the compiler perform each store, so a watch on this address sees every pass of
   "loop" as well as the single write of "store". */
volatile int g_watched;
/* Nothing in the program writes this, so it stays 0 unless changed from outside: "div" divides by
   it and "loop" spins until it is nonzero. */
volatile int g_stop;
static int g_calls;

/* Compares whole strings: "div" against "divide" stops at the terminator against 'i' and answers
   0. */
static int same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

/* Answers a pointer into the command line itself, running to its end, so a trailing blank or a
   second argument makes every scenario comparison fail. */
static const char* first_arg(const char* cmd) {
  /* skip the program name (quoted or not) and the blanks after it */
  if (*cmd == '"') {
    ++cmd;
    while (*cmd && *cmd != '"') ++cmd;
    /* Steps over the closing quote, but not past the terminator when the quote is missing. */
    if (*cmd) ++cmd;
  } else {
    while (*cmd && *cmd != ' ') ++cmd;
  }
  while (*cmd == ' ') ++cmd;
  return cmd;
}

void marked(void) { ++g_calls; }

int add(int a, int b) {
  int sum = a + b;
  return sum;
}

int kit_shapes(int n);

int divide(int a, int b) { return a / b; }

DWORD WINAPI worker(void* param) {
  OutputDebugStringA("worker");
  return (DWORD)(unsigned long)param;
}

static void say(const char* text) {
  DWORD n = 0, len = 0;
  while (text[len]) ++len;
  WriteFile(GetStdHandle((DWORD)-11), text, len, &n, 0);
}

int start(void) {
  const char* arg = first_arg(GetCommandLineA());
  if (same(arg, "div")) {
    g_watched = divide(10, g_stop);
  } else if (same(arg, "store")) {
    g_watched = 0x12345678;
  } else if (same(arg, "threads")) {
    DWORD tid = 0;
    HANDLE h = CreateThread(0, 0, worker, (void*)3, 0, &tid);
    WaitForSingleObject(h, 0xFFFFFFFF);
    CloseHandle(h);
  } else if (same(arg, "dll")) {
    HANDLE m = LoadLibraryA("kitdll.dll");
    int (*add)(int, int) = m ? (int (*)(int, int))GetProcAddress(m, "kit_add") : 0;
    if (!add || add(2, 3) != 5) ExitProcess(1);
    FreeLibrary(m);
  } else if (same(arg, "loop")) {
    while (!g_stop) ++g_watched;
  } else if (same(arg, "env")) {
    char value[64];
    DWORD n = GetEnvironmentVariableA("W32DBG_KIT", value, sizeof value);
    OutputDebugStringA(n && n < sizeof value ? value : "no value");
  } else if (same(arg, "sem")) {
    HANDLE s = CreateSemaphoreA(0, 0, 1, "w32dbg-kit-sem");
    long prev = -1;
    /* The count starts at 0 with a maximum of 1: the first release reports 0, the second is
       refused, one wait takes the count and the next times out. */
    int ok = s && ReleaseSemaphore(s, 1, &prev) && prev == 0 && !ReleaseSemaphore(s, 1, 0) &&
             WaitForSingleObject(s, 0) == 0 && WaitForSingleObject(s, 0) == 0x102;
    CloseHandle(s);
    OutputDebugStringA(ok ? "sem ok" : "sem failed");
  } else if (same(arg, "bench")) {
    for (int i = 0; i < 10000; ++i) marked();
  } else {
    marked();
    /* kit_shapes(3) adds 2 * i + 2 + 1 for i = 0 to 2: 3 + 5 + 7 = 15. */
    if (add(2, 3) != 5 || kit_shapes(3) != 15) ExitProcess(1);
    OutputDebugStringA("hi");
    say("hello\n");
  }
  ExitProcess(7);
  return 0;
}

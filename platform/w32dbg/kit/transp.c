/* The program's part of the debug engine's in-process call transport: a helper thread that
   announces itself at a breakpoint (the markers in ESI and EDI, its data area in EDX, its thread
   id in EAX) and then parks, the data area (a version word and the addresses of the three
   routines, then room for the texts the engine passes in) and the routines. The engine runs a
   routine with its arguments in ESI (A) and EDI (B); it ends at a breakpoint with its results in
   ESI, EDI and EAX, and the engine puts the thread's registers back. */
#include "kit.h"
#include "transp.h"

#define KT_MARK_ESI 0x4B6C7470u
#define KT_MARK_EDI 0x7073706Bu
#define KT_VERSION 0x00010001u

__declspec(dllimport) DWORD WINAPI GetLastError(void);
__declspec(dllimport) void* WINAPI VirtualAlloc(void* at, DWORD size, DWORD type, DWORD protect);

volatile DWORD kt_area[256];
DWORD kt_a, kt_b, kt_r1, kt_r2;
static HANDLE kt_ready;

static HANDLE kt_parked;

/* The helper's resting place once the engine has let it go. */
void kt_park(void) {
  for (;;) WaitForSingleObject(kt_parked, 0xFFFFFFFF);
}

/* A = 0, B = 0: the library named by the text in the data area after the block. */
void kt_do_load(void) {
  HANDLE m = LoadLibraryA((const char*)&kt_area[4]);
  kt_r1 = (DWORD)m;
  kt_r2 = m ? 0 : GetLastError();
}
/* A the module, B a name's address or an ordinal. */
void kt_do_proc(void) {
  void* p = GetProcAddress((HANDLE)kt_a, (const char*)kt_b);
  kt_r1 = (DWORD)p;
  kt_r2 = p ? 0 : GetLastError();
}
/* A the byte count, B 1 for code memory, 0 for data. */
void kt_do_memory(void) {
  kt_r1 = (DWORD)VirtualAlloc(0, kt_a, 0x3000, kt_b ? 0x40 : 0x04);
  kt_r2 = kt_r1 ? 0 : GetLastError();
}

#define KT_ROUTINE(name, work)                                                              \
  __attribute__((naked)) void name(void) {                                                  \
    __asm__ volatile("movl %esi, _kt_a\n\tmovl %edi, _kt_b\n\tcall _" #work "\n\t"          \
                     "movl _kt_r1, %esi\n\tmovl _kt_r2, %edi\n\tmovl _kt_r1, %eax\n\tint3\n\tret\n");      \
  }
KT_ROUTINE(kt_load, kt_do_load)
KT_ROUTINE(kt_proc, kt_do_proc)
KT_ROUTINE(kt_memory, kt_do_memory)

static DWORD WINAPI kt_helper(void* unused) {
  (void)unused;
  kt_area[0] = KT_VERSION;
  kt_area[1] = (DWORD)kt_load;
  kt_area[2] = (DWORD)kt_proc;
  kt_area[3] = (DWORD)kt_memory;
  DWORD tid = GetCurrentThreadId();
  __asm__ volatile("int3" : : "a"(tid), "d"(kt_area), "S"(KT_MARK_ESI), "D"(KT_MARK_EDI) : "memory");
  ReleaseSemaphore(kt_ready, 1, 0);
  kt_park();
  return 0;
}

void kt_start(void) {
  char value[8];
  DWORD tid = 0;
  HANDLE h;
  if (!GetEnvironmentVariableA("$$dedaol$won$si$htuels$$", value, sizeof value)) return;
  kt_ready = CreateSemaphoreA(0, 0, 1, 0);
  kt_parked = CreateSemaphoreA(0, 0, 1, 0);
  h = CreateThread(0, 0, kt_helper, 0, 0, &tid);
  if (h) WaitForSingleObject(kt_ready, 0xFFFFFFFF);
}

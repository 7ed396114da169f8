/* What the compiler's code calls by itself on this ABI: 64-bit division and shifts, the stack
   probe, float-to-integer conversion, the floating-point marker, the stack cookie, setjmp and
   longjmp. */
#include <stdint.h>
#include <string.h>
#include "crt.h"

int _fltused = 0x9875;

/* ---- 64-bit division: shift and subtract (the compiler would call us for a / on 64 bits) ---- */
static uint64_t qn_udivmod(uint64_t a, uint64_t b, uint64_t* rem) {
  if (b == 0) {
    /* a division by zero faults like the instruction does */
    volatile uint32_t zero = 0;
    uint32_t q = (uint32_t)a / zero;
    *rem = q;
    return q;
  }
  if ((b >> 32) == 0 && (a >> 32) < b) {
    uint32_t q, r;
    __asm__("divl %4" : "=a"(q), "=d"(r) : "a"((uint32_t)a), "d"((uint32_t)(a >> 32)), "rm"((uint32_t)b));
    *rem = r;
    return q;
  }
  if ((b >> 32) == 0) {
    uint32_t hi = (uint32_t)(a >> 32), lo = (uint32_t)a, d = (uint32_t)b;
    uint32_t qh, r, ql;
    __asm__("divl %4" : "=a"(qh), "=d"(r) : "a"(hi), "d"(0u), "rm"(d));
    __asm__("divl %4" : "=a"(ql), "=d"(r) : "a"(lo), "d"(r), "rm"(d));
    *rem = r;
    return ((uint64_t)qh << 32) | ql;
  }
  uint64_t q = 0, r = 0;
  int top = 63 - __builtin_clzll(a | 1);
  for (int i = top; i >= 0; --i) {
    r = (r << 1) | ((a >> i) & 1);
    if (r >= b) {
      r -= b;
      q |= 1ull << i;
    }
  }
  *rem = r;
  return q;
}

__attribute__((stdcall, used)) int64_t qn_alldiv(int64_t a, int64_t b) __asm__("__alldiv");
__attribute__((stdcall, used)) int64_t qn_alldiv(int64_t a, int64_t b) {
  uint64_t r;
  uint64_t ua = a < 0 ? 0 - (uint64_t)a : (uint64_t)a, ub = b < 0 ? 0 - (uint64_t)b : (uint64_t)b;
  uint64_t q = qn_udivmod(ua, ub, &r);
  return (a < 0) != (b < 0) ? (int64_t)(0 - q) : (int64_t)q;
}
__attribute__((stdcall, used)) int64_t qn_allrem(int64_t a, int64_t b) __asm__("__allrem");
__attribute__((stdcall, used)) int64_t qn_allrem(int64_t a, int64_t b) {
  uint64_t r;
  uint64_t ua = a < 0 ? 0 - (uint64_t)a : (uint64_t)a, ub = b < 0 ? 0 - (uint64_t)b : (uint64_t)b;
  qn_udivmod(ua, ub, &r);
  return a < 0 ? (int64_t)(0 - r) : (int64_t)r;
}
__attribute__((stdcall, used)) uint64_t qn_aulldiv(uint64_t a, uint64_t b) __asm__("__aulldiv");
__attribute__((stdcall, used)) uint64_t qn_aulldiv(uint64_t a, uint64_t b) {
  uint64_t r;
  return qn_udivmod(a, b, &r);
}
__attribute__((stdcall, used)) uint64_t qn_aullrem(uint64_t a, uint64_t b) __asm__("__aullrem");
__attribute__((stdcall, used)) uint64_t qn_aullrem(uint64_t a, uint64_t b) {
  uint64_t r;
  qn_udivmod(a, b, &r);
  return r;
}
__attribute__((stdcall, used)) uint64_t qn_allmul(uint64_t a, uint64_t b) __asm__("__allmul");
__attribute__((stdcall, used)) uint64_t qn_allmul(uint64_t a, uint64_t b) {
  uint32_t al = (uint32_t)a, bl = (uint32_t)b;
  uint64_t low = (uint64_t)al * bl;
  uint32_t cross = (uint32_t)(a >> 32) * bl + al * (uint32_t)(b >> 32);
  return low + ((uint64_t)cross << 32);
}

/* The quotient and remainder together: quotient in edx:eax, remainder in ebx:ecx. */
__attribute__((used)) static void qn_dvrm(uint32_t* io, int sign) {
  /* io: a lo, a hi, b lo, b hi in; quotient lo, hi, remainder lo, hi out */
  uint64_t a = io[0] | ((uint64_t)io[1] << 32), b = io[2] | ((uint64_t)io[3] << 32), q, r;
  if (sign) {
    int64_t sa = (int64_t)a, sb = (int64_t)b;
    uint64_t ua = sa < 0 ? 0 - a : a, ub = sb < 0 ? 0 - b : b;
    q = qn_udivmod(ua, ub, &r);
    if ((sa < 0) != (sb < 0)) q = 0 - q;
    if (sa < 0) r = 0 - r;
  } else {
    q = qn_udivmod(a, b, &r);
  }
  io[0] = (uint32_t)q;
  io[1] = (uint32_t)(q >> 32);
  io[2] = (uint32_t)r;
  io[3] = (uint32_t)(r >> 32);
}

__asm__(
    ".text\n"
    ".globl __alldvrm\n"
    "__alldvrm:\n"
    "  pushl $1\n"
    "  jmp 1f\n"
    ".globl __aulldvrm\n"
    "__aulldvrm:\n"
    "  pushl $0\n"
    "1:\n"
    "  leal 8(%esp), %eax\n" /* the four argument words */
    "  pushl %eax\n"
    "  call _qn_dvrm\n"
    "  addl $8, %esp\n"
    "  movl 4(%esp), %eax\n"
    "  movl 8(%esp), %edx\n"
    "  movl 12(%esp), %ecx\n"
    "  movl 16(%esp), %ebx\n"
    "  ret $16\n"

    /* shifts of edx:eax by cl */
    ".globl __allshl\n"
    "__allshl:\n"
    "  cmpb $64, %cl\n"
    "  jae 2f\n"
    "  cmpb $32, %cl\n"
    "  jae 3f\n"
    "  shldl %cl, %eax, %edx\n"
    "  shll %cl, %eax\n"
    "  ret\n"
    "3:\n"
    "  movl %eax, %edx\n"
    "  xorl %eax, %eax\n"
    "  andb $31, %cl\n"
    "  shll %cl, %edx\n"
    "  ret\n"
    "2:\n"
    "  xorl %eax, %eax\n"
    "  xorl %edx, %edx\n"
    "  ret\n"

    ".globl __aullshr\n"
    "__aullshr:\n"
    "  cmpb $64, %cl\n"
    "  jae 2b\n"
    "  cmpb $32, %cl\n"
    "  jae 4f\n"
    "  shrdl %cl, %edx, %eax\n"
    "  shrl %cl, %edx\n"
    "  ret\n"
    "4:\n"
    "  movl %edx, %eax\n"
    "  xorl %edx, %edx\n"
    "  andb $31, %cl\n"
    "  shrl %cl, %eax\n"
    "  ret\n"

    ".globl __allshr\n"
    "__allshr:\n"
    "  cmpb $64, %cl\n"
    "  jae 5f\n"
    "  cmpb $32, %cl\n"
    "  jae 6f\n"
    "  shrdl %cl, %edx, %eax\n"
    "  sarl %cl, %edx\n"
    "  ret\n"
    "6:\n"
    "  movl %edx, %eax\n"
    "  sarl $31, %edx\n"
    "  andb $31, %cl\n"
    "  sarl %cl, %eax\n"
    "  ret\n"
    "5:\n"
    "  sarl $31, %edx\n"
    "  movl %edx, %eax\n"
    "  ret\n"

    /* the stack probe: eax bytes are taken from the stack, touching each page on the way */
    ".globl __chkstk\n"
    ".globl __alloca_probe\n"
    ".globl __chkstk_ms\n"
    "__chkstk:\n"
    "__alloca_probe:\n"
    "  pushl %ecx\n"
    "  leal 8(%esp), %ecx\n"
    "7:\n"
    "  cmpl $0x1000, %eax\n"
    "  jb 8f\n"
    "  subl $0x1000, %ecx\n"
    "  testl %eax, (%ecx)\n"
    "  subl $0x1000, %eax\n"
    "  jmp 7b\n"
    "8:\n"
    "  subl %eax, %ecx\n"
    "  testl %eax, (%ecx)\n"
    "  movl %esp, %eax\n"
    "  movl %ecx, %esp\n"
    "  movl (%eax), %ecx\n"
    "  pushl 4(%eax)\n"
    "  ret\n"
    /* the probe that only touches the pages (the caller moves esp itself) */
    "__chkstk_ms:\n"
    "  pushl %ecx\n"
    "  pushl %eax\n"
    "  leal 12(%esp), %ecx\n"
    "9:\n"
    "  cmpl $0x1000, %eax\n"
    "  jb 10f\n"
    "  subl $0x1000, %ecx\n"
    "  testl %eax, (%ecx)\n"
    "  subl $0x1000, %eax\n"
    "  jmp 9b\n"
    "10:\n"
    "  subl %eax, %ecx\n"
    "  testl %eax, (%ecx)\n"
    "  popl %eax\n"
    "  popl %ecx\n"
    "  ret\n"

    /* st(0) to a 64-bit integer in edx:eax, truncating, popped */
    ".globl __ftol2\n"
    ".globl __ftol2_sse\n"
    ".globl __ftol\n"
    "__ftol2:\n"
    "__ftol2_sse:\n"
    "__ftol:\n"
    "  subl $12, %esp\n"
    "  fnstcw 8(%esp)\n"
    "  movw 8(%esp), %ax\n"
    "  orw $0x0C00, %ax\n"
    "  movw %ax, 10(%esp)\n"
    "  fldcw 10(%esp)\n"
    "  fistpll (%esp)\n"
    "  fldcw 8(%esp)\n"
    "  movl (%esp), %eax\n"
    "  movl 4(%esp), %edx\n"
    "  addl $12, %esp\n"
    "  ret\n"

    /* setjmp: ebp, ebx, edi, esi, esp after the return, the return address */
    ".globl __setjmp\n"
    ".globl __setjmp3\n"
    ".globl _setjmp\n"
    "__setjmp:\n"
    "__setjmp3:\n"
    "_setjmp:\n"
    "  movl 4(%esp), %edx\n"
    "  movl %ebp, 0(%edx)\n"
    "  movl %ebx, 4(%edx)\n"
    "  movl %edi, 8(%edx)\n"
    "  movl %esi, 12(%edx)\n"
    "  leal 4(%esp), %ecx\n"
    "  movl %ecx, 16(%edx)\n"
    "  movl (%esp), %ecx\n"
    "  movl %ecx, 20(%edx)\n"
    "  xorl %eax, %eax\n"
    "  ret\n"
    ".globl _longjmp\n"
    "_longjmp:\n"
    "  movl 4(%esp), %edx\n"
    "  movl 8(%esp), %eax\n"
    "  testl %eax, %eax\n"
    "  jnz 11f\n"
    "  incl %eax\n"
    "11:\n"
    "  movl 0(%edx), %ebp\n"
    "  movl 4(%edx), %ebx\n"
    "  movl 8(%edx), %edi\n"
    "  movl 12(%edx), %esi\n"
    "  movl 16(%edx), %esp\n"
    "  jmpl *20(%edx)\n");

/* ---- the stack cookie of functions compiled with buffer checks ---- */
uintptr_t __security_cookie = 0xBB40E64Eu;
uintptr_t __security_cookie_complement = ~0xBB40E64Eu;

void __fastcall __security_check_cookie(uintptr_t cookie) {
  if (cookie == __security_cookie) return;
  static const char msg[] = "runtime error: a buffer overrun damaged the stack\r\n";
  K_DWORD done;
  WriteFile(GetStdHandle((K_DWORD)-12), msg, sizeof msg - 1, &done, 0);
  ExitProcess(0xC0000409u);
}
void __cdecl __report_rangecheckfailure(void) { __security_check_cookie(~__security_cookie); }

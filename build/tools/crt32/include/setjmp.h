/* Non-local jumps. The buffer keeps ebp, ebx, edi, esi, esp and the return address. */
#ifndef _QN_SETJMP_H
#define _QN_SETJMP_H
#include <_qncrt.h>
_QN_BEGIN
typedef int jmp_buf[16];
int __cdecl _setjmp(jmp_buf env);
_QN_NORETURN void __cdecl longjmp(jmp_buf env, int value);
#define setjmp(env) _setjmp(env)
_QN_END
#endif

; A condition for the debug engine: whether the argument of tp.exe's twice is 2, as the
; expression compiler would link it. The engine calls it with the result's place in ESI and the
; frame pointer in EDI; it ends at a breakpoint. Its own symbols give the result's type by the
; name it is linked under.
        segment _TEXT public align=16 class=CODE use32
cond:   xor eax, eax
        cmp dword [edi+8], 2
        sete al
        mov [esi], eax
        int3

        segment DEBSYM class=DEBSYM use32
%include "cvsym.inc"
        cv_signature
        cv_udt cond, 0x0074             ; cond: int

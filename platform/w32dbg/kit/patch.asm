; A replacement of tp.exe's twice for the debug engine's object linker: three times its
; argument, so the program's total changes once the old function is patched to jump here. Its
; line numbers are those of twice in tp.cpp, and its own symbols name the procedure and its
; argument.
        segment _TEXT public align=16 class=CODE use32
        global twice
%line 23+0 tp.cpp
twice:  push ebp
        mov ebp, esp
%line 24+0 tp.cpp
        mov eax, [ebp+8]
        lea eax, [eax+eax*2]
%line 25+0 tp.cpp
        pop ebp
        ret
.end:

%line 1+1 patch.asm
        segment DEBSYM class=DEBSYM use32
%include "cvsym.inc"
        cv_signature
        cv_proc twice
        cv_bprel v, 8, 0x0074           ; v: int at ebp+8
        cv_end

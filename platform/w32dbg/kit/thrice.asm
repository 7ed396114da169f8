; A new function for tp.exe, added by the debug engine as one of tp.cpp: three times its
; argument.
        segment _TEXT public align=16 class=CODE use32
        global thrice
%line 60+0 tp.cpp
thrice: mov eax, [esp+4]
        lea eax, [eax+eax*2]
        ret
.end:

%line 1+1 thrice.asm
        segment DEBSYM class=DEBSYM use32
        dd 1                            ; the symbols' signature
        dw .procEnd - .proc             ; S_GPROC32 thrice
.proc:  dw 0x0205
        dd 0, 0, 0, thrice.end - thrice, 0, thrice.end - thrice, 0
        dw 0, 0
        db 0, 6, "thrice"
.procEnd:
        dw 2, 0x0006                    ; S_END

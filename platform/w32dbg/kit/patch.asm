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
        dd 1                            ; the symbols' signature
        dw .procEnd - .proc             ; S_GPROC32 twice
.proc:  dw 0x0205
        dd 0, 0, 0                      ; parent, end, next
        dd twice.end - twice            ; the procedure's length
        dd 0, twice.end - twice         ; debug start and end
        dd 0                            ; offset (the linked code's entry)
        dw 0, 0                         ; segment, type
        db 0, 5, "twice"
.procEnd:
        dw .vEnd - .v                   ; S_BPREL32 v: int at ebp+8
.v:     dw 0x0200
        dd 8
        dw 0x0074
        db 1, "v"
.vEnd:
        dw 2, 0x0006                    ; S_END

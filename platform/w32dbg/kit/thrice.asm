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
%include "cvsym.inc"
        cv_signature
        cv_proc thrice
        cv_end

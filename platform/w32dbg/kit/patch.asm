; A replacement of tp.exe's twice for the debug engine's object linker: three times its
; argument, so the program's total changes once the old function is patched to jump here.
        segment _TEXT public align=16 class=CODE use32
        global twice
twice:  mov eax, [esp+4]
        lea eax, [eax+eax*2]
        ret

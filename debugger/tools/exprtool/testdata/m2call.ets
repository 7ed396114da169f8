# A flat program with a Modula-2 module: the procedure Scale (two LONGINT arguments, a LONGINT
# result in EAX) and the global total.
map 0x400000 0x4000 rwx
map 0x120000 0x10000 rw
stack 0x12FF00
reg esp 0x12FE00
reg eax 0x11112222
reg ebx 0x33334444
bytes 0x403000 E8 03 00 00
call 0x402000 pop 4 eax 0x00012345
module mathlib.mod
proc Scale 0x402000 0x40 7 1
global total 7 0x403000

# A 16-bit program with symbols: a near C procedure returning an int, one returning a long, and a
# global; the procedures leave AX and DX:AX.
map 0x0 0x10000 rw
map 0x400000 0x2000 rwx
stack 0x8000
reg esp 0x8000
reg eip 0x1111
bytes 0x3000 05 00
call 0x2000 pop 2 eax 0xFFF9
call 0x2100 pop 2 eax 0x0002 edx 0x0001
envkind 1
module calc.c
global count 6 0x3000
proc mix 0x17:0x2000 0x40 6 1
proc big 0x17:0x2100 0x40 7 1

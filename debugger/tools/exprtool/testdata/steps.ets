# A flat program's pointers and 64-bit integers: p points to a 16-bit int (at 0x403000), q to a
# long, r to the 6-byte structure "pair" (type index 0x1000); w a long long of -2 and u the same
# eight bytes as an unsigned long long.
map 0x400000 0x4000 rwx
map 0x120000 0x10000 rw
stack 0x12FF00
reg esp 0x12FE00
bytes 0x402000 00 30 40 00 E8 03 00 00 FE FF FF FF FF FF FF FF 00 31 40 00
bytes 0x403000 11 00 22 00 33 00 44 00
record 6
member x 6 0
member y 7 2
module steps.c
global p 36 0x402000 6
global q 36 0x402004 8
global w 10 0x402008
global u 9 0x402008
global r 36 0x402010 0x1000
proc main 0x401000 0x100 0 1
frame 1 0 0x12FF00
scope 0x401010

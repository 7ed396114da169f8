# A flat program with a structure: "pair" (type index 0x1000) of 6 bytes, x a 16-bit int at 0 and y a
# long at 2; globals s1 and s2, pp pointing to s2, and the local loc of main at frame offset -16.
map 0x400000 0x4000 rwx
map 0x120000 0x10000 rw
stack 0x12FF00
reg esp 0x12FE00
bytes 0x402000 05 00 78 56 34 12 EE
bytes 0x402010 07 00 01 00 00 00 DD
bytes 0x402016 09 00 02 00 00 00
bytes 0x402020 10 20 40 00
bytes 0x12FEF0 0B 00 44 33 22 11
record 6
member x 6 0
member y 7 2
module main.c
global s1 1 0x402000 0x1000
global s2 1 0x402010 0x1000
global pp 36 0x402020 0x1000
proc main 0x401000 0x100 0 1
local loc 1 -16 0x1000
frame 1 0 0x12FF00
scope 0x401010

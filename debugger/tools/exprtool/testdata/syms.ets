# A flat program with symbols: three modules, a procedure with a local in the second, its frame in
# the call list, the scope inside it; data at 0x402000, an array of ints at 0x403000.
map 0x400000 0x4000 rwx
map 0x120000 0x10000 rw
stack 0x12FF00
reg esp 0x12FE00
reg eax 0x00000002
bytes 0x402000 00 30 40 00 E8 03 00 00
bytes 0x403000 11 00 22 00 33 00 44 00
bytes 0x12FEF8 29 00 00 00
module start.c
module count.c
global p 36 0x402000 6
global n 7 0x402004
proc count 0x401000 0x100 7 1
local n 7 -8
module last.c
global total 6 0x403006
frame 2 0 0x12FF00
scope 0x401010

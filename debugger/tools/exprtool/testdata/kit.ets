# The kit's program's symbols (--symbols): its global g_watched (an int of data segment 3) found
# with its type, and a local object of the C++ module typed by the symbol file's struct D (d at 4;
# its base Base is a virtual base, whose members are not searched).
map 0x400000 0x4000 rwx
map 0x120000 0x10000 rw
stack 0x12FF00
reg esp 0x12FE00
bytes 0x403008 2A 00 00 00
bytes 0x12FEF0 01 00 00 00 07 00 00 00 03 00 00 00
module shapes.cpp 6
proc kit_shapes 0x401780 0x70 7 1
local obj t0x1017 -16
frame 1 1 0x12FF00
scope 0x401790

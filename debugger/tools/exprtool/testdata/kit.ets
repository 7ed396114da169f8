# The kit's program's symbols (--symbols): its global g_watched (an int of data segment 3) with its
# type, and the locals of kit_shapes (procedure 0 of module 2 in the module table) from the
# symbol file: the parameter n at +8, obj (a struct D: its virtual-base table pointer at 0, d at 4,
# the virtual base Base with b at 8, entry 1 of the table at 0x402100 saying so) at -12, sum at
# -16, i at -20; the frame at 0x12FF00.
map 0x400000 0x4000 rwx
map 0x120000 0x10000 rw
stack 0x12FF00
reg esp 0x12FE00
bytes 0x403008 2A 00 00 00
bytes 0x402000 00 00 00 00 09 00 00 00
bytes 0x12FEEC 02 00 00 00 05 00 00 00 00 21 40 00 07 00 00 00 03 00 00 00
bytes 0x402100 00 00 00 00 08 00 00 00
bytes 0x12FF08 04 00 00 00
frame 2 0 0x12FF00
scope 0x401790

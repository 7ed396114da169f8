# The kit's program's symbols (--symbols), the scope inside the method D::g (procedure 2 of module
# 2): its parameter x, its local "local" and "this" come from the symbol file; a name that is none
# of them is a member of the object "this" points to (d at 4 of the D at 0x402000). The frame at
# 0x12FF00.
map 0x400000 0x4000 rwx
map 0x120000 0x10000 rw
stack 0x12FF00
reg esp 0x12FE00
bytes 0x402000 00 21 40 00 07 00 00 00 03 00 00 00
bytes 0x402100 00 00 00 00 08 00 00 00
frame 2 2 0x12FF00
scope 0x401848
bytes 0x12FEF8 0A 00 00 00 00 20 40 00
bytes 0x12FF08 05 00 00 00

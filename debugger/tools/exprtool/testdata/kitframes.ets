# The kit's program without a frame pointer (--symbols frames.exe), stopped in realigned at its
# line 19: the parameter n below EBP (0x12FF48, n at +8), the locals counted from ESP (0x12FE00):
# box (eight ints) at +32, scale (a double, 1.5) at +24, i at +20.
map 0x400000 0x4000 rwx
map 0x120000 0x10000 rw
stack 0x12FF00
reg esp 0x12FE00
reg ebp 0x12FF48
reg eip 0x40104F
bytes 0x12FF50 03 00 00 00
bytes 0x12FE14 08 00 00 00
bytes 0x12FE18 00 00 00 00 00 00 F8 3F
bytes 0x12FE20 00 00 00 00 03 00 00 00 06 00 00 00 09 00 00 00 0C 00 00 00 0F 00 00 00 12 00 00 00 15 00 00 00
frame 1 0 0x12FF48
scope 0x40104F

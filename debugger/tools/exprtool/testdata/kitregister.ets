# The kit's program without a frame pointer (--symbols frames.exe), stopped at x87_twice, whose
# parameter v stays in ECX for the whole function (CodeView register 18).
map 0x400000 0x4000 rwx
map 0x120000 0x10000 rw
stack 0x12FF00
reg esp 0x12FE00
reg ecx 4
reg eip 0x4012B0
scope 0x4012B0

# The program of near16.ets with the scope in the module of the large memory model, whose data
# pointers keep their selector.
map 0x0 0x10000 rw
map 0x400000 0x2000 rwx
stack 0x8000
reg esp 0x8000
reg eip 0x1111
envkind 1
pmode 2
call 0x2000 pop 2 eax 0x0004
call 0x2100 pop 2 eax 0x0005
module near.c
model 2
proc take 0x17:0x2000 0x40 6 1
global g 6 0x2F:0x3000
module far.c
model 5
proc takefar 0x17:0x2100 0x40 6 1
global h 6 0x2F:0x3010
scope 0x17:0x2110

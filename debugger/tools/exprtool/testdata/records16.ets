# A 16-bit program with the structure "pair" (x a 16-bit int at 0, y a long at 2): the global s1 and
# a far pointer fp to s2.
map 0x0 0x10000 rw
map 0x400000 0x2000 rwx
stack 0x8000
reg esp 0x8000
bytes 0x3000 05 00 78 56 34 12
bytes 0x3010 07 00 01 00 00 00
bytes 0x3020 10 30 00 00
envkind 1
record 6
member x 6 0
member y 7 2
module main.c
global s1 1 0x3000 0x1000
global fp 36 0x3020 0x1000

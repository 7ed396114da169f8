# A flat program with a Modula-2 module: the set type Flags (elements 0..47, six bytes) and Big
# (10..139, 18 bytes), the globals fl and bg of them (fl holds 1, 17 and 40; bg 10 and 130), and
# bval, a pointer based on the address 0x404000 holding the offset 0x10 (the long 0x2A there).
# A set type has no CodeView form (no symbol file gives one): exprtool refuses the script at the
# first set line.
map 0x400000 0x8000 rwx
stack 0x12FF00
bytes 0x403000 02 00 02 00 00 01
bytes 0x403100 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00
bytes 0x403200 10 00 00 00
bytes 0x404010 2A 00 00 00
module sets.mod
set 6 0 47
type Flags 0x1000
set 18 10 139
type Big 0x1001
global fl 1 0x403000 0x1000
global bg 1 0x403100 0x1001
based bval 0x403200 3 0x404000 7

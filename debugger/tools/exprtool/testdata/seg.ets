# A 16-bit view of the scripted program: 16:16 addresses, a near function leaving DX:AX, selectors
# stepping by 8.
map 0x0 0x10000 rw
map 0x400000 0x2000 rwx
stack 0x8000
reg eax 0x0000A0A0
reg esp 0x8000
reg eip 0x1111
bytes 0x3000 11 22 33 44 55
call 0x2000 pop 2 eax 0x0002 edx 0x0001
call 0x2100 fault
envkind 1
frame 3 9 0xFF00

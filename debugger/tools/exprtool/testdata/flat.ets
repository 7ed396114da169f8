# A flat program: data at 0x402000, a stack, registers, x87 registers and one function.
map 0x400000 0x4000 rwx
map 0x120000 0x10000 rw
stack 0x12FF00
bytes 0x402000 00 FF FF FF 11 22 33 44
reg eax 0x11223344
reg esp 0x12FF00
fpu 1 2.5
call 0x401200 pop 4 eax 0xCAFEF00D
call 0x401300 fault

B#
# Borland C++ IDE generated makefile
#
.AUTODEPEND

BCC32   = Bcc32 +BccW32.cfg 
TLINK32 = TLink32
IDE_LFLAGS32 =  -LC:\BC5\LIB
IDE_RFLAGS32 = 
LEAT_hellodexe =  -Tpe -c -B:10000 -S:1000
CEAT_hellodexe = -WC -K -a4
LNIEAT_hellodexe = -x mylib import32.lib cw32.lib
CNIEAT_hellodexe = -IC:\BC5\INCLUDE -D_RTLDLL

Dep_hello = \
   hello.exe

hello : BccW32.cfg $(Dep_hello)
  echo MakeNode

Dep_hellodexe = \
   hello.obj

hello.exe : $(Dep_hellodexe)
  $(TLINK32) @&&|
 /v $(IDE_LFLAGS32) $(LEAT_hellodexe) $(LNIEAT_hellodexe) +
C:\BC5\LIB\c0x32.obj+
hello.obj
$<,$*
C:\BC5\LIB\import32.lib+
C:\BC5\LIB\cw32.lib

|

hello.obj :  hello.c
  $(BCC32) -c @&&|
 $(CEAT_hellodexe) $(CNIEAT_hellodexe) -o$@ hello.c
|

BccW32.cfg : 
   Copy &&|
-w-par
-y
-Ff=abc

| $@


B#
# Borland C++ IDE generated makefile
#
IDE_BFLAGS32 = /P64 /C
CEAT_utildlib = -DHASH=\#1 -a2

libs : BccW32.cfg util.lib other.lib
  echo MakeNode

util.lib : a.obj
  $(TLIB) $< $(IDE_BFLAGS32) $(BEAT_utildlib) @&&|
 -+a.obj
|

a.obj : a.cpp
  $(BCC32) -c @&&|
 $(CEAT_utildlib) -o$@ a.cpp
|

other.lib : b.cpp
  $(TLIB) $< $(IDE_BFLAGS) @&&|
 -+b.obj
|

BccW32.cfg :
   Copy &&|
-w-
# a comment line
-ml

-a4

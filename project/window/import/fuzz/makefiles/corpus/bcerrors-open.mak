B#
# Borland C++ IDE generated makefile
#
BccW32.cfg :
   Copy &&|
-w
-v

B#
# Borland C++ IDE generated makefile
#
IDE_LFLAGS32 = -x
something else here

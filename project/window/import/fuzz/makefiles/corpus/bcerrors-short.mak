B#
# Borland C++ IDE generated makefile
#
BccW32.cfg :

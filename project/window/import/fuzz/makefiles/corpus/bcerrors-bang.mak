B#
# Borland C++ IDE generated makefile
#
foo ! bar

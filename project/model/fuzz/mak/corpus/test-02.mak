# a comment line

DEFINES = -DFIRST
DEFINES = -D_DEBUG \
     -DSTRICT   # trailing comment
RCDEFINES = -DR1
RCDEFINES = -DR2
	command lines are ignored
.C.OBJ:
all: a b
.SILENT
INCLUDES = -I. -IC:\inc -I"C:\my inc"

M# Microsoft Visual C++ generated build script - Do not modify
PROJ = OLDMFC
DEBUG = 1
PROGTYPE = 0
USEMFC = 1
CFLAGS_D_WEXE = /nologo /G2 /W3 /AMw /Od /Zi
CFLAGS_R_WEXE = /nologo /G3 /AMw /O1
MAIN.OBJ:	MAIN.CPP

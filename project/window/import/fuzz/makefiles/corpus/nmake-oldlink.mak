M# Microsoft Visual C++ generated build script - Do not modify
PROJ = OLDLINK
DEBUG = 1
PROGTYPE = 0
LFLAGS_D_WEXE = /NOLOGO /NOD /PACKC /ALIGN:16 /ONERROR:NOEXE /BATCH /CO
LFLAGS_R_WEXE = /NOLOGO /MAP:FULL /STACK:10240
LIBS_D_WEXE = oldnames libw commdlg mylib /NOE
RCFLAGS = /nologo /31 /dOLD=1 /e
MAIN.OBJ:	MAIN.C

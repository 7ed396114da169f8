M# Microsoft Visual C++ generated build script - Do not modify

PROJ = OLDAPP
DEBUG = 1
PROGTYPE = 0
ARGS = -x
DEFFILE = OLDAPP.DEF
LIBS_EXT = one.lib \
	TWO
X=a\
FIRSTC = MAIN.C
!IF $(DEBUG)
SKIPPED = 1
!ENDIF
all:	$(PROJ).EXE
MAIN.OBJ:	MAIN.C $(MAIN_DEP)
	$(CC) $(CFLAGS) $(CCREATEPCHFLAG) /c MAIN.C
run: $(PROJ).EXE

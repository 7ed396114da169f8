SRC = a.c b.c
OBJ = $(SRC:.c=.obj)
P = c:\dir\file.ext
!MESSAGE $(OBJ) [$(UNDEFINED)]
all: c:\out\prog.exe
c:\out\prog.exe:
	@echo $@ $(@D) $(@B) $(@F) $(@R) $*

DIR = .
T = out
!IF EXIST($(DIR)\MAKEFILE) && !EXIST($(DIR)\none)
$(T).exe: $(T)$(T).obj
	echo $@ from $**
$(T)$(T).obj:
	echo $@
!ENDIF

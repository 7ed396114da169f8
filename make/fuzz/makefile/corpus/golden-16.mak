A = 1
!IFDEF A
!IF 1
!ENDIF
all:
	echo a

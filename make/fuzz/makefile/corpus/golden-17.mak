all: a
!IF (1
!ENDIF

CFG = DEBUG
!IF "$(CFG)" == "debug" && (1 + 2 * 3 == 7)
!MESSAGE debug build
!ELSE
!MESSAGE release
!ENDIF
!IFNDEF NONE
!IF 010 == 8 && 0x10 == 16 && !""== 0
!MESSAGE numbers
!ENDIF
!ENDIF
!UNDEF CFG
!IFDEF CFG
!MESSAGE wrong
!ENDIF

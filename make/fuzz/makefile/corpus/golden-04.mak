!IF "a" < "b"
!ENDIF

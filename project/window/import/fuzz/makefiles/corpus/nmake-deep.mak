M# Microsoft Developer Studio Generated NMAKE File, Format Version 4.00
# TARGTYPE "Win32 (x86) Application" 0x0101
CFG=x - Win32 Debug
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
!IF "$(CFG)" == "x - Win32 Debug"
SOURCE=.\deep.cpp
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF
!ENDIF

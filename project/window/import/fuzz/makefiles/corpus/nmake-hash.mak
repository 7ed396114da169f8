M# Microsoft Developer Studio Generated NMAKE File, Format Version 4.00
# TARGTYPE "Win32 (x86) Application" 0x0101
CFG=h \# 1
CFG=h - Win32 Debug # a comment
!IF "$(CFG)" != "h - Win32 Debug"
!MESSAGE "h - Win32 Debug" (based on "Win32 (x86) Application")
!MESSAGE 
!ENDIF
!IF "$(CFG)" == "h - Win32 Debug"
SOURCE=.\hashed.cpp
!ENDIF

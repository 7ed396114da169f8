M# Microsoft Visual C++ Generated NMAKE File, Format Version 2.00
# TARGTYPE "Win32 (MIPS) Application" 0x0201
# TARGTYPE "Win32 (x86) Console Application" 0x0103
CFG=m - Win32 Debug
!IF "$(CFG)" != "m - Win32 Debug"
!MESSAGE "m - Win32 Debug" (based on "Win32 (MIPS) Application")
!MESSAGE "c - Win32 Debug" (based on "Win32 (x86) Console Application")
!MESSAGE 
!ENDIF
!IF "$(CFG)" == "c - Win32 Debug"
SOURCE=.\console.cpp
!ENDIF

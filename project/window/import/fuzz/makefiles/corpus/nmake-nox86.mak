M# Microsoft Visual C++ Generated NMAKE File, Format Version 2.00
# TARGTYPE "Win32 (MIPS) Application" 0x0201
CFG=m - Win32 Debug
!IF "$(CFG)" != "m - Win32 Debug"
!MESSAGE "m - Win32 Debug" (based on "Win32 (MIPS) Application")
!MESSAGE 
!ENDIF

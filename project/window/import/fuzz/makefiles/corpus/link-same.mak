M# Microsoft Developer Studio Generated NMAKE File, Format Version 4.00
# TARGTYPE "Win32 (x86) Application" 0x0101
CFG=same - Win32 Debug
!IF "$(CFG)" != "same - Win32 Debug"
!MESSAGE "same - Win32 Debug" (based on "Win32 (x86) Application")
!MESSAGE 
!ENDIF
!IF  "$(CFG)" == "same - Win32 Debug"
# PROP Use_Debug_Libraries 1
# PROP Output_Dir "Debug"
OUTDIR=.\Debug

LINK32_FLAGS=/nologo /machine:IX86 /out:"$(OUTDIR)\S.exe"
!ENDIF
SOURCE=.\main.cpp

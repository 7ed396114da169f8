M# Microsoft Developer Studio Generated NMAKE File, Format Version 4.00
# TARGTYPE "Win32 (x86) Application" 0x0101
CFG=amp - Win32 Debug
!IF "$(CFG)" != "amp - Win32 Debug"
!MESSAGE "amp - Win32 Debug" (based on "Win32 (x86) Application")
!MESSAGE 
!ENDIF
!IF  "$(CFG)" == "amp - Win32 Debug"
# PROP Use_Debug_Libraries 1
# PROP Output_Dir "Debug"
OUTDIR=.\Debug

LINK32_FLAGS=/out:"$(OUTDIR)\a&b.exe"
!ENDIF
SOURCE=.\main.cpp

M# Microsoft Developer Studio Generated NMAKE File, Format Version 4.00
# TARGTYPE "Win32 (x86) Application" 0x0101
CFG=mips - Win32 Debug
!IF "$(CFG)" != "mips - Win32 Debug"
!MESSAGE "mips - Win32 Debug" (based on "Win32 (x86) Application")
!MESSAGE 
!ENDIF
!IF  "$(CFG)" == "mips - Win32 Debug"
# PROP Use_Debug_Libraries 1
# PROP Output_Dir "Debug"
OUTDIR=.\Debug

LINK32_FLAGS=/nologo /machine:MIPS
!ENDIF
SOURCE=.\main.cpp

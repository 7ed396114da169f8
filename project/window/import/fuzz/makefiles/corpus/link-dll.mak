M# Microsoft Developer Studio Generated NMAKE File, Format Version 4.00
# TARGTYPE "Win32 (x86) Dynamic-Link Library" 0x0102
CFG=dll - Win32 Debug
!IF "$(CFG)" != "dll - Win32 Debug"
!MESSAGE "dll - Win32 Debug" (based on "Win32 (x86) Dynamic-Link Library")
!MESSAGE 
!ENDIF
!IF  "$(CFG)" == "dll - Win32 Debug"
# PROP Use_Debug_Libraries 1
# PROP Output_Dir "Debug"
OUTDIR=.\Debug

LINK32_FLAGS=/nologo /dll /implib:".\lib$\D.lib" /out:"$(OUTDIR)\D.dll"
!ENDIF
SOURCE=.\main.cpp

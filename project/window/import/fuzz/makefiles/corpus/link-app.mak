M# Microsoft Developer Studio Generated NMAKE File, Format Version 4.00
# TARGTYPE "Win32 (x86) Application" 0x0101
CFG=app - Win32 Debug
!IF "$(CFG)" != "app - Win32 Debug"
!MESSAGE "app - Win32 Debug" (based on "Win32 (x86) Application")
!MESSAGE 
!ENDIF
!IF  "$(CFG)" == "app - Win32 Debug"
# PROP Use_Debug_Libraries 1
# PROP Output_Dir "Debug"
OUTDIR=.\Debug

LINK32_FLAGS=kernel32.lib user32.lib mylib gdi32.lib /nologo /subsystem:windows,4.0 /machine:I386 /pdb:"$(OUTDIR)/app.pdb" /debug /out:"$(OUTDIR)\app.exe" /stack:0x10000 /heap:100
!ENDIF
SOURCE=.\main.cpp

# Microsoft Developer Studio Generated NMAKE File, Format Version 4.00
# TARGTYPE "Win32 (x86) Console Application" 0x0103
CFG=hello - Win32 Debug
!IF "$(CFG)" != "hello - Win32 Debug"
!MESSAGE "hello - Win32 Debug" (based on "Win32 (x86) Console Application")
!ENDIF
!IF  "$(CFG)" == "hello - Win32 Debug"
# PROP Use_Debug_Libraries 1
CPP_PROJ=/nologo /W3 /Zi /Od /D "WIN32" /D "_DEBUG" /D "_CONSOLE" /D "GREETING=7" /c
LINK32_FLAGS=kernel32.lib /nologo /subsystem:console /debug /machine:I386
!ENDIF
SOURCE=.\hello.c

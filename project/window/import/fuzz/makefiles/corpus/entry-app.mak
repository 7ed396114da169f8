M# Microsoft Developer Studio Generated NMAKE File, Format Version 4.00
# ** DO NOT EDIT **

# TARGTYPE "Win32 (x86) Application" 0x0101

!IF "$(CFG)" == ""
CFG=app - Win32 Debug
!MESSAGE No configuration specified.  Defaulting to app - Win32 Debug.
!ENDIF 

!IF "$(CFG)" != "app - Win32 Release" && "$(CFG)" != "app - Win32 Debug"
!MESSAGE Invalid configuration "$(CFG)" specified.
!MESSAGE Possible choices for configuration are:
!MESSAGE 
!MESSAGE "app - Win32 Release" (based on "Win32 (x86) Application")
!MESSAGE "app - Win32 Debug" (based on "Win32 (x86) Application")
!MESSAGE 
!ERROR An invalid configuration is specified.
!ENDIF 

!IF "$(CFG)" == ""
CFG=app - Win32 Release
!ENDIF 

!IF  "$(CFG)" == "app - Win32 Release"

# PROP Use_Debug_Libraries 0
# PROP Output_Dir "Release"
OUTDIR=.\Release
CPP_PROJ=/nologo /ML /O2
SOURCE=.elonly.cpp

!ELSEIF  "$(CFG)" == "app - Win32 Debug"

# PROP Use_Debug_Libraries 1
# PROP Output_Dir "Debug"
# PROP Intermediate_Dir "Debug"
OUTDIR=.\Debug
CPP_PROJ=/nologo /MLd /Zi
TITLE=a \# b

!ELSEIF  "$(CFG)" == "app - Win32 Debug"
SOURCE=.\twice.cpp
!ENDIF 

ALL : "$(OUTDIR)\app.exe"

"$(OUTDIR)" :
    if not exist "$(OUTDIR)/$(NULL)" mkdir "$(OUTDIR)"

SOURCE=.\a.cpp
"$(INTDIR)\a.obj" : $(SOURCE) "$(INTDIR)"

SOURCE=.\b.cpp
# ADD CPP /Od

SOURCE=.\app.rc
SOURCE=.\app.def
SOURCE=.\app.mak
SOURCE=.\other.mak

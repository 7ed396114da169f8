B#
# Borland C++ IDE generated makefile
# Generated 3/14/97 at 10:12:45 AM 
#
.AUTODEPEND


#
# Borland C++ tools
#
IMPLIB  = Implib
IMPLIB32 = Implib
BCC32   = Bcc32 +BccW32.cfg 
BCC32I  = Bcc32i +BccW32.cfg 
TLINK32 = TLink32
TLIB    = TLib
BRC32   = Brc32
TASM32  = Tasm32
#
# IDE macros
#


#
# Options
#
IDE_LFLAGS32 =  -LC:\BC5\LIB
IDE_RFLAGS32 = 
IDE_BFLAGS32 = 
LLATW32_appdexe =  -Tpe -aa -V4.0 -c
RLATW32_appdexe =  -w32
BLATW32_appdexe = 
CEAT_appdexe = -D_RTLDLL;STRICT  # the release build adds -DNDEBUG here
CNIEAT_appdexe = -IC:\BC5\INCLUDE;include -DAPPVER=2
LNIEAT_appdexe = -x
LEAT_appdexe = $(LLATW32_appdexe)
REAT_appdexe = $(RLATW32_appdexe)
BEAT_appdexe = $(BLATW32_appdexe)
CEAT_fastdcpp = -Ot -Og -DFAST
CLATW32_toolsddll = -WDE
LLATW32_toolsddll =  -Tpd -aa -V4.0 -c -B:400000
CEAT_toolsddll = $(CLATW32_toolsddll) -DTOOLS_BUILD
CNIEAT_toolsddll = -IC:\BC5\INCLUDE -D_RTLDLL
LNIEAT_toolsddll = -x
LEAT_toolsddll = $(LLATW32_toolsddll)
REAT_toolsddll = 
BEAT_toolsddll = 

#
# Dependency List
#
Dep_suite = \
   app.exe\
   tools.dll

suite : BccW32.cfg $(Dep_suite)
  echo MakeNode

Dep_appdexe = \
   tools.lib\
   app.obj\
   fast.obj\
   app.def\
   app.res\
   lib\util.lib

app.exe : $(Dep_appdexe)
  $(TLINK32) @&&|
 /v $(IDE_LFLAGS32) $(LEAT_appdexe) $(LNIEAT_appdexe) +
C:\BC5\LIB\c0w32.obj+
app.obj+
fast.obj
$<,$*
tools.lib+
lib\util.lib+
C:\BC5\LIB\import32.lib+
C:\BC5\LIB\cw32i.lib
app.def
app.res

|

tools.lib : tools.dll
  $(IMPLIB32) $@ tools.dll

app.obj :  app.cpp
  $(BCC32) -P- -c @&&|
 $(CEAT_appdexe) $(CNIEAT_appdexe) -o$@ app.cpp
|

fast.obj :  fast.cpp
  $(BCC32) -P- -c @&&|
 $(CEAT_fastdcpp) $(CNIEAT_appdexe) -o$@ fast.cpp
|

app.res :  app.rc
  $(BRC32) -R @&&|
 $(IDE_RFLAGS32) $(REAT_appdexe) $(CNIEAT_appdexe) -R -FO$@ app.rc
|

Dep_toolsddll = \
   tools.obj\
   tools.def

tools.dll : $(Dep_toolsddll)
  $(TLINK32) @&&|
 /v $(IDE_LFLAGS32) $(LEAT_toolsddll) $(LNIEAT_toolsddll) +
C:\BC5\LIB\c0d32.obj+
tools.obj
$<,$*
C:\BC5\LIB\import32.lib+
C:\BC5\LIB\cw32i.lib
tools.def

|

tools.obj :  tools.cpp
  $(BCC32) -P- -c @&&|
 $(CEAT_toolsddll) $(CNIEAT_toolsddll) -o$@ tools.cpp
|

# Compiler configuration file
BccW32.cfg : 
   Copy &&|
-w
-R
-v
-vi
# precompiled headers in one file per project
-H
-H=suite.csm
-W
| $@



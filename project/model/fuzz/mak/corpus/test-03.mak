CFLAGS_3 = -mn -o+space -WA -3 -a4 -c -gf
CFILENAME_3 = C:\w\ONE.CPP
DEFINES_3 = -DONE -DTWO=2

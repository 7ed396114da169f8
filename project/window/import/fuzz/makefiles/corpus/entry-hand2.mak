M# the tools' makefile
all: mkfiles\.exe
mkfiles\.exe: mkfiles.c

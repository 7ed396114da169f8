// Reading files that may be compressed in the SZDD form (the "SZDD" signature, a method byte 'A',
// the missing last letter of the name, the expanded length, then LZ77 data over a 4 KB window of
// blanks): LZOpenFileA opens a file for reading and answers a handle that reads the expanded bytes
// of a compressed file and the bytes of any other file unchanged; opened for writing or creating it
// answers the plain file handle. LZCopy expands (or copies) a whole file into a written one.
//
// Expansion stops at the expanded length of the header. A compressed file whose header is cut
// off, whose method is not 'A', or whose data end before that length (a pair cut in two included)
// is damaged: LZRead and LZCopy answer LZERROR_READ, and nothing of it is handed out.
#pragma once

#include "pf/types.h"
#include "pf/fileapi.h"

#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_GLOBLOCK (-6)
#define LZERROR_BADVALUE (-7)
#define LZERROR_UNKNOWNALG (-8)

PF_BEGIN_C

PFAPI INT WINAPI LZOpenFileA(LPSTR lpFileName, LPOFSTRUCT lpReOpenBuf, WORD wStyle);
PFAPI INT WINAPI LZRead(INT hFile, LPSTR lpBuffer, INT cbRead);
PFAPI LONG WINAPI LZCopy(INT hfSource, INT hfDest);
PFAPI VOID WINAPI LZClose(INT hFile);

PF_END_C

#define LZOpenFile LZOpenFileA

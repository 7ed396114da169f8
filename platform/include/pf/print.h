// Printing: the layer's printer, print jobs, and the device-mode and device-name blocks of the
// print dialogs.
//
// The printer: one, named "Page Printer" on the port "PNG:", with the driver name
// "pfprint". CreateDCA / CreateICA take that device name (any case; the driver name alone, or a
// null device with the driver, also do) and an optional DEVMODEA whose paper size (DMPAPER_LETTER
// or DMPAPER_A4), orientation, resolution (dmPrintQuality in dots per inch or a DMRES_ grade; dmYResolution only without
// one) and copies are used.
// Defaults: letter, portrait, 300 dots per inch, or the layer settings PF_PRINT_PAPER ("letter",
// "a4") and PF_PRINT_DPI (72 to 1200).
// The page: the whole sheet is PHYSICALWIDTH x PHYSICALHEIGHT pixels; the printable area (HORZRES x
// VERTRES) starts a quarter of an inch in from each edge (PHYSICALOFFSETX/Y); device point (0, 0)
// is the printable area's top-left corner.
//
// Jobs: StartDocA numbers the job and makes the folder <layer home>/printed/<number>-<name>, where
// <name> is the document name reduced to letters, digits, '-', '_' and '.' (at most 60, never
// starting with '.'; "document" when nothing is left), so the name never chooses a place. Each
// EndPage writes page-<n>.png there (the whole sheet, white paper) and appends a line to the
// folder's job.log ("page <n> <width>x<height> <dpi>dpi"); EndDoc writes "end <pages> pages",
// AbortDoc "aborted after <pages> pages". A DOCINFOA's lpszOutput is not used: the pages always go
// to the folder.
// The abort procedure (SetAbortProc) is called with the DC and 0 at StartDoc, at each StartPage
// and EndPage, and while a page is written; when it answers FALSE the job is aborted as by
// AbortDoc and the call answers SP_APPABORT. Deleting a DC whose job is not ended aborts the job.
// Calls out of order (StartPage without a job, EndPage without StartPage, a second StartDoc)
// answer SP_ERROR (or 0 for StartDocA) with ERROR_INVALID_PARAMETER; an information context
// (CreateICA) answers caps only.
#pragma once

#include "pf/types.h"
#include "pf/gdi.h"

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

typedef struct _devicemodeA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEA, *PDEVMODEA, *LPDEVMODEA;
typedef DEVMODEA DEVMODE;
typedef LPDEVMODEA LPDEVMODE;

#define DM_SPECVERSION 0x0401
#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_SCALE 0x00000010L
#define DM_COPIES 0x00000100L
#define DM_DEFAULTSOURCE 0x00000200L
#define DM_PRINTQUALITY 0x00000400L
#define DM_COLOR 0x00000800L
#define DM_DUPLEX 0x00001000L
#define DM_YRESOLUTION 0x00002000L
#define DM_TTOPTION 0x00004000L
#define DM_COLLATE 0x00008000L
#define DM_FORMNAME 0x00010000L

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_A4 9
#define DMRES_DRAFT (-1)
#define DMRES_LOW (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH (-4)
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2

// DocumentPropertiesA modes.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE

// The print dialogs' device names: offsets (in characters) of the driver, device and port names
// from the start of the block, each zero-terminated.
typedef struct tagDEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

typedef struct _DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
  LPCSTR lpszDatatype;
  DWORD fwType;
} DOCINFOA, *LPDOCINFOA;
typedef DOCINFOA DOCINFO;
typedef LPDOCINFOA LPDOCINFO;

typedef BOOL(CALLBACK* ABORTPROC)(HDC, int);

#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)

// Escape codes.
#define NEWFRAME 1
#define ABORTDOC 2
#define NEXTBAND 3
#define QUERYESCSUPPORT 8
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define GETSCALINGFACTOR 14
#define SETCOPYCOUNT 17
#define GETTECHNOLOGY 20

// EnumPrintersA.
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

typedef struct _PRINTER_INFO_1A {
  DWORD Flags;
  LPSTR pDescription;
  LPSTR pName;
  LPSTR pComment;
} PRINTER_INFO_1A, *PPRINTER_INFO_1A, *LPPRINTER_INFO_1A;

typedef struct _PRINTER_INFO_4A {
  LPSTR pPrinterName;
  LPSTR pServerName;
  DWORD Attributes;
} PRINTER_INFO_4A, *PPRINTER_INFO_4A, *LPPRINTER_INFO_4A;

typedef struct _PRINTER_INFO_5A {
  LPSTR pPrinterName;
  LPSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5A, *PPRINTER_INFO_5A, *LPPRINTER_INFO_5A;

PF_BEGIN_C

PFAPI int WINAPI StartDocA(HDC hdc, const DOCINFOA* lpdi);
PFAPI int WINAPI StartPage(HDC hdc);
PFAPI int WINAPI EndPage(HDC hdc);
PFAPI int WINAPI EndDoc(HDC hdc);
PFAPI int WINAPI AbortDoc(HDC hdc);
PFAPI int WINAPI SetAbortProc(HDC hdc, ABORTPROC proc);
PFAPI int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut);

// DocumentPropertiesA: the printer's default DEVMODEA (size when fMode is 0; with DM_OUT_BUFFER it
// is written to pDevModeOutput, merged with pDevModeInput's fields under DM_IN_BUFFER). IDOK, or
// -1 for another printer. hPrinter is not used (no printer handles in the layer).
PFAPI LONG WINAPI DocumentPropertiesA(HWND hWnd, HANDLE hPrinter, LPSTR pDeviceName, PDEVMODEA pDevModeOutput,
                                      PDEVMODEA pDevModeInput, DWORD fMode);
// EnumPrintersA: levels 1, 4 and 5; the one printer.
PFAPI BOOL WINAPI EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned);
PFAPI BOOL WINAPI GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer);

PF_END_C

#define StartDoc StartDocA
#define DocumentProperties DocumentPropertiesA
#define EnumPrinters EnumPrintersA
#define GetDefaultPrinter GetDefaultPrinterA
#define PRINTER_INFO_1 PRINTER_INFO_1A
#define PRINTER_INFO_4 PRINTER_INFO_4A
#define PRINTER_INFO_5 PRINTER_INFO_5A

#ifdef __cplusplus
#include <string>
namespace pf::print {
// The default printer's DEVMODEA and DEVNAMES as movable global memory (GlobalAlloc), for the print
// dialogs; the caller frees them. Null when memory runs out.
PFAPI HGLOBAL DefaultDevMode();
PFAPI HGLOBAL DefaultDevNames();
// The printer's names.
PFAPI const char* PrinterName();
PFAPI const char* DriverName();
PFAPI const char* PortName();
// The folder of the last job this process started with StartDocA (host path), for tests.
PFAPI std::string LastJobFolder();
}  // namespace pf::print
#endif
